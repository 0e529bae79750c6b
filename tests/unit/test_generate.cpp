// Tests of generate, replace and compress: values, notes, promotion and
// demotion of storage types, and what a recast keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/data_cmds.h"
#include "data/dataset.h"
#include "data/dta.h"
#include "data/generate.h"
#include "data/missing.h"
#include "data/numeric.h"
#include "engine/interp.h"
#include "engine/output.h"
#include "engine/settings.h"
#include "tests/unit/test_support.h"

namespace {

// The helpers work on the global dataset g_ds. Variables and observations are numbered from 1, but
// the arrays of g_ds start at 0, so variable 5 has its type in g_ds.type[4]. The number a helper
// returns is the 1-based one.
class GenerateTest : public DataTest {
protected:
    // A committed variable holding the values, one per observation (the
    // observations are created by the first call).
    static int numeric(const char* name, StorageType t, const std::vector<double>& values) {
        EXPECT_EQ(var_add(name, t), 0);
        // var_add puts the new variable last, so its number is the new count.
        const int v = g_ds.nvar;
        // Only the first call sets the number of observations. Later columns must have as many
        // values as the first, because nothing here adds or fills rows for them.
        if (g_ds.nobs == 0) {
            EXPECT_EQ(dat_set_obs(static_cast<int>(values.size())), 0);
        }
        for (size_t i = 0; i < values.size(); ++i) dat_put_num(v, static_cast<int>(i) + 1, values[i]);
        g_committed_vars = g_ds.nvar;
        return v;
    }
    // Works as numeric() does, with the width giving the storage type: 5 makes a str5.
    static int strings(const char* name, int width, const std::vector<const char*>& values) {
        EXPECT_EQ(var_add(name, st_str(width)), 0);
        const int v = g_ds.nvar;
        if (g_ds.nobs == 0) {
            EXPECT_EQ(dat_set_obs(static_cast<int>(values.size())), 0);
        }
        for (size_t i = 0; i < values.size(); ++i) dat_put_str(v, static_cast<int>(i) + 1, values[i]);
        g_committed_vars = g_ds.nvar;
        return v;
    }

