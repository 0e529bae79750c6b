// The set command: its keyword table, the readers of setting values and the
// extended macro functions that report settings.
#include "engine/settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/dataset.h"
#include "data/dta.h"
#include "data/random.h"
#include "data/sort.h"
#include "data/variables.h"
#include "engine/input.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"
#include "net/proxy.h"
#include "engine/front_end.h"

namespace {

// Settings read into a 16-bit destination take -32768 to 32766 (32767 is
// refused too).
constexpr int64_t SETTING_MAX16 = 32766;
constexpr int64_t SETTING_MIN16 = -32768;
constexpr int REVIEW_MAX = 500;   // the Review list never keeps more entries

// ---- small helpers -----------------------------------------------------------

int clamp_int(int64_t v) {
    // Saturates instead of wrapping, so 3000000000 becomes 2147483647 and keeps its sign.
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int>(v);
}

// "'<token>' found where number expected" in the error style; 198.
int report_not_number(const char* token) { return err_msg_format(token, err_short_text(71), 65, 198); }

// Reads an integer with a destination and checks its range; the setting is
// changed by the caller only when both succeed.
int read_ranged(const char* name, int flags, int64_t low, int64_t high, int* out) {
    // Passing &n as the destination switches on the 16-bit limit of set_read_int, which is tested
    // before the range. For matsize (10 to 800), 900 gets the range message but 40000 already
    // fails with ERR_LIMIT.
    int64_t v = 0;
    int n = 0;
    int rc = set_read_int(&v, &n, flags);
    if (rc) return rc;
    rc = set_check_range(name, n, low, high);
    if (rc) return rc;
    *out = n;
    return 0;
}

// ---- the keyword table ---------------------------------------------------------

struct SetEntry;
using SetHandler = int (*)(const SetEntry& e, const char* word);

// One row of the keyword table. The handler decides which of the later fields count: set_onoff
// writes through flag, and set_int uses target, flags, low and high. Both use their pointer
// without a null test, so a row naming one of them must supply it. The other handlers carry their
// limits in their own code and their rows hold nulls and zeros.
struct SetEntry {
    const char* word;
    int minimum;            // shortest abbreviation; 0: the whole word only
    SetHandler handler;
    unsigned char* flag;    // on/off settings
    int* target;            // integer settings kept as they are read
    int flags;              // reader flags of integer settings
    int low, high;          // their range
};

// Shared by all the on/off rows; the row's flag pointer is the only thing that tells them apart.
int set_onoff(const SetEntry& e, const char*) { return set_read_onoff(e.flag); }

// Shared by the integer rows. The value passes through a local, so a refused number leaves the
// setting as it was.
int set_int(const SetEntry& e, const char*) {
    int v = 0;
    int rc = read_ranged(e.word, e.flags, e.low, e.high, &v);
    if (rc) return rc;
    *e.target = v;
    return 0;
}

// set tol 0|1|2|r #
int set_tol(const SetEntry&, const char*) {
    // Only the first character of the token selects the setting. It is saved as a char because the
    // next tok_next call moves on to the number.
    char which = tok_next(TOK_STD)[0];
    if (which != '0' && which != '1' && which != '2' && which != 'r') return err_report(ERR_SYNTAX);
    double v = 0;
    const char* t = tok_next(TOK_NUMERIC);
    if (!*t || tok_parse_double(t, &v) != 0) return err_report(ERR_SYNTAX);
    // The line must end before anything is stored, so trailing text leaves all four values
    // unchanged.
    int rc = syn_expect_end();
    if (rc) return rc;
    switch (which) {
    case '0': g_set.tol0 = v; break;
    case '1': g_set.tol1 = v; break;
    case '2': g_set.tol2 = v; break;
    default: {
        double whole = std::trunc(v);
        // Converting a double outside the int range is undefined in C++, so both ends are tested
        // before the cast: 3.7 gives 3, and 1e10 gives INT32_MAX.
        g_set.pivot = whole >= 2147483647.0    ? INT32_MAX
                      : whole <= -2147483648.0 ? INT32_MIN
                                               : static_cast<int>(whole);
        break;
    }
    }
    return 0;
}

int set_proxy_port(const SetEntry& e, const char*) {
    int v = 0;
    // SET_ZERO lets a 0 through the reader, so that it gets the message naming the range 1 to
    // 32000 and not a bare syntax error.
    int rc = read_ranged(e.word, SET_END | SET_ZERO, 1, 32000, &v);
    if (rc) return rc;
    net_set_proxy_port(v);
    return 0;
}

// Overwrites the token buffer, which may hold a secret just read.
void wipe_token() {
    // The volatile pointer keeps the compiler from dropping these writes as stores that nobody
    // reads.
    volatile char* p = g_tok.token;
    for (int i = 0; i < TOKEN_SIZE; ++i) p[i] = 0;
}

// A proxy word: one file-name token, nothing after it, handed to the setter
// without its opening quote. No word empties the value.
int set_proxy_word(void (*setter)(const char*), bool secret) {
    // The word is read twice. The first read shows whether there is one, the look-ahead then
    // checks that nothing follows, and the second read fetches the word again for the setter. The
    // setter is therefore not called when extra text is found.
    const char* t = tok_next(TOK_FILENAME);
    if (!*t) {
        setter("");
        return 0;
    }
    // Saved before the look-ahead, which moves the tokenizer on to the next token.
    const char* start = g_tok.token_start;
    const char* extra = tok_next(TOK_STD);
    if (*extra) {
        // What follows a password may be part of it: it is never shown.
        int rc = err_not_allowed(secret ? "********" : extra);
        if (secret) wipe_token();
        return rc;
    }
    // The look-ahead has replaced the current token, so the input is set back to the start of the
    // word and the word is read again.
    tok_set_input(start);
    t = tok_next(TOK_FILENAME);
    // A token that begins with a quote is passed from its second character on.
    setter(t[0] == '"' ? t + 1 : t);
    if (secret) wipe_token();
    return 0;
}

int set_proxy_host(const SetEntry&, const char*) { return set_proxy_word(net_set_proxy_host, false); }
int set_proxy_user(const SetEntry&, const char*) { return set_proxy_word(net_set_proxy_user, false); }
int set_proxy_pw(const SetEntry&, const char*) { return set_proxy_word(net_set_proxy_password, true); }

int set_type(const SetEntry&, const char*) {
    char word[TOKEN_SIZE];
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
    // A code of 0 means that the word names no storage type. The word was copied to a local buffer
    // so that it can still be shown in the message.
    StorageType code = var_parse_type(word);
    if (!code) return err_not_allowed(word);
    int rc = syn_expect_end();
    if (rc) return rc;
    g_set.type = code;
    return 0;
}

// set help: only an empty quoted name empties the help file name.
int set_help(const SetEntry&, const char*) {
    char name[TOK_FILENAME_SIZE];
    int rc = tok_filename(name);
    if (rc) {
        // A failed read is accepted in one case only: the code is TOK_BAD_FILENAME and the token
        // buffer holds a lone quote, which is how an empty quoted name shows up here. Every other
        // failure, a missing name included, is reported.
        if (rc != TOK_BAD_FILENAME || std::strcmp(g_tok.token, "\"") != 0) return err_report(rc);
        name[0] = '\0';
    }
    rc = syn_expect_end();
    if (rc) return rc;
    tok_copy_bounded(g_help_path, name, PATH_BUF);
    return 0;
}

// set prefix: a missing or empty name empties the prefix.
int set_prefix(const SetEntry&, const char*) {
    char name[TOK_FILENAME_SIZE];
    int rc = tok_filename(name);
    if (rc == TOK_BAD_FILENAME) name[0] = '\0';
    else if (rc) return err_report(rc);
    rc = syn_expect_end();
    if (rc) return rc;
    // A prefix cut to fit would put files somewhere else: refused whole.
    if (std::strlen(name) >= sizeof g_set.prefix) return err_report(ERR_NAME_TOO_LONG);
    tok_copy_bounded(g_set.prefix, name, sizeof g_set.prefix);
    return 0;
}

// set matsize: the work arrays of that size must be obtainable now.
int set_matsize(const SetEntry& e, const char*) {
    int n = 0;
    int rc = read_ranged(e.word, SET_END, 10, 800, &n);
    if (rc) return rc;
    // The sizes are computed as size_t. At the upper limit of 800 the square array takes 800 * 810
    // * 8 = 5184000 bytes and the row 6400.
    size_t k = static_cast<size_t>(n);
    void* square = std::malloc(k * (k + 10) * sizeof(double));
    void* row = std::malloc(k * sizeof(double));
    bool ok = square != nullptr && row != nullptr;
    // The arrays are only a trial and are released at once. Freeing comes before the test so that
    // when just one allocation succeeded it is not leaked; free accepts a null pointer.
    std::free(square);
    std::free(row);
    if (!ok) {
        out_styled(STYLE_ERROR, "operating system refuses to provide memory\n");
        return 909;
    }
    // Reached only after the trial succeeded, so a refused size leaves the old matsize in force.
    g_interp.matsize = n;
    return 0;
}

// set more on|off|#: only 1 switches the --more-- pause off.
int set_more(const SetEntry&, const char*) {
    // The words map to numbers in the reverse of what one might expect: on is 0 and off is 1. A
    // typed number is stored as it stands, so "set more 1" equals "set more off", while -5 is
    // refused by the range check.
    char word[20];
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
    int rc = syn_expect_end();
    if (rc) return rc;
    int v = 0;
    if (std::strcmp(word, "on") == 0) v = 0;
    else if (std::strcmp(word, "off") == 0) v = 1;
    else if (tok_parse_int(word, &v) != 0) return err_required("on or off");
    rc = set_check_range("more", v, 0, 30000);
    if (rc) return rc;
    g_set.more = v;
    return 0;
}

int set_output(const SetEntry&, const char*) {
    char word[8];
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
    if (!*word) return err_report(ERR_SYNTAX);
    int rc = syn_expect_end();
    if (rc) return rc;
    // One letter is enough for each word, since proc, inform and error begin differently.
    if (syn_abbrev_match(word, "proc", 1)) g_out.level = LEVEL_ALL;
    else if (syn_abbrev_match(word, "inform", 1)) g_out.level = LEVEL_INFORM;
    else if (syn_abbrev_match(word, "error", 1)) g_out.level = LEVEL_QUIET;
    else return err_not_allowed(word);
    return 0;
}

// set log|display linesize|pagesize #: the number is read before the
// sub-word is judged.
int set_channel(int chan) {
    // Shared by log and display; chan selects the entry of g_chan that is changed.
    char sub[10];
    tok_copy_bounded(sub, tok_next(TOK_STD), sizeof sub);
    if (!*sub) return err_report(ERR_SYNTAX);
    int64_t v = 0;
    int n = 0;
    // SET_END makes the reader check the end of the line as well, so no separate check follows.
    // SET_ZERO is needed because a page size of 0 is valid; for linesize the range check then
    // refuses the 0.
    int rc = set_read_int(&v, &n, SET_END | SET_ZERO);
    if (rc) return rc;
    if (syn_abbrev_match(sub, "linesize", 1)) {
        rc = set_check_range("linesize", n, 10, 32000);
        if (rc) return rc;
        g_chan[chan].linesize = n;
        // The log's line size also sets the table width; changing the display's line size leaves
        // that width alone.
        if (chan == CHAN_LOG) g_set.table_width = n;
        return 0;
    }
    if (syn_abbrev_match(sub, "pagesize", 1)) {
        rc = set_check_range("pagesize", n, 0, 32000);
        if (rc) return rc;
        g_chan[chan].pagesize = n;
        return 0;
    }
    return err_not_allowed(sub);
}

int set_log(const SetEntry&, const char*) { return set_channel(CHAN_LOG); }
int set_display(const SetEntry&, const char*) { return set_channel(CHAN_RESULTS); }

// Negative numbers and zero are let through the reader only so that they get the range message for
// 10 to 99 instead of a syntax error.
int set_level(const SetEntry& e, const char*) {
    int v = 0;
    int rc = read_ranged(e.word, SET_END | SET_NEGATIVE | SET_ZERO, 10, 99, &v);
    if (rc) return rc;
    g_set.level = v;
    // The level is also kept as text in the macro S_level, so code that changes g_set.level must
    // update both. The return code of the macro store becomes that of the command.
    char text[16];
    std::snprintf(text, sizeof text, "%d", v);
    return mac_set("S_level", text);
}

// Gives keywords such as IBM and video an answer of their own; without these rows they would be
// reported as not allowed.
int set_irrelevant(const SetEntry&, const char*) { return err_report(ERR_IRRELEVANT); }

// set pen # #: the value is only kept.
int set_pen(const SetEntry&, const char*) {
    int pen = 0, value = 0;
    // The first read leaves out SET_END because the second number is still on the line; the second
    // read then insists on the end.
    int rc = read_ranged("pen", SET_ZERO, 1, 9, &pen);
    if (rc) return rc;
    rc = read_ranged("value", SET_END | SET_ZERO, 0, 255, &value);
    if (rc) return rc;
    // Pens are numbered from 1 but stored from 0, so pen 9 is pens[8]. The range check to 255
    // makes the cast to unsigned char lossless.
    g_set.pens[pen - 1] = static_cast<unsigned char>(value);
    return 0;
}

// The value is handed to the results window and not kept in g_set.
int set_linegap(const SetEntry& e, const char*) {
    int v = 0;
    int rc = read_ranged(e.word, SET_END | SET_ZERO, 0, 10, &v);
    if (rc) return rc;
    win_results_set_linegap(v);
    return 0;
}

// set entries #: the Review list is trimmed to the new limit at once.
int set_entries(const SetEntry&, const char*) {
    int64_t v = 0;
    // With no destination the 16-bit limit does not apply, so 100000 is read and then cut to 500
    // instead of being refused. Zero and negative numbers fail in the reader, which keeps the
    // limit at 1 or more.
    int rc = set_read_int(&v, nullptr, SET_END);
    if (rc) return rc;
    g_review_limit = v > REVIEW_MAX ? REVIEW_MAX : static_cast<int>(v);
    // Entries go from the front of the list, and the count is lowered with each one so that it
    // stays in step with the window. With 120 entries and a new limit of 100, the loop removes 20.
    while (g_review_count > g_review_limit) {
        win_review_delete_first();
        --g_review_count;
    }
    return 0;
}

int set_pollrate(const SetEntry&, const char*) {
    int64_t v = 0;
    int rc = set_read_int(&v, nullptr, SET_END);
    if (rc) return rc;
    // Both intervals come from the same number and saturate at the int limit. The second skips the
    // multiplication when v is already beyond that limit, because 10 * v could overflow even 64
    // bits; the clamped result is the same. A rate of 300000000 gives 3000000000 for the
    // estimators, which is stored as 2147483647.
    g_interp.poll_interval = clamp_int(v);
    // The estimators poll ten times less often.
    g_interp.poll_interval_est = clamp_int(v > INT32_MAX ? v : 10 * v);
    return 0;
}

int set_polltime(const SetEntry&, const char*) {
    int64_t v = 0;
    int rc = set_read_int(&v, nullptr, SET_END);
    if (rc) return rc;
    // Any positive integer is accepted here; one too large for an int is stored as the largest
    // int.
    g_interp.poll_ms = clamp_int(v);
    return 0;
}

// A new size of the data area, refused while data are in memory.
int apply_memory_size(int64_t size) {
    // Having either variables or observations counts as having data, so both must be zero before
    // the area is resized.
    if (g_ds.nvar || g_ds.nobs) return err_report(ERR_DATA_IN_MEMORY);
    // Each outcome of mem_set_size gets its own user message; a code not listed falls to
    // ERR_LIMIT.
    switch (mem_set_size(size)) {
    case 0:
        // Reports the size recorded in g_mem after the change, in units of 1024 bytes: 10485760
        // bytes print as (10240k).
        out_styled_printf(STYLE_TEXT, "(%lldk)\n", static_cast<long long>(g_mem.allocated / 1024));
        return 0;
    case MEM_SIZE_TOO_SMALL: return err_report(ERR_VALUE_TOO_SMALL);
    case MEM_SIZE_LAYOUT: return err_report(ERR_VALUE_TOO_LARGE);
    case MEM_SIZE_NO_MEMORY:
    case MEM_SIZE_MATSIZE:
    case MEM_SIZE_TEMP_CREATE: return err_report(ERR_OS_MEMORY);
    case MEM_SIZE_TEMP_IO: return err_report(ERR_IO);
    default: return err_report(ERR_LIMIT);
    }
}

// set memory [+|-] #[k|m|g]. Sizes are formed in 64-bit arithmetic, so 4g
// and more are asked for as written; a size past that range is too large.
int set_memory(const SetEntry&, const char*) {
    const char* t = tok_next(TOK_STD);
    if (!*t) return err_report(ERR_SYNTAX);
    int sign = 0;
    // The sign counts only as a token by itself. It makes the number an amount to add to or take
    // from the current allocation; without it the number is the new size.
    if (std::strcmp(t, "+") == 0 || std::strcmp(t, "-") == 0) {
        sign = *t == '+' ? 1 : -1;
        t = tok_next(TOK_STD);
        if (!*t) return err_report(ERR_SYNTAX);
    }
    // A number without a suffix is in kilobytes.
    int64_t unit = 1024;
    // The empty-token test above guarantees at least one character, so len - 1 is a valid index.
    size_t len = std::strlen(g_tok.token);
    char last = g_tok.token[len - 1];
    if (last == 'k' || last == 'm' || last == 'g') {
        unit = last == 'k' ? 1024 : last == 'm' ? 1048576 : 1073741824;
        // The suffix is cut off in the token buffer itself, and tok_unget then gives the shortened
        // token back. That order lets set_read_int read "64m" as the plain number 64.
        g_tok.token[len - 1] = '\0';
    }
    tok_unget();
    int64_t v = 0;
    int rc = set_read_int(&v, nullptr, SET_NOLIMIT);
    if (rc) return rc;
    // Dividing the limit avoids the overflow that multiplying first would risk. With the suffix g
    // the largest number accepted is 8589934591.
    if (v > INT64_MAX / unit) return err_report(ERR_VALUE_TOO_LARGE);
    int64_t bytes = v * unit;
    if (sign > 0) {
        // The headroom is compared before adding, for the same reason. With 10485760 bytes
        // allocated, "+ 2m" asks for 12582912.
        if (bytes > INT64_MAX - g_mem.allocated) return err_report(ERR_VALUE_TOO_LARGE);
        bytes = g_mem.allocated + bytes;
    } else if (sign < 0) {
        // Taking away more than is allocated would give a negative size, so it is refused here.
        if (bytes > g_mem.allocated) return err_report(ERR_VALUE_TOO_LARGE);
        bytes = g_mem.allocated - bytes;
    }
    return apply_memory_size(bytes);
}

// The keywords of the older sizing form: 1 maxvar, 2 maxobs, 3 width.
int maxvar_keyword(const char* word) {
    // The result indexes value[] and given[] in set_maxvar, and 0 is kept for "no match". Four
    // letters are the fewest that tell maxvar from maxobs.
    if (syn_abbrev_match(word, "maxvar", 4)) return 1;
    if (syn_abbrev_match(word, "maxobs", 4)) return 2;
    if (syn_abbrev_match(word, "width", 2) || syn_abbrev_match(word, "lrecl", 2)) return 3;
    return 0;
}

// set maxvar # maxobs # [width #]: sizes the data area the way older
// versions were sized.
int set_maxvar(const SetEntry&, const char* word) {
    // Handles both the maxvar and the maxobs row, so the keywords may come in either order. Slot 0
    // of the arrays stays unused because maxvar_keyword numbers from 1.
    int64_t value[4] = {0, 0, 0, 0};
    bool given[4] = {false, false, false, false};
    // This cannot be 0: cmd_set matched the word against the table rows with the same names and
    // minimum lengths as here.
    int which = maxvar_keyword(word);
    for (;;) {
        int64_t v = 0;
        int rc = set_read_int(&v, nullptr, SET_NOLIMIT);
        if (rc) return rc;
        // A keyword given twice simply overwrites its earlier number.
        value[which] = v;
        given[which] = true;
        const char* t = tok_next(TOK_STD);
        if (!*t) break;
        which = maxvar_keyword(t);
        if (!which) return err_not_allowed(t);
    }
    // The note appears when maxobs is missing, or when both maxvar and width are. Processing goes
    // on after it.
    if (g_set.version >= 500 && (!given[2] || (!given[1] && !given[3])))
        out_styled(STYLE_TEXT, "(maxvar and maxobs no longer need be set with this version of Orvex)\n");
    if (g_ds.nvar || g_ds.nobs) return err_report(ERR_DATA_IN_MEMORY);
    // An explicit width wins; maxvar is turned into a width only when none was given.
    int64_t width = value[3];
    if (!given[3] && given[1]) {
        // Two bytes a variable; a count past the widest record is capped
        // before it is doubled.
        width = value[1] > MEM_MAX_WIDTH ? MEM_MAX_WIDTH : 2 * value[1];
        // Small counts are raised to 6 bytes: maxvar 2 gives 4, which becomes 6, while maxvar 3
        // gives 6 by itself.
        if (width < 5) width = 6;
        if (width > MEM_MAX_WIDTH) width = MEM_MAX_WIDTH;
    }
    int64_t maxobs = value[2];
    // With only one of the two dimensions known there is no size to compute, so the command
    // succeeds and leaves the area unchanged. "set maxobs 1000" alone ends here.
    if (width == 0 || maxobs == 0) return 0;
    MemStats st;
    mem_stats(&st);
    // This is the largest product of maxobs and width + 4 that still fits once the heap in use and
    // the fixed 16 bytes are added. Testing width first keeps width + 4 from overflowing in the
    // second test.
    int64_t room = INT64_MAX - st.heap_used - 16;
    if (width > room - 4 || maxobs > room / (width + 4)) return err_report(ERR_VALUE_TOO_LARGE);
    // Each observation takes its width plus 4 bytes. For maxvar 100 and maxobs 1000 the width is
    // 200, so the request is the heap in use plus 204000 plus 16.
    return apply_memory_size(st.heap_used + maxobs * (width + 4) + 16);
}

// The three seed commands read alike and differ only in the generator they set. Zero and negative
// seeds are valid, and a seed beyond 32 bits saturates, so all numbers above 2147483647 give the
// same seed.
int set_seed0(const SetEntry&, const char*) {
    int64_t v = 0;
    int rc = set_read_int(&v, nullptr, SET_END | SET_NEGATIVE | SET_ZERO);
    if (rc) return rc;
    exp_uniform0_seed(clamp_int(v));
    return 0;
}

int set_seed(const SetEntry&, const char*) {
    int64_t v = 0;
    int rc = set_read_int(&v, nullptr, SET_END | SET_NEGATIVE | SET_ZERO);
    if (rc) return rc;
    exp_seed_setting(clamp_int(v));
    return 0;
}

// Goes to the sort routines and leaves the random-number seeds alone.
int set_sortseed(const SetEntry&, const char*) {
    int64_t v = 0;
    int rc = set_read_int(&v, nullptr, SET_END | SET_NEGATIVE | SET_ZERO);
    if (rc) return rc;
    dat_sortseed_set(clamp_int(v));
    return 0;
}

// set obs #: adds observations holding missing values and empty strings;
// observations are never removed here.
int set_obs(const SetEntry&, const char*) {
    int64_t v = 0;
    int rc = set_read_int(&v, nullptr, SET_END | SET_NEGATIVE | SET_ZERO);
    if (rc) return rc;
    int old = g_ds.nobs;
    // The current count is the lower bound, which is what stops this command from dropping
    // observations: with 100 in memory, 50 is refused and 100 is accepted. The check runs on the
    // 64-bit value, so the cast below it cannot lose digits.
    rc = set_check_range("obs", v, old, static_cast<int64_t>(mem_max_obs()) - 1);
    if (rc) return rc;
    int n = static_cast<int>(v);
    rc = dat_set_obs(n);
    if (rc) return rc;
    // Short message 67: "obs was %d, now %d".
    char msg[80];
    // The format comes from the message table, so that text must keep exactly two %d, the old
    // count first. The line is printed only after dat_set_obs has succeeded.
    std::snprintf(msg, sizeof msg, err_short_text(67), old, n);
    out_styled(STYLE_INPUT, msg);
    return 0;
}

// The order decides: the first keyword that accepts the word wins, so "l"
// is level, "d" display and "r" rmsg, while "t", "m", "s" and "o" match none.
const SetEntry k_settings[] = {
    {"tol", 3, set_tol, nullptr, nullptr, 0, 0, 0},
    {"getsockopt", 10, set_onoff, &g_set.getsockopt, nullptr, 0, 0, 0},
    {"checksum", 8, set_onoff, &g_set.checksum, nullptr, 0, 0, 0},
    {"netdebug", 8, set_onoff, &g_set.netdebug, nullptr, 0, 0, 0},
    {"httpproxyport", 10, set_proxy_port, nullptr, nullptr, 0, 0, 0},
    {"timeout1", 8, set_int, nullptr, &g_set.timeout1, SET_END, 1, 32000},
    {"timeout2", 8, set_int, nullptr, &g_set.timeout2, SET_END, 1, 32000},
    {"timeout3", 8, set_int, nullptr, &g_set.timeout3, SET_END, 1, 32000},
    {"httpheaders", 11, set_int, nullptr, &g_set.httpheaders, SET_END, 10, 32000},
    {"httpproxyhost", 10, set_proxy_host, nullptr, nullptr, 0, 0, 0},
    {"httpproxyuser", 10, set_proxy_user, nullptr, nullptr, 0, 0, 0},
    {"httpproxypw", 11, set_proxy_pw, nullptr, nullptr, 0, 0, 0},
    {"httpproxy", 9, set_onoff, &g_proxy.use_proxy, nullptr, 0, 0, 0},
    {"httpproxyauth", 10, set_onoff, &g_proxy.use_auth, nullptr, 0, 0, 0},
    {"type", 2, set_type, nullptr, nullptr, 0, 0, 0},
    {"plot", 4, set_onoff, &g_set.plot, nullptr, 0, 0, 0},
    {"help", 1, set_help, nullptr, nullptr, 0, 0, 0},
    {"prefix", 1, set_prefix, nullptr, nullptr, 0, 0, 0},
    {"graphics", 1, set_onoff, &g_set.graphics, nullptr, 0, 0, 0},
    {"rssmat", 0, set_onoff, &g_set.rssmat, nullptr, 0, 0, 0},
    {"bmat", 0, set_onoff, &g_set.bmat, nullptr, 0, 0, 0},
    {"beep", 1, set_onoff, &g_set.beep, nullptr, 0, 0, 0},
    {"virtual", 3, set_onoff, &g_set.virt, nullptr, 0, 0, 0},
    {"rmsg", 1, set_onoff, &g_set.rmsg, nullptr, 0, 0, 0},
    {"debug", 5, set_onoff, &g_set.debug, nullptr, 0, 0, 0},
    {"matsize", 3, set_matsize, nullptr, nullptr, 0, 0, 0},
    {"more", 2, set_more, nullptr, nullptr, 0, 0, 0},
    {"output", 2, set_output, nullptr, nullptr, 0, 0, 0},
    {"log", 2, set_log, nullptr, nullptr, 0, 0, 0},
    {"level", 1, set_level, nullptr, nullptr, 0, 0, 0},
    {"display", 1, set_display, nullptr, nullptr, 0, 0, 0},
    {"trace", 2, set_onoff, &g_set.trace, nullptr, 0, 0, 0},
    {"IBM", 3, set_irrelevant, nullptr, nullptr, 0, 0, 0},
    {"ANSI", 1, set_irrelevant, nullptr, nullptr, 0, 0, 0},
    {"pen", 3, set_pen, nullptr, nullptr, 0, 0, 0},
    {"textsize", 2, set_int, nullptr, &g_set.textsize, SET_END | SET_NEGATIVE | SET_ZERO, 1, 400},
    {"adosize", 1, set_int, nullptr, &g_set.adosize, SET_END | SET_NEGATIVE | SET_ZERO, 10, 500},
    {"unlinktimeout", 13, set_int, nullptr, &g_set.unlinktimeout, SET_END | SET_ZERO, 0, 5000},
    {"video", 1, set_irrelevant, nullptr, nullptr, 0, 0, 0},
    {"pollrate", 8, set_pollrate, nullptr, nullptr, 0, 0, 0},
    {"polltime", 8, set_polltime, nullptr, nullptr, 0, 0, 0},
    {"linegap", 5, set_linegap, nullptr, nullptr, 0, 0, 0},
    {"entries", 7, set_entries, nullptr, nullptr, 0, 0, 0},
    {"maxvar", 4, set_maxvar, nullptr, nullptr, 0, 0, 0},
    {"maxobs", 4, set_maxvar, nullptr, nullptr, 0, 0, 0},
    {"memory", 3, set_memory, nullptr, nullptr, 0, 0, 0},
    {"seed0", 5, set_seed0, nullptr, nullptr, 0, 0, 0},
    {"seed", 2, set_seed, nullptr, nullptr, 0, 0, 0},
    {"sortseed", 0, set_sortseed, nullptr, nullptr, 0, 0, 0},
    {"obs", 2, set_obs, nullptr, nullptr, 0, 0, 0},
};

// The tol row is passed over unless debug is on; the search then goes on as if the row were
// absent. A minimum of 0 asks for an exact match, so "sortseed" must be typed in full.
bool entry_accepts(const SetEntry& e, const char* word) {
    if (e.handler == set_tol && !g_set.debug) return false;
    if (e.minimum == 0) return std::strcmp(word, e.word) == 0;
    return syn_abbrev_match(word, e.word, e.minimum);
}

}  // namespace

