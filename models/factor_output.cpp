// Factor analysis output: the eigenvalue table, the likelihood-ratio tests and the loadings panels, and the saved record.
#include <cstdio>
#include <cstring>
#include <string>

#include "data/missing.h"
#include "data/numeric.h"
#include "engine/format.h"
#include "engine/interp_state.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/results.h"
#include "estimation/est_results.h"
#include "matrix/mat_store.h"
#include "models/factor.h"

namespace {

// Message-table entries of the method titles, by FactorMethod.
constexpr int METHOD_TITLE[] = {99, 100, 101, 102, 103};
constexpr int MSG_EIGEN_HEADING = 104;
// The eigenvalue table posts the first rows as r(lambda#) and numbered
// results 7 on.
constexpr int LAMBDA_POSTED = 13;
// The slots below 7 are taken too: est_factor_ml_tests fills 3 to 6, so moving either range must
// keep the two apart.
constexpr int LAMBDA_SLOT = 7;
// Loadings print at most this many columns a panel.
constexpr int PANEL_COLUMNS = 6;

// The guard lives until the return, so the style covers this one piece of output and a line can
// mix styles call by call.
int text(const char* s) {
    OutStyleGuard g(STYLE_TEXT);
    return out_text(s);
}

int result_num(const char* fmt, double v) {
    OutStyleGuard g(STYLE_RESULT);
    return out_print_num(fmt, v);
}

int result_int(const char* fmt, int v) {
    OutStyleGuard g(STYLE_RESULT);
    return out_printf(fmt, v);
}

// A likelihood-ratio statistic as shown and posted: one below 0 (a fit that
// falls short of the model it nests, as where the correlation matrix is
// singular and its likelihood is rounding) is not defined, so missing.
double lr_statistic(double chi2) { return chi2 < 0 ? MISSING : chi2; }

// "Test:  m vs. no   factors.  Chi2(  df) =   chi2, Prob > chi2 = p".
int test_line(int m, const char* versus, int df, double chi2) {
    text("Test: ");
    result_int("%2d", m);
    {
        OutStyleGuard g(STYLE_TEXT);
        out_printf(" vs. %-4s factors.  Chi2(", versus);
    }
    result_int("%4d", df);
    text(") = ");
    result_num("%7.2f", chi2);
    text(", Prob > chi2 = ");
    // The p-value is worked out here only for display; the callers post the statistic and its
    // degrees of freedom but not this.
    result_num("%7.4f", num_chiprob(chi2, df));
    return out_newline();
}

// The eigenvalues of "Ev" while they are not missing.
int eigen_count(const MatHandle& h) {
    // Counts the leading run only: the first missing element ends it, and whatever follows that
    // element is not looked at.
    int k = 0;
    while (k < h.cols && !is_missing(mat_get_elem(&h, 0, k))) ++k;
    return k;
}

// Prints columns c0 to c1 - 1 of m, one row per variable, with the uniquenesses as a last column
// when psi is given. c0 may equal c1, which leaves the uniquenesses alone. Returns 1 on a break
// and otherwise the first nonzero code from ending the rule or a row.
int panel(const FactorResults& r, const MatHandle& m, const MatHandle* psi, HeapObject* names,
          int mode, int c0, int c1) {
    const bool uniq = psi != nullptr;
    out_newline();
    {
        OutStyleGuard g(STYLE_TEXT);
        out_spaces(12);
        if (mode < 2 && r.method == FACTOR_PC) out_text("Eigenvectors");
        else if (mode == 2) out_text("Scoring Coefficients");
        else out_text(mode == 1 ? "Rotated Factor Loadings" : "Factor Loadings");
        out_newline();
        out_text(" Variable |");
        for (int j = c0; j < c1; ++j) {
            out_printf("%7d", j + 1);
            out_spaces(4);
        }
        if (uniq) out_text("Uniqueness");
        out_newline();
        out_repeat_char('-', 10);
        out_char('+');
        // The width follows the rows below: a space and a nine-character number make 10, and each
        // further column adds two spaces and nine characters. Two loadings and the uniqueness give
        // 10 + 11 * 2 = 32.
        out_repeat_char('-', 10 + 11 * (c1 - c0 + (uniq ? 1 : 0) - 1));
        if (int rc = out_newline()) return rc;
    }
    char name[FACTOR_NAME_SIZE];
    for (int i = 0; i < r.n_vars; ++i) {
        if (g_interp.break_flag) return 1;
        // Names lie in the object as fixed-size records in variable order, so row i starts at i *
        // FACTOR_NAME_SIZE. The terminator is forced because a record need not bring its own.
        mem_obj_read(names, i * FACTOR_NAME_SIZE, name, FACTOR_NAME_SIZE);
        name[FACTOR_NAME_SIZE - 1] = '\0';
        {
            OutStyleGuard g(STYLE_TEXT);
            out_printf("%9s | ", name);
        }
        OutStyleGuard g(STYLE_RESULT);
        for (int j = c0; j < c1; ++j) {
            out_print_num("%9.5f", mat_get_elem(&m, i, j));
            out_spaces(2);
        }
        if (uniq) out_print_num("%9.5f", mat_get_elem(psi, 0, i));
        if (int rc = out_newline()) return rc;
    }
    return 0;
}

}  // namespace

