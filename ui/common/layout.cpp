// Window layout and window fonts: the places of the child windows and the frame, the font records, their preference keys and defaults.
#include "ui/common/layout.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/prefs.h"
#include "graphics/gph_prefs_store.h"

// Holds the places of the frame and child windows and the window fonts, and moves them between
// these globals and the stored preferences. Layout loading fills in a default arrangement chosen
// by screen size, then lays the stored lists over it, so the screen size has to be set first.
// Fonts are stored one section each, and a section counts only if it carries an "Exists" mark;
// otherwise the default record is used. Window fonts are announced through g_font_changed as they
// are loaded or reset, while the do-file editor's font is kept apart and not announced.
WindowLayout g_layout;
WinFont g_window_fonts[WINDOW_FONTS];
DoeditFont g_doedit_font;
void (*g_font_changed)(int which) = nullptr;

namespace {

// Until layout_set_screen is called, this size selects the small arrangement with the frame at 0,
// 0.
int s_screen_width = 640;
int s_screen_height = 480;

constexpr const char* SECTION = "Orvex";
constexpr int LIST_TEXT = 80;   // a stored list: at most 79 characters
// Indexed by slot number, in the same order as the slots of the arrangements below. Moving a key
// would give one window's stored place to another.
const char* const SLOT_KEYS[LAYOUT_SLOTS] = {"TextWin", "CmdWin", "RevWin", "VarWin", "LogWin",
                                            "GphWin", "HlpWin", "EdtWin", "DoeWin"};

// The two default arrangements: frame width and height, then the slots.
struct Arrangement {
    int16_t width, height;
    LayoutSlot slots[LAYOUT_SLOTS];
};
// A slot is shown, x, y, width, height, so the first is visible at 142, 41 and is 501 by 309. The
// two narrow slots at x -1 stack: the first is 195 high and the second starts at y 195. That
// column ends at 195 + 216 = 411, level with the second slot at 348 + 63.
const Arrangement LARGE = {650, 516,
                           {{1, 142, 41, 501, 309},
                            {1, 142, 348, 501, 63},
                            {1, -1, 0, 144, 195},
                            {1, -1, 195, 144, 216},
                            {1, 145, 80, 488, 254},
                            {1, 157, 0, 486, 322},
                            {0, 75, 23, 447, 320},
                            {0, 0, 0, 577, 401},
                            {0, 15, 15, 640, 400}}};
// Keeps the same alignment in less room: 177 + 198 and 314 + 61 both end at 375. Change such slots
// together.
const Arrangement SMALL = {640, 480,
                           {{1, 138, 17, 495, 299},
                            {1, 138, 314, 495, 61},
                            {1, -1, 0, 140, 177},
                            {1, -1, 177, 140, 198},
                            {1, 145, 80, 488, 254},
                            {1, 145, 0, 488, 320},
                            {0, 75, 23, 447, 320},
                            {0, 0, 0, 577, 360},
                            {0, 15, 15, 550, 400}}};

// Runs parallel to FONT_DEFAULTS and g_window_fonts: the same index picks the section, the default
// record and the live font.
const char* const FONT_SECTIONS[WINDOW_FONTS] = {"Reswind", "Varwind", "Revwind", "Editwind",
                                                 "GphDot", "Lookwind", "Command", "Logwind"};

// The default records: face, height, width, weight, character set, output
// precision, clip precision, quality, pitch and family.
struct FontDefault {
    const char* face;
    int32_t height, width, weight;
    uint8_t charset, out_precision, clip_precision, quality, pitch_family;
};
const FontDefault FONT_DEFAULTS[WINDOW_FONTS] = {
    {"Orvex 6x8", -8, 6, 300, 1, 0, 0, 0, 53},          // Results
    {"MS Sans Serif", -11, 0, 700, 0, 1, 2, 1, 34},     // Variables
    {"MS Sans Serif", -11, 0, 700, 0, 1, 2, 1, 34},     // Review
    {"Orvex 8x12", -12, 8, 300, 1, 0, 0, 0, 53},        // data editor
    {"Arial", -12, 8, 400, 1, 7, 0, 1, 2},              // graph text
    {"Orvex 5x12", -12, 5, 400, 255, 1, 2, 1, 49},      // Viewer
    {"System", -13, 0, 700, 0, 1, 2, 1, 34},            // Command
    {"Orvex 5x12", -12, 5, 400, 255, 1, 2, 1, 49},      // Log
};

// The do-file editor's mask of a default record: size, face and bold.
constexpr uint32_t DOEDIT_MASK_SIZE_FACE_BOLD = 0x80000000u | 0x20000000u | 0x00000001u;

// Cuts a face name to 31 characters and always terminates it; a stored text can be up to 79
// characters long.
void copy_face(char (&dest)[32], const char* face) { std::snprintf(dest, sizeof dest, "%s", face); }

std::string read_text(const char* section, const char* key, const char* def) {
    char buf[LIST_TEXT] = {};
    win_pref_read(section, key, def, buf, sizeof buf);
    return buf;
}

// The default is passed as text and parsed back, so an absent key gives def. Text without a
// leading number, or a number out of range for long, also gives def, but trailing characters are
// ignored: "12x" reads as 12.
long read_number(const char* section, const char* key, long def) {
    const std::string text = read_text(section, key, std::to_string(def).c_str());
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    return (end == text.c_str() || errno != 0) ? def : v;
}

// Needed for 32-bit values with the top bit set, which a 32-bit long cannot hold. The do-file
// editor's default mask is 2684354561.
unsigned long read_unsigned(const char* section, const char* key, unsigned long def) {
    const std::string text = read_text(section, key, std::to_string(def).c_str());
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text.c_str(), &end, 10);
    return (end == text.c_str() || errno != 0) ? def : v;
}

