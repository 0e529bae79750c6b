// Taking a program's arguments apart and naming temporaries: args, gettoken,
// tempvar, tempname and tempfile.
#include <cstdio>
#include <cstring>
#include <string>

#include "data/variables.h"
#include "engine/char_class.h"
#include "engine/engine_cmds.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/startup.h"
#include "engine/tempfiles.h"
#include "engine/tokenizer.h"

namespace {

// The parse characters of gettoken keep at most this many characters.
constexpr int GETTOKEN_PCHARS_MAX = 504;

// "_" and the name, checked as a local's name; 0 or 198 after its message.
int local_key(const char* name, std::string& key) {
    // Local macros are stored under their name with "_" in front, so the local "x" has the key
    // "_x". The check is made on the finished key, so the added character counts in it.
    key = std::string("_") + name;
    return var_check_name(key.c_str(), 1) ? 198 : 0;
}

// A gettoken macro: "(local) name", "(global) name" or a plain local name.
int read_emname(std::string& key) {
    // Reads the macro kind if a "(" opens it, then the name. Without parentheses the name is a
    // local one.
    const char* t = tok_next(TOK_STD);
    bool global = false;
    if (is(t, "(")) {
        t = tok_next(TOK_STD);
        if (*t && syn_abbrev_match(t, "global", 6)) global = true;
        else if (!(*t && syn_abbrev_match(t, "local", 5))) return err_report(ERR_SYNTAX);
        if (!is(tok_next(TOK_STD), ")")) return err_report(ERR_SYNTAX);
        t = tok_next(TOK_STD);
    }
    // A missing name is caught here, before the ":" or "," that follows it could be taken for the
    // name.
    if (!*t || is(t, ":") || is(t, ",")) return err_report(ERR_SYNTAX);
    if (global) {
        key = t;
        // A global may not begin with "_", because that is how the keys of locals begin and the
        // two would share one name.
        return var_check_name(t, 1) || t[0] == '_' ? err_report(ERR_SYNTAX) : 0;
    }
    return local_key(t, key);
}

// The ")" that closes the "(" before p: "(" and "[" count against ")" and
// "]", nothing inside quotes counts. Null when unbalanced.
const char* matching_close(const char* p) {
    // The depth starts at 1 for the "(" already read. In "a (b) c) d" it goes to 2 and back to 1
    // around "b", and the ")" after "c" brings it to 0 and is returned.
    int depth = 1;
    while (*p) {
        if (const char* after = tok_skip_quoted(p); after != p) {
            p = after;
            continue;
        }
        if (*p == '(' || *p == '[') ++depth;
        else if ((*p == ')' || *p == ']') && --depth == 0) return p;
        ++p;
    }
    return nullptr;
}

}  // namespace

// Gives the k-th name on the line the text of the positional local "_k". With the arguments "5 7",
// args a b c sets a to 5, b to 7 and c to an empty text. Names before a bad one stay set.
int cmd_args(int) {
    std::string key;
    for (int k = 1;; ++k) {
        const char* t = tok_next(TOK_STD);
        if (!*t) break;
        if (local_key(t, key)) return 198;
        char arg[16];
        std::snprintf(arg, sizeof arg, "_%d", k);
        const char* text = mac_value_ptr(arg);
        // The text is copied before mac_set runs, so it stays valid whatever the macro store does
        // with its memory.
        std::string value = text ? text : "";
        int rc = mac_set(key.c_str(), value.c_str());
        if (rc) return rc;
    }
    return g_interp.break_flag;
}

// Mode 1: tempvar and tempname; 0: tempfile.
int cmd_tempvar(int mode) {
    std::string key;
    char name[PATH_BUF];
    for (;;) {
        const char* t = tok_next(TOK_STD);
        if (!*t) break;
        // The name is checked first, so a bad name uses up no temporary name.
        if (local_key(t, key)) return 198;
        if (mode) prog_temp_name(name);
        else file_next_temp_name(name);
        int rc = mac_set(key.c_str(), name);
        if (rc) return rc;
    }
    return sys_poll_step();
}

int cmd_gettoken(int) {
    std::string first, second, source;
    int rc = read_emname(first);
    if (rc) return rc;
    if (!is(tok_next(TOK_STD), ":")) {
        // The token was not the ":", so it is put back and read again as the start of the second
        // macro name.
        tok_unget();
        if ((rc = read_emname(second)) != 0) return rc;
        if (!is(tok_next(TOK_STD), ":")) return err_report(ERR_SYNTAX);
    }
    if ((rc = read_emname(source)) != 0) return rc;
    syn_accept_options_only();
    if ((rc = syn_parse_std()) != 0) return rc;
    char pchars[GETTOKEN_PCHARS_MAX + 1];
    syn_opt_text("parse", 1, pchars, sizeof pchars, 0);
    // Without parse characters the text is split at blanks.
    if (!pchars[0]) std::strcpy(pchars, " ");
    bool quotes = syn_opt_present("quotes", 6, 0);
    char match_arg[TOKEN_SIZE];
    syn_opt_text("match", 5, match_arg, sizeof match_arg, 1);
    std::string match;
    if (match_arg[0] && local_key(match_arg, match)) return 198;
    if ((rc = syn_opts_check()) != 0) return rc;

    const char* stored = mac_value_ptr(source.c_str());
    // The source is copied because one of the macros set below may be the source itself, as in
    // "gettoken first rest : rest".
    std::string text = stored ? stored : "";
    std::string token(MACRO_BUF, '\0');
    // The shared tokenizer is lent to the macro's text and then put back. The pointer rest still
    // holds afterwards, because it points into text, which lives to the end of the function.
    Tokenizer saved = g_tok;
    tok_set_input(text.c_str());
    tok_next_into(token.data(), pchars);
    const char* rest = g_tok.cursor;
    g_tok = saved;
    // The token was read into a buffer of full size, so it is cut back to its real length before
    // it is compared.
    token.resize(std::strlen(token.c_str()));

    if (token == "(" && !match.empty()) {
        const char* close = matching_close(rest);
        if (!close) {
            mac_drop(first.c_str());
            out_styled(STYLE_ERROR, "parentheses unbalanced\n");
            return 132;
        }
        // For the text "(a b) c" the first macro gets "a b", the second " c", and the match macro
        // "(". The outer parentheses are in neither of the first two.
        std::string inside(rest, close);
        std::string after = close + 1;
        if ((rc = mac_set(first.c_str(), inside.c_str())) != 0) return rc;
        if (!second.empty() && (rc = mac_set(second.c_str(), after.c_str())) != 0) return rc;
        return mac_set(match.c_str(), "(");
    }
    // No parenthesis was matched, so the match macro is removed and a value from an earlier call
    // cannot be mistaken for this one's.
    if (!match.empty()) mac_drop(match.c_str());
    std::string after = rest;
    // A leading quote in the token marks it as quoted text. It is taken off here, and the quotes
    // option chooses the call that stores the text as quoted.
    if (!token.empty() && token[0] == '"') {
        token.erase(0, 1);
        rc = quotes ? mac_set_quoted(first.c_str(), token.c_str()) : mac_set(first.c_str(), token.c_str());
    } else {
        rc = mac_set(first.c_str(), token.c_str());
    }
    if (rc) return rc;
    if (!second.empty()) return mac_set(second.c_str(), after.c_str());
    return 0;
}
