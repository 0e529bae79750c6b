// matrix cat and matrix input: building matrices from pieces and from typed numbers.
#include <cstring>
#include <string>
#include <vector>

#include "data/variables.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/tokenizer.h"
#include "matrix/mat_family.h"
#include "matrix/matrix_cmd_internal.h"

namespace {

int syntax() { return err_report(ERR_SYNTAX); }

// The growing result of matrix cat: its cells, which cells a piece has
// covered, and its names.
struct CatState {
    // Also the row width of cells and covered, so cell (i, j) lies at i * ms + j however wide the
    // result has grown.
    int ms;
    std::vector<double> cells;
    std::vector<char> covered;
    MatStripe rows, cols;
    // Rows 0 to dr - 1 are filled across all tc columns; rows dr to tr - 1 form the open block
    // row, filled up to column fw. The result is a whole rectangle when dr equals tr and fw equals
    // tc.
    int tr = 0, tc = 0, dr = 0, fw = 0;   // total rows and columns, done rows, filled width
};

// Places a piece (already transposed when asked) with its top-left cell at (r0, c0).
int place(CatState& s, const std::vector<double>& v, int p, int q, int r0, int c0,
          const MatStripe& rn, const MatStripe& cn) {
    // Tested before any write, so the index below stays inside the ms by ms cells.
    if (static_cast<int64_t>(r0) + p > s.ms || static_cast<int64_t>(c0) + q > s.ms)
        return err_report(ERR_MATSIZE);
    for (int i = 0; i < p; ++i) {
        if (g_interp.break_flag) return 1;
        for (int j = 0; j < q; ++j) {
            const size_t at = static_cast<size_t>(r0 + i) * s.ms + (c0 + j);
            s.cells[at] = v[static_cast<size_t>(i) * q + j];
            s.covered[at] = 1;
        }
    }
    // Only rows and columns beyond those already named add a name, so the first piece to reach one
    // names it. Pieces must therefore be placed without gaps.
    for (int i = 0; i < p; ++i)
        if (r0 + i >= static_cast<int>(s.rows.size())) s.rows.push_back(rn[i]);
    for (int j = 0; j < q; ++j)
        if (c0 + j >= static_cast<int>(s.cols.size())) s.cols.push_back(cn[j]);
    return 0;
}

// Decides from tr, tc, dr and fw where the next piece goes. A 1 by 2 piece after "\" under a 2 by
// 3 result gives tr = 3, fw = 2, dr = 2; the next must then be ",", with 1 row and 1 column, and
// it closes the row with fw = 3 and dr = 3.
int add_piece(CatState& s, char sep, const std::string& name, bool transposed) {
    char internal[MAT_INTERNAL_BUF];
    mat_internal_name(internal, name.c_str(), 'm');
    MatHandle h;
    if (int rc = mat_fetch(internal, &h)) return rc;
    const int kinds[2] = {mat_rownames_code(internal), mat_colnames_code(internal)};
    if (!mem_obj_find(name.c_str(), kinds[0]) || !mem_obj_find(name.c_str(), kinds[1]))
        return err_name(5, name.c_str());
    std::vector<double> raw(static_cast<size_t>(h.rows) * h.cols);
    mat_read_all(&h, raw.data());
    MatStripe rn = mat_read_stripe(internal, 1, h.rows), cn = mat_read_stripe(internal, 2, h.cols);
    int p = h.rows, q = h.cols;
    std::vector<double> v = raw;
    if (transposed) {
        // The transposed copy is h.rows wide: in a 2 by 3 piece, value (0, 2) moves from index 2
        // to index 2 * 2 + 0 = 4. The shape and the two sets of names are swapped with it.
        for (int i = 0; i < h.rows; ++i)
            for (int j = 0; j < h.cols; ++j) v[static_cast<size_t>(j) * h.rows + i] = raw[static_cast<size_t>(i) * h.cols + j];
        std::swap(p, q);
        std::swap(rn, cn);
    }
    if (s.tr == 0) {
        if (int rc = place(s, v, p, q, 0, 0, rn, cn)) return rc;
        s.tr = s.dr = p;
        s.tc = s.fw = q;
        return 0;
    }
    const bool complete = s.dr == s.tr && s.fw == s.tc;
    if (complete) {
        if (sep == '\\') {
            // A new block row may be narrower than the result but not wider. When it is narrower,
            // dr stays behind tr, which marks the row as open for the pieces that follow.
            if (q > s.tc) return err_report(ERR_CONFORMABILITY);
            if (int rc = place(s, v, p, q, s.tr, 0, rn, cn)) return rc;
            s.tr += p;
            s.fw = q;
            if (q == s.tc) s.dr = s.tr;
            return 0;
        }
        // A comma after a closed rectangle joins to the whole of it, not to its last row: in
        // "A\B,C" with A and B both 1 by 2, C must have 2 rows.
        if (p != s.tr) return err_report(ERR_CONFORMABILITY);
        if (int rc = place(s, v, p, q, 0, s.tc, rn, cn)) return rc;
        s.tc += q;
        s.fw += q;
        return 0;
    }
    // An open row can only be continued to the right, by a piece of exactly its height that fits
    // in the columns left.
    if (sep != ',' || p != s.tr - s.dr || q > s.tc - s.fw) return err_report(ERR_CONFORMABILITY);
    if (int rc = place(s, v, p, q, s.dr, s.fw, rn, cn)) return rc;
    s.fw += q;
    if (s.fw == s.tc) s.dr = s.tr;
    return 0;
}

}  // namespace

