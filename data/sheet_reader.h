// The reader of tab- and comma-separated text shared by insheet and the clipboard paste.
#pragma once
#include <string>
#include <vector>

#include "data/dataset.h"

// A field's text keeps at most this many characters; a number counts whole.
constexpr int SHEET_FIELD_MAX = 80;
// Bytes read from the file or the clipboard at a time.
constexpr int SHEET_BLOCK = 65536;

// Names modes of the reader.
enum { SHEET_NAMES_NO = 0, SHEET_NAMES_YES = 1, SHEET_NAMES_AUTO = 3 };

// Column type codes: 1 byte, 2 int, 3 long, 4 float, 5 double, and 6 + w a
// string of width w, so that a code only grows as the column widens.
enum : unsigned char {
    SHEET_BYTE = 1, SHEET_INT = 2, SHEET_LONG = 3, SHEET_FLOAT = 4, SHEET_DOUBLE = 5, SHEET_STR = 6
};

struct SheetReader;

// The paste's side of the reader, given by the data editor: the
// clipboard's next bytes (up to n; 0 at the end) and a return to its start,
// the variable shown in an editor column (-1 beyond the list), and the
// store of the current field at column col (from 0) of data line line into
// the editor's cell (false when the editor ends the paste).
struct SheetPaste {
    int (*read)(char* buffer, int n);
    void (*rewind)();
    int (*column_var)(int column);
    bool (*put_field)(SheetReader* r, int col, int line);
};

struct SheetReader {
    // The current field: its text (trimmed unless it had a quoted part, at
    // most 80 characters, ended by a NUL), and the number of characters
    // collected for it (at most 80). An unquoted field that lies in the
    // input block is read where it stands there; other fields are
    // collected in field. The texts hold until the next field is read.
    char field[SHEET_FIELD_MAX + 1] = {};
    int field_len = 0;
    const char* text = field;
    int text_len = 0;
    // The field's whole text, trimmed as text is, which a number is read
    // from: text itself unless the field had more than 80 characters, whose
    // whole run then stays in the block or, collected, is kept in whole.
    const char* num_text = field;
    int num_len = 0;
    std::string whole;
    char sep = '\t';
    int names_mode = SHEET_NAMES_AUTO;
    bool eol = false;          // the field ended its line
    bool eod = false;          // no field: the data have ended
    bool opt_tab = false, opt_comma = false, opt_double = false;
    unsigned char type[MAX_VARS] = {};
    unsigned char width[MAX_VARS] = {};
    int ncols = 0;
    int nlines = 0;
    // Names given with the command, by column (file mode).
    std::vector<std::string> given;
    // The paste: the editor coordinates of the top-left cell and the
    // editor's refresh state; the string-warning flag.
    int first_col = 1, first_row = 1;
    void* refresh_state = nullptr;
    bool string_warning = false;
    // The input: a file, or the clipboard through the paste's side.
    int fd = -1;
    bool clipboard = false;
    const SheetPaste* paste = nullptr;
    int line = 1;                  // line of the file being read
    long long content_offset = 0;  // where the first line with content begins
    int content_line = 1;
    long long offset = 0;          // file offset of buf[pos]
    int pos = 0, size = 0;
    bool at_end = false, read_error = false;
    bool line_start = true;        // nothing read since the last line end
    bool pending_end = false;      // the data ended right after a field
    unsigned char buf[SHEET_BLOCK + 1];   // the block and a stop byte after it
};

// Positions a file reader at its first line with content (lines holding
// only blanks, tabs and commas are skipped and counted); false when the
// file has none.
bool sheet_position_first(SheetReader* r);
// Reads the next field; 0, 1 on Break, or 691 on a read error.
int sheet_next_field(SheetReader* r);
// Runs the reader: separator, measuring, types, names and the data; 0 or
// a return code whose message has been printed (9263 has none).
int sheet_read(SheetReader* r);
// A variable name made of a text: leading blanks and digits skipped,
// letters lowered, digits and "_" kept, others dropped, at most 8
// characters; the fallback when that is no valid name or is taken, then
// "v1", "v2", ... ("var1", ... for the paste). 0, or 9263 when every name
// is taken. out holds 9 bytes.
int sheet_clean_name(const char* text, const char* fallback, bool clipboard, char* out);
// The current field's number: 0 and the value, nonzero when its whole
// text is no number. A number past the range of a double gives the
// missing value.
int sheet_field_number(const SheetReader* r, double* out);
// The storage type of a column type code.
StorageType sheet_storage_type(unsigned char code);
