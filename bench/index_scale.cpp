// Benchmark: commands whose work should not grow with what else is defined.
// Each case runs a do-file through the program in batch mode, once with its
// set-up and an empty loop and once with the measured lines in the loop;
// the difference of their CPU times divided by the number of units is the
// time of one unit.
//
//   rename/move: rounds of rename x1 w1, rename w1 x1 and move y x1 on 10
//          observations with 2 and 2,000 variables (units: a rename pair,
//          a move);
//   char:  describe x1 and local c : char x1[note] with 0 and 5,000
//          characteristics of _dta defined (units: one command);
//   files: use and restore, preserve of a 10-observation file with 1,000
//          and 10,000 characteristics (units: one command, in ms).
//
// Usage: bench_index_scale [program ...] (default: the program built here).
// ORVEX_BENCH_SCALE=n divides the iteration counts by n; ORVEX_BENCH_REPEATS
// sets the runs of each do-file whose median is taken (default 3).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_util.h"

namespace {

std::string g_dir;
int g_repeats = 3;

// Microseconds per unit of body in a loop of n iterations after setup.
double us_per(const std::string& exe, const std::string& setup, const std::string& body, int n,
              int units_per_iteration = 1) {
    return bench_do_us_per_unit(exe, g_dir, setup + bench_do_loop(n, ""), setup + bench_do_loop(n, body),
                                n * units_per_iteration, g_repeats);
}

void print_cell(double value) {
    if (std::isnan(value)) std::printf(" %12s", "failed");
    else std::printf(" %12.2f", value);
    std::fflush(stdout);
}

// 10 observations of x1 .. x(nvar - 1) and y, in that order.
std::string variables(int nvar) {
    std::string s = "set obs 10\n";
    s += bench_do_loop(nvar - 1, "    local j = `i' + 1\n    generate byte x`j' = 1\n");
    s += "generate byte y = 2\n";
    return s;
}

// n characteristics _dta[c1] .. _dta[cn].
std::string characteristics(int n) { return bench_do_loop(n, "    char _dta[c`i'] text `i'\n"); }

}  // namespace

int main(int argc, char** argv) {
    BenchDoSetup setup_args;
    if (!bench_do_setup(argc, argv, ORVEX_EXE, &setup_args)) return 1;
    const std::vector<std::string>& exes = setup_args.exes;
    const int scale = setup_args.scale;
    g_repeats = setup_args.repeats;
    g_dir = setup_args.dir;

    for (const std::string& exe : exes) {
        std::printf("\n%s\n", exe.c_str());
        const int rounds = 2000 / scale;
        std::printf("rename x1 w1 + rename w1 x1, and move y x1: us per pair and per move (%d rounds)\n",
                    rounds);
        std::printf("%-12s %12s %12s\n", "variables", "rename pair", "move");
        for (int nvar : {2, 2000}) {
            std::printf("%-12d", nvar);
            const std::string setup = "set memory 10m\n" + variables(nvar);
            print_cell(us_per(exe, setup, "    rename x1 w1\n    rename w1 x1\n", rounds));
            print_cell(us_per(exe, setup, "    move y x1\n", rounds));
            std::printf("\n");
        }

        const int lookups = 5000 / scale;
        std::printf("characteristic lookups: us per command (%d commands)\n", lookups);
        std::printf("%-12s %12s %12s\n", "_dta chars", "describe x1", "char macro");
        for (int nchar : {0, 5000}) {
            std::printf("%-12d", nchar);
            const std::string setup = "set memory 10m\n" + variables(2) + characteristics(nchar);
            print_cell(us_per(exe, setup, "    quietly describe x1\n", lookups));
            print_cell(us_per(exe, setup, "    local c : char x1[note]\n", lookups));
            std::printf("\n");
        }

        std::printf("a 10-observation file of n characteristics: ms per use and per restore, preserve\n");
        std::printf("%-12s %12s %12s\n", "chars", "use", "restore");
        for (int nchar : {1000, 10000}) {
            std::printf("%-12d", nchar);
            const int reads = std::max(1, (nchar >= 10000 ? 4 : 20) / scale);
            const std::string file = g_dir + "/chars" + std::to_string(nchar);
            const std::string make = "set memory 10m\n" + variables(2) + characteristics(nchar) + "save \"" +
                                     file + "\", replace\n";
            if (bench_do_cpu_ms(exe, g_dir, "make", make) < 0) {
                std::printf(" %12s\n", "failed");
                continue;
            }
            const std::string use = "set memory 10m\nuse \"" + file + "\", clear\n";
            print_cell(us_per(exe, use, "    use \"" + file + "\", clear\n", reads) / 1000);
            print_cell(us_per(exe, use + "preserve\n", "    restore, preserve\n", reads) / 1000);
            std::printf("\n");
        }
    }
    std::string cmd = "rm -rf " + g_dir;
    return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
