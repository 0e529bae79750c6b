// Benchmark of tabulate: seconds for "tabulate g" (1,000 levels) and "tabulate g h" (100 x 10) over
// 10,000,000 observations of ten mixed variables, each run as a command line through the parser.
#include <cstdio>
#include <cstdlib>
#include <random>

#include "bench/bench_util.h"
#include "data/dataset.h"
#include "data/variables.h"
#include "engine/memory.h"
#include "engine/results.h"
#include "stats/stats_cmds.h"

namespace {

// Observations; a first argument sets another count.
constexpr int DEFAULT_OBS = 10000000;
// Bytes of data area per observation: the record of the ten variables
// below (44 bytes with the byte every record keeps free), the slot entry
// and room for the growth steps of the data area.
constexpr int64_t AREA_PER_OBS = 64;

struct Column {
    const char* name;
    StorageType type;
};
// Records as users' data have them: identifiers, groups, measurements and
// a short string.
const Column k_columns[] = {
    {"id", ST_LONG}, {"g", ST_INT},     {"h", ST_BYTE},   {"gg", ST_INT},   {"x", ST_DOUBLE},
    {"y", ST_FLOAT}, {"z", ST_DOUBLE}, {"s", st_str(8)}, {"a", ST_BYTE},   {"w", ST_FLOAT},
};

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    if (n < 1) return 1;
    if (!bench_data(n, AREA_PER_OBS)) return 1;
    for (const Column& c : k_columns)
        if (var_add(c.name, c.type)) return 1;
    std::mt19937_64 gen(2024);
    std::uniform_real_distribution<double> unif(0.0, 1.0);
    char text[9] = "abcdefgh";
    for (int i = 1; i <= n; ++i) {
        const uint64_t r = gen();
        dat_put_num(1, i, i);
        dat_put_num(2, i, static_cast<double>(r % 1000));
        dat_put_num(3, i, static_cast<double>((r >> 20) % 10));
        dat_put_num(4, i, static_cast<double>((r >> 32) % 100));
        dat_put_num(5, i, unif(gen));
        dat_put_num(6, i, unif(gen) * 100);
        dat_put_num(7, i, unif(gen) - 0.5);
        text[0] = static_cast<char>('a' + (r >> 40) % 26);
        dat_put_str(8, i, text);
        dat_put_num(9, i, static_cast<double>((r >> 48) % 2));
        dat_put_num(10, i, 1 + (r >> 56) % 3);
    }
    g_committed_vars = g_ds.nvar;
    std::printf("observations %d, record width %d bytes, data area %lld bytes\n", n, g_mem.width,
                static_cast<long long>(g_mem.allocated));

    struct Step {
        const char* line;
        int rows, cols;
        double aim;   // pandas' value_counts and crosstab on the same data here
    };
    const Step steps[] = {
        {"tabulate g", 1000, 0, 0.1},
        {"tabulate gg h", 100, 10, 1.0},
        {"tabulate g if a == 1", 1000, 0, 0.1},
    };
    int rc = 0;
    for (const Step& s : steps) {
        int code = 0;
        const double t = bench_seconds([&] { code = bench_run_line(cmd_tabulate, s.line); });
        const bool ok = code == 0 && g_result[2] == s.rows && (s.cols == 0 || g_result[3] == s.cols);
        if (!ok) rc = 1;
        std::printf("%-24s %8.3f s  (aim %.1f s)%s\n", s.line, t, s.aim, ok ? "" : "  WRONG RESULT");
    }
    return rc;
}
