// Where the keyboard goes in the frame: which windows keep it, which keys they keep, and which hand it to the focus-return window.
#include "ui/common/focus_rule.h"

#include "ui/common/pump.h"

FocusReturn focus_return_for(int input_owner) {
    switch (input_owner) {
    case INPUT_EDITOR: return FOCUS_TO_EDITOR;
    case INPUT_DIALOG: return FOCUS_TO_DIALOG;
    default: return FOCUS_TO_COMMAND;
    }
}

namespace {
// The owners of input first: while one is up, its window alone keeps the
// keyboard.
constexpr struct {
    int input_owner;
    std::string_view window_class;
} OWNERS[] = {
    {INPUT_EDITOR, "OrvexEd"},   // the data editor or browser
    {INPUT_DIALOG, "OvDialog"},  // a user dialog
};

// Then, while nothing owns input, every window that keeps something; all
// others keep nothing.
constexpr struct {
    std::string_view window_class;
    FocusKeeps keeps;
} KEEPERS[] = {
    {"OrvexLk", KEEPS_EVERY_KEY},    // the Viewer
    {"OrvexEd", KEEPS_EVERY_KEY},    // the data editor or browser
    {"OvDialog", KEEPS_EVERY_KEY},   // a user dialog
    {"OvLog", KEEPS_VIEW_KEYS},      // the Log window
    {"OvVars", KEEPS_VIEW_KEYS},     // the Variables window
    {"OvReview", KEEPS_VIEW_KEYS},   // the Review list
};
}  // namespace

std::string_view focus_owner_class(int input_owner) {
    for (const auto& o : OWNERS)
        if (o.input_owner == input_owner) return o.window_class;
    return {};
}

FocusKeeps focus_keeps(std::string_view window_class) {
    for (const auto& k : KEEPERS)
        if (k.window_class == window_class) return k.keeps;
    return KEEPS_NOTHING;
}

bool focus_stays_with(std::string_view window_class, bool given_by_user, int input_owner) {
    if (const std::string_view owner = focus_owner_class(input_owner); !owner.empty()) return window_class == owner;
    switch (focus_keeps(window_class)) {
    case KEEPS_EVERY_KEY: return true;
    case KEEPS_VIEW_KEYS: return given_by_user;
    default: return false;
    }
}

bool focus_key_goes_back(std::string_view window_class, int input_owner, bool has_text, bool ctrl, bool alt,
                         bool meta) {
    if (const std::string_view owner = focus_owner_class(input_owner); !owner.empty()) return window_class != owner;
    return focus_keeps(window_class) != KEEPS_EVERY_KEY && focus_key_is_typing(has_text, ctrl, alt, meta);
}

bool focus_key_is_typing(bool has_text, bool ctrl, bool alt, bool meta) { return has_text && !ctrl && !alt && !meta; }
