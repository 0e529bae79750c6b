// Readers of site tables of contents (orvex.toc), package descriptions
// (.pkg) and the entries of installed-package records (orvex.trk).
#include "net/pkg_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/messages.h"
#include "engine/output.h"

SiteToc g_site_toc;

namespace {

// One line of a site file, read into a buffer of PKG_LINE_BUF bytes: cut
// to PKG_LINE_MAX characters, tabs read as blanks. 1 with a line, 0 at the
// end, negative on a read error.
int read_line(TextFile* file, char* line) {
    int rc = file_text_getline(file, line, PKG_LINE_BUF);
    if (rc <= 0) return rc;
    for (char* p = line; *p; ++p)
        if (*p == '\t') *p = ' ';
    return 1;
}

// The text with leading and trailing blanks removed, in place.
char* trim(char* text) {
    while (*text == ' ') ++text;
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
    return text;
}

// The version of a "v" line: -1 when the rest is no whole number.
long version_of(const char* rest) {
    while (*rest == ' ') ++rest;
    char* end = nullptr;
    long v = std::strtol(rest, &end, 10);
    if (end == rest) return -1;
    while (*end == ' ') ++end;
    return *end ? -1 : v;
}

void version_refused(long version, const char* kind) {
    char text[120];
    std::snprintf(text, sizeof text, "your version of Orvex does not understand version %ld %s files;\n", version,
                  kind);
    out_hyper_plain(text);
    out_hyper_plain("you should update your copy of Orvex -- see help update\n");
}

// Stores a text in a pool of size bytes: its offset, or -1 unless the bytes
// used, with the text and its terminator, stay below the size.
int pool_store(char* pool, int size, int* used, const char* text) {
    const size_t n = std::strlen(text) + 1;
    if (static_cast<size_t>(*used) + n >= static_cast<size_t>(size)) return -1;
    const int at = *used;
    std::memcpy(pool + at, text, n);
    *used += static_cast<int>(n);
    return at;
}

// A name or location word of a toc entry: up to a blank or a separator
// character; a separator at the start is a word of its own.
constexpr const char* TOC_WORD_SEPS = " \"'`;,<>()=[]{}|";
std::string next_word(const char** cursor) {
    const char* p = *cursor;
    while (*p == ' ') ++p;
    const char* start = p;
    if (*p && std::strchr(TOC_WORD_SEPS, *p)) ++p;
    else
        while (*p && !std::strchr(TOC_WORD_SEPS, *p)) ++p;
    *cursor = p;
    return std::string(start, p);
}

// Stores an entry line of kind t, p or l; false when a text did not fit.
bool toc_add_entry(SiteToc* toc, unsigned char kind, const char* rest) {
    const int k = toc->entry_count;
    const int saved = toc->pool_used;
    std::string name = next_word(&rest);
    std::string link;
    if (kind == TOC_LINK) link = next_word(&rest);
    std::string desc(rest);
    desc = trim(desc.data());
    int n = pool_store(toc->pool, TOC_POOL, &toc->pool_used, name.c_str());
    int l = kind == TOC_LINK ? pool_store(toc->pool, TOC_POOL, &toc->pool_used, link.c_str()) : 0;
    int d = pool_store(toc->pool, TOC_POOL, &toc->pool_used, desc.c_str());
    if (n < 0 || l < 0 || d < 0) {
        toc->pool_used = saved;
        return false;
    }
    toc->kinds[k] = kind;
    toc->names[k] = n;
    toc->links[k] = l;
    toc->entry_descs[k] = d;
    toc->entry_count = k + 1;
    return true;
}

}  // namespace

int net_read_toc(SiteToc* toc, TextFile* file) {
    toc->pool_used = 0;
    toc->entry_count = 0;
    toc->desc_count = 0;
    toc->off = 0;
    char line[PKG_LINE_BUF];
    while (read_line(file, line) > 0) {
        const char c = line[0];
        const char next = c ? line[1] : '\0';
        if (c == 'v' && next == ' ') {
            long v = version_of(line + 2);
            if (v > 1) {
                version_refused(v, "orvex.toc");
                return 610;
            }
        } else if (c == 'd' && (next == ' ' || next == '\0')) {
            if (toc->desc_count >= TOC_DESCS) continue;
            int ref = pool_store(toc->pool, TOC_POOL, &toc->pool_used, trim(line + 1));
            if (ref >= 0) toc->descs[toc->desc_count++] = ref;
        } else if ((c == 't' || c == 'p' || c == 'l') && next == ' ') {
            if (toc->entry_count >= TOC_ENTRIES) break;
            unsigned char kind = c == 't' ? TOC_DIR : c == 'p' ? TOC_PKG : TOC_LINK;
            if (!toc_add_entry(toc, kind, line + 2)) break;
        } else if (std::strcmp(line, "OFF") == 0) {
            toc->off = 1;
            break;
        }
    }
    return 0;
}

