// _kalman1: one Kalman-filter pass of a state-space model with a univariate observation over time-set data.
//
// Model: state xi(t+1) = F xi(t) + v, Var(v) = Q; observation
// y(t) = x(t)'b + H' xi(t) + w, Var(w) = R. The state advances one step per
// unit of the time variable, so gaps in the time variable get one
// prediction step per missing unit.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "data/sort.h"
#include "data/ts_values.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"
#include "matrix/mat_family.h"
#include "matrix/mat_outputs.h"
#include "matrix/mat_store.h"
#include "matrix/num_finite.h"
#include "matrix/num_sweep.h"
#include "models/models_cmds.h"
#include "engine/front_end.h"

namespace {

// The nine matrices of the command line, by position.
enum KalmanMat { KM_F = 0, KM_UNUSED2, KM_Q, KM_B, KM_H, KM_XI, KM_UNUSED7, KM_R, KM_P, KM_COUNT };
// Break is looked at every this many observations.
constexpr int KALMAN_DRAIN_EVERY = 5;

// A private dense copy of a user matrix (row-major).
struct DenseMat {
    char name[9] = {};
    int kind = MAT_FULL;
    int rows = 0;
    int cols = 0;
    std::vector<double> a;
    double& at(int i, int j) { return a[static_cast<size_t>(i) * cols + j]; }
    double at(int i, int j) const { return a[static_cast<size_t>(i) * cols + j]; }
};

// One regressor of the coefficient row: its variable and operators, or the
// constant.
struct KalmanTerm {
    int var = 0;           // 0 for "_cons"
    bool has_ops = false;
    TsOps ops{};
};

int read_var(const char* word, int* v) {
    if (!*word || tok_is_reserved(word)) return err_report(ERR_SYNTAX);
    const int found = var_lookup(word, VAR_LOOKUP_FIND);
    if (found < 0) return -found;
    *v = found;
    return 0;
}

int read_matrix(const char* word, DenseMat* m) {
    if (!*word || tok_is_reserved(word)) return err_report(ERR_SYNTAX);
    char internal[MAT_INTERNAL_BUF];
    mat_internal_name(internal, word, 'm');
    MatHandle h;
    if (int rc = mat_fetch(internal, &h)) return rc;
    tok_copy_bounded(m->name, word, sizeof m->name);
    m->kind = h.kind;
    m->rows = h.rows;
    m->cols = h.cols;
    m->a.assign(static_cast<size_t>(h.rows) * h.cols, 0.0);
    mat_read_all(&h, m->a.data());
    return 0;
}

// A failed product check: the operand line, then which operand should have
// been a scalar or the conformability message.
int product_error(const char* fmt, const char* left, const char* right, const DenseMat& l,
                  const DenseMat& r) {
    {
        OutStyleGuard style(STYLE_ERROR);
        out_printf(fmt, left, right);
        if (l.rows == 1 && l.cols == 1) {
            out_text("matrix 1 wants to be a scalar\n");
            return 503;
        }
        if (r.rows == 1 && r.cols == 1) {
            out_text("matrix 2 wants to be a scalar\n");
            return 503;
        }
    }
    return err_report(ERR_CONFORMABILITY);
}

int sum_error(const char* left, const char* right) {
    OutStyleGuard style(STYLE_ERROR);
    out_printf("%s + %s\n", left, right);
    return 503;
}

int check_shapes(const std::vector<DenseMat>& m) {
    const DenseMat &F = m[KM_F], &Q = m[KM_Q], &H = m[KM_H], &Xi = m[KM_XI], &R = m[KM_R],
                   &P = m[KM_P];
    if (H.rows != Xi.rows) return product_error("(%s')(%s)\n", "H", "Xi", H, Xi);
    if (P.cols != H.rows) return product_error("(%s)(%s)\n", "P", "H", P, H);
    if (H.rows != P.rows) return product_error("(%s')(%s)\n", "H", "P", H, P);
    if (F.cols != P.rows) return product_error("(%s)(%s)\n", "F", "P", F, P);
    if (F.cols != Xi.rows) return product_error("(%s)(%s)\n", "F", "Xi", F, Xi);
    if (R.rows != H.cols || R.cols != H.cols) return sum_error("H", "R");
    // F P F' + Q needs a square F as well as a Q of its order.
    if (Q.rows != F.cols || Q.cols != F.cols || F.rows != F.cols) return sum_error("F", "Q");
    return 0;
}

// The regressors named by the columns of the coefficient row.
int read_terms(const DenseMat& b, std::vector<KalmanTerm>* terms) {
    char internal[MAT_INTERNAL_BUF];
    mat_internal_name(internal, b.name, 'm');
    const MatStripe names = mat_read_stripe(internal, 2, b.cols);
    for (const MatName& n : names) {
        KalmanTerm t;
        if (std::strcmp(n.name, "_cons") != 0) {
            const int v = var_lookup(n.name, VAR_LOOKUP_FIND);
            if (v < 0) return -v;
            t.var = v;
            if (n.ts[0]) {
                char ops[MATNAME_TS + 1];
                tok_copy_bounded(ops, n.ts, sizeof ops);
                const size_t len = std::strlen(ops);
                if (len > 0 && ops[len - 1] == '.') ops[len - 1] = '\0';
                if (int rc = ts_parse_normalized(&t.ops, ops)) return rc;
                t.has_ops = true;
            }
        }
        terms->push_back(t);
    }
    return 0;
}

struct KalmanOptions {
    bool stateonly = false;
    bool p0 = false;
    int primeiter = 0;
};

// The filter state and its matrices, all dense.
class KalmanFilter {
public:
    explicit KalmanFilter(std::vector<DenseMat>& m)
        : F_(m[KM_F]), Q_(m[KM_Q]), H_(m[KM_H]), Xi_(m[KM_XI]), R_(m[KM_R]), P_(m[KM_P]),
          r_(F_.cols), q_(H_.cols),
          tmp_(static_cast<size_t>(r_) * r_), s_(static_cast<size_t>(mat_matsize()) * mat_matsize()),
          k_(static_cast<size_t>(r_) * q_) {}

