// Tests of the General Preferences: the Results colours and their keys, and
// the pages of the sheet with their cancel and apply.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/front_end.h"
#include "engine/prefs.h"
#include "net/proxy.h"
#include "tests/unit/test_support.h"
#include "ui/common/general_prefs.h"

namespace {

class GeneralPrefsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        make_dir();
        const char* home = std::getenv("HOME");
        saved_home_ = home ? home : "";
        setenv("HOME", dir().c_str(), 1);
        saved_proxy_ = g_proxy;
        saved_editor_ = g_editor_prefs;
        win_rescolor_defaults();
    }
    void TearDown() override {
        setenv("HOME", saved_home_.c_str(), 1);
        g_proxy = saved_proxy_;
        g_editor_prefs = saved_editor_;
        win_rescolor_defaults();
        EngineTest::TearDown();
    }
    static std::string pref(const char* section, const char* key) {
        char buf[256];
        win_pref_read(section, key, "<none>", buf, sizeof buf);
        return buf;
    }

private:
    std::string saved_home_;
    ProxySettings saved_proxy_;
    WinEditorPrefs saved_editor_;
};

TEST_F(GeneralPrefsTest, ResultsColoursKeys) {
    // Nothing stored: the defaults, blanks of the default lists skipped.
    win_rescolor_load("Results");
    const unsigned want[RESCOLOR_COUNT] = {0x000000, 0x00ffff, 0x00ff00, 0xffff00, 0x0000ff, 0xffffff};
    for (int i = 0; i < RESCOLOR_COUNT; ++i) EXPECT_EQ(g_rescolor.table[i], want[i]) << i;
    // Saved without blanks, in entry order.
    win_rescolor_set(4, 200, 10, 20);
    win_rescolor_save("Results");
    EXPECT_EQ(pref("Results", "Red"), "0,255,0,0,200,255");
    EXPECT_EQ(pref("Results", "Green"), "0,255,255,255,10,255");
    EXPECT_EQ(pref("Results", "Blue"), "0,0,0,255,20,255");
    // A stored list of three numbers changes only the first three red parts.
    win_rescolor_defaults();
    ASSERT_EQ(win_pref_write("Results", "Red", "9, 8,7"), 0);
    ASSERT_EQ(win_pref_write("Results", "Green", "0,255,255,255,0,255"), 0);
    ASSERT_EQ(win_pref_write("Results", "Blue", "0,0,0,255,0,255"), 0);
    win_rescolor_load("Results");
    const int red[RESCOLOR_COUNT] = {9, 8, 7, 0, 255, 255};
    for (int i = 0; i < RESCOLOR_COUNT; ++i) EXPECT_EQ(g_rescolor.rgb[i][0], red[i]) << i;
    EXPECT_EQ(g_rescolor.table[0], 9u);
}

// What a session saves, the next one reads whole, through the preferences
// file: the line gap, a colour list shorter than the colours, and a proxy
// host kept by a sheet whose field was emptied.
TEST_F(GeneralPrefsTest, PreferencesRoundTripThroughTheFile) {
    const int saved_gap = win_results_linegap();
    ASSERT_EQ(win_pref_write("Results", "space", "4"), 0);
    win_results_set_linegap(1);
    win_general_prefs_load();
    EXPECT_EQ(win_results_linegap(), 4);
    win_results_set_linegap(7);
    win_general_prefs_save();
    EXPECT_EQ(pref("Results", "space"), "7");
    win_results_set_linegap(1);
    win_general_prefs_load();
    EXPECT_EQ(win_results_linegap(), 7);
    win_results_set_linegap(saved_gap);

    // At start-up the colours hold nothing yet: a list of three red parts
    // sets those three over the defaults, and Pens 4 and 5 keep red and white.
    ASSERT_EQ(win_pref_write("Results", "Red", "10,20,30"), 0);
    g_rescolor = ResultsColours{};
    win_rescolor_load("Results");
    const unsigned char want[RESCOLOR_COUNT][3] = {
        {10, 0, 0}, {20, 255, 0}, {30, 255, 0}, {0, 255, 255}, {255, 0, 0}, {255, 255, 255}};
    for (int i = 0; i < RESCOLOR_COUNT; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(g_rescolor.rgb[i][k], want[i][k]) << i << " " << k;
    EXPECT_EQ(g_rescolor.table[4], 0x0000ffu);
    EXPECT_EQ(g_rescolor.table[5], 0xffffffu);

    // The proxy host stored, the sheet applied with the field emptied, the
    // settings saved and read again: the host stays.
    g_proxy = ProxySettings{};
    net_set_proxy_host("proxy.example");
    net_proxy_save();
    g_proxy = ProxySettings{};
    net_proxy_reload();
    NetworkPage page;
    network_page_open(&page);
    EXPECT_EQ(page.host, "proxy.example");
    page.host.clear();
    network_page_apply(&page);
    net_proxy_save();
    g_proxy = ProxySettings{};
    net_proxy_reload();
    EXPECT_STREQ(g_proxy.host, "proxy.example");
}

TEST_F(GeneralPrefsTest, NumberLists) {
    struct Case {
        const char* text;
        int read;
        int values[3];
    };
    const Case cases[] = {
        {"1,2,3", 3, {1, 2, 3}},   {"  4,  5", 2, {4, 5, -1}},   {"", 0, {-1, -1, -1}},
        {"7,x,9", 1, {7, -1, -1}}, {"1,2,3,4", 3, {1, 2, 3}},    {"-5", 1, {-5, -1, -1}},
    };
    for (const Case& c : cases) {
        int v[3] = {-1, -1, -1};
        EXPECT_EQ(win_pref_numbers(c.text, v, 3), c.read) << c.text;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i], c.values[i]) << c.text << " " << i;
    }
}

