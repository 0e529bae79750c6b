// Linear constraints of multinomial logit: the map from the free parameters to the coefficients.
#include <cmath>
#include <vector>

#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "matrix/mat_kernels.h"
#include "matrix/mat_store.h"
#include "matrix/num_rank.h"
#include "models/mlogit.h"

namespace {

// A coefficient whose orthonormalized constraint entry is larger than this
// can carry the constraint.
constexpr double PIVOT_MIN = 0.0001;
// Scratch names of the orthonormalization.
constexpr const char* ROWS_NAME = "cnst";
constexpr const char* SIDE_NAME = "cval";

// Orthonormalizes the rows of a (rows x ca) by modified Gram-Schmidt and
// applies the same row operations to s (rows x cs), through the shared
// kernel on scratch matrices of the current results. 0, 412 for a row of
// zero length, 950, or the Break code.
int orthonormalize(std::vector<double>* a, int rows, int ca, std::vector<double>* s, int cs) {
    MatHandle ha, hs;
    if (!mat_create(&ha, ROWS_NAME, 1, rows, ca) || !mat_create(&hs, SIDE_NAME, 1, rows, cs)) {
        mem_obj_free_named(ROWS_NAME, mat_current_type);
        return ERR_HEAP_FULL;
    }
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < ca; ++j) mat_set_elem(&ha, i, j, (*a)[static_cast<size_t>(i) * ca + j]);
        for (int j = 0; j < cs; ++j) mat_set_elem(&hs, i, j, (*s)[static_cast<size_t>(i) * cs + j]);
    }
    int rc = mat_gram_schmidt_rows(ROWS_NAME, SIDE_NAME);
    if (rc == 0) {
        mat_find(ROWS_NAME, &ha);
        mat_find(SIDE_NAME, &hs);
        mat_read_all(&ha, a->data());
        mat_read_all(&hs, s->data());
    }
    mem_obj_free_named(ROWS_NAME, mat_current_type);
    mem_obj_free_named(SIDE_NAME, mat_current_type);
    if (rc == 1) return rc;
    return rc ? err_report(ERR_CONSTRAINTS) : 0;
}

}  // namespace

int est_mlogit_cns_map(int d, MlogitMap* map) {
    MatHandle h;
    mat_find("Cns", &h);
    if (!h.obj || h.cols != d + 1) return err_report(ERR_CONSTRAINTS);
    const int r = h.rows, p = d - r;
    if (p <= 0) return err_report(ERR_CONSTRAINTS);
    std::vector<double> all(static_cast<size_t>(r) * (d + 1));
    mat_read_all(&h, all.data());
    std::vector<double> R(static_cast<size_t>(r) * d), c(static_cast<size_t>(r));
    for (int i = 0; i < r; ++i) {
        for (int j = 0; j < d; ++j) R[static_cast<size_t>(i) * d + j] = all[static_cast<size_t>(i) * (d + 1) + j];
        c[static_cast<size_t>(i)] = all[static_cast<size_t>(i) * (d + 1) + d];
    }
    // A constraint row that the rows before it determine, as the rank
    // decision's QR judges the rows, is redundant or inconsistent.
    std::vector<unsigned char> independent(static_cast<size_t>(r), 0);
    if (int rc = num_rank_vectors(R.data(), r, d, d, num_rank_tol(), independent.data())) return rc;
    for (unsigned char v : independent)
        if (!v) return err_report(ERR_CONSTRAINTS);
    if (int rc = orthonormalize(&R, r, d, &c, 1)) return rc;
    // The pivot of each constraint: the first coefficient not yet taken
    // with a large enough entry.
    std::vector<int> pivot(static_cast<size_t>(r), -1);
    std::vector<char> taken(static_cast<size_t>(d), 0);
    for (int i = 0; i < r; ++i) {
        for (int j = 0; j < d && pivot[i] < 0; ++j) {
            if (taken[j] || !(std::fabs(R[static_cast<size_t>(i) * d + j]) > PIVOT_MIN)) continue;
            pivot[i] = j;
            taken[j] = 1;
        }
        if (pivot[i] < 0) return err_report(ERR_CONSTRAINTS);
    }
    map->free.clear();
    for (int j = 0; j < d; ++j)
        if (!taken[j]) map->free.push_back(j);
    if (static_cast<int>(map->free.size()) != p) return err_report(ERR_CONSTRAINTS);
    // R_p (the pivot columns) made orthonormal: Q = G R_p, with the same
    // operations on [R_f | c].
    std::vector<double> Q(static_cast<size_t>(r) * r), B(static_cast<size_t>(r) * (p + 1));
    for (int i = 0; i < r; ++i) {
        for (int o = 0; o < r; ++o) Q[static_cast<size_t>(i) * r + o] = R[static_cast<size_t>(i) * d + pivot[o]];
        for (int l = 0; l < p; ++l)
            B[static_cast<size_t>(i) * (p + 1) + l] = R[static_cast<size_t>(i) * d + map->free[l]];
        B[static_cast<size_t>(i) * (p + 1) + p] = c[static_cast<size_t>(i)];
    }
    if (int rc = orthonormalize(&Q, r, r, &B, p + 1)) return rc;
    map->d = d;
    map->r = r;
    map->kk.assign(static_cast<size_t>(r), 0.0);
    for (int i = 0; i < r; ++i) map->kk[i] = B[static_cast<size_t>(i) * (p + 1) + p];
    // b_p = Q' (kk - G R_f beta); the free coefficients are beta.
    map->T.assign(static_cast<size_t>(d) * d, 0.0);
    auto T = [&](int i, int j) -> double& { return map->T[static_cast<size_t>(i) * d + j]; };
    for (int l = 0; l < p; ++l) T(map->free[l], r + l) = 1;
    for (int o = 0; o < r; ++o) {
        for (int j = 0; j < r; ++j) T(pivot[o], j) = Q[static_cast<size_t>(j) * r + o];
        for (int l = 0; l < p; ++l) {
            double s = 0;
            for (int j = 0; j < r; ++j) s += Q[static_cast<size_t>(j) * r + o] * B[static_cast<size_t>(j) * (p + 1) + l];
            T(pivot[o], r + l) = -s;
        }
    }
    return g_interp.break_flag;
}