// Takes long long so that the unsigned 32-bit mask, effects and colour are written as positive
// numbers on every platform.
void write_number(const char* section, const char* key, long long v) {
    win_pref_write(section, key, std::to_string(v).c_str());
}

// The default differs from the mark, so an absent key reads as no section.
bool section_exists(const char* section) { return read_text(section, "Exists", "NotExists") == "Exists"; }

void font_changed(int which) {
    if (g_font_changed) g_font_changed(which);
}

}  // namespace

void layout_set_screen(int width, int height) {
    s_screen_width = width;
    s_screen_height = height;
}

// Both sides must reach the limit: a screen of 800 by 599 still gets the small arrangement.
bool layout_large_screen() { return s_screen_width >= 800 && s_screen_height >= 600; }

// Centres the frame on the screen: 800 by 600 takes the large arrangement at (800 - 650) / 2 = 75
// and (600 - 516) / 2 = 42. On a screen smaller than the frame the negative offset becomes 0,
// which keeps the top left corner visible.
void win_layout_defaults() {
    const Arrangement& a = layout_large_screen() ? LARGE : SMALL;
    const int x = (s_screen_width - a.width) / 2;
    const int y = (s_screen_height - a.height) / 2;
    g_layout.frame.x = static_cast<int16_t>(x > 0 ? x : 0);
    g_layout.frame.y = static_cast<int16_t>(y > 0 ? y : 0);
    g_layout.frame.width = a.width;
    g_layout.frame.height = a.height;
    for (int i = 0; i < LAYOUT_SLOTS; ++i) g_layout.slots[i] = a.slots[i];
}

// Ignores a slot number outside the table. Values are narrowed to 16 bits without clamping, so
// callers must pass numbers that fit.
void win_layout_set(int slot, int shown, int x, int y, int width, int height) {
    if (slot < 0 || slot >= LAYOUT_SLOTS) return;
    g_layout.slots[slot] = {static_cast<int16_t>(shown), static_cast<int16_t>(x), static_cast<int16_t>(y),
                            static_cast<int16_t>(width), static_cast<int16_t>(height)};
}

// An unknown slot gives a default-constructed record instead of reading past the table.
LayoutSlot win_layout_get(int slot) {
    return slot >= 0 && slot < LAYOUT_SLOTS ? g_layout.slots[slot] : LayoutSlot{};
}

void win_pref_list_write(const int* numbers, int count, const char* key) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += std::to_string(numbers[i]);
    }
    win_pref_write(SECTION, key, text.c_str());
}

// Overwrites numbers from the front and leaves the rest, so the caller fills the array with
// fallbacks first: "10,20" read into four numbers changes just the first two. An absent key
// changes nothing. Blanks before a number are skipped by strtol, but a blank before a comma ends
// the list.
void win_pref_list_read(int* numbers, int count, const char* key) {
    const std::string text = read_text(SECTION, key, "");
    const char* p = text.c_str();
    for (int i = 0; i < count && *p; ++i) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p) break;
        numbers[i] = static_cast<int>(v);
        p = end;
        if (*p != ',') break;
        ++p;
    }
}

