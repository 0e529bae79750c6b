// The do-file editor's files: reading and writing text and rich-text files within the size limit, and the temporary do-files of Do and Run.
#pragma once
#include <string>
#include <string_view>

#include "ui/common/doedit_text.h"

// The kind of the editor's file.
enum { DOED_UNTITLED = 0, DOED_TEXT = 1, DOED_RTF = 2 };

// The file dialogs' filters; the fifth (index 4) is rich text.
extern const char* const DOED_FILTERS[6];
constexpr int DOED_RTF_FILTER = 4;
int doed_kind_of_filter(int filter_index);

// Bytes of a text file as the editor's text: UTF-8 decoded (other bytes
// taken as Latin-1), every line end (CR LF, LF CR, CR or LF) one "\n".
std::u16string doed_decode(std::string_view bytes);
// The text as saved: UTF-8 with CR LF line ends, and CR LF added when it
// does not end with a line end, so the last command is complete.
std::string doed_encode(std::u16string_view text);

// Reads a file of a kind for Open (insert false) or Insert File (insert
// true, beside kept bytes of text already there). Every refusal shows its
// stop box naming the file: 0 with the text, else 1 and nothing changed.
int doed_load_file(const std::string& path, int kind, bool insert, int kept_size, std::u16string* text);
// Writes the text whole in a kind, CR LF appended when the last byte is
// no line feed (a failed write leaves the old file as it was); 0, or 1
// after the stop box.
int doed_write_file(const std::string& path, int kind, std::u16string_view text, std::string_view face,
                    int points);

// Do and Run: the part of the text they run (0 the whole text or the
// selected lines, 1 from the selection to the end, 2 the selected lines).
enum { DOED_RANGE_ALL = 0, DOED_RANGE_BOTTOM = 1, DOED_RANGE_SELECTION = 2 };
struct DoedDoPlan {
    bool beep = false;        // Do Selection without a selection
    std::u16string text;      // the lines to run
    DoedResult selection;     // the selection the editor shows afterwards
};
DoedDoPlan doed_do_plan(const DoedBuffer& buffer, int range);
// Writes the lines into the instance's private temporary do-file (kind
// "D", number 0, made anew and created exclusively) and types "do" or "run"
// with its name and a carriage return. False, typing nothing, when it could
// not be written (after its stop box).
bool doed_do_type(std::u16string_view text, bool run);
// The line typed for a temporary file.
std::string doed_do_line(const std::string& path, bool run);
// Erases the temporary do-file (the editor closes).
void doed_temps_erase();
// How many temporary do-files exist now (0 or 1).
int doed_temps_count();
