// The graphics device operations: draw, then record.
#include "graphics/gph_ops.h"

#include <cstring>
#include <initializer_list>

#include "engine/settings.h"
#include "graphics/display_list.h"
#include "graphics/gph_prefs.h"
#include "graphics/gph_stream.h"
#include "graphics/graph.h"
#include "graphics/renderer.h"
#include "engine/front_end.h"

namespace {

// Each operation here draws straight away when graphics is on, then encodes the same call as an
// opcode byte followed by its arguments. Those bytes and words pass through gph_put_byte and
// gph_put_word, which feed the display list while s_recording is set and the .gph file while
// s_writer is set. gph_open prepares both destinations and writes the header, so it comes before
// any primitive, and gph_close writes the end record and releases them. The two scale functions
// only draw and leave no record.
GphFileWriter* s_writer = nullptr;

// Whether the graph being drawn goes to the display list: only a graph
// begun with graphics on does, so a graph drawn with graphics off leaves
// the recording of the shown graph as it was.
bool s_recording = false;

bool live() { return g_set.graphics != 0; }

void put_words(std::initializer_list<int> values) {
    for (int v : values) gph_put_word(v, 1);
}

}  // namespace

// The two destinations are independent: to_file = 0 keeps a byte out of the file, but it still
// reaches the display list while a graph is being recorded.
void gph_put_byte(int byte, int to_file) {
    if (s_recording) gph_rec_put_byte(byte);
    if (to_file && s_writer) gph_file_put_byte(s_writer, byte);
}

void gph_put_word(int value, int to_file) {
    if (s_recording) gph_rec_put_word(value);
    if (to_file && s_writer) gph_file_put_word(s_writer, value);
}

void gph_open(int rows, int columns) {
    // A writer still held from an earlier graph is released before the pointer is reused, and a
    // failure there is kept in out_failed.
    if (!gph_file_free(s_writer)) g_graph.out_failed = 1;
    s_writer = nullptr;
    if (g_graph.out_fd > 0) {
        s_writer = gph_file_new(g_graph.out_fd);
        g_graph.out_written = 1;
    }
    if (live()) win_gph_draw_begin();
    gph_dev_begin(rows, columns);
    // The new list is begun before the header bytes are put, so that the header is part of the
    // recording as well as of the file.
    s_recording = live();
    if (s_recording) gph_rec_begin();
    gph_dev_flags(0, 0);
    for (int b : {0x81, 0x84, 0x01, int{GPH_ORDER_LOW_FIRST}, int{GPH_REC_PAGE}}) gph_put_byte(b, 1);
    put_words({rows, columns});
}

void gph_close() {
    // The end record has to go out first, while recording is still on and the writer still exists;
    // after the next lines it would reach neither destination.
    gph_put_byte(GPH_REC_END, 1);
    s_recording = false;
    if (!gph_file_free(s_writer)) g_graph.out_failed = 1;
    s_writer = nullptr;
    if (live()) win_gph_draw_end();
}

void gph_pen(int pen) {
    if (live()) gph_dev_pen_select(pen);
    gph_put_byte(GPH_REC_PEN, 1);
    gph_put_byte(pen, 1);
}

void gph_point_scale(int row, int col, int symbol) {
    if (symbol < 0 || symbol > 6) return;
    // Multiplying before dividing keeps the fraction: a symbol size of 100 gives 5000 / 30 = 166,
    // whereas 50 / 30 taken first would give 1.
    gph_dev_symbol(row, col, g_gph_prefs.symbol_size[symbol] * 50 / 30, symbol);
}

void gph_point_sized_scale(int row, int col, int size, int symbol) {
    if (symbol < 0 || symbol > 6) return;
    gph_dev_symbol(row, col, size * g_gph_prefs.symbol_size[symbol] / 100, symbol);
}

void gph_point(int row, int col, int symbol) {
    // The symbol is added to the opcode below, so a value outside 0 to 6 would write a different
    // opcode; it is dropped before anything is drawn or recorded.
    if (symbol < 0 || symbol > 6) return;
    if (live()) gph_point_scale(row, col, symbol);
    gph_put_byte(GPH_REC_POINT + symbol, 1);
    put_words({row, col});
}

void gph_point_sized(int row, int col, int size, int symbol) {
    if (symbol < 0 || symbol > 6) return;
    if (live()) gph_point_sized_scale(row, col, size, symbol);
    gph_put_byte(GPH_REC_POINT_SIZED + symbol, 1);
    // The record keeps the size as the caller gave it, before the symbol's magnification is
    // applied.
    put_words({row, col, size});
}

void gph_text(const char* text, int row, int col, int vertical, int align) {
    char kept[GPH_TEXT_BUF];
    size_t n = std::strlen(text);
    if (n > GPH_TEXT_MAX) n = GPH_TEXT_MAX;
    std::memcpy(kept, text, n);
    kept[n] = 0;
    if (live()) {
        if (g_gph_prefs.win_fonts) gph_dev_text_win(kept, row, col, vertical, align);
        else gph_stroke_text(kept, row, col, vertical, align);
    }
    gph_put_byte(GPH_REC_TEXT, 1);
    put_words({row, col});
    gph_put_byte(vertical, 1);
    // Left alignment is -1, which does not fit an unsigned byte, so it is stored as 255.
    gph_put_byte(align < 0 ? 255 : align, 1);
    // The stored length counts the closing null, which the loop also writes: "abc" gives 4, then
    // three characters and 0.
    gph_put_byte(static_cast<int>(n) + 1, 1);
    for (size_t i = 0; i <= n; ++i) gph_put_byte(static_cast<unsigned char>(kept[i]), 1);
}

void gph_text_size(int height, int width) {
    // Unlike the drawing calls, the text size is set on the renderer even with graphics off.
    gph_dev_text_size(height, width);
    gph_put_byte(GPH_REC_TEXT_SIZE, 1);
    put_words({height, width});
}

void gph_line(int row1, int col1, int row2, int col2, int style) {
    if (live()) gph_dev_line(row1, col1, row2, col2, style);
    gph_put_byte(GPH_REC_LINE, 1);
    put_words({row1, col1, row2, col2});
    gph_put_byte(style, 1);
}

void gph_box(int row1, int col1, int row2, int col2, int shade) {
    if (live()) gph_dev_box(row1, col1, row2, col2, shade);
    gph_put_byte(GPH_REC_BOX, 1);
    put_words({row1, col1, row2, col2});
    gph_put_byte(shade, 1);
}

void gph_pie(int row, int col, int radius, int angle1, int angle2, int shade) {
    if (live()) gph_dev_pie(row, col, radius, angle1, angle2, shade);
    gph_put_byte(GPH_REC_PIE, 1);
    put_words({row, col, radius, angle1, angle2});
    gph_put_byte(shade, 1);
}

void gph_clear(int row1, int col1, int row2, int col2) {
    if (live()) gph_dev_clear(row1, col1, row2, col2);
    gph_put_byte(GPH_REC_CLEAR, 1);
    put_words({row1, col1, row2, col2});
}
