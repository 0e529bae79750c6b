// Analysis of variance: the pass that finds the design cells and accumulates their cross-products, level numbers and column order.
//
// No design matrix is formed: an observation falls in one cell of each term,
// so it touches only the columns of those cells, and a pass costs about the
// number of observations times the square of the number of terms.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "data/variables.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "data/num_sums.h"
#include "estimation/est_moments.h"
#include "estimation/est_sample.h"
#include "matrix/mat_store.h"
#include "matrix/num_finite.h"
#include "stats/anova.h"

namespace {

// One term as the pass sees it.
struct PassTerm {
    std::unordered_map<AnovaCellKey, int, AnovaCellKeyHash> index;   // cell of a key
    int pos = 0;
    int number = 0;              // the term's number
    int n = 0;
    std::vector<int> vars;       // variable numbers
    std::vector<int> slots;      // their slots in the model
    std::vector<bool> cont;      // continuous
    std::vector<double> first;   // the double value that created each cell, per variable
    std::vector<double> shift;   // subtracted from each continuous variable's value
    std::vector<bool> centred;   // whether the variable is summed about its centre
};

class Design {
public:
    Design(AnovaContext* ctx, const AnovaOptions& opt, double* a)
        : ctx_(ctx), opt_(opt), a_(a), ms_(mat_matsize()) {}

    int run(AnovaSample* sample);

private:
    double& at(int i, int j) { return a_[static_cast<int64_t>(i) * ms_ + j]; }
    // Whether observation i is used; its centred y and raw weight. The
    // first pass to reach an observation judges it (if-condition, missing
    // values, weight) and marks it; later passes read that mark and weight,
    // so an if-condition or weight drawn at random is drawn once.
    int obs_ok(int i, double* y, double* w, bool* ok);
    int cell_column(PassTerm& t, int i, int* column, double* value);
    int add_cell(PassTerm& t, const float* key, const double* raw, int* column);
    int list_end() const;
    bool held(const std::vector<int>& rest, int number) const;
    std::vector<bool> shiftable() const;
    bool reduced_alike(const AnovaTermRef& r, const std::vector<bool>& on,
                       const std::vector<std::vector<bool>>& masks) const;
    std::vector<std::vector<bool>> shifted_occurrences(const std::vector<bool>& on, int i) const;
    int start_centres();
    int accumulate(double mean_w, AnovaSample* sample);
    void set_shifts();
    void fold_block();
    // The observations of a block of the sums, as regress's moments take
    // them for as many variables as the model has terms (and y).
    int block_rows() const { return mat_accum_block_rows(static_cast<int>(terms_.size()) + 1); }
    bool recentre();

