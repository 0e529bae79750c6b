// The accelerator tables: keys that raise frame commands and do-file editor commands.
#pragma once

// Modifier bits of an accelerator key.
enum { ACCEL_CTRL = 1, ACCEL_SHIFT = 2, ACCEL_ALT = 4 };
// Keys other than letters and digits (which are their upper-case ASCII).
enum { ACCEL_F3 = 0x103, ACCEL_LEFT = 0x110, ACCEL_RIGHT, ACCEL_UP, ACCEL_DOWN };

struct AccelEntry {
    int key;
    int modifiers;
    int id;
};
// The command id of a key in a table, 0 when the table has none.
int accel_lookup(const AccelEntry* table, int key, int modifiers);
// The global table (sent to the frame) and the do-file editor's (sent to
// its frame while its text has the focus); each ends with a zero entry.
extern const AccelEntry GLOBAL_ACCELERATORS[];
extern const AccelEntry DOEDIT_ACCELERATORS[];
// The data editor's own keys, which press its buttons: the id is the
// button's number (ED_BTN_* of editor.h) plus one. While the editor owns
// input they win over the global table.
extern const AccelEntry EDITOR_ACCELERATORS[];
