// Working-correlation structures of the GEE engine commands: their names and codes.
#include "models/gee_corr.h"

#include <cstring>

namespace {

struct CorrName {
    const char* text;
    GeeCorr code;
};
const CorrName kCorrNames[] = {
    {"indep", GEE_CORR_INDEP}, {"exchan", GEE_CORR_EXCHAN}, {"statm", GEE_CORR_STATM},
    {"arm", GEE_CORR_ARM},     {"nonst", GEE_CORR_NONST},   {"unstr", GEE_CORR_UNSTR},
    {"fixed", GEE_CORR_FIXED},
};

}  // namespace

int gee_corr_code(const char* text) {
    for (const CorrName& c : kCorrNames)
        if (std::strcmp(text, c.text) == 0) return c.code;
    return GEE_CORR_OTHER;
}
