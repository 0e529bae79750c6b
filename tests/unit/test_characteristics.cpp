// Tests of the characteristic store, the char command and the char macro
// function.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/characteristics.h"
#include "data/dataset.h"
#include "engine/interp.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "tests/unit/test_support.h"

namespace {

// Two variables x and y.
class CharTest : public DataTest {
protected:
    // The variables come from direct calls and not from a command, so the committed count is set
    // by hand to match.
    void SetUp() override {
        DataTest::SetUp();
        ASSERT_EQ(var_add("x", ST_FLOAT), 0);
        ASSERT_EQ(var_add("y", ST_FLOAT), 0);
        g_committed_vars = g_ds.nvar;
    }

    // Runs the command's handler directly, so the arguments begin after the command word.
    static int chr(const std::string& args) { return run(cmd_char, args); }

    // An absent characteristic gives an empty string. That is not ambiguous, since storing an
    // empty text deletes the characteristic.
    static std::string get(const char* owner, const char* name) {
        char buf[MACRO_BUF];
        return dat_char_get(owner, name, buf, sizeof buf);
    }

    // The result of the char macro function on a reference.
    static std::string macro(const char* ref, int* rc = nullptr) {
        // The buffer is shared between calls, but the return copies it into a string, so earlier
        // results stay intact.
        static char buf[MACRO_BUF];
        // The function takes its reference from the tokenizer, so the input has to be set before
        // the call.
        tok_set_input(ref);
        int r = mac_ext_char(buf);
        if (rc) *rc = r;
        return buf;
    }

