// The terms of a linear combination: variables (with time-series operators) named by coefficient names or texts.
#include "estimation/est_terms.h"

#include <cstring>
#include <string>

#include "data/dataset.h"
#include "data/ts_values.h"
#include "data/variables.h"
#include "engine/tokenizer.h"

namespace {

// Turns stripe names or a blank-separated text into a list of terms, reads a term's value at an
// observation and gives a term its stripe name again. Var 0 stands for the constant throughout.
// The has_ops flag set while parsing steers the later steps: it picks the operator or the plain
// read, adds the prefix to the name and makes the time-structure check run.
bool any_ops(const TsOps& r) { return r.lag != 0 || r.diffs != 0 || r.nseas != 0; }

}  // namespace

int est_terms_from_names(const MatStripe& names, int first, int last, std::vector<LinTerm>* out) {
    out->clear();
    for (int i = first; i <= last; ++i) {
        const MatName& n = names[static_cast<size_t>(i)];
        LinTerm t;
        if (std::strcmp(n.name, "_cons") == 0) {
            out->push_back(t);
            continue;
        }
        const int v = var_lookup(n.name, VAR_LOOKUP_FIND);
        // The lookup returns its error code negated. Terms found before the failure stay in out,
        // so the list is usable only after a return of 0.
        if (v < 0) return -v;
        t.var = v;
        if (n.ts[0]) {
            if (int rc = ts_parse_normalized(&t.ops, n.ts)) return rc;
            // A prefix that parses to no lag, difference or seasonal part leaves the term a plain
            // variable.
            t.has_ops = any_ops(t.ops);
        }
        out->push_back(t);
    }
    return 0;
}

int est_terms_from_text(const char* text, std::vector<LinTerm>* out) {
    out->clear();
    std::string s = text;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        if (i >= s.size()) break;
        size_t j = s.find(' ', i);
        if (j == std::string::npos) j = s.size();
        const std::string word = s.substr(i, j - i);
        i = j;
        LinTerm t;
        if (int rc = ts_split_name(&t.ops, &t.var, word.c_str())) return rc;
        t.has_ops = any_ops(t.ops);
        out->push_back(t);
    }
    return 0;
}

int est_terms_check_ts(const std::vector<LinTerm>& terms) {
    for (const LinTerm& t : terms)
        if (t.has_ops) return ts_check_tsset();
    return 0;
}

double est_term_value(const LinTerm& t, int obs) {
    // The constant is answered first, since var 0 is no variable to read.
    if (t.var == 0) return 1;
    return t.has_ops ? ts_value_ops(&t.ops, t.var, obs) : dat_get_num(t.var, obs);
}

MatName est_term_name(const LinTerm& t) {
    MatName n;
    if (t.var == 0) {
        std::strcpy(n.name, "_cons");
        return n;
    }
    tok_copy_bounded(n.name, var_name(t.var), sizeof n.name);
    if (t.has_ops) tok_copy_bounded(n.ts, ts_format_ops(&t.ops, false), sizeof n.ts);
    return n;
}
