// The file commands erase, dir, shell and winexec, and the pause of the log
// file around an outside command.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file_layer.h"
#include "engine/format.h"
#include "engine/interp_state.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/run_facts.h"
#include "engine/tokenizer.h"
#include "net/dir_shell.h"
#include "net/net_cmds.h"
#include "platform/dir_list.h"
#include "platform/process.h"
#include "engine/front_end.h"

namespace {

// The log file closed while an outside command runs.
struct PausedLog {
    bool paused = false;
    int on = 0;
    char name[PATH_BUF] = {};
};
PausedLog s_paused;

// Reads "using <the rest of the line>" with options: the file name of
// erase, hexdump and dir.
int parse_file_name(int using_mode) {
    static std::string line;
    line = "using ";
    line += g_tok.cursor;
    tok_set_input(line.c_str());
    syn_accept_options_only();
    g_accept.using_ = using_mode;
    return syn_parse_std();
}

constexpr int WIDE_NAMES = 3;
constexpr int NAME_COLUMN = 18;

int print_dir_entry(const DirEntry& e, bool wide, int* on_line) {
    char field[DIR_SIZE_BUF];
    {
        OutStyleGuard style(STYLE_TEXT);
        if (e.is_dir)
            out_text("  <dir>");
        else
            out_text(dir_size_text(field, e.size));
        if (wide) {
            out_blank();
        } else {
            int month, day, year, hour, minute;
            plat_local_time(e.mtime, &month, &day, &year, &hour, &minute);
            out_printf("  %2d/%02d/%02d %2d:%02d  ", month, day, year % 100, hour, minute);
        }
    }
    OutStyleGuard style(STYLE_RESULT);
    bool long_name = e.name.size() > NAME_COLUMN;
    if (long_name)
        out_text(e.name.c_str());
    else
        out_printf("%-18s", e.name.c_str());
    if (long_name || ++*on_line == (wide ? WIDE_NAMES : 1)) {
        *on_line = 0;
        if (out_newline()) return 1;
    }
    return 0;
}

// The directory and the name pattern of a dir pattern.
void split_pattern(const char* pattern, std::string* dir, std::string* name) {
    std::string p = pattern;
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) {
        dir->clear();
        *name = p;
    } else {
        *dir = slash == 0 ? "/" : p.substr(0, slash);
        *name = p.substr(slash + 1);
    }
    if (name->empty()) *name = "*.*";
}

// Splits a command line into words at blanks, double quotes grouping.
std::vector<std::string> split_words(const char* line) {
    std::vector<std::string> words;
    std::string w;
    bool quoted = false, have = false;
    for (const char* p = line; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            have = true;
        } else if (*p == ' ' && !quoted) {
            if (have) words.push_back(w);
            w.clear();
            have = false;
        } else {
            w += *p;
            have = true;
        }
    }
    if (have) words.push_back(w);
    return words;
}

// Runs a command line: in shell mode through the command interpreter,
// waiting for it; otherwise the program itself, returning at once.
int run_outside(const char* line, bool shell) {
    if (g_batch) return err_report(ERR_BATCH_IGNORED);
    std::vector<std::string> words;
    if (shell) {
        char program[PATH_BUF];
        mac_get_bounded("S_SHELL", program, sizeof program);
        char* prog = tok_trim_blanks(program);
        words.push_back(*prog ? prog : "/bin/sh");
        if (*line) {
            words.push_back("-c");
            words.push_back(line);
        }
    } else {
        words = split_words(line);
    }
    out_flush();
    long pid = plat_spawn(words, !shell);
    if (pid < 0) {
        int why = static_cast<int>(-pid);
        if (why == ENOENT || why == ENOTDIR) return file_error(601, line);
        if (why == ENOEXEC || why == EACCES || why == EISDIR) {
            OutStyleGuard style(STYLE_ERROR);
            out_printf("%s is not a Windows executable.\n", line);
            return 9000;
        }
        return why;
    }
    if (shell) {
        while (!plat_child_done(pid)) {
            win_drain();
            win_sleep_ms(10);
        }
    }
    return 0;
}

}  // namespace

