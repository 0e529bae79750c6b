// Site tables of contents, package descriptions and installed-package
// records: the records that hold them and their readers.
#pragma once

#include "engine/text_file.h"

// Lines of orvex.toc and .pkg files are cut to this many characters: a
// line longer than 198 keeps its first 199.
constexpr int PKG_LINE_MAX = 199;
// The buffer a line is read into: the characters kept and the terminator.
constexpr int PKG_LINE_BUF = PKG_LINE_MAX + 1;

// The table of contents of the current site.
constexpr int TOC_ENTRIES = 100;
constexpr int TOC_DESCS = 10;
constexpr int TOC_POOL = 5600;
enum : unsigned char { TOC_DIR = 0, TOC_PKG = 1, TOC_LINK = 2 };

// Texts are offsets into the record's pool, each ended by a zero byte.
struct SiteToc {
    int pool_used = 0;
    int entry_count = 0;
    int desc_count = 0;
    int descs[TOC_DESCS] = {};
    int names[TOC_ENTRIES] = {};
    int entry_descs[TOC_ENTRIES] = {};
    int links[TOC_ENTRIES] = {};
    unsigned char kinds[TOC_ENTRIES] = {};
    char pool[TOC_POOL] = {};
    unsigned char off = 0;
    const char* text(int ref) const { return pool + ref; }
};
extern SiteToc g_site_toc;

// A package description, read from a site's .pkg file or from one entry of
// an orvex.trk.
constexpr int PKG_DESCS = 20;
constexpr int PKG_FILES = 100;
constexpr int PKG_POOL = 2800;
constexpr int PKG_DATE_SIZE = 12;
struct PackageDesc {
    int index = 0;            // position in orvex.trk from 1; 0 when read from a site
    int install_number = -1;  // -1 when none
    int desc_count = 0;
    int file_count = 0;
    int pool_used = 0;
    int site = -1;            // -1: empty
    int name = -1;
    int files[PKG_FILES] = {};
    int descs[PKG_DESCS] = {};
    int file_slots[PKG_FILES] = {};   // installing: the temporary copy's number; removing: erase flag
    char date[PKG_DATE_SIZE] = {};
    char pool[PKG_POOL] = {};
    const char* text(int ref) const { return ref < 0 ? "" : pool + ref; }
    const char* site_text() const { return text(site); }
    const char* name_text() const { return text(name); }
    const char* file(int i) const { return pool + files[i]; }
    const char* desc(int i) const { return pool + descs[i]; }
    const char* title() const { return desc_count ? pool + descs[0] : ""; }
};

// Reads a table of contents into the record: 0, or 610 for a later format
// version (after its explanation).
int net_read_toc(SiteToc* toc, TextFile* file);

// Empties a description (counts, pool, index, site, name and date).
void net_pkg_clear(PackageDesc* pkg);
// Stores a text in the description's pool: its reference, or -1 when it
// does not fit.
int net_pkg_store(PackageDesc* pkg, const char* text);
// Reads description lines up to an "e" line or the end of the file; in trk
// mode the entry lines S, N, D and U count too and the description is
// emptied first. 0 after "e", -1 at the end of the file, 610 for a later
// version, 640 when a limit is passed, 692 on a read error.
int net_parse_pkg(PackageDesc* pkg, TextFile* file, bool trk_mode);
// Keeps only the files of the kinds asked for, in their order.
void net_select_files(PackageDesc* pkg, bool install_files, bool ancillary_files);
// 1 for an installation file (.ado or .hlp, lower case), else 0.
int net_file_is_ado_hlp(const char* name);
