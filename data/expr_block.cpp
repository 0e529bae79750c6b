// Block evaluation: code that reads only its own observation, run over a block of observations at a time.
//
// Each operation makes a column of values for the whole block, so the
// dispatch of an operation is paid once per block and its element loop is
// straight code the compiler vectorizes. Literals and values that are the
// same at every observation stay single numbers until an operation needs a
// column. The element operations give what the one-observation evaluator
// gives, bit for bit: they are the same expressions, written without
// branches where the evaluator branches.
#include <cstring>
#include <utility>

#include "data/columns.h"
#include "data/dataset.h"
#include "data/expr.h"
#include "data/expr_internal.h"
#include "data/missing.h"
#include "data/numeric.h"
#include "data/random.h"
#include "engine/invariant.h"

namespace {

// Operands on the block stack; deeper code runs one observation at a time.
constexpr int BLOCK_DEPTH = 16;

// An operand: a column of values, or one number for all the block. Each
// stack place owns one column buffer; an operation whose result lands in
// its upper operand's buffer exchanges the two places' buffers, so no
// buffer is ever held twice.
struct Operand {
    double* col;
    double k;
    bool konst;
};

alignas(64) double s_buffers[BLOCK_DEPTH][EXP_BLOCK];

// Missing for the functions: the missing value or beyond it, or undefined.
inline bool miss(double x) { return !(x < MISSING); }

// Makes a constant operand a column.
void materialize(Operand& a, int n) {
    if (!a.konst) return;
    for (int t = 0; t < n; ++t) a.col[t] = a.k;
    a.konst = false;
}

// a = f(a, b), element by element; b is the operand above a on the stack.
template <class F>
void combine(Operand& a, Operand& b, int n, F f) {
    if (a.konst && b.konst) {
        a.k = f(a.k, b.k);
        return;
    }
    if (a.konst) {
        const double k = a.k;
        double* __restrict r = b.col;
        for (int t = 0; t < n; ++t) r[t] = f(k, r[t]);
        std::swap(a.col, b.col);
        a.konst = false;
        return;
    }
    double* __restrict r = a.col;
    if (b.konst) {
        const double k = b.k;
        for (int t = 0; t < n; ++t) r[t] = f(r[t], k);
        return;
    }
    const double* __restrict c = b.col;
    for (int t = 0; t < n; ++t) r[t] = f(r[t], c[t]);
}

// a = f(a), element by element.
template <class F>
void map1(Operand& a, int n, F f) {
    if (a.konst) {
        a.k = f(a.k);
        return;
    }
    double* __restrict r = a.col;
    for (int t = 0; t < n; ++t) r[t] = f(r[t]);
}

// lo = f(lo, mid, hi) for the three top operands (hi on top).
template <class F>
void combine3(Operand& lo, Operand& mid, Operand& hi, int n, F f) {
    if (lo.konst && mid.konst && hi.konst) {
        lo.k = f(lo.k, mid.k, hi.k);
        return;
    }
    materialize(lo, n);
    materialize(mid, n);
    materialize(hi, n);
    double* __restrict r = lo.col;
    const double* __restrict m = mid.col;
    const double* __restrict h = hi.col;
    for (int t = 0; t < n; ++t) r[t] = f(r[t], m[t], h[t]);
}

// The arithmetic operators: missing when either side is missing, and for a
// division by zero. The result is computed whatever the operands and then
// chosen, so that the loop has no branch.
struct Add {
    double operator()(double a, double b) const {
        const double r = a + b;
        return (int(is_missing(a)) | int(is_missing(b))) ? MISSING : r;
    }
};
struct Sub {
    double operator()(double a, double b) const {
        const double r = a - b;
        return (int(is_missing(a)) | int(is_missing(b))) ? MISSING : r;
    }
};
struct Mul {
    double operator()(double a, double b) const {
        const double r = a * b;
        return (int(is_missing(a)) | int(is_missing(b))) ? MISSING : r;
    }
};
struct Div {
    double operator()(double a, double b) const {
        const double r = a / b;
        return (int(is_missing(a)) | int(is_missing(b)) | int(b == 0)) ? MISSING : r;
    }
};
struct Pow {
    double operator()(double a, double b) const {
        return is_missing(a) || is_missing(b) ? MISSING : num_pow_m(a, b);
    }
};

// The comparisons: infinite and undefined values compare as missing.
template <class Cmp>
struct Compare {
    double operator()(double a, double b) const {
        return Cmp{}(exp_compare_value(a), exp_compare_value(b)) ? 1.0 : 0.0;
    }
};
struct Eq { bool operator()(double a, double b) const { return a == b; } };
struct Ne { bool operator()(double a, double b) const { return a != b; } };
struct Ge { bool operator()(double a, double b) const { return a >= b; } };
struct Le { bool operator()(double a, double b) const { return a <= b; } };
struct Lt { bool operator()(double a, double b) const { return a < b; } };
struct Gt { bool operator()(double a, double b) const { return a > b; } };

// The result of the code over the block: operand 0 of the stack. A
// random-number call draws at the positions draw_at selects (all when null).
const Operand& run_block(const CompiledExpr* obj, int first, int count, const unsigned char* draw_at = nullptr) {
    static Operand ops[BLOCK_DEPTH];
    for (int k = 0; k < BLOCK_DEPTH; ++k) ops[k].col = s_buffers[k];
    int gfirst = 1, glast = g_ds.nobs;
    exp_group_range(first, &gfirst, &glast);
    DatRun run;
    bool run_known = false;
    const int n = count;
    int nt = 0;
    auto push_k = [&](double k) {
        ops[nt].k = k;
        ops[nt].konst = true;
        ++nt;
    };
    const uint16_t* pc = obj->code;
    const uint16_t* end = obj->code + obj->last + 1;
    while (pc < end) {
        ORVEX_INVARIANT(nt >= 0 && nt <= BLOCK_DEPTH);
        const int op = *pc++;
        switch (op) {
        case OP_LITERAL: push_k(g_exp_numbers[*pc++ - 1]); break;
        case OP_NN: push_k(glast - gfirst + 1); break;
        case OP_CONS: push_k(1); break;
        case OP_NUMVAR:
            if (!run_known) {
                run = dat_run(first, count);
                run_known = true;
            }
            dat_read_column(run, *pc++, ops[nt].col);
            ops[nt++].konst = false;
            break;
        case OP_UNIFORM:
        case OP_UNIFORM0:
            exp_uniform_draws(ops[nt].col, n, draw_at, op == OP_UNIFORM0);
            ops[nt++].konst = false;
            break;
        case OP_N: {
            double* __restrict c = ops[nt].col;
            const int base = first - gfirst + 1;
            for (int t = 0; t < n; ++t) c[t] = base + t;
            ops[nt++].konst = false;
            break;
        }
        case OP_ADD: --nt; combine(ops[nt - 1], ops[nt], n, Add{}); break;
        case OP_SUB: --nt; combine(ops[nt - 1], ops[nt], n, Sub{}); break;
        case OP_MUL: --nt; combine(ops[nt - 1], ops[nt], n, Mul{}); break;
        case OP_DIV: --nt; combine(ops[nt - 1], ops[nt], n, Div{}); break;
        case OP_POW: --nt; combine(ops[nt - 1], ops[nt], n, Pow{}); break;
        case OP_EQ: --nt; combine(ops[nt - 1], ops[nt], n, Compare<Eq>{}); break;
        case OP_NE: --nt; combine(ops[nt - 1], ops[nt], n, Compare<Ne>{}); break;
        case OP_GE: --nt; combine(ops[nt - 1], ops[nt], n, Compare<Ge>{}); break;
        case OP_LE: --nt; combine(ops[nt - 1], ops[nt], n, Compare<Le>{}); break;
        case OP_LT: --nt; combine(ops[nt - 1], ops[nt], n, Compare<Lt>{}); break;
        case OP_GT: --nt; combine(ops[nt - 1], ops[nt], n, Compare<Gt>{}); break;
        case OP_OR:
            --nt;
            combine(ops[nt - 1], ops[nt], n, [](double a, double b) { return ((a != 0) | (b != 0)) ? 1.0 : 0.0; });
            break;
        case OP_AND:
            --nt;
            combine(ops[nt - 1], ops[nt], n, [](double a, double b) { return ((a != 0) & (b != 0)) ? 1.0 : 0.0; });
            break;
        case OP_NOT: map1(ops[nt - 1], n, [](double x) { return x == 0 ? 1.0 : 0.0; }); break;
        case OP_ABS: map1(ops[nt - 1], n, [](double x) { return x < 0 ? -x : x; }); break;
        case OP_NEG:
            map1(ops[nt - 1], n, [](double x) {
                const double r = -x;
                return miss(x) ? MISSING : r;
            });
            break;
        case OP_SQRT:
            // Correctly rounded, so the vector instruction gives what the
            // library function gives.
            map1(ops[nt - 1], n, [](double x) {
                const double r = std::sqrt(x);
                return (miss(x) | (x < 0)) ? MISSING : r;
            });
            break;
        case OP_INT:
            // Truncation toward zero as num_trunc gives it, signs of zero
            // included (a negative fraction gives +0, -0 stays -0), by a
            // conversion to a whole number: exact below 2^52, and above it
            // every double is whole already.
            map1(ops[nt - 1], n, [](double x) {
                constexpr double WHOLE = 4503599627370496.0;
                const bool small = std::fabs(x) < WHOLE;
                const double t = static_cast<double>(static_cast<int64_t>(small ? x : 0.0));
                const double r = (int(small) & int(x != 0)) ? t : x;
                return miss(x) ? MISSING : r;
            });
            break;
        case OP_LN: map1(ops[nt - 1], n, [](double x) { return miss(x) ? MISSING : num_ln_m(x); }); break;
        case OP_DOFD: break;
        case OP_DOW: case OP_DAY: case OP_MONTH: case OP_YEAR:
            map1(ops[nt - 1], n, [op](double x) { return exp_day_part(x, op); });
            break;
        case OP_COND:
            nt -= 2;
            combine3(ops[nt - 1], ops[nt], ops[nt + 1], n,
                     [](double lo, double mid, double hi) { return hi != 0 ? mid : lo; });
            break;
        default: {
            // The other numeric kernels, by the count of their arguments;
            // the first argument is on top.
            const int takes = exp_op_info(op).arity;
            if (takes == 1) {
                map1(ops[nt - 1], n, [op](double x) { return exp_unary(op, x); });
            } else if (takes == 2) {
                --nt;
                combine(ops[nt - 1], ops[nt], n, [op](double lo, double up) { return exp_binary(op, up, lo); });
            } else {
                nt -= 2;
                combine3(ops[nt - 1], ops[nt], ops[nt + 1], n,
                         [op](double lo, double mid, double hi) { return exp_ternary(op, hi, mid, lo); });
            }
            break;
        }
        }
    }
    return ops[0];
}

}  // namespace

