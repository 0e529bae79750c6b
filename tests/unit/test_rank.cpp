// Which columns a fit keeps: the decision against R's lm on the same
// columns (centred where the model's space holds the constant, as they
// stand otherwise).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "matrix/num_rank.h"

namespace {

using Columns = std::vector<std::vector<double>>;

// The fixture, in R:
//   t <- 1:40; z1 <- sin(t); z2 <- cos(1.7*t); z3 <- ((7*t) %% 11)/11
//   g <- t %% 4; gd1 <- 1*(g==0); gd2 <- 1*(g==1); gd3 <- 1*(g==2); gd4 <- 1*(g==3)
// R's kept columns, with a constant (centred columns) and without:
//   kc <- function(X) { Xc <- scale(X, scale=FALSE); as.integer(!is.na(coef(lm(y ~ Xc))[-1])) }
//   kn <- function(X) as.integer(!is.na(coef(lm(y ~ 0 + X))))
constexpr int kN = 40;
double z1(int t) { return std::sin(t); }
double z2(int t) { return std::cos(1.7 * t); }
double z3(int t) { return ((7 * t) % 11) / 11.0; }
double gd(int t, int c) { return t % 4 == c ? 1.0 : 0.0; }

template <class F>
std::vector<double> col(F f) {
    std::vector<double> v;
    for (int t = 1; t <= kN; ++t) v.push_back(f(t));
    return v;
}

// The data's answer to whether a column is of one value: every value
// equal to the first.
struct FixtureValues : NumOneValue {
    const Columns& x;
    explicit FixtureValues(const Columns& cols) : x(cols) {}
    int one_value(int c, bool* one) override {
        *one = true;
        for (double v : x[static_cast<size_t>(c)]) *one = *one && v == x[static_cast<size_t>(c)][0];
        return 0;
    }
};

// The columns' sums as a fit forms them: means in double, cross-products
// about them taken exactly (into mean and c, which cols points at).
NumRankColumns sums_of(const Columns& x, std::vector<double>* mean, std::vector<double>* c) {
    const size_t k = x.size();
    mean->assign(k, 0.0);
    c->assign(k * k, 0.0);
    for (size_t j = 0; j < k; ++j) {
        double s = 0;
        for (double v : x[j]) s += v;
        (*mean)[j] = s / kN;
    }
    for (size_t i = 0; i < k; ++i)
        for (size_t j = 0; j < k; ++j) {
            long double s = 0;
            for (int o = 0; o < kN; ++o)
                s += (x[i][o] - static_cast<long double>((*mean)[i])) *
                     (x[j][o] - static_cast<long double>((*mean)[j]));
            (*c)[i * k + j] = static_cast<double>(s);
        }
    NumRankColumns cols;
    cols.c = c->data();
    cols.ld = static_cast<int>(k);
    cols.k = static_cast<int>(k);
    cols.mean = mean->data();
    cols.n = kN;
    return cols;
}

// The decision on those sums.
NumRank decide(const Columns& x, bool has_constant, NumOneValue* values = nullptr) {
    std::vector<double> mean, c;
    NumRankColumns cols = sums_of(x, &mean, &c);
    cols.has_constant = has_constant;
    cols.source.values = values;
    NumRank r;
    EXPECT_EQ(num_rank_decide(cols, num_rank_tol(), &r), 0);
    return r;
}

// The means and cross-products about them of three columns, each summed
// in long double and rounded once, as the decision reads them (cols points
// at mean and cc).
NumRankColumns long_sums(const Columns& x, std::vector<double>* mean, std::vector<double>* cc) {
    mean->assign(3, 0.0);
    cc->assign(9, 0.0);
    for (size_t j = 0; j < 3; ++j) {
        long double s = 0;
        for (double v : x[j]) s += v;
        (*mean)[j] = static_cast<double>(s / kN);
    }
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) {
            long double s = 0;
            for (int o = 0; o < kN; ++o) s += (x[i][o] - static_cast<long double>((*mean)[i])) * (x[j][o] - (*mean)[j]);
            (*cc)[i * 3 + j] = static_cast<double>(s);
        }
    NumRankColumns cols;
    cols.c = cc->data();
    cols.ld = 3;
    cols.k = 3;
    cols.mean = mean->data();
    cols.n = kN;
    return cols;
}

