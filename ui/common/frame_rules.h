// What the frame decides on its own: closing, opening while minimised in batch mode, the words of the command line.
#pragma once
#include <string>
#include <vector>

#include "ui/common/prompt.h"

// What the frame needs of the windows that later come into it; each is null
// while that window does not exist in the program.
struct FrameHooks {
    // Asks the do-file editor to close; true when it is gone (or never was).
    bool (*doedit_close)() = nullptr;
    // Closes the Viewer when it exists.
    void (*viewer_close)() = nullptr;
    // Puts a text into the Command window and submits it; null: the text
    // and a carriage return are typed into the ring.
    void (*cmdwin_submit)(const char* text) = nullptr;
};
extern FrameHooks g_frame_hooks;

// The user asked to close the frame. Refuses while the data editor or a
// user dialog owns input or the do-file editor stays open; asks about
// unsaved data, else about leaving while a command runs; then asks the
// interpreter to stop and types "exit, clear". True when the exit was
// requested.
bool frame_close_request();
// The exit itself, once agreed.
void frame_exit_request();

// The user opened the minimised frame: whether it may open. In batch mode
// it never does: the end of the job is acknowledged, or the user is asked
// whether to stop the job (Cancel breaks).
bool frame_query_open();
// Whether the minimised frame may open at all: once the interpreter has
// started, and outside batch mode.
bool frame_may_open();

// The command line split as the frame hands it on: the first 127
// characters, words separated by runs of blanks.
std::vector<std::string> frame_split_command_line(const std::string& line);
constexpr int FRAME_CMDLINE_MAX = 127;

// The message box of the engine: up to four lines joined by line ends
// (none after the first empty one), caption "Orvex". Kinds 0 and 4 stop
// (1), 1 and 2 inform (0 on OK), 3 and 5 ask OK/Cancel (0 for OK, else 1);
// any other kind shows nothing and gives 2. The box is the active window's
// unless an owner is named.
int frame_message_box(int kind, const char* l1, const char* l2, const char* l3, const char* l4,
                      PromptOwner owner = PromptOwner::ACTIVE_WINDOW);
