// The General Preferences sheet: Results colours, editor switches and the
// proxy settings on three pages.
#pragma once

// Shows the sheet (modal, owned by the frame) and returns when it closes.
void win_prefs_sheet();
