// The save, use and describe using commands
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/data_views.h"
#include "data/dta.h"
#include "data/dta_decode.h"
#include "data/expr.h"
#include "data/variables.h"
#include "engine/char_class.h"
#include "engine/file_layer.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"

namespace {

// The longest file name that S_FN may hold for save typed without one.
constexpr int SFN_MAX = PATH_BUF - 1;
// describe using: texts of 33 characters or more are broken into pieces
// of at most 31 characters, later pieces indented by 48 blanks.
constexpr int BREAK_AT = 33;
constexpr int PIECE_WIDTH = 31;
constexpr int PIECE_INDENT = 48;
constexpr int RULE_WIDTH = 79;

// Where the command's arguments start: at a word handed back unread, else
// at the cursor.
const char* args_start() { return g_tok.pushed_back ? g_tok.token_start : g_tok.cursor; }

// ---------------------------------------------------------------- describe using

// Prints a text whole, or broken at blanks into pieces when it is long.
int print_broken(const char* text) {
    if (static_cast<int>(std::strlen(text)) < BREAK_AT) return out_styled(STYLE_RESULT, text);
    TextPiece piece{text, 0};
    bool first = true;
    while (out_text_piece_next(&piece, PIECE_WIDTH) > 0) {
        if (!first) {
            out_newline();
            out_spaces(PIECE_INDENT);
        }
        first = false;
        std::string s(piece.start, static_cast<size_t>(piece.len));
        out_styled(STYLE_RESULT, s.c_str());
    }
    return g_interp.break_flag;
}

int rule() {
    out_styled(STYLE_TEXT, std::string(RULE_WIDTH, '-').c_str());
    return out_newline();
}

int describe_variables(const DtaDescriptors& d, int n) {
    if (rule()) return 1;
    for (int v = 1; v <= n; ++v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%4d. ", v);
        out_styled(STYLE_TEXT, buf);
        std::snprintf(buf, sizeof buf, "%-9s", d.name_of(v));
        out_styled(STYLE_RESULT, buf);
        std::snprintf(buf, sizeof buf, " %-6s %-11s %-9s", var_type_name(d.type[static_cast<size_t>(v - 1)]),
                      d.format_of(v), d.vlabel_of(v));
        out_styled(STYLE_TEXT, buf);
        out_spaces(2);
        print_broken(d.label_of(v));
        if (out_newline()) return 1;
    }
    return rule();
}

int describe_file(DtaDecoder* dec, const char* name, bool brief, bool detail, bool date) {
    const DtaHeader& h = dec->header;
    res_update_r_scalar("N", h.nobs);
    res_update_r_scalar("k", h.nvar);
    g_result[1] = h.nobs;
    g_result[2] = h.nvar;
    out_newline();
    out_styled(STYLE_TEXT, "Contains ");
    out_styled(STYLE_TEXT, "data");
    out_spaces(33);
    print_broken(h.label);
    out_newline();
    desc_header_line("  obs:", h.nobs, 0, 0, date ? tok_skip_blanks(h.stamp) : nullptr);
    desc_header_line(" vars:", h.nvar, 0, 0, nullptr);
    if (h.nvar > DTA_MAX_VARS_DESCRIBE) return err_report(ERR_LIMIT);
    if (int rc = dta_decode_descriptors(dec)) return file_error(rc, name);
    const DtaDescriptors& d = dec->desc;
    res_update_r_scalar("width", d.width);
    g_result[3] = d.width;
    if (detail) desc_header_line("width:", d.width, 0, 0, nullptr);
    desc_header_line(" size:", static_cast<long long>(h.nobs) * (d.width + 4), 0, 0, nullptr);
    if (!brief && describe_variables(d, h.nvar)) return 1;
    out_styled(STYLE_TEXT, "Sorted by:  ");
    for (int v : d.sort_key) {
        out_styled(STYLE_RESULT, d.name_of(v));
        out_spaces(2);
    }
    out_newline();
    return g_interp.break_flag ? 1 : 0;
}

// ---------------------------------------------------------------- use

// The argument text of the running use command, parsed again once the
// file's variables are known (expressions point into it).
char s_args[CMD_BUF_SIZE + 8];
// Whether the line has if or in, to be parsed against the file.
bool s_ifin = false;

// Reads the clear, replace and label options; 0 or the check's code.
int use_options(int* clear, int* label) {
    *clear = syn_opt_present("clear", 5, 0);
    if (syn_opt_present("replace", 7, 0)) *clear = 1;
    *label = syn_opt_present("label", 5, 1);
    return syn_opts_check();
}

// The parse shared by the forms of use: no varlist, if found but not yet
// compiled, an in-range that may pass the observations in memory, using.
int use_parse(const char* text) {
    tok_set_input(text);
    g_accept.varlist = ACCEPT_NOT;
    g_accept.using_ = ACCEPT_REQUIRED;
    g_accept.ifcond = ACCEPT_IF_EXTENT;
    g_accept.in = ACCEPT_IN_OPEN;
    g_accept.options = ACCEPT_OPTIONAL;
    return syn_parse_std();
}

// The varlist of use varlist ... using, resolved against the file's
// variables while they stand in the variable table.
int use_select(std::vector<int>* vars) {
    tok_set_input(s_args);
    syn_accept_defaults();
    g_accept.varlist = ACCEPT_OPTIONAL;
    g_accept.ifcond = ACCEPT_IF_EXTENT;
    g_accept.in = ACCEPT_IN_OPEN;
    g_accept.using_ = ACCEPT_REQUIRED;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    if (g_parsed.varlist_given)
        for (int k = 0; k < g_parsed.nvars; ++k) vars->push_back(g_parsed.vars[k]);
    return 0;
}

// The condition at a record of the file: _n and _N count in the file.
bool use_keep(int obs, int number) {
    g_exp_range.file_number = number;
    return exp_eval_if(obs);
}

// Parses the line again now that the loaded variables are defined: the
// in-range is checked against the file's observations and the condition is
// compiled against the new variables. A condition that looks at other
// observations through a subscript is refused: the file is read once, an
// observation at a time.
int use_filter(int nobs, DtaFilter* filter, bool with_varlist) {
    tok_set_input(s_args);
    syn_accept_defaults();
    g_accept.varlist = with_varlist ? ACCEPT_OPTIONAL : ACCEPT_NOT;
    g_accept.using_ = ACCEPT_REQUIRED;
    g_accept.options = ACCEPT_OPTIONAL;
    g_accept.by = ACCEPT_NOT;
    g_ds.nobs = nobs;
    dat_set_committed(g_ds.nvar);
    int rc = syn_parse_std();
    g_ds.nobs = 0;
    if (rc) return rc;
    filter->first = g_parsed.first;
    filter->last = g_parsed.last;
    if (!g_parsed.if_given) return 0;
    if (g_exp_if.other_obs) {
        out_styled(STYLE_ERROR, "subscripts not allowed with use if: the file is read one observation at a time\n");
        return 101;
    }
    g_exp_range.file_number = 1;
    g_exp_range.file_count = nobs;
    filter->keep = use_keep;
    return 0;
}

int use_filter_whole(int nobs, DtaFilter* filter) {
    if (!s_ifin) return 0;
    return use_filter(nobs, filter, false);
}

int use_filter_subset(int nobs, DtaFilter* filter) { return use_filter(nobs, filter, true); }

// _n and _N count in memory again after the read, whatever its outcome.
struct FileNumbering {
    ~FileNumbering() {
        g_exp_range.file_number = 0;
        g_exp_range.file_count = 0;
    }
};

int use_whole(const char* text) {
    if (int rc = use_parse(text)) return rc;
    int clear = 0, label = 1;
    if (int rc = use_options(&clear, &label)) return rc;
    s_ifin = g_parsed.if_given || g_parsed.in_given;
    const std::string file = g_parsed.using_name;
    DtaReadHooks hooks;
    hooks.filter = use_filter_whole;
    FileNumbering numbering;
    return dta_read(file.c_str(), clear, label, &hooks);
}

int use_varlist(const char* text) {
    // The varlist is parsed by the reader against the file's variables;
    // here the rest of the line is read for the file name and options.
    tok_set_input(text);
    for (;;) {
        const char* t = tok_next(TOK_STD);
        if (!*t || is(t, "using") || is(t, "if") || is(t, "in") || is(t, ",")) {
            tok_unget();
            break;
        }
    }
    const char* rest = g_tok.token_start;
    if (int rc = use_parse(rest)) return rc;
    int clear = 0, label = 1;
    if (int rc = use_options(&clear, &label)) return rc;
    if (g_ds.changed && !clear) return err_report(ERR_DATA_IN_MEMORY);
    const std::string file = g_parsed.using_name;
    DtaReadHooks hooks;
    hooks.select = use_select;
    hooks.filter = use_filter_subset;
    FileNumbering numbering;
    return dta_read_subset(file.c_str(), label, &hooks);
}

}  // namespace

