// User dialogs: the control definitions, the dialog's state and the flow of values between controls and global macros.
#include "ui/common/user_dialog.h"

#include <cstdlib>
#include <cstring>

#include "engine/macros.h"
#include "ui/common/type_ahead_ring.h"

// Keeps what a dialog's controls show in step with the global macros their definitions name.
// Opening builds one view for each definition, user actions then write to both view and global,
// and an update reads the globals again. Button commands travel as lines through the type-ahead
// ring, so ordinary type-ahead is held back before the dialog runs and typed again after it.
DialogControl g_udlg_controls[UDLG_MAX_CONTROLS];
UserDialogState g_udlg;

namespace {

// The buffer has room for UDLG_VALUE_MAX characters and the terminator; the resize then cuts it to
// the text's real length.
std::string global_text(const char* name) {
    std::string buffer(UDLG_VALUE_MAX + 1, '\0');
    mac_get_bounded(name, buffer.data(), UDLG_VALUE_MAX + 1);
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

void set_global(const char* name, const std::string& text) {
    mac_set(name, text.substr(0, UDLG_VALUE_MAX).c_str());
}

// The views are sized when the dialog opens, while count follows the definitions, so an index must
// pass both bounds.
bool valid(int ctl) { return ctl >= 0 && ctl < g_udlg.count && ctl < static_cast<int>(g_udlg.views.size()); }

// The radio group around a control: its first and last control.
void radio_group(int ctl, int* first, int* last) {
    // The walk stops at a begin or end control as well as at a control that is no radio button, so
    // two groups side by side stay apart.
    int a = ctl;
    while (a > 0 && g_udlg_controls[a].kind != DLG_RADBEGIN && udlg_is_radio(g_udlg_controls[a - 1].kind)) --a;
    int b = ctl;
    while (b + 1 < g_udlg.count && g_udlg_controls[b].kind != DLG_RADEND && udlg_is_radio(g_udlg_controls[b + 1].kind)) ++b;
    *first = a;
    *last = b;
}

// Sets the views from the globals; opening also shows every static and
// fills the combo lists.
void refresh(bool opening) {
    int group_start = 0;
    for (int i = 0; i < g_udlg.count; ++i) {
        const DialogControl& c = g_udlg_controls[i];
        DialogControlView& v = g_udlg.views[static_cast<size_t>(i)];
        switch (c.kind) {
        case DLG_CHECK:
            // The value is written back as "1" or "0", so a global holding "yes" becomes "1".
            v.checked = udlg_check_value(global_text(c.global));
            set_global(c.global, v.checked ? "1" : "0");
            break;
        case DLG_STATIC:
            // An update rereads only the statics with a text style; fills and frames keep what
            // they got at opening.
            if (opening || (c.extra != DLG_STATIC_FILL && c.extra < DLG_STATIC_BLACKFRAME))
                v.text = global_text(c.global);
            break;
        case DLG_RADBEGIN: group_start = i; break;
        // The group is settled at its last control, whose global holds the choice. For controls 4
        // to 6 the count is 3, and "2" checks control 5; "9" is held to 3 and written back.
        case DLG_RADEND: {
            int count = i - group_start + 1;
            int chosen = udlg_radio_choice(global_text(c.global), count);
            for (int k = group_start; k <= i; ++k)
                g_udlg.views[static_cast<size_t>(k)].checked = (k - group_start + 1 == chosen);
            set_global(c.global, std::to_string(chosen));
            break;
        }
        default:
            if (udlg_is_text_entry(c.kind)) v.text = global_text(c.global);
            // A combo's text names the global that holds its list, and a zero extra means the
            // items are separated by blanks.
            if (opening && udlg_is_combo(c.kind))
                v.items = udlg_split_items(global_text(c.text), c.extra ? static_cast<char>(c.extra) : ' ');
            break;
        }
    }
}

}  // namespace

void udlg_clear_definitions() {
    g_udlg.count = 0;
    g_udlg.default_ctl = g_udlg.help_ctl = g_udlg.escape_ctl = -1;
}

// With a comma as separator, "a,,b," gives "a", an empty item and "b".
std::vector<std::string> udlg_split_items(const std::string& list, char separator) {
    std::vector<std::string> items;
    size_t start = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] != separator) continue;
        items.push_back(list.substr(start, i - start));
        start = i + 1;
    }
    if (start < list.size()) items.push_back(list.substr(start));
    return items;
}

