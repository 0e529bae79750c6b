// The user's views of the data: describe (header and variable lines) and list.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/characteristics.h"
#include "data/data_views.h"
#include "data/dataset.h"
#include "data/dta.h"
#include "data/label_format.h"
#include "data/ts_values.h"
#include "data/expr.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/char_class.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"
#include "engine/front_end.h"

namespace {

// Both rules of describe span the 79 columns of a standard line.
constexpr int RULE_WIDTH = 79;
// Data and variable labels of this length or more are broken at blanks into
// pieces that fit the label column; the later pieces start under it.
constexpr int LABEL_BREAK_LEN = 33;
constexpr int LABEL_PIECE_LEN = 31;
// A continuation line ends at 48 + 31 = 79 columns, which is the right end of the rules.
constexpr int LABEL_INDENT = 48;
// The memory text and its blanks take this many columns before the notes.
constexpr int MEMORY_TEXT_COLUMNS = 24;
// Blanks that put the notes footnote under the notes markers.
constexpr int NOTES_FOOTNOTE_INDENT = 46;
// Padding bases of the header lines' tails, with and without the maximum.
constexpr int PAD_BASE_DETAIL = -2;
// The two bases differ by 20, the width of " (max=", a 13-column number and ")". With either one a
// tail starts after 6 + 14 + 18 + 8 = 46 columns, which is also where describe_variable starts a
// label. Change the bases together with the count fields.
constexpr int PAD_BASE_PLAIN = 18;
// Fields of the counts in the header lines.
constexpr int COUNT_FIELD = 14;
constexpr int MAX_FIELD = 13;
// The display layout shows three variables per line and cuts strings at 12.
constexpr int BLOCK_PER_LINE = 3;
constexpr int BLOCK_STR_SHOWN = 12;
constexpr int BLOCK_LEAD = 4;
constexpr int BLOCK_OP_COLUMN = 8;
// An entry of the display layout is 21 columns wide: "%8s " takes 9 and the value 12. Three
// entries with their 4-column leads fill 75 columns.
constexpr int BLOCK_OP_FIELD = 21;

// Unless the all option is given, describe takes this variable out of its totals and its numbering
// of the others.
const char* const ESAMPLE_NAME = "(e)";

// True when owner has a note0 characteristic: its notes exist.
bool has_notes(const char* owner) {
    int length = 0;
    return dat_char_find(owner, "note0", &length) != nullptr;
}

// A global macro's text, empty when undefined.
const char* global_text(const char* name) {
    const char* p = mac_value_ptr(name);
    return p ? p : "";
}

// Returns what out_newline gives; callers stop their output when that is nonzero.
int rule() {
    OutStyleGuard style(STYLE_TEXT);
    out_repeat_char('-', RULE_WIDTH);
    return out_newline();
}

// A label longer than the label column: its first piece, and the later
// pieces each on a line of its own under the column.
std::string first_piece(const char* text, TextPiece* piece) {
    *piece = TextPiece{text, 0};
    // A text of 32 characters is printed whole although a piece holds at most 31; breaking starts
    // at 33. The short case still fills in piece, because later_pieces continues from the point it
    // records.
    if (static_cast<int>(std::strlen(text)) < LABEL_BREAK_LEN) {
        piece->len = static_cast<int>(std::strlen(text));
        return text;
    }
    out_text_piece_next(piece, LABEL_PIECE_LEN);
    return std::string(piece->start, static_cast<size_t>(piece->len));
}

// Continues from the piece that first_piece left, so that call must come first and its line must
// already be ended. Starting from the current break flag means a label with no further pieces
// still reports a break.
int later_pieces(TextPiece* piece) {
    int brk = g_interp.break_flag;
    while (out_text_piece_next(piece, LABEL_PIECE_LEN) > 0) {
        std::string s(piece->start, static_cast<size_t>(piece->len));
        out_spaces(LABEL_INDENT);
        out_styled(STYLE_RESULT, s.c_str());
        brk = out_newline();
        if (brk) break;
    }
    return brk;
}

// The header lines of describe. Counts that hide "(e)" are already less.
struct DescCounts {
    long long nobs, nvar, width, size;
    long long nmax, kmax, wmax;
};

// size is the figure shown, while full_size, which includes a hidden variable, goes into the
// percentage. With 1,000,000 bytes allocated, 900,000 below the heap and a full_size of 24,000,
// the line reports 87.6% free.
int memory_line(long long size, long long full_size, const char* notes) {
    char buf[80];
    out_styled(STYLE_TEXT, " size:");
    out_styled(STYLE_RESULT, out_format_commas(buf, static_cast<unsigned long long>(size), COUNT_FIELD));
    const long long below = g_mem.heap_low - reinterpret_cast<unsigned char*>(g_mem.slot);
    double pct = g_mem.allocated > 0
                     ? 100.0 * static_cast<double>(below - full_size) / static_cast<double>(g_mem.allocated)
                     : 0.0;
    // Data larger than the space below the heap would give a negative share; it is shown as 0.0%.
    if (pct < 0) pct = 0;
    char mem[64];
    std::snprintf(mem, sizeof mem, " (%3.1f%% of memory free)", pct);
    out_styled(STYLE_TEXT, mem);
    if (*notes) {
        OutStyleGuard style(STYLE_TEXT);
        // " (87.6% of memory free)" has 23 characters, so one blank follows. The notes text brings
        // two blanks of its own, which puts its parenthesis after 6 + 14 + 24 + 2 = 46 columns.
        out_spaces(MEMORY_TEXT_COLUMNS - static_cast<int>(std::strlen(mem)));
        out_text(notes);
    }
    return out_newline();
}

int describe_header(const DescCounts& c, int detail, int short_form, int date, long long full_size) {
    out_styled(STYLE_TEXT, "Contains ");
    out_styled(STYLE_TEXT, "data");
    const std::string fn = global_text("S_FN");
    if (!fn.empty()) {
        out_styled(STYLE_RESULT, " from ");
        out_styled(STYLE_RESULT, fn.c_str());
    }
    out_newline();
    // The short form prints no variable lines and also drops the remark about the notes of the
    // dataset as a whole.
    const char* notes = !short_form && has_notes("_dta") ? "  (_dta has notes)" : "";
    const std::string date_text = date ? tok_skip_blanks(global_text("S_FNDATE")) : "";

    TextPiece piece;
    std::string first = first_piece(g_ds.label, &piece);
    // Only the first piece of the data label fits on the obs line. The other pieces must be
    // printed before the vars line, or they would no longer stand directly under their beginning.
    desc_header_line("  obs:", c.nobs, detail, c.nmax, first.c_str());
    if (later_pieces(&piece)) return g_interp.break_flag;
    desc_header_line(" vars:", c.nvar, detail, c.kmax, date_text.c_str());
    if (detail) desc_header_line("width:", c.width, detail, c.wmax, "");
    if (detail) {
        const long long below = g_mem.heap_low - reinterpret_cast<unsigned char*>(g_mem.slot);
        // In the detailed form the size line shows the bytes below the heap as its maximum, in
        // place of the percentage that memory_line gives.
        return desc_header_line(" size:", c.size, detail, below, notes);
    }
    return memory_line(c.size, full_size, notes);
}

// One variable line; *noted is set when the variable has notes.
int describe_variable(int v, int shown, bool* noted) {
    // shown is the number printed and v the real index. They differ for variables behind a hidden
    // one, so every lookup here has to use v.
    out_styled_printf(STYLE_TEXT, "%4d. ", shown);
    out_styled_printf(STYLE_RESULT, "%-9s", var_name(v));
    out_styled_printf(STYLE_TEXT, " %-6s %-11s %-9s", var_type_name(var_type(v)), var_format(v),
                      var_value_label(v));
    bool note = has_notes(var_name(v));
    if (note) *noted = true;
    out_styled(STYLE_TEXT, note ? "* " : "  ");
    char label[DATA_LABEL_SIZE];
    var_label_get(v, label);
    TextPiece piece;
    std::string first = first_piece(label, &piece);
    out_styled(STYLE_RESULT, first.c_str());
    if (out_newline()) return g_interp.break_flag;
    return later_pieces(&piece);
}

// Each result is kept twice, by name and by number. A later correction has to change both, as
// cmd_describe does for k and width.
void post_result(int index, const char* name, double value) {
    res_post_r_scalar(name, value);
    g_result[index] = value;
}

// The width of a display format's column, negative when left-justified.
int format_column(const char* fmt, int mode) {
    char sfmt[FORMAT_TEXT_MAX + 1];
    out_string_format(fmt, sfmt, mode);
    // The number is read right after the "%": "%9s" gives 9, "%-9s" gives -9, and a bare "%s"
    // gives 0, for which print_in_column adds no blanks.
    return sfmt[1] == 's' ? 0 : std::atoi(sfmt + 1);
}

// Prints a text in a column: right-justified in n, left-justified in -n.
int print_in_column(const char* text, int n) {
    // A text is never cut to the column; callers that need a limit shorten it first. The value
    // returned is that of the last output call made.
    int len = static_cast<int>(std::strlen(text));
    if (n > 0) out_spaces(n - len);
    int brk = out_text(text);
    if (n < 0) brk = out_spaces(-n - len);
    return brk;
}

// The variable behind element k of the parsed varlist.
int element_var(int k) { return ts_base_var(k); }

// The element's numeric value at observation i, through its operators.
double element_value(int k, int i) { return ts_value_at(k, i); }

// The operator text of element k ("L.", "D2."), empty when it has none.
std::string element_ops(int k) {
    const TsOps* rec = ts_ops_of(k);
    return rec ? ts_format_ops(rec, true) : "";
}

bool varlist_has_ops() {
    for (int k = 0; k < g_parsed.nvars; ++k)
        if (ts_ops_of(k)) return true;
    return false;
}

// The blanks that lead the header lines, room for the observation numbers.
int obs_number_room(int last) { return last > 9999 ? 6 : last > 999 ? 5 : 4; }

// Each format prints one column more than obs_number_room returns: 5 against 4 up to 999, 6
// against 5 up to 9999. The blank that header_line puts before each name makes up the difference,
// so names and values line up when numbers are shown. Keep the limits of the two functions equal.
const char* obs_number_format(int last) {
    return last <= 999 ? "%3d. " : last <= 9999 ? "%4d. " : "%5d. ";
}

// One header line of the table: for each element one blank, its text
// right-justified in the column, one blank.
int header_line(int lead, const std::vector<std::string>& texts) {
    // The absolute width is used, so the heading of a left-justified column is right-justified as
    // well. Each element takes its width plus 2 columns, the same as the value and two blanks in
    // list_row.
    out_spaces(lead);
    for (int k = 0; k < g_parsed.nvars; ++k) {
        out_blank();
        print_in_column(texts[static_cast<size_t>(k)].c_str(), std::abs(format_column(var_format(element_var(k)), 1)));
        out_blank();
    }
    return out_newline();
}

// The operator line of the display layout for elements from .. from + 2.
int block_ops_line(int from) {
    // Operators of up to 8 characters end where the name in the "%8s " field below them ends: "L."
    // gets 6 blanks before it and 13 after. Longer ones start at the left edge and may use all 21
    // columns. Every branch fills 21 columns for texts within that size, which keeps the next
    // entry aligned.
    for (int k = from; k < from + BLOCK_PER_LINE && k < g_parsed.nvars; ++k) {
        out_spaces(BLOCK_LEAD);
        std::string ops = element_ops(k);
        if (ops.empty()) {
            out_spaces(BLOCK_OP_FIELD);
        } else if (static_cast<int>(ops.size()) > BLOCK_OP_COLUMN) {
            print_in_column(ops.c_str(), -BLOCK_OP_FIELD);
        } else {
            print_in_column(ops.c_str(), BLOCK_OP_COLUMN);
            out_spaces(BLOCK_OP_FIELD - BLOCK_OP_COLUMN);
        }
    }
    return out_newline();
}

// One entry of the display layout; *cut is set when a string was cut.
int block_entry(int k, int i, HeapObject** sets, bool* cut) {
    const int v = element_var(k);
    out_styled_printf(STYLE_TEXT, "%8s ", var_name(v));
    OutStyleGuard style(STYLE_RESULT);
    const StorageType t = var_type(v);
    int brk;
    if (var_type_is_string(t)) {
        char text[STR_MAX + 1];
        dat_get_str(v, i, text);
        *cut = static_cast<int>(std::strlen(text)) > BLOCK_STR_SHOWN;
        // A string of 15 characters is shown as its first 12 and "..", 14 columns in all. The
        // caller learns of the cut through *cut and takes the two extra columns off the next lead.
        if (*cut) text[BLOCK_STR_SHOWN] = '\0';
        brk = print_in_column(text, BLOCK_STR_SHOWN);
        if (*cut) brk = out_text("..");
    } else {
        char fmt[FORMAT_TEXT_MAX + 1];
        // A float is shown 9 columns wide after 3 blanks and other numeric types 12 wide, so every
        // number fills the same 12 columns as a string.
        const bool is_float = t == ST_FLOAT;
        out_format_combine_date(is_float ? "%9.0g" : "%12.0g", var_format(v), fmt);
        if (is_float) out_spaces(3);
        brk = out_print_labeled_width(fmt, sets[k], element_value(k, i), is_float ? 9 : 12);
    }
    return brk;
}

}  // namespace

