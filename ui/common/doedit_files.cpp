// The do-file editor's files: reading and writing text and rich-text files within the size limit, and the temporary do-files of Do and Run.
#include "ui/common/doedit_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "engine/file_layer.h"
#include "engine/limits.h"
#include "engine/tempfiles.h"
#include "ui/common/doedit_rtf.h"
#include "ui/common/file_actions.h"
#include "ui/common/frame_rules.h"
#include "ui/common/text_cells.h"
#include "ui/common/type_ahead_ring.h"
#include "engine/front_end.h"

const char* const DOED_FILTERS[6] = {
    "Do files (*.do)",        "Ado files (*.ado)",          "Dictionary (*.dct)",
    "Text Documents (*.txt)", "Rich Text Format (*.rtf)", "All Files (*.*)",
};

namespace {

// The temporary do-file of Do and Run has one name for the program
// instance; it exists from the first Do or Run until the editor closes.
bool s_temp_made = false;

// The editor's stop boxes are its own, so that it is in front again after
// each.
void stop(const char* l1, const std::string& name, const char* l3 = nullptr) {
    frame_message_box(WIN_BOX_STOP, l1, name.c_str(), l3, nullptr, PromptOwner::DOFILE_EDITOR);
}

void append_utf8(std::string* out, char32_t c) {
    if (c < 0x80) {
        *out += static_cast<char>(c);
    } else if (c < 0x800) {
        *out += static_cast<char>(0xC0 | (c >> 6));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += static_cast<char>(0xE0 | (c >> 12));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (c >> 18));
        *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The whole of a regular file, at most limit bytes: 0, 1 when it cannot be
// opened or read, 2 when its size cannot be had, 3 when it is too large.
int read_bounded(const std::string& path, long long limit, std::string* bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 1;
    struct stat st;
    int rc = 0;
    if (fstat(fd, &st) != 0) rc = 2;
    else if (!S_ISREG(st.st_mode)) rc = 1;
    else if (st.st_size > limit) rc = 3;
    if (rc == 0) {
        bytes->resize(static_cast<size_t>(st.st_size));
        const long long n = file_read(fd, bytes->data(), st.st_size);
        if (n != st.st_size) rc = 1;
    }
    close(fd);
    return rc;
}

}  // namespace

int doed_kind_of_filter(int filter_index) { return filter_index == DOED_RTF_FILTER ? DOED_RTF : DOED_TEXT; }

std::u16string doed_decode(std::string_view bytes) {
    const std::u32string chars = text_decode(bytes);
    std::u16string out;
    out.reserve(chars.size());
    for (size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c == U'\r' || c == U'\n') {
            // A pair of different line-end characters is one line end.
            const char32_t other = c == U'\r' ? U'\n' : U'\r';
            if (i + 1 < chars.size() && chars[i + 1] == other) ++i;
            out += u'\n';
        } else if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string doed_encode(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\n') {
            out += "\r\n";
        } else if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            append_utf8(&out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            append_utf8(&out, c);
        }
    }
    if (out.empty() || out.back() != '\n') out += "\r\n";
    return out;
}

int doed_load_file(const std::string& path, int kind, bool insert, int kept_size, std::u16string* text) {
    std::string bytes;
    const long long room = DOED_TEXT_LIMIT - static_cast<long long>(kept_size);
    const int rc = read_bounded(path, room < 0 ? 0 : room, &bytes);
    std::u16string read;
    bool ok = rc == 0;
    if (ok) {
        if (kind == DOED_RTF) ok = doed_rtf_read(bytes, &read);
        else read = doed_decode(bytes);
    }
    if (rc == 1) {
        stop("Could not open", path, "for reading.");
        return 1;
    }
    if (rc == 2) {
        stop("Could not open file", path, "because file size was not available");
        return 1;
    }
    // Text taken as Latin-1, or a lone CR, grows when saved: the limit
    // holds for the text as the editor would save it.
    if (rc == 3 || (ok && doed_saved_size(read) + kept_size > DOED_TEXT_LIMIT)) {
        if (insert) stop("Could not insert file", path, "because the Do-file Editor may only contain 32000 bytes");
        else stop("Could not open file", path, "because it is larger than 32000 bytes");
        return 1;
    }
    if (!ok) {
        stop("Could not open file", path);
        return 1;
    }
    *text = std::move(read);
    return 0;
}

int doed_write_file(const std::string& path, int kind, std::u16string_view text, std::string_view face,
                    int points) {
    std::string bytes = kind == DOED_RTF ? doed_rtf_write(text, face, points) : doed_encode(text);
    // Every file written ends with a line end.
    if (bytes.empty() || bytes.back() != '\n') bytes += "\r\n";
    // A directory or a file the user may not write is refused, never
    // replaced behind the user's back.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR) || access(path.c_str(), W_OK) != 0)) {
        stop("Could not open", path, "for writing.");
        return 1;
    }
    FileOutput out;
    if (file_output_open(&out, path.c_str(), FOPEN_WRITE | FOPEN_REPLACE | FOPEN_QUIET) != 0) {
        stop("Could not open", path, "for writing.");
        return 1;
    }
    const long long n = static_cast<long long>(bytes.size());
    if (file_write(out.fd, bytes.data(), n) != n) {
        file_output_abandon(&out);
        stop("Could not open", path, "for writing.");
        return 1;
    }
    if (file_output_commit(&out) != 0) {
        stop("Could not open", path, "for writing.");
        return 1;
    }
    return 0;
}

DoedDoPlan doed_do_plan(const DoedBuffer& b, int range) {
    DoedDoPlan plan;
    const bool selected = b.sel_end > b.sel_start;
    if (range == DOED_RANGE_SELECTION && !selected) {
        plan.beep = true;
        return plan;
    }
    if (range == DOED_RANGE_ALL && !selected) {
        plan.text = b.text;
        return plan;
    }
    DoedBuffer lines = b;
    if (range == DOED_RANGE_BOTTOM) lines.sel_end = static_cast<int>(b.text.size());
    plan.selection = doed_line_op(lines, DOED_LINE_SELECT);
    const int start = plan.selection.sel_start;
    const int end = plan.selection.sel_end;
    plan.text = b.text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    // Do to Bottom from a plain caret leaves the caret where it was.
    if (range == DOED_RANGE_BOTTOM && !selected) plan.selection = DoedResult{};
    return plan;
}

std::string doed_do_line(const std::string& path, bool run) {
    return (run ? "run \"" : "do \"") + path + "\"\r";
}

bool doed_do_type(std::u16string_view text, bool run) {
    const std::string bytes = doed_encode(text);
    char name[PATH_BUF];
    file_temp_name(name, 'D', 0);
    // The file of the last Do goes first and the new one is created
    // exclusively, never through a link: a do-file still running keeps
    // reading the text it opened.
    unlink(name);
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        stop("Could not open", name, "for writing.");
        return false;
    }
    s_temp_made = true;
    const long long n = static_cast<long long>(bytes.size());
    const bool written = file_write(fd, bytes.data(), n) == n;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        unlink(name);
        stop("Could not open", name, "for writing.");
        return false;
    }
    if (!win_path_typeable(name)) return false;
    win_type_string(doed_do_line(name, run).c_str());
    return true;
}

void doed_temps_erase() {
    if (!s_temp_made) return;
    char name[PATH_BUF];
    file_temp_name(name, 'D', 0);
    unlink(name);
    s_temp_made = false;
}

int doed_temps_count() {
    char name[PATH_BUF];
    file_temp_name(name, 'D', 0);
    return s_temp_made && access(name, F_OK) == 0 ? 1 : 0;
}
