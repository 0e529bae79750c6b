// A numeric expression evaluated once: numbers, missing, parentheses and
// the arithmetic operators, for commands that take a value.
#include "data/expr.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/missing.h"
#include "engine/messages.h"
#include "engine/tokenizer.h"

namespace {

// Recursive descent from the loosest binding to the tightest: sum, product, power, primary,
// number. All levels advance the one cursor p over NUL-terminated text. An error only sets failed
// and parsing goes on, so a value counts only after exp_eval_scalar has checked the flag.
struct ScalarParser {
    const char* p;
    bool failed = false;

    void skip() {
        while (*p == ' ') ++p;
    }
    double number() {
        skip();
        const char* s = p;
        while ((*p >= '0' && *p <= '9') || *p == '.') ++p;
        // The exponent letter is consumed only if a digit follows, after an optional sign. In "2e"
        // the cursor stays on the e, which the caller then rejects as leftover text.
        if ((*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') && p > s) {
            const char* q = p + 1;
            if (*q == '+' || *q == '-') ++q;
            if (*q >= '0' && *q <= '9') {
                p = q;
                while (*p >= '0' && *p <= '9') ++p;
            }
        }
        std::string text(s, static_cast<size_t>(p - s));
        if (text == ".") return MISSING;
        double v = 0;
        // Empty text means an operand is absent, as after the operator in "2*".
        if (text.empty() || tok_parse_double(text.c_str(), &v) != 0) failed = true;
        return v;
    }
    double primary() {
        skip();
        if (*p == '(') {
            ++p;
            double v = sum();
            skip();
            if (*p != ')') failed = true;
            else ++p;
            return v;
        }
        if (*p == '-') {
            ++p;
            // The sign takes a whole power as its operand, so -2^2 is -4.
            double v = power();
            return is_missing(v) ? MISSING : -v;
        }
        if (*p == '+') {
            ++p;
            return power();
        }
        return number();
    }
    double power() {
        double v = primary();
        skip();
        if (*p == '^') {
            ++p;
            // Recursion makes powers group from the right: 2^3^2 is 2^9 = 512.
            double e = power();
            if (is_missing(v) || is_missing(e)) return MISSING;
            return clean(std::pow(v, e));
        }
        return v;
    }
    double product() {
        double v = power();
        for (;;) {
            skip();
            char op = *p;
            if (op != '*' && op != '/') return v;
            ++p;
            // The loop groups from the left: 12/3*2 is 8.
            double w = power();
            if (is_missing(v) || is_missing(w)) v = MISSING;
            else v = clean(op == '*' ? v * w : v / w);
        }
    }
    double sum() {
        double v = product();
        for (;;) {
            skip();
            char op = *p;
            if (op != '+' && op != '-') return v;
            ++p;
            double w = product();
            if (is_missing(v) || is_missing(w)) v = MISSING;
            else v = clean(op == '+' ? v + w : v - w);
        }
    }
    // Turns overflow, a division by zero and other undefined results into MISSING.
    static double clean(double v) { return std::isfinite(v) && std::fabs(v) < MISSING ? v : MISSING; }
};

}  // namespace

int exp_eval_scalar(const char* text, double* result) {
    ScalarParser sp{text};
    double v = sp.sum();
    sp.skip();
    // Leftover text is an error too, and *result is then left untouched.
    if (sp.failed || *sp.p) return err_report(4);
    *result = v;
    return 0;
}