void est_mlogit_map_b(const MlogitMap& m, const double* beta, double* b) {
    const int d = m.d, r = m.r;
    for (int i = 0; i < d; ++i) {
        const double* row = m.T.data() + static_cast<size_t>(i) * d;
        double s = 0;
        for (int j = 0; j < r; ++j) s += row[j] * m.kk[static_cast<size_t>(j)];
        for (int l = 0; l < d - r; ++l) s += row[r + l] * beta[l];
        b[i] = s;
    }
}

void est_mlogit_map_derivs(const MlogitMap& m, const double* g, const double* H, double* gb,
                           double* Hb, int ms) {
    const int d = m.d, r = m.r, p = d - r;
    auto T2 = [&](int i, int l) { return m.T[static_cast<size_t>(i) * d + r + l]; };
    std::vector<double> TH(static_cast<size_t>(p) * d, 0.0);   // T2' H
    for (int l = 0; l < p; ++l) {
        double s = 0;
        for (int i = 0; i < d; ++i) {
            const double t = T2(i, l);
            if (t == 0) continue;
            s += t * g[i];
            for (int j = 0; j < d; ++j) TH[static_cast<size_t>(l) * d + j] += t * H[i * ms + j];
        }
        gb[l] = s;
    }
    for (int l = 0; l < p; ++l)
        for (int n = 0; n < p; ++n) {
            double s = 0;
            for (int j = 0; j < d; ++j) s += TH[static_cast<size_t>(l) * d + j] * T2(j, n);
            Hb[l * ms + n] = s;
        }
}

void est_mlogit_map_vce(const MlogitMap& m, double* V, int ms) {
    const int d = m.d, r = m.r, p = d - r;
    auto T2 = [&](int i, int l) { return m.T[static_cast<size_t>(i) * d + r + l]; };
    std::vector<double> Vb(static_cast<size_t>(p) * p);
    for (int l = 0; l < p; ++l)
        for (int n = 0; n < p; ++n) Vb[static_cast<size_t>(l) * p + n] = V[l * ms + n];
    std::vector<double> TV(static_cast<size_t>(d) * p, 0.0);   // T2 V_beta
    for (int i = 0; i < d; ++i)
        for (int n = 0; n < p; ++n) {
            double s = 0;
            for (int l = 0; l < p; ++l) s += T2(i, l) * Vb[static_cast<size_t>(l) * p + n];
            TV[static_cast<size_t>(i) * p + n] = s;
        }
    for (int i = 0; i < d; ++i)
        for (int j = 0; j < d; ++j) {
            double s = 0;
            for (int n = 0; n < p; ++n) s += TV[static_cast<size_t>(i) * p + n] * T2(j, n);
            V[i * ms + j] = s;
        }
}

void est_mlogit_map_start(const MlogitMap& m, const double* b, double* beta) {
    for (size_t l = 0; l < m.free.size(); ++l) beta[l] = b[m.free[l]];
}
