// The numlist command: expands a number list into r(numlist).
#include <string>

#include "data/missing.h"
#include "engine/engine_cmds.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"

namespace {

// The longest list the command expands, and the longest range() text.
constexpr int NUMLIST_CMD_MAX = 1600;
constexpr int NUMLIST_RANGE_SIZE = 81;

// Reads the bounds of range(): ">" or ">=" a lower bound, "<" or "<=" an
// upper one, each at most once.
int read_range(const char* text, int* flags, double* lower, double* upper) {
    // The bounds are read with the shared tokenizer, so the command's own position is kept and put
    // back on success and error alike.
    Tokenizer saved = g_tok;
    tok_set_input(text);
    int rc = 0;
    bool have_lower = false, have_upper = false;
    for (;;) {
        // Held as a copy, because the next token is read before op is last used. An empty range()
        // ends the loop at once and sets no bounds.
        std::string op = tok_next(TOK_NUMERIC);
        if (op.empty()) break;
        bool lo = op == ">" || op == ">=";
        bool up = op == "<" || op == "<=";
        double v = 0;
        // A strict and a plain bound on the same side count as duplicates: ">1 >=2" is a syntax
        // error.
        if ((!lo && !up) || (lo && have_lower) || (up && have_upper) ||
            tok_parse_double(tok_next(TOK_NUMERIC), &v) != 0) {
            rc = err_report(ERR_SYNTAX);
            break;
        }
        // The text ">0 <=10" sets NUMLIST_LOWER_STRICT with 0 and NUMLIST_UPPER with 10.
        if (lo) {
            have_lower = true;
            *lower = v;
            *flags |= op == ">" ? NUMLIST_LOWER_STRICT : NUMLIST_LOWER;
        } else {
            have_upper = true;
            *upper = v;
            *flags |= op == "<" ? NUMLIST_UPPER_STRICT : NUMLIST_UPPER;
        }
    }
    g_tok = saved;
    return rc;
}

}  // namespace

int cmd_numlist(int) {
    const char* t = tok_next(TOK_STD);
    // The list is copied without its opening quote before the parser reads further tokens.
    std::string list = t[0] == '"' ? t + 1 : t;
    syn_accept_options_only();
    int rc = syn_parse_std();
    if (rc) return rc;
    int flags = 0;
    // With both options given ascending wins, so the two order flags are never set together.
    if (syn_opt_present("ascending", 3, 0)) flags |= NUMLIST_ASCENDING;
    else if (syn_opt_present("descending", 4, 0)) flags |= NUMLIST_DESCENDING;
    if (syn_opt_present("integer", 3, 0)) flags |= NUMLIST_INTEGER;
    if (syn_opt_present("sort", 4, 0)) flags |= NUMLIST_SORT;
    if (syn_opt_present("missingokay", 4, 0)) flags |= NUMLIST_MISSING;
    // The default of 1 makes an empty list an error; min(0) allows it.
    int min_count = syn_opt_int("min", 3, 1);
    if ((rc = syn_check_range("min", min_count, 0, NUMLIST_CMD_MAX)) != 0) return rc;
    int max_count = syn_opt_int("max", 3, NUMLIST_CMD_MAX);
    // The lower limit is min_count, so min(5) max(3) is refused.
    if ((rc = syn_check_range("max", max_count, min_count, NUMLIST_CMD_MAX)) != 0) return rc;
    char range[NUMLIST_RANGE_SIZE];
    syn_opt_text("range", 1, range, sizeof range, 0);
    if ((rc = syn_opts_check()) != 0) return rc;
    // These starting values are not compared with anything unless read_range sets the matching
    // flag.
    double lower = MISSING, upper = MISSING;
    if ((rc = read_range(range, &flags, &lower, &upper)) != 0) return rc;
    // Comes after the option checks, so a bad option returns before this point; a bad list still
    // leaves the old results cleared.
    res_clear_r();
    rc = syn_numlist_expand(list.c_str(), nullptr, min_count, max_count, flags, lower, upper);
    return rc ? err_report(rc) : 0;
}
