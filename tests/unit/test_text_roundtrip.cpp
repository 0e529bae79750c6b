// Round trips of random datasets through every writer and its reader:
// save/use, preserve/restore, postfile, outsheet/insheet, and outfile/infile
// in free, comma, wide and dictionary form. The datasets are made as users
// make them: every storage type with its missing value and its limits,
// long and odd strings, value labels, variable labels, characteristics and
// display formats.
//
// A binary writer gives back every cell, name, type, format and label. A
// text writer gives back what its text holds: a number as its display
// format shows it (the value of the written text, in the type it is read
// into), a string as written; so the expected value of a number is the
// value of the text that the display format makes of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "data/characteristics.h"
#include "data/dataset.h"
#include "data/dta.h"
#include "data/var_index.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/format.h"
#include "engine/interp_state.h"
#include "tests/unit/test_support.h"

namespace {

struct Column {
    std::string name, format, vlabel, label;
    StorageType type = 0;
};

// Everything of the dataset in memory that a writer may keep.
struct Snapshot {
    std::vector<Column> cols;
    std::vector<std::vector<double>> num;        // [variable][observation]
    std::vector<std::vector<std::string>> str;
    std::string data_label;
    int nobs = 0;
};

Snapshot take_snapshot() {
    Snapshot s;
    s.nobs = g_ds.nobs;
    s.data_label = g_ds.label;
    for (int v = 1; v <= g_ds.nvar; ++v) {
        Column c;
        c.name = var_name(v);
        c.type = var_type(v);
        c.format = var_format(v);
        c.vlabel = var_value_label(v);
        char label[DATA_LABEL_SIZE];
        c.label = var_label_get(v, label);
        s.cols.push_back(c);
        std::vector<double> nums;
        std::vector<std::string> strs;
        for (int i = 1; i <= g_ds.nobs; ++i) {
            if (var_type_is_string(c.type)) {
                char text[STR_MAX + 1];
                strs.emplace_back(dat_get_str(v, i, text));
            } else {
                nums.push_back(dat_get_num(v, i));
            }
        }
        s.num.push_back(nums);
        s.str.push_back(strs);
    }
    return s;
}

// Strings a user's data hold: blanks at either end, separators, quotes of
// the other kind, macro characters, a text of the longest width. Double
// quotes, tabs and line ends are left to the binary writers: the text
// writers put strings in double quotes and escape nothing.
const char* const TEXT_STRINGS[] = {
    "", " ", "a", "two words", " lead", "trail ", "a, b", "it's", "`tick'", "$x",
    "back\\slash", "{brace}", "*star", ";semi", "x=1", "ünïcode", "-", "dot.",
};
const char* const BINARY_STRINGS[] = {"say \"hi\"", "tab\there", "\"'", "`\"q\"'", "\x01\xff"};

// Variable labels: from "label variable", which takes no double quote, and
// from files, which may hold blanks at either end, the byte 26, line ends
// and tabs.
const char* const VAR_LABELS[] = {
    "",         "Income 1999",    "it's",     "a, b",     "`x'",    "{ }",
    "$S_1",     " both ends ",    "eof\x1a" "26", "two\r\nlines", "cr\ronly", "lf\nonly",
    "a\ttab",   "\x01" "bell\x7f",
};

// A variable label as a text file holds it: a line end, the byte 26 and a
// tab each become a blank.
std::string label_in_text(std::string label) {
    for (char& c : label)
        if (c == '\r' || c == '\n' || c == '\t' || c == 26) c = ' ';
    return label;
}

// Value labels: texts that read as no number and appear once in a set,
// some with blanks at either end; the last holds bytes no text line keeps
// (a set read from a file may), so the writers give its value as a number.
struct LabelPair {
    int value;
    const char* text;
};
const LabelPair LABELS[] = {{1, "yes"},     {2, "no way"}, {-5, "it's low"}, {0, "none"},
                            {3, "alpha "},  {4, " two"},   {5, "x y "},      {6, "cr\rlf\n26\x1atab\t"}};

const char* const FORMATS[] = {"%9.0g", "%10.0g", "%-9.0g", "%9.0gc", "%12.2f", "%8.0f", "%20.0g", "%10.3e"};

StorageType random_type(std::mt19937& rng) {
    const StorageType types[] = {ST_BYTE, ST_INT, ST_LONG, ST_FLOAT, ST_DOUBLE};
    const int k = static_cast<int>(rng() % 8);
    if (k < 5) return types[k];
    if (k == 5) return st_str(STR_MAX);
    if (k == 6) return st_str(1);
    return st_str(1 + static_cast<int>(rng() % STR_MAX));
}

// A value of the type: its limits, zero, small integers, fractions and
// extreme magnitudes (whose text under a fixed format runs to over 300
// characters); missing about one time in five.
double random_value(std::mt19937& rng, StorageType t) {
    const double lo[] = {-127, -32767, -2147483647};
    const double hi[] = {126, 32766, 2147483646};
    const int integer = t == ST_BYTE ? 0 : t == ST_INT ? 1 : t == ST_LONG ? 2 : -1;
    switch (rng() % 10) {
    case 0:
    case 1: return MISSING;
    case 2: return integer >= 0 ? lo[integer] : t == ST_FLOAT ? -1.5e37 : -1e300;
    case 3: return integer >= 0 ? hi[integer] : t == ST_FLOAT ? 2e37 : 8e307;
    case 4: return 0;
    case 5: return LABELS[rng() % std::size(LABELS)].value;
    case 6: return integer >= 0 ? 0 : t == ST_FLOAT ? 1e-30 : 1e-300;
    default: {
        const double x = std::uniform_real_distribution<double>(-1000, 1000)(rng);
        return integer >= 0 ? std::trunc(x / 10) : x;
    }
    }
}

std::string random_string(std::mt19937& rng, StorageType t, bool text) {
    const int width = var_type_str_len(t);
    std::string s;
    const unsigned k = rng() % 5;
    if (k == 0) {
        // A text that fills the width.
        for (int j = 0; j < width; ++j) s.push_back(static_cast<char>('a' + (j * 7 + rng() % 3) % 26));
    } else if (k == 1 && !text) {
        s = BINARY_STRINGS[rng() % std::size(BINARY_STRINGS)];
    } else {
        s = TEXT_STRINGS[rng() % std::size(TEXT_STRINGS)];
    }
    return s.substr(0, static_cast<size_t>(width));
}

// The value a text reader gives for x written under the display format and
// stored in type t.
double through_text(double x, const std::string& format, StorageType t) {
    if (x == MISSING) return MISSING;
    char plain[VAR_FORMAT_SIZE];
    var_format_plain(plain, format.c_str(), 0);
    const double read = std::strtod(out_format_num(plain, x), nullptr);
    unsigned char cell[8];
    dat_write_num(cell, t, read);
    return dat_read_num(cell, t);
}

// Compares the data in memory with the snapshot. types: the storage types
// came back (else numbers are compared by value whatever their type);
// text: numbers went through their display format.
void expect_same(const Snapshot& want, const std::string& how, bool types, bool text) {
    ASSERT_EQ(g_ds.nobs, want.nobs) << how;
    ASSERT_EQ(g_ds.nvar, static_cast<int>(want.cols.size())) << how;
    for (int v = 1; v <= g_ds.nvar; ++v) {
        const Column& c = want.cols[static_cast<size_t>(v) - 1];
        EXPECT_EQ(var_name(v), c.name) << how;
        if (types) {
            EXPECT_EQ(var_type(v), c.type) << how << " " << c.name;
        }
        ASSERT_EQ(var_type_is_string(var_type(v)), var_type_is_string(c.type)) << how << " " << c.name;
        for (int i = 1; i <= want.nobs; ++i) {
            const size_t k = static_cast<size_t>(i) - 1;
            if (var_type_is_string(c.type)) {
                char got[STR_MAX + 1];
                EXPECT_EQ(dat_get_str(v, i, got), want.str[static_cast<size_t>(v) - 1][k])
                    << how << " " << c.name << "[" << i << "]";
            } else {
                const double x = want.num[static_cast<size_t>(v) - 1][k];
                const double expect = text ? through_text(x, c.format, var_type(v)) : x;
                EXPECT_EQ(dat_get_num(v, i), expect) << how << " " << c.name << "[" << i << "] of " << x;
            }
        }
    }
}

// Names, formats and labels of a binary round trip.
void expect_same_attributes(const Snapshot& want, const std::string& how) {
    EXPECT_EQ(std::string(g_ds.label), want.data_label) << how;
    for (int v = 1; v <= g_ds.nvar; ++v) {
        const Column& c = want.cols[static_cast<size_t>(v) - 1];
        EXPECT_EQ(var_format(v), c.format) << how << " " << c.name;
        EXPECT_EQ(var_value_label(v), c.vlabel) << how << " " << c.name;
        char label[DATA_LABEL_SIZE];
        EXPECT_EQ(var_label_get(v, label), c.label) << how << " " << c.name;
    }
    char text[DATA_LABEL_SIZE];
    EXPECT_STREQ(dat_char_get("_dta", "source", text, sizeof text), "made by the round trip") << how;
}

// The infile varlist that names every variable with its type and value label.
std::string infile_varlist(const Snapshot& s) {
    std::string list;
    for (const Column& c : s.cols) {
        char type[16];
        if (var_type_is_string(c.type)) std::snprintf(type, sizeof type, "str%d", var_type_str_len(c.type));
        else std::snprintf(type, sizeof type, "%s", var_type_name(c.type));
        list += std::string(" ") + type + " " + c.name + (c.vlabel.empty() ? "" : ":" + c.vlabel);
    }
    return list;
}

class TextRoundTrip : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        make_dir();
    }

    // Builds a random dataset in memory with the engine's own commands for its
    // labels and characteristics. text: strings the text writers can hold.
    static void make_dataset(unsigned seed, bool text) {
        std::mt19937 rng(seed);
        fresh_data();
        const int nvars = 1 + static_cast<int>(rng() % 9);
        const int nobs = 1 + static_cast<int>(rng() % 20);
        ASSERT_EQ(run("set obs " + std::to_string(nobs)), 0);
        ASSERT_EQ(run("label define yn 1 yes 2 \"no way\" -5 \"it's low\" 0 none 3 \"alpha \" 4 \" two\" 5 \"x y \""), 0);
        ASSERT_EQ(lab_add_next("yn", LABELS[7].text), LABELS[7].value);
        for (int k = 0; k < nvars; ++k) {
            // Names of one to eight characters.
            const std::string name = std::string("abcdefgh").substr(0, 1 + k % 8).substr(0, 7) + std::to_string(k);
            const StorageType t = random_type(rng);
            ASSERT_EQ(var_add(name.substr(0, 8).c_str(), t), 0);
            const int v = g_ds.nvar;
            const bool string = var_type_is_string(t);
            const char* fmt = string ? "" : FORMATS[rng() % std::size(FORMATS)];
            if (!string) var_set_format(v, fmt);
            else {
                char f[VAR_FORMAT_SIZE];
                var_set_format(v, var_default_format(f, t));
            }
            for (int i = 1; i <= nobs; ++i) {
                if (string) {
                    // The first value holds a letter, so insheet keeps the column a string.
                    const std::string s = i == 1 ? "s" + random_string(rng, t, text) : random_string(rng, t, text);
                    dat_put_str(v, i, s.c_str());
                } else {
                    dat_put_num(v, i, random_value(rng, t));
                }
            }
            ASSERT_EQ(var_label_set(v, VAR_LABELS[rng() % std::size(VAR_LABELS)]), 0);
            if (!string && t != ST_FLOAT && t != ST_DOUBLE && rng() % 2) var_set_value_label(v, "yn");
            if (rng() % 3 == 0) {
                ASSERT_EQ(dat_char_set(var_name(v), "note", "a note, it's {here}"), 0);
            }
        }
        ASSERT_EQ(run("label data \"random data " + std::to_string(seed) + "\""), 0);
        ASSERT_EQ(dat_char_set("_dta", "source", "made by the round trip"), 0);
        g_committed_vars = g_ds.nvar;
    }

    static constexpr unsigned SEEDS = 60;
};

