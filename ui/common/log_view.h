// The Log window without a toolkit: a 12,288-byte view sliding through the log file, rows, scrolling, selection and Copy.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/common/canvas.h"

constexpr int LOGV_WINDOW = 12288;   // bytes of the file held
constexpr int LOGV_STEP = 4096;      // how far the view slides

struct LogView {
    int fd = 0;               // the log file as the window knows it; 0 none
    int state = 0;            // 0 no log, 1 a log open, 2 ... and its window made
    long long file_size = 0;  // at the last read
    long long max_top = 0;    // file_size - 3: the top never passes it
    long long top = 0;        // offset of the first character shown
    long long view_pos = 0;   // offset of buf (a multiple of 4,096)
    unsigned char buf[LOGV_WINDOW] = {};
    bool at_start = true, at_end = true;
    bool past_end = false;    // the last row fetched lay beyond the end
    int line_height = 12, char_width = 8, client_height = 0, rows = 0;
    std::vector<long long> row_start;   // offset of each row's first character
    long long sel_start = -1, sel_end = -1;
    int cur_row = -1, cur_col = -1, last_row = -1, last_col = -1;
    bool has_selection = false;
    bool auto_scroll = false;
    char stamp[32] = {};      // when the window was made, as "Tue Dec 15 17:47:09 2026"
};
extern LogView g_logv;

// What the view asks of its window and the frame; each may be null.
struct LogvOps {
    void (*update_rows)(int first, int last) = nullptr;
    void (*update_all)() = nullptr;
    void (*set_scrollbar)(int position) = nullptr;   // 0 to 512
    void (*timer)(bool run) = nullptr;
    // The toolbar's Log-to-front and Print buttons.
    void (*log_buttons)(bool log_open) = nullptr;
    // The window exists / close it.
    bool (*window_exists)() = nullptr;
    void (*close_window)() = nullptr;
};
void logv_set_ops(const LogvOps& ops);

// The interpreter opened or closed the log channel.
void logv_opened(int fd);
void logv_closed();
// The window was made: the view at the start of the file, the stamp taken.
void logv_window_made();
// Before each prompt: the file read again; the view follows the end when
// the end was in sight.
void logv_refresh();
void logv_reread();
void logv_follow_end();

// Lines: one forward or back from the top; n either way.
void logv_next_line();
void logv_prev_line();
void logv_step_lines(int n);
// The view placed around the top, the top moved to the start of its line.
void logv_seek_window();

// Row r from the top: its text ("~" past the end) and its selected
// columns [from, to) (from == to when none). Records the row's start.
std::string logv_get_row(int r, int* sel_from, int* sel_to);
// Paints rows 0 to rows (the partial row too) with the canvas's font:
// text in text colour on the window colour, selected columns in the
// highlight colours.
void logv_paint(Canvas& canvas, int width, const TextColours& colours);
// Row starts as painting finds them (for the mouse).
void logv_fill_rows();

// The scroll bar's codes and the keys.
enum { LOGV_LINE_UP, LOGV_LINE_DOWN, LOGV_PAGE_UP, LOGV_PAGE_DOWN, LOGV_THUMB, LOGV_TOP, LOGV_BOTTOM };
void logv_vscroll(int code, int position = 0);
enum { LOGV_KEY_PGUP, LOGV_KEY_PGDN, LOGV_KEY_HOME, LOGV_KEY_END, LOGV_KEY_UP, LOGV_KEY_DOWN };
void logv_key(int key);
int logv_scroll_position();

// The mouse, in client pixels.
void logv_button_down(int x, int y);
void logv_mouse_move(int x, int y, bool button);
void logv_button_up();
// The selected bytes of the file as they stand (line ends included); the
// selection is then dropped.
std::string logv_copy();
