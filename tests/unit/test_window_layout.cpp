// Window layout and fonts: the default arrangements, the layout keys and the font sections.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/prefs.h"
#include "graphics/gph_prefs.h"
#include "tests/unit/test_support.h"
#include "ui/common/font_faces.h"
#include "ui/common/layout.h"

namespace {

// Each test keeps its preferences in a home directory of its own.
class LayoutTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = make_temp_dir("layout");
        const char* home = std::getenv("HOME");
        saved_home_ = home ? home : "";
        setenv("HOME", dir_.c_str(), 1);
        layout_set_screen(1024, 768);
    }
    void TearDown() override {
        setenv("HOME", saved_home_.c_str(), 1);
        remove_tree(dir_);
    }
    static std::string pref(const char* section, const char* key) {
        char buf[256];
        win_pref_read(section, key, "<none>", buf, sizeof buf);
        return buf;
    }

private:
    std::string dir_, saved_home_;
};

TEST_F(LayoutTest, DefaultFrameIsCentredOnTheScreen) {
    struct Case {
        int w, h;
        int x, y, fw, fh;
        int results_width;   // tells the arrangement apart
    };
    const Case cases[] = {
        {1024, 768, 187, 126, 650, 516, 501},
        {800, 600, 75, 42, 650, 516, 501},   // exactly 800 by 600 is large
        {799, 600, 79, 60, 640, 480, 495},
        {800, 599, 80, 59, 640, 480, 495},
        {640, 480, 0, 0, 640, 480, 495},
        {600, 400, 0, 0, 640, 480, 495},     // never left of or above the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        layout_set_screen(c.w, c.h);
        win_layout_defaults();
        EXPECT_EQ(g_layout.frame.x, c.x);
        EXPECT_EQ(g_layout.frame.y, c.y);
        EXPECT_EQ(g_layout.frame.width, c.fw);
        EXPECT_EQ(g_layout.frame.height, c.fh);
        EXPECT_EQ(g_layout.slots[SLOT_RESULTS].width, c.results_width);
    }
    // The Review and Variables windows start one pixel left of the desktop.
    layout_set_screen(1024, 768);
    win_layout_defaults();
    EXPECT_EQ(g_layout.slots[SLOT_REVIEW].x, -1);
    EXPECT_EQ(g_layout.slots[SLOT_VARIABLES].y, 195);
    EXPECT_EQ(g_layout.slots[SLOT_VIEWER].shown, 0);
    EXPECT_EQ(g_layout.slots[SLOT_DOEDIT].width, 640);
}

TEST_F(LayoutTest, KeysRoundTripAndShortListsKeepTheRest) {
    win_layout_defaults();
    win_layout_set(SLOT_LOG, 0, 12, -3, 400, 200);
    g_layout.frame = {5, 6, 700, 550};
    layout_save();
    EXPECT_EQ(pref("Orvex", "OrvexWin"), "5,6,700,550");
    EXPECT_EQ(pref("Orvex", "LogWin"), "0,12,-3,400,200");
    EXPECT_EQ(pref("Orvex", "DoeWin"), "0,15,15,640,400");

    // A "TextWin" of three numbers moves the Results window and keeps its
    // default size; a text that stops being numbers keeps the rest.
    win_pref_write("Orvex", "TextWin", "1,10,10");
    win_pref_write("Orvex", "CmdWin", "0,7,x,1,1");
    layout_load();
    const LayoutSlot r = win_layout_get(SLOT_RESULTS);
    EXPECT_EQ(r.shown, 1);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 10);
    EXPECT_EQ(r.width, 501);
    EXPECT_EQ(r.height, 309);
    const LayoutSlot c = win_layout_get(SLOT_COMMAND);
    EXPECT_EQ(c.shown, 0);
    EXPECT_EQ(c.x, 7);
    EXPECT_EQ(c.y, 348);
    EXPECT_EQ(win_layout_get(SLOT_LOG).y, -3);
    EXPECT_EQ(g_layout.frame.width, 700);
}

