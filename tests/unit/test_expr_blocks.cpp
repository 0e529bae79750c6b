// Tests of block evaluation: a block of observations at a time must give the
// values that one observation at a time gives, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "data/columns.h"
#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "tests/unit/test_support.h"

namespace {

// More observations than one block holds, so that a block boundary falls
// inside the data.
constexpr int OBS = EXP_BLOCK + 44;

class ExprBlocks : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        g_set.version = 600;
        g_exp_range = ExpRange{};
        make_data();
    }
    void TearDown() override {
        g_exp_range = ExpRange{};
        DataTest::TearDown();
    }

    // A variable of each storage type with missing values among them;
    // p lies in (0, 1), k is a small count, t a day number.
    static void make_data() {
        ASSERT_EQ(var_add("b", ST_BYTE), 0);
        ASSERT_EQ(var_add("n", ST_INT), 0);
        ASSERT_EQ(var_add("l", ST_LONG), 0);
        ASSERT_EQ(var_add("f", ST_FLOAT), 0);
        ASSERT_EQ(var_add("d", ST_DOUBLE), 0);
        ASSERT_EQ(var_add("p", ST_DOUBLE), 0);
        ASSERT_EQ(var_add("k", ST_BYTE), 0);
        ASSERT_EQ(dat_set_obs(OBS), 0);
        for (int i = 1; i <= OBS; ++i) {
            dat_put_num(1, i, i % 50 == 0 ? MISSING : i % 7 - 3);
            dat_put_num(2, i, i * 37 % 2000 - 1000);
            dat_put_num(3, i, i % 61 == 0 ? MISSING : (i - 150) * 997.0);
            dat_put_num(4, i, i % 13 == 0 ? MISSING : i / 8.0 - 10);
            double d = i * 0.37 - 40;
            if (i % 17 == 0) d = 0;
            if (i % 89 == 0) d = 3e9;
            if (i % 97 == 0) d = -3e9;
            if (i % 41 == 0) d = MISSING;
            dat_put_num(5, i, d);
            dat_put_num(6, i, (i % 97 + 0.5) / 98);
            dat_put_num(7, i, i % 12);
        }
        // The records were added in observation order; the tests scatter
        // them where they need to.
        g_committed_vars = g_ds.nvar;
        g_exp_range.in_first = 1;
        g_exp_range.in_last = OBS;
    }

    static void compile(const char* text, CompiledExpr* obj) {
        tok_set_input(text);
        exp_literals_reset();
        ASSERT_EQ(exp_compile(obj, EXP_KIND_NUMERIC, false, false), 0) << text;
        ASSERT_STREQ(g_tok.cursor, "") << text;
    }

    // Evaluates observations first to last both ways and compares the bits.
    static void expect_same(const char* text, int first, int last) {
        CompiledExpr obj;
        compile(text, &obj);
        ASSERT_TRUE(exp_block_ready(&obj)) << text;
        double block[EXP_BLOCK];
        for (int start = first; start <= last; start += EXP_BLOCK) {
            const int count = last - start + 1 < EXP_BLOCK ? last - start + 1 : EXP_BLOCK;
            exp_eval_block(&obj, start, count, block);
            for (int t = 0; t < count; ++t) {
                exp_eval_code(&obj, start + t, nullptr);
                const double one = g_exp_result;
                EXPECT_EQ(std::memcmp(&block[t], &one, sizeof one), 0)
                    << text << " at observation " << start + t << ": block " << block[t]
                    << ", one at a time " << one;
            }
        }
    }
};

