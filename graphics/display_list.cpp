// The graph display list: recording, spilling, finishing and replaying.
#include "graphics/display_list.h"

#include <cstdint>

#include "engine/file_layer.h"
#include "engine/input.h"
#include "engine/tempfiles.h"
#include "engine/tokenizer.h"
#include "graphics/graph.h"

// Keeps a recorded byte stream in one block-sized buffer that overflows into a temporary file,
// then reads it back through the same buffer. The calls run gph_rec_init, gph_rec_begin, the puts,
// gph_rec_rewind, then the gets; the state gates them, so a put outside recording is dropped and a
// byte read outside replay is -1. A failed spill or block read sets GPH_REC_EMPTY, which ends the
// recording or replay.
GraphDisplayList g_gph_rec;

namespace {

GraphDisplayList& L = g_gph_rec;

void spill() {
    // Counted before the write, so that even after a failed one gph_rec_begin seeks back to the
    // start of the file.
    ++L.spilled;
    const long long n = file_write(L.spill_fd, L.buffer, GPH_REC_BLOCK);
    if (n == GPH_REC_BLOCK) {
        L.last_len = GPH_REC_BLOCK;
        L.fill = 0;
    } else {
        L.fault = file_write_fault(n);
        L.state = GPH_REC_EMPTY;
    }
}

void finish() {
    L.finished = true;
    // The tail must join the blocks on file, since replay reuses the buffer. Two full blocks and
    // 10 bytes leave spilled at 3 and last_len at 10.
    if (L.spilled > 0 && L.fill > 0) {
        ++L.spilled;
        const long long n = file_write(L.spill_fd, L.buffer, L.fill);
        if (n != L.fill) {
            L.fault = file_write_fault(n);
            L.state = GPH_REC_EMPTY;
            return;
        }
        L.last_len = L.fill;
    } else if (L.spilled == 0) {
        L.last_len = L.fill;
    }
    // Ended on a block boundary: the last spilled block is full.
}

// Loads the next block; false when the recording is exhausted or unreadable.
bool load_block() {
    ++L.blocks_read;
    // With nothing spilled this fails at once, so a recording held in memory ends with its buffer.
    if (L.blocks_read > L.spilled) return false;
    const int want = L.blocks_read == L.spilled ? L.last_len : GPH_REC_BLOCK;
    if (file_read(L.spill_fd, L.buffer, want) != want) {
        L.state = GPH_REC_EMPTY;
        return false;
    }
    L.fill = want;
    L.read_pos = 0;
    return true;
}

void start_read() {
    L.state = GPH_REC_REPLAYING;
    L.blocks_read = 0;
    if (L.spilled == 0) {
        L.read_pos = 0;
        L.fill = L.last_len;
        return;
    }
    if (file_seek(L.spill_fd, 0, 0) != 0) {
        L.state = GPH_REC_EMPTY;
        return;
    }
    // A failed read shows in the state, which gph_rec_rewind checks.
    load_block();
}

}  // namespace

void gph_rec_init() {
    if (L.spill_open) return;
    file_temp_name(L.spill_name, 'G', 0);
    file_abs_path(L.spill_name);
    file_erase(L.spill_name);
    // Created exclusively (mode 600) in the private temporary directory.
    int fd = file_open(L.spill_name, FOPEN_WRITE | FOPEN_QUIET);
    // While spill_open is false, gph_rec_begin does nothing.
    if (fd < 0) return;
    L.spill_fd = fd;
    L.spill_open = true;
    L.state = GPH_REC_EMPTY;
}

void gph_rec_exit() {
    if (!L.spill_open) return;
    file_close(L.spill_fd);
    file_erase(L.spill_name);
    L.spill_fd = -1;
    L.spill_open = false;
    L.state = GPH_REC_EMPTY;
}

void gph_rec_begin() {
    if (!L.spill_open) return;
    if (L.spilled > 0 || L.state == GPH_REC_REPLAYING) {
        file_seek(L.spill_fd, 0, 0);
        L.spilled = 0;
    }
    L.fill = 0;
    L.read_pos = 0;
    L.last_len = 0;
    L.finished = false;
    L.fault = 0;
    L.state = GPH_REC_RECORDING;
}

void gph_rec_put_byte(int byte) {
    if (L.state != GPH_REC_RECORDING) return;
    L.buffer[L.fill++] = static_cast<unsigned char>(byte);
    if (L.fill == GPH_REC_BLOCK) spill();
}

void gph_rec_put_word(int value) {
    gph_rec_put_byte(value & 0xFF);
    gph_rec_put_byte((value >> 8) & 0xFF);
}

// A later call replays the same recording from its start; finish runs only from the recording
// state, so the tail is written once.
int gph_rec_rewind() {
    if (L.state == GPH_REC_EMPTY) return 1;
    if (L.state == GPH_REC_RECORDING) {
        // A recording is never cut: until its graph has ended there is
        // nothing to replay yet.
        if (g_graph.open) return 1;
        finish();
        if (L.state == GPH_REC_EMPTY) return 1;
    }
    start_read();
    return L.state == GPH_REC_EMPTY ? 1 : 0;
}

int gph_rec_get_byte() {
    if (L.state != GPH_REC_REPLAYING) return -1;
    if (L.read_pos >= L.fill && !load_block()) return -1;
    return L.buffer[L.read_pos++];
}

int gph_rec_get_word() {
    // Separate statements fix the order, low byte first. Bytes FF FF give -1, as does reading past
    // the end.
    int lo = gph_rec_get_byte();
    int hi = gph_rec_get_byte();
    return static_cast<int16_t>(static_cast<uint16_t>((lo & 0xFF) | (hi & 0xFF) << 8));
}

// The buffer must hold n + 1 bytes.
void gph_rec_get_text(char* buffer, int n) {
    for (int i = 0; i < n; ++i) buffer[i] = static_cast<char>(gph_rec_get_byte());
    buffer[n] = 0;
}

int gph_rec_source(void*) { return gph_rec_get_byte(); }
