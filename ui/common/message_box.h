// The one message box of every subsystem, asked through the prompter.
#pragma once
#include <string>

// The box's text: line 1, then each further line after "\r\n" until the
// first empty one.
std::string win_message_text(const char* l1, const char* l2, const char* l3, const char* l4);
// Shows the box of a kind (ui/window.h) with caption "Orvex" and answers
// as win_message_box does: stop and abort 1; information 0 for OK, else 1;
// question 0 for OK, 1 for Cancel; any other kind shows nothing and gives 2.
int win_box(int kind, const char* l1, const char* l2 = nullptr, const char* l3 = nullptr,
            const char* l4 = nullptr);
