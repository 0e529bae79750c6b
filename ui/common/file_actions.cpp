// The File actions of the frame: Open, Do, Save, Save As, Filename and Save
// Graph, which ask through the prompter and type their command lines.
#include "ui/common/file_actions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/dataset.h"
#include "engine/file_layer.h"
#include "engine/limits.h"
#include "engine/macros.h"
#include "graphics/display_list.h"
#include "graphics/gph_print.h"
#include "ui/common/file_types.h"
#include "ui/common/frame_rules.h"
#include "ui/common/prompt.h"
#include "ui/common/type_ahead_ring.h"
#include "engine/front_end.h"

namespace {

int box(int kind, const char* l1, const char* l2 = nullptr, const char* l3 = nullptr) {
    return frame_message_box(kind, l1, l2, l3, nullptr);
}

// The folder the file dialogs remember; the interpreter's own current
// directory never changes through them.
std::string g_dialog_dir;

struct Dialog {
    PromptKind kind;
    const char* caption;
    std::vector<std::string> filters;
    const char* default_ext;   // without its dot; null for none
    std::string file_name = {};  // the name the dialog starts with
    bool must_exist = false;     // also when saving
};

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Asks for a path; empty when cancelled. *filter gets the filter chosen.
std::string ask_path(const Dialog& d, int* filter = nullptr) {
    PromptRequest r;
    r.kind = d.kind;
    r.caption = d.caption;
    r.filters = d.filters;
    r.directory = g_dialog_dir;
    r.file_name = d.file_name;
    r.must_exist = d.must_exist;
    if (d.default_ext) r.default_ext = d.default_ext;
    PromptAnswer a = ui_ask(r);
    if (!a.accepted() || a.path.empty()) return "";
    if (filter) *filter = a.filter_index;
    g_dialog_dir = folder_of(a.path);
    return prompt_path_with_ext(a.path, r.default_ext, d.kind == PromptKind::SAVE_FILE);
}

}  // namespace

std::string win_ask_file(bool save, const std::string& caption, const std::vector<std::string>& filters,
                         const std::string& default_ext, const std::string& file_name, int* filter,
                         bool must_exist) {
    Dialog d{save ? PromptKind::SAVE_FILE : PromptKind::OPEN_FILE, caption.c_str(), filters,
             default_ext.empty() ? nullptr : default_ext.c_str(), file_name, must_exist};
    return ask_path(d, filter);
}

namespace {

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

void type_line(const std::string& line) { win_type_string(line.c_str()); }

const char* what_char(int c) {
    static char text[32];
    if (c == '"') return "a double quote";
    if (c == '$') return "\"$\"";
    if (c == '`') return "a backquote";
    std::snprintf(text, sizeof text, "a control character (%d)", c);
    return text;
}

// The stop box of a file that could not be created, by the system's reason.
void create_failed(int err, const std::string& path, const char* other = "File error, could not save graph:") {
    const char* why = other;
    if (err == ENOENT || err == ENOTDIR) why = "Path or file not found:";
    else if (err == EACCES || err == EROFS || err == EISDIR || err == EPERM) why = "File is read only or is a directory:";
    else if (err == EMFILE || err == ENFILE) why = "Too many open files:";
    box(WIN_BOX_STOP, why, path.c_str());
}

// The graph as a placeable metafile of the graph preferences' size.
void save_metafile(const std::string& path) {
    if (gph_save_wmf(path.c_str(), FOPEN_REPLACE | FOPEN_QUIET) != 0)
        box(WIN_BOX_STOP, "File error, could not save graph:", path.c_str());
}

}  // namespace

int win_path_bad_char(const char* path) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p)
        if (*p == '"' || *p == '$' || *p == '`' || *p < 32 || *p == 127) return *p;
    return 0;
}

bool win_path_typeable(const char* path) {
    int c = win_path_bad_char(path);
    if (!c) return true;
    std::string line = std::string("The file name holds ") + what_char(c) + ",";
    box(WIN_BOX_STOP, line.c_str(), "which a command line cannot carry:", path);
    return false;
}

std::string win_start_command(const StartFile& start) {
    if (!start.action || !win_path_typeable(start.path.c_str())) return std::string();
    return std::string(start.action->command) + " " + quoted(start.path);
}

std::string win_use_line(const std::string& path) { return "use " + quoted(path) + ", clear\r"; }
std::string win_do_line(const std::string& path) { return "do " + quoted(path) + "\r"; }
std::string win_save_line(const std::string& path, bool replace) {
    return "save " + quoted(path) + (replace ? ", replace\r" : "\r");
}

void win_file_dialog_reset() { g_dialog_dir.clear(); }

void win_file_open() {
    const bool changed = g_ds.changed != 0;
    if (changed && box(WIN_BOX_QUESTION, "Data in memory have changed since",
                           "last save.  OK to clear current", "data, Cancel to abort.") != 0)
        return;
    Dialog d{PromptKind::OPEN_FILE,
             changed ? "Clear Current Data and Use New Data" : "Use New Data",
             {"Orvex Data (*.dta)", "All Files (*)"}, "dta"};
    std::string path = ask_path(d);
    if (path.empty() || !win_path_typeable(path.c_str())) return;
    type_line(win_use_line(path));
}

