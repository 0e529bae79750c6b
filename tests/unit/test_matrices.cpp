// Matrix store, sweep inverse and decompositions, checked against closed forms and R.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/settings.h"
#include "matrix/mat_family.h"
#include "matrix/mat_ops.h"
#include "matrix/mat_store.h"
#include "matrix/num_decomp.h"
#include "matrix/num_sweep.h"
#include "test_support.h"

namespace {

class MatrixTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        mat_current_type = OBJ_MATRIX;
        ms_ = g_interp.matsize;
    }
    void TearDown() override {
        mem_obj_drop_type(OBJ_MATRIX);
        mem_obj_drop_type(OBJ_MATRIX_ROWS);
        mem_obj_drop_type(OBJ_MATRIX_COLS);
        DataTest::TearDown();
    }
    // A matsize-strided work array holding the rows given.
    std::vector<double> work(std::initializer_list<std::initializer_list<double>> rows) const {
        std::vector<double> w(static_cast<size_t>(ms_) * ms_, 0.0);
        int i = 0;
        for (const auto& r : rows) {
            int j = 0;
            for (double x : r) w[static_cast<size_t>(i) * ms_ + j++] = x;
            ++i;
        }
        return w;
    }
    double at(const std::vector<double>& w, int i, int j) const {
        return w[static_cast<size_t>(i) * ms_ + j];
    }
    // Runs a line of the matrix language and reads a user matrix back.
    std::vector<double> user(const char* name, int* rows = nullptr, int* cols = nullptr) {
        MatHandle h;
        mat_current_type = OBJ_MATRIX;
        mat_find(name, &h);
        std::vector<double> v(static_cast<size_t>(h.rows) * h.cols);
        mat_read_all(&h, v.data());
        if (rows) *rows = h.rows;
        if (cols) *cols = h.cols;
        return v;
    }
    MatTypeGuard type_;  // the matrix type before the test, put back after it
    int ms_ = 40;
};

// ---------------------------------------------------------------- the store

TEST_F(MatrixTest, SparseStorageOnlyWhenSmaller) {
    const double three[9] = {0, 0, 5, 0, 0, 0, 7, 0, 0};
    mat_store_strided("S", MAT_SPARSE, three, 3, 0, 2, 0, 2);
    MatHandle h;
    mat_find("S", &h);
    EXPECT_EQ(h.kind, MAT_SPARSE);   // 2 records of 12 bytes < 72 bytes
    EXPECT_EQ(h.count, 2);
    EXPECT_EQ(mat_get_elem(&h, 0, 2), 5.0);
    EXPECT_EQ(mat_get_elem(&h, 2, 0), 7.0);
    EXPECT_EQ(mat_get_elem(&h, 1, 1), 0.0);
    mat_set_elem(&h, 1, 1, 9.0);     // read-only through handles
    EXPECT_EQ(mat_get_elem(&h, 1, 1), 0.0);
    std::vector<double> w(static_cast<size_t>(ms_) * ms_, -1.0);
    ASSERT_EQ(mat_load("S", w.data()), 0);
    EXPECT_EQ(at(w, 0, 0), 0.0);
    EXPECT_EQ(at(w, 2, 0), 7.0);

    const double pair[4] = {0, 3, 4, 5};
    mat_store_strided("P", MAT_SPARSE, pair, 2, 0, 1, 0, 1);
    mat_find("P", &h);
    EXPECT_EQ(h.kind, MAT_FULL);     // 36 bytes of records are not less than 32
}

