// The by-graph grid: the cell of the i-th of n graphs sharing one box.
#include "graphics/graph_grid.h"

#include "engine/tokenizer.h"

namespace {

// The side of the grid the graphs other than a set-apart one fill.
int grid_k(int n, int apart) {
    const int m = apart ? n - 1 : n;
    int k = 1;
    while (k * k < m) ++k;
    return k;
}

GridPos pos_in(int i, int n, int apart, int k) {
    const int m = apart ? n - 1 : n;
    GridPos p;
    // When the others fill the k x k grid exactly, a set-apart graph makes
    // the grid grow by one row and column; it takes the bottom-right corner.
    p.side = apart && m == k * k ? k + 1 : k;
    if (apart && i == n) {
        p.row = p.column = p.side;
        return p;
    }
    p.row = (i - 1) / k + 1;
    p.column = (i - 1) % k + 1;
    return p;
}

}  // namespace

GridPos gph_grid_pos(int i, int n, int apart) { return pos_in(i, n, apart, grid_k(n, apart)); }

void gph_grid_span(int j, int k, int lo, int hi, int* start, int* end) {
    *start = lo + num_scale_round(j - 1, hi - lo, k);
    *end = lo + num_scale_round(j, hi - lo, k);
}

void gph_grid_cell(int i, int n, int apart, const GraphBox* box, GraphBox* cell, int outer[4]) {
    const int k = grid_k(n, apart);
    const GridPos p = pos_in(i, n, apart, k);
    *cell = *box;
    gph_grid_span(p.column, p.side, box->left, box->right, &cell->left, &cell->right);
    gph_grid_span(p.row, p.side, box->top, box->bottom, &cell->top, &cell->bottom);
    // Text shrinks with the grid: 3/4 for a side of 2, 2/side beyond.
    const int num = p.side == 1 ? 1 : p.side == 2 ? 3 : 2;
    const int den = p.side == 1 ? 1 : p.side == 2 ? 4 : p.side;
    cell->char_h = num_scale_round(box->char_h, num, den);
    cell->char_w = num_scale_round(box->char_w, num, den);
    for (int s = 0; s < 4; ++s) outer[s] = 1;
    for (int j = 1; j <= n; ++j) {
        const GridPos q = pos_in(j, n, apart, k);
        if (q.column == p.column) {
            if (q.row < p.row) outer[GPH_SIDE_TOP] = 0;
            if (q.row > p.row) outer[GPH_SIDE_BOTTOM] = 0;
        }
        if (q.row == p.row) {
            if (q.column < p.column) outer[GPH_SIDE_LEFT] = 0;
            if (q.column > p.column) outer[GPH_SIDE_RIGHT] = 0;
        }
    }
}
