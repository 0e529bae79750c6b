// The do-file editor's preferences: auto-indent and auto-save, and the size and tab width that its preferences dialog reads.
#pragma once
#include <string>
#include <string_view>

#include "ui/common/layout.h"

// Auto-indent and auto-save on Do and Run (section "DoEditor"); both off
// at start-up. The font, its size and the tab width are g_doedit_font.
struct DoedPrefs {
    bool autoindent = false;
    bool autosave = false;
};
extern DoedPrefs g_doed_prefs;
void doed_prefs_load();
void doed_prefs_save();

// A number field of the dialog read as a signed number: a field that holds
// no number reads as 0.
int doed_pref_number(std::string_view field);
// The size or tab width the dialog's field sets: below 1 the old value is
// kept (a font of 0 points, or every tab stop at 0, is no setting).
int doed_pref_value(std::string_view field, int old_value);

// What the dialog found when it opened, put back by Cancel.
struct DoedPrefsSaved {
    DoedPrefs prefs;
    int size = 10;
    int tabs = 6;
    std::string face;
};
DoedPrefsSaved doed_prefs_remember();
void doed_prefs_restore(const DoedPrefsSaved& saved);
