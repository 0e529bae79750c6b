// The harness of the window tests: the offscreen application, a scripted prompter, a clock the test moves, and events posted ahead of modal loops.
#include "ui/window/tests/harness.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QTimer>

#include "engine/interp_state.h"
#include "engine/macros.h"
#include "tests/unit/test_support.h"
#include "ui/common/layout.h"
#include "ui/common/clock.h"
#include "ui/common/pump.h"
#include "ui/common/type_ahead_ring.h"
#include "ui/window/entry.h"
#include "ui/window/frame.h"
#include "ui/window/viewer_window.h"

// Lets tests drive the real widgets without a user. One application object serves the whole run,
// while the fixture resets the shared ring, pump, clock, prompter and break flags around each
// test. Helpers find the widget that holds the keyboard, or ask the style where a title-bar
// control lies, send it synthetic input and run the event loop; ring_text then shows what was
// typed. Code that opens a modal dialog blocks its caller, so the action on the dialog has to be
// posted beforehand.
int64_t TestClock::now = 1000;

namespace {

int64_t test_ticks() { return TestClock::now; }

// The application lives for the whole test program, on the offscreen
// platform that the test's environment selects.
class QtEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // QApplication takes argc by reference and expects it and argv to last as long as it does,
        // so all three are static and outlive this call.
        static char name[] = "orvex_window_tests";
        static char* argv[] = {name, nullptr};
        static int argc = 1;
        win_quiet_toolkit_messages();
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

// googletest takes ownership of the environment. Registering it during static initialisation puts
// it in place before the tests start.
const testing::Environment* const g_qt_env = testing::AddGlobalTestEnvironment(new QtEnvironment);

// Retries each turn of the event loop until a modal widget is active.
constexpr int MODAL_TRIES = 500;
constexpr int MODAL_RETRY_MS = 10;

// Looks once and, if no modal widget is up, hands the next look to a timer, so the event loop
// stays free to open the dialog. Each retry carries its own copy of the action, which runs at most
// once. From 500 tries that makes 501 looks and 500 waits of 10 ms; then it stops silently.
void try_modal(std::function<void(QWidget*)> action, int tries) {
    QWidget* w = QApplication::activeModalWidget();
    if (w) {
        action(w);
        return;
    }
    if (tries <= 0) return;
    QTimer::singleShot(MODAL_RETRY_MS, [action, tries] { try_modal(action, tries - 1); });
}

}  // namespace

void WindowTest::SetUp() {
    win_pump_install();
    win_ring_reset();
    pump_reset();
    TestClock::now = 1000;
    ui_set_tick_source(test_ticks);
    ui_set_prompter(&prompter_);
    g_interp.break_flag = 0;
    g_interp.break_enabled = 1;
}

// The frame goes first, and the events its deletion leaves behind run while the scripted prompter
// and test clock are still in place. Both are taken out afterwards, since the prompter is a member
// and dies with the fixture. Clearing g_ovframe makes the next frame() build a new one.
void WindowTest::TearDown() {
    delete g_ovframe;
    g_ovframe = nullptr;
    process_events();
    ui_set_prompter(nullptr);
    ui_set_tick_source(nullptr);
    g_interp.break_flag = 0;
}

OvFrame* WindowTest::frame() {
    if (!g_ovframe) g_ovframe = new OvFrame;
    return g_ovframe;
}

void WindowTest::process_events() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void post_to_modal(const std::function<void(QWidget*)>& action) {
    // Even at zero delay the first look waits for an event loop to turn, so the caller can go on
    // to open the dialog.
    QTimer::singleShot(0, [action] { try_modal(action, MODAL_TRIES); });
}

QMdiSubWindow* top_child() {
    if (!g_ovframe) return nullptr;
    const QList<QMdiSubWindow*> order = g_ovframe->desk()->subWindowList(QMdiArea::StackingOrder);
    // Stacking order runs from the bottom up, so the last entry is the topmost.
    return order.isEmpty() ? nullptr : order.last();
}