    AnovaContext* ctx_;
    const AnovaOptions& opt_;
    double* a_;
    int ms_;
    std::vector<PassTerm> terms_;
    std::vector<float> key_;
    std::vector<double> raw_;
    std::vector<unsigned char> state_;   // per observation of the range: JUDGE, OUT or IN
    std::vector<double> weight_;         // the raw weight of an observation judged in
    std::vector<int> shifted_;           // the variable slots summed about a centre
    std::vector<double> centre_;         // per variable slot, its centre
    // By place in shifted_, the weighted sums of the deviations from the
    // centre and of their squares (compensated), and the total weight.
    std::vector<NumLongSum> dev1_, dev2_;
    NumLongSum total_w_;
    std::vector<NumLongSum> folded_;     // the cross-products' lower triangle, block by block
    std::vector<double> dev_;            // per variable slot, the observation's deviation from its centre
    static constexpr unsigned char OUT = 0, IN = 1, JUDGE = 2;
};

int Design::obs_ok(int i, double* y, double* w, bool* ok) {
    *ok = false;
    const size_t k = static_cast<size_t>(i - g_parsed.first);
    unsigned char& state = state_[k];
    if (state == OUT) return 0;
    const double yv = dat_get_num(ctx_->depvar, i);
    *w = 1;
    if (state == JUDGE) {
        state = OUT;
        if (opt_.esample > 0) dat_set_byte(opt_.esample, i, 0);
        if (is_missing(yv) || !exp_eval_if(i)) return 0;
        for (int s = 0; s < ctx_->nvars; ++s)
            if (is_missing(dat_get_num(ctx_->vars[s], i))) return 0;
        if (opt_.weighted) {
            const double wv = exp_eval_num(&g_exp_eq, i);
            if (is_missing(wv) || !(wv > 0)) return 0;
            if (opt_.fweights && wv != std::floor(wv)) return err_report(ERR_NONINT_FWEIGHTS);
            weight_[k] = wv;
        }
        state = IN;
        if (opt_.esample > 0) dat_set_byte(opt_.esample, i, 1);
    }
    if (opt_.weighted) *w = weight_[k];
    *y = yv - ctx_->y_center;
    *ok = true;
    return 0;
}

int Design::list_end() const {
    int end = 0;
    for (int p = est_anova_term_next(ctx_, -1); p >= 0; p = est_anova_term_next(ctx_, p))
        end = p + anova_get_i32(ctx_->terms + p);
    return end;
}

// Inserts a cell after the term's existing cells; the later records move up.
int Design::add_cell(PassTerm& t, const float* key, const double* raw, int* column) {
    const int size = 6 * t.n + 2;
    const int end = list_end();
    const int col = ctx_->ncols + 2;
    if (end + size >= ANOVA_TERMS_SIZE - 1 || col >= ms_) return err_report(ERR_TOO_MANY_VARS_VALUES);
    AnovaTermRef r{ctx_, t.pos};
    const int at_ = t.pos + r.length();
    std::memmove(ctx_->terms + at_ + size, ctx_->terms + at_, static_cast<size_t>(end + 4 - at_));
    unsigned char* c = ctx_->terms + at_;
    mem_put_i16(c, col);
    for (int i = 0; i < t.n; ++i) {
        mem_put_i16(c + 2 + 6 * i, 0);
        anova_put_f32(c + 4 + 6 * i, key[i]);
        t.first.push_back(raw[i]);
    }
    anova_put_i32(r.base(), r.length() + size);
    mem_put_i16(r.base() + 10, r.ncells() + 1);
    ++ctx_->ncols;
    // Later terms moved up.
    for (PassTerm& o : terms_)
        if (o.pos > t.pos) o.pos += size;
    for (int j = 0; j < ms_; ++j) {
        at(col, j) = 0;
        at(j, col) = 0;
    }
    *column = col;
    return 0;
}

// The continuous variables that are summed about a value within their
// data. Shifting variable v by s turns every column of a term that holds
// it into the raw column less s times the column of the term without that
// occurrence of v (with the same factor levels), and the constant's column
// for a term that is v alone; products of shifted variables expand into
// every such reduced term. The shifted design spans the same models, term
// after term, when every reduced term is in the model ahead of the term
// (for the empty term the constant, or without one any term of factors
// only, whose cells sum to one); the fit turns the results back to the
// raw variables. Cross-products about the shifts keep the variables'
// variation, which raw sums of a variable of large mean lose to
// cancellation. A variable whose reduced terms are missing is summed raw,
// and so are the variables that only together with it would be shifted.
std::vector<bool> Design::shiftable() const {
    std::vector<bool> on(static_cast<size_t>(ctx_->nvars), false);
    for (int s = 0; s < ctx_->nvars; ++s) on[s] = ctx_->kinds[s] == ANOVA_CONTINUOUS;
    for (bool changed = true; changed;) {
        changed = false;
        for (int p = est_anova_term_next(ctx_, -1); p >= 0 && !changed; p = est_anova_term_next(ctx_, p)) {
            const AnovaTermRef r{ctx_, p};
            std::vector<int> occ;
            for (int k = 0; k < r.nvars(); ++k)
                if (on[r.slot(k)]) occ.push_back(k);
            for (unsigned u = 1; u < (1u << occ.size()) && !changed; ++u) {
                std::vector<int> rest;
                for (int k = 0; k < r.nvars(); ++k) {
                    bool dropped = false;
                    for (size_t o = 0; o < occ.size(); ++o) dropped = dropped || (((u >> o) & 1u) != 0 && occ[o] == k);
                    if (!dropped) rest.push_back(r.slot(k));
                }
                if (held(rest, r.number())) continue;
                for (size_t o = 0; o < occ.size(); ++o)
                    if (((u >> o) & 1u) != 0) {
                        on[r.slot(occ[o])] = false;
                        break;
                    }
                changed = true;
            }
        }
    }
    return on;
}

// Whether the term of these variable slots is in the model ahead of term
// `number`; for no slots, the constant, or without one a term of factors
// only.
bool Design::held(const std::vector<int>& rest, int number) const {
    return rest.empty() ? ctx_->has_cons || est_anova_unit_term(ctx_, ANOVA_ANY_TERM) >= 0
                        : est_anova_factor_term(ctx_, rest, number) >= 0;
}

// Whether term r may sum the variables `on` marks (by their place in the
// term) about their shifts: every term that drops some of them is held,
// and sums each variable it keeps as r does (masks, by term number, for
// the terms before r).
bool Design::reduced_alike(const AnovaTermRef& r, const std::vector<bool>& on,
                           const std::vector<std::vector<bool>>& masks) const {
    std::vector<int> occ;
    for (int k = 0; k < r.nvars(); ++k)
        if (on[k]) occ.push_back(k);
    for (unsigned u = 1; u < (1u << occ.size()); ++u) {
        std::vector<int> rest, kept;
        for (int k = 0; k < r.nvars(); ++k) {
            bool dropped = false;
            for (size_t o = 0; o < occ.size(); ++o) dropped = dropped || (((u >> o) & 1u) != 0 && occ[o] == k);
            if (!dropped) {
                rest.push_back(r.slot(k));
                kept.push_back(k);
            }
        }
        if (!held(rest, r.number())) return false;
        if (rest.empty()) continue;
        const AnovaTermRef b{ctx_, est_anova_factor_term(ctx_, rest, r.number())};
        for (int e = 0; e < b.nvars(); ++e)
            for (int k : kept)
                if (r.slot(k) == b.slot(e) && masks[static_cast<size_t>(b.number())][e] != on[k]) return false;
    }
    return true;
}

// The variables each term sums about their value in observation i (by
// term number, then by place in the term). Those shiftable in every term
// are; so, within a single term, is another continuous variable whose
// reduced terms are held and sum alike, the largest values first: in a
// model without a constant, x far from zero stays raw as a main effect
// and is summed about its shift in x*z beside z, for x*z less s times z
// spans with z what x*z does.
std::vector<std::vector<bool>> Design::shifted_occurrences(const std::vector<bool>& on, int i) const {
    std::vector<std::vector<bool>> masks(static_cast<size_t>(std::max<int>(ctx_->nterms, 0)));
    for (int num = 0; num < ctx_->nterms; ++num) {
        const int p = est_anova_term_by_number(ctx_, num);
        if (p < 0) continue;
        const AnovaTermRef r{ctx_, p};
        std::vector<bool>& m = masks[static_cast<size_t>(num)];
        m.assign(static_cast<size_t>(r.nvars()), false);
        std::vector<std::pair<double, int>> extra;
        for (int k = 0; k < r.nvars(); ++k) {
            if (on[r.slot(k)]) m[k] = true;
            else if (ctx_->kinds[r.slot(k)] == ANOVA_CONTINUOUS)
                extra.emplace_back(-std::fabs(dat_get_num(ctx_->vars[r.slot(k)], i)), k);
        }
        std::stable_sort(extra.begin(), extra.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        for (const auto& [size, k] : extra) {
            m[k] = true;
            if (!reduced_alike(r, m, masks)) m[k] = false;
        }
    }
    return masks;
}

// The centres of the covariates summed about a value within their data:
// the short centres of their values over the first block of used
// observations, the block regress's moments start from. Which occurrences
// are shifted is judged at the first used observation. 0 or a return code.
int Design::start_centres() {
    const int first = g_parsed.first, last = g_parsed.last;
    const int nv = ctx_->nvars;
    shifted_.clear();
    centre_.assign(static_cast<size_t>(nv), 0.0);
    int head = -1;
    for (int i = first; i <= last && head < 0; ++i) {
        double y, w;
        bool ok;
        if (int rc = obs_ok(i, &y, &w, &ok)) return rc;
        if (ok) head = i;
    }
    if (head < 0) return 0;
    const std::vector<std::vector<bool>> masks = shifted_occurrences(shiftable(), head);
    std::vector<bool> any(static_cast<size_t>(nv), false);
    for (PassTerm& t : terms_)
        for (int k = 0; k < t.n; ++k) {
            t.centred[k] = masks[static_cast<size_t>(t.number)][k];
            if (t.centred[k]) any[static_cast<size_t>(t.slots[k])] = true;
        }
    for (int s = 0; s < nv; ++s)
        if (any[static_cast<size_t>(s)]) shifted_.push_back(s);
    if (shifted_.empty()) return 0;
    const int rows = block_rows();
    std::vector<std::vector<double>> x(shifted_.size());
    int n = 0;
    for (int i = head; i <= last && n < rows; ++i) {
        double y, w;
        bool ok;
        if (int rc = obs_ok(i, &y, &w, &ok)) return rc;
        if (!ok) continue;
        for (size_t u = 0; u < shifted_.size(); ++u) x[u].push_back(dat_get_num(ctx_->vars[shifted_[u]], i));
        ++n;
    }
    for (size_t u = 0; u < shifted_.size(); ++u)
        centre_[static_cast<size_t>(shifted_[u])] = mat_short_centre(x[u].data(), n);
    set_shifts();
    return 0;
}

// Each shifted occurrence's shift: its variable's centre.
void Design::set_shifts() {
    for (PassTerm& t : terms_)
        for (int k = 0; k < t.n; ++k)
            if (t.centred[k]) t.shift[k] = centre_[static_cast<size_t>(t.slots[k])];
}

// Moves the centres to the means where a centre lies too far from its
// mean for the sums about it to keep their digits (mat_centre_near_mean);
// true when the sums are to be taken again.
bool Design::recentre() {
    const double total = total_w_.total();
    if (!(total > 0)) return false;
    bool again = false;
    for (size_t u = 0; u < shifted_.size(); ++u) {
        const double d = dev1_[u].total();
        const double centred = dev2_[u].total() - d * (d / total);
        if (!mat_centre_near_mean(total, centred, d)) again = true;
    }
    if (!again) return false;
    for (size_t u = 0; u < shifted_.size(); ++u) centre_[static_cast<size_t>(shifted_[u])] += dev1_[u].total() / total;
    set_shifts();
    return true;
}

// Adds the block's running totals in a (both triangles) to the lower
// triangle's compensated sums and clears them.
void Design::fold_block() {
    const int n = ctx_->ncols + 2;
    const size_t need = static_cast<size_t>(n) * (n + 1) / 2;
    if (folded_.size() < need) folded_.resize(need);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            double v = at(i, j);
            if (j != i) v += at(j, i);
            at(i, j) = at(j, i) = 0;
            if (v != 0) folded_[static_cast<size_t>(i) * (i + 1) / 2 + j].add(v);
        }
}

// One pass of the cross-products about the centres, both triangles of a
// filled on return. As regress's moments are, they are running totals
// over blocks of observations added up compensated (a block as long as
// the triangle of the cross-products, and no shorter than regress's), so
// their rounding does not grow with the number of observations. 0 or a
// return code.
int Design::accumulate(double mean_w, AnovaSample* sample) {
    const int first = g_parsed.first, last = g_parsed.last;
    const int n0 = ctx_->ncols + 2;
    for (int i = 0; i < n0; ++i)
        for (int j = 0; j < n0; ++j) at(i, j) = 0;
    folded_.clear();
    sample->obs.clear();
    sample->weight.clear();
    const size_t nv = shifted_.size();
    dev1_.assign(nv, NumLongSum{});
    dev2_.assign(nv, NumLongSum{});
    total_w_ = NumLongSum{};
    const size_t nt = terms_.size();
    std::vector<int> col(nt);
    std::vector<double> val(nt);
    const long min_block = block_rows();
    long in_block = 0;
    // The block's sums of the weights and of the centred covariates'
    // deviations and their squares, added up like the cross-products.
    double block_w = 0;
    std::vector<double> block_dev(2 * nv, 0.0);
    dev_.assign(static_cast<size_t>(ctx_->nvars), 0.0);
    auto fold_deviations = [&] {
        total_w_.add(block_w);
        block_w = 0;
        for (size_t u = 0; u < nv; ++u) {
            dev1_[u].add(block_dev[2 * u]);
            dev2_[u].add(block_dev[2 * u + 1]);
        }
        std::fill(block_dev.begin(), block_dev.end(), 0.0);
    };
    for (int i = first; i <= last; ++i) {
        if (int b = sys_poll_step()) return b;
        double y = 0, w = 1;
        bool ok;
        if (int rc = obs_ok(i, &y, &w, &ok)) return rc;
        if (!ok) continue;
        for (size_t t = 0; t < nt; ++t)
            if (int rc = cell_column(terms_[t], i, &col[t], &val[t])) return rc;
        const double m = opt_.fweights ? w : 1;
        if (opt_.weighted && !opt_.fweights) w /= mean_w;
        at(1, 1) += m;
        at(0, 1) += w * y;
        at(0, 0) += w * y * y;
        if (opt_.nrepeated) {
            sample->obs.push_back(i);
            sample->weight.push_back(w);
        }
        for (size_t t = 0; t < nt; ++t) {
            const int ct = col[t];
            const double wv = w * val[t];
            at(1, ct) += wv;
            at(0, ct) += wv * y;
            for (size_t s = t; s < nt; ++s) at(ct, col[s]) += wv * val[s];
        }
        block_w += w;
        for (size_t u = 0; u < nv; ++u) {
            const double d = dev_[static_cast<size_t>(shifted_[u])];
            block_dev[2 * u] += w * d;
            block_dev[2 * u + 1] += w * d * d;
        }
        if (++in_block >= min_block && in_block >= static_cast<long>(folded_.size())) {
            fold_deviations();
            fold_block();
            in_block = 0;
        }
    }
    fold_deviations();
    fold_block();
    const int n = ctx_->ncols + 2;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) at(i, j) = at(j, i) = folded_[static_cast<size_t>(i) * (i + 1) / 2 + j].total();
    return 0;
}

