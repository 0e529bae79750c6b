// Prediction after qreg: the saved fit's record must be there.
#include "engine/memory.h"
#include "engine/messages.h"
#include "estimation/est_predict.h"
#include "models/kind_hooks.h"

namespace {

int steps(EstPredict*) {
    if (!mem_obj_find("regress", OBJ_EST)) return err_report(ERR_NO_ESTIMATES);
    return 0;
}

}  // namespace

const EstPredictHooks est_qreg_predict = {steps, nullptr, nullptr, nullptr, nullptr, nullptr};