TEST_F(MatrixTest, SymmetricCellsAndReuse) {
    std::vector<double> a = work({{4, 99}, {2, 3}});   // the upper triangle is ignored
    mat_store_sym("V", a.data(), 0, 1);
    MatHandle h;
    mat_find("V", &h);
    EXPECT_EQ(h.kind, MAT_SYM);
    EXPECT_EQ(mat_get_elem(&h, 0, 1), 2.0);
    EXPECT_EQ(mat_get_elem(&h, 1, 0), 2.0);
    std::vector<double> w(static_cast<size_t>(ms_) * ms_, 0.0);
    mat_load("V", w.data());
    EXPECT_EQ(at(w, 0, 1), 2.0);
    EXPECT_EQ(at(w, 1, 0), 2.0);

    MatHandle again;
    EXPECT_EQ(mat_create(&again, "V", MAT_SYM, 2, 2), h.obj);   // same shape: reused as it is
    EXPECT_EQ(mat_get_elem(&again, 1, 1), 3.0);
    MatHandle other;
    ASSERT_NE(mat_create(&other, "V", MAT_FULL, 1, 3), nullptr);
    EXPECT_EQ(other.rows, 1);
    EXPECT_EQ(other.kind, MAT_FULL);

    mat_store_sym("one", a.data(), 0, 0);
    mat_find("one", &h);
    mat_normalize_1x1(&h);
    EXPECT_EQ(h.kind, MAT_FULL);
    double row[3];
    EXPECT_EQ(mat_read_contig("V", row), 0) << "a full 1 x 3 vector";
    mat_store_sym("V2", a.data(), 0, 1);
    EXPECT_EQ(mat_read_contig("V2", row), 1) << "symmetric storage";
    std::vector<double> scratch(2);
    EXPECT_EQ(mat_exchange_sym("V2", w.data(), ms_, 0, 2, scratch.data()), 1);
    EXPECT_EQ(mat_find("absent", &h), 0);
    EXPECT_EQ(h.obj, nullptr);
}

// ---------------------------------------------------------------- the sweep

TEST_F(MatrixTest, SweepInvertsAndDropsTooSmallPivots) {
    // [[a, b], [b, c]] with a > c: pivot 0 first; inverse [[c, -b], [-b, a]] / (ac - b^2).
    std::vector<double> a = work({{4, 2}, {2, 3}});
    ASSERT_EQ(num_sweep_inv(a.data(), 0, 1, -1), 0);
    EXPECT_DOUBLE_EQ(at(a, 0, 0), 3.0 / 8);
    EXPECT_DOUBLE_EQ(at(a, 0, 1), -2.0 / 8);
    EXPECT_DOUBLE_EQ(at(a, 1, 0), -2.0 / 8);
    EXPECT_DOUBLE_EQ(at(a, 1, 1), 4.0 / 8);

    // Two identical columns: the one swept second is dropped.
    std::vector<double> same = work({{2, 2, 1}, {2, 2, 1}, {1, 1, 3}});
    ASSERT_EQ(num_sweep_inv(same.data(), 0, 2, -1), 0);
    EXPECT_EQ(at(same, 1, 1), 0.0);
    EXPECT_EQ(at(same, 0, 1), 0.0);
    EXPECT_EQ(at(same, 2, 1), 0.0);
    // The rest is the inverse of [[2, 1], [1, 3]].
    EXPECT_DOUBLE_EQ(at(same, 0, 0), 3.0 / 5);
    EXPECT_DOUBLE_EQ(at(same, 2, 2), 2.0 / 5);

    // A zero diagonal is dropped; a negative one counts as zero.
    std::vector<double> neg = work({{5, 0}, {0, -1}});
    ASSERT_EQ(num_sweep_inv(neg.data(), 0, 1, -1), 0);
    EXPECT_DOUBLE_EQ(at(neg, 0, 0), 0.2);
    EXPECT_EQ(at(neg, 1, 1), 0.0);
}

