// The matrix command: its subcommand dispatcher, definitions, element assignment, rename and drop.
#include <algorithm>
#include <cstring>
#include <string>

#include "data/expr.h"
#include "data/missing.h"
#include "data/numeric.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/level_state.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "estimation/est_post.h"
#include "matrix/matrix_cmds.h"
#include "matrix/mat_family.h"
#include "matrix/mat_ops.h"
#include "matrix/matrix_cmd_internal.h"

namespace {

// Versions up to 5.0 (times 100) keep the older forms of matrix define.
constexpr int VERSION_OLD_DEFINE = 500;
// Positions of the version-5 submatrix line lie below this.
constexpr double OLD_POSITION_LIMIT = 32768;
// Element positions lie below the largest matsize.
constexpr int POSITION_LIMIT = 800;
// As a destination, return(name) needs a program of class PROG_CLASS_R and e(name) one of class
// PROG_CLASS_E; mat_parse_result_name compares g_level.prog_class with these.
constexpr int PROG_CLASS_R = 1;
constexpr int PROG_CLASS_E = 3;

int syntax() { return err_report(ERR_SYNTAX); }

// One row of the subcommand table: the keyword, its minimum abbreviation
// (0: the whole word) and its handler; null handlers are subcommands that
// other parts of the system provide.
struct MatrixSubcommand {
    const char* word;
    int minimum;
    int (*run)();
};

// Declared ahead of the table, which holds their addresses, while the bodies come further down.
int define_cmd();
int drop_cmd();
int rename_cmd();
// Table handlers take no arguments, so these four wrappers fix the flags: the first picks
// equations over names, the second columns over rows.
int names_coleq() { return cmd_matrix_names(true, true); }
int names_colnames() { return cmd_matrix_names(false, true); }
int names_roweq() { return cmd_matrix_names(true, false); }
int names_rownames() { return cmd_matrix_names(false, false); }

// The order and the minimum lengths settle overlapping abbreviations.
const MatrixSubcommand k_subcommands[] = {
    {"input", 2, cmd_matrix_input},
    {"define", 3, define_cmd},
    {"accum", 2, cmd_matrix_accum},
    {"cat", 0, cmd_matrix_cat},
    {"coleq", 4, names_coleq},
    {"colnames", 4, names_colnames},
    {"dir", 1, cmd_matrix_dir},
    {"dispCns", 0, cmd_matrix_dispcns},
    {"drop", 0, drop_cmd},
    {"list", 1, cmd_matrix_list},
    {"glsaccum", 4, cmd_matrix_glsaccum},
    {"makeCns", 6, cmd_matrix_makecns},
    {"mlout", 4, cmd_matrix_mlout},
    {"post", 0, est_post},
    {"roweq", 4, names_roweq},
    {"rownames", 4, names_rownames},
    {"score", 3, cmd_matrix_score},
    {"substitute", 3, define_cmd},
    {"svd", 0, cmd_matrix_svd},
    {"symeigen", 4, cmd_matrix_symeigen},
    {"vecaccum", 4, cmd_matrix_vecaccum},
    {"repost", 0, est_repost},
    {"rename", 3, rename_cmd},
};

// A minimum of 0 becomes the full length, so "drop" cannot be shortened: "d" skips define, which
// needs 3 letters, and reaches dir, which needs 1.
bool matches(const char* word, const MatrixSubcommand& c) {
    const int minimum = c.minimum > 0 ? c.minimum : static_cast<int>(std::strlen(c.word));
    return syn_abbrev_match(word, c.word, minimum);
}

// A subscript of an element assignment as a 0-based position.
int subscript_value(CompiledExpr* obj, int* out) {
    double v = MISSING;
    if (int rc = exp_eval_matrix(obj, "", 'm', &v)) return rc;
    if (is_missing(v)) return err_report(ERR_CONFORMABILITY);
    // The value is rounded and counted from 0, so a typed 3 gives 2, and a typed 0 gives -1 and is
    // refused. The limit here is general; put_block compares with the matrix's actual shape.
    const int k = num_round_int(v) - 1;
    if (k < 0 || k >= POSITION_LIMIT) return err_report(ERR_CONFORMABILITY);
    *out = k;
    return 0;
}

// Writes a number or the matrix "<matsub>" into A at (i, j).
int put_block(const char* name, int i, int j, bool is_matrix, double value) {
    char a[MAT_INTERNAL_BUF];
    mat_internal_name(a, name, 'm');
    MatHandle h;
    if (int rc = mat_fetch(a, &h)) return rc;
    // A diagonal element can change without breaking symmetry, so the packed storage is kept. Any
    // other write could make the two halves differ and goes through full storage.
    if (h.kind == MAT_SYM && i == j && !is_matrix) {
        if (i >= h.rows) return err_report(ERR_CONFORMABILITY);
        if (is_missing(value)) return err_report(ERR_MATRIX_MISSING);
        mat_set_elem(&h, i, i, value);
        return 0;
    }
    if (h.kind != MAT_FULL) {
        if (int rc = mat_convert_storage(MAT_FULL, a)) return rc;
        // The conversion may have replaced the object, so the handle is fetched again before it is
        // used.
        mat_fetch(a, &h);
    }
    if (!is_matrix) {
        if (i >= h.rows || j >= h.cols) return err_report(ERR_CONFORMABILITY);
        if (is_missing(value)) return err_report(ERR_MATRIX_MISSING);
        mat_set_elem(&h, i, j, value);
        return 0;
    }
    char sub[MAT_INTERNAL_BUF];
    mat_internal_name(sub, MAT_WORKSUB, 'm');
    MatHandle b;
    if (int rc = mat_fetch(sub, &b)) return rc;
    // The whole block has to fit. A 2 by 2 block at A[3,3] of a 4 by 4 matrix has i = 2 and ends
    // at 4, which is allowed; at A[4,4] it would end at 5.
    if (static_cast<int64_t>(i) + b.rows > h.rows || static_cast<int64_t>(j) + b.cols > h.cols)
        return err_report(ERR_CONFORMABILITY);
    // The block's values are taken out before A is selected and its handle fetched anew, so the
    // loop depends on no handle obtained earlier.
    std::vector<double> values(static_cast<size_t>(b.rows) * b.cols);
    mat_read_all(&b, values.data());
    mat_select(a);
    mat_fetch(a, &h);
    for (int r = 0; r < b.rows; ++r)
        for (int c = 0; c < b.cols; ++c) mat_set_elem(&h, i + r, j + c, values[static_cast<size_t>(r) * b.cols + c]);
    return 0;
}

// matrix A[i,j] = exp
int assign_element(const std::string& name) {
    // define_named has already consumed the "[". Both subscripts and the right side are compiled,
    // and the end of the line checked, before anything is evaluated, so a syntax error leaves A as
    // it was.
    exp_literals_reset();
    CompiledExpr row, col, rhs;
    if (int rc = exp_compile_matrix(&row, EXP_KIND_NUMERIC, false, false, false)) return rc;
    // tok_expect_char reports its own failure.
    if (int rc = tok_expect_char(',')) return rc;
    if (int rc = exp_compile_matrix(&col, EXP_KIND_NUMERIC, true, false, false)) return rc;
    if (int rc = tok_expect_char(']')) return rc;
    if (int rc = tok_expect_char('=')) return rc;
    if (int rc = exp_compile_matrix(&rhs, EXP_KIND_NUM_OR_MATRIX, false, false, true)) return rc;
    if (*tok_next(TOK_STD)) return syntax();
    int i = 0, j = 0;
    if (int rc = subscript_value(&row, &i)) return rc;
    if (int rc = subscript_value(&col, &j)) return rc;
    mat_current_type = OBJ_MATRIX;
    double value = MISSING;
    // The right side gives either a number in value or a matrix under MAT_WORKSUB; rhs.kind tells
    // put_block which of the two to write.
    int rc = exp_eval_matrix(&rhs, MAT_WORKSUB, 'm', &value);
    if (rc == 0) rc = put_block(name.c_str(), i, j, rhs.kind == EXP_RES_MATRIX, value);
    // Dropped on success and on failure alike, because the sweep in cmd_matrix covers only
    // MAT_WORK1 to MAT_WORK3.
    mat_drop_named(MAT_WORKSUB);
    return rc;
}

// The version-5 join of a missing matrix with another: "A,B" or "A\B"
// where A names no matrix defines a copy of B. Blanks around the names
// mean nothing; a blank inside one makes it no name.
std::string old_join_text(const std::string& text) {
    // Only the first separator is looked at. With B missing, "B\C" becomes "C", but "B,C,D" stays
    // as it is because "C,D" is not a plain name. An existing left matrix leaves the text to the
    // ordinary expression.
    const size_t at = text.find_first_of(",\\");
    if (at == std::string::npos) return text;
    std::string left = text.substr(0, at), right = text.substr(at + 1);
    const std::string first = tok_trim_blanks(left.data()), second = tok_trim_blanks(right.data());
    auto plain = [](const std::string& s) {
        return !s.empty() && s.size() <= 8 && s.find(' ') == std::string::npos && var_name_valid(s.c_str());
    };
    if (!plain(first) || !plain(second)) return text;
    char internal[MAT_INTERNAL_BUF];
    if (mat_exists(mat_internal_name(internal, first.c_str(), 'm'))) return text;
    return second;
}

// The version-5 subscript "a..b": each bound a number, "." or a quoted name.
int old_bound(const std::string& text, const char* a, int side, bool upper, int count, int* first,
              int* last) {
    // A dot stands for the first position as a lower bound and for the last one, count, as an
    // upper bound.
    if (text == ".") {
        *first = *last = upper ? count : 1;
        return 0;
    }
    // A name is looked up among the row or column names and yields a first and a last position.
    // old_part takes the first from the lower bound and the last from the upper.
    if (!text.empty() && text[0] == '"') {
        std::string name = text.substr(1);
        if (!name.empty() && name.back() == '"') name.pop_back();
        return mat_subscript_pos(first, last, a, side, name.c_str());
    }
    double v = 0;
    // The range is tested before the conversion to int, which then drops any fraction: 2.7 becomes
    // 2. Positions still count from 1 here.
    if (tok_parse_double(text.c_str(), &v) != 0 || v < 1 || v >= OLD_POSITION_LIMIT) return syntax();
    const int k = static_cast<int>(v);
    if (k >= mat_matsize()) return err_report(ERR_MATSIZE);
    *first = *last = k;
    return 0;
}

// Accepts ".", a single bound, or two bounds joined by "..". For "2..." the dots are found at
// index 1 and the rest is ".", so it runs from 2 to the last row or column.
int old_part(const std::string& text, const char* a, int side, int count, int* first, int* last) {
    if (text == ".") {
        *first = 1;
        *last = count;
        return 0;
    }
    const size_t dots = text.find("..");
    int f1 = 0, l1 = 0, f2 = 0, l2 = 0;
    if (dots == std::string::npos) {
        if (int rc = old_bound(text, a, side, false, count, &f1, &l1)) return rc;
        *first = f1;
        *last = l1;
        return 0;
    }
    if (int rc = old_bound(text.substr(0, dots), a, side, false, count, &f1, &l1)) return rc;
    if (int rc = old_bound(text.substr(dots + 2), a, side, true, count, &f2, &l2)) return rc;
    // A reversed range such as "4..2" is an error, not an empty result.
    if (l2 < f1) return syntax();
    *first = f1;
    *last = l2;
    return 0;
}

// name = A[rows, cols] under version 5 and lower.
int define_old_submatrix(const std::string& name, const std::string& rest) {
    // The "[" is sure to be there, as define_named calls this only after finding one. The last "]"
    // closes the subscript, and only blanks may follow it.
    const size_t open = rest.find('['), close = rest.rfind(']');
    if (close == std::string::npos || close < open) return syntax();
    for (size_t k = close + 1; k < rest.size(); ++k)
        if (rest[k] != ' ') return syntax();
    const std::string a_name = rest.substr(0, open);
    std::string inside = rest.substr(open + 1, close - open - 1);
    // Blanks are removed throughout, so "1 .. 3 , ." is read as "1..3,.".
    inside.erase(std::remove(inside.begin(), inside.end(), ' '), inside.end());
    const size_t comma = inside.find(',');
    if (comma == std::string::npos) return syntax();
    char a[MAT_INTERNAL_BUF], r[MAT_INTERNAL_BUF];
    mat_internal_name(a, a_name.c_str(), 'm');
    MatHandle h;
    if (int rc = mat_fetch(a, &h)) return rc;
    int r1 = 0, r2 = 0, c1 = 0, c2 = 0;
    if (int rc = old_part(inside.substr(0, comma), a, 1, h.rows, &r1, &r2)) return rc;
    if (int rc = old_part(inside.substr(comma + 1), a, 2, h.cols, &c1, &c2)) return rc;
    mat_internal_name(r, name.c_str(), 'm');
    // The four positions are passed on counted from 1, unlike those put_block takes.
    return mat_extract_block(r, a, r1, c1, r2, c2, nullptr);
}

// Serves define and substitute as well as the short forms without a subcommand word. The token
// after the name decides: "[" assigns one element or block, "=" defines the whole matrix.
int define_named(const std::string& name) {
    if (name.empty()) return syntax();
    if (var_check_name(name.c_str(), 1)) return 198;
    if (int rc = var_check_reserved(name.c_str())) return rc;
    const char* t = tok_next(TOK_STD);
    if (*t == '[') return assign_element(name);
    if (*t != '=') return syntax();
    std::string rest = g_tok.cursor;
    while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    // Declared outside the block below so that the text given to tok_set_input still exists while
    // the expression is compiled.
    std::string replaced;
    if (g_set.version <= VERSION_OLD_DEFINE) {
        const size_t bracket = rest.find('[');
        // A bracket counts as the old subscript only when a name of at most 8 characters stands
        // directly before it: "A[1..2,.]" qualifies, while "A*B[1,1]" has an operator first and
        // goes to the expression compiler.
        if (bracket != std::string::npos && bracket > 0 && bracket <= 8 &&
            rest.find_first_of(" ,\\()+-*'#") > bracket)
            return define_old_submatrix(name, rest);
        replaced = old_join_text(rest);
        // The tokenizer is redirected only if the text has changed; otherwise it goes on from its
        // own position after the equals sign.
        if (replaced != rest) tok_set_input(replaced.c_str());
    }
    exp_literals_reset();
    mat_current_type = OBJ_MATRIX;
    CompiledExpr obj;
    if (int rc = exp_compile_matrix(&obj, EXP_KIND_NUM_OR_MATRIX, false, false, true)) return rc;
    // Text left after the expression is an error, found before evaluation so that the target is
    // still untouched.
    if (*tok_next(TOK_STD)) return syntax();
    mat_current_type = OBJ_MATRIX;
    return exp_eval_matrix_assign(&obj, name.c_str(), 'm');
}

int define_cmd() {
    std::string name = tok_next(TOK_STD);
    return define_named(name);
}

int drop_cmd() {
    int rc = mem_obj_parse_names(OBJ_MATRIX, 0, 0);
    if (rc > 0) return rc;
    // The code -1 asks for everything to be dropped. Row and column names are kept under two heap
    // types of their own, so all three types are emptied together.
    if (rc == -1) {
        mem_obj_drop_type(OBJ_MATRIX);
        mem_obj_drop_type(OBJ_MATRIX_ROWS);
        mem_obj_drop_type(OBJ_MATRIX_COLS);
        return 0;
    }
    for (;;) {
        std::string t = tok_next(TOK_STD);
        if (t.empty()) break;
        mat_drop_named(t.c_str());
    }
    return 0;
}

// Reads the old name, then the new one, which must also be allowed as a destination. Nothing is
// moved until the options and both names have been checked.
int rename_cmd() {
    ResultName from, to;
    if (int rc = mat_parse_result_name(&from, 0)) return rc;
    if (int rc = mat_parse_result_name(&to, 1)) return rc;
    syn_accept_options_only();
    if (int rc = syn_parse_std()) return rc;
    const bool replace = syn_opt_present("replace", 7, 0) == 1;
    if (int rc = syn_opts_check()) return rc;
    // The destination is tested first, so this error is the one shown when the source is missing
    // too.
    if (!replace && mat_exists(to.internal)) return err_name(3, to.shown.c_str());
    if (!mat_exists(from.internal)) return err_name(5, from.shown.c_str());
    return mat_move(to.internal, from.internal, replace);
}

int dispatch() {
    mat_current_type = OBJ_MATRIX;
    char word[TOKEN_SIZE];
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
    // The second token is only looked at and then put back, so that the subcommand's handler reads
    // it again.
    const Tokenizer after_first = g_tok;
    const char second = *tok_next(TOK_STD);
    g_tok = after_first;
    // This comes before the table, so a matrix may bear a subcommand's name: "matrix list = ..."
    // defines a matrix called list.
    if (second == '=' || second == '[') return define_named(word);
    if (*word)
        for (const MatrixSubcommand& c : k_subcommands) {
            // The first entry that accepts the word wins, which is why the order of the table
            // matters. An entry without a handler ends the search in the same error as an unknown
            // word.
            if (!matches(word, c)) continue;
            if (!c.run) break;
            mat_current_type = OBJ_MATRIX;
            return c.run();
        }
    return err_report(ERR_MATRIX_OP);
}

}  // namespace