// ---------------------------------------------------------------- describe

int desc_header_line(const char* label, long long value, int detail, long long maximum,
                     const char* tail) {
    char buf[80];
    out_styled(STYLE_TEXT, label);
    out_styled(STYLE_RESULT, out_format_commas(buf, static_cast<unsigned long long>(value), COUNT_FIELD));
    int base = PAD_BASE_PLAIN;
    if (detail) {
        out_styled(STYLE_TEXT, " (max=");
        out_styled(STYLE_TEXT, out_format_commas(buf, static_cast<unsigned long long>(maximum), MAX_FIELD));
        out_styled(STYLE_TEXT, ")");
        base = PAD_BASE_DETAIL;
    }
    // A null tail prints nothing, while an empty one still prints the padding blanks.
    if (tail) {
        OutStyleGuard style(STYLE_TEXT);
        // A tail that begins with an asterisk starts two columns further left, after 44, and is
        // written in the text style instead of the result style.
        if (tail[0] == '*') {
            out_spaces(base + 6);
            out_text(tail);
        } else {
            out_spaces(base + 8);
            out_styled(STYLE_RESULT, tail);
        }
    }
    return out_newline();
}

// Posts the limits and sizes first, then hands over to the using form or parses the command and
// prints header, variable lines and sort order. Without a varlist it describes the whole dataset;
// with one it prints only the variable lines.
int cmd_describe(int) {
    const int width = g_ds.nvar > 0 ? var_used_width() : 0;
    long long nmax, kmax, wmax;
    // Below version 5 the limits are the current memory layout's own figures; later versions ask
    // for the largest sizes possible.
    if (g_set.version < 500) {
        nmax = g_mem.capacity - 1;
        kmax = g_mem.vars_for_width - 1;
        wmax = g_mem.width;
    } else {
        nmax = mem_max_obs() - 1;
        // The maximum reported is never less than the number of observations already held.
        if (nmax < g_ds.nobs) nmax = g_ds.nobs;
        kmax = mem_max_vars();
        wmax = mem_max_width();
    }
    // The results are posted before any of the command is parsed, so they are set for the using
    // form and after a syntax error too.
    res_clear_r_result();
    post_result(1, "N", g_ds.nobs);
    post_result(2, "k", g_ds.nvar);
    post_result(3, "width", width);
    post_result(4, "N_max", static_cast<double>(nmax));
    post_result(5, "k_max", static_cast<double>(kmax));
    post_result(6, "widthmax", static_cast<double>(wmax));
    post_result(7, "changed", g_ds.changed ? 1 : 0);

    // The word is only looked at: it is put back on both paths, so the parser that follows sees
    // the command from the same place.
    if (is(tok_next(TOK_STD), "using")) {
        tok_unget();
        return dta_describe_using();
    }
    tok_unget();

    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    g_accept.options = ACCEPT_OPTIONAL;
    int rc = syn_parse_std();
    if (rc) return rc;
    const int short_form = syn_opt_present("short", 1, 0);
    const int detail = syn_opt_present("detail", 1, 0);
    const int date = syn_opt_present("date", 2, 1);
    const int all = syn_opt_present("all", 3, 0);
    if ((rc = syn_opts_check()) != 0) return rc;

    out_newline();
    const int esample = var_find_exact(ESAMPLE_NAME);
    // Used as a flag and as a number: it is 1 or 0 and is subtracted from the variable count and
    // from the width, where the hidden variable counts for one byte per observation.
    const int hidden = esample && !all ? 1 : 0;
    if (hidden) {
        // The results were posted with the hidden variable included, so both copies of k and width
        // are lowered here to agree with the header.
        res_update_r_scalar("k", g_ds.nvar - 1);
        res_update_r_scalar("width", width - 1);
        g_result[2] = g_ds.nvar - 1;
        g_result[3] = width - 1;
    }

    const bool whole = !g_parsed.varlist_given;
    std::vector<int> vars;
    if (whole) {
        for (int v = 1; v <= g_ds.nvar; ++v)
            if (!(hidden && v == esample)) vars.push_back(v);
    } else {
        for (int k = 0; k < g_parsed.nvars; ++k) vars.push_back(g_parsed.vars[k]);
    }

    if (whole) {
        // Each observation counts for the used width plus 4 bytes. The cast makes the product 64
        // bits wide, as it can exceed 32 bits. With width 20 and 1000 observations it is 24,000,
        // and 23,000 is shown when a one-byte variable is hidden.
        const long long full_size = static_cast<long long>(width + 4) * g_ds.nobs;
        DescCounts c{};
        c.nobs = g_ds.nobs;
        c.nvar = g_ds.nvar - hidden;
        c.width = width - hidden;
        c.size = full_size - static_cast<long long>(hidden) * g_ds.nobs;
        c.nmax = nmax;
        c.kmax = kmax;
        c.wmax = wmax;
        if (describe_header(c, detail, short_form, date, full_size)) return g_interp.break_flag;
        if (!short_form && !vars.empty() && rule()) return g_interp.break_flag;
    }

    bool noted = false;
    if (!short_form) {
        for (int v : vars) {
            // Closes the gap in the numbering: with the hidden variable at position 3, variable 4
            // is shown as 3.
            const int shown = hidden && v > esample ? v - 1 : v;
            if (describe_variable(v, shown, &noted)) return g_interp.break_flag;
        }
    }
    if (noted && whole) {
        OutStyleGuard style(STYLE_TEXT);
        out_spaces(NOTES_FOOTNOTE_INDENT);
        out_text("* indicated variables have notes\n");
    }
    if (whole) {
        if (!short_form && !vars.empty() && rule()) return g_interp.break_flag;
        out_styled(STYLE_TEXT, "Sorted by:  ");
        // The key list ends at the first zero or when all slots are used; unsorted data print the
        // heading alone.
        for (int k = 0; k < SORT_KEY_SLOTS && g_ds.sort_key[k] != 0; ++k) {
            out_styled(STYLE_RESULT, var_name(g_ds.sort_key[k]));
            out_styled(STYLE_RESULT, "  ");
        }
        out_newline();
        if (g_ds.changed) out_styled(STYLE_RESULT, "     Note:  dataset has changed since last saved\n");
    }
    return g_interp.break_flag;
}

