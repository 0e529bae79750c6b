// The frame's toolbar buttons.
#include "ui/window/frame.h"

void win_toolbar_create(OvFrame*) {}
