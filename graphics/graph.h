// Graph session state and the graph services the engine calls.
#pragma once

#include "engine/file_layer.h"
#include "engine/limits.h"

struct GraphSession {
    unsigned char open = 0;   // 1 while a graph is being drawn
    unsigned char ready = 0;  // the Graph window holds a complete graph
    int out_fd = 0;           // the .gph file the next graph is written to, 0 none
    int out_written = 0;      // a graph was begun on out_fd since it was set
    int out_failed = 0;       // a write to out_fd failed since it was set
    int open_mode = 0;        // saving() of gph open: 0 none, 1 a file, 2 replacing
    FileOutput session_file;  // the file of gph open, put in place by gph close
};
extern GraphSession g_graph;

// The display list's spill file, made at start-up and erased at shut-down.
void gph_rec_init();
void gph_rec_exit();
// Ends the graph unless it was open before its owner began it (was_open);
// returns rc.
int gph_end(int rc, int was_open);
