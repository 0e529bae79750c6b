// Analysis of variance: the steps of the anova command that its files share, and the term tests of test.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/dataset.h"
#include "estimation/est_anova_record.h"
#include "estimation/est_regress.h"
#include "matrix/num_rank.h"

// A design cell's key: the single-precision values of a term's variables,
// by their bits (-0 taken as 0); a continuous variable's value is the
// single-precision missing code, so that one cell collects every value.
constexpr float ANOVA_CONT_KEY = 1.7014118346046923e38f;   // 2^127
using AnovaCellKey = std::array<uint32_t, ANOVA_TERM_MAX_VARS>;
inline uint32_t anova_key_bits(float f) {
    if (f == 0.0f) f = 0.0f;
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
struct AnovaCellKeyHash {
    size_t operator()(const AnovaCellKey& k) const {
        uint64_t h = 1469598103934665603ull;
        for (uint32_t v : k) h = (h ^ v) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};

// The options of one run that are not saved with the model.
struct AnovaOptions {
    bool table = true;         // the analysis-of-variance table
    bool regress = false;      // the coefficient table
    bool detail = false;       // the table of levels
    int nrepeated = 0;         // repeated variables, 0 to 4
    int repeated[4] = {};      // their variable numbers
    int bse_term = -1;         // ordinal of the between-subjects error term
    int bseunit = -1;          // variable of the basic unit
    int grouping = -1;         // variable grouping the units
    bool weighted = false;     // weights were given
    bool fweights = false;     // and they are frequency weights
    int esample = 0;           // the e(sample) marker the design pass marks
};

// What the design pass hands on: for the repeated-measures analysis, the
// used observations in order and each one's weight after rescaling; for
// the fit, by term number, the value subtracted from each of the term's
// variables before the cross-products were summed (0 where none was).
struct AnovaSample {
    std::vector<int> obs;
    std::vector<double> weight;
    std::vector<std::vector<double>> shift;
};

// Parsing (anova_parse.cpp): fills ctx and opt from the command line, or
// loads the saved model on a replay. 0 or a return code.
int est_anova_parse(AnovaContext* ctx, AnovaOptions* opt, bool* replay);

// The design pass and the cells (anova_design.cpp). The cross-product
// array a is matsize by matsize with row stride matsize.
int est_anova_design(AnovaContext* ctx, const AnovaOptions& opt, double* a, AnovaSample* sample);
void est_anova_levels(AnovaContext* ctx);
// The position of the term made of exactly these variable slots (in any
// order) whose term number is below `before`; -1 when none.
int est_anova_factor_term(AnovaContext* ctx, std::vector<int> slots, int before);
// The position of the lowest-numbered term of factors only whose term
// number is below `before` (its cells sum to one in every observation);
// -1 when none. ANOVA_ANY_TERM takes any.
constexpr int ANOVA_ANY_TERM = 1 << 20;
int est_anova_unit_term(AnovaContext* ctx, int before);
void est_anova_permute(AnovaContext* ctx, double* a);
// The table of levels, with the dataset's names or those of "vn"; 1 when
// the output was interrupted.
int est_anova_detail(AnovaContext* ctx, bool saved_names);

// What the fit computed more closely than the saved variance and X'y give
// it: the coefficients (empty when it did not) and, with them, the
// explained sum b'X'y, summed in the terms about the covariates' shifts,
// where the raw sum cancels the shifts' products with the constant's
// coefficient.
struct AnovaFitSums {
    std::vector<double> b;
    double explained = 0;
    // The residuals' sum of squares from the data, where the sums do not
    // resolve it; negative otherwise.
    double rss = -1;
};

// Whether the sums resolve the residuals' sum of squares rss (y'y less the
// explained sum, at the coefficients b of the k x k cross-products A, row
// stride k, of n observations) to 1e-10 of itself.
bool est_anova_sums_resolve(const std::vector<double>& A, const double* b, int k, double syy, double n, double rss);
// The residuals' sum of squares of the fit by passes over its sample
// (e(sample), opt's weights), each refining b on the residuals (up to
// three, until a step changes the sum of squares by rounding only):
// b holds the coefficients of the k columns from f on in the terms the
// sums were formed in (each continuous variable less its shift, by term
// number, y less y_center), g their inverse (row stride ms); b is refined
// in place. *done is false (nothing changed) where the pass cannot place
// an observation. 0 or the Break code.
int est_anova_rss_refine(AnovaContext* ctx, const AnovaOptions& opt, const std::vector<std::vector<double>>& shift,
                         int f, int k, const double* g, int64_t ms, double* b, double* rss, bool* done);

// The design's terms as a pass over the sample reads them after the sums
// (anova_pass.cpp): each term's variables, the value subtracted from each
// (by term number, none where shift is empty), and the design column of
// the cell of each key.
struct AnovaPassTerm {
    std::vector<int> vars;
    std::vector<char> cont;
    std::vector<double> shift;
    bool valued = false;   // holds a continuous variable
    std::unordered_map<AnovaCellKey, int, AnovaCellKeyHash> column;
};
std::vector<AnovaPassTerm> est_anova_pass_terms(AnovaContext* ctx, const std::vector<std::vector<double>>& shift);
// The design column of the term's cell in observation i, its value there
// in *value; -1 when the observation's cell is not among the design's.
// Inline: the passes call it for every term of every observation.
inline int est_anova_pass_column(const AnovaPassTerm& r, int i, double* value) {
    AnovaCellKey key{};
    double v = 1;
    for (size_t q = 0; q < r.vars.size(); ++q) {
        const double x = dat_get_num(r.vars[q], i);
        if (r.cont[q]) {
            v *= x - r.shift[q];
            key[q] = anova_key_bits(ANOVA_CONT_KEY);
        } else {
            key[q] = anova_key_bits(static_cast<float>(x));
        }
    }
    const auto hit = r.column.find(key);
    if (hit == r.column.end()) return -1;
    *value = v;
    return hit->second;
}

// Whether observation i is in the fit's sample (opt's e(sample) marker):
// 0 outside it, 1 in it with *w its weight as given (1 without weights),
// -1 where the weight is missing.
int est_anova_pass_weight(const AnovaOptions& opt, int i, double* w);
// Observation i as a pass over the fit's sample reads it: 0 outside the
// sample; 1 with *w its weight as given, *y y less y_center, and each
// term's design column and value (col[t], val[t]); -1 where the weight is
// missing or a cell is not among the design's. Inline: the residual
// passes read every observation through it.
inline int est_anova_pass_row(const AnovaContext* ctx, const AnovaOptions& opt, const std::vector<AnovaPassTerm>& terms,
                              int i, double* w, double* y, int* col, double* val) {
    const int in = est_anova_pass_weight(opt, i, w);
    if (in <= 0) return in;
    *y = dat_get_num(ctx->depvar, i) - ctx->y_center;
    for (size_t t = 0; t < terms.size(); ++t) {
        val[t] = 1;
        col[t] = est_anova_pass_column(terms[t], i, &val[t]);
        if (col[t] < 0) return -1;
    }
    return 1;
}

// The design's columns behind the sums (anova_rank_data.cpp), for the rank
// decision to settle a column from the data: the decision's column c is the
// design's column c + 2, each continuous variable less its shift (by term
// number, none where shift is empty), over the fit's sample (opt's
// e(sample) marker and weights, scaled to the total the sums have). It
// also says whether a column takes one value over the sample.
class AnovaRankData : public NumRankData, public NumOneValue {
public:
    AnovaRankData(AnovaContext* ctx, const AnovaOptions& opt, const std::vector<std::vector<double>>& shift,
                  double total);
    ~AnovaRankData() override;
    AnovaRankData(const AnovaRankData&) = delete;
    AnovaRankData& operator=(const AnovaRankData&) = delete;
    // The decision's cross-products about the means (row stride ld), from
    // which a request on cells of factors is answered.
    void set_sums(const double* c, int ld) {
        sums_ = c;
        ld_ = static_cast<size_t>(ld);
    }
    int residual_moments(const int* use, const double* a, int nuse, const double* mean, double* sums) override;
    int one_value(int c, bool* one) override;

private:
    double sum_at(int i, int j) const { return sums_[static_cast<size_t>(i) * ld_ + static_cast<size_t>(j)]; }
    // Whether the combination asked about is one of cells of factors
    // (valued: the columns in use that hold a continuous variable).
    bool factor_combination(const int* use, const double* a, const std::vector<unsigned char>& valued) const;
    const AnovaOptions& opt_;
    std::vector<AnovaPassTerm> terms_;
    double total_;
    const double* sums_ = nullptr;
    size_t ld_ = 0;
};

// Where the kept columns (the constant, then the design's columns 2..l of
// a, about their means) are nearly collinear, the fit from sums held to
// twice a double's precision (anova_precise.cpp): a pass over the fit's
// sample reads the columns as the block was summed (each continuous
// variable less its shift, by term number; none where shift is empty), and
// the swept block of a (its inverse, matsize stride) is replaced by the
// refined inverse and its constant's row. block is the block before the
// sweep (row-major, the constant first), sum_y y's sum about y_center.
// f->kx stays 0 where the plain fit stands. 0 or the Break code.
struct RegPrecise;
int est_anova_precise(AnovaContext* ctx, const AnovaOptions& opt, const std::vector<std::vector<double>>& shift,
                      const std::vector<double>& block, double sum_y, double* a, RegPrecise* f);

// The fit and the saved results (anova_fit.cpp).
int est_anova_fit(AnovaContext* ctx, const AnovaOptions& opt, AnovaFitSums* sums);

// Term sets and their hypotheses (anova_hyp.cpp).
struct AnovaTermSet {
    std::vector<int> ends;       // one past each term's last slot
    std::vector<int> slots;      // as written, term after term
    std::vector<int> sorted;     // sorted within each term
    std::vector<int> ops;        // operator after each slot
    std::vector<int> uni;        // distinct slots of all terms, ascending
    int count() const { return static_cast<int>(ends.size()); }
    int distinct() const { return static_cast<int>(uni.size()); }
    // Appends a term; normalise() completes sorted and uni.
    void add(const std::vector<int>& term_slots, const std::vector<int>& term_ops);
    void normalise();
};
// The set made of the model term at a position.
void est_anova_term_set(AnovaContext* ctx, int pos, AnovaTermSet* set);
// Builds the hypothesis "H" of a set of terms (r x k, rows kept in h).
// 0, 908, 909 or 950.
int est_anova_term_hyp(AnovaContext* ctx, const AnovaTermSet& set, std::vector<double>* h, int* rows);
// The Wald sum of squares of the hypothesis rows h (r x k) with the
// residual mean square mse: SS, F and df (SS and F missing, df 0 when the
// hypothesis has no rank). 0, 908, 950 or 9801.
int est_anova_wald_ss(const std::vector<double>& h, int rows, double mse, double* ss, double* f, int* df);
int est_anova_partial_ss(AnovaContext* ctx, int pos, double mse, double* ss, double* f, int* df);
// The sum of squares and df of every term after the one at pos.
int est_anova_after_ss(AnovaContext* ctx, int pos, double* ss, int* df);
// The rank of a term's partial hypothesis.
int est_anova_term_df(AnovaContext* ctx, int pos, int* df);

// The table (anova_table.cpp): 0, 1 when interrupted, or an error code.
int est_anova_table(AnovaContext* ctx);
// Shared by the table and the term tests: the label lines of a term with
// lines broken before they reach width, and one row of numbers.
std::vector<std::string> est_anova_term_label(AnovaContext* ctx, int pos, int width);
int est_anova_table_row(const std::vector<std::string>& label, double ss, double f, int df, int df_den);
// The label lines of a row in the label column, each but the last ended
// with a new line: false when every line was empty and nothing was printed.
bool est_anova_label_cell(const std::vector<std::string>& label);
// A separator line for a label column of width w.
void est_anova_rule(int w);
// The term's SS, F and df by the kind of sums in effect; seq holds the
// running cumulative values of sequential sums.
struct AnovaSeqState {
    double cum_ss = 0;
    int cum_df = 0;
};
int est_anova_term_ss(AnovaContext* ctx, const RegressResults& r, int pos, double ms_res, AnovaSeqState* seq,
                      double* ss, double* f, int* df);

// Repeated measures (anova_repeated.cpp).
int est_anova_repeated(AnovaContext* ctx, const AnovaOptions& opt, const AnovaSample& sample);
int est_anova_repeated_output(AnovaContext* ctx, int w);

// Tests of terms after anova (anova_test.cpp), called by test.
struct AnovaTestRequest {
    bool symbolic = false;
    bool no_terms = false;
    AnovaTermSet test;
    AnovaTermSet error;
};
int est_anova_test_parse(AnovaContext* ctx, AnovaTestRequest* req);
int est_anova_test_terms(AnovaContext* ctx, const AnovaTestRequest& req);
// The three label lines of coefficient i for the symbolic display.
void est_anova_col_label(AnovaContext* ctx, int i, HeapObject* vn, std::string lines[3]);
// The label of coefficient i of the saved model, for the coefficient table
// (the model is read again at coefficient 0).
void est_anova_saved_label(int i, std::string lines[3]);
// test after anova: term tests, the symbolic form, or the accumulated
// constraints; called by the test command for every form but an equation.
int est_test_anova();

struct EstPredictHooks;
// What _predict does after anova: the design row of each observation from
// the saved model's cells.
extern const EstPredictHooks est_anova_predict;
