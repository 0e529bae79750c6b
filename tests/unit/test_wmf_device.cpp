// Tests of the metafile device: the placeable header byte for byte, the
// records read back by a small reader, and the files converted by wmf2svg.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/file_layer.h"
#include "graphics/device/wmf_device.h"
#include "graphics/display_list.h"
#include "graphics/gph_prefs.h"
#include "graphics/graph.h"
#include "graphics/renderer.h"
#include "graphics/replay.h"
#include "tests/unit/test_support.h"

extern char** environ;

namespace {

using Bytes = std::vector<unsigned char>;

unsigned u16(const Bytes& b, size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
uint32_t u32(const Bytes& b, size_t at) { return u16(b, at) | (uint32_t{u16(b, at + 2)} << 16); }

// One record: its function and its parameter words.
struct Record {
    unsigned function;
    std::vector<int> words;   // signed 16-bit values
};

// Reads a placeable metafile, checking its framing as a reader would: the
// header's size and largest record match the records, every record fits,
// the end record comes last. The records before the end record, or a
// failure text.
struct Metafile {
    std::vector<Record> records;
    unsigned objects = 0;
    std::string error;
};
Metafile read_wmf(const Bytes& b) {
    Metafile m;
    if (b.size() < 22 + 18) return m.error = "short", m;
    if (u32(b, 0) != 0x9AC6CDD7u) return m.error = "key", m;
    unsigned sum = 0;
    for (int i = 0; i < 20; i += 2) sum ^= u16(b, i);
    if (sum != u16(b, 20)) return m.error = "checksum", m;
    const size_t h = 22;
    if (u16(b, h) != 1 || u16(b, h + 2) != 9 || u16(b, h + 4) != 0x0300) return m.error = "header", m;
    if (size_t{u32(b, h + 6)} * 2 != b.size() - h) return m.error = "size", m;
    m.objects = u16(b, h + 10);
    uint32_t largest = 0;
    size_t at = h + 18;
    for (;;) {
        if (at + 6 > b.size()) return m.error = "record past the end", m;
        const uint32_t words = u32(b, at);
        if (words < 3 || at + 2 * size_t{words} > b.size()) return m.error = "record size", m;
        largest = std::max(largest, words);
        Record r{u16(b, at + 4), {}};
        for (size_t i = 6; i < 2 * size_t{words}; i += 2) r.words.push_back(static_cast<int16_t>(u16(b, at + i)));
        at += 2 * size_t{words};
        if (r.function == 0) break;
        m.records.push_back(r);
    }
    if (at != b.size()) return m.error = "bytes after the end record", m;
    if (largest != u32(b, h + 12)) return m.error = "largest record", m;
    return m;
}

// The records a device wrote after its fixed opening (map mode, window,
// background mode, alignment, text colour, first pen and brush).
constexpr size_t OPENING = 10;
std::vector<Record> drawn(const WmfDevice& dev) {
    Metafile m = read_wmf(dev.bytes());
    EXPECT_EQ(m.error, "");
    if (m.records.size() < OPENING) return {};
    return {m.records.begin() + OPENING, m.records.end()};
}

// Runs a program without a shell; its exit status, -1 when it did not run.
int run_program(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Converts the file with wmf2svg when it is installed and checks that the
// result is well-formed SVG (with xmllint when it is there).
void check_converts(const std::string& wmf) {
    if (!on_path("wmf2svg")) return;
    const std::string svg = wmf + ".svg";
    ASSERT_EQ(run_program({"wmf2svg", "-o", svg, wmf}), 0) << wmf;
    const std::string text = read_file(svg);
    EXPECT_NE(text.find("<svg"), std::string::npos);
    EXPECT_NE(text.find("</svg>"), std::string::npos);
    if (on_path("xmllint")) {
        EXPECT_EQ(run_program({"xmllint", "--noout", svg}), 0) << svg;
    }
}

// Every operation once, with a font of each direction.
void draw_everything(WmfDevice& d) {
    d.pen(GphRgb{255, 0, 0}, 3);
    d.brush(true, GphRgb{0, 128, 255});
    d.line(10, 20, 300, 400);
    d.pixel(5, 6, GphRgb{1, 2, 3});
    d.rectangle(100, 100, 500, 300);
    d.fill(0, 0, 50, 40, GphRgb{200, 200, 200});
    d.ellipse(600, 100, 900, 400);
    const GphPoint tri[] = {{1000, 100}, {1100, 300}, {900, 300}};
    d.polygon(tri, 3);
    d.pie(1200, 200, 1600, 600, 0, 8192);
    d.text_colour(GphRgb{0, 0, 255});
    d.font("Arial", 40, 18, 700, 1, 0);
    d.text(900, 1000, "Mean of x", 0);
    d.font("Courier New", 40, 18, 400, 0, 1);
    d.text(100, 900, "Frequency", 1);
}

TEST(WmfDevice, PlaceableHeaderBytes) {
    struct Case {
        int x, y;
        std::vector<unsigned char> expect;
    };
    const Case cases[] = {
        // The defaults: 150 by 100 mm at 2540 units per inch.
        {15000, 10000, {0xd7, 0xcd, 0xc6, 0x9a, 0, 0, 0, 0, 0, 0, 0x98, 0x3a, 0x10, 0x27, 0xec, 0x09,
                        0, 0, 0, 0, 0x75, 0x43}},
        // Sizes keep their low 16 bits: 70000 = 0x11170. The checksum, in python:
        // h = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, 70000 & 0xffff, 1, 2540, 0)
        // hex(functools.reduce(operator.xor, struct.unpack('<10H', h))) = 0x4f8c
        {70000, 1, {0xd7, 0xcd, 0xc6, 0x9a, 0, 0, 0, 0, 0, 0, 0x70, 0x11, 0x01, 0x00, 0xec, 0x09,
                    0, 0, 0, 0, 0x8c, 0x4f}},
    };
    for (const Case& c : cases) {
        unsigned char h[WMF_PLACEABLE_SIZE];
        wmf_placeable_header(h, c.x, c.y);
        EXPECT_EQ(std::vector<unsigned char>(h, h + WMF_PLACEABLE_SIZE), c.expect) << c.x;
        const Bytes file = WmfDevice(1800, 1200, c.x, c.y).bytes();
        EXPECT_EQ(Bytes(file.begin(), file.begin() + WMF_PLACEABLE_SIZE), c.expect) << c.x;
    }
}

TEST(WmfDevice, OpeningSetsTheWindowAndState) {
    WmfDevice d(1800, 1200);
    const Metafile m = read_wmf(d.bytes());
    ASSERT_EQ(m.error, "");
    ASSERT_EQ(m.records.size(), OPENING);
    const std::vector<std::pair<unsigned, std::vector<int>>> expect = {
        {0x0103, {8}},                       // anisotropic mapping
        {0x020B, {0, 0}},                    // window origin
        {0x020C, {1200, 1800}},              // window extent, y first
        {0x0102, {1}},                       // transparent text background
        {0x012E, {24}},                      // baseline, left
        {0x0209, {0, 0}},                    // text in black
        {0x02FA, {0, 1, 0, 0, 0}},           // black pen one unit wide
        {0x012D, {0}},
        {0x02FC, {1, 0, 0, 0}},              // hollow brush
        {0x012D, {1}},
    };
    for (size_t i = 0; i < expect.size(); ++i) {
        EXPECT_EQ(m.records[i].function, expect[i].first) << i;
        EXPECT_EQ(m.records[i].words, expect[i].second) << i;
    }
    EXPECT_EQ(d.width(), 1800);
    EXPECT_EQ(d.height(), 1200);
    EXPECT_EQ(d.dpi(), 305);   // 1800 units over 150 mm: 304.8 per inch
}

TEST(WmfDevice, EachOperationWritesItsRecords) {
    using Words = std::vector<int>;
    WmfDevice d;
    draw_everything(d);
    const std::vector<Record> got = drawn(d);
    // The opening's pen is in slot 0 and its brush in slot 1; a new object
    // takes the lowest free slot and the one it replaces is deleted.
    const std::vector<std::pair<unsigned, Words>> want = {
        {0x02FA, {0, 3, 0, 255, 0}}, {0x012D, {2}}, {0x01F0, {0}},
        {0x02FC, {0, 0x8000, 255, 0}}, {0x012D, {0}}, {0x01F0, {1}},
        {0x0214, {20, 10}}, {0x0213, {400, 300}},
        {0x041F, {0x0201, 3, 6, 5}},
        {0x041B, {300, 500, 100, 100}},
        // fill: a pen and brush of the colour, the rectangle, both back
        {0x02FA, {0, 1, 0, 0xc8c8, 200}}, {0x012D, {1}}, {0x01F0, {2}},
        {0x02FC, {0, 0xc8c8, 200, 0}}, {0x012D, {2}}, {0x01F0, {0}},
        {0x041B, {40, 50, 0, 0}},
        {0x02FA, {0, 3, 0, 255, 0}}, {0x012D, {0}}, {0x01F0, {1}},
        {0x02FC, {0, 0x8000, 255, 0}}, {0x012D, {1}}, {0x01F0, {2}},
        {0x0418, {400, 900, 100, 600}},
        {0x0324, {3, 1000, 100, 1100, 300, 900, 300}},
        // a quarter from the right up: sin(8192 * 2 pi / 32767) * 200 truncates to 199
        {0x081A, {201, 1400, 400, 1600, 600, 1600, 200, 1200}},
        {0x0209, {0, 255}},
    };
    ASSERT_GE(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].function, want[i].first) << i;
        Words expect_words = want[i].second;
        for (int& v : expect_words) v = static_cast<int16_t>(v);
        EXPECT_EQ(got[i].words, expect_words) << i;
    }
    // Then the two fonts and texts: each font replaces the one before.
    const std::vector<Record> rest(got.begin() + static_cast<long>(want.size()), got.end());
    ASSERT_EQ(rest.size(), 9u);
    EXPECT_EQ(rest[0].function, 0x02FBu);
    EXPECT_EQ(Words(rest[0].words.begin(), rest[0].words.begin() + 5), (Words{40, 18, 0, 0, 700}));
    EXPECT_EQ(rest[0].words[5] & 0xFF, 1);   // italic
    EXPECT_EQ(rest[0].words[9], 'A' | ('r' << 8));
    EXPECT_EQ(rest[1].function, 0x012Du);
    const int first_font = rest[1].words[0];
    EXPECT_EQ(rest[2].function, 0x012Eu);
    EXPECT_EQ(rest[2].words, (Words{24 | 6}));   // baseline, centred
    EXPECT_EQ(rest[3].function, 0x0521u);
    EXPECT_EQ(rest[3].words.front(), 9);         // "Mean of x", padded to 5 words
    EXPECT_EQ(rest[3].words.size(), 1u + 5 + 2);
    EXPECT_EQ(Words(rest[3].words.end() - 2, rest[3].words.end()), (Words{1000, 900}));
    EXPECT_EQ(rest[4].function, 0x02FBu);
    EXPECT_EQ(Words(rest[4].words.begin(), rest[4].words.begin() + 4), (Words{40, 18, 900, 900}));
    EXPECT_EQ(rest[5].function, 0x012Du);
    EXPECT_EQ(rest[6].function, 0x01F0u);
    EXPECT_EQ(rest[6].words, (Words{first_font}));
    EXPECT_EQ(rest[7].words, (Words{24 | 2}));   // baseline, right
    EXPECT_EQ(rest[8].function, 0x0521u);
}

TEST(WmfDevice, RepeatedStateWritesNothingAndTheTableStaysSmall) {
    WmfDevice d;
    for (int i = 0; i < 1000; ++i) {
        d.pen(GphRgb{i % 256, 1, 0}, 1 + i % 3);
        d.pen(GphRgb{i % 256, 1, 0}, 1 + i % 3);   // the same pen: no record
        d.brush(true, GphRgb{0, i % 256, 0});
        d.brush(false, GphRgb{1, 2, 3});
        d.brush(false, GphRgb{4, 5, 6});           // hollow brushes are one
        d.fill(0, 0, 10, 10, GphRgb{9, 9, 9});
        d.font("Arial", 10, 5, 400, 0, i % 2);
        d.text_colour(GphRgb{7, 7, 7});
    }
    const Metafile m = read_wmf(d.bytes());
    ASSERT_EQ(m.error, "");
    EXPECT_LE(m.objects, 5u);
    size_t creates = 0, text_colours = 0;
    for (const Record& r : m.records) {
        creates += r.function == 0x02FA || r.function == 0x02FC;
        text_colours += r.function == 0x0209;
    }
    // Per round: the pen, the solid and the hollow brush, and the fill's
    // pen, brush and the two put back.
    EXPECT_EQ(creates, 2 + 1000u * 7);
    EXPECT_EQ(text_colours, 2u);
}

TEST(WmfDevice, CoordinatesAndTextAreHeldToTheirWords) {
    WmfDevice d;
    d.line(-100000, 5, 100000, 40000);
    const GphPoint one[] = {{1, 1}};
    d.polygon(one, 1);          // not a polygon: nothing
    d.fill(10, 10, 10, 20, GphRgb{});   // empty: nothing
    d.text(1, 2, "", -1);       // no text, and left is the alignment already
    const std::vector<Record> got = drawn(d);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].words, (std::vector<int>{5, -32768}));
    EXPECT_EQ(got[1].words, (std::vector<int>{32767, 32767}));
}

