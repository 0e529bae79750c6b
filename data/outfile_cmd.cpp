// outfile: writing the data as text that infile reads back, optionally with a dictionary.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/data_views.h"
#include "data/dataset.h"
#include "data/dta.h"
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

// A line is broken before a value that would take it past this length.
constexpr size_t LINE_LIMIT = 78;
// Shares of a data line in the dictionary's layout: the field width and
// the blanks or quotes around it.
constexpr int SHARE_STRING = 4;
constexpr int SHARE_NUMBER = 2;
constexpr int LABEL_TEXT_SIZE = 81;
// value_text's result for a missing number, and the code of a string value
// that would not read back.
constexpr int VALUE_MISSING = 1;
constexpr int RC_VALUE_NOT_WRITABLE = 459;

struct OutColumn {
    int var;
    HeapObject* set;
    char format[VAR_FORMAT_SIZE];
    int width;             // the number after the % of the plain format, 0 when none
    bool new_line;         // with a dictionary: the variable begins a line
};

struct Options {
    bool label, dictionary, comma, wide, quote;
};

// Appends text right-justified in a field of width (a longer text is not
// cut), enclosed in the quote mark when it is not 0.
void quoted_text(std::string* out, const char* text, int width, char mark) {
    const int n = static_cast<int>(std::strlen(text)) + (mark ? 2 : 0);
    if (n < width) out->append(static_cast<size_t>(width - n), ' ');
    if (mark) out->push_back(mark);
    out->append(text);
    if (mark) out->push_back(mark);
}

// Refuses a string value that infile would not read back as one value:
// one holding a line end or the byte 26 (the reader would begin a new
// line or end the data there), or, to be quoted, both quote marks.
int refuse_value(const OutColumn& c, int i, int quote) {
    out_styled_printf(STYLE_ERROR, "%s[%d] holds %s\n", g_ds.name[c.var - 1], i,
                      quote < 0 ? "a line end or byte 26, which a text file cannot carry"
                                : "both a double quote and an apostrophe, which no quotes enclose");
    return RC_VALUE_NOT_WRITABLE;
}

// The value text of column c at observation i; VALUE_MISSING when it is a
// missing number, 0 for any other value, or a return code after its
// message for a string that would not read back.
int value_text(std::string* out, const OutColumn& c, int i, const Options& o) {
    out->clear();
    bool missing = false;
    if (var_type_is_string(g_ds.type[c.var - 1])) {
        char text[STR_MAX + 1];
        dat_get_str(c.var, i, text);
        const int mark = text_value_quote(text);
        if (mark < 0 || (o.quote && mark == 0)) return refuse_value(c, i, mark);
        quoted_text(out, text, o.quote ? c.width + 2 : c.width, o.quote ? static_cast<char>(mark) : 0);
    } else {
        const double x = dat_get_num(c.var, i);
        missing = x == MISSING;
        char label[LABEL_TEXT_SIZE];
        // A label that a line cannot hold, or that no quotes enclose when
        // quoted, leaves the value as its number.
        int mark = 0;
        if (!missing && c.set && lab_value_text(c.set, label, x, sizeof label) && text_label_fits_line(label) &&
            (!o.quote || (mark = text_value_quote(label)) > 0))
            quoted_text(out, label, c.width, static_cast<char>(mark));
        else
            out->assign(out_format_num(c.format, x));
    }
    if (o.comma) {
        if (missing) out->clear();
        const size_t first = out->find_first_not_of(' ');
        out->erase(0, first == std::string::npos ? out->size() : first);
    } else {
        out->append("  ");
    }
    return missing ? VALUE_MISSING : 0;
}

// With comma a missing number is an empty text, which the reader sees as a
// field only beside a comma. A missing number that is the only text of its
// line (the one variable, or the value after one longer than a line) is
// written in a form that keeps its field in place.
void mark_lone_missing(std::string* line, int texts, bool last_missing, const Options& o) {
    if (o.comma && texts == 1 && last_missing) line->assign(text_missing_field(true));
}

// Writes a line without its trailing blanks and with its line end; a line
// with nothing on it (an observation whose only value is missing, with
// comma) is not written.
void write_line(TextOutput* out, std::string* line) {
    size_t n = line->size();
    while (n > 0 && (*line)[n - 1] == ' ') --n;
    if (n > 0) {
        text_output_put(out, line->data(), n);
        text_output_line_end(out);
    }
    line->clear();
}

// Writes observation i as lines; 0 or the code of a value refused.
int write_obs_lines(TextOutput* out, const std::vector<OutColumn>& cols, int i, const Options& o,
                    std::string* line, std::string* text) {
    int texts = 0;   // the texts on the current line
    bool missing = false;
    for (const OutColumn& c : cols) {
        const int got = value_text(text, c, i, o);
        if (got > VALUE_MISSING) return got;
        const bool this_missing = got == VALUE_MISSING;
        if (o.dictionary ? c.new_line : !line->empty() && line->size() + text->size() > LINE_LIMIT) {
            mark_lone_missing(line, texts, missing, o);
            write_line(out, line);
            texts = 0;
        }
        if (o.comma && texts > 0) line->push_back(',');
        line->append(*text);
        ++texts;
        missing = this_missing;
    }
    mark_lone_missing(line, texts, missing, o);
    write_line(out, line);
    return 0;
}

