// Expression evaluator: the stack machine that runs compiled code per observation.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "data/dataset.h"
#include "data/dates.h"
#include "data/expr.h"
#include "data/expr_internal.h"
#include "data/missing.h"
#include "data/numeric.h"
#include "data/random.h"
#include "data/ts_values.h"
#include "engine/format.h"
#include "engine/interp_state.h"
#include "engine/invariant.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "matrix/mat_family.h"
#include "matrix/mat_ops.h"

// Runs compiled expressions as a stack machine: run() walks the code words, popping operands from
// and pushing results to separate stacks for numbers, strings and matrix names. Scalar functions
// go through exp_unary, exp_binary and exp_ternary, and the remaining opcodes go to run_matrix_op,
// whose results live in numbered temporary matrices. A numeric result is left in the global
// g_exp_result, which the wrappers read straight after the run, while a string or matrix name goes
// to the caller's buffer. Observation bounds come from g_exp_range, g_flags and g_ds, so these
// must be set before an evaluation. Running sums are kept in the compiled object and carry over
// from one observation to the next.
ExpRange g_exp_range;
// Written by run() for numeric code; a string or matrix result leaves the previous number here, so
// read it directly after a numeric evaluation.
double g_exp_result = MISSING;

namespace {

// The compiler admits at most 100 pending operands; the number stack has
// room to spare.
constexpr int NUM_STACK = 128;
// Also sizes the pointer list of OP_INLIST_STR and is the upper limit for st in the invariant of
// the run loop.
constexpr int STR_STACK = 5;
constexpr int MAT_STACK = 20;
// Internal matrix names: a kind letter and at most 10 characters.
constexpr int MAT_NAME_BUF = 12;
// Subscripts and day numbers must lie in the 32-bit range.
constexpr double INT32_LOW = -2147483648.0;
// Both limits are exactly representable as doubles, and an undefined value fails both comparisons,
// so in_int32 rejects it before a cast to an integer.
constexpr double INT32_HIGH = 2147483647.0;

// A value is missing for the functions when it is the missing value or
// beyond it, or undefined.
inline bool miss(double x) { return !(x < MISSING); }

// Infinite or undefined values compare as missing.

inline bool in_int32(double x) { return x >= INT32_LOW && x <= INT32_HIGH; }

// Divides num_normden(x) by s without rescaling x itself; a scale that is zero, negative or
// missing gives missing.
double normd2(double x, double s) {
    if (miss(x)) return MISSING;
    double d = num_normden(x);
    if (miss(d) || miss(s) || !(s > 0)) return MISSING;
    return d / s;
}

// The test comes before the division because a missing value divided by ln 10 would become an
// ordinary-looking number.
double log10_m(double x) {
    double l = num_ln_m(x);
    return miss(l) ? MISSING : l / num_ln_m(10.0);
}

double sign_of(double x) { return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0); }

// Splits the range in_first..in_last into k numbered groups by position. With k = 4 and a range of
// 1..100, observation 1 gives floor(0 + 1) = 1, observation 50 gives floor(2.98) = 2 and
// observation 100 gives floor(4.999999) = 4. Without the small subtraction the last observation
// would land in group 5. A range of one observation gives missing, which also avoids dividing by
// zero.
double group_of(double k, int obs) {
    int first = g_exp_range.in_first, last = g_exp_range.in_last;
    if (miss(k) || !(k > 0) || last - first < 1) return MISSING;
    return std::floor((k - 0.000001) * (obs - first) / static_cast<double>(last - first) + 1);
}

// The range test is made on the truncated index, the same value that subscripts g_result, so an
// index outside 0 to 20 gives missing and no array access.
double result_value(double n) {
    if (miss(n)) return MISSING;
    double k = num_trunc(n);
    if (k < 0 || k > 20) return MISSING;
    return g_result[static_cast<int>(k)];
}

// Cuts trailing blanks by writing into s, so the caller must be done with the string; run() passes
// a slot it has just popped. A blank string or one that does not parse gives missing.
double real_of(char* s) {
    size_t n = std::strlen(s);
    while (n > 0 && s[n - 1] == ' ') --n;
    s[n] = '\0';
    const char* p = s;
    while (*p == ' ') ++p;
    double v = 0;
    if (*p == '\0' || tok_parse_double(p, &v) != 0) return MISSING;
    return v;
}

// string(x [, fmt]) into out.
void format_string(double x, const char* fmt, char* out) {
    // The formatted text belongs to out_format_num; it is copied to out after leading blanks are
    // skipped and the length is cut to EXP_STR_MAX. An unusable format yields an empty string.
    const char* text;
    if (fmt == nullptr) {
        text = out_format_num("%9.0g", x);
    } else {
        DisplayFormat df;
        if (var_parse_format(fmt, 1, &df) != 0) {
            out[0] = '\0';
            return;
        }
        text = out_format_num(fmt, x);
    }
    while (*text == ' ') ++text;
    size_t n = std::strlen(text);
    if (n > static_cast<size_t>(EXP_STR_MAX)) n = EXP_STR_MAX;
    std::memmove(out, text, n);
    out[n] = '\0';
}

// Cuts src at EXP_STR_MAX bytes, so dest needs room for one more than that; memmove allows the two
// to overlap.
void copy_str(char* dest, const char* src) {
    size_t n = std::strlen(src);
    if (n > static_cast<size_t>(EXP_STR_MAX)) n = EXP_STR_MAX;
    std::memmove(dest, src, n);
    dest[n] = '\0';
}

}  // namespace

// The range test comes first because the date helpers work on day numbers; an undefined n fails it
// too. An opcode other than the three named ones is treated as the year.
double exp_day_part(double n, int op) {
    if (!in_int32(n)) return MISSING;
    switch (op) {
    case OP_DOW: return exp_date_dow_m(n);
    case OP_DAY: return exp_date_part_m(n, DATE_PART_DAY);
    case OP_MONTH: return exp_date_part_m(n, DATE_PART_MONTH);
    default: return exp_date_part_m(n, DATE_PART_YEAR);
    }
}

