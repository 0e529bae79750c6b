// Tests of sorting: the shuffle generator, the sort of the data with its
// sort key, and the index sorts, against a plain rendering of the algorithm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/sort.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/parser.h"
#include "tests/unit/test_support.h"

namespace {

const double M = 0x1p1023;

// One cell as the comparison sees it.
struct Val {
    bool str;
    double d;
    std::string s;
};
using Row = std::vector<Val>;

int compare_rows(const Row& a, const Row& b) {
    for (size_t k = 0; k < a.size(); ++k) {
        if (a[k].str) {
            int c = std::strcmp(a[k].s.c_str(), b[k].s.c_str());   // unsigned bytes up to the NUL
            if (c) return c < 0 ? -1 : 1;
        } else {
            if (a[k].d < b[k].d) return -1;
            if (a[k].d > b[k].d) return 1;
        }
    }
    return 0;
}

// The shuffle generator, written out from its definition.
struct RefRng {
    int32_t seed;
    int a = 0;
    double len = 0;
    void range(int lo, int hi) {
        a = lo;
        len = static_cast<double>(hi) - lo;
    }
    int draw() {
        const uint64_t s = static_cast<uint32_t>(seed);
        seed = static_cast<int32_t>((s * 68969u) % 2147483648u);
        const double u = seed / 2147483646.0;
        return a + static_cast<int>(u * len + 0.5);
    }
};

// The quicksort as described, recursive, over a vector of items compared
// through cmp (positions lo .. hi).
template <class Cmp>
void ref_quicksort(std::vector<int>& p, int lo, int hi, const Cmp& cmp) {
    for (;;) {
        if (lo >= hi) return;
        const int pivot = p[static_cast<size_t>(hi)];
        int i = lo - 1, j = hi, c = 0;
        for (;;) {
            do c = cmp(p[static_cast<size_t>(++i)], pivot);
            while (c < 0);
            --j;
            while (j > i && cmp(p[static_cast<size_t>(j)], pivot) > 0) --j;
            if (i < j)
                std::swap(p[static_cast<size_t>(i)], p[static_cast<size_t>(j)]);
            else
                break;
        }
        if (c != 0 || i == hi) {
            std::swap(p[static_cast<size_t>(i)], p[static_cast<size_t>(hi)]);
            ref_quicksort(p, lo, i - 1, cmp);
            lo = i + 1;
        } else {
            int k = i + 1;
            while (k < hi && cmp(p[static_cast<size_t>(k)], pivot) == 0) ++k;
            std::swap(p[static_cast<size_t>(k)], p[static_cast<size_t>(hi)]);
            ref_quicksort(p, k + 1, hi, cmp);
            j = i - 1;
            while (j > lo && cmp(p[static_cast<size_t>(j)], p[static_cast<size_t>(i)]) == 0) --j;
            hi = j;
        }
    }
}

class SortTest : public testing::Test {
protected:
    void SetUp() override {
        fresh_data();
        g_interp.break_flag = 0;
        dat_sortseed_set(1001);
    }
    void TearDown() override {
        g_interp.break_flag = 0;
        dat_clear(1);
    }

    static int add(const char* name, StorageType t) {
        EXPECT_EQ(var_add(name, t), 0) << name;
        return g_ds.nvar;
    }
    // The values of observation i over the variables, as read from the cells.
    static Row row(int i, const std::vector<int>& vars) {
        Row r;
        char buf[100];
        for (int v : vars) {
            if (var_type_is_string(g_ds.type[v - 1]))
                r.push_back({true, 0, dat_get_str(v, i, buf)});
            else
                r.push_back({false, dat_get_num(v, i), ""});
        }
        return r;
    }
    // The records of observations 1 .. n in order.
    static std::vector<int> records() { return std::vector<int>(g_mem.slot, g_mem.slot + g_ds.nobs); }
    static std::vector<int> key() {
        std::vector<int> k;
        for (int j = 0; g_ds.sort_key[j]; ++j) k.push_back(g_ds.sort_key[j]);
        return k;
    }
    static void set_key(const std::vector<int>& k) {
        dat_sort_key_set(k.data(), static_cast<int>(k.size()));
    }

