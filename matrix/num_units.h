// The coefficients of linear indexes fitted on columns about shifts and in units of scales, and their map back to the data's units.
#pragma once

// A fit may read column j of its data as (x_j - shift_j) / scale_j: the
// likelihood is the same, only the coordinates of its coefficients differ.
// An equation's index takes the coefficients of the ncols columns at
// b[first .. first + ncols - 1] and its n_intercepts intercepts at
// b[intercept ..], each entering the index with the given sign (+1 for a
// constant added, -1 for a cut point the index is compared with).
struct NumUnitsEquation {
    int first = 0;
    int intercept = 0;
    int n_intercepts = 0;
    double sign = 1;
    // An equation without intercepts whose columns span the constant: the
    // constant is sum_p absorb[p] x_p (absorb relative to first, 0 for every
    // shifted column), and each such column takes its share of the shift:
    // b~_p = s_p (b_p + absorb[p] sign sum_j b_j m_j).
    const double* absorb = nullptr;
};

// The columns' shifts and scales (scale may be null for scales of 1) and the
// equations that use them.
struct NumUnits {
    int ncols = 0;
    const double* shift = nullptr;
    const double* scale = nullptr;
    const NumUnitsEquation* eqs = nullptr;
    int n_eqs = 0;
};

// Coefficients in the data's units to the fit's, in place:
// b~_j = b_j s_j and b~_int = b_int + sign sum_j b_j m_j.
void num_units_to_fit(const NumUnits& u, double* b);
// Coefficients b~ and their variance V~ (k x k, row stride ms; may be null)
// from the fit's units to the data's, in place: b = A b~, V = A V~ A', with
// A_jj = 1 / s_j and A_int,j = -sign m_j / s_j.
void num_units_to_data(const NumUnits& u, double* b, double* V, int k, int ms);

// Adds delta to equation q's index through its constant, in the data's
// units: each intercept moves by sign x delta; in an equation whose ncols
// columns span the constant, each column by its share absorb[p] x delta.
// An offset read less its mean is so taken up by the constant, or by the
// columns that make it up.
void num_units_move_constant(const NumUnitsEquation& q, int ncols, double* b, double delta);
