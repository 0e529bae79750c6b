// Variable table: names, lookup, adding and removing variables, formats and labels.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_set>

#include "data/display_format.h"
#include "engine/name_rules.h"

using StorageType = unsigned char;

// Accessors of the variable table (v counts from 1).
const char* var_name(int v);
StorageType var_type(int v);
const char* var_format(int v);
const char* var_value_label(int v);
// The value-label names that variables 1 .. n carry, for testing many set
// names against them at one lookup each.
std::unordered_set<std::string> var_value_label_names(int n);

// While set, var_add skips every name check (names such as "_delete",
// "(e)" or L.x, and repeated names) and may use the last variable slot and
// the last byte of the record. Commands set it only around their own adds.
extern int g_var_internal_add;

// Modes of var_lookup; adding VAR_LOOKUP_QUIET to VAR_LOOKUP_NEW or
// VAR_LOOKUP_FIND gives the quiet variants 10 and 11.
enum {
    VAR_LOOKUP_NEW = 0,      // checking a new name
    VAR_LOOKUP_FIND = 1,     // finding a variable, abbreviations allowed
    VAR_LOOKUP_QUIET = 10
};
// Variable number, or minus a return code after its message. Modes 0 and 10
// give nvar + 1 for an unknown name; mode 0 refuses a taken name (-110);
// modes 1 and 11 accept unique abbreviations; mode 11 gives nvar + 1 for an
// unknown name, mode 1 reports it (-111).
int var_lookup(const char* name, int mode);
// Number of the variable with exactly that name, 0 when none; no messages.
int var_find_exact(const char* name);
// True when word is a prefix of name (an empty word is a prefix of all).
bool tok_is_prefix(const char* word, const char* name);

// Appends a variable of the type; 0, or a return code after its message.
// The new variable is number g_ds.nvar; its cells hold whatever they held.
int var_add(const char* name, StorageType type);
// Appends a work variable "_delete" (never committed); type 0 only forgets
// the remembered result. Without retry a remembered failure is returned at
// once. The new number, or minus a return code.
int var_add_scratch(StorageType type, int retry);
// The storage-type code of a keyword, 0 when the word is none.
StorageType var_parse_type(const char* word);

// Modes of var_parse_format: 0 and 3 any form, 1 no string formats, 2 only
// string formats; + 10 allows centring ("~").
int var_parse_format(const char* text, int mode, DisplayFormat* out);
// Writes a right-justified, comma-free equivalent of a stored format into
// out (12 bytes); mode 5 is for old-release data files.
void var_format_plain(char* out, const char* stored, int mode);
// Stores a format text for v (cut to 11 characters).
void var_set_format(int v, const char* text);
// Stores a value-label name for v (cut to 8 characters; empty for none).
void var_set_value_label(int v, const char* name);
// The default display format of a storage type, into out (12 bytes).
char* var_default_format(char* out, StorageType type);
// The display format of a variable of format old_format recast from type
// old_type to new_type, into out (12 bytes): a number keeps its format; a
// string of another width takes the new type's default width with the old
// justification (so "%-12s" recast to str5 gives "%-9s", and a centred one
// stays centred); a variable that becomes a number or a text takes the new
// type's default.
char* var_recast_format(char* out, const char* old_format, StorageType old_type, StorageType new_type);

// Removes the variables flagged in the flag observation (one past the last
// observation, which the caller appended) in one pass over the records,
// keeping the sort key valid; 0.
int var_drop_flagged();
// Records a new variable slot of the type at the end of the record; 0, or
// 902 at the variable limit, or a code of mem_make_room_width.
int var_append_slot(StorageType type);
void var_recompute_offsets();
// Total storage size of variables a .. b (0 when b < a).
int var_span_size(int a, int b);

// Variable labels (heap objects of kind 6 named after the variable).
char* var_label_get(int v, char* buffer);   // buffer of 81 bytes
char* var_label_get_bounded(int v, char* buffer, int length);
// Deletes v's label and stores text as the new one when it is not empty;
// 0, or 950 when the heap is full (after its message).
int var_label_set(int v, const char* text);
// Renames v; 0 or a return code after its message.
int var_rename(int v, const char* new_name);
