// The type-ahead ring: characters typed by the windows, read by the command-line reader.
#pragma once
#include <cstdint>

// A ring of 18649 cells holding at most 18648 characters: one cell always
// stays free, so equal indexes mean empty. 18648 is also the longest
// command line.
constexpr int RING_CELLS = 18649;
constexpr int RING_CAPACITY = RING_CELLS - 1;
// The byte ahead of a user-menu command: its line is neither echoed nor
// recorded.
constexpr int RING_MENU = 255;

struct TypeAheadRing {
    unsigned char cells[RING_CELLS] = {};
    uint16_t write = 0;
    uint16_t read = 0;
    bool key_wait = false;        // a single key is awaited (--more--, alert)
    bool end_wait = false;        // ends a key wait from outside: it reads 32
    bool reader_waiting = false;  // a reader waits at an empty ring
};
extern TypeAheadRing g_ring;

// Sounds once when a character is dropped from a full ring; set by the
// front end (null: silent).
extern void (*g_ring_bell)();

// Types one character; false (one bell, the character dropped) when the
// ring is full.
bool win_type_char(int code);
// Types a text. During a key wait the line ends the wait first. At the
// first full ring the rest of the text is dropped with one bell; false then.
bool win_type_string(const char* text);
// Types a user-menu command: the menu byte, the text and a carriage return.
bool win_type_menu_command(const char* text);
// A character typed in a window that forwards its keys to the command
// line (Graph, Log, Command, Variables): typed, except blank and carriage
// return.
void win_forward_char(int code);
bool win_ring_has_input();
// Characters waiting in the ring.
int win_ring_count();
// Takes the next character, -1 when the ring is empty.
int win_ring_take();
// Empties the ring (the exit request); reset also puts both indexes at 0
// (frame creation) and clears the flags.
void win_ring_empty();
void win_ring_reset();