TEST(WmfDevice, PieRadialsArePointsOfTheEllipseAndAThinSectorItsRadial) {
    // Centre 2000,1005, horizontal radius 1000. The point at angle a: t =
    // a * 2 pi / 32767 with pi as 3.14159265357828, offsets truncated. A
    // pie's words are y2 x2 y1 x1, then the box; a polygon's its count and
    // points.
    constexpr unsigned PIE = 0x081A, POLYGON = 0x0324;
    struct Case {
        const char* what;
        int rv, angle, sweep;
        unsigned function;   // 0: no record
        std::vector<int> words;
    };
    const Case cases[] = {
        // python: int(math.cos(5461*2*PI/32767)*1000), int(math.sin(...)*1000) = 500, 866
        {"a sixth of a turn from the right", 1000, 0, 5461, PIE, {139, 2500, 1005, 3000, 2005, 3000, 5, 1000}},
        // python: math.sin(8192*2*PI/32767)*1000 = 999.99999885: truncated to 999
        {"a quarter turn falls one unit short", 1000, 0, 8192, PIE, {6, 2000, 1005, 3000, 2005, 3000, 5, 1000}},
        {"a whole turn: the points meet", 1000, 8192, 32767, PIE, {6, 2000, 6, 2000, 2005, 3000, 5, 1000}},
        {"nothing for no sweep", 1000, 100, 0, 0, {}},
        // A reader would draw these as the whole ellipse. 8192 and 8193
        // both give 2000,6: the sector is its radial.
        {"points that meet", 1000, 8192, 1, POLYGON, {3, 2000, 1005, 2000, 6, 2000, 6}},
        // With a vertical radius of 200, 32757 gives 2999,1005 and 32767
        // 3000,1005: two points on one ray.
        {"points apart on one ray", 200, 32757, 10, POLYGON, {3, 2000, 1005, 2999, 1005, 3000, 1005}},
        {"all but such a sliver is the whole ellipse", 200, 0, 32757, PIE,
         {1005, 3000, 1005, 3000, 1205, 3000, 805, 1000}},
    };
    for (const Case& c : cases) {
        WmfDevice d(32001, 23064);
        d.pie(1000, 1005 - c.rv, 3000, 1005 + c.rv, c.angle, c.sweep);
        const std::vector<Record> got = drawn(d);
        if (!c.function) {
            EXPECT_TRUE(got.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0].function, c.function) << c.what;
        EXPECT_EQ(got[0].words, c.words) << c.what;
    }
}

