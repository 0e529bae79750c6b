// A device that draws nothing: the console's live drawing.
#pragma once
#include "graphics/gph_device.h"

// Discards each drawing call but still answers queries for size and resolution, so code that
// computes positions from a device's dimensions can run with no drawing surface behind it.
class NullDevice : public GphDevice {
public:
    // The size is kept as given, with no range check, and no drawing call alters it.
    NullDevice(int width = 640, int height = 480) : w_(width), h_(height) {}
    void pen(GphRgb, int) override {}
    void brush(bool, GphRgb) override {}
    void text_colour(GphRgb) override {}
    void line(int, int, int, int) override {}
    void pixel(int, int, GphRgb) override {}
    void rectangle(int, int, int, int) override {}
    void fill(int, int, int, int, GphRgb) override {}
    void ellipse(int, int, int, int) override {}
    void polygon(const GphPoint*, int) override {}
    void pie(int, int, int, int, int, int) override {}
    void font(const char*, int, int, int, int, int) override {}
    void text(int, int, const char*, int) override {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    // Fixed, so it does not scale with the size given at construction.
    int dpi() const override { return 96; }

private:
    int w_, h_;
};
