// The local, global, c_local and macro commands: defining macros from text,
// an expression or an extended function, and listing, dropping and
// shifting them.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/variables.h"
#include "engine/engine_cmds.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/macro_ext.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"

namespace {

// Sends a finished name and text to the right store: modes 4 to 6 to the saved results, mode 7 to
// the calling level, and the rest to mac_set, which tells a local from a global by the leading
// underscore in the name.
int store(int mode, const char* name, const char* value) {
    if (mode >= 4 && mode <= 6) return res_macro_define(mode, name, value);
    if (mode == 7) return mac_set_caller(name, value);
    return mac_set(name, value);
}

}  // namespace

// Reads the name, then peeks at one token to choose the form: no text, ":" for an extended
// function, "=" for an expression, or else the rest of the line as text. Modes 0 and 4 to 6 use
// the name as typed, so under mode 0 a typed underscore makes a local.
int mac_define(int mode) {
    char word[TOKEN_SIZE];
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
    if (!*word) return err_report(ERR_SYNTAX);
    // A leading underscore marks a key as local in the macro store, so under mode 2 such a name
    // would reach a local instead of a global.
    if (mode == 2 && word[0] == '_') return err_report(ERR_SYNTAX);
    char name[TOKEN_SIZE + 1];
    // Here the underscore is added for the user: "x" becomes the key "_x". That is why name has
    // one byte more than word.
    if (mode == 1 || mode == 7) {
        name[0] = '_';
        tok_copy_bounded(name + 1, word, TOKEN_SIZE);
    } else {
        tok_copy_bounded(name, word, sizeof name);
    }
    if (var_check_name(name, 1)) return 198;
    // Kept because the peek consumes a token. The "=" form goes back here so that the parser sees
    // the sign itself, and the text form copies from here so that inner blanks and quotes survive.
    const char* after = g_tok.cursor;
    const char* t = tok_next(TOK_STD);
    // Without a value the macro is dropped, so naming it alone undefines it.
    if (!*t) {
        if (mode >= 4 && mode <= 6) return res_macro_define(mode, name, "");
        if (mode == 7) return mac_set_caller(name, "");
        mac_drop(name);
        return 0;
    }
    if (std::strcmp(t, ":") == 0) {
        // The string stays MACRO_BUF long whatever the function writes, so its text is taken
        // through c_str(), up to the first zero.
        std::string value(MACRO_BUF, '\0');
        int rc = mac_ext_function(value.data());
        if (rc) return rc;
        return store(mode, name, value.c_str());
    }
    if (std::strcmp(t, "=") == 0) {
        // "= exp [in range]" through the standard parser; the expression is
        // evaluated once, at the first observation of the range.
        g_tok.cursor = after;
        g_accept.varlist = ACCEPT_NOT;
        g_accept.ifcond = ACCEPT_NOT;
        g_accept.in = ACCEPT_OPTIONAL;
        g_accept.exp = ACCEPT_REQUIRED;
        g_accept.exp_kind = EXP_KIND_NUM_OR_STR;
        g_accept.weights = ACCEPT_NOT;
        g_accept.options = ACCEPT_NOT;
        if (int rc = syn_parse_std()) return rc;
        const int first = g_parsed.first;
        // The range start is shared state. It is moved to the evaluated observation and put back
        // straight after, ahead of the returns below, so later code finds the old value.
        const int in_first = g_exp_range.in_first;
        g_exp_range.in_first = first;
        char text_value[EXP_STR_BUF];
        double v = 0;
        const bool is_string = g_exp_eq.kind == EXP_RES_STRING;
        if (is_string) exp_eval_str(&g_exp_eq, first, text_value);
        else v = exp_eval_num(&g_exp_eq, first);
        g_exp_range.in_first = in_first;
        // A string result is the value as it is.
        if (is_string) return store(mode, name, text_value);
        const char* text = out_format_num(g_set.version >= 220 ? "%18.0g" : "%10.0g", v);
        while (*text == ' ') ++text;
        // Cut at the first blank, so a number formatted as "   5 " is stored as "5".
        std::string s(text);
        size_t blank = s.find(' ');
        if (blank != std::string::npos) s.erase(blank);
        return store(mode, name, s.c_str());
    }
    std::string value(after);
    size_t a = value.find_first_not_of(' ');
    value = a == std::string::npos ? "" : value.substr(a);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    // One outer pair of quotes is removed. Text that opens with a quote must also end with one, so
    // "a" b is a syntax error, and a lone quote fails the size test.
    if (!value.empty() && value[0] == '"') {
        if (value.size() < 2 || value.back() != '"') return err_report(ERR_SYNTAX);
        value = value.substr(1, value.size() - 2);
    } else if (value.size() >= 2 && value[0] == '`' && value[1] == '"') {
        // Opening and closing marks need four characters together. In the three characters `"' one
        // quote would have to serve both ends, so that is refused, while `"a"' gives a.
        if (value.size() < 3 || value.compare(value.size() - 2, 2, "\"'") != 0 || value.size() < 4)
            return err_report(ERR_SYNTAX);
        value = value.substr(2, value.size() - 4);
    }
    // Longer text is cut without a message. This comes after the quotes are removed, so they do
    // not count towards the limit.
    if (value.size() > static_cast<size_t>(MACRO_MAX)) value.resize(MACRO_MAX);
    return store(mode, name, value.c_str());
}

