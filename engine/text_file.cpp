// Buffered text files that accept every common line end, the text copy that
// rewrites line ends, the probe that a directory can be written, and the
// lock file of a directory being updated.
#include "engine/text_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/file_layer.h"
#include "engine/output.h"
#include "engine/tokenizer.h"

namespace {

constexpr int CH_END = -1;
constexpr int CH_ERROR = -2;
// The probe's file names are "empty1" to "empty499".
constexpr int PROBE_NAMES = 499;
// Pieces of the text copy: a line end can grow by one byte.
constexpr int COPY_PIECE = 1024;

int open_name(const char* name, int flags) {
    char buf[PATH_BUF];
    tok_copy_bounded(buf, name, PATH_BUF);
    return file_open(buf, flags);
}

int next_char(TextFile* t) {
    if (t->has_pushed) {
        t->has_pushed = 0;
        return t->pushed;
    }
    if (t->state == TEXT_AT_END) return CH_END;
    if (t->state == TEXT_FAILED) return CH_ERROR;
    if (t->pos >= t->fill) {
        long long n = file_read(t->fd, t->buf, TEXT_FILE_BUF);
        if (n == 0) {
            t->state = TEXT_AT_END;
            return CH_END;
        }
        if (n < 0) {
            t->state = TEXT_FAILED;
            return CH_ERROR;
        }
        t->fill = static_cast<int>(n);
        t->pos = 0;
    }
    return static_cast<unsigned char>(t->buf[t->pos++]);
}

void push_back(TextFile* t, int c) {
    t->pushed = c;
    t->has_pushed = 1;
}

void say(const std::string& text) { out_hyper_plain(text.c_str()); }

// The message of a failed write of the text copy: a full disk (fault 699)
// is told as every writer tells it; another fault names the file.
void report_write_failure(int fault, const char* destination) {
    if (fault == 699) file_error(699, nullptr);
    else say(std::string("error writing to ") + destination + " (copytextfile)\n");
}

std::string probe_name(const char* dir, int i) {
    char name[16];
    std::snprintf(name, sizeof name, "empty%d", i);
    char path[PATH_BUF];
    return file_path_join(path, dir, name);
}

}  // namespace

bool file_text_open(TextFile* t, const char* name, int mode, bool pub) {
    *t = TextFile{};
    int fd = -1;
    switch (mode) {
    case TEXT_READ: fd = open_name(name, FOPEN_QUIET); break;
    case TEXT_WRITE: fd = open_name(name, FOPEN_WRITE | FOPEN_QUIET | (pub ? FOPEN_PUBLIC : 0)); break;
    case TEXT_APPEND:
        if (file_exists(name)) fd = open_name(name, FOPEN_APPEND | FOPEN_QUIET);
        break;
    default: break;
    }
    if (fd < 0) return true;
    t->fd = fd;
    t->mode = mode;
    t->state = TEXT_GOOD;
    return false;
}

bool file_text_close(TextFile* t) {
    if (t->fd < 0) return true;
    bool failed = t->state == TEXT_FAILED;
    if (file_close(t->fd) != 0) failed = true;
    t->fd = -1;
    t->state = TEXT_CLOSED;
    return failed;
}

int file_text_read(TextFile* t, char* buffer, int size) {
    if (t->fd < 0 || t->mode != TEXT_READ || size < 2) return -1;
    int n = 0;
    while (n < size - 1) {
        int c = next_char(t);
        if (c == CH_ERROR) return -1;
        if (c == CH_END) {
            if (n == 0) return 0;
            buffer[n++] = '\n';
            break;
        }
        if (c == '\r' || c == '\n') {
            buffer[n++] = '\n';
            // CR LF and LF CR are one line end.
            int d = next_char(t);
            if (!((c == '\r' && d == '\n') || (c == '\n' && d == '\r'))) push_back(t, d);
            break;
        }
        buffer[n++] = static_cast<char>(c);
    }
    buffer[n] = 0;
    return n;
}

int file_text_getline(TextFile* t, char* buffer, int size) {
    int n = file_text_read(t, buffer, size);
    if (n <= 0) return n;
    if (buffer[n - 1] == '\n') {
        buffer[n - 1] = 0;
        return 1;
    }
    char rest[TEXT_FILE_BUF];
    for (;;) {
        int m = file_text_read(t, rest, sizeof rest);
        if (m < 0) return m;
        if (m == 0 || rest[m - 1] == '\n') return 2;
    }
}

