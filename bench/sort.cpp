// Benchmark of sort: seconds to sort 10,000,000 observations by one random
// double, by two int variables, and when the data are sorted already (with
// the records in observation order, as after reading a file, and scattered,
// as right after another sort).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "bench/bench_util.h"
#include "data/dataset.h"
#include "data/sort.h"
#include "engine/memory.h"

namespace {

// Observations sorted; a first argument sets another count.
constexpr int DEFAULT_OBS = 10000000;
// Bytes of data area per observation: the record (a double, a long and two
// ints, rounded up with the byte every record keeps free), the slot entry
// and room for the data area's own growth steps.
constexpr int64_t AREA_PER_OBS = 36;
constexpr int64_t AREA_EXTRA = 16 << 20;
// Values of the int variables: many ties, as in grouped data.
constexpr int INT_VALUES = 1000;


bool ascending(const int* vars, int nv, int n) {
    for (int i = 1; i < n; ++i) {
        for (int k = 0; k < nv; ++k) {
            double a = dat_get_num(vars[k], i), b = dat_get_num(vars[k], i + 1);
            if (a < b) break;
            if (a > b) return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    if (n < 2) return 1;
    if (mem_set_size(AREA_PER_OBS * n + AREA_EXTRA) != 0) {
        std::printf("data area of %lld bytes not available\n", static_cast<long long>(AREA_PER_OBS * n + AREA_EXTRA));
        return 1;
    }
    if (var_add("x", ST_DOUBLE) || var_add("id", ST_LONG) || var_add("a", ST_INT) || var_add("b", ST_INT) ||
        dat_set_obs(n))
        return 1;
    const int x = 1, id = 2, ab[] = {3, 4};
    std::mt19937_64 gen(12345);
    std::uniform_real_distribution<double> unif(0.0, 1.0);
    for (int i = 1; i <= n; ++i) {
        dat_put_num(x, i, unif(gen));
        dat_put_num(id, i, i);
        dat_put_num(ab[0], i, static_cast<double>(gen() % INT_VALUES));
        dat_put_num(ab[1], i, static_cast<double>(gen() % INT_VALUES));
    }
    std::printf("observations %d, data area %lld bytes, record width %d, key array %lld bytes\n", n,
                static_cast<long long>(g_mem.allocated), g_mem.width,
                static_cast<long long>(n) * static_cast<long long>(sizeof(uint64_t)));

    int rc = 0;
    double t = bench_seconds([&] { rc |= dat_sort_obs(&id, 1, 1, n); });
    std::printf("sort of data already sorted      %8.3f s  (records in observation order)\n", t);
    t = bench_seconds([&] { rc |= dat_sort_obs(&x, 1, 1, n); });
    std::printf("sort by one random double        %8.3f s%s\n", t, ascending(&x, 1, n) ? "" : "  NOT SORTED");
    t = bench_seconds([&] { rc |= dat_sort_obs(ab, 2, 1, n); });
    std::printf("sort by two int variables        %8.3f s%s\n", t, ascending(ab, 2, n) ? "" : "  NOT SORTED");
    t = bench_seconds([&] { rc |= dat_sort_obs(ab, 2, 1, n); });
    std::printf("sort of data already sorted      %8.3f s  (records scattered by the sort before)\n", t);
    return rc;
}
