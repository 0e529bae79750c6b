// Normal distribution kernels (density, probability, inverse, bivariate) and trigonometry.
#include "data/numeric.h"

#include <cmath>

#include "data/missing.h"

// The constants are stored exactly as below: results depend on them to the
// last digit.
static constexpr double SQRT_2PI = 2.506628274631;
static constexpr double PI = 3.141592653589793;

// Tail splits of num_normprob: the continued fraction beyond them, the
// series within. The lower side switches earlier.
static constexpr double NORM_SPLIT_LOWER = 2.32;
static constexpr double NORM_SPLIT_UPPER = 3.5;
static constexpr double CF_RESCALE = 1e30;

// Nicholson's V series: terms summed at most, and the cap of the minimum count.
static constexpr int VSERIES_MAX_TERMS = 10000;
static constexpr int VSERIES_MIN_CAP = 100;

double num_normden(double z)
{
    return num_exp_m(-0.5 * z * z) / SQRT_2PI;
}

// Tail probability by the continued fraction, run forward by the three-term
// recurrence; it stops when a new value repeats one of the two before it.
static double normprob_cf(double az, double q, double f, bool lower)
{
    double a_prev = f, b_prev = az;                      // A(-1), B(-1)
    double a_cur = (q + 2) * f, b_cur = (q + 3) * az;    // A(0), B(0)
    double v_prev2 = 0;
    double v_prev = lower ? f / az : 1 - f / az;
    double v = lower ? a_cur / b_cur : 1 - a_cur / b_cur;
    if (v == v_prev) return v;
    for (int n = 1;; n++) {
        v_prev2 = v_prev;
        v_prev = v;
        double an = -(2.0 * n) * (2.0 * n + 1);
        double bn = q + 3 + 4.0 * n;
        double a_next = an * a_prev + bn * a_cur;
        double b_next = an * b_prev + bn * b_cur;
        a_prev = a_cur;
        b_prev = b_cur;
        a_cur = a_next;
        b_cur = b_next;
        if (b_cur > CF_RESCALE) {
            a_prev /= CF_RESCALE;
            a_cur /= CF_RESCALE;
            b_prev /= CF_RESCALE;
            b_cur /= CF_RESCALE;
        }
        double c = a_cur / b_cur;
        v = lower ? c : 1 - c;
        if (v == v_prev || v == v_prev2) return v;
    }
}

namespace {

// num_normprob up to its power series: true with the value in *done, or
// false with the series' first term, its ratio argument q and side.
struct NormSeries {
    double t, q;
    bool lower;
};
inline bool normprob_direct(double z, double* done, NormSeries* series, double* den = nullptr)
{
    if (is_missing(z) || z != z || z == 0) {
        if (den) *den = num_normden(z);
        *done = z == 0 ? 0.5 : MISSING;   // a NaN would never end the series
        return true;
    }
    bool lower = z < 0;
    double az = std::fabs(z);
    double q = z * z;
    double f = num_exp_m(-0.5 * q) / SQRT_2PI;
    // The density is f where num_normden's argument of the exponential is
    // the same number (it always is outside the subnormal range).
    if (den) *den = -0.5 * z * z == -0.5 * q ? f : num_normden(z);
    double r = f / az;
    if (!lower && 1 - r == 1) return *done = 1.0, true;
    if (lower && r == 0) return *done = 0.0, true;
    if (az > (lower ? NORM_SPLIT_LOWER : NORM_SPLIT_UPPER))
        return *done = normprob_cf(az, q, f, lower), true;
    *series = {az * f, q, lower};
    return false;
}

inline double normprob_end(const NormSeries& series, double s)
{
    return series.lower ? 0.5 - s : 0.5 + s;
}

// Series values run side by side, each lane with the steps of the scalar
// loop (every product, quotient and sum rounded as there, nothing
// contracted), a lane left as it is once its sum stops changing.
typedef double Lanes4 __attribute__((vector_size(32)));
typedef long long Mask4 __attribute__((vector_size(32)));
constexpr int SERIES_LANES = 4;

template <int Dummy>
[[gnu::always_inline]] inline void series4(const NormSeries* in, double* sums)
{
    Lanes4 t, q;
    for (int l = 0; l < SERIES_LANES; ++l) t[l] = in[l].t, q[l] = in[l].q;
    Lanes4 s = t;
    Mask4 active = {-1, -1, -1, -1};
    double n = 3;
    do {
        t = t * (q / n);
        const Lanes4 next = s + t;
        const Mask4 moved = next != s;
        s = active ? next : s;
        active &= moved;
        n += 2;
    } while (active[0] | active[1] | active[2] | active[3]);
    for (int l = 0; l < SERIES_LANES; ++l) sums[l] = s[l];
}

[[gnu::target("avx2")]] void series4_wide(const NormSeries* in, double* sums) { series4<0>(in, sums); }
void series4_narrow(const NormSeries* in, double* sums) { series4<1>(in, sums); }

bool wide_lanes()
{
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}

}  // namespace