// ---- readers -------------------------------------------------------------------

int set_read_int(int64_t* value, int* dest, int flags) {
    // The checks run in a fixed order: a missing token, a non-number, trailing text if SET_END is
    // given, the sign, then the 16-bit limit. Neither output is written until all have passed, so
    // callers can rely on their old values after a failure.
    const char* t = tok_next(TOK_NUMERIC);
    if (!*t) return err_report(ERR_SYNTAX);
    long long v = 0;
    if (tok_parse_long(t, &v) != 0) return report_not_number(t);
    if (flags & SET_END) {
        int rc = syn_expect_end();
        if (rc) return rc;
    }
    // Both signs need permission: without SET_NEGATIVE or SET_ZERO such a number is a syntax
    // error, before any range check by the caller.
    if ((v < 0 && !(flags & SET_NEGATIVE)) || (v == 0 && !(flags & SET_ZERO))) return err_report(ERR_SYNTAX);
    // The 16-bit limit belongs to the destination. A null dest skips it, and the caller gets the
    // full 64-bit number through value and must bound it; SET_NOLIMIT lifts the limit but still
    // clamps what goes into dest.
    if (dest) {
        if (!(flags & SET_NOLIMIT) && (v > SETTING_MAX16 || v < SETTING_MIN16)) return err_report(ERR_LIMIT);
        *dest = clamp_int(v);
    }
    *value = v;
    return 0;
}