    // The order of records that sorting lo .. hi by the variables gives, by
    // the plain algorithm from the current order and seed.
    static std::vector<int> expected_order(const std::vector<int>& vars, int lo, int hi, int32_t seed) {
        std::vector<int> rec = records();
        std::vector<Row> by_rec(static_cast<size_t>(g_mem.slots));
        for (int i = 1; i <= g_ds.nobs; ++i) by_rec[static_cast<size_t>(rec[static_cast<size_t>(i - 1)])] = row(i, vars);
        auto cmp = [&](int ra, int rb) { return compare_rows(by_rec[static_cast<size_t>(ra)], by_rec[static_cast<size_t>(rb)]); };
        int d = 0, i = lo;
        for (; i < hi && d == 0; ++i) d = cmp(rec[static_cast<size_t>(i - 1)], rec[static_cast<size_t>(i)]);
        if (d == 0) return rec;
        bool monotone = true;
        for (; i < hi; ++i)
            if (cmp(rec[static_cast<size_t>(i - 1)], rec[static_cast<size_t>(i)]) == -d) monotone = false;
        if (monotone) {
            if (d == 1)
                for (int k = 0; k < (hi - lo + 1) / 2; ++k)
                    std::swap(rec[static_cast<size_t>(lo + k - 1)], rec[static_cast<size_t>(hi - k - 1)]);
            return rec;
        }
        RefRng g{seed};
        g.range(lo, hi);
        for (int k = 0; k < hi - lo + 1; ++k) {
            int a = g.draw(), b = g.draw();
            std::swap(rec[static_cast<size_t>(a - 1)], rec[static_cast<size_t>(b - 1)]);
        }
        ref_quicksort(rec, lo - 1, hi - 1, cmp);
        return rec;
    }
};

TEST_F(SortTest, ShuffleGenerator) {
    EXPECT_EQ(dat_sortseed_get(), 1001);
    dat_rand_range(1, 101);
    EXPECT_EQ(dat_rand_index(), 4);   // 1 + int(69037969 / 2147483646 * 100 + 0.5)
    EXPECT_EQ(dat_sortseed_get(), 69037969);
    dat_rand_index();
    EXPECT_EQ(dat_sortseed_get(), 508436345);
    dat_rand_index();
    EXPECT_EQ(dat_sortseed_get(), 85790113);
    // A seed of 0 stays 0 and always gives the start of the range.
    dat_sortseed_set(0);
    dat_rand_range(5, 50);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(dat_rand_index(), 5);
    EXPECT_EQ(dat_sortseed_get(), 0);
    // Draws stay inside the range, also at the top.
    dat_sortseed_set(-12345);
    dat_rand_range(3, 7);
    for (int k = 0; k < 10000; ++k) {
        int r = dat_rand_index();
        ASSERT_GE(r, 3);
        ASSERT_LE(r, 7);
    }
    dat_sortseed_set(1001);
}

TEST_F(SortTest, OrdersAsTheAlgorithmDoes) {
    // Data with many ties in several kinds of keys: the order of tied
    // observations must be the one the shuffle and the quicksort give.
    std::mt19937 gen(7);
    const int n = 3000;
    int d = add("d", ST_DOUBLE), f = add("f", ST_FLOAT), i1 = add("i1", ST_INT), i2 = add("i2", ST_INT);
    int b = add("b", ST_BYTE), l = add("l", ST_LONG), s = add("s", st_str(12)), t = add("t", st_str(3));
    int nd = add("nd", ST_DOUBLE);
    ASSERT_EQ(dat_set_obs(n), 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const char* prefixes[] = {"abcdefgh", "abcdefgi", "", "Z", "a"};
    for (int i = 1; i <= n; ++i) {
        int r = static_cast<int>(gen() % 40);
        dat_put_num(d, i, r == 39 ? M : r == 38 ? -0.0 : r == 37 ? 0.0 : (r - 20) * 0.25);
        dat_put_num(f, i, r == 39 ? M : r == 38 ? -0.0 : r == 36 ? 1e30 : (r - 20) * 1.5);
        dat_put_num(i1, i, static_cast<int>(gen() % 5) - 2);
        dat_put_num(i2, i, static_cast<int>(gen() % 7) == 0 ? M : static_cast<int>(gen() % 9) - 4);
        dat_put_num(b, i, static_cast<int>(gen() % 4) - 2);
        dat_put_num(l, i, static_cast<int>(gen() % 6) * 1000000 - 2500000);
        std::string str = prefixes[gen() % 5];
        if (gen() % 2) str += static_cast<char>('a' + gen() % 3);
        dat_put_str(s, i, str.c_str());
        std::string tt(1, static_cast<char>('A' + gen() % 3));
        if (gen() % 2) tt += static_cast<char>(0xE0 + gen() % 2);   // bytes above 127 sort last
        dat_put_str(t, i, tt.c_str());
        dat_put_num(nd, i, gen() % 10 == 0 ? nan : static_cast<double>(gen() % 5));
    }
    const std::vector<std::vector<int>> keys = {
        {d}, {f}, {i1, i2}, {b}, {l}, {s}, {t, i1}, {s, d, b}, {i1, i2, b, l, d}, {nd}, {t}, {i2, s},
    };
    int32_t seed = 1001;
    for (const auto& vars : keys) {
        for (int pass = 0; pass < 2; ++pass) {
            seed = static_cast<int32_t>((static_cast<uint32_t>(seed) * 7u + 13u) & 0x7FFFFFFFu);
            dat_sortseed_set(seed);
            std::vector<int> want = expected_order(vars, 1, n, seed);
            ASSERT_EQ(dat_sort_obs(vars.data(), static_cast<int>(vars.size()), 1, n), 0);
            EXPECT_EQ(records(), want) << "first variable " << vars[0] << " pass " << pass;
            EXPECT_EQ(key(), vars);
            // Scramble again for the next pass by another key.
            dat_sortseed_set(seed + 1);
            int scramble = i2 == vars[0] ? d : i2;
            dat_sort_obs(&scramble, 1, 1, n);
        }
    }
    // A part of the data.
    dat_sortseed_set(99);
    std::vector<int> want = expected_order({d, i1}, 101, 2500, 99);
    const int dv[] = {d, i1};
    ASSERT_EQ(dat_sort_obs(dv, 2, 101, 2500), 0);
    EXPECT_EQ(records(), want);
    EXPECT_TRUE(key().empty());
}

TEST_F(SortTest, RandomDataOfEverySizeMatchTheAlgorithm) {
    // Sizes, tie densities, stretches already in order, nearly reversed
    // data, parts of the data and the seed 0 (no shuffle at all).
    std::mt19937 gen(11);
    for (int iter = 0; iter < 120; ++iter) {
        dat_clear(1);
        const int n = 2 + static_cast<int>(gen() % 3000);
        const int range = 1 + static_cast<int>(gen() % 12);
        int d = add("d", ST_DOUBLE), i = add("i", ST_INT);
        ASSERT_EQ(dat_set_obs(n), 0);
        const int pattern = static_cast<int>(gen() % 4);
        for (int k = 1; k <= n; ++k) {
            double v = static_cast<double>(gen() % range);
            if (pattern == 1 && k < n / 2) v = k;                        // a long stretch in order
            if (pattern == 2) v = n - k + (gen() % 3 == 0 ? 1 : 0);      // nearly descending
            dat_put_num(d, k, v);
            dat_put_num(i, k, static_cast<double>(gen() % 3));
        }
        const int32_t seed = iter % 17 == 0 ? 0 : static_cast<int32_t>(gen() % 100000);
        std::vector<int> vars = {d};
        if (iter % 2) vars.push_back(i);
        int lo = 1, hi = n;
        if (iter % 5 == 0 && n > 10) {
            lo = 1 + static_cast<int>(gen() % static_cast<unsigned>(n / 2));
            hi = lo + static_cast<int>(gen() % static_cast<unsigned>(n - lo));
        }
        dat_sortseed_set(seed);
        std::vector<int> want = expected_order(vars, lo, hi, seed);
        ASSERT_EQ(dat_sort_obs(vars.data(), static_cast<int>(vars.size()), lo, hi), 0);
        ASSERT_EQ(records(), want) << "iteration " << iter << ", " << n << " observations";
    }
}

TEST_F(SortTest, SameSeedSameTies) {
    int x = add("x", ST_BYTE), id = add("id", ST_LONG);
    const int n = 500;
    ASSERT_EQ(dat_set_obs(n), 0);
    for (int i = 1; i <= n; ++i) {
        dat_put_num(x, i, (i * 7919) % 3);
        dat_put_num(id, i, i);
    }
    std::vector<int> start = records();
    auto run = [&](int32_t seed) {
        for (int i = 1; i <= n; ++i) g_mem.slot[i - 1] = start[static_cast<size_t>(i - 1)];
        dat_sortseed_set(seed);
        EXPECT_EQ(dat_sort_obs(&x, 1, 1, n), 0);
        std::vector<int> ids;
        for (int i = 1; i <= n; ++i) ids.push_back(static_cast<int>(dat_get_num(id, i)));
        for (int i = 2; i <= n; ++i) EXPECT_LE(dat_get_num(x, i - 1), dat_get_num(x, i));
        return ids;
    };
    std::vector<int> a = run(1234), b = run(1234), c = run(4321);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(SortTest, MonotoneDataNeedNoShuffle) {
    int x = add("x", ST_INT), id = add("id", ST_INT), s = add("s", st_str(4));
    const int n = 9;
    ASSERT_EQ(dat_set_obs(n), 0);
    const int down[] = {9, 8, 8, 7, 5, 5, 5, 2, 1};   // non-increasing, with ties
    for (int i = 1; i <= n; ++i) {
        dat_put_num(x, i, down[i - 1]);
        dat_put_num(id, i, i);
        dat_put_str(s, i, "k");
    }
    // Reversed without any draw: the seed does not move, ties end reversed.
    ASSERT_EQ(dat_sort_obs(&x, 1, 1, n), 0);
    EXPECT_EQ(dat_sortseed_get(), 1001);
    const int ids[] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    for (int i = 1; i <= n; ++i) EXPECT_EQ(dat_get_num(id, i), ids[i - 1]);
    EXPECT_EQ(key(), std::vector<int>{x});
    // Ascending data stay as they are and the key is recorded.
    set_key({});
    std::vector<int> before = records();
    ASSERT_EQ(dat_sort_obs(&x, 1, 1, n), 0);
    EXPECT_EQ(records(), before);
    EXPECT_EQ(key(), std::vector<int>{x});
    // All equal: unchanged, and the key names the variable.
    set_key({id});
    ASSERT_EQ(dat_sort_obs(&s, 1, 1, n), 0);
    EXPECT_EQ(records(), before);
    EXPECT_EQ(key(), std::vector<int>{s});
    EXPECT_EQ(dat_sortseed_get(), 1001);
}

TEST_F(SortTest, MissingAndStringOrder) {
    int x = add("x", ST_FLOAT), s = add("s", st_str(3));
    const int n = 6;
    ASSERT_EQ(dat_set_obs(n), 0);
    const double xs[] = {M, 3, -0x1p99, M, 0, 2};
    const char* ss[] = {"a", "", "Z", "ab", "B", "\xe9"};
    for (int i = 1; i <= n; ++i) {
        dat_put_num(x, i, xs[i - 1]);
        dat_put_str(s, i, ss[i - 1]);
    }
    ASSERT_EQ(dat_sort_obs(&x, 1, 1, n), 0);
    const double xw[] = {-0x1p99, 0, 2, 3, M, M};
    for (int i = 1; i <= n; ++i) EXPECT_EQ(dat_get_num(x, i), xw[i - 1]);
    ASSERT_EQ(dat_sort_obs(&s, 1, 1, n), 0);
    const char* sw[] = {"", "B", "Z", "a", "ab", "\xe9"};
    char buf[8];
    for (int i = 1; i <= n; ++i) EXPECT_STREQ(dat_get_str(s, i, buf), sw[i - 1]);
}

TEST_F(SortTest, InRangeLeavesTheKeyEmpty) {
    int x = add("x", ST_INT), y = add("y", ST_INT);
    const int n = 20;
    ASSERT_EQ(dat_set_obs(n), 0);
    for (int i = 1; i <= n; ++i) {
        dat_put_num(x, i, i <= 10 ? 10 - i : i);
        dat_put_num(y, i, 1);
    }
    set_key({y});
    ASSERT_EQ(dat_sort_obs(&x, 1, 1, 10), 0);   // the first ten, descending
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(dat_get_num(x, i), i - 1);
    EXPECT_TRUE(key().empty());
    set_key({y});
    ASSERT_EQ(dat_sort_obs(&x, 1, 1, 10), 0);   // ascending already
    EXPECT_TRUE(key().empty());
    set_key({x});
    ASSERT_EQ(dat_sort_obs(&y, 1, 1, 10), 0);   // all equal: the key stays
    EXPECT_EQ(key(), std::vector<int>{x});
    ASSERT_EQ(dat_sort_obs(&y, 1, 5, 5), 0);    // one observation
    EXPECT_EQ(key(), std::vector<int>{x});
}

TEST_F(SortTest, BreakStopsTheSort) {
    int x = add("x", ST_DOUBLE);
    const int n = 1000;
    ASSERT_EQ(dat_set_obs(n), 0);
    for (int i = 1; i <= n; ++i) dat_put_num(x, i, (i * 37) % 101);
    set_key({x});
    std::vector<int> before = records();
    // Break while the data are scanned: nothing changes, the key stays.
    g_interp.break_flag = 1;
    EXPECT_EQ(dat_sort_obs(&x, 1, 1, n), 1);
    g_interp.break_flag = 0;
    EXPECT_EQ(records(), before);
    EXPECT_EQ(key(), std::vector<int>{x});
    ASSERT_EQ(dat_sort_obs(&x, 1, 1, n), 0);
    for (int i = 2; i <= n; ++i) ASSERT_LE(dat_get_num(x, i - 1), dat_get_num(x, i));
}

TEST_F(SortTest, SeedZeroOnNearlySortedData) {
    // With seed 0 the shuffle exchanges nothing, so the quicksort meets its
    // worst case; it must still finish without running out of stack.
    int x = add("x", ST_LONG);
    const int n = 20000;
    ASSERT_EQ(dat_set_obs(n), 0);
    for (int i = 1; i < n; ++i) dat_put_num(x, i, i);
    dat_put_num(x, n, 0);
    dat_sortseed_set(0);
    ASSERT_EQ(dat_sort_obs(&x, 1, 1, n), 0);
    for (int i = 1; i <= n; ++i) ASSERT_EQ(dat_get_num(x, i), i - 1);
}

TEST_F(SortTest, IndexSorts) {
    std::mt19937 gen(3);
    int v = add("v", ST_INT), w = add("w", st_str(10)), x = add("x", ST_LONG);
    const int n = 400;
    ASSERT_EQ(dat_set_obs(n), 0);
    for (int i = 1; i <= n; ++i) {
        dat_put_num(v, i, static_cast<int>(gen() % 6));
        std::string s(1 + gen() % 9, static_cast<char>('a' + gen() % 2));
        dat_put_str(w, i, s.c_str());
    }
    // The index lists observations 1 .. n in a scrambled order, in rows 1 .. n.
    std::vector<int> idx(n);
    for (int i = 0; i < n; ++i) idx[static_cast<size_t>(i)] = i + 1;
    std::shuffle(idx.begin(), idx.end(), gen);
    auto load = [&]() {
        for (int r = 1; r <= n; ++r) dat_set_long(x, r, idx[static_cast<size_t>(r - 1)]);
    };
    auto rows = [&](int a, int b) {
        std::vector<int> out;
        for (int r = a; r <= b; ++r) out.push_back(dat_get_long(x, r));
        return out;
    };
    auto expect_index = [&](const std::vector<int>& vars, int a, int b, int exchanges, int32_t seed) {
        std::vector<Row> by_obs(static_cast<size_t>(n + 1));
        for (int i = 1; i <= n; ++i) by_obs[static_cast<size_t>(i)] = row(i, vars);
        auto cmp = [&](int oa, int ob) { return compare_rows(by_obs[static_cast<size_t>(oa)], by_obs[static_cast<size_t>(ob)]); };
        std::vector<int> p = rows(a, b);
        RefRng g{seed};
        g.range(a, b);
        for (int k = 0; k < exchanges; ++k) {
            int ra = g.draw() - a, rb = g.draw() - a;
            std::swap(p[static_cast<size_t>(ra)], p[static_cast<size_t>(rb)]);
        }
        ref_quicksort(p, 0, static_cast<int>(p.size()) - 1, cmp);
        return p;
    };

    load();
    dat_sortseed_set(55);
    std::vector<int> want = expect_index({v}, 1, n, n / 2, 55);
    EXPECT_EQ(dat_sort_index_by_var(v, x, 1, n), 0);
    EXPECT_EQ(rows(1, n), want);

    load();
    dat_sortseed_set(56);
    int list[] = {v, w, 0};
    want = expect_index({v, w}, 11, n, (n - 11) / 2, 56);
    EXPECT_EQ(dat_sort_index_by_varlist(list, x, 11, n, 1), 0);
    EXPECT_EQ(rows(11, n), want);
    EXPECT_EQ(rows(1, 10), std::vector<int>(idx.begin(), idx.begin() + 10));

    // Sorted already: nothing moves; reversed: the rows are reversed.
    std::vector<int> sorted = rows(11, n);
    dat_sortseed_set(1);
    EXPECT_EQ(dat_sort_index_by_varlist(list, x, 11, n, 0), 0);
    EXPECT_EQ(rows(11, n), sorted);
    for (int r = 11; r <= n; ++r) dat_set_long(x, r, sorted[static_cast<size_t>(n - r)]);
    EXPECT_EQ(dat_sort_index_by_varlist(list, x, 11, n, 0), 0);
    EXPECT_EQ(dat_sortseed_get(), 1);
    for (int r = 12; r <= n; ++r) EXPECT_LE(compare_rows(row(dat_get_long(x, r - 1), {v, w}), row(dat_get_long(x, r), {v, w})), 0);

    // The shortcuts: v leading the sort key leaves the index alone.
    load();
    set_key({v, w});
    EXPECT_EQ(dat_sort_index_by_var(v, x, 1, n), 0);
    EXPECT_EQ(rows(1, n), idx);
    EXPECT_EQ(dat_sort_index_by_varlist(list, x, 1, n, 1), 0);
    EXPECT_EQ(rows(1, n), idx);
    int other[] = {w, 0};
    EXPECT_EQ(dat_sort_index_by_varlist(other, x, 1, n, 1), 0);
    EXPECT_NE(rows(1, n), idx);
}


// After a sort the records move into memory order: every observation keeps
// its values, and the slot array names the records one after another. A set
// of records that is not one run (a swap with a record beyond the data) is
// left as it is, and clearing the data puts the slot array in order.
TEST_F(SortTest, RecordsInMemoryOrder) {
    int x = add("x", ST_DOUBLE), s = add("s", st_str(6)), id = add("id", ST_LONG);
    const int n = 3000;
    ASSERT_EQ(dat_set_obs(n), 0);
    for (int i = 1; i <= n; ++i) {
        dat_put_num(x, i, (i * 7919) % 1013);
        dat_put_num(id, i, i);
        dat_put_str(s, i, ("k" + std::to_string(i % 97)).c_str());
    }
    ASSERT_EQ(dat_sort_obs(&x, 1, 1, n), 0);
    std::vector<Row> sorted;
    for (int i = 1; i <= n; ++i) sorted.push_back(row(i, {x, s, id}));
    std::vector<int> in_order(static_cast<size_t>(n));
    std::iota(in_order.begin(), in_order.end(), *std::min_element(g_mem.slot, g_mem.slot + n));
    ASSERT_NE(records(), in_order);

    dat_records_in_order();
    EXPECT_EQ(records(), in_order);
    for (int i = 1; i <= n; ++i) ASSERT_EQ(compare_rows(row(i, {x, s, id}), sorted[static_cast<size_t>(i - 1)]), 0) << i;

    ASSERT_GT(g_mem.capacity, n + 1);
    std::swap(g_mem.slot[0], g_mem.slot[n + 1]);
    mem_slots_reordered(n + 2);
    std::vector<int> apart = records();
    dat_records_in_order();
    EXPECT_EQ(records(), apart);

    dat_clear(0);
    for (int k = 0; k < g_mem.slots; ++k) ASSERT_EQ(g_mem.slot[k], k);
}

}  // namespace

namespace {

// A key names each variable once, at its first place.
TEST_F(SortTest, KeyRecordsEachVariableOnce) {
    add("x", ST_DOUBLE);
    add("y", ST_DOUBLE);
    add("z", ST_DOUBLE);
    set_key({1, 2, 1, 3, 2});
    EXPECT_EQ(key(), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(dat_set_obs(2), 0);
    const int list[] = {2, 2, 1};
    ASSERT_EQ(dat_sort_obs(list, 3, 1, 2), 0);
    EXPECT_EQ(key(), (std::vector<int>{2, 1}));
}

// After random changes to a stretch of data sorted by (x, s, y), or rows
// added to it, the key keeps the longest leading part of itself that the
// whole data are in order by, found here by comparing every pair of
// neighbours (a key once cut does not grow back).
TEST_F(SortTest, RecheckKeepsTheLongestTruePart) {
    const std::vector<int> all = {1, 2, 3};
    std::mt19937 gen(7);
    auto pick = [&](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
    const char* texts[] = {"", "a", "b"};
    auto fill = [&](int i) {
        dat_put_num(1, i, pick(4) == 0 ? M : pick(3));
        dat_put_str(2, i, texts[pick(3)]);
        dat_put_num(3, i, pick(5) == 0 ? M : pick(2));
    };
    auto true_part = [&](size_t most) {
        for (int i = 2; i <= g_ds.nobs; ++i) {
            const Row a = row(i - 1, all), b = row(i, all);
            for (size_t k = 0; k < most; ++k) {
                const int c = compare_rows(Row(a.begin(), a.begin() + static_cast<long>(k) + 1),
                                           Row(b.begin(), b.begin() + static_cast<long>(k) + 1));
                if (c > 0) most = k;
                if (c != 0) break;
            }
        }
        return std::vector<int>(all.begin(), all.begin() + static_cast<long>(most));
    };
    int kept[4] = {};
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        dat_clear(1);
        fresh_data();
        add("x", ST_FLOAT);
        add("s", st_str(2));
        add("y", ST_BYTE);
        const int n = 1 + pick(8);
        ASSERT_EQ(dat_set_obs(n), 0);
        for (int i = 1; i <= n; ++i) fill(i);
        ASSERT_EQ(dat_sort_obs(all.data(), 3, 1, n), 0);
        const int lo = 1 + pick(n + 1);
        const int hi = std::min(lo + pick(3), n + 2);
        if (hi > n) {
            ASSERT_EQ(dat_set_obs(hi), 0);
            ASSERT_EQ(key(), true_part(3));
        }
        for (int i = lo; i <= hi; ++i)
            if (pick(2)) fill(i);
        const size_t before = key().size();
        dat_sort_key_recheck(lo, hi);
        ASSERT_EQ(key(), true_part(before));
        ++kept[key().size()];
    }
    // Every length of key came up.
    for (int len = 0; len < 4; ++len) EXPECT_GT(kept[len], 0) << len;
}

}  // namespace
