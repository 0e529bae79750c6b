// Tests of graph using: saved graphs redrawn scaled into a grid of cells,
// either byte order, web addresses, and damaged files
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/interp_state.h"
#include "engine/settings.h"
#include "graphics/gph_stream.h"
#include "tests/unit/graph_family_test.h"
#include "tests/unit/test_http_server.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The rounding of the layout: a * b / c to the nearest integer.
int nsr(int a, int b, int c) { return ((2 * static_cast<long long>(a) * b) / c + 1) / 2; }

// A record stream written byte by byte, in either byte order.
struct Stream {
    Bytes b;
    bool high_first = false;
    explicit Stream(int rows = 23063, int cols = 32000, bool high = false) : high_first(high) {
        b = {0x81, 0x84, 0x01, static_cast<unsigned char>(high ? 1 : 2), 0x00};
        word(rows);
        word(cols);
    }
    void byte(int v) { b.push_back(static_cast<unsigned char>(v & 0xFF)); }
    void word(int v) {
        if (high_first) byte(v >> 8);
        byte(v);
        if (!high_first) byte(v >> 8);
    }
    Stream& rec(int code, std::initializer_list<int> words, std::initializer_list<int> bytes = {}) {
        byte(code);
        for (int w : words) word(w);
        for (int x : bytes) byte(x);
        return *this;
    }
    Stream& text(int row, int col, const std::string& t) {
        rec(0x40, {row, col}, {0, 255, static_cast<int>(t.size()) + 1});
        for (char c : t) byte(c);
        byte(0);
        return *this;
    }
    Stream& end() { return rec(0x0F, {}); }
};

// The same stream with the other byte order: the fourth byte changed and
// every 16-bit value swapped.
std::string swapped(const std::string& ours) {
    GphMemSource src{reinterpret_cast<const unsigned char*>(ours.data()), ours.size()};
    GphDecoder d;
    GphRecord r;
    gph_decode_begin(&d, gph_mem_get, &src, &r);
    Stream s(r.v[0], r.v[1], true);
    for (int st = gph_decode_next(&d, &r); st == GPH_DEC_RECORD; st = gph_decode_next(&d, &r)) {
        s.byte(r.code);
        for (int i = 0; i < gph_record_words(r.code); ++i) s.word(r.v[i]);
        if (r.code == 0x40) {
            s.byte(r.b[0]);
            s.byte(r.b[1]);
            s.byte(r.b[2]);
            for (int i = 0; i < r.b[2]; ++i) s.byte(r.text[i]);
        } else if (r.code == 0x30 || r.code == 0x60 || r.code == 0x68 || r.code == 0x70) {
            s.byte(r.b[0]);
        }
    }
    s.end();
    return std::string(s.b.begin(), s.b.end());
}

class GraphUsingTest : public GraphFamilyTest {
protected:
    void save(const std::string& name, const Stream& s) {
        write_file(path(name), std::string(s.b.begin(), s.b.end()));
    }
    // Runs graph using on the files, saving the result as g.gph; its records.
    Ops redraw(const std::string& args, int* rc = nullptr) { return graph("using " + args, rc); }
    std::string files(std::initializer_list<const char*> names) {
        std::string s;
        for (const char* n : names) s += "\"" + path(n) + "\" ";
        return s + ",";
    }
};

// The last n records.
Ops tail(const Ops& ops, size_t n) { return Ops(ops.end() - static_cast<long>(std::min(n, ops.size())), ops.end()); }

Ops only(const Ops& ops, const std::string& word) { return gph_ops_only(ops, word); }

TEST_F(GraphUsingTest, OneFileFillsThePageLessItsCaptionStrip) {
    Stream s;
    s.rec(0x70, {}, {3})
        .rec(0x30, {0, 0, 23063, 32000}, {1})
        .rec(0x21, {1000, 2000})
        .rec(0x52, {1000, 2000, 300})
        .rec(0x41, {570, 290})
        .text(500, 600, "abc")
        .rec(0x60, {100, 200, 300, 400}, {2})
        .rec(0x68, {5000, 6000, 700, 100, 200}, {1})
        .rec(0x71, {10, 20, 30, 40})
        .end();
    save("one.gph", s);
    // The area: rows 0 to 22376 (the caption strip cut off), every column.
    auto row = [](int r) { return std::to_string(nsr(r, 22376, 23063)); };
    const Ops want = {
        "pen 3",
        "line 0 0 22376 32000 s1",
        "point 1 " + row(1000) + " 2000",
        "psize 2 " + row(1000) + " 2000 300",
        "size " + row(570) + " 290",
        "text 'abc' " + row(500) + " 600 v0 a-1",
        "box " + row(100) + " 200 " + row(300) + " 400 s2",
        "pie " + row(5000) + " 6000 700 100 200 s1",
        "clear " + row(10) + " 20 " + row(30) + " 40",
    };
    int rc = -1;
    // The name without its extension finds one.gph.
    EXPECT_EQ(tail(redraw("\"" + path("one") + "\",", &rc), want.size()), want);
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(g_graph.open);

    // A title below takes its margin off the area and is drawn itself.
    const Ops ops = redraw(files({"one"}) + " title(T)");
    EXPECT_EQ(only(ops, "text").front().rfind("text 'T' ", 0), 0u);
    EXPECT_EQ(only(ops, "line"), Ops{"line 0 0 " + std::to_string(22376 - 923 - 185) + " 32000 s1"});
}

