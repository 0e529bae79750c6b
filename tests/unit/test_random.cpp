// Tests of the uniform() and uniform0() generators and their seeds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "data/random.h"
#include "engine/settings.h"

// Expected values come from a separate implementation of the recurrences in
// Python (32-bit words via masking, x = 69069x + 1234567, xorshift 13/17/5,
// multiply-with-carry 65184 and 63663; uniform0: s = 69069s mod 2^31).

namespace {

struct VersionGuard {
    int saved = g_set.version;
    ~VersionGuard() { g_set.version = saved; }
};

std::vector<double> draw(int n)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(exp_uniform());
    return v;
}

}  // namespace

TEST(Uniform, SeedsGiveTheirSequences)
{
    struct Case {
        int32_t seed;
        double u1, u2, u3;
    };
    const Case cases[] = {
        // The start-up x: no values are skipped, the start-up sequence follows.
        {123456789, 0.13698407844640315, 0.6432206679601222, 0.5578016950748861},
        {1, 0.6681852275505662, 0.9279610682278872, 0.484481408726424},
        {-1, 0.6681852275505662, 0.9279610682278872, 0.484481408726424},
        {2147483647, 0.8035318055190146, 0.1807547709904611, 0.6927375169470906},
        // The magnitude of -2^31 is 2^31, which fits the unsigned word.
        {INT32_MIN, 0.9858585165347904, 0.30435791960917413, 0.8386094628367573},
    };
    for (const Case& c : cases) {
        exp_uniform_seed(c.seed);
        std::vector<double> v = draw(3);
        EXPECT_EQ(v[0], c.u1) << "seed " << c.seed;
        EXPECT_EQ(v[1], c.u2) << "seed " << c.seed;
        EXPECT_EQ(v[2], c.u3) << "seed " << c.seed;
    }
}

TEST(Uniform, LongRunIsReproducibleAndInRange)
{
    exp_uniform_seed(987654321);
    std::vector<double> v = draw(1000);
    EXPECT_EQ(v[0], 0.45430778432637453);
    EXPECT_EQ(v[999], 0.2932342798449099);

    exp_uniform_seed(987654321);
    EXPECT_EQ(draw(1000), v);

    exp_uniform_seed(42);
    double sum = 0;
    for (int i = 0; i < 100000; ++i) {
        double u = exp_uniform();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        // Every value is a multiple of 2^-32.
        ASSERT_EQ(std::ldexp(u, 32), std::floor(std::ldexp(u, 32)));
        sum += u;
    }
    EXPECT_NEAR(sum / 100000, 0.5, 0.005);
}

TEST(Uniform, StateSaveAndRestore)
{
    exp_uniform_seed(7);
    UniformState s = exp_uniform_state_get();
    std::vector<double> a = draw(5);
    exp_uniform_state_set(s);
    EXPECT_EQ(draw(5), a);
}

TEST(Uniform0, SequenceAndSeeds)
{
    exp_uniform0_seed(1001);
    EXPECT_EQ(exp_uniform0(), 69138069.0 / 2147483648.0);
    EXPECT_EQ(exp_uniform0_state_get(), 69138069);
    EXPECT_EQ(exp_uniform0(), 1441138257.0 / 2147483648.0);
    EXPECT_EQ(exp_uniform0(), 2111187933.0 / 2147483648.0);

    exp_uniform0_seed(5);
    for (int i = 0; i < 1000; ++i) {
        double u = exp_uniform0();
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
    EXPECT_EQ(exp_uniform0_state_get(), 1740217381);

    // seed0: 0 gives 1001, negatives their magnitude, and the value is made odd.
    const int32_t in[] = {0, 4, 5, -4, -1001, 2147483647, INT32_MIN};
    const int32_t out[] = {1001, 5, 5, 5, 1001, 2147483647, 1};
    for (size_t i = 0; i < std::size(in); ++i) {
        exp_uniform0_seed(in[i]);
        EXPECT_EQ(exp_uniform0_state_get(), out[i]) << "seed0 " << in[i];
    }
}

TEST(Uniform, SeedSettingFollowsVersion)
{
    VersionGuard guard;
    exp_uniform0_seed(1001);
    exp_uniform_seed(1);
    g_set.version = 310;
    exp_seed_setting(4);   // acts as seed0
    EXPECT_EQ(exp_uniform0_state_get(), 5);
    EXPECT_EQ(exp_uniform(), 0.6681852275505662);   // current generator untouched

    g_set.version = 320;
    exp_seed_setting(-1);
    EXPECT_EQ(exp_uniform(), 0.6681852275505662);
    EXPECT_EQ(exp_uniform0_state_get(), 5);
}
