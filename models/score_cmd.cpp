// The score command: scoring coefficients of the factor results (regression or Bartlett) and the score variables.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "data/changed.h"
#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "data/variables.h"
#include "engine/interp_state.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "estimation/est_results.h"
#include "matrix/mat_store.h"
#include "matrix/num_sweep.h"
#include "models/factor.h"
#include "models/models_cmds.h"

namespace {

// Numbered results 3 on receive the variances of the first scores.
constexpr int SCORE_SLOT = 3;
constexpr int SCORE_SLOTS = 13;

// Work of one score command, matsize-strided: the loadings used (n x k),
// the scoring coefficients (n x k), the inverse correlation matrix and
// k x k scratch; per variable the mean, standard deviation, the weights d
// of Bartlett's method and the variable's number.
struct ScoreWork {
    int ms = 0, n = 0, k = 0;
    std::unique_ptr<double[]> sl, b, co, s1, s2;
    std::vector<double> mean, sd, d;
    std::vector<int> vars;
    int allocate(int matsize, int nvars) {
        ms = matsize;
        const size_t cells = static_cast<size_t>(ms) * ms;
        sl.reset(new (std::nothrow) double[cells]);
        b.reset(new (std::nothrow) double[cells]);
        co.reset(new (std::nothrow) double[cells]);
        s1.reset(new (std::nothrow) double[cells]);
        s2.reset(new (std::nothrow) double[cells]);
        if (!sl || !b || !co || !s1 || !s2) return ERR_WORK_ALLOC;
        mean.assign(nvars, 0.0);
        sd.assign(nvars, 1.0);
        d.assign(nvars, 0.0);
        vars.assign(nvars, 0);
        return 0;
    }
    double& at(const std::unique_ptr<double[]>& x, int i, int j) const {
        return x[static_cast<size_t>(i) * ms + j];
    }
};

// out = op(x) op(y) over the given sizes: x is rows x inner (or inner x
// rows transposed), y inner x cols.
void product(const ScoreWork& w, const std::unique_ptr<double[]>& x, bool tx,
             const std::unique_ptr<double[]>& y, int rows, int inner, int cols,
             const std::unique_ptr<double[]>& out) {
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            double s = 0;
            for (int t = 0; t < inner; ++t) s += (tx ? w.at(x, t, i) : w.at(x, i, t)) * w.at(y, t, j);
            w.at(out, i, j) = s;
        }
}

// Replaces "Co" by its inverse the first time scores are computed.
int inverse_correlations(FactorResults* r, ScoreWork& w) {
    if (mat_load_strided("Co", w.co.get(), w.ms)) return ERR_HEAP_FULL;
    if (r->co_inverted) return 0;
    if (int rc = num_sweep_inv(w.co.get(), 0, w.n - 1, -1)) return rc;
    if (!mat_store_sym("Co", w.co.get(), 0, w.n - 1)) return ERR_HEAP_FULL;
    r->co_inverted = 1;
    return est_factor_write(*r) ? ERR_HEAP_FULL : 0;
}

// The loadings behind the scores, "sL": rotated or not; for principal
// components the eigenvectors scaled by their eigenvalues.
int loadings_used(const FactorResults& r, ScoreWork& w) {
    if (mat_load_strided(r.use_rotated ? "L" : "Ld", w.sl.get(), w.ms)) return ERR_HEAP_FULL;
    if (r.method == FACTOR_PC) {
        MatHandle ev;
        if (!mat_find("Ev", &ev)) return ERR_HEAP_FULL;
        for (int j = 0; j < w.k; ++j) {
            const double e = mat_get_elem(&ev, 0, j);
            for (int i = 0; i < w.n; ++i) w.at(w.sl, i, j) *= e;
        }
    }
    return mat_store_strided("sL", MAT_FULL, w.sl.get(), w.ms, 0, w.n - 1, 0, w.k - 1) ? 0 : ERR_HEAP_FULL;
}

// Bartlett's weights sqrt(1 - psi^2), 0 where psi^2 exceeds 1.
int bartlett_weights(ScoreWork& w) {
    MatHandle psi;
    if (!mat_find("Psi", &psi)) return ERR_HEAP_FULL;
    for (int i = 0; i < w.n; ++i) {
        const double p = mat_get_elem(&psi, 0, i);
        w.d[i] = p * p > 1 ? 0.0 : std::sqrt(1 - p * p);
    }
    return 0;
}

