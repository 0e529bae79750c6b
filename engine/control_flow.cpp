// Braced blocks, the if, else and while commands, and typed while loops.
#include "engine/control_flow.h"

#include <cstdio>
#include <cstring>

#include "data/dataset.h"
#include "data/expr.h"
#include "engine/command_run.h"
#include "engine/input.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/programs.h"
#include "engine/tokenizer.h"

int g_while_count = 0;

namespace {

bool line_is_blank(const char* s) {
    while (*s == ' ') ++s;
    return *s == 0;
}

// Finds the brace that opens the block of an if or while line: the first
// "{" outside double-quoted and compound-quoted strings and outside
// parentheses and brackets. Returns its index, or -1 when there is none.
int find_open_brace(const char* line) {
    int depth = 0;
    const char* p = line;
    while (*p) {
        if (const char* after = tok_skip_quoted(p); after != p) {
            p = after;
            continue;
        }
        if (*p == '(' || *p == '[') ++depth;
        else if (*p == ')' || *p == ']') --depth;
        else if (*p == '{' && depth == 0) return static_cast<int>(p - line);
        ++p;
    }
    return -1;
}

// Scans a line of a block: a "}" outside double quotes ends the block and
// the line is cut there; a "{" stops the scan, since it opens a nested block
// that the line's own command reads. True when the block ended.
bool cut_at_block_end(char* line) {
    bool quoted = false;
    for (char* p = line; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
        } else if (!quoted && *p == '{') {
            return false;
        } else if (!quoted && *p == '}') {
            *p = 0;
            return true;
        }
    }
    return false;
}

}  // namespace

int prog_brace_count(const char* line) {
    int count = 0;
    int compound = 0;
    bool quoted = false;
    const char* p = line;
    while (*p) {
        if (quoted) {
            if (*p == '"') quoted = false;
            ++p;
        } else if (p[0] == '`' && p[1] == '"') {
            ++compound;
            p += 2;
        } else if (compound > 0 && p[0] == '"' && p[1] == '\'') {
            --compound;
            p += 2;
        } else {
            if (compound == 0) {
                if (*p == '"') quoted = true;
                else if (*p == '{') ++count;
                else if (*p == '}') --count;
            }
            ++p;
        }
    }
    return count;
}

int prog_run_block() {
    int saved_executing = g_flags.executing;
    int saved_last_if = g_flags.last_if;
    // The words before the brace (prefixes such as else or capture) are
    // already running this block: blank them with the brace, so that the
    // rest of the line does not run them a second time.
    if (char* brace = std::strchr(g_cmdbuf, '{')) std::memset(g_cmdbuf, ' ', static_cast<size_t>(brace - g_cmdbuf) + 1);
    int code = 0;
    // A Break skips the rest of the block, whose lines are still read up to
    // its closing brace: left unread, they would run as the commands of the
    // do-file around the block. The Break is set aside while they are read,
    // since a pending Break ends the reading of a do-file, and is raised
    // again when the block ends, for the levels around it to act on.
    bool broken = false;
    auto take_break = [&] {
        if (!g_interp.break_flag) return;
        g_interp.break_flag = 0;
        broken = true;
        g_flags.executing = 0;
        if (code == 0) code = 1;
    };
    for (;;) {
        take_break();
        bool ended = cut_at_block_end(g_cmdbuf);
        if (!line_is_blank(g_cmdbuf)) {
            tok_set_input(g_cmdbuf);
            if (prog_execute() == 0) {
                g_flags.executing = saved_executing;
                g_flags.last_if = saved_last_if;
                g_flags.exit_request = 1;
                if (broken) g_interp.break_flag = 1;
                return 0;
            }
            if (g_flags.last_rc != 0) {
                g_flags.executing = 0;
                if (code == 0) code = g_flags.last_rc;
            }
        }
        if (ended) break;
        take_break();
        if (prog_next_command(1)) {
            // Typed input that ends inside the block abandons it; the end
            // of a do-file or program ends the block.
            if (inp_keyboard_ended() && code == 0) {
                out_newline();
                code = err_report(ERR_UNEXPECTED_EOF);
            }
            break;
        }
    }
    g_flags.executing = saved_executing;
    g_flags.last_if = saved_last_if;
    if (broken) g_interp.break_flag = 1;
    return code;
}

