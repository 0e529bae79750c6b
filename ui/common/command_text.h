// The text rules of the Command window: what a paste inserts and how much of a line is handed over.
#pragma once
#include <string>
#include <string_view>

// The longest command the Command window hands over or recalls, in bytes;
// the reader's command line holds one more for its terminator.
constexpr size_t CMDWIN_TEXT_MAX = 18647;

// What a paste inserts: the first line of the text, with the line ends
// before it skipped, up to the next CR, LF or NUL. One command at a time,
// so a pasted block never runs line after line.
std::string cmdwin_first_line(std::string_view text);

// The text cut to at most max bytes, never inside a UTF-8 character.
std::string cmdwin_clip(std::string_view text, size_t max = CMDWIN_TEXT_MAX);

// What Enter hands over: the edit's text as one line, each CR or LF a
// blank (a carriage return in the text would end the command early and
// run the rest as a second one), cut to the limit.
std::string cmdwin_line(std::string_view text);
