// A device that keeps the list of operations it was asked for, one line of
// text each, for tests.
#pragma once
#include <string>
#include <vector>

#include "graphics/gph_device.h"

// Answers the size and resolution queries with fixed values and adds a line to ops for each
// drawing call; the owner reads ops directly. No pen, brush or font state is kept, so setting the
// same pen twice gives two equal lines.
class RecordDevice : public GphDevice {
public:
    RecordDevice(int width = 640, int height = 480) : w_(width), h_(height) {}
    std::vector<std::string> ops;

    void pen(GphRgb c, int width) override;
    void brush(bool solid, GphRgb c) override;
    void text_colour(GphRgb c) override;
    void line(int x1, int y1, int x2, int y2) override;
    void pixel(int x, int y, GphRgb c) override;
    void rectangle(int l, int t, int r, int b) override;
    void fill(int l, int t, int r, int b, GphRgb c) override;
    void ellipse(int l, int t, int r, int b) override;
    void polygon(const GphPoint* p, int n) override;
    void pie(int l, int t, int r, int b, int angle, int sweep) override;
    void font(const char* face, int height, int width, int weight, int italic,
              int vertical) override;
    void text(int x, int y, const char* text, int align) override;
    int width() const override { return w_; }
    int height() const override { return h_; }
    // Stays the same whatever size the constructor is given.
    int dpi() const override { return 96; }

private:
    // The arguments must match fmt as in printf.
    void add(const char* fmt, ...);
    int w_, h_;
};
