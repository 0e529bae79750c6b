// The estimation context of likelihood estimators, its iteration options, and clearing of results.
#include "estimation/est_context.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "estimation/est_sample.h"
#include "estimation/mat_store.h"
#include "estimation/num_sweep.h"

// Gathers the steps likelihood estimators share: reading iteration options into the fit's context,
// adjusting return codes under by, clearing results, recording the command and dependent variable,
// and inverting a Hessian. The inversion retries with a larger diagonal while the sweep loses
// pivots. This flag reports whether the latest inversion had to enlarge it, so it must be read
// before the next call resets it.
bool ml_hessian_loaded = false;

namespace {

// tolerance(#) or ltolerance(#): a number within 0 and .1 when given.
int read_tolerance(const char* name, int minimum, double dflt, double* out, unsigned char* given) {
    double v = dflt;
    *given = 0;
    *out = dflt;
    if (!syn_opt_numbers(name, minimum, &v, 1, 0)) return 0;
    // The negated test refuses NaN as well; on refusal the default stays in *out and *given stays
    // 0.
    if (!(v >= 0 && v <= EST_TOLERANCE_MAX)) {
        out_styled_printf(STYLE_ERROR, "%s must be between 0 and .1\n", name);
        return 198;
    }
    *out = v;
    *given = 1;
    return 0;
}

}  // namespace

int est_iter_options(MlContext* ctx, int iterate_abbrev, int tolerance_abbrev,
                     int ltolerance_abbrev, int trace_abbrev, int log_abbrev, int offset_abbrev) {
    ctx->iterate = syn_opt_int("iterate", iterate_abbrev, EST_ITERATE_DEFAULT);
    if (int rc = syn_check_range("iterate", ctx->iterate, 0, EST_ITERATE_DEFAULT)) return rc;
    if (int rc = read_tolerance("tolerance", tolerance_abbrev, EST_TOLERANCE_DEFAULT,
                                &ctx->tolerance, &ctx->tol_given))
        return rc;
    if (int rc = read_tolerance("ltolerance", ltolerance_abbrev, 0.0, &ctx->ltolerance,
                                &ctx->ltol_given))
        return rc;
    ctx->trace = syn_opt_present("trace", trace_abbrev, 0) ? 1 : 0;
    // The incoming ctx->log is the default here, so the caller sets it before the call; trace then
    // forces it on.
    ctx->log = syn_opt_present("log", log_abbrev, ctx->log) ? 1 : 0;
    if (ctx->trace) ctx->log = 1;
    ctx->offset_var = 0;
    if (offset_abbrev > 0) {
        int v = 0;
        // A name that does not resolve leaves the option for the final check.
        if (syn_opt_varlist("offset", offset_abbrev, &v, 1) == 1) ctx->offset_var = v;
    }
    return 0;
}

int est_by_rc(int rc) {
    // A negative code counts as 2000, so -1 gives 0 under by and 2000 otherwise.
    if (rc < 0) rc = 2000;
    if (g_flags.by_state != 0 && (rc == 2000 || rc == 2001)) return 0;
    return rc;
}

int est_clear(bool drop_esample) {
    res_clear_e();
    if (drop_esample) {
        const int v = var_find_exact(EST_ESAMPLE_NAME);
        if (v > 0 && v <= g_committed_vars) est_drop_var(v);
    }
    // The result is never 0: 1 after a break, else 950, so it serves as a failure code and not as
    // a success test.
    return g_interp.break_flag ? 1 : 950;
}

int est_drop_temp_matrices() {
    mem_obj_drop_type(OBJ_TEMP_MATRIX);
    return g_interp.break_flag ? 1 : 950;
}

// Stops at the first failure, leaving the entries already written in place.
int est_set_cmd_depvar_text(const char* command, const char* depvar) {
    if (int rc = mac_put("S_E_cmd", command)) return rc;
    if (int rc = mac_put("S_E_depv", depvar)) return rc;
    if (int rc = res_post_e_macro("cmd", command)) return rc;
    return res_post_e_macro("depvar", depvar);
}

int est_set_cmd_depvar(const char* command, int depvar) {
    return est_set_cmd_depvar_text(command, var_name(depvar));
}

// Inverts the block first to last, both included, in place within h, whose row stride is matsize.
// When ml_hessian_loaded is true on success, the inverse is that of the enlarged matrix, not of
// the one passed in.
int ml_hessian_invert_loaded(double* h, int first, int last, int last_swept) {
    ml_hessian_loaded = false;
    const int ms = mat_matsize();
    MatTypeGuard type;
    // The sweep overwrites h, so each retry needs this copy to start from.
    if (!mat_store_sym("matrin3", h, first, last)) return 950;
    const int n = last - first + 1;
    std::vector<double> diag(static_cast<size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) diag[i] = h[(first + i) * ms + first + i];
    double f = 1;
    int rc = 0;
    for (;;) {
        if ((rc = num_sweep_inv(h, first, last, last_swept)) != 0) break;
        bool lost = false;
        // A pivot is lost when its diagonal is 0 now but was not before the sweep. One that began
        // at 0 is not counted, as scaling by its own size could not move it.
        for (int i = 0; i < n && !lost; ++i)
            lost = h[(first + i) * ms + first + i] == 0 && diag[i] != 0;
        if (int b = sys_poll_step()) {
            rc = b;
            break;
        }
        if (!lost) break;
        // A factor that is no longer finite can never keep the pivots: the
        // retries would go on for ever.
        if (!std::isfinite(f)) {
            rc = 1400;
            break;
        }
        type.restore();
        // Reloading keeps the increases from compounding: a diagonal of 4 is retried as 8, 12,
        // then 20, with f at 1, 2 and 4.
        mat_load_strided("matrin3", h + first * ms + first, ms);
        for (int i = 0; i < n; ++i) {
            double& hii = h[(first + i) * ms + first + i];
            hii += f * std::fabs(hii);
        }
        f *= 2;
        ml_hessian_loaded = true;
    }
    type.restore();
    mem_obj_free_named("matrin3", mat_current_type);
    if (rc == 1400) return err_report(1400);
    return rc;
}
