// The expression function table and the string and small numeric functions.
#include <cmath>
#include <cstring>

#include "data/expr.h"
#include "data/expr_internal.h"
#include "data/missing.h"
#include "data/numeric.h"
#include "engine/macros.h"

namespace {
// Columns of the table rows below: name, opcode, argument count (for an operator, the opcode of
// its string form), argument kind, result kind, and the maximum count, which only variadic rows
// set.
constexpr unsigned char N = KIND_NUM;
constexpr unsigned char S = KIND_STR;
constexpr unsigned char M = KIND_MAT;
constexpr unsigned char NONE = KIND_NONE;

// A string result of subinstr() and subinword() holds fewer than 80
// characters: a replacement that would reach 80 ends the replacing.
constexpr int SUBINSTR_LIMIT = 80;
}  // namespace

// Binary operators in the order the compiler splits at them.
const ExpFuncEntry k_exp_operators[] = {
    {"\\", OP_MAT_JOIN_ROWS, 0, M, M, 0},
    {",", OP_MAT_JOIN_COLS, 0, M, M, 0},
    {"|", OP_OR, 0, N, N, 0},
    {"&", OP_AND, 0, N, N, 0},
    {"==", OP_EQ, OP_SEQ, N, N, 0},
    {">=", OP_GE, OP_SGE, N, N, 0},
    {"<=", OP_LE, OP_SLE, N, N, 0},
    {"<", OP_LT, OP_SLT, N, N, 0},
    {">", OP_GT, OP_SGT, N, N, 0},
    {"!=", OP_NE, OP_SNE, N, N, 0},
    {"~=", OP_NE, OP_SNE, N, N, 0},
    {"+", OP_ADD, OP_CONCAT, N, N, 0},
    {"-", OP_SUB, 0, N, N, 0},
    {"*", OP_MUL, 0, N, N, 0},
    {"/", OP_DIV, 0, N, N, 0},
    {nullptr, 0, 0, 0, 0, 0},
};

