// The char command and the char extended macro function.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/characteristics.h"
#include "data/dataset.h"
#include "engine/char_class.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"

namespace {

// The owner is right-justified in this many columns of a listing line, and
// the bracketed name is followed by blanks up to this many characters.
constexpr int LIST_OWNER_WIDTH = 10;
constexpr int LIST_NAME_WIDTH = 9;
constexpr char DATASET_OWNER[] = "_dta";

// Reads the owner: "_dta" or a variable (abbreviations allowed), whose full
// name is copied. 0 or a return code after its message.
int read_owner(const char* token, char* owner) {
    // The dataset's owner word is tested before the variable lookup, so this token means the
    // dataset even where a variable might match it.
    if (is(token, DATASET_OWNER)) {
        std::strcpy(owner, DATASET_OWNER);
        return 0;
    }
    const int v = var_lookup(token, VAR_LOOKUP_FIND);
    // A failed lookup comes back as the negated return code, so the sign is turned here.
    if (v < 0) return -v;
    std::snprintf(owner, CHAR_NAME_SIZE, "%s", var_name(v));
    return 0;
}

// Modes of parse_ref.
enum RefFlags { REF_NO_OWNER = 1, REF_EMPTY_BRACKETS = 2, REF_NO_BRACKETS = 4 };

// owner[name]; REF_NO_BRACKETS also accepts the owner alone (empty name).
int parse_ref(char* owner, char* name, int flags) {
    // Both parts are emptied first because callers tell the accepted forms apart by which of the
    // two is still empty.
    owner[0] = name[0] = 0;
    const char* t = tok_next(TOK_STD);
    if (!*t) return (flags & REF_NO_OWNER) ? 0 : err_report(ERR_SYNTAX);
    if (int rc = read_owner(t, owner)) return rc;
    t = tok_next(TOK_STD);
    if (!*t && (flags & REF_NO_BRACKETS)) return 0;
    if (!is(t, "[")) return err_report(ERR_SYNTAX);
    t = tok_next(TOK_STD);
    // Empty brackets end with the same result as an owner alone: owner filled, name empty.
    if (is(t, "]") && (flags & REF_EMPTY_BRACKETS)) return 0;
    if (var_check_name(t, 1)) return 198;
    std::snprintf(name, CHAR_NAME_SIZE, "%s", t);
    // With the closing bracket read, the cursor stands just after it, which is where
    // char_cmd_define takes the rest of the line as text.
    if (!is(tok_next(TOK_STD), "]")) return err_report(ERR_SYNTAX);
    return 0;
}

// The text of a definition: the rest of the line without its outer blanks,
// and without the double quotes or compound quotes around it. 0 or 198.
int definition_text(const char* rest, char* out) {
    while (*rest == ' ') ++rest;
    size_t n = std::strlen(rest);
    while (n > 0 && rest[n - 1] == ' ') --n;
    if (n > 0 && rest[0] == '"') {
        // The length test refuses a lone quote, which would otherwise count as both opening and
        // closing. For "a b" with its quotes, n goes from 5 to 3; for two quotes with nothing
        // between, it goes to 0 and the text is empty.
        if (n < 2 || rest[n - 1] != '"') return err_report(ERR_SYNTAX);
        ++rest;
        n -= 2;
    } else if (n > 1 && rest[0] == '`' && rest[1] == '"') {
        // The shortest valid form is the four delimiters alone, which gives an empty text; fewer
        // characters would let the opening and closing pairs overlap.
        if (n < 4 || rest[n - 2] != '"' || rest[n - 1] != '\'') return err_report(ERR_SYNTAX);
        rest += 2;
        n -= 4;
    }
    // Longer text is cut to the macro limit without a message.
    if (n > static_cast<size_t>(MACRO_MAX)) n = MACRO_MAX;
    std::memcpy(out, rest, n);
    out[n] = 0;
    return 0;
}

int char_cmd_define() {
    char owner[CHAR_NAME_SIZE], name[CHAR_NAME_SIZE];
    if (int rc = parse_ref(owner, name, 0)) return rc;
    // The buffer is taken only after the reference has parsed, so the early return above has
    // nothing to release; from here on, success and failure both reach the release.
    char* text = mac_buf_take();
    if (!text) return 9710;
    int rc = definition_text(g_tok.cursor, text);
    if (rc == 0) rc = dat_char_set(owner, name, text);
    mac_buf_release(text);
    return rc;
}

int char_print_line(const char* owner, const char* name, const char* text) {
    const int name_len = static_cast<int>(std::strlen(name));
    // Owner "price" gets 5 blanks before it, and name "note1" gets 4 after its bracket. The max
    // with 0 matters for longer names: a negative count cast to size_t would ask for an enormous
    // string.
    std::string head = std::string(static_cast<size_t>(std::max(0, LIST_OWNER_WIDTH - static_cast<int>(std::strlen(owner)))), ' ') +
                       owner + "[" + name + "]" +
                       std::string(static_cast<size_t>(std::max(0, LIST_NAME_WIDTH - name_len)), ' ') + ":  ";
    out_styled(STYLE_TEXT, head.c_str());
    OutStyleGuard style(STYLE_RESULT);
    out_text(text);
    return out_newline();
}

int char_list_owner(const char* owner) {
    char found_owner[CHAR_NAME_SIZE], name[CHAR_NAME_SIZE];
    for (HeapObject* ch = dat_char_next(nullptr, owner, found_owner, name); ch;
         ch = dat_char_next(ch, owner, found_owner, name)) {
        // A nonzero result from printing ends the loop, and the break flag is what the caller
        // receives.
        if (char_print_line(owner, name, dat_char_text(ch))) return g_interp.break_flag;
    }
    return 0;
}

int char_cmd_list() {
    char owner[CHAR_NAME_SIZE], name[CHAR_NAME_SIZE];
    if (int rc = parse_ref(owner, name, REF_NO_OWNER | REF_EMPTY_BRACKETS | REF_NO_BRACKETS)) return rc;
    if (*tok_next(TOK_STD)) return err_report(ERR_SYNTAX);
    if (*name) {
        HeapObject* ch = dat_char_find(owner, name, nullptr);
        // A characteristic that is not found is still listed, with empty text, and is no error.
        if (char_print_line(owner, name, ch ? dat_char_text(ch) : "")) return g_interp.break_flag;
        return 0;
    }
    if (*owner) return char_list_owner(owner);
    // With no owner given, the dataset's characteristics come first, then those of each variable
    // in dataset order.
    if (int rc = char_list_owner(DATASET_OWNER)) return rc;
    for (int v = 1; v <= g_ds.nvar; ++v)
        if (int rc = char_list_owner(var_name(v))) return rc;
    return 0;
}

int char_cmd_rename() {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    if (int rc = syn_parse_std()) return rc;
    // Exactly two variables are needed: the first gives up its characteristics, the second
    // receives them.
    if (g_parsed.nvars < 2) return err_report(ERR_TOO_FEW_VARS);
    if (g_parsed.nvars > 2) return err_report(ERR_TOO_MANY_VARS);
    char from[CHAR_NAME_SIZE], to[CHAR_NAME_SIZE];
    std::snprintf(from, sizeof from, "%s", var_name(g_parsed.vars[0]));
    std::snprintf(to, sizeof to, "%s", var_name(g_parsed.vars[1]));
    // The owner's own, gathered first: a renamed one leaves its chain.
    std::vector<HeapObject*> owned;
    for (HeapObject* ch = mem_obj_find(from, OBJ_CHAR); ch; ch = mem_obj_find_next(ch, from, OBJ_CHAR))
        owned.push_back(ch);
    for (HeapObject* ch : owned) mem_obj_set_name(ch, to);
    return 0;
}

// The owner's characteristic names, newest first, separated by blanks; a
// name that would pass the macro limit ends the list before it.
void owner_names(const char* owner, char* buffer) {
    size_t used = 0;
    buffer[0] = 0;
    char found_owner[CHAR_NAME_SIZE], name[CHAR_NAME_SIZE];
    for (HeapObject* ch = dat_char_next(nullptr, owner, found_owner, name); ch;
         ch = dat_char_next(ch, owner, found_owner, name)) {
        // The separating blank is counted with the name: after "note1" used is 5, and adding
        // "note0" needs 6 more, making 11.
        const size_t n = std::strlen(name) + (used ? 1 : 0);
        if (used + n > static_cast<size_t>(MACRO_MAX)) break;
        if (used) buffer[used++] = ' ';
        std::strcpy(buffer + used, name);
        used += std::strlen(name);
    }
}

}  // namespace