int Design::cell_column(PassTerm& t, int i, int* column, double* value) {
    double v = 1;
    for (int k = 0; k < t.n; ++k) {
        const double x = dat_get_num(t.vars[k], i);
        raw_[k] = x;
        if (t.cont[k]) {
            const double d = x - t.shift[k];
            if (t.centred[k]) dev_[static_cast<size_t>(t.slots[k])] = d;
            v *= d;
            key_[k] = ANOVA_CONT_KEY;
        } else {
            key_[k] = static_cast<float>(x);
        }
    }
    *value = v;
    // The cells are found by their keys' bits: the same cells, in the same
    // order of creation, as a search comparing the values one by one.
    AnovaCellKey bits{};
    for (int k = 0; k < t.n; ++k) bits[k] = anova_key_bits(key_[k]);
    const AnovaTermRef r{ctx_, t.pos};
    const auto hit = t.index.find(bits);
    if (hit != t.index.end()) {
        const int c = hit->second;
        // Values that single precision cannot tell apart would share a cell.
        for (int k = 0; k < t.n; ++k) {
            if (t.cont[k] || t.first[static_cast<size_t>(c) * t.n + k] == raw_[k]) continue;
            out_styled(STYLE_ERROR, var_name(t.vars[k]));
            out_styled(STYLE_ERROR, " has values that differ only beyond single precision\n");
            return err_report(ERR_TOO_MANY_VARS_VALUES);
        }
        *column = r.cell_column(c);
        return 0;
    }
    t.index.emplace(bits, r.ncells());
    return add_cell(t, key_.data(), raw_.data(), column);
}