// Every operation that block code may hold, over every storage type, with
// missing values, zeros, values beyond the 32-bit range and arguments
// outside the functions' domains.
TEST_F(ExprBlocks, EveryBlockOperationMatchesOneObservationAtATime) {
    const char* const cases[] = {
        // literals, variables, system values
        "1.5", ".", "b", "n", "l", "f", "d", "_n", "_N", "_cons",
        // arithmetic and logic, missing in and division by zero
        "b + n", "d - f", "l * f", "d / b", "n / (k - k)", "f ^ b", "d ^ 0.5", "2 ^ k",
        "-d", "!b", "!d", "abs(d)", "abs(f)", "b | f", "b & d", "d == f", "d != b",
        "d >= f", "d <= l", "d < 1", "d > .", "b == .", "cond(b > 0, d, f)", "cond(d, n, l)",
        // one-argument kernels
        "ln(d)", "log(f)", "exp(f)", "sqrt(d)", "normprob(f)", "invnorm(p)", "invnorm(f)",
        "atan(d)", "sin(d)", "cos(f)", "tan(f)", "asin(p)", "acos(p - 0.5)", "float(d)",
        "sign(d)", "lngamma(p * 20)", "lngamma(f)", "log10(d)", "normd(f)", "digamma(f)",
        "trigamma(f)", "int(d)", "int(-d)", "int(d * 1e15)", "int(-d * 1e300)", "int(f)",
        "int(p - 1)", "lnfact(k)",
        // dates
        "dow(d)", "day(l)", "month(d * 1000)", "year(l)", "yofd(d)", "dofd(d)", "dofy(n)",
        "dofh(n)", "dofq(n)", "dofm(n)", "dofw(n)", "hofd(l)", "qofd(l)", "mofd(d)",
        "wofd(l)", "halfyear(l)", "quarter(d)", "week(l)", "doy(l)", "yw(1960 + k, n)",
        "ym(n, k)", "yq(1999, b)", "yh(n, b)", "mdy(k, b + 10, 1900 + n)",
        // two- and three-argument kernels
        "chiprob(k, f)", "gammap(k, p * 10)", "tprob(k, f)", "invt(k, p)", "round(d, 0.25)",
        "round(f, b)", "mod(n, k)", "mod(d, 7)", "invgammap(k + 1, p)", "invchi(k, p)",
        "comb(k + 5, k)", "reldif(d, f)", "normd(f, b)", "fprob(k, k + 2, f)",
        "invfprob(k + 1, 3, p)", "ibeta(k + 1, 2, p)", "Binomial(k + 3, k / 2, p)",
        "invbinomial(k + 3, k / 2, p)", "nchi(k + 1, 2, f)", "invnchi(k + 1, 2, p)",
        "npnchi(k + 1, f + 20, p)", "binorm(f / 5, d / 50, p - 0.5)", "_Eabsk(f, p + 1, k)",
        "inrange(d, f, n)", "inrange(d, ., 5)",
        // deeper code
        "cond(d > f & b != ., sqrt(abs(d)) + ln(p), -invnorm(p) * (n - l / 3))",
        "((b + 1) * (n + 2) - (f + 3) / (d + 4)) ^ 2 >= mod(_n, 5) | !(k < 6)",
        // constants on either side, and operations on constants alone
        "3 - d", "d - 3", "1 / d", "d / 0", "0 / 0", ". + 1", "1 < f", "f >= .", "2 * 3 + _N",
        "-(.)", "sqrt(-1)", "sqrt(4) * d", "ln(0)", "normprob(1.5) + b", "_N / 2 > _n",
        "cond(_cons, 1, d)", "cond(0, d, 2)", "cond(d, 1, 2)", "cond(1, 2, 3)", "!_cons | d",
        "mod(7, k)", "round(d, 1)", "ibeta(2, 3, 0.5) - f", "inrange(3, f, d)", "1e308 * 10 + d",
    };
    for (const char* text : cases) expect_same(text, 1, OBS);

    // Records out of observation order, as after a sort: within a block
    // some observations are scattered and some blocks stay in order.
    for (int i = 30; i + 1 <= OBS - 30; i += 3) dat_swap_obs(i, OBS + 1 - i);
    for (const char* text : cases) expect_same(text, 1, OBS);

    // Within a by-group _n and _N count from the group's first observation.
    g_flags.by_state = 2;
    g_exp_range.group_first = 40;
    g_exp_range.group_last = OBS - 3;
    for (const char* text : {"_n", "_N", "_n / _N + d", "cond(_n > 100, f, _N)"})
        expect_same(text, 40, OBS - 3);
    g_flags.by_state = 0;
}

// A column of each storage type reads and writes, in order and scattered,
// what the cell functions read and write, including values the type cannot
// hold; a mask writes only the cells it selects.
TEST_F(ExprBlocks, ColumnsMatchTheCellFunctions) {
    const double values[] = {0,      -0.0,  1.5,     -2.5,    127,   -128,    32767,  -40000.7,
                             3e9,    -3e9,  1e-40,   1e-300,  1e39,  1e300,   MISSING, 0.1};
    constexpr int NV = sizeof values / sizeof values[0];
    const StorageType types[] = {ST_BYTE, ST_INT, ST_LONG, ST_FLOAT, ST_DOUBLE};
    int col = g_ds.nvar;
    for (StorageType type : types) {
        ASSERT_EQ(var_add(("c" + std::to_string(type)).c_str(), type), 0);
        ASSERT_EQ(var_add(("e" + std::to_string(type)).c_str(), type), 0);
    }
    g_committed_vars = g_ds.nvar;
    // Records in observation order to begin with (an earlier test may have
    // left them scattered); the test writes every cell it reads.
    for (int k = 0; k < g_mem.slots; ++k) g_mem.slot[k] = k;
    for (int scattered = 0; scattered < 2; ++scattered) {
        if (scattered) {
            for (int i = 1; i + 5 <= OBS; i += 7) dat_swap_obs(i, i + 5);
        }
        for (int first = 1; first <= OBS; first += EXP_BLOCK) {
            const int count = OBS - first + 1 < EXP_BLOCK ? OBS - first + 1 : EXP_BLOCK;
            const DatRun run = dat_run(first, count);
            if (first == 1) {
                EXPECT_EQ(run.records != nullptr, scattered == 0);
            }
            double x[EXP_BLOCK], back[EXP_BLOCK];
            unsigned char store[EXP_BLOCK];
            for (int t = 0; t < count; ++t) {
                x[t] = values[(first + t) % NV];
                store[t] = (first + t) % 3 != 0;
            }
            for (int k = 0; k < 5; ++k) {
                const int c = col + 2 * k + 1, e = col + 2 * k + 2;
                for (int t = 0; t < count; ++t) {
                    dat_put_num(c, first + t, 7);
                    dat_put_num(e, first + t, 7);
                    if (store[t]) dat_put_num(e, first + t, x[t]);
                }
                dat_write_column(run, c, x, store);
                dat_read_column(run, c, back);
                for (int t = 0; t < count; ++t) {
                    const int i = first + t;
                    const int size = var_type_size(types[k]);
                    EXPECT_EQ(std::memcmp(dat_cell_addr(c, i), dat_cell_addr(e, i), size), 0)
                        << "type " << types[k] << " value " << x[t] << " at " << i;
                    const double one = dat_get_num(e, i);
                    EXPECT_EQ(std::memcmp(&back[t], &one, sizeof one), 0) << "type " << types[k] << " at " << i;
                }
            }
        }
    }
}

