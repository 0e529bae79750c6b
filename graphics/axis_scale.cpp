// Axis scales: choosing tick scales and drawing tick marks and labels.
#include "graphics/axis_scale.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/tokenizer.h"
#include "graphics/gph_ops.h"
#include "graphics/renderer.h"

namespace {
constexpr double kEps = 0.00002;
}  // namespace

void gph_nice_step(double min, double max, int k, NiceScale* s) {
    static const double kMult[] = {1, 2, 5, 10, 20};
    const double raw = (max - min) / k;
    double e = std::trunc(std::log(raw) / std::log(10.0));
    if (raw < 1) e -= 1;
    const double p = std::pow(10.0, e);
    const double m = raw / p;
    int i = 3;
    for (int j = 0; j < 3; ++j)
        if (m >= kMult[j] + kEps) {
            i = j;
            break;
        }
    // Integer parts stay doubles: a range near the ends of a double must
    // not be cast to an integer type.
    double step = 0, lo_i = 0, n = 0;
    for (;; ++i) {
        step = kMult[i] * p;
        const double a = min / step;
        lo_i = std::trunc(a);
        if (a < 0) lo_i -= 1;
        if (std::fabs(lo_i + 1 - a) < kEps) lo_i += 1;
        const double b = max / step;
        double hi_i = std::trunc(b) + 1;
        if (b < -1) hi_i -= 1;
        if (std::fabs(b + 1 - hi_i) < kEps) hi_i -= 1;
        n = hi_i - lo_i;
        if (n < k || i == 4) break;
    }
    s->count = k;
    s->step = step;
    s->lo = lo_i * step - std::trunc((k - n) / 2) * step;
    s->hi = s->lo + (k - 1) * step;
    if (s->lo > min) s->lo = min;
    if (s->hi < max) s->hi = max;
}

void gph_nice_try(double min, double max, int k, NiceScale* s, double* score) {
    gph_nice_step(min, max, k, s);
    while (s->count > 3 && s->lo + 0.75 * s->step < min) {
        s->lo += s->step;
        --s->count;
    }
    while (s->count > 3 && s->hi - 0.75 * s->step > max) {
        s->hi -= s->step;
        --s->count;
    }
    *score = std::fabs(s->lo - min) + std::fabs(s->hi - max);
}

int gph_nice_scale(double min, double max, int nmax, NiceScale* s) {
    if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(max - min) || !(min < max))
        return 1;
    // A width below the smallest normal double has no power of ten to step by.
    if ((max - min) / (nmax + 4) < std::numeric_limits<double>::min()) return 1;
    double best = std::numeric_limits<double>::infinity();
    NiceScale pick;
    bool found = false;
    for (int k = 3; k <= nmax + 4; ++k) {
        NiceScale c;
        double score = 0;
        gph_nice_try(min, max, k, &c, &score);
        // Near the ends of a double a candidate's end tick can overflow;
        // such a candidate is never kept. Among equal scores the larger k wins.
        if (!std::isfinite(c.lo) || !std::isfinite(c.hi)) continue;
        if (c.count <= nmax && (score <= best || !found)) {
            best = score;
            pick = c;
            found = true;
        }
    }
    if (!found) return 1;
    *s = pick;
    return 0;
}

double gph_tick_noise(double lo, double unit) {
    // A double that a float holds exactly is taken to be a float's value:
    // a variable stored as float gives its range as such values.
    const bool single = static_cast<double>(static_cast<float>(lo)) == lo;
    const double own = single ? GPH_FLOAT_UNIT : GPH_DOUBLE_UNIT;
    return std::fabs(lo) * (unit > own ? unit : own);
}

void gph_snap_zero(double* value, double step, double lo, double unit) {
    const double v = std::fabs(*value);
    if ((v < 1e-15 && step > 1e-15) || v <= gph_tick_noise(lo, unit)) *value = 0;
}

void gph_tick_label(const GraphBox* strip, char* text, int pos, int mode) {
    size_t start = 0, len = std::strlen(text);
    while (start < len && text[start] == ' ') ++start;
    while (len > start && text[len - 1] == ' ') --len;
    std::memmove(text, text + start, len - start);
    text[len - start] = '\0';
    gph_text_size(strip->char_h, strip->char_w);
    if (mode == 1 || mode == -1) {
        const int row = pos + strip->char_h / 2;
        if (mode == 1) gph_text(text, row, strip->right, 0, 1);
        else gph_text(text, row, strip->left, 0, -1);
        return;
    }
    const int row = strip->bottom - num_scale_round(strip->char_h, 215, 1000);
    // Only the right end is kept inside the strip; the left end is left to
    // the margin beside it.
    if (gph_stroke_width(text, 0) / 2 > strip->right - pos) gph_text(text, row, strip->right, 0, 1);
    else gph_text(text, row, pos, 0, 0);
}

void gph_tick_mark(const GraphBox* strip, int pos, int mode) {
    if (!strip) return;
    if (mode == 1 || mode == -1) gph_line(pos, strip->right, pos, strip->left, 2);
    else gph_line(strip->bottom, pos, strip->top, pos, 2);
}
