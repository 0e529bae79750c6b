// Tests of the graph record stream, the display list, graph sessions and the
// gph command
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/file_layer.h"
#include "engine/interp_state.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "graphics/display_list.h"
#include "graphics/gph_ops.h"
#include "graphics/gph_stream.h"
#include "graphics/graph.h"
#include "graphics/graph_cmd_util.h"
#include "graphics/graphics_cmds.h"
#include "tests/unit/test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Going through unsigned char lets file bytes from 0x80 up, such as the leading 0x81, compare
// equal to the literals in a Bytes.
Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// gph runs as a program would run it.
class GphTest : public DataTest {
protected:
    // gph open returns 198 while running_program is 0, so the flag is raised here; a test of the
    // other case has to clear it itself.
    void SetUp() override {
        DataTest::SetUp();
        gph_rec_init();
        make_dir();
        g_flags.running_program = 1;
    }
    // Ends a graph that a failed assertion or a test's last step left open, so that it cannot
    // reach into the next test. This comes before the flag is cleared and the base class cleans
    // up.
    void TearDown() override {
        if (g_graph.open) gph_end(0, 0);
        g_flags.running_program = 0;
        DataTest::TearDown();
    }
    int gph(const std::string& args) { return run(cmd_gph, args); }
    // The replace option lets a test save to the same name twice. A name without an extension is
    // written with .gph added, which is why "t1" is read back as t1.gph.
    std::string open_saving(const std::string& name) {
        return "open, saving(\"" + path(name) + "\", replace)";
    }
};

TEST_F(GphTest, DiagonalAndEmptyGraphsAreWrittenByteForByte) {
    for (int graphics : {1, 0}) {
        g_set.graphics = graphics;
        ASSERT_EQ(gph(open_saving("t1")), 0);
        ASSERT_EQ(gph("line 0 0 23063 32000"), 0);
        ASSERT_EQ(gph("close"), 0);
        // Words are stored low byte first. Nine bytes of header end with the page, 0x5a17 = 23063
        // rows and 0x7d00 = 32000 columns. Then come 0x41 with the text size 570 and 290, 0x70
        // with pen 1, 0x30 with the four coordinates and the pen of the line, and 0x0f as the end.
        const Bytes want = {0x81, 0x84, 0x01, 0x02, 0x00, 0x17, 0x5a, 0x00, 0x7d,
                            0x41, 0x3a, 0x02, 0x22, 0x01, 0x70, 0x01, 0x30, 0x00,
                            0x00, 0x00, 0x00, 0x17, 0x5a, 0x00, 0x7d, 0x01, 0x0f};
        EXPECT_EQ(bytes_of(read_file(path("t1.gph"))), want) << "graphics " << graphics;

        ASSERT_EQ(gph(open_saving("empty.gph")), 0);
        ASSERT_EQ(gph("close"), 0);
        // Header, page, the text size of the session and pen 1 of gph open.
        EXPECT_EQ(read_file(path("empty.gph")).size(), 9u + 5 + 2 + 1);
    }
}

TEST_F(GphTest, GraphicsOffLeavesTheDisplayListAlone) {
    g_set.graphics = 1;
    ASSERT_EQ(gph("open"), 0);
    ASSERT_EQ(gph("box 10 10 20 20 3"), 0);
    ASSERT_EQ(gph("close"), 0);
    // Reads the display list from its start until the -1 at its end. A refused rewind gives an
    // empty vector, which cannot pass for the recording because its size is asserted below.
    auto replayed = [] {
        Bytes b;
        if (gph_rec_rewind()) return b;
        for (int c; (c = gph_rec_get_byte()) >= 0;) b.push_back(static_cast<unsigned char>(c));
        return b;
    };
    const Bytes before = replayed();
    ASSERT_EQ(before.size(), 9u + 5 + 2 + 10 + 1);

    g_set.graphics = 0;
    ASSERT_EQ(gph(open_saving("off")), 0);
    ASSERT_EQ(gph("line 1 1 2 2"), 0);
    ASSERT_EQ(gph("close"), 0);
    // The box and the line are both records of 10 bytes, so the two graphs have equal sizes;
    // comparing the contents is what tells them apart.
    EXPECT_EQ(replayed(), before);
    EXPECT_EQ(read_file(path("off.gph")).size(), 9u + 5 + 2 + 10 + 1);

    // The same when the shown graph was never replayed (no window asked for
    // it), so that its recording is still open: the graph drawn with
    // graphics off adds nothing to it.
    g_set.graphics = 1;
    ASSERT_EQ(gph("open"), 0);
    ASSERT_EQ(gph("box 10 10 20 20 3"), 0);
    ASSERT_EQ(gph("close"), 0);
    g_set.graphics = 0;
    ASSERT_EQ(gph(open_saving("off")), 0);
    ASSERT_EQ(gph("line 1 1 2 2"), 0);
    ASSERT_EQ(gph("close"), 0);
    // The box was drawn again with the same commands, so the bytes of the first recording are
    // still the expected ones.
    EXPECT_EQ(replayed(), before);
}

