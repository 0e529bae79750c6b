// Weighted quantile regression by the simplex method: basis of K zero-residual observations, long steps along edges.
//
// F(b) = sum of w(s_i) r_i w_i, r_i = y_i - x_i'b, is minimised over
// vertices: a basis of K sample observations whose residuals are 0. Each
// iteration releases the basis observation whose release lowers F fastest,
// moves along that edge past as many breakpoints as the weighted median of
// the breakpoints allows, and takes the observation at the stopping point
// into the basis.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/format.h"
#include "engine/output.h"
#include "data/num_sums.h"
#include "matrix/num_dd.h"
#include "matrix/num_decomp.h"
#include "estimation/est_context.h"
#include "models/qreg.h"

namespace {

// Above any ratio of the line search, whatever the units of y and weights.
constexpr double QREG_NO_RATIO = std::numeric_limits<double>::infinity();

class QregSimplex {
public:
    QregSimplex(const MlContext& ctx, const QregSample& s, QregFit* fit)
        : ctx_(ctx), s_(s), fit_(fit), K_(s.K), q_(fit->q), acc_(fit->accuracy),
          dual_acc_(fit->accuracy * std::max(1, s.n())),
          M_(static_cast<size_t>(K_) * K_, 0.0), perm_(static_cast<size_t>(K_)),
          pos_(static_cast<size_t>(K_), -1), sign_(static_cast<size_t>(s.n()), 0),
          r_(static_cast<size_t>(s.n()), 0.0), rate_(static_cast<size_t>(s.n()), 0.0),
          g_(static_cast<size_t>(K_), 0.0), b_(static_cast<size_t>(K_), 0.0),
          z_(static_cast<size_t>(K_), 0.0), delta_(static_cast<size_t>(K_), 0.0) {}

    int setup();
    int iterate();
    void finish();

private:
    double& M(int row, int col) { return M_[static_cast<size_t>(row) * K_ + col]; }
    // Weighted regressors of sample observation i into v.
    void column_of(int i, std::vector<double>& v) const {
        const double* x = s_.row(i);
        for (int k = 0; k < K_; ++k) v[static_cast<size_t>(k)] = x[k] * s_.w[static_cast<size_t>(i)];
    }
    int basis(int start, bool fresh);
    void solve_b(const std::vector<double>& rhs, std::vector<double>& out);
    void solve_bt(const std::vector<double>& rhs, std::vector<double>& out);
    void coefficients();
    double fitted(const std::vector<double>& v, int i) const {
        const double* x = s_.row(i);
        double t = 0;
        for (int k = 0; k < K_; ++k) t += x[k] * v[static_cast<size_t>(k)];
        return t;
    }
    // x_i'v, and in *size the sum of its terms' magnitudes: what rounding
    // in x_i'v is relative to.
    double fitted_sized(const std::vector<double>& v, int i, double* size) const {
        const double* x = s_.row(i);
        double t = 0, a = 0;
        for (int k = 0; k < K_; ++k) {
            const double term = x[k] * v[static_cast<size_t>(k)];
            t += term;
            a += std::fabs(term);
        }
        *size = a;
        return t;
    }
    int residuals();
    void gradient();
    int log_line(int it);

