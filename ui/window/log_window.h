// The Log window: the open log file viewed through its sliding 12 KB view, with selection, Copy, the log menu and printing.
#pragma once
#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>

class LogWindow : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LogWindow(QWidget* parent = nullptr);
    bool has_selection() const;
    // Copy: the selected bytes of the file on the clipboard.
    void copy();
    QTimer* autoscroll_timer() { return &timer_; }
    void autoscroll_tick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int, int) override {}
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QTimer timer_;
    QPoint pointer_;
};

extern QPointer<LogWindow> g_log_window;
// Makes the Log window when a log is open (else nothing), brings it to the
// top and makes it the active child.
void win_log_raise();
// The "Logwind" font record changed: the window takes the font, measures
// it, lays its rows out again and repaints.
void win_log_font_changed();
// The frame's Log command: with no log open, the open dialog; with one,
// the choice to raise, suspend, resume or close it.
void win_log_menu();
// "Open Orvex Log": 1 when a log was opened, else 0.
int win_log_open_dialog();
// Prints the open log (the Log window's Print): the print dialog, Output
// Settings, then the pages; 0 when printed, 1 when cancelled or aborted.
int win_log_print();
struct WinFont;
// Output Settings on the printer font's description (screen units): 0 on
// OK (the texts and the description, changed by "Fonts...", stored), -1 on
// Cancel (nothing stored, font unchanged).
int win_log_settings_dialog(WinFont* font);
class QPrinter;
struct LogPrintPage;
// The stored printer font's description, or the default for the printer.
WinFont win_log_print_font(QPrinter* printer);
// The page and font measures of the printer, for the layout.
LogPrintPage win_log_print_page(QPrinter* printer, const WinFont& font);
// The pages on a printer made ready by the caller.
int win_log_print_on(QPrinter* printer, const WinFont& font);
