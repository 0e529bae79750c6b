// Times each line of a do-file as the command loop runs it, for the runners that drive a program through a do-file.
#pragma once
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/interp.h"
#include "engine/interp_state.h"

// The lines of the do-file itself go to the file, one a line: microseconds,
// a tab, the return code, a tab and the line as read. Lines run by loops or
// programs inside it count toward the line that ran them. Install with
// g_line_hook = bench_time_line after setting bench_times_file().
inline std::FILE*& bench_times_file() {
    static std::FILE* file = nullptr;
    return file;
}

inline void bench_time_line(bool done) {
    using Clock = std::chrono::steady_clock;
    struct Open {
        Clock::time_point start;
        std::string line;
    };
    static std::vector<Open> open;   // the lines now running, outermost first
    // The outermost line is the `do` that the switches run; its own lines
    // are the next level down.
    constexpr size_t DO_FILE_DEPTH = 2;
    if (!done) {
        const char* text = g_cmdbuf;
        while (*text == ' ') ++text;
        open.push_back({Clock::now(), text});
        return;
    }
    const Clock::time_point end = Clock::now();
    if (open.empty()) return;
    if (open.size() == DO_FILE_DEPTH && bench_times_file()) {
        const double us = std::chrono::duration<double, std::micro>(end - open.back().start).count();
        std::fprintf(bench_times_file(), "%.1f\t%d\t%s\n", us, g_flags.last_rc, open.back().line.c_str());
        std::fflush(bench_times_file());
    }
    open.pop_back();
}
