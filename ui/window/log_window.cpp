// The Log window: the open log file viewed through its sliding 12 KB view, with selection, Copy, the log menu and printing.
#include "ui/window/log_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QFontMetrics>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>

#include <cstring>
#include <string>
#include <vector>

#include "engine/file_layer.h"
#include "engine/input.h"
#include "engine/output.h"
#include "engine/startup.h"
#include "ui/common/file_actions.h"
#include "ui/common/layout.h"
#include "ui/common/log_print.h"
#include "ui/common/log_view.h"
#include "ui/common/prompt.h"
#include "ui/common/pump.h"
#include "ui/common/text_cells.h"
#include "ui/common/type_ahead_ring.h"
#include "engine/front_end.h"
#include "ui/window/focus_return.h"
#include "ui/window/frame.h"
#include "ui/window/print_abort_box.h"
#include "ui/window/qt_canvas.h"
#include "ui/window/results_window.h"
#include "ui/window/text_windows.h"
#include "ui/window/window_layout.h"

// Joins the log viewer's logv_ functions to a Qt scroll area, and holds the log dialogs and
// printing. Paint, key, mouse and scroll bar events go down to the viewer, which keeps its state
// in g_logv; its requests for repaints, scroll positions, timer and closing come back through the
// callbacks of install_ops. The log itself is the CHAN_LOG output channel, which the dialogs open,
// suspend, resume and close; its descriptor must be set before the viewer is told or the window
// made. Printing goes from printer choice to Output Settings, to a layout of the whole file, and
// then to drawing page by page.
QPointer<LogWindow> g_log_window;

namespace {

// The window's parent is the MDI frame around it. The result is null when there is no window or
// when it has not been put into a sub-window, as between its construction and add_child.
QMdiSubWindow* log_sub() {
    return g_log_window ? qobject_cast<QMdiSubWindow*>(g_log_window->parentWidget()) : nullptr;
}

// Runs both when a window is constructed and when a log is opened, because a log can be open with
// no window. The callbacks therefore look up g_log_window at each call rather than capture a
// widget, and do nothing to the widget when it is gone.
void install_ops() {
    LogvOps ops;
    // The row range is ignored and the whole viewport is marked for repainting; Qt merges several
    // such requests into one paint.
    ops.update_rows = [](int, int) {
        if (g_log_window) g_log_window->viewport()->update();
    };
    ops.update_all = [] {
        if (g_log_window) g_log_window->viewport()->update();
    };
    ops.set_scrollbar = [](int position) {
        if (!g_log_window) return;
        QScrollBar* bar = g_log_window->verticalScrollBar();
        // With tracking on, setSliderPosition triggers a SliderMove action. Unblocked, that would
        // reach the constructor's actionTriggered handler and scroll the view again as though the
        // user had dragged the thumb.
        const QSignalBlocker block(bar);
        bar->setSliderPosition(position);
        bar->setValue(position);
    };
    ops.timer = [](bool run) {
        if (!g_log_window) return;
        if (run) g_log_window->autoscroll_timer()->start();
        else g_log_window->autoscroll_timer()->stop();
    };
    ops.log_buttons = [](bool open) {
        win_toolbar_enable(TOOL_LOG_FRONT, open);
        // Print also serves the graph, so closing the log leaves the button enabled while a graph
        // exists.
        win_toolbar_enable(TOOL_PRINT, open || win_gph_exists());
    };
    ops.window_exists = [] { return !g_log_window.isNull(); };
    ops.close_window = [] {
        if (QMdiSubWindow* sub = log_sub()) {
            // Deleted at the next turn of the loop: a command may be
            // running inside one of its handlers.
            sub->hide();
            sub->deleteLater();
        }
        // Cleared at once although the deletion is deferred: from here window_exists answers false
        // and the other callbacks leave the dying widget alone.
        g_log_window = nullptr;
    };
    logv_set_ops(ops);
}

// One button of a choice_dialog. The id names the button and finds it in the group, while the
// weight is what the caller tests, so an id may mean different things in two dialogs: 1104 weighs
// 1 as Append and 2 as Resume.
struct Choice {
    int id;
    int weight;
    const char* text;
};
// A dialog of choices with OK and Cancel: the sum of the checked choices'
// weights on OK, -1 on Cancel.
int choice_dialog(const char* name, const QString& text, const std::vector<Choice>& choices, int checked,
                  bool exclusive, bool ok_default) {
    QDialog dialog(g_ovframe);
    dialog.setObjectName(name);
    dialog.setWindowTitle("Orvex Log Options");
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(text, &dialog));
    auto* group = new QButtonGroup(&dialog);
    group->setExclusive(exclusive);
    for (const Choice& c : choices) {
        QAbstractButton* b = exclusive ? static_cast<QAbstractButton*>(new QRadioButton(c.text, &dialog))
                                       : static_cast<QAbstractButton*>(new QCheckBox(c.text, &dialog));
        b->setObjectName(QString::number(c.id));
        b->setChecked(c.id == checked);
        group->addButton(b, c.id);
        layout->addWidget(b);
    }
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    (ok_default ? ok : cancel)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Escape and the title bar's close button end here too, as Cancel does. Callers treat a result
    // of 0 or less as nothing chosen.
    if (dialog.exec() != QDialog::Accepted) return -1;
    int sum = 0;
    for (const Choice& c : choices)
        if (group->button(c.id)->isChecked()) sum += c.weight;
    return sum;
}

}  // namespace

