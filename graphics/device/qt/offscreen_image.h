// Drawing on an offscreen image without the caller seeing the toolkit.
#pragma once
#include <cstddef>
#include <functional>
#include <vector>

#include "graphics/gph_device.h"

// The pixels of a drawn image, row by row from the top.
struct GphPixels {
    int width = 0, height = 0;
    std::vector<GphRgb> rgb;
    GphRgb at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

// Runs `draw` on a graph device over a width x height image filled with
// `background`, starting the offscreen application when none runs yet, and
// returns the image's pixels once the drawing has ended.
GphPixels gph_qt_with_image(int width, int height, const std::function<void(GphDevice&)>& draw,
                            GphRgb background = {255, 255, 255});