    // xi <- F xi; P <- F P F' + Q.
    void predict() {
        std::vector<double> x(static_cast<size_t>(r_));
        for (int i = 0; i < r_; ++i) {
            double v = 0;
            for (int j = 0; j < r_; ++j) v += F_.at(i, j) * Xi_.at(j, 0);
            x[i] = v;
        }
        for (int i = 0; i < r_; ++i) Xi_.at(i, 0) = x[i];
        // tmp = F P, then P = tmp F' + Q.
        for (int i = 0; i < r_; ++i)
            for (int j = 0; j < r_; ++j) {
                double v = 0;
                for (int l = 0; l < r_; ++l) v += F_.at(i, l) * P_.at(l, j);
                tmp_[static_cast<size_t>(i) * r_ + j] = v;
            }
        for (int i = 0; i < r_; ++i)
            for (int j = 0; j < r_; ++j) {
                double v = Q_.at(i, j);
                for (int l = 0; l < r_; ++l) v += tmp_[static_cast<size_t>(i) * r_ + l] * F_.at(j, l);
                P_.at(i, j) = v;
            }
    }

    // (H' xi)_1: the state's part of the prediction.
    double state_part() const {
        double v = 0;
        for (int i = 0; i < r_; ++i) v += H_.at(i, 0) * Xi_.at(i, 0);
        return v;
    }

    // S = H' P H + R into s_ (stride matsize); returns S(1,1).
    double innovation_variance() {
        const int ms = mat_matsize();
        for (int a = 0; a < q_; ++a)
            for (int c = 0; c < q_; ++c) {
                double v = R_.at(a, c);
                for (int i = 0; i < r_; ++i) {
                    double ph = 0;
                    for (int j = 0; j < r_; ++j) ph += P_.at(i, j) * H_.at(j, c);
                    v += H_.at(i, a) * ph;
                }
                s_[static_cast<size_t>(a) * ms + c] = v;
            }
        return s_[0];
    }