LogWindow::LogWindow(QWidget* parent) : QAbstractScrollArea(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The range is fixed and does not follow the length of the file; the viewer's positions are
    // set on the bar as they come.
    verticalScrollBar()->setRange(0, 512);
    viewport()->setCursor(Qt::IBeamCursor);
    // Moves arrive with no button held as well, which is why mouseMoveEvent passes on the state of
    // the left button.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFont(win_qfont(g_window_fonts[FONT_LOG]));
    // The interval is in milliseconds. The viewer starts and stops the timer through ops.timer.
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] { autoscroll_tick(); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        QScrollBar* bar = verticalScrollBar();
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: logv_vscroll(LOGV_LINE_UP); break;
        case QAbstractSlider::SliderSingleStepAdd: logv_vscroll(LOGV_LINE_DOWN); break;
        case QAbstractSlider::SliderPageStepSub: logv_vscroll(LOGV_PAGE_UP); break;
        case QAbstractSlider::SliderPageStepAdd: logv_vscroll(LOGV_PAGE_DOWN); break;
        case QAbstractSlider::SliderMove: logv_vscroll(LOGV_THUMB, bar->sliderPosition()); break;
        case QAbstractSlider::SliderToMinimum: logv_vscroll(LOGV_TOP); break;
        case QAbstractSlider::SliderToMaximum: logv_vscroll(LOGV_BOTTOM); break;
        default: break;
        }
        // Qt takes the bar's new value from the slider position after this handler returns.
        // Writing the viewer's position here replaces the step that the bar worked out for itself.
        bar->setSliderPosition(logv_scroll_position());
    });
    install_ops();
}

bool LogWindow::has_selection() const { return g_logv.has_selection; }

void LogWindow::copy() { win_clipboard_text(logv_copy()); }

// A mouse held still during a drag sends no events, so each tick repeats the last pointer position
// with the button reported as down.
void LogWindow::autoscroll_tick() { logv_mouse_move(pointer_.x(), pointer_.y(), true); }

void LogWindow::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    QtCanvas canvas(&painter);
    canvas.set_font(g_window_fonts[FONT_LOG]);
    g_logv.client_height = viewport()->height();
    logv_paint(canvas, viewport()->width(), win_text_colours(palette()));
}

void LogWindow::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Just the height is kept in g_logv; the width is handed to logv_paint at each paint.
    g_logv.client_height = viewport()->height();
}

