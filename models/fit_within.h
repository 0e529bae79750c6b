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
    // Per column the size of its values as they stand, where x holds them
    // less their group means (null: x holds them as they stand).
    const double* size = nullptr;
};

// kept receives 1 for each covariate the fit keeps, decided by
// num_rank_decide on the weighted cross-products about each group's own
// means: a covariate constant within every group, or one the others make
// up there, goes. A covariate whose remainder the sums leave within their
// rounding of the tolerance is settled from the values. Returns 0, 9801 or
// the Break code.
int est_within_kept(const FitWithinColumns& cols, std::vector<unsigned char>* kept);

struct EstModel;

// Drops from the model, each with its collinearity note, the covariates
// (elements 1 .. kept.size() of the model) that kept marks 0; *removed
// receives how many went. 0 or the code of storing the note's rule.
int est_within_drop(EstModel* model, const std::vector<unsigned char>& kept, int* removed);

// A remainder below this share of a column's length (within the groups,
// after the columns before it) leaves a Newton step's Hessian with few
// digits in that column's direction (1/(1 - R^2) above 1e4): the fit is
// then made in orthonormal terms.
inline constexpr double FIT_NEAR_SPAN = 1e-2;

// x holds n rows of the k kept covariates (row s at x[s * k]), each column
// centred within the groups. Where some column's remainder after the
// columns before it is below FIT_NEAR_SPAN of its length, x is replaced by
// orthonormal columns Q = x A (Gram-Schmidt over the rows, twice, so Q
// keeps its digits however near the span a column lies) and a receives A
// (k x k, row i at a[i * k], upper triangular) and original the values x
// held; otherwise x is left as it is and a is emptied. 0 or 9801.
int est_within_condition(double* x, int n, int k, std::vector<double>* a, std::vector<double>* original);

// Maps a fit in the terms of Q back to the covariates: b := A b and
// V := T V T' with T = diag(A, I), V holding `all` rows and columns (row
// stride ld; all below k: k), the covariates first.
void est_within_map_back(const std::vector<double>& a, int k, double* b, double* V, int ld, int all = 0);

// The covariates' coefficients b (k of them) in the terms of Q: b := A^-1 b
// (A upper triangular), the map est_within_map_back undoes.
void est_within_map_to(const std::vector<double>& a, int k, double* b);
