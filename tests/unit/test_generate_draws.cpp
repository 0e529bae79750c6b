// generate and replace with random numbers a block at a time: they must take
// the generator's numbers in the order one observation at a time takes them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/random.h"
#include "data/variables.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "tests/unit/test_support.h"

namespace {

// Several blocks and a partial one, so that block boundaries fall inside
// the data and inside the in-ranges below (which end by observation 800).
constexpr int OBS = 800 / EXP_BLOCK * EXP_BLOCK + 3 * EXP_BLOCK + 57;

class GenerateDraws : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        ASSERT_EQ(run("set obs " + std::to_string(OBS)), 0);
        ASSERT_EQ(run("generate double x = mod(_n * 37, 101) / 100"), 0);
        ASSERT_EQ(run("generate long k = -_n"), 0);
    }

    // The cells of the variable: a number's bytes, a string's text and its
    // NUL (an empty text when there is no such variable).
    static std::string cells(const char* name) {
        const int v = var_find_exact(name);
        if (v <= 0) return {};
        std::string bytes;
        for (int i = 1; i <= g_ds.nobs; ++i) {
            if (var_type_is_string(g_ds.type[v - 1])) {
                char text[STR_MAX + 1];
                bytes.append(dat_get_str(v, i, text)).push_back('\0');
                continue;
            }
            bytes.append(reinterpret_cast<const char*>(dat_cell_addr(v, i)),
                         static_cast<size_t>(var_type_size(g_ds.type[v - 1])));
        }
        return bytes;
    }

    // Whether the walk of generate goes a block at a time for the =exp and
    // if-condition of the line (the text after "generate type name =").
    static bool walks_by_blocks(const std::string& eq, const std::string& cond) {
        exp_literals_reset();
        tok_set_input(eq.c_str());
        EXPECT_EQ(exp_compile(&g_exp_eq, EXP_KIND_NUMERIC, false, false), 0) << eq;
        g_exp_if_given = !cond.empty();
        if (g_exp_if_given) {
            tok_set_input(cond.c_str());
            EXPECT_EQ(exp_compile(&g_exp_if, EXP_KIND_NUMERIC, false, false), 0) << cond;
        }
        const bool blocks = ExpWalk(1, g_ds.nobs, true, true).by_blocks();
        g_exp_if_given = 0;
        return blocks;
    }
};

// Each case runs a line that may go in blocks and the same line made to go
// one observation at a time (x[_n] is x, read through a subscript), from
// the same seed: the cells and the generator's state after must be equal.
TEST_F(GenerateDraws, BlocksDrawAsOneObservationAtATime) {
    struct Case {
        const char* eq;       // =exp
        const char* cond;     // if-condition, "" for none
        const char* range;    // in-range, "" for none
        const char* type;     // "" for replace of the variable "r"
        bool blocks;          // whether the walk goes a block at a time
    };
    const Case cases[] = {
        {"uniform()", "", "", "double", true},
        {"uniform() * 2 + x", "x > 0.5", "", "double", true},
        {"int(uniform() * 1000)", "", "in 30/700", "long", true},
        {"invnorm(uniform())", "k < -100", "", "float", true},
        {"x", "uniform() < 0.3", "", "double", true},
        {"cond(x > 0.5, uniform(), -1)", "x != 0.2", "", "byte", true},
        {"uniform() - x", "x < 0.7", "", "", true},        // replace of a double
        {"int(uniform() * 300)", "x > 0.1", "", "", true},  // replace of a byte: promotes
        // Refused: two calls, or one in each expression, interleave their
        // draws observation by observation.
        {"uniform() + uniform()", "", "", "double", false},
        {"uniform() * x", "uniform() < 0.5", "", "double", false},
        {"uniform() + x[_n - 1]", "", "", "double", false},
    };
    for (int older = 0; older < 2; ++older) {
        g_set.version = older ? 310 : 600;
        for (const Case& c : cases) {
            const std::string label = std::string(c.eq) + " if " + c.cond + " " + c.range + (older ? " (older)" : "");
            EXPECT_EQ(walks_by_blocks(c.eq, c.cond), c.blocks) << label;
            std::string got[2];
            UniformState state[2];
            int32_t state0[2];
            for (int pass = 0; pass < 2; ++pass) {
                const std::string eq = pass == 0 ? c.eq : "(" + std::string(c.eq) + ") + 0 * x[_n]";
                std::string line;
                if (c.type[0]) {
                    line = std::string("generate ") + c.type + " r = " + eq;
                } else {
                    // A byte that the integer case's values promote.
                    ASSERT_EQ(run(std::strstr(c.eq, "int(") ? "generate byte r = 7" : "generate double r = k"), 0);
                    line = "replace r = " + eq;
                }
                if (c.cond[0]) line += std::string(" if ") + c.cond;
                if (c.range[0]) line += std::string(" ") + c.range;
                ASSERT_EQ(run("set seed 2468"), 0);
                ASSERT_EQ(run("set seed0 2468"), 0);
                ASSERT_EQ(run(line), 0) << line;
                got[pass] = cells("r");
                state[pass] = exp_uniform_state_get();
                state0[pass] = exp_uniform0_state_get();
                ASSERT_EQ(run("drop r"), 0);
            }
            EXPECT_TRUE(got[0] == got[1]) << label;
            EXPECT_EQ(std::memcmp(&state[0], &state[1], sizeof state[0]), 0) << label;
            EXPECT_EQ(state0[0], state0[1]) << label;
        }
    }
}

// A string variable's condition goes a block at a time when its =exp draws
// nothing. Each line runs as it is and with the condition made to go one
// observation at a time (@ becomes "& x[_n] == x", which holds everywhere):
// the cells and the generator's state after must be equal.
TEST_F(GenerateDraws, StringConditionsDrawAsOneObservationAtATime) {
    const char* const lines[] = {
        "generate str3 r = \"ab\" if uniform() < 0.4 @",
        "generate str3 r = \"ab\" if x > 0.3 @ in 20/800",
        // The =exp draws too: the condition goes one observation at a time.
        "generate str3 r = string(int(uniform() * 10)) if uniform() < 0.5 @",
        // replace, of a str1 that the new values promote.
        "replace r = \"xyz\" if uniform() < 0.3 @",
        "replace r = string(uniform()) if uniform() < 0.3 @",
    };
    for (const char* text : lines) {
        std::string got[2];
        UniformState state[2];
        for (int pass = 0; pass < 2; ++pass) {
            std::string line = text;
            line.replace(line.find('@'), 1, pass == 0 ? "" : "& x[_n] == x");
            if (line.rfind("replace", 0) == 0) {
                ASSERT_EQ(run("generate str1 r = \"q\""), 0);
            }
            ASSERT_EQ(run("set seed 97531"), 0);
            ASSERT_EQ(run(line), 0) << line;
            got[pass] = cells("r");
            state[pass] = exp_uniform_state_get();
            ASSERT_EQ(run("drop r"), 0);
        }
        EXPECT_TRUE(got[0] == got[1]) << text;
        EXPECT_EQ(std::memcmp(&state[0], &state[1], sizeof state[0]), 0) << text;
    }
}

}  // namespace