TEST(WmfDevice, SaveWritesTheWholeFileOrNothing) {
    const std::string dir = make_temp_dir("wmf");
    WmfDevice d;
    draw_everything(d);
    const std::string file = dir + "/everything.wmf";
    ASSERT_EQ(d.save(file.c_str(), FOPEN_QUIET), 0);
    const std::string text = read_file(file);
    const Bytes written(text.begin(), text.end());
    EXPECT_EQ(written, d.bytes());
    check_converts(file);

    // An existing file is kept unless replacing was asked for.
    WmfDevice blank;
    EXPECT_EQ(blank.save(file.c_str(), FOPEN_QUIET), 602);
    EXPECT_EQ(read_file(file), text);
    EXPECT_EQ(blank.save(file.c_str(), FOPEN_QUIET | FOPEN_REPLACE), 0);
    EXPECT_EQ(read_file(file).size(), blank.bytes().size());

    // A missing directory fails and leaves nothing.
    const std::string lost = dir + "/no/such.wmf";
    EXPECT_NE(d.save(lost.c_str(), FOPEN_QUIET), 0);
    EXPECT_EQ(read_file(lost), "<missing>");
    remove_tree(dir);
}

// A recorded graph replayed through the device converts like any metafile.
TEST(WmfDevice, ReplayedGraphConverts) {
    const GraphPrefs saved = g_gph_prefs;
    g_gph_prefs = GraphPrefs{};
    g_gph_prefs.win_fonts = 1;
    WmfDevice d(g_gph_prefs.x_res, g_gph_prefs.y_res, g_gph_prefs.x_ext, g_gph_prefs.y_ext);
    gph_dev_surface(&d, 0, 0, d.width(), d.height());
    gph_rec_init();
    gph_rec_begin();
    auto put = [](std::initializer_list<int> bytes) {
        for (int b : bytes) gph_rec_put_byte(b);
    };
    auto word = [](int v) {
        gph_rec_put_byte(v & 0xFF);
        gph_rec_put_byte((v >> 8) & 0xFF);
    };
    put({0x81, 0x84, 0x01, 0x02, 0x00, 0x17, 0x5a, 0x00, 0x7d});
    put({0x70, 3});                                                   // pen 3
    put({0x30}), word(100), word(200), word(20000), word(30000), put({1});   // line
    put({0x60}), word(5000), word(5000), word(9000), word(12000), put({4});  // box
    put({0x68}), word(12000), word(20000), word(3000), word(0), word(5461), put({0});  // pie
    put({0x21}), word(15000), word(25000);                            // symbol O
    gph_rec_put_byte(0x0f);
    gph_replay(&d, 0, 0, d.width(), d.height(), 0, 1);
    gph_dev_surface(nullptr, 0, 0, 1, 1);
    g_gph_prefs = saved;

    const Metafile m = read_wmf(d.bytes());
    ASSERT_EQ(m.error, "");
    bool line = false, rect = false, pie = false, ellipse = false;
    for (const Record& r : m.records) {
        line |= r.function == 0x0213;
        rect |= r.function == 0x041B;
        pie |= r.function == 0x081A;
        ellipse |= r.function == 0x0418;
    }
    EXPECT_TRUE(line && rect && pie && ellipse);
    const std::string dir = make_temp_dir("wmfreplay");
    const std::string file = dir + "/graph.wmf";
    ASSERT_EQ(d.save(file.c_str(), FOPEN_QUIET), 0);
    check_converts(file);
    remove_tree(dir);
}

}  // namespace
