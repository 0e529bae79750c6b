// The file types .do, .dta and .gph registered with the windowed program
// the way a Linux desktop keeps them for its user: a shared-mime-info
// package that names the types, and a desktop entry for each action.
#include "ui/common/file_types.h"

#include <cstring>
#include <vector>

#include "platform/dir_list.h"
#include "platform/file_write.h"
#include "platform/platform.h"
#include "platform/process.h"

// The data area of the runs (/k1000, /k200) is the one the types were
// always opened with; the print action runs gr_print on the graph.
const FileTypeAction FILE_TYPE_ACTIONS[] = {
    {"orvex6-do.desktop", "application/x-orvex-do", "Orvex 6.0", "-k1000", "--do", "do"},
    {"orvex6-data.desktop", "application/x-orvex-data", "Orvex 6.0", "-k1000", "--use", "use"},
    {"orvex6-graph.desktop", "application/x-orvex-graph", "Orvex 6.0", "-k1000", "--graph", "graph using"},
    {"orvex6-graph-print.desktop", "application/x-orvex-graph", "Print with Orvex 6.0", "-k200", "--print",
     "gr_print"},
};
const int FILE_TYPE_ACTION_COUNT = static_cast<int>(sizeof FILE_TYPE_ACTIONS / sizeof FILE_TYPE_ACTIONS[0]);

namespace {

struct FileType {
    const char* mime;
    const char* glob;
    const char* comment;
    bool text;   // a text file, which text editors open too
};

constexpr FileType FILE_TYPES[] = {
    {"application/x-orvex-do", "*.do", "Orvex Do-file", true},
    {"application/x-orvex-data", "*.dta", "Orvex Dataset", false},
    {"application/x-orvex-graph", "*.gph", "Orvex Graph", false},
};

constexpr const char* MIME_PACKAGE = "orvex6.xml";

// What an Exec line reserves: an argument holding one is quoted.
constexpr const char* EXEC_RESERVED = " \t\n\"'\\><~|&;$*?#()`";

bool has_control(const std::string& s) {
    for (unsigned char c : s)
        if (c < 32 || c == 127) return true;
    return false;
}

}  // namespace

const FileTypeAction* file_type_action_for(const char* option) {
    for (const FileTypeAction& a : FILE_TYPE_ACTIONS)
        if (std::strcmp(a.option, option) == 0) return &a;
    return nullptr;
}

std::string file_types_mime_package() {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const FileType& t : FILE_TYPES) {
        xml += std::string("  <mime-type type=\"") + t.mime + "\">\n";
        xml += std::string("    <comment>") + t.comment + "</comment>\n";
        if (t.text) xml += "    <sub-class-of type=\"text/plain\"/>\n";
        // Above the default weight of 50: the user asked for these types to
        // open here, also where the system knows another type by the name.
        xml += std::string("    <glob pattern=\"") + t.glob + "\" weight=\"60\"/>\n";
        xml += "  </mime-type>\n";
    }
    return xml + "</mime-info>\n";
}

std::string file_types_exec_arg(const std::string& arg) {
    if (has_control(arg)) return std::string();
    const bool quote = arg.empty() || arg.find_first_of(EXEC_RESERVED) != std::string::npos;
    std::string quoted;
    for (char c : arg) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    if (quote) quoted = "\"" + quoted + "\"";
    // The entry file's own escape comes on top of the quoting.
    std::string out;
    for (char c : quoted) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string file_types_desktop_entry(const FileTypeAction& action, const std::string& program) {
    const std::string exec = file_types_exec_arg(program);
    if (exec.empty()) return std::string();
    std::string comment;
    for (const FileType& t : FILE_TYPES)
        if (std::strcmp(t.mime, action.mime) == 0) comment = t.comment;
    // Every entry needs a file: none is shown in the menus.
    return std::string("[Desktop Entry]\n") + "Type=Application\n" + "Name=" + action.name + "\n" +
           "Comment=" + comment + "\n" + "Exec=" + exec + " " + action.data_area + " " +
           action.option + " %f\n" + "MimeType=" + action.mime + ";\n" + "NoDisplay=true\n" +
           "Terminal=false\n";
}

bool file_types_register(const std::string& program, bool force) {
    const std::string data = plat_user_data_dir();
    const std::string packages = data + "/mime/packages";
    const std::string apps = data + "/applications";
    std::vector<std::pair<std::string, std::string>> files;
    files.emplace_back(packages + "/" + MIME_PACKAGE, file_types_mime_package());
    for (const FileTypeAction& a : FILE_TYPE_ACTIONS) {
        std::string entry = file_types_desktop_entry(a, program);
        if (entry.empty()) return false;
        files.emplace_back(apps + "/" + a.entry, entry);
    }
    bool present = true;
    for (const auto& f : files) present = present && plat_is_file(f.first);
    if (present && !force) return true;

    // The files go in as a set: when one cannot be written, none is
    // replaced, and the old set stays whole.
    if (!plat_make_dirs(packages, 0700) || !plat_make_dirs(apps, 0700)) return false;
    if (!plat_write_set(files, 0644)) return false;
    // The desktop's tools, where installed, take the files in; what they
    // say is not the user's business.
    plat_run_wait({"update-mime-database", data + "/mime"}, true);
    plat_run_wait({"update-desktop-database", apps}, true);
    for (const FileType& t : FILE_TYPES) {
        for (const FileTypeAction& a : FILE_TYPE_ACTIONS) {
            if (std::strcmp(a.mime, t.mime) != 0) continue;
            plat_run_wait({"xdg-mime", "default", a.entry, t.mime}, true);
            break;
        }
    }
    return true;
}
