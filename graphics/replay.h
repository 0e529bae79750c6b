// Graph replay: the display list drawn again on a device.
#pragma once
#include "graphics/gph_device.h"

// Draws the recorded graph on the device within the drawing rectangle, for
// the screen, for printing (magnifications, black-and-white rules, print
// abort) or for copying (black-and-white rules).
void gph_replay(GphDevice* dev, int left, int top, int right, int bottom, int printing, int copying);