namespace {

// The two-argument and three-argument forms of a period function share one letter. The weekly pair
// falls to the default.
char period_unit(int op) {
    switch (op) {
    case OP_YEARLY: case OP_YEARLY3: return 'y';
    case OP_HALFYEARLY: case OP_HALFYEARLY3: return 'h';
    case OP_QUARTERLY: case OP_QUARTERLY3: return 'q';
    case OP_MONTHLY: case OP_MONTHLY3: return 'm';
    default: return 'w';
    }
}

}  // namespace

// A missing argument is answered here, before a kernel sees it, and an opcode without a case gives
// missing as well.
double exp_unary(int op, double x) {
    if (miss(x)) return MISSING;
    switch (op) {
    case OP_NEG: return -x;
    case OP_LN: return num_ln_m(x);
    case OP_EXP: return num_exp_m(x);
    case OP_SQRT: return num_sqrt_m(x);
    case OP_NORMPROB: return num_normprob(x);
    case OP_INVNORM: return num_invnorm(x);
    case OP_ATAN: return num_atan(x);
    case OP_SIN: return num_sin(x);
    case OP_COS: return num_cos(x);
    case OP_FLOAT: return exp_fn_float(x);
    case OP_SIGN: return sign_of(x);
    case OP_LNGAMMA: return num_lngamma(x);
    case OP_LOG10: return log10_m(x);
    case OP_TAN: return num_tan(x);
    case OP_ASIN: return num_asin(x);
    case OP_ACOS: return num_acos(x);
    case OP_NORMD: return num_normden(x);
    case OP_DIGAMMA: return num_digamma(x);
    case OP_TRIGAMMA: return num_trigamma(x);
    case OP_INT: return num_trunc(x);
    case OP_LNFACT: return num_lnfact(x);
    // The day number of a year is that of its January 1: month 1, day 1, year x.
    case OP_DOFY: return exp_mdy(1, 1, x);
    case OP_DOFH: return exp_dofh(x);
    case OP_DOFQ: return exp_dofq(x);
    case OP_DOFM: return exp_dofm(x);
    case OP_DOFW: return exp_dofw(x);
    case OP_HOFD: return exp_hofd(x);
    case OP_QOFD: return exp_qofd(x);
    case OP_MOFD: return exp_mofd(x);
    case OP_WOFD: return exp_wofd(x);
    case OP_HALFYEAR: return exp_halfyear(x);
    case OP_QUARTER: return exp_quarter(x);
    case OP_WEEK: return exp_week(x);
    case OP_DOY: return exp_doy(x);
    default: return MISSING;
    }
}

// run() passes the top of the stack as a and the entry below it as b. Rounding and modulus are
// handled before the missing test, so their helpers receive missing arguments and decide the
// result themselves.
double exp_binary(int op, double a, double b) {
    if (op == OP_ROUND) return num_round_to(a, b);
    if (op == OP_MOD) return exp_fn_mod(a, b);
    if (miss(a) || miss(b)) return MISSING;
    switch (op) {
    // Some kernels take their parameters in the opposite order to the expression, so a and b are
    // swapped here and for OP_TPROB, OP_INVT but not for OP_INVCHI.
    case OP_CHIPROB: return num_chiprob(b, a);
    case OP_GAMMAP: return num_gammap(a, b);
    case OP_TPROB: return num_tprob(b, a);
    case OP_INVT: return num_invt(b, a);
    case OP_INVGAMMAP: return num_invgammap(a, b);
    case OP_INVCHI: return num_invchi(a, b);
    case OP_COMB: return num_comb(a, b);
    case OP_RELDIF: return exp_fn_reldif(a, b);
    case OP_NORMD2: return normd2(a, b);
    case OP_YW: return exp_period_from_parts('w', a, b);
    case OP_YM: return exp_period_from_parts('m', a, b);
    case OP_YQ: return exp_period_from_parts('q', a, b);
    case OP_YH: return exp_period_from_parts('h', a, b);
    default: return MISSING;
    }
}

// a is the top of the stack and c the lowest of the three. OP_INRANGE comes before the missing
// test so that its helper sees missing values itself.
double exp_ternary(int op, double a, double b, double c) {
    if (op == OP_INRANGE) return exp_fn_inrange(a, b, c);
    if (miss(a) || miss(b) || miss(c)) return MISSING;
    switch (op) {
    // The kernel wants the expression's third argument first, unlike num_invfprob below, which
    // keeps the order.
    case OP_FPROB: return num_fprob(c, a, b);
    case OP_INVFPROB: return num_invfprob(a, b, c);
    case OP_IBETA: return num_ibeta(a, b, c);
    case OP_BINOMIAL: return num_binomial(num_trunc(a), num_trunc(b), c);
    case OP_INVBINOMIAL: return num_invbinomial(a, b, c);
    case OP_MDY: return exp_mdy(a, b, c);
    case OP_NCHI: return num_nchi(a, b, c);
    case OP_INVNCHI: return num_invnchi(a, b, c);
    case OP_NPNCHI: return num_npnchi(a, b, c);
    case OP_BINORM: return num_binorm(a, b, c);
    case OP_EABSK: return num_eabsk(a, b, c);
    default: return MISSING;
    }
}

