// Where the keyboard goes in the frame: which windows keep it and which hand it to the focus-return window.
#include "ui/common/focus_rule.h"

#include "ui/common/pump.h"

FocusReturn focus_return_for(int input_owner) {
    switch (input_owner) {
    case INPUT_EDITOR: return FOCUS_TO_EDITOR;
    case INPUT_DIALOG: return FOCUS_TO_DIALOG;
    default: return FOCUS_TO_COMMAND;
    }
}

bool focus_kept_by(std::string_view window_class) {
    // The Viewer, the data editor (or browser) and a user dialog.
    return window_class == "OrvexLk" || window_class == "OrvexEd" || window_class == "OvDialog";
}

bool focus_key_is_typing(bool has_text, bool ctrl, bool alt, bool meta) { return has_text && !ctrl && !alt && !meta; }
