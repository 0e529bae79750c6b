// Engine start-up, main routine and shut-down.
#include "engine/startup.h"
#include "engine/sysdir.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "engine/file_layer.h"
#include "engine/input.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "engine/tempfiles.h"
#include "engine/tokenizer.h"
#include "graphics/gph_prefs_store.h"
#include "graphics/graph.h"
#include "net/proxy.h"
#include "platform/platform.h"
#include "engine/front_end.h"

namespace {

// The combined help file: beside the program, else in the current
// directory or a directory of PATH. When none is found the name beside the
// program stays, so that help names the file it looked for.
void help_path_resolve() {
    tok_copy_bounded(g_help_path, "orvex.hlp", PATH_BUF);
    sys_exe_dir_path(g_help_path);
    if (file_exists(g_help_path)) return;
    char candidate[PATH_BUF];
    tok_copy_bounded(candidate, "orvex.hlp", PATH_BUF);
    file_abs_path(candidate);
    if (file_exists(candidate)) {
        tok_copy_bounded(g_help_path, candidate, PATH_BUF);
        return;
    }
    std::string path = g_env_path;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find(':', at);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(at, end - at);
        at = end + 1;
        if (dir.empty()) continue;
        std::string name = dir + (dir.back() == '/' ? "" : "/") + "orvex.hlp";
        if (file_exists(name.c_str())) {
            tok_copy_bounded(g_help_path, name.c_str(), PATH_BUF);
            return;
        }
    }
}

}  // namespace

namespace {

// The release number that names the program directory's marker file.
constexpr int RELEASE = 60;

StartupSwitches g_switches;

// Start-up messages shown together in one message box.
const char* g_startup_msgs[4] = {"", "", "", ""};

// Number after a switch letter: an optional sign and digits, nothing else.
bool switch_number(const char* s, long long* out) {
    return *s && tok_parse_long(s, out) == 0 && *s != ' ';
}

void startup_fail(const char* a, const char* b = nullptr) {
    sys_startup_msg(a);
    if (b) sys_startup_msg(b);
    sys_startup_msg(nullptr);
}

// Whether a file is the batch do-file, under its name as given or with the
// extension that do adds to a name without one.
bool is_batch_do_file(const char* name) {
    char with_ext[PATH_BUF];
    tok_copy_bounded(with_ext, g_batch_do_name, PATH_BUF);
    const bool fits = file_default_ext(with_ext, "do") == 0;
    return file_same(name, g_batch_do_name) || (fits && file_same(name, with_ext));
}

// Opens the log of a batch run: named after the do-file, in the current
// directory.
bool open_batch_log() {
    tok_copy_bounded(g_batch_log_name, "orvex.log", PATH_BUF);
    const char* cmd = g_cmdbuf;
    while (*cmd == ' ') ++cmd;
    if (!*cmd) {
        startup_fail("/b specified with no command");
        return false;
    }
    tok_copy_bounded(g_batch_do_name, cmd, PATH_BUF);
    const char* p = cmd;
    const char* w = p;
    while (*p && *p != ' ') ++p;
    std::string first(w, static_cast<size_t>(p - w));
    while (*p == ' ') ++p;
    if (first.size() <= 6 && (first == "do" || first == "run") && *p) {
        // A quoted name runs to the closing quote; an unquoted one ends at
        // its first blank, as do reads it, so that the do-file's arguments
        // (a path among them) never name the log.
        const char end = *p == '"' ? '"' : ' ';
        if (*p == '"') ++p;
        const char* s = p;
        while (*p && *p != end) ++p;
        std::string name(s, static_cast<size_t>(p - s));
        if (!name.empty() && name.back() == ' ') name.pop_back();
        if (name.size() < PATH_BUF) {
            tok_copy_bounded(g_batch_do_name, name.c_str(), PATH_BUF);
            size_t slash = name.find_last_of("/\\");
            std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
            size_t dot = base.find('.');
            if (dot != std::string::npos) base.erase(dot);
            base += ".log";
            tok_copy_bounded(g_batch_log_name, base.c_str(), PATH_BUF);
        }
    }
    file_abs_path(g_batch_log_name);
    static std::string msg;
    msg = std::string("unable to open `") + g_batch_log_name + "'";
    // A do-file named like its own log (job.log) would be emptied before it
    // is read: the run is refused and the file left as it is.
    if (is_batch_do_file(g_batch_log_name)) {
        startup_fail(msg.c_str(), "the batch log would overwrite the do-file to be run");
        return false;
    }
    // Opened as every writer opens a file to replace: an old file (or a link
    // planted in its place) is removed and a new one created exclusively,
    // so the log is never written through a link.
    char opened[PATH_BUF];
    tok_copy_bounded(opened, g_batch_log_name, PATH_BUF);
    g_batch_fd = file_open(opened, FOPEN_WRITE | FOPEN_REPLACE | FOPEN_OVER | FOPEN_QUIET);
    if (g_batch_fd < 0) {
        startup_fail(msg.c_str());
        return false;
    }
    // Appending: every write lands at the end, whoever else wrote to it.
    fcntl(g_batch_fd, F_SETFL, fcntl(g_batch_fd, F_GETFL) | O_APPEND);
    win_log_opened(g_batch_fd);
    return true;
}

void print_notes() {
    out_display("\nNotes:\n", DEST_RESULTS, 1);
    char line[256];
    char note[128];
    int k = 0;
    std::snprintf(note, sizeof note, "(/k### option) %lldK bytes allocated to data",
                  static_cast<long long>(g_mem.allocated / 1024));
    std::snprintf(line, sizeof line, "     %2d.  %s\n", ++k, note);
    out_display(line, DEST_RESULTS, 1);
    std::snprintf(line, sizeof line, "     %2d.  %s\n", ++k, "Floating-point coprocessor support included");
    out_display(line, DEST_RESULTS, 1);
    if (g_batch_note) {
        std::snprintf(line, sizeof line, "     %2d.  %s\n", ++k, "Orvex running in batch mode");
        out_display(line, DEST_RESULTS, 1);
    }
}

}  // namespace