namespace {

// ---------------------------------------------------------------- matrices
//
// Matrix operands are internal names on the matrix stack. Results of
// operations are temporaries of the user family named "1" and a counter
// ("m1%d"), which no user name can take; an operation overwrites a
// temporary operand in place and drops a temporary it consumed.

// The string and matrix stacks of one run, the code of a failed matrix
// operation, the temporaries made so far and the work array. The number
// stack and the stack heights are locals of run(), which keeps them in
// registers.
struct Machine {
    char str[STR_STACK][EXP_STR_BUF];
    char mat[MAT_STACK][MAT_NAME_BUF];
    // Height of mat. It is kept here because the result-name and completion helpers read and
    // change it.
    int mt = 0;
    int fail = 0;            // code of a failed matrix operation
    // Grows for each temporary name handed out and is not lowered when one is dropped, so 1..temps
    // covers every name that may still exist.
    int temps = 0;           // temporaries numbered 1 .. temps
    // Tells exp_eval_matrix to run mat_fix_placeholder_names on the stored result.
    bool converted = false;  // a number became a 1 x 1 matrix
    double* work = nullptr;  // matsize x matsize, for code with the matrix-work flag
};

void push_matrix_name(Machine& m, char letter, const char* name) {
    if (m.mt >= MAT_STACK) return;
    m.mat[m.mt][0] = letter;
    tok_copy_bounded(m.mat[m.mt] + 1, name, MAT_NAME_BUF - 1);
    ++m.mt;
}

// The two-character prefix is enough because a user name cannot begin with a digit.
bool is_temp(const char* entry) { return entry[0] == 'm' && entry[1] == '1'; }

void drop_if_temp(const char* entry) {
    if (is_temp(entry)) mat_drop_internal(entry);
}

// The internal name of temporary k.
void temp_name(char* out, int k) {
    char text[24];
    std::snprintf(text, sizeof text, "m1%d", k);
    tok_copy_bounded(out, text, MAT_NAME_BUF);
}

// Counts before naming, so the first temporaries of a run are m11 and m12.
void new_temp(Machine& m, char* out) { temp_name(out, ++m.temps); }

// The result name of an operation on the top operand.
void result_of1(Machine& m, char* out) {
    // Reads the operand without popping it, so this must run while the operand is still the top
    // matrix entry. Reusing a temporary's name makes the operation overwrite it in place.
    if (is_temp(m.mat[m.mt - 1])) std::memcpy(out, m.mat[m.mt - 1], MAT_NAME_BUF);
    else new_temp(m, out);
}

// The result name of an operation on the two top operands: the lower one
// when it is a temporary, else the upper one, else a new temporary.
void result_of2(Machine& m, char* out) {
    if (is_temp(m.mat[m.mt - 2])) std::memcpy(out, m.mat[m.mt - 2], MAT_NAME_BUF);
    else if (is_temp(m.mat[m.mt - 1])) std::memcpy(out, m.mat[m.mt - 1], MAT_NAME_BUF);
    else new_temp(m, out);
}

// After an operation: a failure stops the run; otherwise the operands'
// entries (count of them) are replaced by the result, and a consumed
// temporary other than the result is dropped.
bool matrix_done(Machine& m, int rc, int count, const char* result) {
    // On failure the first code is kept and the stack is left as it was; exp_eval_matrix then
    // drops the temporaries by number.
    if (rc) {
        if (m.fail == 0) m.fail = rc;
        return false;
    }
    // The comparison spares the operand whose name was reused for the result. With operands m11
    // and m12 and result m11, m12 is dropped, mt goes from 2 to 0, and m11 is pushed back as the
    // one entry.
    for (int k = 0; k < count; ++k)
        if (std::strcmp(m.mat[m.mt - 1 - k], result) != 0) drop_if_temp(m.mat[m.mt - 1 - k]);
    m.mt -= count;
    std::memcpy(m.mat[m.mt++], result, MAT_NAME_BUF);
    return true;
}

// A new temporary that takes no matrix operand.
bool matrix_made(Machine& m, int rc, const char* result) {
    if (rc) {
        if (m.fail == 0) m.fail = rc;
        return false;
    }
    if (m.mt >= MAT_STACK) return false;
    std::memcpy(m.mat[m.mt++], result, MAT_NAME_BUF);
    return true;
}

// Pops the top matrix into out and drops it when it is a temporary after
// the caller has used it.
struct Popped {
    char name[MAT_NAME_BUF];
    // The drop happens when the enclosing case block ends, after the function value has been
    // computed from the matrix.
    ~Popped() { drop_if_temp(name); }
};

void pop_matrix(Machine& m, Popped* p) { std::memcpy(p->name, m.mat[--m.mt], MAT_NAME_BUF); }

// The matrix opcodes, on the number stack num of height *nt and the string
// stack of height *st; operand is the word after the opcode. Returns false
// when the evaluation must stop.
bool run_matrix_op(Machine& m, int op, uint16_t operand, double* num, int* nt, int* st) {
    char r[MAT_NAME_BUF];
    // Each call moves the caller's height, so the order of the calls fixes which operand is which:
    // the first call gets the top of the stack.
    auto pop_num = [&]() { return num[--*nt]; };
    auto push_num = [&](double v) { num[(*nt)++] = v; };
    switch (op) {
    case OP_TRACE: case OP_DET: case OP_DIAG0CNT: {
        Popped a;
        pop_matrix(m, &a);
        push_num(op == OP_TRACE ? mat_fn_trace(a.name)
                 : op == OP_DET ? mat_fn_det(a.name) : mat_fn_diag0cnt(a.name));
        return true;
    }
    // Both names are popped into guards, so two temporary operands are both dropped at the end of
    // the block. The top entry is the first argument.
    case OP_MRELDIF: {
        Popped a, b;
        pop_matrix(m, &a);
        pop_matrix(m, &b);
        push_num(mat_fn_mreldif(a.name, b.name));
        return true;
    }
    case OP_ROWSOF: case OP_COLSOF: {
        Popped a;
        pop_matrix(m, &a);
        push_num(mat_fn_rowscols(op == OP_COLSOF, a.name));
        return true;
    }
    case OP_ROWNUMB: case OP_COLNUMB: {
        Popped a;
        pop_matrix(m, &a);
        // After the decrement *st is the index of the popped string, whose bytes stay valid until
        // another string is pushed.
        if (*st > 0) --*st;
        push_num(mat_fn_namenumb(op == OP_COLNUMB, a.name, m.str[*st]));
        return true;
    }
    case OP_MAT_ELEM: {
        Popped a;
        pop_matrix(m, &a);
        // An element uses the four-number subscript layout of OP_MAT_SUB: from the top, first row,
        // last row, first column, last column. Only the two first positions matter here. With 3 3
        // 2 2 on the stack, top at the right, row is 2 and col is 3.
        const double row = num[*nt - 1], col = num[*nt - 3];
        *nt -= 4;
        push_num(mat_fn_el(a.name, row, col));
        return true;
    }
    case OP_EL: {
        Popped a;
        pop_matrix(m, &a);
        // The two initialisers run in order, so i takes the top number and j the one below it.
        const double i = pop_num(), j = pop_num();
        push_num(mat_fn_el(a.name, i, j));
        return true;
    }
    case OP_MAT_BYNAME:
        if (*st > 0) --*st;
        push_matrix_name(m, 'm', m.str[*st]);
        return true;
    case OP_MAT_REF:
        // The operand is the offset of the name in the shared text table g_exp_texts, not a
        // pointer.
        push_matrix_name(m, 'm', g_exp_texts + operand);
        return true;
    case OP_MAT_E: case OP_MAT_R: case OP_MAT_RET:
        push_matrix_name(m, op == OP_MAT_E ? 'e' : (op == OP_MAT_R ? 'r' : 'R'),
                         g_exp_texts + operand);
        return true;
    case OP_DUP:
        // Turns one subscript into a pair, so that a single position can serve as both first and
        // last.
        num[*nt] = num[*nt - 1];
        ++*nt;
        return true;
    case OP_MAT_I: {
        new_temp(m, r);
        return matrix_made(m, mat_op_identity(r, m.work, pop_num()), r);
    }
    case OP_MAT_J: {
        new_temp(m, r);
        // Popped in this order because the first argument lies on top: rows, then columns, then
        // the fill value.
        const double rows = pop_num(), cols = pop_num(), z = pop_num();
        return matrix_made(m, mat_op_constant(r, rows, cols, z, m.work), r);
    }
    case OP_MAT_FROM_SCALAR: case OP_MAT_SCALAR_ADD: {
        new_temp(m, r);
        // The number becomes a 1 x 1 temporary on top of the matrix stack. For OP_MAT_SCALAR_ADD
        // control then falls through to the two-operand code, where it is the upper operand and
        // the inner switch's default adds it.
        if (!matrix_made(m, mat_from_scalar(r, true, pop_num(), true), r)) return false;
        m.converted = true;
        if (op == OP_MAT_FROM_SCALAR) return true;
        [[fallthrough]];
    }
    case OP_MAT_ADD: case OP_MAT_MUL: case OP_MAT_JOIN_COLS: case OP_MAT_JOIN_ROWS:
    case OP_MAT_KRON: {
        // The result name is chosen while both operands are still on the stack. It may equal the
        // name of a or b, so the operation may be asked to write over its own input.
        result_of2(m, r);
        const char* a = m.mat[m.mt - 2];
        const char* b = m.mat[m.mt - 1];
        int rc;
        switch (op) {
        case OP_MAT_MUL: rc = mat_op_mul(r, a, b, true, m.work); break;
        case OP_MAT_JOIN_COLS: rc = mat_op_join_cols(r, a, b, true, m.work); break;
        case OP_MAT_JOIN_ROWS: rc = mat_op_join_rows(r, a, b, true, m.work); break;
        case OP_MAT_KRON: rc = mat_op_kron(r, a, b, true, m.work); break;
        default: rc = mat_op_add(r, a, b, true, m.work); break;
        }
        return matrix_done(m, rc, 2, r);
    }
    case OP_MAT_DIV: case OP_MAT_SCALE: case OP_MAT_NEG: {
        // Negation and division are both done as scaling: negation uses -1, and division by 4
        // scales by 0.25. A zero or missing divisor is reported as an error and does not reach the
        // reciprocal.
        double s = op == OP_MAT_NEG ? -1.0 : pop_num();
        if (op == OP_MAT_DIV) {
            if (s == 0 || miss(s)) return matrix_done(m, err_report(ERR_MATRIX_MISSING), 1, r);
            s = 1.0 / s;
        }
        result_of1(m, r);
        return matrix_done(m, mat_op_scale(r, m.mat[m.mt - 1], s, true, m.work), 1, r);
    }
    case OP_MAT_TRANSPOSE: case OP_SYMINV: case OP_CORR: case OP_DIAG: case OP_VECDIAG:
    case OP_CHOLESKY: case OP_INV: case OP_SWEEP: {
        result_of1(m, r);
        const char* a = m.mat[m.mt - 1];
        int rc;
        switch (op) {
        case OP_MAT_TRANSPOSE: rc = mat_op_transpose(r, a, true, m.work); break;
        case OP_SYMINV: rc = mat_op_syminv(r, a, m.work); break;
        case OP_CORR: rc = mat_op_corr(r, a, true, m.work); break;
        case OP_DIAG: rc = mat_op_diag(r, a, true, m.work); break;
        case OP_VECDIAG: rc = mat_op_vecdiag(r, a, true, m.work); break;
        case OP_CHOLESKY: rc = mat_op_cholesky(r, a, true, m.work); break;
        case OP_INV: rc = mat_op_inv(r, a, true, m.work); break;
        // The sweep is the one operation in this group that also takes a number from the number
        // stack.
        default: rc = mat_op_sweep(r, a, pop_num(), true, m.work); break;
        }
        return matrix_done(m, rc, 1, r);
    }
    case OP_MAT_GET: {
        new_temp(m, r);
        // The + 1 skips the kind letter, since mat_op_get is given the bare name. A fresh
        // temporary receives the result, so the named entry is not overwritten.
        return matrix_done(m, mat_op_get(r, m.mat[m.mt - 1] + 1, m.work), 1, r);
    }
    case OP_MAT_NAMEPOS: case OP_MAT_NAMEPOS1: {
        Popped a;
        pop_matrix(m, &a);
        if (*st > 0) --*st;
        int first = 0, last = 0;
        // A null pointer for last asks for a single position.
        int rc = mat_subscript_pos(&first, op == OP_MAT_NAMEPOS ? &last : nullptr, a.name,
                                   operand, m.str[*st]);
        if (rc) {
            if (m.fail == 0) m.fail = rc;
            return false;
        }
        // Last is pushed before first, leaving first on top as OP_MAT_SUB and OP_MAT_ELEM expect.
        if (op == OP_MAT_NAMEPOS) push_num(last);
        push_num(first);
        return true;
    }
    case OP_MAT_SUB: {
        // The four bounds are read before the height drops, in the order first row, last row,
        // first column, last column from the top.
        const double r1 = num[*nt - 1], r2 = num[*nt - 2], c1 = num[*nt - 3], c2 = num[*nt - 4];
        *nt -= 4;
        result_of1(m, r);
        return matrix_done(m, mat_op_submatrix(r, m.mat[m.mt - 1], r1, r2, c1, c2, m.work), 1, r);
    }
    default:
        // An earlier failure code is kept in preference to this one.
        if (m.fail == 0) m.fail = err_report(ERR_MATRIX_OP);
        return false;
    }
}

// ---------------------------------------------------------------- the run loop

// The observations within which _n, _N and x[i] count, for code evaluated
// at obs (the first of a block): the by-group, or the file being read by use
// (placed so that obs is its observation file_number), else the data.
void group_bounds(int obs, int* gfirst, int* glast) {
    // Callers preset 1..nobs, and nothing is written when neither case applies. For a file, obs 57
    // with file_number 3 and file_count 10 gives 55..64, so _n is 57 - 55 + 1 = 3 and _N is 10.
    // The file case wins over a by-group.
    if (g_exp_range.file_number > 0) {
        *gfirst = obs - g_exp_range.file_number + 1;
        *glast = *gfirst + g_exp_range.file_count - 1;
    } else if (g_flags.by_state != 0) {
        *gfirst = g_exp_range.group_first;
        *glast = g_exp_range.group_last;
    }
}

// Runs the code at the observation and leaves the result: a number in
// g_exp_result, a string or matrix name in the buffer.
void run(CompiledExpr* obj, int obs, Machine& m, char* buffer) {
    // While a file is read, observations are counted by their place in the file, so the running
    // sums restart at the first file observation in range and not at a data position.
    const int number = g_exp_range.file_number > 0 ? g_exp_range.file_number : obs;
    // Sums are cleared only at the first observation of the range. Evaluating the observations out
    // of order, or skipping that first one, would carry old totals forward.
    if (number == g_exp_range.in_first)
        for (int k = 0; k <= obj->last_sum && k < EXP_SUM_SLOTS; ++k) obj->sums[k] = 0;
    int gfirst = 1, glast = g_ds.nobs;
    group_bounds(obs, &gfirst, &glast);
    // An observation outside the data is allowed: variables then read as missing or as an empty
    // string.
    bool in_data = obs >= 1 && obs <= g_ds.nobs;
    double num[NUM_STACK];
    int nt = 0;
    int st = 0;
    const uint16_t* pc = obj->code;
    // obj->last is the index of the last code word, so empty code with last = -1 makes end equal
    // pc and the loop does not run.
    const uint16_t* end = obj->code + obj->last + 1;
    while (pc < end) {
        ORVEX_INVARIANT(nt >= 0 && nt <= NUM_STACK && st >= 0 && st <= STR_STACK);
        int op = *pc++;
        switch (op) {
        // Both operands have already been computed, so there is no short cut. Nonzero means true,
        // which makes a missing value count as true.
        case OP_OR: --nt; num[nt - 1] = (num[nt - 1] != 0 || num[nt] != 0) ? 1 : 0; break;
        case OP_AND: --nt; num[nt - 1] = (num[nt - 1] != 0 && num[nt] != 0) ? 1 : 0; break;
        // Missing is not below an ordinary number, so x > 5 holds for a missing x, and two missing
        // values compare equal.
        case OP_EQ: case OP_NE: case OP_GE: case OP_LE: case OP_LT: case OP_GT: {
            --nt;
            double a = exp_compare_value(num[nt - 1]), b = exp_compare_value(num[nt]);
            bool r;
            switch (op) {
            case OP_EQ: r = a == b; break;
            case OP_NE: r = a != b; break;
            case OP_GE: r = a >= b; break;
            case OP_LE: r = a <= b; break;
            case OP_LT: r = a < b; break;
            default: r = a > b; break;
            }
            num[nt - 1] = r ? 1 : 0;
            break;
        }
        case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_POW: {
            --nt;
            // For operators the left operand is the lower entry, while functions have their first
            // argument on top.
            double a = num[nt - 1], b = num[nt];
            double r;
            // Overflow is not tested here. A result that is not finite stays on the stack, and
            // exp_eval_num or exp_eval_matrix turns it into missing at the end.
            if (is_missing(a) || is_missing(b)) r = MISSING;
            else if (op == OP_ADD) r = a + b;
            else if (op == OP_SUB) r = a - b;
            else if (op == OP_MUL) r = a * b;
            else if (op == OP_DIV) r = b == 0 ? MISSING : a / b;
            else r = num_pow_m(a, b);
            num[nt - 1] = r;
            break;
        }
        case OP_NOT: num[nt - 1] = num[nt - 1] == 0 ? 1 : 0; break;
        case OP_ABS: if (num[nt - 1] < 0) num[nt - 1] = -num[nt - 1]; break;
        case OP_UNIFORM0: num[nt++] = exp_uniform0(); break;
        case OP_UNIFORM: num[nt++] = exp_uniform(); break;
        // The operand is a one-based index into the shared table g_exp_numbers; the value itself
        // is not in the code.
        case OP_LITERAL: num[nt++] = g_exp_numbers[*pc++ - 1]; break;
        case OP_SUM: {
            // Slots are numbered from 1 in the code. A missing value adds zero, so the total so
            // far is returned for that observation.
            int slot = *pc++ - 1;
            double x = num[nt - 1];
            if (is_missing(x)) x = 0;
            obj->sums[slot] += x;
            num[nt - 1] = obj->sums[slot];
            break;
        }
        case OP_CONCAT: {
            --st;
            char* a = m.str[st - 1];
            size_t la = std::strlen(a);
            size_t lb = std::strlen(m.str[st]);
            // The right-hand string is cut so that the joined text fits in the slot of the left
            // one, which holds at most EXP_STR_MAX bytes already.
            if (la + lb > static_cast<size_t>(EXP_STR_MAX)) lb = EXP_STR_MAX - la;
            std::memcpy(a + la, m.str[st], lb);
            a[la + lb] = '\0';
            break;
        }
        case OP_LENGTH: --st; num[nt++] = static_cast<double>(std::strlen(m.str[st])); break;
        case OP_REAL: --st; num[nt++] = real_of(m.str[st]); break;
        // The top string is passed first and the one below it second. The three-argument form
        // below takes its last argument from the number stack and replaces it in place.
        case OP_DATE: st -= 2; num[nt++] = exp_date_parse(m.str[st + 1], m.str[st], MISSING); break;
        case OP_DATE3: st -= 2; num[nt - 1] = exp_date_parse(m.str[st + 1], m.str[st], num[nt - 1]); break;
        case OP_YEARLY: case OP_HALFYEARLY: case OP_QUARTERLY: case OP_MONTHLY: case OP_WEEKLY:
            st -= 2;
            num[nt++] = exp_period_parse(period_unit(op), m.str[st + 1], m.str[st], MISSING);
            break;
        case OP_YEARLY3: case OP_HALFYEARLY3: case OP_QUARTERLY3: case OP_MONTHLY3: case OP_WEEKLY3:
            st -= 2;
            num[nt - 1] = exp_period_parse(period_unit(op), m.str[st + 1], m.str[st], num[nt - 1]);
            break;
        case OP_INDEX: st -= 2; num[nt++] = exp_fn_index(m.str[st + 1], m.str[st]); break;
        case OP_STRING: {
            // The operand is the number of arguments. With two, the format on top of the string
            // stack is replaced by the result; otherwise a new string is pushed.
            int count = *pc++;
            double x = num[--nt];
            if (count == 2) {
                char fmt[EXP_STR_BUF];
                // The format is copied because its slot is also the output buffer.
                std::memcpy(fmt, m.str[st - 1], sizeof fmt);
                format_string(x, fmt, m.str[st - 1]);
            } else {
                format_string(x, nullptr, m.str[st++]);
            }
            break;
        }
        // The string stays in its slot and is changed in place; the top number is passed first.
        case OP_SUBSTR: nt -= 2; exp_fn_substr(m.str[st - 1], num[nt + 1], num[nt]); break;
        case OP_LOWER: tok_lowercase(m.str[st - 1]); break;
        case OP_UPPER: exp_fn_upper(m.str[st - 1]); break;
        case OP_LTRIM: exp_fn_ltrim(m.str[st - 1]); break;
        case OP_RTRIM: exp_fn_rtrim(m.str[st - 1]); break;
        case OP_TRIM: exp_fn_rtrim(m.str[st - 1]); exp_fn_ltrim(m.str[st - 1]); break;
        case OP_REVERSE: exp_fn_reverse(m.str[st - 1]); break;
        case OP_TEXT: copy_str(m.str[st++], g_exp_texts + *pc++); break;
        case OP_STRVAR: {
            int v = *pc++;
            if (in_data) dat_get_str(v, obs, m.str[st]);
            else m.str[st][0] = '\0';
            ++st;
            break;
        }
        case OP_STRVAR_SUB: case OP_NUMVAR_SUB: {
            int v = *pc++;
            double i = num[--nt];
            // The range test must come before the cast, since converting a double that does not
            // fit an integer is undefined.
            bool valid = in_int32(i);
            long long at = 0;
            if (valid) {
                // Subscripts count from the start of the group and lose their fraction: with
                // gfirst = 55, x[3] and x[3.9] read observation 57. At the first observation of a
                // group x[_n-1] has i = 0, giving gfirst - 1, which is rejected. The sum is 64-bit
                // so that it cannot overflow.
                at = static_cast<long long>(i) + gfirst - 1;
                // The data bounds are tested as well as the group bounds because a file's range is
                // computed from file_count and may reach past nobs.
                valid = at >= gfirst && at <= glast && at >= 1 && at <= g_ds.nobs;
            }
            if (op == OP_NUMVAR_SUB) {
                num[nt++] = valid ? dat_get_num(v, static_cast<int>(at)) : MISSING;
            } else {
                if (valid) dat_get_str(v, static_cast<int>(at), m.str[st]);
                else m.str[st][0] = '\0';
                ++st;
            }
            break;
        }
        case OP_SEQ: case OP_SGE: case OP_SLE: case OP_SLT: case OP_SGT: case OP_SNE: {
            st -= 2;
            // Strings compare by byte value, with the lower entry on the left.
            int c = std::strcmp(m.str[st], m.str[st + 1]);
            bool r;
            switch (op) {
            case OP_SEQ: r = c == 0; break;
            case OP_SGE: r = c >= 0; break;
            case OP_SLE: r = c <= 0; break;
            case OP_SLT: r = c < 0; break;
            case OP_SGT: r = c > 0; break;
            default: r = c != 0; break;
            }
            num[nt++] = r ? 1 : 0;
            break;
        }
        // A day number is already a date, so the value stays as it is.
        case OP_DOFD: break;
        case OP_GROUP: num[nt - 1] = group_of(num[nt - 1], obs); break;
        case OP_NUMVAR: {
            int v = *pc++;
            num[nt++] = in_data ? dat_get_num(v, obs) : MISSING;
            break;
        }
        case OP_N: num[nt++] = obs - gfirst + 1; break;
        case OP_NN: num[nt++] = glast - gfirst + 1; break;
        case OP_RECODE: {
            int n = *pc++;
            double* base = num + nt - n;   // base[n - 1] is x, base[n - 2] the first bound
            double x = base[n - 1];
            double r;
            if (is_missing(x)) {
                r = MISSING;
            } else {
                // Falls back to base[0], the last bound, when x exceeds them all. The loop goes
                // from the first bound to the last and takes the first one not below x: for bounds
                // 10, 20, 30 the stack holds 30 20 10 x, so x = 15 gives 20 and x = 35 gives 30.
                r = base[0];
                for (int k = n - 2; k >= 0; --k) {
                    if (x <= base[k]) {
                        r = base[k];
                        break;
                    }
                }
            }
            // Removes n entries and adds one; the result takes the place of the lowest.
            nt -= n - 1;
            num[nt - 1] = r;
            break;
        }
        // The condition is on top, the value for true below it and the value for false lowest.
        // Both values were computed beforehand, and a missing condition selects the one for true.
        case OP_COND: nt -= 2; num[nt - 1] = num[nt + 1] != 0 ? num[nt] : num[nt - 1]; break;
        case OP_SCOND: {
            double c = num[--nt];
            st -= 1;
            // The upper string is the value for true. When the condition is zero, the lower one is
            // already in the result slot.
            if (c != 0) std::memcpy(m.str[st - 1], m.str[st], EXP_STR_BUF);
            break;
        }
        case OP_CONS: num[nt++] = 1; break;
        case OP_RC: num[nt++] = g_flags.rc; break;
        case OP_AUTOCODE:
            nt -= 3;
            // The four numbers are passed from the top down, and the result replaces the lowest.
            num[nt - 1] = exp_fn_autocode(num[nt + 2], num[nt + 1], num[nt], num[nt - 1]);
            break;
        case OP_MAX: case OP_MIN: {
            int n = *pc++;
            // The whole run of n entries is handed over as an array, so the operands must be next
            // to each other on the stack.
            double r = exp_fn_maxmin(num + nt - n, n, op == OP_MAX);
            nt -= n - 1;
            num[nt - 1] = r;
            break;
        }
        case OP_COEF: ++pc; break;
        case OP_RESULT: num[nt - 1] = result_value(num[nt - 1]); break;
        case OP_DOW: case OP_DAY: case OP_MONTH: case OP_YEAR:
            num[nt - 1] = exp_day_part(num[nt - 1], op);
            break;
        case OP_TSVAR:
            num[nt++] = in_data ? ts_value_text(g_exp_texts + pc[0], pc[1], obs) : MISSING;
            // The two operand words are skipped even when the observation lies outside the data;
            // otherwise they would be executed as opcodes.
            pc += 2;
            break;
        case OP_REPLAY: num[nt++] = exp_fn_replay(); break;
        case OP_SUBINSTR: case OP_SUBINWORD: {
            double n = num[--nt];
            char* s = m.str[st - 1];
            // The text being edited is on top and is changed in place, then moved to the lowest of
            // the three slots, where the result belongs.
            exp_fn_subinstr(s, m.str[st - 2], m.str[st - 3], n, op == OP_SUBINWORD);
            std::memcpy(m.str[st - 3], s, EXP_STR_BUF);
            st -= 2;
            break;
        }
        case OP_INRANGE_STR:
            st -= 3;
            num[nt++] = exp_fn_inrange_str(m.str[st + 2], m.str[st + 1], m.str[st]);
            break;
        case OP_INLIST: {
            int n = *pc++;
            double z = num[nt - 1];
            // The others lie below z: they are compared in any order.
            double r = exp_fn_inlist(z, num + nt - n, n - 1);
            nt -= n - 1;
            num[nt - 1] = r;
            break;
        }
        case OP_INLIST_STR: {
            int n = *pc++;
            const char* list[STR_STACK];
            // The pointers refer to the stack slots themselves, so st is lowered only after the
            // comparison. The string searched for is on top and is not part of the list.
            for (int k = 0; k < n - 1; ++k) list[k] = m.str[st - n + k];
            num[nt++] = exp_fn_inlist_str(m.str[st - 1], list, n - 1);
            st -= n;
            break;
        }
        default: {
            const ExpOpInfo& info = exp_op_info(op);
            // Functions flagged EXP_OP_KERNEL are evaluated by arity. For other opcodes the arity
            // is set to 0, so they pass on to the matrix code whatever the table says.
            const int arity = info.flags & EXP_OP_KERNEL ? info.arity : 0;
            if (arity == 1) {
                num[nt - 1] = exp_unary(op, num[nt - 1]);
                break;
            }
            if (arity == 2) {
                --nt;
                num[nt - 1] = exp_binary(op, num[nt], num[nt - 1]);
                break;
            }
            if (arity == 3) {
                nt -= 2;
                num[nt - 1] = exp_ternary(op, num[nt + 1], num[nt], num[nt - 1]);
                break;
            }
            // Opcode 0 and numbers beyond the last opcode are skipped without touching the stacks.
            if (op == 0 || op > OP_LAST) break;
            uint16_t operand = 0;
            if (info.operands > 0) operand = *pc++;
            // Copies are passed so that the addresses of nt and st are not taken, which lets them
            // stay in registers.
            int n = nt, sn = st;
            bool go_on = run_matrix_op(m, op, operand, num, &n, &sn);
            nt = n;
            st = sn;
            // Ends the loop, but the code that stores the result still runs. A caller has to look
            // at m.fail to learn that the result is not valid.
            if (!go_on) pc = end;
            break;
        }
        }
    }
    if (obj->kind == EXP_RES_NUMERIC) {
        // The result is the bottom entry, and empty code yields missing.
        g_exp_result = nt > 0 ? num[0] : MISSING;
    } else if (buffer != nullptr) {
        // A string result needs a buffer of EXP_STR_MAX + 1 bytes and a matrix result one of
        // MAT_NAME_BUF. A null buffer discards either.
        if (obj->kind == EXP_RES_STRING) {
            if (st > 0) copy_str(buffer, m.str[0]);
            else buffer[0] = '\0';
        } else {
            if (m.mt > 0) std::memcpy(buffer, m.mat[0], MAT_NAME_BUF);
            else buffer[0] = '\0';
        }
    }
}

}  // namespace

