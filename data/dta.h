// Dataset files (.dta): the file layout, its readers and writers, and the save, use and describe using commands.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/dataset.h"

// ---------------------------------------------------------------- layout
//
// A file is a header, the descriptors (types, names, sort list, formats,
// value-label names, variable labels), the expansion records (release 105
// and later), the observation records and the value-label tables. Every
// integer is little-endian when the byte-order byte is 2; files of the
// other order have every int16, int32 and numeric field reversed.

// Releases read; 108 is written, and 105 by save with old.
constexpr int DTA_RELEASE_FIRST = 102;
constexpr int DTA_RELEASE_LAST = 108;
constexpr int DTA_RELEASE_OLD = 105;
// The byte order that the writer writes (little-endian) and the file type.
constexpr int DTA_BYTEORDER_LOHI = 2;
constexpr int DTA_FILETYPE = 1;

// Header sizes by release: 102 has a 16-bit observation count and a short
// label; 103 and 104 a 32-bit count; 105 and 106 add the time stamp; 107
// and 108 widen the data label to 81 bytes.
constexpr int DTA_HEADER_102 = 40;
constexpr int DTA_HEADER_104 = 42;
constexpr int DTA_HEADER_106 = 60;
constexpr int DTA_HEADER_108 = 109;
constexpr int DTA_LABEL_OLD = 32;      // data label field before 107
constexpr int DTA_STAMP_SIZE = 18;     // 17 characters and a NUL

// Descriptor field widths.
constexpr int DTA_NAME_SIZE = 9;
constexpr int DTA_FORMAT_SIZE = 12;    // release 105 and later
constexpr int DTA_FORMAT_OLD = 7;      // before 105
constexpr int DTA_VARLABEL_SIZE = 81;  // release 107 and later
constexpr int DTA_VARLABEL_OLD = 32;   // before 107

// Expansion records: a type byte, an int16 length, the data. Type 0 ends
// the list; type 1 holds a characteristic (owner in 9 bytes, name in 9
// bytes, the text with its NUL).
constexpr int DTA_EXP_END = 0;
constexpr int DTA_EXP_CHAR = 1;
constexpr int DTA_EXP_CHAR_HEAD = 2 * DTA_NAME_SIZE;
// The longest expansion record the readers hold.
constexpr int DTA_EXP_MAX = 24000;

// Value-label tables of release 106 and later: int32 length, the name in
// 12 bytes (9 and 3 unused), the set's payload. Before 106: int16 count,
// the name in 10 bytes, count int16 values, count 8-byte texts.
constexpr int DTA_LABNAME_SIZE = 12;
constexpr int DTA_LABNAME_OLD = 10;
constexpr int DTA_LABTEXT_OLD = 8;
// A value-label set holds at most this many entries.
constexpr int DTA_LAB_MAX_ENTRIES = 65536;

// Missing double of files before release 108.
constexpr double DTA_MISSING_OLD = 0x1p333;

// Limits: variables a file may hold and use loads (describe using lists a
// few more), the widest record, and the buffers through which observations
// move.
constexpr int DTA_MAX_VARS = 2048;
// The file's own widths, fixed by the layout, must hold what the variable
// table holds.
static_assert(DTA_MAX_VARS == MAX_VARS);
static_assert(DTA_NAME_SIZE == VAR_NAME_SIZE);
static_assert(DTA_FORMAT_SIZE == VAR_FORMAT_SIZE);
static_assert(DTA_VARLABEL_SIZE == DATA_LABEL_SIZE);
constexpr int DTA_MAX_VARS_DESCRIBE = 2052;
constexpr int DTA_MAX_WIDTH = 24000;
constexpr int DTA_OBS_BUF = 24000;
constexpr int DTA_SUBSET_BUF = 19000;

// The header's byte at offset 3 belongs to no field. A results file holds
// DTA_APPENDING there from just before observations are appended to it
// until its header is written again with their count (always with 0
// there): a file left with the mark by a program that stopped in between
// has, after its counted observations, part of a write that never
// finished, not value-label tables. Only a release-108 file whose
// variables name no value label is taken that way; readers that do not
// know the mark still read every finished file as before.
constexpr int DTA_HEADER_MARK_AT = 3;
constexpr unsigned char DTA_APPENDING = 'a';