TEST_F(GphTest, FailingSubcommandsEndTheGraph) {
    g_flags.running_program = 0;
    EXPECT_EQ(gph("open"), 198);
    EXPECT_FALSE(g_graph.open);
    g_flags.running_program = 1;

    struct Case {
        const char* line;
        int rc;
    };
    // The largest row is 23063 and the largest column 32000, so 23064 and 32001 are each one too
    // far. Each subcommand has its own return code, while a second open and an unknown word give
    // the general 198.
    const Case cases[] = {
        {"line 0 0 23064 0", 807},      {"line 0 -1 0 0", 807},
        {"clear 10 10 5 20", 803},      {"clear 1 1 2", 803},
        {"pen 10", 804},                {"pen 1.5", 804},
        {"text 23064 0 0 0 hi", 805},   {"text 10 10 0 2 hi", 805},
        {"box 0 0 1 1 5", 811},         {"point 0 0 100 7", 812},
        {"point 0 32001 100 1", 812},   {"arc 100 100 50 200 100 0", 814},
        {"arc 100 100 50 0 32768 0", 814}, {"font 23064 10", 815},
        {"open", 198},                  {"frobnicate", 198},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(gph("open"), 0);
        EXPECT_EQ(gph(c.line), c.rc) << c.line;
        EXPECT_FALSE(g_graph.open) << c.line;
        // 801 is the answer when no graph is open. It also leaves none open, so the open of the
        // next case succeeds.
        EXPECT_EQ(gph("pen 1"), 801) << c.line;
    }
    // Boxes need no order of their corners.
    ASSERT_EQ(gph("open"), 0);
    EXPECT_EQ(gph("box 10 10 5 20 0"), 0);
    EXPECT_TRUE(g_graph.open);
    EXPECT_EQ(gph("close"), 0);
}

TEST_F(GphTest, TextIsTheRestOfTheLineWithItsBlank) {
    ASSERT_EQ(gph(open_saving("txt")), 0);
    ASSERT_EQ(gph("text 100 200 1 -1 Hi there"), 0);
    ASSERT_EQ(gph("close"), 0);
    const std::string f = read_file(path("txt.gph"));
    // After header, size and pen: code, row, column, vertical, alignment 255,
    // length 10 and " Hi there" with its NUL.
    const std::string want("\x40\x64\x00\xc8\x00\x01\xff\x0a Hi there\0\x0f", 19);
    // The first 16 bytes are the header (9), the text size (5) and the pen (2). The explicit
    // length of 19 in the expected string is needed because it holds NULs: 1 + 2 + 2 + 1 + 1 + 1 +
    // 10 + 1.
    EXPECT_EQ(f.substr(16), want);
}

