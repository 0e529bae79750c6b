// Benchmark of the macro layer: a do-file loop of 100,000 iterations of
// "local i = `i' + 1" inside while, timed in the process (wall and CPU).
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

#include "bench/bench_util.h"
#include "engine/engine_cmds.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/output.h"

namespace {

constexpr int ITERATIONS = 100000;
constexpr int64_t DATA_AREA = int64_t{1} << 20;

}  // namespace

int main() {
    char dir[] = "/tmp/orvex-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    std::string dofile = std::string(dir) + "/loop.do";
    std::FILE* f = std::fopen(dofile.c_str(), "w");
    if (!f) return 1;
    std::fprintf(f, "local i = 0\nwhile `i' < %d {\n    local i = `i' + 1\n}\nglobal loopend `i'\n", ITERATIONS);
    std::fclose(f);
    if (mem_set_size(DATA_AREA) != 0) return 1;
    g_out.level = STYLE_ERROR;   // the echo of the lines is not what is measured
    std::string line = "do " + dofile;
    std::clock_t c0 = std::clock();
    int rc = 0;
    double wall = bench_seconds([&] { rc = bench_run_line(cmd_do, line.c_str()); });
    double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    char end[32];
    mac_get_bounded("loopend", end, sizeof end);
    std::remove(dofile.c_str());
    rmdir(dir);
    if (rc != 0 || std::atoi(end) != ITERATIONS) {
        std::printf("loop failed: r(%d), i = %s\n", rc, end);
        return 1;
    }
    std::printf("while loop of %d iterations of local i = `i' + 1: %.3f s wall, %.3f s CPU\n", ITERATIONS,
                wall, cpu);
    return 0;
}
