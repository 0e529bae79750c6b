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

// Three blocks and a partial one, so that block boundaries fall inside the
// data and inside the in-ranges below.
constexpr int OBS = 3 * EXP_BLOCK + 57;

class GenerateDraws : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        ASSERT_EQ(run("set obs " + std::to_string(OBS)), 0);
        ASSERT_EQ(run("generate double x = mod(_n * 37, 101) / 100"), 0);
        ASSERT_EQ(run("generate long k = -_n"), 0);
    }

    // The cells of the variable as bytes (an empty text when there is none).
    static std::string cells(const char* name) {
        const int v = var_find_exact(name);
        if (v <= 0) return {};
        std::string bytes;
        for (int i = 1; i <= g_ds.nobs; ++i) bytes.append(reinterpret_cast<const char*>(dat_cell_addr(v, i)),
                                                          static_cast<size_t>(var_type_size(g_ds.type[v - 1])));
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
            EXPECT_EQ(got[0], got[1]) << label;
            EXPECT_EQ(std::memcmp(&state[0], &state[1], sizeof state[0]), 0) << label;
            EXPECT_EQ(state0[0], state0[1]) << label;
        }
    }
}

}  // namespace
