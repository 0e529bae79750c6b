// Report of a failed invariant in the sanitizer build.
#include "engine/invariant.h"

#include <cstdio>
#include <cstdlib>

#ifdef ORVEX_CHECK_INVARIANTS
void orvex_invariant_failed(const char* cond, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, cond);
    std::abort();
}
#endif
