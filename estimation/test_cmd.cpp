// The test command: Wald tests of linear hypotheses after any fit.
#include <cstring>
#include <string>

#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "estimation/est_kinds.h"
#include "estimation/est_results.h"
#include "estimation/est_test.h"
#include "estimation/estimation_cmds.h"

namespace {

// A word of the parser's own ("if", "in", "using", "with") starting at p,
// ended by a blank or the end of the line.
bool parser_word_at(const char* p) {
    for (const char* w : {"if", "in", "using", "with"}) {
        const size_t n = std::strlen(w);
        if (std::strncmp(p, w, n) == 0 && (p[n] == ' ' || p[n] == '\0')) return true;
    }
    return false;
}

// The hypothesis ends, outside brackets and parentheses, at the first comma
// or at a word of the parser's own, which the parser then refuses.
const char* hypothesis_end(const char* p) {
    int depth = 0;
    for (const char* start = p; *p; ++p) {
        if (*p == '"') {
            p = tok_skip_quoted(p) - 1;
            continue;
        }
        if (*p == '[' || *p == '(') ++depth;
        else if ((*p == ']' || *p == ')') && depth > 0) --depth;
        else if (*p == ',' && depth == 0) break;
        else if (depth == 0 && (p == start || p[-1] == ' ') && parser_word_at(p)) break;
    }
    return p;
}

}  // namespace

int cmd_test(int) {
    res_clear_r_result();
    const int cls = est_kind_class();
    if (!est_class_testable(cls)) return err_report(ERR_NO_ESTIMATES);
    const char* start = g_tok.cursor;
    const char* end = hypothesis_end(start);
    const std::string hyp(start, end);
    std::string classified = hyp;
    const int form = est_test_form(classified.data());
    if (form == TEST_INVALID) return err_report(ERR_SYNTAX);
    // A kind may test hypotheses other than equations its own way (after
    // anova they name model terms).
    if (int (*own)() = est_kind_hooks(g_est_kind).test; own && form != TEST_EQUATION) return own();
    g_tok.cursor = end;
    syn_accept_options_only();
    if (int rc = syn_parse_std()) return rc;
    EstTestRequest req;
    req.target = "Rr";
    // Re-testing the accumulated constraints accumulates whether or not
    // the option says so; reading it first marks it as used.
    req.accumulate = syn_opt_present("accumulate", 1, 0) == 1 || form == TEST_NOTHING;
    const bool run_test = syn_opt_present("test", 1, 1) == 1;
    const bool minimum = syn_opt_present("minimum", 3, 0) == 1;
    if (int rc = syn_opts_check()) return rc;
    if (int rc = est_test_build(req, hyp.c_str())) return rc;
    return run_test ? est_wald(minimum) : 0;
}