// y runs 1000, 1100, ...; three observations are off the page, one has a
// missing symbol and one a symbol of 7.
TEST_F(GphTest, VpointCountsDrawnSymbolsAndSkipsBadSymbols) {
    ASSERT_EQ(run("set obs 100"), 0);
    ASSERT_EQ(run("generate y = 1000 + 100*_n"), 0);
    ASSERT_EQ(run("generate x = 500"), 0);
    ASSERT_EQ(run("replace x = 32000 in 5"), 0);   // on the edge: not drawable
    ASSERT_EQ(run("replace y = . in 6"), 0);
    ASSERT_EQ(run("replace x = -3 in 7"), 0);
    ASSERT_EQ(run("generate s = 2"), 0);
    ASSERT_EQ(run("generate z = 150"), 0);

    ASSERT_EQ(gph(open_saving("vp")), 0);
    ASSERT_EQ(gph("vpoint y x"), 0);
    // Observations 5, 6 and 7 drop out of the 100. The largest y, 1000 + 100 * 100 = 11000, is
    // still on the page.
    EXPECT_EQ(g_result[3], 97);
    ASSERT_EQ(run("replace s = . in 1"), 0);
    ASSERT_EQ(run("replace s = 7 in 2"), 0);
    ASSERT_EQ(gph("vpoint y x z s in 1/10"), 0);
    EXPECT_EQ(g_result[1], 1);
    EXPECT_EQ(g_result[2], 10);
    // Of the ten observations in range, 5, 6 and 7 are still undrawable, and 1 and 2 now have
    // unusable symbols, which leaves five. A bad symbol skips its observation and does not fail
    // the command.
    EXPECT_EQ(g_result[3], 5);
    ASSERT_EQ(run("assert r(N) == 5"), 0);
    ASSERT_EQ(gph("close"), 0);

    // Every record reads back as a known one: no symbol code beyond 0x56.
    const std::string f = read_file(path("vp.gph"));
    GphMemSource src{reinterpret_cast<const unsigned char*>(f.data()), f.size()};
    GphDecoder d;
    GphRecord r;
    // The header counts as the first record, so the loop below starts with the one after it.
    ASSERT_EQ(gph_decode_begin(&d, gph_mem_get, &src, &r), GPH_DEC_RECORD);
    int points = 0, st;
    while ((st = gph_decode_next(&d, &r)) == GPH_DEC_RECORD)
        if (r.code >= 0x50 && r.code < 0x60) {
            ++points;
            EXPECT_LE(r.code, 0x56);
        }
    EXPECT_EQ(st, GPH_DEC_END);
    // Both vpoint commands wrote to the same file, so its symbol records must add up to the two
    // reported counts.
    EXPECT_EQ(points, 97 + 5);

    // Each failing vpoint ends the graph, so every bad line needs an open of its own.
    EXPECT_EQ(gph("open"), 0);
    EXPECT_EQ(gph("vpoint y"), 813);
    ASSERT_EQ(gph("open"), 0);
    EXPECT_EQ(gph("vpoint y x, symbol(9)"), 813);
    ASSERT_EQ(gph("open"), 0);
    EXPECT_EQ(gph("vpoint y x, bogus"), 813);
}

TEST_F(GphTest, VlineBridgesAMissingObservation) {
    ASSERT_EQ(run("set obs 3"), 0);
    ASSERT_EQ(run("generate y = 100*_n"), 0);
    ASSERT_EQ(run("generate x = 10*_n"), 0);
    ASSERT_EQ(run("replace y = . in 2"), 0);
    ASSERT_EQ(gph(open_saving("vl")), 0);
    ASSERT_EQ(gph("vline y x"), 0);
    EXPECT_EQ(g_result[3], 1);
    ASSERT_EQ(gph("close"), 0);
    const std::string f = read_file(path("vl.gph"));
    // One line joins observations 1 and 3: from row 100, column 10 to row 300 (0x012c), column 30,
    // with pen 1, then the end byte. The missing observation neither breaks the line nor adds a
    // segment.
    const std::string want("\x30\x64\x00\x0a\x00\x2c\x01\x1e\x00\x01\x0f", 11);
    EXPECT_EQ(f.substr(16), want);
}

TEST_F(GphTest, ProgramEndClosesItsGraph) {
    write_file(path("g.do"),
               "capture program drop drawit\nprogram define drawit\n gph open, saving(\"" + path("p.gph") +
                   "\", replace)\n gph line 0 0 10 10\nend\ndrawit\n");
    // The fixture's flag is cleared so that gph open succeeds because drawit is running. The
    // program has no gph close, so the final 0x0f checked below comes from its ending.
    g_flags.running_program = 0;
    ASSERT_EQ(run("do \"" + path("g.do") + "\""), 0);
    EXPECT_FALSE(g_graph.open);
    const std::string f = read_file(path("p.gph"));
    ASSERT_EQ(f.size(), 9u + 5 + 2 + 10 + 1);
    EXPECT_EQ(f.back(), '\x0f');
}

