// mark, markout and marksample: the marker variable of a program's sample.
#include <cmath>
#include <cstring>
#include <string>

#include "data/changed.h"
#include "data/dataset.h"
#include "data/expr.h"
#include "data/sort.h"
#include "data/ts_materialize.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/small_cmds.h"
#include "engine/tempfiles.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"

namespace {

// A local macro name has at most 7 characters of its own.
constexpr size_t LOCAL_NAME_MAX = 7;

// Error-style text, then the code.
int fail_text(const std::string& text, int code) {
    out_styled(STYLE_ERROR, text.c_str());
    return code;
}

// The marker of observation i (inside the in-range) from the if-condition
// and the weight: 0 or 1, or minus a return code for a bad weight.
int mark_value(int i, bool zeroweight) {
    if (!exp_eval_if(i)) return 0;
    if (!g_parsed.weight_given) return 1;
    double w = exp_eval_num(&g_exp_eq, i);
    if (g_parsed.wkind != WGT_IWEIGHT && w < 0) return -err_report(ERR_NEGATIVE_WEIGHTS);
    if (g_parsed.wkind == WGT_FWEIGHT && w != std::floor(w)) return -err_report(ERR_NONINT_FWEIGHTS);
    if (is_missing(w)) return 0;
    return zeroweight || w != 0 ? 1 : 0;
}

// True when variable v is missing in observation i: the system missing
// value for a number; for a string, empty with strok and always without.
bool cell_missing(int v, int i, bool strok) {
    if (!var_type_is_string(g_ds.type[v - 1])) return dat_get_num(v, i) == MISSING;
    if (!strok) return true;
    char text[STR_MAX + 1];
    return dat_get_str(v, i, text)[0] == '\0';
}

// A local macro's text, empty when undefined.
std::string local_text(const char* name) {
    const char* p = mac_value_ptr(name);
    return p ? p : "";
}

// True when the text begins with the word (followed by a blank or nothing).
bool begins_with_word(const std::string& text, const char* word) {
    size_t n = std::strlen(word);
    return text.compare(0, n, word) == 0 && (text.size() == n || text[n] == ' ');
}

// Runs a handler over a line of its own: the accept settings back at their
// defaults, the tokenizer pointed at the line and restored afterwards.
int run_on_line(int (*handler)(int), const std::string& line) {
    Tokenizer saved = g_tok;
    syn_accept_defaults();
    tok_set_input(line.c_str());
    int rc = handler(0);
    g_tok = saved;
    return rc;
}

// The mark line of marksample: the temporary name with the caller's
// weight, if and in.
std::string mark_line(const std::string& tmp, bool zeroweight) {
    std::string line = tmp;
    std::string weight = local_text("_weight");
    if (!weight.empty()) {
        std::string exp = local_text("_exp");
        line += " [" + weight;
        if (tok_skip_blanks(exp.c_str())[0] != '=') line += "=";
        line += exp + "]";
    }
    std::string ifc = local_text("_if");
    if (!ifc.empty()) line += begins_with_word(ifc, "if") ? " " + ifc : " if " + ifc;
    std::string in = local_text("_in");
    if (!in.empty()) line += begins_with_word(in, "in") ? " " + in : " in " + in;
    if (zeroweight) line += ", zeroweight";
    return line;
}

// Sets the marker m to 0 where a variable of the parsed list (after the
// first) is missing; first and last receive the span of observations set.
int markout_rows(int m, int n, bool strok, int* first, int* last) {
    for (int i = 1; i <= g_ds.nobs; ++i) {
        if (int b = sys_poll_step()) return b;
        if (dat_get_num(m, i) == 0) continue;
        for (int k = 1; k < n; ++k) {
            const int v = g_parsed.vars[k];
            if (v > 0 && cell_missing(v, i, strok)) {
                dat_put_num(m, i, 0);
                if (!*first) *first = i;
                *last = i;
                break;
            }
        }
    }
    return 0;
}

}  // namespace

int cmd_mark(int) {
    std::string name = tok_next(TOK_STD);
    if (int rc = var_add(name.c_str(), ST_BYTE)) return rc;
    const int m = g_ds.nvar;
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT | WGT_PWEIGHT | WGT_IWEIGHT;
    g_accept.varlist = ACCEPT_NOT;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    const bool zeroweight = syn_opt_present("zeroweight", 4, 0) == 1;
    if (int rc = syn_opts_check()) return rc;
    syn_weight_default(WGT_AWEIGHT);
    for (int i = 1; i <= g_ds.nobs; ++i) {
        int value = 0;
        if (i >= g_parsed.first && i <= g_parsed.last) {
            if (int b = sys_poll_step()) return b;
            value = mark_value(i, zeroweight);
            if (value < 0) return -value;
        }
        dat_put_num(m, i, value);
    }
    dat_mark_changed(m);
    dat_set_committed(g_ds.nvar);
    return 0;
}

int cmd_markout(int) {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    g_accept.options = ACCEPT_OPTIONAL;
    g_accept.tsops = 0;
    if (int rc = syn_parse_std()) return rc;
    const bool strok = syn_opt_present("strok", 1, 0) == 1;
    if (int rc = syn_opts_check()) return rc;
    const int m = ts_base_var(0);
    if (g_ds.type[m - 1] != ST_BYTE) return fail_text(std::string(var_name(m)) + " not byte\n", 198);
    if (ts_ops_of(0)) {
        fail_text(std::string(ts_element_name(0)) + "\n", 0);
        return err_report(ERR_NO_TSOPS);
    }
    const int n = g_parsed.nvars;
    if (n <= 1) return 0;
    if (int rc = ts_materialize_varlist()) return rc;
    dat_mark_changed(m);
    int first = 0, last = 0;   // the observations set to 0
    const int rc = markout_rows(m, n, strok, &first, &last);
    // The marker may be a variable the data are sorted by.
    if (first) dat_sort_key_recheck(first, last, m);
    return rc;
}

int cmd_marksample(int) {
    char* work = mac_buf_take();
    if (!work) return 9710;
    std::string name = tok_next(TOK_STD);
    int rc = var_check_name(name.c_str(), 1);
    if (!rc && name.size() > LOCAL_NAME_MAX) rc = err_name(1, name.c_str());
    if (!rc) {
        syn_accept_options_only();
        rc = syn_parse_std();
    }
    bool zeroweight = false, strok = false, with_varlist = true;
    if (!rc) {
        zeroweight = syn_opt_present("zeroweight", 4, 0) == 1;
        strok = syn_opt_present("strok", 1, 0) == 1;
        with_varlist = syn_opt_present("varlist", 1, 1) == 1;
        rc = syn_opts_check();
    }
    std::string tmp;
    if (!rc) {
        char temp[9];
        prog_temp_name(temp);
        tmp = temp;
        rc = mac_set(("_" + name).c_str(), temp);
    }
    if (!rc) {
        std::string line = mark_line(tmp, zeroweight);
        rc = line.size() > static_cast<size_t>(MACRO_MAX) ? err_report(ERR_SYNTAX) : run_on_line(cmd_mark, line);
    }
    if (!rc && !with_varlist) rc = g_interp.break_flag;
    if (!rc && with_varlist) {
        std::string line = tmp;
        std::string varlist = local_text("_varlist");
        if (!varlist.empty()) line += " " + varlist;
        if (strok) line += ", strok";
        rc = line.size() > static_cast<size_t>(MACRO_MAX) ? err_report(ERR_SYNTAX) : run_on_line(cmd_markout, line);
    }
    mac_buf_release(work);
    return rc;
}
