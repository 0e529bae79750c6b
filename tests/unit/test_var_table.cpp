// Tests of the variable table: names, lookup by abbreviation, adding,
// scratch variables, removal, types, display formats, labels and renaming.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "tests/unit/test_support.h"

namespace {

// Checks the variable table through its own functions and the global g_ds, without running a
// command. The tests fill the table with var_add, which puts a new variable at position g_ds.nvar,
// and then read names, types, formats, labels and values back by position, counted from 1.
// Messages collect in the captured output until take() empties it, so a test takes the text of one
// call before it checks the next message. Settings such as g_var_internal_add are global and hold
// until the test resets them.
class VarTableTest : public DataTest {};

TEST_F(VarTableTest, LookupByUniqueAbbreviation) {
    EXPECT_EQ(var_lookup("x", 1), -111);
    EXPECT_EQ(trimmed(take()), "no variables defined");
    EXPECT_EQ(var_lookup("x", 11), 1);
    EXPECT_EQ(var_lookup("x", 0), 1);
    EXPECT_EQ(take(), "");

    ASSERT_EQ(var_add("cost", ST_FLOAT), 0);
    ASSERT_EQ(var_add("costsq", ST_FLOAT), 0);
    ASSERT_EQ(var_add("width", ST_INT), 0);
    struct Case {
        const char* name;
        int mode;
        int result;
        const char* message;
    };
    // A mode ending in 1 looks for an existing variable and accepts abbreviations; one ending in 0
    // asks about a new name and matches exactly. Adding 10 turns "not found" into g_ds.nvar + 1,
    // here 4, and "already defined" into the position of that variable. An ambiguous abbreviation
    // stays an error even with 11.
    const Case cases[] = {
        {"cos", 1, -111, "cos ambiguous abbreviation"},
        {"cos", 11, -111, "cos ambiguous abbreviation"},
        {"cost", 1, 1, ""},
        {"w", 1, 3, ""},
        {"costs", 1, 2, ""},
        {"size", 1, -111, "size not found"},
        {"size", 11, 4, ""},
        {"Cost", 11, 4, ""},   // names are case-sensitive
        {"cost", 0, -110, "cost already defined"},
        {"cos", 0, 4, ""},     // no abbreviations for a new name
        {"cost", 10, 1, ""},
        {"cos", 10, 4, ""},
        {"2x", 1, -198, "2x invalid name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(var_lookup(c.name, c.mode), c.result) << c.name << " mode " << c.mode;
        EXPECT_EQ(trimmed(take()), c.message) << c.name << " mode " << c.mode;
    }
    // An exact name wins over earlier prefix matches.
    ASSERT_EQ(var_add("cos", ST_BYTE), 0);
    EXPECT_EQ(var_lookup("cos", 1), 4);
    EXPECT_EQ(var_find_exact("cos"), 4);
    EXPECT_EQ(var_find_exact("co"), 0);
    EXPECT_TRUE(tok_is_prefix("", "abc"));
    EXPECT_TRUE(tok_is_prefix("ab", "abc"));
    EXPECT_FALSE(tok_is_prefix("abcd", "abc"));
}

TEST_F(VarTableTest, NameRules) {
    // Eight bytes is the longest name: abcdefgh passes and the nine of abcdefghi fail. A digit may
    // not come first, while a space and bytes above 127 pass this check.
    const char* valid[] = {"_x9", "x", "abcdefgh", "_", "A1_b", "x y", "_\xc3\xa9"};
    const char* invalid[] = {"", "abcdefghi", "2x", "x-y", "x.y", "$x", "a(b", "a[1]", "a,b", "a'b", "a~b"};
    for (const char* n : valid) EXPECT_EQ(var_check_name(n, 0), 0) << n;
    for (const char* n : invalid) EXPECT_EQ(var_check_name(n, 0), 198) << n;
    EXPECT_EQ(take(), "");
    EXPECT_EQ(var_check_name("x-y", 1), 198);
    EXPECT_EQ(trimmed(take()), "x-y invalid name");

    // Reserved names: refused for variables, "_cons" allowed for other objects.
    EXPECT_EQ(var_add("_cons", ST_BYTE), 198);
    EXPECT_EQ(trimmed(take()), "_cons invalid varname");
    EXPECT_EQ(var_add("in", ST_BYTE), 198);
    EXPECT_EQ(trimmed(take()), "in invalid varname");
    EXPECT_EQ(var_check_reserved("_cons"), 0);
    EXPECT_EQ(var_check_reserved("_b"), 198);
    EXPECT_EQ(trimmed(take()), "_b invalid name");
    EXPECT_EQ(g_ds.nvar, 0);
    // The internal-add flag skips every check.
    g_var_internal_add = 1;
    // The dot in L.x breaks the name rules and the second add repeats a name, so both checks are
    // shown to be off while the flag is 1.
    EXPECT_EQ(var_add("L.x", ST_FLOAT), 0);
    EXPECT_EQ(var_add("L.x", ST_FLOAT), 0);
    g_var_internal_add = 0;
    EXPECT_EQ(g_ds.nvar, 2);
}

TEST_F(VarTableTest, TypesAndDefaultFormats) {
    struct Case {
        const char* word;
        StorageType type;
        const char* format;
    };
    // The default format of a string is as wide as the string but at least 9: str5 gives %9s and
    // str10 gives %10s.
    const Case cases[] = {
        {"byte", ST_BYTE, "%8.0g"},    {"int", ST_INT, "%8.0g"},      {"long", ST_LONG, "%12.0g"},
        {"float", ST_FLOAT, "%9.0g"},  {"double", ST_DOUBLE, "%10.0g"}, {"str1", st_str(1), "%9s"},
        {"str5", st_str(5), "%9s"},    {"str9", st_str(9), "%9s"},    {"str10", st_str(10), "%10s"},
        {"str15", st_str(15), "%15s"}, {"str80", st_str(80), "%80s"},
    };
    int k = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(var_parse_type(c.word), c.type) << c.word;
        std::string name = "v" + std::to_string(++k);
        ASSERT_EQ(var_add(name.c_str(), c.type), 0);
        EXPECT_STREQ(var_format(g_ds.nvar), c.format) << c.word;
        EXPECT_EQ(var_type(g_ds.nvar), c.type);
        EXPECT_STREQ(var_value_label(g_ds.nvar), "");
    }
    // Offsets follow the sizes without padding.
    EXPECT_EQ(g_ds.offset[1], 1);
    // offset[v] is the byte where variable v ends and v + 1 starts: byte and int give 1 + 2 = 3,
    // and long, float and double bring it to 3 + 4 + 4 + 8 = 19.
    EXPECT_EQ(g_ds.offset[2], 3);
    EXPECT_EQ(g_ds.offset[5], 19);
    EXPECT_EQ(var_used_width(), 1 + 2 + 4 + 4 + 8 + 1 + 5 + 9 + 10 + 15 + 80);
    const char* not_types[] = {"str0", "str81", "Str5", "byte ", "str", "str5x", "str005x", "Byte", ""};
    // The whole word has to match, so 0 (no type) also comes back for a capital letter, a trailing
    // blank or a string length outside 1 to 80.
    for (const char* w : not_types) EXPECT_EQ(var_parse_type(w), 0) << w;
}

TEST_F(VarTableTest, DisplayFormats) {
    struct Case {
        const char* text;
        int mode;
        bool valid;
    };
    // Mode 1 refuses a string format and mode 2 a numeric one; mode 10 lets ~ centre a string but
    // not a number. A width of 0 or 100 fails, and the decimals must stay below the width, so
    // %99.98g passes while %9.9f does not.
    const Case cases[] = {
        {"%9.2f", 0, true},    {"%9.2fc", 0, true},   {"%-12.0gc", 0, true}, {"%10.0e", 0, true},
        {"%21x", 0, true},     {"%-21x", 0, true},    {"%9s", 0, true},      {"%-12s", 0, true},
        {"%99.98g", 0, true},  {"%9.2ec", 0, false},  {"%9.9f", 0, false},   {"%0.0g", 0, false},
        {"%100.0g", 0, false}, {"%9g", 0, false},     {"%22x", 0, false},    {"%9.2f ", 0, false},
        {"9.2f", 0, false},    {"%~12s", 0, false},   {"%~12s", 10, true},   {"%~9.2f", 10, false},
        {"%9s", 1, false},     {"%9.2f", 2, false},   {"%9s", 2, true},      {"%d", 0, true},
        {"%d", 2, false},      {"%tm", 0, true},      {"%tg", 0, true},      {"%9.2f", 3, true},
        {"%123456789012", 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(var_parse_format(c.text, c.mode, nullptr) == 0, c.valid) << c.text << " mode " << c.mode;
    DisplayFormat f;
    // f is reused by the parses below, so the last one also shows comma going back to a blank
    // after the c set here.
    ASSERT_EQ(var_parse_format("%-12.3gc", 0, &f), 0);
    EXPECT_EQ(f.just, -1);
    EXPECT_EQ(f.width, 12);
    EXPECT_EQ(f.decimals, 3);
    EXPECT_EQ(f.cls, 'g');
    EXPECT_EQ(f.type, 'g');
    EXPECT_EQ(f.comma, 'c');
    ASSERT_EQ(var_parse_format("%~20s", 10, &f), 0);
    EXPECT_EQ(f.just, 0);
    EXPECT_EQ(f.cls, 's');
    ASSERT_EQ(var_parse_format("%8.2f", 0, &f), 0);
    EXPECT_EQ(f.cls, 'f');
    EXPECT_EQ(f.comma, ' ');

    // The plain form drops the left-justify sign and the comma flag but keeps width and decimals;
    // a format ending in x becomes %9.0g.
    const char* plain[][3] = {
        {"%-9.2fc", "%9.2f", ""}, {"%-12s", "%12s", ""}, {"%9.0g", "%9.0g", ""},
        {"%12s", "%12s", ""},     {"%9.2gc", "%9.2g", ""}, {"%-9.x", "%9.0g", ""},
        {"%-d", "%d", ""},
    };
    char out[VAR_FORMAT_SIZE];
    for (const auto& c : plain) {
        var_format_plain(out, c[0], 0);
        EXPECT_STREQ(out, c[1]) << c[0];
    }
    var_format_plain(out, "%tm", 5);
    EXPECT_STREQ(out, "%9.0g");
    var_format_plain(out, "%-dM_D_Y", 5);
    EXPECT_STREQ(out, "%d");
}

TEST_F(VarTableTest, DroppingFlaggedVariables) {
    const int n = 3;
    for (int v = 1; v <= 5; ++v) ASSERT_EQ(var_add(("v" + std::to_string(v)).c_str(), v == 3 ? st_str(4) : StorageType{ST_INT}), 0);
    ASSERT_EQ(dat_set_obs(n), 0);
    char s[8];
    for (int i = 1; i <= n; ++i) {
        for (int v = 1; v <= 5; ++v) dat_put_num(v, i, v * 100 + i);
        std::snprintf(s, sizeof s, "s%d", i);
        dat_put_str(3, i, s);
    }
    // The flag observation: drop 2 and 4.
    ASSERT_EQ(dat_set_obs(n + 1), 0);
    // The comparison writes 1 under variables 2 and 4 and 0 under the rest; var_drop_flagged reads
    // this last observation as its list of what to drop, and then removes it.
    for (int v = 1; v <= 5; ++v) dat_put_num(v, n + 1, v == 2 || v == 4);
    // A string variable carries its flag as text: "0" here keeps variable 3, and "1" further down
    // drops it.
    dat_put_str(3, n + 1, "0");
    EXPECT_EQ(var_drop_flagged(), 0);
    EXPECT_EQ(g_ds.nobs, n);
    ASSERT_EQ(g_ds.nvar, 3);
    EXPECT_STREQ(var_name(1), "v1");
    EXPECT_STREQ(var_name(2), "v3");
    EXPECT_STREQ(var_name(3), "v5");
    // The survivors are packed again: an int of 2 bytes and a str4 of 4 put the end of variable 2
    // at 6.
    EXPECT_EQ(g_ds.offset[2], 6);
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(dat_get_num(1, i), 100 + i);
        EXPECT_EQ(dat_get_str(2, i, s), "s" + std::to_string(i));
        EXPECT_EQ(dat_get_num(3, i), 500 + i);
    }
    // Dropping every variable leaves the table empty.
    ASSERT_EQ(dat_set_obs(n + 1), 0);
    dat_put_num(1, n + 1, 1);
    dat_put_str(2, n + 1, "1");
    dat_put_num(3, n + 1, 1);
    EXPECT_EQ(var_drop_flagged(), 0);
    EXPECT_EQ(g_ds.nvar, 0);
}

TEST_F(VarTableTest, VariableLimit) {
    char name[16];
    for (int v = 1; v <= 2047; ++v) {
        std::snprintf(name, sizeof name, "v%d", v);
        ASSERT_EQ(var_add(name, ST_BYTE), 0) << v;
    }
    // The last slot and the last byte are kept for commands' own variables.
    EXPECT_EQ(var_add("extra", ST_BYTE), 902);
    EXPECT_EQ(trimmed(take()), "no room to add more variables");
    EXPECT_EQ(g_ds.nvar, 2047);
    EXPECT_GT(g_mem.width, var_used_width());
    int v = var_add_scratch(ST_BYTE, 0);
    EXPECT_EQ(v, 2048);
    EXPECT_STREQ(var_name(v), "_delete");
    EXPECT_EQ(var_add_scratch(ST_BYTE, 0), -902);   // the failure is remembered
    EXPECT_EQ(var_add_scratch(ST_BYTE, 0), -902);   // and given again without a new try
    // Two failed calls gave one message, because the second only repeated the remembered code.
    EXPECT_EQ(trimmed(take()), "no room to add more variables");
    // Cutting the table to 2040 makes room, but that alone does not clear the remembered failure;
    // the retry argument of 1 gets past it.
    dat_set_nvar(2040);
    EXPECT_EQ(var_add_scratch(ST_BYTE, 0), -902);   // still remembered
    EXPECT_EQ(var_add_scratch(ST_BYTE, 1), 2041);   // retry makes a new attempt
    EXPECT_EQ(var_add_scratch(0, 0), 0);
    EXPECT_EQ(var_add_scratch(ST_BYTE, 0), 2042);
    take();
}

TEST_F(VarTableTest, LabelsAndRenaming) {
    ASSERT_EQ(var_add("x", ST_INT), 0);
    ASSERT_EQ(var_add("y", ST_INT), 0);
    ASSERT_EQ(dat_set_obs(2), 0);
    dat_put_num(1, 1, 5);
    char buf[81];
    EXPECT_STREQ(var_label_get(1, buf), "");
    ASSERT_EQ(var_label_set(1, "Length of x"), 0);
    EXPECT_STREQ(var_label_get(1, buf), "Length of x");
    int word = 0;
    ASSERT_NE(mem_obj_find("x", OBJ_VAR_LABEL, &word), nullptr);
    // The stored length counts the terminator: 11 characters and a zero byte make 12.
    EXPECT_EQ(word, 12);
    char small[7];
    EXPECT_STREQ(var_label_get_bounded(1, small, sizeof small), "Length");
    // A label longer than commands set is still cut to the buffer.
    std::string lng(120, 'a');
    ASSERT_EQ(var_label_set(2, lng.c_str()), 0);
    EXPECT_EQ(std::strlen(var_label_get(2, buf)), 80u);
    ASSERT_EQ(var_label_set(2, ""), 0);
    EXPECT_EQ(mem_obj_find("y", OBJ_VAR_LABEL), nullptr);

    // Renaming to a taken name fails and changes nothing.
    EXPECT_EQ(var_rename(1, "y"), 110);
    EXPECT_EQ(trimmed(take()), "y already defined");
    EXPECT_STREQ(var_name(1), "x");
    EXPECT_EQ(g_ds.nvar, 2);
    // A proper rename carries the label and characteristics along.
    ASSERT_NE(mem_obj_create("x", OBJ_CHAR, 0, "note", 5), nullptr);
    // The steps above may have set changed, so it is cleared to show what the rename alone does.
    g_ds.changed = 0;
    EXPECT_EQ(var_rename(1, "z"), 0);
    EXPECT_STREQ(var_name(1), "z");
    EXPECT_EQ(g_ds.nvar, 2);
    EXPECT_EQ(g_ds.changed, 1);
    EXPECT_STREQ(var_label_get(1, buf), "Length of x");
    // Labels and characteristics are stored under the variable's name, so the rename has to move
    // them to z and leave none under x.
    EXPECT_NE(mem_obj_find("z", OBJ_CHAR), nullptr);
    EXPECT_EQ(mem_obj_find("x", OBJ_CHAR), nullptr);
    EXPECT_EQ(dat_get_num(1, 1), 5);
    // Renames between names beginning with "_" leave the data unchanged.
    g_ds.changed = 0;
    EXPECT_EQ(var_rename(1, "_z"), 0);
    EXPECT_EQ(g_ds.changed, 1);   // "z" does not begin with "_"
    g_ds.changed = 0;
    EXPECT_EQ(var_rename(1, "_w"), 0);
    EXPECT_EQ(g_ds.changed, 0);
    // A new variable does not inherit a leftover label of its name.
    ASSERT_NE(mem_obj_create("q", OBJ_VAR_LABEL, 4, "old", 4), nullptr);
    ASSERT_EQ(var_add("q", ST_BYTE), 0);
    // var_add has to discard what is stored under the name, or the new q would show the label
    // "old".
    EXPECT_STREQ(var_label_get(g_ds.nvar, buf), "");
    take();
}

}  // namespace