TEST_F(GphTest, BboxCutsTheCaptionStrip) {
    // Start from the parser's defaults: an earlier command may have left
    // its own accept settings behind.
    g_accept = AcceptSettings{};
    syn_accept_options_only();
    tok_set_input(", bbox(0,0,23063,32000,570,290,0)");
    ASSERT_EQ(syn_parse_std(), 0);
    GraphBox box, caption;
    int values[7], given = 0;
    ASSERT_EQ(gph_bbox_option(&box, &caption, values, &given), 0);
    EXPECT_EQ(given, 1);
    // The box gives up its bottom 687 rows (23063 - 22376) to the caption, and the two share the
    // edge at 22376.
    EXPECT_EQ(box.bottom, 22376);
    EXPECT_EQ(caption.top, 22376);
    EXPECT_EQ(caption.bottom, 23063);

    // In turn: six values where seven are needed, a row past 23063, a text size of 0, and a last
    // value of 2.
    for (const char* bad : {", bbox(0,0,23063,32000,570,290)", ", bbox(0,0,23064,32000,570,290,0)",
                            ", bbox(0,0,100,100,0,290,0)", ", bbox(0,0,100,100,570,290,2)"}) {
        g_accept = AcceptSettings{};
        syn_accept_options_only();
        tok_set_input(bad);
        ASSERT_EQ(syn_parse_std(), 0);
        EXPECT_EQ(gph_bbox_option(&box, &caption, values, &given), 198) << bad;
    }
}

// ---------------------------------------------------------------- display list

TEST(GphDisplayList, RecordingsReplayWholeAndTwice) {
    gph_rec_init();
    ASSERT_TRUE(g_gph_rec.spill_open);
    for (int size : {100, 16383, 16384, 16385, 32768}) {
        gph_rec_begin();
        EXPECT_EQ(gph_rec_get_byte(), -1);   // nothing to read while recording
        // The pattern is shifted by the size, so consecutive recordings begin with different bytes
        // (100, 255, 0, 1, 0) and leftovers of the previous one would show up as mismatches.
        for (int i = 0; i < size; ++i) gph_rec_put_byte((i * 7 + size) & 0xFF);
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_EQ(gph_rec_rewind(), 0) << size;
            int n = 0, bad = 0;
            for (int c; (c = gph_rec_get_byte()) >= 0; ++n)
                if (c != ((n * 7 + size) & 0xFF)) ++bad;
            EXPECT_EQ(n, size) << size << " pass " << pass;
            EXPECT_EQ(bad, 0);
        }
        // A full block is spilled even when nothing follows it, but a partial block is spilled
        // only if the recording is longer than one block. With blocks of 16384 bytes the five
        // sizes give 0, 0, 1, 2 and 2.
        EXPECT_EQ(g_gph_rec.spilled, size / GPH_REC_BLOCK + (size > GPH_REC_BLOCK && size % GPH_REC_BLOCK ? 1 : 0)) << size;
    }
}

TEST(GphDisplayList, AnOpenGraphIsNeverCut) {
    gph_rec_init();
    gph_rec_begin();
    for (int i = 0; i < 20000; ++i) gph_rec_put_byte(i & 0xFF);
    g_graph.open = 1;
    // The refused rewind must leave the recording open, so that the next 20000 bytes are appended
    // to the first. The flag is set by hand, with no real graph behind it, and has to be cleared
    // before the rewind that should succeed.
    EXPECT_EQ(gph_rec_rewind(), 1);
    for (int i = 20000; i < 40000; ++i) gph_rec_put_byte(i & 0xFF);
    g_graph.open = 0;
    ASSERT_EQ(gph_rec_rewind(), 0);
    int n = 0;
    while (gph_rec_get_byte() >= 0) ++n;
    EXPECT_EQ(n, 40000);
}

// ---------------------------------------------------------------- stream

TEST(GphStream, WriterFlushesWordsWholeAndBytesToTheBrim) {
    // mkstemp writes the final name over the X's, so this must be a writable array.
    char name[] = "/tmp/orvex_gphwXXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    GphFileWriter* w = gph_file_new(fd);
    for (int i = 0; i < 510; ++i) gph_file_put_byte(w, 1);
    EXPECT_EQ(file_size(fd), 0);
    gph_file_put_word(w, 0x0203);        // 510 + 2 reaches 512: flushed first
    EXPECT_EQ(file_size(fd), 510);
    // The word already takes 2 bytes of the buffer, and these 510 fill it to exactly 512. The next
    // single byte forces the write, and the file grows to 510 + 512 = 1022.
    for (int i = 0; i < 510; ++i) gph_file_put_byte(w, 4);
    EXPECT_EQ(file_size(fd), 510);       // 512 bytes buffered, none written
    gph_file_put_byte(w, 5);
    EXPECT_EQ(file_size(fd), 1022);
    // Freeing the writer writes out the one byte still buffered but leaves the descriptor open for
    // the test to measure and close.
    gph_file_free(w);
    EXPECT_EQ(file_size(fd), 1023);
    close(fd);
    std::remove(name);
}

