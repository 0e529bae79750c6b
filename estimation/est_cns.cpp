// The constraint matrix "Cns" of the current results: built from stored constraints and shown.
#include <cstring>
#include <string>
#include <vector>

#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "estimation/est_constraints.h"
#include "estimation/est_test.h"

namespace {

// Turns a list of constraint numbers into a matrix by feeding each stored text to the test
// builder, and displays it through the same test code. Both paths run with g_est_kind set to the
// kind passed in and put the tokenizer back afterwards. The build leaves the kind at 0, while the
// display restores the previous one.
constexpr const char* CNS_NAME = EST_CNS_NAME;


}  // namespace

int est_cns_build(int kind, const char* text) {
    if (!text || !*text) return 0;
    std::vector<int> numbers;
    if (int rc = est_cns_numlist(text, &numbers)) return rc;
    const Tokenizer saved = g_tok;
    g_est_kind = kind;
    g_est_ts_names = 0;
    // The first constraint starts the matrix afresh; the rest add rows to it.
    EstTestRequest req;
    req.target = CNS_NAME;
    req.display = false;
    req.accumulate = false;
    int rc = 0;
    for (int n : numbers) {
        const std::string t = est_cns_text(n);
        // An undefined number is skipped without ending the fresh start: for 3 and 7 with 3
        // undefined, 7 is still built with accumulate false.
        if (t.empty()) continue;
        rc = est_test_build(req, t.c_str());
        if (rc) break;
        req.accumulate = true;
    }
    g_est_kind = 0;
    g_est_ts_names = 0;
    g_tok = saved;
    if (rc) return rc;
    if (!mem_obj_find(CNS_NAME, OBJ_EST)) return err_name(5, "constraints");
    return 0;
}

int est_cns_show(int kind) {
    if (!mem_obj_find(CNS_NAME, OBJ_EST)) return 0;
    const Tokenizer saved = g_tok;
    const int saved_kind = g_est_kind, saved_ts = g_est_ts_names;
    g_est_kind = kind;
    const int rc = est_test_show(CNS_NAME);
    g_est_kind = saved_kind;
    g_est_ts_names = saved_ts;
    g_tok = saved;
    return rc;
}
