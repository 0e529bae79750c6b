// The frame window of orvexw: menu bar, toolbar, desktop and status bar.
#pragma once
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <vector>

#include "ui/common/toolbar_model.h"

class QMdiArea;
class QMdiSubWindow;
class QToolBar;

class OvFrame : public QMainWindow {
    Q_OBJECT
public:
    OvFrame();
    ~OvFrame() override;
    // The desktop: the parent of every child window.
    QMdiArea* desk() const { return desk_; }
    // The toolbar, 32 pixels high, filled at start-up.
    QToolBar* toolbar() const { return toolbar_; }
    // Shows a text on the status bar (its one simple-mode part).
    void show_status(const QString& text);
    QString status_text() const;
    // An item a child window adds to its system menu.
    struct SystemItem {
        const char* text;
        std::function<void()> run;
    };
    // Puts a widget into the desktop as a child window of the given object
    // name and title, placed by its layout slot. Its system menu gets,
    // after a separator, its own items and then, with a font (a window
    // font of ui/common/layout.h, -1 for none), "&Fonts".
    QMdiSubWindow* add_child(QWidget* widget, const char* name, const QString& title, int slot,
                             int font = -1, const std::vector<SystemItem>& items = {});

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QMdiArea* desk_ = nullptr;
    QPointer<QMdiSubWindow> last_active_;   // the child activated last
    QToolBar* toolbar_ = nullptr;
};

// The one frame of the program; null before it is made and after it goes.
extern OvFrame* g_ovframe;

// Built while the frame is created: the menu bar (ui/window/menu_bar.cpp).
void win_menu_build(OvFrame* frame);
// Fills the toolbar at start-up, after the preferences are read
// (ui/window/toolbar.cpp).
void win_toolbar_create(OvFrame* frame);
// Enables or greys one toolbar button by its number (ToolbarButton).
void win_toolbar_enable(int button, bool enable);
// Enables Print while the Graph window shows a graph or a log file is open,
// else greys it; called as graphs are drawn or go and as logs open or close.
void win_toolbar_print_update();
// Whether the Graph window shows a finished graph, and whether it is the
// print target (ui/window/graph_window.cpp).
bool win_gph_shown();
bool win_gph_print_target();
// The Log or Graph window raised last: Print prints it when both could be
// printed.
extern QPointer<QWidget> g_print_target;
