// Tests of the text data readers and writers: the sheet reader's name
// cleaning, header labels and failure messages of insheet,
// the character stream's line ends, outfile's line ends, postfile's write
// rule, and the clipboard paste into the editor's sheet.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/char_stream.h"
#include "data/dataset.h"
#include "data/sheet_reader.h"
#include "data/var_index.h"
#include "data/variables.h"
#include "engine/tokenizer.h"
#include "platform/clipboard.h"
#include "ui/common/editor.h"
#include "tests/unit/test_support.h"

namespace {

class TextDataTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        make_dir();
    }
};

TEST_F(TextDataTest, CleanNameRules) {
    ASSERT_EQ(var_add("taken", ST_FLOAT), 0);
    ASSERT_EQ(var_add("v1", ST_FLOAT), 0);
    struct Case {
        const char* text;
        const char* fallback;
        bool clipboard;
        const char* want;
    } cases[] = {
        {"Income 1999", "v9", false, "income19"},   // blank dropped, cut to 8
        {"123", "v9", false, "v9"},                  // digits only: empty
        {" 9Lives!", "v9", false, "lives"},          // leading digits skipped
        {"Double", "v9", false, "v9"},               // a reserved word
        {"taken", "v9", false, "v9"},                // a name in use
        {"taken", "taken", false, "v2"},             // the fallback too: v1 is taken
        {"taken", "taken", true, "var1"},            // the paste counts var1, var2, ...
        {"_x", "v9", false, "_x"},
    };
    for (const Case& c : cases) {
        char out[VAR_NAME_SIZE];
        ASSERT_EQ(sheet_clean_name(c.text, c.fallback, c.clipboard, out), 0) << c.text;
        EXPECT_STREQ(out, c.want) << c.text;
    }
}

TEST_F(TextDataTest, HeaderTextsBecomeLabels) {
    write_file(path("h.csv"), "Income 1999,123,Name,name\n1,2,3,4\n");
    ASSERT_EQ(run("insheet using " + path("h.csv")), 0);
    EXPECT_EQ(take(), "(4 vars, 1 obs)\n");
    const char* names[] = {"income19", "v2", "name", "v4"};
    const char* labels[] = {"Income 1999", "123", "Name", "name"};
    ASSERT_EQ(g_ds.nvar, 4);
    for (int v = 1; v <= 4; ++v) {
        char label[DATA_LABEL_SIZE];
        EXPECT_STREQ(var_name(v), names[v - 1]);
        EXPECT_STREQ(var_label_get(v, label), labels[v - 1]);
    }
}

TEST_F(TextDataTest, InsheetFailuresNameTheLine) {
    // A line of more than 2048 fields, on the file's third line.
    std::string wide = "a,b\n1,2\n";
    for (int k = 0; k < 2049; ++k) wide += "1,";
    write_file(path("w.csv"), wide + "\n");
    EXPECT_EQ(run("insheet using " + path("w.csv")), 103);
    EXPECT_EQ(take(), "too many variables specified\nerror in line 3 of file\nr(103);\n");
    EXPECT_EQ(g_ds.nvar, 0);

    write_file(path("names.csv"), "x,y\n1,2\n");
    EXPECT_EQ(run("insheet a using " + path("names.csv")), 102);
    EXPECT_EQ(run("insheet a b c using " + path("names.csv")), 103);
    take();
    EXPECT_EQ(run("insheet a b using " + path("names.csv")), 0);
    EXPECT_EQ(take(), "(note: variable names in file ignored)\n(2 vars, 1 obs)\n");
}

