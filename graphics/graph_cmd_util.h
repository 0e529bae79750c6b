// Helpers that link graph commands and programs: page positions from
// variables, the bbox() option, and the boxes a graph reports back.
#pragma once
#include "graphics/graph_box.h"

// The value rounded to the nearest integer; -1 when it is missing, negative
// or beyond 2147483647.
int gph_var_coord(int var, int obs);
// Reads bbox(top,left,bottom,right,height,width,vertical): 0 when absent
// (given cleared) or valid, else 198. The caption strip at the bottom goes
// to caption.
int gph_bbox_option(GraphBox* box, GraphBox* caption, int values[7], int* given);
// Posts the box as r(gbox) and S_G1, or as r(dbox) and S_G2.
void gph_save_gbox(const GraphBox* box);
void gph_save_dbox(const GraphBox* box);
