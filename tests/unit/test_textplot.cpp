// Tests of the character-mode plot: the printed grid, its margins and axis,
// point marks, encoding, grid lines and option errors
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/unit/test_support.h"

namespace {

// A plot as its layout rules print it, built here independently of the
// code: grid rows R down to 0 (each cut after its last mark) behind an
// eleven-character margin, the axis line, and the x labels and title.
struct Expected {
    int W = 75, R = 20;
    std::vector<std::string> grid;   // row 0 is the bottom
    std::string ymax = "       3", ymin = "       1";   // "%8.0g", or "" when rescaled
    std::string ytitle = "y";
    std::string xmin = "       1", xmax = "       3", xtitle = "x";

    Expected() { grid.assign(21, std::string(76, ' ')); }
    void mark(int row, int col, char c) { grid[row][col] = c; }

    std::string text() const {
        std::string out = "\n";
        const int len = static_cast<int>(ytitle.size());
        const int offset = len < R - 1 ? (R - 1 - len) / 2 : 0;
        for (int r = R; r >= 0; --r) {
            std::string margin;
            if (r == R || r == 0) {
                const std::string& label = r == R ? ymax : ymin;
                margin = label.empty() ? std::string(9, ' ') : label + " ";
                margin += "+ ";
            } else {
                const int t = (R - 1 - r) - offset;
                margin = t >= 0 && t < len ? std::string(4, ' ') + ytitle[t] + std::string(4, ' ')
                                           : std::string(9, ' ');
                margin += "| ";
            }
            std::string row = grid[r];
            row.erase(row.find_last_not_of(' ') + 1);
            out += margin + row + "\n";
        }
        out += std::string(10, ' ') + "+" + std::string(W - 11, '-') + "+\n";
        const std::string pad((W - 26 - xtitle.size()) / 2, ' ');
        out += std::string(9, ' ') + xmin + pad + xtitle + pad + xmax + "\n\n";
        return out;
    }
};

class TextPlotTest : public DataTest {
protected:
    // The Results text of the plot command and its return code.
    std::string plot(const std::string& args, int* rc = nullptr) {
        take();
        const int code = run("plot " + args);
        if (rc) *rc = code;
        return take();
    }
    void data(const std::string& commands) {
        size_t start = 0;
        while (start < commands.size()) {
            size_t end = commands.find(';', start);
            if (end == std::string::npos) end = commands.size();
            ASSERT_EQ(run(commands.substr(start, end - start)), 0) << commands.substr(start, end - start);
            start = end + 1;
        }
    }
};

TEST_F(TextPlotTest, DefaultsPutTheExtremesInColumnsZeroAndSixtyFour) {
    data("set obs 3;gen y = _n;gen x = _n");
    Expected e;
    e.mark(0, 0, '*');    // y = 1
    e.mark(9, 32, '*');   // y = 2 maps to 9.5
    e.mark(19, 64, '*');  // the largest values sit one row below the maximum's label
    int rc = -1;
    EXPECT_EQ(plot("y x", &rc), e.text());
    EXPECT_EQ(rc, 0);
}

TEST_F(TextPlotTest, ConstantXIsSpreadAndTheYTitleUsesTheLabel) {
    data("set obs 2;gen y = _n;gen x = 5;label var y \"abc\"");
    Expected e;
    e.ymin = "       1";
    e.ymax = "       2";
    e.ytitle = "abc";
    e.xmin = "       4";
    e.xmax = "       6";
    e.mark(0, 32, '*');
    e.mark(19, 32, '*');
    EXPECT_EQ(plot("y x"), e.text());
}

TEST_F(TextPlotTest, LettersPerVariableAndAStarWhereTheyMeet) {
    // a and b share the cell of x = 1; a alone twice in the cell of x = 3
    // keeps its letter; b alone at x = 2.
    data("set obs 4;gen x = 1 in 1;replace x = 2 in 2;replace x = 3 in 3/4;"
         "gen a = 1 in 1;replace a = 3 in 3/4;gen b = 1 in 1;replace b = 2 in 2");
    Expected e;
    e.ytitle = "";   // no title with several y variables
    e.mark(0, 0, '*');
    e.mark(9, 32, 'B');
    e.mark(19, 64, 'A');
    EXPECT_EQ(plot("a b x"), e.text());
}

TEST_F(TextPlotTest, EncodeCountsThePointsOfACell) {
    const struct {
        int n;
        char shown;
    } cases[] = {{1, '*'}, {2, '2'}, {9, '9'}, {10, '0'}, {11, 'A'}, {35, 'Y'}, {36, 'Z'}, {40, 'Z'}};
    for (const auto& c : cases) {
        fresh_data();
        // n points at (1, 1) and one at (2, 2) to span the ranges.
        data("set obs " + std::to_string(c.n + 1) + ";gen y = 1;replace y = 2 in 1;gen x = y");
        Expected e;
        e.ymax = e.xmax = "       2";
        e.mark(0, 0, c.shown);
        e.mark(19, 64, '*');
        EXPECT_EQ(plot("y x, encode"), e.text()) << c.n << " points";
    }
}

TEST_F(TextPlotTest, GridLinesFillBlanksAndNeverCoverPoints) {
    data("set obs 3;gen y = _n;gen x = _n");
    Expected e;
    // hlines(10): rows 9 and 19 over columns 0 to W - 12; vlines(32): columns
    // 32 and 64 over every row, a "-" becoming "+".
    for (int r : {9, 19})
        for (int c = 0; c <= 63; ++c) e.mark(r, c, '-');
    for (int c : {32, 64})
        for (int r = 0; r <= 20; ++r) e.mark(r, c, e.grid[r][c] == '-' ? '+' : '|');
    e.mark(0, 0, '*');
    e.mark(9, 32, '*');
    e.mark(19, 64, '*');
    EXPECT_EQ(plot("y x, hl(10) vl(32)"), e.text());
}

TEST_F(TextPlotTest, RescaleLeavesTheYLabelsBlankAndSizesFollowTheOptions) {
    data("set obs 3;gen y = _n;gen z = 10 * _n;gen x = _n");
    Expected e;
    e.W = 40;
    e.R = 10;
    e.grid.assign(11, std::string(41, ' '));
    e.ymin = e.ymax = "";
    e.ytitle = "";
    // Each y on its own range: both sit in the same cells, so they meet.
    e.mark(0, 0, '*');
    e.mark(4, 14, '*');   // 4.5 and 14.5 truncated
    e.mark(9, 29, '*');
    EXPECT_EQ(plot("y z x, rescale c(40) l(13)"), e.text());
}

TEST_F(TextPlotTest, BadRequestsAreRefused) {
    data("set obs 3;gen y = _n;gen x = _n;gen t = _n;char _dta[_TStvar] t;sort t");
    const struct {
        const char* args;
        int rc;
        const char* message;
    } cases[] = {
        {"y x, columns(29)", 198, "columns must be between 30 and 133"},
        {"y x, lines(84)", 198, "lines must be between 13 and 83"},
        {"y x, vlines(76)", 198, "vlines must be between 0 and 75"},
        {"y x, hlines(21)", 198, "hlines must be between 0 and 20"},
        {"y", 102, "too few variables specified"},
        {"y y y y x", 103, "too many variables specified"},
        {"L.y x", 101, "time-series operators not allowed"},
        {"y x, bogus", 198, "bogus invalid"},
    };
    for (const auto& c : cases) {
        int rc = 0;
        const std::string out = plot(c.args, &rc);
        EXPECT_EQ(rc, c.rc) << c.args;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.args << "\n" << out;
    }
}

}  // namespace

TEST_F(TextPlotTest, ValuesFarFromZeroLandByTheirDistanceFromTheMinimum) {
    // 1e17 + 16n is exact: the five points sit at 0, 1/4, .. 1 of the grid,
    // rows 0, 4.75, 9.5, 14.25, 19 and columns 0, 16, .. 64.
    data("set obs 5;gen double y = 1e17 + 16*_n;gen double x = y");
    int rc = -1;
    const std::string out = plot("y x", &rc);
    ASSERT_EQ(rc, 0);
    std::vector<std::pair<int, int>> marks;   // (row, column) of each '*'
    std::vector<std::string> lines;
    for (size_t start = 1; start < out.size();) {
        const size_t end = out.find('\n', start);
        lines.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_GE(lines.size(), 21u);
    for (int r = 0; r <= 20; ++r) {
        const std::string& line = lines[20 - r];
        for (size_t c = 11; c < line.size(); ++c)
            if (line[c] == '*') marks.push_back({r, static_cast<int>(c) - 11});
    }
    std::sort(marks.begin(), marks.end());
    EXPECT_EQ(marks, (std::vector<std::pair<int, int>>{{0, 0}, {4, 16}, {9, 32}, {14, 48}, {19, 64}})) << out;
}
