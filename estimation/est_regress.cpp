// The record of the last linear fit ("regress") that post-estimation commands read.
#include "estimation/est_regress.h"

#include <cmath>
#include <cstddef>

#include "engine/memory.h"
#include "matrix/mat_store.h"

bool est_regress_read(RegressResults* out) {
    *out = RegressResults{};
    HeapObject* obj = mem_obj_find("regress", OBJ_EST);
    if (!obj) return false;
    const int n = mem_obj_payload_len(obj);
    mem_obj_read(obj, 0, out, n < static_cast<int>(sizeof *out) ? n : static_cast<int>(sizeof *out));
    return true;
}

std::vector<double> est_regress_means(int kx) {
    std::vector<double> mean;
    RegressResults r;
    MatHandle h;
    if (!est_regress_read(&r) || !r.centred || !(r.sum_w > 0) || !mat_find("mns", &h) || h.rows != 1 || h.cols < kx)
        return mean;
    for (int j = 0; j < kx; ++j) mean.push_back(mat_get_elem(&h, 0, j) / r.sum_w);
    return mean;
}

double est_regress_centred_quad(const double* V, int ms, const double* x, const double* mean, int kx,
                                double sum_w, double* size) {
    double h = 1.0 / sum_w, total = std::fabs(h);
    for (int i = 0; i < kx; ++i) {
        const double di = x[i] - mean[i];
        const double* row = V + static_cast<size_t>(i) * ms;
        double t = di * di * row[i];
        h += t;
        total += std::fabs(t);
        for (int j = 0; j < i; ++j) {
            t = 2 * di * (x[j] - mean[j]) * row[j];
            h += t;
            total += std::fabs(t);
        }
    }
    if (size) *size = total;
    return h;
}