TEST(GphStream, DecoderReadsEitherByteOrderAndStopsAtTheEnd) {
    // A line, a text and a sized symbol, low byte first and high byte first.
    const Bytes low = {0x81, 0x84, 0x01, 0x02, 0x00, 0x17, 0x5a, 0x00, 0x7d,
                       0x30, 0x01, 0x00, 0xff, 0xff, 0x03, 0x00, 0x04, 0x00, 0x02,
                       0x40, 0x05, 0x00, 0x06, 0x00, 0x00, 0xff, 0x03, 'h', 'i', 0x00,
                       0x53, 0x07, 0x00, 0x08, 0x00, 0x09, 0x00, 0x0f};
    Bytes high = low;
    // The fourth header byte gives the byte order: 2 for low byte first, 1 for high byte first.
    high[3] = 1;
    // These are the offsets of the first byte of every word: two in the header, four in the line,
    // two in the text and three in the symbol. Single bytes and the characters stay in place.
    for (size_t i : {5u, 7u, 10u, 12u, 14u, 16u, 20u, 22u, 31u, 33u, 35u}) std::swap(high[i], high[i + 1]);
    // The cast gives both list elements the type const Bytes*; without it the element type could
    // not be deduced.
    for (const Bytes* s : {&low, static_cast<const Bytes*>(&high)}) {
        GphMemSource src{s->data(), s->size()};
        GphDecoder d;
        GphRecord r;
        ASSERT_EQ(gph_decode_begin(&d, gph_mem_get, &src, &r), GPH_DEC_RECORD);
        EXPECT_EQ(r.v[0], 23063);
        EXPECT_EQ(r.v[1], 32000);
        ASSERT_EQ(gph_decode_next(&d, &r), GPH_DEC_RECORD);
        EXPECT_EQ(r.v[0], 1);
        // Words are signed, so 0xffff reads as -1, and so does the single alignment byte 0xff of
        // the text below.
        EXPECT_EQ(r.v[1], -1);
        EXPECT_EQ(r.v[3], 4);
        EXPECT_EQ(r.b[0], 2);
        ASSERT_EQ(gph_decode_next(&d, &r), GPH_DEC_RECORD);
        EXPECT_STREQ(r.text, "hi");
        EXPECT_EQ(r.b[1], -1);
        ASSERT_EQ(gph_decode_next(&d, &r), GPH_DEC_RECORD);
        EXPECT_EQ(r.code, 0x53);
        EXPECT_EQ(r.v[2], 9);
        EXPECT_EQ(gph_decode_next(&d, &r), GPH_DEC_END);
    }
    // Cut anywhere inside a record: short, never a read past the input.
    for (size_t n = 10; n < low.size() - 1; ++n) {
        GphMemSource src{low.data(), n};
        GphDecoder d;
        GphRecord r;
        ASSERT_EQ(gph_decode_begin(&d, gph_mem_get, &src, &r), GPH_DEC_RECORD);
        int st;
        while ((st = gph_decode_next(&d, &r)) == GPH_DEC_RECORD) {}
        // A cut can also fall between two records, as at n = 19 just after the line, so either
        // status is accepted.
        EXPECT_TRUE(st == GPH_DEC_SHORT || st == GPH_DEC_END) << n;
        EXPECT_LE(src.pos, n);
    }
    const Bytes not_graph = {0x81, 0x84, 0x02, 0x02, 0x00};
    GphMemSource src{not_graph.data(), not_graph.size()};
    GphDecoder d;
    GphRecord r;
    // The third byte is 2 where the streams above have 1. The input also stops before the page
    // size, yet the result must be a bad header and not a short read.
    EXPECT_EQ(gph_decode_begin(&d, gph_mem_get, &src, &r), GPH_DEC_BAD_HEADER);
}

}  // namespace
