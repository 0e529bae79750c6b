// A regressor whose order alone decides the outcomes of cox and clogit: the likelihood then rises toward its bound as its coefficient grows, and has no maximum.
#pragma once

// Per regressor, whether the cases (failures, positive outcomes) of every
// comparison set (risk set, matched group) hold its largest value there, or
// every one its smallest, with the set varying in some comparison. Each
// comparison is seen through the range of the cases and that of the whole
// set, cases included.
struct FitOrdering {
    bool up = true, down = true;     // no comparison against it yet
    bool varies = false;             // some comparison set not constant
    void see(double case_lo, double case_hi, double all_lo, double all_hi) {
        up = up && case_lo >= all_hi;
        down = down && case_hi <= all_lo;
        varies = varies || all_lo < all_hi;
    }
    // The same where the cases of a set may come in any order among
    // themselves (a likelihood conditioned on how many cases the set has:
    // clogit's, and cox's exact methods for tied failures): the range of
    // the cases against that of the other members only. With no other
    // member (rest_lo > rest_hi) the set compares nothing.
    void see_rest(double case_lo, double case_hi, double rest_lo, double rest_hi) {
        if (rest_lo > rest_hi) return;
        up = up && case_lo >= rest_hi;
        down = down && case_hi <= rest_lo;
        varies = varies || (case_lo < rest_lo ? case_lo : rest_lo) < (case_hi > rest_hi ? case_hi : rest_hi);
    }
    bool orders() const { return varies && (up || down); }
};

// The note naming the regressor and the code of a fit without a maximum:
// 430 after "convergence not achieved".
int est_fit_ordering_refuse(const char* name);

// A fit whose variance of some coefficient is not positive (the Hessian
// singular along it at the last point) is at a boundary, not a maximum: 430
// after "convergence not achieved", else 0. V is the k x k variance (row
// stride ld).
int est_fit_variance_check(const double* V, int k, int ld);
