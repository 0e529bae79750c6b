// The memory, showpoint and _repart commands: reports on and changes to the data area.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "data/dataset.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"

namespace {

// The label of a memory line runs from column 2 up to this column.
constexpr int MEM_LABEL_END = 36;
// Width of the byte counts, with thousands commas.
constexpr int MEM_NUM_WIDTH = 15;

// Prints one row of the report: label, byte count, then the value's share of total. A negative
// value is shown as 0 bytes, because the cast to unsigned would otherwise turn it into a huge
// count.
void memory_line(const char* label, int64_t value, int64_t total, bool first) {
    char text[80];
    std::snprintf(text, sizeof text, "  %-*s", MEM_LABEL_END - 2, label);
    out_styled(STYLE_TEXT, text);
    char num[40];
    out_format_commas(num, static_cast<unsigned long long>(value < 0 ? 0 : value), MEM_NUM_WIDTH);
    out_styled(STYLE_RESULT, num);
    // Six blanks take the place of " bytes" on later rows, which keeps the percentages in one
    // column.
    out_styled(STYLE_TEXT, first ? " bytes" : "      ");
    double share = total > 0 ? 100.0 * static_cast<double>(value) / static_cast<double>(total) : 0.0;
    std::snprintf(text, sizeof text, "%10.2f%%\n", share);
    out_styled(STYLE_RESULT, text);
}

// The dashes end at column 51, where the byte counts end too (36 for the label plus 15 for the
// number).
void memory_rule() {
    out_styled(STYLE_TEXT, "                                       ------------\n");
}

void memory_gap() {
    out_styled(STYLE_TEXT, "\n");
}

}  // namespace

// Takes no arguments; a stray token is refused before the old r() results are cleared, so a syntax
// error leaves them intact.
int cmd_memory(int) {
    if (*tok_next(TOK_STD)) return err_report(ERR_SYNTAX);
    res_clear_r_result();

    MemStats st;
    mem_stats(&st);
    unsigned char* start = reinterpret_cast<unsigned char*>(g_mem.slot);
    // Counted from the start of the slot array, so it covers the slots, the records and the heap,
    // and is 16 bytes more than MemStats::total.
    const int64_t total = g_mem.heap_top - start;
    const int64_t nobs = g_ds.nobs;
    const int64_t used = st.used_width;

    struct Posted {
        const char* name;
        double value;
    };
    const Posted posted[] = {
        {"N_cur", static_cast<double>(g_mem.capacity)},
        {"N_curmax", static_cast<double>(g_mem.slots)},
        {"k_cur", static_cast<double>(g_mem.vars_for_width)},
        {"w_cur", static_cast<double>(g_mem.width)},
        {"M_total", static_cast<double>(total)},
        {"M_data", static_cast<double>(g_mem.heap_low - start)},
        {"M_dyn", static_cast<double>(st.heap_used)},
        {"size_ptr", 4.0},
        {"k", static_cast<double>(g_ds.nvar)},
        {"width", static_cast<double>(used)},
        {"adosize", static_cast<double>(g_set.adosize)},
        {"matsize", static_cast<double>(g_interp.matsize)},
        {"n_repart", static_cast<double>(g_mem.n_repart)},
        {"n_shift", static_cast<double>(g_mem.n_shift)},
    };
    int number = 1;
    // Each value goes both to r() by name and to g_result by position from 1, so the order of the
    // table matters: N_cur is 1, N_curmax is 2.
    for (const Posted& p : posted) {
        res_post_r_scalar(p.name, p.value);
        g_result[number++] = p.value;
    }

    // Quiet runs stop here, with the results already posted.
    if (g_out.level >= LEVEL_INFORM) return 0;
    // An observation costs its used record bytes plus a 4-byte slot entry: 1,000 observations of
    // 10 bytes take 14,000, of which 4,000 are pointers.
    const int64_t data_total = (used + 4) * nobs;
    const int64_t in_use = st.heap_used + data_total;
    memory_line("Total memory", total, total, true);
    memory_gap();
    memory_line("overhead (pointers)", nobs * 4, total, false);
    memory_line("data", used * nobs, total, false);
    memory_rule();
    memory_line("data + overhead", data_total, total, false);
    memory_gap();
    memory_line("programs, saved results, etc.", st.heap_used, total, false);
    memory_rule();
    memory_line("Total", in_use, total, false);
    memory_gap();
    // Includes slot entries without an observation and record bytes that no variable uses.
    memory_line("Free", total - in_use, total, false);
    return 0;
}

// Lists the slot map in shortened form. Slots holding 0 1 2 7 8 5 print as 0 -> 0, 3 -> 7 and 5 ->
// 5; the last entry is left out of the loop so that it prints exactly once.
int cmd_showpoint(int) {
    out_printf("SHOWPOINTERS maxobs=%d tmaxobs=%d\n", g_mem.capacity, g_mem.slots);
    const int32_t* slot = g_mem.slot;
    const int last = g_mem.slots - 1;
    out_printf("%6d -> %6d\n", 0, slot[0]);
    // Only the starts of runs of consecutive records are shown.
    for (int i = 1; i < last; ++i) {
        if (slot[i] != slot[i - 1] + 1) out_printf("%6d -> %6d\n", i, slot[i]);
    }
    if (last > 0) out_printf("%6d -> %6d\n", last, slot[last]);
    return 0;
}

int cmd__repart(int) {
    const char* word = tok_next(TOK_STD);
    bool width;
    if (std::strcmp(word, "width") == 0)
        width = true;
    else if (std::strcmp(word, "obs") == 0)
        width = false;
    else
        return err_report(ERR_SYNTAX);

    const char* tok = tok_next(TOK_STD);
    // Stays 0 when the number has no sign, which makes it an absolute target instead of a change.
    int sign = 0;
    if (std::strcmp(tok, "+") == 0 || std::strcmp(tok, "-") == 0) {
        sign = tok[0] == '+' ? 1 : -1;
        tok = tok_next(TOK_STD);
    }
    int number = 0;
    if (!*tok || tok_parse_int(tok, &number) != 0) return err_report(ERR_SYNTAX);
    if (*tok_next(TOK_STD)) return err_report(ERR_SYNTAX);

    const int64_t current = width ? g_mem.width : g_mem.capacity;
    // At width 200, "width 240" gives 40 and "width - 20" gives -20. The 64-bit arithmetic keeps
    // the difference from overflowing before it is clamped.
    int64_t change = sign != 0 ? static_cast<int64_t>(sign) * number : number - current;
    if (change > INT32_MAX) change = INT32_MAX;
    if (change < INT32_MIN) change = INT32_MIN;
    const int c = static_cast<int>(change);
    int rc = width ? mem_repartition(c, 0) : mem_repartition(0, c);
    return rc ? err_report(rc) : 0;
}