// Shared by the subcommands that read "name = ...". It returns 0 with the name filled in, or an
// error code that the caller should pass on.
int mat_read_new_name(std::string* name) {
    *name = tok_next(TOK_STD);
    if (name->empty()) return syntax();
    if (var_check_name(name->c_str(), 1)) return 198;
    return var_check_reserved(name->c_str());
}

// Accepts a plain name, r(name), e(name) or return(name), and turns the form into a letter of the
// internal name: m, r, e or R. Mode 1 means the name will be written to, which brings the tests on
// the kind of program.
int mat_parse_result_name(ResultName* out, int mode) {
    std::string first = tok_next(TOK_STD);
    if (first.empty()) return syntax();
    char letter = 'm';
    std::string name = first;
    if (first == "r" || first == "e" || first == "return") {
        const Tokenizer saved = g_tok;
        if (*tok_next(TOK_STD) == '(') {
            name = tok_next(TOK_STD);
            if (*tok_next(TOK_STD) != ')') return syntax();
            letter = first == "r" ? 'r' : first == "e" ? 'e' : 'R';
        } else {
            // Without a parenthesis, r, e and return are ordinary matrix names, so the token read
            // to find out is given back.
            g_tok = saved;
        }
    }
    if (var_check_name(name.c_str(), 1)) return 198;
    if (mode == 1) {
        // r() can be read from but not written to by name; return() is the form for a destination.
        if (letter == 'r') return syntax();
        if (letter == 'e' && g_level.prog_class != PROG_CLASS_E) return err_report(ERR_NOT_ECLASS);
        if (letter == 'R' && g_level.prog_class != PROG_CLASS_R) return err_report(ERR_NOT_RCLASS);
        if (int rc = var_check_reserved(name.c_str())) return rc;
    }
    mat_internal_name(out->internal, name.c_str(), letter);
    out->shown = "matrix " + mat_shown_name(out->internal);
    return 0;
}

int cmd_matrix(int) {
    const int rc = dispatch();
    // Handlers such as accum return on error without dropping what they built under the work
    // names, so a nonzero code, a Break included, clears those names here.
    if (rc != 0)
        for (const char* w : {MAT_WORK1, MAT_WORK2, MAT_WORK3}) mat_drop_named(w);
    return rc;
}
