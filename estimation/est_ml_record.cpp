// The saved record of a likelihood fit: the context's fields and the classification counts, field by field in one byte layout.
#include "estimation/est_ml_record.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/memory.h"
#include "engine/messages.h"
#include "estimation/est_context.h"
#include "estimation/ml_maximize.h"

namespace {

// The layout: the offset of every field in bytes from the record's start,
// in the machine's byte order. The counts are by outcome (0, 1), then by the
// sign of the linear index (negative, not negative). Byte 199 is padding
// before the extension's pointer, which a saved record holds as zeros in the
// four bytes a pointer takes in the memory report.
constexpr int AT_LL = 0;                   // double
constexpr int AT_LL_0 = 8;                 // double
constexpr int AT_TOLERANCE = 16;           // double
constexpr int AT_LTOLERANCE = 24;          // double
constexpr int AT_Y_MEAN = 32;              // double
constexpr int AT_Y_SD = 40;                // double
constexpr int AT_Y_SUM = 48;               // double
constexpr int AT_Y_SUM0 = 56;              // double
constexpr int AT_CLASS_W = 64;             // double[2][2]
constexpr int AT_DETERMINED_W = 96;        // double[2]
constexpr int AT_CLASS_N = 112;            // int32[2][2]
constexpr int AT_DETERMINED_N = 128;       // int32[2]
constexpr int AT_N_OBS = 136;              // int32
constexpr int AT_OFFSET_VAR = 140;         // int32
constexpr int AT_N_REGRESSORS = 144;       // int32
constexpr int AT_K = 148;                  // int32
constexpr int AT_K_ALL = 152;              // int32
constexpr int AT_N_ANCILLARY = 156;        // int32
constexpr int AT_ITERATE = 160;            // int32
constexpr int AT_ITERATIONS = 164;         // int32
constexpr int AT_KIND = 168;               // int32
constexpr int AT_HAS_CONSTANT = 172;       // byte
constexpr int AT_TRACE = 173;              // byte
constexpr int AT_WEIGHTED = 174;           // byte
constexpr int AT_NONFREQ_WEIGHTS = 175;    // byte
constexpr int AT_TOL_GIVEN = 176;          // byte
constexpr int AT_LTOL_GIVEN = 177;         // byte
constexpr int AT_LOG = 178;                // byte
constexpr int AT_ZERO_LL_CONVERGES = 179;  // byte
constexpr int AT_CONVERGENCE = 180;        // byte
constexpr int AT_DEPVAR = 181;             // char[9]
constexpr int AT_DEADVAR = 190;            // char[9]
constexpr int AT_EXTENSION = 200;          // pointer, saved as zeros
constexpr int EXTENSION_BYTES = 4;
static_assert(AT_EXTENSION + EXTENSION_BYTES == ML_RECORD_SIZE);

// Calls f(offset, address, size) for every field of the record but the
// extension's pointer, in the order of the layout; one list serves the
// writer and the reader.
template <class Ctx, class Classes, class Fn>
void each_field(Ctx& c, Classes& cl, Fn&& f) {
    f(AT_LL, &c.ll, sizeof c.ll);
    f(AT_LL_0, &c.ll_0, sizeof c.ll_0);
    f(AT_TOLERANCE, &c.tolerance, sizeof c.tolerance);
    f(AT_LTOLERANCE, &c.ltolerance, sizeof c.ltolerance);
    f(AT_Y_MEAN, &c.y_mean, sizeof c.y_mean);
    f(AT_Y_SD, &c.y_sd, sizeof c.y_sd);
    f(AT_Y_SUM, &c.y_sum, sizeof c.y_sum);
    f(AT_Y_SUM0, &c.y_sum0, sizeof c.y_sum0);
    f(AT_CLASS_W, cl.w, sizeof cl.w);
    f(AT_DETERMINED_W, cl.det_w, sizeof cl.det_w);
    f(AT_CLASS_N, cl.n, sizeof cl.n);
    f(AT_DETERMINED_N, cl.det_n, sizeof cl.det_n);
    f(AT_N_OBS, &c.n_obs, sizeof c.n_obs);
    f(AT_OFFSET_VAR, &c.offset_var, sizeof c.offset_var);
    f(AT_N_REGRESSORS, &c.n_regressors, sizeof c.n_regressors);
    f(AT_K, &c.k, sizeof c.k);
    f(AT_K_ALL, &c.k_all, sizeof c.k_all);
    f(AT_N_ANCILLARY, &c.n_ancillary, sizeof c.n_ancillary);
    f(AT_ITERATE, &c.iterate, sizeof c.iterate);
    f(AT_ITERATIONS, &c.iterations, sizeof c.iterations);
    f(AT_KIND, &c.kind, sizeof c.kind);
    f(AT_HAS_CONSTANT, &c.has_constant, sizeof c.has_constant);
    f(AT_TRACE, &c.trace, sizeof c.trace);
    f(AT_WEIGHTED, &c.weighted, sizeof c.weighted);
    f(AT_NONFREQ_WEIGHTS, &c.nonfreq_weights, sizeof c.nonfreq_weights);
    f(AT_TOL_GIVEN, &c.tol_given, sizeof c.tol_given);
    f(AT_LTOL_GIVEN, &c.ltol_given, sizeof c.ltol_given);
    f(AT_LOG, &c.log, sizeof c.log);
    f(AT_ZERO_LL_CONVERGES, &c.zero_ll_converges, sizeof c.zero_ll_converges);
    f(AT_CONVERGENCE, &c.convergence, sizeof c.convergence);
    f(AT_DEPVAR, c.depvar, sizeof c.depvar);
    f(AT_DEADVAR, c.deadvar, sizeof c.deadvar);
}

}  // namespace