int Design::run(AnovaSample* sample) {
    const int first = g_parsed.first, last = g_parsed.last;
    const int marker = opt_.esample;
    state_.assign(static_cast<size_t>(std::max(last - first + 1, 0)), JUDGE);
    if (opt_.weighted) weight_.assign(state_.size(), 0.0);
    double mean_w = 1;
    if (opt_.weighted && !opt_.fweights) {
        double sum = 0;
        int count = 0;
        for (int i = first; i <= last; ++i) {
            double y, w;
            bool ok;
            if (int rc = obs_ok(i, &y, &w, &ok)) return rc;
            if (!ok) continue;
            sum += w;
            ++count;
        }
        out_styled(STYLE_TEXT, "(sum of wgt is ");
        out_styled(STYLE_TEXT, out_format_num("%12.4e", sum));
        out_styled(STYLE_TEXT, ")\n");
        if (sum == 0) return 2000;
        mean_w = sum / count;
    }
    // Without a constant, y is summed about its mean only where a factor
    // term's cells hold the constant and take the mean back.
    if (!ctx_->has_cons && est_anova_unit_term(ctx_, ANOVA_ANY_TERM) < 0) ctx_->dev = 0;
    ctx_->y_center = 0;
    if (ctx_->dev) {
        double u = 0, sum = 0;
        for (int i = first; i <= last; ++i) {
            double y, w;
            bool ok;
            if (int rc = obs_ok(i, &y, &w, &ok)) return rc;
            if (!ok) continue;
            const double ww = !opt_.weighted ? 1 : opt_.fweights ? w : w / mean_w;
            u += opt_.fweights ? w : 1;
            sum += ww * y;
        }
        if (u == 0) return 2000;
        ctx_->y_center = sum / u;
    }
    // Covariates that may be shifted are summed about centres near the
    // first block's means, as the moments of regress are: short values, so
    // that deviations on a coarse grid stay exact, and near enough to the
    // means that the sums keep the variation.
    sample->shift.assign(static_cast<size_t>(std::max<int>(ctx_->nterms, 0)), {});
    for (int i = 1; i <= g_ds.nobs; ++i)
        if (marker > 0 && (i < first || i > last)) dat_set_byte(marker, i, 0);
    if (ctx_->nvars >= ms_ - 1) return err_report(ERR_TOO_MANY_VARS_VALUES);

    int maxn = 0;
    for (int p = est_anova_term_next(ctx_, -1); p >= 0; p = est_anova_term_next(ctx_, p)) {
        const AnovaTermRef r{ctx_, p};
        PassTerm t;
        t.pos = p;
        t.number = r.number();
        t.n = r.nvars();
        for (int k = 0; k < t.n; ++k) {
            t.vars.push_back(ctx_->vars[r.slot(k)]);
            t.cont.push_back(ctx_->kinds[r.slot(k)] == ANOVA_CONTINUOUS);
            t.slots.push_back(r.slot(k));
            t.shift.push_back(0);
            t.centred.push_back(false);
        }
        maxn = std::max(maxn, t.n);
        terms_.push_back(std::move(t));
    }
    key_.assign(static_cast<size_t>(maxn) + 1, 0.0f);
    raw_.assign(static_cast<size_t>(maxn) + 1, 0.0);
    if (int rc = start_centres()) return rc;
    for (int round = 0; round < 2; ++round) {
        if (int rc = accumulate(mean_w, sample)) return rc;
        // A centre far from its mean (sorted data): the sums again about
        // the means.
        if (round == 1 || !recentre()) break;
    }
    for (PassTerm& t : terms_) sample->shift[static_cast<size_t>(t.number)] = t.shift;
    const int n = ctx_->ncols + 2;
    if (int rc = num_require_finite(a_, n, n, ms_)) return rc;
    if (at(1, 1) == 0) return 2000;
    if (at(1, 1) == 1) return 2001;
    return 0;
}