double num_normprob(double z)
{
    double done;
    NormSeries series;
    if (normprob_direct(z, &done, &series)) return done;
    double t = series.t;
    double q = series.q;
    double s = t;
    double old;
    double n = 3;
    do {
        t = t * (q / n);
        old = s;
        s = s + t;
        n += 2;
    } while (s != old);
    return normprob_end(series, s);
}

double num_lnnormprob(double z)
{
    if (is_missing(z) || z != z) return MISSING;
    if (z > 0) return std::log1p(-num_normprob(-z));
    const double az = -z;
    if (az <= NORM_SPLIT_LOWER) return std::log(num_normprob(z));
    // The lower tail's continued fraction is linear in the density it starts
    // from: started from 1 it gives the Mills ratio Phi(-az) / phi(az).
    const double q = z * z;
    return -0.5 * q - std::log(SQRT_2PI) + std::log(normprob_cf(az, q, 1.0, true));
}

void num_normprob_n(const double* z, double* out, int n, double* den)
{
    // The values that need the series wait in groups of four.
    NormSeries group[SERIES_LANES];
    int at[SERIES_LANES];
    int waiting = 0;
    const bool wide = wide_lanes();
    const auto run = [&](int lanes) {
        // Unused lanes end at once: a zero term leaves the sum unchanged.
        for (int l = lanes; l < SERIES_LANES; ++l) group[l] = {0.0, 0.0, false};
        double sums[SERIES_LANES];
        if (wide) series4_wide(group, sums);
        else series4_narrow(group, sums);
        for (int l = 0; l < lanes; ++l) out[at[l]] = normprob_end(group[l], sums[l]);
    };
    for (int i = 0; i < n; ++i) {
        double done;
        if (normprob_direct(z[i], &done, &group[waiting], den ? den + i : nullptr)) {
            out[i] = done;
            continue;
        }
        at[waiting] = i;
        if (++waiting == SERIES_LANES) {
            run(SERIES_LANES);
            waiting = 0;
        }
    }
    if (waiting > 0) run(waiting);
}

// Algorithm AS 241 (PPND16): rational functions of degree 7 for the centre
// and for the near and far tails, coefficients as published.
static constexpr double AS241_A[8] = {
    3.3871328727963666080e0, 1.3314166789178437745e+2, 1.9715909503065514427e+3,
    1.3731693765509461125e+4, 4.5921953931549871457e+4, 6.7265770927008700853e+4,
    3.3430575583588128105e+4, 2.5090809287301226727e+3};
static constexpr double AS241_B[8] = {
    1.0, 4.2313330701600911252e+1, 6.8718700749205790830e+2,
    5.3941960214247511077e+3, 2.1213794301586595867e+4, 3.9307895800092710610e+4,
    2.8729085735721942674e+4, 5.2264952788528545610e+3};
static constexpr double AS241_C[8] = {
    1.42343711074968357734e0, 4.63033784615654529590e0, 5.76949722146069140550e0,
    3.64784832476320460504e0, 1.27045825245236838258e0, 2.41780725177450611770e-1,
    2.27238449892691845833e-2, 7.74545014278341407640e-4};
static constexpr double AS241_D[8] = {
    1.0, 2.05319162663775882187e0, 1.67638483018380384940e0,
    6.89767334985100004550e-1, 1.48103976427480074590e-1, 1.51986665636164571966e-2,
    5.47593808499534494600e-4, 1.05075007164441684324e-9};
