// The installed-package record orvex.trk: adding and removing entries by
// writing a complete next.trk and swapping it in, with backup.trk kept.
#include "net/pkg_trk.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file_layer.h"
#include "engine/output.h"
#include "engine/path_parts.h"
#include "engine/programs.h"
#include "engine/tokenizer.h"
#include "net/net_site.h"

namespace {

constexpr const char* TRK_HEADER_REST =
    "*! version 1.0.0\r\n"
    "* Do not erase or edit this file\r\n"
    "* It is used by Orvex to track the ado and help\r\n"
    "* files you have installed.\r\n"
    "\r\n";
// The first line "* %08d" fills exactly this many bytes.
constexpr int TRK_NUMBER_BYTES = 10;

struct TrkNames {
    char trk[PATH_BUF], next[PATH_BUF], backup[PATH_BUF];
    explicit TrkNames(const char* dir) {
        file_path_join(trk, dir, "orvex.trk");
        file_path_join(next, dir, "next.trk");
        file_path_join(backup, dir, "backup.trk");
    }
};

void say(const std::string& text) {
    OutStyleGuard style(STYLE_ERROR);
    out_hyper_plain(text.c_str());
}

// The whole of a local file; false when it cannot be opened or read.
bool read_whole(const char* name, std::string* out) {
    char path[PATH_BUF];
    tok_copy_bounded(path, name, sizeof path);
    int fd = file_open(path, FOPEN_QUIET | FOPEN_LOCAL);
    if (fd < 0) return false;
    out->clear();
    char block[65536];
    long long n;
    while ((n = file_read(fd, block, sizeof block)) > 0) out->append(block, static_cast<size_t>(n));
    file_close(fd);
    return n == 0;
}

// Writes next.trk whole (readable by all); 0, 603 when it cannot be
// created, the file layer's write fault (699 for a full disk) when it is
// written short, 699 when closing fails. next.trk is gone on failure.
int write_next(const char* name, const std::string& content) {
    char path[PATH_BUF];
    tok_copy_bounded(path, name, sizeof path);
    int fd = file_open(path, FOPEN_WRITE | FOPEN_REPLACE | FOPEN_OVER | FOPEN_PUBLIC | FOPEN_QUIET);
    if (fd < 0) return file_error(603, name);
    const long long size = static_cast<long long>(content.size());
    const long long wrote = file_write(fd, content.data(), size);
    const int fault = wrote == size ? 0 : file_write_fault(wrote);
    const bool closed = file_close(fd) == 0;
    if (fault || !closed) {
        file_erase(name);
        return file_error(fault ? fault : 699, name);
    }
    return 0;
}

// Puts next.trk in place of orvex.trk. The old record is first copied to
// backup.trk, then next.trk is renamed over orvex.trk in one step, so that
// orvex.trk is always either the old or the new record.
int swap_in(const TrkNames& n, bool existed) {
    if (existed && file_copy_local(n.trk, n.backup, FOPEN_REPLACE | FOPEN_QUIET) != 0) {
        say(std::string("could not rename ") + n.trk + " to " + n.backup + "\n");
        file_erase(n.next);
        return 699;
    }
    if (file_rename(n.next, n.trk) != 0) {
        say(std::string("could not rename ") + n.next + " to " + n.trk + "\n");
        file_erase(n.next);
        return 699;
    }
    return 0;
}

std::string header(int number) {
    char first[32];
    std::snprintf(first, sizeof first, "* %08d\r\n", number);
    return first + std::string(TRK_HEADER_REST);
}

void append_entry(std::string* out, const PackageDesc& pkg) {
    auto line = [out](const char* kind, const char* text) {
        *out += kind;
        *out += text;
        *out += "\r\n";
    };
    line("S ", pkg.site_text());
    line("N ", pkg.name_text());
    line("D ", pkg.date);
    if (pkg.install_number >= 0) line("U ", std::to_string(pkg.install_number).c_str());
    for (int i = 0; i < pkg.desc_count; ++i) line("d ", pkg.desc(i));
    for (int i = 0; i < pkg.file_count; ++i) line("f ", pkg.file(i));
    *out += "e\r\n";
}

// The number of the first line "* n": -1 when the first 10 bytes do not
// hold one after "* " (blanks allowed).
int header_number(const std::string& content) {
    if (content.size() < TRK_NUMBER_BYTES || content[0] != '*' || content[1] != ' ') return -1;
    long long v = 0;
    bool digits = false;
    for (int i = 2; i < TRK_NUMBER_BYTES; ++i) {
        const char c = content[static_cast<size_t>(i)];
        if (c == ' ') continue;
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
        v = v * 10 + (c - '0');
        digits = true;
    }
    return digits && v < 99999999 ? static_cast<int>(v) : -1;
}

// A recorded path read by the file layer's one rule for the parts of a
// path: "/", "\" and ":" alike, "." parts left out; empty when it climbs.
std::string recorded_parts(const char* recorded) {
    const FileNameParts parts = file_name_parts(recorded);
    return parts.up > 0 ? "" : parts.down;
}

// Two recorded paths name one file: the same parts, compared without
// regard to case.
bool same_path(const char* a, const char* b) {
    const std::string x = recorded_parts(a), y = recorded_parts(b);
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(x[i])) != std::tolower(static_cast<unsigned char>(y[i])))
            return false;
    return true;
}

