// The factor command: options, the fit from the data, replay and the saved results.
#include <cstring>

#include "data/missing.h"
#include "engine/interp_state.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "estimation/est_context.h"
#include "estimation/est_iter_options.h"
#include "estimation/est_ml_record.h"
#include "estimation/est_model.h"
#include "estimation/est_post.h"
#include "estimation/est_results.h"
#include "estimation/est_sample.h"
#include "estimation/est_moments.h"
#include "matrix/mat_store.h"
#include "models/factor.h"
#include "models/models_cmds.h"

namespace {

// What the integer option readers give back for an option not given.
constexpr int OPTION_ABSENT = -2147483647 - 1;

// Puts the matrix type of the current results in place for one command.
class CurrentResultsType {
public:
    CurrentResultsType() : saved_(mat_current_type) { mat_current_type = OBJ_EST; }
    ~CurrentResultsType() { mat_current_type = saved_; }
    CurrentResultsType(const CurrentResultsType&) = delete;
    CurrentResultsType& operator=(const CurrentResultsType&) = delete;

private:
    int saved_;
};

int replay() {
    if (int rc = syn_opts_check()) return rc;
    FactorResults r;
    if (int rc = est_factor_read(&r)) return rc;
    {
        OutStyleGuard g(STYLE_TEXT);
        out_printf("(obs=%d)\n", r.n_obs);
    }
    if (int rc = est_factor_eigen_table(r)) return rc;
    if (r.method == FACTOR_ML) {
        MlContext ctx{};
        if (!ml_record_load(FACTOR_ML_CONTEXT, &ctx, nullptr, nullptr, 0)) return ERR_HEAP_FULL;
        if (int rc = est_factor_ml_tests(r, ctx.ll)) return rc;
    }
    return est_factor_loadings(r, 0);
}

// The options of a fit into the record and the ML context; the requested
// number of factors into *requested. 0 or a return code.
int read_options(FactorResults* r, MlContext* ctx, int* requested) {
    const int p = g_parsed.nvars;
    r->mineigen = FACTOR_MINEIGEN;
    r->constant = 1;
    r->format = static_cast<unsigned char>(syn_opt_present("format", 1, 1));
    r->means = static_cast<unsigned char>(syn_opt_present("means", 2, 0));
    if (g_parsed.weight_given) r->weights_analytic = syn_weight_analytic(WGT_AWEIGHT, 3) ? 1 : 0;
    r->method = FACTOR_PF;
    if (!syn_opt_present("pf", 2, 0)) {
        if (syn_opt_present("ml", 2, 0)) r->method = FACTOR_ML;
        else if (syn_opt_present("ipf", 2, 0)) r->method = FACTOR_IPF;
        else if (syn_opt_present("pc", 2, 0)) r->method = FACTOR_PC;
        else if (syn_opt_present("pcf", 3, 0)) r->method = FACTOR_PCF;
    }
    if (r->method == FACTOR_PC) {
        r->constant = static_cast<unsigned char>(syn_opt_present("constant", 3, 1));
        r->covariance = static_cast<unsigned char>(syn_opt_present("covariance", 3, 0));
    }
    if (r->method == FACTOR_PCF) r->mineigen = 1;
    r->factors_free = 1;
    *requested = p;
    const int f = syn_opt_int("factors", 2, OPTION_ABSENT);
    if (f != OPTION_ABSENT) {
        r->factors_free = 0;
        if (int rc = syn_check_range("factors", f, 1, p)) return rc;
        *requested = f;
    }
    double v = 0;
    if (syn_opt_numbers("mineigen", 4, &v, 1, 0) && v >= FACTOR_MINEIGEN) r->mineigen = v;
    if (r->method == FACTOR_ML) {
        if (p < 3) return err_report(ERR_TOO_FEW_VARS);
        r->protect = syn_opt_int("protect", 2, 0);
        if (syn_opt_present("random", 1, 0)) r->protect = -1;
        ctx->log = 1;
        if (int rc = est_iter_options(ctx, EST_ITER_ABBREVS_NO_OFFSET)) return rc;
    }
    return syn_opts_check();
}

// The moments of the varlist and the analysed matrix. The moments are
// taken about the means when the data are centred, which keeps the
// precision of variables whose mean is large beside their spread.
int factor_input(const EstModel& model, EstSampleVars* sample, FactorResults* r, FactorWork* w, int* n) {
    const unsigned char deviation = r->constant;
    const int rc = mat_accum_moments(model, sample, 1, w->a.get(), 1, r->means, r->format, &deviation, 0);
    est_clear(false);
    if (rc && rc != 2000) return rc;
    const double N = w->row(0)[0];
    r->n_obs = N >= 2147483647.0 ? 2147483647 : static_cast<int>(N);
    if (rc) return rc;
    MatRankData values(model, *sample, 1, 0, N);
    if (int code = est_factor_from_moments(r, w, g_parsed.vars, g_parsed.nvars, n, &values)) return code;
    // Every variable constant: nothing is left to analyse.
    if (*n == 0) return err_report(ERR_TOO_FEW_VARS);
    return 0;
}

int fit(FactorResults* r, MlContext* ctx, int requested) {
    EstSampleVars sample;
    if (int rc = est_esample_reset(&sample)) return rc;
    FactorWork w;
    if (w.allocate(mat_matsize())) return ERR_WORK_ALLOC;
    int n = 0;
    const EstModel model = est_model_from_command();
    if (int rc = factor_input(model, &sample, r, &w, &n)) return rc;
    return est_factor_fit(r, ctx, &w, requested);
}

}  // namespace

int cmd_factor(int) {
    res_clear_r_result();
    g_accept.varlist = ACCEPT_OPTIONAL;
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.options = ACCEPT_OPTIONAL;
    g_accept.by = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    CurrentResultsType type;
    // An empty varlist reads as every variable.
    const bool varlist = g_parsed.varlist_given != 0;
    if (g_flags.by_state) {
        if (!varlist) return err_report(ERR_NOT_WITH_BY);
        syn_opts_reset();
    }
    if (!varlist) return replay();
    if (g_parsed.nvars < 2) return err_report(ERR_TOO_FEW_VARS);
    FactorResults r{};
    MlContext ctx{};
    int requested = 0;
    if (int rc = read_options(&r, &ctx, &requested)) return rc;
    int rc = fit(&r, &ctx, requested);
    if (rc && g_est_kind != EST_FACTOR) est_clear(false);
    res_post_r_scalar("N", r.n_obs);
    res_post_r_scalar("k_f", r.n_factors);
    g_result[1] = r.n_obs;
    g_result[2] = r.n_factors;
    return est_by_rc(rc);
}
