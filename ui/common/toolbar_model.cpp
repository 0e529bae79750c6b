// The frame's toolbar without a toolkit: its entries and their tooltips.
#include "ui/common/toolbar_model.h"

#include "ui/common/menu_ids.h"

// Describes the toolbar as data: the order of its entries, which buttons begin grey, and a tooltip
// chosen from the state of the windows and the log. Entries and tooltips go by command id, while
// greying goes by button number, which counts the nonzero entries only. The order here must
// therefore match ToolbarButton: TOOL_PRINT is 2 although Print stands at index 4.
const int TOOLBAR_IDS[TOOLBAR_ENTRIES] = {
    0,
    MENU_CMD_OPEN,
    MENU_CMD_SAVE,
    0,
    MENU_CMD_PRINT,
    0,
    MENU_CMD_LOG_BUTTON,
    0,
    MENU_CMD_LOG_FRONT,
    MENU_CMD_DIALOG_FRONT,
    MENU_CMD_RESULTS_FRONT,
    MENU_CMD_GRAPH_FRONT,
    0,
    MENU_CMD_DOEDIT,
    0,
    MENU_CMD_DATA_EDITOR,
    MENU_CMD_DATA_BROWSER,
    0,
    MENU_CMD_CLEAR_MORE,
    MENU_CMD_BREAK,
};

bool toolbar_grey_at_start(int button) {
    // Print, the Log, Dialog and Graph windows to front, and Clear --more--
    // wait for what they act on.
    return button == TOOL_PRINT || button == TOOL_LOG_FRONT || button == TOOL_DIALOG_FRONT || button == TOOL_GRAPH_FRONT ||
           button == TOOL_CLEAR_MORE;
}

const char* win_toolbar_tip(int id, const ToolbarContext& c) {
    switch (id) {
    case MENU_CMD_COPY: return "Copy";
    case MENU_CMD_OPEN: return "Open (use)";
    case MENU_CMD_SAVE: return "Save";
    case MENU_CMD_PRINT:
        // The graph wins when no log is open or when it is the print target; with a log open and
        // another target the tip names the log.
        if (c.graph_shown && (!c.log_open || c.print_target_graph)) return "Print Graph";
        return c.log_open ? "Print Log" : "Print";
    case MENU_CMD_LOG_BUTTON:
        // log_on has a meaning only while a log is open, so log_open is tested first.
        if (!c.log_open) return "Open Log";
        return c.log_on ? "Close/Suspend Log" : "Close/Resume Log";
    case MENU_CMD_LOG_FRONT: return "Bring Log Window to Front";
    case MENU_CMD_DIALOG_FRONT: return "Bring Dialog Window to Front";
    case MENU_CMD_RESULTS_FRONT: return "Bring Results Window to Front";
    case MENU_CMD_GRAPH_FRONT: return "Bring Graph Window to Front";
    case MENU_CMD_DOEDIT: return c.doeditor ? "Bring Do-file Editor to Front" : "Do-file Editor";
    case MENU_CMD_DATA_EDITOR: return c.data_editor ? "Bring Data Editor to Front" : "Data Editor";
    case MENU_CMD_DATA_BROWSER: return c.data_editor ? "Bring Data Browser to Front" : "Data Browser";
    case MENU_CMD_CLEAR_MORE: return "Clear --more-- Condition";
    case MENU_CMD_BREAK: return "Break";
    default: return "";
    }
}
