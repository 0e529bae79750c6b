// summarize's chunk sums in SSE pairs, AVX2 and AVX-512 registers: the same lanes, the same bits.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include "stats/summ_sample.h"

namespace {

void expect_same_bits(const NumCompSum& a, const NumCompSum& b, const char* what, size_t n) {
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << what << ", " << n << " values";
}

void expect_same_bits(double a, double b, const char* what, size_t n) {
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << what << ", " << n << " values: " << a << " " << b;
}

}  // namespace

// Every table of the unit tests of NumCompSum and of compensated_sums.do,
// at every length of the last run (0 to 7 values) and with and without
// weights and squared deviations: the lanes, their compensations and the
// chunk's sum of weights, mean and D_c agree bit for bit on every path the
// processor has.
TEST(SummLanes, EveryPathGivesTheSameBits)
{
    const int widest = summ_lanes_path(2);
    summ_lanes_path(-1);
    if (widest == 0) GTEST_SKIP() << "no AVX2 on this processor";
    std::vector<std::vector<double>> values;
    std::vector<double> pattern, edges, tail, quarters, mixed;
    for (int i = 0; i < 4096; ++i) pattern.push_back(i % 3 == 0 ? 1e16 : i % 3 == 1 ? 0.375 : -1e16);
    for (int i = 1; i <= 4096; ++i)
        edges.push_back(i == 2048 || i == 4095 ? 1e16 : i == 2049 || i == 4096 ? -1e16 : 0.375);
    for (int i = 0; i < 4001; ++i) tail.push_back(i == 0 ? 1e100 : i == 4000 ? -1e100 : 1);
    for (int i = 0; i < 3001; ++i) quarters.push_back(1e15 + 0.25 * (i % 7));
    uint64_t r = 88172645463325252ULL;
    for (int i = 0; i < 1003; ++i) {
        r ^= r << 13, r ^= r >> 7, r ^= r << 17;
        const double mag = std::ldexp(1.0, static_cast<int>(r % 120) - 40);
        mixed.push_back((r & 1 ? -mag : mag) * (1 + static_cast<double>(r >> 40) / 16777216.0));
    }
    values = {{1e16, 1, -1e16}, {1, 1e100, 1, -1e100}, {1e100, 1, 1, 1, 1, 1, -1e100}, std::vector<double>(10, 0.1),
              {-0.0, -0.0, -0.0, -0.0, -0.0}, pattern, edges, tail, quarters, mixed};
    for (const std::vector<double>& full : values) {
        for (size_t cut = 0; cut < NUM_SUM_LANES && cut < full.size(); ++cut) {
            const std::vector<double> x(full.begin(), full.end() - static_cast<long>(cut));
            std::vector<double> w(x.size());
            for (size_t i = 0; i < w.size(); ++i) w[i] = i % 5 == 0 ? 9007199254740992.0 : 1 + static_cast<double>(i % 3);
            for (bool weighted : {false, true}) {
                for (bool with_m2 : {false, true}) {
                    const SummChunk c{x.data(), weighted ? w.data() : nullptr, nullptr, static_cast<int>(x.size())};
                    SummChunkSums pairs;
                    summ_chunk_sums(c, with_m2, 0, &pairs);
                    for (int path = 1; path <= widest; ++path) {
                        SummChunkSums wide;
                        summ_chunk_sums(c, with_m2, path, &wide);
                        expect_same_bits(pairs.w, wide.w, "weights", x.size());
                        expect_same_bits(pairs.wx, wide.wx, "w x", x.size());
                        expect_same_bits(pairs.m2, wide.m2, "squared deviations", x.size());
                        expect_same_bits(pairs.sum_w, wide.sum_w, "sum of weights", x.size());
                        expect_same_bits(pairs.mean, wide.mean, "mean", x.size());
                        expect_same_bits(pairs.dev, wide.dev, "D_c", x.size());
                    }
                }
            }
        }
    }
}