namespace {

bool is_draw(int op) { return op == OP_UNIFORM || op == OP_UNIFORM0; }

// Block code, with at most `draws` random-number calls taken as block
// operations.
bool block_code(const CompiledExpr* obj, int draws) {
    if (obj == nullptr || obj->kind != EXP_RES_NUMERIC || obj->last < 0) return false;
    int depth = 0;
    for (int pc = 0; pc <= obj->last;) {
        const int op = obj->code[pc++];
        const ExpOpInfo& info = exp_op_info(op);
        const bool draw = is_draw(op) && draws-- > 0;
        if ((!(info.flags & EXP_OP_BLOCK) && !draw) || depth < info.arity) return false;
        depth += 1 - info.arity;
        if (depth > BLOCK_DEPTH) return false;
        pc += info.operands;
    }
    return depth == 1;
}

}  // namespace

bool exp_block_ready(const CompiledExpr* obj) { return block_code(obj, 0); }

int exp_random_calls(const CompiledExpr* obj) {
    if (obj == nullptr || obj->last < 0) return 0;
    int calls = 0;
    for (int pc = 0; pc <= obj->last;) {
        const int op = obj->code[pc++];
        calls += is_draw(op);
        pc += exp_op_info(op).operands;
    }
    return calls;
}

bool exp_constant_text(const CompiledExpr* obj) {
    return obj != nullptr && obj->kind == EXP_RES_STRING && obj->last == 1 && obj->code[0] == OP_TEXT;
}