    // The measurement update with the innovation e, from S in s_.
    int update(double e) {
        const int ms = mat_matsize();
        for (int a = 0; a < q_; ++a)
            for (int c = 0; c < a; ++c) {
                const double v = (s_[static_cast<size_t>(a) * ms + c] + s_[static_cast<size_t>(c) * ms + a]) / 2;
                s_[static_cast<size_t>(a) * ms + c] = s_[static_cast<size_t>(c) * ms + a] = v;
            }
        if (int rc = num_sweep_inv(s_.data(), 0, q_ - 1, -1)) return rc;
        // K = P H S^-1 (r x q).
        for (int i = 0; i < r_; ++i)
            for (int c = 0; c < q_; ++c) {
                double v = 0;
                for (int a = 0; a < q_; ++a) {
                    double ph = 0;
                    for (int j = 0; j < r_; ++j) ph += P_.at(i, j) * H_.at(j, a);
                    v += ph * s_[static_cast<size_t>(a) * ms + c];
                }
                k_[static_cast<size_t>(i) * q_ + c] = v;
            }
        for (int i = 0; i < r_; ++i) Xi_.at(i, 0) += k_[static_cast<size_t>(i) * q_] * e;
        // tmp = K H' P (r x r); P -= tmp.
        for (int i = 0; i < r_; ++i)
            for (int j = 0; j < r_; ++j) {
                double v = 0;
                for (int c = 0; c < q_; ++c) {
                    double hp = 0;
                    for (int l = 0; l < r_; ++l) hp += H_.at(l, c) * P_.at(l, j);
                    v += k_[static_cast<size_t>(i) * q_ + c] * hp;
                }
                tmp_[static_cast<size_t>(i) * r_ + j] = v;
            }
        for (int i = 0; i < r_; ++i)
            for (int j = 0; j < r_; ++j) P_.at(i, j) -= tmp_[static_cast<size_t>(i) * r_ + j];
        return 0;
    }

private:
    DenseMat &F_, &Q_, &H_, &Xi_, &R_, &P_;
    int r_, q_;
    std::vector<double> tmp_, s_, k_;
};

double regression_part(const std::vector<KalmanTerm>& terms, const DenseMat& b, int obs) {
    double s = 0;
    for (size_t j = 0; j < terms.size(); ++j) {
        const KalmanTerm& t = terms[j];
        double x = 1;
        if (t.var) x = t.has_ops ? ts_value_ops(&t.ops, t.var, obs) : dat_get_num(t.var, obs);
        if (x == MISSING) return MISSING;
        s += b.at(0, static_cast<int>(j)) * x;
    }
    return s;
}

// Stages a matrix to be written back under its name, with the storage kind
// and the row and column names it had; 0 or 950.
int store_back(MatOutputs& outs, const DenseMat& m) {
    int rc = 0;
    const char* staged = outs.stage(m.name, true, &rc);
    if (rc) return rc;
    mat_current_type = OBJ_MATRIX;
    return mat_store_strided(staged, m.kind, m.a.data(), m.cols, 0, m.rows - 1, 0, m.cols - 1) ? 0 : ERR_HEAP_FULL;
}

struct KalmanVars {
    int yhat = 0, mse = 0, llf = 0, y = 0;
};

// The values of the three output variables over the range, put into the
// data only once the filter has run to its end: a filter stopped by an
// error or a Break leaves the variables as they were.
struct KalmanColumns {
    int first = 0;
    std::vector<double> yhat, mse, llf;
    KalmanColumns(const KalmanVars& v, int first_obs, int last_obs) : first(first_obs) {
        for (int t = first_obs; t <= last_obs; ++t) {
            yhat.push_back(dat_get_num(v.yhat, t));
            mse.push_back(dat_get_num(v.mse, t));
            llf.push_back(dat_get_num(v.llf, t));
        }
    }
    void set(int t, double y, double m, double l) {
        const size_t i = static_cast<size_t>(t - first);
        yhat[i] = y;
        mse[i] = m;
        llf[i] = l;
    }
    void write(const KalmanVars& v) const {
        for (size_t i = 0; i < yhat.size(); ++i) {
            const int t = first + static_cast<int>(i);
            dat_put_num(v.yhat, t, yhat[i]);
            dat_put_num(v.mse, t, mse[i]);
            dat_put_num(v.llf, t, llf[i]);
        }
        // The output variables are the user's, possibly ones the data are
        // sorted by.
        const int last = first + static_cast<int>(yhat.size()) - 1;
        for (int w : {v.yhat, v.mse, v.llf}) dat_sort_key_recheck(first, last, w);
    }
};

int run_filter(std::vector<DenseMat>& m, const std::vector<KalmanTerm>& terms,
               const KalmanVars& v, const KalmanOptions& opt, KalmanColumns& out) {
    KalmanFilter filter(m);
    const double ln_2pi = std::log(2 * std::numbers::pi);
    const int tvar = g_ts_timevar;
    bool first = true;
    double tau = 0;
    int seen = 0;
    for (int t = g_parsed.first; t <= g_parsed.last; ++t) {
        if (++seen % KALMAN_DRAIN_EVERY == 0) {
            win_drain();
            if (g_interp.break_flag) return 1;
        }
        if (!exp_eval_if(t)) continue;
        const double time = dat_get_num(tvar, t);
        if (time == MISSING) return err_report(ERR_TIME_VALUES);
        if (first) {
            tau = (opt.p0 ? time : time - 1) - opt.primeiter;
            first = false;
        }
        double previous = MISSING;
        while (tau < time) {
            // A step that no longer changes the time value would never end.
            if (tau == previous) return err_report(ERR_TIME_VALUES);
            filter.predict();
            if (int rc = sys_poll_step()) return rc;
            previous = tau;
            tau += 1;
        }
        tau = time;
        const double s = regression_part(terms, m[KM_B], t);
        const double yhat = s == MISSING ? MISSING : s + filter.state_part();
        const double mse = filter.innovation_variance();
        const double y = dat_get_num(v.y, t);
        if (yhat == MISSING || y == MISSING) {
            out.set(t, yhat, mse, 0);
            continue;
        }
        const double e = y - yhat;
        const double llf = mse > 0 ? -(ln_2pi + std::log(mse) + e * e / mse) / 2 : MISSING;
        // A term that overflowed would pass for a missing value.
        if (mse > 0)
            if (int rc = num_require_finite(&llf, 1, 1, 1)) return rc;
        out.set(t, yhat, mse, llf);
        if (!opt.stateonly)
            if (int rc = filter.update(e)) return rc;
    }
    return 0;
}

}  // namespace

