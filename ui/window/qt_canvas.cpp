// The canvas of the windows painted by the program, on a QPainter.
#include "ui/window/qt_canvas.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

#include "ui/common/text_cells.h"
#include "ui/window/window_layout.h"

namespace {
// Drops the top byte and reads the rest as 0xRRGGBB: 0xFF8000 is red 255, green 128, blue 0.
QColor rgb(uint32_t colour) { return QColor::fromRgb(colour & 0xFFFFFFu); }
}  // namespace

QString win_qstring(std::string_view utf8) {
    const std::u32string chars = text_decode(utf8);
    return QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size()));
}

// An advance of 7.1 gives ceil(6.975) = 7, while 7.2 gives ceil(7.075) = 8.
int win_cell_width(const QFont& font) {
    const QFontMetricsF m(font);
    const qreal advance = QFontInfo(font).fixedPitch() ? m.horizontalAdvance(QLatin1Char('0')) : m.averageCharWidth();
    // An eighth of a pixel is rounding in the face's metrics, not ink.
    return std::max(1, static_cast<int>(std::ceil(advance - 0.125)));
}

TextColours win_text_colours(const QPalette& p) {
    const auto rgb_of = [](const QColor& c) { return static_cast<uint32_t>(c.rgb()) & 0xFFFFFFu; };
    TextColours colours;
    colours.window = rgb_of(p.color(QPalette::Base));
    colours.text = rgb_of(p.color(QPalette::Text));
    colours.highlight = rgb_of(p.color(QPalette::Highlight));
    colours.highlight_text = rgb_of(p.color(QPalette::HighlightedText));
    return colours;
}

QtCanvas::QtCanvas(QPainter* painter)
    : painter_(painter), metrics_(painter->font()) {}

void QtCanvas::fill_rect(int x, int y, int width, int height, uint32_t colour) {
    painter_->fillRect(x, y, width, height, rgb(colour));
}

// XOR with white flips every colour bit, so 0x000080 becomes 0xFFFF7F and a second call on the
// same rectangle restores it. The painter's mode is put back so that later drawing is not XORed
// too.
void QtCanvas::invert_rect(int x, int y, int width, int height) {
    const QPainter::CompositionMode mode = painter_->compositionMode();
    painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter_->fillRect(x, y, width, height, Qt::white);
    painter_->setCompositionMode(mode);
}

void QtCanvas::line(int x1, int y1, int x2, int y2, uint32_t colour) {
    QPen pen(rgb(colour));
    // A flat cap stops at the line's end, where QPen's default square cap would run half a pen
    // width past it.
    pen.setCapStyle(Qt::FlatCap);
    painter_->setPen(pen);
    painter_->drawLine(x1, y1, x2, y2);
}

// metrics_ and the cached cell width both belong to the painter's font, so a font change has to
// come through here; zero makes char_width() measure again.
void QtCanvas::set_font(const WinFont& font) {
    painter_->setFont(win_qfont(font));
    metrics_ = QFontMetrics(painter_->font());
    cell_width_ = 0;
}

void QtCanvas::set_text_colour(uint32_t colour) { text_colour_ = rgb(colour); }

void QtCanvas::set_background(uint32_t colour, bool opaque) {
    back_ = rgb(colour);
    opaque_ = opaque;
}

// y is the top of the line, while drawText() wants the baseline, so the ascent is added. The
// background goes first, or it would cover the glyphs.
void QtCanvas::text(int x, int y, std::string_view utf8) {
    const std::u32string chars = text_shown(utf8);
    const QString s = QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size()));
    if (opaque_) painter_->fillRect(x, y, metrics_.horizontalAdvance(s), metrics_.height(), back_);
    painter_->setPen(text_colour_);
    painter_->drawText(x, y + metrics_.ascent(), s);
}

// Each character sits at its own column whatever its advance: with x = 10 and cell_width = 8, the
// fourth starts at 34. Spaces draw nothing and are skipped, yet keep their column.
void QtCanvas::cells(int x, int y, std::string_view utf8, int cell_width) {
    const std::u32string chars = text_shown(utf8);
    const int n = static_cast<int>(chars.size());
    if (opaque_) painter_->fillRect(x, y, n * cell_width, metrics_.height(), back_);
    painter_->setPen(text_colour_);
    const int baseline = y + metrics_.ascent();
    for (int k = 0; k < n; ++k) {
        if (chars[static_cast<size_t>(k)] == U' ') continue;
        painter_->drawText(x + k * cell_width, baseline, QString::fromUcs4(&chars[static_cast<size_t>(k)], 1));
    }
}

// Zero can stand for "not measured", since win_cell_width() returns at least 1.
int QtCanvas::char_width() const {
    // Measured when first asked: most painters pass their own grid width.
    if (cell_width_ == 0) cell_width_ = win_cell_width(painter_->font());
    return cell_width_;
}
int QtCanvas::line_height() const { return metrics_.height(); }
int QtCanvas::ascent() const { return metrics_.ascent(); }
int QtCanvas::text_width(std::string_view utf8) const { return metrics_.horizontalAdvance(win_qstring(utf8)); }