TEST_F(MatrixTest, SweepOfDecidedColumnsKeepsAPivotAtTheSquaredTolerance) {
    // [[1, 1], [1, 1 + d]], d = 2^-43 (the second column 3e-7 of its length
    // from the first's span, kept by a decision at 1e-7): the plain sweep
    // drops a pivot at its factor; judged at 1e-14 of its own diagonal both
    // are kept, and the inverse is [[1 + d, -1], [-1, 1]] / d.
    const double d = std::ldexp(1.0, -43), big = std::ldexp(1.0, 43);
    std::vector<double> plain = work({{1, 1}, {1, 1 + d}});
    ASSERT_EQ(num_sweep_inv(plain.data(), 0, 1, -1), 0);
    EXPECT_TRUE(at(plain, 0, 0) == 0.0 || at(plain, 1, 1) == 0.0);
    std::vector<double> a = work({{1, 1}, {1, 1 + d}});
    ASSERT_EQ(num_sweep_inv_decided(a.data(), 0, 1, -1, 1e-14), 0);
    EXPECT_NEAR(at(a, 0, 0), big + 1, 1e-9 * big);
    EXPECT_NEAR(at(a, 0, 1), -big, 1e-9 * big);
    EXPECT_NEAR(at(a, 1, 1), big, 1e-9 * big);
    // A pair exact to the last bit stays dropped, as the plain sweep has it.
    std::vector<double> same = work({{1, 1}, {1, 1}});
    ASSERT_EQ(num_sweep_inv_decided(same.data(), 0, 1, -1, 1e-14), 0);
    EXPECT_TRUE(at(same, 0, 0) == 0.0 || at(same, 1, 1) == 0.0);
}

TEST_F(MatrixTest, SweepPivotOrder) {
    // The held-back column is swept last even with the largest diagonal:
    // on collinear columns it is the one dropped.
    std::vector<double> a = work({{9, 3, 3}, {3, 1, 1}, {3, 1, 2}});
    ASSERT_EQ(num_sweep_inv(a.data(), 0, 2, 0), 0);
    EXPECT_EQ(at(a, 0, 0), 0.0);
    EXPECT_NE(at(a, 1, 1), 0.0);
    // Without it, the largest diagonal goes first and column 1 is dropped.
    std::vector<double> b = work({{9, 3, 3}, {3, 1, 1}, {3, 1, 2}});
    ASSERT_EQ(num_sweep_inv(b.data(), 0, 2, -1), 0);
    EXPECT_EQ(at(b, 1, 1), 0.0);
    EXPECT_NE(at(b, 0, 0), 0.0);
    // Pivoting off: block order, the order list ignored.
    const int saved = g_set.pivot;
    g_set.pivot = 0;
    std::vector<double> c = work({{1, 1}, {1, 1}});
    const int order[] = {1, -1};
    ASSERT_EQ(num_sweep_inv_order(c.data(), 0, 1, order, -1), 0);
    g_set.pivot = saved;
    EXPECT_EQ(at(c, 0, 0), 1.0);
    EXPECT_EQ(at(c, 1, 1), 0.0);
}

