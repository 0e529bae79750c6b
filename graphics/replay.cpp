// Graph replay: reads the display list through the stream decoder and
// draws each record with the renderer.
#include "graphics/replay.h"

#include "graphics/display_list.h"
#include "graphics/gph_ops.h"
#include "graphics/gph_prefs.h"
#include "graphics/gph_stream.h"
#include "graphics/graph.h"
#include "graphics/renderer.h"
#include "engine/front_end.h"

namespace {

// Draws the recorded graph by pulling records one at a time from the decoder and passing each to a
// renderer primitive chosen by its code. The surface and flags are set before the loop, and a list
// that cannot be rewound or has a damaged header is reported instead. Pen, text size and brush
// persist in the shared renderer state, so records must be drawn in order.
void symbol_sized(const GphRecord& r, int kind) {
    // The code's low digit can reach 15; this also bounds the symbol_size index.
    if (kind > 6) return;
    gph_dev_symbol(r.v[0], r.v[1], r.v[2] * g_gph_prefs.symbol_size[kind] / 100, kind);
}

void symbol_plain(const GphRecord& r, int kind) {
    if (kind > 6) return;
    gph_point_scale(r.v[0], r.v[1], kind);
}

void page(const GphRecord&, int printing) {
    // On the screen gph_replay has already filled the background. For paper the fill goes through
    // the mapping, so it follows the magnifications.
    if (!printing || !g_gph_prefs.print_background) return;
    const GphRenderer& R = g_gph_renderer;
    const GphRgb bg = gph_pen_colour(0);
    R.dev->fill(R.left - 1, R.top - 1, R.left + gph_map_x(32000), R.top + gph_map_y(23063), bg);
}

// Draws one record; false when the replay must stop.
bool draw(const GphRecord& r, int printing) {
    const int code = r.code;
    switch (code) {
    case GPH_REC_PAGE: page(r, printing); return true;
    case GPH_REC_LINE: gph_dev_line(r.v[0], r.v[1], r.v[2], r.v[3], r.b[0]); return true;
    case GPH_REC_TEXT:
        if (g_gph_prefs.win_fonts) gph_dev_text_win(r.text, r.v[0], r.v[1], r.b[0], r.b[1]);
        else gph_stroke_text(r.text, r.v[0], r.v[1], r.b[0], r.b[1]);
        return true;
    case GPH_REC_TEXT_SIZE: gph_dev_text_size(r.v[0], r.v[1]); return true;
    case GPH_REC_BOX: gph_dev_box(r.v[0], r.v[1], r.v[2], r.v[3], r.b[0]); return true;
    case GPH_REC_PIE: gph_dev_pie(r.v[0], r.v[1], r.v[2], r.v[3], r.v[4], r.b[0]); return true;
    case GPH_REC_PEN:
        gph_dev_release();
        gph_dev_pen_select(r.b[0]);
        return true;
    case GPH_REC_CLEAR: gph_dev_clear(r.v[0], r.v[1], r.v[2], r.v[3]); return true;
    case GPH_REC_HEADER: return true;   // a sound header inside the list: its order is ours
    default: break;
    }
    // Codes not named above are taken as symbols: 0x53 is kind 3 with its own size, while codes
    // outside 0x50 to 0x5F give their low four bits as the kind.
    if (code >= 0x50 && code <= 0x5F) symbol_sized(r, code - 0x50);
    else symbol_plain(r, code & 0x0F);
    return true;
}

}  // namespace

void gph_replay(GphDevice* dev, int left, int top, int right, int bottom, int printing, int copying) {
    gph_dev_surface(dev, left, top, right, bottom);
    gph_dev_flags(printing, copying);
    // Must follow the surface and flags, because the font's size is mapped through both.
    if (g_gph_prefs.win_fonts) gph_font_select(0, 1);
    if (gph_rec_rewind()) {
        dev->text(20, 20, "The graph could not be recorded", -1);
        return;
    }
    g_graph.ready = 0;
    const bool screen = !printing && !copying;
    // The device is called directly here, so unlike in the renderer's primitives it must not be
    // null.
    if (screen) dev->fill(left - 1, top - 1, right + 1, bottom + 1, gph_pen_colour(0));

    GphDecoder d;
    GphRecord r;
    int st = gph_decode_begin(&d, gph_rec_source, nullptr, &r);
    while (st == GPH_DEC_RECORD || st == GPH_DEC_UNKNOWN) {
        if (screen) win_gph_tick();
        draw(r, printing);
        // Polled after each record, so a print abort takes effect between records.
        if (printing && win_gph_print_poll()) return;
        st = gph_decode_next(&d, &r);
    }
    // A damaged header stops this replay with a message; the program goes on.
    if (st == GPH_DEC_BAD_HEADER) win_gph_bad_file();
    g_graph.ready = 1;
    gph_dev_release();
}