// A cell of a term as the sort moves it: its bytes and its level numbers.
struct CellCopy {
    std::vector<unsigned char> bytes;
    std::vector<int> levels;
};

}  // namespace

int est_anova_factor_term(AnovaContext* ctx, std::vector<int> slots, int before) {
    std::sort(slots.begin(), slots.end());
    for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p)) {
        const AnovaTermRef r{ctx, p};
        if (r.number() >= before || r.nvars() != static_cast<int>(slots.size())) continue;
        std::vector<int> s;
        for (int k = 0; k < r.nvars(); ++k) s.push_back(r.slot(k));
        std::sort(s.begin(), s.end());
        if (s == slots) return p;
    }
    return -1;
}

int est_anova_unit_term(AnovaContext* ctx, int before) {
    int best = -1, number = before;
    for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p)) {
        const AnovaTermRef r{ctx, p};
        if (r.number() >= number) continue;
        bool factors = true;
        for (int k = 0; k < r.nvars() && factors; ++k) factors = ctx->kinds[r.slot(k)] != ANOVA_CONTINUOUS;
        if (!factors) continue;
        best = p;
        number = r.number();
    }
    return best;
}

int est_anova_design(AnovaContext* ctx, const AnovaOptions& opt, double* a, AnovaSample* sample) {
    Design d(ctx, opt, a);
    return d.run(sample);
}

