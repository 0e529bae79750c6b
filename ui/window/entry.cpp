// The entry of orvexw: start-up, the interpreter's run, shut-down.
#include "ui/window/entry.h"

#include <QApplication>
#include <QDir>
#include <QStyle>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <memory>

#include "engine/startup.h"
#include "engine/sysdir.h"
#include "ui/common/frame_rules.h"
#include "ui/common/pump.h"
#include "ui/common/type_ahead_ring.h"
#include "ui/window/frame.h"
#include "ui/window/qt_prompter.h"
#include "ui/window/text_windows.h"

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

}  // namespace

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
}

int win_main(const std::vector<std::string>& words) {
    // Start-up, in order. Remember the start-up directory in both slots.
    file_save_cwd(1);
    file_save_cwd(0);

    // A batch run needs no screen: without a display it draws offscreen.
    bool batch = false;
    for (size_t i = 1; i < words.size() && words[i][0] == '/'; ++i)
        if (words[i].size() > 1 && (words[i][1] == 'b' || words[i][1] == 'B' || words[i][1] == 'e' || words[i][1] == 'E'))
            batch = true;
    if (batch && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // The toolkit gets the program's name only: the words are the
    // interpreter's.
    static char name[] = "orvexw";
    static char* qt_argv[] = {name, nullptr};
    static int qt_argc = 1;
    QApplication app(qt_argc, qt_argv);
    QApplication::setApplicationName("Orvex");
    QtPrompter prompter;
    ui_set_prompter(&prompter);
    win_pump_install();

    auto frame = std::make_unique<OvFrame>();
    g_ovframe = frame.get();
    g_ovframe->resize(650, 516);
    g_ovframe->show_status(QDir::currentPath());
    g_ovframe->showMinimized();

    win_toolbar_create(g_ovframe);
    win_text_windows_create();
    if (g_command_line) g_command_line->setFocus();
    pump_drain();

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
    for (std::string& w : split) argv.push_back(w.data());
    argv.push_back(nullptr);
    argv.push_back(nullptr);
    int rc = sys_main(static_cast<int>(split.size()) + 1, argv.data());

    g_ovframe = nullptr;
    frame.reset();
    ui_set_prompter(nullptr);
    return rc;
}
