// Weighted sums held under one power-of-two scale.
#include "graphics/weight_sums.h"

#include <cmath>

GphSums::GphSums(double* v, int n) : v_(v), n_(n), sums_(static_cast<size_t>(n)) {
    for (int k = 0; k < n_; ++k) v_[k] = 0;
}

void GphSums::put(int k, double t) {
    NumLongSum& s = sums_[k];
    // A term that is not finite has no rounding error to keep.
    if (std::isfinite(t)) s.add(t);
    else s.sum += t;
    v_[k] = s.total();
}

void GphSums::add(int k, double w, double x, double y) {
    // Such terms need no scaling (and a value read from a file that is not
    // a number has no exponent to scale by).
    if (w == 0 || x == 0 || y == 0 || !std::isfinite(w) || !std::isfinite(x) || !std::isfinite(y)) {
        put(k, w * x * y);
        return;
    }
    // |w x y| < 2^(ew + ex + ey + 3): the significands multiply to less than 8.
    const int ew = std::ilogb(w), ex = std::ilogb(x), ey = std::ilogb(y);
    const int e = ew + ex + ey;
    const int need = num_term_scale(e + 3, scale_);
    if (need > scale_) {
        for (int j = 0; j < n_; ++j) {
            NumLongSum& s = sums_[j];
            s.sum = std::ldexp(s.sum, scale_ - need);
            s.comp = std::ldexp(s.comp, scale_ - need);
            v_[j] = s.total();
        }
        scale_ = need;
    }
    if (scale_ == 0) {
        put(k, w * x * y);
        return;
    }
    const double m = std::ldexp(w, -ew) * std::ldexp(x, -ex) * std::ldexp(y, -ey);
    put(k, std::ldexp(m, e - scale_));
}

double gph_at_scale(double w, int scale) { return scale == 0 ? w : std::ldexp(w, -scale); }

double GphSums::term(double w) const { return gph_at_scale(w, scale_); }

double GphSums::plain(int k) const { return gph_at_scale(v_[k], -scale_); }
