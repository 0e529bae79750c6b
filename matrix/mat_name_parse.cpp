// Row and column name texts: splitting eq:prefix.name and finding names in stripes.
#include "matrix/mat_name_parse.h"

#include <cstring>
#include <string>

#include "data/missing.h"
#include "data/variables.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"
#include "matrix/mat_family.h"
#include "matrix/mat_ops.h"

namespace {

// Callers pass the whole typed text, not just the part that is too long, so the message can show
// what the user wrote.
int invalid_name(const std::string& text) { return err_name(1, text.c_str()); }

// The canonical form of a typed prefix; false when it does not parse.
bool canonical_prefix(const std::string& typed, char* out, bool report) {
    TsOps ops{};
    if (report) {
        if (ts_parse_ops(&ops, typed.c_str()) != 0) return false;
    } else {
        // Parse quietly: the caller only wants to know whether it matches.
        unsigned char level = g_out.level;
        // The output level is shared state, so it is put back right after the parse and before rc
        // is tested; the failing path restores it as well.
        g_out.level = 255;
        int rc = ts_parse_ops(&ops, typed.c_str());
        g_out.level = level;
        if (rc != 0) return false;
    }
    tok_copy_bounded(out, ts_format_ops(&ops, false), MATNAME_TS + 1);
    return true;
}

// The stripe of the side of an internal name and its record count.
HeapObject* stripe_of(const char* internal, int side, int* count) {
    *count = 0;
    // The side and the kind letter are folded into the type code, so the heap lookup takes the
    // name without its first letter.
    const int kind = side == 1 ? mat_rownames_code(internal) : mat_colnames_code(internal);
    return mem_obj_find(internal + 1, kind, count);
}

}  // namespace

// Strict mode reports parts that are too long and prefixes that do not parse. Lenient mode always
// returns 0: it cuts long parts to their field size and keeps the prefix as typed, so a caller
// that compares prefixes must bring it to canonical form itself.
int mat_split_name(const char* text, MatName* out, bool lenient) {
    *out = MatName{};
    if (*text == '"') ++text;
    std::string s = text;
    const size_t dot = s.find('.');
    size_t colon = s.find(':');
    // A colon after the first dot does not end an equation: "a.b:c" has no equation, prefix "a"
    // and name "b:c".
    if (colon != std::string::npos && dot != std::string::npos && colon > dot) colon = std::string::npos;
    std::string eq, rest = s;
    if (colon != std::string::npos) {
        eq = s.substr(0, colon);
        rest = s.substr(colon + 1);
        if (!lenient && eq.size() > MATNAME_EQ) return invalid_name(s);
        // ":x" names the equation "_", which keeps it apart from plain "x", where eq stays empty.
        if (eq.empty()) eq = "_";
    }
    // The last dot separates the name, so "L2.D.x" splits into prefix "L2.D" and name "x".
    const size_t last_dot = rest.rfind('.');
    std::string prefix, name = rest;
    if (last_dot != std::string::npos) {
        prefix = rest.substr(0, last_dot);
        name = rest.substr(last_dot + 1);
    }
    if (!lenient && name.size() > MATNAME_NAME) return invalid_name(s);
    tok_copy_bounded(out->eq, eq.c_str(), sizeof out->eq);
    tok_copy_bounded(out->name, name.c_str(), sizeof out->name);
    if (prefix.empty()) return 0;
    if (lenient) {
        tok_copy_bounded(out->ts, prefix.c_str(), sizeof out->ts);
        return 0;
    }
    TsOps ops{};
    if (int rc = ts_parse_ops(&ops, prefix.c_str())) return rc;
    // The prefix is stored in canonical form because mat_subscript_pos compares it with strcmp.
    tok_copy_bounded(out->ts, ts_format_ops(&ops, false), sizeof out->ts);
    return 0;
}

// Positions are 1-based. A null last means that the caller wants a single row or column, so an
// equation covering several is then an error. Outputs are set only on success.
int mat_subscript_pos(int* first, int* last, const char* a, int side, const char* text) {
    MatName want;
    if (int rc = mat_split_name(text, &want, false)) return rc;
    int count = 0;
    HeapObject* stripe = stripe_of(a, side, &count);
    if (!stripe) return err_report(ERR_CONFORMABILITY);
    const char* shown = *text == '"' ? text + 1 : text;
    char eq[MATNAME_EQ + 1], ts[MATNAME_TS + 1], name[MATNAME_NAME + 1];
    if (want.name[0] == '\0' && want.ts[0] == '\0') {
        // An equation alone: its first run of records.
        for (int i = 0; i < count; ++i) {
            mat_get_name(stripe, i, eq, ts, name);
            if (!mat_eq_match(eq, want.eq)) continue;
            // Only the first unbroken run counts: for records with equations a, a, b, a the text
            // "a:" gives 1 to 2, and the fourth record is left out.
            int j = i;
            while (j + 1 < count) {
                mat_get_name(stripe, j + 1, eq, ts, name);
                if (!mat_eq_match(eq, want.eq)) break;
                ++j;
            }
            if (!last && j > i) {
                // One end of a range is one row or column.
                out_styled_printf(STYLE_ERROR, "\"%s\" names more than one %s of %s\n", shown,
                                  side == 1 ? "row" : "column", mat_shown_name(a).c_str());
                return err_report(ERR_SYNTAX_QUIET);
            }
            *first = i + 1;
            if (last) *last = j + 1;
            return 0;
        }
        return err_name(5, shown);
    }
    for (int i = 0; i < count; ++i) {
        mat_get_name(stripe, i, eq, ts, name);
        // Among duplicate names the first record wins. The prefix has to match too, so a name
        // typed without one does not find a record that has one.
        if (mat_eq_match(eq, want.eq) && std::strcmp(name, want.name) == 0 &&
            std::strcmp(ts, want.ts) == 0) {
            *first = i + 1;
            if (last) *last = i + 1;
            return 0;
        }
    }
    return err_name(5, shown);
}

