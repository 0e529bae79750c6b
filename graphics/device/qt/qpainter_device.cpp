// The graph device on a QImage: the drawing rules of the renderer carried
// out with QPainter, lines with a flat cap so that the end pixel stays out.
#include "graphics/device/qt/qpainter_device.h"

#include <QFontMetrics>
#include <QPolygon>
#include <cmath>
#include <cstring>

namespace {

QColor qcolour(GphRgb c) { return QColor(c.r & 0xFF, c.g & 0xFF, c.b & 0xFF); }

// The faces graph text asks for, as the fonts installed with the program.
const char* face_of(const char* face) {
    if (std::strcmp(face, "Arial") == 0) return "Liberation Sans";
    if (std::strcmp(face, "Courier New") == 0) return "Liberation Mono";
    return face;
}

// The angle of a point seen from the centre, in 1/16 degree counterclockwise
// from the right, as QPainter counts pie angles.
int angle16(double cx, double cy, int x, int y) {
    double a = std::atan2(cy - y, x - cx) * 180.0 / M_PI;
    if (a < 0) a += 360.0;
    return static_cast<int>(std::lround(a * 16));
}

}  // namespace

QPainterDevice::QPainterDevice(QImage* image) : image_(image), painter_(image) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
    pen_ = QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    brush_ = QBrush(Qt::NoBrush);
    painter_.setPen(pen_);
    painter_.setBrush(brush_);
}

QPainterDevice::~QPainterDevice() { painter_.end(); }

void QPainterDevice::pen(GphRgb colour, int width) {
    pen_ = QPen(qcolour(colour), width < 1 ? 1 : width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter_.setPen(pen_);
}

void QPainterDevice::brush(bool solid, GphRgb colour) {
    brush_ = solid ? QBrush(qcolour(colour)) : QBrush(Qt::NoBrush);
    painter_.setBrush(brush_);
}

void QPainterDevice::text_colour(GphRgb colour) { text_colour_ = qcolour(colour); }

void QPainterDevice::line(int x1, int y1, int x2, int y2) {
    if (x1 == x2 && y1 == y2) return;   // a line of no length sets no pixel
    painter_.drawLine(x1, y1, x2, y2);
}

void QPainterDevice::pixel(int x, int y, GphRgb colour) {
    if (x >= 0 && y >= 0 && x < image_->width() && y < image_->height())
        image_->setPixelColor(x, y, qcolour(colour));
}

void QPainterDevice::rectangle(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    if (brush_.style() != Qt::NoBrush) painter_.fillRect(QRect(left, top, right - left, bottom - top), brush_);
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
    painter_.setBrush(brush_);
}

void QPainterDevice::fill(int left, int top, int right, int bottom, GphRgb colour) {
    if (right <= left || bottom <= top) return;
    painter_.fillRect(QRect(left, top, right - left, bottom - top), qcolour(colour));
}

void QPainterDevice::ellipse(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    painter_.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
}

void QPainterDevice::polygon(const GphPoint* points, int n) {
    QPolygon poly;
    for (int i = 0; i < n; ++i) poly << QPoint(points[i].x, points[i].y);
    painter_.drawPolygon(poly);
}

void QPainterDevice::pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    if (right <= left || bottom <= top) return;
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const int start = angle16(cx, cy, x1, y1);
    int span = angle16(cx, cy, x2, y2) - start;
    if (span <= 0) span += 360 * 16;   // radials that meet give the whole ellipse
    painter_.drawPie(QRect(left, top, right - left - 1, bottom - top - 1), start, span);
}

void QPainterDevice::font(const char* face, int height, int width, int weight, int italic,
                          int vertical) {
    QFont f(QString::fromUtf8(face_of(face)));
    f.setPixelSize(height < 1 ? 1 : height);
    f.setWeight(weight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(italic != 0);
    // The cell's average width sets the stretch.
    const int average = QFontMetrics(f).averageCharWidth();
    if (average > 0 && width > 0) {
        int stretch = width * 100 / average;
        f.setStretch(stretch < 1 ? 1 : stretch > 4000 ? 4000 : stretch);
    }
    font_ = f;
    vertical_ = vertical != 0;
}

void QPainterDevice::text(int x, int y, const char* text, int align) {
    const QString s = QString::fromLatin1(text);
    painter_.save();
    painter_.setFont(font_);
    painter_.setPen(text_colour_);
    const int w = QFontMetrics(font_).horizontalAdvance(s);
    const int shift = align > 0 ? w : align == 0 ? w / 2 : 0;
    painter_.translate(x, y);
    if (vertical_) painter_.rotate(-90);
    painter_.drawText(QPoint(-shift, 0), s);
    painter_.restore();
}