int file_text_write(TextFile* t, const char* text) {
    if (t->fd < 0 || t->mode == TEXT_READ || t->state == TEXT_FAILED) return -1;
    long long n = static_cast<long long>(std::strlen(text));
    const long long wrote = file_write(t->fd, text, n);
    if (wrote != n) {
        t->fault = file_write_fault(wrote);
        t->state = TEXT_FAILED;
        return -1;
    }
    t->fill = static_cast<int>(n);
    return 0;
}

int file_copy_text(const char* source, const char* destination, bool report) {
    TextFile in, out;
    if (file_text_open(&in, source, TEXT_READ, false)) {
        if (report) say(std::string(source) + " could not be opened for read by copytextfile\n");
        return 601;
    }
    if (file_text_open(&out, destination, TEXT_WRITE, false)) {
        file_text_close(&in);
        if (report) say(std::string(destination) + " could not be opened for write by copytextfile\n");
        return 603;
    }
    char piece[COPY_PIECE + 1];
    int n;
    while ((n = file_text_read(&in, piece, COPY_PIECE)) > 0) {
        if (piece[n - 1] == '\n') std::strcpy(piece + n - 1, "\r\n");
        if (file_text_write(&out, piece)) {
            file_text_close(&in);
            file_text_close(&out);
            // A half-written copy is not left behind.
            file_erase(destination);
            if (report) report_write_failure(out.fault, destination);
            return 699;
        }
    }
    bool read_failed = file_text_close(&in) || n < 0;
    bool write_failed = file_text_close(&out);
    if (read_failed || write_failed) file_erase(destination);
    if (read_failed) {
        if (report) say(std::string("error reading from ") + source + " (copytextfile)\n");
        return 692;
    }
    if (write_failed) {
        // A close that fails has found the disk full.
        if (report) report_write_failure(699, destination);
        return 699;
    }
    return 0;
}

int file_dir_writable(const char* dir, bool report) {
    bool ok = false;
    for (int i = 1; i <= PROBE_NAMES; ++i) {
        std::string name = probe_name(dir, i);
        if (file_exists(name.c_str())) continue;
        TextFile t;
        // A probe of another process may have taken the name meanwhile (and
        // erased it again): the next name is tried. In a directory that
        // cannot be written every name fails at once.
        if (file_text_open(&t, name.c_str(), TEXT_WRITE, false)) continue;
        bool wrote = file_text_write(&t, name.c_str()) == 0;
        ok = !file_text_close(&t) && wrote;
        ok = file_erase(name.c_str()) == 0 && ok;
        break;
    }
    if (ok) return 0;
    if (report) say(std::string("cannot write in directory ") + dir + "\n");
    return 603;
}

int file_lock_dir(const char* dir, bool create) {
    if (!create) {
        int rc = file_dir_writable(dir, true);
        if (rc) return rc;
    } else if (file_dir_writable(dir, false)) {
        file_mkdir(dir, 1);
        int rc = file_dir_writable(dir, true);
        if (rc) return rc;
    }
    char lock[PATH_BUF];
    file_path_join(lock, dir, "locked");
    // The lock file is created exclusively: of two processes that look at
    // once, only one creates it, and the other is told the directory is busy.
    int fd = file_exists(lock) ? -602 : open_name(lock, FOPEN_WRITE | FOPEN_PUBLIC | FOPEN_QUIET);
    if (fd == -602) {
        say(std::string("directory ") + dir + " is\n");
        say("being updated by another user or process\n");
        say("\n");
        say("try again later\n");
        say("\n");
        say("if another process or user could not possibly be updating the directory,\n");
        say("then perhaps your computer crashed in the midst of an installation in the\n");
        say(std::string("past -- erase the file ") + lock + "\n");
        return 689;
    }
    if (fd < 0) return file_error(-fd, lock);
    bool wrote = file_write(fd, "locked", 6) == 6;
    if (file_close(fd) != 0 || !wrote) {
        file_erase(lock);
        return file_error(693, lock);
    }
    return 0;
}

void file_unlock_dir(const char* dir) {
    char lock[PATH_BUF];
    file_path_join(lock, dir, "locked");
    file_erase(lock);
}
