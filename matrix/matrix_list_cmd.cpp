// matrix list, matrix dir and the row and column name subcommands.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/variables.h"
#include "data/display_format.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "matrix/mat_family.h"
#include "matrix/mat_name_parse.h"
#include "matrix/mat_ops.h"
#include "matrix/matrix_cmd_internal.h"

namespace {

// A listing fits 78 columns.
constexpr int LIST_WIDTH = 78;
// Buffers for a title are one longer, for the terminating null.
constexpr int TITLE_MAX = 511;
constexpr int FORMAT_MAX = 11;
// Format modes of var_parse_format: numeric formats only.
constexpr int FORMAT_NUMERIC = 1;

int syntax() { return err_report(ERR_SYNTAX); }

// Strips blanks only, not tabs. Text that is empty or all blanks gives an empty string; past that
// test find_last_not_of is sure to find a character.
std::string trimmed(const char* text) {
    std::string s = text;
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

struct StripeWidths {
    int eq = 0, ts = 0, name = 0, full = 0;
    bool any_eq = false, any_ts = false;
};

// Takes the longest of each part over the whole stripe, so every block of a listing shares one
// layout. full is measured on the text of mat_full_name, not added up from the parts, because the
// longest parts may sit in different names. An empty stripe gives zeros.
StripeWidths widths_of(const MatStripe& s) {
    StripeWidths w;
    for (const MatName& n : s) {
        const int e = static_cast<int>(std::strlen(n.eq)), t = static_cast<int>(std::strlen(n.ts));
        w.eq = std::max(w.eq, e);
        w.ts = std::max(w.ts, t);
        w.name = std::max(w.name, static_cast<int>(std::strlen(n.name)));
        w.full = std::max(w.full, static_cast<int>(mat_full_name(n).size()));
        w.any_eq = w.any_eq || e > 0;
        w.any_ts = w.any_ts || t > 0;
    }
    return w;
}

// The defaults hold when no option is given. half has an effect only on a symmetric matrix.
struct ListOptions {
    std::string title, format = "%10.0g";
    bool header = true, names = true, blank = true, half = true;
};

int read_list_options(ListOptions* o) {
    syn_accept_options_only();
    if (int rc = syn_parse_std()) return rc;
    char buf[TITLE_MAX + 1];
    o->title = syn_opt_string("title", 1, buf, sizeof buf);
    char fmt[TOKEN_SIZE];
    // An empty text leaves the default format in place.
    if (*syn_opt_string("format", 1, fmt, sizeof fmt)) {
        DisplayFormat parsed;
        // The length is tested first, so an overlong format is refused without being parsed.
        if (std::strlen(fmt) > FORMAT_MAX || var_parse_format(fmt, FORMAT_NUMERIC, &parsed) != 0)
            return err_report(ERR_FORMAT);
        o->format = fmt;
    }
    o->header = syn_opt_present("header", 1, 1) == 1;
    o->names = syn_opt_present("names", 1, 1) == 1;
    o->blank = syn_opt_present("blank", 1, 1) == 1;
    o->half = syn_opt_present("half", 2, 1) == 1;
    return syn_opts_check();
}

// Two blanks and the text right-aligned in width.
int cell(const std::string& text, int width) {
    // Text wider than width still gets its two blanks: the max keeps the padding from going
    // negative, and the rest of the line moves right.
    out_spaces(2 + std::max(0, width - static_cast<int>(text.size())));
    return out_text(text.c_str());
}

// Lists a matrix that must already exist; cmd_matrix_list tests for it or builds it before the
// call. internal is a type letter followed by the name, hence internal + 1 for mat_find. Returns 1
// when output is interrupted, else 0.
int list_matrix(const char* internal, const std::string& label, const ListOptions& o) {
    MatHandle h;
    mat_select(internal);
    mat_find(internal + 1, &h);
    const int rows = h.rows, cols = h.cols;
    std::vector<double> v(static_cast<size_t>(rows) * cols);
    mat_read_all(&h, v.data());
    const bool sym = mat_is_symmetric(internal);
    MatStripe rn = mat_read_stripe(internal, 1, rows), cn = mat_read_stripe(internal, 2, cols);
    // Without names the widths stay 0, so no room is set aside for row labels and cells are as
    // wide as the widest number.
    StripeWidths rw = o.names ? widths_of(rn) : StripeWidths{};
    StripeWidths cw = o.names ? widths_of(cn) : StripeWidths{};
    std::vector<std::string> text(v.size());
    int c = 0;
    // All cells are formatted before anything is printed, because one width c serves every column
    // and depends on the longest text.
    for (size_t k = 0; k < v.size(); ++k) {
        text[k] = trimmed(out_format_num(o.format.c_str(), v[k]));
        c = std::max(c, static_cast<int>(text[k].size()));
    }
    // The operator row prints a dot after each ts, which takes the extra place.
    c = std::max({c, cw.eq + 1, cw.name, cw.ts + 1});
    const int rlw = rw.full;
    // Each cell takes c + 2 places. With row labels of 5 and c = 10, (78 - 5) / 12 gives 6 columns
    // and a line of 77. Labels near or over 78 would give 0 or less, and the block loop would then
    // never advance, so at least one column is printed.
    const int per_block = std::max(1, (LIST_WIDTH - rlw) / (c + 2));
    OutStyleGuard style(STYLE_TEXT);
    if (o.blank) out_newline();
    if (o.header) {
        if (sym) out_text("symmetric ");
        out_printf("%s[%d,%d]", label.c_str(), rows, cols);
        if (!o.title.empty()) out_printf(":  %s", o.title.c_str());
        out_newline();
    }
    int brk = 0;
    // Columns s to e - 1 form one block. brk ends both loops as soon as a line reports an
    // interruption.
    for (int s = 0; s < cols && !brk; s += per_block) {
        const int e = std::min(s + per_block, cols);
        // The rows of the block before left the style at STYLE_RESULT.
        g_out.style = STYLE_TEXT;
        // Blocks are set apart by an empty line, except for a single row without names, whose
        // pieces follow one another directly.
        if (s > 0 && (rows > 1 || o.names)) out_newline();
        if (o.names) {
            if (cw.any_eq) {
                out_spaces(rlw + 1);
                for (int j = s; j < e; ++j) cell(cn[j].eq, c);
                out_newline();
            }
            if (cw.any_ts) {
                out_spaces(rlw);
                // A column without an operator still prints an empty cell, which keeps the later
                // ones in line.
                for (int j = s; j < e; ++j) cell(cn[j].ts[0] ? std::string(cn[j].ts) + "." : "", c);
                out_newline();
            }
            if (cw.name > 0) {
                out_spaces(rlw);
                for (int j = s; j < e; ++j) cell(cn[j].name, c);
                out_newline();
            }
        }
        // In the lower triangle, rows above s have nothing in this block. For an 8 by 8 symmetric
        // matrix at 6 columns a block, the second block has s = 6: row 6 shows column 6, row 7
        // shows columns 6 and 7.
        for (int i = (o.half && sym) ? s : 0; i < rows && !brk; ++i) {
            g_out.style = STYLE_TEXT;
            if (o.names && rlw > 0) {
                const std::string l = mat_full_name(rn[i]);
                out_spaces(rlw - static_cast<int>(l.size()));
                out_text(l.c_str());
            }
            g_out.style = STYLE_RESULT;
            const int end = (o.half && sym) ? std::min(e, i + 1) : e;
            for (int j = s; j < end; ++j) cell(text[static_cast<size_t>(i) * cols + j], c);
            brk = out_newline();
        }
    }
    return brk ? 1 : 0;
}

}  // namespace

int cmd_matrix_list() {
    ResultName n;
    if (int rc = mat_parse_result_name(&n, 0)) return rc;
    ListOptions o;
    if (int rc = read_list_options(&o)) return rc;
    // The label is taken from the name asked for, since the branch below lists a work matrix whose
    // own name should not appear.
    const std::string label = mat_shown_name(n.internal);
    if (!mat_exists(n.internal)) {
        const char* base = n.internal + 1;
        // b and V of the e class may be absent as stored matrices; they are then built in a work
        // matrix and listed from there.
        if (n.internal[0] == 'e' && (std::strcmp(base, "b") == 0 || std::strcmp(base, "V") == 0)) {
            char work[MAT_INTERNAL_BUF];
            mat_internal_name(work, MAT_WORK1, 'm');
            if (int rc = mat_get_result(base[0] == 'b' ? "_b" : "VCE", nullptr)) return rc;
            int rc = list_matrix(work, label, o);
            // Dropped before rc is returned, so an interrupted listing leaves no work matrix
            // behind.
            mat_drop_internal(work);
            return rc;
        }
        return err_name(5, n.shown.c_str());
    }
    return list_matrix(n.internal, label, o);
}

int cmd_matrix_dir() {
    if (*tok_next(TOK_STD)) return syntax();
    char name[9];
    int brk = 0;
    // A null object starts the walk, and each call fills name for the object it returns. An
    // interrupted line ends it with code 1.
    for (HeapObject* o = mem_obj_next(nullptr, name, OBJ_MATRIX, nullptr); o && !brk;
         o = mem_obj_next(o, name, OBJ_MATRIX, nullptr)) {
        MatHandle h;
        mat_handle_of(o, &h);
        brk = out_printf("    %9s[%d,%d]\n", name, h.rows, h.cols);
    }
    return brk ? 1 : 0;
}

// Sets row or column names, or their equations, from the words after the equals sign. With fewer
// words than names the last word serves for the rest: a b on four columns gives a, b, b, b.
int cmd_matrix_names(bool equations, bool columns) {
    std::string name = tok_next(TOK_STD);
    if (name.empty()) return syntax();
    if (var_check_name(name.c_str(), 1)) return 198;
    char internal[MAT_INTERNAL_BUF];
    mat_internal_name(internal, name.c_str(), 'm');
    MatHandle h;
    if (int rc = mat_fetch(internal, &h)) return rc;
    if (*tok_next(TOK_STD) != '=') return syntax();
    const int n = columns ? h.cols : h.rows;
    MatStripe names = mat_read_stripe(internal, columns ? 2 : 1, n);
    // Words are separated by blanks only.
    std::vector<std::string> words;
    for (const char* p = g_tok.cursor; *p;) {
        while (*p == ' ') ++p;
        const char* q = p;
        while (*q && *q != ' ') ++q;
        // After trailing blanks q equals p, and no empty word is stored.
        if (q > p) words.emplace_back(p, q);
        p = q;
    }
    // The words were read without tok_next, so the cursor is moved to the end by hand.
    g_tok.cursor = "";
    if (words.empty()) return syntax();
    if (static_cast<int>(words.size()) > n) return err_report(ERR_CONFORMABILITY);
    // Declared outside the loop so that the last word's parts stay in force once the words run
    // out.
    MatName given;
    for (int i = 0; i < n; ++i) {
        if (i < static_cast<int>(words.size())) {
            std::string w = words[i];
            // The colon makes a bare word an equation with no name part, so the existing names are
            // kept.
            if (equations && w.find(':') == std::string::npos) w += ":";
            // Changes so far are only in the local copy, so a bad word leaves the matrix as it
            // was.
            if (int rc = mat_split_name(w.c_str(), &given, false)) return rc;
        }
        const bool has_eq = given.eq[0] != '\0';
        // An underscore clears the equation; a word without an equation part leaves the old one.
        if (has_eq) tok_copy_bounded(names[i].eq, std::strcmp(given.eq, "_") == 0 ? "" : given.eq, sizeof names[i].eq);
        // Name and operator are replaced together: a new name without an operator also removes the
        // old operator.
        if (given.name[0] || given.ts[0]) {
            tok_copy_bounded(names[i].name, given.name, sizeof names[i].name);
            tok_copy_bounded(names[i].ts, given.ts, sizeof names[i].ts);
        }
    }
    return mat_write_stripe(internal, columns ? 2 : 1, names);
}
