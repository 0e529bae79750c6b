// Working-correlation structures of the GEE engine commands: their names and codes.
#pragma once

// The structures as the GEE commands number them.
enum GeeCorr : int {
    GEE_CORR_OTHER = 0, GEE_CORR_INDEP = 1, GEE_CORR_EXCHAN = 2, GEE_CORR_STATM = 3,
    GEE_CORR_ARM = 4, GEE_CORR_NONST = 5, GEE_CORR_UNSTR = 6, GEE_CORR_FIXED = 7
};

// The code of a structure text, compared exactly (case matters); 0 for a
// text that names none.
int gee_corr_code(const char* text);