// The estimation-sample marker: a byte variable that save with all, the
// preserved copy and merge's using file may hold.
constexpr char DTA_ESAMPLE_NAME[] = "(e)";

// A header as held while a file is read or written.
struct DtaHeader {
    unsigned char release = 0;
    unsigned char byteorder = 0;
    unsigned char filetype = 0;
    unsigned char unused = 0;
    int16_t nvar = 0;
    int32_t nobs = 0;
    char label[DATA_LABEL_SIZE] = {};
    char stamp[DTA_STAMP_SIZE] = {};   // empty when the file has none
};

// The descriptor sections of a file: types, names, sort list, formats (as
// the file holds them), value-label names and variable labels. The decoder
// fills it from a file; the writer encodes one (dta_encode_descriptors).
struct DtaDescriptors {
    std::vector<StorageType> type;
    std::vector<int> offset;       // of each variable in the file's record
    std::vector<char> name;        // VAR_NAME_SIZE bytes a variable
    std::vector<int> sort_key;     // variable numbers from 1
    std::vector<char> format;      // VAR_FORMAT_SIZE bytes a variable
    std::vector<char> vlabel;      // VAR_NAME_SIZE bytes a variable
    std::vector<char> label;       // label_size bytes a variable
    int label_size = 0;
    int width = 0;                 // the record width
    const char* name_of(int v) const { return name.data() + static_cast<size_t>(v - 1) * VAR_NAME_SIZE; }
    const char* format_of(int v) const { return format.data() + static_cast<size_t>(v - 1) * VAR_FORMAT_SIZE; }
    const char* vlabel_of(int v) const { return vlabel.data() + static_cast<size_t>(v - 1) * VAR_NAME_SIZE; }
    const char* label_of(int v) const { return label.data() + static_cast<size_t>(v - 1) * label_size; }
};

// Whether the first n names of the descriptors can stand in a file that
// the reader takes back: 0 when each is a valid name (a "." allowed before
// release 107; the estimation-sample marker as a byte variable) and none is
// given twice; else the fault, with the name in bad when given. The
// estimation-sample marker, kept by save with all and by the preserved
// copy, is a byte variable under a name no user can give.
enum : int { DTA_NAME_INVALID = 1, DTA_NAME_REPEATED = 2 };
int dta_names_fault(const DtaDescriptors& desc, int n, int release, std::string* bad);
// A writer's refusal of such names, before anything is written: 0, or 110
// (a name given twice) or 198 (an invalid name) after its message.
int dta_names_refuse(const DtaDescriptors& desc, int n, int release);

// ---------------------------------------------------------------- commands

// The body of describe using filename [, short detail nodate], entered
// with the tokenizer at the word "using"; describe has posted r() first.
int dta_describe_using();

// ---------------------------------------------------------------- whole files

// Writes the dataset to the file name (given the extension dta, and the
// prefix directory unless own_name says that the name is the dataset's own
// file name, which has it already); flags
// replace, label, old (release 105) and all (keeps "(e)"). 0 or a return
// code after its message. A file that is replaced is written under a
// temporary name in the same directory and renamed into place only when
// complete, so a failed save leaves the old file whole.
int dta_write(const char* filename, int replace, int label, int old, int all, bool own_name = false);
// Writes the whole dataset ("(e)" and every value-label set included, named
// by a variable or not) as a release-108 file created exclusively under
// exactly that path; names that the reader would refuse are refused first
// (dta_names_refuse). Prints nothing but a failure's message and changes
// neither the dataset's file name nor its changed flag: the copy that
// preserve makes. 0 or a return code.
int dta_write_copy(const char* path);

