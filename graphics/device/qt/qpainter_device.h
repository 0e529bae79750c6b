// The graph device on a Qt paint device (image, PDF, SVG, printer), drawn
// with QPainter; the toolkit stays out of this header.
#pragma once
#include <memory>

#include "graphics/gph_device.h"

class QPaintDevice;

class QPainterDevice : public GphDevice {
public:
    // Draws on the target, which must outlive the device, at `dpi` dots per
    // inch; the painting ends when the device goes.
    explicit QPainterDevice(QPaintDevice* target, int dpi = 96);
    ~QPainterDevice() override;
    QPainterDevice(const QPainterDevice&) = delete;
    // Whether the painting could begin on the target.
    bool active() const;
    QPainterDevice& operator=(const QPainterDevice&) = delete;

    void pen(GphRgb colour, int width) override;
    void brush(bool solid, GphRgb colour) override;
    void text_colour(GphRgb colour) override;
    void line(int x1, int y1, int x2, int y2) override;
    void pixel(int x, int y, GphRgb colour) override;
    void rectangle(int left, int top, int right, int bottom) override;
    void fill(int left, int top, int right, int bottom, GphRgb colour) override;
    void ellipse(int left, int top, int right, int bottom) override;
    void polygon(const GphPoint* points, int n) override;
    void pie(int left, int top, int right, int bottom, int angle, int sweep) override;
    void font(const char* face, int height, int width, int weight, int italic, int vertical) override;
    void text(int x, int y, const char* text, int align) override;
    int width() const override;
    int height() const override;
    int dpi() const override { return dpi_; }

private:
    struct State;
    std::unique_ptr<State> s_;
    int dpi_;
};