void sys_startup_msg(const char* text) {
    if (text) {
        for (const char*& slot : g_startup_msgs) {
            if (!*slot) {
                slot = text;
                return;
            }
        }
        sys_startup_msg(nullptr);
        g_startup_msgs[0] = text;
        return;
    }
    std::string lines[4];
    for (int i = 0; i < 4; ++i) {
        std::string s(g_startup_msgs[i]);
        size_t cut = s.find_first_of("\r\n");
        if (cut != std::string::npos) s.erase(cut);
        if (s.size() > 79) s.erase(79);
        lines[i] = s;
        g_startup_msgs[i] = "";
    }
    win_message_box(4, lines[0].c_str(), lines[1].c_str(), lines[2].c_str(), lines[3].c_str());
}

int sys_parse_switch(const char* text, StartupSwitches* sw) {
    char letter = text[0];
    if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
    const char* num = text + (text[0] ? 1 : 0);
    long long v = 0;
    switch (letter) {
    case 'k':
        if (!switch_number(num, &v) || v < 10) return 1;
        g_mem.requested = v * 1024;
        return 0;
    case 'm':
        if (!switch_number(num, &v) || v < 1) return 1;
        g_mem.requested = v * 1048576;
        return 0;
    case 'd':
        if (!switch_number(num, &v) || v < 4 || v > 800) return 1;
        g_interp.matsize = static_cast<int>(v);
        return 0;
    case 'b': sw->batch = 1; return 0;
    case 'e': sw->batch = 1; sw->no_wait = 1; return 0;
    case 'q': sw->banner = 0; return 0;
    case 'g':
        if (!switch_number(num, &v) || v < 1 || v > 11) return 1;
        sw->graph_mode = static_cast<int>(v);
        return 0;
    case 'o': return switch_number(num, &v) ? 0 : 1;
    case 'x': sw->extra = 1; return 0;
    case '$': return 0;
    default: return 1;
    }
}

