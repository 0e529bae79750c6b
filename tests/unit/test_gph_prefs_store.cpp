// Tests of the graph preferences in the preference file: the current ones,
// the named schemes, and values the file holds
// that cannot be used.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/prefs.h"
#include "graphics/gph_prefs.h"
#include "graphics/gph_prefs_store.h"
#include "tests/unit/test_support.h"

namespace {

bool same_prefs(const GraphPrefs& a, const GraphPrefs& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Each test has a home directory, and so a preference file, of its own.
class GphPrefsStore : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        make_dir();
        home_ = std::make_unique<ScopedHome>(dir());
        saved_ = g_gph_prefs;
        std::memcpy(saved_names_, g_gph_scheme_names, sizeof saved_names_);
        gph_scheme_names_load();
    }
    void TearDown() override {
        home_.reset();
        g_gph_prefs = saved_;
        std::memcpy(g_gph_scheme_names, saved_names_, sizeof saved_names_);
        EngineTest::TearDown();
    }
    std::unique_ptr<ScopedHome> home_;
    GraphPrefs saved_;
    char saved_names_[GPH_SCHEMES + 1][GPH_SCHEME_NAME_MAX + 1];
};

GraphPrefs unusual() {
    GraphPrefs p;
    p.red[3] = 17;
    p.blue[9] = 3;
    p.thickness[4] = 7;
    p.mag[GPH_MAG_HORIZ] = 250;
    p.symbol_size[2] = 40;
    p.show_thick = 1;
    p.print_logo = 0;
    p.copy_metafile = 0;
    p.x_res = 900;
    p.y_ext = 32767;
    std::snprintf(p.font.face, sizeof p.font.face, "Liberation Serif");
    p.font.weight = 700;
    p.font.italic = 1;
    return p;
}

TEST_F(GphPrefsStore, AFreshInstallationHasTheDefaultsAndEightEmptySchemes) {
    EXPECT_STREQ(g_gph_scheme_names[0], "Default");
    for (int n = 1; n <= 8; ++n) EXPECT_STREQ(g_gph_scheme_names[n], "<Empty>");
    GraphPrefs p = unusual();
    gph_prefs_load(&p, "GphDot");
    GraphPrefs want;
    want.font = unusual().font;   // the font is loaded apart
    EXPECT_TRUE(same_prefs(p, want));
    EXPECT_EQ(gph_font_load(&p.font, "GphDot"), 1);
    // The default graph font is saved with its pitch and family: variable
    // pitch (2).
    gph_font_save(GphFontDesc{}, "GphDot");
    char pitch[8];
    win_pref_read("GphDot", "Pitchandfamily", "", pitch, sizeof pitch);
    EXPECT_STREQ(pitch, "2");
}

TEST_F(GphPrefsStore, ASavedSchemeLoadsBackWholeUnderItsName) {
    g_gph_prefs = unusual();
    ASSERT_EQ(gph_scheme_save(61, "Posters2026"), 0);
    EXPECT_STREQ(g_gph_scheme_names[1], "Posters2");   // 8 characters kept
    // An empty name is a name: the scheme is in use.
    ASSERT_EQ(gph_scheme_save(62, ""), 0);

    g_gph_prefs = GraphPrefs{};
    gph_scheme_names_load();
    EXPECT_STREQ(g_gph_scheme_names[1], "Posters2");
    EXPECT_STREQ(g_gph_scheme_names[2], "");
    ASSERT_EQ(gph_scheme_load(51), 0);
    EXPECT_TRUE(same_prefs(g_gph_prefs, unusual()));
    ASSERT_EQ(gph_scheme_load(50), 0);
    EXPECT_TRUE(same_prefs(g_gph_prefs, GraphPrefs{}));

    // The current preferences round-trip through their own section.
    gph_prefs_save(unusual(), "GphDot");
    GraphPrefs p;
    gph_prefs_load(&p, "GphDot");
    p.font = unusual().font;
    EXPECT_TRUE(same_prefs(p, unusual()));

    for (int id : {49, 59, 60, 69}) {
        EXPECT_EQ(gph_scheme_load(id), 1) << id;
        EXPECT_EQ(gph_scheme_save(id, "x"), 1) << id;
    }
}

TEST_F(GphPrefsStore, ValuesThatCannotBeUsedTakeTheirDefaults) {
    ASSERT_EQ(win_pref_write_all("GphDot", {{"Red", "1,2,x,,7"},
                                            {"Thick", "0,3"},
                                            {"xRes", "0"},
                                            {"yRes", "12a"},
                                            {"xExt", "40000"},
                                            {"yExt", "32767"},
                                            {"Prlogo", "No"},
                                            {"WinFonts", "no"},
                                            {"CopyAsWMF", "YES"},
                                            {"Prcolor", "yes"}}),
              0);
    GraphPrefs p;
    gph_prefs_load(&p, "GphDot");
    const GraphPrefs d;
    EXPECT_EQ(p.red[0], 1);
    EXPECT_EQ(p.red[1], 2);
    EXPECT_EQ(p.red[2], d.red[2]);
    EXPECT_EQ(p.red[3], d.red[3]);
    EXPECT_EQ(p.red[4], 7);
    EXPECT_EQ(p.thickness[1], 3);
    EXPECT_EQ(p.thickness[2], 1);
    EXPECT_EQ(p.x_res, 1800);
    EXPECT_EQ(p.y_res, 1200);
    EXPECT_EQ(p.x_ext, 15000);
    EXPECT_EQ(p.y_ext, 32767);
    EXPECT_EQ(p.print_logo, 1);   // only "no" turns it off
    EXPECT_EQ(p.win_fonts, 0);
    EXPECT_EQ(p.copy_metafile, 0);   // only "yes" turns it on
    EXPECT_EQ(p.print_color, 1);
}

}  // namespace
