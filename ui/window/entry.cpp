// The entry of orvexw: start-up, the interpreter's run, shut-down.
#include "ui/window/entry.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/startup.h"
#include "engine/sysdir.h"
#include "ui/common/file_actions.h"
#include "ui/common/file_types.h"
#include "ui/common/frame_rules.h"
#include "ui/common/general_prefs.h"
#include "ui/common/layout.h"
#include "ui/common/pump.h"
#include "ui/common/results_buffer.h"
#include "ui/common/results_view.h"
#include "ui/common/table_copy.h"
#include "ui/common/type_ahead_ring.h"
#include "ui/window/dispatch.h"
#include "ui/window/editor_window.h"
#include "ui/window/focus_return.h"
#include "ui/window/frame.h"
#include "ui/window/viewer_window.h"
#include "ui/window/qt_prompter.h"
#include "ui/window/text_windows.h"
#include "ui/window/user_dialog_window.h"
#include "ui/window/window_layout.h"
#include "engine/front_end.h"

namespace {

QTimer* s_alert_timer = nullptr;

void wait_message() { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }

void dispatch_pending() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void rest(int ms) {
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

void alert_look(bool info_icon, const char* text) {
    if (!g_ovframe) return;
    g_ovframe->setWindowTitle(text ? QString::fromUtf8(text) : QString(FRAME_TITLE));
    g_ovframe->setWindowIcon(info_icon ? g_ovframe->style()->standardIcon(QStyle::SP_MessageBoxInformation)
                                       : QIcon());
}

void alert_timer(bool on) {
    if (!s_alert_timer) {
        s_alert_timer = new QTimer(QCoreApplication::instance());
        s_alert_timer->setInterval(510);
    }
    if (on) s_alert_timer->start();
    else s_alert_timer->stop();
}

void ring_bell() { QApplication::beep(); }

// The toolkit's debugging notes and warnings (a missing runtime folder, a
// platform without some window feature) are for its developers: only its
// critical and fatal messages reach the user's standard error.
void toolkit_message(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace

void win_quiet_toolkit_messages() { qInstallMessageHandler(toolkit_message); }

void win_pump_install() {
    WinPumpOps ops;
    ops.wait_message = wait_message;
    // The toolkit does not tell whether messages are queued without
    // dispatching them: a drain with nothing known to be pending is the
    // timed poll, which pumps at most 10 ms late.
    ops.messages_pending = nullptr;
    ops.dispatch_pending = dispatch_pending;
    ops.rest = rest;
    ops.alert_look = alert_look;
    ops.alert_timer = alert_timer;
    pump_set_ops(ops);
    g_ring_bell = ring_bell;
    g_rbuf_wait_key = pump_wait_key;
    RbufHooks hooks;
    hooks.rows = [] { return g_rview.rows; };
    hooks.to_bottom = rview_to_bottom;
    hooks.line_stored = rview_line_stored;
    hooks.lines_changed = rview_scrollbar;
    hooks.cmdwin_pending = [] { return g_command_line && g_command_line->pending() > 0; };
    hooks.last_row_changed = [] { rview_line_stored(false); };
    // Clear --more-- can be pressed while a pause waits for its key.
    hooks.more_button = [](bool enabled) { win_toolbar_enable(TOOL_CLEAR_MORE, enabled); };
    rbuf_set_hooks(hooks);
    g_font_changed = win_text_windows_font;
    g_frame_hooks.cmdwin_submit = [](const char* text) {
        if (g_command_line) g_command_line->submit(QString::fromUtf8(text));
        else win_type_string((std::string(text) + "\r").c_str());
    };
    win_viewer_install();
}

int win_main(const std::vector<std::string>& words, const StartFile* start) {
    // A batch run needs no screen: without a display it draws offscreen.
    bool batch = false;
    for (size_t i = 1; i < words.size() && words[i][0] == '/'; ++i) {
        const char c = words[i].size() > 1 ? words[i][1] : '\0';
        if (c == 'b' || c == 'B' || c == 'e' || c == 'E') batch = true;
    }
    if (batch && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // The toolkit gets the program's name only: the words are the
    // interpreter's.
    static char name[] = "orvexw";
    static char* qt_argv[] = {name, nullptr};
    static int qt_argc = 1;
    win_quiet_toolkit_messages();
    QApplication app(qt_argc, qt_argv);
    QApplication::setApplicationName("Orvex");
    QtPrompter prompter;
    ui_set_prompter(&prompter);
    // A file whose name a command line cannot carry is refused with a stop
    // box, as the File dialogs refuse it; the program starts without it.
    const int rc = win_run(words, start ? win_start_command(*start) : std::string());
    ui_set_prompter(nullptr);
    return rc;
}

int win_run(const std::vector<std::string>& words, const std::string& first_command) {
    // Start-up, in order. Both remembered directories start as the
    // start-up directory; the do-file editor starts from its defaults.
    file_save_cwd(1);
    file_save_cwd(0);
    g_doedit_font = win_doedit_font_default();

    win_pump_install();
    win_user_dialog_install();
    win_editor_install();

    // The screen decides the default layout; the stored frame rectangle
    // goes over it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        layout_set_screen(screen->geometry().width(), screen->geometry().height());
    win_layout_defaults();
    layout_read_frame();

    auto frame = std::make_unique<OvFrame>();
    g_ovframe = frame.get();
    win_layout_follow();
    // "Ready", at once replaced by the current directory.
    g_ovframe->show_status("Ready");
    g_ovframe->show_status(QDir::currentPath());
    g_frame.minimised = 1;
    g_ovframe->showMinimized();

    // The preferences: the layout (the windows follow it) and the fonts;
    // then the toolbar and the Command window with the focus.
    layout_load();
    win_text_windows_create();
    win_layout_follow();
    // The do-file editor opens when the saved layout shows it open.
    doed_open("", 0);
    win_fonts_load_all();
    win_rescolor_load("Results");
    win_tabcopy_load();
    win_rbuf_init();
    win_toolbar_create(g_ovframe);
    win_focus_return();
    pump_drain();
    win_file_associations(0);
    // The accelerator keys reach the frame before any window sees them.
    win_dispatch_install();

    // The command line as the frame hands it on: its first 127 characters
    // split at blanks; entry 0 and the two after the words are null.
    std::string line;
    for (size_t i = 1; i < words.size(); ++i) {
        if (i > 1) line += ' ';
        line += words[i];
    }
    std::vector<std::string> split = frame_split_command_line(line);
    std::vector<char*> argv;
    static char empty[] = "";
    argv.push_back(empty);
    // A start file's command is one word of its own: the path is whole,
    // blanks and length as they are, not cut with the typed line.
    if (!first_command.empty()) split.push_back(first_command);
    for (std::string& w : split) argv.push_back(w.data());
    argv.push_back(nullptr);
    argv.push_back(nullptr);
    const int rc = sys_main(static_cast<int>(split.size()) + 1, argv.data());

    // The preferences were saved by the interpreter's shut-down.
    g_ovframe = nullptr;
    frame.reset();
    return rc;
}
