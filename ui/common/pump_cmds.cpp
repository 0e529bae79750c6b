// The sleep and notify commands.
#include <cmath>
#include <cstring>

#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/run_facts.h"
#include "engine/tokenizer.h"
#include "ui/ui_cmds.h"
#include "engine/front_end.h"

namespace {
// The longest notify message.
constexpr int NOTIFY_MAX = 81;
}

int cmd_sleep(int) {
    char word[TOKEN_SIZE];
    tok_copy_bounded(word, tok_next(TOK_NUMERIC), TOKEN_SIZE);
    double ms = 0;
    if (!*word || tok_parse_double(word, &ms) != 0) return err_name(5, word);
    const char* more = tok_next(TOK_STD);
    if (*more) return err_not_allowed(more);
    // Whole milliseconds; a negative time waits not at all, and a time
    // beyond what a wait can count waits as long as it can.
    ms = std::trunc(ms);
    if (!(ms > 0)) ms = 0;
    if (ms > 2147483647.0) ms = 2147483647.0;
    return win_sleep_ms(static_cast<int>(ms));
}

int cmd_notify(int) {
    char message[NOTIFY_MAX + 1] = "Orvex needs attention";
    const char* word = tok_next(TOK_STD);
    if (*word) tok_copy_bounded(message, word[0] == '"' ? word + 1 : word, NOTIFY_MAX + 1);
    const char* more = tok_next(TOK_STD);
    if (*more) return err_not_allowed(more);
    // A batch run has no one to call.
    if (g_batch) return err_report(ERR_BATCH_IGNORED);
    if (win_input_waiting()) return 0;
    const int key = win_alert_wait(message);
    if (key == 3 || key == 'q') g_interp.break_flag = g_interp.break_enabled;
    return g_interp.break_flag ? 1 : 0;
}
