// Coefficient references and matrix names in expressions: the seam to the estimation store.
//
// _b[name], _coef[name] and _se[name], optionally after an equation, find a
// coefficient of the current results: by its column name for most results,
// by a model term for multinomial results and results of no kind. Matrix
// names are looked up in the user matrix store.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/expr_internal.h"
#include "data/missing.h"
#include "data/numeric.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "estimation/est_anova_record.h"
#include "estimation/est_results.h"
#include "matrix/mat_family.h"
#include "matrix/mat_name_parse.h"

namespace {

// `which` of the lookups: 1 the coefficient, 2 its standard error.
constexpr int WHICH_COEF = 1;
// A model term names at most this many variables.
constexpr int TERM_MAX_NAMES = 8;

// "_coef", the bracketed text and "not found" (111), whatever keyword was
// written.
int exp_coef_not_found(const char* text, const char* end) {
    std::string name = "_coef" + std::string(text, end);
    return err_name(5, name.c_str());
}

// "equation", the outcome's name and "not found" (303).
int exp_coef_eq_not_found(int equation) {
    return err_eq_not_found(est_outcome_name(equation).c_str());
}

// The bracketed text must be "[...]" with a non-empty inside and balanced
// square brackets.
bool well_formed(const char* text, const char* end) {
    if (end - text < 3 || *text != '[' || end[-1] != ']') return false;
    int depth = 0;
    for (const char* p = text; p < end; ++p) {
        if (*p == '[') ++depth;
        else if (*p == ']' && --depth < 0) return false;
        if (depth == 0 && p + 1 < end) return false;
    }
    return depth == 0;
}

// The common last step: the coefficient (equation, column) of "_b" or its
// standard error.
int exp_coef_value(int which, int cls, int equation, int column, int* index, double* value) {
    if (equation == EST_BASE_OUTCOME) {
        *index = EST_BASE_OUTCOME;
        *value = 0;
        return 0;
    }
    MatHandle b;
    MatTypeGuard est_type(OBJ_EST);
    mat_find("_b", &b);
    est_type.restore();
    if (cls == EST_CLASS_POSTED || cls == EST_CLASS_POSTED_EQ) equation = 0;
    if (!b.obj || equation >= b.rows) return exp_coef_eq_not_found(equation);
    *index = column + equation * b.cols;
    if (which == WHICH_COEF) {
        *value = mat_get_elem(&b, equation, column);
        return 0;
    }
    const double var = est_variance_elem(*index, *index);
    *value = is_missing(var) ? MISSING : num_sqrt_m(var);
    return 0;
}

// By column names (classes 1, 3, 5, 6, 7, 8).
int exp_coef_by_colname(const char* text, const char* end, int which, int equation, double* value,
                        int* index) {
    const std::string inside(text + 1, end - 1);
    if (inside.empty() || inside.find_first_of("[]") != std::string::npos) return err_report(ERR_SYNTAX);
    MatName want;
    if (int rc = mat_split_name(inside.c_str(), &want, false)) return rc;
    if (std::strcmp(want.eq, "_") == 0) want.eq[0] = '\0';
    // "/name" is the ancillary parameter of equation name.
    if (want.name[0] == '/' && !want.eq[0] && !want.ts[0] && inside[0] == '/') {
        tok_copy_bounded(want.eq, inside.c_str() + 1, sizeof want.eq);
        std::strcpy(want.name, "_cons");
    }
    if (want.eq[0]) {
        if (equation != 0) return err_report(ERR_SYNTAX);
        equation = est_outcome_index(want.eq);
        if (equation < 0 || equation == EST_BASE_OUTCOME) return err_not_found(want.eq);
    }
    std::string eq = equation == EST_BASE_OUTCOME ? std::string() : est_outcome_name(equation);
    if (!eq.empty() && eq[0] == '#') eq.clear();
    const MatStripe names = est_coef_stripe();
    int exact = -1, candidate = -1, candidates = 0;
    const size_t len = std::strlen(want.name);
    for (size_t i = 0; i < names.size() && exact < 0; ++i) {
        const MatName& n = names[i];
        if (eq != n.eq || std::strcmp(want.ts, n.ts) != 0) continue;
        if (std::strcmp(n.name, want.name) == 0) exact = static_cast<int>(i);
        else if (std::strncmp(n.name, want.name, len) == 0) {
            candidate = static_cast<int>(i);
            ++candidates;
        }
    }
    if (exact < 0 && candidates > 1) return err_name(4, inside.c_str());
    const int column = exact >= 0 ? exact : candidates == 1 ? candidate : -1;
    if (column < 0) return err_not_found(std::string(text, end).c_str());
    return exp_coef_value(which, est_kind_class(), 0, column, index, value);
}

// A term: names joined by "*", each with an optional level in brackets.
struct TermPart {
    std::string name;
    long level = -1;
};

int exp_term_parse(const std::string& inside, std::vector<TermPart>* out) {
    size_t p = 0;
    while (p <= inside.size()) {
        TermPart part;
        const size_t stop = inside.find_first_of("*[]", p);
        part.name = inside.substr(p, stop == std::string::npos ? std::string::npos : stop - p);
        if (part.name.empty() || part.name.size() > 8) return err_report(ERR_SYNTAX);
        p = stop == std::string::npos ? inside.size() : stop;
        if (p < inside.size() && inside[p] == ']') return err_report(ERR_SYNTAX);
        if (p < inside.size() && inside[p] == '[') {
            const size_t close = inside.find(']', p);
            const std::string digits = inside.substr(p + 1, close - p - 1);
            if (digits.empty() || digits.size() > 9 ||
                digits.find_first_not_of("0123456789") != std::string::npos)
                return err_report(ERR_SYNTAX);
            part.level = std::stol(digits);
            p = close + 1;
            if (p < inside.size() && inside[p] != '*') return err_report(ERR_SYNTAX);
        }
        out->push_back(part);
        if (out->size() > TERM_MAX_NAMES) return err_report(ERR_SYNTAX);
        if (p >= inside.size()) break;
        ++p;   // past "*"
        if (p >= inside.size()) return err_report(ERR_SYNTAX);
    }
    return 0;
}

// The position of a name among the model's names: exact, else a unique
// abbreviation; -1 after the message (111) otherwise.
int exp_coef_find_name(const MatStripe& names, const std::string& want) {
    int found = -1, count = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        if (want == names[i].name) return static_cast<int>(i);
        if (std::strncmp(names[i].name, want.c_str(), want.size()) == 0) {
            found = static_cast<int>(i);
            ++count;
        }
    }
    if (count == 1) return found;
    if (count > 1) err_name(4, want.c_str());
    else err_not_found(want.c_str());
    return -1;
}