TEST_F(MatrixTest, SweepJudgesPivotsFreeOfUnits) {
    // The first block of SweepInvertsAndDropsTooSmallPivots in tiny and huge
    // units: the inverse is [[3, -2], [-2, 4]] / 8 in the inverse units.
    for (double u : {1e-24, 1e-12, 1e12, 1e24}) {
        std::vector<double> a = work({{4 * u, 2 * u}, {2 * u, 3 * u}});
        ASSERT_EQ(num_sweep_inv(a.data(), 0, 1, -1), 0);
        EXPECT_NEAR(at(a, 0, 0) * u, 3.0 / 8, 1e-15) << u;
        EXPECT_NEAR(at(a, 0, 1) * u, -2.0 / 8, 1e-15) << u;
        EXPECT_NEAR(at(a, 1, 1) * u, 4.0 / 8, 1e-15) << u;
        // Two identical columns in these units: the second is still dropped.
        std::vector<double> same = work({{2 * u, 2 * u}, {2 * u, 2 * u}});
        ASSERT_EQ(num_sweep_inv(same.data(), 0, 1, -1), 0);
        EXPECT_NEAR(at(same, 0, 0) * u, 0.5, 1e-15) << u;
        EXPECT_EQ(at(same, 1, 1), 0.0) << u;
    }
    // A pivot judged against a size: 1e-25 left of a size of 50 (a constant
    // about its mean) is dropped; judged against itself it is kept.
    std::vector<double> c = work({{2, 0}, {0, 1e-25}});
    const double size[] = {2, 50};
    ASSERT_EQ(num_sweep_inv_scaled(c.data(), 0, 1, nullptr, -1, size), 0);
    EXPECT_EQ(at(c, 1, 1), 0.0);
    EXPECT_DOUBLE_EQ(at(c, 0, 0), 0.5);
    c = work({{2, 0}, {0, 1e-25}});
    ASSERT_EQ(num_sweep_inv(c.data(), 0, 1, -1), 0);
    EXPECT_DOUBLE_EQ(at(c, 1, 1), 1e25);
    // The floor of set tol is relative too: raised above the factor, it
    // drops a pivot left with less than the floor of its starting diagonal.
    const double saved = g_set.tol0;
    g_set.tol0 = 1e-3;
    std::vector<double> d = work({{1e-30, 0.99995e-30}, {0.99995e-30, 1e-30}});
    ASSERT_EQ(num_sweep_inv(d.data(), 0, 1, -1), 0);
    g_set.tol0 = saved;
    EXPECT_EQ(at(d, 1, 1), 0.0);
    EXPECT_DOUBLE_EQ(at(d, 0, 0), 1e30);
}

TEST_F(MatrixTest, SweepMatchesSolveOfR) {
    // R: A <- matrix(c(4,2,0.6, 2,3,0.4, 0.6,0.4,2.5), 3, byrow=TRUE); solve(A)
    const double r[3][3] = {{0.381496881496881546, -0.247401247401247387, -0.051975051975051964},
                            {-0.247401247401247415, 0.501039501039501012, -0.020790020790020795},
                            {-0.051975051975051964, -0.020790020790020795, 0.415800415800415768}};
    std::vector<double> a = work({{4, 2, 0.6}, {2, 3, 0.4}, {0.6, 0.4, 2.5}});
    ASSERT_EQ(num_sweep_inv(a.data(), 0, 2, -1), 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(at(a, i, j), r[i][j], 1e-15) << i << "," << j;
}

// ---------------------------------------------------------------- decompositions

TEST_F(MatrixTest, SymeigenMatchesEigenOfR) {
    // R: S <- matrix(c(4,1,-2,2, 1,2,0,1, -2,0,3,-2, 2,1,-2,-1), 4, byrow=TRUE)
    //    e <- eigen(S); e$values; e$vectors
    const double values[4] = {6.8446211072349659, 2.2685314064312445, 1.0843644637732206,
                              -2.1975169774393981};
    const double vectors[4][4] = {
        {-0.71804595945067951, -0.20171109662094328, 0.64226000676603223, 0.17670517062447774},
        {-0.22115298815518070, -0.78944991248743857, -0.54418784819468791, 0.17810046990630102},
        {0.55735137713750971, -0.57963416931678924, 0.52022185093861439, -0.28766803431969934},
        {-0.35335647489399280, -0.01028099868633181, -0.14398227457618962, -0.92428491674611324}};
    std::vector<double> a = work({{4, 1, -2, 2}, {1, 2, 0, 1}, {-2, 0, 3, -2}, {2, 1, -2, -1}});
    double d[4];
    ASSERT_EQ(num_symeigen(4, a.data(), d), 0);
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(d[j], values[j], 1e-13);
        // Our sign rule: each vector's elements sum to a non-negative value.
        double sum = 0;
        for (int i = 0; i < 4; ++i) sum += vectors[i][j];
        const double sign = sum < 0 ? -1 : 1;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(at(a, i, j), sign * vectors[i][j], 1e-13);
    }
    // Edge cases: a diagonal matrix sorts its diagonal; n = 1 is itself.
    std::vector<double> diag = work({{1, 0, 0}, {0, 5, 0}, {0, 0, 3}});
    ASSERT_EQ(num_symeigen(3, diag.data(), d), 0);
    EXPECT_EQ(d[0], 5.0);
    EXPECT_EQ(d[2], 1.0);
    EXPECT_EQ(at(diag, 1, 0), 1.0);
    std::vector<double> one = work({{-7}});
    ASSERT_EQ(num_symeigen(1, one.data(), d), 0);
    EXPECT_EQ(d[0], -7.0);
    EXPECT_EQ(at(one, 0, 0), 1.0);
}