// Only the first character counts: "0.5" is unchecked, "no" is checked.
bool udlg_check_value(const std::string& text) { return !text.empty() && text[0] != '0'; }

// Trailing text is ignored, so "3x" is 3. The lower bound is applied last, so the result is at
// least 1 even for a count of 0.
int udlg_radio_choice(const std::string& text, int count) {
    const char* s = text.c_str();
    char* end = nullptr;
    long n = std::strtol(s, &end, 10);
    if (text.empty() || end == s) n = 1;
    if (n > count) n = count;
    if (n < 1) n = 1;
    return static_cast<int>(n);
}

void udlg_open() {
    // The views must exist before the refresh, which indexes them by control number.
    g_udlg.views.assign(static_cast<size_t>(g_udlg.count), DialogControlView{});
    g_udlg.focus_list.clear();
    for (int i = 0; i < g_udlg.count; ++i)
        if (g_udlg_controls[i].kind != DLG_STATIC) g_udlg.focus_list.push_back(i);
    g_udlg.focus = 0;
    refresh(true);
}

void udlg_update() { refresh(false); }

int udlg_current_control() {
    if (g_udlg.focus_list.empty()) return -1;
    return g_udlg.focus_list[static_cast<size_t>(g_udlg.focus)];
}

// A control that is not in the focus list, such as a static, leaves the focus where it was.
void udlg_set_current(int ctl) {
    for (size_t k = 0; k < g_udlg.focus_list.size(); ++k)
        if (g_udlg.focus_list[k] == ctl) g_udlg.focus = static_cast<int>(k);
}

int udlg_next_control() {
    if (g_udlg.focus_list.empty()) return -1;
    g_udlg.focus = (g_udlg.focus + 1) % static_cast<int>(g_udlg.focus_list.size());
    return udlg_current_control();
}

bool udlg_click(int ctl) {
    if (!valid(ctl)) return false;
    udlg_set_current(ctl);
    const DialogControl& c = g_udlg_controls[ctl];
    if (c.kind == DLG_BUTTON) return true;
    if (c.kind == DLG_CHECK) {
        // The toggle starts from the global rather than the view, so a value changed by a command
        // since the last refresh counts.
        bool checked = !udlg_check_value(global_text(c.global));
        g_udlg.views[static_cast<size_t>(ctl)].checked = checked;
        set_global(c.global, checked ? "1" : "0");
    } else if (udlg_is_radio(c.kind)) {
        int first, last;
        radio_group(ctl, &first, &last);
        for (int k = first; k <= last; ++k) g_udlg.views[static_cast<size_t>(k)].checked = (k == ctl);
        // The choice is stored counting from 1: control 5 in a group that starts at 4 writes "2".
        set_global(c.global, std::to_string(ctl - first + 1));
    }
    return false;
}

namespace {

std::string take_ring() {
    std::string text;
    for (int c; (c = win_ring_take()) >= 0;) text += static_cast<char>(c);
    return text;
}

// The ring's next line, without its end.
std::string take_ring_line() {
    std::string line;
    for (int c; (c = win_ring_take()) >= 0 && c != '\r' && c != '\n';) line += static_cast<char>(c);
    return line;
}

}  // namespace

