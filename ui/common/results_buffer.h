// The Results scroll-back ring of styled lines, the --more-- pause over it, and debugbuf.
#pragma once

// Every line the Results window can show, in one fixed byte ring. A record
// is a line: its length (two bytes, big-endian), its characters (at most
// 160, without the newline) and the length again, so that a reader can
// step both ways. 0xFF marks the end of the data, 0xFE the place where the
// writer went back to position 0. The newest record is the current line,
// possibly empty or still without its newline.
constexpr int RBUF_SIZE = 10000;
constexpr int RBUF_LINE = 160;
constexpr unsigned char RBUF_END = 0xFF;
constexpr unsigned char RBUF_WRAP = 0xFE;

struct ResultsBuffer {
    // Until win_rbuf_init the ring holds the empty current line alone.
    ResultsBuffer() : text{0, 0, 0, 0, RBUF_END}, styles{} {}
    unsigned char text[RBUF_SIZE];
    unsigned char styles[RBUF_SIZE];   // output style + 1 of each character
    int head = 0;                      // the oldest record
    int end_pos = 4;                   // the end mark
    int wrap_at = -1;                  // the wrap mark, -1 before the first wrap
    int first_line = 1;                // number of the oldest line held
    int last_line = 1;                 // number of the current line
    bool suppress = false;             // appends ignored (during debugbuf)
    bool more_shown = false;           // the --more-- marker stands as current line
    unsigned char saved_text[RBUF_LINE + 2] = {};
    unsigned char saved_styles[RBUF_LINE + 2] = {};
    int saved_len = 0;
    int more_count = 100;              // lines still allowed before a pause
    int more_key = 0;                  // the key that answered the last pause
};
extern ResultsBuffer g_rbuf;

// What the ring asks of the Results window and the frame; each may be null
// (the console, and tests of the ring alone).
struct RbufHooks {
    // Text rows the Results window shows.
    int (*rows)() = nullptr;
    // The view is scrolled back: bring it to the bottom (and repaint whole).
    void (*to_bottom)() = nullptr;
    // A line was stored: scrolled up by one line first when completed.
    void (*line_stored)(bool completed) = nullptr;
    // The lines held changed (first_line or last_line): the scroll bar.
    void (*lines_changed)() = nullptr;
    // The last text row changed (the marker shown or taken away).
    void (*last_row_changed)() = nullptr;
    // The Command window's line holds text.
    bool (*cmdwin_pending)() = nullptr;
    // The toolbar's Clear --more-- button enabled or greyed.
    void (*more_button)(bool enabled) = nullptr;
};
void rbuf_set_hooks(const RbufHooks& hooks);

// Start-up: the ring emptied, then fifty empty lines above an empty
// current line.
void win_rbuf_init();
// The Results sink: text in an output style (0 to 4), cut at newlines.
void win_rbuf_append(const char* text, int style);
void win_rbuf_append_n(const char* text, int length, int style);
// Start of the record before pos, -1 when pos is the head.
int win_rbuf_prev_record(int pos);
// Copies the characters (styles) of the record at pos into buffer (at
// least 161 bytes) with a NUL behind. Text gives the length, -1 at the end
// mark and -2 at the wrap mark; styles gives the first style byte.
int win_rbuf_read_text(int pos, char* buffer);
int win_rbuf_read_styles(int pos, unsigned char* buffer);
// Position of line n, -1 when it is no longer held; last_line + 1 gives
// the end mark.
int win_rbuf_line_pos(int n);

// The --more-- count back to a windowful: the rows less 2.
void win_more_reset_count();
// The --more-- pause (see the definition for when it does not pause).
// Returns the break flag it leaves.
int rbuf_more_pause();
void win_more_show();
void win_more_hide();
// Waits for one key of the pause; the pump's wait in the program, a
// scripted one in tests.
extern int (*g_rbuf_wait_key)();
