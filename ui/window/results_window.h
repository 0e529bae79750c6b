// The Results window: the scroll-back ring painted on a character grid, with mouse selection, Copy and Copy Table.
#pragma once
#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>

class ResultsWindow : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ResultsWindow(QWidget* parent = nullptr);
    // Measures the "Reswind" font and computes the rows anew.
    void font_metrics();
    bool has_selection() const;
    // The lines the ring holds, oldest first, each ended by a newline
    // (the current line last, without one).
    QString held_text() const;
    // Puts the selection on the clipboard, as text or as a table.
    void copy(bool table);
    // The auto-scroll timer's tick (the timer calls it every 10 ms).
    void autoscroll_tick();
    QTimer* autoscroll_timer() { return &timer_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int, int) override {}
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QTimer timer_;
    QPoint pointer_;   // the pointer's last place in the client area
};

extern QPointer<ResultsWindow> g_results_window;
// Brings the window to the top as the active child (Copy and Copy Table
// serve it) and leaves the keyboard with the focus-return window.
void win_results_raise();
// Table Copy Options: the bar mode chosen; Cancel puts back the mode it
// found. Gives 0 on OK, -1 on Cancel.
int win_tabcopy_dialog();
// Puts text on the clipboard as plain text, control characters inert.
void win_clipboard_text(const std::string& text);
