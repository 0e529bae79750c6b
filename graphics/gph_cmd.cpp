// The gph command: programs draw on the graph page primitive by primitive.
#include <cstdlib>
#include <cstring>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "data/numeric.h"
#include "engine/file_layer.h"
#include "engine/interp_state.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "graphics/gph_ops.h"
#include "graphics/gph_stream.h"
#include "graphics/graph.h"
#include "graphics/graph_cmd_util.h"
#include "graphics/graphics_cmds.h"
#include "engine/front_end.h"

namespace {

// Return codes of the subcommands (printed as the code alone).
enum : int {
    RC_NOT_OPEN = 801, RC_CLEAR = 803, RC_PEN = 804, RC_TEXT = 805, RC_VTEXT = 806,
    RC_LINE = 807, RC_VLINE = 808, RC_VPOLY = 809, RC_VSEG = 810, RC_BOX = 811,
    RC_POINT = 812, RC_VPOINT = 813, RC_ARC = 814, RC_FONT = 815
};

// Reads a real number and truncates it toward zero; false when the next
// token is not a number. Values beyond any page position are kept far out
// of range rather than wrapped.
bool read_pos(int* out) {
    // The limits are applied before the cast because converting a double that does not fit an int
    // is undefined. Truncation goes toward zero, so 99.9 reads as 99 and -0.5 as 0, which then
    // passes the range checks.
    double v = 0;
    if (tok_parse_double(tok_next(TOK_NUMERIC), &v) != 0 || is_missing(v)) return false;
    if (v > 1e9) v = 1e9;
    if (v < -1e9) v = -1e9;
    *out = static_cast<int>(v);
    return true;
}

bool read_int(int* out) { return tok_parse_int(tok_next(TOK_NUMERIC), out) == 0; }

// Both edges of the page are allowed here, unlike in drawable, which the variable subcommands use
// and which rejects points on an edge.
bool in_rows(int r) { return r >= 0 && r <= GPH_ROWS; }
bool in_cols(int c) { return c >= 0 && c <= GPH_COLS; }

// Reads the four positions of a rectangle or segment: rows at 0 and 2.
bool read_rect(int p[4]) {
    // The order is row, column, row, column. Reading stops at the first bad token and leaves the
    // rest of p unset, so callers test the result before they look at p.
    for (int i = 0; i < 4; ++i)
        if (!read_pos(&p[i])) return false;
    return true;
}

int sub_clear() {
    int p[4];
    // The corners must come in order, upper left first; a rectangle given the other way round is
    // refused rather than swapped.
    if (!read_rect(p) || !(0 <= p[0] && p[0] <= p[2] && p[2] <= GPH_ROWS) ||
        !(0 <= p[1] && p[1] <= p[3] && p[3] <= GPH_COLS))
        return RC_CLEAR;
    gph_clear(p[0], p[1], p[2], p[3]);
    return 0;
}

int sub_pen() {
    int pen = 0;
    if (!read_int(&pen) || pen < 0 || pen > 9) return RC_PEN;
    gph_pen(pen);
    return 0;
}

int sub_text() {
    int row = 0, col = 0, vertical = 0, align = 0;
    if (!read_pos(&row) || !read_pos(&col) || !read_int(&vertical) || !read_int(&align))
        return RC_TEXT;
    if (!in_rows(row) || !in_cols(col) || vertical < 0 || vertical > 1 || align < -1 || align > 1)
        return RC_TEXT;
    // The text is the rest of the line as it stands, its leading blank kept.
    char text[80];
    // The cursor stands just behind the alignment once the four numbers are read, so this copy
    // must follow them. Text beyond the buffer is cut off.
    tok_copy_bounded(text, g_tok.cursor, sizeof text);
    gph_text(text, row, col, vertical, align);
    return 0;
}

int sub_line() {
    int p[4];
    if (!read_rect(p) || !in_rows(p[0]) || !in_rows(p[2]) || !in_cols(p[1]) || !in_cols(p[3]))
        return RC_LINE;
    gph_line(p[0], p[1], p[2], p[3], 1);
    return 0;
}

int sub_box() {
    int p[4], shade = 0;
    // Unlike clear, a box may name its two corners in either order, as each position is checked on
    // its own.
    if (!read_rect(p) || !read_int(&shade) || !in_rows(p[0]) || !in_rows(p[2]) ||
        !in_cols(p[1]) || !in_cols(p[3]) || shade < 0 || shade > 4)
        return RC_BOX;
    gph_box(p[0], p[1], p[2], p[3], shade);
    return 0;
}

int sub_point() {
    int row = 0, col = 0, size = 0, symbol = 0;
    if (!read_pos(&row) || !read_pos(&col) || !read_int(&size) || !read_int(&symbol))
        return RC_POINT;
    if (!in_rows(row) || !in_cols(col) || size < 0 || size > GPH_COLS || symbol < 0 || symbol > 6)
        return RC_POINT;
    gph_point_sized(row, col, size, symbol);
    return 0;
}

int sub_arc() {
    int row = 0, col = 0, radius = 0, a1 = 0, a2 = 0, shade = 0;
    if (!read_pos(&row) || !read_pos(&col) || !read_pos(&radius) || !read_pos(&a1) ||
        !read_pos(&a2) || !read_int(&shade))
        return RC_ARC;
    // The angles must rise within one turn, so an arc across the starting direction cannot be
    // given in one call and takes two: one up to GPH_TURN and one from 0.
    if (!in_rows(row) || !in_cols(col) || radius < 0 || radius > GPH_COLS || a1 < 0 ||
        a1 > GPH_TURN || a2 < a1 || a2 > GPH_TURN)
        return RC_ARC;
    // The shade has no range check of its own; its low byte is kept, so 261 is passed on as 5.
    gph_pie(row, col, radius, a1, a2, shade & 0xFF);
    return 0;
}

int sub_font() {
    int h = 0, w = 0;
    if (!read_pos(&h) || !read_pos(&w) || !in_rows(h) || !in_cols(w)) return RC_FONT;
    gph_text_size(h, w);
    return 0;
}

// ---------------------------------------------------------------- variables

bool drawable(int row, int col) { return col > 0 && col < GPH_COLS && row > 0 && row < GPH_ROWS; }

// Parses "varlist [if] [in]" (and options for vpoint); the code on failure.
int parse_vars(int code, bool options) {
    // g_accept is shared by all parsing, so each field is set here rather than relied on from the
    // last command. Any parser failure is turned into the subcommand's own code.
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.ifcond = ACCEPT_OPTIONAL;
    g_accept.in = ACCEPT_OPTIONAL;
    g_accept.using_ = ACCEPT_NOT;
    g_accept.options = options ? ACCEPT_OPTIONAL : ACCEPT_NOT;
    return syn_parse_std() ? code : 0;
}

bool all_numeric(int from, int to) {
    // The end is exclusive, and variable numbers count from 1 while the type table counts from 0.
    for (int i = from; i < to; ++i)
        if (var_type_is_string(g_ds.type[g_parsed.vars[i] - 1])) return false;
    return true;
}

void post_counts(int n) {
    res_clear_r_result();
    res_post_r_scalar("nobs1", g_parsed.first);
    res_post_r_scalar("nobs2", g_parsed.last);
    res_post_r_scalar("N", n);
    g_result[1] = g_parsed.first;
    g_result[2] = g_parsed.last;
    g_result[3] = n;
}

// Walks the observations of the range that satisfy the if-condition; each
// calls draw(obs) which returns the number of primitives it drew. The break
// flag ends the walk with 1.
template <class Draw>
int walk(Draw draw) {
    int n = 0;
    ExpWalk w(g_parsed.first, g_parsed.last, false);
    for (int i = g_parsed.first; i <= g_parsed.last; ++i) {
        // Observations the condition rejects go straight to the next one, without a draw and
        // without a look at the break flag.
        if (!w.next(i, nullptr)) continue;
        n += draw(i);
        // On a break the counts are not posted, so r() keeps what it held, though the primitives
        // already drew. The 1 reaches cmd_gph as a failure and ends the graph.
        if (sys_poll_step()) return 1;
    }
    post_counts(n);
    return 0;
}

int sub_vtext() {
    if (parse_vars(RC_VTEXT, false)) return RC_VTEXT;
    // The count is tested first, so the third variable is looked at only when there is one.
    if (g_parsed.nvars != 3 || !all_numeric(0, 2) ||
        !var_type_is_string(g_ds.type[g_parsed.vars[2] - 1]))
        return RC_VTEXT;
    const int y = g_parsed.vars[0], x = g_parsed.vars[1], s = g_parsed.vars[2];
    return walk([&](int i) {
        const int row = gph_var_coord(y, i), col = gph_var_coord(x, i);
        if (!drawable(row, col)) return 0;
        char text[STR_MAX + 1];
        dat_get_str(s, i, text);
        gph_text(text, row, col, 0, 0);
        return 1;
    });
}

int sub_vline() {
    if (parse_vars(RC_VLINE, false)) return RC_VLINE;
    if (g_parsed.nvars != 2 || !all_numeric(0, 2)) return RC_VLINE;
    const int y = g_parsed.vars[0], x = g_parsed.vars[1];
    // These live outside the lambda, so the last drawable point carries over from one observation
    // to the next. An undrawable one does not break the line: its neighbours are joined across it.
    // Five good points give N = 4; with the third undrawable, the second joins the fourth and N is
    // 3.
    bool have = false;
    int pr = 0, pc = 0;
    return walk([&](int i) {
        const int row = gph_var_coord(y, i), col = gph_var_coord(x, i);
        if (!drawable(row, col)) return 0;
        int drawn = 0;
        if (have) {
            gph_line(pr, pc, row, col, 1);
            drawn = 1;
        }
        pr = row;
        pc = col;
        have = true;
        return drawn;
    });
}

int sub_vpoly() {
    if (parse_vars(RC_VPOLY, false)) return RC_VPOLY;
    const int nv = g_parsed.nvars;
    if (nv % 2 != 0 || !all_numeric(0, nv)) return RC_VPOLY;
    return walk([&](int i) {
        // The state starts afresh for each observation, so every one has its own path through its
        // row and column pairs. The path is left open: three pairs give two lines, with none back
        // to the first point.
        bool have = false;
        int pr = 0, pc = 0, drawn = 0;
        for (int k = 0; k + 1 < nv; k += 2) {
            const int row = gph_var_coord(g_parsed.vars[k], i);
            const int col = gph_var_coord(g_parsed.vars[k + 1], i);
            if (!drawable(row, col)) continue;
            if (have) {
                gph_line(pr, pc, row, col, 1);
                ++drawn;
            }
            pr = row;
            pc = col;
            have = true;
        }
        return drawn;
    });
}

int sub_vseg() {
    if (parse_vars(RC_VSEG, false)) return RC_VSEG;
    if (g_parsed.nvars != 4 || !all_numeric(0, 4)) return RC_VSEG;
    const int* v = g_parsed.vars;
    return walk([&](int i) {
        const int r1 = gph_var_coord(v[0], i), c1 = gph_var_coord(v[1], i);
        const int r2 = gph_var_coord(v[2], i), c2 = gph_var_coord(v[3], i);
        // A segment is dropped whole when either end is off the page or on its edge; nothing is
        // clipped.
        if (!drawable(r1, c1) || !drawable(r2, c2)) return 0;
        gph_line(r1, c1, r2, c2, 1);
        return 1;
    });
}

int sub_vpoint() {
    if (parse_vars(RC_VPOINT, true)) return RC_VPOINT;
    const int nv = g_parsed.nvars;
    // Both options are read before syn_opts_check, which would otherwise report them as unread.
    const int size_opt = syn_opt_int("size", 2, 100);
    const int symbol_opt = syn_opt_int("symbol", 2, 1);
    if (syn_opts_check() != 0 || nv < 2 || nv > 4 || !all_numeric(0, nv)) return RC_VPOINT;
    // With four variables the symbol comes from the data, so the option is not tested here and the
    // check is made for each observation below.
    if (nv < 4 && (symbol_opt < 0 || symbol_opt > 6)) return RC_VPOINT;
    const int* v = g_parsed.vars;
    return walk([&](int i) {
        const int row = gph_var_coord(v[0], i), col = gph_var_coord(v[1], i);
        if (!drawable(row, col)) return 0;
        const int size = nv >= 3 ? gph_var_coord(v[2], i) : size_opt;
        const int symbol = nv == 4 ? gph_var_coord(v[3], i) : symbol_opt;
        // A symbol outside the table would make a record code of no symbol.
        if (symbol < 0 || symbol > 6) return 0;
        gph_point_sized(row, col, size, symbol);
        return 1;
    });
}

int sub_open() {
    if (!g_flags.running_program) return err_report(ERR_SYNTAX);
    g_accept.varlist = ACCEPT_NOT;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    char name[PATH_BUF];
    const int saving = syn_opt_saving(3, name, 1);
    if (int rc = syn_opts_check()) return rc;
    // Cleared before the file is opened, so a failed open leaves no descriptor or mode from an
    // earlier graph behind.
    g_graph.out_fd = 0;
    g_graph.open_mode = 0;
    g_graph.out_failed = 0;
    if (saving) {
        if (int rc = file_default_ext(name, "gph")) return rc;
        // The output is a member of g_graph, reached by reference, because the file has to stay
        // open after this function returns.
        FileOutput& out = g_graph.session_file;
        if (int rc = file_output_open(&out, name, FOPEN_WRITE | (saving == 2 ? FOPEN_REPLACE : 0))) return rc;
        g_graph.out_fd = out.fd;
        g_graph.open_mode = saving;
    }
    int was_open = 0;
    // Comes after the options and the file have succeeded, so every error above returns without
    // having begun a graph.
    gph_begin(GPH_ROWS, GPH_COLS, &was_open);
    gph_pen(1);
    return 0;
}

bool is(const char* word, const char* name) { return std::strcmp(word, name) == 0; }

int run_sub(const char* w) {
    if (is(w, "clear")) return sub_clear();
    if (is(w, "pen")) return sub_pen();
    if (is(w, "text")) return sub_text();
    if (is(w, "vtext")) return sub_vtext();
    if (is(w, "line")) return sub_line();
    if (is(w, "vpoly")) return sub_vpoly();
    if (is(w, "vline")) return sub_vline();
    if (is(w, "vseg")) return sub_vseg();
    if (is(w, "box")) return sub_box();
    if (is(w, "point")) return sub_point();
    if (is(w, "vpoint")) return sub_vpoint();
    if (is(w, "arc")) return sub_arc();
    if (is(w, "font")) return sub_font();
    return err_report(ERR_SYNTAX);
}

}  // namespace

int cmd_gph(int) {
    char word[TOKEN_SIZE];
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
    // Outside a graph only open is accepted. Inside one, open is not among the words run_sub
    // knows, so a second open is a syntax error.
    if (!g_graph.open) return is(word, "open") ? sub_open() : RC_NOT_OPEN;
    if (is(word, "close")) return gph_end(0, 0);
    // Any nonzero code, be it a bad argument, an unknown word or a break, is handed to gph_end, so
    // a failed subcommand finishes the graph instead of leaving it open for the next one.
    const int rc = run_sub(word);
    if (rc) return gph_end(rc, 0);
    win_gph_refresh();
    return 0;
}
