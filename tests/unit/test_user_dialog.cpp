// Tests of user dialogs without a toolkit: the control definitions, the
// value flow between controls and globals, the button loop, and the file
// boxes answered by a scripted prompter.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/dataset.h"
#include "data/variables.h"
#include "engine/interp_state.h"
#include "engine/macros.h"
#include "engine/output.h"
#include "engine/run_facts.h"
#include "tests/unit/test_support.h"
#include "ui/common/file_actions.h"
#include "ui/common/prompt.h"
#include "ui/common/pump.h"
#include "ui/common/type_ahead_ring.h"
#include "ui/common/user_dialog.h"

namespace {

// The scripted window of a test: each wait runs the next step, which
// clicks, types or closes as a user would.
std::vector<std::function<void()>> g_steps;
// Index of the next step to run. Assigning g_steps does not rewind it, so a test that runs a
// second script after one that advanced it must set it back to 0.
size_t g_step = 0;
int g_refreshes = 0;

// The index moves on before the step runs, so a step that led to another wait would get the
// following step, not itself again. Once the script is used up the dialog is closed, which is what
// ends a test that gives no steps at all.
void fake_wait() {
    if (g_step < g_steps.size()) g_steps[g_step++]();
    else udlg_closed();
}
void fake_close() { udlg_closed(); }
void fake_refresh() { ++g_refreshes; }
void fake_metrics(int* w, int* h, int* bx, int* by) {
    *w = 800;
    *h = 600;
    *bx = 10;
    *by = 16;
}

void press(int ctl) { udlg_press(ctl); }

class UserDialogTest : public DataTest {
protected:
    // The control definitions, the dialog state, the front end, the key ring and the prompter are
    // all globals shared by the whole test process. Each is reset here, since a control or a last
    // window position left by an earlier test would change the counts, indexes and places that the
    // tests expect.
    void SetUp() override {
        DataTest::SetUp();
        make_dir();
        udlg_clear_definitions();
        g_udlg = UserDialogState{};
        g_udlg_front = UserDialogFrontEnd{};
        g_steps.clear();
        g_step = 0;
        g_refreshes = 0;
        win_ring_reset();
        win_file_dialog_reset();
        ui_set_prompter(&prompter);
    }
    // The prompter is a member of the fixture, so its global pointer has to be cleared before the
    // fixture is destroyed. The base class is torn down last, the reverse of SetUp.
    void TearDown() override {
        ui_set_prompter(nullptr);
        g_udlg_front = UserDialogFrontEnd{};
        g_udlg = UserDialogState{};
        win_ring_reset();
        // These are the global macros that the tests set or let the dialog write. A test that uses
        // another name needs it added here, or its value may reach later tests.
        for (const char* m : {"g", "a", "b", "c", "r", "lst", "cmb", "btn", "fname", "ed", "bg"}) mac_drop(m);
        DataTest::TearDown();
    }
    // Needed by tests that run "window dialog" through to its end. The others call udlg_open and
    // the event functions directly, or expect the command to be refused before any window is
    // needed.
    void use_fake_window() {
        g_udlg_front.wait = fake_wait;
        g_udlg_front.close = fake_close;
        g_udlg_front.refresh = fake_refresh;
        g_udlg_front.metrics = fake_metrics;
    }
    // Runs the line as in a windowed session. The plain run of the base fixture acts as batch
    // mode, where the window commands are ignored, so the two are not interchangeable here.
    static int wrun(const std::string& line, std::string* text = nullptr) { return run_windowed(line, text); }
    // Returning a std::string keeps the value beyond the life of the local buffer. Tests that must
    // see that a macro is gone, rather than read its text, ask mac_value_ptr for a null pointer
    // instead.
    static std::string global(const char* name) {
        char buffer[MACRO_BUF];
        return mac_get(name, buffer);
    }
    ScriptedPrompter prompter;
};

TEST_F(UserDialogTest, DefinitionsFillTheirFields) {
    ASSERT_EQ(wrun("window control check \"&Robust && more\" 10 12 80 10 a left"), 0);
    ASSERT_EQ(wrun("wdctl edit 1 2 3 4 b maxlen 20 password"), 0);
    ASSERT_EQ(wrun("window c mcombo lst 5 6 7 8 c parse(,)"), 0);
    ASSERT_EQ(wrun("window control radbegin \"x\" 1 1 1 1 r"), 0);
    ASSERT_EQ(wrun("window control static g 1 1 10 10 blackframe"), 0);
    ASSERT_EQ(wrun("window control button \"OK\" 1 1 1 1 btn default escape"), 0);
    ASSERT_EQ(g_udlg.count, 6);
    const DialogControl& check = g_udlg_controls[0];
    EXPECT_EQ(check.kind, DLG_CHECK);
    // A single ampersand marks the access key and is taken out, while a doubled one stands for one
    // literal ampersand.
    EXPECT_STREQ(check.text, "Robust & more");
    EXPECT_EQ(check.extra, DLG_STYLE_LEFT_TEXT);
    EXPECT_EQ(check.x, 10);
    EXPECT_EQ(check.height, 10);
    EXPECT_STREQ(check.global, "a");
    EXPECT_EQ(g_udlg_controls[1].kind, DLG_PASSWORD);
    // What extra holds depends on the kind of control: the length limit for an edit box, the
    // separator character for a combo box, a style for the others checked here.
    EXPECT_EQ(g_udlg_controls[1].extra, 20);
    EXPECT_EQ(g_udlg_controls[2].kind, DLG_MCOMBO);
    EXPECT_STREQ(g_udlg_controls[2].text, "lst");
    EXPECT_EQ(g_udlg_controls[2].extra, ',');
    EXPECT_EQ(g_udlg_controls[3].extra, DLG_STYLE_GROUP);
    EXPECT_EQ(g_udlg_controls[4].extra, DLG_STATIC_BLACKFRAME);
    EXPECT_EQ(g_udlg_controls[5].extra, DLG_STYLE_DEFAULT);
    // Controls are numbered from 0 in the order of definition, so the sixth is 5. One button can
    // be both default and escape; -1 means that no button has the role, as for help here.
    EXPECT_EQ(g_udlg.default_ctl, 5);
    EXPECT_EQ(g_udlg.escape_ctl, 5);
    EXPECT_EQ(g_udlg.help_ctl, -1);
}

TEST_F(UserDialogTest, RefusedDefinitionsCountNothing) {
    // One accepted button comes first for two reasons: it makes the second "default" an error, and
    // it gives the loop a count of 1 that a refused line must leave alone.
    ASSERT_EQ(wrun("window control button \"OK\" 1 1 1 1 btn default"), 0);
    struct Case {
        const char* line;
        int rc;
        const char* text;
    };
    const Case cases[] = {
        {"window control clear x", 101, "x not allowed"},
        {"window control button \"B\" 1 1 1 1 btn default", 110, "default already defined"},
        {"window control static g 1 abc 10 10", 111, "abc not found"},
        {"window control static g 1 1 10", 198, "invalid syntax"},
        {"window control static 1g 1 1 10 10", 198, "1g invalid name"},
        {"window control static g 1 1 10 10 Left", 101, "Left not allowed"},
        {"window control edit 1 1 1 1 g maxlen x", 111, "x not found"},
        {"window control scombo l 1 1 1 1 g parse(,,)", 101, "parse(,,) not allowed"},
        {"window control widget", 101, "widget not allowed"},
        {"window control chec \"a\" 1 1 1 1 g", 101, "chec not allowed"},
        {"window control", 198, "invalid syntax"},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(wrun(c.line, &text), c.rc) << c.line;
        EXPECT_NE(text.find(c.text), std::string::npos) << c.line << ": " << text;
        // Checked after each case, so that a line refused late, after some of its fields were
        // read, is seen to leave no half-defined control behind.
        EXPECT_EQ(g_udlg.count, 1) << c.line;
    }
    EXPECT_EQ(wrun("window control clear"), 0);
    EXPECT_EQ(g_udlg.count, 0);
    // Clearing must also forget the default button; otherwise its index would point at a control
    // that no longer exists.
    EXPECT_EQ(g_udlg.default_ctl, -1);
}

TEST_F(UserDialogTest, FiftyFiveControlsAtMost) {
    // ASSERT stops at the first definition that fails, so the refusal below can only come from the
    // one control beyond the limit.
    for (int i = 0; i < UDLG_MAX_CONTROLS; ++i) ASSERT_EQ(wrun("window control static g 1 1 10 10"), 0);
    std::string text;
    EXPECT_EQ(wrun("window control static g 1 1 10 10", &text), 1000);
    EXPECT_NE(text.find("too many dialog controls"), std::string::npos);
    EXPECT_EQ(g_udlg.count, UDLG_MAX_CONTROLS);
}

TEST_F(UserDialogTest, DialogRefusals) {
    std::string text;
    EXPECT_EQ(wrun("window dialog \"\" . . 10 10", &text), 198);
    EXPECT_NE(text.find("You must specify a title for the dialog"), std::string::npos);
    EXPECT_EQ(wrun("window dialog \"T\" . x 10 10", &text), 111);
    EXPECT_NE(text.find("x not found"), std::string::npos);
    EXPECT_EQ(wrun("window dialog \"T\" . . 10 10 more", &text), 101);
    EXPECT_EQ(wrun("wdupdate", &text), 651);
    EXPECT_NE(text.find("There is no dialog to update."), std::string::npos);
    // While a dialog is up (a button's command runs inside it).
    g_udlg.shown = true;
    // Setting shown by hand stands in for an open window. Both defining controls and opening a
    // second dialog are then refused with 198, before any front end is called, as none is
    // installed in this test.
    EXPECT_EQ(wrun("window control static g 1 1 10 10", &text), 198);
    EXPECT_NE(text.find("You cannot define dialog controls while a dialog is on the screen"), std::string::npos);
    EXPECT_EQ(wrun("window dialog \"T\" . . 10 10", &text), 198);
    EXPECT_NE(text.find("There is already a dialog on the screen"), std::string::npos);
    g_udlg.shown = false;
}

TEST_F(UserDialogTest, BatchModeIgnoresEveryCommand) {
    for (const char* line : {"window control static g 1 1 10 10", "window dialog \"T\" . . 1 1", "wdupdate",
                             "window fopen g \"t\" \"a|*\" x", "window fsave g \"t\" \"a|*\" x"}) {
        // Uses run, not wrun, to be in batch mode. The return code is 0, so a do-file with dialog
        // commands carries on; the empty count and the empty request list below show that nothing
        // was defined and no file box was asked for.
        EXPECT_EQ(run(line), 0) << line;
        EXPECT_NE(take().find("request ignored due to batch mode"), std::string::npos) << line;
    }
    EXPECT_EQ(g_udlg.count, 0);
    EXPECT_TRUE(prompter.requests.empty());
}

TEST_F(UserDialogTest, OpeningReadsAndWritesBackTheGlobals) {
    mac_set("a", "yes");
    mac_set("r", "7");
    mac_set("lst", "x,,y");
    mac_set("g", "shown");
    // The indexes used below follow from this order: 0 and 1 are the check boxes, 2 to 5 the radio
    // group, 6 the combo box and 7 the static text.
    ASSERT_EQ(wrun("window control check \"c1\" 1 1 1 1 a"), 0);
    ASSERT_EQ(wrun("window control check \"c2\" 1 1 1 1 b"), 0);
    for (const char* k : {"radbegin", "radio", "radio", "radend"})
        ASSERT_EQ(wrun(std::string("window control ") + k + " \"r\" 1 1 1 1 r"), 0);
    ASSERT_EQ(wrun("window control scombo lst 1 1 1 1 cmb parse(,)"), 0);
    ASSERT_EQ(wrun("window control static g 1 1 1 1"), 0);
    udlg_open();
    EXPECT_TRUE(g_udlg.views[0].checked);
    // Opening writes back a normal form of what it read: "yes" ticks the box and becomes "1", and
    // the unset b becomes "0".
    EXPECT_EQ(global("a"), "1");
    EXPECT_FALSE(g_udlg.views[1].checked);
    EXPECT_EQ(global("b"), "0");
    // The value 7 is beyond the group of four, so it is cut to 4. The fourth button has index 2 +
    // 4 - 1 = 5, and the global is rewritten to match.
    for (int k = 2; k <= 5; ++k) EXPECT_EQ(g_udlg.views[static_cast<size_t>(k)].checked, k == 5) << k;
    EXPECT_EQ(global("r"), "4");
    EXPECT_EQ(g_udlg.views[6].items, (std::vector<std::string>{"x", "", "y"}));
    EXPECT_EQ(g_udlg.views[7].text, "shown");
    // Statics take no focus.
    EXPECT_EQ(g_udlg.focus_list.size(), 7u);

    // Text that is not a number selects the first button, and the update writes "1" back just as
    // opening does.
    mac_set("r", "abc");
    udlg_update();
    EXPECT_TRUE(g_udlg.views[2].checked);
    EXPECT_EQ(global("r"), "1");
    // A click in the group writes the button's place.
    udlg_click(4);
    // Index 4 is the third button of the group that starts at 2, hence 4 - 2 + 1 = 3. The button
    // chosen before is released, so one stays checked.
    EXPECT_EQ(global("r"), "3");
    EXPECT_FALSE(g_udlg.views[2].checked);
    EXPECT_TRUE(g_udlg.views[4].checked);
    // The box was ticked on opening, so the click unticks it, writes "0" and also makes it the
    // current control.
    udlg_click(0);
    EXPECT_EQ(global("a"), "0");
    EXPECT_EQ(udlg_current_control(), 0);
}

TEST_F(UserDialogTest, ListItemsAndRadioChoice) {
    using V = std::vector<std::string>;
    EXPECT_EQ(udlg_split_items("x,,y", ','), (V{"x", "", "y"}));
    EXPECT_EQ(udlg_split_items("a b ", ' '), (V{"a", "b"}));
    // A separator ends an item rather than starting one, so a lone comma gives one empty item, a
    // trailing blank adds nothing, and empty text gives no items.
    EXPECT_EQ(udlg_split_items(",", ','), (V{""}));
    EXPECT_EQ(udlg_split_items("", ' '), V{});
    // The choice counts from 1 and is held between 1 and the number of buttons: 0 and -4 become 1,
    // and 9 in a group of 3 becomes 3. Empty text also gives 1.
    EXPECT_EQ(udlg_radio_choice("", 3), 1);
    EXPECT_EQ(udlg_radio_choice("2", 3), 2);
    EXPECT_EQ(udlg_radio_choice("0", 3), 1);
    EXPECT_EQ(udlg_radio_choice("-4", 3), 1);
    EXPECT_EQ(udlg_radio_choice("9", 3), 3);
}

TEST_F(UserDialogTest, TextEntriesWriteTheirGlobals) {
    ASSERT_EQ(wrun("window control edit 1 1 1 1 ed"), 0);
    ASSERT_EQ(wrun("window control mcombo lst 1 1 1 1 cmb"), 0);
    ASSERT_EQ(wrun("window control scombo lst 1 1 1 1 c"), 0);
    udlg_open();
    udlg_text_changed(0, "h");
    EXPECT_EQ(global("ed"), "h");
    udlg_text_changed(0, "hi");
    EXPECT_EQ(global("ed"), "hi");
    udlg_text_changed(0, "");
    // Emptying the edit box drops the macro instead of leaving it with an empty value.
    EXPECT_EQ(mac_value_ptr("ed"), nullptr);
    // In an mcombo each choice is added after a blank, giving "a b"; in the scombo below the
    // second choice replaces the first.
    udlg_combo_choose(1, "a");
    udlg_combo_choose(1, "b");
    EXPECT_EQ(global("cmb"), "a b");
    udlg_combo_choose(2, "a");
    udlg_combo_choose(2, "b");
    EXPECT_EQ(global("c"), "b");
}

TEST_F(UserDialogTest, KeysMoveAndPressButtons) {
    ASSERT_EQ(wrun("window control edit 1 1 1 1 ed"), 0);
    ASSERT_EQ(wrun("window control check \"c\" 1 1 1 1 a"), 0);
    ASSERT_EQ(wrun("window control static g 1 1 1 1"), 0);
    ASSERT_EQ(wrun("window control button \"OK\" 1 1 1 1 btn default"), 0);
    ASSERT_EQ(wrun("window control button \"Help\" 1 1 1 1 b help"), 0);
    udlg_open();
    // The answer's press field names the button to press, or -1 for none. Enter in the edit box
    // presses the default button, on the check box nothing, and on a button that button itself,
    // even when another is the default. F1 finds the help button from anywhere, and Escape gives
    // -1 as no escape button is defined.
    EXPECT_EQ(udlg_key(0, DialogKey::ENTER).press, 3);
    EXPECT_EQ(udlg_key(1, DialogKey::ENTER).press, -1);
    EXPECT_EQ(udlg_key(4, DialogKey::ENTER).press, 4);
    EXPECT_EQ(udlg_key(1, DialogKey::F1).press, 4);
    EXPECT_EQ(udlg_key(0, DialogKey::ESCAPE).press, -1);
    EXPECT_TRUE(udlg_key(3, DialogKey::TAB).next);
    // Tab walks the controls other than the static, back to the first.
    std::vector<int> order;
    // The walk starts from control 0, which has the focus after opening: the udlg_key calls above
    // are told their control and do not move the focus. Index 2, the static, is skipped.
    for (int i = 0; i < 4; ++i) order.push_back(udlg_next_control());
    EXPECT_EQ(order, (std::vector<int>{1, 3, 4, 0}));
    // Without a default button Enter in an edit box moves on.
    g_udlg.default_ctl = -1;
    EXPECT_TRUE(udlg_key(0, DialogKey::ENTER).next);
}

TEST_F(UserDialogTest, ButtonsRunTheirCommandsUntilOneCloses) {
    use_fake_window();
    // The command runs as written: its macro reference is not expanded.
    mac_set("btn", "global a `x' done");
    mac_set("b", "exit 3050");
    ASSERT_EQ(wrun("window control button \"Set\" 1 1 1 1 btn"), 0);
    ASSERT_EQ(wrun("window control button \"Close\" 1 1 1 1 b"), 0);
    ASSERT_EQ(wrun("window control static g 1 1 1 1"), 0);
    // Each step is one wait of the dialog loop. A press only queues the button; its command runs
    // after the step returns, so its effect is checked at the start of the next step.
    g_steps = {
        [] { press(0); },
        [] {
            EXPECT_EQ(global("a"), "`x' done");
            mac_set("g", "new");
            // The button's global is read when the button is pressed, not when the control is
            // defined, so one button can run a different command the second time.
            mac_set("btn", "error 198");
            press(0);
        },
        [] {
            // The dialog stays up, its controls refreshed from the globals.
            EXPECT_TRUE(g_udlg.shown);
            EXPECT_EQ(g_udlg.last_rc, 198);
            EXPECT_EQ(g_udlg.views[2].text, "new");
            press(1);
        },
        [] { ADD_FAILURE() << "the dialog stayed open"; udlg_closed(); },
    };
    // An error code leaves the dialog up, but "exit 3050" closes it, and its number becomes the
    // return code of the window command.
    EXPECT_EQ(wrun("window dialog \"Run\" 20 30 100 50"), 3050);
    EXPECT_FALSE(g_udlg.shown);
    // The definitions are used up by the dialog, so the next one starts without controls.
    EXPECT_EQ(g_udlg.count, 0);
    EXPECT_GE(g_refreshes, 2);
    EXPECT_EQ(run("assert r(x) == 20"), 0);
    EXPECT_EQ(run("assert r(y) == 30"), 0);
}

TEST_F(UserDialogTest, TypeAheadWaitsForTheEndOfTheDialog) {
    use_fake_window();
    mac_set("btn", "global a ran");
    mac_set("b", "exit 3050");
    ASSERT_EQ(wrun("window control button \"Set\" 1 1 1 1 btn"), 0);
    ASSERT_EQ(wrun("window control button \"Close\" 1 1 1 1 b"), 0);
    // Typed before the dialog and while it is up: not a button's command.
    win_type_string("display 1\r");
    g_steps = {
        [] {
            // These keys arrive just before the button's command runs. Had that command taken its
            // input from the ring, "display 2" would be lost from the text collected at the end.
            win_type_string("display 2\r");
            press(0);
        },
        [] {
            EXPECT_EQ(global("a"), "ran");
            // A press queued behind the one that closes the dialog is dropped.
            mac_set("btn", "global a again");
            // Both presses are made in one step, so the second is still waiting when the first
            // closes the dialog. Had it run, a would read "again" and not "ran".
            press(1);
            press(0);
        },
    };
    EXPECT_EQ(wrun("window dialog \"T\" 0 0 10 10"), 3050);
    EXPECT_EQ(global("a"), "ran");
    std::string typed;
    // A negative result means that the ring is empty. Taking the characters one by one shows that
    // both lines are still there, whole and in the order typed.
    for (int c; (c = win_ring_take()) >= 0;) typed += static_cast<char>(c);
    EXPECT_EQ(typed, "display 1\rdisplay 2\r");
}

TEST_F(UserDialogTest, DefaultPlaceCentresThenFollowsTheLastDialog) {
    use_fake_window();
    // 100 x 50 units at base units 10 x 16 are 200 x 100 pixels.
    EXPECT_EQ(wrun("window dialog \"A\" . . 100 50"), 0);
    // The window is centred on the 800 x 600 screen of fake_metrics: (800 - 200) / 2 = 300 across
    // and (600 - 100) / 2 = 250 down.
    EXPECT_EQ(run("assert r(x) == 300"), 0);
    EXPECT_EQ(run("assert r(y) == 250"), 0);
    // The user moves the next dialog; the one after opens where it was left.
    g_steps = {[] {
        // Steps can be assigned without resetting g_step, because dialog "A" had no script and
        // left it at 0. Writing last_x and last_y is how a window reports where the user moved it.
        g_udlg.last_x = 40;
        g_udlg.last_y = -5;
        udlg_closed();
    }};
    EXPECT_EQ(wrun("window dialog \"B\" 0 0 100 50"), 0);
    EXPECT_EQ(run("assert r(x) == 40"), 0);
    // The position -5 comes back as 0, so a dialog left above the screen's edge does not pass that
    // place on to the next one.
    EXPECT_EQ(run("assert r(y) == 0"), 0);
    // With dots for the position, a dialog is centred only while no earlier place is known; here
    // it takes the 40 and 0 that "B" left.
    EXPECT_EQ(wrun("window dialog \"C\" . . 10 10"), 0);
    EXPECT_EQ(run("assert r(x) == 40"), 0);
    EXPECT_EQ(run("assert r(y) == 0"), 0);
}

TEST_F(UserDialogTest, FileBoxesLeaveTheNameInAGlobal) {
    const std::string chosen = path("auto.dta");
    write_file(chosen, "x");
    PromptAnswer a;
    a.result = PromptResult::OK;
    a.path = chosen;
    // Only one answer is queued, for the first box. The later boxes find none left, and that
    // counts as a cancel.
    prompter.answer(a);
    mac_set("fname", "start.dta");
    ASSERT_EQ(wrun("window fopen fname \"Open\" \"Data (*.dta)|*.dta|All files (*.*)|*.*\" dta"), 0);
    ASSERT_EQ(prompter.requests.size(), 1u);
    const PromptRequest& r = prompter.requests[0];
    EXPECT_EQ(r.kind, PromptKind::OPEN_FILE);
    EXPECT_EQ(r.caption, "Open");
    // The global serves both ways: its old value is offered as the file name, and the chosen path
    // then replaces it.
    EXPECT_EQ(r.file_name, "start.dta");
    // The filter text is a list of pairs, a label and a pattern between bars. The request carries
    // just the labels, and the extension dta selects the first pair, index 0.
    EXPECT_EQ(r.filters, (std::vector<std::string>{"Data (*.dta)", "All files (*.*)"}));
    EXPECT_EQ(r.filter_index, 0);
    EXPECT_TRUE(r.must_exist);
    EXPECT_EQ(global("fname"), chosen);

    // Cancelled: the global goes and capture sees 601.
    ASSERT_EQ(wrun("capture window fsave fname \"Save\" \"Data|*.dta\" dta"), 0);
    ASSERT_EQ(prompter.requests.size(), 2u);
    EXPECT_EQ(prompter.requests[1].kind, PromptKind::SAVE_FILE);
    EXPECT_TRUE(prompter.requests[1].must_exist);
    EXPECT_EQ(mac_value_ptr("fname"), nullptr);
    // Run again without capture, which returned 0 above, to see the code itself.
    EXPECT_EQ(wrun("window fsave fname \"Save\" \"Data|*.dta\" dta"), 601);

    std::string text;
    // The extension after the filter is required; without it the line is a syntax error.
    EXPECT_EQ(wrun("window fopen fname \"Open\" \"a|*\"", &text), 198);
    // A word after the last is named as written, without its quote.
    for (const char* line : {"window fopen fname \"Open\" \"a|*\" dta more",
                             "window fopen fname \"Open\" \"a|*\" \"dta\" \"more\"",
                             "window dialog \"T\" . . 10 10 \"more\""}) {
        EXPECT_EQ(wrun(line, &text), 101) << line;
        EXPECT_NE(text.find("more not allowed"), std::string::npos) << text;
        EXPECT_EQ(text.find("\"more"), std::string::npos) << text;
    }
}

// The variables of the dataset, in order, joined by blanks.
std::string var_names() {
    std::string names;
    // Variables are numbered from 1 to nvar inclusive. A blank goes before each name but the
    // first.
    for (int v = 1; v <= g_ds.nvar; ++v) names += std::string(names.empty() ? "" : " ") + var_name(v);
    return names;
}

// Every way of running a command ends it alike: the scratch variables of a
// command that succeeds (graph) or fails (regress with no observations) are
// gone once it has run, twice over, whoever ran it. var_names lists every
// variable, the hidden ones too.
TEST_F(UserDialogTest, EveryWayOfRunningACommandDropsItsScratchVariables) {
    use_fake_window();
    struct Way {
        const char* name;
        std::vector<std::string> before;   // lines run first
        std::string line;                  // "%s" stands for the command
    };
    // The ways run one after another on the same data, so a scratch variable left by one would
    // also show up in those after it; the first failing trace names the culprit.
    const std::vector<Way> ways = {
        {"typed", {}, "%s"},
        {"prefix", {}, "quietly %s"},
        {"capture", {}, "capture %s"},
        {"else", {}, "do \"" + path("else.do") + "\""},
        {"by", {"sort g"}, "by g: %s"},
        {"program", {"do \"" + path("define.do") + "\""}, "pg"},
        {"do-file", {}, "do \"" + path("cmd.do") + "\""},
        {"button", {"window control button \"Run\" 1 1 1 1 bg"}, "window dialog \"D\" 0 0 10 10"},
    };
    // The variables each leaves: a failed estimation keeps its (hidden)
    // sample marker, no scratch variable.
    const std::pair<const char*, const char*> commands[] = {
        {"graph y x", "x y g"},
        {"regress y x if x>100", "x y g (e)"},
    };
    for (const auto& [command, after] : commands) {
        // The data are rebuilt for each command, because a failed regress leaves its marker "(e)"
        // behind. With x running from 1 to 6, "x>100" selects nothing, which is what makes it
        // fail.
        ASSERT_EQ(run("drop _all"), 0);
        ASSERT_EQ(run("set obs 6"), 0);
        ASSERT_EQ(run("generate x = _n"), 0);
        ASSERT_EQ(run("generate y = x * x"), 0);
        ASSERT_EQ(run("generate g = x > 3"), 0);
        write_file(path("cmd.do"), std::string(command) + "\n" + command + "\n");
        write_file(path("else.do"), std::string("if 0 {\n}\nelse ") + command + "\n");
        // The program outlives "drop _all", so the second command has to drop the old pg before
        // defining it; capture covers the first time, when there is none.
        write_file(path("define.do"), std::string("capture program drop pg\nprogram define pg\n") + command +
                                          "\n" + command + "\nend\n");
        mac_set("bg", command);
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(way.name) + ": " + command);
            for (const std::string& line : way.before) ASSERT_EQ(wrun(line), 0) << line;
            std::string line = way.line;
            // Lines without "%s" reach the command through a file, a program or the global bg,
            // which were all written above for the current command.
            if (size_t at = line.find("%s"); at != std::string::npos) line.replace(at, 2, command);
            g_steps = {[] { press(0); }, [] { press(0); }, [] { udlg_closed(); }};
            // Needed before every way, as a dialog run for the previous command has moved the
            // index to the end of its script.
            g_step = 0;
            for (int twice = 0; twice < 2; ++twice) {
                // The return code is left unchecked on purpose: regress is meant to fail here, and
                // only the variables left afterwards matter.
                wrun(line);
                if (way.name == std::string("button")) break;   // two presses in one dialog
            }
            EXPECT_EQ(var_names(), after);
        }
    }
}