// A CR LF pair split by the end of a block is one line end; a CR alone is
// one too.
TEST_F(TextDataTest, CharStreamLineEnds) {
    std::string text(CS_BLOCK - 1, 'x');
    text += "\r\ny\rz\r\n";
    write_file(path("s.raw"), text);
    auto s = std::make_unique<CharStream>();
    ASSERT_EQ(cs_open(s.get(), path("s.raw").c_str()), 0);
    std::string got;
    for (int c = cs_getc(s.get()); c != CS_END; c = cs_getc(s.get())) {
        got.push_back(static_cast<char>(c));
        if (got.size() == CS_BLOCK) {
            // Pushing back the line end and reading it again changes nothing.
            cs_ungetc(c, s.get());
            EXPECT_EQ(cs_getc(s.get()), '\n');
        }
    }
    cs_close(s.get());
    EXPECT_EQ(got, std::string(CS_BLOCK - 1, 'x') + "\ny\nz\n");
}

// With comma a missing value alone on its line is written as ".", since an
// empty line is no field to the readers; so is outsheet's missing value of
// a single column. wide ends every observation's line.
TEST_F(TextDataTest, OutfileLoneMissingValues) {
    ASSERT_EQ(run("set obs 3"), 0);
    ASSERT_EQ(run("generate x = _n"), 0);
    ASSERT_EQ(run("replace x = . in 2"), 0);
    ASSERT_EQ(run("outfile using " + path("c") + ", comma"), 0);
    EXPECT_EQ(read_file(path("c.raw")), "1\r\n.\r\n3\r\n");
    ASSERT_EQ(run("outfile using " + path("wc") + ", comma wide"), 0);
    EXPECT_EQ(read_file(path("wc.raw")), "1\r\n.\r\n3\r\n");
    ASSERT_EQ(run("outfile using " + path("w") + ", wide"), 0);
    EXPECT_EQ(read_file(path("w.raw")), "        1  \r\n        .  \r\n        3  \r\n");
    ASSERT_EQ(run("outsheet using " + path("s")), 0);
    EXPECT_EQ(read_file(path("s.out")), "x\r\n1\r\n.\r\n3\r\n");
    // Both files read back with the missing value in its place.
    ASSERT_EQ(run("infile y using " + path("c") + ", clear"), 0);
    EXPECT_EQ(g_ds.nobs, 3);
    ASSERT_EQ(run("insheet using " + path("s.out") + ", clear"), 0);
    ASSERT_EQ(g_ds.nobs, 3);
    EXPECT_EQ(dat_get_num(1, 2), MISSING);
    EXPECT_EQ(dat_get_num(1, 3), 3);
    take();
}

// Every field written by outfile keeps its place, so infile with the same
// variables reads each value back, missing ones included: after a value
// longer than a line, a missing value begins a line of its own.
TEST_F(TextDataTest, OutfileMissingFieldsReadBack) {
    const std::string long79(79, 'a');
    struct Case {
        const char* what;
        std::vector<std::string> make;   // commands after "set obs 3"
        const char* options;
        const char* infile;              // the varlist of infile
    } cases[] = {
        {"after a long string, comma",
         {"generate str80 s = \"second\"", "replace s = \"" + long79 + "\" in 1",
          "generate y = 7 in 2", "replace y = 8 in 3"},
         "comma", "str80 s y"},
        {"after a long string, comma wide",
         {"generate str80 s = \"second\"", "replace s = \"" + long79 + "\" in 1",
          "generate y = 7 in 2", "replace y = 8 in 3"},
         "comma wide", "str80 s y"},
        {"after a number of 84 characters",
         {"generate double a = 1e80", "format a %12.2f", "generate y = 7 in 2",
          "replace y = 8 in 3"},
         "comma", "double a y"},
        {"one variable",
         {"generate y = 7 in 2", "replace y = 8 in 3"}, "comma", "y"},
    };
    for (const Case& c : cases) {
        fresh_data();
        ASSERT_EQ(run("set obs 3"), 0);
        for (const std::string& cmd : c.make) ASSERT_EQ(run(cmd), 0) << cmd;
        ASSERT_EQ(run("outfile using " + path("m") + ", replace " + c.options), 0) << c.what;
        ASSERT_EQ(run(std::string("infile ") + c.infile + " using " + path("m") + ", clear"), 0)
            << c.what;
        const int y = var_index_exact("y");
        ASSERT_EQ(g_ds.nobs, 3) << c.what << "\n" << read_file(path("m.raw"));
        EXPECT_EQ(dat_get_num(y, 1), MISSING) << c.what;
        EXPECT_EQ(dat_get_num(y, 2), 7) << c.what;
        EXPECT_EQ(dat_get_num(y, 3), 8) << c.what;
        if (var_index_exact("s") > 0) {
            char text[STR_MAX + 1];
            EXPECT_EQ(std::string(dat_get_str(var_index_exact("s"), 1, text)), long79) << c.what;
            EXPECT_STREQ(dat_get_str(var_index_exact("s"), 2, text), "second") << c.what;
        }
    }
    take();
}