// ---------------------------------------------------------------- list

int list_labels_prepare(int label, HeapObject** sets) {
    // sets needs room for one pointer per listed element. An entry stays null for a string
    // variable, for a variable without a value label and for every element when label is 0.
    if (g_parsed.nvars > MAX_VARS) return err_report(ERR_TOO_MANY_VARS);
    for (int k = 0; k < g_parsed.nvars; ++k) {
        sets[k] = nullptr;
        if (!label) continue;
        const int v = element_var(k);
        // _skip placeholders of infile's varlist have no variable.
        if (v < 1 || var_type_is_string(var_type(v)) || !var_value_label(v)[0]) continue;
        sets[k] = lab_find_set(var_value_label(v));
    }
    return 0;
}

int list_header(int obs_numbers) {
    OutStyleGuard style(STYLE_TEXT);
    out_newline();
    const int lead = obs_numbers ? obs_number_room(g_parsed.last) : 0;
    const size_t n = static_cast<size_t>(g_parsed.nvars);
    std::vector<std::string> names(n), ops(n), joined(n);
    // One joined text that is too wide puts the operators of the whole table on a line of their
    // own. "L.price" has 7 characters and fits a column of 9; "L12.mileage" has 11 and does not.
    bool any_ops = false, all_fit = true;
    for (int k = 0; k < g_parsed.nvars; ++k) {
        const size_t s = static_cast<size_t>(k);
        names[s] = var_name(element_var(k));
        ops[s] = element_ops(k);
        joined[s] = ops[s] + names[s];
        if (ops[s].empty()) continue;
        any_ops = true;
        const int w = std::abs(format_column(var_format(element_var(k)), 1));
        if (static_cast<int>(joined[s].size()) > w) all_fit = false;
    }
    int brk;
    if (!any_ops) {
        brk = header_line(lead, names);
    } else if (all_fit) {
        brk = header_line(lead, joined);
    } else {
        brk = header_line(lead, ops);
        if (!brk) brk = header_line(lead, names);
    }
    return brk ? 1 : 0;
}

