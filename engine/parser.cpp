// Standard command parser: =exp, using and options, with the option
// readers that match minimum abbreviations and "no" negation.
#include "engine/parser.h"

#include <cstdio>
#include <cstring>

#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/tokenizer.h"

AcceptSettings g_accept;
ParsedCommand g_parsed;

namespace {
bool g_implied_exp = false;

const char* skip_blanks(const char* p) {
    while (*p == ' ') ++p;
    return p;
}

// The end of an expression: the first "," outside quotes and parentheses.
const char* exp_end(const char* p) {
    int depth = 0;
    bool quoted = false;
    for (; *p; ++p) {
        if (*p == '"') quoted = !quoted;
        else if (!quoted && *p == '(') ++depth;
        else if (!quoted && *p == ')') --depth;
        else if (!quoted && depth <= 0 && *p == ',') break;
    }
    return p;
}

// Splits the option text into options: a word and an optional
// parenthesised argument.
int parse_options(const char* p) {
    for (;;) {
        p = skip_blanks(p);
        if (!*p) return 0;
        if (g_parsed.nopts >= MAX_OPTIONS) return err_report(1003);
        const char* s = p;
        while (*p && *p != ' ' && *p != '(') ++p;
        if (*p == '(') {
            int depth = 0;
            bool quoted = false;
            for (; *p; ++p) {
                if (*p == '"') quoted = !quoted;
                else if (!quoted && *p == '(') ++depth;
                else if (!quoted && *p == ')' && --depth == 0) {
                    ++p;
                    break;
                }
            }
        }
        ParsedOption& o = g_parsed.opts[g_parsed.nopts++];
        size_t n = static_cast<size_t>(p - s);
        if (n >= sizeof o.text) n = sizeof o.text - 1;
        std::memcpy(o.text, s, n);
        o.text[n] = 0;
        o.consumed = 0;
    }
}

// The option's first word: up to "(" or the end.
size_t option_word_len(const ParsedOption& o) {
    const char* paren = std::strchr(o.text, '(');
    return paren ? static_cast<size_t>(paren - o.text) : std::strlen(o.text);
}

}  // namespace

void syn_accept_defaults() {
    g_accept = AcceptSettings{};
    g_implied_exp = false;
}

void syn_implied_exp() { g_implied_exp = true; }

int syn_parse_std() {
    g_parsed.has_using = 0;
    g_parsed.using_name[0] = 0;
    g_parsed.has_exp = 0;
    g_parsed.exp[0] = 0;
    g_parsed.nopts = 0;
    const char* p = skip_blanks(g_tok.cursor);
    g_tok.pushed_back = 0;
    if (g_implied_exp && *p && *p != ',' && *p != '=') {
        if (g_accept.exp == ACCEPT_NOT) return err_not_allowed("=exp");
        const char* e = exp_end(p);
        tok_copy_bounded(g_parsed.exp, p, static_cast<int>(e - p) + 1);
        g_parsed.has_exp = 1;
        p = e;
    } else if (*p == '=' && p[1] != '=') {
        if (g_accept.exp == ACCEPT_NOT) return err_not_allowed("=exp");
        ++p;
        const char* e = exp_end(p);
        tok_copy_bounded(g_parsed.exp, p, static_cast<int>(e - p) + 1);
        g_parsed.has_exp = 1;
        p = e;
    }
    p = skip_blanks(p);
    if (std::strncmp(p, "using", 5) == 0 && (p[5] == ' ' || p[5] == 0)) {
        if (g_accept.using_ == ACCEPT_NOT) return err_not_allowed("using");
        tok_set_input(p + 5);
        int rc = tok_filename(g_parsed.using_name);
        if (rc) return err_report(rc);
        g_parsed.has_using = 1;
        p = skip_blanks(g_tok.cursor);
    }
    if (*p == ',') {
        if (g_accept.options == ACCEPT_NOT) return err_not_allowed("options");
        int rc = parse_options(p + 1);
        if (rc) return rc;
        p += std::strlen(p);
    }
    tok_set_input(p);
    if (*p) {
        // Anything left is text that no part of the command accepts.
        return err_report(4);
    }
    if (g_accept.using_ == ACCEPT_REQUIRED && !g_parsed.has_using) return err_required("using");
    if (g_accept.exp == ACCEPT_REQUIRED && !g_parsed.has_exp) return err_required("=exp");
    return 0;
}

void syn_opts_reset() {
    for (int i = 0; i < g_parsed.nopts; ++i) g_parsed.opts[i].consumed = 0;
}

int syn_opts_check() {
    for (int i = 0; i < g_parsed.nopts; ++i) {
        const ParsedOption& o = g_parsed.opts[i];
        if (o.consumed) continue;
        size_t n = option_word_len(o);
        char word[512];
        std::snprintf(word, sizeof word, "%.*s", static_cast<int>(n), o.text);
        unsigned char style = g_out.style;
        g_out.style = STYLE_ERROR;
        out_text(word);
        out_text(o.text[n] == '(' ? "() " : " ");
        out_text("invalid\n");
        g_out.style = style;
        return 198;
    }
    return 0;
}

int syn_opt_find(const char* name, int minimum, bool wants_arg) {
    for (int i = 0; i < g_parsed.nopts; ++i) {
        ParsedOption& o = g_parsed.opts[i];
        if (o.consumed) continue;
        size_t n = option_word_len(o);
        bool has_arg = o.text[n] == '(';
        if (has_arg != wants_arg) continue;
        char word[512];
        std::snprintf(word, sizeof word, "%.*s", static_cast<int>(n), o.text);
        if (!*word) continue;
        if (syn_abbrev_match(word, name, minimum)) {
            o.consumed = 1;
            return i + 1;
        }
    }
    return 0;
}

int syn_opt_present(const char* name, int minimum, int dflt) {
    if (syn_opt_find(name, minimum, false)) return 1;
    char neg[24];
    std::snprintf(neg, sizeof neg, "no%.20s", name);
    if (syn_opt_find(neg, minimum + 2, false)) return 0;
    return dflt;
}

int syn_expect_end() {
    const char* t = tok_next(TOK_STD);
    if (*t) return err_not_allowed(t);
    return 0;
}
