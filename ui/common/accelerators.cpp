// The accelerator tables: keys that raise frame commands and do-file editor commands.
#include "ui/common/accelerators.h"
#include "ui/common/editor.h"
#include "ui/common/menu_ids.h"

// A key may stand in more than one table with another meaning: Ctrl+L raises MENU_CMD_LOG_BUTTON
// here but MENU_CMD_DOEDIT_GOTO_LINE in the do-file editor's table, so the caller's choice of
// table decides the command. The zero entry must stay last, since the lookup has no other bound.
const AccelEntry GLOBAL_ACCELERATORS[] = {
    {'O', ACCEL_CTRL, MENU_CMD_OPEN},
    {'S', ACCEL_CTRL, MENU_CMD_SAVE},
    {'S', ACCEL_CTRL | ACCEL_SHIFT, MENU_CMD_SAVE_AS},
    {'L', ACCEL_CTRL, MENU_CMD_LOG_BUTTON},
    {'C', ACCEL_CTRL, MENU_CMD_COPY},
    {'C', ACCEL_CTRL | ACCEL_SHIFT, MENU_CMD_COPY_TABLE},
    {'V', ACCEL_CTRL, MENU_CMD_PASTE},
    {'K', ACCEL_CTRL, MENU_CMD_BREAK},
    {'1', ACCEL_CTRL, MENU_CMD_RESULTS},
    {'2', ACCEL_CTRL, MENU_CMD_GRAPH},
    {'3', ACCEL_CTRL, MENU_CMD_LOG},
    {'4', ACCEL_CTRL, MENU_CMD_COMMAND},
    {'5', ACCEL_CTRL, MENU_CMD_REVIEW},
    {'6', ACCEL_CTRL, MENU_CMD_VARIABLES},
    {'7', ACCEL_CTRL, MENU_CMD_HELP_SEARCH},
    {'8', ACCEL_CTRL, MENU_CMD_DATA_EDITOR},
    {'9', ACCEL_CTRL, MENU_CMD_DOEDIT},
    {0, 0, 0},
};

// Find next has two keys, F3 alone and Ctrl+G. F3 is listed with no modifiers, so Shift+F3 matches
// nothing.
const AccelEntry DOEDIT_ACCELERATORS[] = {
    {'N', ACCEL_CTRL, MENU_CMD_DOEDIT_NEW},
    {'O', ACCEL_CTRL, MENU_CMD_OPEN},
    {'S', ACCEL_CTRL, MENU_CMD_SAVE},
    {'S', ACCEL_CTRL | ACCEL_SHIFT, MENU_CMD_SAVE_AS},
    {'P', ACCEL_CTRL, MENU_CMD_PRINT},
    {'F', ACCEL_CTRL, MENU_CMD_DOEDIT_FIND},
    {ACCEL_F3, 0, MENU_CMD_DOEDIT_FIND_NEXT},
    {'G', ACCEL_CTRL, MENU_CMD_DOEDIT_FIND_NEXT},
    {'H', ACCEL_CTRL, MENU_CMD_DOEDIT_REPLACE},
    {'I', ACCEL_CTRL, MENU_CMD_DOEDIT_SHIFT_RIGHT},
    {'I', ACCEL_CTRL | ACCEL_SHIFT, MENU_CMD_DOEDIT_SHIFT_LEFT},
    {'Y', ACCEL_CTRL, MENU_CMD_DOEDIT_DELETE_LINE},
    {'Y', ACCEL_CTRL | ACCEL_SHIFT, MENU_CMD_DOEDIT_SELECT_LINE},
    {'U', ACCEL_CTRL, MENU_CMD_DOEDIT_CHANGE_CASE},
    {'L', ACCEL_CTRL, MENU_CMD_DOEDIT_GOTO_LINE},
    {'B', ACCEL_CTRL, MENU_CMD_DOEDIT_BALANCE},
    {'5', ACCEL_CTRL, MENU_CMD_DOEDIT_MATCH},
    {ACCEL_LEFT, ACCEL_ALT, MENU_CMD_DOEDIT_DRAG_CHAR_LEFT},
    {ACCEL_RIGHT, ACCEL_ALT, MENU_CMD_DOEDIT_DRAG_CHAR_RIGHT},
    {ACCEL_UP, ACCEL_ALT, MENU_CMD_DOEDIT_LINE_UP},
    {ACCEL_DOWN, ACCEL_ALT, MENU_CMD_DOEDIT_LINE_DOWN},
    {0, 0, 0},
};

// The plus one keeps a button numbered 0 apart from the lookup's 0 for no match; take it off again
// to get the button.
const AccelEntry EDITOR_ACCELERATORS[] = {
    {'P', ACCEL_CTRL, ED_BTN_PRESERVE + 1},
    {'R', ACCEL_CTRL, ED_BTN_RESTORE + 1},
    {'S', ACCEL_CTRL, ED_BTN_SORT + 1},
    {'H', ACCEL_CTRL, ED_BTN_HIDE + 1},
    {'D', ACCEL_CTRL, ED_BTN_DELETE + 1},
    {0, 0, 0},
};

// Modifiers must be equal, not merely include the entry's: 'S' with ACCEL_CTRL | ACCEL_SHIFT (3)
// passes over the plain Ctrl entry (1) and gives MENU_CMD_SAVE_AS. Letters must come in upper
// case, as 'o' does not match 'O'.
int accel_lookup(const AccelEntry* table, int key, int modifiers) {
    // The first match wins, so a repeated key and modifier pair further down would never be
    // reached.
    for (const AccelEntry* e = table; e->key; ++e)
        if (e->key == key && e->modifiers == modifiers) return e->id;
    return 0;
}