bool exp_block_ready_drawing(const CompiledExpr* obj) { return exp_random_calls(obj) == 1 && block_code(obj, 1); }

void exp_eval_block(const CompiledExpr* obj, int first, int count, double* out) {
    if (count <= 0) return;
    const Operand& r = run_block(obj, first, count);
    if (r.konst) {
        for (int t = 0; t < count; ++t) out[t] = r.k;
    } else {
        std::memcpy(out, r.col, sizeof(double) * static_cast<size_t>(count));
    }
    g_exp_result = out[count - 1];
}

ExpWalk::ExpWalk(int first, int last, bool with_eq, bool draws)
    : ExpWalk(g_exp_if_given ? &g_exp_if : nullptr, with_eq ? &g_exp_eq : nullptr, first, last, draws) {}

ExpWalk::ExpWalk(CompiledExpr* cond, CompiledExpr* eq, int first, int last, bool draws)
    : cond_(cond), eq_(eq), last_(last) {
    const bool if_plain = !cond || exp_block_ready(cond);
    const bool eq_plain = !eq || exp_block_ready(eq);
    // One of the two may draw when the other is plain block code: drawing
    // both would interleave their draws observation by observation.
    const bool if_draws = draws && cond && eq_plain && exp_block_ready_drawing(cond);
    const bool eq_draws = draws && eq && if_plain && exp_block_ready_drawing(eq);
    block_ = first >= 1 && last <= g_ds.nobs && ((if_plain && eq_plain) || if_draws || eq_draws);
}

