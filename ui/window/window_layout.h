// The frame and its child windows placed by the layout, and the window fonts made for the toolkit.
#pragma once
#include <QFont>

#include "ui/common/layout.h"

class QMdiSubWindow;

// The child window in a slot, once it exists; it then follows its slot
// and gives its place back when the layout is saved.
void win_layout_attach(int slot, QMdiSubWindow* window);
QMdiSubWindow* win_layout_window(int slot);
// From now on every move and resize of the slot's window writes its place
// into the slot, so that a window closed and made again in the session
// comes back where the user put it.
void win_layout_track(int slot);
// Moves the frame to its rectangle and every existing child to its slot
// (shown or hidden as the slot says).
void win_layout_follow();
// Takes the frame's and the children's places into the layout.
void win_layout_capture();
// Load Windowing Preferences of the layout and fonts: the stored layout
// (over the defaults) followed by every window, and every stored font.
void win_layout_reload();
// Default Windowing: the default places and fonts, and the Results line
// gap back to 1 pixel.
void win_layout_apply_defaults();
// The toolkit's font for a font record, with the faces of this system.
QFont win_qfont(const WinFont& font);
// Asks the user for a font through the font dialog, starting from *font;
// on OK the choice is written into *font (its width left to the face) and
// true returned.
bool win_font_ask(WinFont* font, bool fixed_pitch_only);
// Lets the user pick the font of a window (its "&Fonts" item); true when
// a font was chosen and applied.
bool win_font_choose(int which);
