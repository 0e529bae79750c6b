// Benchmark of expression evaluation: generate, replace, count and sort over a dataset of ten variables.
//
// The dataset has 10,000,000 observations (a first argument sets another
// count) of ten variables of mixed storage types, as users' records are:
// doubles x, z, d1, d2, floats f1, f2, longs i1, i2, a byte b and a str8 s.
// Their values come from a counter hash (bench_hash below), so that
// bench/expr_vs_pandas.py makes the same data without reading ours. The
// figures are nanoseconds per observation of each command line, beside a
// plain loop that reads x and writes y over the same records: the memory
// system's own limit for such a command.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/bench_util.h"
#include "data/data_cmds.h"
#include "data/dataset.h"
#include "engine/memory.h"

namespace {

constexpr int DEFAULT_OBS = 10000000;
// Bytes of data area per observation: a record of 96 bytes (the ten
// variables take 57, y and w 16 more, and room is left as users' data
// areas leave it) and the slot entry.
constexpr int RECORD_WIDTH = 96;
constexpr int64_t AREA_PER_OBS = RECORD_WIDTH + 4;

// The values of variable k at observation i: splitmix64 of a counter. The
// script beside this benchmark computes the same with numpy.
uint64_t bench_hash(uint64_t k, uint64_t i) {
    uint64_t h = i * 0x9E3779B97F4A7C15ull + k * 0xD1B54A32D192ED03ull;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

// A double in (0, 1), never 0, so that ln(x) is defined.
double unit(uint64_t k, uint64_t i) { return (static_cast<double>(bench_hash(k, i) >> 11) + 0.5) * 0x1p-53; }

struct Var {
    const char* name;
    StorageType type;
};
const Var k_vars[] = {
    {"x", ST_DOUBLE}, {"z", ST_DOUBLE}, {"i1", ST_LONG}, {"i2", ST_LONG}, {"f1", ST_FLOAT},
    {"f2", ST_FLOAT}, {"d1", ST_DOUBLE}, {"d2", ST_DOUBLE}, {"b", ST_BYTE}, {"s", st_str(8)},
};

bool make_data(int n) {
    for (const Var& v : k_vars)
        if (var_add(v.name, v.type) != 0) return false;
    g_committed_vars = g_ds.nvar;
    if (mem_repartition(RECORD_WIDTH - g_mem.width, 0) != 0 || dat_set_obs(n) != 0) return false;
    char text[16];
    for (int i = 1; i <= n; ++i) {
        const uint64_t u = static_cast<uint64_t>(i);
        dat_put_num(1, i, unit(1, u));
        dat_put_num(2, i, unit(2, u));
        dat_put_num(3, i, static_cast<double>(bench_hash(3, u) % 1000));
        dat_put_num(4, i, static_cast<double>(bench_hash(4, u) % 100000));
        dat_put_num(5, i, unit(5, u) * 100);
        dat_put_num(6, i, unit(6, u) * 100);
        dat_put_num(7, i, unit(7, u) * 1000 - 500);
        dat_put_num(8, i, unit(8, u) * 1000 - 500);
        dat_put_num(9, i, static_cast<double>(bench_hash(9, u) % 100));
        std::snprintf(text, sizeof text, "s%07u", static_cast<unsigned>(bench_hash(10, u) % 10000000));
        dat_put_str(10, i, text);
    }
    return true;
}

// Reads x and writes y = x*2 + 1 in every record, in memory order: what the
// memory system allows a command that reads one variable and writes another.
double plain_loop_ns(int n) {
    int x = 0, y = 0;
    for (int v = 1; v <= g_ds.nvar; ++v) {
        if (std::strcmp(g_ds.name[v - 1], "x") == 0) x = v;
        if (std::strcmp(g_ds.name[v - 1], "y") == 0) y = v;
    }
    if (x == 0 || y == 0 || g_ds.type[y - 1] != ST_DOUBLE) return -1;
    unsigned char* base = g_mem.data_base;
    const int64_t width = g_mem.width;
    const int ox = g_ds.offset[x - 1], oy = g_ds.offset[y - 1];
    const double s = bench_seconds([&] {
        for (int64_t r = 0; r < n; ++r) {
            unsigned char* p = base + r * width;
            double v;
            std::memcpy(&v, p + ox, sizeof v);
            v = v * 2 + 1;
            std::memcpy(p + oy, &v, sizeof v);
        }
    });
    return s * 1e9 / n;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    if (n < 2) return 1;
    const int64_t area = AREA_PER_OBS * n + (int64_t{16} << 20);
    if (mem_set_size(area) != 0) {
        std::printf("data area of %lld bytes not available\n", static_cast<long long>(area));
        return 1;
    }
    g_out.level = STYLE_ERROR;   // the commands' notes are not what is measured
    if (!make_data(n)) {
        std::printf("setting up the data failed\n");
        return 1;
    }
    std::printf("observations %d, %d variables, record width %d bytes\n", n, g_ds.nvar, g_mem.width);
    struct Step {
        BenchHandler handler;
        const char* line;
    };
    const Step steps[] = {
        {cmd_generate, "generate double y = x*2 + 1"},
        {cmd_generate, "generate double w = ln(x) + sqrt(z)"},
        {cmd_replace, "replace y = cond(x > z, x, z)"},
        {cmd_count, "count if x > 0.5 & z < 0.5"},
    };
    int rc = 0;
    for (const Step& s : steps) {
        const double ns = bench_ns_per_obs(s.handler, s.line, n);
        if (ns < 0) rc = 1;
        std::printf("%-40s %8.2f ns per observation\n", s.line, ns);
    }
    std::printf("%-40s %8.2f ns per observation\n", "plain loop: read x, write y", plain_loop_ns(n));

    // The first sort scatters the records; the second finds the data sorted.
    double ns = bench_ns_per_obs(cmd_sort, "sort x", n);
    std::printf("%-40s %8.2f ns per observation\n", "sort x", ns);
    ns = bench_ns_per_obs(cmd_sort, "sort x", n);
    std::printf("%-40s %8.2f ns per observation\n", "sort x (sorted, records scattered)", ns);
    if (ns < 0) rc = 1;
    return rc;
}
