// The clipboard's text, held in memory.
#pragma once
#include <string>

// Puts a text on the clipboard (an empty text leaves it without text).
void plat_clip_set_text(const std::string& text);
// Whether the clipboard holds text, and the text.
bool plat_clip_has_text();
const std::string& plat_clip_text();
