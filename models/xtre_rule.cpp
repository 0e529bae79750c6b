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
// The recurrence is carried in units of this factor once it grows past it,
// so that the outer roots of a large rule neither overflow it nor lose
// their weights, which are formed in logarithms and underflow to 0 only
// where their true value does.
constexpr double RECURRENCE_RESCALE = 1e150;
// How far the weights of a sound rule may sum from sqrt(pi), relative.
constexpr double WEIGHT_SUM_TOLERANCE = 1e-10;
// The bracket of a root from the eigenvalue counts is narrowed to this
// width, relative to the root, before Newton's method takes over.
constexpr double BRACKET_WIDTH = 1e-9;
// For an odd rule the middle root is 0: a root within this of 0 is it
// (neighbouring roots are more than 0.01 apart for every rule taken).
constexpr double ZERO_ROOT = 1e-8;

// The number of eigenvalues below x of the rule's Jacobi matrix: the
// symmetric tridiagonal matrix with a zero diagonal and off-diagonal
// sqrt(j/2), j = 1..n-1, whose eigenvalues are the roots (Sturm counts of
// the pivots of the LDL' factorisation of J - x I).
int roots_below(int n, double x) {
    int count = 0;
    double q = 1;
    for (int i = 0; i < n; ++i) {
        q = i == 0 ? -x : -x - (i / 2.0) / q;
        if (q == 0) q = -1e-300;
        if (q < 0) ++count;
    }
    return count;
}

// The i-th largest root (i = 1..m), bracketed by eigenvalue counts: it lies
// in [0, sqrt(2n + 1) + 1].
double bracketed_root(int n, int i) {
    if (n % 2 == 1 && i == (n + 1) / 2) return 0;
    double lo = 0, hi = std::sqrt(2.0 * n + 1) + 1;
    while (hi - lo > BRACKET_WIDTH * hi) {
        const double mid = (lo + hi) / 2;
        if (roots_below(n, mid) >= n - i + 1) hi = mid;
        else lo = mid;
    }
    return (lo + hi) / 2;
}

// The first guess of the i-th root from the roots found before it: an
// asymptotic formula for the largest two, then extrapolation.
double asymptotic_guess(int n, int i, double z, const double* X) {
    if (i == 1) return std::sqrt(2.0 * n + 1) - 1.85575 * std::pow(2.0 * n + 1, -1.0 / 6);
    if (i == 2) return z - 1.14 * std::pow(n, 0.426) / z;
    if (i == 3) return 1.86 * z - 0.86 * X[0];
    if (i == 4) return 1.91 * z - 0.91 * X[1];
    return 2 * z - X[i - 3];
}

// Builds the m non-negative roots and their weights, each root started from
// the asymptotic guess or from its bracket, and mirrors them. 0, the Break
// code or 801 (a root that does not converge).
int build_rule(XtreContext* ctx, bool bracketed) {
    const int n = ctx->quad_n;
    const int m = (n + 1) / 2;
    double* X = ctx->nodes.data();
    double* W = ctx->weights.data();
    double z = 0;
    for (int i = 1; i <= m; ++i) {
        if (int b = sys_poll_step()) return b;
        z = bracketed ? bracketed_root(n, i) : asymptotic_guess(n, i, z, X);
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

}  // namespace

int est_xtre_gh_root(int n, double* z, double* w) {
    const double p0 = std::pow(std::numbers::pi, -0.25);
    const double log_rescale = std::log(RECURRENCE_RESCALE);
    for (int it = 0; it < ROOT_ITERATIONS; ++it) {
        if (int b = sys_poll_step()) return b;
        // The Hermite polynomials normalised to unit weight under e^(-x^2),
        // p and p_prev in units of e^log_scale.
        double p_prev = 0, p = p0, log_scale = 0;
        for (int j = 1; j <= n; ++j) {
            const double next = *z * std::sqrt(2.0 / j) * p - std::sqrt((j - 1.0) / j) * p_prev;
            p_prev = p;
            p = next;
            if (std::fabs(p) > RECURRENCE_RESCALE) {
                p /= RECURRENCE_RESCALE;
                p_prev /= RECURRENCE_RESCALE;
                log_scale += log_rescale;
            }
        }
        const double pp = std::sqrt(2.0 * n) * p_prev;
        const double delta = p / pp;
        *z -= delta;
        if (std::fabs(delta) < ROOT_TOLERANCE) {
            *w = log_scale == 0 ? 2 / (pp * pp)
                                : std::exp(std::log(2.0) - 2 * (std::log(std::fabs(pp)) + log_scale));
            return 0;
        }
    }
    return 801;
}

bool est_xtre_gh_sound(const double* X, const double* W, int n) {
    const int m = (n + 1) / 2;
    double sum = 0;
    for (int t = 0; t < n; ++t) {
        if (!std::isfinite(X[t]) || !(W[t] >= 0) || !std::isfinite(W[t])) return false;
        sum += W[t];
    }
    for (int i = 1; i < m; ++i)
        if (!(X[i] < X[i - 1])) return false;
    for (int t = 0; t < n - m; ++t)
        if (X[n - 1 - t] != -X[t] || W[n - 1 - t] != W[t]) return false;
    if (n % 2 == 1 ? !(std::fabs(X[m - 1]) < ZERO_ROOT) : !(X[m - 1] > 0)) return false;
    const double sp = std::sqrt(std::numbers::pi);
    return std::fabs(sum - sp) <= WEIGHT_SUM_TOLERANCE * sp;
}

int est_xtre_gh_rule(XtreContext* ctx) {
    const int n = ctx->quad_n;
    ctx->nodes.assign(static_cast<size_t>(n), 0);
    ctx->weights.assign(static_cast<size_t>(n), 0);
    // The asymptotic guesses find every root of the smaller rules; in larger
    // ones they may land on a neighbouring root or fail to converge, and the
    // rule is then built again from roots bracketed one by one.
    int rc = build_rule(ctx, false);
    if (rc != 0 && rc != 801) return rc;
    if (rc == 0 && est_xtre_gh_sound(ctx->nodes.data(), ctx->weights.data(), n)) return 0;
    rc = build_rule(ctx, true);
    if (rc) return rc;
    return est_xtre_gh_sound(ctx->nodes.data(), ctx->weights.data(), n) ? 0 : 801;
}