// Every failure gives MISSING, and the parsing is done without messages. A match returns its
// 1-based position.
double mat_fn_namenumb(bool columns, const char* a, const char* text) {
    MatName want;
    if (mat_split_name(text, &want, true)) return MISSING;
    // The same buffer can be input and output, because the typed prefix is copied into a
    // std::string before the result is written.
    if (want.ts[0] && !canonical_prefix(want.ts, want.ts, false)) return MISSING;
    int count = 0;
    HeapObject* stripe = stripe_of(a, columns ? 2 : 1, &count);
    if (!stripe) return MISSING;
    // A part that was not typed is not compared: "x" finds the first x in any equation, and "eq:"
    // the first record of that equation.
    const bool eq_given = want.eq[0] != '\0';
    const bool name_given = want.name[0] != '\0' || want.ts[0] != '\0';
    char eq[MATNAME_EQ + 1], ts[MATNAME_TS + 1], name[MATNAME_NAME + 1];
    for (int i = 0; i < count; ++i) {
        mat_get_name(stripe, i, eq, ts, name);
        if (eq_given && !mat_eq_match(eq, want.eq)) continue;
        if (name_given && (std::strcmp(name, want.name) != 0 || std::strcmp(ts, want.ts) != 0)) continue;
        return i + 1;
    }
    return MISSING;
}

int mat_names_text(std::string* out, bool columns, int mode) {
    out->clear();
    const char* t = tok_next(TOK_STD);
    // An opening parenthesis is optional; a closing one is not read here and stays for the caller.
    if (*t == '(') t = tok_next(TOK_STD);
    std::string name = t;
    if (name.empty() || !var_name_valid(name.c_str())) return err_name(5, name.c_str());
    char internal[MAT_INTERNAL_BUF];
    mat_internal_name(internal, name.c_str(), 'm');
    MatTypeGuard type;
    MatHandle h;
    mat_select(internal);
    mat_find(name.c_str(), &h);
    // The selected type is needed only for the lookup, so it is put back before the error return
    // and before the stripe is read.
    type.restore();
    if (!h.obj) return err_name(5, name.c_str());
    // The count comes from the matrix itself, so a matrix without a stripe still yields one word
    // for each row or column.
    const MatStripe names = mat_read_stripe(internal, columns ? 2 : 1, columns ? h.cols : h.rows);
    for (size_t i = 0; i < names.size(); ++i) {
        const MatName& n = names[i];
        std::string word;
        if (mode == 0) word = n.eq[0] ? n.eq : "_";
        else if (mode == 1) word = n.ts[0] ? std::string(n.ts) + "." + n.name : std::string(n.name);
        else word = mat_full_name(n);
        if (i) *out += ' ';
        *out += word;
        // The length is tested after the word is added, so on this error out holds the text so
        // far, including the word that went past the limit.
        if (out->size() > static_cast<size_t>(MACRO_MAX)) return err_report(ERR_LIMIT);
    }
    return 0;
}

bool mat_user_exists(const char* name) {
    if (!var_name_valid(name)) return false;
    char internal[MAT_INTERNAL_BUF];
    MatTypeGuard type;
    return mat_exists(mat_internal_name(internal, name, 'm'));
}

int mat_find_checked(const char* name, MatHandle* h) {
    if (var_check_name(name, 1)) return 198;
    // With a null h only the spelling of the name is checked, not whether the matrix exists.
    if (!h) return 0;
    mat_find(name, h);
    return h->obj ? 0 : err_name(5, name);
}

int mat_parse_name(char* out, MatHandle* h) {
    const char* t = tok_next(TOK_STD);
    if (int rc = mat_find_checked(t, h)) return rc;
    // out needs MATNAME_NAME + 1 bytes and is written only once the checks have passed.
    tok_copy_bounded(out, t, MATNAME_NAME + 1);
    return 0;
}
