// The ids of the frame's commands: built-in menu items, toolbar buttons and accelerator keys.
#pragma once

// Ids below 200; user menu items take 200 and up (MENU_USER_ID_BASE).
enum MenuCommandId : int {
    MENU_CMD_EXIT = 1,
    MENU_CMD_DO = 2,
    MENU_CMD_ABOUT = 4,
    MENU_CMD_COPY = 6,
    MENU_CMD_PASTE = 7,
    MENU_CMD_PRINT_GRAPH = 8,
    MENU_CMD_PRINT_LOG = 9,
    MENU_CMD_PRINT = 10,              // the toolbar's Print: the graph or the log
    MENU_CMD_RESULTS = 11,
    MENU_CMD_GRAPH = 12,
    MENU_CMD_LOG = 13,
    MENU_CMD_COMMAND = 14,
    MENU_CMD_REVIEW = 15,
    MENU_CMD_VARIABLES = 16,
    MENU_CMD_SAVE_WINDOWING = 17,
    MENU_CMD_LOAD_WINDOWING = 18,
    MENU_CMD_DEFAULT_WINDOWING = 19,
    MENU_CMD_OPEN = 20,
    MENU_CMD_SAVE_AS = 21,
    MENU_CMD_VIEWER = 23,
    MENU_CMD_GRAPH_PREFS = 40,
    MENU_CMD_SAVE = 46,
    MENU_CMD_SAVE_GRAPH = 47,
    MENU_CMD_HELP_SEARCH = 48,
    MENU_CMD_GRAPH_COPY_OPTIONS = 49,
    MENU_CMD_SCHEME_LOAD = 50,        // 50 the defaults, 51 to 58 schemes 1 to 8
    MENU_CMD_HELP_ADVICE = 59,
    MENU_CMD_SCHEME_SAVE = 60,        // 61 to 68 save schemes 1 to 8
    MENU_CMD_GENERAL_PREFS = 72,
    MENU_CMD_LOG_BUTTON = 79,         // open a log, or close, suspend or resume it
    MENU_CMD_LOG_FRONT = 80,
    MENU_CMD_DIALOG_FRONT = 81,
    MENU_CMD_RESULTS_FRONT = 82,
    MENU_CMD_GRAPH_FRONT = 83,
    MENU_CMD_DOEDIT = 85,
    MENU_CMD_DATA_EDITOR = 86,
    MENU_CMD_DATA_BROWSER = 87,
    MENU_CMD_CLEAR_MORE = 88,
    MENU_CMD_BREAK = 89,
    MENU_CMD_HELP_CONTENTS = 120,
    MENU_CMD_HELP_SEARCH_DIALOG = 121,
    MENU_CMD_HELP_COMMAND = 122,
    MENU_CMD_HELP_WHATS_NEW = 123,
    MENU_CMD_HELP_UPDATES = 124,
    MENU_CMD_HELP_USER_PROGRAMS = 125,
    MENU_CMD_WEB_MAIN = 126,
    MENU_CMD_WEB_SUPPORT = 127,
    MENU_CMD_WEB_FAQ = 128,
    MENU_CMD_FILENAME = 130,
    MENU_CMD_COPY_TABLE = 131,
    MENU_CMD_HELP_NEWS = 132,
    MENU_CMD_TABLE_COPY_OPTIONS = 133,
};

// The schemes the Load and Save Graph Preferences items name.
constexpr int MENU_SCHEMES = 8;