void LogWindow::keyPressEvent(QKeyEvent* event) {
    // The keys handled here return without reaching the base class, which would otherwise move the
    // scroll bar for the same key and scroll the view a second time.
    switch (event->key()) {
    case Qt::Key_PageUp: logv_key(LOGV_KEY_PGUP); return;
    case Qt::Key_PageDown: logv_key(LOGV_KEY_PGDN); return;
    case Qt::Key_Home: logv_key(LOGV_KEY_HOME); return;
    case Qt::Key_End: logv_key(LOGV_KEY_END); return;
    case Qt::Key_Up: logv_key(LOGV_KEY_UP); return;
    case Qt::Key_Down: logv_key(LOGV_KEY_DOWN); return;
    default: break;
    }
    // Typing never stays here: the focus rule hands it to the Command
    // window whole.
    QAbstractScrollArea::keyPressEvent(event);
}

void LogWindow::mousePressEvent(QMouseEvent* event) {
    // Any button raises the window, but only the left one starts a selection. The position is
    // stored first so that an autoscroll tick has a valid point before the first move.
    win_log_raise();
    if (event->button() != Qt::LeftButton) return;
    pointer_ = event->position().toPoint();
    logv_button_down(pointer_.x(), pointer_.y());
}

void LogWindow::mouseMoveEvent(QMouseEvent* event) {
    pointer_ = event->position().toPoint();
    logv_mouse_move(pointer_.x(), pointer_.y(), (event->buttons() & Qt::LeftButton) != 0);
}

void LogWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) logv_button_up();
}

// ---------------------------------------------------------------- engine hooks

void win_log_opened(int fd) {
    // The callbacks must be in place before logv_opened, since the program may have made no Log
    // window yet.
    install_ops();
    logv_opened(fd);
}

void win_log_closed() { logv_closed(); }

void win_log_refresh() { logv_refresh(); }

// ---------------------------------------------------------------- frame

void win_log_raise() {
    if (g_logv.state == 0 || !g_ovframe) return;
    if (!g_log_window) {
        // The slot is marked open with its stored geometry before add_child is given the same
        // slot.
        const LayoutSlot slot = win_layout_get(SLOT_LOG);
        win_layout_set(SLOT_LOG, 1, slot.x, slot.y, slot.width, slot.height);
        g_log_window = new LogWindow;
        // The viewer reads through the channel's descriptor, so whoever opens a log sets the
        // channel before raising the window.
        g_logv.fd = g_chan[CHAN_LOG].fd;
        // The slot is read again when the window dies, not captured now, so that a position stored
        // in the meantime survives and just the open mark is cleared.
        QObject::connect(g_log_window, &QObject::destroyed, [] {
            const LayoutSlot s = win_layout_get(SLOT_LOG);
            win_layout_set(SLOT_LOG, 0, s.x, s.y, s.width, s.height);
        });
        QMdiSubWindow* sub = g_ovframe->add_child(g_log_window, "OvLog", "Orvex Log", SLOT_LOG, FONT_LOG);
        // Closing the sub-window deletes the view with it, which empties g_log_window; the next
        // raise then makes a new one.
        if (sub) sub->setAttribute(Qt::WA_DeleteOnClose);
        logv_window_made();
        if (sub) sub->show();
    }
    // To the top as the active child and the print target, with the
    // keyboard for its scroll keys (typing there still goes to the Command
    // window).
    g_print_target = g_log_window;
    win_raise_with_keys(log_sub());
    // A new window's bar starts at 0, so it is brought to the viewer's position. setValue triggers
    // no slider action, so the view is not scrolled by this.
    g_log_window->verticalScrollBar()->setValue(logv_scroll_position());
}

void win_log_font_changed() {
    if (!g_log_window) return;
    const QFont font = win_qfont(g_window_fonts[FONT_LOG]);
    g_log_window->setFont(font);
    const QFontMetrics metrics(font);
    // Kept at 1 or more so that a row has a positive height whatever the font reports.
    g_logv.line_height = std::max(1, metrics.height());
    g_logv.char_width = win_cell_width(font);
    if (g_logv.fd > 0) logv_fill_rows();
    g_log_window->viewport()->update();
}

