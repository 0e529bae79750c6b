// The local, global and c_local commands defining macros from text or
// from an expression.
#include <cstring>
#include <string>

#include "data/dataset.h"
#include "data/expr.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "data/characteristics.h"
#include "engine/display_cmd.h"
#include "engine/interp.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"

namespace {

// The extended macro functions after ":" that this program has so far:
// set, log, char and display. Any other word is refused as the function
// table refuses an unknown word.
int mac_ext_function(char* buffer) {
    char word[TOKEN_SIZE];
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
    buffer[0] = 0;
    if (!*word) return err_report(4);
    if (syn_abbrev_match(word, "display", 2)) return cmd_display_buffer(buffer);
    if (syn_abbrev_match(word, "char", 4)) return mac_ext_char(buffer);
    if (syn_abbrev_match(word, "set", 3)) return set_ext_value(buffer);
    if (syn_abbrev_match(word, "log", 3)) return set_ext_log(buffer);
    return err_not_allowed(word);
}

int store(int mode, const char* name, const char* value) {
    if (mode >= 4 && mode <= 6) return res_macro_define(mode, name, value);
    if (mode == 7) return mac_set_caller(name, value);
    return mac_set(name, value);
}

}  // namespace

int mac_define(int mode) {
    char word[TOKEN_SIZE];
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
    if (!*word) return err_report(4);
    if (mode == 2 && word[0] == '_') return err_report(4);
    char name[TOKEN_SIZE + 1];
    if (mode == 1 || mode == 7) {
        name[0] = '_';
        tok_copy_bounded(name + 1, word, TOKEN_SIZE);
    } else {
        tok_copy_bounded(name, word, sizeof name);
    }
    if (var_check_name(name, 1)) return 198;
    const char* after = g_tok.cursor;
    const char* t = tok_next(TOK_STD);
    if (!*t) {
        if (mode >= 4 && mode <= 6) return res_macro_define(mode, name, "");
        if (mode == 7) return mac_set_caller(name, "");
        mac_drop(name);
        return 0;
    }
    if (std::strcmp(t, ":") == 0) {
        std::string value(MACRO_BUF, '\0');
        int rc = mac_ext_function(value.data());
        if (rc) return rc;
        return store(mode, name, value.c_str());
    }
    if (std::strcmp(t, "=") == 0) {
        double v = 0;
        char text_value[EXP_STR_BUF];
        int kind = EXP_RES_NUMERIC;
        int rc = exp_eval_once(g_tok.cursor, EXP_KIND_NUM_OR_STR, &v, text_value, &kind);
        if (rc) return rc;
        // A string result is the value as it is.
        if (kind == EXP_RES_STRING) return store(mode, name, text_value);
        const char* text = out_format_num(g_set.version >= 220 ? "%18.0g" : "%10.0g", v);
        while (*text == ' ') ++text;
        std::string s(text);
        size_t blank = s.find(' ');
        if (blank != std::string::npos) s.erase(blank);
        return store(mode, name, s.c_str());
    }
    std::string value(after);
    size_t a = value.find_first_not_of(' ');
    value = a == std::string::npos ? "" : value.substr(a);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    if (!value.empty() && value[0] == '"') {
        if (value.size() < 2 || value.back() != '"') return err_report(4);
        value = value.substr(1, value.size() - 2);
    } else if (value.size() >= 2 && value[0] == '`' && value[1] == '"') {
        if (value.size() < 3 || value.compare(value.size() - 2, 2, "\"'") != 0 || value.size() < 4)
            return err_report(4);
        value = value.substr(2, value.size() - 4);
    }
    if (value.size() > static_cast<size_t>(MACRO_MAX)) value.resize(MACRO_MAX);
    return store(mode, name, value.c_str());
}

int cmd_local(int mode) { return mac_define(mode); }
