// Quantile regression: the sample as the simplex method reads it, and the fit it leaves.
#pragma once
#include <vector>

struct MlContext;

// The estimation sample, copied once: observation numbers in data order,
// the dependent variable, the weights (1 without) and the regressor rows
// (K values each, the constant last when the model has one).
struct QregSample {
    std::vector<int> obs;
    std::vector<double> y;
    std::vector<double> w;
    std::vector<double> x;   // n x K
    // The rows as qreg_standardize left them: regressor k holds
    // (x_k - shift[k]) / scale[k]; shift 0 and scale 1 before that.
    std::vector<double> shift, scale;
    int K = 0;
    int n() const { return static_cast<int>(obs.size()); }
    const double* row(int i) const { return &x[static_cast<size_t>(i) * K]; }
};

// Puts the regressors on a common scale: each is centred on its mean when
// the model has a constant (the constant, last, stays 1) and divided by the
// least power of two above its largest deviation. The simplex takes the same
// steps on any such change of the columns, so its tests no longer depend
// on the regressors' units or location.
void qreg_standardize(QregSample* s, bool constant);

// What the fit leaves for the saved results.
struct QregFit {
    double q = 0.5;
    double accuracy = 1e-10;   // the option's value; scaled by the first objective
    double objective = 0;      // sum of weighted deviations of the final basis
    std::vector<double> b;     // K coefficients
    std::vector<double> g;     // sign-weighted sum of the non-basic rows
    std::vector<double> resid; // residuals of the final coefficients
    int iterations = 0;        // r(ic)
    int convergence = 0;       // 1 optimal, 3 iteration limit, 0 no breakpoint
};

// The weight factor of a residual's sign: 2(q - 1), 0 or 2q.
inline double qreg_sign_weight(double q, int s) { return s > 0 ? 2 * q : s < 0 ? 2 * (q - 1) : 0; }

// Fits the quantile by the simplex method over the sample: the iteration log
// (with ctx's log and trace settings), then fit->b from the final basis, in
// the units of the regressors as given. A fit that ends other than by the
// optimality test prints "convergence not achieved". 0, 2001 when no K
// linearly independent observations exist, 1 on Break.
int est_qreg_iterate(const MlContext& ctx, const QregSample& s, QregFit* fit);