static constexpr double AS241_E[8] = {
    6.65790464350110377720e0, 5.46378491116411436990e0, 1.78482653991729133580e0,
    2.96560571828504891230e-1, 2.65321895265761230930e-2, 1.24266094738807843860e-3,
    2.71155556874348757815e-5, 2.01033439929228813265e-7};
static constexpr double AS241_F[8] = {
    1.0, 5.99832206555887937690e-1, 1.36929880922735805310e-1,
    1.48753612908506148525e-2, 7.86869131145613259100e-4, 1.84631831751005468180e-5,
    1.42151175831644588870e-7, 2.04426310338993978564e-15};

static double poly7(const double* c, double x)
{
    return ((((((c[7] * x + c[6]) * x + c[5]) * x + c[4]) * x + c[3]) * x + c[2]) * x + c[1]) * x
           + c[0];
}

double num_invnorm(double p)
{
    if (p <= 0 || p >= 1) return MISSING;
    double q = p - 0.5;
    if (std::fabs(q) <= 0.425) {
        double r = 0.180625 - q * q;
        return q * poly7(AS241_A, r) / poly7(AS241_B, r);
    }
    double r = num_sqrt_m(-num_ln_m(q < 0 ? p : 1 - p));
    double z;
    if (r <= 5) {
        r -= 1.6;
        z = poly7(AS241_C, r) / poly7(AS241_D, r);
    } else {
        r -= 5;
        z = poly7(AS241_E, r) / poly7(AS241_F, r);
    }
    return q < 0 ? -z : z;
}

double num_nicholson_v_series(double h, double a)
{
    double hh = h * h / 2;
    double e = num_exp_m(-hh);
    double four_h2 = 4 * h * h;
    int m = four_h2 < VSERIES_MIN_CAP ? static_cast<int>(std::floor(four_h2)) : VSERIES_MIN_CAP;
    double inner = 1;    // sum over i = 0..j of hh^i / i!
    double power = 1;    // hh^j / j!
    double a2 = a * a;
    double apow = a;     // a^(2j+1)
    double sign = 1;
    double s = 0;
    for (int j = 0; j < VSERIES_MAX_TERMS; j++) {
        bool inner_frozen = false;
        if (j > 0) {
            apow *= a2;
            sign = -sign;
            if (e != 0) {
                power *= hh / j;
                double grown = inner + power;
                inner_frozen = grown == inner;
                inner = grown;
            }
        }
        double term = sign * (1 - e * inner) * apow / (2 * j + 1);
        s += term;
        // Once the inner sum no longer grows, 1 - e*inner is only rounding
        // residue and the true terms are below the tolerance.
        if (j >= 1 && j > m && (std::fabs(term) < 1e-15 * s || inner_frozen))
            return s / (2 * PI);
    }
    return MISSING;
}

double num_nicholson_v(double h, double k)
{
    if (h == 0 || k == 0) return 0;
    bool negate = (h < 0) != (k < 0);
    h = std::fabs(h);
    k = std::fabs(k);
    double v;
    if (k <= h) {
        v = num_nicholson_v_series(h, k / h);
    } else {
        double s = num_nicholson_v_series(k, h / k);
        if (s == MISSING) return MISSING;
        v = (num_normprob(h) - 0.5) * (num_normprob(k) - 0.5) - s;
    }
    if (v == MISSING) return MISSING;
    return negate ? -v : v;
}

// Nicholson's formula sums terms of both signs to a total that can be far
// smaller than they are: it is kept for totals from this size up (relative
// error below 2e-12 there, measured against the integral below). The answer min(Phi(h), Phi(k)) for h or k
// beyond 8 is off by at most Phi(-8) = 6e-16 and is kept alike.
static constexpr double BINORM_DIRECT_MIN = 1e-3;
static constexpr double BINORM_FAR = 8;

// Gauss-Kronrod 7-15 rule on [-1, 1]: Kronrod nodes (the odd ones are
// Gauss's) and weights, the symmetric halves.
static constexpr double GK15_X[8] = {0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
                                     0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
                                     0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
                                     0.207784955007898467600689403773245, 0.0};