int win_log_open_dialog() {
    PromptRequest req;
    req.kind = PromptKind::OPEN_FILE;
    req.caption = "Open Orvex Log";
    req.file_name = "*.log";
    req.filters = {"Orvex Logs (*.log)", "Text Files (*.txt)", "All Files (*)"};
    req.directory = QDir::currentPath().toStdString();
    // A log that does not exist yet is made.
    req.may_be_new = true;
    const PromptAnswer answer = ui_ask(req);
    if (!answer.accepted() || answer.path.empty()) return 0;
    std::string name = answer.path;
    // Only the part after the last slash is searched for a dot: "/a.b/run" becomes "/a.b/run.log",
    // while "/a/run.txt" stays. With no slash, npos + 1 wraps to 0 and the whole name is searched.
    if (name.find('.', name.rfind('/') + 1) == std::string::npos) name += ".log";
    char path[PATH_BUF];
    std::snprintf(path, sizeof path, "%s", name.c_str());
    file_abs_path(path);
    // The batch log is the record of the whole run: never opened again.
    if (g_batch && file_is_open_on(path, g_batch_fd)) return 0;
    int flags = FOPEN_WRITE | FOPEN_QUIET;
    if (file_exists(path)) {
        // Cancel is the default button here, so pressing Enter at once leaves the existing file
        // alone.
        const int how = choice_dialog("Logapnd", QString("Log file already exists:\n") + win_qstring(path),
                                      {{1104, 1, "&Append to existing file"}, {1105, 2, "&Overwrite existing file"}},
                                      1104, true, false);
        if (how <= 0) return 0;
        // Append returns 1 and Overwrite 2. FOPEN_REPLACE is passed only after the user has agreed
        // to overwrite.
        flags = how == 1 ? FOPEN_APPEND | FOPEN_QUIET : FOPEN_WRITE | FOPEN_REPLACE | FOPEN_QUIET;
    }
    const int fd = file_open(path, flags);
    if (fd <= 0) {
        win_message_box(WIN_BOX_STOP, "Could not open log file:", path, "Check permissions on that file and directory.");
        return 0;
    }
    // The log channel, set up as the log command leaves it; no header.
    OutputChannel& log = g_chan[CHAN_LOG];
    // The channel is filled in before win_log_opened, so that the viewer finds it complete.
    log.fd = fd;
    log.on = 1;
    log.column = 0;
    log.lines = 0;
    std::snprintf(g_log_name, sizeof g_log_name, "%s", path);
    win_log_opened(fd);
    return 1;
}

void win_log_menu() {
    OutputChannel& log = g_chan[CHAN_LOG];
    if (log.fd == 0) {
        if (win_log_open_dialog()) win_log_raise();
        return;
    }
    const bool on = log.on != 0;
    // The result is a mask: 1 raise, 2 resume, 4 suspend, 8 close. The buttons exclude each other,
    // so one bit is set; Suspend gives 4, and the window is then not raised.
    const int choice =
        on ? choice_dialog("Logup1", "Select action for current log:",
                           {{1103, 1, "&Bring log window to top"}, {1105, 4, "&Suspend log file"}, {1106, 8, "&Close log file"}},
                           1103, false, true)
           : choice_dialog("Logup2", "Select action for current log:",
                           {{1103, 1, "&Bring log window to top"}, {1104, 2, "&Resume suspended log file"},
                            {1106, 8, "&Close log file"}},
                           1103, false, false);
    if (choice <= 0) return;
    if (choice & 2) log.on = 1;
    if (choice & 4) {
        // Flushed while the channel is still on, so that output pending from before the suspension
        // is dealt with under the old state.
        out_flush();
        log.on = 0;
    }
    if (choice & 8) {
        // Closed from the menu: nothing is written to the file.
        out_flush();
        log.on = 0;
        if (log.fd > 0) file_close(log.fd);
        // Zero marks the channel as having no log, so the next Log command offers the open dialog.
        log.fd = 0;
        logv_closed();
        return;
    }
    if (choice & 1) win_log_raise();
}

