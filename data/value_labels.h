// Value labels: sets of integer values with their texts, and the label,
// encode and decode commands.
#pragma once
#include <cstdint>
#include <string_view>

#include "engine/messages.h"

struct HeapObject;   // a value-label set is a heap object of kind 1

// A set's payload, as held in the heap and in release-108 data files
// (32-bit integers in the processor's byte order):
//   count n, text size t, n text offsets, n values (strictly ascending),
//   then t bytes of NUL-terminated texts in the order they were added.
// The object's value word and payload length are both 8 n + t + 8.
constexpr int LAB_MAX_ENTRIES = 65536;
// The largest payload: its object's size must fit the heap's size word with
// the header and rounding.
constexpr int64_t LAB_PAYLOAD_MAX = INT32_MAX - 64;
// A text as label define takes it.
constexpr int LAB_TEXT_MAX = 80;
// Failure codes the layer remembers (lab_report_error).
constexpr int LAB_ERR_TOO_MANY = 134;
constexpr int LAB_ERR_HEAP = ERR_HEAP_FULL;
constexpr int LAB_ERR_NO_SET = 9270;

// ---------------------------------------------------------------- the store
// Insertions and removals rebuild the set as a new object of the same name
// and free the old one: any set address held before is invalid afterwards.

HeapObject* lab_find_set(const char* name);
// A new set with room for n entries and t text bytes (count and text size
// filled in, the rest zero); null on failure (134, 950).
HeapObject* lab_create(const char* name, int n, int t);
// Inserts (value, text) before entry i; the rebuilt set or null (134, 950,
// 9270). On failure the set is unchanged.
HeapObject* lab_insert_at(HeapObject* set, int i, int32_t value, const char* text);
// Removes entry i; the rebuilt set or null (950, 9270).
HeapObject* lab_remove_at(HeapObject* set, int i);
// The entry's index, or -(insertion point) - 1 when absent (-1 for an empty
// set or no set). With a buffer the text is copied, cut to length - 1
// characters and terminated.
int lab_find_value(HeapObject* set, int32_t value, char* buffer, int length);
// 0 and the value of the first entry (in value order) whose text is exactly
// text; else 1.
int lab_find_text(HeapObject* set, const char* text, int32_t* value);
// The value whose text is exactly text, as a double; missing when none.
double lab_text_to_value(HeapObject* set, const char* text);
// When x is an integer with an entry in the set, copies its text (at most
// length - 1 characters and a terminator) and returns true; else false.
bool lab_value_text(HeapObject* set, char* buffer, double x, int length);
// Adds the text as the last entry under the largest value + 1 (under 1 for
// a new or empty set and when the largest value is negative), creating the
// set when needed. The value, or 0 on failure (also for an empty name; 134
// when the largest value is already 2147483647).
int32_t lab_add_next(const char* name, const char* text);
// The value lab_add_next gives a set's next text (1 for no set); false when
// its largest value is already 2147483647.
bool lab_next_value(HeapObject* set, int32_t* next);
// One change of a set: the entry of value, if there is one, is removed;
// then, with insert, (value, text) is inserted.
struct LabEdit {
    int32_t value;
    std::string_view text;
    bool insert;
};
// Applies the edits in order with the result lab_remove_at and
// lab_insert_at would give one edit at a time (values ascending, the texts
// of entries kept in their places, each new text after them in the order
// of the edit that last set it), building the set once. The rebuilt set, or
// null: 9270 (no set); 134 when an insertion would pass 65536 entries, with
// the edits before it applied; 950 with the set as it was.
HeapObject* lab_apply(HeapObject* set, const LabEdit* edits, int count);
// Adds the texts, in order, each as lab_add_next would, building the set
// once (created when needed). The number added, which is less than count
// after a failure (134 when values or entries run out, 950 with none
// added); *first gets the value of the first one.
int lab_add_next_many(const char* name, const std::string_view* texts, int count, int32_t* first);

// The length of the set's longest text; 0 for none.
int lab_max_text_len(HeapObject* set);
// Prints "%12d " with the value and the text of each entry; the break flag.
int lab_list(HeapObject* set);
// Checks that every text of the set can be written as a do-file line that
// reads back the same; 0, or 198 after a message naming the entry.
int lab_check_savable(HeapObject* set);
// Writes the set as do-file lines ending with CR LF; 0, 1 on Break, 699 when
// a write failed (no message), 198 for a text that cannot be written (after
// its message; nothing of the set is written then).
int lab_write_do(int fd, HeapObject* set);
// Builds a set from an old-release table (n int16 values and n texts of 8
// bytes, not necessarily terminated), ignoring repeated values; 0, or 1 on
// failure (nothing is left behind; lab_report_error tells why).
int lab_from_old_dta(const char* name, int n, const int16_t* values, const char* texts);
// Reverses the byte order of count, text size, offsets and values of a
// payload (files of the other byte order). When its length len is given,
// a count that does not fit it leaves the offsets and values alone and
// gives 1; else 0.
int lab_swap(unsigned char* payload, int len = INT32_MAX);
// The last failure code: 134 is reported through err_report first; 950 has
// had the allocator's message; 9270 is returned as it is. 0 for none.
int lab_report_error();
// The code of the last failure without reporting it (0 for none).
int lab_last_error();
// Widens the display format of every variable that names the label to the
// label's longest text.
void lab_fix_formats(const char* name);

// ---------------------------------------------------------------- access for the data files

// The next set after previous (null: the newest), newest first; its name is
// copied into name (9 bytes) when given. Null at the end.
HeapObject* lab_next(HeapObject* previous, char* name);
// The payload length (8 n + t + 8) of a set.
int lab_payload_len(HeapObject* set);
// The number of entries; entry i's value and a pointer to its text (valid
// until the heap changes). False for a bad index.
int lab_count(HeapObject* set);
bool lab_entry(HeapObject* set, int i, int32_t* value, const char** text);
// True when len bytes hold a well-formed payload: a count of at most 65536,
// the size 8 n + t + 8 = len, offsets inside the text area with a NUL after
// each text, and strictly ascending values.
bool lab_payload_valid(const unsigned char* payload, int len);
// Creates a set from a payload read from a file (reversing its integers
// first when swap is set). 0, 610 when the payload is not well formed
// (nothing created, no message), or 950 when the heap is full (after the
// allocator's message).
int lab_create_from_payload(const char* name, const unsigned char* payload, int len, bool swap);

// ---------------------------------------------------------------- names of heap objects

// Reads the words up to an empty or reserved word (with, using, if, in, %,
// =, ","): each must be "_all" or the name of an existing object of the
// kind. The tokenizer is then set back to the first word or, with
// keep_position, to the word that stopped the list. -2 for no words when
// empty_ok, -1 when "_all" was among them, else 0; or a positive code after
// its message (198 invalid name or a stray word, 111 not found, 100 for
// no words when they are required).
int mem_obj_parse_names(int kind, int empty_ok, int keep_position);

// ---------------------------------------------------------------- commands

