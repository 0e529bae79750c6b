// The do-file editor's rich-text files: a bounded reader of plain text in one font, and the writer of the control words the editor uses.
#pragma once
#include <string>
#include <string_view>

// The text of an RTF file: paragraphs and line breaks become "\n", tabs
// TAB, escaped and Unicode characters their characters; formatting is
// dropped and destination groups ("\*", font and colour tables, pictures,
// ...) are skipped. False when the bytes are not an RTF document or nest
// deeper than the reader allows.
bool doed_rtf_read(std::string_view bytes, std::u16string* text);
// The text as an RTF document in the face at the size in points, each
// line end written as "\par" and CR LF.
std::string doed_rtf_write(std::u16string_view text, std::string_view face, int points);