TEST_F(GeneralPrefsTest, PagesCancelPutBackWhatTheyFound) {
    RescolorPage colours;
    rescolor_page_open(&colours);
    win_rescolor_set(4, 1, 2, 3);   // Pen 4, the colour of errors
    rescolor_page_cancel(&colours);
    EXPECT_EQ(g_rescolor.table[4], 0x0000ffu);

    g_editor_prefs = {true, true, false};
    EditorPage editor;
    editor_page_open(&editor);
    g_editor_prefs = {false, false, true};
    editor_page_cancel(&editor);
    EXPECT_TRUE(g_editor_prefs.preserve);
    EXPECT_FALSE(g_editor_prefs.vnames);
    // Saved as switches and read back.
    win_general_prefs_save();
    EXPECT_EQ(pref("Editor", "Vnames"), "no");
    EXPECT_EQ(pref("Editor", "Preserve"), "yes");
    g_editor_prefs = {};
    win_general_prefs_load();
    EXPECT_FALSE(g_editor_prefs.vnames);
}

TEST_F(GeneralPrefsTest, NetworkPage) {
    g_proxy = ProxySettings{};
    net_set_proxy_host("old.example");
    net_set_proxy_user("me");
    net_set_proxy_password("secret");
    NetworkPage page;
    network_page_open(&page);
    EXPECT_EQ(page.port, "80");
    EXPECT_EQ(page.password, "secret");
    // Authorisation needs the proxy: checking it checks both, clearing the
    // proxy clears both.
    network_page_click_auth(&page, true);
    EXPECT_TRUE(page.use_proxy);
    EXPECT_TRUE(g_proxy.use_proxy && g_proxy.use_auth);
    network_page_click_proxy(&page, false);
    EXPECT_FALSE(page.use_auth);
    EXPECT_FALSE(g_proxy.use_proxy || g_proxy.use_auth);
    // Apply: an emptied field leaves its setting as it was; a port that is
    // no valid number keeps the old one.
    page.host = "";
    page.user = "you";
    page.password = "";
    page.port = "80x";
    network_page_apply(&page);
    EXPECT_STREQ(g_proxy.host, "old.example");
    EXPECT_STREQ(g_proxy.user, "you");
    EXPECT_STREQ(g_proxy.password, "secret");
    EXPECT_EQ(g_proxy.port, 80);
    page.host = "new.example";
    network_page_apply(&page);
    EXPECT_STREQ(g_proxy.host, "new.example");
    for (const char* bad : {"", "0", "65536", "-1", "8 0"}) {
        page.port = bad;
        network_page_apply(&page);
        EXPECT_EQ(g_proxy.port, 80) << bad;
    }
    page.port = "3128";
    network_page_apply(&page);
    EXPECT_EQ(g_proxy.port, 3128);
    // Cancel puts back what the page found.
    network_page_cancel(&page);
    EXPECT_STREQ(g_proxy.host, "old.example");
    EXPECT_STREQ(g_proxy.user, "me");
    EXPECT_STREQ(g_proxy.password, "secret");
    EXPECT_EQ(g_proxy.port, 80);
    EXPECT_FALSE(g_proxy.use_proxy);
}

}  // namespace