// Reading several variables a record at a time gives what reading each a
// column at a time gives, bit for bit, in order and scattered, at every
// observation or at chosen ones; the missing-value check clears exactly the
// observations where one of the variables reads as missing.
TEST_F(ExprBlocks, RecordReadsMatchColumnReads) {
    ASSERT_EQ(var_add("s", st_str(3)), 0);
    g_committed_vars = g_ds.nvar;
    // Doubles among the others, a string (read as missing) and one variable twice.
    const int vars[] = {4, 5, 1, 8, 6, 2, 3, 5, 7};
    constexpr int NVARS = sizeof vars / sizeof vars[0];
    for (int k = 0; k < g_mem.slots; ++k) g_mem.slot[k] = k;
    // Narrow records, then wide ones, each in order and scattered.
    for (int pass = 0; pass < 4; ++pass) {
        const bool scattered = pass % 2 == 1;
        if (pass == 0) {
            ASSERT_LE(g_mem.width, 200);
        }
        if (pass == 2) {
            ASSERT_EQ(mem_make_room_width(1024), 0);
            ASSERT_GT(g_mem.width, 1000);
            for (int k = 0; k < g_mem.slots; ++k) g_mem.slot[k] = k;
        }
        if (scattered)
            for (int i = 1; i + 5 <= OBS; i += 7) dat_swap_obs(i, i + 5);
        for (int first = 1; first <= OBS; first += EXP_BLOCK) {
            const int count = OBS - first + 1 < EXP_BLOCK ? OBS - first + 1 : EXP_BLOCK;
            const DatRun run = dat_run(first, count);
            static double cells[NVARS][EXP_BLOCK], one[EXP_BLOCK];
            double* out[NVARS];
            for (int j = 0; j < NVARS; ++j) out[j] = cells[j];
            int at[EXP_BLOCK], nat = 0;
            for (int t = 0; t < count; t += 1 + t % 3) at[nat++] = t;
            for (int chosen = 0; chosen < 2; ++chosen) {
                dat_read_columns(run, vars, NVARS, out, chosen ? at : nullptr, nat);
                const int n = chosen ? nat : count;
                for (int j = 0; j < NVARS; ++j) {
                    dat_read_column(run, vars[j], one);
                    for (int m = 0; m < n; ++m) {
                        const int t = chosen ? at[m] : m;
                        EXPECT_EQ(std::memcmp(&cells[j][m], &one[t], sizeof(double)), 0)
                            << "variable " << vars[j] << " at " << first + t << " width " << g_mem.width
                            << (scattered ? " scattered" : "");
                    }
                }
            }
            unsigned char keep[EXP_BLOCK];
            for (int t = 0; t < count; ++t) keep[t] = (first + t) % 5 != 0;
            const int numeric[] = {4, 1, 5, 3, 2};
            dat_keep_nonmissing(run, numeric, 5, keep);
            for (int t = 0; t < count; ++t) {
                const int i = first + t;
                bool want = i % 5 != 0;
                for (int v : numeric) want = want && !is_missing(dat_get_num(v, i));
                EXPECT_EQ(keep[t], want ? 1 : 0) << "at " << i << " width " << g_mem.width;
            }
        }
    }
}

// Code that depends on other observations, on state kept between them, on
// strings or on the random generator runs one observation at a time.
TEST_F(ExprBlocks, OtherCodeIsNotBlockCode) {
    const char* const cases[] = {
        "sum(d)", "d[_n - 1]", "group(3)", "uniform()", "_rc", "recode(d, 1, 2)",
        "max(d, f)", "min(b, n, l)", "inlist(k, 1, 2)", "autocode(d, 4, 0, 10)",
        "_result(1)", "length(\"ab\")", "string(d) == \"1\"", 
        // deeper than the block stack
        "1+(2+(3+(4+(5+(6+(7+(8+(9+(10+(11+(12+(13+(14+(15+(16+(17+18))))))))))))))))",
    };
    for (const char* text : cases) {
        CompiledExpr obj;
        compile(text, &obj);
        EXPECT_FALSE(exp_block_ready(&obj)) << text;
    }
}

}  // namespace
