// The graphics device operations: each draws its primitive (with graphics
// on) and writes it as a record to the display list and the .gph file.
#pragma once

void gph_put_byte(int byte, int to_file);
void gph_put_word(int value, int to_file);

void gph_open(int rows, int columns);
void gph_close();
void gph_pen(int pen);
void gph_point(int row, int col, int symbol);
void gph_point_sized(int row, int col, int size, int symbol);
// Alignment -1 left, 0 centred, 1 right; at most 254 characters are kept.
void gph_text(const char* text, int row, int col, int vertical, int align);
void gph_text_size(int height, int width);
void gph_line(int row1, int col1, int row2, int col2, int style);
void gph_box(int row1, int col1, int row2, int col2, int shade);
void gph_pie(int row, int col, int radius, int angle1, int angle2, int shade);
void gph_clear(int row1, int col1, int row2, int col2);

// Symbols at their configured size, or at a size times their magnification.
void gph_point_scale(int row, int col, int symbol);
void gph_point_sized_scale(int row, int col, int size, int symbol);

// Begins a graph unless one is open (was_open tells which); the end of the
// graph is gph_end of graph.h.
void gph_begin(int rows, int columns, int* was_open);
