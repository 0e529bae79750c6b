// The frame's menu bar, built in code while the frame is made.
#include "ui/window/frame.h"

void win_menu_build(OvFrame*) {}