// Sets the whole data set first, since group_bounds writes only when a file or by-group is active.
void exp_group_range(int obs, int* first, int* last) {
    *first = 1;
    *last = g_ds.nobs;
    group_bounds(obs, first, last);
}

// The work array stays null and m.fail is not passed on, so code that needs matrix work or error
// codes belongs in exp_eval_matrix.
void exp_eval_code(CompiledExpr* obj, int obs, char* buffer) {
    Machine m;
    run(obj, obs, m, buffer);
}

// Also stores the converted value back in g_exp_result, so both ways of reading the result agree.
double exp_eval_num(CompiledExpr* obj, int obs) {
    exp_eval_code(obj, obs, nullptr);
    if (!std::isfinite(g_exp_result)) g_exp_result = MISSING;
    return g_exp_result;
}

char* exp_eval_str(CompiledExpr* obj, int obs, char* buffer) {
    exp_eval_code(obj, obs, buffer);
    return buffer;
}

// Without an if condition each observation qualifies. A condition that evaluates to missing is
// nonzero and therefore accepts the observation.
bool exp_eval_if(int obs) {
    if (!g_exp_if_given) return true;
    exp_eval_code(&g_exp_if, obs, nullptr);
    return g_exp_result != 0;
}

// A null object or one with no code means no condition and is true; a missing result is true as
// well.
bool exp_eval_true(CompiledExpr* obj, int obs) {
    if (obj == nullptr || obj->last < 0) return true;
    exp_eval_code(obj, obs, nullptr);
    return g_exp_result != 0;
}

