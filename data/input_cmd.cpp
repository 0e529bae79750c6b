// input: typing observations line by line, and reading typed values as numbers.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "data/missing.h"
#include "data/data_views.h"
#include "data/dataset.h"
#include "data/sort.h"
#include "data/label_format.h"
#include "data/label_index.h"
#include "data/variables.h"
#include "engine/char_class.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"

namespace {

// The code of "unexpected end of file" when the input lines run out.
constexpr int RC_UNEXPECTED_EOF = 612;
constexpr int RC_NOTHING_TO_INPUT = 104;

const char* const ESAMPLE_NAME = "(e)";

// A typed text without the double quote that marks a quoted token.
const char* unquoted(const char* token) { return token[0] == '"' ? token + 1 : token; }


// Sets variables a .. b to missing (numbers) or the empty text (strings)
// in observations from .. to.
void clear_cells(int a, int b, int from, int to) {
    for (int i = from; i <= to; ++i) {
        for (int v = a; v <= b; ++v) {
            if (var_type_is_string(var_type(v))) dat_put_str(v, i, "");
            else dat_put_num(v, i, MISSING);
        }
    }
}

// Stores one typed line into variables a .. b of observation i, less
// "(e)", as dat_input_header listed them; false when a token could not be
// read (its message is printed).
bool store_line(int a, int b, int i, LabTextIndex* labels, int automatic) {
    const int esample = var_find_exact(ESAMPLE_NAME);
    int k = 0;
    for (int v = a; v <= b; ++v) {
        if (v == esample) continue;
        const char* t = tok_next(TOK_NUMERIC);
        if (var_type_is_string(var_type(v))) {
            dat_put_str(v, i, unquoted(t));
        } else {
            // A text that gives no value, a number past the range of a
            // double included, is refused after its message, and the line
            // is typed again.
            double x = MISSING;
            if (dat_token_to_value(t, &x, labels, k, automatic, 0) != 0) return false;
            dat_put_num(v, i, x);
        }
        ++k;
    }
    return true;
}

}  // namespace

int dat_parse_number(std::string_view text, double* out) {
    // Every byte of the text counts, at any length: a NUL inside is no digit.
    size_t len = text.size();
    while (len > 0 && text[len - 1] == ' ') --len;
    const int rc = tok_parse_double_n(text.data(), len, out);
    // A double at or past the missing code (9e307 to 1.8e308) is no number
    // the data can hold: it reads as past the range, as 1e309 does, never
    // as a value that shows as missing but differs from it.
    if (rc == 0 && is_missing(*out)) *out = MISSING;
    return rc;
}

int dat_token_to_value(const char* token, size_t len, double* out, LabTextIndex* labels, int k,
                       int automatic, int o) {
    const std::string_view whole(token, len);
    if (whole == ".") {
        *out = MISSING;
        return 0;
    }
    const int parsed = dat_parse_number(whole, out);
    // A number past the range of a double reads as missing: it is noted as
    // a text that gives no number, but goes to no value label.
    if (parsed == 0 && *out != MISSING) return 0;
    const std::string_view text = token[0] == '"' ? whole.substr(1) : whole;
    const int v = g_parsed.vars[k];
    double x = MISSING;
    // Only numeric variables name a value label that texts are read with;
    // no label text holds a NUL.
    const char* label = v > 0 && !var_type_is_string(var_type(v)) ? var_value_label(v) : "";
    int32_t value = 0;
    if (parsed != 0 && labels && text.find('\0') == std::string_view::npos &&
        (automatic ? labels->add(label, text.data(), &value) == 0 : labels->find(label, text.data(), &value)))
        x = value;
    if (x == MISSING) {
        OutStyleGuard style(STYLE_INPUT);
        // The text from the file as it was, a NUL or other control byte shown as "?".
        out_printf("'%s' cannot be read as a number", out_inert(text).c_str());
        if (o != 0) out_printf(" for %s[%d]", var_name(v), o);
        out_newline();
        *out = MISSING;
        return parsed == 0 ? 1 : -1;
    }
    *out = x;
    return 0;
}