HelpFolder::HelpFolder(const char* prefix, const std::vector<std::pair<std::string, std::string>>& files)
    : dir_(make_temp_dir(prefix)) {
    char saved[MACRO_BUF];
    saved_ado_ = mac_get_bounded("S_ADO", saved, sizeof saved);
    mac_set("S_ADO", (dir_ + "/").c_str());
    for (const auto& [name, text] : files) write_file(dir_ + "/" + name, text);
    g_window_fonts[FONT_VIEWER] = win_font_default(FONT_VIEWER);
    win_viewer_install();
}

HelpFolder::~HelpFolder() {
    // The Viewer is closed and its events run before the folder is removed, so its windows do not
    // outlive their files.
    if (g_viewer_window) g_viewer_window->parentWidget()->close();
    QCoreApplication::processEvents();
    mac_set("S_ADO", saved_ado_.c_str());
    remove_tree(dir_);
}

QWidget* find_widget(QWidget* root, const char* name) {
    if (!root) return nullptr;
    // findChild searches only below root, so root itself is compared first.
    if (root->objectName() == name) return root;
    return root->findChild<QWidget*>(name);
}

std::vector<std::set<int>> inks_by_cell(const QImage& image, int x0, int top, int height, int cell_width,
                                        int columns, const std::function<int(QRgb)>& classify) {
    std::vector<std::set<int>> cells(static_cast<size_t>(columns));
    for (int y = std::max(0, top); y < std::min(image.height(), top + height); ++y) {
        for (int x = std::max(0, x0); x < std::min(image.width(), x0 + columns * cell_width); ++x) {
            const int ink = classify(image.pixel(x, y));
            // The loops are clipped to the image, and x never lies left of x0, so the index cannot
            // be negative. With x0 = 10 and cells 8 wide, x = 27 falls in cell 2. A cell showing
            // only background keeps an empty set.
            if (ink >= 0) cells[static_cast<size_t>((x - x0) / cell_width)].insert(ink);
        }
    }
    return cells;
}

std::string ring_text() {
    std::string s;
    for (int c; (c = win_ring_take()) >= 0;) s += static_cast<char>(c);
    return s;
}

namespace {

QWidget* keyboard_holder() {
    // Pending focus changes have to settle before the holder is read. The result is null when
    // there is neither a focus widget nor an active window, so callers test it.
    loop_turn();
    if (QWidget* w = QApplication::focusWidget()) return w;
    return QApplication::activeWindow();
}

QStyleOptionTitleBar title_bar(QMdiSubWindow* sub) {
    QStyleOptionTitleBar bar;
    bar.initFrom(sub);
    bar.subControls = QStyle::SC_All;
    bar.titleBarFlags = sub->windowFlags();
    bar.titleBarState = sub->windowState();
    // Set last, because the style works out the height from the flags and state above. The
    // rectangle starts at 0, 0, so points derived from it are already in the child window's
    // coordinates.
    bar.rect = QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, sub));
    return bar;
}

}  // namespace

void loop_turn() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Deleting windows can post further events, such as repaints or focus changes, and this second
    // pass handles them.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::string type_line(const std::string& text) {
    // Called for its loop turn alone; ring_text then throws away characters left from earlier, so
    // the result holds only this line. The holder is looked up again for each key because a key
    // can move the focus.
    keyboard_holder();
    ring_text();
    for (const char c : text)
        if (QWidget* w = keyboard_holder()) QTest::keyClick(w, c);
    if (QWidget* w = keyboard_holder()) QTest::keyClick(w, Qt::Key_Return);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return ring_text();
}

void click_title_bar(QMdiSubWindow* sub) {
    const QStyleOptionTitleBar bar = title_bar(sub);
    const QPoint label =
        sub->style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarLabel, sub).center();
    QTest::mouseClick(sub, Qt::LeftButton, Qt::NoModifier, label);
}

void hover_title_bar(QMdiSubWindow* sub) {
    const QStyleOptionTitleBar bar = title_bar(sub);
    const QPoint label =
        sub->style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarLabel, sub).center();
    QTest::mouseMove(sub, label);
}

