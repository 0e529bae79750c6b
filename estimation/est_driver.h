// The driver of the likelihood estimators: the one sequence of a fit or a replay, run from a description of the estimator.
#pragma once
#include <functional>

#include "estimation/est_context.h"

struct EstUnconverged;
struct RobustOptions;

// When the driver checks that the current results are the estimator's own
// before the display.
enum class EstKindCheck {
    replay,   // on a replay only (the display checks after a fit)
    always,   // after a fit too: a by-group left without a fit reports it
    none      // never: the display checks
};

// What an estimator tells the driver. The hooks run in this order:
// options (its own, in the order that settles their abbreviations), then
// after the option check and the default weight kind either fit or the
// kind's replay hook (est_kind_hooks), then display at
// the line's level.
struct EstDriver {
    int kind = 0;                 // EstKind of the results a replay shows
    int weight_kinds = 0;         // the weight kinds the command accepts
    int default_weight = 0;       // the kind of a weight written without one
    EstKindCheck check = EstKindCheck::replay;
    // Present for estimators whose display returns 430 for an unconverged
    // fit: the by-groups' codes are gathered there.
    EstUnconverged* unconverged = nullptr;
    // The robust options the options hook reads, for an estimator that takes
    // them: the model of a fit gets the weight kind they fit
    // (est_robust_weights).
    const RobustOptions* robust = nullptr;
    // Reads the options; fit is true for a new fit (a varlist was given).
    std::function<int(bool fit, MlContext& ctx)> options;
    // Marks, prepares, fits and posts the model that ctx.model points to,
    // the record the driver makes of the command; a nonzero code ends the
    // command through est_by_rc.
    std::function<int(MlContext& ctx)> fit;
    std::function<int()> display;
};

// Runs the command the description describes: clears r(), parses the line
// with weights, options and by allowed, reads the options, and fits or
// replays. The command's return code.
int est_drive(const EstDriver& d);
