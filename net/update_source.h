// Update sources: the index orvex.upd, date files, the contents list and
// the signed certificate of a web source.
#pragma once

#include <string>
#include <vector>

#include "engine/limits.h"

extern char g_update_source[PATH_BUF];   // the current update source
extern char g_update_files[PATH_BUF];    // where its files lie

// Sets the update source to the preference Network\updatesite (the maker's
// site unless set) once.
void net_update_init();
// A location of from() or into(), or a source to read: a leading double
// quote skipped, DISKETTE and ORVEX applied, a folder made absolute; an
// address only when url_ok. 0 (also for an empty location) or invalid
// syntax.
int net_update_location(char* loc, bool url_ok);
// Reads a source and makes it the current update source; 0 or a code.
int net_update_read_site(const char* location);
// Checks a web source's certificate file against the source and keeps the
// digests it certifies; 0, 610 or 7100.
int net_update_check_certificate(const char* file, const char* source);
// Whether the current source's files must match certified digests (a web
// source), and the certified SHA-256 (64 hex digits) of a file named by its
// path below the files location; empty when none was certified.
bool net_update_signed();
std::string net_update_certified(const std::string& path);

// The date of a date file (the first 80 bytes) as a day number, 0 when the
// file is missing or holds no date; its text into *text.
int net_update_date_file(const char* name, std::string* text);
// The day number of a date text in day-month-year order; 0 when none.
int net_update_date(const std::string& text);

// One entry of a contents list.
struct UpdateEntry {
    int date = 0;
    std::string path;      // relative to the "ado" folder
    std::string name;      // the name it is installed under
    std::string sha256;    // 64 hex digits, or empty
    bool dozer = true;     // no class word, or one of them is "dozer"
};
// Reads a contents list; 0, or 692 on a read error.
int net_update_read_contents(const char* file, std::vector<UpdateEntry>* entries);

// The SHA-256 of a local file as 64 lower-case hex digits; empty when it
// cannot be read.
std::string net_sha256_file(const char* name);