    // MISSING is an ordinary number that equals itself, unlike a NaN, so tests can compare whole
    // columns with ==.
    static std::vector<double> column(int v) {
        std::vector<double> out;
        for (int i = 1; i <= g_ds.nobs; ++i) out.push_back(dat_get_num(v, i));
        return out;
    }
    // The text is copied into the returned string before buf goes out of scope.
    static std::string text(int v, int i) {
        char buf[STR_MAX + 1];
        return dat_get_str(v, i, buf);
    }
    static std::string label(int v) {
        char buf[81];
        return var_label_get(v, buf);
    }
};

// ---------------------------------------------------------------- notes

TEST_F(GenerateTest, NotesCountWithThePluralEnding) {
    // The second argument decides whether the note ends its line. A count of zero prints nothing
    // at all.
    out_missing_generated(0, 1);
    EXPECT_EQ(take(), "");
    out_missing_generated(1, 1);
    out_missing_generated(5, 0);
    EXPECT_EQ(take(), "(1 missing value generated)\n(5 missing values generated)");
    // Each call prints a blank, with an "s" before it unless the count is exactly 1; zero takes
    // the plural. The three calls give " ", "s " and "s ".
    out_plural_s(1);
    out_plural_s(0);
    out_plural_s(2);
    EXPECT_EQ(take(), " s s ");
    out_type_change_note("s", st_str(5), st_str(12));
    out_type_change_note("x", ST_BYTE, ST_INT);
    EXPECT_EQ(take(), "s was str5 now str12\nx was byte now int\n");
}

// ---------------------------------------------------------------- generate

TEST_F(GenerateTest, GenerateCountsMissingValuesItGenerates) {
    numeric("x", ST_FLOAT, {1, 2});
    // 1/0 evaluates to missing and is no error, so observation 1 counts as well.
    EXPECT_EQ(run("generate y = 1/0 in 1"), 0);
    // Observation 2 lies outside the in-range: missing, and counted.
    EXPECT_EQ(take(), "(2 missing values generated)\n");
    EXPECT_EQ(column(2), (std::vector<double>{MISSING, MISSING}));

    // No x exceeds 5, so neither observation is selected and both are missing.
    EXPECT_EQ(run("gen z = x*10 if x > 5"), 0);
    EXPECT_EQ(take(), "(2 missing values generated)\n");

    EXPECT_EQ(run("gen w = x*10 if x > 1"), 0);
    EXPECT_EQ(take(), "(1 missing value generated)\n");
    EXPECT_EQ(column(4), (std::vector<double>{MISSING, 20}));

    // A value the storage type cannot hold is stored as missing but is
    // not counted.
    EXPECT_EQ(run("generate byte b = 300"), 0);
    EXPECT_EQ(take(), "");
    EXPECT_EQ(g_ds.type[4], ST_BYTE);
    EXPECT_EQ(column(5), (std::vector<double>{MISSING, MISSING}));

    // The default type is the setting's; an explicit type wins.
    EXPECT_EQ(run("gen double d = x/3"), 0);
    EXPECT_EQ(g_ds.type[5], ST_DOUBLE);
    EXPECT_DOUBLE_EQ(dat_get_num(6, 1), 1.0 / 3.0);
    g_set.type = ST_LONG;
    EXPECT_EQ(run("gen l = x + 0.7"), 0);
    EXPECT_EQ(g_ds.type[6], ST_LONG);
    // Storing into a long drops the fraction: 1.7 and 2.7 become 1 and 2, where rounding would
    // give 2 and 3.
    EXPECT_EQ(column(7), (std::vector<double>{1, 2}));
    EXPECT_EQ(g_ds.nvar, 7);
    EXPECT_EQ(g_ds.changed, 1);
}

TEST_F(GenerateTest, GenerateStoresTextsCutToTheWidth) {
    strings("s", 5, {"abc", "", "xyz"});
    // An empty text is the missing value of a string. Cutting "xyz" to "xy" is not reported.
    EXPECT_EQ(run("gen str2 t = s"), 0);
    // One empty text.
    EXPECT_EQ(take(), "(1 missing value generated)\n");
    EXPECT_EQ(text(2, 1), "ab");
    EXPECT_EQ(text(2, 2), "");
    EXPECT_EQ(text(2, 3), "xy");
    // Observation 2 becomes "!" and is no longer empty; observation 3 fails the condition, stays
    // empty and is the one counted. "abc!" just fills the four characters.
    EXPECT_EQ(run("gen str4 u = s + \"!\" if s != \"xyz\""), 0);
    EXPECT_EQ(take(), "(1 missing value generated)\n");
    EXPECT_EQ(text(3, 1), "abc!");
    EXPECT_EQ(text(3, 2), "!");
    EXPECT_EQ(text(3, 3), "");
}

TEST_F(GenerateTest, GenerateRefusesAndLeavesNoVariable) {
    numeric("x", ST_FLOAT, {1});
    struct Case {
        const char* line;
        int rc;
        const char* message;
    };
    // The fourth line names no type, so the variable would be numeric and cannot take a text.
    const Case cases[] = {
        {"generate = 1", 102, "too few variables specified\n"},
        {"generate a b = 1", 103, "too many variables specified\n"},
        {"generate str3 a = 1", 109, "type mismatch\n"},
        {"generate a = \"text\"", 109, "type mismatch\n"},
        {"generate x = 1", 110, "x already defined\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(c.line), c.rc);
        // Searched and not compared whole, because a failing command also prints its return code.
        std::string out = take();
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        // Only x may be left: a generate that fails must not leave a half-made variable behind.
        EXPECT_EQ(g_ds.nvar, 1);
    }
}

// ---------------------------------------------------------------- replace

TEST_F(GenerateTest, ReplacePromotesIntegerTypes) {
    struct Case {
        StorageType from;
        double value;
        StorageType to;
        const char* note;
    };
    // The largest value of each integer type is its missing code, so a byte holds -127 to 126 and
    // 127 already needs an int. Whole numbers go to the next integer type that holds them, then to
    // double. Fractions take a byte or int to float, but a long to double, since a float has 24
    // significant bits and could not keep every long.
    const Case cases[] = {
        {ST_BYTE, 200, ST_INT, "b was byte now int\n"},
        {ST_BYTE, 127, ST_INT, "b was byte now int\n"},        // byte's missing code
        {ST_BYTE, -128, ST_INT, "b was byte now int\n"},
        {ST_BYTE, 100000, ST_LONG, "b was byte now long\n"},
        {ST_BYTE, 32767, ST_LONG, "b was byte now long\n"},    // int's missing code
        {ST_BYTE, 1e10, ST_DOUBLE, "b was byte now double\n"},
        {ST_BYTE, 1000.5, ST_FLOAT, "b was byte now float\n"},
        {ST_INT, 2.5, ST_FLOAT, "b was int now float\n"},
        {ST_INT, 100000.5, ST_FLOAT, "b was int now float\n"},
        {ST_INT, 2147483647, ST_DOUBLE, "b was int now double\n"},
        {ST_LONG, 2.5, ST_DOUBLE, "b was long now double\n"},
        {ST_LONG, 0.5, ST_DOUBLE, "b was long now double\n"},
        {ST_LONG, -3e9, ST_DOUBLE, "b was long now double\n"},
        {ST_BYTE, 126, ST_BYTE, ""},
        {ST_INT, -32767, ST_INT, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(var_type_name(c.from)) + " " + std::to_string(c.value));
        // With the dataset emptied, the first numeric() call creates the three observations again.
        dat_clear(1);
        numeric("a", ST_FLOAT, {1, 2, 3});
        // The variable stands between two others, so a recast that disturbs the order or the
        // neighbouring values shows.
        const int b = numeric("b", c.from, {1, 2, 3});
        numeric("z", ST_FLOAT, {7, 8, 9});
        char line[64];
        // Seventeen significant digits bring a double back unchanged from the text of the command.
        std::snprintf(line, sizeof line, "replace b = %.17g in 2", c.value);
        EXPECT_EQ(run(line), 0);
        EXPECT_EQ(take(), std::string(c.note) + "(1 real change made)\n");
        // The variable keeps its name and position; the values are intact.
        ASSERT_EQ(g_ds.nvar, 3);
        EXPECT_STREQ(g_ds.name[b - 1], "b");
        EXPECT_STREQ(g_ds.name[2], "z");
        EXPECT_EQ(g_ds.type[b - 1], c.to);
        std::vector<double> want{1, c.value, 3};
        // A float column reads back the value rounded to float, so the expected value gets the
        // same rounding.
        if (c.to == ST_FLOAT) want[1] = static_cast<float>(c.value);
        EXPECT_EQ(column(b), want);
        EXPECT_EQ(column(3), (std::vector<double>{7, 8, 9}));
    }
}

TEST_F(GenerateTest, ReplacePromotesOncePerTypeStep) {
    numeric("b", ST_BYTE, {1, 2, 3, 4});
    // 100 still fits a byte. 200 forces the int, and 300 and 400 then fit, so there is one note
    // for four changes.
    EXPECT_EQ(run("replace b = _n * 100"), 0);
    EXPECT_EQ(take(), "b was byte now int\n(4 real changes made)\n");
    // Only observation 4 gets a new value, 1e6, which is beyond an int; the others are assigned
    // what they hold and are not counted.
    EXPECT_EQ(run("replace b = cond(_n == 4, 1e6, b)"), 0);
    EXPECT_EQ(take(), "b was int now long\n(1 real change made)\n");
    EXPECT_EQ(column(1), (std::vector<double>{100, 200, 300, 1e6}));
}

TEST_F(GenerateTest, WithoutPromotionTheStorageTypeDecides) {
    numeric("b", ST_BYTE, {1, 2});
    // 200 is above the 126 a byte can hold. The observation counts as a change, as a change to
    // missing, and again in the note that blames the storage type.
    EXPECT_EQ(run("replace b = 200 in 1, nopromote"), 0);
    EXPECT_EQ(take(),
              "(1 real change made, 1 to missing)\n"
              "(1 value changed to missing due to storage type)\n");
    EXPECT_EQ(g_ds.type[0], ST_BYTE);
    EXPECT_EQ(dat_get_num(1, 1), MISSING);
    // 5.75 loses its fraction and becomes 5. Both observations change, the first from missing and
    // the second from 2.
    EXPECT_EQ(run("replace b = 5.75, nop"), 0);
    EXPECT_EQ(take(), "(2 real changes made)\n(2 values truncated due to storage type)\n");
    EXPECT_EQ(column(1), (std::vector<double>{5, 5}));
    // A missing value that was asked for is counted as going to missing but is not blamed on the
    // storage type.
    EXPECT_EQ(run("replace b = . in 2, nop"), 0);
    EXPECT_EQ(take(), "(1 real change made, 1 to missing)\n");

    // Below version 3.2 promotion is off unless asked for.
    g_set.version = 310;
    EXPECT_EQ(run("replace b = 1000"), 0);
    EXPECT_EQ(g_ds.type[0], ST_BYTE);
    // The notes are dropped here so that the next take() sees only the following command.
    take();
    // Both values were stored as missing by the replace before, so both change once the int has
    // room for 1000.
    EXPECT_EQ(run("replace b = 1000, p"), 0);
    EXPECT_EQ(take(), "b was byte now int\n(2 real changes made)\n");
    // Options may be shortened, but an unknown word after a valid one is still refused.
    EXPECT_EQ(run("replace b = 1, prom junk"), 198);
    EXPECT_NE(take().find("junk invalid"), std::string::npos);
}

TEST_F(GenerateTest, ReplaceWithoutRoomToPromoteGoesOnAndEndsWith903) {
    const int b = numeric("b", ST_BYTE, {1, 2});
    // Fill the variable table, the last slot (kept for internal adds) too.
    char name[16];
    // An ordinary var_add stops one slot short of MAX_VARS, so the loop does too; each name is
    // unique because nvar grows with every turn.
    while (g_ds.nvar < MAX_VARS - 1) {
        std::snprintf(name, sizeof name, "v%d", g_ds.nvar);
        ASSERT_EQ(var_add(name, ST_BYTE), 0);
    }
    // This flag opens the last slot to var_add. It is cleared again right after, so that replace
    // runs as it does for a user.
    g_var_internal_add = 1;
    ASSERT_EQ(var_add("last", ST_BYTE), 0);
    g_var_internal_add = 0;
    g_committed_vars = g_ds.nvar;
    // Promotion needs a free variable slot for the recast. Both observations call for it, yet the
    // refusal is printed once, the loop runs to its end, and 903 is returned after the counts.
    EXPECT_EQ(run("replace b = 200 if _n == 1 | _n == 2"), 903);
    // The failure is reported once; the value is stored as the type allows.
    EXPECT_EQ(take(),
              "no room to add more variables\n"
              "(2 real changes made, 2 to missing)\n"
              "(2 values changed to missing due to storage type)\n"
              "r(903);\n");
    EXPECT_EQ(g_ds.type[b - 1], ST_BYTE);
    EXPECT_EQ(g_ds.nvar, MAX_VARS);
    EXPECT_EQ(column(b), (std::vector<double>{MISSING, MISSING}));
}

TEST_F(GenerateTest, ReplaceCountsOnlyRealChanges) {
    numeric("x", ST_FLOAT, {1, 2, 3});
    const int key[] = {1};
    dat_sort_key_set(key, 1);
    // Building the data may have set the flag, so it is cleared to show what replace alone does to
    // it.
    g_ds.changed = 0;
    // Assigning equal values is no change: the sort key stays and the data are not marked as
    // changed.
    EXPECT_EQ(run("replace x = x"), 0);
    EXPECT_EQ(take(), "(0 real changes made)\n");
    EXPECT_EQ(g_ds.sort_key[0], 1);
    EXPECT_EQ(g_ds.changed, 0);
    // 2 and 3 both become 9. The column 1, 9, 9 is still ascending, so the key survives a real
    // change.
    EXPECT_EQ(run("replace x = 9 if x >= 2"), 0);
    EXPECT_EQ(take(), "(2 real changes made)\n");
    EXPECT_EQ(column(1), (std::vector<double>{1, 9, 9}));
    EXPECT_EQ(g_ds.sort_key[0], 1);   // still in order
    EXPECT_EQ(g_ds.changed, 1);
    // A float variable is not checked for what its type did to a value.
    EXPECT_EQ(run("replace x = 1e300 in 1"), 0);
    EXPECT_EQ(take(), "(1 real change made)\n");
    EXPECT_EQ(dat_get_num(1, 1), MISSING);
    EXPECT_EQ(g_ds.sort_key[0], 0);   // missing sorts last
}

// A Break pending while replace runs (it finishes its loop) must not make
// the searching inverse functions store missing values: every value stored
// is the one sought.
TEST_F(GenerateTest, ReplaceUnderBreakStoresTheValuesSought) {
    numeric("x", ST_DOUBLE, {0.1, 0.5, 0.9});
    // Both columns are doubles, so the results can be compared exactly, without rounding by the
    // storage type.
    numeric("b", ST_DOUBLE, {1, 1, 1});
    struct Case {
        const char* line;
        double (*f)(double);
    };
    const Case cases[] = {
        {"b = 2 + invchi(3,x)", [](double x) { return 2 + num_invchi(3, x); }},
        {"b = invfprob(2,9,x)", [](double x) { return num_invfprob(2, 9, x); }},
        {"b = invgammap(2,x)", [](double x) { return num_invgammap(2, x); }},
        {"b = invbinomial(10,3,x)", [](double x) { return num_invbinomial(10, 3, x); }},
        {"b = invnchi(3,2,x)", [](double x) { return num_invnchi(3, 2, x); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<double> want;
        // The expected values are computed before the flag is raised, so the Break cannot affect
        // them.
        for (double x : {0.1, 0.5, 0.9}) want.push_back(c.f(x));
        // The Break is pending as the command starts (the dispatcher, which
        // clears the flag, is bypassed): the loop polls it at once.
        g_interp.break_flag = 1;
        run(cmd_replace, c.line);
        // Lowered at once, so that neither the remaining calls nor the next case runs with a Break
        // pending.
        g_interp.break_flag = 0;
        take();
        EXPECT_EQ(column(2), want);
        // If the direct calls themselves returned missing, the comparison above would still pass;
        // this check would not.
        for (double v : column(2)) EXPECT_NE(v, MISSING);
    }
}

// generate, replace and count print the same notes and store the same bits
// whether the expressions run a block of observations at a time or one
// observation at a time (sum() of zero makes them run one at a time), over
// records out of observation order and more observations than a block.
TEST_F(GenerateTest, BlockAndOneAtATimeAgree) {
    constexpr int N = 700;
    std::vector<double> u(N), v(N);
    for (int i = 0; i < N; ++i) {
        // 7919 and 700 have no common factor, so u takes each of the 700 values from 0 to 1 in
        // steps of 1/699 exactly once, out of order. The last observation gets 0, where ln(u) is
        // missing.
        u[i] = ((i + 1) * 7919 % N) / (N - 1.0);
        // Every 37th value is missing; the others are multiples of 1/13 below 77, so that
        // conditions on v select scattered observations.
        v[i] = (i + 1) % 37 == 0 ? MISSING : ((i + 1) * 104729 % 1000) / 13.0;
    }
    numeric("u", ST_DOUBLE, u);
    numeric("v", ST_FLOAT, v);
    // The bound keeps the partner i + 9 inside the data.
    for (int i = 1; i + 9 <= N; i += 4) dat_swap_obs(i, i + 9);
    // "@" is the variable, "%" where sum(0) goes in the second form; a
    // line without "%" runs once.
    const char* const lines[] = {
        "generate double @ = u * 2 + v% if v > 20%",
        "drop a b",
        "generate float @ = ln(u) + sqrt(v)%",
        "replace @ = cond(u > v / 80, u, v)% if v != 10%",
        "replace @ = @ / (u > 0.5)%",
        "replace @ = @%",
        "replace @ = 1e300% in 5/600",
        "count if u > 0.5 & v < 40%",
        "count if u > 2%",
    };
    // The order matters: the first generate makes variables 3 and 4, drop removes them, and the
    // second makes them again as floats for the replaces. Dividing by (u > 0.5) gives missing
    // where the condition is 0, 1e300 overflows the float, and "u > 2" selects nothing because u
    // ends at 1.
    for (const char* line : lines) {
        if (std::strchr(line, '%') == nullptr) {
            EXPECT_EQ(run(line), 0) << line;
            take();
            continue;
        }
        std::string out[2];
        for (int k = 0; k < 2; ++k) {
            std::string text;
            for (const char* p = line; *p; ++p) {
                // The first form works on a and the second on b, so each keeps its own history
                // from line to line. The count lines name neither and compare only the notes.
                if (*p == '@') text += k == 0 ? "a" : "b";
                else if (*p == '%') text += k == 0 ? "" : " + sum(0)";
                else text += *p;
            }
            EXPECT_EQ(run(text.c_str()), 0) << text;
            out[k] = take();
        }
        EXPECT_EQ(out[0], out[1]) << line;
        // Without both variables there is nothing to compare, as when a generate has failed.
        if (g_ds.nvar < 4) continue;
        for (int i = 1; i <= N; ++i) {
            const double a = dat_get_num(3, i), b = dat_get_num(4, i);
            // Compared byte by byte, because == would accept 0 and -0 as equal.
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << line << " at " << i;
        }
    }
}

TEST_F(GenerateTest, ReplaceWidensStrings) {
    const int s = strings("s", 3, {"abc", "x"});
    // Format and label are set before the recast, to show that both come through it.
    var_set_format(s, "%-9s");
    var_label_set(s, "the label");
    numeric("after", ST_BYTE, {4, 5});
    // The variable widens to exactly the six characters of the new text.
    EXPECT_EQ(run("replace s = \"abcdef\" in 2"), 0);
    EXPECT_EQ(take(), "s was str3 now str6\n(1 real change made)\n");
    EXPECT_EQ(g_ds.type[0], st_str(6));
    EXPECT_EQ(text(1, 1), "abc");
    EXPECT_EQ(text(1, 2), "abcdef");
    // Nine columns are enough for six characters, so the format is unchanged.
    EXPECT_STREQ(g_ds.format[0], "%-9s");
    EXPECT_EQ(label(1), "the label");
    EXPECT_STREQ(g_ds.name[1], "after");
    EXPECT_EQ(column(2), (std::vector<double>{4, 5}));

    // Without promotion the text is cut.
    EXPECT_EQ(run("replace s = \"0123456789\" in 1, nopromote"), 0);
    EXPECT_EQ(take(), "(1 real change made)\n(1 value truncated due to storage type)\n");
    EXPECT_EQ(text(1, 1), "012345");

    // A longer text than 80 characters stops at str80.
    const std::string longer = "replace s = \"" + std::string(81, 'y') + "\" if _n == 1 | _n == 2";
    EXPECT_EQ(run(longer.c_str()), 0);
    // The first text already widens the variable to the limit, so there is one type note, but both
    // texts lose their 81st character.
    EXPECT_EQ(take(), "s was str6 now str80\n(2 real changes made)\n(2 values truncated due to storage type)\n");
    EXPECT_EQ(g_ds.type[0], st_str(STR_MAX));
    EXPECT_EQ(text(1, 1), std::string(80, 'y'));
    EXPECT_STREQ(g_ds.name[0], "s");
    // The format grows to the new width and keeps its left justification.
    EXPECT_STREQ(g_ds.format[0], "%-80s");
}

TEST_F(GenerateTest, ReplaceRefusesMismatches) {
    numeric("x", ST_FLOAT, {1});
    strings("s", 3, {"a"});
    EXPECT_EQ(run("replace x = \"a\""), 109);
    EXPECT_EQ(run("replace s = 1"), 109);
    EXPECT_EQ(run("replace x s = 1"), 103);
    // The output of all three commands is collected here, so only the message of the last one is
    // looked for.
    EXPECT_NE(take().find("too many variables specified\n"), std::string::npos);
}

// ---------------------------------------------------------------- by

TEST_F(GenerateTest, UnderByEachGroupRuns) {
    numeric("g", ST_BYTE, {1, 1, 2, 3, 3});
    numeric("b", ST_BYTE, {1, 1, 1, 1, 1});
    // g is in ascending order and is declared as the sort key before by forms its groups.
    const int key[] = {1};
    dat_sort_key_set(key, 1);
    // _n starts again at 1 in each group, which gives 1, 2 and 1, 2. Group 2 is excluded by the
    // condition, and only its heading is followed by a note.
    EXPECT_EQ(run("by g: generate n = _n if g != 2"), 0);
    EXPECT_EQ(take(), "\n-> g=       1  \n-> g=       2  (1 missing value generated)\n-> g=       3  \n");
    ASSERT_EQ(g_ds.nvar, 3);
    EXPECT_EQ(column(3), (std::vector<double>{1, 2, MISSING, 1, 2}));

    // Each group reads the option.
    EXPECT_EQ(run("quietly by g: replace b = 300, nopromote"), 0);
    EXPECT_EQ(g_ds.type[1], ST_BYTE);
    // 300 does not fit a byte, and with the option in force no group may widen it, so all five are
    // missing.
    EXPECT_EQ(column(2), std::vector<double>(5, MISSING));
    // The first group promotes the variable to int, which also has room for the 600 and 900 of the
    // later groups.
    EXPECT_EQ(run("quietly by g: replace b = 300 * g"), 0);
    EXPECT_EQ(g_ds.type[1], ST_INT);
    EXPECT_EQ(column(2), (std::vector<double>{300, 300, 600, 900, 900}));
}

// ---------------------------------------------------------------- compress

TEST_F(GenerateTest, CompressChoosesTheSmallestType) {
    struct Case {
        StorageType from;
        std::vector<double> values;
        StorageType to;
    };
    // The missing codes decide at the borders: 126 fits a byte, 127 needs an int, 32767 a long,
    // and 2147483647 stays a double. Missing itself fits every type. A float of 100000 stays a
    // float, since a long is just as large, while 30000 saves room as an int. One fraction is
    // enough to keep the type.
    const Case cases[] = {
        {ST_DOUBLE, {1, 2, 3}, ST_BYTE},
        {ST_DOUBLE, {1, 2, 200}, ST_INT},
        {ST_DOUBLE, {1, -200, 100000}, ST_LONG},
        {ST_DOUBLE, {1.5, 2, 3}, ST_DOUBLE},
        {ST_DOUBLE, {1, 2, 3e9}, ST_DOUBLE},
        {ST_DOUBLE, {1, 2147483647, 3}, ST_DOUBLE},
        {ST_DOUBLE, {MISSING, MISSING, MISSING}, ST_BYTE},
        {ST_DOUBLE, {MISSING, -127, 126}, ST_BYTE},
        {ST_DOUBLE, {127, 1, 1}, ST_INT},
        {ST_DOUBLE, {32767, 1, 1}, ST_LONG},
        {ST_FLOAT, {100000, 1, 2}, ST_FLOAT},
        {ST_FLOAT, {30000, 1, 2}, ST_INT},
        {ST_FLOAT, {0.5, 1, 2}, ST_FLOAT},
        {ST_LONG, {100000, 1, 2}, ST_LONG},
        {ST_LONG, {-5, 1, 2}, ST_BYTE},
        {ST_INT, {127, 1, 2}, ST_INT},
        {ST_INT, {126, -127, MISSING}, ST_BYTE},
        {ST_BYTE, {MISSING, 1, 2}, ST_BYTE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(var_type_name(c.from)) + " " + std::to_string(c.values[0]));
        dat_clear(1);
        numeric("a", ST_FLOAT, {1.5, 1.5, 1.5});
        const int x = numeric("x", c.from, c.values);
        EXPECT_EQ(run("compress x"), 0);
        std::string want;
        // No note is expected when the type stays as it is.
        if (c.to != c.from) want = std::string("x was ") + var_type_name(c.from) + " now " + var_type_name(c.to) + "\n";
        EXPECT_EQ(take(), want);
        EXPECT_EQ(g_ds.type[x - 1], c.to);
        // Missing values must read back as MISSING although each type stores its own code for
        // them.
        EXPECT_EQ(column(x), c.values);
    }
}

TEST_F(GenerateTest, CompressShortensStrings) {
    // The longest text decides: seven characters of "abcdefg" make a str7.
    strings("s", 20, {"abcdefg", "", "abc"});
    var_set_format(1, "%-20s");
    strings("t", 20, {"a", "b", "cc"});
    var_set_format(2, "%~20s");
    strings("u", 12, {"a", "b", "c"});
    // "abcd" already fills the str4, and the str1 below cannot become shorter, so neither appears
    // in the notes.
    strings("full", 4, {"abcd", "a", "b"});
    strings("one", 1, {"", "", ""});
    EXPECT_EQ(run("compress"), 0);
    EXPECT_EQ(take(), "s was str20 now str7\nt was str20 now str2\nu was str12 now str1\n");
    EXPECT_EQ(g_ds.type[0], st_str(7));
    // The new type's default width, with the old justification (a centred
    // variable stays centred).
    EXPECT_STREQ(g_ds.format[0], "%-9s");
    EXPECT_STREQ(g_ds.format[1], "%~9s");
    EXPECT_STREQ(g_ds.format[2], "%9s");
    EXPECT_EQ(text(1, 1), "abcdefg");
    EXPECT_EQ(text(2, 3), "cc");
    EXPECT_EQ(g_ds.type[3], st_str(4));
    EXPECT_EQ(g_ds.type[4], st_str(1));
    // A variable of empty texts still needs one character.
    dat_clear(1);
    strings("e", 10, {"", ""});
    EXPECT_EQ(run("compress"), 0);
    EXPECT_EQ(g_ds.type[0], st_str(1));
    take();
}

TEST_F(GenerateTest, CompressKeepsOrderAttributesAndSortKey) {
    const int a = numeric("a", ST_DOUBLE, {3, 1, 2});
    const int s = strings("s", 10, {"x", "y", "z"});
    const int f = numeric("f", ST_FLOAT, {1, 2, 3});
    const int l = numeric("l", ST_LONG, {5, 6, 7});
    var_set_format(a, "%9.2f");
    var_set_value_label(a, "lab");
    var_label_set(a, "variable a");
    var_label_set(s, "variable s");
    // The key is s and then a, variables 2 and 1, so it differs from the order of the variables.
    const int key[] = {s, a};
    dat_sort_key_set(key, 2);
    EXPECT_EQ(run("compress"), 0);
    // float, int and long first, then double, then strings.
    EXPECT_EQ(take(),
              "f was float now byte\nl was long now byte\na was double now byte\ns was str10 now str1\n");
    const char* names[] = {"a", "s", "f", "l"};
    // The notes follow the order of conversion, but each variable must keep its own position.
    for (int v = 1; v <= 4; ++v) EXPECT_STREQ(g_ds.name[v - 1], names[v - 1]);
    EXPECT_EQ(column(a), (std::vector<double>{3, 1, 2}));
    EXPECT_EQ(column(f), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(column(l), (std::vector<double>{5, 6, 7}));
    EXPECT_EQ(text(s, 2), "y");
    // A numeric format that was set by hand is kept, whereas a string format is adapted to the new
    // width.
    EXPECT_STREQ(g_ds.format[a - 1], "%9.2f");
    EXPECT_STREQ(g_ds.vlabel[a - 1], "lab");
    EXPECT_EQ(label(a), "variable a");
    EXPECT_EQ(label(s), "variable s");
    // The key holds variable numbers, so it stays right only while the positions do; a zero ends
    // it.
    EXPECT_EQ(g_ds.sort_key[0], s);
    EXPECT_EQ(g_ds.sort_key[1], a);
    EXPECT_EQ(g_ds.sort_key[2], 0);
    EXPECT_EQ(g_ds.nobs, 3);
}

TEST_F(GenerateTest, CompressMakesRoomWhenTheDataAreaIsFull) {
    numeric("x", ST_DOUBLE, {1});
    numeric("y", ST_DOUBLE, {1});
    // Asking for the full capacity leaves no free observation, so compress has to gain its room
    // from the conversion itself.
    ASSERT_EQ(dat_set_obs(g_mem.capacity), 0);
    const int n = g_ds.nobs;
    for (int i = 1; i <= n; ++i) {
        // x runs from 0 to 99 and fits a byte. y is whole but passes the range of an int at
        // observation 33, with -33000, and so needs a long.
        dat_put_num(1, i, i % 100);
        dat_put_num(2, i, -1000.0 * i);
    }
    EXPECT_EQ(run("compress"), 0);
    EXPECT_EQ(take(), "x was double now byte\ny was double now long\n");
    // An assertion, because the loop below reads up to n and needs all the observations to be
    // there.
    ASSERT_EQ(g_ds.nobs, n);
    // The results are gathered in one flag, so a fault gives one failure and not one for each
    // observation.
    bool intact = true;
    for (int i = 1; i <= n; ++i) intact = intact && dat_get_num(1, i) == i % 100 && dat_get_num(2, i) == -1000.0 * i;
    EXPECT_TRUE(intact);
}

TEST_F(GenerateTest, CompressWithoutDataOrObservations) {
    EXPECT_EQ(run("compress"), 3);
    EXPECT_EQ(take(), "no dataset in use\nr(3);\n");
    ASSERT_EQ(var_add("x", ST_DOUBLE), 0);
    g_committed_vars = 1;
    // A variable without observations has no values to judge by, so it keeps its type and nothing
    // is printed.
    EXPECT_EQ(run("compress"), 0);
    EXPECT_EQ(g_ds.type[0], ST_DOUBLE);
    EXPECT_EQ(take(), "");
    // compress takes variable names but no condition.
    EXPECT_EQ(run("compress x if x"), 101);
    take();
}

}  // namespace
