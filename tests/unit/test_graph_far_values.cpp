// Graph families with values far from zero: y = 1e17 + 16n is a double
// exactly for every n, so its values are evenly spaced, yet a position taken
// as slope * y + intercept sums two terms near 1e19 whose rounding passes a
// plot box. Each family must place the values by their distances from the
// axis minimum.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/unit/graph_family_test.h"

namespace {

// The values are evenly spaced (within one unit) and increase, or decrease.
void expect_even(std::vector<long> v, const std::string& what) {
    ASSERT_GE(v.size(), 3u) << what;
    std::sort(v.begin(), v.end());
    const long step = v[1] - v[0];
    EXPECT_GT(step, 0) << what;
    for (size_t k = 2; k < v.size(); ++k) EXPECT_LE(std::labs(v[k] - v[k - 1] - step), 1) << what << " " << k;
}

// The vertical axis line: the longest vertical line, as {top, bottom}.
std::pair<long, long> vertical_extent(const Ops& ops) {
    std::pair<long, long> out{0, 0};
    for (const auto& l : gph_ops_only(ops, "line")) {
        const std::vector<long> n = record_numbers(l);
        if (n[1] == n[3] && std::labs(n[0] - n[2]) > out.second - out.first)
            out = {std::min(n[0], n[2]), std::max(n[0], n[2])};
    }
    return out;
}

void check_histogram(const Ops& ops) {
    // One value in each of five bins: five bars of one width, side by side.
    const Ops boxes = gph_ops_only(ops, "box");
    ASSERT_EQ(boxes.size(), 5u);
    std::vector<long> edges;
    for (size_t k = 0; k < boxes.size(); ++k) {
        const std::vector<long> n = record_numbers(boxes[k]);
        if (k == 0) edges.push_back(n[1]);
        else EXPECT_EQ(n[1], edges.back()) << boxes[k];
        edges.push_back(n[3]);
    }
    expect_even(edges, "bin edges");
}

void check_oneway(const Ops& ops) {
    std::vector<long> cols;
    for (const auto& l : gph_ops_only(ops, "line"))
        if (l.ends_with(" s1")) cols.push_back(record_numbers(l)[1]);
    ASSERT_EQ(cols.size(), 5u);
    expect_even(cols, "oneway columns");
}

void check_matrix(const Ops& ops) {
    // Tick marks along one edge of a cell share their two other ends; the
    // ticks of each axis are evenly spaced as its values are.
    std::vector<std::pair<std::pair<long, long>, std::vector<long>>> axes;
    auto add = [&](std::pair<long, long> key, long at) {
        for (auto& a : axes)
            if (a.first == key) return a.second.push_back(at);
        axes.push_back({key, {at}});
    };
    for (const auto& l : gph_ops_only(ops, "line")) {
        const std::vector<long> n = record_numbers(l);
        if (n[0] == n[2] && std::labs(n[1] - n[3]) < 1000) add({n[1], n[3]}, n[0]);
        if (n[1] == n[3] && std::labs(n[0] - n[2]) < 1000) add({-n[0], -n[2]}, n[1]);
    }
    int checked = 0;
    for (const auto& a : axes) {
        if (a.second.size() < 3) continue;
        expect_even(a.second, "matrix ticks");
        ++checked;
    }
    EXPECT_GE(checked, 4);
}

void check_box(const Ops& ops) {
    // The value beyond the upper adjacent value is the largest: its marker
    // lies inside the plot box, above the box.
    const auto [top, bottom] = vertical_extent(ops);
    const Ops points = gph_ops_only(ops, "point");
    ASSERT_EQ(points.size(), 1u);
    const long row = record_numbers(points[0])[1];
    EXPECT_GE(row, top);
    EXPECT_LT(row, bottom - (bottom - top) / 2);
}

void check_bar(const Ops& ops) {
    // Bars of 16, 32, .. 80 above the axis minimum 1e17: their heights are
    // multiples of the first, within the plot box.
    const auto [top, bottom] = vertical_extent(ops);
    std::vector<long> heights;
    for (const auto& b : gph_ops_only(ops, "box")) {
        const std::vector<long> n = record_numbers(b);
        if (n[2] != bottom) continue;   // the legend's key
        EXPECT_GE(n[0], top) << b;
        heights.push_back(n[2] - n[0]);
    }
    ASSERT_EQ(heights.size(), 5u);
    for (size_t k = 0; k < heights.size(); ++k)
        EXPECT_LE(std::labs(heights[k] - static_cast<long>(k + 1) * heights[0]), static_cast<long>(k + 1))
            << k;
}

void check_star(const Ops& ops) {
    // Each star draws a ray from its centre and the edge to the next ray, for
    // each variable in turn; ray 0 points up and ray 1 at 120 degrees, whose
    // rise is half its length. y and x are at the same share of their ranges
    // in every observation, so their rays have one length.
    size_t after = 0;
    for (size_t k = 0; k < ops.size(); ++k)
        if (ops[k].starts_with("psize ")) after = k + 1;
    Ops lines;
    for (size_t k = after; k < ops.size(); ++k)
        if (ops[k].starts_with("line ")) lines.push_back(ops[k]);
    ASSERT_EQ(lines.size(), 4u * 6u);
    for (size_t s = 0; s < 4; ++s) {
        const std::vector<long> ray0 = record_numbers(lines[6 * s]), ray1 = record_numbers(lines[6 * s + 2]);
        ASSERT_EQ(ray0[0], ray1[0]);
        EXPECT_NEAR(ray0[0] - ray0[2], 2 * (ray1[2] - ray1[0]), 2) << "star " << s;
    }
}

class GraphFarValuesTest : public GraphFamilyTest {};

TEST_F(GraphFarValuesTest, EveryFamilyPlacesValuesByTheirDistanceFromTheMinimum) {
    data({"set obs 9", "gen double y = 1e17 + 16*_n", "gen x = _n", "gen z = _n", "gen double o = y",
          "replace o = 1e17 + 640 in 9"});
    const struct {
        const char* args;
        std::function<void(const Ops&)> check;
    } cases[] = {
        {"y in 1/5, bin(5)", check_histogram},
        {"y in 1/5, oneway", check_oneway},
        {"y x in 1/5, matrix label", check_matrix},
        {"o, box", check_box},
        {"y in 1/5, bar by(x) yscale(1e17,.)", check_bar},
        {"y x z in 1/4, star", check_star},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        int rc = -1;
        const Ops ops = graph(c.args, &rc);
        ASSERT_EQ(rc, 0);
        c.check(ops);
    }
}

}  // namespace