void ml_record_put(const MlContext& ctx, const MlClasses* classes, unsigned char* out) {
    const MlClasses none;
    std::memset(out, 0, ML_RECORD_SIZE);
    each_field(ctx, classes ? *classes : none,
               [out](int at, const void* field, size_t size) { std::memcpy(out + at, field, size); });
}

void ml_record_get(const unsigned char* in, MlContext* ctx, MlClasses* classes) {
    MlClasses unused;
    *ctx = MlContext{};
    each_field(*ctx, classes ? *classes : unused,
               [in](int at, void* field, size_t size) { std::memcpy(field, in + at, size); });
}

int ml_record_save(const char* name, const MlContext& ctx, const MlClasses* classes, const void* ext,
                   int ext_len) {
    const int extra = std::max(ext_len, 0);
    std::vector<unsigned char> payload(static_cast<size_t>(ML_RECORD_SIZE + extra));
    ml_record_put(ctx, classes, payload.data());
    if (extra > 0) std::memcpy(payload.data() + ML_RECORD_SIZE, ext, static_cast<size_t>(extra));
    mem_obj_free_named(name, OBJ_EST);
    if (!mem_obj_create(name, OBJ_EST, ctx.k, payload.data(), static_cast<int>(payload.size())))
        return ERR_HEAP_FULL;
    return 0;
}

bool ml_record_load(const char* name, MlContext* ctx, MlClasses* classes, void* ext, int ext_len) {
    HeapObject* obj = mem_obj_find(name, OBJ_EST);
    if (!obj) return false;
    const int len = mem_obj_payload_len(obj);
    if (len < ML_RECORD_SIZE) return false;
    unsigned char record[ML_RECORD_SIZE];
    mem_obj_read(obj, 0, record, ML_RECORD_SIZE);
    ml_record_get(record, ctx, classes);
    if (ext_len > 0) {
        std::memset(ext, 0, static_cast<size_t>(ext_len));
        const int n = std::min(len - ML_RECORD_SIZE, ext_len);
        if (n > 0) mem_obj_read(obj, ML_RECORD_SIZE, ext, n);
    }
    return true;
}
