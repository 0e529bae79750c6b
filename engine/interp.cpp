// Command loop: next command line, execution, dispatch and the report of
// return codes.
#include "engine/interp.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "data/dataset.h"
#include "engine/command_run.h"
#include "engine/commands.h"
#include "engine/control_flow.h"
#include "engine/input.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/programs.h"
#include "engine/settings.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"
#include "platform/platform.h"
#include "engine/front_end.h"

// The command counter wraps to 1 before it reaches the largest int.
constexpr int CMD_COUNTER_WRAP = 2147483646;

void prog_trace_line(const char* line) {
    OutStyleGuard style(STYLE_INPUT);
    unsigned char level = g_out.level;
    g_out.level = LEVEL_INFORM;
    out_text(g_flags.executing ? "-" : " ");
    out_text(line);
    out_newline();
    g_out.level = level;
}

void (*g_line_hook)(bool done) = nullptr;

namespace {

// Cache of the program whose lines are being read.
HeapObject* g_cache_obj = nullptr;
char g_cache_name[9] = "";
char g_cache_owner[9] = "";
int g_cache_lines = 0;

bool cache_valid() {
    if (!g_cache_obj) return false;
    if (std::strcmp(g_cache_name, g_level.prog_name) != 0) return false;
    if (std::strcmp(g_cache_owner, g_level.prog_owner) != 0) return false;
    // An object freed above the cached one has moved it.
    return g_mem.freed_mark == nullptr ||
           g_mem.freed_mark <= reinterpret_cast<unsigned char*>(g_cache_obj);
}

bool line_is_blank_or_comment(const char* s) {
    while (*s == ' ') ++s;
    return *s == 0 || *s == '*';
}

}  // namespace

int prog_next_command(int from_program) {
    for (;;) {
        if (from_program && g_flags.running_program) {
            if (!cache_valid()) {
                int lines = 0;
                g_cache_obj = prog_find(g_level.prog_name, g_level.prog_owner, &lines, 0);
                std::snprintf(g_cache_name, sizeof g_cache_name, "%s", g_level.prog_name);
                std::snprintf(g_cache_owner, sizeof g_cache_owner, "%s", g_level.prog_owner);
                g_cache_lines = lines;
                g_mem.freed_mark = nullptr;
            }
            if (!g_cache_obj || g_level.prog_line >= g_cache_lines) return 1;
            prog_body_line(g_cache_obj, g_level.prog_line, g_cmdbuf, CMD_BUF_SIZE);
            g_cmdbuf[0] = ' ';
            if (g_set.trace) prog_trace_line(g_cmdbuf);
            ++g_level.prog_line;
        } else {
            if (g_level.reader && g_interp.break_flag) return 1;
            // After the typed input has ended, the command loop reads on to
            // the line that ends the session.
            if (!from_program && g_keyboard_end == KBD_ENDED) g_keyboard_end = KBD_END_LINE;
            win_busy_flag = 0;
            inp_read_line(CMD_BUF_SIZE, 1);
            while (win_busy_flag) win_drain();
            win_busy_flag = 1;
            if (g_level.reader && g_end_of_input) return 1;
            if (from_program && inp_keyboard_ended()) return 1;
        }
        if (line_is_blank_or_comment(g_cmdbuf)) continue;
        tok_set_input(g_cmdbuf);
        return 0;
    }
}

int g_dialog_button = 0;

int prog_dispatch_command() {
    int rc = prog_dispatch();
    dat_set_nvar(g_committed_vars);
    return rc;
}

namespace {

// Lines being run by execute_line: 1 for a line typed at the prompt, more
// for the lines of a do-file, program or block that it runs.
int s_line_depth = 0;

// Runs the command; clear_break false keeps a pending Break.
bool run_command(bool expand, bool clear_break) {
    g_flags.by_state = 0;
    if (clear_break) g_interp.break_flag = 0;
    g_flags.exit_request = 0;
    g_flags.last_by_group = 1;
    int rc = expand ? mac_expand_line() : 0;
    if (rc == 0) {
        tok_copy_bounded(g_cmdword, tok_next(TOK_STD), sizeof g_cmdword);
        rc = prog_dispatch_command();
    }
    g_flags.last_rc = rc;
    if (!g_flags.exit_request) return false;
    if (g_flags.shutdown_request) sys_shutdown(0);
    else g_flags.exit_request = 0;
    return true;
}

}  // namespace

