// Macro store and macro expansion.
#pragma once
#include "engine/level_state.h"
#include "engine/memory.h"

// Local macros of the top level live at kind 20000; each do-file or program
// level raises it by one.
constexpr int LOCAL_LEVEL_BASE = 20000;

// Return code of an expansion that a macro referring to itself or an
// over-long line stopped ("too many macros").
constexpr int MAC_TOO_MANY = 920;

// A name beginning with "_" means the local macro of the current level, any
// other name a global. Names are kept to 8 characters.
char* mac_get(const char* name, char* buffer);                 // buffer of MACRO_BUF bytes
char* mac_get_bounded(const char* name, char* buffer, int size);
HeapObject* mac_find(const char* name, int* length);           // length with the zero; 0 when absent
void mac_read(HeapObject* obj, int n, char* buffer);
const char* mac_value_ptr(const char* name);                   // null when undefined
int mac_set(const char* name, const char* text);               // 0 or 950
int mac_put(const char* name, const char* text);               // 0 or 950
int mac_set_empty(const char* name);                           // 0 or 950
int mac_set_quoted(const char* name, const char* text);        // 0 or 950
int mac_set_caller(const char* name, const char* text);        // 0, 950 or 198
void mac_drop(const char* name);
// Defines the macro named after the command word from the rest of the line
// (engine/macro_cmds.cpp). Modes: 1 local, 2 global, 4 a pending r() macro,
// 6 an s() macro, 7 c_local (the caller's local). 0 or a return code.
int mac_define(int mode);
HeapObject* mac_next(HeapObject* previous, char* name_buffer); // name buffer of 9 bytes

// Scratch stack of four macro-sized buffers, taken and released in stack
// order. None is returned (after "unexpectedly out of memory") when the
// region is exhausted.
constexpr int MAC_SCRATCH_SIZE = 74528;
char* mac_buf_alloc(int n);
char* mac_buf_take();                  // MACRO_BUF bytes
void mac_buf_release(char* pointer);   // frees everything taken from pointer on

// Expands the macro references of g_cmdbuf in place and points the tokenizer
// at its start; 0 or a return code (920, reported).
int mac_expand_line();