TEST_F(TextRoundTrip, SaveUseAndPreserveRestoreKeepEverything) {
    for (unsigned seed = 1; seed <= SEEDS; ++seed) {
        make_dataset(seed, false);
        const Snapshot want = take_snapshot();
        const std::string how = "seed " + std::to_string(seed);
        ASSERT_EQ(run("save " + path("d") + ", replace"), 0) << how;
        ASSERT_EQ(run("use " + path("d") + ", clear"), 0) << how;
        expect_same(want, how + " save/use", true, false);
        expect_same_attributes(want, how + " save/use");

        ASSERT_EQ(run("preserve"), 0) << how;
        ASSERT_EQ(run("drop in 1"), 0) << how;
        ASSERT_EQ(run("generate byte new = 1"), 0) << how;
        ASSERT_EQ(run("restore"), 0) << how;
        expect_same(want, how + " preserve/restore", true, false);
        expect_same_attributes(want, how + " preserve/restore");
    }
    take();
}

// postfile keeps numbers: doubles exactly, floats as a float variable
// holds them.
TEST_F(TextRoundTrip, PostfileKeepsNumbers) {
    for (unsigned seed = 1; seed <= SEEDS; ++seed) {
        make_dataset(seed, false);
        const Snapshot all = take_snapshot();
        const std::string how = "seed " + std::to_string(seed);
        for (const char* mode : {"double", ""}) {
            Snapshot want;
            want.nobs = all.nobs;
            std::string names, exps;
            for (size_t k = 0; k < all.cols.size(); ++k) {
                if (var_type_is_string(all.cols[k].type)) continue;
                Column c = all.cols[k];
                c.type = *mode ? ST_DOUBLE : ST_FLOAT;
                want.cols.push_back(c);
                std::vector<double> nums = all.num[k];
                for (double& x : nums) {
                    unsigned char cell[8];
                    dat_write_num(cell, c.type, x);
                    x = dat_read_num(cell, c.type);
                }
                want.num.push_back(nums);
                want.str.emplace_back();
                names += " " + c.name;
            }
            if (want.cols.empty()) continue;
            ASSERT_EQ(run("postfile pf" + names + " using " + path("p") + ", replace every(3) " + mode), 0) << how;
            for (int i = 1; i <= all.nobs; ++i) {
                std::string post = "post pf";
                for (const Column& c : want.cols) post += " (" + c.name + "[" + std::to_string(i) + "])";
                ASSERT_EQ(run(post), 0) << how << " " << post;
            }
            ASSERT_EQ(run("postclose pf"), 0) << how;
            ASSERT_EQ(run("use " + path("p") + ", clear"), 0) << how;
            expect_same(want, how + " postfile " + mode, true, false);
            make_dataset(seed, false);
        }
    }
    take();
}

