// The Viewer window (OrvexLk): its six buttons, the Command box and the page painted by character cells, with its scroll bars, keys and link clicks.
#pragma once
#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QPointer>

#include "ui/common/viewer_view.h"

class QPushButton;

class ViewerWindow : public QAbstractScrollArea {
    Q_OBJECT
public:
    ViewerWindow();
    ~ViewerWindow() override;
    // The sizes of the buttons and the text, from the fonts and the client.
    ViewerGeometry viewer_geometry() const;
    QPushButton* button(int id) const { return buttons_[id]; }
    QLineEdit* command_box() const { return command_; }
    // The title and Command box of the current page, the buttons' states,
    // a repaint and the focus.
    void refresh();
    // The text font was chosen anew.
    void font_changed();
    // Presses a button by its id when it is enabled.
    void press(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Releases the page and the history once, when the window closes.
    void release();
    bool released_ = false;
    void place_controls();
    void update_bars();
    void vertical_action(int action);
    void horizontal_action(int action);

    QPushButton* buttons_[VIEW_BUTTONS] = {};
    QLineEdit* command_ = nullptr;
    QFont button_font_;
    QFont text_font_;
};

extern QPointer<ViewerWindow> g_viewer_window;
// Serves the Viewer's window hooks: creation, refresh, closing, cursors
// and the desktop's browser.
void win_viewer_install();
