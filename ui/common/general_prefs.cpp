// The General Preferences: the Results colours, the editor switches and the
// proxy fields, with the three pages of the sheet that changes them.
#include "ui/common/general_prefs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/prefs.h"
#include "net/proxy.h"
#include "ui/common/doedit_prefs.h"
#include "ui/common/prompt.h"
#include "engine/front_end.h"

// Keeps the Results colours, the editor switches and the proxy page in global settings, and moves
// the colours and switches to and from the stored preferences. The sheet's pages work on live
// settings: opening a page copies the current values, changes may reach the globals before the
// sheet is agreed to, and cancelling writes the copy back. A page must therefore be opened before
// it is cancelled. Colours are held twice, as bytes and as screen values, and win_rescolor_set
// keeps the two in step.
WinEditorPrefs g_editor_prefs;
ResultsColours g_rescolor;

namespace {

// Yellow results, green text, cyan input, red errors and white prompts and
// links on black.
constexpr unsigned char RESCOLOR_DEFAULTS[RESCOLOR_COUNT][3] = {
    {0, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {255, 0, 0}, {255, 255, 255},
};
// The defaults as the lists were once written, aligned with blanks that
// reading skips.
constexpr const char* RESCOLOR_KEYS[3] = {"Red", "Green", "Blue"};
// Each list holds one colour part for all six entries, so a column makes a colour: the second
// numbers 255, 255 and 0 are entry 1, yellow.
constexpr const char* RESCOLOR_LIST_DEFAULTS[3] = {
    "  0,255,  0,  0,255,255", "  0,255,255,255,  0,255", "  0,  0,  0,255,  0,255"};
// Lists of numbers are read into 80 characters.
constexpr int PREF_LIST_BUF = 80;

// The colour dialog's custom colours, kept for the whole run (not stored).
constexpr int CUSTOM_COLOURS = 16;
std::vector<unsigned> g_custom_colours(CUSTOM_COLOURS, 0xffffff);

// A switch is on only for exactly "yes"; a key that is absent reads as the default "yes", and
// other text turns it off.
bool read_switch(const char* key) {
    char text[10];
    win_pref_read("Editor", key, "yes", text, sizeof text);
    return std::strcmp(text, "yes") == 0;
}

// Takes digits only, so signs and blanks fail, and leaves *port untouched on failure. Five digits
// at most keep v below 100000, so it cannot overflow before the range test.
bool valid_port(const std::string& text, int* port) {
    constexpr long PORT_MAX = 65535;
    if (text.empty() || text.size() > 5) return false;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < 1 || v > PORT_MAX) return false;
    *port = static_cast<int>(v);
    return true;
}

}  // namespace

void win_general_prefs_load() {
    g_editor_prefs.preserve = read_switch("Preserve");
    g_editor_prefs.labels = read_switch("Labels");
    g_editor_prefs.vnames = read_switch("Vnames");
    doed_prefs_load();
    char gap[10];
    win_pref_read("Results", "space", nullptr, gap, sizeof gap);
    // Starts from the gap in force, which stays unless a number is read.
    int pixels = win_results_linegap();
    if (win_pref_numbers(gap, &pixels, 1) == 1) win_results_set_linegap(pixels);
}

void win_general_prefs_save() {
    win_pref_write("Editor", "Preserve", g_editor_prefs.preserve ? "yes" : "no");
    win_pref_write("Editor", "Labels", g_editor_prefs.labels ? "yes" : "no");
    win_pref_write("Editor", "Vnames", g_editor_prefs.vnames ? "yes" : "no");
    doed_prefs_save();
    win_pref_write("Results", "space", std::to_string(win_results_linegap()).c_str());
}

// Expects parts from 0 to 255, as nothing is masked here. Yellow (255, 255, 0) gives 0x00ffff.
unsigned rescolor_value(int red, int green, int blue) {
    return static_cast<unsigned>(red) | static_cast<unsigned>(green) << 8 | static_cast<unsigned>(blue) << 16;
}

// Clamps each part to 0 to 255 and updates the bytes and the screen value together. An index
// outside the table is ignored.
void win_rescolor_set(int index, int red, int green, int blue) {
    if (index < 0 || index >= RESCOLOR_COUNT) return;
    const int parts[3] = {red, green, blue};
    for (int k = 0; k < 3; ++k) {
        int v = parts[k] < 0 ? 0 : parts[k] > 255 ? 255 : parts[k];
        g_rescolor.rgb[index][k] = static_cast<unsigned char>(v);
    }
    g_rescolor.table[index] = rescolor_value(g_rescolor.rgb[index][0], g_rescolor.rgb[index][1],
                                             g_rescolor.rgb[index][2]);
}

// Rebuilds the screen values after code has written the bytes directly, as the defaults and the
// loader do.
void win_rescolor_table() {
    for (int i = 0; i < RESCOLOR_COUNT; ++i)
        win_rescolor_set(i, g_rescolor.rgb[i][0], g_rescolor.rgb[i][1], g_rescolor.rgb[i][2]);
}

void win_rescolor_defaults() {
    std::memcpy(g_rescolor.rgb, RESCOLOR_DEFAULTS, sizeof g_rescolor.rgb);
    win_rescolor_table();
}