TEST_F(GraphUsingTest, SeveralFilesShareASquareGridAndMarginsShrinkEach) {
    save("d.gph", Stream().rec(0x30, {0, 0, 23063, 32000}, {1}).end());
    auto lines = [](const Ops& ops) { return only(ops, "line"); };
    // Four graphs: 2 x 2 cells of rows 0..22376 and columns 0..32000.
    EXPECT_EQ(lines(redraw(files({"d", "d", "d", "d"}))),
              (Ops{"line 0 0 11188 16000 s1", "line 0 16000 11188 32000 s1", "line 11188 0 22376 16000 s1",
                   "line 11188 16000 22376 32000 s1"}));
    // Five: a 3 x 3 grid, the fifth in its middle cell.
    const auto five = lines(redraw(files({"d", "d", "d", "d", "d"})));
    ASSERT_EQ(five.size(), 5u);
    EXPECT_EQ(five[4], "line " + std::to_string(nsr(1, 22376, 3)) + " " + std::to_string(nsr(1, 32000, 3)) +
                           " " + std::to_string(nsr(2, 22376, 3)) + " " + std::to_string(nsr(2, 32000, 3)) + " s1");
    // margin(50): half the cell's height and width, centred in it.
    EXPECT_EQ(lines(redraw(files({"d"}) + " margin(50)")),
              Ops{"line 5594 8000 16782 24000 s1"});
}

TEST_F(GraphUsingTest, FilesOfEitherByteOrderRedrawAlike) {
    save("src.gph", Stream(20000, 30000)
                        .rec(0x30, {100, 200, 19000, 29000}, {1})
                        .text(-5, 700, "hi")
                        .rec(0x55, {300, 400, 50})
                        .rec(0x68, {5000, 6000, 700, -100, 32767}, {1})
                        .end());
    redraw(files({"src"}));
    const std::string ours = read_file(path("g.gph"));
    write_file(path("ours.gph"), ours);
    write_file(path("other.gph"), swapped(ours));
    ASSERT_NE(read_file(path("other.gph"))[3], 2);
    redraw(files({"ours"}));
    const std::string from_ours = read_file(path("g.gph"));
    redraw(files({"other"}));
    EXPECT_EQ(read_file(path("g.gph")), from_ours);
}

TEST_F(GraphUsingTest, DamagedFilesAreReadSafely) {
    // Symbols beyond the format's seven are skipped; a file cut inside a
    // record ends there and its graph counts as complete.
    Stream s;
    s.rec(0x27, {10, 10}).rec(0x5F, {20, 20, 5}).rec(0x20, {30, 30}).text(40, 40, std::string(254, 'x'));
    s.rec(0x30, {1, 2});
    save("cut.gph", s);
    int rc = -1;
    const Ops ops = redraw(files({"cut"}), &rc);
    EXPECT_EQ(rc, 0);
    // The point and the text, read whole; nothing of the skipped records.
    const std::string r30 = std::to_string(nsr(30, 22376, 23063)), r40 = std::to_string(nsr(40, 22376, 23063));
    EXPECT_EQ(tail(ops, 3), (Ops{"pen 1", "point 0 " + r30 + " 30", "text '" + std::string(254, 'x') + "' " + r40 +
                                                                  " 40 v0 a-1"}));
    EXPECT_FALSE(g_graph.open);
}

TEST_F(GraphUsingTest, BadFilesAndOptionsAreRefused) {
    Stream bad;
    bad.b[2] = 0x02;   // not the third byte of a graph file
    save("bad.gph", bad.end());
    save("flat.gph", Stream(0, 32000).end());
    save("odd.gph", Stream().rec(0x90, {1, 2}).end());
    save("ok.gph", Stream().end());
    // An unknown code is judged before its operands: near the end of the
    // file, with its operands cut short, it stops the command all the same.
    save("oddlast.gph", Stream().rec(0x90, {}));
    save("oddcut.gph", Stream().rec(0x90, {1}));
    // No graph file is left of a failure.
    expect_refusals({
        {"using " + files({"bad"}), 610, "bad.gph not Orvex format"},
        {"using " + files({"ok", "flat"}), 610, "flat.gph not Orvex format"},   // a page of no rows
        {"using " + files({"none"}), 601, "none.gph not found"},
        {"using " + files({"ok"}) + " margin(51)", 198, "margin must be between 0 and 50"},
        {"using " + files({"ok"}) + " bogus", 198, "bogus invalid"},
        {"using " + files({"odd"}), 1, ""},   // a record of no known kind stops the command
        {"using " + files({"oddlast"}), 1, ""},
        {"using " + files({"oddcut"}), 1, ""},
    });
}

TEST_F(GraphUsingTest, WebAddressesAreFetchedFirst) {
    g_set.checksum = 0;
    const Stream s = Stream().rec(0x30, {0, 0, 23063, 32000}, {1}).end();
    const std::string body(s.b.begin(), s.b.end());
    TestHttpServer server({{{"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\n\r\n" + body}}});
    int rc = -1;
    const Ops ops = redraw(server.url("/g.gph") + ",", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(tail(ops, 1), Ops{"line 0 0 22376 32000 s1"});
    ASSERT_GE(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].rfind("GET /g.gph ", 0), 0u);
}

}  // namespace
