// Benchmark: the time of a line that takes no varlist (if, while, scalar)
// and of gen/drop of one variable, with 10 and with 2,000 variables defined.
//
// Usage: bench_variable_lines [PROGRAM]
//
// PROGRAM (the console program built here by default; another build can be
// given to compare) runs do-files in batch mode. Each do-file makes the
// variables, then runs the measured lines LINES times, written out one after
// another; the same do-file without them is the reference. The time per line
// is the difference of the two run times divided by the number of lines, the
// best of REPEATS runs of each. The run time is the CPU time of the program
// (user and system), which other work on the machine disturbs less than the
// wall time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_util.h"


namespace {

constexpr int LINES = 20000;
constexpr int REPEATS = 5;

double run_ms(const std::string& exe, const std::string& dofile) {
    const double ms = bench_program_cpu_ms({exe, "/q", "/e", "do", dofile}, "");
    if (ms < 0) {
        std::fprintf(stderr, "%s failed\n", dofile.c_str());
        std::exit(1);
    }
    return ms;
}

void write_dofile(const std::string& path, int nvar, const std::string& lines, int copies) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) std::exit(1);
    std::fprintf(f, "set obs 1\nlocal i = 1\nwhile `i' <= %d {\n    generate byte v`i' = 0\n"
                    "    local i = `i' + 1\n}\n",
                 nvar);
    for (int k = 0; k < copies; ++k) std::fputs(lines.c_str(), f);
    std::fclose(f);
}

double best_ms(const std::string& exe, const std::string& dofile) {
    double best = 1e300;
    for (int r = 0; r < REPEATS; ++r) best = std::min(best, run_ms(exe, dofile));
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string exe = argc > 1 ? argv[1] : ORVEX_EXE;
    char dir[] = "/tmp/orvex-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    if (chdir(dir) != 0) return 1;
    struct Row {
        const char* what;
        std::string lines;
        int per_copy;   // lines in one copy
    };
    const Row rows[] = {
        {"if 1 { }", "if 1 {\n}\n", 1},
        {"while 0 { }", "while 0 {\n}\n", 1},
        {"scalar s1 = 1+2", "scalar s1 = 1+2\n", 1},
        {"generate z = 1 / drop z (a pair)", "generate z = 1\ndrop z\n", 1},
    };
    std::printf("%-34s %14s %14s   (us of CPU per line, %d lines, best of %d runs)\n", "line", "10 variables",
                "2,000 variables", LINES, REPEATS);
    for (const Row& row : rows) {
        std::printf("%-34s", row.what);
        for (int nvar : {10, 2000}) {
            const std::string base = std::string(dir) + "/base.do", timed = std::string(dir) + "/timed.do";
            write_dofile(base, nvar, row.lines, 0);
            write_dofile(timed, nvar, row.lines, LINES / row.per_copy);
            const double us = (best_ms(exe, timed) - best_ms(exe, base)) * 1000.0 / LINES;
            std::printf(" %14.2f", us);
            std::fflush(stdout);
            std::remove(base.c_str());
            std::remove(timed.c_str());
        }
        std::printf("\n");
    }
    for (const char* log : {"base.log", "timed.log"}) std::remove((std::string(dir) + "/" + log).c_str());
    rmdir(dir);
    return 0;
}