bool sys_exe_dir_path(char* name) {
    std::string exe = plat_exe_path();
    size_t slash = exe.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
    std::string full = dir + name;
    tok_copy_bounded(name, full.c_str(), PATH_BUF);
    return file_exists(name);
}

int sys_find_program_dir() {
    std::string exe = plat_exe_path();
    size_t slash = exe.find_last_of('/');
    if (exe.empty() || slash == std::string::npos) return 1;
    std::string dir = exe.substr(0, slash + 1);
    if (dir.size() >= PATH_BUF - 32) return 2;
    char marker[32];
    std::snprintf(marker, sizeof marker, "isorvex.%02d", RELEASE);
    if (!file_exists((dir + marker).c_str())) return 2;
    tok_copy_bounded(g_prog_dir, dir.c_str(), PATH_BUF);
    return 0;
}

void sys_set_sysdirs() {
    std::string pd = g_prog_dir;
    std::string home = plat_home_dir();
    if (!home.empty() && home.back() == '/') home.pop_back();
    const std::string dirs[6] = {pd + "ado/updates/", pd + "ado/base/", pd + "ado/site/",
                                 home + "/ado/kjrplus/", home + "/ado/personal/", home + "/ado/"};
    for (int i = 0; i < 6; ++i) tok_copy_bounded(g_sysdir[i], dirs[i].c_str(), PATH_BUF);
}

void sys_set_defaults() {
    if (std::strlen(g_prog_dir) >= PATH_BUF - 32) return;
    sys_set_sysdirs();
    const char* ado = std::getenv("S_ADO");
    mac_put("S_level", "95");
    mac_put("S_MACH", "PC");
    mac_put("S_OS", "Windows");
    mac_put("S_FLAVOR", "Velarion");
    mac_put("S_ADO", ado ? ado : "UPDATES;BASE;SITE;.;PERSONAL;KJRPLUS;OLDPLACE");
    mac_put("F8", "use ");
    mac_put("F7", "save ");
    mac_put("F3", "describe;");
    mac_put("F2", "#review;");
    mac_put("F1", "help ");
}

int sys_startup(int count, char** words) {
    g_mem.block = nullptr;
    g_batch = 0;
    g_no_wait = 0;
    net_proxy_reload();
    win_install_break_signals();
    file_limits_as_errors();
    g_interp.matsize = 40;

    int i = 1;
    for (; i < count && words[i][0] == '/'; ++i) {
        if (sys_parse_switch(words[i] + 1, &g_switches) != 0) {
            startup_fail(out_msg_text(5));
            return -1;
        }
    }
    std::string line;
    for (; i < count; ++i) {
        line += words[i];
        line += ' ';
    }
    tok_copy_bounded(g_cmdbuf, line.c_str(), CMD_BUF_SIZE);
    win_poll();

    int pd = sys_find_program_dir();
    if (pd != 0) {
        static char missing[32];
        std::snprintf(missing, sizeof missing, "isorvex.%02d is missing", RELEASE);
        startup_fail("cannot find Orvex directory", pd == 2 ? missing : nullptr);
        return -1;
    }

    g_batch = g_switches.batch;
    if (g_batch) {
        g_no_wait = g_switches.no_wait;
        if (!open_batch_log()) return -1;
        win_frame_show(0);
        g_batch_note = 1;
        if (!g_switches.banner) g_batch = 2;
    } else {
        g_batch_note = 0;
    }

    if (g_switches.banner) out_display(out_msg_text(0), DEST_RESULTS, 1);
    res_clear_r_result();
    inp_history_init();
    const char* path = std::getenv("PATH");
    tok_copy_bounded(g_env_path, path ? path : "", PATH_BUF);
    file_temp_init();
    help_path_resolve();
    win_poll();
    win_poll();

    if (mem_set_size(0) != 0) {
        startup_fail(out_msg_text(7));
        return -1;
    }
    if (g_switches.banner) print_notes();
    g_set.graphics = 1;
    // Both remembered directories start as the start-up directory.
    file_save_cwd(0);
    file_save_cwd(1);
    sys_set_defaults();
    gph_rec_init();
    gph_prefs_load(&g_gph_prefs, GPH_PREFS_SECTION);
    gph_font_load(&g_gph_prefs.font, GPH_PREFS_SECTION);
    gph_scheme_names_load();
    g_out.style = STYLE_RESULT;
    tok_set_input(g_cmdbuf);
    if (g_cmdbuf[0]) {
        out_display("\n", DEST_RESULTS, 1);
        return 1;
    }
    return 0;
}