int list_row(int i, HeapObject** sets, int obs_numbers) {
    {
        // The inner block limits the guard's life, so the style set for the values does not reach
        // past the row's last column.
        OutStyleGuard style;
        if (obs_numbers) {
            char num[24];
            std::snprintf(num, sizeof num, obs_number_format(g_parsed.last), i);
            out_styled(STYLE_TEXT, num);
        }
        g_out.style = STYLE_RESULT;
        for (int k = 0; k < g_parsed.nvars; ++k) {
            const int v = element_var(k);
            if (var_type_is_string(var_type(v))) {
                char text[STR_MAX + 1];
                print_in_column(dat_get_str(v, i, text), format_column(var_format(v), 0));
            } else {
                out_print_labeled(var_format(v), sets[k], element_value(k, i));
            }
            // A break ends the loop but not the function: the line is still closed before the
            // break is returned to the caller.
            if (out_text("  ")) break;
        }
    }
    win_drain();
    out_newline();
    return g_interp.break_flag ? 1 : 0;
}

int list_block(int i, HeapObject** sets) {
    out_styled_printf(STYLE_TEXT, "\nObservation %d\n\n", i);
    const bool any_ops = varlist_has_ops();
    // The operators of the first three entries stand above them too, so
    // that an operated value is never shown under its bare variable name.
    if (any_ops && g_parsed.nvars > 0 && block_ops_line(0)) return 1;
    int lead = BLOCK_LEAD;
    for (int k = 0; k < g_parsed.nvars; ++k) {
        out_spaces(lead);
        bool cut = false;
        if (block_entry(k, i, sets, &cut)) return 1;
        // Two columns fewer follow a cut string, which makes up for its ".." and keeps the next
        // entry in place.
        lead = cut ? BLOCK_LEAD - 2 : BLOCK_LEAD;
        if (k % BLOCK_PER_LINE == BLOCK_PER_LINE - 1) {
            if (out_newline()) return 1;
            lead = BLOCK_LEAD;
            if (any_ops && k + 1 < g_parsed.nvars && block_ops_line(k + 1)) return 1;
        }
    }
    // The loop ends a line only after a third entry. With 7 variables the seventh stands alone,
    // and its line is ended here; with 6 nothing is left open.
    if (g_parsed.nvars % BLOCK_PER_LINE != 0 && out_newline()) return 1;
    win_drain();
    out_newline();
    return g_interp.break_flag ? 1 : 0;
}

