// Tests of the messages of mleval's own syntax.
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/test_support.h"

namespace {

class MlEvalCmdsTest : public DataTest {};

TEST_F(MlEvalCmdsTest, SyntaxErrorsAreReportedOnce) {
    struct Case {
        const char* line;
        int rc;
        const char* out;
    };
    // A storage type before the new variable's name, and a missing "=":
    // the "=" is not where it must be.
    const Case cases[] = {
        {"mleval double z = b", 198, "invalid syntax\nr(198);\n"},
        {"mleval z b", 198, "invalid syntax\nr(198);\n"},
        {"mleval z + b", 198, "invalid syntax\nr(198);\n"},
    };
    for (const Case& c : cases) {
        take();
        EXPECT_EQ(run(c.line), c.rc) << c.line;
        EXPECT_EQ(take(), c.out) << c.line;
    }
}

}  // namespace
