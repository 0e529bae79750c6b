// Graph sessions: the begin and end of a graph, which nest.
#include "engine/file_layer.h"
#include "engine/interp_state.h"
#include "engine/settings.h"
#include "graphics/gph_ops.h"
#include "graphics/gph_prefs.h"
#include "graphics/gph_stream.h"
#include "graphics/graph.h"
#include "graphics/renderer.h"
#include "engine/front_end.h"

// Lets graph commands nest: the outermost gph_begin opens the graph and the matching gph_end
// closes it. A caller must hand the was_open it got from one to the other, since that alone tells
// an inner end to leave the graph open.
GraphSession g_graph;

void gph_begin(int rows, int columns, int* was_open) {
    *was_open = g_graph.open;
    if (!g_graph.open) {
        gph_open(rows, columns);
        gph_text_size(570, 290);
        g_graph.open = 1;
    }
    if (g_gph_prefs.win_fonts) gph_font_select(0, 1);
}

int gph_end(int rc, int was_open) {
    if (was_open) return rc;
    if (!g_interp.break_flag && g_set.graphics) win_pause_stub();
    gph_close();
    g_graph.open = 0;
    if (g_graph.open_mode && g_graph.out_fd > 0) {
        g_graph.out_fd = 0;
        // An earlier error outranks a failure of the output file, whose code is returned only when
        // rc is 0.
        if (g_graph.out_failed) {
            file_output_abandon(&g_graph.session_file);
            if (rc == 0) rc = file_error(699, nullptr);
        } else {
            const int closed = file_output_commit(&g_graph.session_file);
            if (rc == 0) rc = closed;
        }
    }
    g_graph.open_mode = 0;
    return rc;
}