    const MlContext& ctx_;
    const QregSample& s_;
    QregFit* fit_;
    int K_;
    double q_;
    // Each test compares numbers of one kind. A pivot of the basis must
    // exceed acc_ times the largest element of its column; the rate of an
    // observation must exceed acc_ times the size of the terms it sums;
    // the dual values (free of units) must exceed dual_acc_, acc_ times the
    // number of observations, the scale of the sums they are solved from.
    double acc_;
    double dual_acc_;
    std::vector<double> M_;     // LU factors of the basis matrix, rows permuted by perm_
    std::vector<int> perm_;
    std::vector<int> pos_;      // sample observation at each basis position
    std::vector<signed char> sign_;
    std::vector<double> r_, rate_, g_, b_, z_, delta_;
    double F_ = 0;
};

// Factorizes the basis from position start on: column p of the basis
// matrix holds the weighted regressors of the observation at position p.
// With fresh set the observations are searched anew after the previous
// position's; otherwise each position first tries its own. The last
// observation used, or -1 when the sample ran out.
int QregSimplex::basis(int start, bool fresh) {
    std::vector<double> v(static_cast<size_t>(K_));
    int cand = -1;
    for (int p = start; p < K_; ++p) {
        cand = fresh ? (p > 0 ? pos_[static_cast<size_t>(p - 1)] + 1 : 0) : pos_[static_cast<size_t>(p)];
        for (;; ++cand) {
            if (cand >= s_.n()) return -1;
            if (!fresh && cand != pos_[static_cast<size_t>(p)] && sign_[static_cast<size_t>(cand)] == 0)
                continue;   // already in the basis
            column_of(cand, v);
            double column_size = 0;
            for (int k = 0; k < K_; ++k) column_size = std::max(column_size, std::fabs(v[static_cast<size_t>(k)]));
            for (int k = 0; k < p; ++k) {
                const double u = v[static_cast<size_t>(perm_[static_cast<size_t>(k)])];
                for (int i = k + 1; i < K_; ++i)
                    v[static_cast<size_t>(perm_[static_cast<size_t>(i)])] -= M(perm_[static_cast<size_t>(i)], k) * u;
            }
            int best = p;
            for (int i = p + 1; i < K_; ++i)
                if (std::fabs(v[static_cast<size_t>(perm_[static_cast<size_t>(i)])]) >
                    std::fabs(v[static_cast<size_t>(perm_[static_cast<size_t>(best)])]))
                    best = i;
            const double pivot = v[static_cast<size_t>(perm_[static_cast<size_t>(best)])];
            if (!(std::fabs(pivot) > acc_ * column_size)) continue;
            std::swap(perm_[static_cast<size_t>(p)], perm_[static_cast<size_t>(best)]);
            for (int row = 0; row < K_; ++row) M(row, p) = v[static_cast<size_t>(row)];
            for (int i = p + 1; i < K_; ++i) M(perm_[static_cast<size_t>(i)], p) /= pivot;
            if (!fresh && cand != pos_[static_cast<size_t>(p)]) {
                // The position's own observation no longer gives a pivot:
                // the one used takes its place and the other leaves the basis.
                const int old = pos_[static_cast<size_t>(p)];
                sign_[static_cast<size_t>(old)] = r_[static_cast<size_t>(old)] < 0 ? -1 : 1;
                sign_[static_cast<size_t>(cand)] = 0;
            }
            pos_[static_cast<size_t>(p)] = cand;
            break;
        }
    }
    return cand;
}

// B out = rhs, B the basis matrix (P B = L U): out is indexed by position.
void QregSimplex::solve_b(const std::vector<double>& rhs, std::vector<double>& out) {
    std::vector<double> c(static_cast<size_t>(K_));
    for (int k = 0; k < K_; ++k) {
        double t = rhs[static_cast<size_t>(perm_[static_cast<size_t>(k)])];
        for (int j = 0; j < k; ++j) t -= M(perm_[static_cast<size_t>(k)], j) * c[static_cast<size_t>(j)];
        c[static_cast<size_t>(k)] = t;
    }
    for (int p = K_ - 1; p >= 0; --p) {
        double t = c[static_cast<size_t>(p)];
        for (int j = p + 1; j < K_; ++j) t -= M(perm_[static_cast<size_t>(p)], j) * out[static_cast<size_t>(j)];
        out[static_cast<size_t>(p)] = t / M(perm_[static_cast<size_t>(p)], p);
    }
}

// B' out = rhs: out is indexed by regressor (rhs by position).
void QregSimplex::solve_bt(const std::vector<double>& rhs, std::vector<double>& out) {
    std::vector<double> a(static_cast<size_t>(K_));
    for (int p = 0; p < K_; ++p) {
        double t = rhs[static_cast<size_t>(p)];
        for (int k = 0; k < p; ++k) t -= M(perm_[static_cast<size_t>(k)], p) * a[static_cast<size_t>(k)];
        a[static_cast<size_t>(p)] = t / M(perm_[static_cast<size_t>(p)], p);
    }
    for (int k = K_ - 1; k >= 0; --k) {
        double t = a[static_cast<size_t>(k)];
        for (int i = k + 1; i < K_; ++i) t -= M(perm_[static_cast<size_t>(i)], k) * out[static_cast<size_t>(perm_[static_cast<size_t>(i)])];
        out[static_cast<size_t>(perm_[static_cast<size_t>(k)])] = t;
    }
}

// b from the basis: x_j'b = y_j at every basis observation.
void QregSimplex::coefficients() {
    std::vector<double> d(static_cast<size_t>(K_));
    for (int p = 0; p < K_; ++p) {
        const int i = pos_[static_cast<size_t>(p)];
        d[static_cast<size_t>(p)] = s_.y[static_cast<size_t>(i)] * s_.w[static_cast<size_t>(i)];
    }
    solve_bt(d, b_);
}

// Residuals of b (0 at the basis observations) and the objective F.
int QregSimplex::residuals() {
    F_ = 0;
    for (int i = 0; i < s_.n(); ++i) {
        if ((i & 1023) == 0)
            if (int rc = sys_poll_steps(1024)) return rc;
        const size_t k = static_cast<size_t>(i);
        r_[k] = sign_[k] == 0 ? 0.0 : s_.y[k] - fitted(b_, i);
        F_ += qreg_sign_weight(q_, sign_[k]) * r_[k] * s_.w[k];
    }
    return 0;
}

// g = sum over the non-basic observations of w(s_i) w_i x_i.
void QregSimplex::gradient() {
    std::fill(g_.begin(), g_.end(), 0.0);
    for (int i = 0; i < s_.n(); ++i) {
        const size_t k = static_cast<size_t>(i);
        if (sign_[k] == 0) continue;
        const double f = qreg_sign_weight(q_, sign_[k]) * s_.w[k];
        const double* x = s_.row(i);
        for (int j = 0; j < K_; ++j) g_[static_cast<size_t>(j)] += f * x[j];
    }
}

int QregSimplex::setup() {
    for (int j = 0; j < K_; ++j) perm_[static_cast<size_t>(j)] = j;
    std::fill(sign_.begin(), sign_.end(), 1);
    if (basis(0, true) < 0) return err_report(ERR_INSUFFICIENT_OBS);
    for (int p = 0; p < K_; ++p) sign_[static_cast<size_t>(pos_[static_cast<size_t>(p)])] = 0;
    coefficients();
    for (int i = 0; i < s_.n(); ++i) {
        const size_t k = static_cast<size_t>(i);
        if (sign_[k] == 0) continue;
        sign_[k] = s_.y[k] - fitted(b_, i) < 0 ? -1 : 1;
    }
    if (int rc = residuals()) return rc;
    gradient();
    return 0;
}

int QregSimplex::log_line(int it) {
    if (!ctx_.log) return 0;
    {
        OutStyleGuard text(STYLE_TEXT);
        out_printf("Iteration %2d: sum of abs. weighted deviations = ", it);
    }
    {
        OutStyleGuard result(STYLE_RESULT);
        out_print_num("%10.0g", F_);
    }
    if (out_newline()) return 1;
    if (ctx_.trace) {
        const std::vector<double> b = qreg_data_b(s_, b_);
        for (int k = 0; k < K_; ++k) {
            if (k % 5 == 0 && k > 0 && out_newline()) return 1;
            out_spaces(k % 5 == 0 ? 12 : 2);
            OutStyleGuard result(STYLE_RESULT);
            out_print_num("%9.0g", b[static_cast<size_t>(k)]);
        }
        if (out_newline()) return 1;
    }
    out_flush();
    return 0;
}

// A breakpoint of the line search: where a residual reaches 0, and how much
// passing it raises the slope (half of it).
struct Breakpoint {
    double ratio;
    double slope;
    int obs;
};

int QregSimplex::iterate() {
    const int n = s_.n();
    std::vector<Breakpoint> cand;
    cand.reserve(static_cast<size_t>(n));
    int it = 1;
    for (; it <= ctx_.iterate; ++it) {
        fit_->iterations = it;
        if (int rc = log_line(it)) return rc;
        // Dual: g = sum over positions of z_j times their weighted rows.
        solve_b(g_, z_);
        int J = -1, dir = 1;
        double best = 0;
        for (int j = 0; j < K_; ++j) {
            const double zj = z_[static_cast<size_t>(j)];
            const int dj = zj >= 0 ? 1 : -1;
            const double tj = dj > 0 ? zj - 2 * (1 - q_) : -zj - 2 * q_;
            if (tj >= dual_acc_ && (J < 0 || tj >= best)) J = j, dir = dj, best = tj;
        }
        if (J < 0) {
            fit_->convergence = 1;
            return 0;
        }
        // The edge that releases position J.
        std::vector<double> e(static_cast<size_t>(K_), 0.0);
        e[static_cast<size_t>(J)] = 1;
        solve_bt(e, delta_);
        const double half = best / 2;
        // Breakpoints: observations whose residual moves towards 0.
        cand.clear();
        double smallest = QREG_NO_RATIO;
        int smallest_obs = -1;
        for (int i = 0; i < n; ++i) {
            if ((i & 1023) == 0)
                if (int rc = sys_poll_steps(1024)) return rc;
            const size_t k = static_cast<size_t>(i);
            if (sign_[k] == 0) {
                rate_[k] = 0;
                continue;
            }
            double size = 0;
            rate_[k] = dir * s_.w[k] * fitted_sized(delta_, i, &size);
            const double c = sign_[k] * rate_[k];
            if (!(c > acc_ * s_.w[k] * size)) continue;
            const double ratio = r_[k] / rate_[k] * s_.w[k];
            if (ratio > 0 && ratio < smallest) smallest = ratio, smallest_obs = i;
            cand.push_back({ratio, c, i});
        }
        if (cand.empty()) return 0;   // no breakpoint ahead: the convergence code stays 0
        // The step stops at the weighted median of the breakpoints: the
        // first where the slope they add up to reaches the rate of descent.
        std::sort(cand.begin(), cand.end(),
                  [](const Breakpoint& a, const Breakpoint& b) { return a.ratio < b.ratio; });
        double S = dual_acc_;
        size_t sel = cand.size();
        for (size_t k = 0; k < cand.size(); ++k) {
            S += cand[k].slope;
            if (S >= half) {
                sel = k;
                break;
            }
        }
        // The new coefficients come from the new basis, so the step length
        // (the stopping breakpoint's ratio) is not needed beyond the choice.
        int enter = -1;
        size_t flips = 0;
        if (sel == cand.size()) {
            if (smallest_obs < 0) return 0;
            enter = smallest_obs;
            OutStyleGuard text(STYLE_TEXT);
            out_text("(small step)\n");
        } else {
            enter = cand[sel].obs;
            flips = sel;
        }
        // Breakpoints passed: those residuals change sign.
        for (size_t k = 0; k < flips; ++k) {
            const int v = cand[k].obs;
            sign_[static_cast<size_t>(v)] = static_cast<signed char>(-sign_[static_cast<size_t>(v)]);
        }
        // Exchange: the released observation leaves with the sign of its
        // new residual, the stopping one enters.
        const int leave = pos_[static_cast<size_t>(J)];
        rate_[static_cast<size_t>(leave)] = dir;
        sign_[static_cast<size_t>(leave)] = static_cast<signed char>(-dir);
        sign_[static_cast<size_t>(enter)] = 0;
        pos_[static_cast<size_t>(J)] = enter;
        if (basis(J, false) < 0) return err_report(ERR_INSUFFICIENT_OBS);
        coefficients();
        if (int rc = residuals()) return rc;
        gradient();
        // When the breakpoints up to the stop raise the slope by exactly the
        // rate of descent, F is flat beyond the stop: other vertices fit
        // as well.
        if (sel != cand.size() && S - dual_acc_ - half < dual_acc_) {
            OutStyleGuard input(STYLE_INPUT);
            out_text("note:  alternate solutions exist\n");
        }
    }
    fit_->iterations = ctx_.iterate;
    fit_->convergence = 3;
    return 0;
}

// The final vertex, in the regressors' own units. The basis solve leaves
// b~ with an error of the standardized basis matrix's condition times a
// double's precision, and the standardized columns are the raw ones only
// to the rounding of their centring; mapped back, a slope off by a few
// hundred units in its last place moves the constant of a regressor near
// 1e10 by as many of its own. So b is refined on the vertex's own
// equations, x_i'b = y_i at the basis observations in their raw values:
// each pass takes the residuals of b, kept as a pair b + lo to twice a
// double's precision, exactly (qreg_pair_residual), solves for the
// correction with the basis's factors and maps it back. The posted coefficients are the pair rounded
// once. The residuals and the objective are those of the pair on the raw
// columns, the minimum the vertex attains; rounded to doubles in the
// regressors' units the coefficients cannot reproduce it there (a constant
// of 1e13 is held to a unit in its last place, 2e-3, and every fitted value
// is off by as much), which is why the fit keeps its own terms for the
// prediction.
void QregSimplex::finish() {
    coefficients();
    std::vector<double> b = qreg_data_b(s_, b_), lo(static_cast<size_t>(K_), 0.0);
    std::vector<double> d(static_cast<size_t>(K_)), step(static_cast<size_t>(K_)), terms(4 * static_cast<size_t>(K_) + 1);
    for (int pass = 0; pass < 4; ++pass) {
        for (int p = 0; p < K_; ++p) {
            const size_t i = static_cast<size_t>(pos_[static_cast<size_t>(p)]);
            d[static_cast<size_t>(p)] = qreg_pair_residual(s_.y[i], s_.raw_row(static_cast<int>(i)), b.data(),
                                                           lo.data(), K_, terms.data()) * s_.w[i];
        }
        solve_bt(d, step);
        const std::vector<double> delta = qreg_data_b(s_, step);
        if (!std::all_of(delta.begin(), delta.end(), [](double v) { return std::isfinite(v); })) break;
        bool moved = false;
        for (int k = 0; k < K_; ++k) {
            const size_t j = static_cast<size_t>(k);
            const double hi0 = b[j], lo0 = lo[j];
            double hi = hi0, e = lo0;
            num_two_sum_step(hi, e, delta[j]);
            b[j] = hi + e;
            lo[j] = e - (b[j] - hi);
            moved |= b[j] != hi0 || lo[j] != lo0;
        }
        if (!moved) break;
    }
    fit_->b.resize(static_cast<size_t>(K_));
    for (int k = 0; k < K_; ++k) fit_->b[static_cast<size_t>(k)] = b[static_cast<size_t>(k)] + lo[static_cast<size_t>(k)];
    qreg_fit_terms(s_, b.data(), lo.data(), &fit_->terms);
    fit_->g = qreg_data_g(s_, g_);
    fit_->resid.assign(static_cast<size_t>(s_.n()), 0.0);
    NumLongSum F;
    for (int i = 0; i < s_.n(); ++i) {
        const size_t k = static_cast<size_t>(i);
        const double r = qreg_pair_residual(s_.y[k], s_.raw_row(i), b.data(), lo.data(), K_, terms.data());
        fit_->resid[k] = r;
        F.add(qreg_sign_weight(q_, r > 0 ? 1 : r < 0 ? -1 : 0) * r * s_.w[k]);
    }
    fit_->objective = F.total();
}

}  // namespace

