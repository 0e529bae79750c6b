// Drawing on an offscreen image without the caller seeing the toolkit.
#pragma once
#include <functional>

#include "graphics/gph_device.h"

// Runs `draw` on a graph device over a width x height image, starting the
// offscreen application when none runs yet; the image goes when it returns.
void gph_qt_with_image(int width, int height, const std::function<void(GphDevice&)>& draw);