int cmd_list(int) {
    g_accept.options = ACCEPT_OPTIONAL;
    g_accept.by = ACCEPT_OPTIONAL;
    g_accept.tsops = 0;
    int rc = syn_parse_std();
    if (rc) return rc;
    if (g_flags.by_state == 2) syn_opts_reset();
    const int label = syn_opt_present("label", 1, 1);
    const int obs = syn_opt_present("obs", 1, 1);
    const int display = syn_opt_present("display", 1, g_parsed.nvars > 6 ? 1 : 0);
    if ((rc = syn_opts_check()) != 0) return rc;

    // The extra element keeps the vector non-empty when there are no variables, so data() points
    // to storage.
    std::vector<HeapObject*> sets(static_cast<size_t>(g_parsed.nvars) + 1, nullptr);
    if ((rc = list_labels_prepare(label, sets.data())) != 0) return rc;
    // The header belongs to the table only and is printed once, before the if condition is tested,
    // so it appears even when no observation qualifies.
    if (!display && list_header(obs)) return 1;
    for (int i = g_parsed.first; i <= g_parsed.last; ++i) {
        if (sys_poll_step()) return 1;
        if (!exp_eval_if(i)) continue;
        if (display ? list_block(i, sets.data()) : list_row(i, sets.data(), obs)) return 1;
    }
    return 0;
}