int cmd__kalman1(int) {
    if (int rc = ts_check_tsset()) return rc;
    mat_current_type = OBJ_MATRIX;
    KalmanVars v;
    int* outs[3] = {&v.yhat, &v.mse, &v.llf};
    for (int* out : outs)
        if (int rc = read_var(tok_next(TOK_STD), out)) return rc;
    if (tok_expect_char(':')) return 198;
    if (int rc = read_var(tok_next(TOK_STD), &v.y)) return rc;
    std::vector<DenseMat> m(KM_COUNT);
    for (DenseMat& d : m)
        if (int rc = read_matrix(tok_next(TOK_STD), &d)) return rc;

    syn_accept_options_only();
    g_accept.ifcond = ACCEPT_OPTIONAL;
    g_accept.in = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    KalmanOptions opt;
    opt.stateonly = syn_opt_present("stateonly", 1, 0) == 1;
    opt.p0 = syn_opt_present("p0", 1, 0) == 1;
    opt.primeiter = syn_opt_int("primeiter", 5, 0);
    if (int rc = syn_opts_check()) return rc;

    if (int rc = check_shapes(m)) return rc;
    if (m[KM_B].rows != 1) return err_report(ERR_CONFORMABILITY);
    if (m[KM_B].cols > mat_matsize() || m[KM_H].cols > mat_matsize()) return err_report(ERR_MATSIZE);
    std::vector<KalmanTerm> terms;
    if (int rc = read_terms(m[KM_B], &terms)) return rc;

    KalmanColumns columns(v, g_parsed.first, g_parsed.last);
    if (int rc = run_filter(m, terms, v, opt, columns)) return rc;
    MatOutputs staged;
    if (int rc = store_back(staged, m[KM_XI])) return rc;
    if (int rc = store_back(staged, m[KM_P])) return rc;
    if (int rc = staged.commit()) return rc;
    columns.write(v);
    return 0;
}