const char* close_route_name(CloseRoute route) {
    switch (route) {
    case CloseRoute::BUTTON: return "close button";
    case CloseRoute::CTRL_W: return "Ctrl+W";
    case CloseRoute::BUTTON_UNMOVED: return "close button, no move first";
    default: return "system menu";
    }
}

QAction* system_close(QMdiSubWindow* sub) {
    if (!sub->systemMenu()) return nullptr;
    for (QAction* a : sub->systemMenu()->actions())
        if (QString(a->text()).remove('&') == "Close") return a;
    return nullptr;
}

void close_by(QMdiSubWindow* sub, CloseRoute route) {
    switch (route) {
    case CloseRoute::BUTTON: {
        const QStyleOptionTitleBar bar = title_bar(sub);
        const QPoint button =
            sub->style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarCloseButton, sub).center();
        // The pointer moves over the button before it is pressed (the
        // window takes the button under the pointer from a move within it).
        QTest::mouseMove(sub, button + QPoint(1, 1));
        QTest::mouseMove(sub, button);
        QTest::mouseClick(sub, Qt::LeftButton, Qt::NoModifier, button);
        break;
    }
    case CloseRoute::BUTTON_UNMOVED: {
        const QStyleOptionTitleBar bar = title_bar(sub);
        const QPoint button =
            sub->style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarCloseButton, sub).center();
        QTest::mouseClick(sub, Qt::LeftButton, Qt::NoModifier, button);
        break;
    }
    case CloseRoute::CTRL_W: {
        // The user gives the window the keyboard with a press on its title
        // bar; the key goes where the keyboard then is.
        click_title_bar(sub);
        QCoreApplication::processEvents();
        QWidget* frame = sub->window();
        QWidget* holder = frame->focusWidget() ? frame->focusWidget() : frame;
        QTest::keyClick(holder, Qt::Key_W, Qt::ControlModifier);
        break;
    }
    case CloseRoute::SYSTEM_MENU: {
        QMenu* menu = sub->systemMenu();
        if (!menu) return;
        QAction* close = system_close(sub);
        sub->showSystemMenu();
        // The menu has to be up before Close is made its active item, which Return then triggers.
        loop_turn();
        menu->setActiveAction(close);
        QTest::keyClick(menu, Qt::Key_Return);
        break;
    }
    }
}

const char* menu_route_name(MenuRoute route) {
    switch (route) {
    case MenuRoute::MOUSE: return "mouse";
    case MenuRoute::ALT_F: return "Alt+F";
    case MenuRoute::ALT_F_RIGHT: return "Alt+F, Right";
    default: return "Alt alone";
    }
}

void leave_menu_bar_by(QMenuBar* bar, MenuRoute route) {
    QWidget* window = bar->window();
    const auto holder = [window] { return window->focusWidget() ? window->focusWidget() : window; };
    const auto escape = [] {
        QCoreApplication::processEvents();
        QWidget* popup = QApplication::activePopupWidget();
        // A failed ASSERT returns from the lambda alone, so the caller's switch carries on.
        ASSERT_NE(popup, nullptr);
        QTest::keyClick(popup, Qt::Key_Escape);
    };
    switch (route) {
    case MenuRoute::MOUSE:
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().first()).center());
        escape();
        break;
    case MenuRoute::ALT_F:
        QTest::keyClick(holder(), Qt::Key_F, Qt::AltModifier);
        escape();
        break;
    case MenuRoute::ALT_F_RIGHT:
        QTest::keyClick(holder(), Qt::Key_F, Qt::AltModifier);
        QCoreApplication::processEvents();
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        // Right moves on to the neighbouring menu, so escape looks up the open popup afresh.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
        escape();
        break;
    case MenuRoute::ALT_ALONE:
        // No other key comes between press and release, and no popup is expected, so escape is not
        // called.
        QTest::keyPress(holder(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(holder(), Qt::Key_Alt);
        break;
    }
}
