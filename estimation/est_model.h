// The model record of a fit: the design the fitting core reads instead of the parsed command.
#pragma once
#include <string>
#include <vector>

#include "engine/parser.h"

// What a fit is of: the varlist (the dependent variable first, then the
// regressors, each with its time-series operator record), the observations
// the command covers, and its weights. Built once from the command before
// the sample is marked; the sample marking, the preparation, the
// maximizer, the block reader, the robust variance, the rules and the
// table read it. Dropping a collinear or perfectly predicting regressor
// edits the record, so that everything after the drop (the handlers'
// posting and display too) sees the model actually fitted.
struct EstModel {
    // The first nvars entries are the model's; an estimator may narrow
    // nvars for a while (a constant-only fit) and widen it back.
    int nvars = 0;
    std::vector<int> vars;
    std::vector<VarElemOps> ops;
    bool varlist_given = false;
    int first = 1, last = 0;      // the in-range (the current group under by)
    bool weight_given = false;
    int wkind = WGT_NONE;         // the kind the fit uses (pweights may become aweights)
    int wkind_parsed = WGT_NONE;  // the kind as the command wrote it
    std::string weight_exp;       // the weight expression as written
    int level = 0;                // the command's level(), 0 for the default

    int depvar() const { return nvars > 0 ? vars[0] : 0; }
    // The weight kind, WGT_NONE without weights.
    int weight_kind() const { return weight_given ? wkind : WGT_NONE; }
    bool weighted_as(int kind) const { return weight_given && wkind == kind; }
    // The variable behind element k (the base of an operated element).
    int base_var(int k) const { return ops[k].ops > 0 && ops[k].base > 0 ? ops[k].base : vars[k]; }
    // The value of element k at observation obs, through its operators.
    double value(int k, int obs) const;
    // Removes element k; the later elements and their operators move up.
    void drop(int k);
};

// The model of the fit in progress, as g_est_sample holds its sample.
extern EstModel g_est_model;

// The record of a parsed command.
EstModel est_model_of(const ParsedCommand& cmd);
// Makes g_est_model the record of the current command. Defined with the
// command handlers, the one place the fitting core learns of the parser;
// the sample marking calls it, and so does an estimator that marks its own
// sample.
void est_model_from_command();
