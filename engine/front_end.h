// Window operations through which the engine meets the user interface.
// A program links one implementation: the console (ui/console) or the
// windowed interface.
#pragma once

struct WinFrameState {
    int minimised = 0;
    int cmdwin_requested = 0;
    char title[256] = {};
};
extern WinFrameState g_frame;
extern unsigned char win_busy_flag;

void win_poll();
void win_drain();
// Kinds of message box: stop and abort (OK, 1), information (OK: 0, else
// 1) and question (OK: 0, Cancel: 1); any other kind shows nothing, 2.
enum { WIN_BOX_STOP = 0, WIN_BOX_INFO = 1, WIN_BOX_QUESTION = 3, WIN_BOX_ABORT = 4 };
int win_message_box(int kind, const char* l1, const char* l2 = nullptr,
                    const char* l3 = nullptr, const char* l4 = nullptr);
void win_results_write(const char* text);   // in the current output style
void win_terminal_style(int style);         // 5 resets the terminal
// The next character typed; WIN_RING_END once when the input has ended (a
// console's standard input closed), after which the next characters are the
// line that ends the session.
int win_ring_getc();
constexpr int WIN_RING_END = -1;
int win_more_pause();
void win_more_reset();
// The key last answered at the --more-- pause (0 when none since it was
// cleared), and the number of lines the Results window shows between two
// pauses.
int win_more_key();
void win_more_clear_key();
int win_more_page_lines();
int win_pause_stub();
void win_beep();
int win_alert_wait(const char* message);
void win_log_opened(int fd);
void win_log_closed();
void win_log_refresh();
void win_varwin_redraw();
void win_cmdwin_show();
void win_install_break_signals();
void win_prefs_save_all();
// Registers the file types .do, .dta and .gph with the windowed program:
// at start-up (force 0) when they are missing, and again on window manage
// associate (force 1). A failure is silent. The console registers nothing.
void win_file_associations(int force);
void win_close_viewer();
void win_results_font_release();
void win_frame_show(int normal);            // 1 normal, 0 minimised
void win_frame_title(const char* title);
// Shows the status-bar text (at most 255 characters) as the engine set it.
void win_status_bar_show(const char* text);
// Whether the user has input waiting: characters in the type-ahead ring or
// text typed in the Command window, or input owned by the data editor or a
// user dialog. notify then does not call for attention.
bool win_input_waiting();
// The frame's commands by id, as menu items, toolbar buttons and keys raise
// them; ids from 200 on are user menu items.
void win_frame_command(int id);
// Shows a popup menu of the menu table at a screen point (align 0 left,
// 1 centre, 2 right); the choice runs as a frame command.
void win_menu_track(int menu, int x, int y, int align);
// Puts text into the Command window's line at its caret.
void win_cmdwin_insert(const char* text);
// Opens the do-file editor on a file (empty: a new text) and raises it.
void doed_open(const char* file, int raise);
int win_sleep_ms(int ms);
void win_review_add(const char* line);      // the Review list
void win_review_delete_first();
// Extra pixels between the lines of the Results window (1 at start).
int win_results_linegap();
void win_results_set_linegap(int pixels);

// The Graph window. Drawing a graph begins (the window shown, its bitmap
// painted in the background colour and made the renderer's surface, the
// graph-ready flag cleared) and ends (the bitmap shown, the flag set);
// refresh shows the bitmap while a program draws; a replay counts its
// primitives with tick. bad_file tells the user that a replayed stream is
// damaged; print_poll is nonzero when a print was aborted.
void win_gph_draw_begin();
void win_gph_draw_end();
void win_gph_refresh();
void win_gph_tick();
void win_gph_bad_file();
int win_gph_print_poll();

// Printing the graph. gphprint passes its settings: the copies, the
// margins in 1/100 inch and the file printed to (empty: the printer), with
// replace allowing an existing file to be replaced; the menus pass null
// and ask the user. 0 (also when the user cancels the print dialog), or
// after its message the file layer's code when a file could not be made,
// 693 when the printer refused, 1 when Cancel in the abort box stopped it.
struct WinGphPrint {
    int copies = 1;
    int left_margin = 125, top_margin = 100;
    int replace = 0;
    char file[4096] = {};
};
int win_gph_print(const WinGphPrint* settings);
// 1 while the Graph window exists (in the console, once a graph has been
// drawn), else 0.
int win_gph_exists();