void sys_run_profile(bool has_first_line) {
    char path[PATH_BUF] = "profile.do";
    bool found = file_find_on_path(path, false);
    if (!found) {
        tok_copy_bounded(path, "profile.do", PATH_BUF);
        found = inp_find_on_ado_path(path);
    }
    if (!found) {
        tok_copy_bounded(path, "profile.do", PATH_BUF);
        found = sys_exe_dir_path(path);
    }
    if (!found) return;
    bool saved = false;
    if (has_first_line) {
        int n = static_cast<int>(std::strlen(g_cmdbuf)) + 1;
        saved = mem_obj_create("0", OBJ_PENDING_CMDLINE, n, g_cmdbuf, n) != nullptr;
    }
    out_newline();
    {
        OutStyleGuard style(STYLE_TEXT);
        out_text("running ");
        out_text(path);
        out_text(" ...\n");
    }
    std::snprintf(g_cmdbuf, CMD_BUF_SIZE, "run \"%s\"", path);
    tok_set_input(g_cmdbuf);
    prog_execute();
    tok_set_input(g_cmdbuf);
    if (saved) {
        int n = 0;
        HeapObject* o = mem_obj_find("0", OBJ_PENDING_CMDLINE, &n);
        g_cmdbuf[0] = 0;
        if (o) {
            if (n > CMD_BUF_SIZE) n = CMD_BUF_SIZE;
            mem_obj_read(o, 0, g_cmdbuf, n);
            g_cmdbuf[n > 0 ? n - 1 : 0] = 0;
            mem_obj_free(o);
        }
        tok_set_input(g_cmdbuf);
        out_newline();
    }
}

void sys_shutdown(int code) {
    if (g_shutdown) return;
    g_shutdown = 1;
    // Postfiles still open write what they hold (their release function);
    // after a failure of the heap itself (900) nothing in it is trusted.
    if (code != 900) mem_obj_drop_type(OBJ_POSTFILE);
    win_prefs_save_all();
    win_terminal_style(5);
    out_flush();
    // The session's temporary files go with it, a preserved copy too.
    file_erase_own_temps();
    file_temp_erase_marker();
    win_close_viewer();
    gph_rec_exit();
    win_results_font_release();
    if (code == 900) std::exit(900);
}

int sys_main(int count, char** words) {
    int first = sys_startup(count, words);
    if (first < 0) {
        sys_shutdown(0);
        return 1;
    }
    g_engine_started = 1;
    if (!g_batch) win_frame_show(1);
    sys_run_profile(first == 1);
    if (first == 1 && g_cmdbuf[0]) {
        if (g_batch != 2) {
            OutStyleGuard style(STYLE_INPUT);
            out_text(". ");
            out_text(g_cmdbuf);
            out_newline();
        }
        tok_set_input(g_cmdbuf);
        prog_execute();
        g_batch_exit_rc = g_flags.last_rc;
    }
    if (g_batch) {
        if (!g_no_wait) win_alert_wait("Done");
        sys_shutdown(0);
        if (g_batch_fd >= 0) close(g_batch_fd);
        g_batch_fd = -1;
        return g_batch_exit_rc;
    }
    while (!g_shutdown) {
        out_display("\n", DEST_BOTH, 0);
        if (prog_next_command(0)) continue;
        if (!prog_execute()) break;
    }
    sys_shutdown(0);
    return 0;
}
