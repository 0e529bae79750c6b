// The one dispatcher of keys: accelerator keys become frame commands (or do-file editor commands) before any window sees them.
#pragma once

// Installs the dispatcher on the application.
void win_dispatch_install();
// The do-file editor, once it exists: whether its text has the focus, and
// its commands by id.
struct DoeditAccelHooks {
    bool (*has_focus)() = nullptr;
    void (*command)(int id) = nullptr;
};
extern DoeditAccelHooks g_doedit_accel;