double qreg_exact_residual(double y, const double* x, const double* b, int K) {
    double r = y, err = 0;
    for (int k = 0; k < K; ++k) {
        const double p = -x[k] * b[k];
        err += std::fma(-x[k], b[k], -p);
        num_two_sum_step(r, err, p);
    }
    return r + err;
}

double qreg_pair_residual(double y, const double* x, const double* b, const double* lo, int K, double* t) {
    int m = 0;
    t[m++] = y;
    for (int k = 0; k < K; ++k) {
        const double p = -x[k] * b[k], q = -x[k] * lo[k];
        t[m++] = p;
        t[m++] = std::fma(-x[k], b[k], -p);
        t[m++] = q;
        t[m++] = std::fma(-x[k], lo[k], -q);
    }
    // Each pass carries the running sum into the last term and leaves each
    // addition's exact error behind: after three, the last term is the sum
    // to three times a double's precision of the terms' size (a residual of
    // 1e-16 beside products of 1e16), the rest its small correction.
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 1; i < m; ++i) {
            const double a = t[i - 1], c = t[i], s = a + c, bb = s - a;
            t[i - 1] = (a - (s - bb)) + (c - bb);
            t[i] = s;
        }
    double e = 0;
    for (int i = 0; i < m - 1; ++i) e += t[i];
    return t[m - 1] + e;
}

