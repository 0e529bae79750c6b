// The one message box of every subsystem, asked through the prompter.
#include "ui/common/message_box.h"

#include "ui/common/prompt.h"
#include "ui/window.h"

// Joins up to four lines into one text and turns a box kind into the icon, buttons and number that
// ui_message needs and gives back. A null first line counts as empty, while a null or empty later
// line ends the text, so l4 is dropped when l3 is empty.
std::string win_message_text(const char* l1, const char* l2, const char* l3, const char* l4) {
    std::string text = l1 ? l1 : "";
    for (const char* line : {l2, l3, l4}) {
        if (!line || !*line) break;
        text += "\r\n";
        text += line;
    }
    return text;
}

int win_box(int kind, const char* l1, const char* l2, const char* l3, const char* l4) {
    const std::string text = win_message_text(l1, l2, l3, l4);
    switch (kind) {
    case WIN_BOX_STOP:
    case WIN_BOX_ABORT:
        ui_message("Orvex", text, PromptIcon::STOP, PromptButtons::OK, PromptResult::OK);
        return 1;
    case WIN_BOX_INFO:
    case 2:
        return ui_message("Orvex", text, PromptIcon::INFORMATION, PromptButtons::OK, PromptResult::OK) ==
                       PromptResult::OK
                   ? 0
                   : 1;
    case WIN_BOX_QUESTION:
    case 5:
        // With no prompter in place the default button comes back, so the question is then
        // answered 0, as if OK were chosen.
        return ui_message("Orvex", text, PromptIcon::QUESTION, PromptButtons::OK_CANCEL, PromptResult::OK) ==
                       PromptResult::OK
                   ? 0
                   : 1;
    default:
        return 2;
    }
}
