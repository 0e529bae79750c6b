// Tests of the by prefix: sort-key check, group headers, runs and refusals.
#include <gtest/gtest.h>

#include <string>

#include "data/dataset.h"
#include "engine/input.h"
#include "engine/interp.h"
#include "tests/unit/test_support.h"

namespace {

// Five observations sorted by g and s.
class ByPrefix : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        make_data();
    }

    // g (byte): 1 1 2 3 3, so the middle group has one observation;
    // s (str3): "a" "bc" "bc" "bc" "bc"; sorted by g and s.
    static void make_data() {
        ASSERT_EQ(var_add("g", ST_BYTE), 0);
        var_set_format(1, "%9.0g");
        ASSERT_EQ(var_add("s", st_str(3)), 0);
        ASSERT_EQ(dat_set_obs(5), 0);
        const double g[] = {1, 1, 2, 3, 3};
        const char* s[] = {"a", "bc", "bc", "bc", "bc"};
        for (int i = 1; i <= 5; ++i) {
            dat_put_num(1, i, g[i - 1]);
            dat_put_str(2, i, s[i - 1]);
        }
        const int key[] = {1, 2};
        dat_sort_key_set(key, 2);
        g_committed_vars = g_ds.nvar;
    }

    // How many of the newest history entries hold the text, after a marker
    // entry pushed before the command.
    static int pushes_since_marker(const char* text) {
        char buf[256];
        int n = 0;
        for (;; ++n) {
            inp_history_get(n, buf, sizeof buf);
            if (std::string(buf) != text) break;
        }
        EXPECT_STREQ(buf, "marker");
        return n;
    }
};

TEST_F(ByPrefix, RunsOncePerGroupAfterAHeader) {
    run("push marker");
    take();
    EXPECT_EQ(run("by g: push each"), 0);
    EXPECT_EQ(pushes_since_marker("each"), 3);
    // Each header starts on a new line; the one-observation group has one.
    EXPECT_EQ(take(), "\n-> g=        1  \n-> g=        2  \n-> g=        3  \n");
    EXPECT_EQ(g_flags.by_state, 0);
}

TEST_F(ByPrefix, StringValuesArePaddedToTheirWidthPlusTwo) {
    EXPECT_EQ(run("by g s: push x"), 0);
    EXPECT_EQ(take(),
              "\n-> g=        1  s=a    "
              "\n-> g=        1  s=bc   "
              "\n-> g=        2  s=bc   "
              "\n-> g=        3  s=bc   \n");
}

TEST_F(ByPrefix, QuietlyPrintsNoHeaders) {
    run("push marker");
    take();
    EXPECT_EQ(run("quietly by g: push q"), 0);
    EXPECT_EQ(take(), "");
    EXPECT_EQ(pushes_since_marker("q"), 3);
}

TEST_F(ByPrefix, VariablesMustLeadTheSortKey) {
    // s is second in the key; an abbreviation names the same variable.
    EXPECT_EQ(run("by s: push x"), 5);
    EXPECT_EQ(take(), "not sorted\nr(5);\n");
    EXPECT_EQ(run("by s g: push x"), 5);
    take();
    dat_sort_key_clear();
    EXPECT_EQ(run("by g: push x"), 5);
    take();
}

TEST_F(ByPrefix, RefusesBadLines) {
    struct Case {
        const char* line;
        int rc;
        const char* message;
    };
    const Case cases[] = {
        {"by g", 100, ": required\n"},
        {"by : push x", 100, "varlist required\n"},
        {"by g: by g: push x", 198, "multiple by's not allowed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(c.line), c.rc);
        std::string out = take();
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(g_flags.by_state, 0);
    }
    // Every word before ":" is a variable name.
    EXPECT_EQ(run("by g push x"), 111);
    EXPECT_EQ(run("by zz: push x"), 111);
    take();
}

TEST_F(ByPrefix, FirstFailureEndsTheLoop) {
    // more refuses to run under by: the loop ends in its first group.
    EXPECT_EQ(run("by g: more"), 190);
    std::string out = take();
    EXPECT_EQ(out.find("-> g="), 1u) << out;
    EXPECT_EQ(out.find("-> g=", 2), std::string::npos) << out;
    EXPECT_NE(out.find("request may not be combined with by"), std::string::npos) << out;
}

// drop and keep mark observations group by group and move the data once,
// after the last group.
TEST_F(ByPrefix, DropAndKeepSelectWithinEachGroup) {
    EXPECT_EQ(run("by g: keep if s == \"bc\""), 0);
    ASSERT_EQ(g_ds.nobs, 4);
    const double kept[] = {1, 2, 3, 3};
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(dat_get_num(1, i), kept[i - 1]);
    take();
    dat_clear();
    make_data();
    EXPECT_EQ(run("by g: drop if s == \"bc\" & g != 3"), 0);
    take();
    ASSERT_EQ(g_ds.nobs, 3);
    const double left[] = {1, 3, 3};
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(dat_get_num(1, i), left[i - 1]);
    EXPECT_EQ(g_ds.nvar, 2);
}

TEST_F(ByPrefix, NoObservationsRunNothing) {
    dat_clear();
    ASSERT_EQ(var_add("g", ST_BYTE), 0);
    const int key[] = {1};
    dat_sort_key_set(key, 1);
    g_committed_vars = g_ds.nvar;
    EXPECT_EQ(run("by g: more"), 0);
    EXPECT_EQ(take(), "\n");
}

}  // namespace