// Only the exact words on and off count; abbreviations and numbers are refused. The flag is
// written last, so any error leaves it as it was.
int set_read_onoff(unsigned char* flag) {
    char word[20];
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
    int rc = syn_expect_end();
    if (rc) return rc;
    if (std::strcmp(word, "on") == 0) *flag = 1;
    else if (std::strcmp(word, "off") == 0) *flag = 0;
    else return err_required("on or off");
    return 0;
}

// Both bounds are inclusive. On failure it prints the message itself, using name as the user
// should see it, so callers just pass the 198 on: pen 10 gives "pen must be between 1 and 9".
int set_check_range(const char* name, int64_t value, int64_t low, int64_t high) {
    if (value >= low && value <= high) return 0;
    char msg[160];
    std::snprintf(msg, sizeof msg, "%s must be between %lld and %lld\n", name,
                  static_cast<long long>(low), static_cast<long long>(high));
    out_styled(STYLE_ERROR, msg);
    return 198;
}

// ---- set -----------------------------------------------------------------------

int cmd_set(int) {
    // Refused under by before a token is read, so no setting can change once per group.
    if (g_flags.by_state) return err_report(ERR_NOT_WITH_BY);
    char word[TOKEN_SIZE];
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
    if (!*word) return err_report(ERR_SYNTAX);
    // The scan stops at the first row that accepts the word. The handler gets the word as typed,
    // because set_maxvar has to know which of its keywords started the line.
    for (const SetEntry& e : k_settings)
        if (entry_accepts(e, word)) return e.handler(e, word);
    return err_not_allowed(word);
}