bool prog_run_command(bool expand) { return run_command(expand, true); }

namespace {

// One command line: its macros expanded, dispatched, and its return code
// reported; 0 when the session is to end.
int execute_line() {
    if (g_shutdown) {
        g_flags.shutdown_request = 1;
        g_flags.exit_request = 1;
        return 0;
    }
    ClockStamp start{};
    start.hour = -1;
    if (g_set.rmsg) sys_clock_now(&start, false);
    if (!g_flags.running_program) tok_copy_bounded(g_cmdline_kept, g_cmdbuf, sizeof g_cmdline_kept);
    // A Break pending before a typed line is dropped; one that came between
    // two lines of a running do-file, program or block stays set, so that
    // the level running them stops on it.
    ++s_line_depth;
    const bool ended = run_command(true, s_line_depth == 1);
    --s_line_depth;
    if (ended) return 0;
    prog_report_rc(&start);
    return 1;
}

}  // namespace

int prog_execute() {
    if (!g_line_hook) return execute_line();
    g_line_hook(false);
    const int go_on = execute_line();
    g_line_hook(true);
    return go_on;
}

void prog_report_rc(const ClockStamp* start) {
    int rc = g_flags.last_rc;
    ClockStamp end{};
    int took[2] = {0, 0};
    if (g_set.rmsg) {
        sys_clock_now(&end, true);
        if (start->hour != -1) sys_clock_elapsed(start, &end, took);
    }
    g_out.style = STYLE_INPUT;
    if (g_flags.running_program) return;
    char buf[64];
    if (rc != 0) {
        if (rc == 1) {
            OutStyleGuard error(STYLE_ERROR);
            out_display("--Break--\n", DEST_BOTH, 0);
        }
        std::snprintf(buf, sizeof buf, g_set.rmsg ? "r(%d);" : "r(%d);\n", rc);
        out_display(buf, DEST_BOTH, 0);
    } else if (g_set.rmsg) {
        out_display("r;", DEST_BOTH, 0);
    }
    if (g_set.rmsg) {
        std::snprintf(buf, sizeof buf, " t=%d.%02d %d:%02d:%02d\n", took[0], took[1], end.hour,
                      end.minute, end.second);
        out_display(buf, DEST_BOTH, 0);
    }
}

void syn_reset() {
    dat_set_committed(g_ds.nvar);
    syn_accept_defaults();
    mat_current_type = OBJ_EST;
    g_out.style = STYLE_RESULT;
}

namespace {

bool entry_matches(const CommandEntry& e, const char* word) {
    if (!cmd_in_version(e, g_set.version)) return false;
    if (syn_abbrev_match(word, e.word, e.minimum)) return true;
    return word[0] == '!' && std::strcmp(e.word, "shell") == 0;
}

int run_entry(const CommandEntry& e) {
    if (!e.handler) return -1;
    return e.handler(e.mode);
}

}  // namespace

int prog_dispatch() {
    if (g_shutdown) {
        g_flags.shutdown_request = 1;
        g_flags.exit_request = 1;
        return 0;
    }
    syn_reset();
    if (++g_interp.cmd_counter >= CMD_COUNTER_WRAP) g_interp.cmd_counter = 1;
    out_flush();
    win_poll();

    const char* word = g_cmdword;
    if (word[0] == 0 || word[0] == '*') return 0;
    if (word[0] == '{') return prog_run_block();
    int rc = -1;
    bool matched = false;
    for (const CommandEntry* e = g_command_table; e->word; ++e) {
        if (e->group != CMD_CONTROL) continue;
        if (entry_matches(*e, word)) {
            matched = true;
            rc = run_entry(*e);
            break;
        }
    }
    if (!matched) {
        if (!g_flags.executing) return 0;
        for (const CommandEntry* e = g_command_table; e->word; ++e) {
            if (e->group == CMD_CONTROL) continue;
            if (entry_matches(*e, word)) {
                rc = run_entry(*e);
                break;
            }
        }
    }
    if (rc >= 0) return rc;
    // A command not built in (or not available here): a defined program of
    // that name, else an ado-file.
    int lines = 0;
    if (prog_find(word, g_level.prog_owner, &lines, 0)) return prog_run_do(RUN_PROGRAM);
    return prog_autoload();
}
