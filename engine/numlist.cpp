// Number lists: values, ranges a/b, stepped ranges a(s)b and continuations a:b,
// and their expansion into text.
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "data/missing.h"
#include "data/numeric.h"
#include "engine/char_class.h"
#include "engine/format.h"
#include "engine/interp_state.h"
#include "engine/macros.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"

namespace {

// The codes of the parsers, returned negated.
enum {
    // A result of zero or more is the number of values, so the sign alone tells a count from an
    // error.
    NL_INVALID = 121, NL_TOO_FEW = 122, NL_TOO_MANY = 123, NL_ORDER = 124, NL_RANGE = 125,
    NL_NONINTEGER = 126, NL_MISSING = 127
};

// Two values closer than this, relative to the second, are taken as equal
// when a real range decides whether it has reached a whole step or its end.
constexpr double RANGE_EPS = 1e-14;

// The added 1 keeps the divisor from being zero and makes the test nearly absolute when q is close
// to 0.
double reldif(double p, double q) { return std::fabs(p - q) / (std::fabs(q) + 1); }

// The list being filled, with its limits; values are kept as doubles for
// both kinds of list (every int32 is exact in a double).
struct NumList {
    // Selects which of dout and iout is used; the other pointer is null.
    bool real;
    double* dout;
    int32_t* iout;
    int count;
    int max_count;
    int flags;
    double lower, upper;

    // Needs count > 0, so callers test that first.
    double last() const { return real ? dout[count - 1] : iout[count - 1]; }

    int store(double v) {
        // The test comes before the write, so the caller's array needs room for max_count values
        // and no more.
        if (count >= max_count) return -NL_TOO_MANY;
        if (real) {
            if ((flags & NUMLIST_INTEGER) && v != num_floor(v)) return -NL_NONINTEGER;
            dout[count++] = v;
        } else {
            iout[count++] = static_cast<int32_t>(v);
        }
        return 0;
    }

    // Only the ends of a range are tested, as fill stays between them. Each limit counts only when
    // its flag is set, and the strict forms apply to real lists alone.
    int check_bounds(double v) const {
        if ((flags & NUMLIST_LOWER) && !(v >= lower)) return -NL_RANGE;
        if ((flags & NUMLIST_UPPER) && !(v <= upper)) return -NL_RANGE;
        if (real && (flags & NUMLIST_LOWER_STRICT) && !(v > lower)) return -NL_RANGE;
        if (real && (flags & NUMLIST_UPPER_STRICT) && !(v < upper)) return -NL_RANGE;
        return 0;
    }

    // Equal ends pass here, so 3/3 is accepted in either order, while 5/1 in an ascending list
    // gives 124.
    int check_order(double a, double b) const {
        if ((flags & NUMLIST_DESCENDING) && a < b) return -NL_ORDER;
        if ((flags & NUMLIST_ASCENDING) && a > b) return -NL_ORDER;
        return 0;
    }

    // The next value of a real range after v, drawn onto whole steps and
    // onto the end so that repeated additions neither drop nor add a value.
    static double next_real(double v, double start, double end, double step) {
        // Ten additions of 0.1 from 0 give 0.9999999999999999; its step count from start agrees
        // with that of 1 within RANGE_EPS, so 1 itself is returned.
        double x = v + step;
        double r = num_round_to(x, 1);
        if (reldif((r - start) / step, (x - start) / step) < RANGE_EPS) return r;
        // For 0(.1).3 the third sum is 0.30000000000000004, which fill would drop as past the end.
        // The range holds a whole number of steps (3) and the sum is within half a step of the
        // end, so the end is returned.
        double c = std::fabs((end - start) / step);
        if (reldif(num_round_to(c, 1), c) <= RANGE_EPS && std::fabs(x - end) < std::fabs(step) / 2)
            return end;
        return x;
    }

    int fill(double start, double end, double step) {
        // A zero step would never reach the end. Only a real range with equal ends may have one,
        // and it yields that single value.
        if (step == 0 && !(real && start == end)) return -NL_INVALID;
        if (start == end) return store(start);
        // The sign of the written step is ignored and the ends give the direction: 5(2)1 and
        // 5(-2)1 both yield 5 3 1.
        double s = std::fabs(step) * (end > start ? 1 : -1);
        double v = start;
        for (;;) {
            // The limit in store also stops a range whose step is too small to change v.
            int rc = store(v);
            if (rc) return rc;
            double x = real ? next_real(v, start, end, s) : v + s;
            // The end is stored only when a step lands on it: 1(2)6 yields 1 3 5.
            if (s > 0 ? x > end : x < end) return 0;
            v = x;
        }
    }

