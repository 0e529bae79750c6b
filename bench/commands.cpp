// Benchmark runner: a do-file through the program as `orvex /e do` runs it, every line timed.
//
// Usage: bench_commands TIMES DOFILE
//
// Starts the program exactly as the console program does, with the switches
// /q /e do DOFILE, and times each line of the do-file from the moment the
// command loop takes it to the moment it has run (macro expansion, parse,
// dispatch, the command and its output), on the monotonic clock. The lines
// of the do-file itself are written to TIMES, one a line: microseconds, a
// tab, the return code, a tab and the line as read. Lines run by loops or
// programs inside it count toward the line that ran them. The program's own
// output goes where the console program's goes (the log of the batch run).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/interp.h"
#include "engine/interp_state.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Open {
    Clock::time_point start;
    std::string line;
};

std::FILE* g_times = nullptr;
std::vector<Open> g_open;   // the lines now running, outermost first

// The outermost line is the `do` that the switches run; its own lines are
// the next level down.
constexpr size_t DO_FILE_DEPTH = 2;

void time_line(bool done) {
    if (!done) {
        const char* text = g_cmdbuf;
        while (*text == ' ') ++text;
        g_open.push_back({Clock::now(), text});
        return;
    }
    const Clock::time_point end = Clock::now();
    if (g_open.empty()) return;
    if (g_open.size() == DO_FILE_DEPTH) {
        const double us = std::chrono::duration<double, std::micro>(end - g_open.back().start).count();
        std::fprintf(g_times, "%.1f\t%d\t%s\n", us, g_flags.last_rc, g_open.back().line.c_str());
        std::fflush(g_times);
    }
    g_open.pop_back();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_commands TIMES DOFILE\n");
        return 2;
    }
    g_times = std::fopen(argv[1], "w");
    if (!g_times) {
        std::perror(argv[1]);
        return 2;
    }
    g_line_hook = time_line;
    std::string program = argv[0];
    std::string q = "/q", e = "/e", d = "do", file = argv[2];
    char* words[] = {program.data(), q.data(), e.data(), d.data(), file.data(), nullptr};
    int rc = sys_main(5, words);
    std::fclose(g_times);
    return rc < 0 || rc > 255 ? 255 : rc;
}