static constexpr double GK15_WK[8] = {0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
                                      0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
                                      0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
                                      0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
static constexpr double GK15_WG[4] = {0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
                                      0.381830050505118944950369775488975, 0.417959183673469387755102040816327};
// The adaptive integral splits the piece of largest error until the
// estimated error (Kronrod minus Gauss) is below this fraction of the total,
// in at most this many pieces; the true error is then below about 3e-13.
static constexpr double BINORM_INTEGRAL_TOLERANCE = 1e-12;
static constexpr int BINORM_INTEGRAL_PIECES = 200;

namespace {
struct Piece {
    double a, b, value, error;
};
}  // namespace

// P(X <= h, Y <= k) as the integral over x <= min(h, k) of
// phi(x) Phi((max(h, k) - r x) / s): every term positive, so a small
// probability keeps its relative precision. x = lo - (1 - u)/u maps (0, 1]
// onto (-inf, lo]; Gauss-Kronrod 7-15 on pieces of u, refined adaptively.
static double binorm_integral(double h, double k, double r, double s)
{
    double lo = h < k ? h : k;
    double up = h < k ? k : h;
    auto g = [lo, up, r, s](double u) {
        double t = (1 - u) / u;
        double x = lo - t;
        double d = num_normden(x);
        if (d == 0) return 0.0;
        return d * num_normprob((up - r * x) / s) / (u * u);
    };
    auto rule = [&g](double a, double b) {
        double c = (a + b) / 2, w = (b - a) / 2;
        double fc = g(c);
        double kron = GK15_WK[7] * fc, gauss = GK15_WG[3] * fc;
        for (int i = 0; i < 7; i++) {
            double pair = g(c - w * GK15_X[i]) + g(c + w * GK15_X[i]);
            kron += GK15_WK[i] * pair;
            if (i % 2 == 1) gauss += GK15_WG[i / 2] * pair;
        }
        return Piece{a, b, kron * w, std::fabs(kron - gauss) * w};
    };
    Piece pieces[BINORM_INTEGRAL_PIECES];
    int n = 1;
    pieces[0] = rule(0, 1);
    for (;;) {
        double total = 0, error = 0;
        int worst = 0;
        for (int i = 0; i < n; i++) {
            total += pieces[i].value;
            error += pieces[i].error;
            if (pieces[i].error > pieces[worst].error) worst = i;
        }
        if (error <= BINORM_INTEGRAL_TOLERANCE * total || n == BINORM_INTEGRAL_PIECES) return total;
        Piece p = pieces[worst];
        double mid = (p.a + p.b) / 2;
        pieces[worst] = rule(p.a, mid);
        pieces[n++] = rule(mid, p.b);
    }
}

double num_binorm(double h, double k, double r)
{
    if (is_missing(h) || is_missing(k) || is_missing(r)) return MISSING;
    double s = num_sqrt_m(1 - r * r);
    if (s == MISSING) return MISSING;
    if (r == 1) return num_normprob(h < k ? h : k);
    if (r == -1) {
        // P(-k <= X <= h), as a difference of the two smaller tails.
        if (h + k <= 0) return 0;
        return -k >= 0 ? num_normprob(k) - num_normprob(-h) : num_normprob(h) - num_normprob(-k);
    }
    if (h > BINORM_FAR || k > BINORM_FAR) {
        double p = num_normprob(h < k ? h : k);
        if (p >= BINORM_DIRECT_MIN) return p;
    } else if (h >= -BINORM_FAR && k >= -BINORM_FAR) {
        double va = num_nicholson_v(h, (k - r * h) / s);
        double vb = num_nicholson_v(k, (h - r * k) / s);
        if (va == MISSING || vb == MISSING) return MISSING;
        double p = va + vb + 0.5 * (num_normprob(h) + num_normprob(k)) - num_acos(r) / (2 * PI);
        if (p >= BINORM_DIRECT_MIN) return p;
    }
    return binorm_integral(h, k, r, s);
}

double num_atan(double x)
{
    return std::atan(x);
}

double num_asin(double x)
{
    if (x < -1 || x > 1) return MISSING;
    return std::asin(x);
}

double num_acos(double x)
{
    if (x < -1 || x > 1) return MISSING;
    return std::acos(x);
}

double num_sin(double x)
{
    return std::sin(x);
}

double num_cos(double x)
{
    return std::cos(x);
}

double num_tan(double x)
{
    double c = std::cos(x);
    if (c == 0) return MISSING;
    return std::sin(x) / c;
}