// Regression scoring: R^-1 sL, after promax times (M2'M2)^-1.
int regression_coefficients(const FactorResults& r, ScoreWork& w) {
    product(w, w.co, false, w.sl, w.n, w.n, w.k, w.b);
    if (!(r.use_rotated && r.rotation == FACTOR_ROT_PROMAX)) return 0;
    if (mat_load_strided("M2", w.s1.get(), w.ms)) return ERR_HEAP_FULL;
    product(w, w.s1, true, w.s1, w.k, w.k, w.k, w.s2);
    if (int rc = num_sweep_inv(w.s2.get(), 0, w.k - 1, -1)) return rc;
    product(w, w.b, false, w.s2, w.n, w.k, w.k, w.s1);
    for (int i = 0; i < w.n; ++i)
        for (int j = 0; j < w.k; ++j) w.at(w.b, i, j) = w.at(w.s1, i, j);
    return 0;
}

// Bartlett scoring: D^-1 sL (sL' D^-1 sL)^-1 with D = diag(d); a zero d
// counts as a dropped pivot of D, giving 0.
int bartlett_coefficients(ScoreWork& w) {
    for (int i = 0; i < w.n; ++i) {
        const double inv = w.d[i] == 0 ? 0.0 : 1.0 / w.d[i];
        for (int j = 0; j < w.k; ++j) w.at(w.s1, i, j) = inv * w.at(w.sl, i, j);
    }
    product(w, w.sl, true, w.s1, w.k, w.n, w.k, w.s2);
    if (int rc = num_sweep_inv(w.s2.get(), 0, w.k - 1, -1)) return rc;
    product(w, w.s1, false, w.s2, w.n, w.k, w.k, w.b);
    return 0;
}

// B' diag(d) B: the variances of the scores, into the numbered results.
void score_variances(ScoreWork& w) {
    const int k = w.k < SCORE_SLOTS ? w.k : SCORE_SLOTS;
    for (int c = 0; c < k; ++c) {
        double s = 0;
        for (int i = 0; i < w.n; ++i) s += w.at(w.b, i, c) * w.d[i] * w.at(w.b, i, c);
        g_result[SCORE_SLOT + c] = s;
    }
}

// Fills the new variables: the standardized (or centred) values weighted
// by the coefficients; missing where an analysed value is missing or the
// observation is left out by if or in.
int fill_scores(const FactorResults& r, ScoreWork& w, const int* newvars) {
    std::vector<double> x(w.n);
    for (int obs = 1; obs <= g_ds.nobs; ++obs) {
        if (int brk = sys_poll_step()) return brk;
        bool used = obs >= g_parsed.first && obs <= g_parsed.last && exp_eval_if(obs);
        for (int j = 0; j < w.n && used; ++j) {
            double v = dat_get_num(w.vars[j], obs);
            if (is_missing(v)) {
                used = false;
                break;
            }
            if (r.constant) v -= w.mean[j];
            if (!r.covariance) v /= w.sd[j];
            x[j] = v;
        }
        for (int c = 0; c < w.k; ++c) {
            double s = MISSING;
            if (used) {
                s = 0;
                for (int j = 0; j < w.n; ++j) s += w.at(w.b, j, c) * x[j];
            }
            dat_put_num(newvars[c], obs, s);
        }
    }
    return 0;
}

int score_compute(FactorResults* r, ScoreWork& w, const int* newvars) {
    if (int rc = inverse_correlations(r, w)) return rc;
    MatHandle mean, sd;
    mat_find("Mean", &mean);
    mat_find("SD", &sd);
    for (int j = 0; j < w.n; ++j) {
        if (mean.obj) w.mean[j] = mat_get_elem(&mean, 0, j);
        if (sd.obj) w.sd[j] = mat_get_elem(&sd, 0, j);
    }
    if (int rc = loadings_used(*r, w)) return rc;
    const bool pc = r->method == FACTOR_PC;
    if (!pc)
        if (int rc = bartlett_weights(w)) return rc;
    const int rc = r->bartlett ? bartlett_coefficients(w) : regression_coefficients(*r, w);
    if (rc) return rc;
    if (!pc) score_variances(w);
    // The new variables are filled before the stored coefficients are
    // replaced, so that a Break while they fill leaves the results as they
    // were (the variables, not yet kept, are dropped).
    if (r->create_vars)
        if (int code = fill_scores(*r, w, newvars)) return code;
    if (int b = mat_break_code()) return b;
    if (!mat_store_strided("B", MAT_FULL, w.b.get(), w.ms, 0, w.n - 1, 0, w.k - 1)) return ERR_HEAP_FULL;
    return est_factor_loadings(*r, 2);
}

