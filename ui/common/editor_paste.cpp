// Pasting the clipboard's text into the data editor's cells.
#include <cstdio>
#include <memory>

#include "data/dataset.h"
#include "data/sheet_reader.h"
#include "engine/front_end.h"
#include "engine/interp_state.h"
#include "engine/output.h"
#include "ui/common/editor.h"

namespace {

// The clipboard's field goes to the editor's cell; false when the editor
// ends the paste.
bool paste_field(SheetReader* r, int col, int line) {
    const int ecol = r->first_col + col;
    const int var = ed_col_to_var(ecol);
    const int obs = ed_map_row(r->first_row + line - 1);
    char old[SHEET_FIELD_MAX * 2 + 1];
    std::snprintf(old, sizeof old, "%s", ed_cell_text(var, obs));
    // A number goes to the cell with its whole text; any other field with
    // the text the reader keeps.
    double x = 0;
    const char* text = sheet_field_number(r, &x) == 0 ? r->num_text : r->text;
    int outcome = 0;
    const int flags = ed_set_cell(ecol, obs, &outcome, old, text);
    if (outcome == 1) return false;
    if (outcome == 2) r->string_warning = true;
    ed_refresh(flags, r->refresh_state);
    return true;
}

void clip_rewind() { ed_clip_seek(0, 0); }

constexpr SheetPaste k_paste = {ed_clip_read, clip_rewind, ed_col_to_var, paste_field};

}  // namespace

int dat_paste_clipboard(int first_col, int first_row, void* refresh_state) {
    if (!ed_clip_open(ED_CLIP_TEXT)) return 0;
    auto r = std::make_unique<SheetReader>();
    r->clipboard = true;
    r->paste = &k_paste;
    r->names_mode = SHEET_NAMES_AUTO;
    r->first_col = first_col;
    r->first_row = first_row;
    r->refresh_state = refresh_state;
    r->string_warning = false;
    const int rc = sheet_read(r.get());
    ed_clip_close();
    if (rc) {
        if (rc != 1) out_styled_printf(STYLE_ERROR, "error in line %d of clipboard data\n", r->line);
        if (g_ds.nobs == 0) {
            dat_clear(0);
        } else {
            g_ds.changed = 1;
            dat_set_committed(g_ds.nvar);
        }
        return rc;
    }
    g_ds.changed = 1;
    dat_set_committed(g_ds.nvar);
    if (r->string_warning)
        win_message_box(0, "You attempted to paste one or more string",
                        "values into numeric variables.  The contents",
                        "of these cells, if any, are unchanged.");
    out_styled_printf(STYLE_TEXT, "(%d var%s, %d obs pasted into editor)\n", r->ncols,
                      r->ncols > 1 ? "s" : "", r->nlines);
    out_flush();
    return 0;
}
