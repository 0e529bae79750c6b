// The model record taken from the command being run: the one bridge from the parser to the fitting core.
#include "data/expr.h"
#include "engine/parser.h"
#include "estimation/est_model.h"

EstModel est_model_from_command() {
    EstModel m = est_model_of(g_parsed);
    m.cond = g_exp_if_given ? &g_exp_if : nullptr;
    m.weight_code = m.weight_given ? &g_exp_eq : nullptr;
    return m;
}
