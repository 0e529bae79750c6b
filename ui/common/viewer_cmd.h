// The ways into the Viewer from outside a page: the whelp command, the Help menu's entries and the Search and Command dialogs.
#pragma once

// Help menu entries by command id: 120 Contents, 121 Search..., 122 Orvex
// Command..., 123 What's New?, 124 Official Updates, 125 user-written
// programs, 132 News; 126 to 128 open the maker's web pages. True when the
// id is one of them.
bool hlp_menu_command(int id);
// The advice entry: the page on how to use help.
void hlp_menu_advice();
// The Viewer's Search button and menu entry: the Keyword Search dialog.
void hlp_search_dialog();
// The Orvex Command dialog: any topic or link text.
void hlp_command_dialog();
// Opens or raises the Viewer (when the program has one).
void hlp_open_viewer(bool create);