namespace {

}  // namespace

void qreg_standardize(QregSample* s, const double* cons) {
    const int K = s->K, n = s->n();
    auto x = [&](int i, int k) -> double& { return s->x[static_cast<size_t>(i) * K + k]; };
    s->shift.assign(static_cast<size_t>(K), 0.0);
    s->scale.assign(static_cast<size_t>(K), 1.0);
    s->cons.clear();
    s->unit = -1;
    s->raw = s->x;
    if (cons && n > 0) {
        // The column that carries the largest share of the constant (its
        // weight times its root mean square) becomes the constant.
        double share = 0;
        for (int k = 0; k < K; ++k) {
            double ss = 0;
            for (int i = 0; i < n; ++i) ss += x(i, k) * x(i, k);
            const double sk = std::fabs(cons[k]) * std::sqrt(ss / n);
            if (sk > share) share = sk, s->unit = k;
        }
        if (s->unit >= 0) {
            s->cons.assign(cons, cons + K);
        }
    }
    for (int k = 0; k < K; ++k) {
        if (k == s->unit) {
            for (int i = 0; i < n; ++i) x(i, k) = 1.0;
            continue;
        }
        double mean = 0;
        if (s->unit >= 0) {
            for (int i = 0; i < n; ++i) mean += x(i, k);
            mean /= n;
        }
        double dev = 0;
        for (int i = 0; i < n; ++i) dev = std::max(dev, std::fabs(x(i, k) - mean));
        if (!(dev > 0 && std::isfinite(dev))) dev = 1;
        int e = 0;
        std::frexp(dev, &e);
        const double scale = std::ldexp(1.0, e);
        for (int i = 0; i < n; ++i) x(i, k) = (x(i, k) - mean) / scale;
        s->shift[static_cast<size_t>(k)] = mean;
        s->scale[static_cast<size_t>(k)] = scale;
    }
}