// Writes observation i as one line; 0 or the code of a value refused.
int write_obs_wide(TextOutput* out, const std::vector<OutColumn>& cols, int i, const Options& o,
                   std::string* text) {
    for (size_t k = 0; k < cols.size(); ++k) {
        const int got = value_text(text, cols[k], i, o);
        if (got > VALUE_MISSING) return got;
        const bool missing = got == VALUE_MISSING;
        if (cols.size() == 1) mark_lone_missing(text, 1, missing, o);
        if (o.comma && k > 0) text_output_put(out, ",", 1);
        text_output_put(out, text->data(), text->size());
    }
    text_output_line_end(out);
    return 0;
}

void pad(std::string* line, const char* text, size_t width) {
    line->append(text);
    if (std::strlen(text) < width) line->append(width - std::strlen(text), ' ');
}

// A variable label quoted so that the dictionary's reader takes it back:
// in compound quotes when they close exactly at its end, else (a label
// read from a file may hold an unmatched "' or end in a back quote) in
// plain double quotes, which end at the first double quote, so any double
// quote in it becomes an apostrophe.
std::string dictionary_label(const char* label) {
    const std::string compound = std::string("`\"") + label + "\"'";
    // A blank after the closing pair tells a string closed at its end from
    // one still open there.
    const std::string probe = compound + " ";
    if (tok_skip_quoted(probe.c_str()) == probe.c_str() + compound.size()) return compound;
    std::string plain = std::string("\"") + label + "\"";
    std::replace(plain.begin() + 1, plain.end() - 1, '"', '\'');
    return plain;
}

// The dictionary, and the flags of the variables that begin a data line.
void write_dictionary(TextOutput* out, std::vector<OutColumn>* cols) {
    std::string line = "dictionary {";
    write_line(out, &line);
    int total = 0;
    for (size_t k = 0; k < cols->size(); ++k) {
        OutColumn& c = (*cols)[k];
        const int v = c.var;
        const int share = c.width + (var_type_is_string(g_ds.type[v - 1]) ? SHARE_STRING : SHARE_NUMBER);
        total += share;
        if (k > 0 && total > static_cast<int>(LINE_LIMIT)) {
            line = "_newline";
            write_line(out, &line);
            c.new_line = true;
            total = share;
        }
        line.assign(8, ' ');
        pad(&line, var_type_name(g_ds.type[v - 1]), 7);
        pad(&line, g_ds.name[v - 1], 8);
        if (g_ds.vlabel[v - 1][0]) {
            line.push_back(':');
            pad(&line, g_ds.vlabel[v - 1], 10);
        } else {
            line.append(10, ' ');
        }
        char label[DATA_LABEL_SIZE];
        if (var_label_get(v, label)[0]) line.append(dictionary_label(text_label_for_line(label)));
        write_line(out, &line);
    }
    line = "}";
    write_line(out, &line);
}

// The field width of a plain format: the number after its "%".
int format_width(const char* plain) {
    const char* p = plain + 1;
    if (*p == '-' || *p == '~') ++p;
    return std::atoi(p);
}

}  // namespace

int cmd_outfile(int) {
    g_accept.using_ = ACCEPT_REQUIRED;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    Options o{};
    o.label = syn_opt_present("label", 1, 1) != 0;
    o.dictionary = syn_opt_present("dictionary", 1, 0) != 0;
    o.quote = true;
    if (!o.dictionary) {
        o.comma = syn_opt_present("comma", 1, 0) != 0;
        o.wide = syn_opt_present("wide", 1, 0) != 0;
        o.quote = syn_opt_present("quote", 1, 1) != 0;
    }
    const int replace = syn_opt_present("replace", 7, 0);
    if (int rc = syn_opts_check()) return rc;
    std::vector<HeapObject*> sets(static_cast<size_t>(g_parsed.nvars) + 1, nullptr);
    if (int rc = list_labels_prepare(o.label, sets.data())) return rc;
    std::vector<OutColumn> cols(static_cast<size_t>(g_parsed.nvars));
    for (int k = 0; k < g_parsed.nvars; ++k) {
        OutColumn& c = cols[static_cast<size_t>(k)];
        c.var = g_parsed.vars[k];
        c.set = sets[static_cast<size_t>(k)];
        var_format_plain(c.format, g_ds.format[c.var - 1], 0);
        c.width = format_width(c.format);
        c.new_line = false;
    }

    char name[PATH_BUF];
    tok_copy_bounded(name, g_parsed.using_name, PATH_BUF);
    if (int rc = file_add_ext(name, o.dictionary ? "dct" : "raw", PATH_BUF)) return rc;
    TextOutput out;
    if (int rc = text_output_open(&out, name, replace)) return rc;
    if (o.dictionary) write_dictionary(&out, &cols);
    std::string line, text;
    for (int i = g_parsed.first; i <= g_parsed.last && !out.failed; ++i) {
        if (sys_poll_step()) return text_output_abandon(&out, 1);
        if (!exp_eval_if(i)) continue;
        const int rc =
            o.wide ? write_obs_wide(&out, cols, i, o, &text) : write_obs_lines(&out, cols, i, o, &line, &text);
        if (rc) return text_output_abandon(&out, rc);
    }
    return text_output_finish(&out);
}