// A Break that reaches one button's command is not left to cut short the
// next: each button command starts as a typed command does, and keeps its
// return code as the last one.
TEST_F(UserDialogTest, BreakEndsOnlyTheButtonCommandItReached) {
    use_fake_window();
    // Two lines, so that a Break still pending would show: it could stop the file before b is set.
    write_file(path("two.do"), "global a one\nglobal b two\n");
    mac_set("btn", "sleep 1");
    mac_set("bg", ("do \"" + path("two.do") + "\"").c_str());
    ASSERT_EQ(wrun("window control button \"Wait\" 1 1 1 1 btn"), 0);
    ASSERT_EQ(wrun("window control button \"Run\" 1 1 1 1 bg"), 0);
    g_steps = {
        [] { press(0); },
        [] {
            // Break pressed while the first command ran: the window hands it
            // on once the dialog waits again.
            pump_break_request();
            press(1);
        },
        [] {
            EXPECT_EQ(global("a"), "one");
            EXPECT_EQ(global("b"), "two");
            EXPECT_EQ(g_udlg.last_rc, 0);
            mac_set("btn", "error 459");
            press(0);
        },
        [] {
            // The code of a failed button command stays the last one while the dialog waits, and
            // closing the window then returns it from the window command, here 459.
            EXPECT_EQ(g_flags.last_rc, 459);
            udlg_closed();
        },
    };
    EXPECT_EQ(wrun("window dialog \"B\" 0 0 10 10"), 459);
}

// exit in a button ends the dialog's loop of commands, as it ends a do-file
// or a program: the dialog closes, and what opened it goes on. It loses no
// data, so changed data do not refuse it.
TEST_F(UserDialogTest, ExitInAButtonClosesTheDialog) {
    use_fake_window();
    // Creating data without saving them makes them changed, the state in which a plain exit typed
    // as a command could be refused.
    ASSERT_EQ(run("set obs 1"), 0);
    ASSERT_EQ(run("generate x = 1"), 0);
    mac_set("btn", "exit");
    ASSERT_EQ(wrun("window control button \"Close\" 1 1 1 1 btn"), 0);
    g_steps = {
        [] { press(0); },
        [] {
            ADD_FAILURE() << "the dialog stayed open";
            udlg_closed();
        },
    };
    EXPECT_EQ(wrun("window dialog \"E\" 0 0 10 10"), 0);
    // The dialog has to consume the exit request. Left set, it would go on to end whatever had
    // opened the dialog.
    EXPECT_EQ(g_flags.exit_request, 0);
    EXPECT_EQ(run("assert x == 1"), 0);
}

}  // namespace