// With T e_j = (e_j - m_j c) / s_j for j other than the unit column r and
// T e_r = c: b_i = b~_i / s_i (0 at r) + c_i C, where C = b~_r - sum over
// j != r of m_j b~_j / s_j is the constant the coefficients make up.
std::vector<double> qreg_data_b(const QregSample& s, const std::vector<double>& bt) {
    const int K = s.K, r = s.unit;
    std::vector<double> b(static_cast<size_t>(K));
    double C = r >= 0 ? bt[static_cast<size_t>(r)] : 0.0;
    for (int k = 0; k < K; ++k) {
        const size_t j = static_cast<size_t>(k);
        if (k == r) continue;
        b[j] = bt[j] / s.scale[j];
        C -= s.shift[j] * b[j];
    }
    if (r >= 0) {
        b[static_cast<size_t>(r)] = 0;
        for (int k = 0; k < K; ++k) b[static_cast<size_t>(k)] += s.cons[static_cast<size_t>(k)] * C;
    }
    return b;
}

// Each column outside the constant's combination c about its mean: x'b =
// sum over those j of (x_j - m_j) b_j + sum over the rest of x_j b~_j with
// b~_j = b_j + c_j M, M = sum over those j of m_j b_j, wherever c'x = 1.
// M and each b~_j are summed from the pair to twice a double's precision.
void qreg_fit_terms(const QregSample& s, const double* b, const double* lo, FitUnits* u) {
    *u = FitUnits{};
    const int K = s.K;
    if (s.unit < 0) return;
    const auto kk = static_cast<size_t>(K);
    std::vector<double> c = s.cons;
    double M = 0, M_lo = 0;
    for (int k = 0; k < K; ++k) {
        const size_t j = static_cast<size_t>(k);
        if (c[j] != 0 || s.shift[j] == 0) continue;
        num_dd_add_product(&M, &M_lo, s.shift[j], b[k]);
        M_lo += s.shift[j] * lo[k];
    }
    u->k = K;
    u->shift.assign(kk, 0.0);
    u->intercept.assign(kk, -1);
    u->b.assign(kk, 0.0);
    for (int k = 0; k < K; ++k) {
        const size_t j = static_cast<size_t>(k);
        double hi = b[k], e = lo[k];
        if (c[j] != 0) {
            num_dd_add_product(&hi, &e, c[j], M);
            e += c[j] * M_lo;
        } else if (s.shift[j] != 0) {
            u->shift[j] = s.shift[j];
            u->intercept[j] = s.unit;
        }
        u->b[j] = hi + e;
    }
    u->absorb = std::move(c);
}

