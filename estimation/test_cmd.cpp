// The test command: Wald tests of linear hypotheses after any fit.
#include <string>

#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "estimation/est_results.h"
#include "estimation/est_test.h"
#include "estimation/estimation_cmds.h"
#include "stats/anova.h"

namespace {

// The hypothesis ends at the first comma outside brackets and parentheses.
const char* hypothesis_end(const char* p) {
    int depth = 0;
    for (; *p; ++p) {
        if (*p == '"') {
            p = tok_skip_quoted(p) - 1;
            continue;
        }
        if (*p == '[' || *p == '(') ++depth;
        else if ((*p == ']' || *p == ')') && depth > 0) --depth;
        else if (*p == ',' && depth == 0) break;
    }
    return p;
}

}  // namespace

int cmd_test(int) {
    res_clear_r_result();
    const int cls = est_kind_class();
    if (cls == 0 || cls == 5 || cls > 8) return err_report(ERR_NO_ESTIMATES);
    const char* start = g_tok.cursor;
    const char* end = hypothesis_end(start);
    const std::string hyp(start, end);
    std::string classified = hyp;
    const int form = est_test_form(classified.data());
    if (form == TEST_INVALID) return err_report(ERR_SYNTAX);
    // After anova every form but an equation names model terms.
    if (cls == 2 && form != TEST_EQUATION) return est_test_anova();
    g_tok.cursor = end;
    syn_accept_options_only();
    if (int rc = syn_parse_std()) return rc;
    EstTestRequest req;
    req.target = "Rr";
    req.accumulate = form == TEST_NOTHING || syn_opt_present("accumulate", 1, 0) == 1;
    const bool run_test = syn_opt_present("test", 1, 1) == 1;
    const bool minimum = syn_opt_present("minimum", 3, 0) == 1;
    if (int rc = syn_opts_check()) return rc;
    if (int rc = est_test_build(req, hyp.c_str())) return rc;
    return run_test ? est_wald(minimum) : 0;
}