TEST_F(LayoutTest, FontSectionsRoundTripAndAbsentOnesGiveTheDefault) {
    WinFont f = win_font_default(FONT_RESULTS);
    EXPECT_STREQ(f.face, "Orvex 6x8");
    EXPECT_EQ(f.height, -8);
    EXPECT_EQ(f.pitch_family, 53);
    std::snprintf(f.face, sizeof f.face, "%s", "Courier New");
    f.height = -15;
    f.italic = 1;
    win_font_save("Reswind", f);
    EXPECT_EQ(pref("Reswind", "Exists"), "Exists");
    EXPECT_EQ(pref("Reswind", "Height"), "-15");
    WinFont back;
    EXPECT_EQ(win_font_load("Reswind", &back), 0);
    EXPECT_STREQ(back.face, "Courier New");
    EXPECT_EQ(back.height, -15);
    EXPECT_EQ(back.italic, 1);
    EXPECT_EQ(back.weight, 300);

    // Anything but "Exists" marks the section absent: the record stays.
    win_pref_write("Logwind", "Exists", "exists");
    win_pref_write("Logwind", "Facename", "Arial");
    WinFont kept = win_font_default(FONT_LOG);
    EXPECT_EQ(win_font_load("Logwind", &kept), 1);
    EXPECT_STREQ(kept.face, "Orvex 5x12");

    // Fields missing from a present section take the reader's defaults.
    win_pref_write("Command", "Exists", "Exists");
    WinFont partial;
    EXPECT_EQ(win_font_load("Command", &partial), 0);
    EXPECT_STREQ(partial.face, "Terminal");
    EXPECT_EQ(partial.width, 10);
    EXPECT_EQ(partial.height, -12);
    EXPECT_EQ(partial.charset, 1);

    win_fonts_load_all();
    EXPECT_STREQ(g_window_fonts[FONT_RESULTS].face, "Courier New");
    EXPECT_STREQ(g_window_fonts[FONT_LOG].face, "Orvex 5x12");
    EXPECT_STREQ(g_window_fonts[FONT_GRAPH].face, "Arial");
    EXPECT_STREQ(g_doedit_font.face, "Courier New");
    EXPECT_EQ(g_doedit_font.height_twips, 195);
    EXPECT_EQ(g_doedit_font.tabs, 6);
}

// The graph font is the graph preferences' record: what the Graph
// window's "&Fonts" chose is what the "GphDot" keys keep across a restart,
// and Default Windowing puts it back to Arial.
TEST_F(LayoutTest, GraphFontIsKeptFromTheGraphPreferences) {
    const GphFontDesc saved = g_gph_prefs.font;
    std::snprintf(g_gph_prefs.font.face, sizeof g_gph_prefs.font.face, "%s", "Liberation Serif");
    g_gph_prefs.font.weight = 700;
    g_gph_prefs.font.italic = 1;
    win_fonts_save_all();
    EXPECT_EQ(pref("GphDot", "Facename"), "Liberation Serif");
    EXPECT_EQ(pref("GphDot", "Weight"), "700");
    g_gph_prefs.font = GphFontDesc{};
    win_fonts_load_all();
    EXPECT_STREQ(g_gph_prefs.font.face, "Liberation Serif");
    EXPECT_EQ(g_gph_prefs.font.weight, 700);
    EXPECT_EQ(g_gph_prefs.font.italic, 1);
    win_fonts_default_all();
    EXPECT_STREQ(g_gph_prefs.font.face, "Arial");
    EXPECT_EQ(g_gph_prefs.font.weight, 400);
    g_gph_prefs.font = saved;
}

TEST_F(LayoutTest, DoeditFontRoundTrips) {
    DoeditFont f = win_doedit_font_default();
    f.size = 12;
    f.colour = 0xFF0000u;
    f.mask = 0xA0000001u;
    win_doedit_font_save("DoEdwind", f);
    EXPECT_EQ(pref("DoEdwind", "dwMask"), "2684354561");
    DoeditFont back;
    EXPECT_EQ(win_doedit_font_load("DoEdwind", &back), 0);
    EXPECT_EQ(back.size, 12);
    EXPECT_EQ(back.colour, 0xFF0000u);
    EXPECT_EQ(back.mask, 0xA0000001u);
}

TEST(FontFaces, NamesMapToTheInstalledFaces) {
    struct Case {
        const char* name;
        int height, width;
        const char* family;   // null: the GUI font
        int pixels;
        int cell;   // a bitmap face's width, which sizes its stand-in
    };
    const Case cases[] = {
        {"Arial", -12, 8, "Liberation Sans", 12, 0},
        {"courier new", 16, 0, "Liberation Mono", 16, 0},
        {"MS Sans Serif", -11, 4, nullptr, 0, 0},
        {"System", -13, 0, nullptr, 0, 0},
        // The bitmap faces: the width in the name, whatever the record says.
        {"Orvex 6x8", -8, 6, "DejaVu Sans Mono", 0, 6},
        {"Orvex 5x12", -12, 9, "DejaVu Sans Mono", 0, 5},
        {"Orvex 8x12", -20, 0, "DejaVu Sans Mono", 0, 8},
        {"Terminal", -12, 10, "DejaVu Sans Mono", 0, 10},
        {"Terminal", -12, 0, "DejaVu Sans Mono", 0, 8},
        {"Liberation Serif", -14, 7, "Liberation Serif", 14, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FaceChoice f = font_face_for(c.name, c.height, c.width);
        EXPECT_EQ(f.cell_width, c.cell);
        if (c.family) {
            ASSERT_NE(f.family, nullptr);
            EXPECT_STREQ(f.family, c.family);
        } else {
            EXPECT_EQ(f.family, nullptr);
        }
        EXPECT_EQ(f.pixel_size, c.pixels);
    }
}

}  // namespace
