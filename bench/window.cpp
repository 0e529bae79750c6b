// Benchmark of the windowed program: orvexw's start-up offscreen, and a do-file's lines timed in orvexw and in orvex.
//
// Usage: bench_window DOFILE
//
// Start-up: `orvexw /q /e do` of an empty do-file, run as a user runs it
// (a new process on the offscreen platform), the median of 7 runs from
// the start of the process to its end.
// Lines: the do-file runs in orvexw (in this process, through the
// windowed front end, every line timed as bench_commands times them) and
// in orvex (bench_commands); each `count` line is printed with both times
// and the windowed program's extra share.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/line_times.h"
#include "ui/window/entry.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Runs a program to its end; its exit status, -1 when it could not start.
int run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The lines of a TIMES file: microseconds by line, in order.
std::vector<std::pair<std::string, double>> read_times(const std::string& path) {
    std::vector<std::pair<std::string, double>> lines;
    std::ifstream in(path);
    std::string row;
    while (std::getline(in, row)) {
        std::istringstream fields(row);
        std::string us, rc, line;
        std::getline(fields, us, '\t');
        std::getline(fields, rc, '\t');
        std::getline(fields, line);
        lines.push_back({line, std::atof(us.c_str())});
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_window DOFILE\n");
        return 2;
    }
    const std::string dofile = argv[1];
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char tmpl[] = "/tmp/orvex-bench-window-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) return 2;
    // A home of its own: the program reads and writes its preferences there.
    setenv("HOME", dir, 1);
    if (chdir(dir) != 0) return 2;
    {
        std::ofstream(std::string(dir) + "/empty.do") << "\n";
    }

    std::vector<double> starts;
    for (int i = 0; i < 7; ++i) {
        const Clock::time_point t0 = Clock::now();
        if (run({ORVEXW_EXE, "/q", "/e", "do", "empty.do"}) != 0) {
            std::fprintf(stderr, "orvexw did not run\n");
            return 1;
        }
        starts.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    std::sort(starts.begin(), starts.end());
    std::printf("orvexw start-up and exit offscreen (empty do-file, median of 7): %.3f s (min %.3f, max %.3f)\n",
                starts[3], starts[0], starts[6]);

    const std::string console_times = std::string(dir) + "/orvex.times";
    if (run({BENCH_COMMANDS_EXE, console_times, dofile}) != 0) {
        std::fprintf(stderr, "orvex run of %s failed\n", dofile.c_str());
        return 1;
    }
    const std::string window_times = std::string(dir) + "/orvexw.times";
    std::FILE*& times = bench_times_file();
    times = std::fopen(window_times.c_str(), "w");
    if (!times) return 2;
    g_line_hook = bench_time_line;
    const int rc = win_main({"orvexw", "/q", "/e", "do", dofile});
    std::fclose(times);
    if (rc != 0) {
        std::fprintf(stderr, "orvexw run of %s ended with r(%d)\n", dofile.c_str(), rc);
        return 1;
    }

    const auto c = read_times(console_times);
    const auto w = read_times(window_times);
    std::printf("%-40s %12s %12s %8s\n", "line", "orvex ms", "orvexw ms", "extra");
    double sum_c = 0, sum_w = 0;
    for (size_t i = 0; i < c.size() && i < w.size(); ++i) {
        if (c[i].first.rfind("count", 0) != 0) continue;
        sum_c += c[i].second;
        sum_w += w[i].second;
        std::printf("%-40s %12.1f %12.1f %7.1f%%\n", c[i].first.c_str(), c[i].second / 1000, w[i].second / 1000,
                    100.0 * (w[i].second - c[i].second) / c[i].second);
    }
    if (sum_c > 0)
        std::printf("%-40s %12.1f %12.1f %7.1f%%\n", "all count lines", sum_c / 1000, sum_w / 1000,
                    100.0 * (sum_w - sum_c) / sum_c);
    std::string cleanup = std::string("rm -rf '") + dir + "'";
    return std::system(cleanup.c_str()) == 0 ? 0 : 0;
}