// outsheet and insheet (names in the first line, tab or comma, no value
// labels): numbers as their formats show them, strings as they are.
TEST_F(TextRoundTrip, OutsheetInsheetKeepValues) {
    for (unsigned seed = 1; seed <= SEEDS; ++seed) {
        for (const char* sep : {"", "comma"}) {
            make_dataset(seed, true);
            const Snapshot want = take_snapshot();
            const std::string how = "seed " + std::to_string(seed) + " outsheet " + sep;
            ASSERT_EQ(run("outsheet using " + path("s") + ", nolabel replace " + sep), 0) << how;
            ASSERT_EQ(run("insheet using " + path("s.out") + ", names double clear " + sep), 0)
                << how << "\n" << read_file(path("s.out"));
            expect_same(want, how, false, true);
        }
    }
    take();
}

// outfile and infile with every variable named with its type and value
// label: free, comma and wide forms, with and without labels.
TEST_F(TextRoundTrip, OutfileInfileKeepValues) {
    const char* forms[] = {"", "nolabel", "comma", "comma nolabel", "wide", "wide comma"};
    for (unsigned seed = 1; seed <= SEEDS; ++seed) {
        for (const char* form : forms) {
            make_dataset(seed, true);
            const Snapshot want = take_snapshot();
            const std::string how = "seed " + std::to_string(seed) + " outfile " + form;
            ASSERT_EQ(run("outfile using " + path("o") + ", replace " + form), 0) << how;
            ASSERT_EQ(run("infile" + infile_varlist(want) + " using " + path("o") + ", clear"), 0) << how;
            expect_same(want, how, true, true);
            if (testing::Test::HasFailure()) FAIL() << read_file(path("o.raw"));
        }
    }
    take();
}