// ---------------------------------------------------------------- printing

namespace {

bool s_print_abort = false;

// Given to logprint_layout to call as it works. Handling events lets the abort box set the flag;
// once it is set, no more events are handled and the answer stays true.
bool print_poll() {
    if (!s_print_abort) QApplication::processEvents();
    return s_print_abort;
}

QString shown(const std::string& text) {
    const std::u32string chars = text_shown(text);
    return QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size()));
}

}  // namespace

namespace {

// The screen's resolution, which the printer font's description is kept in.
int screen_dpi(bool vertical) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 96;
    const int dpi = qRound(vertical ? screen->logicalDotsPerInchY() : screen->logicalDotsPerInchX());
    return dpi > 0 ? dpi : 96;
}

// The height inside the margins, in pixels at the printer's resolution.
int printable_height(QPrinter* printer) {
    return printer->pageLayout().paintRectPixels(printer->resolution()).height();
}

// The printer font of a description in screen units, or its bold.
QFont print_font(QPrinter* printer, const WinFont& description, bool bold) {
    WinFont f = logprint_font_for_printer(description, printer->resolution(), printer->resolution(),
                                          screen_dpi(false), screen_dpi(true));
    if (bold) f.weight = 700;
    QFont font = win_qfont(f);
    // A positive height is the whole cell, ascent and descent: the face is
    // sized so that its cell comes out at that height.
    if (f.height > 0 && font.pixelSize() > 0) {
        const int cell = QFontMetrics(font, printer).height();
        // Scales the face by wanted over measured height: for a height of 100, a pixel size of 100
        // whose cell measures 120 becomes 83.
        if (cell > 0) font.setPixelSize(std::max(1, qRound(double(font.pixelSize()) * f.height / cell)));
    }
    return font;
}

}  // namespace

WinFont win_log_print_font(QPrinter* printer) {
    WinFont f;
    if (logprint_font_load(&f) != 0)
        f = logprint_default_font(printable_height(printer), printer->resolution(), screen_dpi(true));
    return f;
}

LogPrintPage win_log_print_page(QPrinter* printer, const WinFont& font) {
    const QFontMetrics metrics(print_font(printer, font, false), printer);
    LogPrintPage page;
    page.height = printable_height(printer);
    page.line_height = metrics.lineSpacing();
    page.banner_x = 45 * metrics.averageCharWidth();
    // The stamp belongs to the viewer, which is why win_log_print makes the window before
    // printing.
    page.stamp = g_logv.stamp;
    return page;
}

