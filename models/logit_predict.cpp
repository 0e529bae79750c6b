// Prediction after logit and probit: the probability, the perfect-prediction rules and the asif option.
#include <cmath>
#include <cstring>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/numeric.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/format.h"
#include "engine/parser.h"
#include "estimation/est_predict.h"
#include "estimation/est_rules.h"
#include "matrix/mat_store.h"
#include "models/kind_hooks.h"

namespace {

// An index of 18 or more gives a logit probability of exactly 1.
constexpr double LOGIT_CERTAIN = 18;
// The index a perfect-prediction rule gives: the double one unit in the
// last place below the double nearest to 1e37.
const double RULE_INDEX = std::nextafter(1e37, 0.0);

int load_rules(EstPredict* p) {
    int count = 0;
    HeapObject* obj = mem_obj_find("rules", OBJ_EST, &count);
    if (!obj) return 0;
    if (count > mat_matsize()) return err_report(ERR_MATSIZE);
    for (int i = 0; i < count; ++i) {
        unsigned char rec[EST_RULE_SIZE];
        mem_obj_read(mem_obj_find("rules", OBJ_EST), i * EST_RULE_SIZE, rec, EST_RULE_SIZE);
        const EstRule r = est_rule_unpack(rec);
        if (r.type == RULE_COLLINEAR) continue;
        if (r.ops[0]) return 9777;
        const int v = var_find_exact(r.name);
        if (v > 0) {
            p->rules.push_back({r.value, v, r.type, r.which});
        } else {
            OutStyleGuard style(STYLE_TEXT);
            const char* val = out_format_num("%9.0g", r.value);
            while (*val == ' ') ++val;
            out_printf("(Note: assuming %s == %s)\n", r.name, val);
        }
    }
    return g_interp.break_flag ? 1 : 0;
}

int steps(EstPredict* p) {
    if (p->stat < 0) p->stat = ST_PROB;
    p->asif = syn_opt_present("asif", 1, 0) == 1;
    if (!p->asif && p->stat != ST_STDP) p->use_rules = syn_opt_present("rules", 2, 0) == 1;
    if (!p->asif)
        if (int rc = load_rules(p)) return rc;
    return 0;
}

// The rule that decides observation i, or null. A missing value of a rule
// variable says nothing about the outcome: *unknown is set.
const PredictRule* deciding_rule(const EstPredict& p, int i, bool* unknown) {
    *unknown = false;
    for (const PredictRule& r : p.rules) {
        const double v = dat_get_num(r.var, i);
        if (is_missing(v)) {
            *unknown = true;
            return nullptr;
        }
        if (v != r.value) return &r;
    }
    return nullptr;
}

// A rule decides the outcome: the index is as large as a double allows on
// the side the rule gives, or missing without the rules option.
int rule_index(const EstPredict& p, int i, double* xb) {
    if (p.rules.empty()) return 0;
    bool unknown = false;
    const PredictRule* r = deciding_rule(p, i, &unknown);
    if (unknown) return 2;
    if (!r) return 0;
    if (!p.use_rules) return 2;
    const double v = dat_get_num(r->var, i);
    const bool positive = (r->kind == RULE_OTHER && r->sense) || (r->kind == RULE_ABOVE && v > r->value) ||
                          (r->kind == RULE_BELOW && v < r->value);
    *xb = positive ? RULE_INDEX : -RULE_INDEX;
    return 1;
}

double logit_prob(double xb) {
    if (xb >= LOGIT_CERTAIN) return 1;
    const double z = std::exp(xb);
    return z / (1 + z);
}

double probit_prob(double xb) { return num_normprob(xb); }

}  // namespace

const EstPredictHooks est_logit_predict = {steps, nullptr, rule_index, logit_prob, nullptr, nullptr};
const EstPredictHooks est_probit_predict = {steps, nullptr, rule_index, probit_prob, nullptr, nullptr};
