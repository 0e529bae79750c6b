// outsheet: writing the data as a tab- or comma-separated file.
#include <cstring>
#include <vector>

#include "data/data_views.h"
#include "data/dataset.h"
#include "data/expr.h"
#include "data/text_output.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"

namespace {

// A value label's text as outsheet writes it.
constexpr int LABEL_TEXT_SIZE = 81;

// One of these is built per listed variable before the output file is opened, so the row loop
// needs no further lookups. var counts from 1, hence the c.var - 1 wherever g_ds is indexed; a
// null set means the values are written as numbers.
struct SheetColumn {
    int var;
    HeapObject* set;
    char format[VAR_FORMAT_SIZE];
};

// The text, or with quote the text in double quotes with each quote of its
// own doubled, the comma form that insheet and other readers take back.
void put_quoted(TextOutput* out, const char* text, bool quote) {
    if (!quote) {
        text_output_put(out, text);
        return;
    }
    text_output_put(out, "\"", 1);
    // Each pass writes up to and including the next quote, then one quote more: a"b goes out as
    // a"" in the first pass, and the tail b follows after the loop.
    for (const char* q = std::strchr(text, '"'); q; q = std::strchr(text, '"')) {
        text_output_put(out, text, static_cast<size_t>(q - text + 1));
        text_output_put(out, "\"", 1);
        text = q + 1;
    }
    text_output_put(out, text);
    text_output_put(out, "\"", 1);
}

// Moves the caller's pointer and leaves the characters alone; text of nothing but blanks ends at
// its NUL, as an empty string.
void skip_blanks(const char** text) {
    while (**text == ' ') ++*text;
}

// The value of column c at observation i; alone: c is the line's only column.
void put_value(TextOutput* out, const SheetColumn& c, int i, bool quote, bool alone) {
    if (var_type_is_string(g_ds.type[c.var - 1])) {
        char text[STR_MAX + 1];
        const char* s = dat_get_str(c.var, i, text);
        // Leading blanks go when the text stands unquoted.
        if (!quote) skip_blanks(&s);
        put_quoted(out, s, quote);
        return;
    }
    const double x = dat_get_num(c.var, i);
    // Tested before the label lookup, so a value equal to MISSING never appears as label text.
    if (x == MISSING) {
        text_output_put(out, text_missing_field(alone));
        return;
    }
    char label[LABEL_TEXT_SIZE];
    // If there is no set, no text for x, or a text that does not fit the line, control falls
    // through to the formatted number.
    if (c.set && lab_value_text(c.set, label, x, sizeof label) && text_label_fits_line(label)) {
        const char* s = label;
        if (!quote) skip_blanks(&s);
        put_quoted(out, s, quote);
        return;
    }
    // Numbers go out without quotes even when quote is set.
    const char* s = out_format_num(c.format, x);
    skip_blanks(&s);
    text_output_put(out, s);
}

}  // namespace

int cmd_outsheet(int) {
    g_accept.using_ = ACCEPT_REQUIRED;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    const int label = syn_opt_present("label", 1, 1);
    const int comma = syn_opt_present("comma", 1, 0);
    const int names = syn_opt_present("names", 1, 1);
    const bool quote = syn_opt_present("quote", 1, 1) != 0;
    const int replace = syn_opt_present("replace", 7, 0);
    if (int rc = syn_opts_check()) return rc;
    // One slot more than there are variables, so data() points at a real element even when nvars
    // is 0; the loop below reads only the first nvars.
    std::vector<HeapObject*> sets(static_cast<size_t>(g_parsed.nvars) + 1, nullptr);
    if (int rc = list_labels_prepare(label, sets.data())) return rc;
    std::vector<SheetColumn> cols(static_cast<size_t>(g_parsed.nvars));
    for (int k = 0; k < g_parsed.nvars; ++k) {
        SheetColumn& c = cols[static_cast<size_t>(k)];
        c.var = g_parsed.vars[k];
        c.set = sets[static_cast<size_t>(k)];
        var_format_plain(c.format, g_ds.format[c.var - 1], 0);
    }

    char name[PATH_BUF];
    tok_copy_bounded(name, g_parsed.using_name, PATH_BUF);
    if (int rc = file_add_ext(name, "out", PATH_BUF)) return rc;
    TextOutput out;
    // Opened only after the syntax, options and labels have passed, so an error in those returns
    // before any output is begun.
    if (int rc = text_output_open(&out, name, replace)) return rc;
    const char sep = comma ? ',' : '\t';
    if (names) {
        for (size_t k = 0; k < cols.size(); ++k) {
            // The separator precedes every column but the first: three columns get two separators
            // and none trails.
            if (k > 0) text_output_put(&out, &sep, 1);
            text_output_put(&out, g_ds.name[cols[k].var - 1]);
        }
        text_output_line_end(&out);
    }
    for (int i = g_parsed.first; i <= g_parsed.last; ++i) {
        if (sys_poll_step()) return text_output_abandon(&out, 1);
        // An observation the condition excludes leaves no line at all, not an empty one.
        if (!exp_eval_if(i)) continue;
        for (size_t k = 0; k < cols.size(); ++k) {
            if (k > 0) text_output_put(&out, &sep, 1);
            put_value(&out, cols[k], i, quote, cols.size() == 1);
        }
        text_output_line_end(&out);
        // A failed write ends the loop early, but text_output_finish still runs and supplies the
        // return code.
        if (out.failed) break;
    }
    return text_output_finish(&out);
}
