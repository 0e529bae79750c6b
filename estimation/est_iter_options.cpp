// The iteration options of the likelihood estimators: iterate(), the tolerances, trace, log and offset().
#include "estimation/est_iter_options.h"

#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "estimation/est_context.h"

namespace {

// tolerance(#) or ltolerance(#): a number within 0 and .1 when given.
int read_tolerance(const char* name, int minimum, double dflt, double* out, unsigned char* given) {
    double v = dflt;
    *given = 0;
    *out = dflt;
    if (!syn_opt_numbers(name, minimum, &v, 1, 0)) return 0;
    if (!(v >= 0 && v <= EST_TOLERANCE_MAX)) {
        out_styled_printf(STYLE_ERROR, "%s must be between 0 and .1\n", name);
        return 198;
    }
    *out = v;
    *given = 1;
    return 0;
}

}  // namespace

int est_iter_options(MlContext* ctx, const EstIterAbbrevs& abbrevs) {
    ctx->iterate = syn_opt_int("iterate", abbrevs.iterate, EST_ITERATE_DEFAULT);
    if (int rc = syn_check_range("iterate", ctx->iterate, 0, EST_ITERATE_DEFAULT)) return rc;
    if (int rc = read_tolerance("tolerance", abbrevs.tolerance, EST_TOLERANCE_DEFAULT,
                                &ctx->tolerance, &ctx->tol_given))
        return rc;
    if (int rc = read_tolerance("ltolerance", abbrevs.ltolerance, 0.0, &ctx->ltolerance,
                                &ctx->ltol_given))
        return rc;
    ctx->trace = syn_opt_present("trace", abbrevs.trace, 0) ? 1 : 0;
    ctx->log = syn_opt_present("log", abbrevs.log, ctx->log) ? 1 : 0;
    if (ctx->trace) ctx->log = 1;
    ctx->offset_var = 0;
    if (abbrevs.offset > 0) {
        int v = 0;
        // A name that does not resolve leaves the option for the final check.
        if (syn_opt_varlist("offset", abbrevs.offset, &v, 1) == 1) ctx->offset_var = v;
    }
    return 0;
}
