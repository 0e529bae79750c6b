// Weighted sums that cannot overflow: every sum of a set held as
// sum x 2^-scale with one power-of-two scale for the whole set.
#pragma once
#include <vector>

#include "data/num_sums.h"

// w at the power-of-two scale: w x 2^-scale.
double gph_at_scale(double w, int scale);

// The sums of the n doubles at v, each a sum of terms w x y, every term
// added with compensation and v[k] the compensated sum rounded once. The
// scale stays 0, and every sum is the plain sum, until a term reaches
// 2^NUM_TERM_BITS; then every sum of the set is scaled down by a power of
// two (an even one, so that square roots scale too), which is exact except
// in the subnormal range. Ratios of sums of one set, which is what a graph
// shows of them, are left alone by the scale.
class GphSums {
public:
    GphSums(double* v, int n);
    // Adds the term w x y to sum k.
    void add(int k, double w, double x = 1, double y = 1);
    // The term w at the current scale, as add would add it (scaling no sum).
    double term(double w) const;
    int scale() const { return scale_; }
    // Sum k as it is held, and unscaled (infinite when it is beyond a double).
    double held(int k) const { return v_[k]; }
    double plain(int k) const;
    // Sum k as it is held, with its compensation.
    const NumLongSum& exact(int k) const { return sums_[k]; }

private:
    void put(int k, double t);
    double* v_;
    int n_;
    int scale_ = 0;
    std::vector<NumLongSum> sums_;
};
