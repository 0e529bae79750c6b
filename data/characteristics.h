// Characteristics of variables and of the dataset, and the char command.
#pragma once

#include <vector>

#include "engine/limits.h"

struct HeapObject;   // a characteristic is a heap object of kind 18

// A characteristic owner[name]: the owner is a variable's name or "_dta";
// names are case-sensitive. The object's name is the owner, its value word
// the text length + 1, and its payload the name in 9 bytes followed by the
// NUL-terminated text. Empty texts are never stored.
constexpr int CHAR_NAME_SIZE = 9;
// The payload's name field is written as is into .dta files, where owners
// and names take a variable name's field.
static_assert(CHAR_NAME_SIZE == VAR_NAME_SIZE);

// The newest characteristic owner[name] and its value word (text length + 1;
// 0 when absent), or null.
HeapObject* dat_char_find(const char* owner, const char* name, int* length);
// Copies the text of owner[name] into the buffer, at most size - 1
// characters and always terminated (empty when absent); returns the buffer.
char* dat_char_get(const char* owner, const char* name, char* buffer, int size);
// The same copy; returns the object, or null when absent.
HeapObject* dat_char_get_bounded(const char* owner, const char* name, char* buffer, int length);
// Deletes owner[name] (the newest one) and stores a non-empty text anew;
// 0, or 950 when the heap is full (after the allocator's message).
int dat_char_set(const char* owner, const char* name, const char* text);
// The characteristic after previous (null: the newest), newest first, of
// the given owner when one is given. Its owner and name are copied into
// 9-byte buffers and, when a buffer is given, its text (at most
// text_size - 1 characters). Null at the end.
HeapObject* dat_char_next(HeapObject* previous, const char* owner, char* out_owner, char* out_name,
                          char* out_text = nullptr, int text_size = 0);
// The text of a characteristic object (valid until the heap changes) and
// its length.
const char* dat_char_text(HeapObject* ch);
int dat_char_text_len(HeapObject* ch);
// Deletes the variable label and every characteristic of the named
// variable; with a null name every variable label and characteristic.
void var_drop_attributes(const char* name);
// Appends the variable label and characteristic objects of the named
// variable (of every variable with a null name), newest of each kind first.
void var_attribute_objects(const char* name, std::vector<HeapObject*>* out);

// Parses owner[name] at the tokenizer into 9-byte buffers. With no_owner an
// empty line gives an empty owner; with empty_brackets "[]" gives an empty
// name. 0 or a return code after its message.
int char_parse_ref(char* owner, char* name, int no_owner, int empty_brackets);

// The extended macro function char (":char owner[name]", tokenizer after
// the word): the text, or with empty brackets the owner's characteristic
// names separated by blanks, into the buffer of MACRO_BUF bytes. 0 or a code.
int mac_ext_char(char* buffer);