const char* var_type_name(StorageType t) {
    static char buffer[8];
    switch (t) {
    case ST_BYTE: return "byte";
    case ST_INT: return "int";
    case ST_LONG: return "long";
    case ST_FLOAT: return "float";
    case ST_DOUBLE: return "double";
    default:
        std::snprintf(buffer, sizeof buffer, "str%d", var_type_is_string(t) ? var_type_str_len(t) : 0);
        return buffer;
    }
}

int cmd_save(int) {
    // Nothing is written: the code stops a do-file that would go on as if
    // the file held the data.
    if (g_ds.nobs == 0) {
        err_report(ERR_NO_OBS_NOTE);
        return 2000;
    }
    if (g_ds.nvar == 0) return err_report(ERR_NO_VARIABLES);
    char name[USING_NAME_SIZE] = "";
    const char* start = args_start();
    const char* sfn = mac_value_ptr("S_FN");
    tok_set_input(start);
    const bool comma = is(tok_next(TOK_STD), ",");
    tok_set_input(start);
    const size_t sfn_len = sfn ? std::strlen(sfn) : 0;
    // The dataset's own file name already carries any prefix directory.
    const bool own_name = comma && sfn_len >= 1 && sfn_len <= SFN_MAX;
    if (own_name) {
        tok_copy_bounded(name, sfn, sizeof name);
    } else if (int rc = tok_filename(name)) {
        return err_report(rc);
    }
    g_accept.varlist = ACCEPT_NOT;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    g_accept.using_ = ACCEPT_NOT;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    const int replace = syn_opt_present("replace", 7, 0);
    const int label = syn_opt_present("label", 5, 1);
    const int old = syn_opt_present("old", 3, 0);
    const int all = syn_opt_present("all", 3, 0);
    if (int rc = syn_opts_check()) return rc;
    return dta_write(name, replace, label, old, all, own_name);
}