    // The names of the owner's characteristics, newest first.
    static std::string names(const char* owner) {
        std::string s;
        char o[CHAR_NAME_SIZE], n[CHAR_NAME_SIZE];
        // The walk starts from null and passes the last object back to get the next one. A null
        // owner visits the characteristics of all owners, which is why each name is printed with
        // its owner.
        for (HeapObject* ch = dat_char_next(nullptr, owner, o, n); ch; ch = dat_char_next(ch, owner, o, n))
            s += std::string(s.empty() ? "" : " ") + o + "[" + n + "]";
        return s;
    }
};

TEST_F(CharTest, StoreSetsReplacesAndDeletes) {
    EXPECT_EQ(dat_char_set("x", "note0", "hello"), 0);
    EXPECT_EQ(dat_char_set("x", "note1", "second"), 0);
    EXPECT_EQ(dat_char_set("_dta", "note0", "data note"), 0);
    EXPECT_EQ(get("x", "note0"), "hello");
    EXPECT_EQ(get("_dta", "note0"), "data note");
    EXPECT_EQ(get("y", "note0"), "");
    EXPECT_EQ(get("x", "Note0"), "");   // names are case-sensitive
    int len = 0;
    HeapObject* ch = dat_char_find("x", "note1", &len);
    ASSERT_NE(ch, nullptr);
    // The length from the find counts the terminator, so second gives 7 here and 6 as text length
    // below.
    EXPECT_EQ(len, 7);
    EXPECT_EQ(dat_char_text_len(ch), 6);
    EXPECT_EQ(dat_char_find("x", "none", &len), nullptr);
    EXPECT_EQ(len, 0);

    // Replacing keeps one characteristic of the name, now the newest.
    EXPECT_EQ(dat_char_set("x", "note0", "again"), 0);
    EXPECT_EQ(names("x"), "x[note0] x[note1]");
    // Replacing moved x[note0] ahead of _dta[note0], which had been stored after it; the order is
    // by last store, not by first.
    EXPECT_EQ(names(nullptr), "x[note0] _dta[note0] x[note1]");
    EXPECT_EQ(get("x", "note0"), "again");
    // An empty text deletes.
    EXPECT_EQ(dat_char_set("x", "note0", ""), 0);
    // A null text deletes just as an empty one does.
    EXPECT_EQ(dat_char_set("x", "note1", nullptr), 0);
    EXPECT_EQ(names("x"), "");

    // Bounded copies always terminate.
    EXPECT_EQ(dat_char_set("y", "long", "abcdefghij"), 0);
    // Five bytes hold four characters and the terminator.
    char small[5];
    EXPECT_NE(dat_char_get_bounded("y", "long", small, sizeof small), nullptr);
    EXPECT_STREQ(small, "abcd");
    char text[5];
    char o[CHAR_NAME_SIZE], n[CHAR_NAME_SIZE];
    ASSERT_NE(dat_char_next(nullptr, "y", o, n, text, sizeof text), nullptr);
    EXPECT_STREQ(text, "abcd");
}

TEST_F(CharTest, HeapFullGives950) {
    // The text is twice the default size of the memory area, so the store has to fail.
    std::string big(2 * MEM_DEFAULT_SIZE, 'z');
    EXPECT_EQ(dat_char_set("x", "big", big.c_str()), 950);
    EXPECT_EQ(take(), "insufficient memory for characteristic x\n");
    // The failed store leaves no partial characteristic behind.
    EXPECT_EQ(get("x", "big"), "");
}

TEST_F(CharTest, DroppingAttributes) {
    ASSERT_EQ(var_label_set(1, "label of x"), 0);
    ASSERT_EQ(var_label_set(2, "label of y"), 0);
    ASSERT_EQ(dat_char_set("x", "a", "1"), 0);
    ASSERT_EQ(dat_char_set("y", "a", "2"), 0);
    ASSERT_EQ(dat_char_set("x", "b", "3"), 0);
    ASSERT_EQ(dat_char_set("_dta", "a", "4"), 0);
    // Naming a variable removes its label and both of its characteristics, and leaves those of y
    // and of the dataset.
    var_drop_attributes("x");
    char buf[81];
    EXPECT_STREQ(var_label_get(1, buf), "");
    EXPECT_STREQ(var_label_get(2, buf), "label of y");
    EXPECT_EQ(names(nullptr), "_dta[a] y[a]");
    // Null covers all owners, so the dataset's own characteristic goes as well.
    var_drop_attributes(nullptr);
    EXPECT_STREQ(var_label_get(2, buf), "");
    EXPECT_EQ(names(nullptr), "");
}

TEST_F(CharTest, DefinitionTexts) {
    struct Case {
        const char* line;
        int rc;
        const char* text;   // x[n] afterwards
    };
    // The rows depend on their order. Each failing line must leave the text of the last good one,
    // so the four unclosed quotes still expect the text from the compound-quoted row. Unquoted
    // text loses its trailing blanks, and compound quotes let plain quotes stand inside.
    const Case cases[] = {
        {"x[n] hello world  ", 0, "hello world"},
        {"x[n]    \"in quotes\"  ", 0, "in quotes"},
        {"x[n] `\"a \"quoted\" word\"'", 0, "a \"quoted\" word"},
        {"x[n] \"no close", 198, "a \"quoted\" word"},
        {"x[n] \"", 198, "a \"quoted\" word"},
        {"x[n] `\"'", 198, "a \"quoted\" word"},
        {"x[n] `\"open", 198, "a \"quoted\" word"},
        {"define x[n] via define", 0, "via define"},
        {"x[n] \"\"", 0, ""},
        {"x[n]", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chr(c.line), c.rc) << c.line;
        EXPECT_EQ(get("x", "n"), c.text) << c.line;
    }
}

TEST_F(CharTest, References) {
    struct Case {
        const char* line;
        int rc;
        const char* message;
    };
    // In a definition the name is required, so with x[] the closing bracket itself is taken as the
    // name and reported. A lone word such as frob is neither a subcommand nor a reference with
    // brackets.
    const Case cases[] = {
        {"z[n] t", 111, "z not found\n"},
        {"x[1n] t", 198, "1n invalid name\n"},
        {"x[toolongname] t", 198, "toolongname invalid name\n"},
        {"define x n t", 198, "invalid syntax\n"},
        {"define x[n t", 198, "invalid syntax\n"},
        {"define", 198, "invalid syntax\n"},
        {"x[] t", 198, "] invalid name\n"},
        {"frob", 198, "invalid syntax\n"},
        {"", 198, "invalid syntax\n"},
    };
    for (const Case& c : cases) {
        // Output left from the previous line is discarded, so the comparison sees just this line's
        // message.
        take();
        EXPECT_EQ(chr(c.line), c.rc) << c.line;
        EXPECT_EQ(take(), c.message) << c.line;
    }
    // A variable's abbreviation names its owner in full.
    ASSERT_EQ(var_add("weight", ST_FLOAT), 0);
    EXPECT_EQ(chr("wei[unit] kg"), 0);
    // The lookup uses the full name, so it would fail if the characteristic had been stored under
    // wei.
    EXPECT_EQ(get("weight", "unit"), "kg");
}

TEST_F(CharTest, Listing) {
    ASSERT_EQ(chr("x[note0] hello"), 0);
    take();
    EXPECT_EQ(chr("list x[note0]"), 0);
    // Owner right-justified in 10 columns, name and blanks 9 characters.
    EXPECT_EQ(take(), "         x[note0]    :  hello\n");
    ASSERT_EQ(chr("y[a] why"), 0);
    ASSERT_EQ(chr("_dta[ts] data"), 0);
    ASSERT_EQ(chr("x[longname] eight"), 0);
    take();
    EXPECT_EQ(chr("list"), 0);
    // The listing is sorted by owner and then by name, not newest first as the store is walked:
    // x[longname] was added last but comes before x[note0]. The underscore sorts before lowercase
    // letters, which puts _dta first.
    EXPECT_EQ(take(),
              "      _dta[ts]       :  data\n"
              "         x[longname] :  eight\n"
              "         x[note0]    :  hello\n"
              "         y[a]        :  why\n");
    EXPECT_EQ(chr("dir x"), 0);
    EXPECT_EQ(take(), "         x[longname] :  eight\n         x[note0]    :  hello\n");
    // Empty brackets are accepted when listing and mean all of the owner's characteristics, the
    // same as naming the owner alone.
    EXPECT_EQ(chr("l x[]"), 0);
    EXPECT_EQ(take(), "         x[longname] :  eight\n         x[note0]    :  hello\n");
    EXPECT_EQ(chr("list y[none]"), 0);
    // Asking for a characteristic that does not exist is no error; its line is printed with an
    // empty text.
    EXPECT_EQ(take(), "         y[none]     :  \n");
    EXPECT_EQ(chr("list y[a] extra"), 198);
}

TEST_F(CharTest, Rename) {
    ASSERT_EQ(chr("x[a] from x"), 0);
    ASSERT_EQ(chr("x[b] also x"), 0);
    ASSERT_EQ(chr("y[a] of y"), 0);
    EXPECT_EQ(chr("rename x"), 102);
    EXPECT_EQ(take(), "too few variables specified\n");
    // A third variable must exist so that the failure comes from the number of names and not from
    // an unknown one.
    ASSERT_EQ(var_add("w", ST_FLOAT), 0);
    g_committed_vars = g_ds.nvar;
    EXPECT_EQ(chr("rename x y w"), 103);
    EXPECT_EQ(take(), "too many variables specified\n");
    EXPECT_EQ(chr("ren x y"), 0);
    EXPECT_EQ(names("x"), "");
    // y now has two characteristics named a: the newest is found.
    EXPECT_EQ(names("y"), "y[a] y[b] y[a]");
    EXPECT_EQ(get("y", "a"), "of y");
    EXPECT_EQ(get("y", "b"), "also x");
    // Deleting y[a] deletes the newest; the older one is found next.
    ASSERT_EQ(chr("y[a] \"\""), 0);
    EXPECT_EQ(get("y", "a"), "from x");
    EXPECT_EQ(names("y"), "y[b] y[a]");
}

TEST_F(CharTest, FollowsVariableRename) {
    ASSERT_EQ(chr("x[a] travels"), 0);
    // Renaming the variable carries its characteristics along, and nothing remains under the old
    // name.
    ASSERT_EQ(var_rename(1, "z"), 0);
    EXPECT_EQ(get("z", "a"), "travels");
    EXPECT_EQ(get("x", "a"), "");
}

TEST_F(CharTest, MacroFunction) {
    ASSERT_EQ(chr("x[first] one"), 0);
    ASSERT_EQ(chr("x[second] two"), 0);
    ASSERT_EQ(chr("y[other] three"), 0);
    EXPECT_EQ(macro("x[first]"), "one");
    EXPECT_EQ(macro("x[nothing]"), "");
    // With empty brackets the result is the list of names, newest first and separated by blanks,
    // instead of a text.
    EXPECT_EQ(macro("x[]"), "second first");
    EXPECT_EQ(macro("_dta[]"), "");
    ASSERT_EQ(chr("x[first] \"\""), 0);
    EXPECT_EQ(macro("x[first]"), "");
    int rc = 0;
    // For the failing references only the return code is checked; the text that comes back is
    // ignored.
    macro("", &rc);
    EXPECT_EQ(rc, 198);
    macro("nosuch[a]", &rc);
    EXPECT_EQ(rc, 111);
    // Drops the output of the two failed calls.
    take();
}

TEST_F(CharTest, MacroFunctionNamesStopAtTheMacroLimit) {
    // 2100 names of 8 characters would make 18899 characters.
    char name[CHAR_NAME_SIZE];
    for (int i = 0; i < 2100; ++i) {
        // The letter and seven padded digits make exactly 8 characters, so each name costs 9 with
        // its blank.
        std::snprintf(name, sizeof name, "n%07d", i);
        ASSERT_EQ(dat_char_set("x", name, "t"), 0);
    }
    const std::string s = macro("x[]");
    // 2070 names take 2070 * 9 - 1 = 18629 characters, and the list ends on a whole name. As the
    // newest come first, the 30 names left out are the oldest, n0000000 to n0000029.
    EXPECT_EQ(s.size(), 2070u * 9 - 1);   // the names that fit, with their blanks
    EXPECT_EQ(s.substr(0, 17), "n0002099 n0002098");
}

}  // namespace