char* dir_size_text(char* buffer, long long size) {
    long long v = (10 * size + 5) >> 10;
    if (v <= 99999) {
        std::snprintf(buffer, DIR_SIZE_BUF, "%4lld.%lldk", v / 10, v % 10);
        return buffer;
    }
    std::string digits = std::to_string(v);
    int n = static_cast<int>(digits.size());
    std::string field = digits.substr(0, static_cast<size_t>(n - 4));
    if (n < 9) field += "." + digits.substr(static_cast<size_t>(n - 4), static_cast<size_t>(9 - n));
    field += "M";
    tok_copy_bounded(buffer, field.c_str(), DIR_SIZE_BUF);
    return buffer;
}

int file_log_pause(int resume) {
    OutputChannel& log = g_chan[CHAN_LOG];
    if (!resume) {
        out_flush();
        if (log.fd == 0) return 0;
        s_paused.paused = true;
        s_paused.on = log.on;
        tok_copy_bounded(s_paused.name, g_log_name, PATH_BUF);
        log.on = 0;
        win_log_closed();
        file_close(log.fd);
        log.fd = 0;
        return 0;
    }
    if (!s_paused.paused) return 0;
    s_paused.paused = false;
    char name[PATH_BUF];
    tok_copy_bounded(name, s_paused.name, PATH_BUF);
    int fd = file_open(name, FOPEN_APPEND);
    if (fd < 0) return -fd;
    log.fd = fd;
    log.on = s_paused.on;
    win_log_opened(fd);
    return 0;
}

// erase filename
int cmd_erase(int) {
    int rc = parse_file_name(ACCEPT_REQUIRED);
    if (rc) return rc;
    if ((rc = syn_opts_check()) != 0) return rc;
    char name[PATH_BUF];
    tok_copy_bounded(name, g_parsed.using_name, PATH_BUF);
    if ((rc = file_apply_prefix(name)) != 0) return rc;
    if (file_erase(name) != 0) return file_error(601, name);
    return 0;
}

// dir [pattern] [, wide]
int cmd_dir(int) {
    int rc = parse_file_name(ACCEPT_USING_ALL);
    if (rc) return rc;
    bool wide = syn_opt_present("wide", 1, 0);
    if ((rc = syn_opts_check()) != 0) return rc;
    char pattern[PATH_BUF];
    tok_copy_bounded(pattern, g_parsed.using_name[0] ? g_parsed.using_name : "*.*", PATH_BUF);
    if ((rc = file_apply_prefix(pattern)) != 0) return rc;
    char native[PATH_BUF];
    file_native_path(pattern, native);

    // A directory's name lists what it holds; so does a pattern that
    // matches nothing, looked up again as a directory.
    std::string dir, name;
    std::vector<DirEntry> entries;
    if (!plat_is_dir(native)) {
        split_pattern(native, &dir, &name);
        plat_dir_list(dir, name, &entries);
    }
    if (entries.empty() && native[0]) {
        std::string sub = native;
        if (sub.back() != '/') sub += '/';
        split_pattern((sub + "*.*").c_str(), &dir, &name);
        plat_dir_list(dir, name, &entries);
    }
    if (entries.empty()) {
        file_error(601, nullptr);
        return 0;
    }
    int on_line = 0;
    for (const DirEntry& e : entries)
        if (print_dir_entry(e, wide, &on_line)) return 1;
    if (on_line && out_newline()) return 1;
    return 0;
}

// shell [command line]: the command interpreter, with the log file closed
// while it runs.
int cmd_shell(int) {
    if (g_batch) return err_report(ERR_BATCH_IGNORED);
    file_log_pause(0);
    int rc = run_outside(tok_skip_blanks(g_tok.cursor), true);
    int reopen = file_log_pause(1);
    return rc ? rc : reopen;
}

// winexec program [arguments]: starts the program and returns at once.
int cmd_winexec(int) { return run_outside(tok_skip_blanks(g_tok.cursor), false); }