// The dictionary that outfile writes reads back whatever the variable label
// holds (labels read from a file may hold quote pairs that "label variable"
// refuses): in compound quotes when they hold it, else in plain double
// quotes; a label that neither holds (an unmatched "' among double quotes)
// keeps its text with each double quote made an apostrophe.
TEST_F(TextDataTest, OutfileDictionaryLabelsReadBack) {
    struct Case {
        const char* label;
        const char* want;
    } cases[] = {
        {"plain words", "plain words"},
        {"say \"hi\" twice", "say \"hi\" twice"},
        {"`\"nested\"' pair", "`\"nested\"' pair"},
        {"a\"'b", "a''b"},
        {"`nch\"'x", "`nch''x"},
        {"ends in `", "ends in `"},
        {"opens `\" only", "opens `' only"},
        {"\"", "\""},
    };
    for (const Case& c : cases) {
        fresh_data();
        ASSERT_EQ(run("set obs 1"), 0);
        ASSERT_EQ(run("generate x = 5"), 0);
        ASSERT_EQ(var_label_set(1, c.label), 0);
        ASSERT_EQ(run("outfile using " + path("l") + ", dictionary replace"), 0);
        const int rc = run("infile using " + path("l") + ", clear");
        EXPECT_EQ(rc, 0) << c.label << "\n" << read_file(path("l.dct"));
        EXPECT_EQ(g_ds.nvar, 1) << c.label;
        if (rc != 0 || g_ds.nvar != 1) continue;
        char label[DATA_LABEL_SIZE];
        EXPECT_STREQ(var_label_get(1, label), c.want) << c.label;
        EXPECT_EQ(dat_get_num(1, 1), 5) << c.label;
    }
    take();
}

// A string in quotes keeps its blanks through a dictionary: the quotes,
// not the blanks, mark where a free word ends.
TEST_F(TextDataTest, DictionaryQuotedStringsKeepBlanks) {
    const char* texts[] = {" ", "trail ", "  both  ", "", "inner  two"};
    ASSERT_EQ(run("set obs 5"), 0);
    ASSERT_EQ(run("generate str10 s = \"\""), 0);
    ASSERT_EQ(run("generate x = _n"), 0);
    for (int i = 1; i <= 5; ++i) dat_put_str(1, i, texts[i - 1]);
    ASSERT_EQ(run("outfile using " + path("q") + ", dictionary"), 0);
    ASSERT_EQ(run("infile using " + path("q") + ", clear"), 0);
    ASSERT_EQ(g_ds.nobs, 5);
    for (int i = 1; i <= 5; ++i) {
        char text[STR_MAX + 1];
        EXPECT_STREQ(dat_get_str(1, i, text), texts[i - 1]) << i;
        EXPECT_EQ(dat_get_num(2, i), i);
    }
    take();
}

