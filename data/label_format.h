// Values printed through their value labels, and display formats widened to the labels.
#pragma once

struct HeapObject;   // a value-label set (data/value_labels.h)

// The value's label text from the set (cut to the format's width, placed in
// the format's column), or the number by out_format_num when there is no set
// or no label; the result is in g_fmtbuf.
char* out_format_labeled(const char* fmt, HeapObject* set, double value);
int out_print_labeled(const char* fmt, HeapObject* set, double value);
// The label text (at most width characters) or the formatted number,
// right-justified in width columns, printed.
int out_print_labeled_width(const char* fmt, HeapObject* set, double value, int width);

// Widens the display format of every numeric variable first..last that
// carries a value label whose set exists to the set's longest label text.
void var_widen_label_formats(int first, int last);