    // Reads a value token: false when it does not convert.
    bool value(const char* t, double* out) const {
        if (real) return tok_parse_double(t, out) == 0;
        int n = 0;
        if (tok_parse_int(t, &n) != 0) return false;
        *out = n;
        return true;
    }
};

// One character of the set anywhere in the token is enough; a null set matches nothing.
bool holds_any(const char* token, const char* set) {
    return set && *token && std::strpbrk(token, set) != nullptr;
}

// One element after its first value a.
int parse_element(NumList& nl, double a) {
    // Looks one token past a to choose the form. The value a has passed its own checks but is not
    // stored yet; fill stores it.
    const char* t = tok_next(TOK_NUMERIC);
    bool missing_a = nl.real && a >= MISSING;
    double b = 0;
    int rc = 0;
    if (is(t, "/")) {
        if (!nl.value(tok_next(TOK_NUMERIC), &b) || missing_a) return -NL_INVALID;
        if ((rc = nl.check_bounds(b)) || (rc = nl.check_order(a, b))) return rc;
        return nl.fill(a, b, 1);
    }
    if (is(t, "(")) {
        double s = 0;
        if (missing_a || !nl.value(tok_next(TOK_NUMERIC), &s) || !is(tok_next(TOK_NUMERIC), ")") ||
            !nl.value(tok_next(TOK_NUMERIC), &b))
            return -NL_INVALID;
        if ((rc = nl.check_bounds(b)) || (rc = nl.check_order(a, b))) return rc;
        return nl.fill(a, b, s);
    }
    // The step is the distance from the value stored before a. In "1 3:9" the 1 is already in the
    // list, d is 2, and fill adds 3 5 7 9. The end must lie in the direction of that step; a step
    // of 0, as in "3 3:9", is refused by fill.
    if (is(t, ":") || is(t, "to")) {
        if (missing_a || !nl.value(tok_next(TOK_NUMERIC), &b)) return -NL_INVALID;
        if ((rc = nl.check_bounds(b)) != 0) return rc;
        if (b == a) return -NL_INVALID;
        if ((rc = nl.check_order(a, b)) != 0) return rc;
        if (nl.count == 0) return -NL_INVALID;
        double d = a - nl.last();
        if ((b > a && d < 0) || (b < a && d > 0)) return -NL_INVALID;
        return nl.fill(a, b, d);
    }
    // The token belongs to the next element or ends the list, so it goes back. With equal ends
    // fill stores a once and the step of 1 is not used.
    tok_unget();
    return nl.fill(a, a, 1);
}

int parse_list(NumList& nl, int min_count, const char* terminators) {
    for (;;) {
        const char* t = tok_next(TOK_NUMERIC);
        if (!*t) break;
        // Reading is set back to the start of this token, so that the caller meets the terminator
        // itself.
        if (holds_any(t, terminators)) {
            tok_set_input(g_tok.token_start);
            break;
        }
        double a = 0;
        if (nl.real && is(t, ".")) {
            if (!(nl.flags & NUMLIST_MISSING)) return -NL_MISSING;
            a = MISSING;
        } else if (!nl.value(t, &a)) {
            return -NL_INVALID;
        }
        // Between elements the order is strict: in an ascending list "1 2 2" gives 124.
        if (nl.count > 0) {
            double last = nl.last();
            if ((nl.flags & NUMLIST_ASCENDING) && !(a > last)) return -NL_ORDER;
            if ((nl.flags & NUMLIST_DESCENDING) && !(a < last)) return -NL_ORDER;
        }
        int rc = nl.check_bounds(a);
        if (rc) return rc;
        if ((rc = parse_element(nl, a)) != 0) return rc;
        // A comma after an element is optional, so "1,2" and "1 2" give the same list.
        if (!is(tok_next(TOK_NUMERIC), ",")) tok_unget();
    }
    if (nl.count < min_count) return -NL_TOO_FEW;
    // Sorting waits until the whole list is read, because a continuation takes its step from the
    // values in their written order. Duplicates are kept.
    if (nl.flags & NUMLIST_SORT) {
        for (int i = 0; i < nl.count; ++i)
            for (int j = i + 1; j < nl.count; ++j) {
                if (nl.real && nl.dout[j] < nl.dout[i]) std::swap(nl.dout[i], nl.dout[j]);
                if (!nl.real && nl.iout[j] < nl.iout[i]) std::swap(nl.iout[i], nl.iout[j]);
            }
    }
    return nl.count;
}

}  // namespace

int syn_numlist_int(const char* text, int32_t* out, int min_count, int max_count, int flags,
                    int32_t lower, int32_t upper, const char* terminators) {
    // The caller's reading position is put back after success and failure alike.
    Tokenizer saved = g_tok;
    tok_set_input(text);
    // The real-only flags have no meaning for integer lists.
    NumList nl{false, nullptr, out, 0, max_count,
               flags & (NUMLIST_ASCENDING | NUMLIST_DESCENDING | NUMLIST_LOWER | NUMLIST_UPPER |
                        NUMLIST_SORT),
               static_cast<double>(lower), static_cast<double>(upper)};
    int rc = parse_list(nl, min_count, terminators);
    g_tok = saved;
    return rc;
}

// Reads on from the current tokenizer position and leaves it after the list, unlike the integer
// form. On an error the values stored so far stay in out.
int syn_numlist_real(double* out, int min_count, int max_count, int flags, double lower,
                     double upper, const char* terminators) {
    NumList nl{true, out, nullptr, 0, max_count, flags, lower, upper};
    return parse_list(nl, min_count, terminators);
}

int syn_numlist_expand(const char* text, const char* name, int min_count, int max_count, int flags,
                       double lower, double upper) {
    std::vector<double> values;
    std::string out;
    if (max_count < 0) max_count = 0;
    // The extra element keeps the array from being empty when max_count is 0.
    values.resize(static_cast<size_t>(max_count) + 1);
    Tokenizer saved = g_tok;
    tok_set_input(text);
    int n = syn_numlist_real(values.data(), min_count, max_count, flags, lower, upper, nullptr);
    g_tok = saved;
    // From here on codes are positive, as the command reports them.
    if (n < 0) return -n;
    for (int i = 0; i < n; ++i) {
        // The format pads to 15 characters; the leading spaces are skipped so that single spaces
        // separate the values.
        char* s = out_format_num("%15.0g", values[static_cast<size_t>(i)]);
        while (*s == ' ') ++s;
        if (i) out += ' ';
        out += s;
        if (out.size() > static_cast<size_t>(MACRO_MAX)) return NL_INVALID;
    }
    // A named macro is set even to an empty text, whereas an empty list posts nothing to
    // r(numlist).
    if (name) return mac_set(name, out.c_str());
    if (out.empty()) return 0;
    return res_post_r_macro("numlist", out.c_str());
}
