// The drawing surface of the windows painted by the program (Results, Log, Variables, Viewer, the editor's grid).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/common/layout.h"

// Colours are 0xRRGGBB. Text is UTF-8 (invalid bytes show as Latin-1);
// text positions are the top left corner of the first cell.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void fill_rect(int x, int y, int width, int height, uint32_t colour) = 0;
    // Swaps the colours of a rectangle to their opposites (a selection).
    virtual void invert_rect(int x, int y, int width, int height) = 0;
    virtual void line(int x1, int y1, int x2, int y2, uint32_t colour) = 0;
    virtual void set_font(const WinFont& font) = 0;
    // The text's colour, and its background, which text is drawn on when
    // opaque.
    virtual void set_text_colour(uint32_t colour) = 0;
    virtual void set_background(uint32_t colour, bool opaque) = 0;
    virtual void text(int x, int y, std::string_view utf8) = 0;
    // Text on a character grid: character k in its own cell, at x + k x
    // cell_width, whatever the face's own advance is, so that a run never
    // reaches into the cells of the next one. An opaque background fills
    // exactly the cells.
    virtual void cells(int x, int y, std::string_view utf8, int cell_width) = 0;
    // Metrics of the current font, in pixels.
    virtual int char_width() const = 0;
    virtual int line_height() const = 0;
    virtual int ascent() const = 0;
    virtual int text_width(std::string_view utf8) const = 0;
};

// The colours of a text window: its background and text, and those of a
// selection (0xRRGGBB).
struct TextColours {
    uint32_t window = 0xFFFFFF, text = 0x000000, highlight = 0x000080, highlight_text = 0xFFFFFF;
};

// A canvas that keeps every operation as a line of text, for tests: fixed
// metrics (every character char_w wide, lines line_h high) so that what a
// window draws compares exactly.
class RecordCanvas : public Canvas {
public:
    explicit RecordCanvas(int char_w = 8, int line_h = 12, int ascent_px = 10)
        : char_w_(char_w), line_h_(line_h), ascent_(ascent_px) {}
    void fill_rect(int x, int y, int width, int height, uint32_t colour) override;
    void invert_rect(int x, int y, int width, int height) override;
    void line(int x1, int y1, int x2, int y2, uint32_t colour) override;
    void set_font(const WinFont& font) override;
    void set_text_colour(uint32_t colour) override;
    void set_background(uint32_t colour, bool opaque) override;
    void text(int x, int y, std::string_view utf8) override;
    // Recorded as "text" when the cells are the canvas's own characters
    // (the same picture), else as "cells x y width text".
    void cells(int x, int y, std::string_view utf8, int cell_width) override;
    int char_width() const override { return char_w_; }
    int line_height() const override { return line_h_; }
    int ascent() const override { return ascent_; }
    int text_width(std::string_view utf8) const override;

    // The operations, one per line: "fill 0 0 10 12 #ffffff",
    // "invert ...", "line 0 0 5 5 #000000", "font Orvex 6x8 -8",
    // "colour #ff0000", "back #ffffff opaque", "text 0 12 hello".
    std::vector<std::string> ops;

private:
    int char_w_, line_h_, ascent_;
};