// The observations a read keeps: those numbered first to last in the file
// and, when keep is given, for which keep(obs, number) holds, where obs is
// the observation the record was stored as (the observations before it are
// the ones kept so far) and number its place in the file.
struct DtaFilter {
    int first = 1;
    int last = INT32_MAX;
    bool (*keep)(int obs, int number) = nullptr;
};
// What a read asks of its caller between decoding a file and storing its
// observations (use parses its line here); either may be null.
struct DtaReadHooks {
    // Called with the file's names and types standing in the variable table
    // (nothing else of them is set): the file's numbers of the variables to
    // load, in any order and with repeats; none loads every variable.
    int (*select)(std::vector<int>* vars) = nullptr;
    // Called once the loaded variables are defined, with the file's number
    // of observations: which observations to keep.
    int (*filter)(int nobs, DtaFilter* filter) = nullptr;
};
// Reads the whole file into memory; flags clear and label. 0 or a return
// code after its message; a failure after the header leaves no data.
int dta_read(const char* filename, int clear, int label, const DtaReadHooks* hooks = nullptr);
// Reads the variables that hooks->select chooses (use varlist ...).
int dta_read_subset(const char* filename, int label, const DtaReadHooks* hooks);

// ---------------------------------------------------------------- sections
// The byte layout is decoded by data/dta_decode.h; these build the dataset
// from it. Decoding failures are reported with the file message for name.

struct DtaDecoder;
// Reads and checks the header of the open file of that name; on failure
// closes the file and returns 609, 610 or 692 after the message. Readers of
// more than the header decode the file with a DtaDecoder.
int dta_read_header(int fd, const char* name, DtaHeader* h);
// The same, leaving the decoder at the descriptors.
int dta_decode_file_header(int fd, const char* name, DtaDecoder* d);
// Loads a file whose header d has decoded (from a file or from memory) into
// the dataset, as dta_read does (dta_read_subset when hooks->select is
// given); name is recorded as the dataset's file name.
int dta_load(DtaDecoder* d, const char* name, int label, const DtaReadHooks* hooks);
// Decodes the expansion records and sets the characteristics. With merge,
// only characteristics of "_dta" or of a variable in memory that are not
// defined already are kept. 0, 950 when the heap is full, 111 for an owner
// that is no variable, or the decoder's code; on failure none of the file's
// characteristics is left set.
int dta_read_expansion(DtaDecoder* d, int merge, const char* name);
// Writes the header of release 105 or 108 with checked writes, filling
// byte order, file type, data label and time stamp; 0, or 1 on a failed
// write or another release.
int dta_write_header(int fd, DtaHeader* h);
// The descriptor sections of a file of release 105 or 108, in one block:
// each text cut to its field, formats written in 12 bytes in both releases,
// variable labels in 81 bytes (32 for 105), sort-key entries past the
// variables ending the key. The offsets and width are not read.
std::vector<unsigned char> dta_encode_descriptors(const DtaDescriptors& d, int release);
// Writes every characteristic of "_dta" and of the first nvar variables as
// an expansion record, then the end record; 0, or 1 on a failed write.
int dta_write_expansion(int fd, int nvar);
// Decodes the value-label tables to the end of the file and defines them;
// with used_only only labels some variable names are kept. 0 or a return
// code (610/692 for a damaged table).
int dta_read_value_labels(DtaDecoder* d, int used_only, const char* name);
// The same in two steps, for a reader that must not change the labels in
// memory before the whole file has been read: the tables are decoded and
// checked first (0 or a return code after the file message), and defined
// later (a set already defined is kept and reported; a set that cannot be
// made is reported and passed over).
struct DtaLabelTable;
int dta_decode_value_labels(DtaDecoder* d, std::vector<DtaLabelTable>* tables, const char* name);
void dta_define_value_labels(const DtaDecoder* d, std::vector<DtaLabelTable>* tables, int used_only,
                             const char* name);
// Sets decoded characteristics as dta_read_expansion does.
struct DtaChar;
int dta_set_chars(const std::vector<DtaChar>& chars, int merge);

// A display format read from a file that does not parse for the type is
// replaced by the type's default format.
void dta_fix_format(char* fmt, StorageType t);
// Copies a file name into name (PATH_BUF bytes) with the prefix directory
// (unless prefix is false) and the extension dta; 0, or 603 after its
// message when the name does not fit.
[[nodiscard]] int dta_file_name(const char* given, char* name, bool prefix = true);

// "byte", "int", "long", "float", "double" or "str#"; a shared buffer
// valid until the next call.
const char* var_type_name(StorageType t);
// Whether a byte is a storage type a file may hold.
bool dta_type_valid(unsigned char t);
