// The by-graph grid: the cell of the i-th of n graphs sharing one box.
#pragma once
#include "graphics/graph_box.h"

struct GridPos {
    int row = 1, column = 1;  // from 1
    int side = 1;             // the grid is side x side
};

// Graph i (1..n) of a square grid; with apart the last graph (a "Total"
// graph) takes the bottom-right cell, away from the others.
GridPos gph_grid_pos(int i, int n, int apart);
// The j-th of k equal parts of lo..hi, neighbours sharing their line.
void gph_grid_span(int j, int k, int lo, int hi, int* start, int* end);
// The cell of graph i in box, its text scaled for the grid's side, and
// outer[side] set when no other used cell lies beyond it on that side.
void gph_grid_cell(int i, int n, int apart, const GraphBox* box, GraphBox* cell, int outer[4]);
