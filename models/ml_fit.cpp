// What the likelihood commands of models/ share: work arrays, the weights of the fit, and the saved fit record.
#include "estimation/est_model.h"
#include "models/ml_fit.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "data/dataset.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "estimation/est_sample.h"
#include "matrix/mat_store.h"

int MlWork::alloc() {
    const size_t ms = static_cast<size_t>(mat_matsize());
    try {
        b.assign(ms, 0.0);
        g.assign(ms, 0.0);
        H.assign(ms * ms, 0.0);
    } catch (const std::bad_alloc&) {
        return ERR_WORK_ALLOC;
    }
    return 0;
}

void ml_weights_normalize(const EstModel& model, const EstSampleVars& sample) {
    if (!model.weight_given) return;
    if (model.wkind != WGT_AWEIGHT && model.wkind != WGT_PWEIGHT) return;
    const int mark = sample.marker, wv = sample.weight;
    double sum = 0;
    int n = 0;
    for (int i = 1; i <= g_ds.nobs; ++i) {
        if (dat_get_byte(mark, i) != 1) continue;
        sum += dat_get_num(wv, i);
        ++n;
    }
    if (!(sum > 0)) return;
    const double scale = n / sum;
    for (int i = 1; i <= g_ds.nobs; ++i)
        if (dat_get_byte(mark, i) == 1) dat_put_num(wv, i, dat_get_num(wv, i) * scale);
}

int ml_fit_save(const MlContext* ctx, const void* ext, int ext_len) {
    std::vector<unsigned char> payload(sizeof(MlContext) + static_cast<size_t>(ext_len));
    MlContext copy = *ctx;
    copy.model = nullptr;
    copy.extension = nullptr;
    std::memcpy(payload.data(), &copy, sizeof copy);
    if (ext_len > 0) std::memcpy(payload.data() + sizeof copy, ext, static_cast<size_t>(ext_len));
    mem_obj_free_named(EST_ML_RECORD, OBJ_EST);
    if (!mem_obj_create(EST_ML_RECORD, OBJ_EST, ctx->k, payload.data(), static_cast<int>(payload.size())))
        return ERR_HEAP_FULL;
    return 0;
}

bool ml_fit_read(MlContext* ctx, void* ext, int ext_len) {
    HeapObject* obj = mem_obj_find(EST_ML_RECORD, OBJ_EST);
    if (!obj) return false;
    const int len = mem_obj_payload_len(obj);
    if (len < static_cast<int>(sizeof(MlContext))) return false;
    mem_obj_read(obj, 0, ctx, sizeof(MlContext));
    ctx->model = nullptr;
    ctx->extension = nullptr;
    if (ext_len > 0) {
        std::memset(ext, 0, static_cast<size_t>(ext_len));
        const int have = len - static_cast<int>(sizeof(MlContext));
        const int n = have < ext_len ? have : ext_len;
        if (n > 0) mem_obj_read(mem_obj_find(EST_ML_RECORD, OBJ_EST), sizeof(MlContext), ext, n);
    }
    return true;
}

int ml_tally_outcomes(const MlContext& ctx, int y_var, double* values, double* weights, int max_values, int room,
                      int* count, double* total, int* n_obs) {
    int n_values = 0, n = 0;
    double sum = 0;
    for (int i = ctx.model->first; i <= ctx.model->last; ++i) {
        if (dat_get_long(ctx.sample.code, i) == 0) continue;
        const double y = dat_get_num(y_var, i);
        const double w = dat_get_num(ctx.sample.weight, i);
        double* end = values + n_values;
        double* p = std::lower_bound(values, end, y);
        const int at = static_cast<int>(p - values);
        if (p == end || *p != y) {
            if (n_values == max_values) return err_report(ERR_TOO_MANY_CATEGORIES);
            if (room >= 0 && n_values >= room) return err_report(ERR_MATSIZE);
            std::copy_backward(p, end, end + 1);
            std::copy_backward(weights + at, weights + n_values, weights + n_values + 1);
            *p = y;
            weights[at] = 0;
            ++n_values;
        }
        weights[at] += w;
        sum += w;
        ++n;
    }
    *count = n_values;
    *total = sum;
    *n_obs = n;
    return 0;
}
