// The kinds of estimation results and the table of their properties: class, variance scale, outcome coding, convergence codes; the lookup of their hooks.
#pragma once

struct EstModel;
struct EstSampleVars;

// The kind's own checks of a fit's marked sample; they may drop a
// regressor from the model.
using EstOutcomeCheck = int (*)(EstModel* model, const EstSampleVars& sample, bool has_constant);

// Codes of the current estimation results (g_est_kind).
enum EstKind : int {
    EST_NONE = 0, EST_REGRESS = 1, EST_ANOVA = 2, EST_PROBIT = 3, EST_LOGIT = 4, EST_COX = 5,
    EST_CLOGIT = 6, EST_FACTOR = 7, EST_TOBIT = 8, EST_CNREG = 9, EST_MLOGIT = 10,
    EST_HUBER = 12, EST_OPROBIT = 13, EST_OLOGIT = 14, EST_QREG = 15,
    EST_POSTED = 18,        // posted by `estimates post` or `matrix post`
    EST_POSTED_EQ = 19,     // the same, with equation names on the coefficients
    EST_REGRESS_ROBUST = 20,
    // Only inside an MlContext: probit and logit without the outcome checks.
    EST_PROBIT_ASIS = 21, EST_LOGIT_ASIS = 22,
    EST_XTRENORM = 23
};

// Classes by which post-estimation code (test, predict, the coefficient
// references of expressions, the correlation of the estimates) tells
// results apart. The numbers are those the saved records and the tests use.
enum EstClass : int {
    EST_CLASS_NONE = 0,          // cannot be tested
    EST_CLASS_LINEAR = 1,        // linear regression
    EST_CLASS_ANOVA = 2,         // analysis of variance
    EST_CLASS_LIKELIHOOD = 3,    // single-equation likelihood models
    EST_CLASS_MULTINOMIAL = 4,   // one equation per outcome
    EST_CLASS_QUANTILE = 5,      // quantile regression
    EST_CLASS_POSTED = 6,        // posted results
    EST_CLASS_POSTED_EQ = 7,     // posted results with equation names
    EST_CLASS_ROBUST = 8         // linear regression with a robust variance
};

// How a maximization ended (MlContext::convergence).
enum EstConvergence : unsigned char {
    EST_CONV_NONE = 0,           // not ended (the maximizer goes on)
    EST_CONV_COEFS = 1,          // the coefficients met the tolerance
    EST_CONV_LL = 2,             // the log likelihood met ltolerance (or a zero objective,
                                 // or the step halvings ran out)
    EST_CONV_ITERATE = 3,        // the iteration limit was reached
    EST_CONV_QUESTIONABLE = 4    // reached through a loaded Hessian
};

// True when a fit ended without converging: the iteration limit or a
// questionable Hessian.
inline bool est_conv_failed(int code) {
    return code == EST_CONV_ITERATE || code == EST_CONV_QUESTIONABLE;
}

struct EstPredictHooks;

// One row of the table of kinds.
struct EstKindInfo {
    int kind;
    EstClass cls;
    // "VCE" holds the unscaled inverse cross products, which the residual
    // mean square of the saved linear fit turns into the variance.
    bool vce_scaled;
    // The outcome is coded 0 and 1 (zero against every other value).
    bool binary_outcome;
};

// What a kind does that is its own. The hooks live with the commands that
// fit the kind, above this table, so the table of hooks is defined by the
// program beside the command table (app/kind_hooks.cpp).
struct EstKindHooks {
    int kind;
    // What _predict does that is the kind's own; null for none.
    const EstPredictHooks* predict;
    // The kind's own checks of the marked sample before the collinearity
    // removal: 0, the Break code, a positive code, or -2 after a message.
    EstOutcomeCheck outcome_check;
    // What a replay does before the display that is the kind's own (the
    // notes of the fit's sample); null for nothing. 0 or a code.
    int (*replay)();
    // The kind's own test of a hypothesis other than an equation, reading
    // the rest of the command line itself; null when test's own serves.
    int (*test)();
};
// The hooks of a kind; every hook null for a kind without any.
const EstKindHooks& est_kind_hooks(int kind);

// The row of a kind; the row of EST_NONE for a code no row names.
const EstKindInfo& est_kind_info(int kind);
EstClass est_kind_class_of(int kind);
// The class of the current results (g_est_kind).
EstClass est_kind_class();
// True for results posted by `estimates post` or `matrix post`.
bool est_kind_posted(int kind);
// Classes whose results carry a variance that test and the correlation of
// the estimates read: every class but none and quantile regression.
bool est_class_testable(int cls);
// Linear regression, with or without a robust variance, and anova: the
// classes that keep the saved linear-regression record.
bool est_class_linear(int cls);

// The object in which a likelihood estimator saves its MlContext.
inline constexpr const char* EST_ML_RECORD = "probit";
