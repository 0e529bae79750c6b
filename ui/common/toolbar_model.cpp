// The frame's toolbar without a toolkit: its entries and their tooltips.
#include "ui/common/toolbar_model.h"

const int TOOLBAR_IDS[TOOLBAR_ENTRIES] = {0, 20, 46, 0, 10, 0, 79, 0, 80, 81, 82, 83, 0, 85, 0, 86, 87, 0, 88, 89};

bool toolbar_grey_at_start(int button) {
    // Print, the Log, Dialog and Graph windows to front, and Clear --more--
    // wait for what they act on.
    return button == 2 || button == 4 || button == 5 || button == 7 || button == 11;
}

const char* win_toolbar_tip(int id, const ToolbarContext& c) {
    switch (id) {
    case 6: return "Copy";
    case 20: return "Open (use)";
    case 46: return "Save";
    case 10:
        if (c.graph_shown && (!c.log_open || c.print_target_graph)) return "Print Graph";
        return c.log_open ? "Print Log" : "Print";
    case 79:
        if (!c.log_open) return "Open Log";
        return c.log_on ? "Close/Suspend Log" : "Close/Resume Log";
    case 80: return "Bring Log Window to Front";
    case 81: return "Bring Dialog Window to Front";
    case 82: return "Bring Results Window to Front";
    case 83: return "Bring Graph Window to Front";
    case 85: return c.doeditor ? "Bring Do-file Editor to Front" : "Do-file Editor";
    case 86: return c.data_editor ? "Bring Data Editor to Front" : "Data Editor";
    case 87: return c.data_editor ? "Bring Data Browser to Front" : "Data Browser";
    case 88: return "Clear --more-- Condition";
    case 89: return "Break";
    default: return "";
    }
}
