// The frame's toolbar without a toolkit: its entries and their tooltips.
#pragma once

// The 20 entries left to right: a frame command id, or 0 for a separator.
constexpr int TOOLBAR_ENTRIES = 20;
extern const int TOOLBAR_IDS[TOOLBAR_ENTRIES];
// Buttons numbered 0 to 12 in that order.
enum ToolbarButton : int {
    TOOL_OPEN = 0,
    TOOL_SAVE = 1,
    TOOL_PRINT = 2,
    TOOL_LOG = 3,
    TOOL_LOG_FRONT = 4,
    TOOL_DIALOG_FRONT = 5,
    TOOL_RESULTS_FRONT = 6,
    TOOL_GRAPH_FRONT = 7,
    TOOL_DOEDIT = 8,
    TOOL_DATA_EDITOR = 9,
    TOOL_DATA_BROWSER = 10,
    TOOL_CLEAR_MORE = 11,
    TOOL_BREAK = 12,
};
constexpr int TOOLBAR_BUTTONS = 13;
// The buttons greyed at creation.
bool toolbar_grey_at_start(int button);

// What the tooltips depend on.
struct ToolbarContext {
    bool graph_shown = false;      // the Graph window shows a graph
    bool print_target_graph = false;
    bool log_open = false;
    bool log_on = true;            // the open log is not suspended
    bool doeditor = false;         // the do-file editor exists
    bool data_editor = false;      // the data editor exists
};
// The tooltip of a button by its id; empty for an unknown id.
const char* win_toolbar_tip(int id, const ToolbarContext& ctx);
