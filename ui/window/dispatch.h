// The one dispatcher of keys: accelerator keys become frame commands (or do-file editor commands) before any window sees them.
#pragma once

class QKeyEvent;
struct AccelEntry;

// Installs the dispatcher on the application.
void win_dispatch_install();
// The id of a key in an accelerator table, 0 when the table has none.
int win_accel_id(const AccelEntry* table, const QKeyEvent* key);
// Whether a key is Alt+F4, which closes the window that has the keyboard
// also where no window manager takes it.
bool win_is_close_key(const QKeyEvent* key);
// The do-file editor, once it exists: whether its text has the focus, and
// its commands by id.
struct DoeditAccelHooks {
    bool (*has_focus)() = nullptr;
    void (*command)(int id) = nullptr;
};
extern DoeditAccelHooks g_doedit_accel;