// Lays the stored list over the frame now held, so a partial list keeps the current width and
// height. It sets no defaults itself.
void layout_read_frame() {
    FrameRect& f = g_layout.frame;
    int r[4] = {f.x, f.y, f.width, f.height};
    win_pref_list_read(r, 4, "OrvexWin");
    f = {static_cast<int16_t>(r[0]), static_cast<int16_t>(r[1]), static_cast<int16_t>(r[2]),
         static_cast<int16_t>(r[3])};
}

void layout_load() {
    // Must come first, since the reads below treat what g_layout holds as the fallback for each
    // absent number.
    win_layout_defaults();
    layout_read_frame();
    for (int i = 0; i < LAYOUT_SLOTS; ++i) {
        LayoutSlot& s = g_layout.slots[i];
        int v[5] = {s.shown, s.x, s.y, s.width, s.height};
        win_pref_list_read(v, 5, SLOT_KEYS[i]);
        win_layout_set(i, v[0], v[1], v[2], v[3], v[4]);
    }
}

// Writes the lists in the number order layout_load expects. Five 16-bit numbers with commas take
// at most 34 characters, so a list fits the reading buffer.
void layout_save() {
    const FrameRect& f = g_layout.frame;
    const int r[4] = {f.x, f.y, f.width, f.height};
    win_pref_list_write(r, 4, "OrvexWin");
    for (int i = 0; i < LAYOUT_SLOTS; ++i) {
        const LayoutSlot& s = g_layout.slots[i];
        const int v[5] = {s.shown, s.x, s.y, s.width, s.height};
        win_pref_list_write(v, 5, SLOT_KEYS[i]);
    }
}

// An index outside the table returns a plain WinFont. Fields not set here, such as italic and
// underline, keep the struct's own initial values.
WinFont win_font_default(int which) {
    WinFont f;
    if (which < 0 || which >= WINDOW_FONTS) return f;
    const FontDefault& d = FONT_DEFAULTS[which];
    copy_face(f.face, d.face);
    f.height = d.height;
    f.width = d.width;
    f.weight = d.weight;
    f.charset = d.charset;
    f.out_precision = d.out_precision;
    f.clip_precision = d.clip_precision;
    f.quality = d.quality;
    f.pitch_family = d.pitch_family;
    return f;
}

DoeditFont win_doedit_font_default() {
    DoeditFont f;
    f.mask = DOEDIT_MASK_SIZE_FACE_BOLD;
    f.height_twips = 195;
    f.pitch_family = 49;
    copy_face(f.face, "Courier New");
    f.size = 10;
    f.tabs = 6;
    return f;
}

void win_font_save(const char* section, const WinFont& f) {
    // Without this mark win_font_load would ignore all the keys that follow.
    win_pref_write(section, "Exists", "Exists");
    win_pref_write(section, "Facename", f.face);
    write_number(section, "Pitchandfamily", f.pitch_family);
    write_number(section, "Quality", f.quality);
    write_number(section, "Clipprecision", f.clip_precision);
    write_number(section, "Outprecision", f.out_precision);
    write_number(section, "Charset", f.charset);
    write_number(section, "Strikeout", f.strikeout);
    write_number(section, "Underline", f.underline);
    write_number(section, "Italic", f.italic);
    write_number(section, "Weight", f.weight);
    write_number(section, "Orientation", f.orientation);
    write_number(section, "Escapement", f.escapement);
    write_number(section, "Width", f.width);
    write_number(section, "Height", f.height);
}

// Returns 1 and leaves *f untouched when the section is not marked, so the caller can put in the
// window's own default; returns 0 once the record is filled.
int win_font_load(const char* section, WinFont* f) {
    if (!section_exists(section)) return 1;
    // These fallbacks serve a marked section with some keys absent and are the same for every
    // window. A Command section without a face reads as "Terminal", not as the "System" of its
    // default record.
    copy_face(f->face, read_text(section, "Facename", "Terminal").c_str());
    f->pitch_family = static_cast<uint8_t>(read_number(section, "Pitchandfamily", 53));
    f->quality = static_cast<uint8_t>(read_number(section, "Quality", 0));
    f->clip_precision = static_cast<uint8_t>(read_number(section, "Clipprecision", 0));
    f->out_precision = static_cast<uint8_t>(read_number(section, "Outprecision", 0));
    f->charset = static_cast<uint8_t>(read_number(section, "Charset", 1));
    f->strikeout = static_cast<uint8_t>(read_number(section, "Strikeout", 0));
    f->underline = static_cast<uint8_t>(read_number(section, "Underline", 0));
    f->italic = static_cast<uint8_t>(read_number(section, "Italic", 0));
    f->weight = static_cast<int32_t>(read_number(section, "Weight", 300));
    f->orientation = static_cast<int32_t>(read_number(section, "Orientation", 0));
    f->escapement = static_cast<int32_t>(read_number(section, "Escapement", 0));
    f->width = static_cast<int32_t>(read_number(section, "Width", 10));
    f->height = static_cast<int32_t>(read_number(section, "Height", -12));
    return 0;
}

