// Tests of the index of variable names: lookups cost the same whatever the
// number of variables, commands without a varlist compare no name, and
// the index follows every change of the table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "data/dataset.h"
#include "data/var_index.h"
#include "tests/unit/test_support.h"

namespace {

class VarIndexTest : public DataTest {
protected:
    static void add_vars(int n) {
        char name[16];
        for (int v = 1; v <= n; ++v) {
            std::snprintf(name, sizeof name, "v%d", v);
            ASSERT_EQ(var_add(name, ST_BYTE), 0) << v;
        }
    }
    // Names compared while f runs.
    template <class F>
    static long long compares(F f) {
        const long long before = var_index_compares();
        f();
        return var_index_compares() - before;
    }
};

// The work of each lookup at 10 and at 2,000 variables. A scan in dataset
// order would compare up to 2,000 names; the index compares one name for an
// exact lookup and a tree descent (at most 2 log2 n) for an abbreviation.
TEST_F(VarIndexTest, LookupsCompareAFewNamesWhateverTheNumberOfVariables) {
    struct Counts {
        long long exact, absent, abbrev, add_drop, commands;
    };
    auto measure = [&](int nvar) {
        fresh_data();
        add_vars(nvar);
        EXPECT_EQ(run("set obs 2"), 0);
        var_find_exact("v5");   // the index is built once here
        Counts c{};
        c.exact = compares([] { EXPECT_EQ(var_find_exact("v5"), 5); });
        c.absent = compares([] { EXPECT_EQ(var_lookup("zz", VAR_LOOKUP_NEW), g_ds.nvar + 1); });
        c.abbrev = compares([] { EXPECT_EQ(var_lookup("v", VAR_LOOKUP_FIND), -111); });
        take();
        c.add_drop = compares([] {
            EXPECT_EQ(run("generate z = 1"), 0);
            EXPECT_EQ(run("drop z"), 0);
        });
        make_dir();
        write_file(path("loop.do"), "if 1 {\n}\nwhile 0 {\n}\nscalar s1 = 1+2\n");
        const std::string line = "do \"" + path("loop.do") + "\"";
        c.commands = compares([&] { EXPECT_EQ(run(line), 0); });
        take();
        return c;
    };
    const Counts small = measure(10);
    const Counts large = measure(2000);
    EXPECT_EQ(large.exact, 1);
    EXPECT_EQ(large.absent, 1);
    EXPECT_LE(large.abbrev, 2 + 2 * 11);
    EXPECT_EQ(large.exact, small.exact);
    EXPECT_EQ(large.absent, small.absent);
    // gen and drop look up "z" a few times; dropping the last variable
    // leaves the others where they were, so the index is not rebuilt.
    EXPECT_LE(large.add_drop, 60);
    // if, while and scalar take no varlist: they compare no name at all.
    EXPECT_EQ(small.commands, 0);
    EXPECT_EQ(large.commands, 0);
}

// The work of one change of the table with 2,000 variables, looked up
// after it: a rename or a move of one variable changes its entry (and
// renumbers the entries it passes), never the whole index, so the names
// compared stay a few tree descents and the entries visited are those
// whose number changed.
TEST_F(VarIndexTest, ARenameOrMoveChangesOnlyTheEntriesItTouches) {
    fresh_data();
    add_vars(2000);
    ASSERT_EQ(run("set obs 2"), 0);
    var_find_exact("v1");
    struct Case {
        const char* line;
        const char* name;   // found afterwards at place
        int place;
        long long most_visits;
    };
    const Case cases[] = {
        // rename adds and removes its temporary variable: 4 entries
        {"rename v5 zz", "zz", 5, 4},
        {"rename zz v5", "v5", 5, 4},
        {"move v1000 v1001", "v1000", 1001, 3},
        {"move v2000 v1", "v2000", 1, 2001},
        {"drop v10", "v11", 11, 1 + 1989},   // v10 was at 11
        {"order v7", "v7", 1, 9},            // from 8
    };
    for (const Case& c : cases) {
        const long long compared = var_index_compares(), visited = var_index_visits();
        ASSERT_EQ(run(c.line), 0) << c.line;
        EXPECT_EQ(var_find_exact(c.name), c.place) << c.line;
        // A rebuild would compare about 2,000 x 11 names and visit 2,000.
        EXPECT_LE(var_index_compares() - compared, 120) << c.line;
        EXPECT_LE(var_index_visits() - visited, c.most_visits) << c.line;
    }
    EXPECT_EQ(var_find_exact("v5"), 7);
    EXPECT_EQ(var_find_exact("v10"), 0);
    EXPECT_EQ(var_lookup("v10", 11), -111);   // v100 .. v109, v1000 .. v1099
}

// The index against a scan of the table, as the lookup rules define it,
// after each change of the table: adds (repeated names too, as internal
// adds make them), drops of the last and of earlier variables, moves,
// renames, a use of a saved file and a clear.
int scanned(const char* name, int mode) {
    int found = 0;
    for (int v = 1; v <= g_ds.nvar; ++v) {
        if (std::strcmp(var_name(v), name) == 0) return v;
        if (mode == VAR_LOOKUP_FIND && std::strncmp(name, var_name(v), std::strlen(name)) == 0)
            found = found == 0 ? v : -1;
    }
    return found;
}

void expect_in_step(const char* when) {
    static const char* words[] = {"a", "ab", "abc", "b", "ba", "bb", "c", "ca", "_d", "_delete", "x"};
    for (const char* w : words) {
        EXPECT_EQ(var_find_exact(w), scanned(w, VAR_LOOKUP_NEW)) << w << " after " << when;
        const int s = scanned(w, VAR_LOOKUP_FIND);
        const int expected = s > 0 ? s : s < 0 ? -111 : g_ds.nvar + 1;
        const unsigned char level = g_out.level;
        g_out.level = LEVEL_SILENT;
        const int got = g_ds.nvar == 0 ? expected : var_lookup(w, 11);
        g_out.level = level;
        EXPECT_EQ(got, expected) << w << " after " << when;
    }
}

TEST_F(VarIndexTest, FollowsEveryChangeOfTheTable) {
    const char* names[] = {"a", "ab", "abc", "b", "ba", "bb", "c", "ca"};
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        const int n = static_cast<int>(rng() % 8);
        if (n == 0 || g_ds.nvar < 3) {
            const char* name = names[rng() % 8];
            if (var_find_exact(name) == 0) {
                ASSERT_EQ(var_add(name, ST_BYTE), 0);
            }
            g_var_internal_add = 1;
            ASSERT_EQ(var_add("_delete", ST_BYTE), 0);
            g_var_internal_add = 0;
            expect_in_step("adds");
        } else if (n == 1) {
            dat_set_nvar(g_ds.nvar - 1);
            expect_in_step("dropping the last");
        } else if (n == 2) {
            ASSERT_EQ(dat_move_var(1, g_ds.nvar), 0);
            expect_in_step("a move");
        } else if (n == 3) {
            const char* name = names[rng() % 8];
            if (var_find_exact(name) == 0) {
                ASSERT_EQ(var_rename(2, name), 0);
            }
            expect_in_step("a rename");
        } else if (n == 4) {
            // The flag observation drops variable 1 and every later second one.
            ASSERT_EQ(dat_set_obs(g_ds.nobs + 1), 0);
            for (int v = 1; v <= g_ds.nvar; ++v) dat_put_num(v, g_ds.nobs, v % 2);
            ASSERT_EQ(var_drop_flagged(), 0);
            expect_in_step("dropping flagged variables");
        } else if (n == 5) {
            make_dir();
            ASSERT_EQ(run("drop _all"), 0);
            expect_in_step("a clear");
            for (const char* line : {"set obs 1", "generate ca = 1", "generate b = 2", "generate abc = 3"})
                ASSERT_EQ(run(line), 0) << line;
            ASSERT_EQ(run("save \"" + path("t.dta") + "\", replace"), 0);
            ASSERT_EQ(run("drop _all"), 0);
            for (const char* line : {"set obs 1", "generate ab = 1", "generate x = 2", "generate c = 3"})
                ASSERT_EQ(run(line), 0) << line;
            ASSERT_EQ(run("use \"" + path("t.dta") + "\", clear"), 0);
            expect_in_step("a use");
            take();
        }
    }
}

}  // namespace
