// Benchmark: commands that move, remove or recast many variables, beside a
// use of the same file (one pass over the data). For W float variables of
// whole numbers over N observations, the CPU seconds of
//
//   use       the file read into memory
//   order     order vW ... v1 (every variable moves)
//   drop      drop v1 v3 ... (every other variable)
//   keep      keep v1 v3 ...
//   compress  every variable from float to byte
//   append    a byte master of the same names appended with the float file
//             (every master variable widened)
//   merge     the same master merged one-to-one with the float file
//
// each measured as a batch run of the program on a do-file that reads the
// file and runs the command, less the same run without the command (use:
// less a run that only sets the data area). bench/layout_vs_pandas.py does
// the same work in pandas.
//
// Usage: bench_layout_scale [program ...] (default: the program built here).
// ORVEX_BENCH_SIZES lists WxN pairs (default 250x20000,1000x20000,
// 2000x20000,250x100000,1000x100000,2000x100000); ORVEX_BENCH_REPEATS sets
// the runs of each do-file whose median is taken (default 1); the files are
// made once, by the first program.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_util.h"

namespace {

struct Size {
    int vars;
    int obs;
};

std::vector<Size> sizes() {
    std::string text = "250x20000,1000x20000,2000x20000,250x100000,1000x100000,2000x100000";
    if (const char* e = std::getenv("ORVEX_BENCH_SIZES")) text = e;
    std::vector<Size> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        Size s{};
        if (std::sscanf(item.c_str(), "%dx%d", &s.vars, &s.obs) == 2 && s.vars > 0 && s.obs > 0) out.push_back(s);
    }
    return out;
}

// Room for the appended data (twice the observations of floats) and more.
std::string set_memory(const Size& s) {
    const long long mb = (2LL * s.obs * (4LL * s.vars + 16)) / 1000000 + 64;
    return "set memory " + std::to_string(mb) + "m\n";
}

// " v<from> v<from + step> ..." while within from .. to.
std::string names(int from, int step, int to) {
    std::string out;
    for (int k = from; step > 0 ? k <= to : k >= to; k += step) out += " v" + std::to_string(k);
    return out;
}

// The master b.dta of bytes and the file f.dta of floats, the same names
// and the same whole numbers.
std::string build(const Size& s) {
    const std::string obs = "set obs " + std::to_string(s.obs) + "\n";
    auto columns = [&](const char* type) {
        return bench_do_loop(s.vars, std::string("    local k = `i' + 1\n    generate ") + type +
                                         " v`k' = mod(_n + `k', 100)\n");
    };
    return set_memory(s) + obs + columns("byte") + "save b, replace\ndrop _all\n" + obs + columns("float") +
           "save f, replace\n";
}

// The median CPU milliseconds of runs of a do-file; NaN on failure.
double median_ms(const std::string& exe, const std::string& dir, const std::string& text, int repeats) {
    std::vector<double> t;
    for (int r = 0; r < repeats; ++r) {
        const double ms = bench_do_cpu_ms(exe, dir, "case", text);
        if (ms < 0) return std::nan("");
        t.push_back(ms);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    BenchDoSetup setup;
    if (!bench_do_setup(argc, argv, ORVEX_EXE, &setup)) return 1;
    setup.repeats = 1;
    if (const char* e = std::getenv("ORVEX_BENCH_REPEATS")) setup.repeats = std::max(1, std::atoi(e));
    std::printf("CPU seconds; each program on each size\n");
    std::printf("%-14s %5s %7s %8s %8s %8s %8s %8s %8s %8s\n", "program", "vars", "obs", "use", "order", "drop", "keep",
                "compress", "append", "merge");
    for (const Size& s : sizes()) {
        if (bench_do_cpu_ms(setup.exes[0], setup.dir, "build", build(s)) < 0) {
            std::printf("building the files failed\n");
            return 1;
        }
        const std::string mem = set_memory(s);
        const std::string use_f = mem + "use f, clear\n", use_b = mem + "use b, clear\n";
        const std::vector<std::pair<std::string, std::string>> cases = {
            {use_f, "order" + names(s.vars, -1, 1) + "\n"},
            {use_f, "drop" + names(1, 2, s.vars) + "\n"},
            {use_f, "keep" + names(1, 2, s.vars) + "\n"},
            {use_f, "compress\n"},
            {use_b, "append using f\n"},
            {use_b, "merge using f\n"},
        };
        for (const std::string& exe : setup.exes) {
            const double none = median_ms(exe, setup.dir, mem, setup.repeats);
            const double base_f = median_ms(exe, setup.dir, use_f, setup.repeats);
            const double base_b = median_ms(exe, setup.dir, use_b, setup.repeats);
            // The program by the name of its folder.
            const std::string folder = exe.substr(0, exe.find_last_of('/') == std::string::npos ? 0 : exe.find_last_of('/'));
            const std::string label = folder.substr(folder.find_last_of('/') + 1);
            std::printf("%-14s %5d %7d %8.3f", label.substr(0, 14).c_str(), s.vars, s.obs, (base_f - none) / 1000);
            std::fflush(stdout);
            for (const auto& [base, command] : cases) {
                const double ms = median_ms(exe, setup.dir, base + command, setup.repeats);
                std::printf(" %8.3f", (ms - (base == use_f ? base_f : base_b)) / 1000);
                std::fflush(stdout);
            }
            std::printf("\n");
        }
    }
    const std::string cleanup = "rm -rf " + setup.dir;
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