void win_doedit_font_save(const char* section, const DoeditFont& f) {
    win_pref_write(section, "Exists", "Exists");
    write_number(section, "dwMask", f.mask);
    write_number(section, "dwEffects", f.effects);
    write_number(section, "yHeight", f.height_twips);
    write_number(section, "yOffset", f.offset);
    write_number(section, "TextColor", f.colour);
    write_number(section, "Charset", f.charset);
    write_number(section, "Pitchandfamily", f.pitch_family);
    win_pref_write(section, "Facename", f.face);
    write_number(section, "Size", f.size);
    write_number(section, "Ntabs", f.tabs);
}

// Follows the same convention as win_font_load: 1 with *f untouched for an unmarked section, else
// 0. The fallbacks match win_doedit_font_default except the mask, which falls back to 0.
int win_doedit_font_load(const char* section, DoeditFont* f) {
    if (!section_exists(section)) return 1;
    f->mask = static_cast<uint32_t>(read_unsigned(section, "dwMask", 0));
    f->effects = static_cast<uint32_t>(read_unsigned(section, "dwEffects", 0));
    f->height_twips = static_cast<int32_t>(read_number(section, "yHeight", 195));
    f->offset = static_cast<int32_t>(read_number(section, "yOffset", 0));
    f->colour = static_cast<uint32_t>(read_unsigned(section, "TextColor", 0));
    f->charset = static_cast<uint8_t>(read_number(section, "Charset", 0));
    f->pitch_family = static_cast<uint8_t>(read_number(section, "Pitchandfamily", 49));
    copy_face(f->face, read_text(section, "Facename", "Courier New").c_str());
    f->size = static_cast<int32_t>(read_number(section, "Size", 10));
    f->tabs = static_cast<int32_t>(read_number(section, "Ntabs", 6));
    return 0;
}

// Each window falls back on its own, so one absent section does not reset the other fonts.
void win_fonts_load_all() {
    for (int i = 0; i < WINDOW_FONTS; ++i) {
        if (win_font_load(FONT_SECTIONS[i], &g_window_fonts[i]) != 0)
            g_window_fonts[i] = win_font_default(i);
        // The graph font is the graph preferences' own record, which the
        // Graph window's "&Fonts" changes.
        if (i == FONT_GRAPH && gph_font_load(&g_gph_prefs.font, GPH_PREFS_SECTION) != 0)
            g_gph_prefs.font = GphFontDesc{};
        // Called once the record is final, and for the graph after g_gph_prefs.font as well, so a
        // listener that reads either sees the new font.
        font_changed(i);
    }
    if (win_doedit_font_load("DoEdwind", &g_doedit_font) != 0) g_doedit_font = win_doedit_font_default();
}

// Resets the fonts in memory only; the stored sections stay until win_fonts_save_all runs.
void win_fonts_default_all() {
    for (int i = 0; i < WINDOW_FONTS; ++i) {
        g_window_fonts[i] = win_font_default(i);
        if (i == FONT_GRAPH) g_gph_prefs.font = GphFontDesc{};
        font_changed(i);
    }
    g_doedit_font = win_doedit_font_default();
}

void win_fonts_save_all() {
    // Reswind, Varwind, Revwind, Editwind, DoEdwind, GphDot, Lookwind,
    // Command, Logwind.
    const int order[] = {FONT_RESULTS, FONT_VARIABLES, FONT_REVIEW, FONT_EDITOR};
    for (int which : order) win_font_save(FONT_SECTIONS[which], g_window_fonts[which]);
    win_doedit_font_save("DoEdwind", g_doedit_font);
    // The graph font is saved from the graph preferences, not from g_window_fonts, so a change
    // made only to the entry at FONT_GRAPH is not written here.
    gph_font_save(g_gph_prefs.font, GPH_PREFS_SECTION);
    win_font_save(FONT_SECTIONS[FONT_VIEWER], g_window_fonts[FONT_VIEWER]);
    win_font_save(FONT_SECTIONS[FONT_COMMAND], g_window_fonts[FONT_COMMAND]);
    win_font_save(FONT_SECTIONS[FONT_LOG], g_window_fonts[FONT_LOG]);
}
