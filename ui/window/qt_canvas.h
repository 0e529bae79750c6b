// The canvas of the windows painted by the program, on a QPainter.
#pragma once
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QString>

#include "ui/common/canvas.h"

// Text across the toolkit's boundary: UTF-8, invalid bytes as Latin-1.
QString win_qstring(std::string_view utf8);

// The width of a character cell of a font on the grid of the windows we
// paint: the face's real advance (a digit's, or the average of a face
// that is not fixed-pitch) rounded up, so that a glyph never passes its
// cell; at least 1.
int win_cell_width(const QFont& font);

// The text colours of a window's palette: base, text and highlight.
TextColours win_text_colours(const QPalette& palette);

class QtCanvas : public Canvas {
public:
    explicit QtCanvas(QPainter* painter);
    void fill_rect(int x, int y, int width, int height, uint32_t colour) override;
    void invert_rect(int x, int y, int width, int height) override;
    void line(int x1, int y1, int x2, int y2, uint32_t colour) override;
    void set_font(const WinFont& font) override;
    void set_text_colour(uint32_t colour) override;
    void set_background(uint32_t colour, bool opaque) override;
    void text(int x, int y, std::string_view utf8) override;
    void cells(int x, int y, std::string_view utf8, int cell_width) override;
    // The width of a cell of the current font (win_cell_width).
    int char_width() const override;
    int line_height() const override;
    int ascent() const override;
    int text_width(std::string_view utf8) const override;

private:
    QPainter* painter_;
    QFontMetrics metrics_;
    mutable int cell_width_ = 0;
    QColor text_colour_ = Qt::black;
    QColor back_ = Qt::white;
    bool opaque_ = false;
};
