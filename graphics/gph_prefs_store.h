// The graph preferences in the preference file: the current ones in
// "GphDot", the eight named schemes in "GPrefs1" to "GPrefs8", each with
// its graph font.
#pragma once
#include "graphics/gph_prefs.h"

constexpr const char* GPH_PREFS_SECTION = "GphDot";
constexpr int GPH_SCHEMES = 8;
// A scheme's name keeps at most this many characters.
constexpr int GPH_SCHEME_NAME_MAX = 8;
// Menu ids: load 50 (the defaults) and 51 to 58, save 61 to 68.
constexpr int GPH_SCHEME_LOAD_ID = 50, GPH_SCHEME_SAVE_ID = 60;
constexpr const char* GPH_SCHEME_EMPTY = "<Empty>";

// Entry 0 "Default", entries 1 to 8 the schemes' names ("<Empty>" when not
// in use).
extern char g_gph_scheme_names[GPH_SCHEMES + 1][GPH_SCHEME_NAME_MAX + 1];

// Reads a section's graph keys into the preferences, each missing or
// unreadable value taking its default. Metafile resolutions and sizes
// outside 1 to 32767 take their default too.
void gph_prefs_load(GraphPrefs* p, const char* section);
// Writes the preferences' graph keys into a section.
void gph_prefs_save(const GraphPrefs& p, const char* section);
// The graph font of a section: loading returns 1 and leaves the font alone
// when the section holds none (its "Exists" key says otherwise).
void gph_font_save(const GphFontDesc& font, const char* section);
int gph_font_load(GphFontDesc* font, const char* section);

// The scheme names, read at start-up.
void gph_scheme_names_load();
// Loads the defaults (50) or scheme id - 50 (51 to 58) into the current
// preferences with its graph font; 0, or 1 for another id.
int gph_scheme_load(int id);
// Saves the current preferences and graph font as scheme id - 60 (61 to
// 68) under the name (cut to 8 characters); 0, 1 for another id, 2 when
// the preference file could not be written.
int gph_scheme_save(int id, const char* name);
