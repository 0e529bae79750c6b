// The _svy command: survey means, totals and ratios with their design-based and SRS variances.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "data/num_weights.h"
#include "data/sort.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "estimation/est_context.h"
#include "estimation/est_rbst.h"
#include "estimation/estimation_cmds.h"
#include "matrix/mat_family.h"
#include "matrix/mat_outputs.h"
#include "matrix/mat_name_parse.h"
#include "matrix/mat_store.h"

namespace {

// The estimate of a group of means whose weights sum to zero, or of a
// ratio whose denominator is zero: two units in the last place above the
// double nearest 1e99, a value no data give and programs test for.
const double SVY_SENTINEL = [] {
    // The bits are copied with memcpy because reading the integer through a double pointer would
    // break the aliasing rules. The exact value matters to programs that test for equality.
    const uint64_t bits = 0x547D42AEA2879F30ull;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}();

// Returned by all three passes when there is only one unit to compare, since the variance divides
// by the number of units less one.
constexpr int RC_ONE_PSU = 460;
constexpr int NAME_BUF = 9;          // a matrix or variable name
constexpr int TYPE_BUF = 20;         // type(): at most 19 characters
constexpr int TYPE_WORDS = 3;
constexpr int MAX_GROUPS = 3;        // parenthesised groups of the varlist
// Separators of the words of type(): the blank and every ASCII
// punctuation character except the period and the underscore.
constexpr const char* TYPE_SEPS = " !\"#$%&'()*+,-/:;<=>?@[\\]^`{|}~";

// A ratio takes two neighbouring slots, the numerator as SLOT_RATIO and then its SLOT_DENOM. The
// denominator's slot lives only until compact() drops it.
enum SlotKind : unsigned char { SLOT_MEAN, SLOT_TOTAL, SLOT_RATIO, SLOT_DENOM };

// The first and last position of a varlist range; empty when last < first.
struct Range {
    int first = 0;
    int last = -1;
    bool has(int j) const { return j >= first && j <= last; }
    int size() const { return last >= first ? last - first + 1 : 0; }
};

// The memory is not initialised, so callers must clear what they read before adding to it. Failure
// gives a null pointer rather than an exception, and a size of 0 is raised to 1.
std::unique_ptr<double[]> alloc_doubles(size_t n) {
    return std::unique_ptr<double[]>(new (std::nothrow) double[n > 0 ? n : 1]);
}

// One _svy command: its options, the design variables, the running totals
// and the work arrays of the estimates and their variances.
class SvyContext {
public:
    int run_command();

private:
    int read_options();
    int read_types(const char* text);
    int allocate();
    int compute();
    int sample();
    int strata_pass();
    int psu_pass();
    int obs_pass();
    int finish();
    int srs_finish();
    void post_r() const;

    // ---- per observation
    int slot(int j, int g) const { return j * nby_ + g - 1; }
    // Rows run from 1 to N_, and the value is an observation number. Data and weights are looked
    // up by that number, never by the row.
    int listed(int row) const { return dat_get_long(list_var_, row); }
    double weight(int i) const { return weight_var_ ? dat_get_num(weight_var_, i) : 1.0; }
    // Group 0 means that the observation belongs to the design but to none of the groups. Without
    // by() everything is in group 1.
    int group(int i) const { return by_var_ ? static_cast<int>(dat_get_num(by_var_, i)) : 1; }
    // With a single group sample() counts into n_subpop_ and n_sub_ and leaves W_g_ and n_g_ at
    // zero, so group weights and counts must be read through these two accessors.
    double group_w(int g) const { return nby_ == 1 ? n_subpop_ : W_g_[g - 1]; }
    double group_n(int g) const { return nby_ == 1 ? n_sub_ : n_g_[g - 1]; }
    double x(int j, int i) const { return dat_get_num(g_parsed.vars[j], i); }
    // Adds the observation's linearised values to z and, with vsrs, its
    // SRS sums.
    void add_linearised(int i, double* z);
    void centring(double* s) const;
    int check_fpc(int i, bool first) {
        return fpc_var_ ? est_svy_check_fpc(&fpc_, dat_get_num(fpc_var_, i), first) : 0;
    }
    int fpc_factor(int i, double units, double* factor) {
        return fpc_var_ ? est_svy_fpc_factor(&fpc_, dat_get_num(fpc_var_, i), units, factor) : 0;
    }
    // V_ holds two matrices at once: the lower triangle with its diagonal is the design-based one,
    // and the strict upper triangle holds the SRS products, whose diagonal is kept in srs_. Rows
    // are stride_ apart, not K_.
    double& v(int a, int b) { return V_[static_cast<size_t>(a) * stride_ + b]; }
    void scale_rowcol(int s, double f);
    void compact();
    void unscale_totals();
    int store_user(const std::string& name, double* a, int kind, int rows, int cols);

