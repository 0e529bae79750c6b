// A whole session of the windowed program in-process: start-up, a typed command, closing the frame.
#include <QDir>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/prefs.h"
#include "engine/tempfiles.h"
#include "tests/unit/test_support.h"
#include "ui/window/tests/harness.h"
#include "ui/common/layout.h"
#include "ui/common/type_ahead_ring.h"
#include "ui/window/entry.h"
#include "ui/window/frame.h"
#include "ui/window/results_window.h"
#include "ui/window/text_windows.h"

namespace {

// The interpreter starts once per process: this is the one test that runs it.
TEST_F(WindowTest, SessionRunsTypedLinesAndEndsWhenTheFrameCloses) {
    const std::string home = make_temp_dir("session");
    const char* old_home = std::getenv("HOME");
    const std::string saved_home = old_home ? old_home : "";
    setenv("HOME", home.c_str(), 1);
    // The file types registered at start-up go to the session's folders.
    ScopedEnv data("XDG_DATA_HOME", home + "/data");
    ScopedEnv config("XDG_CONFIG_HOME", home + "/config");
    win_pref_write("Orvex", "TextWin", "1,10,10");
    // A do-file the desktop hands over, in a folder whose path holds two
    // blanks in a row and runs past the typed line's 127 characters.
    const std::string deep = home + "/" + std::string(110, 'd') + "/my  runs";
    ASSERT_TRUE(std::filesystem::create_directories(deep));
    write_file(deep + "/first.do", "display \"first \" 6*7\n");

    QString status_at_start, status_after_cd, results;
    int text_win_x = -1;
    bool asked = false;
    std::string first_typed;
    // Once the reader waits: a typed line, then closing the frame.
    QTimer::singleShot(0, [&] {
        status_at_start = g_ovframe->status_text();
        text_win_x = g_results_window ? g_results_window->parentWidget()->x() : -1;
        // The first command, typed before any click, lands whole in the
        // Command window, though the Variables window was made last.
        first_typed = type_line("display 6*7");
        win_type_string(first_typed.c_str());
        g_command_line->submit(QString::fromStdString("cd " + home));
        // A menu command runs without its echo and stays out of the history.
        win_type_menu_command("display 100+23");
        QTimer::singleShot(0, [&] {
            results = g_results_window->held_text();
            status_after_cd = g_ovframe->status_text();
            g_ovframe->close();
            asked = !prompter().log().empty();
        });
    });
    const QString start_dir = QDir::currentPath();
    // Start-up takes a temporary-file instance and the end of the session
    // gives it back. The process's own is given back first, and taken again
    // after: the tests that follow then name their files under a marker
    // this process holds, and no marker is left behind (a left marker keeps
    // its number taken for good, and files named under a number another
    // copy took are that copy's to erase).
    file_temp_erase_marker();
    const int rc = win_run({"orvexw", "/q"}, "do \"" + deep + "/first.do\"");
    EXPECT_TRUE(file_temp_init());
    QDir::setCurrent(start_dir);

    EXPECT_EQ(rc, 0);
    EXPECT_EQ(first_typed, "display 6*7\r");
    EXPECT_EQ(status_at_start, QDir::currentPath());
    EXPECT_EQ(text_win_x, 10);
    EXPECT_EQ(status_after_cd.toStdString(), home);
    EXPECT_TRUE(results.contains(". display 6*7\n42\n")) << results.toStdString();
    EXPECT_TRUE(results.contains("\nfirst 42\n")) << results.toStdString();
    // The file types were registered in the session's data folder.
    for (const char* f : {"mime/packages/orvex6.xml", "applications/orvex6-do.desktop",
                          "applications/orvex6-data.desktop", "applications/orvex6-graph.desktop",
                          "applications/orvex6-graph-print.desktop"})
        EXPECT_TRUE(std::filesystem::is_regular_file(home + "/data/" + f)) << f;
    EXPECT_TRUE(results.contains("123\n")) << results.toStdString();
    EXPECT_FALSE(results.contains("display 100+23")) << results.toStdString();
    // The reader was waiting and no data changed: no question.
    EXPECT_FALSE(asked);
    // The layout was saved at exit, the frame being open.
    char buf[80];
    win_pref_read("Orvex", "TextWin", "", buf, sizeof buf);
    EXPECT_EQ(std::string(buf).substr(0, 7), "1,10,10");
    EXPECT_EQ(g_ovframe, nullptr);

    setenv("HOME", saved_home.c_str(), 1);
    remove_tree(home);
}

}  // namespace
