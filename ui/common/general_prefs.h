// The General Preferences: the Results colours, the editor switches and the
// proxy fields, with the three pages of the sheet that changes them.
#pragma once
#include <string>

// The data editor's switches of section Editor.
struct WinEditorPrefs {
    bool preserve = true;   // preserve the data before editing
    bool labels = true;     // copy value labels instead of numbers
    bool vnames = true;     // include variable names on copy
};
extern WinEditorPrefs g_editor_prefs;
// The general preferences: these switches, the do-file editor's of section
// DoEditor and the Results window's line gap ("Results" "space").
void win_general_prefs_load();
void win_general_prefs_save();

// The Results colours: entry 0 the background, 1 to 5 the output styles 0
// to 4; with each its screen value (red in the low byte, then green, blue).
constexpr int RESCOLOR_COUNT = 6;
struct ResultsColours {
    unsigned char rgb[RESCOLOR_COUNT][3] = {};
    unsigned table[RESCOLOR_COUNT] = {};
};
extern ResultsColours g_rescolor;
void win_rescolor_defaults();
void win_rescolor_load(const char* section);
void win_rescolor_save(const char* section);
void win_rescolor_set(int index, int red, int green, int blue);
void win_rescolor_table();
// A screen value from its parts and back.
unsigned rescolor_value(int red, int green, int blue);

// The colour dialog, started at the entry's colour with the 16 custom
// colours kept for the run; on OK the entry takes the colour chosen.
// Returns whether a colour was chosen.
bool win_rescolor_choose(int index);

// Reads up to count comma-separated whole numbers into values, blanks
// skipped; values not present keep what they held. Returns how many were read.
int win_pref_numbers(const char* text, int* values, int count);

// The pages of the sheet. Each remembers what it found when it opened and
// puts it back when the sheet is cancelled.
struct RescolorPage {
    ResultsColours saved;
};
void rescolor_page_open(RescolorPage* page);
void rescolor_page_cancel(const RescolorPage* page);

struct EditorPage {
    WinEditorPrefs saved;
};
void editor_page_open(EditorPage* page);
void editor_page_cancel(const EditorPage* page);

// The NETWORK page's controls and what it remembered.
struct NetworkPage {
    bool use_proxy = false;
    bool use_auth = false;
    std::string host, port, user, password;
    // The settings when the page opened.
    bool saved_proxy = false, saved_auth = false;
    std::string saved_host, saved_user, saved_password;
    int saved_port = 80;
};
void network_page_open(NetworkPage* page);
// A click on "Use HTTP Proxy" or on "Use HTTP Proxy Authorization": the
// other box follows (authorisation needs the proxy) and both flags follow
// the boxes.
void network_page_click_proxy(NetworkPage* page, bool checked);
void network_page_click_auth(NetworkPage* page, bool checked);
// Hands the fields to the proxy settings. An empty field leaves its setting
// as it was; the port is handed on only when it holds a valid number.
void network_page_apply(const NetworkPage* page);
void network_page_cancel(const NetworkPage* page);
