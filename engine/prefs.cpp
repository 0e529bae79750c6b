// The preference file: texts kept between sessions, one per section and key.
//
// One line a value, "section\key=text". Within the text a backslash, a
// line feed and a carriage return are written "\\", "\n" and "\r", so that
// any text of bytes 1 to 255 keeps to its line.
#include "engine/prefs.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/file_write.h"
#include "platform/platform.h"

namespace {

struct PrefDefault {
    const char* section;
    const char* key;
    const char* text;
};

// Preferences that belong to no other group's record, and the proxy's.
constexpr PrefDefault PREF_DEFAULTS[] = {
    {"Overall", "Prefsave", "no"},      {"Editor", "Preserve", "yes"},
    {"Editor", "Labels", "yes"},        {"Editor", "Vnames", "yes"},
    {"Table", "Barflag", "RmAll"},      {"DoEditor", "Autoindent", "no"},
    {"DoEditor", "Autosave", "no"},     {"Results", "space", "1"},
    {"Network", "usehttpproxy", "no"},  {"Network", "httpproxyport", "80"},
    {"Network", "httpproxyhost", ""},   {"Network", "usehttpproxyauth", "no"},
    {"Network", "httpproxyuser", ""},   {"Network", "httpproxypw", ""},
};

// The graph preferences of the current section and of every scheme.
constexpr PrefDefault GRAPH_DEFAULTS[] = {
    {"", "xExt", "15000"},
    {"", "yExt", "10000"},
    {"", "xRes", "1800"},
    {"", "yRes", "1200"},
    {"", "Red", "0,0,255,255,0,128,0,0,192,255"},
    {"", "Green", "0,255,255,0,128,0,0,0,192,255"},
    {"", "Blue", "0,255,0,0,0,128,255,128,192,255"},
    {"", "Thick", "0,1,1,1,1,1,1,1,1,1"},
    {"", "Mags", "100,100,100,100,100,100,100,100,100,100,100"},
    {"", "Points", "100,100,100,100,100,100,100"},
    {"", "Dithick", "no"},
    {"", "Prcolor", "no"},
    {"", "Prlogo", "yes"},
    {"", "WinFonts", "yes"},
    {"", "Prbkasis", "no"},
    {"", "CopyAsWMF", "yes"},
};

// The test of section[7] makes the name end after its one digit, so "GPrefs8" is a graph section
// while "GPrefs10" and "GPrefs9" are not.
bool is_graph_section(const char* section) {
    if (std::strcmp(section, "GphDot") == 0) return true;
    return std::strncmp(section, "GPrefs", 6) == 0 && section[6] >= '1' && section[6] <= '8' && !section[7];
}

// The backslash must be escaped along with the line ends. Otherwise a stored text holding a
// backslash and an "n" would come back from unescape as a line feed.
std::string escape(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += *p;
        }
    }
    return out;
}

// Undoes escape in one pass from left to right. A backslash before any character other than "n" or
// "r" gives that character itself, and a single backslash at the very end is kept as it is.
std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char c = text[++i];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool read_whole(const std::string& path, std::string* content) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) content->append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Empty lines are left out, and a last line without a line feed still counts. A file that cannot
// be opened gives no lines, so readers fall back to defaults and a first write starts from
// nothing.
std::vector<std::string> read_lines(const std::string& path) {
    std::string content;
    std::vector<std::string> lines;
    if (!read_whole(path, &content)) return lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        if (end > start) lines.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The closing "=" is part of the prefix, so that a key is matched whole: "Results\space=" does not
// match a line that begins "Results\spaces=".
std::string line_prefix(const char* section, const char* key) { return std::string(section) + "\\" + key + "="; }

}  // namespace

// The general table is searched by section and key. The graph table is searched by key alone,
// because its rows hold for each graph section and carry an empty section.
const char* pref_default(const char* section, const char* key) {
    for (const PrefDefault& d : PREF_DEFAULTS)
        if (std::strcmp(d.section, section) == 0 && std::strcmp(d.key, key) == 0) return d.text;
    if (is_graph_section(section))
        for (const PrefDefault& d : GRAPH_DEFAULTS)
            if (std::strcmp(d.key, key) == 0) return d.text;
    return nullptr;
}

std::string pref_file_path() { return plat_home_dir() + "/.config/orvex/registry"; }

// The value starts as the default and each matching line overwrites it, so the last matching line
// of the file wins. With a size of zero or less the buffer is left untouched, without even a
// terminator.
void win_pref_read(const char* section, const char* key, const char* def, char* buffer, int size) {
    if (size <= 0) return;
    if (!def) def = pref_default(section, key);
    std::string value = def ? def : "";
    const std::string prefix = line_prefix(section, key);
    for (const std::string& line : read_lines(pref_file_path()))
        if (line.compare(0, prefix.size(), prefix) == 0) value = unescape(line.substr(prefix.size()));
    // One byte is kept for the terminator: with size 4, the value "15000" is cut to "150".
    size_t n = std::min(value.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, value.data(), n);
    buffer[n] = 0;
}

int win_pref_write(const char* section, const char* key, const char* text) {
    return win_pref_write_all(section, {{key, text}});
}

// Rebuilds the file's content in memory: lines of the given keys get their new text where they
// stand, other lines are carried over, and keys not yet in the file go to the end. Nothing is
// written until the whole content is ready.
int win_pref_write_all(const char* section, const std::vector<std::pair<std::string, std::string>>& values) {
    const std::string path = pref_file_path();
    // Marks the values already put into the new content. It decides both whether a repeated line
    // is dropped and whether a value must still be appended.
    std::vector<bool> stored(values.size(), false);
    std::string content;
    for (const std::string& line : read_lines(path)) {
        bool replaced = false;
        for (size_t i = 0; i < values.size() && !replaced; ++i) {
            const std::string prefix = line_prefix(section, values[i].first.c_str());
            if (line.compare(0, prefix.size(), prefix) != 0) continue;
            replaced = true;
            // A second line for the same key is dropped here. If it stayed, its old text would
            // win, since win_pref_read takes the last match.
            if (stored[i]) continue;
            content += prefix + escape(values[i].second.c_str()) + "\n";
            stored[i] = true;
        }
        // The line is copied in its escaped form. Escaping it again would double its backslashes
        // on each write.
        if (!replaced) content += line + "\n";
    }
    for (size_t i = 0; i < values.size(); ++i)
        if (!stored[i]) content += line_prefix(section, values[i].first.c_str()) + escape(values[i].second.c_str()) + "\n";
    // The folders and the file are the user's own: the file holds the
    // stored proxy password.
    if (!plat_make_dirs(path.substr(0, path.rfind('/')), 0700)) return -1;
    // The folder has to exist before the file can be written, so the folders are made first.
    if (!plat_write_whole(path, content, 0600)) return -1;
    return 0;
}
