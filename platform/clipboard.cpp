// The clipboard's text, held in memory.
#include "platform/clipboard.h"

namespace {
std::string g_clip_text;
}

void plat_clip_set_text(const std::string& text) { g_clip_text = text; }

bool plat_clip_has_text() { return !g_clip_text.empty(); }

const std::string& plat_clip_text() { return g_clip_text; }
