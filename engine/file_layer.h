// File layer and file return codes; web files, paths and addresses.
#pragma once

#include <string>
#include <sys/stat.h>

#include "engine/limits.h"

// FileOpenFlags: the bit set of file_open.
enum : int {
    FOPEN_WRITE = 1,      // create for writing (binary); 602 when it exists unless FOPEN_REPLACE
    FOPEN_TEXT = 2,       // reading and appending turn CR LF into LF and LF into CR LF
    FOPEN_DEVICE = 4,     // a name ending in ":" names a device
    FOPEN_QUIET = 8,      // print no message
    FOPEN_REPLACE = 16,   // with FOPEN_WRITE: replace an existing file (file_old_rule)
    FOPEN_PUBLIC = 32,    // a created file is readable by all (644, else 600)
    FOPEN_SEARCH = 64,    // reading: look for a simple name along PATH and the program directory
    FOPEN_APPEND = 128,   // append to an existing file, creating a missing one
    FOPEN_NOCHECK = 256,  // a web file is not verified against its checksum file
    FOPEN_LOCAL = 512,    // a web name is refused with 632
    FOPEN_OVER = 1024,    // with FOPEN_REPLACE: the program's own file, made anew over whatever stands
                          // under the name (a user's file follows file_old_rule)
    FOPEN_NOCHECKSUM = FOPEN_NOCHECK
};

// Downloaded web files open at once, each in its own slot.
constexpr int WEB_FILE_SLOTS = 10;
// Each slot holds -1 when free, -2 while its download runs, or the
// descriptor of the open local copy (temporary file of kind "W", number
// the slot).
extern int web_file_slots[WEB_FILE_SLOTS];

// ---------------------------------------------------------------- files

