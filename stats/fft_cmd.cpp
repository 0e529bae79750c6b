// The fft command: the transform of a contiguous stretch of a time series into two new variables.
#include <cstring>
#include <vector>

#include "data/changed.h"
#include "data/dataset.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"
#include "stats/fft.h"
#include "stats/stats_cmds.h"
#include "stats/tab_tally.h"

namespace {

constexpr int RC_TOO_FEW_VARS = 102;
constexpr int RC_DATA_CONDITION = 459;
constexpr int RC_NO_OBS = 2000;
constexpr int RC_INSUFFICIENT_OBS = 2001;

// Returns the code it was given, so a check can print its message and leave in one statement.
int fail(const char* text, int code) {
    OutStyleGuard error(STYLE_ERROR);
    out_text(text);
    out_newline();
    return code;
}

// Two new-variable names from the text of generate(); 198 for anything else.
int generate_names(const char* text, char names[2][VAR_NAME_SIZE]) {
    // The tokenizer is shared state, so it is copied here and put back after the loop; errors
    // inside the loop break rather than return so that the restore is reached.
    Tokenizer saved = g_tok;
    tok_set_input(text);
    int n = 0, rc = 0;
    for (;;) {
        const char* t = tok_next(TOK_STD);
        if (!*t) break;
        // A third name or an overlong one stops here, which also keeps the strcpy below within
        // names.
        if (n == 2 || std::strlen(t) >= VAR_NAME_SIZE) {
            rc = err_report(ERR_SYNTAX);
            break;
        }
        if ((rc = var_check_name(t, 1)) != 0) break;
        std::strcpy(names[n++], t);
    }
    g_tok = saved;
    if (!rc && n < 2) rc = err_report(ERR_SYNTAX);
    return rc;
}

// The stretch of the sample: its first observation and length T, or a
// return code after its message.
int contiguous(int* start, int* length) {
    ExpWalk walk(g_parsed.first, g_parsed.last, false);
    int first = 0, end = 0;
    for (int i = g_parsed.first; i <= g_parsed.last; ++i) {
        // Break is polled once per 100 observations, those outside the sample included.
        if ((i - g_parsed.first) % 100 == 99 && sys_poll_steps(100)) return 1;
        const bool in = walk.next(i, nullptr);
        if (!in) continue;
        // Observation numbers start at 1, so a first of 0 means none has been taken yet. With
        // observations 3, 4 and 6 in the sample, end is 4 when 6 arrives and the stretch is
        // refused; exclusions before the first or after the last do no harm.
        if (!first) {
            first = end = i;
        } else if (end == i - 1) {
            end = i;
        } else {
            return fail("contiguous sample required", RC_DATA_CONDITION);
        }
    }
    *start = first;
    *length = first ? end - first + 1 : 0;
    return 0;
}

int check_series(const int* vars, int nv, int start, int length) {
    const int tv = g_ts_timevar, pv = g_ts_panelvar;
    for (int t = 1; t < length; ++t) {
        const int i = start + t;
        if (pv && dat_get_num(pv, i) != dat_get_num(pv, start))
            return fail("sample includes multiple panels", RC_DATA_CONDITION);
        // The first two observations set the spacing that the rest must match: times 1, 3, 5 pass,
        // while 1, 3, 4 fail at the third.
        if (t >= 2 && dat_get_num(tv, i) - dat_get_num(tv, i - 1) !=
                          dat_get_num(tv, start + 1) - dat_get_num(tv, start))
            return fail("time series may not have gaps", RC_DATA_CONDITION);
    }
    for (int t = 0; t < length; ++t)
        for (int k = 0; k < nv; ++k)
            if (is_missing(dat_get_num(vars[k], start + t)))
                return fail("missing values encountered", RC_DATA_CONDITION);
    return 0;
}

}  // namespace

// The checks and the whole transform come before the first variable is added, so a refusal or a
// Break up to then leaves the dataset without new variables. The stretch is found first, then
// tested for panels, gaps and missing values, then copied to arrays numbered from 0 for fft_dft.
int cmd_fft(int) {
    g_accept.options = ACCEPT_OPTIONAL;
    int rc = syn_parse_std();
    if (rc) return rc;
    const int sign = syn_opt_present("idft", 4, 0) ? 1 : -1;
    const int n_opt = syn_opt_int("n", 1, -1);
    char gen[CMD_BUF_SIZE];
    syn_opt_string("generate", 3, gen, sizeof gen);
    if ((rc = syn_opts_check()) != 0) return rc;
    if (!*gen) return err_required("generate()");
    char names[2][VAR_NAME_SIZE] = {};
    if ((rc = generate_names(gen, names)) != 0) return rc;
    if (g_parsed.nvars < 1 || g_parsed.nvars > 2) return err_report(RC_TOO_FEW_VARS);
    int vars[2] = {g_parsed.vars[0], g_parsed.nvars == 2 ? g_parsed.vars[1] : 0};
    const int nv = g_parsed.nvars;
    if ((rc = ts_check_tsset()) != 0) return rc;

    int start = 0, T = 0;
    if ((rc = contiguous(&start, &T)) != 0) return rc;
    if (T == 0) {
        // The message is a note's; the command fails all the same, so that
        // a do-file does not go on as if the variables had been made.
        err_report(ERR_NO_OBS_NOTE);
        return RC_NO_OBS;
    }
    if (T == 1) return err_report(RC_INSUFFICIENT_OBS);
    if ((rc = check_series(vars, nv, start, T)) != 0) return rc;
    if (n_opt != -1 && n_opt < 1) return fail("n() invalid", 198);
    // fft_dft needs K at most T, so a larger n() is cut: over 12 observations n(16) gives 12
    // frequencies and n(8) gives 8.
    const int K = n_opt == -1 || n_opt > T ? T : n_opt;

    std::vector<double> x(static_cast<size_t>(T)), y;
    for (int t = 0; t < T; ++t) x[t] = dat_get_num(vars[0], start + t);
    if (nv == 2) {
        y.resize(static_cast<size_t>(T));
        for (int t = 0; t < T; ++t) y[t] = dat_get_num(vars[1], start + t);
    }
    std::vector<double> re(static_cast<size_t>(K)), im(static_cast<size_t>(K));
    if (fft_dft(x.data(), nv == 2 ? y.data() : nullptr, T, K, sign, re.data(), im.data())) return 1;

    // Every observation outside the K frequencies is missing.
    const std::vector<double>* parts[2] = {&re, &im};
    for (int p = 0; p < 2; ++p) {
        if ((rc = var_add(names[p], ST_DOUBLE)) != 0) return rc;
        // The variable just added is the last one, so its number is the current count.
        const int v = g_ds.nvar;
        for (int i = 1; i <= g_ds.nobs; ++i) {
            // Frequency k is stored at observation start + k: with start 5 and K 8, observations 5
            // to 12 are filled.
            const int k = i - start;
            dat_put_num(v, i, k >= 0 && k < K ? (*parts[p])[k] : MISSING);
        }
        dat_mark_added_changed(g_ds.nvar);
    }
    return 0;
}
