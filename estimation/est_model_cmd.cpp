// The model record taken from the command being run: the one bridge from the parser to the fitting core.
#include "engine/parser.h"
#include "estimation/est_model.h"

void est_model_from_command() { g_est_model = est_model_of(g_parsed); }
