// Window layout and window fonts: the places of the child windows and the frame, the font records, their preference keys and defaults.
#pragma once
#include <cstdint>

// The place of one child window: shown flag and rectangle in the
// desktop's client pixels (the do-file editor's in screen pixels).
struct LayoutSlot {
    int16_t shown = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t width = 0;
    int16_t height = 0;
};
enum {
    SLOT_RESULTS = 0, SLOT_COMMAND, SLOT_REVIEW, SLOT_VARIABLES, SLOT_LOG, SLOT_GRAPH,
    SLOT_VIEWER, SLOT_EDITOR, SLOT_DOEDIT, LAYOUT_SLOTS
};
// The frame's rectangle in screen pixels.
struct FrameRect {
    int16_t x = 0;
    int16_t y = 0;
    int16_t width = 0;
    int16_t height = 0;
};
struct WindowLayout {
    FrameRect frame;
    LayoutSlot slots[LAYOUT_SLOTS];
};
extern WindowLayout g_layout;

// The screen as found at start-up; large when at least 800 by 600, which
// selects the larger default arrangement.
void layout_set_screen(int width, int height);
bool layout_large_screen();
// Fills the frame rectangle (centred on the screen) and the nine slots
// with the default arrangement of the screen.
void win_layout_defaults();
void win_layout_set(int slot, int shown, int x, int y, int width, int height);
LayoutSlot win_layout_get(int slot);

// A list of decimal numbers under a key of section "Orvex", separated by
// "," without blanks. Reading converts numbers from the left of the stored
// text (at most 79 characters) until it or the count ends; the rest keep
// their values.
void win_pref_list_write(const int* numbers, int count, const char* key);
void win_pref_list_read(int* numbers, int count, const char* key);
// The frame rectangle alone ("OrvexWin"), over what it holds.
void layout_read_frame();
// Defaults, then the ten layout keys over them.
void layout_load();
// Writes the ten layout keys.
void layout_save();

// A window's font record, with the fields of a logical font.
struct WinFont {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeout = 0;
    uint8_t charset = 0;
    uint8_t out_precision = 0;
    uint8_t clip_precision = 0;
    uint8_t quality = 0;
    uint8_t pitch_family = 0;
    char face[32] = {};
};
// The do-file editor's font record, with its size and tab width.
struct DoeditFont {
    uint32_t mask = 0;
    uint32_t effects = 0;
    int32_t height_twips = 0;
    int32_t offset = 0;
    uint32_t colour = 0;
    uint8_t charset = 0;
    uint8_t pitch_family = 0;
    char face[32] = {};
    int32_t size = 0;
    int32_t tabs = 0;
};

// The windows with a font, each with its own section.
enum {
    FONT_RESULTS = 0, FONT_VARIABLES, FONT_REVIEW, FONT_EDITOR, FONT_GRAPH, FONT_VIEWER,
    FONT_COMMAND, FONT_LOG, WINDOW_FONTS
};
// The fonts of the windows and of the do-file editor, for the whole run.
extern WinFont g_window_fonts[WINDOW_FONTS];
extern DoeditFont g_doedit_font;
// Told when a window's font record changed, so that the window, when it
// exists, makes its font anew (set by the front end).
extern void (*g_font_changed)(int which);

WinFont win_font_default(int which);
DoeditFont win_doedit_font_default();
void win_font_save(const char* section, const WinFont& font);
// Reads a section into the record; 1 (the record unchanged) when the
// section is marked absent, else 0.
int win_font_load(const char* section, WinFont* font);
void win_doedit_font_save(const char* section, const DoeditFont& font);
int win_doedit_font_load(const char* section, DoeditFont* font);
// Every window's font from its section (its default where absent), every
// default, every section written.
void win_fonts_load_all();
void win_fonts_default_all();
void win_fonts_save_all();
