// The iteration options of the likelihood estimators and their defaults.
#pragma once

struct MlContext;

// Defaults of the iteration options and their limits.
constexpr int EST_ITERATE_DEFAULT = 16000;
constexpr double EST_TOLERANCE_DEFAULT = 1e-4;
constexpr double EST_TOLERANCE_MAX = 0.1;

// The shortest abbreviation of each iteration option; an offset of 0
// leaves offset() out.
struct EstIterAbbrevs {
    int iterate = 4;      // iter
    int tolerance = 3;    // tol
    int ltolerance = 4;   // ltol
    int trace = 2;        // tr
    int log = 2;          // lo
    int offset = 3;       // off
};
// The abbreviations the likelihood estimators take, with offset() and
// without it.
inline constexpr EstIterAbbrevs EST_ITER_ABBREVS{};
inline constexpr EstIterAbbrevs EST_ITER_ABBREVS_NO_OFFSET{.offset = 0};

// Reads iterate(), tolerance(), ltolerance(), trace, log/nolog and, when
// the abbreviations give offset() one, offset() into ctx; an option not
// given takes its default. 0 or 198.
int est_iter_options(MlContext* ctx, const EstIterAbbrevs& abbrevs);