void udlg_press(int ctl) {
    if (!udlg_click(ctl) || !g_udlg.shown) return;
    // Only the first pending press empties the ring into held; with presses outstanding the ring
    // already contains button lines, which must stay there.
    if (g_udlg.presses == 0) g_udlg.held += take_ring();
    win_type_string((udlg_button_command(ctl) + "\r").c_str());
    ++g_udlg.presses;
}

// The counter, not the ring's content, tells whether a press is due, since a button with an empty
// command still types a bare carriage return.
bool udlg_take_press(std::string* line) {
    if (g_udlg.presses == 0) return false;
    --g_udlg.presses;
    *line = take_ring_line();
    return true;
}

void udlg_hold_type_ahead() {
    g_udlg.held = take_ring();
    g_udlg.presses = 0;
}

// Unrun button lines must go first, or they would be gathered with the type-ahead. The held text
// was typed earlier, so it goes ahead of what is still in the ring.
void udlg_release_type_ahead() {
    for (; g_udlg.presses > 0; --g_udlg.presses) take_ring_line();
    std::string text = g_udlg.held + take_ring();
    g_udlg.held.clear();
    if (!text.empty()) win_type_string(text.c_str());
}

void udlg_text_changed(int ctl, const std::string& text) {
    if (!valid(ctl) || !udlg_is_text_entry(g_udlg_controls[ctl].kind)) return;
    g_udlg.views[static_cast<size_t>(ctl)].text = text;
    set_global(g_udlg_controls[ctl].global, text);
}

void udlg_combo_choose(int ctl, const std::string& item) {
    if (!valid(ctl) || !udlg_is_combo(g_udlg_controls[ctl].kind)) return;
    int kind = g_udlg_controls[ctl].kind;
    std::string text = item;
    const std::string& old = g_udlg.views[static_cast<size_t>(ctl)].text;
    // old refers to the view's own text, so the joined string is built before udlg_text_changed
    // overwrites it: "mpg" and the item "price" give "mpg price".
    if ((kind == DLG_MCOMBO || kind == DLG_MSIMPLE) && !old.empty()) text = old + " " + item;
    udlg_text_changed(ctl, text);
}

// Only reports what the key asks for; the caller carries it out. Enter in a text entry presses the
// default button, or moves on when there is none; on a check or radio control it does nothing.
DialogKeyAction udlg_key(int ctl, DialogKey key) {
    DialogKeyAction a;
    if (!valid(ctl)) return a;
    int kind = g_udlg_controls[ctl].kind;
    switch (key) {
    case DialogKey::TAB: a.next = true; break;
    case DialogKey::ESCAPE: a.press = g_udlg.escape_ctl; break;
    case DialogKey::F1: a.press = g_udlg.help_ctl; break;
    case DialogKey::ENTER:
        if (kind == DLG_BUTTON) a.press = ctl;
        else if (udlg_is_text_entry(kind)) {
            if (g_udlg.default_ctl >= 0) a.press = g_udlg.default_ctl;
            else a.next = true;
        }
        break;
    }
    return a;
}

std::string udlg_button_command(int ctl) {
    if (ctl < 0 || ctl >= g_udlg.count) return "";
    std::string name = g_udlg_controls[ctl].global;
    // The macro name ends at the first blank of the field.
    size_t blank = name.find(' ');
    if (blank != std::string::npos) name.resize(blank);
    return global_text(name.c_str());
}

UserDialogFrontEnd g_udlg_front;

// A desktop of 1000 and a size of 300 give 350; a dialog larger than the desktop would give a
// negative edge and starts at 0.
int udlg_default_edge(int desktop_extent, int size_px, bool placed, int last) {
    int edge = placed ? last : (desktop_extent - size_px) / 2;
    return edge < 0 ? 0 : edge;
}

// Clearing shown stops further presses from typing commands. The held text and the press count
// stay for udlg_release_type_ahead.
void udlg_closed() {
    g_udlg.shown = false;
    g_udlg.default_ctl = g_udlg.help_ctl = g_udlg.escape_ctl = -1;
}
