// The model record of a fit: the design the fitting core reads instead of the parsed command.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/parser.h"
#include "estimation/est_sample.h"

struct CompiledExpr;

// What a fit is of: the varlist (the dependent variable first, then the
// regressors, each with its time-series operator record), the observations
// the command covers, and its weights. Built once from the command by the
// handler before the sample is marked, and passed by it (in the likelihood
// context, or as an argument) to the sample marking, the preparation, the
// maximizer, the block reader, the robust variance, the rules and the
// table. Dropping a collinear or perfectly predicting regressor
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
    // The command's compiled if-condition (null without one) and weight
    // expression (null without weights), as the sample marking evaluates
    // them: the record's own copies of the parser's, so that what the
    // parser compiles next leaves them be; copies of the record share them.
    std::shared_ptr<CompiledExpr> cond;
    std::shared_ptr<CompiledExpr> weight_code;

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

// A fit's record where no likelihood context carries it (the linear fits):
// the model and the sample marked for it.
struct EstFit {
    EstModel model;
    EstSampleVars sample;
};

// The record of a parsed command; cond and weight_code are left null.
EstModel est_model_of(const ParsedCommand& cmd);
// The record of the command being run, with its compiled expressions.
// Defined with the command handlers, the one place where a command's parse
// becomes the model record: a handler builds it and passes it to the
// fitting core, which never reads the parser.
EstModel est_model_from_command();