void win_file_do() {
    Dialog d{PromptKind::OPEN_FILE, "Select Batch File to Do", {"Do Files (*.do)", "All Files (*)"}, "do"};
    std::string path = ask_path(d);
    if (path.empty() || !win_path_typeable(path.c_str())) return;
    type_line(win_do_line(path));
}

void win_file_save_as() {
    Dialog d{PromptKind::SAVE_FILE, "Save Orvex Data File", {"Orvex Data (*.dta)", "All Files (*)"}, "dta"};
    std::string path = ask_path(d);
    if (path.empty() || !win_path_typeable(path.c_str())) return;
    // Whether the file exists is asked of the file system; nothing is made.
    type_line(win_save_line(path, file_exists(path)));
}

void win_file_save() {
    char name[MACRO_BUF];
    mac_get_bounded("S_FN", name, sizeof name);
    if (!*name) {
        win_file_save_as();
        return;
    }
    if (!win_path_typeable(name)) return;
    if (box(WIN_BOX_QUESTION, "Overwrite existing file?", name) != 0) return;
    type_line(win_save_line(name, true));
}

void win_file_filename() {
    Dialog d{PromptKind::OPEN_FILE,
             "Choose File Name",
             {"Data Files (*.dta)", "Do Files (*.do)", "Ado Files (*.ado)", "Graph Files (*.gph)",
              "All Files (*)"},
             "dta"};
    std::string path = ask_path(d);
    if (path.empty() || !win_path_typeable(path.c_str())) return;
    win_cmdwin_insert((" " + quoted(path) + " ").c_str());
}

int win_save_graph_gph(const std::string& path) {
    if (gph_rec_rewind() != 0) {
        box(WIN_BOX_STOP, "Could not save graph:", path.c_str());
        return 1;
    }
    FileOutput out;
    errno = 0;
    if (file_output_open(&out, path.c_str(), FOPEN_WRITE | FOPEN_REPLACE | FOPEN_QUIET) != 0) {
        create_failed(errno, path);
        return 1;
    }
    // The recorded stream as it stands: header, records and the end record,
    // the same bytes a saving() file of the graph holds.
    constexpr int SAVE_BLOCK = 512;
    unsigned char block[SAVE_BLOCK];
    int n = 0;
    bool failed = false;
    for (int b; !failed && (b = gph_rec_get_byte()) >= 0;) {
        block[n++] = static_cast<unsigned char>(b);
        if (n == SAVE_BLOCK) {
            failed = file_write(out.fd, block, n) != n;
            n = 0;
        }
    }
    if (!failed && n > 0) failed = file_write(out.fd, block, n) != n;
    if (failed) {
        file_output_abandon(&out);
        box(WIN_BOX_STOP, "Insufficient disk space:", path.c_str());
        return 1;
    }
    // The file takes its name only now: a name the system refuses is a
    // failure to create the file, with its own reason; a failed close is
    // the disk's.
    errno = 0;
    if (const int rc = file_output_commit(&out); rc != 0) {
        if (rc == 699) box(WIN_BOX_STOP, "Insufficient disk space:", path.c_str());
        else create_failed(errno, path);
        return 1;
    }
    return 0;
}

void win_file_save_graph(bool graph_shown) {
    if (!graph_shown) {
        box(WIN_BOX_STOP, "There is no current graph to save.");
        return;
    }
    Dialog d{PromptKind::SAVE_FILE, "Save Orvex Graph File", {"Graph Files (*.gph)", "Windows Metafile (*.wmf)"},
             nullptr, "*.gph"};
    int filter = 0;
    std::string path = ask_path(d, &filter);
    if (path.empty()) return;
    // A graph file takes the extension that saving() writes and graph
    // using looks for: names are told apart by case here.
    if (!prompt_path_has_ext(path)) path += filter == 0 ? ".gph" : ".WMF";
    if (filter == 1) {
        save_metafile(path);
        return;
    }
    win_save_graph_gph(path);
}

int win_review_save_to(const std::string& path, const std::vector<std::string>& commands) {
    constexpr const char* OTHER = "File error, could not save Review contents:";
    // The file is replaced whole, so a read-only file or a directory is
    // refused here rather than quietly replaced.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR))) {
        create_failed(EACCES, path, OTHER);
        return 1;
    }
    FileOutput out;
    errno = 0;
    if (file_output_open(&out, path.c_str(), FOPEN_WRITE | FOPEN_REPLACE | FOPEN_QUIET) != 0) {
        create_failed(errno, path, OTHER);
        return 1;
    }
    std::string text;
    for (const std::string& c : commands) text += c + "\r\n";
    const long long n = static_cast<long long>(text.size());
    if (file_write(out.fd, text.data(), n) != n) {
        file_output_abandon(&out);
        box(WIN_BOX_STOP, OTHER, path.c_str());
        return 1;
    }
    if (file_output_commit(&out) != 0) {
        box(WIN_BOX_STOP, OTHER, path.c_str());
        return 1;
    }
    return 0;
}

void win_review_save(const std::vector<std::string>& commands) {
    Dialog d{PromptKind::SAVE_FILE, "Save Orvex Do File", {"Do Files (*.do)"}, "do", "*.do"};
    const std::string path = ask_path(d);
    if (!path.empty()) win_review_save_to(path, commands);
}