std::string flags(const NumRank& r) {
    std::string s;
    for (unsigned char v : r.kept) s += v ? '1' : '0';
    return s;
}

struct Case {
    const char* what;   // and the R line of its kept columns
    Columns x;
    bool has_constant;
    const char* kept;
};

TEST(RankDecide, KeepsWhatLmKeeps) {
    auto near = [](double e) { return col([e](int t) { return z1(t) + z2(t) + e * z3(t); }); };
    auto shifted = [](double s, double e) {
        return col([s, e](int t) { return s + z1(t) + z2(t) + e * z3(t); });
    };
    const auto Z1 = col(z1), Z2 = col(z2), Z3 = col(z3);
    const auto G1 = col([](int t) { return gd(t, 0); }), G2 = col([](int t) { return gd(t, 1); }),
               G3 = col([](int t) { return gd(t, 2); }), G4 = col([](int t) { return gd(t, 3); });
    const std::vector<Case> cases = {
        // kc(cbind(z1, z2, 2*z2)): 1 1 0
        {"exact pair", {Z1, Z2, col([](int t) { return 2 * z2(t); })}, true, "110"},
        // kc(cbind(z1, rep(3e-7, 40))): 1 0
        {"a column of 3e-7 beside the constant", {Z1, col([](int) { return 3e-7; })}, true, "10"},
        // kc(cbind(z1, z2, z1 + z2 + e*z3)): 1 1 1 for e = 1e-3 .. 1e-6, 1 1 0 at 1e-9
        {"near the span at 1e-3", {Z1, Z2, near(1e-3)}, true, "111"},
        {"near the span at 1e-4", {Z1, Z2, near(1e-4)}, true, "111"},
        {"near the span at 1e-5", {Z1, Z2, near(1e-5)}, true, "111"},
        {"near the span at 1e-6", {Z1, Z2, near(1e-6)}, true, "111"},
        {"in the span but for 1e-9", {Z1, Z2, near(1e-9)}, true, "110"},
        // The same columns shifted: R on the centred columns is the unshifted
        // answer, kc(cbind(z1, z2, z1 + z2 + e*z3)).
        {"shifted by 1e6, 1e-4 from the span", {Z1, Z2, shifted(1e6, 1e-4)}, true, "111"},
        {"shifted by 1e10, 1e-3 from the span", {Z1, Z2, shifted(1e10, 1e-3)}, true, "111"},
        // kc(cbind(z1, 1e10 + z2, 2*(1e10 + z2))): 1 1 0
        {"an exact pair at 1e10",
         {Z1, col([](int t) { return 1e10 + z2(t); }), col([](int t) { return 2 * (1e10 + z2(t)); })},
         true,
         "110"},
        // kc(cbind(z1, z3, z2, 1000*z2)): 1 1 1 0
        {"proportional pair", {Z1, Z3, Z2, col([](int t) { return 1000 * z2(t); })}, true, "1110"},
        // kc(cbind(z1, gd1, gd2, gd3, gd4)): 1 1 1 1 0
        {"dummies beside the constant", {Z1, G1, G2, G3, G4}, true, "11110"},
        // kn(cbind(z1, gd1, gd2, gd3, gd4)): 1 1 1 1 1
        {"dummies spanning the constant", {Z1, G1, G2, G3, G4}, false, "11111"},
        // kn(cbind(rep(1, 40), z1, z2)): 1 1 1
        {"a column of ones", {col([](int) { return 1.0; }), Z1, Z2}, false, "111"},
        // kn(cbind(1e14 + t, z1)): 1 1
        {"1e14 + t without a constant", {col([](int t) { return 1e14 + t; }), Z1}, false, "11"},
        // kn(cbind(z1, z2, z1 + z2)): 1 1 0
        {"a sum without a constant", {Z1, Z2, col([](int t) { return z1(t) + z2(t); })}, false, "110"},
        // Unmoved by a shift of a column the dummies' combination leaves
        // out: kn(cbind(z1, z2, gd1, gd2, gd3, gd4)) keeps all six (R on
        // the shifted columns drops gd4, the column at 1e8 carrying the
        // constant within 1e-8 of its length).
        {"a column at 1e8 and dummies",
         {Z1, col([](int t) { return 1e8 + z2(t); }), G1, G2, G3, G4},
         false,
         "111111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NumRank r = decide(c.x, c.has_constant);
        EXPECT_EQ(flags(r), c.kept);
    }
}

TEST(RankDecide, TheConstantAndItsCarrier) {
    const auto Z1 = col(z1);
    // With dummies the constant is in the span, and the last dummy (set
    // aside about the means) brings it in.
    NumRank r = decide({Z1, col([](int t) { return gd(t, 0); }), col([](int t) { return gd(t, 1); }),
                        col([](int t) { return gd(t, 2) + gd(t, 3); })},
                       false);
    EXPECT_TRUE(r.spans_constant);
    EXPECT_EQ(r.carrier, 3);
    // Two columns that are not the constant: judged as they stand.
    r = decide({Z1, col(z2)}, false);
    EXPECT_FALSE(r.spans_constant);
    EXPECT_EQ(r.carrier, -1);
}

// The columns' values behind the sums, read as a fit's data pass reads them.
class FixtureData : public NumRankData {
public:
    explicit FixtureData(const Columns& x) : x_(x) {}
    int residual_moments(const int* use, const double* a, int nuse, const double* mean, double* sums) override {
        for (int u = 0; u < nuse + 2; ++u) sums[u] = 0;
        for (int o = 0; o < kN; ++o) {
            long double e = 0;
            for (int u = 0; u < nuse; ++u) e += a[u] * (x_[use[u]][o] - static_cast<long double>(mean[use[u]]));
            sums[0] += static_cast<double>(e);
            sums[1] += static_cast<double>(e * e);
            for (int u = 0; u < nuse; ++u)
                sums[2 + u] += static_cast<double>((x_[use[u]][o] - static_cast<long double>(mean[use[u]])) * e);
        }
        ++passes;
        return 0;
    }
    int passes = 0;

private:
    const Columns& x_;
};

TEST(RankDecide, TheDataSettleWhatTheSumsCannot) {
    // Sums whose rounding (1e-13 of each unit cross-product) puts 3e-14 in
    // the remainder squared of the third column: the sums alone keep an
    // exact combination (remainder 1.7e-7), the data settle it, and a
    // column 1e-6 out stays.
    // kc(cbind(z1, z2, z1 + z2)): 1 1 0; kc(cbind(z1, z2, z1 + z2 + 1e-6*z3)): 1 1 1
    struct Settle {
        double e;
        const char* sums_alone;
        const char* with_data;
    };
    for (const Settle& c : {Settle{0.0, "111", "110"}, Settle{1e-6, "111", "111"}}) {
        SCOPED_TRACE(c.e);
        const Columns x = {col(z1), col(z2), col([&](int t) { return z1(t) + z2(t) + c.e * z3(t); })};
        std::vector<double> mean, cc;
        NumRankColumns cols = long_sums(x, &mean, &cc);
        cc[8] *= 1 + 3e-14;
        FixtureData data(x);
        cols.source.rounding = 1e-13;
        NumRank r;
        ASSERT_EQ(num_rank_decide(cols, num_rank_tol(), &r), 0);
        EXPECT_EQ(flags(r), c.sums_alone);
        cols.source.data = &data;
        ASSERT_EQ(num_rank_decide(cols, num_rank_tol(), &r), 0);
        EXPECT_EQ(flags(r), c.with_data);
        EXPECT_EQ(data.passes, 1);
    }
}

// A column of real spread far from zero (8 z2 on 1e15, 6e-15 of its mean)
// is judged by its centred length once the data say it is not of one
// value; the sums' guess took it for the constant's direction. R on the
// centred columns keeps it:
//   x <- 1e15 + 8*z2; X <- cbind(z1, x, gd1, gd2, gd3, gd4)
//   kc(X) 1 1 1 1 1 0; lm(y ~ 0 + scale(X, scale=FALSE) + 1) the same
TEST(RankDecide, OneValueFromTheData) {
    const Columns x = {col(z1), col([](int t) { return 1e15 + 8 * z2(t); }), col([](int t) { return gd(t, 0); }),
                       col([](int t) { return gd(t, 1); }), col([](int t) { return gd(t, 2); }),
                       col([](int t) { return gd(t, 3); })};
    FixtureValues values(x);
    EXPECT_EQ(flags(decide(x, true, &values)), "111110");
    // Without a constant the dummies make it up, and every column stays.
    EXPECT_EQ(flags(decide(x, false, &values)), "111111");
    // A column of one value far from zero goes beside the constant, and
    // without one is its carrier.
    const Columns one = {col(z1), col([](int) { return 123456789.123456789; })};
    FixtureValues one_values(one);
    EXPECT_EQ(flags(decide(one, true, &one_values)), "10");
    const NumRank r = decide(one, false, &one_values);
    EXPECT_EQ(flags(r), "11");
    EXPECT_EQ(r.carrier, 1);
}

TEST(RankDecide, ExactSumsOfWholeColumnsNeedNoData) {
    // z1 and the four dummies of t mod 4, which make up the constant. At the
    // rounding of plain running totals over 200,000 observations (4 eps
    // sqrt(n), 4e-13) the sums cannot tell gd4's exact combination from
    // one near tol, and the data settle it; where the dummies' sums are
    // exact, their products round only in the centring (eps (1 + m/(1-m))
    // at mean 1/4) and the sums drop gd4 alone.
    // kc(cbind(z1, gd1, gd2, gd3, gd4)): 1 1 1 1 0
    const Columns x = {col(z1), col([](int t) { return gd(t, 0); }), col([](int t) { return gd(t, 1); }),
                       col([](int t) { return gd(t, 2); }), col([](int t) { return gd(t, 3); })};
    std::vector<double> mean, cc;
    const double plain = 4e-13, dummy = DBL_EPSILON * 4 / 3;
    const std::vector<double> per_column = {plain, dummy, dummy, dummy, dummy};
    struct Source {
        const char* what;
        const double* column_rounding;
        int passes;
    };
    for (const Source& c : {Source{"plain totals", nullptr, 1}, Source{"exact dummies", per_column.data(), 0}}) {
        SCOPED_TRACE(c.what);
        FixtureData data(x);
        NumRankColumns cols = sums_of(x, &mean, &cc);
        cols.source.rounding = plain;
        cols.source.data = &data;
        cols.source.column_rounding = c.column_rounding;
        NumRank r;
        ASSERT_EQ(num_rank_decide(cols, num_rank_tol(), &r), 0);
        EXPECT_EQ(flags(r), "11110");
        EXPECT_EQ(data.passes, c.passes);
    }
}

TEST(RankDecide, SetTolMovesTheTolerance) {
    // The column 1e-6 from the span goes at a tolerance of 1e-5 (set tol 1
    // 1e-7, a hundredth of it) and stays at the default.
    const double saved = g_set.tol1;
    const Columns x = {col(z1), col(z2), col([](int t) { return z1(t) + z2(t) + 1e-6 * z3(t); })};
    EXPECT_EQ(flags(decide(x, true)), "111");
    g_set.tol1 = 1e-7;
    EXPECT_EQ(flags(decide(x, true)), "110");
    g_set.tol1 = saved;
}

// Vectors judged as they stand (constraint rows): kept flags of R's QR on
// the rows scaled to unit length,
//   kept <- function(L) { U <- L / sqrt(rowSums(L^2)); U[!is.finite(U)] <- 0
//     q <- qr(t(U), tol = 1e-7); f <- integer(nrow(L))
//     f[q$pivot[seq_len(q$rank)]] <- 1L; paste(f, collapse = "") }
TEST(RankVectors, AgainstRsQrOnUnitRows) {
    const double s2 = std::sqrt(2.0);
    struct RowSet {
        std::vector<std::vector<double>> rows;
        const char* kept;
    } cases[] = {
        // kept(rbind(c(1,0,0), c(0,1,0), c(1,1,5e-8*sqrt(2)))): remainder 5e-8
        {{{1, 0, 0}, {0, 1, 0}, {1, 1, 5e-8 * s2}}, "110"},
        // kept(rbind(c(1,0,0), c(0,1,0), c(1,1,2e-7*sqrt(2)))): remainder 2e-7
        {{{1, 0, 0}, {0, 1, 0}, {1, 1, 2e-7 * s2}}, "111"},
        // kept(rbind(c(1e-3,0,0), c(0,1e3,0), c(1e3,1e-3,3e-4))): scales apart
        {{{1e-3, 0, 0}, {0, 1e3, 0}, {1e3, 1e-3, 3e-4}}, "111"},
        // kept(rbind(c(1,2,3), c(0,0,0), c(2,4,6), c(0,1,0), c(1,0,0), c(0,0,1))):
        // a zero row, a multiple, and more rows than entries
        {{{1, 2, 3}, {0, 0, 0}, {2, 4, 6}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, "100110"},
    };
    for (const RowSet& c : cases) {
        std::vector<double> a;
        for (const auto& r : c.rows) a.insert(a.end(), r.begin(), r.end());
        const int q = static_cast<int>(c.rows.size());
        std::vector<unsigned char> kept(static_cast<size_t>(q), 9);
        ASSERT_EQ(num_rank_vectors(a.data(), q, 3, 3, num_rank_tol(), kept.data()), 0);
        std::string got;
        for (unsigned char v : kept) got += v ? '1' : '0';
        EXPECT_EQ(got, c.kept);
    }
}

}  // namespace

TEST(RankDecide, StepsOnTheDataUntilTheRemainderSettles) {
    // x2 = z1 + d z2 is near z1, so the factor from sums off by p (of each
    // unit cross-product) leaves the coefficients of x3 = 2 z1 + d z2 +
    // e z3 too far off for one least-squares step on the data to reach the
    // minimum: the steps go on until the remainder settles.
    //   X <- cbind(z1, z1 + d*z2, 2*z1 + d*z2 + e*z3); Xc <- scale(X, scale=FALSE)
    //   sqrt(sum(qr.resid(qr(Xc[,1:2]), Xc[,3])^2)/sum(Xc[,3]^2)); kc(X)
    struct Steps {
        double d, e, p;
        const char* kept;
    };
    const Steps cases[] = {
        {1e-4, 8e-7, 1e-10, "111"},   // remainder 1.541e-07: 1 1 1
        {1e-5, 8e-7, 1e-11, "111"},   // remainder 1.541e-07: 1 1 1
        {1e-4, 3e-7, 1e-10, "110"},   // remainder 5.778e-08: 1 1 0
        {1e-5, 3e-7, 1e-11, "110"},   // remainder 5.778e-08: 1 1 0
    };
    for (const Steps& c : cases) {
        SCOPED_TRACE(testing::Message() << "d " << c.d << " e " << c.e);
        const Columns x = {col(z1), col([&](int t) { return z1(t) + c.d * z2(t); }),
                           col([&](int t) { return 2 * z1(t) + c.d * z2(t) + c.e * z3(t); })};
        std::vector<double> mean, cc;
        NumRankColumns cols = long_sums(x, &mean, &cc);
        // The off-diagonal sums off by p, as a rounding of p allows.
        cc[1] *= 1 + c.p;
        cc[3] *= 1 + c.p;
        cc[5] *= 1 - c.p;
        cc[7] *= 1 - c.p;
        FixtureData data(x);
        cols.source.rounding = c.p;
        cols.source.data = &data;
        NumRank r;
        ASSERT_EQ(num_rank_decide(cols, num_rank_tol(), &r), 0);
        EXPECT_EQ(flags(r), c.kept);
        EXPECT_GE(data.passes, 1);
    }
}
