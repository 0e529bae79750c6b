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
int win_message_box(int kind, const char* l1, const char* l2 = nullptr,
                    const char* l3 = nullptr, const char* l4 = nullptr);
void win_results_write(const char* text);   // in the current output style
void win_terminal_style(int style);         // 5 resets the terminal
int win_ring_getc();
int win_more_pause();
void win_more_reset();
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
void win_close_viewer();
void win_results_font_release();
void win_frame_show(int normal);            // 1 normal, 0 minimised
void win_frame_title(const char* title);
int win_sleep_ms(int ms);
void win_review_add(const char* line);      // the Review list
void win_review_delete_first();
// Extra pixels between the lines of the Results window (1 at start).
int win_results_linegap();
void win_results_set_linegap(int pixels);
