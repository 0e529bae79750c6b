// Helpers every graph family shares: the linear axis map, page positions,
// variable titles and labels, by-group captions and jitter.
#pragma once

// The line through (value1, position1) and (value2, position2): a value v
// lies on the page at intercept + slope * v.
void gph_axis_map(double value1, double value2, int position1, int position2, double* slope,
                  double* intercept);
// A mapped position truncated toward zero, clamped to the int range first so
// that a value near the limits of a double (or not finite) never reaches the
// conversion; NaN gives 0. A value within rounding noise of an integer is
// that integer.
int gph_page_pos(double value);
// The page position of v on the map of the given slope that takes value1 to
// position1: position1 + slope (v - value1). Measured from the map's end, a
// value far from zero keeps the digits that slope * v + intercept loses
// (two large terms that nearly cancel).
double gph_axis_pos(double slope, double value1, int position1, double v);

// The variable label cut to length characters, or the name when the label is
// empty; returns buffer (length + 1 bytes at least).
char* gph_var_title(char* buffer, int var, int length);
// The label of varlist element i (from 0) of the graph command: as
// gph_var_title for a plain variable; for an operated one the operator text,
// ".", and the base variable's name (L2D.gnp), the operator text cut and
// followed by ".." when the whole does not fit width, empty when even that
// does not fit. buffer holds width + 1 bytes at least.
char* gph_var_label(char* buffer, int element, int width);
// Remembers the operators and base variables of the parsed varlist, so that
// gph_var_label still names them after they became work variables.
void gph_keep_element_names();
// Caption of a by-group: a string variable's value (trimmed, at most 32
// characters); a numeric variable's name and "==" (not with value_only)
// before its value label or formatted value.
constexpr int GPH_CAPTION_SIZE = 100;
char* gph_by_caption(char* buffer, int var, int obs, int value_only);
// The first of the graph command's two scratch long columns of observation
// numbers (the second is the next variable), set by the command for its
// family; 0 outside a graph command.
extern int g_gph_scratch;

// The relative precision of the graph command's data: a float's when any
// variable of its varlist is stored as float, else a double's.
double gph_data_unit();

// A random integer in a..b from the uniform0() generator.
int gph_jitter(int a, int b);
