// The do-file editor's Find and Replace: searches that wrap around the text and say when they are back where they began, and Replace All.
#pragma once
#include <string>

#include "ui/common/doedit_text.h"

// What the Find and Replace dialogs last asked for.
enum class DoedAction { FIND_NEXT, REPLACE, REPLACE_ALL };

// The search, set up by the first Find or Replace since the editor opened.
struct DoedSearch {
    bool set_up = false;
    std::u16string find;
    std::u16string replace;
    bool down = true;
    bool whole_word = false;
    bool match_case = false;
    DoedAction action = DoedAction::FIND_NEXT;
    // Where the search began, moved by replacements made before it.
    int origin = 0;
    // The search ran past the end (down) or the start (up).
    bool wrapped = false;
    // Set after the first wrap and after the whole text was searched.
    bool fresh_start = false;
};

// The messages a search ends with.
constexpr const char* DOED_NOT_FOUND = "Text not found.";
constexpr const char* DOED_FINISHED = "Orvex has finished searching the document";

struct DoedSearchResult {
    DoedResult edit;
    // A box to show: "Text not found.", the finished note, "%d changes
    // made.", or the text-limit box (limit set).
    std::string message;
    // The message reports changes made: a success, not a fault.
    bool changes_made = false;
    bool limit = false;
};

// A dialog opens: the search starts at the selection's start.
void doed_search_begin(DoedSearch* search, const DoedBuffer& buffer);
// Runs the search the state asks for over the buffer (the dialog's button,
// or Find Next repeating it).
DoedSearchResult doed_search_run(DoedSearch* search, const DoedBuffer& buffer);
// The first occurrence starting in [from, to) downward, or the last
// starting before from upward; -1 when none.
int doed_find(const DoedSearch& search, std::u16string_view text, int from, bool down);
