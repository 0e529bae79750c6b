// The graph device on a QImage, drawn with QPainter.
#pragma once
#include <QFont>
#include <QImage>
#include <QPainter>

#include "graphics/gph_device.h"

class QPainterDevice : public GphDevice {
public:
    // Draws on the image, which must outlive the device.
    explicit QPainterDevice(QImage* image);
    ~QPainterDevice() override;

    void pen(GphRgb colour, int width) override;
    void brush(bool solid, GphRgb colour) override;
    void text_colour(GphRgb colour) override;
    void line(int x1, int y1, int x2, int y2) override;
    void pixel(int x, int y, GphRgb colour) override;
    void rectangle(int left, int top, int right, int bottom) override;
    void fill(int left, int top, int right, int bottom, GphRgb colour) override;
    void ellipse(int left, int top, int right, int bottom) override;
    void polygon(const GphPoint* points, int n) override;
    void pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) override;
    void font(const char* face, int height, int width, int weight, int italic, int vertical) override;
    void text(int x, int y, const char* text, int align) override;
    int width() const override { return image_->width(); }
    int height() const override { return image_->height(); }
    int dpi() const override { return 96; }

private:
    QImage* image_;
    QPainter painter_;
    QPen pen_;
    QBrush brush_;
    QColor text_colour_;
    QFont font_;
    bool vertical_ = false;
};
