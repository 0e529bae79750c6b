// The buffered character stream through which infile reads free-format data.
#pragma once

// The code delivered at the end of the data, and from then on.
constexpr int CS_END = 26;
// Bytes read from the file at a time.
constexpr int CS_BLOCK = 65536;

struct CharStream {
    int fd = -1;             // -1 once the file is closed
    int left = 0;            // bytes left in the buffer
    int cursor = 1;          // index of the next byte in room
    // One byte before the buffer, so that a character can be pushed back
    // even at the buffer's start.
    unsigned char room[CS_BLOCK + 1];
};

// Opens the file for reading (a web name is fetched first) and fills the
// first buffer; 0, or 1 with minus the return code in fd (the file layer
// has printed its message).
int cs_open(CharStream* s, const char* name);
// The next character: CR LF and a CR alone come back as one LF; CS_END at
// the end of the data.
int cs_getc(CharStream* s);
// Pushes a character back; the next cs_getc returns it.
void cs_ungetc(int c, CharStream* s);
void cs_close(CharStream* s);
