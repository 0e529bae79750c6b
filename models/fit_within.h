// Which covariates a fit that conditions on groups keeps (cox strata, clogit groups): the rank decision on the columns within the groups.
#pragma once
#include <vector>

// The covariates as the fit reads them: row s of the sample holds its k
// values as they stand at x[s * k], its group (dense, 0 .. groups - 1) and
// its weight (null: every weight 1).
struct FitWithinColumns {
    int n = 0;
    int k = 0;
    const double* x = nullptr;
    const int* group = nullptr;
    int groups = 0;
    const double* w = nullptr;
};

// kept receives 1 for each covariate the fit keeps, decided by
// num_rank_decide on the weighted cross-products about each group's own
// means: a covariate constant within every group, or one the others make
// up there, goes. A covariate whose remainder the sums leave within their
// rounding of the tolerance is settled from the values. Returns 0, 9801 or
// the Break code.
int est_within_kept(const FitWithinColumns& cols, std::vector<unsigned char>* kept);
