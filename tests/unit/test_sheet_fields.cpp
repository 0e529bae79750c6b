// insheet's fields wherever the input's blocks end: a number longer than a
// field's text, a quoted text with doubled quotes and a CR LF line end each
// fall across the end of a block in some file of the run.
#include <gtest/gtest.h>

#include <string>

#include "data/dataset.h"
#include "data/sheet_reader.h"
#include "data/variables.h"
#include "tests/unit/test_support.h"

namespace {

class SheetFieldsTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        make_dir();
    }
};

TEST_F(SheetFieldsTest, FieldsAcrossBlockEnds) {
    // 88 leading zeros make the number's text longer than the 80 characters
    // a field keeps; its value is still 12.5. The quoted text reads as R's
    // read.csv reads it: "q""x ""y" is q"x "y.
    const std::string line = std::string(88, '0') + "12.5,\"q\"\"x \"\"y\",word\r\n";
    const int lines = SHEET_BLOCK / static_cast<int>(line.size()) + 2;
    std::string body;
    for (int k = 0; k < lines; ++k) body += line;
    // Blanks before the first line move every byte of the line across the
    // end of the first block in turn.
    for (size_t shift = 0; shift <= line.size(); ++shift) {
        const std::string how = "shift " + std::to_string(shift);
        write_file(path("f.csv"), std::string(shift, ' ') + body);
        ASSERT_EQ(run("insheet using " + path("f.csv") + ", clear comma nonames"), 0) << how;
        ASSERT_EQ(g_ds.nobs, lines) << how;
        ASSERT_EQ(g_ds.nvar, 3) << how;
        for (int i = 1; i <= lines; ++i) {
            char text[STR_MAX + 1];
            ASSERT_EQ(dat_get_num(1, i), 12.5) << how << " obs " << i;
            ASSERT_STREQ(dat_get_str(2, i, text), "q\"x \"y") << how << " obs " << i;
            ASSERT_STREQ(dat_get_str(3, i, text), "word") << how << " obs " << i;
        }
    }
    take();
}

}  // namespace