// Runs the code at observation 1 and returns 0 or an error code. A matrix result is stored under
// the given name and kind letter; another result goes to *value, if value is not null, and no
// matrix is stored.
int exp_eval_matrix(CompiledExpr* obj, const char* name, char kind_letter, double* value) {
    Machine m;
    std::unique_ptr<double[]> work;
    if (obj->matwork) {
        const size_t ms = static_cast<size_t>(g_interp.matsize);
        // The non-throwing form turns a failed allocation into a return code; the array is
        // released when the function returns.
        work.reset(new (std::nothrow) double[ms * ms]);
        if (!work) return ERR_WORK_ALLOC;
        m.work = work.get();
    }
    MatTypeGuard type;
    char result[MAT_NAME_BUF];
    run(obj, 1, m, result);
    if (m.fail) {
        // Operands may still be on the stack after a failure, so temporaries are removed by number
        // and not through the stack.
        exp_matrix_temps_drop(m.temps);
        return m.fail;
    }
    int rc = 0;
    if (obj->kind == EXP_RES_MATRIX) {
        char target[MAT_INTERNAL_BUF];
        mat_internal_name(target, name, kind_letter);
        // A temporary can be moved because nothing else needs it, but a named matrix, as in a
        // plain B = A, must be copied so that the source survives.
        rc = is_temp(result) ? mat_move(target, result, true) : mat_copy(target, result, true);
        if (rc == 0 && m.converted) mat_fix_placeholder_names(target);
        exp_matrix_temps_drop(m.temps);
    } else {
        double v = g_exp_result;
        if (!std::isfinite(v)) v = MISSING;
        if (value) *value = v;
    }
    return rc;
}

