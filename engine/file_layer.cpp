// File layer: opening, reading, writing and erasing files, and the file
// return codes with their messages.
#include "engine/file_layer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/input.h"
#include "engine/format.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/settings.h"
#include "engine/tempfiles.h"
#include "engine/tokenizer.h"
#include "net/http.h"
#include "platform/platform.h"
#include "engine/front_end.h"

namespace {

bool g_write_failed = false;

// Reads and writes of this size or more are issued in pieces, so that one
// platform call never moves more than a piece.
constexpr long long IO_SINGLE = 32768;
constexpr long long IO_PIECE = 16384;

// A descriptor opened in text mode: CR LF reads as LF and LF writes as
// CR LF. A byte read ahead to decide about a CR at the end of a chunk is
// kept for the next read.
struct TextFd {
    int fd;
    int pending;   // the byte read ahead, -1 when none
};
std::vector<TextFd> g_text_fds;

TextFd* text_state(int fd) {
    for (TextFd& t : g_text_fds)
        if (t.fd == fd) return &t;
    return nullptr;
}

void text_register(int fd) {
    if (fd < 0) return;
    if (TextFd* t = text_state(fd)) {
        t->pending = -1;
        return;
    }
    g_text_fds.push_back(TextFd{fd, -1});
}

void text_forget(int fd) {
    for (size_t i = 0; i < g_text_fds.size(); ++i) {
        if (g_text_fds[i].fd == fd) {
            g_text_fds[i] = g_text_fds.back();
            g_text_fds.pop_back();
            return;
        }
    }
}

// Records whether a new descriptor is in text mode; an entry left by a
// descriptor closed without file_close never carries over to its number.
void text_mode(int fd, bool text) {
    if (text) text_register(fd);
    else text_forget(fd);
}

bool ends_with_colon(const char* s) {
    size_t n = std::strlen(s);
    return n > 0 && s[n - 1] == ':';
}

void strip_colon(char* s) {
    if (ends_with_colon(s)) s[std::strlen(s) - 1] = 0;
}

int open_native(const char* name, int oflags, mode_t mode) {
    char path[PATH_BUF];
    file_native_path(name, path);
    if (!*path) {
        errno = ENOENT;
        return -1;
    }
    int fd;
    do fd = open(path, oflags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// What open_regular returns for a name that opened but is no regular file.
constexpr int NOT_REGULAR = -2;

// A FIFO, socket or device: something that exists but holds no file's bytes
// (a directory is taken for no file at all).
bool is_special(const struct stat& st) { return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode); }

// Opens an existing file for reading (O_RDONLY) or reading and writing
// (O_RDWR): the descriptor, -1 when it cannot be opened or is a directory,
// or NOT_REGULAR for a FIFO, socket or device. The open itself does not
// wait, so a FIFO with no writer is refused at once instead of blocking.
int open_regular(const char* name, int oflags) {
    int fd = open_native(name, oflags | O_NONBLOCK, 0);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return is_special(st) ? NOT_REGULAR : -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int open_read(const char* name) {
    int fd = open_regular(name, O_RDONLY);
    return fd < 0 ? -1 : fd;
}

// A FIFO, socket or device stands under the name (links followed).
bool exists_special(const char* name) {
    char path[PATH_BUF];
    file_native_path(name, path);
    struct stat st;
    return *path && stat(path, &st) == 0 && is_special(st);
}

// A name that the search may look for elsewhere: no directory and no drive.
bool is_simple_name(const char* s) {
    return s[0] != '.' && s[0] != '/' && s[0] != '\\' && !(s[0] && s[1] == ':');
}

// The note that a file to be replaced or appended to is not there, printed
// only when that is why it could not be erased or opened (err): a file the
// folder keeps from being changed is there, and the open's failure says so.
void note_missing(const char* name, int flags, int err) {
    if (!(flags & FOPEN_QUIET) && err == ENOENT) file_error(698, name);
}

// Step 3 of file_open: appending.
int open_append(char* name, int flags, int* code) {
    int fd;
    if (ends_with_colon(name)) {
        strip_colon(name);
        fd = open_native(name, O_RDWR | O_CREAT | O_TRUNC, 0600);
    } else {
        fd = open_native(name, O_RDWR | O_APPEND, 0);
        if (fd < 0) {
            note_missing(name, flags, errno);
            // A missing file is created; a link left in its place is not
            // followed.
            fd = open_native(name, O_RDWR | O_APPEND | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
        }
    }
    if (fd < 0) *code = 603;
    else text_mode(fd, flags & FOPEN_TEXT);
    return fd;
}

// Step 4 of file_open: creating a file for writing.
int open_write(char* name, int flags, int* code) {
    bool device = (flags & FOPEN_DEVICE) && ends_with_colon(name);
    int of = O_RDWR | O_CREAT | O_TRUNC;
    if (device) {
        strip_colon(name);
    } else if (exists_special(name)) {
        // Only a regular file is written or replaced: a FIFO or device of
        // the name is left alone.
        *code = 603;
        return -1;
    } else if (!(flags & FOPEN_REPLACE)) {
        int probe = open_read(name);
        if (probe >= 0) {
            close(probe);
            *code = 602;
            return -1;
        }
        // Created exclusively, so that a file that appeared meanwhile (or a
        // planted link) is never written through.
        of |= O_EXCL;
    } else {
        // A user's file that is there is emptied and written in place,
        // through a link to the file it leads to: what is written as it goes
        // (a log) has no whole new file to put in the old one's place, and in
        // place the file keeps its owner, mode and other names. A file the
        // user may not write is refused. The program's own files are made
        // anew, whatever stood under the name.
        char target[PATH_BUF];
        OldFile old;
        if (!(flags & FOPEN_OVER) && file_old_rule(name, flags | FOPEN_QUIET, target, &old) != 0) {
            *code = 603;
            return -1;
        }
        if (old.way != OLD_NONE) {
            int fd = open_native(target, O_RDWR | O_TRUNC, 0);
            if (fd < 0) fd = open_native(target, O_WRONLY | O_TRUNC, 0);
            if (fd < 0) *code = 603;
            else text_mode(fd, false);
            return fd;
        }
        int erased = file_erase(name);
        int why = errno;
        if (erased != 0) note_missing(name, flags, why);
        // Once the old file is gone the new one is created exclusively; a
        // file that could not be erased is truncated, but never through a link.
        of |= (erased == 0 || why == ENOENT) ? O_EXCL : O_NOFOLLOW;
    }
    mode_t mode = (flags & FOPEN_PUBLIC) ? 0644 : 0600;
    int fd = open_native(name, of, mode);
    if (fd < 0) *code = (errno == EEXIST && !(flags & FOPEN_REPLACE)) ? 602 : 603;
    else text_mode(fd, false);
    return fd;
}

// Step 5 of file_open: reading, with the search along PATH.
int open_for_reading(char* name, int flags, int* code) {
    if (flags & FOPEN_DEVICE) strip_colon(name);
    int fd = open_regular(name, O_RDONLY);
    if (fd == NOT_REGULAR) {
        *code = 603;
        return -1;
    }
    if (fd < 0 && (flags & FOPEN_SEARCH) && is_simple_name(name)) {
        char found[PATH_BUF];
        tok_copy_bounded(found, name, PATH_BUF);
        if (file_find_on_path(found, false)) {
            fd = open_read(found);
            if (fd >= 0) tok_copy_bounded(name, found, PATH_BUF);
        }
    }
    if (fd < 0) *code = 601;
    else text_mode(fd, flags & FOPEN_TEXT);
    return fd;
}

// One read or write of n bytes, tried again when a signal interrupts it.
template <class Op, class Ptr>
ssize_t transfer_once(Op op, int fd, Ptr p, long long n) {
    ssize_t r;
    do r = op(fd, p, static_cast<size_t>(n));
    while (r < 0 && errno == EINTR);
    return r;
}

ssize_t read_once(int fd, char* p, long long n) { return transfer_once(::read, fd, p, n); }

// n bytes at p read or written: in one call below IO_SINGLE, else in pieces
// of IO_PIECE until a call moves nothing. The count moved, or the failed
// call's result.
template <class Op, class Ptr>
long long transfer_pieces(Op op, int fd, Ptr p, long long n) {
    if (n < IO_SINGLE) return transfer_once(op, fd, p, n);
    long long done = 0;
    while (done < n) {
        long long piece = n - done < IO_PIECE ? n - done : IO_PIECE;
        ssize_t r = transfer_once(op, fd, p + done, piece);
        if (r < 0) return r;
        if (r == 0) break;
        done += r;
    }
    return done;
}

long long raw_read(int fd, char* p, long long n) { return transfer_pieces(::read, fd, p, n); }
long long raw_write(int fd, const char* p, long long n) { return transfer_pieces(::write, fd, p, n); }

// Text-mode reading: CR LF pairs are delivered as LF. Reads go on until n
// bytes are delivered or the file ends, so that a short count still means
// the end of the file.
long long text_read(TextFd* t, char* p, long long n) {
    long long got = 0;
    while (got < n) {
        char* dst = p + got;
        long long want = n - got;
        long long raw = 0;
        if (t->pending >= 0) {
            dst[0] = static_cast<char>(t->pending);
            t->pending = -1;
            raw = 1;
        }
        if (want > raw) {
            long long r = raw_read(t->fd, dst + raw, want - raw);
            if (r < 0) return got + raw > 0 ? got + raw : r;
            raw += r;
        }
        if (raw == 0) break;
        bool cr_last = dst[raw - 1] == '\r';
        long long out = 0;
        for (long long i = 0; i < raw; ++i) {
            if (dst[i] == '\r' && i + 1 < raw && dst[i + 1] == '\n') continue;
            dst[out++] = dst[i];
        }
        if (cr_last) {
            // The CR ends the chunk: the next byte decides.
            char next;
            if (read_once(t->fd, &next, 1) == 1) {
                if (next == '\n') dst[out - 1] = '\n';
                else t->pending = static_cast<unsigned char>(next);
            }
        }
        got += out;
    }
    return got;
}

// Text-mode writing: each LF goes out as CR LF. Returns the number of the
// caller's bytes written.
long long text_write(int fd, const char* p, long long n) {
    char buf[8192];
    long long done = 0;
    while (done < n) {
        int used = 0;
        long long start = done;
        while (done < n && used < static_cast<int>(sizeof buf) - 1) {
            if (p[done] == '\n') buf[used++] = '\r';
            buf[used++] = p[done++];
        }
        long long w = raw_write(fd, buf, used);
        if (w < 0) return start > 0 ? start : w;
        if (w < used) {
            // Count the caller's bytes that went out whole.
            long long counted = start;
            long long k = 0;
            while (counted < done) {
                k += p[counted] == '\n' ? 2 : 1;
                if (k > w) break;
                ++counted;
            }
            return counted;
        }
    }
    return done;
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

void file_limits_as_errors() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGXFSZ, &sa, nullptr);
}

int file_open(char* name, int flags) {
    net_sticky_status = 0;
    if (name[0] == '"') std::memmove(name, name + 1, std::strlen(name));
    if (file_is_web_name(name)) return file_open_web(name, flags);
    char shown[PATH_BUF];
    tok_copy_bounded(shown, name, PATH_BUF);
    int code = 0;
    int fd;
    if (flags & FOPEN_APPEND) fd = open_append(name, flags, &code);
    else if (flags & FOPEN_WRITE) fd = open_write(name, flags, &code);
    else fd = open_for_reading(name, flags, &code);
    if (code) {
        if (fd >= 0) file_close(fd);
        if (!(flags & FOPEN_QUIET)) file_error(code, shown);
        return -code;
    }
    return fd;
}

int file_open_rw(const char* name, int text) {
    if (ends_with_colon(name)) return -1;
    int fd = open_regular(name, O_RDWR);
    if (fd < 0) return -1;
    text_mode(fd, text);
    return fd;
}

int file_close(int fd) {
    text_forget(fd);
    for (int s = 0; s < WEB_FILE_SLOTS; ++s) {
        if (web_file_slots[s] == fd && fd >= 0) {
            int r = close(fd);
            char copy[PATH_BUF];
            file_temp_name(copy, 'W', s);
            file_erase(copy);
            web_file_slots[s] = -1;
            return r;
        }
    }
    return close(fd);
}

long long file_read(int fd, void* buffer, long long n) {
    char* p = static_cast<char*>(buffer);
    if (n <= 0) return 0;
    if (TextFd* t = text_state(fd)) return text_read(t, p, n);
    return raw_read(fd, p, n);
}

long long file_write(int fd, const void* buffer, long long n) {
    const char* p = static_cast<const char*>(buffer);
    if (n <= 0) return 0;
    if (text_state(fd)) return text_write(fd, p, n);
    return raw_write(fd, p, n);
}

int file_write_fault(long long written) {
    return written >= 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? 699 : 693;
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
    // A second attempt can only help a file that is still there.
    if (r != 0 && errno != ENOENT && g_set.unlinktimeout != 0) {
        win_sleep_ms(g_set.unlinktimeout);
        r = unlink(path);
    }
    return r;
}

int file_rename(const char* from, const char* to) {
    char a[PATH_BUF], b[PATH_BUF];
    file_native_path(from, a);
    file_native_path(to, b);
    if (!a[0] || !b[0]) return -1;
    return std::rename(a, b) == 0 ? 0 : -1;
}

FileKind file_kind(const char* name) {
    char path[PATH_BUF];
    file_native_path(name, path);
    struct stat st;
    if (!path[0] || lstat(path, &st) != 0) return FILE_KIND_MISSING;
    if (S_ISLNK(st.st_mode)) return FILE_KIND_LINK;
    if (S_ISREG(st.st_mode)) return FILE_KIND_PLAIN;
    return S_ISDIR(st.st_mode) ? FILE_KIND_DIR : FILE_KIND_OTHER;
}

bool file_exists(const char* name) {
    int fd = open_read(name);
    if (fd < 0) return false;
    close(fd);
    return true;
}

namespace {

bool stat_name(const char* name, struct stat* st) {
    char path[PATH_BUF];
    file_native_path(name, path);
    return *path && stat(path, st) == 0;
}

bool same_inode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool file_same(const char* a, const char* b) {
    struct stat sa, sb;
    return stat_name(a, &sa) && stat_name(b, &sb) && same_inode(sa, sb);
}

bool file_is_open_on(const char* name, int fd) {
    struct stat sn, sf;
    return fd >= 0 && stat_name(name, &sn) && fstat(fd, &sf) == 0 && same_inode(sn, sf);
}

namespace {

// The name with every link resolved; empty when it cannot be resolved.
std::string resolved_name(const char* name) {
    char path[PATH_BUF];
    file_native_path(name, path);
    if (!*path) return "";
    char* real = realpath(path, nullptr);
    if (!real) return "";
    std::string out(real);
    std::free(real);
    return out;
}

}  // namespace

bool file_resolves_below(const char* name, const char* folder, char* resolved) {
    const std::string file = resolved_name(name), top = resolved_name(folder);
    if (file.empty() || top.empty() || file.size() >= PATH_BUF) return false;
    // Below the root "/" is any other path; below any other folder, a path
    // that continues it after a separator.
    const size_t n = top == "/" ? 0 : top.size();
    if (file.size() <= n + 1 || file.compare(0, n, top, 0, n) != 0 || file[n] != '/') return false;
    std::snprintf(resolved, PATH_BUF, "%s", file.c_str());
    return true;
}

int file_truncate(int fd, long long size) { return ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : -1; }

long long file_size(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    return st.st_size;
}

long long file_read_at(int fd, void* buffer, long long n, long long offset) {
    long long done = 0;
    while (done < n) {
        const ssize_t got = pread(fd, static_cast<char*>(buffer) + done, static_cast<size_t>(n - done),
                                  static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return done > 0 ? done : -1;
        if (got == 0) break;
        done += got;
    }
    return done;
}

long long file_seek(int fd, long long offset, int origin) {
    const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    return static_cast<long long>(lseek(fd, static_cast<off_t>(offset), whence));
}

int file_mkdir(const char* path, int writable) {
    if (!path || !*path) return 1;
    char native[PATH_BUF];
    file_native_path(path, native);
    size_t n = std::strlen(native);
    if (n > 0 && native[n - 1] == '/') native[--n] = 0;
    if (n == 0) return 1;
    if (mkdir(native, 0777) != 0) return 1;
    if (writable && chmod(native, 0744) != 0) return 1;
    return 0;
}

int file_name_too_long() { return err_report(ERR_NAME_TOO_LONG); }

int file_apply_prefix(char* name, int size) {
    // A drive ("c:") or a three-letter device ("prn:"), absolute names and
    // web names stay as they are.
    if (name[0] == '\\' || name[0] == '/' || file_is_url(name)) return 0;
    if (name[0] && (name[1] == ':' || (name[1] && name[2] && name[3] == ':'))) return 0;
    const char* prefix = g_set.prefix;
    if (!*prefix) return 0;
    size_t n = std::strlen(prefix);
    bool sep = prefix[n - 1] != '/' && prefix[n - 1] != '\\' && prefix[n - 1] != ':';
    std::string s = std::string(prefix) + (sep ? "/" : "") + name;
    if (s.size() >= static_cast<size_t>(size)) return file_name_too_long();
    std::memcpy(name, s.c_str(), s.size() + 1);
    return 0;
}

int file_add_ext(char* name, const char* ext, int size) {
    if (int rc = file_apply_prefix(name, size)) return rc;
    return file_default_ext(name, ext, size);
}

int file_default_ext(char* name, const char* ext, int size) {
    size_t n = std::strlen(name);
    if (n == 0 || name[n - 1] == ':') return 0;
    for (size_t i = n; i-- > 0;) {
        if (name[i] == '/' || name[i] == '\\') break;
        if (name[i] == '.') return 0;
    }
    if (n + 1 + std::strlen(ext) >= static_cast<size_t>(size)) return file_name_too_long();
    name[n] = '.';
    std::strcpy(name + n + 1, ext);
    return 0;
}

void file_swap_bytes(void* field, int width) {
    unsigned char* p = static_cast<unsigned char*>(field);
    for (int i = 0, j = width - 1; i < j; ++i, --j) {
        unsigned char t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
}

void dta_time_stamp(char* buffer) {
    ClockStamp now;
    sys_clock_now(&now, true);
    char date[16];
    out_format_dmy(date, now.month, now.day, now.year);
    char text[40];
    std::snprintf(text, sizeof text, "%s %02d:%02d", date, now.hour, now.minute);
    tok_copy_bounded(buffer, text, 18);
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
    OutStyleGuard style(STYLE_ERROR);
    char num[32];
    switch (code) {
    case 601: file_msg_print(name, "not found"); break;
    case 602: file_msg_print(name, "already exists"); break;
    case 603: file_msg_print(name, "could not be opened"); break;
    case 609: file_msg_print(name, "xp format"); break;
    case 610: file_msg_print(name, "not Orvex format"); break;
    case 661:
        out_hyper_plain("host or ");
        file_msg_print(name, "not found");
        break;
    case 692: file_msg_print(name, "I/O error on read"); break;
    case 693: file_msg_print(name, "I/O error on write"); break;
    case 697:
    case 698: {
        // Notes, not errors: ordinary output in the input style.
        OutStyleGuard note(STYLE_INPUT);
        if (code == 698) out_text("(Note: ");
        out_text("file ");
        if (name) {
            out_text(name);
            out_text(" ");
        }
        out_text(code == 697 ? "saved" : "not found)");
        out_newline();
        break;
    }
    case 699: out_hyper_plain("insufficient disk space\n"); break;
    default:
        std::snprintf(num, sizeof num, "error %d", code);
        file_msg_print(name, num);
        break;
    }
    return code;
}

// ---------------------------------------------------------------------------
// Files written whole

namespace {

// Names tried for a temporary name beside a target.
constexpr int TEMP_TRIES = 64;
// Pieces in which the old bytes of a file appended to are copied.
constexpr long long APPEND_PIECE = 1 << 16;

// A name beside name that nothing has yet: name, ".", six hex digits, "~".
// A last component too long for that is cut short first, so that a name at
// the file system's limit still has a temporary name beside it. False when
// the name would not fit.
bool temp_name_beside(const char* name, char* tmp) {
    static unsigned counter = 0;
    const unsigned seed =
        static_cast<unsigned>(getpid()) * 2654435761u ^ static_cast<unsigned>(plat_monotonic_ms());
    const unsigned tag = (seed + 40503u * ++counter) & 0xFFFFFFu;
    constexpr size_t TAG_CHARS = 8;  // ".", six hex digits, "~"
    const char* base = file_base_name(name);
    const size_t keep = static_cast<size_t>(base - name) + std::min(std::strlen(base), size_t{NAME_MAX} - TAG_CHARS);
    if (keep >= PATH_BUF) return false;
    return std::snprintf(tmp, PATH_BUF, "%.*s.%06x~", static_cast<int>(keep), name, tag) < PATH_BUF;
}

// A fresh named file beside name, created exclusively (never through a
// link); its descriptor (and its name in tmp), or -1.
int open_temp_beside(const char* name, char* tmp, int flags) {
    for (int k = 0; k < TEMP_TRIES; ++k) {
        if (!temp_name_beside(name, tmp)) return -1;
        char opened[PATH_BUF];
        tok_copy_bounded(opened, tmp, PATH_BUF);
        int fd = file_open(opened, FOPEN_WRITE | FOPEN_QUIET | (flags & FOPEN_PUBLIC));
        if (fd >= 0) return fd;
        if (fd != -602) return -1;
    }
    return -1;
}

// Whether an unnamed file can be given a name later: through its entry in
// /proc/self/fd.
bool can_name_later() {
    static const int ok = access("/proc/self/fd", X_OK) == 0 ? 1 : 0;
    return ok == 1;
}

// An unnamed file in the folder of name, which vanishes with the program
// unless it is linked under a name; its descriptor (and the name that
// reads it in tmp), or -1 where the system or the folder's file system has
// no such files.
int open_unnamed_beside(const char* name, char* tmp, int flags) {
    if (!can_name_later()) return -1;
    char path[PATH_BUF];
    file_native_path(name, path);
    if (!*path) return -1;
    char* slash = std::strrchr(path, '/');
    if (!slash) std::strcpy(path, ".");
    else if (slash == path) path[1] = 0;
    else *slash = 0;
    const mode_t mode = (flags & FOPEN_PUBLIC) ? 0644 : 0600;
    int fd;
    do fd = open(path, O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    std::snprintf(tmp, PATH_BUF, "/proc/self/fd/%d", fd);
    return fd;
}

// Gives the unnamed file a name: 0, or -1 with errno (EEXIST when the name
// is taken).
int link_unnamed(const FileOutput* out, const char* to) {
    char native[PATH_BUF];
    file_native_path(to, native);
    if (!*native) {
        errno = ENOENT;
        return -1;
    }
    return linkat(AT_FDCWD, out->tmp, AT_FDCWD, native, AT_SYMLINK_FOLLOW);
}

// Renames from over to (replace) or only onto a free name: 0, or -1 with
// errno (EEXIST when to is taken and may not be replaced).
int rename_into_place(const char* from, const char* to, bool replace) {
    char a[PATH_BUF], b[PATH_BUF];
    file_native_path(from, a);
    file_native_path(to, b);
    if (!a[0] || !b[0]) {
        errno = ENOENT;
        return -1;
    }
    if (replace) return std::rename(a, b);
    if (renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_NOREPLACE) == 0) return 0;
    // A file system that cannot rename without replacing: the name is
    // looked at first.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
    if (file_kind(to) != FILE_KIND_MISSING) {
        errno = EEXIST;
        return -1;
    }
    return std::rename(a, b);
}

// Copies what remains to be read from in into out; 0, or 692 (read failed)
// or the write's fault code. Prints nothing.
int copy_bytes(int in, int out) {
    std::vector<char> block(static_cast<size_t>(APPEND_PIECE));
    for (;;) {
        const long long n = raw_read(in, block.data(), APPEND_PIECE);
        if (n < 0) return 692;
        if (n == 0) return 0;
        const long long w = raw_write(out, block.data(), n);
        if (w != n) return file_write_fault(w);
    }
}

// The old bytes of the file being appended to, copied into the new one; 0,
// or a code after its message unless quiet.
int copy_old_bytes(FileOutput* out, bool quiet) {
    char name[PATH_BUF];
    tok_copy_bounded(name, out->name, PATH_BUF);
    const int in = open_read(name);
    if (in < 0) return quiet ? 603 : file_error(603, out->name);
    const int rc = copy_bytes(in, out->fd);
    close(in);
    if (rc && !quiet) file_error(rc, rc == 699 ? nullptr : out->name);
    return rc;
}

// Whether the copy of an append can take a temporary name beside the file
// and that name can be given to a file: its last component within the
// file system's limit.
bool copy_fits_beside(const char* name) {
    char tmp[PATH_BUF];
    if (!temp_name_beside(name, tmp)) return false;
    return std::strlen(file_base_name(tmp)) <= NAME_MAX;
}

// Whether a copy put in place of the file st describes keeps what the file
// is: the user's own file (a copy would belong to the user) with no other
// name (a copy would leave the other names on the old text). The mode and
// group are given to the copy by take_over.
bool copy_keeps(const struct stat& st) { return st.st_uid == geteuid() && st.st_nlink == 1; }

// Gives the new file open on fd the mode and group of the old file st
// describes; false where the user may not give it that group.
bool take_over(int fd, const struct stat& old) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    if (st.st_gid != old.st_gid && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) return false;
    return fchmod(fd, old.st_mode & 07777) == 0;
}

}  // namespace

int file_old_rule(const char* name, int flags, char* target, OldFile* old) {
    *old = OldFile{};
    tok_copy_bounded(target, name, PATH_BUF);
    if (!stat_name(name, &old->st)) return 0;
    if (file_kind(name) == FILE_KIND_LINK) {
        const std::string real = resolved_name(name);
        if (!real.empty() && real.size() < PATH_BUF) tok_copy_bounded(target, real.c_str(), PATH_BUF);
    }
    // Only a file the user may write is written, however its folder would
    // let a new file take its name.
    const int probe = open_regular(target, O_WRONLY);
    if (probe < 0 || fstat(probe, &old->st) != 0) {
        if (probe >= 0) close(probe);
        return (flags & FOPEN_QUIET) ? 603 : file_error(603, name);
    }
    close(probe);
    const bool bytes_kept = !(flags & FOPEN_APPEND) || file_exists(target);
    old->way = bytes_kept && copy_keeps(old->st) && copy_fits_beside(target) ? OLD_BY_COPY : OLD_IN_PLACE;
    return 0;
}

namespace {

// Closes the copy of the old bytes of a file replaced in place.
void drop_backup(FileOutput* out) {
    if (out->backup >= 0) close(out->backup);
    out->backup = -1;
}

// A private unnamed file in the temporary folder, for the old bytes of a
// file replaced in place; its descriptor, or -1.
int open_keeping_file() {
    const char* dir = g_temp_dir[0] ? g_temp_dir : P_tmpdir;
    int fd;
    do fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0) return fd;
    char name[PATH_BUF];
    const size_t n = std::strlen(dir);
    if (std::snprintf(name, sizeof name, "%s%sorvex-old.XXXXXX", dir, n && dir[n - 1] == '/' ? "" : "/") >=
        static_cast<int>(sizeof name))
        return -1;
    fd = mkstemp(name);
    if (fd >= 0) unlink(name);
    return fd;
}

// Writing in place, where no new file can be made beside the old one or a
// new file would not keep the old one's owner, group or other names.
// Appending keeps the old length, so that a failure cuts the file back to
// it. Replacing first keeps the old bytes in the temporary folder (when the
// user may read them), so that a failure puts them back, and then empties
// the file. 0, or a code after its message unless quiet.
int open_in_place(FileOutput* out, int flags) {
    const bool quiet = flags & FOPEN_QUIET;
    if (flags & FOPEN_APPEND) {
        out->fd = open_native(out->name, O_WRONLY | O_APPEND, 0);
        if (out->fd >= 0) out->old_size = file_size(out->fd);
    } else {
        out->fd = open_native(out->name, O_WRONLY, 0);
        const int in = out->fd >= 0 ? open_read(out->name) : -1;
        int rc = 0;
        if (in >= 0) {
            out->backup = open_keeping_file();
            rc = out->backup < 0 ? 603 : copy_bytes(in, out->backup);
            close(in);
        }
        if (rc) {
            close(out->fd);
            out->fd = -1;
            drop_backup(out);
            return quiet ? rc : file_error(rc, rc == 699 ? nullptr : out->name);
        }
        if (out->fd >= 0 && file_truncate(out->fd, 0) != 0) out->old_size = -1;
    }
    if (out->fd < 0 || out->old_size < 0) {
        if (out->fd >= 0) close(out->fd);
        out->fd = -1;
        drop_backup(out);
        return quiet ? 603 : file_error(603, out->name);
    }
    out->in_place = true;
    text_mode(out->fd, (flags & FOPEN_APPEND) && (flags & FOPEN_TEXT));
    return 0;
}

// Puts back the file written to in place: an append is cut back to the old
// length; a replaced file gets its old bytes again from the kept copy (or
// is left empty where the user could not read them).
void cut_back(FileOutput* out) {
    int fd = out->fd >= 0 ? out->fd : open_native(out->name, O_WRONLY, 0);
    if (fd < 0) return;
    // Where even that fails nothing more can be done.
    if (out->backup < 0) {
        file_truncate(fd, out->old_size);
    } else if (file_truncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0 && lseek(out->backup, 0, SEEK_SET) == 0) {
        text_forget(fd);
        copy_bytes(out->backup, fd);
    }
    if (fd != out->fd) close(fd);
}

}  // namespace

int file_output_open(FileOutput* out, const char* name, int flags) {
    *out = FileOutput{};
    tok_copy_bounded(out->name, name, PATH_BUF);
    const bool quiet = flags & FOPEN_QUIET;
    const bool append = flags & FOPEN_APPEND;
    out->quiet = quiet;
    out->replace = append || (flags & FOPEN_REPLACE);
    if (file_is_web_name(name)) {
        // The file layer refuses to write a web file, with its message.
        char opened[PATH_BUF];
        tok_copy_bounded(opened, name, PATH_BUF);
        out->fd = file_open(opened, (flags & ~FOPEN_APPEND) | FOPEN_WRITE);
        if (out->fd >= 0) file_close(out->fd);
        out->fd = -1;
        return 633;
    }
    // Only a regular file is written or replaced: a FIFO or device of the
    // name is left alone, and so is a folder.
    const FileKind kind = file_kind(name);
    if (exists_special(name) || (out->replace && kind == FILE_KIND_DIR))
        return quiet ? 603 : file_error(603, name);
    if (!out->replace && kind != FILE_KIND_MISSING) return quiet ? 602 : file_error(602, name);
    // The program's own files are put in place whole whatever stood there
    // (a running program file cannot be written in place); a user's file
    // follows the rule for old files.
    OldFile old;
    if (out->replace && !(flags & FOPEN_OVER)) {
        if (int rc = file_old_rule(name, flags, out->name, &old)) return rc;
    } else if (out->replace && stat_name(name, &old.st)) {
        old.way = OLD_BY_COPY;
    }
    // A file there that cannot be read is there all the same: it gets no
    // note, and appending to it keeps what it holds.
    if (out->replace && old.way == OLD_NONE && !quiet) file_error(698, name);
    if (old.way == OLD_IN_PLACE) return open_in_place(out, flags);
    out->fd = open_unnamed_beside(out->name, out->tmp, flags);
    out->unnamed = out->fd >= 0;
    if (!out->unnamed) out->fd = open_temp_beside(out->name, out->tmp, flags);
    if (out->fd < 0 && old.way != OLD_NONE && !(flags & FOPEN_OVER)) return open_in_place(out, flags);
    if (out->fd < 0) return quiet ? 603 : file_error(603, name);
    if (old.way != OLD_NONE && !(flags & FOPEN_OVER) && !take_over(out->fd, old.st)) {
        file_output_abandon(out);
        out->unnamed = false;
        return open_in_place(out, flags);
    }
    if (append && old.way != OLD_NONE) {
        if (int rc = copy_old_bytes(out, quiet)) {
            file_output_abandon(out);
            return rc;
        }
    }
    // What is appended is written in text mode when asked, as an append in
    // place would be; a new file is always binary.
    text_mode(out->fd, append && (flags & FOPEN_TEXT));
    return 0;
}

namespace {

// Commit of an unnamed file: it is linked under its name directly when no
// old file may be replaced (which fails when the name is taken), else under
// a free temporary name that is then renamed over the old file. Then it is
// closed; a failed close takes the new name away again. 0, or -1 with errno;
// *closed tells whether the close failed.
int name_unnamed(FileOutput* out, bool* close_failed) {
    char via[PATH_BUF];
    via[0] = 0;
    int r = -1;
    if (!out->replace) {
        r = link_unnamed(out, out->name);
    } else {
        for (int k = 0; k < TEMP_TRIES && r != 0; ++k) {
            if (!temp_name_beside(out->name, via)) break;
            r = link_unnamed(out, via);
            if (r != 0 && errno != EEXIST) break;
        }
    }
    const int why = errno;
    *close_failed = close(out->fd) != 0;
    out->fd = -1;
    if (r != 0) {
        errno = why;
        return -1;
    }
    const char* placed = via[0] ? via : out->name;
    if (*close_failed) {
        file_erase(placed);
        return -1;
    }
    if (!via[0]) return 0;
    if (rename_into_place(via, out->name, true) != 0) {
        const int e = errno;
        file_erase(via);
        errno = e;
        return -1;
    }
    return 0;
}

}  // namespace

int file_output_commit(FileOutput* out) {
    if (out->in_place) {
        const int fd = out->fd;
        out->fd = -1;
        const bool closed = file_close(fd) == 0;
        if (!closed) cut_back(out);
        drop_backup(out);
        if (closed) return 0;
        return out->quiet ? 699 : file_error(699, nullptr);
    }
    text_forget(out->fd);
    bool close_failed = false;
    int r;
    if (out->unnamed) {
        r = name_unnamed(out, &close_failed);
    } else {
        close_failed = close(out->fd) != 0;
        out->fd = -1;
        r = close_failed ? -1 : rename_into_place(out->tmp, out->name, out->replace);
        if (r != 0) {
            const int e = errno;
            file_erase(out->tmp);
            errno = e;
        }
    }
    const int code = close_failed ? 699 : r == 0 ? 0 : errno == EEXIST && !out->replace ? 602 : 603;
    if (code && !out->quiet) file_error(code, code == 699 ? nullptr : out->name);
    return code;
}

void file_output_abandon(FileOutput* out) {
    if (out->in_place) cut_back(out);
    drop_backup(out);
    if (out->fd >= 0) file_close(out->fd);
    out->fd = -1;
    if (!out->unnamed && out->tmp[0]) file_erase(out->tmp);
    out->tmp[0] = 0;
}

int file_output_old_bytes(const FileOutput* out, bool text) {
    if (!out->in_place || out->backup < 0) return -1;
    const int fd = fcntl(out->backup, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return -1;
    // A descriptor made by dup shares its position with the kept copy; the
    // copy is read only through it until the output is finished.
    if (lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    text_mode(fd, text);
    return fd;
}
