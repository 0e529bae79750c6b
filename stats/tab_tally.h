// Shared tally of tabulate: the categories of a variable, the inclusion test of an observation and the title block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/expr.h"

struct HeapObject;   // a value-label set (data/value_labels.h)

// Category limits: a one-way table holds 3000 values, a two-way table 300
// rows by 20 columns. Beyond them a tally stops with "too many values".
constexpr int TAB_ONEWAY_MAX = 3000;
constexpr int TAB_ROWS_MAX = 300;
constexpr int TAB_COLS_MAX = 20;
constexpr int RC_TOO_MANY_VALUES = 134;

// The distinct values of one variable, in order of first appearance, each
// known by the first observation that holds it. An observation's category
// is found through a hash index, so a tally over millions of observations
// costs one probe per observation whatever the number of categories.
class TabCategories {
public:
    // Prepares an empty list for variable v (a number from 1) of at most
    // limit categories.
    void init(int v, int limit);
    int var() const { return var_; }
    bool is_string() const { return is_string_; }
    int count() const { return static_cast<int>(first_obs_.size()); }
    // True when observation i's value is missing (numeric) or empty (string).
    bool missing_at(int i) const;
    // The category of observation i's value, appended when new; -1 when a
    // new value would pass the limit.
    int index(int i) { return is_string_ ? index_str(i) : index_num(dat_value(i), i); }
    // The same for a numeric value x already read from observation i.
    int index_num(double x, int i) {
        // Whole numbers of a 16-bit range, the usual codes of groups, find
        // their category in a direct table.
        if (x >= -SMALL_HALF && x < SMALL_HALF) {
            const int k = static_cast<int>(x);
            if (k == x) {
                int16_t& slot = small_[k + SMALL_HALF];
                if (slot < 0) {
                    const int c = find_or_add_num(x, i);
                    if (c >= 0) slot = static_cast<int16_t>(c);
                    return c;
                }
                return slot;
            }
        }
        return find_or_add_num(x, i);
    }
    // Observation i's numeric value.
    double dat_value(int i) const { return dat_get_num(var_, i); }
    int first_obs(int c) const { return first_obs_[c]; }
    double value(int c) const { return values_[c]; }
    const std::string& text(int c) const { return texts_[c]; }
    // Sorts the display order: numbers ascending with missing last, strings
    // byte-wise; the entry after the last category is the count (the total).
    void sort();
    // Category at display position p (0 .. count()-1), or count() at count().
    int at(int p) const { return order_[p]; }
    // The display position of category c.
    int position(int c) const { return position_[c]; }

private:
    static constexpr int SMALL_HALF = 32768;
    int index_str(int i);
    int find_or_add_num(double x, int obs);
    int find_or_add_str(const char* s, int len, int obs);
    void grow_index();

    int var_ = 0;
    bool is_string_ = false;
    int str_len_ = 0;
    int limit_ = 0;
    std::vector<int> first_obs_;
    std::vector<double> values_;        // numeric values by category
    std::vector<std::string> texts_;    // string values by category
    std::vector<uint64_t> keys_;        // numeric values' bits by category
    std::vector<int32_t> slots_;        // hash slots: category or -1
    std::vector<int16_t> small_;        // whole numbers -32768..32767: category or -1
    uint32_t mask_ = 0;
    std::vector<int> order_;
    std::vector<int> position_;
};

// The inclusion test of an observation of a tally, with its weight: the
// if-condition, the missing values of the tabulated variables (unless
// missing values are kept) and the weight expression of the command.
// Observations must be tested in ascending order over the in-range.
class TabSample {
public:
    TabSample(int first, int last, bool keep_missing);
    // True without an if-condition and weights: every observation of the
    // range passes cond() with weight 1, which the caller may then skip.
    bool trivial() const { return !g_exp_if_given && !weighted_; }
    // Whether the if-condition holds at observation i (in ascending order);
    // *raw receives the weight expression's value when weighted.
    bool cond(int i, double* raw) { return walk_.next(i, raw); }
    // 1 and the weight when a raw weight includes the observation, 0 when
    // it excludes it, or a return code after its message (402 negative
    // weight, 401 noninteger frequency weight). Without weights 1 and 1.
    int weigh(double raw, double* w) const {
        if (!weighted_) {
            *w = 1.0;
            return 1;
        }
        return weigh_checked(raw, w);
    }
    // cond, the missing values of the tabulated variables (unless kept) and
    // weigh in that order, for callers that have not read the values.
    int test(int i, const TabCategories* a, const TabCategories* b, double* w);

private:
    int weigh_checked(double raw, double* w) const;
    ExpWalk walk_;
    bool keep_missing_;
    bool weighted_;
    bool fweights_;
};

// The value-label set of a numeric variable when labels are shown and the
// set exists; else null.
HeapObject* tab_label_set(int v, bool labels_on);

// Prints observation i's string value of v cut to width characters and
// right-aligned in width columns; returns the break flag.
int tab_print_str_cell(int v, int i, int width);

// The title of a variable in a table: its label, or its name without one.
std::string tab_var_title(int v);

// Prints the title block of a table: the stub variable's title in the stub
// width, the column title (empty for none) centred over the column area;
// the last line is left open for the column headings. Returns the break
// flag.
int tab_header_lines(int stub_var, int stub_width, const char* col_title, int col_area);

// The number of pieces of at most w characters a text breaks into at blanks.
int out_text_piece_count(const char* text, int w);
