// graph using: saved .gph files redrawn, alone or side by side in a grid.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/file_layer.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "graphics/gph_ops.h"
#include "graphics/gph_stream.h"
#include "graphics/graph.h"
#include "graphics/graph_box.h"
#include "graphics/graph_cmd_opts.h"
#include "graphics/graph_grid.h"
#include "graphics/graph_margins.h"
#include "graphics/graph_families.h"
#include "engine/front_end.h"

namespace {

// A .gph file read in large blocks, one byte at a time for the decoder.
struct GphFileSource {
    int fd = -1;
    int len = 0, pos = 0;
    unsigned char buf[1 << 16];
};

int file_source_get(void* context) {
    auto* s = static_cast<GphFileSource*>(context);
    if (s->pos == s->len) {
        if (s->fd < 0) return -1;
        const long long n = file_read(s->fd, s->buf, sizeof s->buf);
        if (n <= 0) {
            s->fd = -1;   // the end, or a read error: the file ends here
            return -1;
        }
        s->len = static_cast<int>(n);
        s->pos = 0;
    }
    return s->buf[s->pos++];
}

// One saved graph being read: its file, decoder and page size.
struct SavedGraph {
    int fd = -1;
    GphFileSource src;
    GphDecoder dec;
    int rows = 0, cols = 0;
    ~SavedGraph() {
        if (fd >= 0) file_close(fd);
    }
};

// Opens the file and reads its header and page record: 0, the file layer's
// code (its message printed), or 610 for a file that is not a graph or whose
// page has no rows or columns to scale by.
int open_saved(char* name, SavedGraph* g) {
    const int fd = file_open(name, 0);
    if (fd < 0) return -fd;
    g->fd = fd;
    g->src.fd = fd;
    GphRecord page;
    if (gph_decode_begin(&g->dec, file_source_get, &g->src, &page) != GPH_DEC_RECORD ||
        page.v[0] <= 0 || page.v[1] <= 0)
        return file_error(610, name);
    g->rows = page.v[0];
    g->cols = page.v[1];
    return 0;
}

// Where the saved page goes on ours.
struct Target {
    int top = 0, left = 0, height = 0, width = 0;
    int rows = 1, cols = 1;   // the saved page's size
    // Positions of the format are 16-bit values: a scaled one is kept in
    // that range so that what is drawn and what is recorded agree.
    static int clamp16(int v) { return v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v; }
    int row(int r) const { return clamp16(top + num_scale_round(r, height, rows)); }
    int col(int c) const { return clamp16(left + num_scale_round(c, width, cols)); }
    int across(int n) const { return clamp16(num_scale_round(n, width, cols)); }
    int down(int n) const { return clamp16(num_scale_round(n, height, rows)); }
};

// Symbols beyond the seven of the format: their records are skipped.
bool is_foreign_symbol(int code) {
    return (code >= GPH_REC_POINT + 7 && code <= GPH_REC_POINT + 15) ||
           (code >= GPH_REC_POINT_SIZED + 7 && code <= GPH_REC_POINT_SIZED + 15);
}

// Draws one record; false for a code this reader does not know.
bool draw_record(const GphRecord& r, const Target& t) {
    const int* v = r.v;
    const int code = r.code;
    switch (code) {
    case GPH_REC_LINE: gph_line(t.row(v[0]), t.col(v[1]), t.row(v[2]), t.col(v[3]), r.b[0]); return true;
    case GPH_REC_TEXT: gph_text(r.text, t.row(v[0]), t.col(v[1]), r.b[0], r.b[1]); return true;
    case GPH_REC_TEXT_SIZE: gph_text_size(t.down(v[0]), t.across(v[1])); return true;
    case GPH_REC_BOX: gph_box(t.row(v[0]), t.col(v[1]), t.row(v[2]), t.col(v[3]), r.b[0]); return true;
    case GPH_REC_PIE: gph_pie(t.row(v[0]), t.col(v[1]), t.across(v[2]), v[3], v[4], r.b[0]); return true;
    case GPH_REC_PEN: gph_pen(r.b[0]); return true;
    case GPH_REC_CLEAR: gph_clear(t.row(v[0]), t.col(v[1]), t.row(v[2]), t.col(v[3])); return true;
    default: break;
    }
    if (code >= GPH_REC_POINT && code <= GPH_REC_POINT + 6) {
        gph_point(t.row(v[0]), t.col(v[1]), code - GPH_REC_POINT);
        return true;
    }
    if (code >= GPH_REC_POINT_SIZED && code <= GPH_REC_POINT_SIZED + 6) {
        gph_point_sized(t.row(v[0]), t.col(v[1]), t.across(v[2]), code - GPH_REC_POINT_SIZED);
        return true;
    }
    return false;
}

// Redraws the records after the page record: 0 at the end record or the
// end of the file, 1 after Break or at a record of no known kind.
int redraw(SavedGraph* g, const Target& t) {
    GphRecord r;
    for (;;) {
        if (g_interp.break_flag) return 1;
        win_gph_tick();
        const int st = gph_decode_next(&g->dec, &r);
        if (st == GPH_DEC_END || st == GPH_DEC_SHORT) return 0;
        if (st == GPH_DEC_UNKNOWN && is_foreign_symbol(r.code)) continue;
        if (st != GPH_DEC_RECORD || !draw_record(r, t)) return 1;
    }
}

// The file names up to the options: each given .gph when it has no
// extension, opened and its header checked.
int read_names(std::vector<std::string>* names) {
    for (;;) {
        char name[TOK_FILENAME_SIZE];
        const int rc = tok_filename(name);
        if (rc == TOK_BAD_FILENAME) {
            tok_unget();
            break;
        }
        if (rc) return err_report(rc);
        if (int e = file_add_ext(name, "gph")) return e;
        auto g = std::make_unique<SavedGraph>();
        if (int e = open_saved(name, g.get())) return e;
        names->push_back(name);
    }
    return names->empty() ? err_report(TOK_BAD_FILENAME) : 0;
}

struct UsingOptions {
    GraphTitles titles;
    int margin = 0;
};

// The options; saving() opens its file into out, dropped again when an
// option is left over.
int read_options(UsingOptions* o, FileOutput* out) {
    syn_accept_options_only();
    if (int rc = syn_parse_std()) return rc;
    if (int rc = gph_title_options(&o->titles)) return rc;
    o->margin = syn_opt_int("margin", 1, 0);
    if (int rc = syn_check_range("margin", o->margin, 0, 50)) return rc;
    if (int rc = gph_saving_open(out)) return rc;
    if (int rc = syn_opts_check()) return gph_saving_close(out, rc);
    return 0;
}

// The margins of the titles around the page less its caption strip.
void lay_out(const GraphTitles& titles, GraphMargins* m) {
    GraphBox page, footer;
    gph_region_init(&page, &footer, GPH_ROWS, GPH_COLS);
    gph_margins_init(m);
    gph_margins_titles(m, &titles);
    gph_margins_apply(&page, m);
}

// Redraws file i (from 1) of n into its cell of the grid.
int draw_file(const std::string& file, int i, int n, int margin, const GraphMargins& m) {
    char name[PATH_BUF];
    tok_copy_bounded(name, file.c_str(), sizeof name);
    auto g = std::make_unique<SavedGraph>();
    if (int rc = open_saved(name, g.get())) return rc;
    GraphBox cell;
    int outer[4];
    gph_grid_cell(i, n, 0, &m.plot, &cell, outer);
    const int a = num_scale_round(cell.bottom - cell.top, margin, 200);
    const int b = num_scale_round(cell.right - cell.left, margin, 200);
    Target t;
    t.top = cell.top + a;
    t.left = cell.left + b;
    t.height = cell.bottom - a - t.top;
    t.width = cell.right - b - t.left;
    t.rows = g->rows;
    t.cols = g->cols;
    return redraw(g.get(), t);
}

}  // namespace

int gph_graph_using() {
    std::vector<std::string> names;
    if (int rc = read_names(&names)) return rc;
    UsingOptions o;
    FileOutput out;
    if (int rc = read_options(&o, &out)) return rc;

    GraphMargins m;
    lay_out(o.titles, &m);
    int was_open = 0;
    gph_begin(GPH_ROWS, GPH_COLS, &was_open);
    gph_draw_titles(&o.titles, &m);
    int rc = 0;
    const int n = static_cast<int>(names.size());
    for (int i = 0; i < n && rc == 0; ++i) rc = draw_file(names[i], i + 1, n, o.margin, m);
    rc = gph_end(rc, was_open);
    return gph_saving_close(&out, rc);
}