// Makes a write past the process's file-size limit fail as a full disk
// does (the write returns short or with an error), instead of the signal
// that would end the program with the data in memory. Called once at start.
void file_limits_as_errors();
// Opens a file; returns a descriptor or minus a return code after printing
// the failure's message (unless FOPEN_QUIET). The name buffer (PATH_BUF
// bytes) may be changed in place: a leading double quote removed, a found
// path written back for FOPEN_SEARCH.
int file_open(char* name, int flags);
// Opens an existing local file for reading and writing without truncation
// (text mode with text set); the descriptor or -1. Prints nothing.
int file_open_rw(const char* name, int text);
// Closes a descriptor (0 or -1); the local copy of a web file is erased.
int file_close(int fd);
// Reads n bytes; fewer only at the end of the file, negative on an error.
long long file_read(int fd, void* buffer, long long n);
// Writes n bytes; fewer when the device is full, negative on an error.
long long file_write(int fd, const void* buffer, long long n);
// The code of a write that went out short: given what file_write returned
// (errno set by a failed write), 699 when the disk is full or the file has
// reached the size limit, else 693 (an I/O error).
int file_write_fault(long long written);
// Writes that remember their first failure: after the reset, each checked
// write returns 0, or 1 on failure (and every later one returns 1 without
// writing until the next reset).
void file_write_checked_reset();
int file_write_checked(int fd, const void* buffer, long long n);
// Erases a file (retrying once after set unlinktimeout); 0 when erased.
int file_erase(const char* name);
bool file_exists(const char* name);
// Renames a local file over another name (replacing it in one step); 0, or
// -1 on failure. Prints nothing.
int file_rename(const char* from, const char* to);
// What a local name is, looked at without following a link.
enum FileKind : int {
    FILE_KIND_MISSING = 0,   // nothing of that name (or an empty name)
    FILE_KIND_PLAIN = 1,     // a plain file
    FILE_KIND_DIR = 2,       // a directory
    FILE_KIND_LINK = 3,      // a symbolic link, whatever it leads to
    FILE_KIND_OTHER = 4      // a device, pipe or socket
};
FileKind file_kind(const char* name);
// Whether two names lead to one existing file, and whether a name leads to
// the file open on a descriptor (links followed; by device and inode).
bool file_same(const char* a, const char* b);
bool file_is_open_on(const char* name, int fd);
// Whether a local name, every link of it resolved, lies below a folder,
// every link of that resolved too: true with the resolved location of the
// name in resolved (PATH_BUF bytes); false when either cannot be resolved
// (missing) or the name leads anywhere else, the folder itself included.
bool file_resolves_below(const char* name, const char* folder, char* resolved);
long long file_size(int fd);
// Reads up to n bytes at offset without moving the descriptor's position
// (a writer on the same descriptor is not disturbed); fewer at the end,
// negative on an error.
long long file_read_at(int fd, void* buffer, long long n, long long offset);
// Cuts or extends the file open on fd to size bytes; 0, or -1 on failure.
int file_truncate(int fd, long long size);
// Moves the position of a binary file (origin 0 the start, 1 the current
// position, 2 the end); the new position, negative on failure.
long long file_seek(int fd, long long offset, int origin);
// Creates a directory (with writable, permission 744); 0, or 1 on failure.
int file_mkdir(const char* path, int writable);
// Put the prefix directory in front of a relative using-file name, and add
// a default extension (without its dot) when the last component has none.
// The name buffer holds size bytes. 0, or 603 after "file name too long"
// when the result does not fit; a name is never cut.
[[nodiscard]] int file_apply_prefix(char* name, int size = PATH_BUF);
[[nodiscard]] int file_add_ext(char* name, const char* ext, int size = PATH_BUF);
// The default extension alone, for a name that has its directory already.
[[nodiscard]] int file_default_ext(char* name, const char* ext, int size = PATH_BUF);
// Reverses the bytes of a field of width 2, 4 or 8 in place.
void file_swap_bytes(void* field, int width);
// The 17-character time stamp " 5 Jan 2000 09:07" into an 18-byte buffer.
void dta_time_stamp(char* buffer);
// Prints the file message of a code ("file NAME not found", ...) and
// returns the code; the name may be null.
int file_error(int code, const char* name);
// Prints "file ", the name and a blank (when given), the text and a new line.
void file_msg_print(const char* name, const char* text);
// Turns backslashes into slashes and maps a drive letter as the platform
// does ("c:" is the home directory; other drives give an empty path).
void file_native_path(const char* name, char* out);

// ---------------------------------------------------------------- web files

// The web branch of file_open.
int file_open_web(char* name, int flags);
// Parses an address, creates the output file and fetches into it; 0, a
// NetStatus, or minus the return code of the failed creation.
int file_url_fetch(const char* address, const char* output, int flags);
// Copies a local file or an address into the target; 0 or a return code
// (printed unless FOPEN_QUIET).
int file_copy(const char* source, const char* target, int flags);
int file_copy_checked(const char* source, const char* target, int flags);
int file_copy_local(const char* source, const char* target, int flags);
// Copies a file into place for the program's own use (installed files):
// whatever stands under the target is replaced in one step once the copy
// is whole, and a missing target gets no note.
int file_copy_over(const char* source, const char* target, int flags);

// ---------------------------------------------------------------- names

// A web name for the file layer: from the second character, letters then "://".
bool file_is_web_name(const char* name);
// An address: one or more letters, digits or "-", then "://".
bool file_is_url(const char* name);
// An address less its fragment: the text from the first "#" after its
// "://" names a place in the file for the reader and is never sent to a
// server. Any other name is returned whole.
std::string file_url_sent_part(const char* name);
bool file_is_absolute(const char* name);
// Joins a directory (or address) and a name into out (PATH_BUF bytes);
// ".." components of the name climb the directory. Returns out.
char* file_path_join(char* out, const char* dir, const char* name);
// Splits a path or address into its directory and its last component
// (either buffer of PATH_BUF bytes may be null).
void file_split_path(const char* path, char* dir, char* name);
const char* file_base_name(const char* name);
char* file_strip_ext(char* name);
// The extension (with its dot) when the dot lies among the last n - 1
// characters and is not the first; else empty. Returns buffer.
char* file_get_ext(char* buffer, const char* name, int n);
bool file_is_text_ext(const char* name);
// True when the name is the keyword DISKETTE, exactly (after a leading
// double quote when allow_quote).
bool file_is_diskette(const char* name, int allow_quote);
// "DISKETTE" becomes the root of the floppy drive, "A:/".
void file_diskette_alias(char* name, int allow_quote);
// "ORVEX" or "ORVEX/..." becomes the default site's address (the buffer
// holds size bytes).
void file_site_keyword(char* location, int size = PATH_BUF);

