// Kernels of the robust and survey variance passes: the sample list, group changes, fpc checks and factors, the meat sums and the sandwich.
#include <cmath>
#include <cstring>
#include <new>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/output.h"
#include "matrix/mat_store.h"
#include "estimation/est_rbst.h"

namespace {

// The largest relative difference of fpc values within one stratum: one
// unit in the last place below the double nearest to 1e-7, so that values
// stored as float and as double of the same number agree.
constexpr double FPC_TOLERANCE = 9.999999999999998e-08;

constexpr int RC_FPC = 462;

int fpc_error(const char* text) {
    out_styled(STYLE_ERROR, text);
    return RC_FPC;
}

// Row a of a matsize-strided array.
inline double* row(double* V, int a, size_t stride) { return V + static_cast<size_t>(a) * stride; }

}  // namespace

// A failed allocation gives a null pointer, not an exception, so the result has to be tested. A
// request for 0 elements still takes one. The elements are not initialised.
std::unique_ptr<double[]> est_rbst_alloc(size_t n) {
    return std::unique_ptr<double[]>(new (std::nothrow) double[n > 0 ? n : 1]);
}

int est_rbst_missing_in_sample() {
    out_styled(STYLE_ERROR, "missing values encountered in the scores or covariates of the sample\n");
    return 416;
}

// Packs the numbers of the marked observations into the front of a long variable, in ascending
// order: markers 0, 1, 1 over 1 to 3 give cells 2, 3 and a count of 2. A long marker is
// overwritten in place, which works while first is at least 1, since the write position never
// passes the cell just read.
int est_rbst_marker_to_list(int* var, int* count, int first, int last) {
    int list = *var;
    if (var_type(list) != ST_LONG) {
        list = var_add_scratch(ST_LONG, 1);
        if (list < 0) return -list;
    }
    int n = 0;
    for (int i = first; i <= last; ++i) {
        if (int b = sys_poll_step()) return b;
        if (dat_get_num(*var, i) != 0) dat_set_long(list, ++n, i);
    }
    *var = list;
    *count = n;
    return 0;
}

bool est_rbst_nomiss(int v, int i) {
    if (var_type_is_string(var_type(v))) return *dat_cell_addr(v, i) != 0;
    return !is_missing(dat_get_num(v, i));
}

void est_rbst_scale_lower(double* V, int k, double factor) {
    const size_t stride = static_cast<size_t>(mat_matsize());
    for (int a = 0; a < k; ++a) {
        double* r = row(V, a, stride);
        for (int b = 0; b <= a; ++b) r[b] *= factor;
    }
}

void est_rbst_accum_dev(double* V, const double* d, int k, double f) {
    est_rbst_accum_dev(V, static_cast<size_t>(mat_matsize()), d, k, f);
}

// Forms D' S D in two passes, D' S into work and then work times D into out. Only the lower
// triangle of S is read, its mirror standing in for the upper one, but D is read in full, so a
// triangular D needs its zeros in place.
void est_rbst_sandwich(const double* D, const double* S, int k, int s_stride, double* work, double* out,
                       int out_stride) {
    auto s = [&](int a, int b) {
        return a >= b ? S[static_cast<size_t>(a) * s_stride + b] : S[static_cast<size_t>(b) * s_stride + a];
    };
    for (int a = 0; a < k; ++a)
        for (int b = 0; b < k; ++b) {
            double sum = 0;
            for (int l = 0; l < k; ++l) sum += D[static_cast<size_t>(l) * k + a] * s(l, b);
            work[static_cast<size_t>(a) * k + b] = sum;
        }
    for (int a = 0; a < k; ++a)
        for (int b = 0; b < k; ++b) {
            double sum = 0;
            for (int l = 0; l < k; ++l) sum += work[static_cast<size_t>(a) * k + l] * D[static_cast<size_t>(l) * k + b];
            out[static_cast<size_t>(a) * out_stride + b] = sum;
        }
}

void est_rbst_accum_outer(double* V, double* diag, const double* c, int k, double w) {
    const size_t stride = static_cast<size_t>(mat_matsize());
    for (int a = 0; a < k; ++a) {
        const double wa = w * c[a];
        diag[a] += wa * c[a];
        double* r = row(V, a, stride);
        for (int b = a + 1; b < k; ++b) r[b] += wa * c[b];
    }
}

bool est_svy_same_group(int v, int a, int b) {
    const StorageType t = var_type(v);
    if (var_type_is_string(t)) {
        // The cells compared in place, up to their width or their NUL.
        const auto* pa = reinterpret_cast<const char*>(dat_cell_addr(v, a));
        const auto* pb = reinterpret_cast<const char*>(dat_cell_addr(v, b));
        return std::strncmp(pa, pb, static_cast<size_t>(var_type_str_len(t))) == 0;
    }
    return dat_get_num(v, a) == dat_get_num(v, b);
}

int est_svy_check_fpc(FpcState* s, double value, bool first) {
    if (value < 0) return fpc_error("fpc must be >= 0\n");
    if (!first) {
        // The difference is relative for values above 1 and absolute up to 1, so that a rate near
        // 0 does not make the test too strict.
        const double scale = value > 1 ? value : 1;
        if (std::fabs(value - s->stratum_value) / scale > FPC_TOLERANCE)
            return fpc_error("fpc for all observations within a stratum must be the same\n");
    }
    s->stratum_value = value;
    return 0;
}

int est_svy_fpc_factor(FpcState* s, double F, double n, double* factor) {
    static const char* const k_message =
        "fpc must be <= 1 if a rate, or >= no. sampled PSUs per stratum if PSU totals\n";
    const int kind = F > 1 ? 2 : 1;
    // F above 1 is a PSU total and must reach n; otherwise it is a rate. last_kind carries over
    // between calls, so mixing the two kinds is refused.
    if ((kind == 2 && F < n) || (s->last_kind && s->last_kind != kind)) return fpc_error(k_message);
    s->last_kind = kind;
    // A total of 50 with 10 sampled PSUs gives f = 0.2 and multiplies the factor by 0.8; a rate of
    // 1 makes it 0.
    const double f = kind == 1 ? F : n / F;
    *factor *= 1 - f;
    return 0;
}
