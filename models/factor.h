// Factor analysis: the saved results record, the work arrays of a fit and the steps the factor, score and rotate commands share.
#pragma once
#include <cstdint>
#include <memory>

struct MlContext;
struct NumOneValue;

// Methods of a fit, in the record's own numbering.
enum FactorMethod : int32_t {
    FACTOR_PC = 0,    // principal components
    FACTOR_PCF = 1,   // principal component factors
    FACTOR_PF = 2,    // principal factors
    FACTOR_ML = 3,    // maximum-likelihood factors
    FACTOR_IPF = 4    // iterated principal factors
};
enum FactorRotation : int32_t { FACTOR_ROT_NONE = 0, FACTOR_ROT_VARIMAX = 1, FACTOR_ROT_PROMAX = 2 };

// The payload of the results object "factor" (kind 5, value word n_vars),
// written and read whole. The score fields hold only within one score
// command. The 4 bytes at offset 36 once referred to the eigenvalue work
// array of the running command; they are kept so that the layout stays the
// same, and never read.
struct FactorResults {
    double mineigen;          // smallest eigenvalue that keeps a factor
    double rot_ltol;          // rotate: relative criterion tolerance
    double work;              // ML: smallest objective of the run; rotate: promax power
    double ll_0;              // ML: log likelihood without factors, N ln(det R) / 2
    int32_t n_obs;            // sum of weights, truncated
    int32_t unused;
    int32_t n_vars;           // variables analysed
    int32_t n_factors;        // factors (components) retained
    int32_t n_rotated;        // factors last rotated
    int32_t method;           // FactorMethod
    int32_t rotation;         // FactorRotation
    int32_t bartlett;         // score: Bartlett scoring
    int32_t n_scores;         // score: scores computed
    int32_t use_rotated;      // score: scores of the rotated factors
    int32_t eval_count;       // ML: evaluations in the run
    int32_t protect;          // protect(#); -1 for random
    unsigned char covariance;        // pc on the covariance matrix
    unsigned char weights_analytic;
    unsigned char format;            // means table in the variables' formats
    unsigned char constant;          // data centred
    unsigned char means;             // print the means table
    unsigned char co_inverted;       // "Co" holds the inverse correlation matrix
    unsigned char rotated;           // the last rotate succeeded
    unsigned char create_vars;       // score: new variables named
    unsigned char at_bound;          // ML: a uniqueness lay at its bound
    unsigned char rot_trace;
    unsigned char factors_free;      // factors() not given
    unsigned char horst;
    unsigned char reserved[12];
};
static_assert(sizeof(FactorResults) == 104, "the factor record keeps its layout");

// Names of the objects of factor results (kind-5 objects of the current
// results; all but "factor", "Nam" and "facml" are matrices).
inline constexpr const char* FACTOR_OBJ = "factor";
inline constexpr const char* FACTOR_NAMES = "Nam";
inline constexpr const char* FACTOR_ML_CONTEXT = "facml";
constexpr int FACTOR_NAME_SIZE = 9;

// The default smallest eigenvalue that keeps a factor; pcf keeps
// components with eigenvalues above 1.
constexpr double FACTOR_MINEIGEN = 5e-6;

// Reads the saved record; 301 (through the last-estimates message) when the
// current results are not factor results.
int est_factor_read(FactorResults* r);
// Writes the record back whole (the object keeps its size); 950 when the
// record cannot be stored.
int est_factor_write(const FactorResults& r);

// The arrays of one fit: a (matsize x matsize, the analysed matrix, then
// eigenvectors or loadings), ev (eigenvalues, standard deviations during
// the input), ev2 (ML variances), psi (uniquenesses), and the names of the
// analysed variables in 9-byte slots.
struct FactorWork {
    int ms = 0;
    std::unique_ptr<double[]> a, ev, ev2, psi;
    std::unique_ptr<char[]> names;
    double* row(int i) { return a.get() + static_cast<long>(i) * ms; }
    // 0, or 9801 when an array cannot be allocated.
    int allocate(int matsize);
};

// ---- input and the eigen methods (factor_input.cpp, factor_fit.cpp)

// Builds the analysed matrix from the command's variables: moments, the
// correlation (or covariance) matrix, zero-variance drops, "Mean", "SD",
// "Co", "Nam" and, for the factor methods, the starting uniquenesses
// ("Psi", "Psibest") with communalities on the diagonal of a. 0, 2000, a
// code of the accumulation, or 950.
int est_factor_input(FactorResults* r, FactorWork* w, int* n);
// The matrix after its moments: steps from the moment matrix (index 0 the
// constant) to the analysed n x n matrix; split from est_factor_input so
// that it can run on a moment matrix made elsewhere. values says whether
// variable c (vars[c], 0-based) takes one value over the sample, for the
// variables whose spread beside their mean the sums cannot tell from
// rounding.
int est_factor_from_moments(FactorResults* r, FactorWork* w, const int* vars, int p, int* n, NumOneValue* values);
// Removes row and column k from the block 0..m of the matsize-strided
// array; returns m - 1.
int mat_drop_rowcol(double* a, int ms, int k, int m);
// The fit after the input: the eigen methods or ML, then the tables and
// the saved results. 0 or a return code.
int est_factor_fit(FactorResults* r, MlContext* ctx, FactorWork* w, int requested);
// Saves "Nam" from the names of the work; 950 when it does not fit.
int est_factor_store_names(const FactorWork& w, int n);

// ---- maximum likelihood (factor_ml.cpp)

// Fits the ML uniquenesses from "Psibest" and leaves "Ld", "Ev", "Psi";
// m is the requested number of factors on entry and the number fitted on
// return. 0 or a return code.
int est_factor_ml(FactorResults* r, MlContext* ctx, FactorWork* w, int* m);
// The MlEvaluator of the uniquenesses (ctx->extension is the record).
int est_factor_ml_eval(MlContext* ctx, const double* b, double* objective, double* g, double* H,
                       int want_derivs);
// ln det of "Co", by the product of its eigenvalues, into *logdet. 0 or an
// error code.
int est_factor_log_det(FactorWork* w, int n, double* logdet);

// ---- output (factor_output.cpp)

// The eigenvalue table of "Ev", posting r(lambda#); the Break code or 0.
int est_factor_eigen_table(const FactorResults& r);
// The two likelihood-ratio tests of an ML fit with log likelihood ll,
// posting their r() results.
int est_factor_ml_tests(const FactorResults& r, double ll);
// Loadings in panels of six: mode 0 "Ld", 1 "L" (rotated), 2 "B" (scoring
// coefficients). The Break code, 950 without "Nam", or 0.
int est_factor_loadings(const FactorResults& r, int mode);
// "number of factors adjusted to " and m; the caller ends the line.
void est_factor_note_adjusted(int m);
// "convergence not achieved" in the error style, on a line of its own; the
// fit goes on to its tables and results.
void est_factor_note_not_converged();
