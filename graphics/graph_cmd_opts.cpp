// Options every graph family reads alike: pen(), the margin titles and saving().
#include "graphics/graph_cmd_opts.h"

#include <cstring>

#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "graphics/graph.h"

namespace {
// pen() holds one digit per series; longer texts are read and cut.
constexpr int PEN_TEXT_SIZE = 256;
}  // namespace

int gph_pen_option(int minimum, int n, int* pens) {
    // 2, 3, ..., 9, then pen 1, then 2 again.
    for (int i = 0; i < n; ++i) pens[i] = (i + 1) % 9 + 1;
    char text[PEN_TEXT_SIZE];
    syn_opt_text("pen", minimum, text, sizeof text, 1);
    for (int i = 0; i < n && text[i]; ++i) {
        if (text[i] < '0' || text[i] > '9') return err_report(ERR_SYNTAX);
        pens[i] = text[i] - '0';
    }
    return 0;
}

int gph_title_options(GraphTitles* titles) {
    // Side order top, left, bottom, right; slot 0 is the title numbered 1.
    static const char* const names[4][2] = {{"t1title", "t2title"},
                                            {"l1title", "l2title"},
                                            {"b1title", "b2title"},
                                            {"r1title", "r2title"}};
    for (int side = 0; side < 4; ++side)
        for (int slot = 0; slot < 2; ++slot)
            syn_opt_text(names[side][slot], 2, titles->text[side][slot], GPH_TITLE_MAX + 1, 0);
    char title[GPH_TITLE_MAX + 1];
    syn_opt_text("title", 2, title, sizeof title, 0);
    if (title[0]) std::memcpy(titles->text[2][0], title, sizeof title);
    return 0;
}

int gph_saving_open(FileOutput* out) {
    if (g_graph.open) return 0;
    g_graph.out_fd = 0;
    char name[PATH_BUF];
    const int saving = syn_opt_saving(3, name, 1);
    if (!saving) return 0;
    if (g_flags.by_state) return err_report(ERR_NOT_WITH_BY);
    if (int rc = file_default_ext(name, "gph")) return rc;
    if (int rc = file_output_open(out, name, FOPEN_WRITE | (saving == 2 ? FOPEN_REPLACE : 0)))
        return rc;
    g_graph.out_fd = out->fd;
    g_graph.out_written = 0;
    g_graph.out_failed = 0;
    return 0;
}

int gph_saving_close(FileOutput* out, int rc) {
    if (out->fd < 0) return rc;
    g_graph.out_fd = 0;
    // A command that drew no graph (a family that found no observations
    // ends with 0) leaves no file: an empty one is no graph file, and an
    // old file being replaced stays as it was.
    if (rc || !g_graph.out_written || g_graph.out_failed) {
        file_output_abandon(out);
        return rc == 0 && g_graph.out_failed ? file_error(699, nullptr) : rc;
    }
    return file_output_commit(out);
}
