// The syntax command: compiles a one-line description of a program's syntax
// into element and option specifications and parses the arguments by them.
#include <cstring>
#include <string>

#include "engine/char_class.h"
#include "engine/engine_cmds.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/parse_specs.h"
#include "engine/tokenizer.h"

namespace {

// The compiled option list may not grow past this.
constexpr std::size_t SYNTAX_OPTIONS_MAX = 5400;

// Each string is the specification of one element. compile_element also takes a string that is no
// longer empty as the sign that the description names the element twice.
struct Compiled {
    std::string varlist, in, if_, exp, weight, using_, options;
};

// Presence of an element: in square brackets optional, else required.
std::string presence(bool bracketed) { return bracketed ? "opt" : "required"; }

// "(" modifiers ")" of the varlist element.
bool varlist_modifiers(std::string& spec) {
    // Each pass takes one modifier. The end of the line comes as an empty token and fails, so a
    // missing ")" is an error.
    for (;;) {
        char w[TOKEN_SIZE];
        tok_copy_bounded(w, tok_next(TOK_STD), sizeof w);
        if (is(w, ")")) return true;
        if (!*w) return false;
        if (syn_abbrev_match(w, "default", 3)) {
            if (!is(tok_next(TOK_STD), "=")) return false;
            const char* d = tok_next(TOK_STD);
            // "default=all" is accepted but adds nothing to the specification; "none" and "empty"
            // both add " none".
            if (is(d, "none") || is(d, "empty")) spec += " none";
            else if (!is(d, "all")) return false;
        } else if (is(w, "min") || is(w, "max")) {
            // The "=" form becomes a parenthesised one: "min=2" adds " min(2)".
            int n = 0;
            if (!is(tok_next(TOK_STD), "=") || tok_parse_int(tok_next(TOK_NUMERIC), &n) != 0) return false;
            spec += std::string(" ") + w + "(" + std::to_string(n) + ")";
        } else if (syn_abbrev_match(w, "numeric", 3) || syn_abbrev_match(w, "string", 3) ||
                   syn_abbrev_match(w, "generate", 3)) {
            spec += std::string(" ") + w;
        } else if (is(w, "ts")) {
            spec += " ts";
        } else {
            return false;
        }
    }
}

// The varlist element when the description starts with one.
bool compile_varlist(Compiled& c, bool bracketed, const char* word) {
    const char* kind = is(word, "varlist")      ? " ex"
                       : is(word, "varname")    ? " ex max(1)"
                       : is(word, "newvarlist") ? " new"
                                                : " new max(1)";
    // For example, "[varlist(min=2)]" compiles to "opt ex min(2)" and a plain "varname" to
    // "required ex max(1)".
    c.varlist = presence(bracketed) + kind;
    if (is(tok_next(TOK_STD), "(")) {
        if (!varlist_modifiers(c.varlist)) return false;
    } else {
        // The token was read only to look for "("; it goes back because it may be the closing "]"
        // or the start of the next element.
        tok_unget();
    }
    return !bracketed || is(tok_next(TOK_STD), "]");
}

// A "/" after an element word drops the element's keyword from its local.
std::string noprefix() {
    if (is(tok_next(TOK_STD), "/")) return " noprefix";
    tok_unget();
    return "";
}

// Starts from the word compile_element has already read and takes the closing "]" itself, so the
// caller must not look for one again. For example, "[aw fw/]" gives " aw fw noprefix".
bool compile_weights(Compiled& c, const char* first) {
    static const char* const kinds[] = {"aweight", "fweight", "pweight", "iweight"};
    static const char* const codes[] = {" aw", " fw", " pw", " iw"};
    bool seen[4] = {};
    std::string spec;
    for (const char* w = first;; w = tok_next(TOK_STD)) {
        if (is(w, "]")) break;
        if (is(w, "/")) {
            spec += " noprefix";
            if (!is(tok_next(TOK_STD), "]")) return false;
            break;
        }
        int k = 0;
        while (k < 4 && !(*w && syn_abbrev_match(w, kinds[k], 2))) ++k;
        // Kinds are compared by index, so "aw" followed by "aweight" counts as a repeat and fails.
        if (k == 4 || seen[k]) return false;
        seen[k] = true;
        spec += codes[k];
    }
    c.weight = spec.empty() ? " " : spec;
    return true;
}

// One of if, in, using, =exp or the weights; false when the word is none.
bool compile_element(Compiled& c, const char* word, bool bracketed, bool* ok) {
    *ok = false;
    // The return value says whether the word was recognised, ok whether the element was well
    // formed. Returning true with ok still false therefore reports a known element used wrongly,
    // such as a second "if".
    std::string* target = nullptr;
    std::string spec = presence(bracketed);
    if (is(word, "if")) target = &c.if_;
    else if (is(word, "in")) target = &c.in;
    else if (is(word, "using")) target = &c.using_;
    if (target) {
        if (!target->empty()) return true;
        *target = spec + noprefix();
    } else if (is(word, "=")) {
        if (!c.exp.empty()) return true;
        // The "/" stands between "=" and "exp" here, not after the word as with if, in and using,
        // so noprefix() cannot be used: "=/exp" gives "required noprefix".
        std::string np;
        const char* t = tok_next(TOK_STD);
        if (is(t, "/")) {
            np = " noprefix";
            t = tok_next(TOK_STD);
        }
        if (!is(t, "exp")) return true;
        c.exp = spec + np;
    } else if (bracketed && *word && (syn_abbrev_match(word, "aweight", 2) || syn_abbrev_match(word, "fweight", 2) ||
                                      syn_abbrev_match(word, "pweight", 2) || syn_abbrev_match(word, "iweight", 2))) {
        // A second weight list is refused, and so is one that follows =exp.
        if (!c.weight.empty() || !c.exp.empty()) return true;
        *ok = compile_weights(c, word);
        return true;
    } else {
        return false;
    }
    *ok = !bracketed || is(tok_next(TOK_STD), "]");
    return true;
}

// The option descriptions after "," (bracketed: the whole list is optional).
bool compile_options(Compiled& c, bool bracketed) {
    // With bracketed set, the "[" before the comma has already opened the optional part.
    bool in_optional = bracketed;
    for (;;) {
        // Brackets are looked for in the raw text, so nothing is consumed until it is known
        // whether an option name follows.
        const char* p = g_tok.cursor;
        while (*p == ' ') ++p;
        // The line may end only outside brackets. A fully bracketed list can succeed only through
        // its "]" below.
        if (!*p) return !bracketed && !in_optional;
        if (*p == ']') {
            if (!in_optional) return false;
            in_optional = false;
            tok_set_input(p + 1);
            // The "]" that closes a fully bracketed list must be the last thing on the line,
            // blanks aside.
            if (bracketed) {
                const char* q = p + 1;
                while (*q == ' ') ++q;
                return *q == '\0';
            }
            continue;
        }
        if (*p == '[') {
            // Optional groups do not nest.
            if (in_optional) return false;
            in_optional = true;
            tok_set_input(p + 1);
            continue;
        }
        char w[TOKEN_SIZE];
        tok_copy_bounded(w, tok_next(TOK_STD), sizeof w);
        if (is(w, "(") || is(w, ")") || is(w, ",")) return false;
        c.options += w;
        if (is(tok_next(TOK_STD), "(")) {
            // The argument description is copied as raw text up to the first ")", so it cannot
            // itself contain parentheses.
            const char* close = std::strchr(g_tok.cursor, ')');
            if (!close) return false;
            // A "+" marks a required option, inside the parenthesis when there is one. For
            // example, ", Detail [Level(integer 95)]" compiles to "Detail+ Level(integer 95) ".
            c.options += in_optional ? "(" : "(+";
            c.options.append(g_tok.cursor, close);
            c.options += ") ";
            tok_set_input(close + 1);
        } else {
            // Moves the cursor back to the token just read, so that the next pass sees it as raw
            // text, be it a bracket or another option name.
            tok_set_input(g_tok.token_start);
            c.options += in_optional ? " " : "+ ";
        }
        if (c.options.size() > SYNTAX_OPTIONS_MAX) return false;
    }
}

// The varlist element is recognised only in first place; later its word is unknown to
// compile_element and the description fails. An option list ends the description, as
// compile_options reads to the end of the line.
bool compile(Compiled& c) {
    const char* start = g_tok.cursor;
    const char* t = tok_next(TOK_STD);
    bool bracketed = is(t, "[");
    if (bracketed) t = tok_next(TOK_STD);
    if (is(t, "varlist") || is(t, "varname") || is(t, "newvarlist") || is(t, "newvarname")) {
        char word[TOKEN_SIZE];
        tok_copy_bounded(word, t, sizeof word);
        if (!compile_varlist(c, bracketed, word)) return false;
    } else {
        // Goes back before a possible "[", which the loop below has to see again.
        tok_set_input(start);
    }
    for (;;) {
        t = tok_next(TOK_STD);
        if (!*t) return true;
        if (is(t, ",")) return compile_options(c, false);
        bool br = is(t, "[");
        if (br) {
            t = tok_next(TOK_STD);
            if (is(t, ",")) return compile_options(c, true);
        }
        char word[TOKEN_SIZE];
        tok_copy_bounded(word, t, sizeof word);
        bool ok = false;
        if (!compile_element(c, word, br, &ok) || !ok) return false;
    }
}

int store(const char* name, const std::string& text) {
    std::string key = std::string("_") + name;
    return mac_set(key.c_str(), text.c_str());
}

// Compiles the description on the rest of the line into the element and
// option locals; 0, 197 after its message, or 950.
int syntax_compile() {
    // The whole description is compiled before the first store, so a syntax error leaves the
    // locals as they were.
    Compiled c;
    if (!compile(c)) return err_report(ERR_SPEC_SYNTAX);
    int rc = 0;
    if ((rc = store("varlist", c.varlist)) || (rc = store("in", c.in)) || (rc = store("if", c.if_)) ||
        (rc = store("exp", c.exp)) || (rc = store("weight", c.weight)) || (rc = store("using", c.using_)) ||
        (rc = store("options", c.options)))
        return rc;
    return g_interp.break_flag;
}

}  // namespace

// g_syntax_mode is set only around cmd_parse and cleared whatever that returns; a description that
// fails to compile never sets it.
int cmd_syntax(int) {
    int rc = syntax_compile();
    if (rc) return rc;
    tok_set_input("");
    g_syntax_mode = 1;
    rc = cmd_parse(0);
    g_syntax_mode = 0;
    return rc;
}
