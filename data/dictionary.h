// Dictionaries: the layout of fixed-format and record-oriented text data, and its reader.
#pragma once
#include <vector>

#include "data/dataset.h"

struct HeapObject;

// The read buffer of the line reader.
constexpr int DICT_BUF = 8000;
// The longest record; a longer one gives 611.
constexpr int DICT_RECORD_MAX = 7990;
// Columns a field may start at, and the most variables a layout holds.
constexpr int DICT_COLUMN_MAX = 8000;
constexpr int DICT_MAX_ENTRIES = 2047;
constexpr int DICT_LINE_MAX = 32000;
constexpr int DICT_LRECL_MAX = 7998;
// A free field (the next word) holds at most this many characters.
constexpr int DICT_WORD_MAX = 98;

// Codes of the dictionary reader.
enum {
    DICT_RC_RECORD_LONG = 611,
    DICT_RC_EOF = 612,
    DICT_RC_NO_DICT = 613,
    DICT_RC_INVALID = 614
};

// The line reader of dictionaries and of the data they describe.
struct DictFile {
    int fd = -1;
    unsigned char buf[DICT_BUF];
    int fill = 0, pos = 0;
    bool end = false;          // the last read came back short: the file is closed
    bool inline_specs = false; // tokens come from the command line
    // A line holds at most DICT_RECORD_MAX characters, a record of _lrecl
    // characters at most DICT_LRECL_MAX.
    char record[DICT_LRECL_MAX + 1] = {};
    int length = 0;            // characters in the record
};

// One variable of a layout.
struct DictEntry {
    char kind = 'f';     // 'f' numeric, 's' string
    int width = 0;       // 0: the next blank-delimited word
    int decimals = 0;    // implied decimal places
    int line = 1;        // line of the observation, from 1
    int column = -1;     // from 0; -1 where the previous one ended
    int skip = 0;        // columns skipped before it
    int var = 0;         // the dataset variable it fills
};

struct DictLayout {
    std::vector<DictEntry> entries;
    int automatic = 0;
    int lrecl = 0;           // 0: records are lines
    int lines = 0;           // lines per observation; 0 when not given
    int first_line = 0;      // lines before the data
    bool first_given = false;
    int cur_line = 1;        // the line new entries go on while reading the specifications
    int pending_column = -1, pending_skip = 0;
    char data_file[256] = {};   // the data file the dictionary names
    int reported = 0;        // a code whose message was printed already
};

// Opens a file for the line reader; 0 or the file layer's code (printed).
int dict_open(DictFile* f, const char* name);
void dict_close(DictFile* f);
// Reads the next record: with a length, exactly that many characters (new
// lines are neither counted nor stored); otherwise up to a new line, tabs
// expanded to the next multiple of 8 columns; echoed in the input style
// with echo. 0, -1 at the end of the data (with a length: when no
// character was read), or 611 for a record that is too long.
int dict_read_record(DictFile* f, int echo, int length);
// The next token of a dictionary, reading further lines (echoed) when the
// current one is used up; an empty token at the end.
const char* dict_next_token(DictFile* f, const char* seps);
// Drops the rest of the current dictionary line.
void dict_skip_line(DictFile* f);
// Reads a dictionary header, [leading] dictionary [using filename] {, where
// infix requires its leading word; 0, 612, 613 or 614.
int dict_parse_header(DictFile* f, DictLayout* layout, const char* leading);

// Adds the variable of an entry (`var_add`); 0 or its code, which is
// reported there already and noted in the layout as such.
int dict_add_var(DictLayout* layout, const char* name, StorageType type);
// The return of a command whose dictionary could not be read: the Break
// code as it is, a code reported already as it is, any other code after
// its message.
int dict_report_failure(const DictLayout& layout, int rc);
// Adds a layout entry for a new variable on the current line; 0 or 614.
int dict_add_entry(DictLayout* layout, const DictEntry& entry);
// Checks and finishes a layout after its last statement: the entries in
// order of their line, the lines per observation; 0 or 614.
int dict_finish_layout(DictLayout* layout);
// Reads the data a layout describes from the file into new observations,
// under the parsed command's if-condition and in-range; 0 or a code to
// report.
int dict_read_layout_data(DictFile* data, const DictLayout* layout);
// Prints "<text> not allowed" for a number out of its range and gives 614.
int dict_range_error(const char* text);
// Parses a number in parentheses after a keyword (1 without them), checked
// against 1 .. high; 0 or 614 after its message.
int dict_paren_number(DictFile* f, const char* keyword, int high, int* value);

// The dictionary form of infile: infile using dictfile [if] [in] [,
// using(filename) automatic clear], entered with the tokenizer before
// "using"; 0 or a return code after its message.
int infile_dictionary();
// Reads the rest of the command after the specifications (if, in and the
// options), opens the data file and reads it; shared by infile and infix.
// dict is the dictionary's own file (data may follow it), or null.
int dict_run(DictFile* dict, DictLayout* layout, bool inline_using);