int cmd_use(int) {
    const char* args = tok_skip_blanks(args_start());
    tok_set_input(args);
    const char* first = tok_next(TOK_STD);
    bool whole = is(first, "using") || is(first, "if") || is(first, "in");
    std::string text = args;
    if (!whole) {
        bool using_later = false;
        for (const char* t = tok_next(TOK_STD); *t; t = tok_next(TOK_STD))
            if (is(t, "using")) using_later = true;
        // Without a later using, the first word is the file name.
        if (!using_later) {
            whole = true;
            text = "using " + text;
        }
    }
    tok_copy_bounded(s_args, text.c_str(), sizeof s_args);
    const int rc = whole ? use_whole(s_args) : use_varlist(s_args);
    dat_set_committed(g_ds.nvar);
    return rc;
}

int dta_describe_using() {
    g_accept.varlist = ACCEPT_NOT;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    g_accept.using_ = ACCEPT_REQUIRED;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    const bool brief = syn_opt_present("short", 1, 0);
    const bool detail = syn_opt_present("detail", 1, 0);
    const bool date = syn_opt_present("date", 2, 1);
    if (int rc = syn_opts_check()) return rc;
    char name[PATH_BUF];
    if (int rc = dta_file_name(g_parsed.using_name, name)) return rc;
    const int fd = file_open(name, 0);
    if (fd < 0) return -fd;
    DtaDecoder d;
    if (int rc = dta_decode_file_header(fd, name, &d)) return rc;
    const int rc = describe_file(&d, name, brief, detail, date);
    file_close(fd);
    return rc;
}