int cmd_if(int mode) {
    int saved_executing = g_flags.executing;
    int loop_start = 0;
    if (mode == 1) {
        if (!g_flags.running_program) return prog_run_while();
        // The line that holds the while, read again while the condition holds.
        loop_start = g_level.prog_line - 1;
    }
    int brace = find_open_brace(g_cmdbuf);
    if (brace < 0) return err_required("{");
    if (g_flags.executing) {
        // The condition is read by the standard parser as an if-condition:
        // the line ends at the brace and "if" is the pending token.
        g_cmdbuf[brace] = 0;
        tok_copy_bounded(g_tok.token, "if", TOKEN_SIZE);
        g_tok.pushed_back = 1;
        g_accept.varlist = ACCEPT_NOT;
        int rc = syn_parse_std();
        if (rc) return rc;
        int truth = exp_eval_if(g_parsed.first) ? 1 : 0;
        g_flags.executing = truth;
        g_flags.last_if = truth;
    }
    std::memset(g_cmdbuf, ' ', static_cast<size_t>(brace));
    g_cmdbuf[brace] = '{';
    tok_set_input(g_cmdbuf);
    sys_poll_step();
    int rc = prog_run_block();
    if (mode == 1 && g_flags.executing) g_level.prog_line = loop_start;
    g_flags.executing = saved_executing;
    return rc;
}

int cmd_else(int) {
    int saved_executing = g_flags.executing;
    if (g_flags.last_if) g_flags.executing = 0;
    tok_copy_bounded(g_cmdword, tok_next(TOK_STD), sizeof g_cmdword);
    int rc = prog_dispatch_command();
    g_flags.executing = saved_executing;
    return rc;
}

int prog_run_while() {
    if (g_while_count >= WHILE_MAX_RUNNING) return err_report(ERR_SYNTAX);
    char name[24];
    std::snprintf(name, sizeof name, "%dwhile", g_while_count);
    // The loop is stored from the line as typed, before macro expansion, so
    // that each pass expands its condition and its body afresh.
    char first[sizeof g_cmdline_kept];
    tok_copy_bounded(first, g_cmdline_kept, sizeof first);
    if (!std::strchr(first, '{')) return err_required("{");
    int rc = prog_define_body(name, 0, first);
    if (rc) return rc;

    int saved_running = g_flags.running_program;
    int saved_line = g_level.prog_line;
    char saved_name[sizeof g_level.prog_name];
    std::memcpy(saved_name, g_level.prog_name, sizeof saved_name);
    int lines = 0;
    if (HeapObject* p = prog_find(name, g_level.prog_owner, &lines, 0)) prog_mark_running(p, 1);
    g_flags.running_program = 1;
    g_level.prog_line = 0;
    tok_copy_bounded(g_level.prog_name, name, sizeof g_level.prog_name);
    ++g_while_count;

    int code = 0;
    for (;;) {
        if (prog_next_command(1)) {
            code = 0;
            break;
        }
        if (g_interp.break_flag) {
            code = 1;
            break;
        }
        int go_on = prog_execute();
        code = g_flags.last_rc;
        if (!go_on || code != 0) break;
        // A Break that came while a command that does not look for one ran
        // stops the loop here, before the next line clears it.
        if (g_interp.break_flag) {
            code = 1;
            break;
        }
    }

    g_flags.running_program = saved_running;
    g_level.prog_line = saved_line;
    std::memcpy(g_level.prog_name, saved_name, sizeof saved_name);
    --g_while_count;
    if (HeapObject* p = prog_find(name, g_level.prog_owner, &lines, 0)) mem_obj_free(p);
    g_flags.last_rc = code;
    return code;
}
