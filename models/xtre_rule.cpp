// The Gauss-Hermite rule of the random-effects estimator.
#include <cmath>
#include <numbers>

#include "engine/interp.h"
#include "models/xtre.h"

namespace {

// Newton iterations allowed per root, and the step below which a root is
// taken as found.
constexpr int ROOT_ITERATIONS = 10;
constexpr double ROOT_TOLERANCE = 1e-12;

}  // namespace

int est_xtre_gh_root(int n, double* z, double* w) {
    const double p0 = std::pow(std::numbers::pi, -0.25);
    for (int it = 0; it < ROOT_ITERATIONS; ++it) {
        if (int b = sys_poll_step()) return b;
        // The Hermite polynomials normalised to unit weight under e^(-x^2).
        double p_prev = 0, p = p0;
        for (int j = 1; j <= n; ++j) {
            const double next = *z * std::sqrt(2.0 / j) * p - std::sqrt((j - 1.0) / j) * p_prev;
            p_prev = p;
            p = next;
        }
        const double pp = std::sqrt(2.0 * n) * p_prev;
        const double delta = p / pp;
        *z -= delta;
        if (std::fabs(delta) < ROOT_TOLERANCE) {
            *w = 2 / (pp * pp);
            return 0;
        }
    }
    return 801;
}

int est_xtre_gh_rule(XtreContext* ctx) {
    const int n = ctx->quad_n;
    const int m = (n + 1) / 2;
    ctx->nodes.assign(static_cast<size_t>(n), 0);
    ctx->weights.assign(static_cast<size_t>(n), 0);
    double* X = ctx->nodes.data();
    double* W = ctx->weights.data();
    double z = 0;
    // Each guess starts from the roots found before it; the roots come in
    // decreasing order.
    for (int i = 1; i <= m; ++i) {
        if (int b = sys_poll_step()) return b;
        if (i == 1)
            z = std::sqrt(2.0 * n + 1) - 1.85575 * std::pow(2.0 * n + 1, -1.0 / 6);
        else if (i == 2)
            z -= 1.14 * std::pow(n, 0.426) / z;
        else if (i == 3)
            z = 1.86 * z - 0.86 * X[0];
        else if (i == 4)
            z = 1.91 * z - 0.91 * X[1];
        else
            z = 2 * z - X[i - 3];
        double w = 0;
        if (int rc = est_xtre_gh_root(n, &z, &w)) return rc;
        X[i - 1] = z;
        W[i - 1] = w;
    }
    for (int i = m + 1; i <= n; ++i) {
        X[i - 1] = -X[n - i];
        W[i - 1] = W[n - i];
    }
    return 0;
}
