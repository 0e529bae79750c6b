// The model record of the GEE coefficient step and its per-panel core.
#pragma once
#include <vector>

// Links and variance families of the GEE engine, by their codes.
enum GeeLink : int {
    GEE_LINK_LOG = 1, GEE_LINK_LOGIT = 2, GEE_LINK_RECIP = 3, GEE_LINK_PROBIT = 4,
    GEE_LINK_IDENTITY = 5, GEE_LINK_CLOGLOG = 6, GEE_LINK_NBINOM = 7, GEE_LINK_POWER = 8,
    GEE_LINK_OPOWER = 9
};
enum GeeFamily : int {
    GEE_FAM_POISSON = 1, GEE_FAM_BINOMIAL = 2, GEE_FAM_GAMMA = 3, GEE_FAM_GAUSS = 4,
    GEE_FAM_NBINOM = 5, GEE_FAM_IGAUSS = 6
};

// A position of t() that is outside 1..n, repeated or out of order within
// its panel.
constexpr int GEE_BAD_POSITION = 9651;

// What _GEEBT hands the panel core: the variables, the model, the
// working-correlation matrix and the accumulators, with dense work arrays
// for one panel of at most n observations.
struct GeeModel {
    // Variables (0 when absent).
    int mui = 0, n_var = 0, wvar = 0, depv = 0, score = 0, by = 0, t = 0;
    std::vector<int> regressors;
    bool constant = true;
    int K = 0;          // columns: the regressors and the constant
    int n = 0;          // largest panel size, the order of R
    int link = GEE_LINK_IDENTITY;
    int family = GEE_FAM_GAUSS;
    int corr = 0;
    double alpha = 0;   // negative-binomial parameter
    double power = 0;
    bool variance_mode = false;
    bool robust = false;
    bool fwt = false;
    double scale = 0;   // the scale accumulator of variance mode

    std::vector<double> b1;    // 1 x K current coefficients
    std::vector<double> R;     // n x n working correlation
    std::vector<double> xx;    // K x K
    std::vector<double> xy;    // K x K (variance mode) or K

    // Work of one panel.
    std::vector<double> X;     // rows of K
    std::vector<double> Z;     // K x rows: X' R^-1 (X' under independence)
    std::vector<double> f, V, h, m, wt;
    int matsize = 0;
    std::vector<double> sweep; // matsize x matsize, for the inversion
    std::vector<double> rinv;  // the inverse restricted to the cached pattern, c x c
    std::vector<unsigned char> pattern;  // positions of the cached inverse
    bool pattern_valid = false;
    std::vector<int> pos;

    // The values meant for mui() and score(), by observation, put into the
    // data only when the whole command has succeeded (written() tells
    // which observations have one).
    std::vector<double> mui_out, score_out;
    std::vector<unsigned char> mui_written, score_written;

    // Sizes the work arrays for the model's K and n.
    void allocate(int ms);
    // Sizes the pending values for nobs observations.
    void allocate_outputs(int nobs);
    void set_mui(int obs, double v) {
        mui_out[static_cast<size_t>(obs)] = v;
        mui_written[static_cast<size_t>(obs)] = 1;
    }
    void set_score(int obs, double v) {
        score_out[static_cast<size_t>(obs)] = v;
        score_written[static_cast<size_t>(obs)] = 1;
    }
    // Puts the pending values into mui() and score().
    void write_outputs() const;
};

// Adds the panel of observations first..last to the accumulators. 0, or
// 134 for a panel longer than n, 430 for a diverging value, 506 for a
// singular working correlation on the panel's positions, GEE_BAD_POSITION,
// or the Break code.
int gee_panel(GeeModel& g, int first, int last);