// An infinity or a NaN anywhere in the matrix is refused at once: the QL
// iteration on such values never settles.
TEST_F(MatrixTest, SymeigenRefusesValuesThatAreNotFinite) {
    const double inf = HUGE_VAL, nan = std::nan("");
    for (const double bad : {inf, -inf, nan}) {
        std::vector<double> a = work({{2, 1, 0}, {1, bad, 1}, {0, 1, 2}});
        double d[3];
        EXPECT_EQ(num_symeigen(3, a.data(), d), 1) << bad;
    }
    EXPECT_EQ(num_pythag(inf, 1), inf);
    EXPECT_EQ(num_pythag(1, -inf), inf);
    EXPECT_TRUE(std::isnan(num_pythag(nan, 1)));
    EXPECT_TRUE(std::isnan(num_pythag(inf, nan)));
    EXPECT_DOUBLE_EQ(num_pythag(3, 4), 5);
}

TEST_F(MatrixTest, SvdMatchesSvdOfR) {
    // R: X <- matrix(c(1,2,3, 4,5,6, 7,8,10, 2,-1,0.5), 4, byrow=TRUE); s <- svd(X)
    const double d[3] = {17.42766498004915832, 2.25599275118716092, 0.66105222922155393};
    const double u[4][3] = {{-0.208995809740174288, 0.260551086827370215, 0.94237136333778049},
                            {-0.503358141562213146, 0.083691781474219878, -0.15205254157981457},
                            {-0.837367813458342436, -0.067180405695828546, -0.15653047638095630},
                            {-0.042029487482949296, -0.959476737580068573, 0.25360293398137768}};
    const double v[3][3] = {{-0.46868367360251351, -0.795170153522297807, -0.38475971858521968},
                            {-0.55037180014967990, 0.603545632991406400, -0.57690861537768978},
                            {-0.69096056016132568, 0.058626750245323489, 0.72051121327653134}};
    std::vector<double> a = {1, 2, 3, 4, 5, 6, 7, 8, 10, 2, -1, 0.5};
    std::vector<double> w(3), vv(9);
    ASSERT_EQ(num_svd(4, 3, a.data(), w.data(), vv.data()), 0);
    // The values come unsorted; match each to R's and compare the vectors up to sign.
    for (int k = 0; k < 3; ++k) {
        int j = 0;
        while (j < 3 && std::fabs(w[j] - d[k]) > 1e-12) ++j;
        ASSERT_LT(j, 3) << "singular value " << d[k];
        const double s = (a[0 * 3 + j] * u[0][k] < 0) ? -1 : 1;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i * 3 + j], s * u[i][k], 1e-13);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(vv[i * 3 + j], s * v[i][k], 1e-13);
    }
    // A zero matrix has zero singular values.
    std::vector<double> z(6, 0.0);
    ASSERT_EQ(num_svd(3, 2, z.data(), w.data(), vv.data()), 0);
    EXPECT_EQ(w[0], 0.0);
    EXPECT_EQ(w[1], 0.0);
}

