// Tests of the value-label store, the label command, encode and decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/value_labels.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "tests/unit/test_support.h"

namespace {

// Each test has a directory of its own for the files it writes.
class LabelTest : public DataTest {
protected:
    // The base fixture is set up first, and only then is the test's directory made.
    void SetUp() override {
        DataTest::SetUp();
        make_dir();
    }
    // The area size outlives the dataset, so a test that called enlarge() puts the default back
    // here, after the base has torn down its part. A test that never enlarged skips the call.
    void TearDown() override {
        DataTest::TearDown();
        if (enlarged_) {
            EXPECT_EQ(mem_set_size(MEM_DEFAULT_SIZE), 0);
        }
    }
    // Room for sets near the entry limit (the default area holds one).
    void enlarge() {
        // The dataset is cleared before the area is resized to 16 MiB (16 << 20 = 16777216 bytes),
        // so a test must build its data after this call. The flag is set only once the resize has
        // succeeded. A failed ASSERT leaves this helper, not the calling test.
        dat_clear(1);
        ASSERT_EQ(mem_set_size(int64_t{16} << 20), 0);
        enlarged_ = true;
    }
    bool enlarged_ = false;

    // Runs a handler as the dispatcher does, with no scratch variable failure
    // remembered from an earlier command.
    static int run(CmdHandler handler, const std::string& args) {
        var_add_scratch(0, 0);
        // The qualified name reaches the base's run; a plain run() would find this function again
        // and recurse without end.
        return DataTest::run(handler, args);
    }
    // Goes through this class's run(), so the scratch reset applies to label commands as well.
    static int label(const std::string& args) { return run(cmd_label, args); }

    // The set's entries as "value=text" separated by blanks.
    static std::string entries(const char* name) {
        // A missing set gives "(none)" while a set without entries gives an empty string, so a
        // test can tell the two apart.
        HeapObject* set = lab_find_set(name);
        if (!set) return "(none)";
        std::string s;
        for (int i = 0; i < lab_count(set); ++i) {
            int32_t v = 0;
            const char* t = nullptr;
            EXPECT_TRUE(lab_entry(set, i, &v, &t));
            if (!s.empty()) s += ' ';
            s += std::to_string(v) + "=" + t;
        }
        return s;
    }

    // A set built directly in the store, texts as given.
    static void make_set(const char* name, const std::vector<std::pair<int32_t, std::string>>& pairs) {
        // Starts with no entries and no text room. An insertion may hand back a different object,
        // so set is replaced by each result and the old pointer is not used again.
        HeapObject* set = lab_create(name, 0, 0);
        ASSERT_NE(set, nullptr);
        for (const auto& [v, t] : pairs) {
            // A negative result encodes the place for the new value, and -at - 1 decodes it. For
            // 5, 2, 9 the results are -1, -1 and -3, so the insertions go to indexes 0, 0 and 2. A
            // value given twice is found at a non-negative index and stops the helper at the
            // ASSERT.
            int at = lab_find_value(set, v, nullptr, 0);
            ASSERT_LT(at, 0);
            set = lab_insert_at(set, -at - 1, v, t.c_str());
            ASSERT_NE(set, nullptr);
        }
    }

    // A string variable s (str12) with the texts.
    static void make_strings(const std::vector<std::string>& texts) {
        // The texts are written to variable 1, so the dataset must have no variables when this is
        // called. Observations count from 1, hence the + 1 on the vector index below.
        ASSERT_EQ(var_add("s", st_str(12)), 0);
        ASSERT_EQ(dat_set_obs(static_cast<int>(texts.size())), 0);
        for (size_t i = 0; i < texts.size(); ++i) dat_put_str(1, static_cast<int>(i) + 1, texts[i].c_str());
        // Tests here that add variables directly set this count themselves before they run a
        // command.
        g_committed_vars = g_ds.nvar;
    }

