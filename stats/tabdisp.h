// The tabdisp table engine: its axes, context and the text of values.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/format.h"

struct HeapObject;   // a value-label set (data/value_labels.h)

// Indexing variables (rows, columns, super-columns), by variables and cell
// variables a table takes.
constexpr int TABD_MAX_INDEX = 3;
constexpr int TABD_MAX_BY = 4;
constexpr int TABD_MAX_CELLVARS = 5;
// Distinct values held by all indexing and by axes together.
constexpr int TABD_STORE_SIZE = 3000;
// Longest text of one value (a string cell or a value label).
constexpr int TABD_TEXT_MAX = 80;

// One axis: an indexing, by or cell variable and, for indexing and by axes,
// its distinct values in order, each held as the first sample observation
// that has it.
struct TabdispAxis {
    int var = 0;                           // 0 when the axis has no variable
    bool str = false;
    HeapObject* labels = nullptr;          // none for strings or unlabelled variables
    char fmt[FORMAT_TEXT_MAX + 1] = {};
    int* values = nullptr;                 // entries of the shared store
    int count = 0;
    uint64_t stride = 0;                   // weight of the value's index in a cell key
    // The values themselves, beside their observations, so that a search
    // reads each observation's value once.
    std::vector<double> keys;
    std::vector<std::string> skeys;
};

// The text of one value.
struct TabdispCellText {
    double num = 0;
    char text[TABD_TEXT_MAX + 1] = {};
    bool is_text = false;    // strings, value labels, empty or missing values
    bool missing = false;
};

struct TabdispContext {
    std::vector<int> sample;               // sample observations in data order
    // The first sample observation of every combination of indexing and by
    // values that occurs, by the combination's key (the sum of each axis's
    // value index times its stride).
    std::unordered_map<uint64_t, int> first_obs;
    int store[TABD_STORE_SIZE] = {};
    int store_used = 0;
    // Widths: as in force, and whether the user gave them.
    int stub_width = 9, cell_width = 10, csep = 1, scsep = 2;
    bool stub_given = false, cell_given = false, csep_given = false, scsep_given = false;
    int ncell = 0, nby = 0;
    int data_width = 0;       // D: the computed cell width
    int stub_data = 0;        // E: the computed stub width
    int widest_cell = 0;      // D0: the widest cell text
    int panel_width = 0;
    bool center = false, totals = false, missing = false, concise = false, left = false;
    bool first_group = true;
    TabdispAxis row, col, super;
    TabdispAxis by[TABD_MAX_BY];
    TabdispAxis cell[TABD_MAX_CELLVARS];
    char format[FORMAT_TEXT_MAX + 1] = {};
};

// The text of the axis's value in observation obs.
void tab_cell_text(const TabdispAxis& axis, int obs, TabdispCellText* out);
// An empty text value becomes "Total" with totals (and true is returned),
// else "."; other values stay.
bool tabd_text_fill(TabdispCellText* t, bool totals);
// Order of two observations' values on an axis: numbers ascending with
// missing last, strings byte-wise with the empty string last.
int tabd_value_compare(const TabdispAxis& axis, int a, int b);
// The format of a numeric axis's values fitted to width.
void tabd_value_format(TabdispAxis* axis, const char* base, int width);
// The variable's label when it has one of at most width characters, else its
// name; cut to width, into buffer (width + 1 bytes at least).
char* tabd_var_title(int v, int width, char* buffer);

// Layout (tabdisp_layout.cpp): the table for the built context; returns the
// return code.
int tabd_layout(TabdispContext* ctx);
// The first sample observation whose values equal the current categories of
// the indexing and by axes (cur[0..2] rows, columns, super-columns; by_cur
// for the by axes); 0 when none.
int tabd_find_obs(const TabdispContext& ctx, const int* cur, const int* by_cur);
// The longest text of an axis's values after tabd_text_fill.
int tabd_axis_text_width(const TabdispAxis& axis, bool totals);
