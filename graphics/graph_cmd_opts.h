// Options every graph family reads alike: pen(), the margin titles and
// saving().
#pragma once
#include "engine/file_layer.h"
#include "graphics/graph_margins.h"

// The pens of n series: 2, 3, ..., 9, 1, 2, ... by default; pen(digits)
// gives series i the i-th digit (at most n are taken). 0, or 198 for a
// character that is not a digit.
int gph_pen_option(int minimum, int n, int* pens);
// t1title() ... r2title() into the 4 x 2 table (top, left, bottom, right;
// the title numbered 1 outside the one numbered 2), then title(), which
// replaces b1title when not empty. 0 or a return code.
int gph_title_options(GraphTitles* titles);
// Reads saving() and opens its .gph file as the graph's output, unless a
// program's gph open holds a graph; 0 or a return code. out->fd stays -1
// when there is no file.
int gph_saving_open(FileOutput* out);
// After the graph: the file is put in place when rc is 0 and a graph was
// written to it, else dropped and any old file kept. rc, or the code of a
// failed commit.
int gph_saving_close(FileOutput* out, int rc);