void dat_input_header(int a, int b) {
    const int esample = var_find_exact(ESAMPLE_NAME);
    syn_varlist_reset();
    for (int v = a; v <= b; ++v) {
        if (v == esample) continue;
        g_parsed.vars[g_parsed.nvars] = v;
        g_parsed.ops[g_parsed.nvars] = VarElemOps{0, v};
        ++g_parsed.nvars;
    }
    list_header(1);
}

int dat_input_obs(int a, int b, int i, LabTextIndex* labels, int automatic) {
    if (i >= g_mem.capacity) {
        int rc = mem_make_room_obs(i - g_mem.capacity + 1);
        if (rc) return rc;
    }
    for (;;) {
        out_styled_printf(STYLE_INPUT, "%3d", i);
        if (prog_next_command(1) != 0) {
            out_newline();
            return g_interp.break_flag ? 1 : RC_UNEXPECTED_EOF;
        }
        const char* t = tok_next(TOK_NUMERIC);
        if (is(t, "end")) return -1;
        tok_unget();
        if (store_line(a, b, i, labels, automatic)) break;
    }
    if (i > g_ds.nobs) g_ds.nobs = i;
    return 0;
}

int cmd_input(int) {
    syn_clear_option();
    const int n0 = g_ds.nobs;
    const int esample = var_find_exact(ESAMPLE_NAME);
    if (esample && esample != g_ds.nvar) dat_move_var(esample, g_ds.nvar);

    g_accept.varlist_kind = 0;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    g_accept.options = ACCEPT_OPTIONAL;
    const int nvar0 = g_ds.nvar;
    int rc = syn_parse_std();
    if (rc) return rc;
    syn_opt_present("clear", 5, 0);
    const int automatic = syn_opt_present("automatic", 1, 0);
    const int label = syn_opt_present("label", 1, 0) || automatic;
    if ((rc = syn_opts_check()) != 0) return rc;

    // New texts go into their sets once, when the lines have been read and
    // before the label formats are widened.
    LabTextIndex index(true);
    LabTextIndex* labels = label ? &index : nullptr;
    int r = 0, built = 0;
    if (g_ds.nvar == nvar0) {
        // Into the existing variables, as new observations.
        const int e = var_find_exact(ESAMPLE_NAME);
        const int count = e ? g_ds.nvar - 1 : g_ds.nvar;
        if (count == 0) return err_report(RC_NOTHING_TO_INPUT);
        // "(e)" is last; the varlist leaves it out wherever it stands.
        dat_input_header(1, g_ds.nvar);
        for (int i = n0 + 1; r == 0; ++i) r = dat_input_obs(1, g_ds.nvar, i, labels, automatic);
        built = index.commit();
        if (g_ds.nobs > n0) {
            g_ds.changed = 1;
            if (e)
                for (int i = n0 + 1; i <= g_ds.nobs; ++i) dat_put_num(e, i, 0);
            dat_sort_key_recheck(n0 + 1, g_ds.nobs);
        }
        if (automatic) var_widen_label_formats(1, g_ds.nvar);
    } else {
        // Into new variables: new observations when they are the only
        // variables of an empty dataset, else the existing observations.
        const int first = nvar0 + 1, last = g_ds.nvar;
        dat_input_header(first, last);
        g_ds.changed = 1;
        if (n0 == 0 && nvar0 == 0) {
            for (int i = 1; r == 0; ++i) r = dat_input_obs(first, last, i, labels, automatic);
            built = index.commit();
            if (g_ds.nobs == 0) {
                g_ds.changed = 0;
            } else {
                dat_set_committed(g_ds.nvar);
                if (automatic) var_widen_label_formats(first, last);
            }
            dat_sort_key_clear();
        } else {
            int i = 1;
            for (; i <= n0; ++i)
                if ((r = dat_input_obs(first, last, i, labels, automatic)) != 0) break;
            built = index.commit();
            if (r) clear_cells(first, last, i, n0);
            dat_set_committed(g_ds.nvar);
            if (automatic) var_widen_label_formats(first, last);
        }
    }
    // A set that could not be built has had its message.
    if (built && (r == 0 || r == -1)) return built;
    return r == 0 || r == -1 ? 0 : err_report(r);
}