namespace {

// The listing puts the text of every macro at this column.
constexpr int MACRO_LIST_COLUMN = 10;

// System macros that dropping S_* keeps.
const char* const k_kept_system[] = {"S_ADO", "S_FLAVOR", "S_OS", "S_OSDTL", "S_MACH",
                                     "S_level", "S_MODE", "S_KJR"};

bool is_kept_system(const char* name) {
    for (const char* k : k_kept_system)
        if (std::strcmp(name, k) == 0) return true;
    return false;
}

int list_one(const char* name, HeapObject* obj) {
    std::string head = std::string(name) + ":";
    // "_x:" gets seven blanks to reach column 10; a head that already fills the column gets one
    // blank as separator.
    if (head.size() < MACRO_LIST_COLUMN) head.append(MACRO_LIST_COLUMN - head.size(), ' ');
    else head += ' ';
    out_styled(STYLE_TEXT, head.c_str());
    // The length is bounded by the payload, so the copy stops there even if no zero is found.
    std::string text(reinterpret_cast<const char*>(mem_obj_payload(obj)),
                     strnlen(reinterpret_cast<const char*>(mem_obj_payload(obj)),
                             static_cast<size_t>(mem_obj_payload_len(obj))));
    text += '\n';
    return out_styled(STYLE_RESULT, text.c_str());
}

int macro_list() {
    std::vector<std::string> names;
    for (;;) {
        const char* t = tok_next(TOK_STD);
        if (!*t) break;
        names.emplace_back(t);
    }
    // Here _all has its special meaning only when it stands alone; among other names it is looked
    // up like them.
    if (names.empty() || (names.size() == 1 && names[0] == "_all")) {
        char name[9];
        for (HeapObject* obj = mac_next(nullptr, name); obj; obj = mac_next(obj, name)) {
            int b = list_one(name, obj);
            if (b) return b;
        }
        return 0;
    }
    for (const std::string& n : names) {
        // Names are looked up as typed, so a local must be given with its underscore. An invalid
        // name and an undefined one get the same error.
        HeapObject* obj = var_name_valid(n.c_str()) ? mac_find(n.c_str(), nullptr) : nullptr;
        if (!obj) return err_name(5, n.c_str());
        int b = list_one(n.c_str(), obj);
        if (b) return b;
    }
    return 0;
}

// The names of the macros (current-level locals and globals) a drop word
// stands for.
std::vector<std::string> drop_targets(const std::string& word) {
    // Names are gathered first and dropped by the caller, since freeing macros during the mac_next
    // walk would change the heap being walked.
    std::vector<std::string> out;
    bool star = word.size() > 1 && word.back() == '*';
    std::string stem = star ? word.substr(0, word.size() - 1) : word;
    if (!star && word != "_all") {
        out.push_back(word);
        return out;
    }
    char name[9];
    for (HeapObject* obj = mac_next(nullptr, name); obj; obj = mac_next(obj, name)) {
        // _all passes over the S_ names, S_* takes them except the kept ones, and another stem
        // matches by prefix: _a* takes _a and _ab.
        bool system = std::strncmp(name, "S_", 2) == 0;
        if (word == "_all") {
            if (!system) out.emplace_back(name);
        } else if (stem == "S_") {
            if (system && !is_kept_system(name)) out.emplace_back(name);
        } else if (std::strncmp(name, stem.c_str(), stem.size()) == 0) {
            out.emplace_back(name);
        }
    }
    return out;
}

int macro_drop() {
    std::vector<std::string> words;
    std::string token(MACRO_BUF, '\0');
    for (;;) {
        const char* t = tok_next_into(token.data(), " ");
        if (!*t) break;
        words.emplace_back(t);
    }
    if (words.empty()) return err_report(ERR_SYNTAX);
    // The words are checked in a pass of their own, so one bad word stops the command before
    // anything is dropped.
    for (const std::string& w : words) {
        std::string stem = w.size() > 1 && w.back() == '*' ? w.substr(0, w.size() - 1) : w;
        if (!var_name_valid(stem.c_str())) return err_name(1, w.c_str());
    }
    for (const std::string& w : words)
        for (const std::string& name : drop_targets(w)) mac_drop(name.c_str());
    return 0;
}

// Drops _1 and moves _2 to _1, _3 to _2, ... up to the first missing one.
int shift_once() {
    mac_drop("_1");
    // With _1, _2 and _4 defined, _2 becomes _1 and the loop ends at the missing _3, leaving _4
    // where it is.
    for (int k = 2;; ++k) {
        char from[16], to[16];
        std::snprintf(from, sizeof from, "_%d", k);
        std::snprintf(to, sizeof to, "_%d", k - 1);
        const char* text = mac_value_ptr(from);
        if (!text) return 0;
        // Copied because the drop below frees the object that text points into.
        std::string value = text;
        mac_drop(from);
        int rc = mac_set(to, value.c_str());
        if (rc) return rc;
    }
}

int macro_shift() {
    int n = 1;
    const char* t = tok_next(TOK_NUMERIC);
    if (*t && (tok_parse_int(t, &n) != 0 || n < 0)) return err_report(ERR_SYNTAX);
    if (*tok_next(TOK_STD)) return err_report(ERR_SYNTAX);
    // A count of 0 shifts nothing. Break is polled between whole shifts, so it cannot leave the
    // arguments half moved.
    for (int k = 0; k < n; ++k) {
        int rc = shift_once();
        if (rc) return rc;
        if ((rc = sys_poll_step()) != 0) return rc;
    }
    return 0;
}

}  // namespace

int cmd_macro(int) {
    char word[TOKEN_SIZE];
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
    if (!*word) return err_report(ERR_SYNTAX);
    // The minimum lengths keep the words apart: "de" is define, "di" is dir, and drop must be
    // written in full. define passes mode 0, which takes the name as typed.
    if (syn_abbrev_match(word, "define", 2)) return cmd_local(0);
    if (syn_abbrev_match(word, "dir", 2) || syn_abbrev_match(word, "list", 1)) return macro_list();
    if (syn_abbrev_match(word, "drop", 4)) return macro_drop();
    if (syn_abbrev_match(word, "shift", 1)) return macro_shift();
    return err_report(ERR_SYNTAX);
}
int cmd_local(int mode) { return mac_define(mode); }
