// Benchmark of a user dialog's opening in orvexw: a do-file defines 55 controls and shows the dialog, timed from the start of the window dialog line to the dialog's first paint.
//
// Usage: bench_user_dialog [ROUNDS]
//
// orvexw runs in this process on the offscreen platform as a user runs it:
// started with `do dialog.do`, its frame opened. The do-file defines 55
// controls of every kind (five of each, the radio buttons in groups) and
// shows the dialog, ROUNDS times (default 30); each time the bench closes
// the dialog once it has painted. Prints the median, fastest and slowest.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/interp.h"
#include "engine/interp_state.h"
#include "ui/common/type_ahead_ring.h"
#include "engine/front_end.h"
#include "ui/window/entry.h"
#include "ui/window/user_dialog_window.h"

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point g_start;
bool g_armed = false;
std::vector<double> g_ms;

void shown() {
    if (!g_armed) return;
    g_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - g_start).count());
    g_armed = false;
}

void line_hook(bool done) {
    static bool ready = false;
    if (!ready) {
        ready = true;
        // The user has opened the frame.
        win_frame_show(1);
    }
    const char* text = g_cmdbuf;
    while (*text == ' ') ++text;
    if (!done && std::strncmp(text, "window dialog", 13) == 0) {
        g_start = Clock::now();
        g_armed = true;
    }
    if (done && std::strncmp(text, "display \"end\"", 13) == 0) win_type_string("exit, clear\r");
}

std::string dofile(int rounds) {
    static const char* const kinds[] = {"static", "check", "edit",     "scombo", "ssimple", "msimple",
                                        "mcombo", "radbegin", "radio", "radend", "button"};
    std::string text = "global lst \"alpha beta gamma delta epsilon\"\nglobal g \"a text\"\n";
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < 55; ++i) {
            const std::string kind = kinds[i % 11];
            const int x = 5 + (i / 11) * 75, y = 5 + (i % 11) * 16;
            const std::string place = std::to_string(x) + " " + std::to_string(y) + " 70 14 ";
            std::string line = "window control " + kind + " ";
            if (kind == "static") line += "g " + place;
            else if (kind == "edit") line += place + "g";
            else if (kind.find("combo") != std::string::npos || kind.find("simple") != std::string::npos)
                line += "lst " + place + "c" + std::to_string(i);
            else line += "\"Item " + std::to_string(i) + "\" " + place + (kind.rfind("rad", 0) == 0 ? "rg" + std::to_string(i / 11) : "b" + std::to_string(i));
            text += line + "\n";
        }
        text += "window dialog \"Bench\" . . 380 190\n";
    }
    return text + "display \"end\"\n";
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: bench_user_dialog [ROUNDS]\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char tmpl[] = "/tmp/orvex-bench-udialog-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) return 2;
    // A home of its own: the program reads and writes its preferences there.
    setenv("HOME", dir, 1);
    if (chdir(dir) != 0) return 2;
    std::ofstream(std::string(dir) + "/dialog.do") << dofile(rounds);

    g_line_hook = line_hook;
    win_user_dialog_on_shown(shown);
    const int rc = win_main({"orvexw", "/q", "do", "dialog.do"});
    const std::string cleanup = std::string("rm -rf '") + dir + "'";
    if (std::system(cleanup.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir);
    if (rc != 0 || g_ms.size() != static_cast<size_t>(rounds)) {
        std::fprintf(stderr, "orvexw ended with %d after %zu of %d dialogs\n", rc, g_ms.size(), rounds);
        return 1;
    }
    std::sort(g_ms.begin(), g_ms.end());
    std::printf("window dialog of 55 controls, start of the line to the first paint (%d rounds): median %.2f ms "
                "(fastest %.2f, slowest %.2f)\n",
                rounds, g_ms[g_ms.size() / 2], g_ms.front(), g_ms.back());
    return 0;
}
