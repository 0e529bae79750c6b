// Tests of the by-graph grid and the split of observations into by-groups
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/parser.h"
#include "graphics/graph_grid.h"
#include "graphics/graph_groups.h"
#include "tests/unit/test_support.h"

namespace {

TEST(GraphGridTest, PositionsOfGraphsAndTheSetApartTotal) {
    const struct {
        int i, n, apart;
        GridPos want;
    } cases[] = {
        {1, 1, 0, {1, 1, 1}},
        {2, 2, 0, {1, 2, 2}},
        {3, 3, 0, {2, 1, 2}},
        // Four graphs set apart: 1-3 in cells 1-3, the fourth in cell 4.
        {3, 4, 1, {2, 1, 2}},
        {4, 4, 1, {2, 2, 2}},
        // Five set apart: 1-4 fill the top-left 2 x 2 of a 3 x 3 grid.
        {2, 5, 1, {1, 2, 3}},
        {4, 5, 1, {2, 2, 3}},
        {5, 5, 1, {3, 3, 3}},
        // Seven set apart: the last takes cell 9 with cells 7 and 8 empty.
        {7, 7, 1, {3, 3, 3}},
        {400, 400, 0, {20, 20, 20}},
    };
    for (const auto& c : cases) {
        const GridPos p = gph_grid_pos(c.i, c.n, c.apart);
        EXPECT_EQ(p.row, c.want.row) << c.i << " of " << c.n;
        EXPECT_EQ(p.column, c.want.column) << c.i << " of " << c.n;
        EXPECT_EQ(p.side, c.want.side) << c.i << " of " << c.n;
    }
}

TEST(GraphGridTest, CellsBoxesTextAndOuterSides) {
    const GraphBox box{0, 0, 9000, 30000, 900, 450, 0};
    const struct {
        int i, n, apart;
        GraphBox cell;
        int outer[4];
    } cases[] = {
        {1, 1, 0, {0, 0, 9000, 30000, 900, 450, 0}, {1, 1, 1, 1}},
        // Two graphs: the top row of a 2 x 2 grid, text at 3/4.
        {1, 2, 0, {0, 0, 4500, 15000, 675, 338, 0}, {1, 1, 1, 0}},
        {2, 2, 0, {0, 15000, 4500, 30000, 675, 338, 0}, {1, 0, 1, 1}},
        // Five set apart: text at 2/3, graph 5 alone in the bottom-right.
        {4, 5, 1, {3000, 10000, 6000, 20000, 600, 300, 0}, {0, 0, 1, 1}},
        {5, 5, 1, {6000, 20000, 9000, 30000, 600, 300, 0}, {1, 1, 1, 1}},
        // Three graphs: graph 2 has nothing below it.
        {2, 3, 0, {0, 15000, 4500, 30000, 675, 338, 0}, {1, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        GraphBox cell;
        int outer[4];
        gph_grid_cell(c.i, c.n, c.apart, &box, &cell, outer);
        EXPECT_EQ(cell.top, c.cell.top) << c.i << " of " << c.n;
        EXPECT_EQ(cell.left, c.cell.left) << c.i << " of " << c.n;
        EXPECT_EQ(cell.bottom, c.cell.bottom) << c.i << " of " << c.n;
        EXPECT_EQ(cell.right, c.cell.right) << c.i << " of " << c.n;
        EXPECT_EQ(cell.char_h, c.cell.char_h) << c.i << " of " << c.n;
        EXPECT_EQ(cell.char_w, c.cell.char_w) << c.i << " of " << c.n;
        for (int s = 0; s < 4; ++s) EXPECT_EQ(outer[s], c.outer[s]) << c.i << " of " << c.n << " side " << s;
    }
    // Neighbouring cells of a 3 x 3 grid share their dividing line.
    int a = 0, b = 0, c = 0, d = 0;
    gph_grid_span(1, 3, 0, 1000, &a, &b);
    gph_grid_span(2, 3, 0, 1000, &c, &d);
    EXPECT_EQ(b, 333);
    EXPECT_EQ(c, b);
    EXPECT_EQ(d, 667);
}

class ByGroupsTest : public DataTest {
protected:
    // Builds g from the values ('.' missing) and splits 1..n into groups.
    int split(const std::vector<std::string>& g, bool text, std::vector<int>* starts,
              std::vector<int>* ends, int max = 10) {
        fresh_data();
        EXPECT_EQ(run("set obs " + std::to_string(g.size())), 0);
        EXPECT_EQ(run(text ? "gen str3 g = \"\"" : "gen g = ."), 0);
        for (size_t i = 0; i < g.size(); ++i) {
            std::string v = text ? "\"" + g[i] + "\"" : g[i];
            EXPECT_EQ(run("replace g = " + v + " in " + std::to_string(i + 1)), 0);
        }
        g_parsed.first = 1;
        g_parsed.last = static_cast<int>(g.size());
        starts->assign(static_cast<size_t>(max), 0);
        ends->assign(static_cast<size_t>(max), 0);
        int n = gph_by_groups(1, 1, g_parsed.last, starts->data(), ends->data(), max);
        if (n > 0) {
            starts->resize(static_cast<size_t>(n));
            ends->resize(static_cast<size_t>(n));
        }
        return n;
    }
};

TEST_F(ByGroupsTest, RunsMissingTailsAndUnsortedData) {
    std::vector<int> s, e;
    EXPECT_EQ(split({"1", "1", "2", "3", "3"}, false, &s, &e), 3);
    EXPECT_EQ(s, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(e, (std::vector<int>{2, 3, 5}));
    // Missing values at the end drop out of the graph and of the range.
    EXPECT_EQ(split({"1", "2", ".", "."}, false, &s, &e), 2);
    EXPECT_EQ(e, (std::vector<int>{1, 2}));
    EXPECT_EQ(g_parsed.last, 2);
    EXPECT_EQ(split({"1", ".", "2"}, false, &s, &e), -5);
    EXPECT_EQ(split({"2", "1"}, false, &s, &e), -5);
    EXPECT_EQ(split({".", "."}, false, &s, &e), 0);
    EXPECT_EQ(split({"1", "2", "3"}, false, &s, &e, 2), -134);
    // Leading empty strings belong to no group; an empty one later is unsorted.
    EXPECT_EQ(split({"", "a", "a", "b"}, true, &s, &e), 2);
    EXPECT_EQ(s, (std::vector<int>{2, 4}));
    EXPECT_EQ(split({"a", "", "b"}, true, &s, &e), -5);
    const std::string text = take();
    EXPECT_NE(text.find("not sorted"), std::string::npos);
    EXPECT_NE(text.find("too many values"), std::string::npos);
}

}  // namespace