    static std::string cell(int v, int i) {
        // The text is read into a local buffer, and the std::string return value copies it before
        // the buffer goes out of scope.
        char buf[STR_MAX + 1];
        return dat_get_str(v, i, buf);
    }

};

// ---------------------------------------------------------------- the store

TEST_F(LabelTest, InsertKeepsValuesAscendingAndFindReportsInsertionPoints) {
    // The values are given out of order on purpose: the ascending result comes from the insertion
    // points, not from the order of the calls.
    make_set("s", {{5, "five"}, {2, "two"}, {9, "nine"}});
    EXPECT_EQ(entries("s"), "2=two 5=five 9=nine");
    HeapObject* set = lab_find_set("s");
    char buf[81];
    EXPECT_EQ(lab_find_value(set, 5, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "five");
    // Absent values: -(insertion point) - 1.
    EXPECT_EQ(lab_find_value(set, 1, nullptr, 0), -1);
    // 3 belongs between 2 and 5, at index 1, so the result is -1 - 1 = -2. For 10 the place is
    // index 3, past the last entry, which gives -4.
    EXPECT_EQ(lab_find_value(set, 3, nullptr, 0), -2);
    EXPECT_EQ(lab_find_value(set, 7, nullptr, 0), -3);
    EXPECT_EQ(lab_find_value(set, 10, nullptr, 0), -4);
    // A null set behaves like one without entries: the insertion point is 0.
    EXPECT_EQ(lab_find_value(nullptr, 1, nullptr, 0), -1);
    // The copy is bounded by the buffer.
    EXPECT_EQ(lab_find_value(set, 5, buf, 3), 1);
    // A size of 3 leaves room for two characters and the NUL.
    EXPECT_STREQ(buf, "fi");
    // The payload is the documented layout: 3 entries, 15 text bytes.
    EXPECT_EQ(lab_payload_len(set), 8 * 3 + 14 + 8);
    EXPECT_TRUE(lab_payload_valid(mem_obj_payload(set), lab_payload_len(set)));
}

TEST_F(LabelTest, RemoveRebuildsTextsAndOffsets) {
    make_set("s", {{1, "one"}, {2, "two"}, {3, "three"}});
    // The second argument is an index, not a value: index 0 holds value 1. The result replaces the
    // old pointer, as with an insertion.
    HeapObject* set = lab_remove_at(lab_find_set("s"), 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(entries("s"), "2=two 3=three");
    // "two" and "three" need 4 + 6 = 10 bytes with their NULs, so the text of the removed entry no
    // longer takes room.
    EXPECT_EQ(lab_payload_len(set), 8 * 2 + 10 + 8);
    // Index 5 is past the two entries left. The call returns null and the reason is read from
    // lab_last_error().
    EXPECT_EQ(lab_remove_at(set, 5), nullptr);
    EXPECT_EQ(lab_last_error(), 9270);
    // Only one set of the name is left in the heap.
    int sets = 0;
    char name[9];
    // lab_next() starts from null and fills in the name of each set it returns. A rebuild that
    // left the replaced object behind would be counted here as a second "s".
    for (HeapObject* o = lab_next(nullptr, name); o; o = lab_next(o, name)) sets += std::strcmp(name, "s") == 0;
    EXPECT_EQ(sets, 1);
}

TEST_F(LabelTest, RemoveKeepsATextAnotherEntryShares) {
    // A file may let two entries share text bytes ("male" inside "female").
    const char texts[] = "female";
    // The words are the entry count, the text length (7 with the NUL), the offsets 0 and 2, then
    // the values 1 and 2. Offset 2 points into "female", where "male" begins.
    int32_t head[6] = {2, static_cast<int32_t>(sizeof texts), 0, 2, 1, 2};
    std::vector<unsigned char> p(sizeof head + sizeof texts);
    std::memcpy(p.data(), head, sizeof head);
    std::memcpy(p.data() + sizeof head, texts, sizeof texts);
    ASSERT_EQ(lab_create_from_payload("sex", p.data(), static_cast<int>(p.size()), false), 0);
    EXPECT_EQ(entries("sex"), "1=female 2=male");
    // Dropping the bytes of "female" along with its entry would also destroy the text of value 2,
    // so the removal has to give "male" bytes of its own or keep the shared ones.
    ASSERT_NE(lab_remove_at(lab_find_set("sex"), 0), nullptr);
    EXPECT_EQ(entries("sex"), "2=male");
}

TEST_F(LabelTest, TextLookupsAndIntegerValues) {
    make_set("s", {{3, "dup"}, {1, "dup"}, {2, "x"}});
    HeapObject* set = lab_find_set("s");
    int32_t v = 0;
    // Here 0 means found and 1 means not found; the value itself comes back through the pointer.
    EXPECT_EQ(lab_find_text(set, "dup", &v), 0);
    EXPECT_EQ(v, 1);   // the first in value order
    EXPECT_EQ(lab_find_text(set, "none", &v), 1);
    EXPECT_EQ(lab_text_to_value(set, "x"), 2);
    // An absent text and a null set both give MISSING, so a caller cannot tell them apart by the
    // result.
    EXPECT_EQ(lab_text_to_value(set, "none"), MISSING);
    EXPECT_EQ(lab_text_to_value(nullptr, "x"), MISSING);
    char buf[81];
    EXPECT_TRUE(lab_value_text(set, buf, 2.0, sizeof buf));
    EXPECT_STREQ(buf, "x");
    // These are a fraction, an absent integer, the missing value and numbers outside the 32-bit
    // range. 4294967298 is 2^32 + 2: cut to 32 bits it would become 2 and wrongly match "x", so
    // the range has to be checked before the conversion.
    for (double x : {1.5, 4.0, MISSING, 1e300, -1e300, 4294967298.0}) {
        EXPECT_FALSE(lab_value_text(set, buf, x, sizeof buf)) << x;
        // A failed lookup empties the buffer, so the "x" from the earlier success must not remain.
        EXPECT_STREQ(buf, "");
    }
    EXPECT_EQ(lab_max_text_len(set), 3);
    EXPECT_EQ(lab_max_text_len(nullptr), 0);
}

TEST_F(LabelTest, AddNextValues) {
    struct Case {
        std::vector<std::pair<int32_t, std::string>> before;
        int32_t expected;
    };
    // The next value is one above the largest but not below 1: after -2 and after 0 it is 1, after
    // 7 it is 8.
    const Case cases[] = {
        {{}, 1},
        {{{-5, "a"}, {-2, "b"}}, 1},
        {{{0, "a"}}, 1},
        {{{3, "a"}, {7, "b"}}, 8},
    };
    for (const Case& c : cases) {
        // Each case starts without sets. When before is empty no set "n" exists at all, so
        // lab_add_next() has to create it.
        mem_obj_drop_type(OBJ_VALUE_LABEL);
        if (!c.before.empty()) make_set("n", c.before);
        EXPECT_EQ(lab_add_next("n", "new"), c.expected);
        EXPECT_EQ(lab_text_to_value(lab_find_set("n"), "new"), c.expected);
    }
    // An empty name is refused. 0 can stand for failure because the values handed out start at 1.
    EXPECT_EQ(lab_add_next("", "x"), 0);
    // No value above the largest one: the set stays as it was.
    mem_obj_drop_type(OBJ_VALUE_LABEL);
    make_set("n", {{INT32_MAX, "top"}});
    EXPECT_EQ(lab_add_next("n", "more"), 0);
    // The store only records the error; lab_report_error() prints the message and returns the
    // code.
    EXPECT_EQ(lab_report_error(), 134);
    EXPECT_EQ(take(), "too many values\n");
    EXPECT_EQ(entries("n"), std::to_string(INT32_MAX) + "=top");
}

TEST_F(LabelTest, CreateFailures) {
    // One entry above the limit is refused by count, before memory matters. The next call asks for
    // no entries but about 2 GB of text and fails for memory instead.
    EXPECT_EQ(lab_create("big", LAB_MAX_ENTRIES + 1, 0), nullptr);
    EXPECT_EQ(lab_last_error(), 134);
    EXPECT_EQ(lab_create("big", 0, 2000000000), nullptr);
    EXPECT_EQ(lab_last_error(), 950);
    // The output holds this message alone, so the refusal with 134 printed nothing by itself.
    EXPECT_EQ(take(), "insufficient memory for value label big\n");
    // The memory message was already printed when the creation failed. Reporting the error again
    // returns the code but must not print a second time.
    EXPECT_EQ(lab_report_error(), 950);
    EXPECT_EQ(take(), "");
    EXPECT_EQ(lab_insert_at(nullptr, 0, 1, "x"), nullptr);
    EXPECT_EQ(lab_last_error(), 9270);
}

TEST_F(LabelTest, OldTablesAndByteOrder) {
    // The old form has 16-bit values and text slots of 8 bytes, padded with NULs. Value 3 occurs
    // in the first and third slot, so "three" stays and "again" is ignored.
    const int16_t values[] = {3, 1, 3, 2};
    const char texts[] = "three\0\0\0one\0\0\0\0\0again\0\0\0twotwotw";
    ASSERT_EQ(lab_from_old_dta("old", 4, values, texts), 0);
    // Repeated values keep their first text; an 8-byte text needs no NUL.
    EXPECT_EQ(entries("old"), "1=one 2=twotwotw 3=three");

    HeapObject* set = lab_find_set("old");
    const int len = lab_payload_len(set);
    // The payload is copied out, so reversing bytes below leaves the set in the heap untouched for
    // the comparison.
    std::vector<unsigned char> p(mem_obj_payload(set), mem_obj_payload(set) + len);
    // The same payload as a file of the other byte order holds it.
    for (int k = 0; k < 2 + 2 * 3; ++k) std::reverse(p.begin() + 4 * k, p.begin() + 4 * k + 4);
    // With its bytes reversed the count 3 reads as 50331648, which cannot fit the payload.
    EXPECT_FALSE(lab_payload_valid(p.data(), len));
    std::vector<unsigned char> q = p;
    // Only the two counts, three offsets and three values are turned, 2 + 2 * 3 = 8 words. Text
    // bytes have no byte order and must stay as they are, which the comparison of the whole
    // payload checks.
    ASSERT_EQ(lab_swap(q.data(), len), 0);
    EXPECT_EQ(std::memcmp(q.data(), mem_obj_payload(set), static_cast<size_t>(len)), 0);
    // p is still in the other byte order, and the last argument asks for the swap. The same p is
    // used again below without the swap and has to be refused, so this call must leave the
    // caller's bytes unchanged.
    ASSERT_EQ(lab_create_from_payload("back", p.data(), len, true), 0);
    EXPECT_EQ(entries("back"), entries("old"));
    // A count that does not fit the payload is refused, not followed.
    std::vector<unsigned char> bad = {0x7f, 0, 0, 0, 0, 0, 0, 0};
    // In either byte order the first four bytes give a count of at least 127, far more than 8
    // bytes can hold. Swapping that many entries would run past the end of the buffer.
    EXPECT_EQ(lab_swap(bad.data(), static_cast<int>(bad.size())), 1);
    EXPECT_EQ(lab_create_from_payload("bad", p.data(), len, false), 610);
    EXPECT_EQ(lab_find_set("bad"), nullptr);
}

TEST_F(LabelTest, PayloadValidation) {
    // 2 entries, texts "a\0b\0".
    auto payload = [](int32_t n, int32_t t, int32_t o1, int32_t v0, int32_t v1, const char* texts) {
        // The first offset is fixed at 0. The buffer is 24 + 4 bytes whatever n and t say, so a
        // case can state counts that disagree with the real size.
        int32_t head[6] = {n, t, 0, o1, v0, v1};
        std::vector<unsigned char> p(sizeof head + 4);
        std::memcpy(p.data(), head, sizeof head);
        // Exactly 4 bytes are taken. "a\0b" fills them with its closing NUL, while "a\0bc" loses
        // its own, which gives the case of an unterminated last text.
        std::memcpy(p.data() + sizeof head, texts, 4);
        return p;
    };
    struct Case {
        std::vector<unsigned char> p;
        bool valid;
    };
    const Case cases[] = {
        {payload(2, 4, 2, 1, 2, "a\0b"), true},
        {payload(2, 4, 2, 2, 2, "a\0b"), false},    // values not ascending
        {payload(2, 4, 4, 1, 2, "a\0b"), false},    // offset outside the texts
        {payload(2, 4, 2, 1, 2, "a\0bc"), false},   // last text without its NUL
        {payload(3, 4, 2, 1, 2, "a\0b"), false},    // count does not fit
        {payload(-1, 4, 2, 1, 2, "a\0b"), false},
    };
    // A count of 3 would need 8 + 24 + 4 = 36 bytes of the 28 there are, and an offset of 4 is one
    // past the last text byte.
    for (const Case& c : cases)
        EXPECT_EQ(lab_payload_valid(c.p.data(), static_cast<int>(c.p.size())), c.valid);
}

// ---------------------------------------------------------------- label define, list, dir, drop

TEST_F(LabelTest, DefineAddModify) {
    EXPECT_EQ(label("define yesno 0 no 1 yes"), 0);
    EXPECT_EQ(entries("yesno"), "0=no 1=yes");
    // Without add or modify an existing set is refused, even when the pairs are the same as
    // before.
    EXPECT_EQ(label("define yesno 0 no 1 yes"), 110);
    EXPECT_EQ(take(), "label yesno already defined\n");
    EXPECT_EQ(label("define yesno 1 \"Yes!\", modify"), 0);
    EXPECT_EQ(label("define yesno 2 maybe, add"), 0);
    EXPECT_EQ(entries("yesno"), "0=no 1=Yes! 2=maybe");
    // add accepts new values only. The refusal must leave the old text in place, which the later
    // look at the entries confirms.
    EXPECT_EQ(label("define yesno 1 x, add"), 180);
    EXPECT_EQ(take(), "invalid attempt to modify label\n");
    // With add there is nothing for an empty text to delete, so it is an error here.
    EXPECT_EQ(label("define yesno 3 \"\", add"), 180);
    // An empty text with modify deletes the value.
    EXPECT_EQ(label("define yesno 2 \"\", modify"), 0);
    EXPECT_EQ(entries("yesno"), "0=no 1=Yes!");
    // A value repeated in one command keeps its last text.
    EXPECT_EQ(label("define r -3 a -3 b 7 `\"x, y\"'"), 0);
    // The compound quotes keep the comma inside the text; outside quotes it would start the
    // options.
    EXPECT_EQ(entries("r"), "-3=b 7=x, y");
}

TEST_F(LabelTest, DefineRefusesMalformedPairs) {
    const char* lines[] = {
        "define",              "define 1x 1 a",        "define l",       "define l 1",
        "define l a b",        "define l 1.5 a",       "define l 1 a 2", "define l 1 ,",
        "define l 99999999999 a", "define l 1 a, bogus",
    };
    // Several lines begin with a good pair, such as "define l 1 a 2", yet no set may exist
    // afterwards: the whole command is checked before the store is changed.
    for (const char* line : lines) {
        EXPECT_EQ(label(line), 198) << line;
        take();
        EXPECT_EQ(lab_find_set("l"), nullptr) << line;
    }
    // The smallest 32-bit integer is a legal value, while 99999999999 above is out of range.
    EXPECT_EQ(label("define l -2147483648 low"), 0);
    // The text has 15 + 67 = 82 characters and is cut to 80 without an error.
    EXPECT_EQ(label("define l 1 \"81 characters: " + std::string(67, 'x') + "\", add"), 0);
    EXPECT_EQ(lab_max_text_len(lab_find_set("l")), 80);
}

TEST_F(LabelTest, DefineWidensFormatsOfLabelledVariables) {
    ASSERT_EQ(var_add("x", ST_BYTE), 0);
    ASSERT_EQ(var_add("y", ST_BYTE), 0);
    g_committed_vars = 2;
    // The set is attached before it exists, so nothing can be widened yet. The definition that
    // follows has to find the variables that use the name.
    EXPECT_EQ(label("values x lbl"), 0);
    EXPECT_EQ(label("define lbl 1 \"a rather long text\""), 0);
    // "a rather long text" has 18 characters, which becomes the width. y has no label set and
    // keeps its format.
    EXPECT_STREQ(var_format(1), "%18.0g");
    EXPECT_STREQ(var_format(2), "%8.0g");
    // The new text has 24 characters, but nofix leaves the width at 18.
    EXPECT_EQ(label("define lbl 2 \"an even longer text here\", add nofix"), 0);
    EXPECT_STREQ(var_format(1), "%18.0g");
}

TEST_F(LabelTest, ListDirDrop) {
    EXPECT_EQ(label("define a 1 one 2 two"), 0);
    EXPECT_EQ(label("define b -10 minus"), 0);
    take();
    EXPECT_EQ(label("list a"), 0);
    // Values are set right in 12 columns, followed by a blank and the text.
    EXPECT_EQ(take(), "a:\n           1 one\n           2 two\n");
    EXPECT_EQ(label("l"), 0);
    // Without names all sets are listed, the newest first. "l" is accepted as a short form of
    // list.
    EXPECT_EQ(take(), "b:\n         -10 minus\na:\n           1 one\n           2 two\n");
    EXPECT_EQ(label("dir"), 0);
    EXPECT_EQ(take(), "b\na\n");
    EXPECT_EQ(label("dir b"), 101);
    EXPECT_EQ(take(), "b not allowed\n");
    EXPECT_EQ(label("list c"), 111);
    EXPECT_EQ(take(), "c not found\n");
    EXPECT_EQ(label("list a if"), 198);
    EXPECT_EQ(label("drop"), 100);
    EXPECT_EQ(take(), "invalid syntax\nname or _all required\n");
    // All names are looked up before anything is dropped, so the unknown c also saves a.
    EXPECT_EQ(label("drop a c"), 111);
    EXPECT_EQ(entries("a"), "1=one 2=two");   // nothing dropped
    EXPECT_EQ(label("drop a"), 0);
    EXPECT_EQ(lab_find_set("a"), nullptr);
    EXPECT_EQ(label("drop _all"), 0);
    EXPECT_EQ(lab_find_set("b"), nullptr);
    EXPECT_EQ(label("frob"), 198);
    // "d" alone could begin define, data, dir or drop, and it is refused.
    EXPECT_EQ(label("d"), 198);
}

TEST_F(LabelTest, ParseNames) {
    EXPECT_EQ(label("define a 1 x"), 0);
    struct Case {
        const char* line;
        int empty_ok, keep;
        int rc;
        const char* rest;   // the tokenizer's text afterwards
    };
    // The result is 0 for names that exist, -1 for _all, -2 for no names where that is allowed,
    // and otherwise an error code. With keep 0 a good list leaves the text where it began, ready
    // to be read again, and a trailing "using" is an error. With keep 1 parsing stops in front of
    // "using".
    const Case cases[] = {
        {"a", 0, 0, 0, "a"},
        {"a _all", 0, 0, -1, "a _all"},
        {"", 1, 0, -2, ""},
        {"", 0, 0, 100, nullptr},
        {"a using f", 1, 1, 0, "using f"},
        {"using f", 1, 1, -2, "using f"},
        {"a using f", 1, 0, 198, nullptr},
        {"zz", 1, 0, 111, nullptr},
        {"a-b", 1, 0, 198, nullptr},
    };
    for (const Case& c : cases) {
        tok_set_input(c.line);
        EXPECT_EQ(mem_obj_parse_names(OBJ_VALUE_LABEL, c.empty_ok, c.keep), c.rc) << c.line;
        // A null rest marks the failing cases, where the position of the text is not checked.
        if (c.rest) {
            std::string rest = g_tok.cursor;
            while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
            EXPECT_EQ(rest, c.rest) << c.line;
        }
    }
}

// ---------------------------------------------------------------- variable, values, data

TEST_F(LabelTest, VariableValuesAndDataLabels) {
    ASSERT_EQ(var_add("income", ST_FLOAT), 0);
    ASSERT_EQ(var_add("name", st_str(5)), 0);
    g_committed_vars = 2;
    char buf[81];
    // "inc" is a unique abbreviation of income and is resolved to it.
    EXPECT_EQ(label("variable inc \"Household income\""), 0);
    EXPECT_STREQ(var_label_get(1, buf), "Household income");
    // A variable name without a text clears the label; "values" and "data" below work the same way
    // when the last argument is left out.
    EXPECT_EQ(label("var income"), 0);
    EXPECT_STREQ(var_label_get(1, buf), "");
    EXPECT_EQ(label("var income one two"), 198);
    EXPECT_EQ(label("var"), 100);
    EXPECT_EQ(take(), "invalid syntax\nvarname required\n");
    EXPECT_EQ(label("var \"" + std::string(90, 'z') + "\""), 198);   // "zzz..." is no variable
    take();
    // 90 characters are cut to 80, the most that buf holds besides its NUL.
    EXPECT_EQ(label("var income \"" + std::string(90, 'z') + "\""), 0);
    EXPECT_EQ(std::strlen(var_label_get(1, buf)), 80u);

    // Only numeric variables can carry a label set, so the string variable is refused.
    EXPECT_EQ(label("values name lbl"), 181);
    EXPECT_EQ(take(), "may not label strings\n");
    EXPECT_EQ(label("values income lbl"), 0);   // the set need not exist
    EXPECT_STREQ(var_value_label(1), "lbl");
    EXPECT_EQ(label("values income lbl , nofix"), 0);
    EXPECT_EQ(label("values income lbl extra"), 198);
    EXPECT_EQ(label("values income lbl, other"), 101);
    EXPECT_EQ(take(), "invalid syntax\nother not allowed\n");
    // Although a set need not exist, its name must still be a valid one, and a name cannot start
    // with a digit.
    EXPECT_EQ(label("values income 9x"), 198);
    EXPECT_EQ(label("values income"), 0);
    EXPECT_STREQ(var_value_label(1), "");

    EXPECT_EQ(label("data \"Survey 1999\""), 0);
    EXPECT_STREQ(g_ds.label, "Survey 1999");
    EXPECT_EQ(label("data"), 0);
    EXPECT_STREQ(g_ds.label, "");
    EXPECT_EQ(label("data a b"), 198);
}

TEST_F(LabelTest, ValuesWidensUnlessNofix) {
    ASSERT_EQ(var_add("x", ST_INT), 0);
    ASSERT_EQ(var_add("y", ST_INT), 0);
    g_committed_vars = 2;
    EXPECT_EQ(label("define lbl 1 \"twelve chars\""), 0);
    EXPECT_EQ(label("values x lbl"), 0);
    // "twelve chars" is 12 characters long, which replaces the default width of 8.
    EXPECT_STREQ(var_format(1), "%12.0g");
    EXPECT_EQ(label("values y lbl, nofix"), 0);
    EXPECT_STREQ(var_format(2), "%8.0g");
}

// ---------------------------------------------------------------- save

TEST_F(LabelTest, SaveWritesDoFileLines) {
    EXPECT_EQ(label("define yn 0 no 1 `\"say \"yes\"\"'"), 0);
    EXPECT_EQ(label("define b 5 five"), 0);
    const std::string file = path("lab");
    take();
    // A name without an extension gets ".do"; the later save to a ".txt" name keeps the extension
    // it was given.
    EXPECT_EQ(label("save yn using " + file), 0);
    EXPECT_EQ(take(), "file " + file + ".do saved\n");
    // Compound quotes let the inner quotes of say "yes" stand unchanged. Each line carries modify,
    // so running the file also works where the set already exists.
    EXPECT_EQ(read_file(file + ".do"),
              "label define yn 0 `\"no\"', modify\r\n"
              "label define yn 1 `\"say \"yes\"\"', modify\r\n");
    // An existing file is not overwritten unless replace is given.
    EXPECT_EQ(label("save using " + file), 602);
    take();
    // Every set, newest first.
    EXPECT_EQ(label("save using " + file + ", replace"), 0);
    EXPECT_EQ(read_file(file + ".do"),
              "label define b 5 `\"five\"', modify\r\n"
              "label define yn 0 `\"no\"', modify\r\n"
              "label define yn 1 `\"say \"yes\"\"', modify\r\n");
    // Before version 6.0: plain quotes, 8 characters, double quotes as "|".
    g_set.version = 500;
    EXPECT_EQ(label("save yn using " + file + ".txt"), 0);
    // The text say "yes" has 9 characters, so the cut to 8 drops the closing quote; the one left
    // becomes "|".
    EXPECT_EQ(read_file(file + ".txt"),
              "label define yn 0 \"no\", modify\r\n"
              "label define yn 1 \"say |yes\", modify\r\n");
    // The version is a global setting and would otherwise stay at 5.0 for the commands below.
    g_set.version = 600;
    EXPECT_EQ(label("save yn"), 100);
    EXPECT_EQ(label("save yn using " + file + ", replace if"), 198);
    EXPECT_EQ(label("save zz using " + file), 111);
}

// Runs a saved line as a do-file would: macro expansion first, then the
// label command.
int run_saved_line(const std::string& line) {
    // Macro expansion works in place on the global command buffer, so the line has to be copied
    // there first.
    std::snprintf(g_cmdbuf, sizeof g_cmdbuf, "%s", line.c_str());
    if (int rc = mac_expand_line()) return rc;
    const std::string expanded = g_cmdbuf;
    const std::string head = "label ";
    // -1 is no command's return code here, so a line that does not begin with "label " shows up as
    // a failure in the caller.
    if (expanded.compare(0, head.size(), head) != 0) return -1;
    syn_accept_defaults();
    // The handler expects the text after the command word, so the input starts 6 characters in.
    tok_set_input(g_cmdbuf + head.size());
    return cmd_label(0);
}

TEST_F(LabelTest, SavedTextsReadBackTheSame) {
    // Each text holds characters that reading a line back could change: macro references,
    // backslashes, quotes, comment openers, or blanks at the ends.
    const std::vector<std::string> texts = {
        "cost $5 and $S_OS",
        "a `local' reference",
        "back\\slash \\\\ and \\$",
        "nested `\"compound\"' quotes",
        "\"",
        "ends with a quote\"",
        "1/2 * 3 /* inside quotes */",
        "  blanks around  ",
    };
    std::vector<std::pair<int32_t, std::string>> pairs;
    for (size_t i = 0; i < texts.size(); ++i) pairs.emplace_back(static_cast<int32_t>(i + 1), texts[i]);
    // The texts go straight into the store, because the label command would itself interpret them
    // on the way in.
    make_set("t", pairs);
    const std::string file = path("rt.do");
    ASSERT_EQ(label("save t using " + file), 0);
    const std::string before = entries("t");
    // With the sets gone, only the saved lines can bring the entries back.
    mem_obj_drop_type(OBJ_VALUE_LABEL);
    std::istringstream in(read_file(file));
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ASSERT_FALSE(line.empty());
        // getline removes only the newline, so the carriage return of each line end is still there
        // and must be taken off before the line is run.
        ASSERT_EQ(line.back(), '\r');
        line.pop_back();
        EXPECT_EQ(run_saved_line(line), 0) << line;
        ++lines;
    }
    // One line per text is required, so an entry that was skipped or split over lines is noticed.
    EXPECT_EQ(lines, static_cast<int>(texts.size()));
    EXPECT_EQ(entries("t"), before);
}

TEST_F(LabelTest, SaveRefusesTextsThatCannotReadBack) {
    struct Case {
        std::string text;
        const char* why;
    };
    const Case cases[] = {
        {"two\nlines", "it holds a line end or another control character"},
        {"tab\there", "it holds a line end or another control character"},
        {"closes \"' early", "its quotes would not read back"},
        {"opens `\" only", "its quotes would not read back"},
        {"odd \" /* comment", "it would open a comment"},
        {std::string(81, 'a'), "it is longer than 80 characters"},
        {"", "it is empty"},
    };
    const std::string file = path("bad.do");
    for (const Case& c : cases) {
        mem_obj_drop_type(OBJ_VALUE_LABEL);
        make_set("ok", {{1, "fine"}});
        // This set is the newer one and is written first. Its value 1 is fine and value 7 fails,
        // so the message has to name the right set and value.
        make_set("bad", {{1, "fine"}, {7, c.text}});
        take();
        EXPECT_EQ(label("save using " + file), 198) << c.text;
        EXPECT_EQ(take(), std::string("label bad, value 7: text cannot be saved as a do-file line (") + c.why + ")\n");
        // The good entry in front of the failing one must not leave a partial file.
        EXPECT_NE(access(file.c_str(), F_OK), 0) << "no file is left behind";
    }
    // The old form keeps 8 characters: a line end after them does not matter.
    g_set.version = 500;
    mem_obj_drop_type(OBJ_VALUE_LABEL);
    // "eight ch" is exactly 8 characters, so the line end is the ninth and is cut away.
    make_set("old", {{1, "eight ch\nrest"}});
    EXPECT_EQ(label("save using " + file), 0);
    EXPECT_EQ(read_file(file), "label define old 1 \"eight ch\", modify\r\n");
}

// The edits applied one at a time with the store's insert and remove.
HeapObject* one_at_a_time(HeapObject* set, const std::vector<LabEdit>& edits) {
    for (const LabEdit& e : edits) {
        // An edit for a value already present removes the entry first. With insert false that is
        // all; for an absent value such an edit does nothing.
        int at = lab_find_value(set, e.value, nullptr, 0);
        if (at >= 0) {
            if (!(set = lab_remove_at(set, at))) return nullptr;
            // The value is looked up again because the insertion below needs the negative form of
            // its place, and the removal has rebuilt the set.
            at = lab_find_value(set, e.value, nullptr, 0);
        }
        if (e.insert && !(set = lab_insert_at(set, -at - 1, e.value, std::string(e.text).c_str()))) return nullptr;
    }
    return set;
}

std::string payload_of(const char* name) {
    // The raw bytes are returned, so a comparison also covers offsets and the order of the texts,
    // which entries() does not show.
    HeapObject* set = lab_find_set(name);
    return set ? std::string(reinterpret_cast<const char*>(mem_obj_payload(set)), static_cast<size_t>(lab_payload_len(set)))
               : "(none)";
}

// Building a set once from a list of edits gives the bytes that inserting
// and removing one entry at a time gives: values, offsets, the order of the
// texts, and a failure at the entry limit with the edits before it applied.
TEST_F(LabelTest, ApplyMatchesOneEditAtATime) {
    // Two entries sharing bytes ("male" inside "female"), as a file may have.
    const char shared[] = "female\0x";
    // Three entries over 9 text bytes: the offsets 0, 2 and 7 give 1=female, 2=male and 4=x.
    const int32_t shared_head[8] = {3, static_cast<int32_t>(sizeof shared), 0, 2, 7, 1, 2, 4};
    std::vector<unsigned char> shared_payload(sizeof shared_head + sizeof shared);
    std::memcpy(shared_payload.data(), shared_head, sizeof shared_head);
    std::memcpy(shared_payload.data() + sizeof shared_head, shared, sizeof shared);

    std::vector<std::vector<LabEdit>> lists = {
        {{1, "female", false}, {2, "", false}, {3, "new", true}},   // both shared texts go
        {{2, "", false}, {4, "y", true}, {1, "f", true}},
        {{5, "a", true}, {5, "b", true}, {6, "c", true}, {5, "", false}, {5, "d", true}},
    };
    // A fixed seed makes the lists the same on each run of a build, so a failure can be repeated.
    uint32_t seed = 12345;
    const auto draw = [&seed](uint32_t m) { seed = seed * 1103515245u + 12345u; return (seed >> 16) % m; };
    // Random lists: 60 edits of values -10 to 29 with texts of 0 to 3
    // letters (an empty text removes).
    std::vector<std::string> texts(6 * 60);
    // The texts are filled in before any edit is made and the vector does not grow afterwards, so
    // an edit may refer to its text without a copy of its own.
    for (std::string& t : texts) t = std::string(draw(4), static_cast<char>('a' + draw(26)));
    for (int l = 0; l < 6; ++l) {
        std::vector<LabEdit> edits;
        for (int k = 0; k < 60; ++k) {
            const std::string& t = texts[static_cast<size_t>(60 * l + k)];
            edits.push_back({static_cast<int32_t>(draw(40)) - 10, t, !t.empty()});
        }
        lists.push_back(edits);
    }
    for (size_t l = 0; l < lists.size(); ++l) {
        // The starts are an empty set, 20 entries from value -5 up, and the set with shared texts.
        // The second covers -5 to 14, inside the drawn range of -10 to 29, so edits hit both
        // present and absent values.
        for (int start = 0; start < 3; ++start) {
            mem_obj_drop_type(OBJ_VALUE_LABEL);
            for (const char* name : {"a", "b"}) {
                if (start == 0) {
                    ASSERT_NE(lab_create(name, 0, 0), nullptr);
                } else if (start == 1) {
                    make_big_label_set(name, 20, -5);
                } else {
                    ASSERT_EQ(lab_create_from_payload(name, shared_payload.data(),
                                                      static_cast<int>(shared_payload.size()), false), 0);
                }
            }
            // Set "a" takes the edits singly and serves as the reference; "b" takes the same list
            // in one call.
            ASSERT_NE(one_at_a_time(lab_find_set("a"), lists[l]), nullptr);
            ASSERT_NE(lab_apply(lab_find_set("b"), lists[l].data(), static_cast<int>(lists[l].size())), nullptr);
            EXPECT_EQ(payload_of("b"), payload_of("a")) << "list " << l << ", start " << start;
            EXPECT_EQ(entries("b"), entries("a")) << "list " << l << ", start " << start;
        }
    }

    // At the limit: the edits before the refused insertion are applied.
    const std::vector<LabEdit> over = {{1, "", false},   {-1, "n1", true}, {3, "m3", true}, {-2, "n2", true},
                                       {4, "d4", true},  {-3, "n3", true}, {-4, "n4", true}};
    enlarge();
    make_big_label_set("a", LAB_MAX_ENTRIES - 1, 1);
    make_big_label_set("b", LAB_MAX_ENTRIES - 1, 1);
    // From one below the limit, removing 1 and adding -1 keep the count, and adding -2 fills the
    // set. Replacing 4 still works when full, because the old entry goes first. Adding -3 is
    // refused, and -4 is never reached.
    EXPECT_EQ(one_at_a_time(lab_find_set("a"), over), nullptr);
    EXPECT_EQ(lab_last_error(), 134);
    EXPECT_EQ(lab_apply(lab_find_set("b"), over.data(), static_cast<int>(over.size())), nullptr);
    EXPECT_EQ(lab_last_error(), 134);
    EXPECT_EQ(lab_count(lab_find_set("b")), LAB_MAX_ENTRIES);
    char buf[81];
    // The replacement made while the set was full has to be there, and the refused -3 must not be.
    EXPECT_GE(lab_find_value(lab_find_set("b"), 4, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "d4");
    EXPECT_LT(lab_find_value(lab_find_set("b"), -3, nullptr, 0), 0);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both payloads, which here hold as
    // many entries as a set may have.
    EXPECT_TRUE(payload_of("b") == payload_of("a"));
    EXPECT_EQ(lab_apply(nullptr, over.data(), 1), nullptr);
    EXPECT_EQ(lab_last_error(), 9270);
}

// ---------------------------------------------------------------- encode and decode

TEST_F(LabelTest, EncodeGivesCodesInTextOrder) {
    make_strings({"b", "a", "b", ""});
    EXPECT_EQ(run(cmd_encode, "s, generate(n)"), 0);
    ASSERT_EQ(g_ds.nvar, 2);   // the index variable is gone
    EXPECT_STREQ(var_name(2), "n");
    EXPECT_EQ(var_type(2), ST_LONG);
    EXPECT_STREQ(var_format(2), "%8.0g");
    // Without label() the set takes the name of the new variable.
    EXPECT_STREQ(var_value_label(2), "n");
    // Codes follow the sorted texts, not the rows: "b" comes first in the data but gets 2.
    EXPECT_EQ(dat_get_num(2, 1), 2);
    EXPECT_EQ(dat_get_num(2, 2), 1);
    EXPECT_EQ(dat_get_num(2, 3), 2);
    // An empty string becomes missing and gets no entry in the set.
    EXPECT_EQ(dat_get_num(2, 4), MISSING);
    EXPECT_EQ(entries("n"), "1=a 2=b");
    EXPECT_TRUE(g_ds.changed);
}

TEST_F(LabelTest, EncodeIntoAnExistingSet) {
    make_strings({"a", "twelve chars", "b", "a"});
    char buf[81];
    ASSERT_EQ(var_label_set(1, "source"), 0);
    EXPECT_EQ(label("define e 1 b"), 0);
    // Row 1 is outside the range and stays missing, although its text "a" gets a code through row
    // 4. "b" keeps its 1, and the new texts follow in sorted order: "a" is 2, "twelve chars" is 3.
    EXPECT_EQ(run(cmd_encode, "s in 2/4, gen(m) label(e)"), 0);
    EXPECT_EQ(entries("e"), "1=b 2=a 3=twelve chars");
    EXPECT_EQ(dat_get_num(2, 1), MISSING);   // outside the range
    EXPECT_EQ(dat_get_num(2, 2), 3);
    EXPECT_EQ(dat_get_num(2, 3), 1);
    EXPECT_EQ(dat_get_num(2, 4), 2);
    // The new variable's format is widened to the longest text of the set, 12 characters.
    EXPECT_STREQ(var_format(2), "%12.0g");
    EXPECT_STREQ(var_label_get(2, buf), "source");
    EXPECT_STREQ(var_value_label(2), "e");
}

// Existing codes are kept (the first in value order for a repeated text);
// new texts get codes after the set's largest, in the byte order of the
// texts; at the entry limit or the largest value encode fails with 134
// and the set keeps the texts added before.
TEST_F(LabelTest, EncodeExtendsASetInTextOrder) {
    struct Case {
        std::vector<std::pair<int32_t, std::string>> before;   // empty: no set
        std::vector<std::string> texts;
        std::vector<double> codes;
        std::string after;
    };
    // In the first case the largest value is 9, so the new texts get 10 to 13 in byte order: "B",
    // "a", "zz", then the one that starts with byte 0xe9, which must sort as unsigned. In the
    // second the largest is negative, and new codes start at 1.
    const Case cases[] = {
        {{{-3, "m"}, {7, "b"}, {9, "b"}},
         {"b", "\xe9t\xe9", "B", "m", "a", "", "B", "zz"},
         {7, 13, 10, -3, 11, MISSING, 10, 12},
         "-3=m 7=b 9=b 10=B 11=a 12=zz 13=\xe9t\xe9"},
        {{{-5, "x"}}, {"y", "x", "w"}, {2, -5, 1}, "-5=x 1=w 2=y"},
        {{}, {"b", "a", "b"}, {2, 1, 2}, "1=a 2=b"},
    };
    for (const Case& c : cases) {
        dat_clear(1);
        if (!c.before.empty()) make_set("e", c.before);
        make_strings(c.texts);
        EXPECT_EQ(run(cmd_encode, "s, gen(e)"), 0) << c.after;
        for (size_t i = 0; i < c.codes.size(); ++i)
            EXPECT_EQ(dat_get_num(2, static_cast<int>(i) + 1), c.codes[i]) << c.after << " row " << i;
        EXPECT_EQ(entries("e"), c.after);
    }

    // Six free entries for nine new texts; then one free value for two.
    enlarge();
    // The set holds the values from 1 to LAB_MAX_ENTRIES - 6 and already has the text "e1".
    // Sorted, t1 to t6 take the six free entries and t7 is the first to be refused.
    make_big_label_set("e", LAB_MAX_ENTRIES - 6, 1);
    make_strings({"t9", "t8", "t7", "t6", "t5", "t4", "t3", "t2", "t1", "e1"});
    take();
    EXPECT_EQ(run(cmd_encode, "s, gen(n) label(e)"), 134);
    EXPECT_EQ(take(), "too many values\n");
    // The new variable does not survive the failure, but the texts added to the set do.
    EXPECT_EQ(g_ds.nvar, 1);
    HeapObject* set = lab_find_set("e");
    EXPECT_EQ(lab_count(set), LAB_MAX_ENTRIES);
    int32_t v = 0;
    EXPECT_EQ(lab_find_text(set, "t1", &v), 0);
    EXPECT_EQ(v, LAB_MAX_ENTRIES - 5);
    EXPECT_EQ(lab_find_text(set, "t6", &v), 0);
    EXPECT_EQ(v, LAB_MAX_ENTRIES);
    EXPECT_EQ(lab_find_text(set, "t7", &v), 1);

    mem_obj_drop_type(OBJ_VALUE_LABEL);
    // Only INT32_MAX is left above the largest value. "e1" sorts before "t1" and takes it, and
    // "t1" then has no value.
    make_set("e", {{INT32_MAX - 1, "top"}});
    EXPECT_EQ(run(cmd_encode, "s, gen(n) label(e)"), 134);
    EXPECT_EQ(take(), "too many values\n");
    EXPECT_EQ(entries("e"), std::to_string(INT32_MAX - 1) + "=top " + std::to_string(INT32_MAX) + "=e1");
}

// encode and label define with many values build the set once: the old
// set is freed once, not once for every text.
TEST_F(LabelTest, ManyNewEntriesRebuildTheSetOnce) {
    // The release hook is a lambda without captures, so the counter must be static for the lambda
    // to reach it.
    static int freed;
    mem_obj_on_release(OBJ_VALUE_LABEL, [](HeapObject*) { ++freed; });
    std::vector<std::string> texts;
    // 7919 shares no factor with 3000, so the products give each remainder once: 3000 distinct
    // texts in scattered order.
    for (int i = 0; i < 3000; ++i) texts.push_back("t" + std::to_string(i * 7919 % 3000));
    make_strings(texts);
    freed = 0;
    EXPECT_EQ(run(cmd_encode, "s, gen(e)"), 0);
    EXPECT_EQ(lab_count(lab_find_set("e")), 3000);
    // One release is allowed for a set that is made first and then replaced by the full one.
    // Inserting text by text would come to thousands.
    EXPECT_LE(freed, 1);
    std::string pairs;
    for (int i = 1; i <= 1000; ++i) pairs += " " + std::to_string(i) + " v" + std::to_string(i);
    freed = 0;
    EXPECT_EQ(label("define d" + pairs), 0);
    EXPECT_EQ(label("define d" + pairs + ", modify"), 0);
    // The limit covers both commands together, the first definition and the one that replaces all
    // 1000 texts.
    EXPECT_LE(freed, 3);
    EXPECT_EQ(lab_count(lab_find_set("d")), 1000);
    // The hook is taken out again so that sets released after this test do not call it.
    mem_obj_on_release(OBJ_VALUE_LABEL, nullptr);
}

TEST_F(LabelTest, EncodeAndDecodeErrors) {
    make_strings({"a"});
    ASSERT_EQ(var_add("x", ST_BYTE), 0);
    g_committed_vars = 2;
    struct Case {
        int (*handler)(int);
        const char* args;
        int rc;
        const char* message;
    };
    const Case cases[] = {
        {cmd_encode, "x, gen(y)", 107, "not possible with numeric variable\n"},
        {cmd_encode, "s x, gen(y)", 103, "too many variables specified\n"},
        {cmd_encode, "s", 198, "generate() required\n"},
        {cmd_encode, "s, gen(y) label(1a)", 198, "1a invalid name\n"},
        {cmd_encode, "s, gen(x)", 110, "x already defined\n"},
        {cmd_decode, "s, gen(y)", 108, "not possible with string variable\n"},
        {cmd_decode, "x, gen(y)", 182, "x not labeled\n"},
    };
    for (const Case& c : cases) {
        // Output left from the set-up or the case before is discarded, so the message check sees
        // this command alone.
        take();
        EXPECT_EQ(run(c.handler, c.args), c.rc) << c.args;
        EXPECT_EQ(take(), c.message) << c.args;
        // The count must still be 2: a failed command leaves no new variable behind.
        EXPECT_EQ(g_ds.nvar, 2) << c.args;
    }
    // A variable with a set name attached gets past the "not labeled" check, and decode then fails
    // because no such set exists.
    EXPECT_EQ(label("values x nosuch"), 0);
    EXPECT_EQ(run(cmd_decode, "x, gen(y)"), 111);
    EXPECT_EQ(take(), "nosuch not found\n");
    // With the set defined, the calls below can fail only for their options.
    EXPECT_EQ(label("define nosuch 1 one"), 0);
    EXPECT_EQ(run(cmd_decode, "x"), 198);
    EXPECT_EQ(run(cmd_decode, "x, gen(y) maxlength(0)"), 198);
    EXPECT_EQ(run(cmd_decode, "x, gen(y) maxlength(81)"), 198);
    EXPECT_EQ(take(), "generate() required\nmaxlength must be between 1 and 80\n"
                      "maxlength must be between 1 and 80\n");
    // An encode stopped by Break drops the set it made, but not one that
    // was there before.
    EXPECT_EQ(label("define old 1 b"), 0);
    for (const char* name : {"new", "old"}) {
        // The flag is raised before the command starts, so encode meets it while it works and
        // returns 1. It is lowered straight afterwards, or the next command would stop too.
        g_interp.break_flag = 1;
        EXPECT_EQ(run(cmd_encode, std::string("s, gen(y) label(") + name + ")"), 1);
        g_interp.break_flag = 0;
        EXPECT_EQ(g_ds.nvar, 2);
    }
    EXPECT_EQ(lab_find_set("new"), nullptr);
    // The existing set is also unchanged: the text "a" has not been added to it.
    EXPECT_EQ(entries("old"), "1=b");
}

TEST_F(LabelTest, DecodeTexts) {
    ASSERT_EQ(var_add("x", ST_DOUBLE), 0);
    ASSERT_EQ(dat_set_obs(5), 0);
    // 1.5, 2 and the missing value have no text in the set and decode to empty strings.
    const double xs[] = {1, 1.5, 2, MISSING, 3};
    for (int i = 1; i <= 5; ++i) dat_put_num(1, i, xs[i - 1]);
    ASSERT_EQ(var_label_set(1, "the x"), 0);
    g_committed_vars = 1;
    EXPECT_EQ(label("define lx 1 one 3 \"three words\""), 0);
    EXPECT_EQ(label("values x lx"), 0);
    EXPECT_EQ(run(cmd_decode, "x, gen(d)"), 0);
    ASSERT_EQ(g_ds.nvar, 2);
    // The string type is as wide as the longest text, "three words" with 11 characters.
    EXPECT_EQ(var_type(2), st_str(11));
    const char* want[] = {"one", "", "", "", "three words"};
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(cell(2, i), want[i - 1]) << i;
    char buf[81];
    EXPECT_STREQ(var_label_get(2, buf), "the x");

    // Row 1 has the text "one" but fails the condition and stays empty. maxlength cuts the text of
    // row 5 to "thr" and also limits the type to 3 characters.
    EXPECT_EQ(run(cmd_decode, "x if x > 2, gen(d3) maxl(3)"), 0);
    EXPECT_EQ(var_type(3), st_str(3));
    const char* cut[] = {"", "", "", "", "thr"};
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(cell(3, i), cut[i - 1]) << i;
}

}  // namespace
