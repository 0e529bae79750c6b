// The graph display list: the record stream of the current graph, kept in
// one 16 KB buffer with whole blocks spilled to a temporary file.
#pragma once

constexpr int GPH_REC_BLOCK = 16384;

// States of the display list.
enum : int { GPH_REC_REPLAYING = 1, GPH_REC_RECORDING = 2, GPH_REC_EMPTY = 3 };

struct GraphDisplayList {
    int state = GPH_REC_EMPTY;
    unsigned char buffer[GPH_REC_BLOCK] = {};
    int fill = 0;
    int read_pos = 0;
    int spill_fd = -1;
    char spill_name[4096] = {};
    bool spill_open = false;
    int spilled = 0;              // blocks written to the spill file
    int last_len = 0;             // bytes of the last block
    int blocks_read = 0;
    bool finished = false;        // the recording's last block is in place
    int fault = 0;                // the file layer's code of a failed spill write, else 0
};
extern GraphDisplayList g_gph_rec;

// gph_rec_init and gph_rec_exit are declared with the session (graph.h).
void gph_rec_begin();
void gph_rec_put_byte(int byte);
void gph_rec_put_word(int value);
// 1 when there is nothing to replay, 0 when gph_rec_get_byte may be called.
// A recording whose graph is still open is left alone and reports 1: the
// first replay after the graph ends finishes it.
int gph_rec_rewind();
int gph_rec_get_byte();
int gph_rec_get_word();
void gph_rec_get_text(char* buffer, int n);
// gph_rec_get_byte as a byte source of the stream decoder.
int gph_rec_source(void* unused);
