// The inspect command: counts by sign and integer kind, a small histogram and the unique values of each variable.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/numeric.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "stats/stats_cmds.h"
#include "stats/tab_tally.h"

namespace {

// Message-table entries of the report.
enum : int {
    MSG_NUMBER_OF_OBS = 63, MSG_NON = 64, MSG_INTEGERS = 65, MSG_NEGATIVE = 66, MSG_ZERO = 67,
    MSG_POSITIVE = 68, MSG_MISSING = 69, MSG_MORE_THAN_99 = 70, MSG_UNIQUE = 71, MSG_IS_LABELED = 72,
    MSG_ALL_VALUES = 73, MSG_BUT_N_VALUES = 74, MSG_S_ARE = 75, MSG_IS = 76, MSG_NOT = 77,
    MSG_DOCUMENTED = 78
};
// Unique values are counted up to 100; the histogram has at most 5 bars
// of at most 6 rows.
constexpr int UNIQUE_MAX = 100;
constexpr int BARS_MAX = 5;
constexpr int BAR_ROWS = 6;
constexpr int LABEL_SHOWN = 34;

// One variable's results: scan fills everything up to unique and labelled, histogram adds bars and
// height, and report reads them all. With no nonmissing value, min and max stay MISSING. n()
// leaves missing observations out.
struct InspectSummary {
    double min = MISSING, max = MISSING;
    int count[3] = {};      // negative, zero, positive
    // Indexed by sign_class like count, so count[k] - integers[k] is the number of nonintegers of
    // that sign.
    int integers[3] = {};
    int missing = 0;
    // Stops at UNIQUE_MAX, so 100 stands for 100 or more.
    int unique = 0;
    int bars = 0;
    int height[BARS_MAX] = {};
    HeapObject* set = nullptr;
    // Counted among integer values only; a noninteger value therefore ends up as undocumented in
    // the report.
    int labelled = 0;
    int n() const { return count[0] + count[1] + count[2]; }
    int n_int() const { return integers[0] + integers[1] + integers[2]; }
};

// Up to 100 distinct values at single precision, found through a small
// hash set so that a long variable costs one probe per observation.
class UniqueList {
public:
    // At most 100 of the 256 slots are ever filled, so the probe loop in add always meets an empty
    // slot and ends. Raising UNIQUE_MAX to 256 or more would break that.
    UniqueList() : slots_(256, EMPTY) {}
    int count() const { return n_; }
    void add(double x) {
        // Once the list is full no further value is looked up, and the count stays at 100.
        if (n_ >= UNIQUE_MAX) return;
        float f = static_cast<float>(x);
        if (f == 0) f = 0.0f;   // -0 and 0 are equal at single precision
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        // The product wraps at 32 bits and its top 8 bits are kept, which gives a slot from 0 to
        // 255 without a further mask.
        uint32_t h = (bits * 2654435761u) >> 24;
        for (;; h = (h + 1) & 255) {
            if (slots_[h] == EMPTY) break;
            if (slots_[h] == bits) return;
        }
        slots_[h] = bits;
        ++n_;
    }

private:
    // No float that is not a NaN has this bit pattern.
    static constexpr uint32_t EMPTY = 0xFFFFFFFFu;
    std::vector<uint32_t> slots_;
    int n_ = 0;
};

// Gives the index into count and integers. The caller must have set missing values aside first.
int sign_class(double x) { return x < 0 ? 0 : x == 0 ? 1 : 2; }

// Counts the variable's values over the sample, marking the observations
// that go into the histogram. 0, or 1 on Break.
int scan(int v, InspectSummary* s, std::vector<unsigned char>* marks) {
    const int first = g_parsed.first, last = g_parsed.last;
    // One mark per observation of the range, at index i - first; assign also wipes the marks left
    // by the previous variable.
    marks->assign(static_cast<size_t>(last - first + 1), 0);
    ExpWalk walk(first, last, false);
    UniqueList unique;
    for (int i = first; i <= last; ++i) {
        // Break is polled at every hundredth observation, the first time at i = first + 99.
        if ((i - first) % 100 == 99 && sys_poll_steps(100)) return 1;
        // An observation the walk turns down is counted nowhere, not even as missing.
        if (!walk.next(i, nullptr)) continue;
        const double x = dat_get_num(v, i);
        if (is_missing(x)) {
            ++s->missing;
            continue;
        }
        (*marks)[i - first] = 1;
        // n() is still 0 at the first nonmissing value, which then sets both min and max. The
        // counts must therefore be raised after these two tests.
        if (s->n() == 0 || x < s->min) s->min = x;
        if (s->n() == 0 || x > s->max) s->max = x;
        const int k = sign_class(x);
        ++s->count[k];
        if (x == num_round_int(x)) {
            ++s->integers[k];
            // Only whether a label exists matters here; the text put into the buffer is dropped.
            char buf[2];
            if (s->set && lab_value_text(s->set, buf, x, sizeof buf)) ++s->labelled;
        }
        unique.add(x);
    }
    s->unique = unique.count();
    return 0;
}

// Second pass over the data, which needs the min, max, unique count and marks that scan has left.
// Returns 0, or 1 on Break. A single distinct value gets one full bar without a pass, and no
// values at all give no bars.
int histogram(int v, InspectSummary* s, const std::vector<unsigned char>& marks) {
    s->bars = s->unique < BARS_MAX ? s->unique : BARS_MAX;
    if (s->bars == 1) s->height[0] = BAR_ROWS;
    if (s->bars < 2) return 0;
    const int b = s->bars;
    // The bars have equal width: a range of 0 to 10 in 5 bars gives width 2 and the bounds 2, 4, 6
    // and 8.
    const double width = (s->max - s->min) / b;
    double bound[BARS_MAX];
    for (int i = 0; i < b - 1; ++i) bound[i] = s->min + width * (i + 1);
    bound[b - 1] = MISSING;   // above every value
    int counts[BARS_MAX] = {};
    const int first = g_parsed.first;
    for (size_t t = 0; t < marks.size(); ++t) {
        if (t % 100 == 99 && sys_poll_steps(100)) return 1;
        if (!marks[t]) continue;
        const double x = dat_get_num(v, first + static_cast<int>(t));
        // A value equal to a bound goes to the bar above it: with bounds 2, 4, 6 and 8, the value
        // 2 lands in bar 1. The search stops at the last bar, which takes the maximum.
        int i = 0;
        while (i < b - 1 && !(bound[i] > x)) ++i;
        ++counts[i];
    }
    int m = 0;
    for (int i = 0; i < b; ++i)
        if (counts[i] > m) m = counts[i];
    // The fullest bar gets 6 rows and the others are cut down to whole rows. With m = 10, a count
    // of 5 gives 30.5 / 10, so 3 rows, and a count of 1 gives 0.
    for (int i = 0; i < b; ++i) s->height[i] = m > 0 ? static_cast<int>((BAR_ROWS * counts[i] + 0.5) / m) : 0;
    return 0;
}

// Prints one row of the histogram, level 6 being the top and 1 the bottom. It always takes 32
// columns, so that the text to its right lines up whatever the number of bars.
void hist_row(const InspectSummary& s, int level) {
    out_text("|  ");
    for (int i = 0; i < BARS_MAX; ++i) {
        // On the bottom row a bar too low to be drawn shows as a dot, which tells it from a
        // position without a bar.
        char c = ' ';
        if (i < s.bars && s.height[i] >= level)
            c = '#';
        else if (level == 1 && i < s.bars)
            c = '.';
        out_char(c);
        out_spaces(3);
    }
    out_spaces(9);
}

// Zero prints as a dash in the fifth column, under the last digit of the other counts.
void count_cell(int n) {
    OutStyleGuard result(STYLE_RESULT);
    if (n == 0) {
        out_spaces(4);
        out_char('-');
    } else {
        out_printf("%5d", n);
    }
}

// Prints total, integers and nonintegers. The gaps of 5 and 6 blanks match the dashed line in
// report, so the two have to change together.
void counts_line(int total, int ints) {
    count_cell(total);
    out_spaces(5);
    count_cell(ints);
    out_spaces(6);
    count_cell(total - ints);
}

// Strips the line ends of a message so that the caller can go on printing on the same line.
std::string msg(int n) {
    std::string s = out_msg_text(n);
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// Keeps the named r() scalar and the numbered slot of g_result at the same value.
void post(const char* name, int slot, double value) {
    res_post_r_scalar(name, value);
    g_result[slot] = value;
}

int report(int v, const InspectSummary& s) {
    res_clear_r_result();
    OutStyleGuard text(STYLE_TEXT);
    out_newline();
    // The label is cut to 34 characters; a shorter one still ends at its own terminator.
    char label[81];
    var_label_get(v, label);
    label[LABEL_SHOWN] = 0;
    std::string head = std::string(var_name(v)) + ":  " + label;
    const int head_len = static_cast<int>(head.size());
    out_text(head.c_str());
    out_spaces(46 - head_len);
    out_text(msg(MSG_NUMBER_OF_OBS).c_str());
    out_newline();
    out_repeat_char('-', head_len);
    out_spaces(67 - head_len);
    out_text(out_msg_text(MSG_NON));
    out_spaces(47);
    out_text("Total   ");
    out_text(msg(MSG_INTEGERS).c_str());
    out_spaces(4);
    out_text(msg(MSG_INTEGERS).c_str());
    out_newline();

    // The six histogram rows share their lines with the counts, so the levels must run from 6 down
    // to 1. Each row name is padded to 15 columns, which starts the totals after column 47.
    hist_row(s, 6);
    out_text(msg(MSG_NEGATIVE).c_str());
    out_spaces(7);
    counts_line(s.count[0], s.integers[0]);
    out_newline();
    hist_row(s, 5);
    out_text(msg(MSG_ZERO).c_str());
    out_spaces(11);
    counts_line(s.count[1], s.integers[1]);
    out_newline();
    hist_row(s, 4);
    out_text(msg(MSG_POSITIVE).c_str());
    out_spaces(7);
    counts_line(s.count[2], s.integers[2]);
    out_newline();
    hist_row(s, 3);
    out_spaces(15);
    out_text("-----     -----      -----");
    out_newline();
    hist_row(s, 2);
    out_text("Total");
    out_spaces(10);
    counts_line(s.n(), s.n_int());
    out_newline();
    hist_row(s, 1);
    out_text(msg(MSG_MISSING).c_str());
    out_spaces(8);
    count_cell(s.missing);
    out_newline();
    out_char('+');
    out_repeat_char('-', 22);
    out_spaces(24);
    out_text("-----");
    if (out_newline()) return 1;

    {
        OutStyleGuard result(STYLE_RESULT);
        char minbuf[FMT_BUF_SIZE];
        // The leading blanks are skipped so that the minimum starts at the left edge. It is then
        // padded to 14 columns; with 9 for the maximum and 24 blanks the total again starts after
        // column 47.
        std::snprintf(minbuf, sizeof minbuf, "%s", tok_skip_blanks(out_format_num("%9.0g", s.min)));
        out_text(minbuf);
        out_spaces(14 - static_cast<int>(std::strlen(minbuf)));
        if (s.max == s.min)
            out_spaces(9);
        else
            out_print_num("%9.0g", s.max);
        out_spaces(24);
    }
    count_cell(s.n() + s.missing);
    out_newline();
    // Below the limit the count is exact; at the limit it is only a lower bound, so another
    // message is printed.
    if (s.unique < UNIQUE_MAX) {
        char buf[64];
        std::snprintf(buf, sizeof buf, out_msg_text(MSG_UNIQUE), s.unique);
        out_spaces((21 - static_cast<int>(std::strlen(buf))) / 2);
        out_text(buf);
        if (s.unique >= 2) out_char('s');
        out_char(')');
        out_newline();
    } else {
        out_text(out_msg_text(MSG_MORE_THAN_99));
    }
    if (s.set) {
        out_newline();
        out_spaces(6);
        out_text(var_name(v));
        out_text(out_msg_text(MSG_IS_LABELED));
        // With 10 values of which 7 are labelled integers, 3 are reported as not documented.
        const int undoc = s.n() - s.labelled;
        if (undoc == 0) {
            out_text(out_msg_text(MSG_ALL_VALUES));
        } else {
            out_printf(out_msg_text(MSG_BUT_N_VALUES), undoc);
            out_text(out_msg_text(undoc == 1 ? MSG_IS : MSG_S_ARE));
            out_text(out_msg_text(MSG_NOT));
        }
        out_text(out_msg_text(MSG_DOCUMENTED));
    }

    post("N_neg", 2, s.count[0]);
    post("N_negint", 5, s.integers[0]);
    post("N_0", 3, s.count[1]);
    post("N_pos", 4, s.count[2]);
    post("N_posint", 6, s.integers[2]);
    post("N", 1, s.n());
    // MISSING is posted where there is no exact answer: the unique count reached its limit, or,
    // for N_undoc, the variable has no label set.
    post("N_unique", 7, s.unique < UNIQUE_MAX ? s.unique : MISSING);
    post("N_undoc", 8, s.set ? s.n() - s.labelled : MISSING);
    return g_interp.break_flag;
}

// The steps depend on each other: the label set must be known before scan counts labelled values,
// and histogram runs only if scan was not stopped.
int inspect_variable(int v, std::vector<unsigned char>* marks) {
    InspectSummary s;
    s.set = tab_label_set(v, true);
    if (scan(v, &s, marks) || histogram(v, &s, *marks)) return 1;
    return report(v, s);
}

}  // namespace

int cmd_inspect(int) {
    g_accept.options = ACCEPT_OPTIONAL;
    g_accept.by = ACCEPT_OPTIONAL;
    int rc = syn_parse_std();
    if (rc) return rc;
    if (g_flags.by_state) syn_opts_reset();
    if ((rc = syn_opts_check()) != 0) return rc;
    std::vector<unsigned char> marks;
    // One marks buffer serves all variables. Since report clears r() each time, the results left
    // behind are those of the last variable.
    for (int k = 0; k < g_parsed.nvars; ++k)
        if ((rc = inspect_variable(g_parsed.vars[k], &marks)) != 0) return rc;
    return 0;
}
