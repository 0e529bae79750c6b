// File layer: opening, reading, writing and erasing files, and the file
// return codes with their messages.
#include "engine/file_layer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/input.h"
#include "engine/output.h"
#include "engine/settings.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"
#include "platform/platform.h"
#include "ui/window.h"

namespace {

bool g_write_failed = false;

// Reads and writes of this size or more are issued in pieces.
constexpr long long IO_SINGLE = 32768;
constexpr long long IO_PIECE = 16384;

bool ends_with_colon(const char* s) {
    size_t n = std::strlen(s);
    return n > 0 && s[n - 1] == ':';
}

int open_native(const char* name, int oflags, mode_t mode) {
    char path[PATH_BUF];
    file_native_path(name, path);
    if (!*path) return -1;
    return open(path, oflags | O_CLOEXEC, mode);
}

// A regular file (or a device) that opened for reading; directories are refused.
bool usable_for_reading(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
}

int open_read(const char* name) {
    int fd = open_native(name, O_RDONLY, 0);
    if (fd >= 0 && !usable_for_reading(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool is_simple_name(const char* s) {
    return s[0] != '.' && s[0] != '/' && s[0] != '\\' && !(s[0] && s[1] == ':');
}

}  // namespace

void file_native_path(const char* name, char* out) {
    std::string s(name);
    for (char& c : s) {
        if (c == '\\') c = '/';
    }
    // A drive letter: "c:" is the user's home directory; other drives do not exist.
    if (s.size() >= 2 && s[1] == ':' &&
        ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'))) {
        if (s[0] != 'c' && s[0] != 'C') {
            out[0] = 0;
            return;
        }
        std::string rest = s.substr(2);
        std::string home = plat_home_dir();
        if (rest.empty() || rest[0] != '/') rest = "/" + rest;
        if (!home.empty() && home.back() == '/') home.pop_back();
        s = home + rest;
    }
    tok_copy_bounded(out, s.c_str(), PATH_BUF);
}

bool file_is_url(const char* name) {
    if (!*name) return false;
    const char* p = name + 1;
    while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) ++p;
    return p > name + 1 && std::strncmp(p, "://", 3) == 0;
}

int file_open(char* name, int flags) {
    if (name[0] == '"') std::memmove(name, name + 1, std::strlen(name));
    int fd = -1;
    int code = 0;
    bool quiet = flags & FOPEN_QUIET;
    mode_t mode = (flags & FOPEN_PUBLIC) ? 0644 : 0600;
    if (flags & FOPEN_APPEND) {
        if (ends_with_colon(name)) {
            name[std::strlen(name) - 1] = 0;
            fd = open_native(name, O_RDWR | O_CREAT | O_TRUNC, 0600);
        } else {
            fd = open_native(name, O_RDWR | O_APPEND, 0);
            if (fd < 0) {
                if (!quiet) file_error(698, name);
                fd = open_native(name, O_RDWR | O_CREAT | O_TRUNC | O_APPEND, 0600);
            }
        }
        if (fd < 0) code = 603;
    } else if (flags & FOPEN_WRITE) {
        bool device = (flags & FOPEN_DEVICE) && ends_with_colon(name);
        if (device) {
            name[std::strlen(name) - 1] = 0;
        } else if (!(flags & FOPEN_REPLACE)) {
            int probe = open_read(name);
            if (probe >= 0) {
                close(probe);
                code = 602;
            }
        } else if (file_exists(name) && file_erase(name) != 0 && !quiet) {
            file_error(698, name);
        }
        if (!code) {
            // Created exclusively unless replacing, so a file that appeared
            // meanwhile (or a planted link) is never written through.
            int of = O_RDWR | O_CREAT | O_TRUNC;
            if (!device && !(flags & FOPEN_REPLACE)) of |= O_EXCL;
            else if (!device) of |= O_NOFOLLOW;
            fd = open_native(name, of, mode);
            if (fd < 0) code = (errno == EEXIST) ? 602 : 603;
        }
    } else {
        if ((flags & FOPEN_DEVICE) && ends_with_colon(name)) name[std::strlen(name) - 1] = 0;
        fd = open_read(name);
        if (fd < 0 && (flags & FOPEN_SEARCH) && is_simple_name(name)) {
            char found[PATH_BUF];
            tok_copy_bounded(found, name, PATH_BUF);
            if (file_find_on_path(found, false)) {
                fd = open_read(found);
                if (fd >= 0) tok_copy_bounded(name, found, PATH_BUF);
            }
        }
        if (fd < 0) code = 601;
    }
    if (code) {
        if (fd >= 0) close(fd);
        if (!quiet) file_error(code, name);
        return -code;
    }
    return fd;
}

int file_close(int fd) { return close(fd); }

long long file_read(int fd, void* buffer, long long n) {
    char* p = static_cast<char*>(buffer);
    if (n < IO_SINGLE) {
        ssize_t r;
        do r = read(fd, p, static_cast<size_t>(n));
        while (r < 0 && errno == EINTR);
        return r;
    }
    long long done = 0;
    while (done < n) {
        long long piece = n - done < IO_PIECE ? n - done : IO_PIECE;
        ssize_t r = read(fd, p + done, static_cast<size_t>(piece));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return r;
        if (r == 0) break;
        done += r;
    }
    return done;
}

long long file_write(int fd, const void* buffer, long long n) {
    const char* p = static_cast<const char*>(buffer);
    long long done = 0;
    while (done < n) {
        long long piece = n - done < IO_PIECE ? n - done : IO_PIECE;
        if (n < IO_SINGLE) piece = n - done;
        ssize_t r = write(fd, p + done, static_cast<size_t>(piece));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return done ? done : r;
        if (r == 0) break;
        done += r;
    }
    return done;
}

void file_write_checked_reset() { g_write_failed = false; }

int file_write_checked(int fd, const void* buffer, long long n) {
    if (g_write_failed) return 1;
    if (file_write(fd, buffer, n) != n) {
        g_write_failed = true;
        return 1;
    }
    return 0;
}

int file_erase(const char* name) {
    char path[PATH_BUF];
    file_native_path(name, path);
    if (!*path) return -1;
    int r = unlink(path);
    if (r != 0 && g_set.unlinktimeout != 0) {
        win_sleep_ms(g_set.unlinktimeout);
        r = unlink(path);
    }
    return r;
}

bool file_exists(const char* name) {
    int fd = open_read(name);
    if (fd < 0) return false;
    close(fd);
    return true;
}

long long file_size(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    return st.st_size;
}

void file_apply_prefix(char* name) {
    if (name[0] == '\\' || name[0] == '/' || name[1] == ':' || (name[1] && name[2] && name[3] == ':'))
        return;
    const char* prefix = g_set.prefix;
    if (!*prefix) return;
    size_t n = std::strlen(prefix);
    bool sep = prefix[n - 1] != '/' && prefix[n - 1] != '\\' && prefix[n - 1] != ':';
    std::string s = std::string(prefix) + (sep ? "/" : "") + name;
    tok_copy_bounded(name, s.c_str(), 256);
}

void file_add_ext(char* name, const char* ext) {
    file_apply_prefix(name);
    size_t n = std::strlen(name);
    if (n == 0 || name[n - 1] == ':') return;
    for (size_t i = n; i-- > 0;) {
        if (name[i] == '/' || name[i] == '\\') break;
        if (name[i] == '.') return;
    }
    if (n + 1 + std::strlen(ext) >= PATH_BUF) return;
    std::strcat(name, ".");
    std::strcat(name, ext);
}

void file_path_join(char* buffer, const char* dir, const char* name) {
    std::string s(dir);
    if (!s.empty() && s.back() != '/' && s.back() != '\\') s += '/';
    s += name;
    tok_copy_bounded(buffer, s.c_str(), PATH_BUF);
}

void file_msg_print(const char* name, const char* text) {
    std::string s = "file ";
    if (name) {
        s += name;
        s += ' ';
    }
    s += text;
    s += '\n';
    out_hyper_plain(s.c_str());
}

int file_error(int code, const char* name) {
    unsigned char style = g_out.style;
    g_out.style = STYLE_ERROR;
    char num[32];
    switch (code) {
    case 601: file_msg_print(name, "not found"); break;
    case 602: file_msg_print(name, "already exists"); break;
    case 603: file_msg_print(name, "could not be opened"); break;
    case 609: file_msg_print(name, "xp format"); break;
    case 610: file_msg_print(name, "not Orvex format"); break;
    case 661: out_hyper_plain("host or "); file_msg_print(name, "not found"); break;
    case 692: file_msg_print(name, "I/O error on read"); break;
    case 693: file_msg_print(name, "I/O error on write"); break;
    case 697:
    case 698:
        g_out.style = STYLE_INPUT;
        if (code == 698) out_text("(Note: ");
        out_text("file ");
        if (name) out_text(name);
        out_text(code == 697 ? " saved" : " not found)");
        out_newline();
        break;
    case 699: out_hyper_plain("insufficient disk space\n"); break;
    default:
        std::snprintf(num, sizeof num, "error %d", code);
        file_msg_print(name, num);
        break;
    }
    g_out.style = style;
    return code;
}
