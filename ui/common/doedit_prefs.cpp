// The do-file editor's preferences: auto-indent and auto-save, and the size and tab width that its preferences dialog reads.
#include "ui/common/doedit_prefs.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "engine/prefs.h"

// Loads and saves the two on/off switches, reads the dialog's number fields, and takes and puts
// back a snapshot for Cancel. The switches live in g_doed_prefs, the size, tab width and face in
// g_doedit_font; the snapshot covers both. Restoring changes memory only and writes no preference.
DoedPrefs g_doed_prefs;

namespace {

bool read_switch(const char* key) {
    char text[10];
    win_pref_read("DoEditor", key, "no", text, sizeof text);
    return std::strcmp(text, "yes") == 0;
}

}  // namespace

void doed_prefs_load() {
    g_doed_prefs.autoindent = read_switch("Autoindent");
    g_doed_prefs.autosave = read_switch("Autosave");
}

void doed_prefs_save() {
    win_pref_write("DoEditor", "Autoindent", g_doed_prefs.autoindent ? "yes" : "no");
    win_pref_write("DoEditor", "Autosave", g_doed_prefs.autosave ? "yes" : "no");
}

int doed_pref_number(std::string_view field) {
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    // from_chars takes a minus but no plus sign, so the plus is dropped first.
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    int v = 0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
    (void)end;
    // Text after the digits is ignored, so "12pt" gives 12. A number too large for int gives 0,
    // for which doed_pref_value keeps the old value.
    return ec == std::errc() ? v : 0;
}

int doed_pref_value(std::string_view field, int old_value) {
    const int v = doed_pref_number(field);
    return v < 1 ? old_value : v;
}

DoedPrefsSaved doed_prefs_remember() {
    DoedPrefsSaved s;
    s.prefs = g_doed_prefs;
    s.size = g_doedit_font.size;
    s.tabs = g_doedit_font.tabs;
    s.face = g_doedit_font.face;
    return s;
}

void doed_prefs_restore(const DoedPrefsSaved& s) {
    g_doed_prefs = s.prefs;
    g_doedit_font.size = s.size;
    g_doedit_font.tabs = s.tabs;
    std::snprintf(g_doedit_font.face, sizeof g_doedit_font.face, "%s", s.face.c_str());
}