// The file a recorded path names when it is where an install put its file
// name, reached through no link: the name alone in the ado folder, or in
// the folder of its first character (lowered), as the letter-folder rule
// places it now or placed it before (a folder named by a first byte of a
// multi-byte character); empty otherwise.
std::string erasable_path(const char* dir, const char* recorded) {
    const std::string name = file_plain_part(recorded);
    if (name.empty()) return "";
    const std::string parts = recorded_parts(recorded);
    std::string letter;
    if (parts != name) {
        letter = std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(name[0]))));
        if (letter == "." || file_is_sep(letter[0]) || parts != letter + "/" + name) return "";
    }
    char letter_dir[PATH_BUF], file[PATH_BUF];
    file_path_join(letter_dir, dir, letter.c_str());
    file_path_join(file, letter_dir, name.c_str());
    if ((!letter.empty() && file_kind(letter_dir) != FILE_KIND_DIR) || file_kind(file) != FILE_KIND_PLAIN) return "";
    return file;
}

}  // namespace

bool net_trk_open(TextFile* file, const char* dir) {
    char name[PATH_BUF];
    file_path_join(name, dir, "orvex.trk");
    return file_text_open(file, name, TEXT_READ, false);
}

int net_trk_each(const char* dir, const std::function<int(PackageDesc&)>& fn) {
    TextFile file;
    if (net_trk_open(&file, dir)) return -2;
    PackageDesc pkg;
    int rc = 0;
    for (int index = 1;; ++index) {
        pkg.index = index;
        int got = net_parse_pkg(&pkg, &file, true);
        if (got == -1 && pkg.site < 0 && pkg.name < 0 && pkg.desc_count == 0 && pkg.file_count == 0) break;
        if (got > 0) {
            rc = got;
            break;
        }
        if ((rc = fn(pkg)) != 0 || got == -1) break;
    }
    file_text_close(&file);
    return rc;
}

std::string net_letter_folder(const std::string& name) {
    const unsigned char first = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
    // "." would be the ado folder itself, a byte above ASCII only the start
    // of a character, a control character or a separator no folder name.
    if (first <= ' ' || first == 127 || first >= 128 || first == '.' || file_is_sep(static_cast<char>(first)))
        return "";
    return std::string(1, static_cast<char>(std::tolower(first)));
}

std::string net_update_letter_folder(const std::string& name) {
    const unsigned char first = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
    const bool letter = first == '_' || (first >= '0' && first <= '9') || (first >= 'a' && first <= 'z') ||
                        (first >= 'A' && first <= 'Z');
    return letter ? net_letter_folder(name) : "";
}

void net_trk_file_path(char* out, int size, const char* name) {
    const std::string letter = net_letter_folder(name);
    if (letter.empty()) std::snprintf(out, static_cast<size_t>(size), "%s", name);
    else std::snprintf(out, static_cast<size_t>(size), "%s/%s", letter.c_str(), name);
}

int net_trk_add(const char* dir, PackageDesc* pkg) {
    TrkNames n(dir);
    file_erase(n.next);
    std::string content;
    const bool existed = file_kind(n.trk) != FILE_KIND_MISSING;
    int number = 1;
    if (existed) {
        if (!read_whole(n.trk, &content)) return file_error(603, n.trk);
        int last = header_number(content);
        if (last < 0) return file_error(603, n.trk);
        number = last + 1;
        char first[16];
        std::snprintf(first, sizeof first, "* %08d", number);
        content.replace(0, TRK_NUMBER_BYTES, first);
    } else {
        content = header(number);
    }
    pkg->install_number = number;
    if (!content.empty() && content.back() != '\n') content += "\r\n";
    append_entry(&content, *pkg);
    if (int rc = write_next(n.next, content)) return rc;
    return swap_in(n, existed);
}

int net_trk_remove(PackageDesc* pkg, const char* dir) {
    prog_discard_ado();
    TrkNames n(dir);
    std::string content;
    if (!read_whole(n.trk, &content)) {
        say("tracking file unexpectedly missing\n");
        return 601;
    }
    // Every entry is read back before anything changes: an entry that
    // cannot be read refuses the removal and leaves orvex.trk as it was.
    std::string kept;
    bool found = false;
    std::vector<bool> shared(static_cast<size_t>(pkg->file_count), false);
    int rc = net_trk_each(dir, [&](PackageDesc& other) {
        if (other.index == pkg->index) {
            found = true;
            return 0;
        }
        for (int i = 0; i < pkg->file_count; ++i)
            for (int j = 0; j < other.file_count; ++j)
                if (same_path(pkg->file(i), other.file(j))) shared[static_cast<size_t>(i)] = true;
        append_entry(&kept, other);
        return 0;
    });
    if (rc == -2) {
        say("tracking file unexpectedly missing\n");
        return 601;
    }
    if (rc) return rc;
    if (!found) return 0;
    for (int i = 0; i < pkg->file_count; ++i) {
        if (shared[static_cast<size_t>(i)]) continue;
        char recorded[PATH_BUF];
        file_path_join(recorded, dir, pkg->file(i));
        if (file_kind(recorded) == FILE_KIND_MISSING) continue;
        std::string path = erasable_path(dir, pkg->file(i));
        if (path.empty()) {
            out_hyper_text((out_hyper_literal(std::string("note: ") + pkg->file(i) + " left in place; it is not a file of " + dir) + "\n").c_str());
            continue;
        }
        file_erase(path.c_str());
    }
    int number = header_number(content);
    if (content.compare(0, 2, "* ") != 0) number = 1;
    if (number < 0) number = 1;
    file_erase(n.next);
    if (int w = write_next(n.next, header(number) + kept)) return w;
    return swap_in(n, true);
}
