// Graph option readers that several families share: symbol(), shading(),
// the size options, trim() and by().
#pragma once

struct HeapObject;

// The symbols a marker code names, and the code of an invisible marker.
enum : int { GPH_SYMBOL_NONE = -1, GPH_SYMBOL_DOT = 0, GPH_SYMBOL_COUNT = 7 };

// The marker of one series. For a symbol, code is GPH_SYMBOL_NONE or 0..6
// (. O S T o d p); for a text marker (text set) it is the variable whose
// values are written, 0 for the observation number, and labels is that
// variable's value-label set (or none).
struct GraphMarker {
    int code = GPH_SYMBOL_DOT;
    HeapObject* labels = nullptr;
    unsigned char text = 0;
};

// The most characters symbol() reads.
constexpr int GPH_SYMBOL_TEXT_MAX = 199;

// symbol(): one item per series, left to right. Every text flag is cleared
// and the codes of markers[3..] set to the dot before reading; series not
// named keep their marker. 0, or a return code after its message.
int gph_symbol_option(int minimum, int n, GraphMarker* markers);
// shading(): one digit 1-4 per series, giving shades 0-3.
int gph_shading_option(int minimum, int n, int* shades);
// <letter>size(#), 5 to 800 percent (100 when absent): *out is base scaled
// by it.
int gph_size_option(int* out, char letter, int minimum, int base);
// trim(#), 1 to 32 (8 when absent): the most characters of a text marker.
int gph_trim_option(int* out, int minimum);
// by(varname): its variable number, 0 when absent, or minus the code of the
// failed lookup (after its message).
int gph_by_option();
