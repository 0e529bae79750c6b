// Tests of the work of commands that move, remove or recast many variables
// at once (order, drop, keep, compress, and the widening of the master's
// variables in append and merge): each rewrites every record once, so the
// bytes of records they copy stay within a small multiple of the data's
// size whatever the number of variables; and what they leave (order, types,
// values, notes) is what moving, removing or recasting one variable at a
// time would leave.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/variables.h"
#include "engine/interp_state.h"
#include "tests/fuzz/dta_builder.h"
#include "tests/unit/test_support.h"

namespace {

// Variables of the wide datasets, and their observations: enough that one
// pass per variable costs a hundred times one pass over the data.
constexpr int NVAR = 300;
constexpr int NOBS = 50;
// Bytes copied by one command, at most this many times the data's size (a
// pass through a scratch record copies each byte twice).
constexpr uint64_t PASSES = 3;

// The value of variable vk at observation i: an integer that every numeric
// type holds, different for every cell of a row and of a column.
double value(int k, int i) { return (k * 7 + i) % 120 - 10; }

class LayoutWorkTest : public DataTest {
protected:
    // v1 .. vn of the type over m observations holding value(k, i).
    static void make(int n, int m, StorageType type) {
        char name[16];
        for (int k = 1; k <= n; ++k) {
            std::snprintf(name, sizeof name, "v%d", k);
            ASSERT_EQ(var_add(name, type), 0);
        }
        g_committed_vars = g_ds.nvar;
        ASSERT_EQ(dat_set_obs(m), 0);
        for (int k = 1; k <= n; ++k)
            for (int i = 1; i <= m; ++i) dat_put_num(k, i, value(k, i));
    }
    static uint64_t data_bytes() { return static_cast<uint64_t>(g_ds.nobs) * var_used_width(); }
    // Bytes of records copied while the command runs.
    static uint64_t copied(const std::string& line, int* rc) {
        const uint64_t before = g_dat_work.record_bytes;
        *rc = run(line);
        return g_dat_work.record_bytes - before;
    }
    // Every variable is named vk and holds value(k, i) in observations
    // first .. last (counting from 1).
    static void expect_values(int first, int last, int shift = 0) {
        bool intact = true;
        for (int v = 1; v <= g_ds.nvar && intact; ++v) {
            int k = 0;
            if (std::sscanf(var_name(v), "v%d", &k) != 1) continue;
            for (int i = first; i <= last; ++i) intact = intact && dat_get_num(v, i) == value(k, i - shift);
        }
        EXPECT_TRUE(intact);
    }
    // " name1 name2 ..." of the variables in their order.
    static std::string names() {
        std::string s;
        for (int v = 1; v <= g_ds.nvar; ++v) s += std::string(" ") + var_name(v);
        return s;
    }
};

// " v<from> v<from + step> ..." while within from .. to (step may be negative).
std::string list(int from, int step, int to) {
    std::string s;
    for (int k = from; step > 0 ? k <= to : k >= to; k += step) s += " v" + std::to_string(k);
    return s;
}

TEST_F(LayoutWorkTest, ReorderingAndRemovingManyVariablesCopiesEachRecordOnce) {
    struct Case {
        const char* what;
        std::string line;
        std::string names;   // the variables afterwards
        std::string key;     // the sort key afterwards (before: v3 v2)
    };
    const Case cases[] = {
        {"order reversed", "order" + list(NVAR, -1, 1), list(NVAR, -1, 1), " v3 v2"},
        // The key ends at its first variable dropped.
        {"drop of every other", "drop" + list(1, 2, NVAR), list(2, 2, NVAR), ""},
        {"keep of every other", "keep" + list(1, 2, NVAR), list(1, 2, NVAR), " v3"},
        // The listed ones first, in list order, the others after them in theirs.
        {"order of a few", "order v5 v2", " v5 v2 v1 v3 v4" + list(6, 1, NVAR), " v3 v2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_data();
        make(NVAR, NOBS, ST_FLOAT);
        const int key[] = {3, 2};
        dat_sort_key_set(key, 2);
        const uint64_t size = data_bytes();
        int rc = 0;
        EXPECT_LE(copied(c.line, &rc), PASSES * size);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(names(), c.names);
        std::string sorted_by;
        for (int k = 0; g_ds.sort_key[k]; ++k) sorted_by += std::string(" ") + var_name(g_ds.sort_key[k]);
        EXPECT_EQ(sorted_by, c.key);
        expect_values(1, NOBS);
        // The index of names follows the new numbers.
        bool found = true;
        for (int v = 1; v <= g_ds.nvar; ++v) found = found && var_find_exact(var_name(v)) == v;
        EXPECT_TRUE(found);
        take();
    }
}

TEST_F(LayoutWorkTest, CompressRecastsEveryVariableInOnePass) {
    make(NVAR, NOBS, ST_FLOAT);
    // A few that keep their type or take another than byte.
    for (int i = 1; i <= NOBS; ++i) {
        dat_put_num(3, i, i + 0.5);   // a fraction: stays float
        dat_put_num(7, i, 200 * i);   // int
    }
    const uint64_t size = data_bytes();
    int rc = 0;
    EXPECT_LE(copied("compress", &rc), PASSES * size);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(names(), list(1, 1, NVAR));
    std::string notes;
    for (int k = 1; k <= NVAR; ++k) {
        const StorageType want = k == 3 ? ST_FLOAT : k == 7 ? ST_INT : ST_BYTE;
        EXPECT_EQ(g_ds.type[k - 1], want) << k;
        if (want != ST_FLOAT)
            notes += "v" + std::to_string(k) + " was float now " + (want == ST_INT ? "int" : "byte") + "\n";
    }
    // The notes in the order of the variables.
    EXPECT_EQ(take(), notes);
    for (int i = 1; i <= NOBS; ++i) {
        EXPECT_EQ(dat_get_num(3, i), i + 0.5);
        EXPECT_EQ(dat_get_num(7, i), 200 * i);
        dat_put_num(3, i, value(3, i));
        dat_put_num(7, i, value(7, i));
    }
    expect_values(1, NOBS);
}

// A file of the variables v1 .. vn of the type over m observations holding
// value(k, i), as an independent writer lays it out.
std::string using_file(const std::string& file, int n, int m, int type) {
    dta_build::FileSpec s;
    for (int k = 1; k <= n; ++k) {
        s.vars.push_back({type, "v" + std::to_string(k), "%9.0g", "", ""});
        std::vector<double> column;
        for (int i = 1; i <= m; ++i) column.push_back(value(k, i));
        s.rows.push_back(column);
    }
    s.strings.assign(static_cast<size_t>(n), std::vector<std::string>(static_cast<size_t>(m)));
    const dta_build::Bytes b = dta_build::build_file(s);
    write_file(file, std::string(b.begin(), b.end()));
    return file;
}

TEST_F(LayoutWorkTest, AppendAndMergeWidenTheMastersVariablesInOnePass) {
    make_dir();
    const std::string file = using_file(path("u.dta"), NVAR, NOBS, 'f');
    std::string notes;
    for (int k = 1; k <= NVAR; ++k) notes += "v" + std::to_string(k) + " was byte now float\n";
    for (const char* command : {"append", "merge"}) {
        SCOPED_TRACE(command);
        fresh_data();
        make(NVAR, NOBS, ST_BYTE);
        int rc = 0;
        const uint64_t bytes = copied(std::string(command) + " using \"" + file + "\"", &rc);
        ASSERT_EQ(rc, 0);
        // The master's observations as they are once widened.
        EXPECT_LE(bytes, PASSES * NOBS * static_cast<uint64_t>(var_used_width()));
        EXPECT_EQ(take(), notes);
        const bool append = command[0] == 'a';
        EXPECT_EQ(names(), list(1, 1, NVAR) + (append ? "" : " _merge"));
        bool floats = true;
        for (int k = 1; k <= NVAR; ++k) floats = floats && g_ds.type[k - 1] == ST_FLOAT;
        EXPECT_TRUE(floats);
        expect_values(1, NOBS);
        if (append) {
            ASSERT_EQ(g_ds.nobs, 2 * NOBS);
            expect_values(NOBS + 1, 2 * NOBS, NOBS);
        } else {
            ASSERT_EQ(g_ds.nobs, NOBS);
            EXPECT_EQ(dat_get_num(NVAR + 1, NOBS), 3);
        }
    }
}

// Widening that would pass the widest record fails before any variable
// changes: the master keeps its types and values.
TEST_F(LayoutWorkTest, WideningBeyondTheWidestRecordLeavesTheMasterAsItWas) {
    make_dir();
    constexpr int n = 1000, m = 4;
    const std::string file = using_file(path("u.dta"), n, m, 'd');
    for (const char* command : {"append", "merge"}) {
        SCOPED_TRACE(command);
        fresh_data();
        make(n, m, ST_BYTE);
        // 200 doubles more: the widened record would need 9,600 bytes.
        for (int k = 1; k <= 200; ++k) ASSERT_EQ(var_add(("w" + std::to_string(k)).c_str(), ST_DOUBLE), 0);
        for (int v = n + 1; v <= g_ds.nvar; ++v)
            for (int i = 1; i <= m; ++i) dat_put_num(v, i, v);
        g_committed_vars = g_ds.nvar;
        EXPECT_NE(run(std::string(command) + " using \"" + file + "\""), 0);
        take();
        EXPECT_EQ(g_ds.nvar, n + 200);
        EXPECT_EQ(g_ds.nobs, m);
        bool bytes = true;
        for (int k = 1; k <= n; ++k) bytes = bytes && g_ds.type[k - 1] == ST_BYTE;
        EXPECT_TRUE(bytes);
        expect_values(1, m);
        EXPECT_EQ(dat_get_num(n + 200, m), n + 200);
    }
}

}  // namespace
