// Graph session state and the graph display list.
#pragma once

struct GraphSession {
    unsigned char open = 0;   // 1 while a graph is being drawn
    unsigned char ready = 0;
};
extern GraphSession g_graph;

void gph_rec_init();
void gph_rec_exit();
void gph_end(int rc, int zero, int was_open);