void ExpWalk::fill(int obs) {
    block_first_ = obs;
    const int n = last_ - obs + 1 < EXP_BLOCK ? last_ - obs + 1 : EXP_BLOCK;
    count_ = n;
    if (n <= 0) {
        kept_ = 0;
        return;
    }
    if (cond_) {
        const Operand& r = run_block(cond_, obs, n);
        int kept = 0;
        if (r.konst) {
            std::memset(keep_, r.k != 0, static_cast<size_t>(n));
            kept = r.k != 0 ? n : 0;
        } else {
            for (int t = 0; t < n; ++t) {
                keep_[t] = r.col[t] != 0;
                kept += keep_[t];
            }
        }
        kept_ = kept;
        g_exp_result = r.konst ? r.k : r.col[n - 1];
    } else {
        std::memset(keep_, 1, static_cast<size_t>(n));
        kept_ = n;
    }
    if (!eq_) return;
    // The =exp is evaluated where the condition fails too, but draws only
    // where it holds.
    const Operand& r = run_block(eq_, obs, n, keep_);
    if (r.konst) {
        const double x = std::isfinite(r.k) ? r.k : MISSING;
        for (int t = 0; t < n; ++t) vals_[t] = x;
    } else {
        for (int t = 0; t < n; ++t) vals_[t] = std::isfinite(r.col[t]) ? r.col[t] : MISSING;
    }
    g_exp_result = r.konst ? r.k : r.col[n - 1];
}