int win_log_settings_dialog(WinFont* font) {
    LogPrintSettings s = logprint_settings_load();
    // "Fonts..." changes this copy, so Cancel leaves the caller's font untouched even after a new
    // face was picked.
    WinFont chosen = *font;
    QDialog dialog(g_log_window ? static_cast<QWidget*>(g_log_window) : g_ovframe);
    dialog.setObjectName("Settings");
    dialog.setWindowTitle("Output Settings");
    auto* form = new QFormLayout(&dialog);
    QLineEdit* edits[3];
    const char* labels[3] = {"Header:", "Name:", "Project:"};
    const std::string* values[3] = {&s.header, &s.name, &s.project};
    for (int i = 0; i < 3; ++i) {
        edits[i] = new QLineEdit(win_qstring(*values[i]), &dialog);
        edits[i]->setObjectName(QString::number(1001 + i));
        edits[i]->setMaxLength(LOGPRINT_TEXT_MAX);
        form->addRow(labels[i], edits[i]);
    }
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    QPushButton* fonts = buttons->addButton("Fonts...", QDialogButtonBox::ActionRole);
    fonts->setObjectName("1103");
    QObject::connect(fonts, &QPushButton::clicked, &dialog, [&dialog, &chosen] {
        // Fixed-pitch faces only: the layout counts columns.
        dialog.setEnabled(false);
        win_font_ask(&chosen, true);
        dialog.setEnabled(true);
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    edits[0]->setFocus();
    if (dialog.exec() != QDialog::Accepted) return -1;
    s.header = edits[0]->text().toStdString();
    s.name = edits[1]->text().toStdString();
    s.project = edits[2]->text().toStdString();
    logprint_settings_save(s);
    *font = chosen;
    logprint_font_save(chosen);
    return 0;
}

int win_log_print_on(QPrinter* printer, const WinFont& font) {
    if (g_logv.fd <= 0) return 1;
    printer->setDocName("Orvex log");
    // Puts the origin at the corner of the printable area, matching the height that
    // printable_height gives the layout.
    printer->setFullPage(false);
    // The flag is shared by all print runs, so an earlier abort must be cleared before the box can
    // set it again.
    s_print_abort = false;
    QPainter painter;
    if (!painter.begin(printer)) return 1;
    const QFont normal = print_font(printer, font, false);
    const QFont bold = print_font(printer, font, true);
    painter.setFont(normal);
    const LogPrintPage page = win_log_print_page(printer, font);
    PrintAbortBox box(g_log_window ? static_cast<QWidget*>(g_log_window) : g_ovframe, "PrintDlgBox", "Print Orvex log",
                      &s_print_abort);
    box.show();
    // Events are handled during the layout, so the frame is disabled to keep the user from
    // starting other work. Disabling a widget disables its children too, hence the box is enabled
    // again.
    if (g_ovframe) g_ovframe->setEnabled(false);
    box.setEnabled(true);
    box.printing();
    bool aborted = false;
    const std::vector<LogPrintItem> items =
        logprint_layout(g_logv.fd, page, logprint_settings_load(), print_poll, &aborted);
    int current = 1;
    for (const LogPrintItem& it : items) {
        if (aborted) break;
        // Beginning the painter has already started page 1, so newPage is called only when an
        // item's page differs from the last: the first item of page 2 starts it, and those after
        // it just draw.
        if (it.page != current) {
            if (!printer->newPage()) {
                aborted = true;
                break;
            }
            current = it.page;
        }
        painter.setFont(it.bold ? bold : normal);
        // The layout gives the top of the row but drawText wants the baseline: a row at 200 with
        // an ascent of 40 is drawn at 240.
        painter.drawText(it.x, it.y + QFontMetrics(painter.font()).ascent(), shown(it.text));
    }
    if (aborted) {
        printer->abort();
    } else {
        // Shown before painter.end(), which finishes the document and hands it on for printing.
        box.sending();
        painter.end();
    }
    if (g_ovframe) g_ovframe->setEnabled(true);
    return aborted ? 1 : 0;
}

int win_log_print() {
    if (g_logv.fd <= 0) return 1;
    // The Log window is opened first: the header's date and time are those
    // of its making.
    if (!g_log_window) win_log_raise();
    // Remembers the printer for as long as the program runs. It is stored once the print dialog is
    // accepted, even if Output Settings is then cancelled.
    static QString last;
    QPrinter printer(QPrinter::HighResolution);
    if (!last.isEmpty()) printer.setPrinterName(last);
    QPrintDialog dialog(&printer, g_log_window ? static_cast<QWidget*>(g_log_window) : g_ovframe);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    // Every page is printed: no page range is offered.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    if (dialog.exec() != QDialog::Accepted) return 1;
    last = printer.printerName();
    // Loaded after the printer is chosen, because the default font depends on that printer's page
    // height and resolution.
    WinFont font = win_log_print_font(&printer);
    if (win_log_settings_dialog(&font) != 0) return 1;
    return win_log_print_on(&printer, font);
}
