// The edit and browse commands: the editor's life around its window, the subset view of if and in, and the editor's own Preserve and Restore.
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/preserve.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/run_facts.h"
#include "engine/tempfiles.h"
#include "ui/common/editor.h"
#include "ui/common/pump.h"
#include "ui/ui_cmds.h"
#include "engine/front_end.h"

namespace {

// The scratch variables of the subset view hold missing in the marker for
// an observation shown; the index lists those observations in order.
int subset_begin(EditorState& s) {
    // Without if or in no scratch variables are made, and view rows are observation numbers.
    if (!g_parsed.if_given && !g_parsed.in_given) return 0;
    if (g_ds.nobs == 0) {
        err_report(ERR_NO_OBS_NOTE);
        return 2000;
    }
    const int nvar = g_ds.nvar;
    const unsigned char level = g_out.level;
    g_out.level = 5;
    prog_temp_name(s.indexName);
    prog_temp_name(s.markerName);
    int rc = var_add(s.indexName, ST_LONG);
    if (rc == 0) rc = var_add(s.markerName, ST_BYTE);
    // Put back before the result is tested, so the error report below runs at the caller's level.
    g_out.level = level;
    if (rc) {
        // Takes away the index variable too when it was added and the marker was not.
        dat_set_nvar(nvar);
        return err_report(ERR_NO_ROOM_VARS);
    }
    // New variables are appended, so the two numbers follow from the count taken before.
    s.indexVar = nvar + 1;
    s.markerVar = nvar + 2;
    int shown = 0;
    ExpWalk walk(g_parsed.first, g_parsed.last, false);
    for (int i = 1; i <= g_ds.nobs; ++i) {
        // The range is tested first, so the walk is asked only about observations inside it, in
        // ascending order.
        const bool in = i >= g_parsed.first && i <= g_parsed.last && walk.next(i, nullptr);
        dat_put_num(s.markerVar, i, in ? MISSING : 0);
        shown += in;
    }
    // When every observation qualifies, the plain view shows the same rows, so the scratch
    // variables go and the subset stays off. When none does, the editor does not open.
    if (shown == g_ds.nobs || shown == 0) {
        dat_set_nvar(nvar);
        s.indexVar = s.markerVar = 0;
        if (shown == 0) {
            err_report(ERR_NO_OBS_NOTE);
            return 2000;
        }
        return 0;
    }
    s.subset = true;
    dat_set_committed(g_ds.nvar);
    // The index is built from the marker, so every marker value has to be stored by now.
    ed_subset_rebuild();
    return 0;
}

// Moves the subset's scratch variables behind all others and removes them.
void subset_end(EditorState& s) {
    if (!s.subset) return;
    // Looked up by name, because deleting or reordering variables in the editor can change the
    // numbers kept in the state.
    const char* names[2] = {s.markerName, s.indexName};
    for (const char* name : names) {
        const int v = var_find_exact(name);
        if (v > 0) dat_move_var(v, g_ds.nvar);
    }
    // Counts down over the trailing scratch variables, which also works if one of them is gone:
    // with 7 variables whose last two are the marker and the index, n ends at 5.
    int n = g_ds.nvar;
    while (n > 0 && (var_find_exact(s.markerName) == n || var_find_exact(s.indexName) == n)) --n;
    dat_set_nvar(n);
    dat_set_committed(g_ds.nvar);
}

// Puts the dataset's variables into the order of the column list.
void order_as_columns(const std::vector<int>& cols) { dat_order_vars(cols.data(), static_cast<int>(cols.size())); }

void print_line(const char* text) {
    out_styled(STYLE_TEXT, text);
    out_flush();
}

// The editor holds a preserved copy of its own.
bool g_ed_holds_copy = false;

}  // namespace

int ed_preserve() {
    EditorState& s = *g_ed;
    dat_set_committed(g_ds.nvar);
    // The editor keeps one copy at a time; the earlier one is discarded before the new one is
    // made.
    if (g_ed_holds_copy) {
        dat_restore(RESTORE_INTERNAL | RESTORE_NOT);
        g_ed_holds_copy = false;
    }
    const unsigned char level = g_out.level;
    g_out.level = 5;
    const int rc = dat_preserve(1);
    g_out.level = level;
    if (rc) {
        win_message_box(WIN_BOX_STOP, "Could not preserve; temporary file system error.",
                        "Exit the editor and type verinst.", "See installation instructions.");
        return rc;
    }
    // The column list and the view are saved with the data, because the list's variable numbers
    // fit the dataset as it is now.
    s.saved = {ed_list_count(), s.curCol, s.curRow, s.firstCol, s.firstRow, s.cols};
    g_ed_holds_copy = true;
    print_line("- preserve\n");
    return 0;
}

