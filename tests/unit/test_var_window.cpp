// The Variables window's rows: names in eight characters with the label beside them, "(e)" never shown, the variable a click types, scrolling kept in range.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "estimation/est_sample.h"
#include "tests/unit/test_support.h"
#include "ui/common/canvas.h"
#include "ui/common/var_window.h"

namespace {

class VarWindowTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        g_varv = VarView{};
        g_varv.client_width = 200;
    }
    void TearDown() override {
        g_varv = VarView{};
        DataTest::TearDown();
    }
    static std::vector<std::string> texts(const RecordCanvas& c) {
        std::vector<std::string> out;
        for (const std::string& op : c.ops)
            if (op.rfind("text ", 0) == 0) out.push_back(op);
        return out;
    }
};

TEST_F(VarWindowTest, RowsSkipTheMarkerAndClicksTypeThePaintedName) {
    ASSERT_EQ(run("set obs 1"), 0);
    for (const char* v : {"x", "e", "y", "z"}) ASSERT_EQ(run(std::string("generate ") + v + " = 1"), 0);
    ASSERT_EQ(run("label variable y \"the y variable\""), 0);
    est_set_var_name(2, "(e)");
    g_varv.client_height = 10 * 14;
    RecordCanvas c(8, 12);
    EXPECT_EQ(varv_paint(c, TextColours{}), -1);
    const std::vector<std::string> want = {"text 0 1 x       ", "text 0 15 y       ", "text 96 15 the y variable",
                                           "text 0 29 z       "};
    EXPECT_EQ(texts(c), want);
    EXPECT_EQ(varv_click_text(1), " y");
    EXPECT_EQ(varv_click_text(2), " z");
    EXPECT_EQ(varv_click_text(3), "");
    // Scrolled by two (past x and the marker) the first row shows y, and a
    // click on it types y.
    g_varv.client_height = 3 * 14;   // capacity 2
    g_varv.top_index = 2;
    RecordCanvas scrolled(8, 12);
    EXPECT_EQ(varv_paint(scrolled, TextColours{}), 2 * 4096 / 2);
    EXPECT_EQ(texts(scrolled)[0], "text 0 1 y       ");
    EXPECT_EQ(varv_click_text(0), " y");
    // After a drop the top is pulled back so the last variable stays in view.
    ASSERT_EQ(run("drop y z"), 0);
    RecordCanvas dropped(8, 12);
    varv_paint(dropped, TextColours{});
    EXPECT_EQ(g_varv.top_index, 0);
    EXPECT_EQ(texts(dropped)[0], "text 0 1 x       ");
    varv_vscroll(VARV_BOTTOM);
    EXPECT_EQ(g_varv.top_index, 0);
}

TEST_F(VarWindowTest, NoVariablesPaintNothingAndClicksTypeNothing) {
    g_varv.client_height = 100;
    RecordCanvas c(8, 12);
    varv_paint(c, TextColours{});
    EXPECT_TRUE(texts(c).empty());
    EXPECT_EQ(varv_click_text(0), "");
}

}  // namespace