// The analysed variables by name; the lookup's code when one has gone.
int find_analysed(const FactorResults& r, ScoreWork& w) {
    HeapObject* names = mem_obj_find_est(FACTOR_NAMES);
    if (!names) return ERR_HEAP_FULL;
    char name[FACTOR_NAME_SIZE];
    for (int j = 0; j < r.n_vars; ++j) {
        mem_obj_read(names, j * FACTOR_NAME_SIZE, name, FACTOR_NAME_SIZE);
        name[FACTOR_NAME_SIZE - 1] = '\0';
        const int v = var_lookup(name, VAR_LOOKUP_FIND);
        if (v < 0) return -v;
        w.vars[j] = v;
    }
    return 0;
}

void based_on_note(const FactorResults& r) {
    OutStyleGuard g(STYLE_TEXT);
    out_spaces(12);
    out_text("(based on ");
    if (!r.use_rotated) out_text("un");
    out_text("rotated ");
    out_text(r.method == FACTOR_PC ? "principal components" : "factors");
    out_text(")");
}

// Matches the number of new names v to the k scores: excess names are
// dropped again, fewer names compute fewer scores. Returns the count.
int match_names(int k, int v) {
    if (k == v) return k;
    out_newline();
    out_spaces(12);
    OutStyleGuard g(STYLE_INPUT);
    if (v > k) {
        out_text("(excess variables dropped)\n");
        dat_set_nvar(g_ds.nvar - (v - k));
        g_parsed.nvars = k;
        return k;
    }
    if (v > 0) out_printf("(%d scoring%s not used)\n", k - v, k - v == 1 ? "" : "s");
    return v > 0 ? v : k;
}

int score_run() {
    FactorResults r;
    if (int rc = est_factor_read(&r)) return rc;
    ScoreWork w;
    if (w.allocate(mat_matsize(), r.n_vars)) return ERR_WORK_ALLOC;
    w.n = r.n_vars;
    if (int rc = find_analysed(r, w)) return rc;
    const bool factor_method = r.method != FACTOR_PC && r.method != FACTOR_PCF;
    r.bartlett = factor_method && syn_opt_present("bartlett", 1, 0) == 1;
    const int rotate = syn_opt_present("rotate", 1, -1);
    if (int rc = syn_opts_check()) return rc;
    if (rotate < 0) {
        r.use_rotated = r.rotated;
        based_on_note(r);
    } else {
        r.use_rotated = rotate;
    }
    // Rotated scores need a rotation: after an ML fit "L" holds the
    // gradient of the fit, not loadings.
    if (r.use_rotated && !r.rotated) {
        OutStyleGuard g(STYLE_ERROR);
        out_text("rotated factors not found\n");
        return 301;
    }
    const int k = r.use_rotated ? r.n_rotated : r.n_factors;
    const int v = g_parsed.nvars;
    w.k = match_names(k, v);
    r.n_scores = w.k;
    r.create_vars = v > 0;
    if (w.k < 1) return 0;
    if (int rc = score_compute(&r, w, g_parsed.vars)) return rc;
    if (r.create_vars) dat_mark_added_changed(g_ds.nvar);
    return 0;
}

}  // namespace

int cmd_score(int) {
    res_clear_r_result();
    g_accept.varlist = ACCEPT_OPTIONAL;
    g_accept.varlist_kind = 0;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    // Scores are numbers.
    for (int k = 0; k < g_parsed.nvars; ++k)
        if (var_type_is_string(g_ds.type[g_parsed.vars[k] - 1])) return err_report(ERR_TYPE_MISMATCH);
    MatTypeGuard est_type(OBJ_EST);
    return score_run();
}
