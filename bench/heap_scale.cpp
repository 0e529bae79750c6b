// Benchmark: the time of a line as the data area grows and as objects are
// stored. Each case runs a do-file through the program in batch mode, once
// with its setup alone and once with the setup and the timed lines; the
// difference of their CPU times divided by the number of timed units is the
// time of one unit.
//
//   loop:  3,000 iterations of local, scalar, matrix and global lines, at
//          set memory 1m, 100m, 800m and 2g, with 0 and 1,000,000
//          observations in memory (a unit: one iteration of 5 lines);
//   sim:   iterations of drop _all, set obs 100, generate, regress and
//          post, at 1m and 2g (a unit: one iteration);
//   call:  a one-line program called 100,000 times with 0, 1,000 and
//          10,000 matrices, globals and programs defined (a unit: a call
//          and the loop lines around it).
//
// Usage: bench_heap_scale [program ...] (default: the program built here).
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

// Microseconds per unit: (setup + timed - setup) / units, each run the
// given number of times and the medians taken; -1 on failure.
double us_per_unit(const std::string& exe, const std::string& setup, const std::string& timed, int units,
                   int repeats) {
    return bench_do_us_per_unit(exe, g_dir, setup, setup + timed, units, repeats);
}

std::string loop(int n, const std::string& body) { return bench_do_loop(n, body); }

void print_cell(double us) {
    if (std::isnan(us)) std::printf(" %12s", "failed");
    else std::printf(" %12.2f", us);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    BenchDoSetup setup_args;
    if (!bench_do_setup(argc, argv, ORVEX_EXE, &setup_args)) return 1;
    const std::vector<std::string>& exes = setup_args.exes;
    const int scale = setup_args.scale;
    const int repeats = setup_args.repeats;
    g_dir = setup_args.dir;
    // Batch mode looks for the marker file beside the program.

    const int loop_n = 3000 / scale;
    const std::string loop_body =
        "    local a = `i' * 2\n"
        "    scalar s1 = `i' + 1\n"
        "    matrix m1 = J(2, 2, `i')\n"
        "    global g1 `i'\n";
    for (const std::string& exe : exes) {
        std::printf("\n%s\n", exe.c_str());
        std::printf("loop of local/scalar/matrix/global, us per iteration (%d iterations)\n", loop_n);
        std::printf("%-12s %12s %12s %12s %12s\n", "observations", "1m", "100m", "800m", "2g");
        for (int nobs : {0, 1000000}) {
            std::printf("%-12d", nobs);
            for (const char* mem : {"1m", "100m", "800m", "2g"}) {
                std::string setup = std::string("set memory ") + mem + "\n";
                if (nobs) setup += "set obs " + std::to_string(nobs) + "\ngenerate byte x = 1\n";
                if (nobs && std::string(mem) == "1m") {
                    std::printf(" %12s", "no room");
                    continue;
                }
                print_cell(us_per_unit(exe, setup, loop(loop_n, loop_body), loop_n, repeats));
            }
            std::printf("\n");
        }

        const int sim_n = 2000 / scale;
        std::printf("simulation (drop _all, set obs 100, generate, regress, post), us per iteration (%d)\n",
                    sim_n);
        std::printf("%-12s %12s %12s\n", "", "1m", "2g");
        std::printf("%-12s", "");
        for (const char* mem : {"1m", "2g"}) {
            std::string setup = std::string("set memory ") + mem +
                                "\nset seed 1\npostfile h b using " + g_dir + "/sim, replace\n";
            std::string body =
                "    drop _all\n"
                "    set obs 100\n"
                "    generate x = uniform()\n"
                "    generate y = x + uniform()\n"
                "    regress y x\n"
                "    post h (_b[x])\n";
            print_cell(us_per_unit(exe, setup, loop(sim_n, body) + "postclose h\n", sim_n, repeats));
        }
        std::printf("\n");

        const int call_n = 100000 / scale;
        std::printf("one-line program called %d times, us per call, by objects of each kind defined\n",
                    call_n);
        std::printf("%-12s %12s %12s %12s\n", "defined", "matrices", "globals", "programs");
        for (int defined : {0, 1000, 10000}) {
            std::printf("%-12d", defined);
            for (int kind = 0; kind < 3; ++kind) {
                // Room in the heap for 10,000 objects of each kind.
                std::string setup = "set memory 10m\nprogram define pcall\n    local a = 1\nend\n";
                if (kind == 0) setup += loop(defined, "    matrix MM`i' = J(1, 1, `i')\n");
                if (kind == 1) setup += loop(defined, "    global GG`i' `i'\n");
                if (kind == 2)
                    for (int p = 0; p < defined; ++p)
                        setup += "program define PP" + std::to_string(p) + "\n    local b = 1\nend\n";
                print_cell(us_per_unit(exe, setup, loop(call_n, "    pcall\n"), call_n, repeats));
            }
            std::printf("\n");
        }
    }
    std::string cmd = "rm -rf " + g_dir;
    return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
