// The Graph Preferences sheet, the graph copy options and the naming of a
// saved scheme: what each control stores, what Cancel puts back, and the
// values the copy settings refuse.
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/gph_prefs.h"
#include "graphics/gph_prefs_store.h"
#include "ui/window/tests/harness.h"
#include "ui/window/frame.h"
#include "ui/window/graph_prefs_sheet.h"

namespace {

// These tests drive the dialogs through their widgets and read the result in the global
// g_gph_prefs. The fixture starts each test from a default GraphPrefs, so that value is also what
// a cancelled dialog has to leave behind. Comparing whole structures catches changes in fields a
// test doesn't name. Scheme names are another shared global, loaded after HOME is pointed at a
// temporary directory.
bool same_prefs(const GraphPrefs& a, const GraphPrefs& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class GraphPrefsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        saved_ = g_gph_prefs;
        g_gph_prefs = GraphPrefs{};
        // Copied into a string because the setenv below may invalidate the pointer getenv
        // returned.
        const char* home = std::getenv("HOME");
        home_ = home ? home : "";
        setenv("HOME", dir_.path().toLocal8Bit().constData(), 1);
        // The names in memory are kept before the load can replace them, and the load comes after
        // HOME has changed.
        std::memcpy(names_, g_gph_scheme_names, sizeof names_);
        gph_scheme_names_load();
    }
    // Runs even when an ASSERT leaves the test early, so later tests get their globals and HOME
    // back.
    void TearDown() override {
        setenv("HOME", home_.c_str(), 1);
        std::memcpy(g_gph_scheme_names, names_, sizeof names_);
        g_gph_prefs = saved_;
        WindowTest::TearDown();
    }
    template <class W>
    static W* child(QWidget* root, const char* name) {
        // A widget of another class gives null, just as a missing one would.
        return qobject_cast<W*>(find_widget(root, name));
    }

private:
    GraphPrefs saved_;
    QTemporaryDir dir_;
    std::string home_;
    // Both memcpy calls take their length from this array, so its dimensions must match those of
    // g_gph_scheme_names.
    char names_[GPH_SCHEMES + 1][GPH_SCHEME_NAME_MAX + 1];
};

TEST_F(GraphPrefsTest, TheSheetStoresWhatIsChangedAndCancelPutsItBack) {
    GraphPrefsSheet sheet(frame());
    // No Graph window: no Apply button.
    auto* buttons = child<QDialogButtonBox>(&sheet, "buttons");
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Apply), nullptr);

    PromptAnswer colour;
    colour.result = PromptResult::OK;
    // Three different bytes, so swapped channels would show: red 0x12, green 0x34, blue 0x56.
    colour.colour = 0x123456;
    prompter().answer(colour);
    child<QPushButton>(&sheet, "pen3")->click();
    EXPECT_EQ(g_gph_prefs.red[3], 0x12);
    EXPECT_EQ(g_gph_prefs.green[3], 0x34);
    EXPECT_EQ(g_gph_prefs.blue[3], 0x56);
    prompter().answer(PromptResult::CANCEL);
    child<QPushButton>(&sheet, "pen0")->click();
    // Had the cancelled choice been stored, or the earlier colour used again, this would not be 0.
    EXPECT_EQ(g_gph_prefs.red[0], 0);

    child<QSlider>(&sheet, "thick4")->setValue(6);
    EXPECT_EQ(g_gph_prefs.thickness[4], 6);
    child<QCheckBox>(&sheet, "check1")->click();
    EXPECT_EQ(g_gph_prefs.print_color, 1);

    // Magnifications take effect on Apply: 0 for all symbols makes every
    // symbol size 0.
    child<QLineEdit>(&sheet, "mag3")->setText("0");
    EXPECT_EQ(g_gph_prefs.mag[GPH_MAG_ALL], 100);
    sheet.apply();
    EXPECT_EQ(g_gph_prefs.mag[GPH_MAG_ALL], 0);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(g_gph_prefs.symbol_size[k], 0);

    // Cancel also undoes what Apply has already stored, here the magnification and the symbol
    // sizes.
    sheet.reject();
    EXPECT_TRUE(same_prefs(g_gph_prefs, GraphPrefs{}));
}

