// A device that writes a Windows placeable metafile: the 22-byte placeable
// header, the metafile header and one record per drawing operation.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/gph_device.h"

// The placeable header's units per inch: the bounding box is the picture's
// size in 0.01 mm, so a reader sees the real size.
constexpr int WMF_UNITS_PER_INCH = 2540;
constexpr int WMF_PLACEABLE_SIZE = 22;

// Fills the 22-byte placeable header for a picture of size_x by size_y in
// 0.01 mm (the low 16 bits of each are kept).
void wmf_placeable_header(unsigned char out[WMF_PLACEABLE_SIZE], int size_x, int size_y);
// The header's checksum: the exclusive-or of its first ten 16-bit words.
unsigned wmf_checksum(const unsigned char header[WMF_PLACEABLE_SIZE]);

// Draws in logical units on a surface of res_x by res_y (the metafile's
// window extent); the picture is size_x by size_y in 0.01 mm. The records
// are kept in memory and written as a whole by save().
class WmfDevice : public GphDevice {
public:
    WmfDevice(int res_x = 1800, int res_y = 1200, int size_x = 15000, int size_y = 10000);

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
    void font(const char* face, int height, int width, int weight, int italic,
              int vertical) override;
    void text(int x, int y, const char* text, int align) override;
    int width() const override { return res_x_; }
    int height() const override { return res_y_; }
    // Logical units per inch of the picture.
    int dpi() const override;

    // The whole file: placeable header, metafile header, the records and
    // the end record.
    std::vector<unsigned char> bytes() const;
    // Writes the file through the whole-file writer (flags of file_output_open,
    // FOPEN_WRITE implied), so a failed write leaves no partial file and an
    // old file whole; 0 or the file layer's return code after its message
    // (none with FOPEN_QUIET).
    int save(const char* path, int flags) const;

private:
    struct Pen {
        GphRgb colour;
        int width = 1;
        bool null = false;
        bool operator==(const Pen&) const = default;
    };
    struct Brush {
        GphRgb colour;
        bool solid = false;
        bool operator==(const Brush&) const = default;
    };

    void begin(int function, int words);
    void word(int v);
    void coord(long long v);
    void colour(GphRgb c);
    void end();
    int create_pen(const Pen& p);
    int create_brush(const Brush& b);
    int take_slot();
    void select(int slot);
    void remove(int slot);
    void use_pen(const Pen& p);
    void use_brush(const Brush& b);
    void box_record(int function, int left, int top, int right, int bottom);

    int res_x_, res_y_, size_x_, size_y_;
    std::vector<unsigned char> rec_;   // the records after the metafile header
    std::size_t start_ = 0;                // where the record being written begins
    uint32_t max_record_ = 3;          // in 16-bit words; the end record's 3 at least
    std::vector<bool> slots_;          // the object table: which entries hold an object
    Pen pen_;
    Brush brush_;
    int pen_slot_ = -1, brush_slot_ = -1, font_slot_ = -1;
    GphRgb text_colour_;
    int align_ = -1;
    bool have_text_colour_ = false;
};