// Leaves r untouched on either error. A stored record longer than the struct is accepted, and just
// its leading part is read.
int est_factor_read(FactorResults* r) {
    if (g_est_kind != EST_FACTOR) return err_report(ERR_NO_ESTIMATES);
    HeapObject* obj = mem_obj_find_est(FACTOR_OBJ);
    if (!obj || mem_obj_payload_len(obj) < static_cast<int>(sizeof *r))
        return err_report(ERR_NO_ESTIMATES);
    mem_obj_read(obj, 0, r, sizeof *r);
    return 0;
}

// The struct is stored as raw bytes, so its fields must stay plain values. A record of exactly
// this size is overwritten in place, along with the variable count kept as the object's value;
// otherwise the old one is freed before a new one is created.
int est_factor_write(const FactorResults& r) {
    HeapObject* obj = mem_obj_find_est(FACTOR_OBJ);
    if (obj && mem_obj_payload_len(obj) == static_cast<int>(sizeof r)) {
        mem_obj_set_value(obj, r.n_vars);
        mem_obj_write(obj, 0, &r, sizeof r);
        return 0;
    }
    mem_obj_free(obj);
    return mem_obj_create(FACTOR_OBJ, OBJ_EST, r.n_vars, &r, sizeof r) ? 0 : ERR_HEAP_FULL;
}

void est_factor_note_adjusted(int m) {
    text("number of factors adjusted to ");
    // No newline is written here, so the output line stays open for the caller.
    result_int("%d", m);
}

void est_factor_note_not_converged() {
    {
        OutStyleGuard e(STYLE_ERROR);
        out_text("convergence not achieved\n");
    }
    out_flush();
}

int est_factor_eigen_table(const FactorResults& r) {
    MatHandle ev;
    if (!mat_find("Ev", &ev)) return ERR_HEAP_FULL;
    const int rows = eigen_count(ev);
    out_newline();
    {
        OutStyleGuard g(STYLE_TEXT);
        out_spaces(12);
        out_char('(');
        out_text(out_msg_text(METHOD_TITLE[r.method]));
        out_text("; ");
    }
    result_int("%d", r.n_factors);
    {
        OutStyleGuard g(STYLE_TEXT);
        out_text(r.method == FACTOR_PC ? " component" : " factor");
        if (r.n_factors != 1) out_char('s');
        out_text(" retained)\n");
        std::string heading = out_msg_text(MSG_EIGEN_HEADING);
        // Both replacements put in as many characters as they take out (9 and 10), which keeps the
        // later headings over their columns. The offsets depend on the wording of the message
        // entry, which must be at least 13 characters long.
        if (r.method != FACTOR_PC) heading.replace(0, 9, "  Factor ");
        if (r.method == FACTOR_ML) heading.replace(13, 10, "Variance  ");
        out_text(heading.c_str());
        out_repeat_char('-', 66);
        if (int rc = out_newline()) return rc;
    }
    double total = 0;
    // The total takes in negative eigenvalues, so the cumulative share can pass 1 before coming
    // back: 2, 1 and -0.5 total 2.5 and give 0.8, 1.2 and 1.0.
    for (int j = 0; j < ev.cols; ++j) {
        const double v = mat_get_elem(&ev, 0, j);
        if (!is_missing(v)) total += v;
    }
    double cumulative = 0;
    for (int j = 0; j < rows; ++j) {
        if (g_interp.break_flag) return 1;
        const double v = mat_get_elem(&ev, 0, j);
        // The last row has no successor, so its difference is shown as missing.
        const double next = j + 1 < rows ? mat_get_elem(&ev, 0, j + 1) : MISSING;
        const double prop = v / total;
        cumulative += prop;
        {
            OutStyleGuard g(STYLE_TEXT);
            out_printf("%6d", j + 1);
            out_spaces(3);
        }
        {
            OutStyleGuard g(STYLE_RESULT);
            out_print_num("%12.5f", v);
            out_spaces(4);
            out_print_num("%12.5f", is_missing(next) ? MISSING : v - next);
            out_spaces(5);
            out_print_num("%7.4f", prop);
            out_spaces(8);
            out_print_num("%7.4f", cumulative);
        }
        if (int rc = out_newline()) return rc;
        // Rows 1 to 13 go to lambda1 to lambda13 and to slots 7 to 19; later rows are printed but
        // not posted.
        if (j < LAMBDA_POSTED) {
            char name[16];
            std::snprintf(name, sizeof name, "lambda%d", j + 1);
            res_post_r_scalar(name, v);
            g_result[LAMBDA_SLOT + j] = v;
        }
    }
    // The loop tests for a break only before a row, so one raised during the last row is caught
    // here.
    return g_interp.break_flag ? 1 : 0;
}

