// Graph session state and the display list's spill file.
#include "graphics/graph.h"

#include "engine/file_layer.h"
#include "engine/startup.h"
#include "engine/tempfiles.h"

GraphSession g_graph;

void gph_rec_init() {}

void gph_rec_exit() {
    char name[PATH_BUF];
    file_temp_name(name, 'G', 0);
    file_erase(name);
}

void gph_end(int, int, int was_open) {
    if (!was_open) g_graph.open = 0;
}
