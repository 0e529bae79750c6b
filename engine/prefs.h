// The preference file: texts kept between sessions, one per section and key.
#pragma once
#include <string>
#include <utility>
#include <vector>

// The file that holds the preferences: $HOME/.config/orvex/registry.
std::string pref_file_path();
// The default text of a preference of the general, network or graph groups
// (the graph keys alike in "GphDot" and the schemes "GPrefs1" to "GPrefs8");
// null for any other.
const char* pref_default(const char* section, const char* key);
// Copies the stored text of the preference into the buffer (size bytes,
// always terminated, cut to fit); the default when there is none or the
// file cannot be read. A null default is the preference's own default from
// pref_default (empty when it has none).
void win_pref_read(const char* section, const char* key, const char* def, char* buffer, int size);
// Stores the text as the preference's value. The whole file is written to a
// temporary file (mode 0600) beside it and renamed over it, so a failed
// write leaves the old file whole. 0, or -1 when the text was not stored.
int win_pref_write(const char* section, const char* key, const char* text);
// Stores several values of one section (key and text each) with one write
// of the file, as win_pref_write stores one. 0, or -1 when none was stored.
int win_pref_write_all(const char* section, const std::vector<std::pair<std::string, std::string>>& values);