    // The user matrices written, moved onto their names once all are made.
    MatOutputs outs_;

    // ---- the context
    int list_var_ = 0, weight_var_ = 0;
    int strata_var_ = 0, psu_var_ = 0, fpc_var_ = 0, by_var_ = 0;
    int p_ = 0;                  // variables
    // K_ starts as variables times groups and shrinks in compact(). n_sub_ is counted only when
    // nby_ is 1.
    int K_ = 0, N_ = 0, n_sub_ = 0, nby_ = 1, n_strata_ = 0, n_psu_ = 0, errcode_ = 0;
    Range means_, totals_, ratios_;
    double n_pop_ = 0, n_subpop_ = 0;
    double estimate_ = 0, var_ = 0, var_srs_ = 0;
    // The weights are summed in units of the first nonzero one (n_pop_,
    // n_subpop_, W_g_, T_ and the variances too): totals and their
    // variances, and the sums of weights, are turned back by this factor.
    double wscale_ = 1;
    bool vsrs_ = false, srssubpop_ = false, weighted_ = false;
    std::string b_name_, v_name_, vsrs_name_, obs_name_, npop_name_;
    FpcState fpc_;
    // ---- work arrays
    int stride_ = 0;
    std::unique_ptr<double[]> V_buf_, vec_buf_;
    double* V_ = nullptr;
    double *T_ = nullptr, *z_ = nullptr, *s_ = nullptr, *srs_ = nullptr, *c_ = nullptr;
    double *n_g_ = nullptr, *W_g_ = nullptr;
    std::vector<unsigned char> kind_;   // per slot
    std::vector<int> slot_group_;       // per slot, 1..nby
};

// An absent option leaves 0, which the rest of the class reads as "no such variable". A failed
// lookup comes back negative and is returned as a positive code.
int var_option(const char* name, int minimum, int* out) {
    char text[NAME_BUF];
    syn_opt_text(name, minimum, text, sizeof text, 1);
    *out = 0;
    if (!*text) return 0;
    const int v = var_lookup(text, VAR_LOOKUP_FIND);
    if (v < 0) return -v;
    *out = v;
    return 0;
}

int check_name(const std::string& name) {
    return name.empty() ? 0 : mat_find_checked(name.c_str(), nullptr);
}

int SvyContext::read_options() {
    if (int rc = var_option("strata", 3, &strata_var_)) return rc;
    if (int rc = var_option("psu", 3, &psu_var_)) return rc;
    if (int rc = var_option("fpc", 3, &fpc_var_)) return rc;
    if (int rc = var_option("by", 2, &by_var_)) return rc;
    nby_ = syn_opt_int("nby", 3, 1);
    char types[TYPE_BUF];
    syn_opt_text("type", 1, types, sizeof types, TYPE_WORDS);
    char text[NAME_BUF];
    b_name_ = syn_opt_text("b", 1, text, sizeof text, 1);
    v_name_ = syn_opt_text("variance", 1, text, sizeof text, 1);
    vsrs_name_ = syn_opt_text("vsrs", 4, text, sizeof text, 1);
    if (nby_ > 1) {
        obs_name_ = syn_opt_text("obs", 3, text, sizeof text, 1);
        npop_name_ = syn_opt_text("npop", 4, text, sizeof text, 1);
    }
    if (by_var_ && !vsrs_name_.empty()) srssubpop_ = syn_opt_present("srssubpop", 3, 0) != 0;
    if (int rc = syn_opts_check()) return rc;

    // Several parenthesised groups need type() to tell them apart, by() needs at least one group,
    // and without by() the number of groups must be 1.
    if ((!*types && g_parsed.ngroups >= 2) || (by_var_ && nby_ < 1) || (!by_var_ && nby_ != 1))
        return err_report(ERR_SYNTAX);
    // A star asks for the SRS variance without a matrix to hold it; the value then shows up only
    // as r(Var_srs), when there is a single estimate. The name is cleared so that the star is not
    // checked or stored as a matrix name.
    if (vsrs_name_ == "*") {
        vsrs_ = true;
        vsrs_name_.clear();
    } else if (!vsrs_name_.empty()) {
        vsrs_ = true;
    }
    for (const std::string* n : {&b_name_, &v_name_, &vsrs_name_, &obs_name_, &npop_name_})
        if (int rc = check_name(*n)) return rc;
    p_ = g_parsed.nvars;
    means_ = Range{0, p_ - 1};
    if (*types) {
        // read_types() points the global tokenizer at the local buffer types, so its state is put
        // back before the return code is looked at, on failure as well.
        Tokenizer saved = g_tok;
        const int rc = read_types(types);
        g_tok = saved;
        if (rc) return rc;
    }
    return 0;
}

// The type() words: one per varlist range, m means, t totals, r ratios.
int SvyContext::read_types(const char* text) {
    const int groups = g_parsed.ngroups;
    if (groups > MAX_GROUPS) return err_report(ERR_SYNTAX);
    std::vector<Range> ranges;
    if (groups == 0) {
        ranges.push_back(Range{0, p_ - 1});
    } else {
        // Each range ends just before the next group starts, and the last one at the end of the
        // varlist. With 4 variables and groups starting at 0 and 2 the ranges are 0 to 1 and 2 to
        // 3.
        for (int k = 1; k <= groups; ++k)
            ranges.push_back(Range{g_parsed.groups[k - 1], k == groups ? p_ - 1 : g_parsed.groups[k] - 1});
    }
    // read_options() had set the means to the whole varlist; without this reset a type() with no
    // means would count those variables twice.
    means_ = Range{};
    tok_set_input(text);
    for (const Range& r : ranges) {
        const char* w = tok_next(TYPE_SEPS);
        switch (w[0]) {
        case 'm': means_ = r; break;
        case 't': totals_ = r; break;
        case 'r': ratios_ = r; break;
        default: return err_report(ERR_SYNTAX);
        }
    }
    // The sizes add up to p_ only if the ranges cover the varlist and no word was repeated: a
    // second "mean" overwrites the first range and leaves the sum short. Ratios come in pairs, so
    // their range must be even.
    if (means_.size() + totals_.size() + ratios_.size() != p_ || ratios_.size() % 2 != 0)
        return err_report(ERR_SYNTAX);
    return 0;
}

// There is one slot per variable and group, so 2 variables over 3 groups give K_ = 6. Needs p_,
// nby_ and the ranges from read_options().
int SvyContext::allocate() {
    stride_ = mat_matsize();
    K_ = p_ * nby_;
    if (nby_ > stride_ || K_ > stride_) return err_report(ERR_MATSIZE);
    const size_t m = static_cast<size_t>(stride_);
    V_buf_ = alloc_doubles(m * m);
    vec_buf_ = alloc_doubles(7 * m);
    if (!V_buf_ || !vec_buf_) return ERR_WORK_ALLOC;
    V_ = V_buf_.get();
    double* p = vec_buf_.get();
    // The seven vectors are slices of one block, each stride_ long, which is why nby_ as well as
    // K_ has to fit within stride_.
    for (double** q : {&T_, &z_, &s_, &srs_, &c_, &n_g_, &W_g_}) {
        *q = p;
        p += m;
    }
    kind_.assign(K_, SLOT_MEAN);
    slot_group_.assign(K_, 1);
    for (int j = 0; j < p_; ++j)
        for (int g = 1; g <= nby_; ++g) {
            const int s = slot(j, g);
            slot_group_[s] = g;
            // Position within the ratio range decides the role: for ratios at 2 to 5, variables 2
            // and 4 are numerators and 3 and 5 their denominators.
            if (totals_.has(j)) kind_[s] = SLOT_TOTAL;
            else if (ratios_.has(j)) kind_[s] = (j - ratios_.first) % 2 ? SLOT_DENOM : SLOT_RATIO;
        }
    return 0;
}

// The sample, the totals T and the group counts and weights.
int SvyContext::sample() {
    std::fill(T_, T_ + K_, 0.0);
    std::fill(n_g_, n_g_ + nby_, 0.0);
    std::fill(W_g_, W_g_ + nby_, 0.0);
    const bool iweights = g_parsed.wkind == WGT_IWEIGHT;
    NumWeightUnit unit;
    for (int i = g_parsed.first; i <= g_parsed.last; ++i) {
        if (int b = sys_poll_step()) return b;
        if (!exp_eval_if(i)) continue;
        double w = 1;
        if (weighted_) {
            w = exp_eval_num(&g_exp_eq, i);
            if (w < 0 && !iweights) return err_report(ERR_NEGATIVE_WEIGHTS);
            if (is_missing(w)) continue;
        }
        bool keep = true;
        for (int var : {strata_var_, psu_var_, fpc_var_})
            if (var && !est_rbst_nomiss(var, i)) keep = false;
        if (!keep) continue;
        int g = 1;
        if (by_var_) {
            const double b = dat_get_num(by_var_, i);
            if (is_missing(b)) continue;
            // Group 0 is accepted here; a negative, fractional or too large group stops the
            // command instead of dropping the observation.
            if (b < 0 || b != std::floor(b) || b > nby_) return err_report(ERR_SYNTAX);
            g = static_cast<int>(b);
        }
        for (int j = 0; j < p_ && keep; ++j)
            if (is_missing(x(j, i))) keep = false;
        if (!keep) continue;
        // Taken only after every exclusion, so that a dropped observation cannot set the unit in
        // which the weights are summed.
        if (weighted_) w = unit(w);
        // Observations of group 0 skip the totals but are still listed and counted in N_ and
        // n_pop_, because their PSUs and strata belong to the design.
        if (g != 0) {
            for (int j = 0; j < p_; ++j) T_[slot(j, g)] += w * x(j, i);
            if (nby_ == 1) {
                ++n_sub_;
                n_subpop_ += w;
            } else {
                n_g_[g - 1] += 1;
                W_g_[g - 1] += w;
            }
        }
        // N_ is raised first, so the list starts at row 1. The weight is stored under the
        // observation number i instead, which keeps it valid when the list is sorted.
        dat_set_long(list_var_, ++N_, i);
        if (weighted_) {
            n_pop_ += w;
            dat_put_num(weight_var_, i, w);
        }
    }
    if (!weighted_) n_pop_ = N_;
    wscale_ = unit.scale();
    return 0;
}

// Adds w times the linearised value, left undivided, to z. T_ and the group weights must be final,
// so it runs only after sample(). Means and ratios are carried too large by the square of their
// denominator, which finish() divides out.
void SvyContext::add_linearised(int i, double* z) {
    const int g = group(i);
    const double w = weight(i);
    if (g == 0) {
        // Outside every group: only the SRS sums of totals, centred.
        if (vsrs_ && totals_.size() && !srssubpop_) {
            // Such an observation counts as x = 0 for every total, so its deviation is -T. Passing
            // +T gives the same products, since all other entries are zero and the sign cancels.
            centring(c_);
            est_rbst_accum_outer(V_, srs_, c_, K_, w);
        }
        return;
    }
    // With one group the loop below sets every slot of c_ itself. With more, slots of other groups
    // would keep the values of the previous observation.
    if (vsrs_ && nby_ > 1) std::fill(c_, c_ + K_, 0.0);
    const double W = group_w(g);
    for (int j = 0; j < p_; ++j) {
        const int s = slot(j, g);
        const double xj = x(j, i);
        switch (kind_[s]) {
        case SLOT_MEAN: {
            // This is (x - mean) / W multiplied by W squared. For values 1 and 3 of weight 1, W is
            // 2 and T is 4, giving -2 and 2; dividing by 4 yields -0.5 and 0.5.
            const double c = W * xj - T_[s];
            z[s] += w * c;
            c_[s] = c;
            break;
        }
        case SLOT_TOTAL: {
            z[s] += w * xj;
            if (!vsrs_) break;
            // The deviation of a total is taken over the whole population, or over the group alone
            // with srssubpop. In the first case the observation is a zero for the other groups,
            // whose deviations are therefore -T.
            c_[s] = (srssubpop_ ? W : n_pop_) * xj - T_[s];
            if (!srssubpop_)
                for (int h = 1; h <= nby_; ++h)
                    if (h != g) c_[slot(j, h)] = -T_[slot(j, h)];
            break;
        }
        case SLOT_RATIO: {
            const int d = slot(j + 1, g);
            // This is (x - R*y) / D times D squared, where D is the denominator's total and R the
            // ratio. The denominator's own slot gets nothing in z and 0 in c_, as it is no
            // estimate.
            const double c = T_[d] * xj - T_[s] * x(j + 1, i);
            z[s] += w * c;
            c_[s] = c;
            c_[d] = 0;
            break;
        }
        default:
            break;
        }
    }
    if (vsrs_) est_rbst_accum_outer(V_, srs_, c_, K_, w);
}

// Only totals need centring: over the whole sample the weighted deviations of means and ratios
// already sum to zero.
void SvyContext::centring(double* s) const {
    for (int a = 0; a < K_; ++a) s[a] = kind_[a] == SLOT_TOTAL ? T_[a] : 0.0;
}

// Relies on the list being sorted by stratum and then PSU. Each stratum is walked twice: first for
// its sum s_ and its number of PSUs, then for the deviation of each PSU from the stratum's mean.
int SvyContext::strata_pass() {
    int strata = 0, psus = 0;
    for (int a = 1; a <= N_;) {
        int b = a;
        while (b < N_ && est_svy_same_group(strata_var_, listed(b), listed(b + 1))) ++b;
        ++strata;
        std::fill(s_, s_ + K_, 0.0);
        int n_h = 0;
        const bool saved_vsrs = vsrs_;
        // Without this the first walk would add each observation's SRS products a second time. The
        // flag must be restored on every way out of the walk.
        vsrs_ = false;   // the SRS sums are formed in the second walk only
        for (int row = a; row <= b; ++row) {
            if (int bk = sys_poll_step()) {
                vsrs_ = saved_vsrs;
                return bk;
            }
            const int i = listed(row);
            // Without a PSU variable each observation is its own PSU.
            if (row == a || !psu_var_ || !est_svy_same_group(psu_var_, listed(row - 1), i)) ++n_h;
            if (int rc = check_fpc(i, row == a)) {
                vsrs_ = saved_vsrs;
                return rc;
            }
            add_linearised(i, s_);
        }
        vsrs_ = saved_vsrs;
        if (n_h <= 1) {
            out_styled(STYLE_ERROR, "stratum with only one PSU detected\n");
            return RC_ONE_PSU;
        }
        // The deviations below are n_h times too large, so this amounts to n_h / (n_h - 1) times
        // their sum of squares. PSU sums 3 and 5 give s_ = 8, deviations -2 and 2, and 8 / 2 = 4.
        // The product is formed in double so that it cannot overflow an int.
        double f = 1.0 / (static_cast<double>(n_h) * (n_h - 1));
        if (int rc = fpc_factor(listed(a), n_h, &f)) return rc;
        psus += n_h;
        for (int row = a; row <= b; ++row) {
            if (int bk = sys_poll_step()) return bk;
            const int i = listed(row);
            if (row == a || !psu_var_ || !est_svy_same_group(psu_var_, listed(row - 1), i))
                std::fill(z_, z_ + K_, 0.0);
            add_linearised(i, z_);
            if (row == b || !psu_var_ || !est_svy_same_group(psu_var_, i, listed(row + 1))) {
                for (int j = 0; j < K_; ++j) z_[j] = n_h * z_[j] - s_[j];
                est_rbst_accum_dev(V_, z_, K_, f);
            }
        }
        a = b + 1;
    }
    n_strata_ = strata;
    n_psu_ = psus;
    return 0;
}

// The whole sample acts as one stratum, with the list sorted by PSU. Totals need the number of
// PSUs before the main walk, hence a counting walk first; without totals that walk is skipped.
int SvyContext::psu_pass() {
    double mult = 1;
    if (totals_.size()) {
        int G = 0;
        for (int row = 1; row <= N_; ++row) {
            if (int bk = sys_poll_step()) return bk;
            if (row == 1 || !est_svy_same_group(psu_var_, listed(row - 1), listed(row))) ++G;
        }
        mult = G;
    }
    centring(s_);
    int G = 0;
    for (int row = 1; row <= N_; ++row) {
        if (int bk = sys_poll_step()) return bk;
        const int i = listed(row);
        if (row == 1 || !est_svy_same_group(psu_var_, listed(row - 1), i)) std::fill(z_, z_ + K_, 0.0);
        if (int rc = check_fpc(i, row == 1)) return rc;
        add_linearised(i, z_);
        if (row == N_ || !est_svy_same_group(psu_var_, i, listed(row + 1))) {
            for (int j = 0; j < K_; ++j) z_[j] = mult * z_[j] - s_[j];
            est_rbst_accum_dev(V_, z_, K_, 1.0);
            ++G;
        }
    }
    if (G <= 1) {
        out_styled(STYLE_ERROR, "only one PSU detected\n");
        return RC_ONE_PSU;
    }
    const double g = G;
    // Both forms give the same variance: with totals every z_ was multiplied by G, so G squared is
    // divided out. For 4 PSUs, 16 times 1/12 equals 4/3.
    double factor = totals_.size() ? 1.0 / (g * (g - 1)) : g / (g - 1);
    if (int rc = fpc_factor(listed(1), g, &factor)) return rc;
    est_rbst_scale_lower(V_, K_, factor);
    n_strata_ = 1;
    n_psu_ = G;
    return 0;
}

// Neither strata nor PSUs were given, so each observation is a unit of its own and the list needs
// no sorting. The number of units is N_, known beforehand.
int SvyContext::obs_pass() {
    if (N_ <= 1) {
        out_styled(STYLE_ERROR, "only one observation detected\n");
        return RC_ONE_PSU;
    }
    // Held as a double because n * (n - 1) passes the range of a 32-bit int from about 46,000
    // observations on.
    const double n = N_;
    double factor = 1.0 / (n * (n - 1));
    centring(s_);
    for (int row = 1; row <= N_; ++row) {
        if (int bk = sys_poll_step()) return bk;
        const int i = listed(row);
        std::fill(z_, z_ + K_, 0.0);
        if (int rc = check_fpc(i, row == 1)) return rc;
        add_linearised(i, z_);
        for (int j = 0; j < K_; ++j) z_[j] = n * z_[j] - s_[j];
        est_rbst_accum_dev(V_, z_, K_, 1.0);
    }
    if (int rc = fpc_factor(listed(1), n, &factor)) return rc;
    est_rbst_scale_lower(V_, K_, factor);
    n_strata_ = 1;
    n_psu_ = N_;
    return 0;
}

// Multiplies slot s's row and column of the design sums by f (the
// diagonal thus by f squared)
// and, with vsrs, its SRS row, column and diagonal too.
void SvyContext::scale_rowcol(int s, double f) {
    for (int b = 0; b < K_; ++b) {
        if (b == s) continue;
        // For b < s the lower-triangle element is v(s, b), for b > s it is v(b, s). The mirrored
        // elements are SRS products and are scaled only when those were formed.
        if (b < s || vsrs_) v(s, b) *= f;
        if (b > s || vsrs_) v(b, s) *= f;
    }
    v(s, s) *= f * f;
    if (vsrs_) srs_[s] *= f * f;
}

// Totals from the units of the weights to the weights themselves: their
// estimates by the weights' scale, each variance element by it once per
// total it pairs (lower triangle).
void SvyContext::unscale_totals() {
    // Means and ratios do not depend on the unit of the weights. With a scale of 50, the
    // covariance of a total with a mean grows 50 times and the variance of a total 2500 times. T_
    // is not touched here, because this runs once for each of the two matrices.
    if (wscale_ == 1) return;
    for (int a = 0; a < K_; ++a)
        for (int b = 0; b <= a; ++b) {
            if (kind_[a] == SLOT_TOTAL) v(a, b) *= wscale_;
            if (kind_[b] == SLOT_TOTAL) v(a, b) *= wscale_;
        }
}

// Removes the denominators' slots from T, V, the SRS diagonal and the
// slot tables.
void SvyContext::compact() {
    // Must follow the division of the ratios by their denominators. One variable pair in one group
    // goes from K_ = 2 to 1.
    std::vector<int> keep;
    for (int a = 0; a < K_; ++a)
        if (kind_[a] != SLOT_DENOM) keep.push_back(a);
    const int k = static_cast<int>(keep.size());
    // keep is ascending and keep[a] >= a, so copying forward in place never overwrites an element
    // still to be read. The full square is moved, which carries the SRS triangle along.
    for (int a = 0; a < k; ++a) {
        T_[a] = T_[keep[a]];
        srs_[a] = srs_[keep[a]];
        kind_[a] = kind_[keep[a]];
        slot_group_[a] = slot_group_[keep[a]];
        for (int b = 0; b < k; ++b) v(a, b) = v(keep[a], keep[b]);
    }
    K_ = k;
    kind_.resize(k);
    slot_group_.resize(k);
}

// Writes under a staged name; nothing reaches the user's name before finish() commits. A symmetric
// matrix is read from V_ with its stride, a row vector is packed.
int SvyContext::store_user(const std::string& name, double* a, int kind, int rows, int cols) {
    MatTypeGuard type;
    int rc = 0;
    const char* staged = outs_.stage(name.c_str(), false, &rc);
    char internal[MAT_INTERNAL_BUF];
    mat_internal_name(internal, staged, 'm');
    rc = mat_store_named(internal, kind, a, kind == MAT_SYM ? stride_ : cols, rows, cols,
                                   mat_default_stripe('r', rows), mat_default_stripe('c', cols));
    type.restore();
    // When the heap is reported full while a Break is pending, the Break code is returned instead.
    if (rc == ERR_HEAP_FULL) return g_interp.break_flag ? 1 : ERR_HEAP_FULL;
    return rc;
}

// Turns the sums into estimates and variances. The order matters: divide, drop denominators,
// restore the units of totals, store the design-based matrix, and only then let srs_finish()
// overwrite it.
int SvyContext::finish() {
    errcode_ = 0;
    for (int g = 1; g <= nby_; ++g) {
        const double W = group_w(g);
        // An empty group gets the sentinel as its estimate and zero variances instead of a
        // division by zero. errcode_ keeps the last such condition met, and the command still
        // succeeds.
        const double scale = W == 0 ? 0 : 1 / (W * W);
        if (W == 0) errcode_ = 3;
        for (int j = means_.first; j <= means_.last; ++j) {
            const int s = slot(j, g);
            T_[s] = W == 0 ? SVY_SENTINEL : T_[s] / W;
            scale_rowcol(s, scale);
        }
        for (int j = ratios_.first; j + 1 <= ratios_.last; j += 2) {
            const int s = slot(j, g);
            // The denominator's total is still undivided here, since the means loop does not touch
            // ratio slots.
            const double D = T_[slot(j + 1, g)];
            if (D == 0) errcode_ = 4;
            T_[s] = D == 0 ? SVY_SENTINEL : T_[s] / D;
            scale_rowcol(s, D == 0 ? 0 : 1 / (D * D));
        }
    }
    if (ratios_.size()) compact();
    unscale_totals();
    for (int a = 0; a < K_; ++a)
        if (kind_[a] == SLOT_TOTAL) T_[a] *= wscale_;
    // Tested after compact(), so a single ratio counts as one estimate.
    if (K_ == 1) {
        estimate_ = T_[0];
        var_ = v(0, 0);
    }
    if (!v_name_.empty()) {
        // the lower triangle is what a symmetric store reads
        if (int rc = store_user(v_name_, V_, MAT_SYM, K_, K_)) return rc;
    }
    if (vsrs_)
        if (int rc = srs_finish()) return rc;
    std::vector<double> row(K_);
    if (!b_name_.empty()) {
        std::copy(T_, T_ + K_, row.begin());
        if (int rc = store_user(b_name_, row.data(), MAT_FULL, 1, K_)) return rc;
    }
    if (!obs_name_.empty()) {
        // Counts and weights belong to groups, but the vectors have one column per estimate, so a
        // group's value is repeated for each variable.
        for (int a = 0; a < K_; ++a) row[a] = group_n(slot_group_[a]);
        if (int rc = store_user(obs_name_, row.data(), MAT_FULL, 1, K_)) return rc;
    }
    if (!npop_name_.empty()) {
        for (int a = 0; a < K_; ++a) row[a] = group_w(slot_group_[a]) * wscale_;
        if (int rc = store_user(npop_name_, row.data(), MAT_FULL, 1, K_)) return rc;
    }
    // A Break pending now stops the command with none of them written.
    if (int b = mat_break_code()) return b;
    return outs_.commit();
}

int SvyContext::srs_finish() {
    // V becomes the SRS matrix; the design-based one was stored before.
    for (int a = 0; a < K_; ++a) {
        // Moves the SRS products from the upper triangle and srs_ into the lower one, where
        // scaling and storing expect a matrix.
        v(a, a) = srs_[a];
        for (int b = 0; b < a; ++b) v(a, b) = v(b, a);
    }
    for (int g = 1; g <= nby_; ++g) {
        // Totals were accumulated as Wp * x - T, so one factor 1/Wp is due for each total in a
        // pair. The two loops below both include the diagonal, which therefore gets it twice.
        const double Wp = srssubpop_ ? group_w(g) : n_pop_;
        const double u = Wp == 0 ? 0 : 1 / Wp;
        for (int a = 0; a < K_; ++a) {
            if (kind_[a] != SLOT_TOTAL || slot_group_[a] != g) continue;
            for (int b = 0; b <= a; ++b) v(a, b) *= u;
            for (int b = a; b < K_; ++b) v(b, a) *= u;
        }
    }
    if (srssubpop_) {
        for (int g = 1; g <= nby_; ++g) {
            const double n = group_n(g), W = group_w(g);
            // A group with at most one observation gets variance 0. Pairs from different groups
            // are left alone, as their products are zero under srssubpop.
            double q = n <= 1 ? 0 : W / (n - 1);
            if (fpc_var_ && q != 0) q = W == 0 ? 0 : q * (1 - n / (W * wscale_));
            for (int a = 0; a < K_; ++a)
                for (int b = 0; b <= a; ++b)
                    if (slot_group_[a] == g && slot_group_[b] == g) v(a, b) *= q;
        }
    } else {
        const double n = N_;
        // For values 1 and 3 of weight 1 the total's squared deviations sum to 2 and q is 2 / 1,
        // giving a variance of 4.
        double q = n <= 1 ? 0 : n_pop_ / (n - 1);
        // The sampling fraction compares a count with a population, so the weights go back to
        // their own units: 100 observations standing for 1000 leave a factor of 0.9.
        if (fpc_var_ && q != 0) q = n_pop_ == 0 ? 0 : q * (1 - n / (n_pop_ * wscale_));
        est_rbst_scale_lower(V_, K_, q);
    }
    // V_ now holds a different matrix, still in weight units, so this does not repeat the call in
    // finish().
    unscale_totals();
    if (K_ == 1) var_srs_ = v(0, 0);
    if (!vsrs_name_.empty()) return store_user(vsrs_name_, V_, MAT_SYM, K_, K_);
    return 0;
}

// Each value goes out under its name and under a fixed number. With several groups the group sizes
// are available only through the obs() and npop() matrices.
void SvyContext::post_r() const {
    auto post = [](const char* name, double value, int number) {
        res_post_r_scalar(name, value);
        g_result[number] = value;
    };
    post("N", N_, 1);
    if (N_ == 0) return;
    post("N_strata", n_strata_, 2);
    post("N_psu", n_psu_, 3);
    post("N_pop", n_pop_ * wscale_, 4);
    if (by_var_) {
        post("N_by", nby_, 5);
        if (nby_ == 1) {
            post("N_sub", n_sub_, 6);
            post("N_subpop", n_subpop_ * wscale_, 7);
        }
    }
    if (K_ == 1) {
        post("estimate", estimate_, 8);
        post("Var", var_, 9);
        if (vsrs_) post("Var_srs", var_srs_, 10);
    }
    post("errcode", errcode_, 11);
}

// sample() must come first, because it fills the list that is sorted and walked afterwards.
int SvyContext::compute() {
    list_var_ = var_add_scratch(ST_LONG, 1);
    if (list_var_ < 0) return -list_var_;
    // Without weights weight_var_ stays 0, which makes weight() return 1.
    if (weighted_) {
        weight_var_ = var_add_scratch(ST_DOUBLE, 1);
        if (weight_var_ < 0) return -weight_var_;
    }
    if (int rc = sample()) return rc;
    if (N_ == 0) return err_report(ERR_NO_OBS_NOTE);
    // The passes detect a new stratum or PSU by comparing neighbouring rows, so equal ones must be
    // adjacent. Only the list is reordered, and keys always ends with a zero.
    if (strata_var_ || psu_var_) {
        int keys[3] = {0, 0, 0}, n = 0;
        if (strata_var_) keys[n++] = strata_var_;
        if (psu_var_) keys[n++] = psu_var_;
        if (int b = dat_sort_index_by_varlist(keys, list_var_, 1, N_, 1)) return b;
    }
    // Only the K_ by K_ corner is cleared, as nothing beyond it is used.
    for (int a = 0; a < K_; ++a) std::fill(V_ + static_cast<size_t>(a) * stride_, V_ + static_cast<size_t>(a) * stride_ + K_, 0.0);
    std::fill(srs_, srs_ + K_, 0.0);
    std::fill(c_, c_ + K_, 0.0);
    // Strata take precedence, since strata_pass() deals with a PSU variable itself.
    int rc = strata_var_ ? strata_pass() : psu_var_ ? psu_pass() : obs_pass();
    if (rc) return rc;
    return finish();
}

int SvyContext::run_command() {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = WGT_PWEIGHT | WGT_IWEIGHT;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    if (int rc = read_options()) return rc;
    syn_weight_default(WGT_PWEIGHT);
    weighted_ = g_parsed.weight_given != 0;
    if (int rc = allocate()) return rc;
    if (int rc = compute()) return rc;
    // r() is replaced only by a command that ends well.
    res_clear_r_result();
    post_r();
    return 0;
}

}  // namespace

// A new context for each call starts all counts and sums from their initial values and frees the
// work arrays on return.
int cmd__svy(int) {
    SvyContext c;
    return c.run_command();
}
