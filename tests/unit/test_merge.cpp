// Tests of merge and append against files built by an independent writer:
// the duplicate-key walk against pandas' outer merge of the same data, files
// of the other byte order, and a merge that fails late leaving the data in
// memory as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/variables.h"
#include "tests/fuzz/dta_builder.h"
#include "tests/unit/test_support.h"

namespace {

using dta_build::Bytes;
using dta_build::build_file;
using dta_build::FileSpec;
using dta_build::MISSING_VALUE;

class MergeTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        make_dir();
    }

    // Writes a file of double variables (the first the key, sorted) with
    // the given columns; extra bytes may follow the file.
    std::string write_dta(const std::string& name, const std::vector<std::string>& vars,
                          const std::vector<std::vector<double>>& columns, bool big = false,
                          const Bytes& tail = {}) {
        FileSpec s;
        s.big = big;
        for (const std::string& v : vars) s.vars.push_back({'d', v, "%10.0g", "", ""});
        s.sort = {1};
        s.rows = columns;
        s.strings.assign(vars.size(), std::vector<std::string>(columns[0].size()));
        Bytes b = build_file(s);
        b.insert(b.end(), tail.begin(), tail.end());
        const std::string file = path(name);
        write_file(file, std::string(b.begin(), b.end()));
        return file;
    }

    // The observations as rows of the named variables, sorted.
    std::vector<std::vector<double>> rows(const std::vector<std::string>& vars) {
        std::vector<std::vector<double>> out;
        for (int i = 1; i <= g_ds.nobs; ++i) {
            std::vector<double> r;
            for (const std::string& v : vars) r.push_back(dat_get_num(var_find_exact(v.c_str()), i));
            out.push_back(r);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

constexpr double M = MISSING_VALUE;

TEST_F(MergeTest, KeyedWalkMatchesPandasOuterMerge) {
    // Many-to-one at key 2, one-to-many at key 4, and keys of one side only.
    const std::string master = write_dta("m.dta", {"id", "a"}, {{1, 2, 2, 4, 5, 7}, {10, 20, 21, 40, 50, 70}});
    const std::string file = write_dta("u.dta", {"id", "b"}, {{2, 3, 4, 4, 5, 6}, {200, 300, 400, 401, 500, 600}});
    ASSERT_EQ(run("use \"" + master + "\""), 0);
    ASSERT_EQ(run("merge id using \"" + file + "\""), 0);
    // python3 with pandas 1.5.3:
    //   m = pd.DataFrame({"id": [1, 2, 2, 4, 5, 7], "a": [10, 20, 21, 40, 50, 70]})
    //   u = pd.DataFrame({"id": [2, 3, 4, 4, 5, 6], "b": [200, 300, 400, 401, 500, 600]})
    //   m.merge(u, on="id", how="outer", indicator=True).sort_values(["id", "a", "b"])
    // with left_only, right_only and both written as 1, 2 and 3.
    const std::vector<std::vector<double>> pandas = {
        {1, 10, M, 1},  {2, 20, 200, 3}, {2, 21, 200, 3}, {3, M, 300, 2}, {4, 40, 400, 3},
        {4, 40, 401, 3}, {5, 50, 500, 3}, {6, M, 600, 2},  {7, 70, M, 1},
    };
    EXPECT_EQ(rows({"id", "a", "b", "_merge"}), pandas);
}

TEST_F(MergeTest, UsingFileOfTheOtherByteOrder) {
    const std::string master = write_dta("m.dta", {"id", "v"}, {{1, 2, 3}, {1, M, 3}});
    const std::string file = write_dta("u.dta", {"id", "v", "w"}, {{1, 2, 4}, {9, 8, 7}, {-1.5, 2.5, 1e300}}, true);
    ASSERT_EQ(run("use \"" + master + "\""), 0);
    ASSERT_EQ(run("merge id using \"" + file + "\", update"), 0);
    EXPECT_EQ(rows({"id", "v", "w", "_merge"}),
              (std::vector<std::vector<double>>{{1, 1, -1.5, 5}, {2, 8, 2.5, 4}, {3, 3, M, 1}, {4, 7, 1e300, 2}}));
    ASSERT_EQ(run("use \"" + master + "\", clear"), 0);
    ASSERT_EQ(run("append using \"" + file + "\""), 0);
    EXPECT_EQ(rows({"id", "v", "w"}), (std::vector<std::vector<double>>{
                                          {1, 1, M}, {1, 9, -1.5}, {2, 8, 2.5}, {2, M, M}, {3, 3, M}, {4, 7, 1e300}}));
}

TEST_F(MergeTest, LateFailureLeavesTheMasterAsItWas) {
    // The records are sound; a value-label table after them claims more
    // bytes than the file holds, so the failure comes after update replaced
    // master values and added observations and a variable.
    Bytes bad = {0xE8, 0x03, 0, 0};
    for (const char c : std::string("bad")) bad.push_back(static_cast<unsigned char>(c));
    bad.resize(bad.size() + 9, 0);
    const std::string master = write_dta("m.dta", {"id", "v"}, {{1, 2, 3}, {1, M, 3}});
    const std::string file = write_dta("u.dta", {"id", "v", "w"}, {{1, 2, 4}, {9, 8, 7}, {5, 5, 5}}, false, bad);
    ASSERT_EQ(run("use \"" + master + "\""), 0);
    take();
    EXPECT_EQ(run("merge id using \"" + file + "\", update replace"), 610);
    EXPECT_EQ(take(), "file " + file + " not Orvex format\nr(610);\n");
    EXPECT_EQ(g_ds.nvar, 2);
    EXPECT_EQ(g_ds.changed, 0);
    EXPECT_EQ(g_ds.sort_key[0], 1);
    EXPECT_EQ(rows({"id", "v"}), (std::vector<std::vector<double>>{{1, 1}, {2, M}, {3, 3}}));
    // append fails the same way and leaves the same data.
    EXPECT_EQ(run("append using \"" + file + "\""), 610);
    EXPECT_EQ(g_ds.nvar, 2);
    EXPECT_EQ(g_ds.nobs, 3);
    EXPECT_EQ(g_ds.changed, 0);
}

}  // namespace
