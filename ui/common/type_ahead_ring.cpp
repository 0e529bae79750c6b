// The type-ahead ring: characters typed by the windows, read by the command-line reader.
#include "ui/common/type_ahead_ring.h"

// Carries typed characters from the windows to the command-line reader in the order they came.
// Writers advance one index and the reader the other, both wrapping at the end of the cells.
// Storing is silent in itself; the typing functions sound the bell when a character does not fit.
TypeAheadRing g_ring;
void (*g_ring_bell)() = nullptr;

namespace {

uint16_t next_index(uint16_t i) { return static_cast<uint16_t>((i + 1) % RING_CELLS); }

void bell() {
    if (g_ring_bell) g_ring_bell();
}

// Stores one character; false when the ring is full (nothing stored, no bell).
bool put(unsigned char c) {
    // Fullness is tested before the store: with read at 0 and write at 18648, next is 0 and the
    // character is refused.
    const uint16_t next = next_index(g_ring.write);
    if (next == g_ring.read) return false;
    g_ring.cells[g_ring.write] = c;
    g_ring.write = next;
    return true;
}

}  // namespace

bool win_type_char(int code) {
    if (put(static_cast<unsigned char>(code))) return true;
    bell();
    return false;
}

bool win_type_string(const char* text) {
    if (g_ring.key_wait) g_ring.end_wait = true;
    for (const char* p = text; *p; ++p) {
        if (!put(static_cast<unsigned char>(*p))) {
            bell();
            return false;
        }
    }
    return true;
}

bool win_type_menu_command(const char* text) {
    if (g_ring.key_wait) g_ring.end_wait = true;
    if (!win_type_char(RING_MENU)) return false;
    if (!win_type_string(text)) return false;
    return win_type_char('\r');
}

void win_forward_char(int code) {
    if (code == ' ' || code == '\r') return;
    win_type_char(code);
}

bool win_ring_has_input() { return g_ring.read != g_ring.write; }

// Adding RING_CELLS keeps the difference from going negative: write 2 and read 18647 give 4.
int win_ring_count() { return (g_ring.write + RING_CELLS - g_ring.read) % RING_CELLS; }

int win_ring_take() {
    if (g_ring.read == g_ring.write) return -1;
    // The cells are unsigned, so the menu byte comes out as 255 and cannot be taken for the -1 of
    // an empty ring.
    const int c = g_ring.cells[g_ring.read];
    g_ring.read = next_index(g_ring.read);
    return c;
}

void win_ring_empty() { g_ring.read = g_ring.write; }

void win_ring_reset() {
    g_ring.read = 0;
    g_ring.write = 0;
    g_ring.key_wait = false;
    g_ring.end_wait = false;
    g_ring.reader_waiting = false;
}