// Functions of a fixed number of arguments, in their search order.
const ExpFuncEntry k_exp_scalar_funcs[] = {
    {"abs", OP_ABS, 1, N, N, 0},
    {"log", OP_LN, 1, N, N, 0},
    {"exp", OP_EXP, 1, N, N, 0},
    {"sqrt", OP_SQRT, 1, N, N, 0},
    {"int", OP_INT, 1, N, N, 0},
    {"round", OP_ROUND, 2, N, N, 0},
    {"float", OP_FLOAT, 1, N, N, 0},
    {"uniform", OP_UNIFORM, 0, NONE, N, 0},
    {"uniform0", OP_UNIFORM0, 0, NONE, N, 0},
    {"mod", OP_MOD, 2, N, N, 0},
    {"group", OP_GROUP, 1, N, N, 0},
    {"normprob", OP_NORMPROB, 1, N, N, 0},
    {"invnorm", OP_INVNORM, 1, N, N, 0},
    {"tprob", OP_TPROB, 2, N, N, 0},
    {"invt", OP_INVT, 2, N, N, 0},
    {"fprob", OP_FPROB, 3, N, N, 0},
    {"invfprob", OP_INVFPROB, 3, N, N, 0},
    {"chiprob", OP_CHIPROB, 2, N, N, 0},
    {"invchi", OP_INVCHI, 2, N, N, 0},
    {"nchi", OP_NCHI, 3, N, N, 0},
    {"invnchi", OP_INVNCHI, 3, N, N, 0},
    {"npnchi", OP_NPNCHI, 3, N, N, 0},
    {"Binomial", OP_BINOMIAL, 3, N, N, 0},
    {"invbinomial", OP_INVBINOMIAL, 3, N, N, 0},
    {"binorm", OP_BINORM, 3, N, N, 0},
    {"comb", OP_COMB, 2, N, N, 0},
    {"gammap", OP_GAMMAP, 2, N, N, 0},
    {"invgammap", OP_INVGAMMAP, 2, N, N, 0},
    {"ibeta", OP_IBETA, 3, N, N, 0},
    {"atan", OP_ATAN, 1, N, N, 0},
    {"sin", OP_SIN, 1, N, N, 0},
    {"cos", OP_COS, 1, N, N, 0},
    {"sign", OP_SIGN, 1, N, N, 0},
    {"_result", OP_RESULT, 1, N, N, 0},
    {"length", OP_LENGTH, 1, S, N, 0},
    {"real", OP_REAL, 1, S, N, 0},
    {"lower", OP_LOWER, 1, S, S, 0},
    {"upper", OP_UPPER, 1, S, S, 0},
    {"lngamma", OP_LNGAMMA, 1, N, N, 0},
    {"ln", OP_LN, 1, N, N, 0},
    {"ltrim", OP_LTRIM, 1, S, S, 0},
    {"rtrim", OP_RTRIM, 1, S, S, 0},
    {"trim", OP_TRIM, 1, S, S, 0},
    {"index", OP_INDEX, 2, S, N, 0},
    {"log10", OP_LOG10, 1, N, N, 0},
    {"reldif", OP_RELDIF, 2, N, N, 0},
    {"mreldif", OP_MRELDIF, 2, M, N, 0},
    {"dow", OP_DOW, 1, N, N, 0},
    {"day", OP_DAY, 1, N, N, 0},
    {"month", OP_MONTH, 1, N, N, 0},
    {"year", OP_YEAR, 1, N, N, 0},
    {"yofd", OP_YEAR, 1, N, N, 0},
    {"lnfact", OP_LNFACT, 1, N, N, 0},
    {"tan", OP_TAN, 1, N, N, 0},
    {"asin", OP_ASIN, 1, N, N, 0},
    {"acos", OP_ACOS, 1, N, N, 0},
    {"digamma", OP_DIGAMMA, 1, N, N, 0},
    {"trigamma", OP_TRIGAMMA, 1, N, N, 0},
    {"mdy", OP_MDY, 3, N, N, 0},
    {"autocode", OP_AUTOCODE, 4, N, N, 0},
    {"replay", OP_REPLAY, 0, N, N, 0},
    {"dofy", OP_DOFY, 1, N, N, 0},
    {"dofh", OP_DOFH, 1, N, N, 0},
    {"dofq", OP_DOFQ, 1, N, N, 0},
    {"dofm", OP_DOFM, 1, N, N, 0},
    {"dofw", OP_DOFW, 1, N, N, 0},
    {"dofd", OP_DOFD, 1, N, N, 0},
    {"hofd", OP_HOFD, 1, N, N, 0},
    {"qofd", OP_QOFD, 1, N, N, 0},
    {"mofd", OP_MOFD, 1, N, N, 0},
    {"wofd", OP_WOFD, 1, N, N, 0},
    {"halfyear", OP_HALFYEAR, 1, N, N, 0},
    {"quarter", OP_QUARTER, 1, N, N, 0},
    {"week", OP_WEEK, 1, N, N, 0},
    {"doy", OP_DOY, 1, N, N, 0},
    {"yw", OP_YW, 2, N, N, 0},
    {"ym", OP_YM, 2, N, N, 0},
    {"yq", OP_YQ, 2, N, N, 0},
    {"yh", OP_YH, 2, N, N, 0},
    {"_Eabsk", OP_EABSK, 3, N, N, 0},
    {"reverse", OP_REVERSE, 1, S, S, 0},
    {nullptr, 0, 0, 0, 0, 0},
};

// Functions of a variable number of numeric arguments: minimum and maximum.
const ExpFuncEntry k_exp_variadic_funcs[] = {
    {"recode", OP_RECODE, 3, N, N, 255},
    {"max", OP_MAX, 2, N, N, 255},
    {"min", OP_MIN, 2, N, N, 255},
    {nullptr, 0, 0, 0, 0, 0},
};

// One matrix argument, a numeric result.
const ExpFuncEntry k_exp_matrix_scalar_funcs[] = {
    {"trace", OP_TRACE, 1, M, N, 0},
    {"det", OP_DET, 1, M, N, 0},
    {"rowsof", OP_ROWSOF, 1, M, N, 0},
    {"colsof", OP_COLSOF, 1, M, N, 0},
    {"diag0cnt", OP_DIAG0CNT, 1, M, N, 0},
    {nullptr, 0, 0, 0, 0, 0},
};