void est_anova_levels(AnovaContext* ctx) {
    for (int s = 0; s < ctx->nvars; ++s) {
        // Every cell's variable index of slot s, with the values it holds.
        std::vector<float> values;
        for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p)) {
            const AnovaTermRef t{ctx, p};
            for (int k = 0; k < t.nvars(); ++k) {
                if (t.slot(k) != s) continue;
                for (int c = 0; c < t.ncells(); ++c) values.push_back(t.cell_value(c, k));
            }
        }
        const bool cont = ctx->kinds[s] == ANOVA_CONTINUOUS;
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        bool as_is = true;
        for (float v : values) as_is = as_is && v > 0 && v <= 99 && v == std::floor(v);
        for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p)) {
            const AnovaTermRef t{ctx, p};
            for (int k = 0; k < t.nvars(); ++k) {
                if (t.slot(k) != s) continue;
                for (int c = 0; c < t.ncells(); ++c) {
                    int level = 0;
                    if (!cont) {
                        const float v = t.cell_value(c, k);
                        level = as_is ? static_cast<int>(v)
                                      : static_cast<int>(std::lower_bound(values.begin(), values.end(), v) -
                                                         values.begin()) + 1;
                    }
                    mem_put_i16(t.cell(c) + 2 + 6 * k, level);
                }
            }
        }
    }
    // Cells of each term in ascending order of their level numbers.
    for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p)) {
        const AnovaTermRef t{ctx, p};
        const int n = t.nvars(), size = t.cell_size();
        std::vector<CellCopy> cells(static_cast<size_t>(t.ncells()));
        for (int c = 0; c < t.ncells(); ++c) {
            cells[c].bytes.assign(t.cell(c), t.cell(c) + size);
            for (int k = 0; k < n; ++k) cells[c].levels.push_back(t.cell_level(c, k));
        }
        std::sort(cells.begin(), cells.end(),
                  [](const CellCopy& x, const CellCopy& y) { return x.levels < y.levels; });
        for (int c = 0; c < t.ncells(); ++c) std::memcpy(t.cell(c), cells[c].bytes.data(), static_cast<size_t>(size));
    }
}

