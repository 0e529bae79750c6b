// PDF, SVG and PNG pictures of a graph drawn by the Qt device.
#pragma once
#include "graphics/device/render_module.h"

// Makes the picture of the request (0, else nonzero with the reason in its
// error), starting the offscreen application when none runs yet.
int gph_qt_render(GphRenderRequest* request);
