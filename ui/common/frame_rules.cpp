// What the frame decides on its own: closing, opening while minimised in batch mode, the words of the command line.
#include "ui/common/frame_rules.h"


#include "data/dataset.h"
#include "engine/interp_state.h"
#include "engine/output.h"
#include "engine/run_facts.h"
#include "ui/common/prompt.h"
#include "ui/common/pump.h"
#include "ui/common/type_ahead_ring.h"

// Decides what happens when the user closes or opens the frame, and shows the engine's message
// boxes. A close request passes through refusals, then at most one question, and ends in
// frame_exit_request, which does not quit but hands the interpreter an exit command to run.
// Opening is judged by frame_may_open, with a box in batch mode. Calls to other windows go through
// these hooks, each tested for null before use.
FrameHooks g_frame_hooks;

namespace {

constexpr const char* CAPTION = "Orvex";

void stop_box(const char* text) {
    ui_message(CAPTION, text, PromptIcon::STOP, PromptButtons::OK, PromptResult::OK);
}

// Only YES counts as consent; any other answer leaves the frame open.
bool ask_yes_no(const char* text) {
    return ui_message("Close Orvex", text, PromptIcon::QUESTION, PromptButtons::YES_NO,
                      PromptResult::NO) == PromptResult::YES;
}

}  // namespace

bool frame_close_request() {
    if (g_input_owner == INPUT_EDITOR) {
        stop_box("You must exit the data editor first.");
        return false;
    }
    if (g_input_owner == INPUT_DIALOG) {
        stop_box("You must exit the dialog box first.");
        return false;
    }
    // Comes before the questions, so a do-file editor that stays open ends the request without
    // asking about data. A null hook counts as closed.
    if (g_frame_hooks.doedit_close && !g_frame_hooks.doedit_close()) return false;
    // At most one question appears: changed data takes precedence, and with unchanged data and a
    // waiting reader the exit goes ahead unasked.
    if (g_ds.changed) {
        if (!ask_yes_no("Data have changed without being saved.\nDo you really want to exit?")) return false;
    } else if (!g_ring.reader_waiting) {
        if (!ask_yes_no("Exit Orvex...\nAre you sure?")) return false;
    }
    frame_exit_request();
    return true;
}

void frame_exit_request() {
    if (g_frame_hooks.viewer_close) g_frame_hooks.viewer_close();
    out_flush();
    g_interp.break_flag = 1;
    // Must precede the submission below, or the exit command would itself be emptied from the ring
    // when it is typed there.
    win_ring_empty();
    if (g_frame_hooks.cmdwin_submit) {
        g_frame_hooks.cmdwin_submit("exit, clear");
    } else {
        win_type_string("exit, clear\r");
    }
}

bool frame_may_open() { return g_engine_started && !g_batch; }

bool frame_query_open() {
    if (!g_engine_started) return false;
    if (frame_may_open()) {
        g_frame_opened = true;
        return true;
    }
    const char* job = g_batch_do_name;
    // The flag picks the box: false gives the completion notice and sets it, true asks about
    // stopping. Either way the frame stays minimised.
    if (!g_frame_opened) {
        // The job has ended and its alert waits for the user.
        std::string text = std::string(job) + " has completed.\r\nOutput has been saved in the file\r\n" + g_batch_log_name;
        ui_message(CAPTION, text, PromptIcon::INFORMATION, PromptButtons::OK, PromptResult::OK);
        g_frame_opened = true;
    } else {
        std::string text = std::string("Do you want to stop ") + job + "?\r\nOK to finish batch job, Cancel to stop";
        if (ui_message(CAPTION, text, PromptIcon::QUESTION, PromptButtons::OK_CANCEL,
                       PromptResult::OK) != PromptResult::OK) {
            g_interp.break_flag = 1;
        }
    }
    return false;
}

// Only the blank separates words; tabs and quotes are ordinary characters. The cut at 127 comes
// first, so it can shorten the last word.
std::vector<std::string> frame_split_command_line(const std::string& line) {
    const std::string head = line.substr(0, FRAME_CMDLINE_MAX);
    std::vector<std::string> words;
    size_t i = 0;
    while (i < head.size()) {
        while (i < head.size() && head[i] == ' ') ++i;
        const size_t start = i;
        while (i < head.size() && head[i] != ' ') ++i;
        // Trailing blanks leave start equal to i, and no empty word is added.
        if (i > start) words.push_back(head.substr(start, i - start));
    }
    return words;
}

int frame_message_box(int kind, const char* l1, const char* l2, const char* l3, const char* l4, PromptOwner owner) {
    if (kind < 0 || kind > 5) return 2;
    std::string text;
    const char* lines[4] = {l1, l2, l3, l4};
    for (int i = 0; i < 4; ++i) {
        // A null line ends the text like an empty one: "a", "", "c" shows just "a".
        if (!lines[i] || !*lines[i]) break;
        if (i > 0) text += "\r\n";
        text += lines[i];
    }
    if (kind == 0 || kind == 4) {
        ui_message(CAPTION, text, PromptIcon::STOP, PromptButtons::OK, PromptResult::OK, owner);
        return 1;
    }
    if (kind == 1 || kind == 2) {
        return ui_message(CAPTION, text, PromptIcon::INFORMATION, PromptButtons::OK, PromptResult::OK, owner) ==
                       PromptResult::OK
                   ? 0
                   : 1;
    }
    return ui_message(CAPTION, text, PromptIcon::QUESTION, PromptButtons::OK_CANCEL, PromptResult::OK, owner) ==
                   PromptResult::OK
               ? 0
               : 1;
}