// Returns refresh flags, not a return code: 0 means that nothing was restored, either for want of
// a copy or because restoring failed.
int ed_restore() {
    if (!g_ed_holds_copy) return 0;
    EditorState& s = *g_ed;
    dat_set_committed(g_ds.nvar);
    const unsigned char level = g_out.level;
    g_out.level = 5;
    // The copy is kept, so the same state can be restored again; g_ed_holds_copy therefore stays
    // true.
    const int rc = dat_restore(RESTORE_INTERNAL | RESTORE_KEEP);
    g_out.level = level;
    if (rc) return 0;
    dat_set_committed(g_ds.nvar);
    s.cols = s.saved.cols;
    s.cols.resize(static_cast<size_t>(s.saved.count));
    s.curCol = s.saved.curCol;
    s.curRow = s.saved.curRow;
    // The previous origin is set to the same place, so the restored view does not count as a
    // scroll.
    s.firstCol = s.prevFirstCol = s.saved.firstCol;
    s.firstRow = s.prevFirstRow = s.saved.firstRow;
    print_line("- restore\n");
    return ED_CHANGED | ED_COLUMNS;
}

int cmd_edit(int mode) {
    if (g_batch) return err_report(ERR_BATCH_IGNORED);
    // There is one editor at a time, since its state is reached through the global g_ed; a second
    // command does nothing.
    if (g_ed) return 0;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    const bool labels = syn_opt_present("label", 1, 1) != 0;
    if (int rc = syn_opts_check()) return rc;
    std::vector<int> cols;
    std::vector<bool> seen(static_cast<size_t>(g_ds.nvar) + 1, false);
    if (g_parsed.varlist_given) {
        for (int i = 0; i < g_parsed.nvars; ++i) {
            const int v = g_parsed.vars[i];
            // A variable named twice keeps its first place: a b a lists a and b.
            if (v < 1 || v > g_ds.nvar || seen[static_cast<size_t>(v)]) continue;
            seen[static_cast<size_t>(v)] = true;
            cols.push_back(v);
        }
    } else {
        for (int v = 1; v <= g_ds.nvar; ++v)
            if (std::strcmp(var_name(v), "(e)") != 0) cols.push_back(v);
    }

    // The state lives in this call, so every return after opening it goes through ed_state_close.
    EditorState state;
    ed_state_open(&state, mode, cols);
    state.showLabels = labels;
    // Compared before subset_begin, which can add two variables to the count.
    state.listIsAll = static_cast<int>(cols.size()) == g_ds.nvar;
    if (int rc = subset_begin(state)) {
        ed_state_close();
        return rc;
    }
    state.rowsShown = state.subset ? state.rowsShown : g_ds.nobs;
    ed_compute_widths();

    // The editor's own copies stand beside one that a program preserved.
    const int outer_handle = dat_preserve_handle();
    // The outer handle is set aside, so Preserve and Restore in the editor cannot touch that copy.
    dat_preserve_handle_set(-1);
    g_ed_holds_copy = false;
    const int former_owner = g_input_owner;
    g_input_owner = INPUT_EDITOR;
    if (g_ed_front.create) {
        g_ed_front.create();
        if (g_ed_front.run) g_ed_front.run();
    }
    // The question appears only when there is a copy to go back to and the data changed since; any
    // answer but 0 restores it.
    if (g_ed_holds_copy && state.changedSincePreserve &&
        win_message_box(WIN_BOX_QUESTION, "Exit editor:", "OK to accept changes.", "Cancel to Restore last Preserve.") != 0)
        ed_restore();
    // Needed after a restore as well, since ed_restore keeps the copy. It has to come before the
    // outer handle is put back, or it would discard the outer copy.
    if (g_ed_holds_copy) dat_restore(RESTORE_INTERNAL | RESTORE_NOT);
    g_ed_holds_copy = false;
    dat_preserve_handle_set(outer_handle);
    // Columns moved in the editor become the dataset's order only if the list began with all
    // variables; a partial list leaves the order alone.
    if (state.listIsAll) {
        std::vector<int> order;
        for (int v : state.cols)
            if (v >= 1 && v <= g_ds.nvar) order.push_back(v);
        order_as_columns(order);
    }
    g_input_owner = former_owner;
    // Runs after the reordering, which may have moved the scratch variables away from the end.
    subset_end(state);
    ed_state_close();
    dat_set_committed(g_ds.nvar);
    win_varwin_redraw();
    return 0;
}