// Analysis of variance: the cell of a model term whose levels match the
// levels named; an omitted level matches only a continuous variable's cell.
int exp_coef_anova(const char* text, const char* end, int which, int equation,
                   const std::vector<TermPart>& term, double* value, int* index) {
    auto ctx = std::make_unique<AnovaContext>();
    HeapObject* vn = est_anova_names();
    if (!est_anova_load(ctx.get()) || !vn) return exp_coef_not_found(text, end);
    MatStripe names(static_cast<size_t>(ctx->nvars) + (ctx->has_cons ? 1 : 0));
    for (int s = 0; s < ctx->nvars; ++s)
        tok_copy_bounded(names[s].name, est_anova_slot_name(vn, s).c_str(), MATNAME_NAME + 1);
    if (ctx->has_cons) std::strcpy(names.back().name, "_cons");
    std::vector<int> slots;
    for (const TermPart& part : term) {
        const int pos = exp_coef_find_name(names, part.name);
        if (pos < 0) return 111;
        if (pos == ctx->nvars) {
            if (term.size() > 1) return exp_coef_not_found(text, end);
            return exp_coef_value(which, 2, equation, 0, index, value);
        }
        slots.push_back(pos);
    }
    std::vector<int> want = slots;
    std::sort(want.begin(), want.end());
    for (int p = est_anova_term_next(ctx.get(), -1); p >= 0; p = est_anova_term_next(ctx.get(), p)) {
        const AnovaTermRef t{ctx.get(), p};
        if (t.nvars() != static_cast<int>(want.size())) continue;
        std::vector<int> have;
        for (int i = 0; i < t.nvars(); ++i) have.push_back(t.slot(i));
        std::sort(have.begin(), have.end());
        if (have != want) continue;
        // The levels named, in the term's own order.
        std::vector<long> level(static_cast<size_t>(t.nvars()), -1);
        for (int i = 0; i < t.nvars(); ++i)
            for (size_t k = 0; k < slots.size(); ++k)
                if (slots[k] == t.slot(i)) level[i] = term[k].level;
        for (int c = 0; c < t.ncells(); ++c) {
            bool match = true;
            for (int i = 0; i < t.nvars() && match; ++i)
                match = t.cell_level(c, i) == 0 || t.cell_level(c, i) == level[i];
            if (match) return exp_coef_value(which, 2, equation, est_anova_column_coef(ctx.get(), t.cell_column(c)), index, value);
        }
        break;
    }
    return exp_coef_not_found(text, end);
}

// By variables and terms (classes 0, 2, 4).
int exp_coef_by_term(const char* text, const char* end, int which, int equation, double* value,
                     int* index) {
    if (!well_formed(text, end)) return err_report(ERR_SYNTAX);
    std::vector<TermPart> term;
    if (int rc = exp_term_parse(std::string(text + 1, end - 1), &term)) return rc;
    const int cls = est_kind_class();
    if (cls != EST_CLASS_MULTINOMIAL && equation != 0) return exp_coef_eq_not_found(equation);
    if (cls == EST_CLASS_MULTINOMIAL) {
        if (term.size() != 1 || term[0].level >= 0) return exp_coef_not_found(text, end);
        const int pos = exp_coef_find_name(est_coef_stripe(), term[0].name);
        if (pos < 0) return 111;
        return exp_coef_value(which, cls, equation, pos, index, value);
    }
    if (cls == EST_CLASS_ANOVA) return exp_coef_anova(text, end, which, equation, term, value, index);
    return exp_coef_not_found(text, end);
}

}  // namespace

int exp_coef_lookup(const char* text, const char* end, int which, int equation, double* value,
                    int* index) {
    *value = 0;
    *index = 0;
    const int cls = est_kind_class();
    if (cls == EST_CLASS_NONE || cls == EST_CLASS_ANOVA || cls == EST_CLASS_MULTINOMIAL)
        return exp_coef_by_term(text, end, which, equation, value, index);
    if (!well_formed(text, end)) return err_report(ERR_SYNTAX);
    return exp_coef_by_colname(text, end, which, equation, value, index);
}

int exp_outcome_index(const char* text) { return est_outcome_index(text); }