void net_pkg_clear(PackageDesc* pkg) {
    pkg->index = 0;
    pkg->install_number = -1;
    pkg->desc_count = 0;
    pkg->file_count = 0;
    pkg->pool_used = 0;
    pkg->site = -1;
    pkg->name = -1;
    pkg->date[0] = '\0';
}

int net_pkg_store(PackageDesc* pkg, const char* text) {
    return pool_store(pkg->pool, PKG_POOL, &pkg->pool_used, text);
}

int net_parse_pkg(PackageDesc* pkg, TextFile* file, bool trk_mode) {
    pkg->install_number = -1;
    if (trk_mode) {
        const int index = pkg->index;
        net_pkg_clear(pkg);
        pkg->index = index;
    }
    char line[PKG_LINE_BUF];
    for (;;) {
        int got = read_line(file, line);
        if (got == 0) return -1;
        if (got < 0) return 692;
        const char c = line[0];
        const char next = c ? line[1] : '\0';
        const bool word_kind = next == ' ';
        if (c == 'e' && (next == ' ' || next == '\0')) return 0;
        if (c == '*') continue;
        if (c == 'v' && word_kind) {
            long v = version_of(line + 2);
            if (v > 1) {
                version_refused(v, "package");
                return 610;
            }
            continue;
        }
        if (c == 'f' && word_kind) {
            if (pkg->file_count >= PKG_FILES) return err_report(ERR_PACKAGE_TOO_LONG);
            int ref = net_pkg_store(pkg, trim(line + 2));
            if (ref < 0) return err_report(ERR_PACKAGE_TOO_LONG);
            pkg->files[pkg->file_count++] = ref;
            continue;
        }
        if (trk_mode && word_kind && (c == 'S' || c == 'N')) {
            int ref = net_pkg_store(pkg, line + 2);
            if (ref < 0) return err_report(ERR_PACKAGE_TOO_LONG);
            (c == 'S' ? pkg->site : pkg->name) = ref;
            continue;
        }
        if (trk_mode && word_kind && c == 'D') {
            std::snprintf(pkg->date, sizeof pkg->date, "%.11s", line + 2);
            continue;
        }
        if (trk_mode && word_kind && c == 'U') {
            std::string rest(line + 2);
            const char* number = trim(rest.data());
            char* end = nullptr;
            long v = std::strtol(number, &end, 10);
            pkg->install_number = (end != number && *end == '\0' && v >= 0 && v <= 99999999) ? static_cast<int>(v) : -1;
            continue;
        }
        const bool d_line = c == 'd' && (next == ' ' || next == '\0');
        char* text = trim(d_line ? line + 1 : line);
        if (!d_line && *text == '\0') continue;
        if (pkg->desc_count >= PKG_DESCS) continue;
        int ref = net_pkg_store(pkg, text);
        if (ref < 0) return err_report(ERR_PACKAGE_TOO_LONG);
        pkg->descs[pkg->desc_count++] = ref;
    }
}

int net_file_is_ado_hlp(const char* name) {
    const size_t n = std::strlen(name);
    const char* tail = name + (n > 5 ? n - 5 : 0);
    const char* dot = std::strrchr(tail, '.');
    if (!dot) return 0;
    return std::strcmp(dot, ".ado") == 0 || std::strcmp(dot, ".hlp") == 0;
}

void net_select_files(PackageDesc* pkg, bool install_files, bool ancillary_files) {
    if (install_files && ancillary_files) return;
    int kept = 0;
    for (int i = 0; i < pkg->file_count; ++i) {
        const bool install = net_file_is_ado_hlp(pkg->file(i)) == 1;
        if ((install && install_files) || (!install && ancillary_files)) pkg->files[kept++] = pkg->files[i];
    }
    pkg->file_count = kept;
}
