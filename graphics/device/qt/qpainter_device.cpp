// The graph device on a Qt paint device: the drawing rules of the renderer
// carried out with QPainter, lines with a flat cap so that the end pixel
// stays out.
#include "graphics/device/qt/qpainter_device.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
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

// The pixel size of the face whose character cell (ascent plus descent) is
// height pixels: a font height is the cell, while a pixel size is the em,
// which the cell of most faces exceeds by a tenth or more. The face's
// proportion is read at a large size, where rounding does not blur it.
int cell_pixel_size(QFont f, int height) {
    if (height < 1) return 1;
    constexpr int REFERENCE = 1000;
    f.setPixelSize(REFERENCE);
    const QFontMetricsF m(f);
    const double cell = m.ascent() + m.descent();
    if (!(cell > 0)) return height;
    const long px = std::lround(height * REFERENCE / cell);
    return px < 1 ? 1 : static_cast<int>(px);
}

}  // namespace

struct QPainterDevice::State {
    explicit State(QPaintDevice* t) : target(t), painter(t) {}
    QPaintDevice* target;
    QPainter painter;
    QPen pen;
    QBrush brush;
    QColor text_colour;
    QFont font;
    bool vertical = false;
};

QPainterDevice::QPainterDevice(QPaintDevice* target, int dpi)
    : s_(std::make_unique<State>(target)), dpi_(dpi) {
    s_->painter.setRenderHint(QPainter::Antialiasing, false);
    s_->pen = QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    s_->brush = QBrush(Qt::NoBrush);
    s_->painter.setPen(s_->pen);
    s_->painter.setBrush(s_->brush);
}

QPainterDevice::~QPainterDevice() { s_->painter.end(); }

bool QPainterDevice::active() const { return s_->painter.isActive(); }

int QPainterDevice::width() const { return s_->target->width(); }
int QPainterDevice::height() const { return s_->target->height(); }

void QPainterDevice::pen(GphRgb colour, int width) {
    s_->pen = QPen(qcolour(colour), width < 1 ? 1 : width, Qt::SolidLine, Qt::FlatCap,
                   Qt::MiterJoin);
    s_->painter.setPen(s_->pen);
}

void QPainterDevice::brush(bool solid, GphRgb colour) {
    // Every symbol asks for its brush: the one in use is kept, since making
    // and setting a brush costs about as much as drawing a small symbol.
    if (!solid) {
        if (s_->brush.style() == Qt::NoBrush) return;
        s_->brush = QBrush(Qt::NoBrush);
    } else {
        const QColor c = qcolour(colour);
        if (s_->brush.style() == Qt::SolidPattern && s_->brush.color() == c) return;
        s_->brush = QBrush(c);
    }
    s_->painter.setBrush(s_->brush);
}

void QPainterDevice::text_colour(GphRgb colour) { s_->text_colour = qcolour(colour); }

void QPainterDevice::line(int x1, int y1, int x2, int y2) {
    if (x1 == x2 && y1 == y2) return;   // a line of no length sets no pixel
    s_->painter.drawLine(x1, y1, x2, y2);
}

void QPainterDevice::pixel(int x, int y, GphRgb colour) {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    if (s_->target->devType() == QInternal::Image) {
        static_cast<QImage*>(s_->target)->setPixelColor(x, y, qcolour(colour));
        return;
    }
    // Vector targets get a one-unit square in the colour.
    s_->painter.fillRect(QRect(x, y, 1, 1), qcolour(colour));
}

void QPainterDevice::rectangle(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    if (s_->brush.style() != Qt::NoBrush)
        s_->painter.fillRect(QRect(left, top, right - left, bottom - top), s_->brush);
    s_->painter.setBrush(Qt::NoBrush);
    s_->painter.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
    s_->painter.setBrush(s_->brush);
}

void QPainterDevice::fill(int left, int top, int right, int bottom, GphRgb colour) {
    if (right <= left || bottom <= top) return;
    s_->painter.fillRect(QRect(left, top, right - left, bottom - top), qcolour(colour));
}

void QPainterDevice::ellipse(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    s_->painter.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
}

void QPainterDevice::polygon(const GphPoint* points, int n) {
    QPolygon poly;
    for (int i = 0; i < n; ++i) poly << QPoint(points[i].x, points[i].y);
    s_->painter.drawPolygon(poly);
}

void QPainterDevice::pie(int left, int top, int right, int bottom, int angle, int sweep) {
    if (right <= left || bottom <= top || sweep <= 0) return;
    // The sector is drawn from its angles in degrees, so that one however
    // thin keeps its own span; the toolkit's ellipse angles are parametric,
    // as the device's are.
    const QRectF box(left, top, right - left - 1, bottom - top - 1);
    QPainterPath path;
    path.moveTo(box.center());
    path.arcTo(box, angle * 360.0 / GPH_TURN, (sweep < GPH_TURN ? sweep : GPH_TURN) * 360.0 / GPH_TURN);
    path.closeSubpath();
    s_->painter.drawPath(path);
}

void QPainterDevice::font(const char* face, int height, int width, int weight, int italic,
                          int vertical) {
    QFont f(QString::fromUtf8(face_of(face)));
    f.setWeight(weight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(italic != 0);
    f.setPixelSize(cell_pixel_size(f, height));
    // The cell's average width sets the stretch.
    const int average = QFontMetrics(f).averageCharWidth();
    if (average > 0 && width > 0) {
        int stretch = width * 100 / average;
        f.setStretch(stretch < 1 ? 1 : stretch > 4000 ? 4000 : stretch);
    }
    s_->font = f;
    s_->vertical = vertical != 0;
}

void QPainterDevice::text(int x, int y, const char* text, int align) {
    const QString s = QString::fromLatin1(text);
    s_->painter.save();
    s_->painter.setFont(s_->font);
    s_->painter.setPen(s_->text_colour);
    const int w = QFontMetrics(s_->font).horizontalAdvance(s);
    const int shift = align > 0 ? w : align == 0 ? w / 2 : 0;
    s_->painter.translate(x, y);
    if (s_->vertical) s_->painter.rotate(-90);
    s_->painter.drawText(QPoint(-shift, 0), s);
    s_->painter.restore();
}