// Matrix-valued functions, in matrix expressions only.
const ExpFuncEntry k_exp_matrix_funcs[] = {
    {"I", OP_MAT_I, 1, N, M, 0},
    {"J", OP_MAT_J, 3, N, M, 0},
    {"syminv", OP_SYMINV, 1, M, M, 0},
    {"corr", OP_CORR, 1, M, M, 0},
    {"diag", OP_DIAG, 1, M, M, 0},
    {"vecdiag", OP_VECDIAG, 1, M, M, 0},
    {"cholesky", OP_CHOLESKY, 1, M, M, 0},
    {"inv", OP_INV, 1, M, M, 0},
    {nullptr, 0, 0, 0, 0, 0},
};

// Names used without parentheses or arguments. _n and _N differ only in case, so they rely on the
// case-sensitive match in exp_func_find.
const ExpFuncEntry k_exp_system_values[] = {
    {"_n", OP_N, 0, N, N, 0},
    {"_N", OP_NN, 0, N, N, 0},
    {"_cons", OP_CONS, 0, N, N, 0},
    {"_rc", OP_RC, 0, N, N, 0},
    {nullptr, 0, 0, 0, 0, 0},
};

// Scans the rows in order and returns the first exact, case-sensitive match. The scan stops only
// at a row with a null name, so each table must end with one.
const ExpFuncEntry* exp_func_find(const ExpFuncEntry* table, const char* name) {
    for (const ExpFuncEntry* e = table; e->name; ++e)
        if (std::strcmp(e->name, name) == 0) return e;
    return nullptr;
}

// ---------------------------------------------------------------- strings

int exp_fn_index(const char* s1, const char* s2) {
    // Without this test an empty s2 would be found in an empty s1 and give 1.
    if (*s1 == '\0') return 0;
    const char* p = std::strstr(s1, s2);
    return p ? static_cast<int>(p - s1) + 1 : 0;
}

namespace {
// A double truncated toward zero into an int, clamped to the int range.
int clamp_trunc(double x) {
    // The limits are tested before the cast because converting a double outside the int range is
    // undefined in C++.
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(x);
}
}  // namespace

// Cuts s in place to len characters from pos. Positions count from 1, and a negative one counts
// from the end: for "abcdef" with pos -2 and len 1, p becomes -2 + 6 + 1 = 5 and the result is
// "e". A missing or zero position gives the empty string.
void exp_fn_substr(char* s, double pos, double len) {
    int length = static_cast<int>(std::strlen(s));
    if (is_missing(pos)) {
        s[0] = '\0';
        return;
    }
    int p = clamp_trunc(pos);
    if (p == 0) {
        s[0] = '\0';
        return;
    }
    if (p < 0) {
        p = p + length + 1;
        // A start before the text moves to its first character and the length is not shortened:
        // "abc" with pos -5 and len 2 gives "ab".
        if (p < 1) p = 1;
    }
    // Also catches an empty text, where length is 0 and p is at least 1.
    if (p > length) {
        s[0] = '\0';
        return;
    }
    int n;
    // A missing length, or one above 82, takes everything from p to the end.
    if (is_missing(len) || len > 82) {
        n = length - p + 1;
    } else {
        n = clamp_trunc(len);
        // The length was truncated first, so 0.5 counts as 0 and empties the text.
        if (n <= 0) {
            s[0] = '\0';
            return;
        }
        if (n > length - p + 1) n = length - p + 1;
    }
    // Source and target overlap, which rules out memcpy. The n bytes leave out the NUL, so it is
    // written afterwards.
    std::memmove(s, s + p - 1, static_cast<size_t>(n));
    s[n] = '\0';
}

namespace {
// The start of the text is tested first, so at[-1] is never read before the buffer. Only a blank
// separates words; a tab or a comma does not.
bool word_starts(const char* text, const char* at) { return at == text || at[-1] == ' '; }
bool word_ends(const char* at) { return *at == '\0' || *at == ' '; }
}  // namespace