bool win_rescolor_choose(int index) {
    if (index < 0 || index >= RESCOLOR_COUNT) return false;
    const unsigned char* rgb = g_rescolor.rgb[index];
    PromptRequest r;
    r.kind = PromptKind::COLOUR;
    // The dialog's colour has red in the high byte, the reverse of the screen values: yellow is
    // 0xffff00 here but 0x00ffff in the table. Passing a table value would swap red and blue.
    r.colour = static_cast<unsigned>(rgb[0]) << 16 | static_cast<unsigned>(rgb[1]) << 8 | rgb[2];
    r.custom_colours = g_custom_colours;
    PromptAnswer a = ui_ask(r);
    // Taken before the answer is tested, so custom colours survive a cancelled dialog too. A list
    // of another size is ignored.
    if (a.custom_colours.size() == CUSTOM_COLOURS) g_custom_colours = a.custom_colours;
    if (!a.accepted()) return false;
    win_rescolor_set(index, static_cast<int>(a.colour >> 16 & 0xff), static_cast<int>(a.colour >> 8 & 0xff),
                     static_cast<int>(a.colour & 0xff));
    return true;
}

// Stops at the first thing that is not a number or a comma: "5, 7,x" reads 5 and 7 and returns 2,
// while "3 4" returns 1.
int win_pref_numbers(const char* text, int* values, int count) {
    int n = 0;
    const char* p = text;
    while (*p && n < count) {
        while (*p == ' ') ++p;
        if (!*p) break;
        char* end = nullptr;
        long v = std::strtol(p, &end, 10);
        if (end == p) break;
        values[n++] = static_cast<int>(v);
        p = end;
        while (*p == ' ') ++p;
        if (*p != ',') break;
        ++p;
    }
    return n;
}

void win_rescolor_load(const char* section) {
    // A list names its first parts only: the others keep their defaults,
    // whatever colours were held before.
    win_rescolor_defaults();
    for (int k = 0; k < 3; ++k) {
        char text[PREF_LIST_BUF];
        win_pref_read(section, RESCOLOR_KEYS[k], RESCOLOR_LIST_DEFAULTS[k], text, sizeof text);
        int parts[RESCOLOR_COUNT];
        for (int i = 0; i < RESCOLOR_COUNT; ++i) parts[i] = g_rescolor.rgb[i][k];
        // Parts not in the list keep the defaults copied above. A Red list of "10,300" sets entry
        // 0 to 10 and entry 1 to 300, clamped to 255 below, and leaves entries 2 to 5 alone.
        win_pref_numbers(text, parts, RESCOLOR_COUNT);
        for (int i = 0; i < RESCOLOR_COUNT; ++i)
            g_rescolor.rgb[i][k] = static_cast<unsigned char>(parts[i] < 0 ? 0 : parts[i] > 255 ? 255 : parts[i]);
    }
    win_rescolor_table();
}

// Writes one list per colour part, in the shape win_rescolor_load reads. Six numbers of up to
// three digits with five commas take 23 characters at most, well inside the reading buffer.
void win_rescolor_save(const char* section) {
    for (int k = 0; k < 3; ++k) {
        std::string list;
        for (int i = 0; i < RESCOLOR_COUNT; ++i) {
            if (i) list += ',';
            list += std::to_string(g_rescolor.rgb[i][k]);
        }
        win_pref_write(section, RESCOLOR_KEYS[k], list.c_str());
    }
}

void rescolor_page_open(RescolorPage* page) { page->saved = g_rescolor; }

void rescolor_page_cancel(const RescolorPage* page) {
    g_rescolor = page->saved;
    win_rescolor_table();
}

void editor_page_open(EditorPage* page) { page->saved = g_editor_prefs; }

void editor_page_cancel(const EditorPage* page) { g_editor_prefs = page->saved; }

// Fills the controls and the remembered copy from the same settings, so that an untouched page
// cancels to what was there.
void network_page_open(NetworkPage* page) {
    page->saved_proxy = page->use_proxy = g_proxy.use_proxy != 0;
    page->saved_auth = page->use_auth = g_proxy.use_auth != 0;
    page->saved_host = page->host = g_proxy.host;
    page->saved_user = page->user = g_proxy.user;
    page->saved_password = page->password = g_proxy.password;
    page->saved_port = g_proxy.port;
    page->port = std::to_string(g_proxy.port);
}

// Takes effect at once in g_proxy, without waiting for network_page_apply. Unchecking the proxy
// also clears authorisation, but checking it does not bring authorisation back.
void network_page_click_proxy(NetworkPage* page, bool checked) {
    page->use_proxy = checked;
    if (!checked) page->use_auth = false;
    g_proxy.use_proxy = page->use_proxy;
    g_proxy.use_auth = page->use_auth;
}

void network_page_click_auth(NetworkPage* page, bool checked) {
    page->use_auth = checked;
    if (checked) page->use_proxy = true;
    g_proxy.use_proxy = page->use_proxy;
    g_proxy.use_auth = page->use_auth;
}

// Hands on only the text fields, since the clicks have already set both flags. Clearing a field
// therefore does not erase its setting.
void network_page_apply(const NetworkPage* page) {
    if (!page->user.empty()) net_set_proxy_user(page->user.c_str());
    if (!page->password.empty()) net_set_proxy_password(page->password.c_str());
    if (!page->host.empty()) net_set_proxy_host(page->host.c_str());
    int port = 0;
    if (valid_port(page->port, &port)) net_set_proxy_port(port);
}

// Restores the flags as well as the fields, because clicks change them live. Empty saved texts are
// handed back too, unlike in network_page_apply.
void network_page_cancel(const NetworkPage* page) {
    g_proxy.use_proxy = page->saved_proxy;
    g_proxy.use_auth = page->saved_auth;
    net_set_proxy_host(page->saved_host.c_str());
    net_set_proxy_user(page->saved_user.c_str());
    net_set_proxy_password(page->saved_password.c_str());
    net_set_proxy_port(page->saved_port);
}