// outfile, dictionary reads back alone: types, value-label names and
// variable labels come from the dictionary.
TEST_F(TextRoundTrip, OutfileDictionaryKeepsValuesAndLabels) {
    for (unsigned seed = 1; seed <= SEEDS; ++seed) {
        for (const char* form : {"", "nolabel"}) {
            make_dataset(seed, true);
            const Snapshot want = take_snapshot();
            const std::string how = "seed " + std::to_string(seed) + " dictionary " + form;
            ASSERT_EQ(run("outfile using " + path("o") + ", dictionary replace " + form), 0) << how;
            ASSERT_EQ(run("infile using " + path("o") + ", clear"), 0) << how;
            expect_same(want, how, true, true);
            for (int v = 1; v <= g_ds.nvar; ++v) {
                char label[DATA_LABEL_SIZE];
                EXPECT_EQ(var_label_get(v, label), label_in_text(want.cols[static_cast<size_t>(v) - 1].label)) << how;
                EXPECT_EQ(var_value_label(v), want.cols[static_cast<size_t>(v) - 1].vlabel) << how;
            }
            if (testing::Test::HasFailure()) FAIL() << read_file(path("o.dct"));
        }
    }
    take();
}

// Numbers of every width from 1 to 301 characters come back whole through
// every text writer and its reader. %12.2f writes +-2.5e k as k + 4 digits
// and signs (k = 0 .. 296) and %1.0f writes +-7e k as k + 1 (k = 0 .. 299);
// each text is the double's exact decimal, so it reads back as the double:
// python: all(float('%.2f' % (s * 2.5 * 10.0**k)) == s * 2.5 * 10.0**k for k in range(297) for s in (1, -1))
// python: all(float('%.0f' % (s * 7 * 10.0**k)) == s * 7 * 10.0**k for k in range(300) for s in (1, -1))
TEST_F(TextRoundTrip, NumbersOfEveryWidthReadBackWhole) {
    const int widths = 300;
    const auto make = [] {
        fresh_data();
        ASSERT_EQ(run("set obs " + std::to_string(2 * widths)), 0);
        ASSERT_EQ(var_add("x", ST_DOUBLE), 0);
        ASSERT_EQ(var_add("y", ST_DOUBLE), 0);
        var_set_format(1, "%12.2f");
        var_set_format(2, "%1.0f");
        for (int k = 0; k < widths; ++k) {
            for (int sign : {1, -1}) {
                const int i = 2 * k + (sign > 0 ? 1 : 2);
                dat_put_num(1, i, sign * 2.5 * std::pow(10.0, std::min(k, 296)));
                dat_put_num(2, i, sign * 7 * std::pow(10.0, k));
            }
        }
        g_committed_vars = g_ds.nvar;
    };
    const struct {
        const char* write;
        const char* read;
        const char* file;
    } ways[] = {
        {"outfile x y using %s, replace", "infile double x double y using %s, clear", "o.raw"},
        {"outfile x y using %s, replace comma", "infile double x double y using %s, clear", "o.raw"},
        {"outfile x y using %s, replace wide", "infile double x double y using %s, clear", "o.raw"},
        {"outfile x y using %s, replace dictionary", "infile using %s, clear", "o.dct"},
        {"outsheet x y using %s, replace", "insheet using %s, clear double", "o.out"},
        {"outsheet x y using %s, replace comma", "insheet using %s, clear double comma", "o.out"},
    };
    for (const auto& way : ways) {
        make();
        const Snapshot want = take_snapshot();
        char write[200], read[200];
        std::snprintf(write, sizeof write, way.write, path("o").c_str());
        std::snprintf(read, sizeof read, way.read, path(way.file).c_str());
        ASSERT_EQ(run(write), 0) << write;
        ASSERT_EQ(run(read), 0) << read;
        ASSERT_EQ(g_ds.nobs, want.nobs) << read;
        ASSERT_EQ(g_ds.nvar, 2) << read;
        for (int v = 1; v <= 2; ++v)
            for (int i = 1; i <= want.nobs; ++i)
                ASSERT_EQ(dat_get_num(v, i), want.num[static_cast<size_t>(v) - 1][static_cast<size_t>(i) - 1])
                    << write << " / " << read << ": " << var_name(v) << "[" << i << "]";
    }
    take();
}

}  // namespace