// A file written whole, new or replacing an old one: it is written beside
// its name (as an unnamed file where the file system allows, else under a
// temporary name) and takes the name only after a complete write, so that a
// failed or interrupted write leaves the old file whole, or no file at all
// for a new name, and nothing half-written behind.
struct FileOutput {
    int fd = -1;
    bool replace = false;       // an old file of the name is replaced at the commit
    bool unnamed = false;       // written as an unnamed file of the target's folder
    bool quiet = false;         // the commit prints no message
    char name[PATH_BUF] = {};   // the file it becomes
    char tmp[PATH_BUF] = {};    // a name that reads the unfinished file
    bool in_place = false;      // written in place, put back on failure
    long long old_size = 0;     // appended to in place: cut back to this length on failure
    int backup = -1;            // replaced in place: a copy of the old bytes, put back on failure
};
// Opens name for writing with the flags: FOPEN_WRITE makes a new file (602
// when the name is taken), with FOPEN_REPLACE one that replaces an old file;
// FOPEN_APPEND starts the new file as a copy of the old one, so that a
// failed append leaves the old file as it was. An old file follows the rule
// of file_old_rule: a file the user cannot write is refused (603), a link is
// written through to its file, and where a new file put in the old one's
// place would not keep it (another user's file, a group the user cannot
// give, a file with other hard links, a folder that cannot be written, a
// name too long for the temporary one beside it, or for an append an old
// file that cannot be read) the file is written in place: an append is cut
// back to the old length on failure, a replaced file gets its old bytes
// back. Otherwise the new file takes the old one's mode and group.
// FOPEN_PUBLIC and FOPEN_QUIET as for file_open. 0, or a return code after
// its message unless FOPEN_QUIET.
int file_output_open(FileOutput* out, const char* name, int flags);
// Closes the file and puts it in place; 0, or 699 (close failed), 602 (the
// name was taken meanwhile and may not be replaced) or 603 (rename failed)
// after its message (unless opened with FOPEN_QUIET). The new file is gone
// after a failure.
int file_output_commit(FileOutput* out);
// Closes and erases an unfinished output.
void file_output_abandon(FileOutput* out);
// A new descriptor that reads the old bytes of a file being replaced in
// place (in text mode with text set), for a writer whose source is that
// file; -1 when the output keeps none.
int file_output_old_bytes(const FileOutput* out, bool text);

// How a writer treats the file that stands under the name it replaces or
// appends to.
enum OldWay : int {
    OLD_NONE = 0,      // no file there (a link that leads nowhere included)
    OLD_BY_COPY = 1,   // a new file beside it, with its mode and group, renamed over it
    OLD_IN_PLACE = 2   // written in place
};
struct OldFile {
    OldWay way = OLD_NONE;
    struct stat st {};   // the old file, when there is one
};
// The one rule of every writer that replaces or appends to a user's file:
// the file a symbolic link leads to is the one written (its name goes to
// target, PATH_BUF bytes; else the name itself); a file the user cannot
// write is refused with 603 (its message unless FOPEN_QUIET); a file that a
// new file renamed over it would not keep (its owner, its other names, or
// for FOPEN_APPEND its bytes, which the user cannot read) is written in
// place. 0 or 603.
int file_old_rule(const char* name, int flags, char* target, OldFile* old);
