// Prediction after qreg: the saved fit's record must be there.
#include "engine/memory.h"
#include "engine/messages.h"
#include "estimation/est_fit_units.h"
#include "estimation/est_predict.h"
#include "models/kind_hooks.h"

namespace {

int steps(EstPredict* p) {
    if (!mem_obj_find("regress", OBJ_EST)) return err_report(ERR_NO_ESTIMATES);
    // The index (and the residual from it) in the fit's own terms, where it
    // kept them: the posted constant carries the regressors' means times
    // their slopes and cannot hold the fitted values' digits.
    if (p->stat < 0 || p->stat == ST_XB || p->stat == ST_RESID) est_fit_units_load_index(p->k, &p->units);
    return 0;
}

}  // namespace

const EstPredictHooks est_qreg_predict = {steps, nullptr, nullptr, nullptr, nullptr, nullptr};
