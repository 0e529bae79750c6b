// Display routine, output channels and log files.
#pragma once
#include <cstdarg>
#include <string>
#include <string_view>

#include "engine/limits.h"

// Style kinds of the text being written.
enum OutStyle : unsigned char {
    STYLE_RESULT = 0, STYLE_TEXT = 1, STYLE_INPUT = 2, STYLE_ERROR = 3, STYLE_EMPH = 4
};

// Output levels: text of a style below the level is dropped.
enum OutLevel : unsigned char {
    LEVEL_ALL = 0,      // everything is shown
    LEVEL_INFORM = 2,   // input-style notes and errors are shown
    LEVEL_QUIET = 3,    // only errors are shown (quietly)
    LEVEL_SILENT = 5,   // nothing is shown (capture)
};

struct OutputState {
    unsigned char style = STYLE_RESULT;  // kind of the text being written
    unsigned char level = 0;             // text of a kind below this is dropped
};
extern OutputState g_out;

// Sets the output style for the rest of a scope and puts the style it found
// back when the scope ends, on every return path. Without a style it only
// keeps the one it found, for code that changes the style as it goes.
class OutStyleGuard {
public:
    OutStyleGuard() : saved_(g_out.style) {}
    explicit OutStyleGuard(unsigned char style) : saved_(g_out.style) { g_out.style = style; }
    ~OutStyleGuard() { g_out.style = saved_; }
    OutStyleGuard(const OutStyleGuard&) = delete;
    OutStyleGuard& operator=(const OutStyleGuard&) = delete;

private:
    unsigned char saved_;
};

// One output device: index 0 the Results channel, index 1 the log channel.
struct OutputChannel {
    int fd;        // 1 marks the Results channel; the log file's descriptor, 0 when closed
    int on;
    int linesize;
    int pagesize;
    int column;
    int lines;
};
enum { CHAN_RESULTS = 0, CHAN_LOG = 1 };
extern OutputChannel g_chan[2];

extern int g_log_output;        // 1: procedure output goes to the log; 0 after noproc
extern char g_log_name[PATH_BUF];  // absolute name of the open log file

// The shared formatting buffer into which messages are formatted.
constexpr int FMT_BUF_SIZE = 512;
extern char g_fmtbuf[FMT_BUF_SIZE];

// Destinations of out_display.
enum { DEST_RESULTS = 0, DEST_LOG = 1, DEST_BOTH = 2 };

// Every output operation returns the break flag.
int out_display(const char* text, int dest, int page_flag);
int out_text(const char* text);
// The text with every control character shown as "?", for messages that
// repeat names and texts from outside (sites, files, typed or pasted words),
// so that they cannot act on the Results window, a terminal or a log.
std::string out_inert(std::string_view text);
// The text as hypertext that shows it as written: its control characters
// as "?" (as out_inert) and every "@" and "^" doubled, so that no part of a
// location or name from outside is read as a link or emphasis mark.
std::string out_hyper_literal(std::string_view text);
int out_newline();
int out_char(char c);
int out_blank();
int out_spaces(int n);
int out_repeat_char(char c, int n);
int out_repeat_text(const char* text, int n);
int out_text_pad(const char* text, int n);
int out_buffer();
int out_msg_print(int n);
// Formats into a private buffer of the needed size and prints with out_text.
int out_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Prints in the given style, restoring the style afterwards.
int out_styled(int style, const char* text);
int out_styled_printf(int style, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

int out_channel_write(const char* text, int channel, int page_flag);
void out_channel_line_done(int channel);
void out_log_command(const char* text);

void out_buffer_write(int index, const char* text, int length);
void out_buffer_flush(int index);
void out_flush();
void out_buffer_write_flush(int index, const char* text, int length);
// A failed write to the batch log is reported once, after which Results text
// goes to the Results window; opening a batch log clears that state.
void out_batch_log_opened();

void out_status_line(const char* text);
void out_status_text(const char* text);
void out_status_append(const char* text);
void out_status_cwd();

// The status-bar text as last set (at most 255 characters).
const char* out_status_get();

// Hypertext output: one context at a time. Modes of out_hyper_begin.
enum { HYPER_PAGE = 2, HYPER_HELP = 3, HYPER_LISTING = 4 };
// Opens a context when none is active (a begin inside a context writes into
// the outer one). Mode 2 writes the markup raw into the next numbered page
// file in the private temporary directory while the display routine writes
// nothing and Break is held back; a page that cannot be created leaves no
// context active.
void out_hyper_begin(int mode);
// As out_hyper_begin, but a page file is written again under its number
// (1 to 9999) without taking a new one.
void out_hyper_begin_page(int mode, int page);
// Ends the active context, closing a page file and putting back the output
// level and the break state; returns the caller's code.
int out_hyper_end(int rc);
bool out_hyper_to_page();      // a page file context is active
bool out_hyper_to_results();   // no context, or one writing to the Results window
const char* out_hyper_page_name();   // null when no context is active
int out_hyper_page_number();         // -1 when no context is active
// Writes text with link and emphasis markup, rendered into the Results
// window (and the log for a listing); nothing without an active context.
int out_hyper_text(const char* text);
// Writes text without markup in the error style; without a context to both
// channels; into a page with its "@" and "^" doubled, so that it shows as
// written. Error messages go through it.
int out_hyper_plain(const char* text);
int out_hyper_newline();
int out_hyper_plain_newline();
int out_hyper_rule();
int out_hyper_blanks(int n);
int out_hyper_emph(const char* text);

