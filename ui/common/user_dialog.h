// User dialogs: the control definitions, the dialog's state and the flow of values between controls and global macros.
#pragma once
#include <string>
#include <vector>

constexpr int UDLG_MAX_CONTROLS = 55;
constexpr int UDLG_TEXT_MAX = 39;       // a control's text
constexpr int UDLG_TITLE_MAX = 80;      // a dialog's title
constexpr int UDLG_VALUE_MAX = 5399;    // text read from or written to a global

enum DialogKind {
    DLG_CHECK = 1, DLG_STATIC = 2, DLG_BUTTON = 3, DLG_EDIT = 4, DLG_SCOMBO = 5,
    DLG_SSIMPLE = 6, DLG_MSIMPLE = 7, DLG_MCOMBO = 8, DLG_RADBEGIN = 9, DLG_RADIO = 10,
    DLG_RADEND = 11, DLG_PASSWORD = 12,
};

// Style bits of extra: text left of a check or radio box, the start of a
// radio group, the default button.
constexpr int DLG_STYLE_LEFT_TEXT = 0x20;
constexpr int DLG_STYLE_GROUP = 0x20000;
constexpr int DLG_STYLE_DEFAULT = 0x1;
// Styles of a static control.
enum { DLG_STATIC_LEFT = 0, DLG_STATIC_CENTER = 1, DLG_STATIC_RIGHT = 2, DLG_STATIC_FILL = 5,
       DLG_STATIC_BLACKFRAME = 7, DLG_STATIC_GRAYFRAME = 8, DLG_STATIC_WHITEFRAME = 9 };

// The kinds by what they show: a combo box (drop-down or simple), a radio
// button, a text the user types (edit boxes and combo boxes).
inline bool udlg_is_combo(int kind) { return kind >= DLG_SCOMBO && kind <= DLG_MCOMBO; }
inline bool udlg_is_radio(int kind) { return kind >= DLG_RADBEGIN && kind <= DLG_RADEND; }
inline bool udlg_is_text_entry(int kind) { return kind == DLG_EDIT || kind == DLG_PASSWORD || udlg_is_combo(kind); }

struct DialogControl {
    int extra = 0;     // by kind: styles, an edit's maximum length, a combo's separator
    int kind = 0;
    int x = 0, y = 0, width = 0, height = 0;   // dialog units
    char global[9] = {};
    char text[UDLG_TEXT_MAX + 1] = {};         // caption, or a combo's list global
};

// What a control shows while the dialog is up.
struct DialogControlView {
    bool checked = false;                // check, radio
    std::string text;                    // static, edit, combo edit part
    std::vector<std::string> items;      // combo list
};

struct UserDialogState {
    int count = 0;
    int default_ctl = -1, help_ctl = -1, escape_ctl = -1;
    int last_rc = 0;                     // of the last button command
    int last_x = 0, last_y = 0;          // last place of a dialog
    bool placed = false;                 // a dialog was shown since start-up
    bool shown = false;
    int focus = 0;                       // position in the focus list
    std::vector<int> focus_list;         // controls other than statics
    std::vector<DialogControlView> views;
    int presses = 0;                     // button lines typed, not yet run
    std::string held;                    // type-ahead set aside while the dialog is up
};

extern DialogControl g_udlg_controls[UDLG_MAX_CONTROLS];
extern UserDialogState g_udlg;

// Forgets every definition and the default, help and escape marks.
void udlg_clear_definitions();

// The texts of a combo list: every separator ends an item (two in a row give
// an empty one), and the text after the last separator is an item when it
// is not empty.
std::vector<std::string> udlg_split_items(const std::string& list, char separator);
// A check global counts as checked unless empty or beginning with "0".
bool udlg_check_value(const std::string& text);
// The chosen button of a radio group of count buttons from its global: 1
// when empty or not a number, held within 1 and count.
int udlg_radio_choice(const std::string& text, int count);

// The value flow while the dialog is up. open builds the views from the
// globals (writing back check and radio values) and sets the focus list;
// update refreshes them as wdupdate does.
void udlg_open();
void udlg_update();
// A click on a check or radio control (check toggles, radio takes its
// group's choice) makes it current; for a button, true: its command is due.
bool udlg_click(int ctl);
// A press as the window reports it: udlg_click, and for a button its
// command line typed into the ring for the dialog's loop. Characters other
// windows typed meanwhile are set aside first: they wait for the end of the
// dialog, so that the ring holds only button lines.
void udlg_press(int ctl);
// The dialog's loop: the next button line, false when no press is pending.
bool udlg_take_press(std::string* line);
// Type-ahead waiting when the dialog opens is set aside; when it ends,
// unrun button lines are dropped and what was set aside is typed again.
void udlg_hold_type_ahead();
void udlg_release_type_ahead();
// The text of an edit control or a combo's edit part changed: stored in
// the global (empty deletes it).
void udlg_text_changed(int ctl, const std::string& text);
// An item chosen in a combo's list: replaces the text, or for the m-kinds
// is appended after one blank; the global follows.
void udlg_combo_choose(int ctl, const std::string& item);
// The control that follows the current one in the focus list (wrapping),
// made current; -1 when there is none.
int udlg_next_control();
// Makes a control the current focus position.
void udlg_set_current(int ctl);
int udlg_current_control();

// Keys in a control: what they do.
enum class DialogKey { TAB, ENTER, ESCAPE, F1 };
struct DialogKeyAction {
    int press = -1;         // the button pressed, or -1
    bool next = false;      // move to the next control
};
DialogKeyAction udlg_key(int ctl, DialogKey key);

// The command line a button's global holds (empty when undefined).
std::string udlg_button_command(int ctl);

// The windows of a user dialog, set by the windowed front end. With none
// set (the console) a dialog closes as soon as it is opened.
struct UserDialogFrontEnd {
    // Creates and shows the dialog: its title, its place in pixels within
    // the desktop window and its size in dialog units.
    void (*create)(const char* title, int x, int y, int width, int height) = nullptr;
    // Shows the views again after a button command.
    void (*refresh)() = nullptr;
    // Handles window events until a line has been typed into the ring or
    // the dialog has closed.
    void (*wait)() = nullptr;
    // Closes the dialog window.
    void (*close)() = nullptr;
    // The size of the desktop window's client area and the dialog base units.
    void (*metrics)(int* desktop_width, int* desktop_height, int* base_x, int* base_y) = nullptr;
};
extern UserDialogFrontEnd g_udlg_front;

// A left or top edge for a dialog placed at ".": the first dialog since
// start-up is centred by its size in pixels, later ones take the edge of
// the last; never negative.
int udlg_default_edge(int desktop_extent, int size_px, bool placed, int last);
// A dialog unit size in pixels: u horizontal units are u * base_x / 5,
// v vertical ones v * base_y / 8.
inline int udlg_px_x(int units, int base_x) { return units * base_x / 5; }
inline int udlg_px_y(int units, int base_y) { return units * base_y / 8; }
// Called by the front end when the dialog window has been destroyed.
void udlg_closed();