// Reads names and separators in turn: the first token is a piece, and each later turn starts with
// "," or "\" and then takes a piece. The line may end only where a separator could stand.
int cmd_matrix_cat() {
    std::string target;
    if (int rc = mat_read_new_name(&target)) return rc;
    if (*tok_next(TOK_STD) != '=') return syntax();
    CatState s;
    s.ms = mat_matsize();
    s.cells.assign(static_cast<size_t>(s.ms) * s.ms, 0.0);
    s.covered.assign(s.cells.size(), 0);
    for (bool first = true;; first = false) {
        std::string t = tok_next(TOK_STD);
        if (t.empty()) {
            if (first) return syntax();
            break;
        }
        char sep = ',';
        if (!first) {
            if (t != "," && t != "\\") return syntax();
            sep = t[0];
            t = tok_next(TOK_STD);
        }
        if (t.empty()) return syntax();
        if (var_check_name(t.c_str(), 1)) return 198;
        // A quote after the name means transpose. Anything else belongs to the next turn, so the
        // tokenizer is set back to where it was before the look ahead.
        const Tokenizer saved = g_tok;
        bool transposed = *tok_next(TOK_STD) == '\'';
        if (!transposed) g_tok = saved;
        if (int rc = add_piece(s, sep, t, transposed)) return rc;
    }
    if (s.tr == 0 || s.tc == 0) return syntax();
    // A last block row narrower than the others would leave cells with no value.
    for (int i = 0; i < s.tr; ++i)
        for (int j = 0; j < s.tc; ++j)
            if (!s.covered[static_cast<size_t>(i) * s.ms + j]) return err_report(ERR_CONFORMABILITY);
    char internal[MAT_INTERNAL_BUF];
    mat_internal_name(internal, target.c_str(), 'm');
    // Every piece has been copied into cells by now, so the target may itself be one of the
    // pieces.
    return mat_store_replacing(internal, MAT_FULL, s.cells.data(), s.ms, s.tr, s.tc, s.rows, s.cols);
}

// Collects "(1,2\3,4)" row by row, checks that the rows have equal lengths, and only then stores
// the values with default row and column names.
int cmd_matrix_input() {
    std::string target;
    if (int rc = mat_read_new_name(&target)) return rc;
    if (*tok_next(TOK_STD) != '=') return syntax();
    if (*tok_next(TOK_STD) != '(') return syntax();
    const int ms = mat_matsize();
    // Blanks, commas, row and matrix ends separate; signs stay with their numbers.
    static const char* const SEPS = " ,\\()";
    std::vector<std::vector<double>> rows(1);
    for (;;) {
        if (g_interp.break_flag) return 1;
        std::string t = tok_next(SEPS);
        if (t.empty()) return syntax();
        if (t == ")") break;
        // Commas are simply skipped, so "1,,2" reads the same as "1 2" and gives two values.
        if (t == ",") continue;
        if (t == "\\") {
            // rows starts with one empty row, so this test runs before another is added and the
            // number of rows never exceeds matsize.
            if (static_cast<int>(rows.size()) >= ms) return err_report(ERR_MATSIZE);
            rows.emplace_back();
            continue;
        }
        double v = 0;
        if (tok_parse_double(t.c_str(), &v) != 0) return syntax();
        if (static_cast<int>(rows.back().size()) >= ms) return err_report(ERR_MATSIZE);
        rows.back().push_back(v);
    }
    if (*tok_next(TOK_STD)) return syntax();
    size_t cols = 0;
    for (const auto& r : rows) cols = std::max(cols, r.size());
    // Each row must be as long as the longest: "1,2\3" has lengths 2 and 1 and is refused, and so
    // is a "\" just before the closing parenthesis, which leaves an empty last row.
    for (const auto& r : rows)
        if (r.size() != cols) return err_report(ERR_MATRIX_MISSING);
    if (cols == 0) return syntax();
    std::vector<double> cells;
    // The rows are joined end to end, so the stride passed to the store is nc and not matsize.
    for (const auto& r : rows) cells.insert(cells.end(), r.begin(), r.end());
    const int nr = static_cast<int>(rows.size()), nc = static_cast<int>(cols);
    char internal[MAT_INTERNAL_BUF];
    mat_internal_name(internal, target.c_str(), 'm');
    return mat_store_replacing(internal, MAT_FULL, cells.data(), nc, nr, nc, mat_default_stripe('r', nr),
                           mat_default_stripe('c', nc));
}
