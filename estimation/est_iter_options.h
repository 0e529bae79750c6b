// The iteration options of the likelihood estimators and their defaults.
#pragma once

struct MlContext;

// Defaults of the iteration options and their limits.
constexpr int EST_ITERATE_DEFAULT = 16000;
constexpr double EST_TOLERANCE_DEFAULT = 1e-4;
constexpr double EST_TOLERANCE_MAX = 0.1;

// Reads iterate(), tolerance(), ltolerance(), trace, log/nolog and, with
// offset_abbrev above 0, offset() into ctx; an option not given takes its
// default. 0 or 198.
int est_iter_options(MlContext* ctx, int iterate_abbrev, int tolerance_abbrev,
                     int ltolerance_abbrev, int trace_abbrev, int log_abbrev, int offset_abbrev);
