// Buffered text files that accept every common line end, the text copy that
// rewrites line ends, the probe that a directory can be written, and the
// lock file of a directory being updated.
#pragma once

constexpr int TEXT_FILE_BUF = 512;

enum : int { TEXT_READ = 1, TEXT_WRITE = 2, TEXT_APPEND = 3 };
enum : int { TEXT_GOOD = 0, TEXT_AT_END = 1, TEXT_FAILED = -1, TEXT_CLOSED = 2 };

struct TextFile {
    int fd = -1;
    int fill = 0;          // valid bytes in the buffer; after a write, the count written
    int pos = 0;           // next byte to hand out
    int pushed = 0;        // a character put back, when has_pushed
    unsigned char has_pushed = 0;
    int mode = 0;
    int state = TEXT_CLOSED;
    int fault = 0;         // after a failed write: 699 for a full disk or the size limit, else 693
    char buf[TEXT_FILE_BUF] = {};
};

// Opens a file for reading (quietly), creating (quietly; it must not exist;
// readable by all with pub) or appending to an existing one. True on failure.
bool file_text_open(TextFile* t, const char* name, int mode, bool pub);
// True when the file was not open or an I/O error had been met.
bool file_text_close(TextFile* t);
// One line, or its next size - 1 characters, with its line end (CR, LF,
// CR LF or LF CR) as one LF; the count, 0 at the end, negative on an error
// or when the file is not open for reading.
int file_text_read(TextFile* t, char* buffer, int size);
// One whole line without its line end: 1, 2 when it was longer than
// size - 2 characters (its start is in the buffer, the rest is skipped),
// 0 at the end, negative on an error.
int file_text_getline(TextFile* t, char* buffer, int size);
// Writes the text as it stands; 0, or -1 (and every later write fails).
int file_text_write(TextFile* t, const char* text);

// Copies a text file, ending every line with CR LF, into a new file; 0 or a
// return code (messages only when report is set).
int file_copy_text(const char* source, const char* destination, bool report);
// 0 when a file can be created and written in the directory, else 603.
int file_dir_writable(const char* dir, bool report);
// Takes the directory's lock file "locked" (creating the directory first
// with create); 0, or a return code after its message.
int file_lock_dir(const char* dir, bool create);
void file_unlock_dir(const char* dir);
