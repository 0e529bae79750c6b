// The harness of the window tests: the offscreen application, a scripted prompter, a clock the test moves, and events posted ahead of modal loops.
#pragma once
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/common/prompt.h"

class OvFrame;
class QAction;
class QMdiSubWindow;
class QMenuBar;

// The clock of the windows' timers and waits, moved by the test.
class TestClock {
public:
    static int64_t now;
    static void advance(int64_t ms) { now += ms; }
};

// Every window test starts from a clean state: the type-ahead ring and the
// pump reset, a fresh scripted prompter in place, the test clock at 1000,
// no frame. TearDown deletes a frame the test made.
class WindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The scripted prompter: answers from a script, logs every text shown.
    ScriptedPrompter& prompter() { return prompter_; }
    // The program's frame, made on first use (not shown).
    OvFrame* frame();
    // Runs the toolkit's pending events.
    static void process_events();

private:
    ScriptedPrompter prompter_;
};

// Runs action on the active modal widget as soon as a modal loop runs it:
// call before the code that opens the modal dialog. Gives up after about
// five seconds of event-loop turns without a modal widget (the test then
// fails on what the dialog should have done).
void post_to_modal(const std::function<void(QWidget*)>& action);

// Takes every character waiting in the type-ahead ring, in order.
std::string ring_text();

// One turn of an event loop as the program's own runs it: the pending
// events, and the windows closed meanwhile deleted (which a bare
// processEvents leaves for later).
void loop_turn();
// Types a line and Enter as a user does without clicking first: the
// pending events run, then each key goes to the widget that holds the
// keyboard at that moment (the active window when none does). Gives what
// reached the type-ahead ring: the line and a carriage return when it
// landed whole in the Command window.
std::string type_line(const std::string& text);
// A press and release on the middle of a child window's title bar.
void click_title_bar(QMdiSubWindow* sub);
// A move of the pointer onto the middle of a child window's title bar.
void hover_title_bar(QMdiSubWindow* sub);
// The ways a user closes a child window: its title bar's close button,
// Ctrl+W once a press on its title bar gave it the keyboard, Close in its
// system menu, and a click that lands on the close button with no move
// to it first (the pointer still since the window appeared, or moved
// there in one jump).
enum class CloseRoute { BUTTON, CTRL_W, SYSTEM_MENU, BUTTON_UNMOVED };
// The Close item of a child window's system menu (null when none).
QAction* system_close(QMdiSubWindow* sub);
const char* close_route_name(CloseRoute route);
void close_by(QMdiSubWindow* sub, CloseRoute route);

// The ways a user leaves a window's menu bar without choosing: a menu
// opened with the mouse, with Alt+F, or with Alt+F and moved on with Right,
// then closed with Esc; and Alt pressed and released alone. Each key goes
// to the widget of the bar's window that holds the keyboard then.
enum class MenuRoute { MOUSE, ALT_F, ALT_F_RIGHT, ALT_ALONE };
constexpr MenuRoute MENU_ROUTES[] = {MenuRoute::MOUSE, MenuRoute::ALT_F, MenuRoute::ALT_F_RIGHT,
                                     MenuRoute::ALT_ALONE};
const char* menu_route_name(MenuRoute route);
void leave_menu_bar_by(QMenuBar* bar, MenuRoute route);

// The child window on top of the frame's desktop (null when none).
QMdiSubWindow* top_child();

// A folder of help files for the Viewer while a test runs: the files given
// (name and text), the Viewer's windows in place and its fonts. Going, it
// closes the Viewer and puts the ado path back.
class HelpFolder {
public:
    HelpFolder(const char* prefix, const std::vector<std::pair<std::string, std::string>>& files);
    ~HelpFolder();

private:
    std::string dir_;
    std::string saved_ado_;
};

// The widget of the given object name below root (null when none).
QWidget* find_widget(QWidget* root, const char* name);

// The inks in each cell of a painted character grid: the columns start at
// x0, cell_width apart, on the pixel rows top to top + height. classify
// names the ink of a pixel, or gives -1 for the background.
std::vector<std::set<int>> inks_by_cell(const QImage& image, int x0, int top, int height, int cell_width,
                                        int columns, const std::function<int(QRgb)>& classify);
