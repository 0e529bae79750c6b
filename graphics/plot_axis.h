// Drawing an axis of a family graph: tick marks and tick labels of a scale.
#pragma once
#include "graphics/axis_scale.h"

// Draws the ticks of scale s in pen 1: tick t at position
// trunc(start + slope * (t - from)), its "%8.0g" label in the labels strip (mode
// 1 on the left, -1 on the right, 0 on top and bottom, as gph_tick_label)
// and, unless the scale is the plain two-tick scale of the minimum and the
// maximum, its mark in the ticks strip.
void gph_axis_ticks(const NiceScale* s, double slope, double from, int start, const GraphBox* labels,
                    const GraphBox* ticks, int mode);