// Twelve values of %9.0g break after the seventh (seven take 77 columns).
TEST_F(TextDataTest, OutfileBreaksLongObservations) {
    ASSERT_EQ(run("set obs 1"), 0);
    std::string want1, want2;
    for (int k = 1; k <= 12; ++k) {
        ASSERT_EQ(run("generate x" + std::to_string(k) + " = " + std::to_string(k)), 0);
        std::string field = std::string(k < 10 ? 8 : 7, ' ') + std::to_string(k) + "  ";
        (k <= 7 ? want1 : want2) += field;
    }
    ASSERT_EQ(run("outfile using " + path("b")), 0);
    while (want1.back() == ' ') want1.pop_back();
    while (want2.back() == ' ') want2.pop_back();
    EXPECT_EQ(read_file(path("b.raw")), want1 + "\r\n" + want2 + "\r\n");
    ASSERT_EQ(run("outfile using " + path("d") + ", dictionary"), 0);
    const std::string d = read_file(path("d.dct"));
    // The dictionary breaks its lines where the data lines break.
    EXPECT_NE(d.find("x7\r\n_newline\r\n        float  x8"), std::string::npos) << d;
    take();
}

// Ten float variables are written every 320 observations (12800 bytes).
TEST_F(TextDataTest, PostfileWritesEveryDefaultCount) {
    std::string vars;
    for (int k = 1; k <= 10; ++k) vars += " a" + std::to_string(k);
    ASSERT_EQ(run("postfile h" + vars + " using " + path("p")), 0);
    std::string post = "post h";
    for (int k = 1; k <= 10; ++k) post += " (1)";
    for (int i = 0; i < 321; ++i) ASSERT_EQ(run(post), 0);
    const std::string file = read_file(path("p.dta"));
    int32_t nobs = 0;
    std::memcpy(&nobs, file.data() + 6, 4);
    EXPECT_EQ(nobs, 320);
    ASSERT_EQ(run("postclose h"), 0);
    std::memcpy(&nobs, read_file(path("p.dta")).data() + 6, 4);
    EXPECT_EQ(nobs, 321);
    take();
}

// The paste: fields into the editor's cells, names from the first line,
// strings refused by numeric cells.
TEST_F(TextDataTest, PasteIntoTheEditorSheet) {
    ASSERT_EQ(run("set obs 2"), 0);
    ASSERT_EQ(run("generate a = 0"), 0);
    ASSERT_EQ(run("generate str5 b = \"\""), 0);
    take();
    EditorState state;
    ed_state_open(&state, 1, {1, 2});
    plat_clip_set_text("Price,Name\r\n1.5,x\r\n2,y\r\n");
    EXPECT_EQ(dat_paste_clipboard(1, 1, nullptr), 0);
    EXPECT_EQ(take(), "(2 vars, 2 obs pasted into editor)\n");
    EXPECT_EQ(dat_get_num(1, 1), 1.5);
    char text[STR_MAX + 1];
    EXPECT_STREQ(dat_get_str(2, 2, text), "y");
    EXPECT_STREQ(var_name(1), "price");
    EXPECT_STREQ(var_name(2), "name");
    char label[DATA_LABEL_SIZE];
    EXPECT_STREQ(var_label_get(1, label), "Price");

    // A text offered to a numeric cell leaves it as it was; the rows below
    // the data become new observations.
    plat_clip_set_text("abc\tz\nxyz\tw\n");
    EXPECT_EQ(dat_paste_clipboard(1, 3, nullptr), 0);
    EXPECT_EQ(take(), "(2 vars, 2 obs pasted into editor)\n");
    EXPECT_EQ(g_ds.nobs, 4);
    EXPECT_EQ(dat_get_num(1, 3), MISSING);
    EXPECT_STREQ(dat_get_str(2, 3, text), "z");
    EXPECT_STREQ(dat_get_str(2, 4, text), "w");

    // A number's whole field counts, however long.
    plat_clip_set_text("5\tu\n" + std::string(95, '0') + "1234\tv\n");
    EXPECT_EQ(dat_paste_clipboard(1, 5, nullptr), 0);
    EXPECT_EQ(take(), "(2 vars, 2 obs pasted into editor)\n");
    ASSERT_EQ(g_ds.nobs, 6);
    EXPECT_EQ(dat_get_num(1, 6), 1234);

    plat_clip_set_text("");
    EXPECT_EQ(dat_paste_clipboard(1, 1, nullptr), 0);
    EXPECT_EQ(take(), "");
    ed_state_close();
}

}  // namespace