void est_anova_permute(AnovaContext* ctx, double* a) {
    const int ms = mat_matsize();
    const int n = ctx->ncols + 2;
    std::vector<int> to(static_cast<size_t>(n));
    to[0] = 0;
    to[1] = 1;
    int next = 2;
    for (int k = 0; k < ctx->nterms; ++k) {
        const int p = est_anova_term_by_number(ctx, k);
        if (p < 0) continue;
        const AnovaTermRef t{ctx, p};
        for (int c = 0; c < t.ncells(); ++c) {
            to[t.cell_column(c)] = next;
            mem_put_i16(t.cell(c), next++);
        }
    }
    std::vector<double> copy(static_cast<size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) copy[static_cast<size_t>(i) * n + j] = a[static_cast<int64_t>(i) * ms + j];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            a[static_cast<int64_t>(to[i]) * ms + to[j]] = copy[static_cast<size_t>(i) * n + j];
}

int est_anova_detail(AnovaContext* ctx, bool saved_names) {
    HeapObject* vn = saved_names ? est_anova_names() : nullptr;
    bool header = false;
    for (int s = 0; s < ctx->nvars; ++s) {
        if (ctx->kinds[s] != ANOVA_CATEGORICAL) continue;
        if (!header) {
            header = true;
            out_newline();
            OutStyleGuard style(STYLE_RESULT);
            out_text("  Factor      Value          Value          Value          Value");
            out_newline();
            out_spaces(2);
            out_repeat_char('-', 70);
        }
        std::vector<std::pair<int, float>> pairs;
        for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p)) {
            const AnovaTermRef t{ctx, p};
            for (int k = 0; k < t.nvars(); ++k) {
                if (t.slot(k) != s) continue;
                for (int c = 0; c < t.ncells(); ++c) pairs.emplace_back(t.cell_level(c, k), t.cell_value(c, k));
            }
        }
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        const std::string name = saved_names ? est_anova_slot_name(vn, s) : std::string(var_name(ctx->vars[s]));
        out_newline();
        out_styled_printf(STYLE_RESULT, "  %-11s", name.c_str());
        OutStyleGuard style(STYLE_TEXT);
        for (size_t i = 0; i < pairs.size(); ++i) {
            if (i > 0 && i % 4 == 0) {
                out_newline();
                out_spaces(13);
            }
            const char* v = out_format_num("%9.0g", pairs[i].second);
            while (*v == ' ') ++v;
            out_printf("%2d %-12s", pairs[i].first, v);
        }
        out_newline();
        if (g_interp.break_flag) return 1;
    }
    return 0;
}
