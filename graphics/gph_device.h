// The drawing device under the graph renderer: integer pixels, y down,
// with the drawing rules the renderer was written for.
#pragma once

#include "graphics/gph_stream.h"

struct GphRgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const GphRgb&) const = default;
};
struct GphPoint {
    int x = 0, y = 0;
};

// Every backend draws with these rules:
// - line: from (x1, y1) to (x2, y2) in the pen, the end pixel left out;
// - rectangle, ellipse, polygon and pie: outlined in the pen and filled
//   with the brush (nothing when the brush is hollow); a rectangle's right
//   and bottom edges are left out, and an ellipse fills its bounding box
//   likewise;
// - pie: the sector of the ellipse in the box from the point at `angle`
//   counterclockwise through `sweep`, both in units of GPH_TURN to the
//   turn; the point at angle a is (centre x + cos t * horizontal radius,
//   centre y - sin t * vertical radius), t = a * 2 pi / GPH_TURN; sweep is
//   1 to GPH_TURN, and GPH_TURN is the whole ellipse;
// - fill: the rectangle in a colour, no outline, right and bottom left out;
// - text: on the baseline at (x, y), aligned -1 left, 0 centred, 1 right,
//   in the text colour on a transparent background;
// - font: the face, the cell height and the average character width in
//   pixels, and whether the text runs upward.
// Nothing is clipped but to the surface.
class GphDevice {
public:
    virtual ~GphDevice() = default;
    virtual void pen(GphRgb colour, int width) = 0;
    virtual void brush(bool solid, GphRgb colour) = 0;
    virtual void text_colour(GphRgb colour) = 0;
    virtual void line(int x1, int y1, int x2, int y2) = 0;
    virtual void pixel(int x, int y, GphRgb colour) = 0;
    virtual void rectangle(int left, int top, int right, int bottom) = 0;
    virtual void fill(int left, int top, int right, int bottom, GphRgb colour) = 0;
    virtual void ellipse(int left, int top, int right, int bottom) = 0;
    virtual void polygon(const GphPoint* points, int n) = 0;
    virtual void pie(int left, int top, int right, int bottom, int angle, int sweep) = 0;
    virtual void font(const char* face, int height, int width, int weight, int italic,
                      int vertical) = 0;
    virtual void text(int x, int y, const char* text, int align) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int dpi() const = 0;
};