// Replaces from by to in s, left to right. An empty from leaves s as it
// is. In word mode an occurrence must be a whole word: it begins the text
// or follows a blank, and ends the text or precedes a blank. A replacement
// that would make the text 80 characters or longer is written and the text
// cut at 80; no replacement follows it.
void exp_fn_subinstr(char* s, const char* from, const char* to, double n, bool word_mode) {
    size_t lf = std::strlen(from);
    // An empty from would match at every position; with an empty to as well, the loop would never
    // advance.
    if (lf == 0) return;
    size_t lt = std::strlen(to);
    long long limit = -1;   // no limit
    if (!is_missing(n)) {
        double t = std::trunc(n);
        // A count is truncated, so 2.9 allows two replacements and zero or less allows none.
        // Counts above 1e15 are treated as no limit, which also keeps the cast within the range of
        // long long.
        limit = t <= 0 ? 0 : (t > 1e15 ? -1 : static_cast<long long>(t));
    }
    char work[2 * EXP_STR_BUF + EXP_STR_BUF];
    std::strcpy(work, s);
    size_t len = std::strlen(work);
    size_t at = 0;
    long long done = 0;
    while (limit < 0 || done < limit) {
        char* hit = std::strstr(work + at, from);
        // A rejected occurrence moves the search on by one character only. For "cat" in "concat
        // cat" the hit at offset 3 follows an "n" and is passed over, and the one at offset 7 is
        // taken.
        while (hit && word_mode && (!word_starts(work, hit) || !word_ends(hit + lf)))
            hit = std::strstr(hit + 1, from);
        if (!hit) break;
        size_t pos = static_cast<size_t>(hit - work);
        size_t newlen = len - lf + lt;
        // The text after the occurrence, cut so that the result stays in
        // the work buffer (it is cut at 80 anyway).
        size_t tail = len - pos - lf;
        // For a text of 79 with pos 70, lf 1 and lt 5, the tail of 8 would end at 83, so it is cut
        // to 80 - 70 - 5 = 5. The inner test keeps this unsigned subtraction from wrapping when
        // the replacement itself reaches 80.
        if (pos + lt + tail > SUBINSTR_LIMIT) tail = pos + lt >= SUBINSTR_LIMIT ? 0 : SUBINSTR_LIMIT - pos - lt;
        // The tail must move before to is copied in, since a longer to would overwrite its first
        // characters.
        std::memmove(work + pos + lt, work + pos + lf, tail);
        size_t tcopy = lt;
        if (pos + tcopy > SUBINSTR_LIMIT) tcopy = SUBINSTR_LIMIT - pos;
        std::memcpy(work + pos, to, tcopy);
        ++done;
        if (newlen >= SUBINSTR_LIMIT) {
            work[SUBINSTR_LIMIT] = '\0';
            len = SUBINSTR_LIMIT;
            break;
        }
        work[newlen] = '\0';
        len = newlen;
        // The search resumes after the inserted text, so a replacement is not itself replaced: "a"
        // by "aa" turns "aba" into "aabaa" and stops.
        at = pos + lt;
    }
    work[len] = '\0';
    // s is written only here. The result can be longer than the original text, up to 80 characters
    // and the NUL, and the caller's buffer must have room for it.
    std::memcpy(s, work, len + 1);
}

// Changes only the bytes a to z, whatever the locale; accented letters stay as they are.
void exp_fn_upper(char* s) {
    for (; *s; ++s)
        if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
}

void exp_fn_ltrim(char* s) {
    size_t k = 0;
    while (s[k] == ' ') ++k;
    // The count includes the NUL, so a text of blanks alone becomes empty.
    if (k) std::memmove(s, s + k, std::strlen(s + k) + 1);
}

void exp_fn_rtrim(char* s) {
    size_t n = std::strlen(s);
    while (n > 0 && s[n - 1] == ' ') --n;
    s[n] = '\0';
}

void exp_fn_reverse(char* s) {
    size_t n = std::strlen(s);
    // Swaps pairs from the outside in. With n = 5 it swaps 0 with 4 and 1 with 3, and the middle
    // byte stays.
    for (size_t i = 0; i < n / 2; ++i) {
        char c = s[i];
        s[i] = s[n - 1 - i];
        s[n - 1 - i] = c;
    }
}