void exp_matrix_temps_drop(int count) {
    char t[MAT_NAME_BUF];
    for (int k = 1; k <= count; ++k) {
        temp_name(t, k);
        // Many numbers are already gone by now, because an operation consumed the temporary or it
        // was moved to its target.
        if (mat_exists(t)) mat_drop_internal(t);
    }
}

int exp_eval_matrix_assign(CompiledExpr* obj, const char* name, char kind_letter) {
    double v = MISSING;
    if (int rc = exp_eval_matrix(obj, name, kind_letter, &v)) return rc;
    // A matrix result was already stored by exp_eval_matrix; what remains is a number, which is
    // stored as a 1 x 1 matrix.
    if (obj->kind == EXP_RES_MATRIX) return 0;
    char target[MAT_INTERNAL_BUF];
    mat_internal_name(target, name, kind_letter);
    MatTypeGuard type;
    return mat_from_scalar(target, false, v, true);
}

int exp_eval_once(const char* text, int kind, double* value, char* buffer, int* result_kind) {
    // The tokenizer is global and may be in the middle of a command, so its state is put back on
    // success and on failure alike.
    Tokenizer saved = g_tok;
    tok_set_input(text);
    exp_literals_reset();
    CompiledExpr obj;
    int rc = exp_compile(&obj, kind, false, false);
    if (rc == 0) {
        const char* rest = g_tok.cursor;
        while (*rest == ' ') ++rest;
        // The expression must use up the whole text apart from trailing blanks. This is checked
        // before g_tok is restored, since the cursor would otherwise belong to the outer input.
        if (*rest != '\0') rc = err_report(ERR_SYNTAX);
    }
    g_tok = saved;
    if (rc) return rc;
    int in_first = g_exp_range.in_first;
    // Makes observation 1 the start of the range, so that run() clears the running sums of the new
    // object when no file is being read. The old value is put back below.
    g_exp_range.in_first = 1;
    if (result_kind) *result_kind = obj.kind;
    if (obj.kind == EXP_RES_STRING) {
        char local[EXP_STR_BUF];
        // A local buffer takes the string when the caller passes none and wants just the result
        // kind.
        exp_eval_str(&obj, 1, buffer ? buffer : local);
    } else {
        double v = exp_eval_num(&obj, 1);
        if (value) *value = v;
    }
    g_exp_range.in_first = in_first;
    return 0;
}

// On an error the code is returned and *result keeps its old value.
int exp_eval_scalar(const char* text, double* result) {
    return exp_eval_once(text, EXP_KIND_NUMERIC, result, nullptr, nullptr);
}
