// Settings and the set command.
#include "engine/settings.h"

#include <cstdio>
#include <cstring>

#include "data/dataset.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"

Settings g_set;

namespace {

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

int set_memory() {
    const char* t = tok_next(TOK_STD);
    if (!*t) return err_report(4);
    int sign = 0;
    if (std::strcmp(t, "+") == 0 || std::strcmp(t, "-") == 0) {
        sign = *t == '+' ? 1 : -1;
        t = tok_next(TOK_STD);
        if (!*t) return err_report(4);
    }
    char num[TOKEN_SIZE];
    tok_copy_bounded(num, t, sizeof num);
    long long unit = 1024;
    size_t n = std::strlen(num);
    char last = num[n - 1];
    if (last == 'k' || last == 'm' || last == 'g') {
        unit = last == 'k' ? 1024LL : last == 'm' ? 1048576LL : 1073741824LL;
        num[n - 1] = 0;
    }
    long long v = 0;
    if (tok_parse_long(num, &v) != 0 || v <= 0) return err_report(4);
    // Sizes are formed in 64-bit arithmetic, so 4g and more are right.
    long long bytes = v * unit;
    if (sign > 0) bytes = g_mem.allocated + bytes;
    else if (sign < 0) {
        if (bytes > g_mem.allocated) return err_report(912);
        bytes = g_mem.allocated - bytes;
    }
    if (g_ds.nvar || g_ds.nobs) return err_report(13);
    int rc = mem_set_size(bytes);
    switch (rc) {
    case 0: {
        unsigned char style = g_out.style;
        g_out.style = STYLE_TEXT;
        out_printf("(%lldk)\n", static_cast<long long>(g_mem.allocated / 1024));
        g_out.style = style;
        return 0;
    }
    case 3: return err_report(910);
    case 4: return err_report(912);
    case 5: case 6: case 7: return err_report(909);
    case 8: return err_report(691);
    default: return rc >= 600 ? rc : 1000;
    }
}

}  // namespace

int cmd_set(int) {
    if (g_flags.by_state) return err_report(15);
    char word[TOKEN_SIZE];
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
    if (!*word) return err_report(4);
    if (syn_abbrev_match(word, "beep", 1)) return set_read_onoff(&g_set.beep);
    if (syn_abbrev_match(word, "rmsg", 1)) return set_read_onoff(&g_set.rmsg);
    if (syn_abbrev_match(word, "more", 2)) {
        unsigned char on = 0;
        int rc = set_read_onoff(&on);
        if (!rc) g_set.more = on ? 0 : 1;
        return rc;
    }
    if (syn_abbrev_match(word, "trace", 2)) return set_read_onoff(&g_set.trace);
    if (syn_abbrev_match(word, "memory", 3)) return set_memory();
    return err_not_allowed(word);
}