// ---- extended macro functions ------------------------------------------------------

namespace {

// Writes the text into the macro buffer.
int ext_put(char* buffer, const char* text) {
    tok_copy_bounded(buffer, text, MACRO_BUF);
    return 0;
}

const char* onoff_text(unsigned char flag) { return flag ? "on" : "off"; }

}  // namespace

int set_ext_value(char* buffer) {
    // The branches below only note where the value lives; it is turned into text after the rest of
    // the line has been checked. At most one of number and flag is set, and type writes its name
    // into text directly.
    char word[TOKEN_SIZE];
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
    char text[32];
    text[0] = '\0';
    const int* number = nullptr;
    const unsigned char* flag = nullptr;
    // Names are compared whole, so the abbreviations that the set command accepts fail here with a
    // syntax error.
    if (std::strcmp(word, "adosize") == 0) number = &g_set.adosize;
    else if (std::strcmp(word, "level") == 0) number = &g_set.level;
    else if (std::strcmp(word, "matsize") == 0) number = &g_interp.matsize;
    else if (std::strcmp(word, "textsize") == 0) number = &g_set.textsize;
    else if (std::strcmp(word, "more") == 0) number = &g_set.more;
    else if (std::strcmp(word, "beep") == 0) flag = &g_set.beep;
    else if (std::strcmp(word, "graphics") == 0) flag = &g_set.graphics;
    else if (std::strcmp(word, "rmsg") == 0) flag = &g_set.rmsg;
    else if (std::strcmp(word, "trace") == 0) flag = &g_set.trace;
    else if (std::strcmp(word, "virtual") == 0) flag = &g_set.virt;
    else if (std::strcmp(word, "type") == 0) tok_copy_bounded(text, var_type_name(g_set.type), sizeof text);
    else if (std::strcmp(word, "display") == 0 || std::strcmp(word, "log") == 0) {
        // The first letter is enough, since the word is already known to be display or log.
        const OutputChannel& ch = g_chan[word[0] == 'd' ? CHAN_RESULTS : CHAN_LOG];
        const char* sub = tok_next(TOK_STD);
        if (std::strcmp(sub, "linesize") == 0) number = &ch.linesize;
        else if (std::strcmp(sub, "pagesize") == 0) number = &ch.pagesize;
        else return err_report(ERR_SYNTAX);
    } else {
        return err_report(ERR_SYNTAX);
    }
    if (*tok_next(TOK_STD)) return err_report(ERR_SYNTAX);
    // For type both pointers are null, so the text stored above passes through unchanged. The more
    // setting comes out as its number: after "set more off" the answer is 1.
    if (number) std::snprintf(text, sizeof text, "%d", *number);
    if (flag) tok_copy_bounded(text, onoff_text(*flag), sizeof text);
    return ext_put(buffer, text);
}

int set_ext_log(char* buffer) {
    const char* t = tok_next(TOK_STD);
    // With no further word the answer is the log's name, or an empty text when the log channel's
    // fd is 0.
    if (!*t) return ext_put(buffer, g_chan[CHAN_LOG].fd != 0 ? g_log_name : "");
    if (std::strcmp(t, "on") != 0 || *tok_next(TOK_STD)) return err_report(ERR_SYNTAX);
    // Reports the channel's on switch alone; whether a log file is open is not looked at here.
    return ext_put(buffer, onoff_text(g_chan[CHAN_LOG].on ? 1 : 0));
}
