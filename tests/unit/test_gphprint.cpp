// Tests of gphprint and the graph pictures: options that leave the graph
// preferences as they were, the page layout and logo line, the metafile a
// print writes, and the copy settings and SVG size.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/interp_state.h"
#include "engine/limits.h"
#include "engine/macros.h"
#include "graphics/device/record_device.h"
#include "graphics/display_list.h"
#include "graphics/gph_prefs.h"
#include "graphics/gph_print.h"
#include "graphics/graph.h"
#include "graphics/graphics_cmds.h"
#include "graphics/renderer.h"
#include "tests/unit/test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

bool same_prefs(const GraphPrefs& a, const GraphPrefs& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The widths of the pens a placeable metafile creates.
std::vector<int> pen_widths(const std::string& file) {
    const Bytes b(file.begin(), file.end());
    auto u16 = [&](size_t at) { return static_cast<unsigned>(b.at(at) | (b.at(at + 1) << 8)); };
    std::vector<int> widths;
    for (size_t at = 22 + 18; at + 6 <= b.size();) {
        const size_t words = u16(at) | (size_t{u16(at + 2)} << 16);
        if (words < 3) break;
        if (u16(at + 4) == 0x02FA) widths.push_back(static_cast<int>(u16(at + 8)));
        at += 2 * words;
    }
    return widths;
}

// A graph drawn as a program draws it: a box in pen 2 and a line in pen 1.
class GphPrintTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        gph_rec_init();
        make_dir();
        saved_ = g_gph_prefs;
        g_gph_prefs = GraphPrefs{};
        g_set.graphics = 1;
        g_flags.running_program = 1;
        for (const char* line : {"open", "pen 2", "box 1000 1000 20000 30000 2", "pen 1",
                                 "line 2000 2000 22000 31000", "close"})
            ASSERT_EQ(run(cmd_gph, line), 0) << line;
        g_flags.running_program = 0;
        take();
    }
    void TearDown() override {
        g_gph_prefs = saved_;
        DataTest::TearDown();
    }
    int gphprint(const std::string& args) { return run(cmd_gphprint, args); }
    GraphPrefs saved_;
};

TEST_F(GphPrintTest, EveryFailingOptionLeavesThePreferencesAsTheyWere) {
    GraphPrefs& p = g_gph_prefs;
    p.print_logo = 0;
    p.win_fonts = 0;
    for (int i = 1; i < 10; ++i) p.thickness[i] = 10 - i;
    for (int i = 0; i < GPH_MAG_COUNT; ++i) p.mag[i] = 50 + i;
    gph_symbol_sizes();
    const GraphPrefs before = p;
    struct Case {
        const char* args;
        const char* message;
    };
    const Case cases[] = {
        {", rx(0)", "rx must be between 1 and 1000"},
        {", thickness(1a)", "'a' not a valid thickness"},
        {", thickness(1234567891)", "'1' not a valid thickness"},
        {", copies(26) nologo", "copies must be between 1 and 25"},
        {", thickness(12) shading(5)", "shading must be between 1 and 4"},
        {", thickness(99) resize(5) sd(1001)", "sd must be between 1 and 1000"},
        {", s.(0) orvexfonts", "s. must be between 1 and 1000"},
        {", symbols(20) leftmargin(801)", "leftmargin must be between 0 and 800"},
        {", topmargin(1101)", "topmargin must be between 0 and 1100"},
        {", rx(50) nosuch", "nosuch invalid"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gphprint(c.args), 198) << c.args;
        EXPECT_NE(take().find(c.message), std::string::npos) << c.args;
        EXPECT_TRUE(same_prefs(p, before)) << c.args;
        EXPECT_EQ(g_gph_renderer.shading, 0) << c.args;
    }
}

TEST_F(GphPrintTest, AMetafileNameWritesTheGraphWithThePrintsThicknesses) {
    const Bytes before_list = [] {
        Bytes b;
        if (!gph_rec_rewind())
            for (int c; (c = gph_rec_get_byte()) >= 0;) b.push_back(static_cast<unsigned char>(c));
        return b;
    }();
    // Relative names are taken in the current directory.
    char cwd[PATH_BUF];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(run("cd \"" + path("") + "\""), 0);
    take();
    ASSERT_EQ(gphprint(", saving(x.WMF) thickness(13)"), 0);
    const std::string wmf = read_file(path("x.WMF"));
    ASSERT_GT(wmf.size(), 40u);
    EXPECT_EQ(wmf.substr(0, 4), "\xd7\xcd\xc6\x9a");
    const std::vector<int> widths = pen_widths(wmf);
    EXPECT_NE(std::find(widths.begin(), widths.end(), 3), widths.end());   // pen 2
    EXPECT_EQ(g_gph_prefs.thickness[2], 1);
    EXPECT_EQ(take(), "");

    // Without the option every pen keeps thickness 1; the name exists now.
    EXPECT_EQ(gphprint(", saving(x.WMF)"), 602);
    ASSERT_EQ(gphprint(", saving(x.WMF, replace)"), 0);
    for (int w : pen_widths(read_file(path("x.WMF")))) EXPECT_EQ(w, 1);

    // Printing added nothing to the graph's display list.
    Bytes after_list;
    ASSERT_EQ(gph_rec_rewind(), 0);
    for (int c; (c = gph_rec_get_byte()) >= 0;) after_list.push_back(static_cast<unsigned char>(c));
    EXPECT_EQ(after_list, before_list);
    ASSERT_EQ(chdir(cwd), 0);
}

