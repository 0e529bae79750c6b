// The model record taken from the command being run: the one bridge from the parser to the fitting core.
#include "data/expr.h"
#include "engine/parser.h"
#include "estimation/est_model.h"

EstModel est_model_from_command() {
    EstModel m = est_model_of(g_parsed);
    if (g_exp_if_given) m.cond = std::make_shared<CompiledExpr>(g_exp_if);
    if (m.weight_given) m.weight_code = std::make_shared<CompiledExpr>(g_exp_eq);
    return m;
}