// Both bounds are inclusive and an empty bound is open. An empty s is in no range, even when both
// bounds are empty, because it is tested first. The order is that of strcmp, so "Z" comes before
// "a".
double exp_fn_inrange_str(const char* s, const char* a, const char* b) {
    if (*s == '\0') return 0;
    if (*a == '\0' && *b == '\0') return 1;
    if (*a != '\0' && std::strcmp(a, s) > 0) return 0;
    if (*b != '\0' && std::strcmp(s, b) > 0) return 0;
    return 1;
}

// Needs an exact match, case included. An empty s does match an empty entry, unlike in
// exp_fn_inrange_str.
double exp_fn_inlist_str(const char* s, const char* const* list, int n) {
    for (int i = 0; i < n; ++i)
        if (std::strcmp(s, list[i]) == 0) return 1;
    return 0;
}

// ---------------------------------------------------------------- numbers

double exp_fn_float(double x) {
    return static_cast<double>(static_cast<float>(x));
}

// Returns 1 when the macro _0 is absent, blank, or has a comma as its first nonblank character: ",
// detail" gives 1 and "price" gives 0.
double exp_fn_replay() {
    const char* args = mac_value_ptr("_0");
    if (args == nullptr) return 1;
    while (*args == ' ') ++args;
    return (*args == '\0' || *args == ',') ? 1 : 0;
}

// Bounds are inclusive and a missing bound is open, but a missing z is never in range, not even
// between two missing bounds.
double exp_fn_inrange(double z, double a, double b) {
    if (is_missing(z)) return 0;
    if (is_missing(a) && is_missing(b)) return 1;
    if (!is_missing(a) && z < a) return 0;
    if (!is_missing(b) && z > b) return 0;
    return 1;
}

// Compares with ==, so a z equal to MISSING matches a MISSING in the list, where exp_fn_inrange
// would return 0.
double exp_fn_inlist(double z, const double* list, int n) {
    for (int i = 0; i < n; ++i)
        if (z == list[i]) return 1;
    return 0;
}

// Splits x0 to x1 into n equal intervals and returns the upper end of the first that reaches x.
// With x 12, n 4 and the range 0 to 20, the step is 5 and the ends 5 and 10 are passed over for
// 15. An x below x0 gets the first end and one above x1 gets x1.
double exp_fn_autocode(double x, double n, double x0, double x1) {
    if (!(n > 0) || n >= 1000 || !(x0 < x1) || is_missing(x) || is_missing(x1)) return MISSING;
    double step = (x1 - x0) / n;
    // The step uses n as given but the loop its whole part: n = 2.5 over 0 to 10 gives the ends 4
    // and 10.
    int count = static_cast<int>(n);
    for (int k = 1; k < count; ++k) {
        double v = x0 + k * step;
        if (v >= x) return v;
    }
    // The last end is x1 itself, not a computed x0 + n * step, so rounding cannot shift it.
    return x1;
}

// Missing values are skipped; the result is MISSING only when no value is left, which includes n =
// 0.
double exp_fn_maxmin(const double* values, int n, bool want_max) {
    double best = MISSING;
    bool any = false;
    for (int i = 0; i < n; ++i) {
        double v = values[i];
        if (is_missing(v)) continue;
        // The first value is taken without comparing. For a maximum, nothing would exceed the
        // starting MISSING.
        if (!any || (want_max ? v > best : v < best)) best = v;
        any = true;
    }
    return best;
}

// The floor makes the remainder nonnegative for a negative x: for -7 and 3 it is -7 - 3 * -3 = 2.
// A y of zero or less gives missing.
double exp_fn_mod(double x, double y) {
    if (is_missing(x) || is_missing(y) || !(y > 0)) return MISSING;
    double r = x - y * std::floor(x / y);
    // Rounding in x / y can lift the quotient to the next whole number and leave r just below
    // zero.
    if (r < 0) r += y;
    return r;
}

// Scaled by y alone, so the order of arguments matters: 12 and 9 give 3/10, 9 and 12 give 3/13.
// The added 1 keeps the divisor above zero.
double exp_fn_reldif(double x, double y) {
    if (is_missing(x) || is_missing(y)) return MISSING;
    return std::fabs(x - y) / (std::fabs(y) + 1);
}