int est_factor_ml_tests(const FactorResults& r, double ll) {
    const int n = r.n_vars;
    const int m = r.n_factors;
    const double N = r.n_obs;
    // A likelihood that is not defined (missing) gives missing statistics.
    const double chi2_0 = lr_statistic(is_missing(ll) || is_missing(r.ll_0) ? MISSING : 2 * (ll - r.ll_0));
    const int df_0 = n * m;
    // The statistic -2 ll is scaled by a small-sample factor. With n = 6, m = 2 and N = 100 the
    // factor is (100 - 17/6 - 4/3) / 100 = 0.9583, so ll = -5 gives 9.583. If N is small enough to
    // turn the factor negative, a negative ll ends up as missing.
    const double chi2_1 =
        lr_statistic(is_missing(ll) ? MISSING : -2 * ll * (N - (2.0 * n + 5) / 6 - 2.0 * m / 3) / N);
    // The halving is exact because n - m and n + m are both odd or both even. Six variables and
    // two factors give (16 - 8) / 2 = 4; three and one give 0, which brings on the note below.
    const int df_1 = ((n - m) * (n - m) - n - m) / 2;
    out_newline();
    test_line(m, "no", df_0, chi2_0);
    res_post_r_scalar("chi2_0", chi2_0);
    res_post_r_scalar("df_0", df_0);
    g_result[3] = chi2_0;
    g_result[4] = df_0;
    // The code is held until the end, so the results are posted even when printing the line fails.
    int rc = test_line(m, "more", df_1, chi2_1);
    res_post_r_scalar("chi2_1", chi2_1);
    res_post_r_scalar("df_1", df_1);
    g_result[5] = chi2_1;
    g_result[6] = df_1;
    if (df_1 <= 0 || r.at_bound) {
        OutStyleGuard g(STYLE_INPUT);
        rc = out_text("Note: Above tests may not apply, see manual.\n");
    }
    return rc;
}

// The mode also indexes MATRIX, so it must be 0, 1 or 2.
int est_factor_loadings(const FactorResults& r, int mode) {
    static const char* const MATRIX[] = {"Ld", "L", "B"};
    const int cols = mode == 0 ? r.n_factors : mode == 1 ? r.n_rotated : r.n_scores;
    HeapObject* names = mem_obj_find_est(FACTOR_NAMES);
    if (!names) return ERR_HEAP_FULL;
    MatHandle m, psi;
    // With no factor retained there is no matrix of loadings: the table
    // holds the uniquenesses alone, and nothing at all for components.
    if (cols > 0 && !mat_find(MATRIX[mode], &m)) return ERR_HEAP_FULL;
    const bool uniq = mode < 2 && r.method != FACTOR_PC;
    if (uniq && !mat_find("Psi", &psi)) return ERR_HEAP_FULL;
    const int total = cols + (uniq ? 1 : 0);
    if (total == 0) return 0;
    // The uniqueness counts as a column when panels are filled. Five factors with it fit one
    // panel; six make a total of 7, so the first panel shows the six loadings and the second has
    // start and end both 6 and shows the uniquenesses alone.
    for (int start = 0;; start += PANEL_COLUMNS) {
        const bool last = start + PANEL_COLUMNS >= total;
        const int end = last ? cols : start + PANEL_COLUMNS;
        if (int rc = panel(r, m, last && uniq ? &psi : nullptr, names, mode, start, end)) return rc;
        if (last) break;
    }
    if (g_flags.by_state == 1) return out_newline();
    return 0;
}