// g~ = T'g: g~_j = (g_j - m_j c'g) / s_j and g~_r = c'g, so g_j = s_j g~_j
// + m_j g~_r and g_r = (g~_r - sum over j != r of c_j g_j) / c_r.
std::vector<double> qreg_data_g(const QregSample& s, const std::vector<double>& gt) {
    const int K = s.K, r = s.unit;
    std::vector<double> g(static_cast<size_t>(K));
    const double cg = r >= 0 ? gt[static_cast<size_t>(r)] : 0.0;
    double rest = cg;
    for (int k = 0; k < K; ++k) {
        const size_t j = static_cast<size_t>(k);
        if (k == r) continue;
        g[j] = gt[j] * s.scale[j] + s.shift[j] * cg;
        if (r >= 0) rest -= s.cons[j] * g[j];
    }
    if (r >= 0) g[static_cast<size_t>(r)] = rest / s.cons[static_cast<size_t>(r)];
    return g;
}

int est_qreg_iterate(const MlContext& ctx, const QregSample& s, QregFit* fit) {
    QregSimplex simplex(ctx, s, fit);
    fit->convergence = 0;
    fit->iterations = 0;
    if (int rc = simplex.setup()) return rc;
    if (int rc = simplex.iterate()) return rc;
    if (fit->convergence != 1) {
        // Stopped by the iteration limit, or with no breakpoint ahead on an
        // edge that still descends: not a minimum the optimality test found.
        OutStyleGuard input(STYLE_INPUT);
        out_text("convergence not achieved\n");
    }
    simplex.finish();
    return 0;
}
