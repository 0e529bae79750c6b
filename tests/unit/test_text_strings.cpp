// String values that outfile writes and infile reads back: texts holding a
// quote mark of either kind come back whole through every form; texts no
// line of a text file can carry (a line end, the byte 26) and, in quotes,
// texts holding both marks are refused, the file erased, rather than read
// back as more or fewer observations.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/interp_state.h"
#include "tests/unit/test_support.h"

namespace {

class OutfileStrings : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        make_dir();
    }

    // A str30 s, a byte n = 1 .. k and a byte w labelled by "says" (whose
    // text for 1 holds a double quote, for 2 an apostrophe).
    static void make(const std::vector<std::string>& texts) {
        fresh_data();
        ASSERT_EQ(run("set obs " + std::to_string(texts.size())), 0);
        ASSERT_EQ(lab_add_next("says", "say \"hi\""), 1);
        ASSERT_EQ(lab_add_next("says", "it's"), 2);
        ASSERT_EQ(var_add("s", st_str(30)), 0);
        ASSERT_EQ(var_add("n", ST_BYTE), 0);
        ASSERT_EQ(var_add("w", ST_BYTE), 0);
        char f[VAR_FORMAT_SIZE];
        var_set_format(1, var_default_format(f, st_str(30)));
        var_set_format(2, "%8.0g");
        var_set_format(3, "%8.0g");
        var_set_value_label(3, "says");
        for (size_t k = 0; k < texts.size(); ++k) {
            const int i = static_cast<int>(k) + 1;
            dat_put_str(1, i, texts[k].c_str());
            dat_put_num(2, i, i);
            dat_put_num(3, i, 1 + i % 2);
        }
        g_committed_vars = g_ds.nvar;
    }

    void expect_back(const std::vector<std::string>& texts, const std::string& how) {
        ASSERT_EQ(g_ds.nobs, static_cast<int>(texts.size())) << how;
        ASSERT_EQ(g_ds.nvar, 3) << how;
        for (size_t k = 0; k < texts.size(); ++k) {
            const int i = static_cast<int>(k) + 1;
            char got[STR_MAX + 1];
            EXPECT_EQ(dat_get_str(1, i, got), texts[k]) << how << " s[" << i << "]";
            EXPECT_EQ(dat_get_num(2, i), i) << how << " n[" << i << "]";
            EXPECT_EQ(dat_get_num(3, i), 1 + i % 2) << how << " w[" << i << "]";
        }
    }
};

// A form of outfile and the infile that reads it back.
struct Way {
    const char* write;
    const char* read;
};
const Way QUOTED_WAYS[] = {
    {"", "infile str30 s byte n byte w:says using %s.raw, clear"},
    {"comma", "infile str30 s byte n byte w:says using %s.raw, clear"},
    {"wide", "infile str30 s byte n byte w:says using %s.raw, clear"},
    {"wide comma", "infile str30 s byte n byte w:says using %s.raw, clear"},
    {"dictionary", "infile using %s.dct, clear"},
};

std::string with_path(const char* pattern, const std::string& file) {
    char line[400];
    std::snprintf(line, sizeof line, pattern, file.c_str());
    return line;
}

TEST_F(OutfileStrings, QuotesOfEitherKindComeBackWhole) {
    const std::vector<std::string> texts = {
        "He said \"ok\", then LeSabre", "it's", "\"", "'", "a \"b\"", "plain, text",
    };
    for (const Way& way : QUOTED_WAYS) {
        make(texts);
        const std::string how = std::string("outfile, ") + way.write;
        ASSERT_EQ(run("outfile using " + path("o") + ", replace " + way.write), 0) << how;
        ASSERT_EQ(run(with_path(way.read, path("o"))), 0) << how;
        expect_back(texts, how);
        if (testing::Test::HasFailure()) FAIL() << read_file(path("o.raw")) << read_file(path("o.dct"));
    }
    take();
}

TEST_F(OutfileStrings, TextsALineCannotCarryAreRefused) {
    const struct {
        std::vector<std::string> texts;
        const char* form;
        const char* message;
    } cases[] = {
        {{"a", "b\nc", "d", "e"}, "", "s[2] holds a line end or byte 26, which a text file cannot carry"},
        {{"a", "b", "d\re", "e"}, "comma", "s[3] holds a line end or byte 26, which a text file cannot carry"},
        {{"a", "b", "d", "f\x1ag"}, "wide", "s[4] holds a line end or byte 26, which a text file cannot carry"},
        {{"a\n", "b"}, "noquote", "s[1] holds a line end or byte 26, which a text file cannot carry"},
        {{"a", "\x1a"}, "dictionary", "s[2] holds a line end or byte 26, which a text file cannot carry"},
        {{"a", "it's \"q\""}, "", "s[2] holds both a double quote and an apostrophe, which no quotes enclose"},
        {{"it's \"q\""}, "dictionary",
         "s[1] holds both a double quote and an apostrophe, which no quotes enclose"},
    };
    for (const auto& c : cases) {
        make(c.texts);
        take();
        const std::string how = std::string("outfile, ") + c.form;
        EXPECT_EQ(run("outfile using " + path("o") + ", replace " + c.form), 459) << how;
        EXPECT_NE(take().find(c.message), std::string::npos) << how;
        EXPECT_EQ(read_file(path("o.raw")), "<missing>") << how;
        EXPECT_EQ(read_file(path("o.dct")), "<missing>") << how;
        EXPECT_EQ(g_ds.nobs, static_cast<int>(c.texts.size())) << how;
    }
    // Without quotes, a text holding both marks and no blank reads back.
    const std::vector<std::string> bare = {"it's\"q\"", "x"};
    make(bare);
    ASSERT_EQ(run("outfile using " + path("o") + ", replace noquote nolabel"), 0);
    ASSERT_EQ(run("infile str30 s byte n byte w using " + path("o") + ", clear"), 0);
    expect_back(bare, "noquote");
    take();
}

}  // namespace
