// The program's identification lines and memory figures, as the about box and the about command show them.
#pragma once
#include <string>

// The three identification lines.
const char* about_line(int i);
constexpr int ABOUT_LINES = 3;
// The memory amount in whole KB as "%u KB", or false when the system
// gives no figures.
bool about_memory_kb(unsigned long long* total_kb, unsigned long long* available_kb);
