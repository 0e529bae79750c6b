// Page positions from variables, the bbox() option, r(gbox) and r(dbox).
#include "graphics/graph_cmd_util.h"

#include <cstdio>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/numeric.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "graphics/gph_stream.h"

// Passes page geometry between commands and programs as plain integers. A box leaves as
// comma-separated text in the seven-number order that bbox() reads, so one graph's reported box
// can position another; single coordinates come from data, with -1 marking an unusable one.
int gph_var_coord(int var, int obs) {
    const double x = dat_get_num(var, obs);
    if (is_missing(x)) return -1;
    // Rounding precedes the range test, so -0.4 becomes 0 and is accepted, while -0.6 gives -1.
    const double r = num_round_to(x, 1);
    if (r < 0 || r > 2147483647.0) return -1;
    return static_cast<int>(r);
}

int gph_bbox_option(GraphBox* box, GraphBox* caption, int values[7], int* given) {
    *given = 0;
    double v[8] = {};
    const int n = syn_opt_numbers("bbox", 4, v, 8, 0);
    // Zero numbers can also mean an empty bbox(), which is an error.
    if (n == 0 && !syn_opt_find("bbox", 4, true)) return 0;
    if (n != 7) return err_report(ERR_SYNTAX);
    // Clamping comes first because casting a double outside int's range is undefined.
    for (int i = 0; i < 7; ++i) values[i] = static_cast<int>(v[i] > 1e9 ? 1e9 : v[i] < -1e9 ? -1e9 : v[i]);
    GraphBox b{values[0], values[1], values[2], values[3], values[4], values[5], values[6]};
    const int strip = num_scale_round(b.bottom - b.top, 298, 10000);
    gph_region_split(&b, GPH_SIDE_BOTTOM, strip, caption, box);
    *given = 1;
    // The boxes and given are already set if this test fails, so callers must check the return
    // code before using them.
    const bool ok = 0 <= b.top && b.top <= GPH_ROWS && 0 <= b.left && b.left <= GPH_COLS &&
                    b.top <= b.bottom && b.bottom <= GPH_ROWS && b.left <= b.right &&
                    b.right <= GPH_COLS && v[4] > 0 && v[4] <= GPH_COLS && v[5] > 0 &&
                    v[5] <= GPH_COLS && (b.vertical == 0 || b.vertical == 1);
    return ok ? 0 : err_report(ERR_SYNTAX);
}

namespace {
void save_box(const GraphBox* b, const char* r_name, const char* global) {
    char text[96];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d,%d", b->top, b->left, b->bottom, b->right,
                  b->char_h, b->char_w, b->vertical);
    res_post_r_macro(r_name, text);
    mac_set(global, text);
}
}  // namespace

void gph_save_gbox(const GraphBox* box) { save_box(box, "gbox", "S_G1"); }
void gph_save_dbox(const GraphBox* box) { save_box(box, "dbox", "S_G2"); }
