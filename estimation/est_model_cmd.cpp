// The model record taken from the command being run: the one bridge from the parser to the fitting core.
#include "data/expr.h"
#include "engine/parser.h"
#include "estimation/est_model.h"
#include "estimation/est_moments.h"
#include "estimation/est_sample.h"

EstModel est_model_from_command() {
    EstModel m = est_model_of(g_parsed);
    m.cond = g_exp_if_given ? &g_exp_if : nullptr;
    m.weight_code = m.weight_given ? &g_exp_eq : nullptr;
    return m;
}

// The matrix commands mark the sample of the command they run and then read
// it row by row: their model and sample stay here until their next marking.
namespace {
EstModel g_command_model;
}  // namespace

EstSampleVars g_est_sample;

int est_mark_sample(int use_e, int extra1, int extra2, int extra3, bool iweights_any_sum) {
    g_command_model = est_model_from_command();
    return est_mark_sample(g_command_model, &g_est_sample, use_e, extra1, extra2, extra3, iweights_any_sum);
}

int mat_accum_moments(int use_e, double* W, int show_obs, int means, int use_formats,
                      const unsigned char* deviation, int extra_var, bool iweights_any_sum) {
    g_command_model = est_model_from_command();
    return mat_accum_moments(g_command_model, &g_est_sample, use_e, W, show_obs, means, use_formats, deviation,
                             extra_var, iweights_any_sum);
}

bool mat_sample_row(int obs, double* row, int mode) {
    return mat_sample_row(g_command_model, g_est_sample, obs, row, mode);
}