TEST_F(MatrixTest, LuInverseCholeskyAndDeterminant) {
    // R: N <- matrix(c(2,-1,0, 1,3,2, 0,1,-4), 3, byrow=TRUE); solve(N); det(N)
    const double inv[3][3] = {{0.43750, 0.1250, 0.06250},
                              {-0.12500, 0.2500, 0.12500},
                              {-0.03125, 0.0625, -0.21875}};
    std::vector<double> a = work({{2, -1, 0}, {1, 3, 2}, {0, 1, -4}});
    int index[3], parity = 0;
    double scale[3];
    ASSERT_EQ(num_lu_decompose(a.data(), 3, index, &parity, scale), 0);
    for (int j = 0; j < 3; ++j) {
        double col[3] = {0, 0, 0};
        col[j] = 1;
        num_lu_solve(a.data(), 3, index, col);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(col[i], inv[i][j], 1e-15);
    }
    std::vector<double> singular = work({{1, 2}, {2, 4}});
    EXPECT_EQ(num_lu_decompose(singular.data(), 2, index, &parity, scale), 504);
    std::vector<double> zero_row = work({{0, 0}, {1, 4}});
    EXPECT_EQ(num_lu_decompose(zero_row.data(), 2, index, &parity, scale), 504);

    // R: A <- matrix(c(4,2,0.6, 2,3,0.4, 0.6,0.4,2.5), 3, byrow=TRUE); chol(A) (the upper factor)
    const double upper[3][3] = {{2, 1.0, 0.299999999999999989},
                                {0, 1.4142135623730951, 0.070710678118654766},
                                {0, 0, 1.550806241927082274}};
    std::vector<double> pd = work({{4, 2, 0.6}, {2, 3, 0.4}, {0.6, 0.4, 2.5}});
    std::vector<double> l(static_cast<size_t>(ms_) * ms_);
    ASSERT_EQ(num_cholesky(pd.data(), ms_, l.data(), ms_, 3), 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(at(l, i, j), upper[j][i], 1e-15);
    std::vector<double> indefinite = work({{1, 2}, {2, 1}});
    EXPECT_EQ(num_cholesky(indefinite.data(), ms_, l.data(), ms_, 2), 506);

    const double n[9] = {2, -1, 0, 1, 3, 2, 0, 1, -4};
    mat_store_strided("N", MAT_FULL, n, 3, 0, 2, 0, 2);
    EXPECT_DOUBLE_EQ(mat_fn_det("mN"), -32.0);   // R: det(N)
    const double swap[4] = {0, 1, 1, 0};
    mat_store_strided("W", MAT_FULL, swap, 2, 0, 1, 0, 1);
    EXPECT_DOUBLE_EQ(mat_fn_det("mW"), -1.0);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- listing

TEST_F(MatrixTest, ListLaysOutColumnsNamesAndTheSymmetricHalf) {
    ASSERT_EQ(run("matrix A = (1,2\\2,1)"), 0);
    ASSERT_EQ(run("matrix B = (1.5,-2\\1e6,0)"), 0);
    take();
    struct Case {
        const char* line;
        const char* text;
    };
    const Case cases[] = {
        {"matrix list A", "\nsymmetric A[2,2]\n    c1  c2\nr1   1\nr2   2   1\n"},
        {"matrix list A, nohalf", "\nsymmetric A[2,2]\n    c1  c2\nr1   1   2\nr2   2   1\n"},
        {"matrix list A, nonames noblank", "symmetric A[2,2]\n  1\n  2  1\n"},
        {"matrix list A, noheader noblank title(x)", "    c1  c2\nr1   1\nr2   2   1\n"},
        {"matrix list B, title(two rows)",
         "\nB[2,2]:  two rows\n         c1       c2\nr1      1.5       -2\nr2  1000000        0\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), 0) << c.line;
        EXPECT_EQ(take(), c.text) << c.line;
    }
    // Equations and prefixes widen the labels; a word without an equation
    // keeps the old one (none here).
    ASSERT_EQ(run("matrix rownames B = eq:L.x y"), 0);
    take();
    ASSERT_EQ(run("matrix list B, noblank"), 0);
    EXPECT_EQ(take(), "B[2,2]\n             c1       c2\neq:L.x      1.5       -2\n     y  1000000        0\n");
}

}  // namespace