// An owner without brackets is a syntax error through this entry, since REF_NO_BRACKETS is never
// passed.
int char_parse_ref(char* owner, char* name, int no_owner, int empty_brackets) {
    return parse_ref(owner, name, (no_owner ? REF_NO_OWNER : 0) | (empty_brackets ? REF_EMPTY_BRACKETS : 0));
}

int cmd_char(int) {
    // Two tokens are read ahead and the tokenizer is then put back, so that parse_ref can read the
    // owner again. The bracket decides before any subcommand word is matched: "list[x] text"
    // defines x for an owner called list.
    const Tokenizer start = g_tok;
    char word[TOKEN_SIZE];
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
    const bool definition = is(tok_next(TOK_STD), "[");
    g_tok = start;
    if (definition) return char_cmd_define();
    // Steps over the subcommand word again, leaving the cursor at its arguments.
    tok_next(TOK_STD);
    if (!*word) return err_report(ERR_SYNTAX);
    if (syn_abbrev_match(word, "define", 2)) return char_cmd_define();
    if (syn_abbrev_match(word, "dir", 2) || syn_abbrev_match(word, "list", 1)) return char_cmd_list();
    if (syn_abbrev_match(word, "rename", 3)) return char_cmd_rename();
    return err_report(ERR_SYNTAX);
}

int mac_ext_char(char* buffer) {
    buffer[0] = 0;
    char owner[CHAR_NAME_SIZE], name[CHAR_NAME_SIZE];
    if (int rc = parse_ref(owner, name, REF_EMPTY_BRACKETS)) return rc;
    // A name yields that characteristic's text; empty brackets yield the list of the owner's
    // names.
    if (*name) dat_char_get(owner, name, buffer, MACRO_BUF);
    else owner_names(owner, buffer);
    return 0;
}