TEST_F(GraphPrefsTest, AllFourTabsShowWhenTheSheetOpens) {
    GraphPrefsSheet sheet(frame());
    sheet.show();
    // The tab rectangles are measured only after the show and layout events have run.
    process_events();
    auto* tabs = child<QTabWidget>(&sheet, "pages");
    ASSERT_NE(tabs, nullptr);
    const QTabBar* bar = tabs->tabBar();
    ASSERT_EQ(bar->count(), 4);
    for (int i = 0; i < bar->count(); ++i) {
        const QRect r = bar->tabRect(i);
        EXPECT_GE(r.left(), 0) << i;
        // QRect::right() is the last column inside, left + width - 1, hence the - 1 on the widths.
        EXPECT_LE(r.right(), bar->width() - 1) << i;
        EXPECT_LE(bar->mapTo(&sheet, r.topRight()).x(), sheet.width() - 1) << i;
        // The whole label fits its tab.
        EXPECT_GE(r.width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i).remove('&'))) << i;
    }
    // No scroll arrows.
    for (const QToolButton* arrow : bar->findChildren<QToolButton*>()) EXPECT_FALSE(arrow->isVisible());
    sheet.reject();
}

TEST_F(GraphPrefsTest, CopyOptionsKeepOnlyUsableValuesAndCancelRestores) {
    CopyOptionsDialog options(frame());
    EXPECT_TRUE(options.metafile()->isChecked());
    EXPECT_EQ(options.metafile()->text(), "&Metafile (SVG)");
    EXPECT_EQ(options.bitmap()->text(), "&Bitmap (PNG)");
    {
        CopyOptions2Dialog advanced(&options);
        // The field shows whole millimetres while x_ext holds hundredths: 15000 shows as 150.
        EXPECT_EQ(advanced.edit(2)->text(), "150");
        advanced.edit(0)->setText("40000");   // beyond the header's words
        advanced.edit(1)->setText("600");
        advanced.edit(2)->setText("327");
        advanced.edit(3)->setText("328");
        advanced.accept();
    }
    // Each field is judged alone. 40000 is refused and 1800 stays, while 600 is taken; 327 becomes
    // 32700, but 328 would be 32800, past the signed 16-bit limit of 32767, so 10000 stays.
    EXPECT_EQ(g_gph_prefs.x_res, 1800);
    EXPECT_EQ(g_gph_prefs.y_res, 600);
    EXPECT_EQ(g_gph_prefs.x_ext, 32700);
    EXPECT_EQ(g_gph_prefs.y_ext, 10000);
    options.bitmap()->setChecked(true);
    EXPECT_EQ(g_gph_prefs.copy_metafile, 0);
    EXPECT_FALSE(options.advanced()->isEnabled());
    // Cancel here also takes back what the accepted inner dialog stored.
    options.reject();
    EXPECT_TRUE(same_prefs(g_gph_prefs, GraphPrefs{}));
}

TEST_F(GraphPrefsTest, ASchemeIsSavedUnderANameOfAtMostEightCharacters) {
    frame();
    // The name shown is selected in the field that has the keyboard: typing
    // replaces it, up to 8 characters.
    post_to_modal([](QWidget* dialog) {
        QWidget* field = dialog->focusWidget();
        // The dialog must be closed on this path too, or its modal loop would never return to the
        // test. An ASSERT would leave only the lambda.
        if (!field) {
            ADD_FAILURE() << "no field has the keyboard";
            static_cast<QDialog*>(dialog)->reject();
            return;
        }
        // Eleven characters are typed, and the field keeps the first eight, "Posters2".
        QTest::keyClicks(field, "Posters2026");
        QTest::keyClick(field, Qt::Key_Return);
    });
    g_gph_prefs.thickness[2] = 5;
    // Command 61 saves to scheme 1 and command 51 loads it; 62 saves to scheme 2.
    ASSERT_TRUE(win_gscheme_save(61));
    EXPECT_STREQ(g_gph_scheme_names[1], "Posters2");
    // Back to defaults first, so the 5 can come only from the saved scheme.
    g_gph_prefs = GraphPrefs{};
    win_gscheme_load(51);
    EXPECT_EQ(g_gph_prefs.thickness[2], 5);
    post_to_modal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    EXPECT_FALSE(win_gscheme_save(62));
    EXPECT_STREQ(g_gph_scheme_names[2], "<Empty>");
}

}  // namespace