TEST(GphPrintPage, TheGraphSitsInsideTheMarginsAndTheLogoLineBelowIt) {
    // 300 dots per inch on a Letter page: 1.25 and 1 inch margins, at most
    // 6 by 4 inches; a narrow printable width limits the width.
    const GphRect r = gph_print_rect(300, 2550, 3300, 125, 100);
    EXPECT_EQ(r.left, 375);
    EXPECT_EQ(r.top, 300);
    EXPECT_EQ(r.right, 375 + 1800);
    EXPECT_EQ(r.bottom, 300 + 1200);
    const GphRect narrow = gph_print_rect(300, 1500, 3300, 0, 0);
    EXPECT_EQ(narrow.right, 1500);

    // On a page of 816 x 1056 at 96 dpi the graph is (120, 96)-(696, 480);
    // the logo line's rules and marks lie below it, at its right end.
    gph_rec_init();
    const GraphPrefs saved = g_gph_prefs;
    mac_set("D_GNAME", "Orvex 6.0 user");
    RecordDevice dev(816, 1056);
    EXPECT_EQ(gph_print_page(&dev, 125, 100), 0);
    int below = 0, right = 0;
    for (const std::string& op : dev.ops) {
        int x1, y1, x2, y2;
        if (std::sscanf(op.c_str(), "line %d %d %d %d", &x1, &y1, &x2, &y2) != 4) continue;
        if (y1 > 480 && y2 > 480) {
            ++below;
            right = std::max({right, x1, x2});
        }
    }
    EXPECT_GT(below, 10);
    EXPECT_GE(right, 120 + 576 * 99 / 100 - 2);
    EXPECT_LE(right, 696);
    g_gph_prefs = saved;
    mac_set("D_GNAME", "");
}

TEST(GphCopySettings, KeepOnlyWhatTheHeaderWordsHold) {
    struct Case {
        long long value;
        bool res_kept, mm_kept;
        int mm_stored;
    };
    const Case cases[] = {
        {0, false, false, 0}, {1, true, true, 100}, {150, true, true, 15000},
        {327, true, true, 32700}, {328, true, false, 0}, {32767, true, false, 0},
        {32768, false, false, 0}, {-5, false, false, 0},
    };
    for (const Case& c : cases) {
        int res = 7, size = 7;
        EXPECT_EQ(gph_copy_set_res(&res, c.value), c.res_kept) << c.value;
        EXPECT_EQ(res, c.res_kept ? c.value : 7) << c.value;
        EXPECT_EQ(gph_copy_set_size_mm(&size, c.value), c.mm_kept) << c.value;
        EXPECT_EQ(size, c.mm_kept ? c.mm_stored : 7) << c.value;
    }
}

TEST(GphSvgSize, TheRootElementGetsTheSizeInMillimetresAndTheViewBox) {
    std::string svg = "<?xml version=\"1.0\"?>\n<svg width=\"1mm\" height=\"2mm\"\n viewBox=\"0 0 5 5\" "
                      "xmlns=\"http://www.w3.org/2000/svg\">\n<g/></svg>\n";
    ASSERT_TRUE(gph_svg_set_size(&svg, 1800, 1200, 15000, 10050));
    EXPECT_NE(svg.find("<svg width=\"150.00mm\" height=\"100.50mm\"\n viewBox=\"0 0 1800 1200\" xmlns"),
              std::string::npos)
        << svg;
    // Attributes the generator left out are added; an <svgx> element is not the root.
    std::string bare = "<svgx/><svg/>";
    ASSERT_TRUE(gph_svg_set_size(&bare, 10, 20, 100, 200));
    EXPECT_EQ(bare, "<svgx/><svg width=\"1.00mm\" height=\"2.00mm\" viewBox=\"0 0 10 20\"/>");
    std::string none = "<html/>";
    EXPECT_FALSE(gph_svg_set_size(&none, 1, 1, 1, 1));
}

}  // namespace
