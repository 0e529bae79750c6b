// The graph record stream: record codes, the buffered .gph file writer and
// the one decoder of a stream held in bytes.
#pragma once
#include <cstddef>
#include <cstdint>

// The virtual page every graph is laid out on.
constexpr int GPH_ROWS = 23063;
constexpr int GPH_COLS = 32000;
// Angles count this many units to a full turn.
constexpr int GPH_TURN = 32767;

// Record codes.
enum : int {
    GPH_REC_PAGE = 0x00,
    GPH_REC_END = 0x0F,
    GPH_REC_POINT = 0x20,        // + symbol
    GPH_REC_LINE = 0x30,
    GPH_REC_TEXT = 0x40,
    GPH_REC_TEXT_SIZE = 0x41,
    GPH_REC_POINT_SIZED = 0x50,  // + symbol
    GPH_REC_BOX = 0x60,
    GPH_REC_PIE = 0x68,
    GPH_REC_PEN = 0x70,
    GPH_REC_CLEAR = 0x71,
    GPH_REC_HEADER = 0x81        // 0x81 0x84 0x01, then the byte order
};
// The byte-order byte this system writes: 16-bit values low byte first.
constexpr int GPH_ORDER_LOW_FIRST = 2;
// The longest text a record carries, and its buffer with the NUL.
constexpr int GPH_TEXT_MAX = 254;
constexpr int GPH_TEXT_BUF = 256;

// The buffered writer of one .gph file; the descriptor belongs to the caller.
constexpr int GPH_FILE_BUF = 512;
struct GphFileWriter {
    int fd = 0;
    int count = 0;
    bool failed = false;   // a write went out short
    unsigned char buffer[GPH_FILE_BUF] = {};
};

GphFileWriter* gph_file_new(int fd);
void gph_file_put_byte(GphFileWriter* w, int byte);
void gph_file_put_word(GphFileWriter* w, int value);
void gph_file_put_bytes(GphFileWriter* w, const void* bytes, int n);
void gph_file_flush(GphFileWriter* w);
// Writes what is buffered and frees the writer; false when any of its
// writes failed (a full disk, or a file past its size limit).
bool gph_file_free(GphFileWriter* w);

// One record as a reader sees it. Positions are signed 16-bit values; the
// text of a text record ends with its NUL.
struct GphRecord {
    int code = 0;
    int v[5] = {};               // the words in record order
    int b[3] = {};               // the bytes: style, shade or pen; text: vertical, alignment (-1..254 as signed), length
    char text[GPH_TEXT_BUF] = {};
};

// The number of word operands after a record code, as the replay reads
// them (unknown codes read two words, or three for 0x50-0x5F).
int gph_record_words(int code);

// The one reader of the record stream, over any source of bytes (the
// display list, a file's bytes in memory). The source returns the next byte
// 0-255, or -1 at the end of its input; the decoder never asks past it.
using GphByteFn = int (*)(void* context);
struct GphDecoder {
    GphByteFn get = nullptr;
    void* context = nullptr;
    bool swap = false;            // 16-bit values stored high byte first
};
// Status of gph_decode_next.
enum : int {
    GPH_DEC_RECORD = 0,          // a record was read
    GPH_DEC_END = 1,             // the end record, or the input ended between records
    GPH_DEC_SHORT = 2,           // the input ended inside a record
    GPH_DEC_UNKNOWN = 3,         // a code outside the table, its operands read as the replay reads them
    GPH_DEC_BAD_HEADER = 4       // not a graph stream, or the first record is not a page
};
// Checks the header, takes the byte order and reads the page record.
int gph_decode_begin(GphDecoder* d, GphByteFn get, void* context, GphRecord* page);
// The next record; a header record (0x81) inside a stream reads its three
// bytes and is GPH_DEC_BAD_HEADER unless they continue a header.
int gph_decode_next(GphDecoder* d, GphRecord* rec);

// A source over bytes in memory.
struct GphMemSource {
    const unsigned char* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
};
int gph_mem_get(void* source);
