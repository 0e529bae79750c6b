// Tests of .dta dataset files: the byte layout of save checked by an
// independent reader, files of every release and byte order built by an
// independent writer, round trips, the forms of use, describe using, and
// damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "data/changed.h"
#include "data/characteristics.h"
#include "data/data_cmds.h"
#include "data/dataset.h"
#include "data/dta.h"
#include "data/missing.h"
#include "data/preserve.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "tests/fuzz/dta_builder.h"
#include "tests/unit/test_support.h"

namespace {

using dta_build::Bytes;
using dta_build::build_file;
using dta_build::CharSpec;
using dta_build::FileSpec;
using dta_build::sample_spec;

// ---------------------------------------------------------------- independent reader
// Written from the layout tables alone: header by release, descriptors,
// expansion records, records and value-label tables.

struct Cursor {
    // The cursor keeps a reference, so the bytes must outlive it. Once ok turns false nothing sets
    // it back, which lets a caller read several fields and test ok a single time at the end.
    const Bytes& b;
    size_t at = 0;
    bool big = false;
    bool ok = true;
    const unsigned char* take(size_t n) {
        // A read past the end returns null and leaves the position unmoved; the number and text
        // readers turn that into 0 or an empty string.
        if (at + n > b.size()) {
            ok = false;
            return nullptr;
        }
        const unsigned char* p = b.data() + at;
        at += n;
        return p;
    }
    long long uint_n(int n) {
        const unsigned char* p = take(static_cast<size_t>(n));
        if (!p) return 0;
        unsigned long long v = 0;
        // Puts the lowest byte first whatever the file's order. The bytes 01 02 give 513 in a
        // little-endian file and 258 in a big-endian one.
        for (int k = 0; k < n; ++k) v |= static_cast<unsigned long long>(big ? p[n - 1 - k] : p[k]) << (8 * k);
        return static_cast<long long>(v);
    }
    // The narrowing cast restores the sign: the bytes FF FF are read as 65535 and become -1.
    int i16() { return static_cast<int16_t>(uint_n(2)); }
    int i32() { return static_cast<int32_t>(uint_n(4)); }
    std::string text(int n) {
        const unsigned char* p = take(static_cast<size_t>(n));
        if (!p) return "";
        // The cursor has moved over the full width of the field, while the text ends at the first
        // NUL. A field filled to its last byte has no NUL, hence the bounded length.
        return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n));
    }
};

// A characteristic as it stands in an expansion record. The length is the one written in the file,
// which covers both name fields as well as the text.
struct FileChar {
    std::string owner, name, text;
    int length;
};
// One value-label table. The offsets point into the text area of t bytes, one for each of the n
// values. The payload keeps the raw bytes from the counts onward, and stays empty for the tables
// of older releases.
struct FileLabel {
    std::string name;
    int length;
    int n, t;
    std::vector<int> offsets, values;
    std::vector<std::string> texts;
    Bytes payload;
};
// What parse_file found, laid out in the order of the file. The lists for variables run parallel,
// so entry v of each belongs to the same variable; ok stays false unless the bytes were used up
// exactly.
struct FileImage {
    int release = 0, byteorder = 0, filetype = 0, nvar = 0, nobs = 0;
    std::string label, stamp;
    int header_bytes = 0;
    std::vector<int> types;
    std::vector<std::string> names, formats, vlabels, varlabels;
    std::vector<int> sort;
    std::vector<FileChar> chars;
    Bytes records;
    int width = 0;
    std::vector<FileLabel> labels;
    bool ok = false;
};

// Numeric types are letters, strings are 127 plus their length: type 132 is a string of 5 bytes.
// The sum over the variables gives the width of one record.
int type_size(int t) {
    switch (t) {
    case 'b': return 1;
    case 'i': return 2;
    case 'l':
    case 'f': return 4;
    case 'd': return 8;
    default: return t - 127;
    }
}

// Walks through the file once from front to back. The release read first decides the width of the
// fields that follow, so nothing can be read out of order. Problems are not reported where they
// occur; the cursor remembers them for the check at the end.
FileImage parse_file(const Bytes& b) {
    FileImage f;
    Cursor c{b};
    f.release = static_cast<int>(c.uint_n(1));
    if (f.release == 102) {
        c.take(1);
        // Release 102 has no byte-order field, so it is taken as little-endian, for which the
        // later releases write 2. Its count of observations has two bytes instead of four.
        f.byteorder = 2;
        f.filetype = static_cast<int>(c.uint_n(1));
        c.take(1);
        f.nvar = c.i16();
        f.nobs = c.i16();
        f.label = c.text(32);
    } else {
        f.byteorder = static_cast<int>(c.uint_n(1));
        // This must be set before the first number of more than one byte is read, which is the
        // variable count below.
        c.big = f.byteorder != 2;
        f.filetype = static_cast<int>(c.uint_n(1));
        c.take(1);
        f.nvar = c.i16();
        f.nobs = c.i32();
        f.label = c.text(f.release >= 107 ? 81 : 32);
        if (f.release >= 105) f.stamp = c.text(18);
    }
    // For release 108 this is 4 + 2 + 4 + 81 + 18 = 109 bytes, for release 105 it is 4 + 2 + 4 +
    // 32 + 18 = 60.
    f.header_bytes = static_cast<int>(c.at);
    // The descriptors are stored kind by kind, not variable by variable: the types of the whole
    // dataset come first, then the names, the sort list, the formats and the two sorts of labels.
    for (int v = 0; v < f.nvar; ++v) f.types.push_back(static_cast<int>(c.uint_n(1)));
    for (int v = 0; v < f.nvar; ++v) f.names.push_back(c.text(9));
    // The sort list has room for one entry more than there are variables, and a 0 ends it. What
    // follows the 0 has no meaning but takes up space, so it is read and dropped; with 6 variables
    // the list takes 14 bytes.
    for (int k = 0; k <= f.nvar; ++k) {
        int s = c.i16();
        if (s == 0) {
            for (++k; k <= f.nvar; ++k) c.i16();
            break;
        }
        f.sort.push_back(s);
    }
    for (int v = 0; v < f.nvar; ++v) f.formats.push_back(c.text(f.release >= 105 ? 12 : 7));
    for (int v = 0; v < f.nvar; ++v) f.vlabels.push_back(c.text(9));
    for (int v = 0; v < f.nvar; ++v) f.varlabels.push_back(c.text(f.release >= 107 ? 81 : 32));
    if (f.release >= 105) {
        for (;;) {
            // Each expansion record has a type byte, a two-byte length and that many bytes of
            // data; type 0 ends the section. The check of ok comes along so that a file cut short
            // ends the loop too.
            int type = static_cast<int>(c.uint_n(1));
            int len = c.i16();
            if (!c.ok || type == 0) break;
            size_t start = c.at;
            if (type == 1) {
                FileChar ch;
                ch.owner = c.text(9);
                ch.name = c.text(9);
                // Two name fields of 9 bytes precede the text, so 18 of the length are already
                // used.
                ch.text = c.text(len - 18);
                ch.length = len;
                f.chars.push_back(ch);
            }
            // The position is set from the length in the record and not from what was read, so
            // records of other types are stepped over.
            c.at = start + static_cast<size_t>(len);
        }
    }
    for (int t : f.types) f.width += type_size(t);
    const unsigned char* rec = c.take(static_cast<size_t>(f.nobs) * f.width);
    // The records are kept as one block of raw bytes, so that a test can compare them byte for
    // byte with what it expects.
    if (rec) f.records.assign(rec, rec + static_cast<size_t>(f.nobs) * f.width);
    // There is no count of value-label tables; they simply run to the end of the file.
    while (c.ok && c.at < b.size()) {
        FileLabel l;
        if (f.release >= 106) {
            l.length = c.i32();
            l.name = c.text(9);
            c.take(3);
            // The length field counts from here: the two counts, the offsets, the values and the
            // texts. The name and the 3 bytes after it are outside it.
            const size_t start = c.at;
            l.n = c.i32();
            l.t = c.i32();
            for (int i = 0; i < l.n; ++i) l.offsets.push_back(c.i32());
            for (int i = 0; i < l.n; ++i) l.values.push_back(c.i32());
            const unsigned char* texts = c.take(static_cast<size_t>(l.t));
            if (!texts) break;
            // Each text is found by its offset and ends at its NUL, so the order of the texts in
            // the area does not matter.
            for (int off : l.offsets) l.texts.emplace_back(reinterpret_cast<const char*>(texts + off));
            l.payload.assign(b.begin() + static_cast<long>(start), b.begin() + static_cast<long>(c.at));
        } else {
            // Before release 106 a table has a two-byte count, a name of 10 bytes, two-byte values
            // and texts in fixed fields of 8 bytes. Nothing in it tells its length.
            l.n = c.i16();
            l.name = c.text(10);
            for (int i = 0; i < l.n; ++i) l.values.push_back(c.i16());
            for (int i = 0; i < l.n; ++i) l.texts.push_back(c.text(8));
        }
        // A table that was cut short is not added to the list, as its fields would be partly made
        // up of zeros.
        if (!c.ok) break;
        f.labels.push_back(l);
    }
    // Bytes left over count as a failure just like missing ones. This is how a test can tell that
    // a file ends right where its layout says.
    f.ok = c.ok && c.at == b.size();
    return f;
}

// ---------------------------------------------------------------- fixture

Bytes slurp(const std::string& path) {
    std::string s = read_file(path);
    return Bytes(s.begin(), s.end());
}

void spit(const std::string& path, const Bytes& b) { write_file(path, std::string(b.begin(), b.end())); }

// Each test writes its files in a directory of its own.
class DtaTest : public DataTest {
protected:
    // The directory is made after the base class is set up, and path() then gives names inside it.
    void SetUp() override {
        DataTest::SetUp();
        make_dir();
    }

    // Lists the directory so that a test can prove no temporary file was left behind. The order is
    // whatever the system returns, so comparisons here expect a single name.
    std::vector<std::string> files_in_dir() {
        std::vector<std::string> list;
        if (DIR* d = opendir(dir().c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..") list.push_back(n);
            }
            closedir(d);
        }
        return list;
    }

    // These three pass a line of arguments to the command, as if it had been typed after its name,
    // and return the return code. What the command displays is collected and fetched with take().
    int save(const std::string& args) { return run(cmd_save, args); }
    int use(const std::string& args) { return run(cmd_use, args); }
    int describe(const std::string& args) { return run([](int) { return dta_describe_using(); }, args); }

    // The dataset of sample_spec in memory.
    void make_sample(bool with_labels = true) {
        // The data are cleared first because a test may build the sample twice. The variable
        // numbers follow the order of the calls below, and the tests rely on a_b being 1 and s
        // being 6.
        dat_clear(1);
        ASSERT_EQ(var_add("a_b", ST_BYTE), 0);
        ASSERT_EQ(var_add("i", ST_INT), 0);
        ASSERT_EQ(var_add("l", ST_LONG), 0);
        ASSERT_EQ(var_add("f", ST_FLOAT), 0);
        ASSERT_EQ(var_add("d", ST_DOUBLE), 0);
        ASSERT_EQ(var_add("s", st_str(5)), 0);
        ASSERT_EQ(dat_set_obs(3), 0);
        // One row for each numeric variable, one column for each observation. The second
        // observation is missing throughout, and the third goes to or near the limits of the
        // smaller types. expect_sample_values and sample_record repeat these values and must
        // change along with them.
        const double vals[5][3] = {{1, MISSING, -127}, {-300, MISSING, 32766}, {100000, MISSING, -2147483647},
                                   {1.5, MISSING, -2.5}, {3.25, MISSING, 1e300}};
        for (int v = 1; v <= 5; ++v)
            for (int i = 1; i <= 3; ++i) dat_put_num(v, i, vals[v - 1][i - 1]);
        dat_put_str(6, 1, "abc");
        // Seven characters go into a string variable of five. The value must come back as "abcde",
        // which fills its field without a NUL.
        dat_put_str(6, 2, "abcdefg");
        dat_put_str(6, 3, "");
        tok_copy_bounded(g_ds.label, "a label", DATA_LABEL_SIZE);
        // These two formats differ from the defaults in ways that the old release cannot express,
        // so saving with old must rewrite them.
        var_set_format(4, "%-9.2fc");
        var_set_format(5, "%td");
        if (with_labels) {
            var_set_value_label(1, "yesno");
            HeapObject* set = lab_create("yesno", 0, 0);
            ASSERT_TRUE(set);
            // An insert returns the set to go on with, so the variable is assigned anew each time.
            set = lab_insert_at(set, 0, 0, "no");
            set = lab_insert_at(set, 1, 1, "yes");
            ASSERT_TRUE(set);
            // No variable names this set, which lets the tests show that save leaves it out.
            ASSERT_TRUE(lab_create("unused", 0, 0));
            ASSERT_EQ(var_label_set(1, "byte variable"), 0);
            // At 52 characters the label fits the 81-byte field of release 108, but is cut by the
            // 32-byte field of the old one.
            ASSERT_EQ(var_label_set(3, "a long label of more than thirty-two characters here"), 0);
            ASSERT_EQ(dat_char_set("_dta", "note0", "dataset note"), 0);
            ASSERT_EQ(dat_char_set("i", "note1", "int note"), 0);
        }
        // The key names i and f in that order, so both the entries and their order can be checked
        // in the file.
        const int key[] = {2, 4};
        dat_sort_key_set(key, 2);
        // The data are marked as changed so that a test can see save take the mark away.
        g_ds.changed = 1;
        g_committed_vars = g_ds.nvar;
    }

    // Checks the dataset against sample_spec's values.
    void expect_sample_values() {
        // The counts are asserted first, since the loops below would otherwise ask for variables
        // or observations that are not there. Such a failure leaves this helper but not the test
        // that called it.
        ASSERT_EQ(g_ds.nvar, 6);
        ASSERT_EQ(g_ds.nobs, 3);
        const double vals[5][3] = {{1, MISSING, -127}, {-300, MISSING, 32766}, {100000, MISSING, -2147483647},
                                   {1.5, MISSING, -2.5}, {3.25, MISSING, 1e300}};
        for (int v = 1; v <= 5; ++v)
            for (int i = 1; i <= 3; ++i) EXPECT_EQ(dat_get_num(v, i), vals[v - 1][i - 1]) << v << "," << i;
        char buf[16];
        EXPECT_STREQ(dat_get_str(6, 1, buf), "abc");
        // The stored text is what fitted into five bytes, not the seven characters that
        // make_sample put in.
        EXPECT_STREQ(dat_get_str(6, 2, buf), "abcde");
        EXPECT_STREQ(dat_get_str(6, 3, buf), "");
    }
};

std::string macro(const char* name) {
    // A macro that is not set gives an empty string, so a test can compare without checking for
    // null.
    const char* v = mac_value_ptr(name);
    return v ? v : "";
}

// Little-endian bytes of the values the records must hold.
Bytes le(unsigned long long v, int n) {
    // Writes the lowest byte first: 258 in two bytes becomes 02 01. Signed values are passed
    // through the unsigned type of their width, so -300 becomes 65236 and is written as D4 FE.
    Bytes b;
    for (int k = 0; k < n; ++k) b.push_back(static_cast<unsigned char>((v >> (8 * k)) & 0xFF));
    return b;
}
Bytes le_float(float f) {
    // The bits are copied, not converted, since the file holds the pattern of the number as it
    // lies in memory.
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return le(u, 4);
}
Bytes le_double(double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    return le(u, 8);
}

// The record of the sample's observation i as the file must hold it.
Bytes sample_record(int i, bool old) {
    // Counts observations from 0, unlike the dataset functions, which count from 1. The old flag
    // matters for one value alone, the missing double of the second observation.
    Bytes r;
    auto add = [&r](const Bytes& b) { r.insert(r.end(), b.begin(), b.end()); };
    switch (i) {
    case 0:
        add(le(1, 1)), add(le(static_cast<uint16_t>(-300), 2)), add(le(100000, 4)), add(le_float(1.5f)),
            add(le_double(3.25));
        // The field has five bytes, but just the text and its NUL are given. The caller cuts the
        // record from the file to the same length before comparing.
        add({'a', 'b', 'c', 0});
        break;
    case 1:
        // Missing is the largest value of each integer type: 127, 32767 and 2147483647. For a
        // float it is 2 to the power 127.
        add(le(127, 1)), add(le(32767, 2)), add(le(2147483647, 4)), add(le(0x7F000000u, 4));
        // A missing double is 2 to the power 1023, or 2 to the power 333 in the old release. Save
        // must convert one into the other.
        add(le(old ? 0x54C0000000000000ull : 0x7FE0000000000000ull, 8));
        add({'a', 'b', 'c', 'd', 'e'});
        break;
    default:
        add(le(static_cast<uint8_t>(-127), 1)), add(le(32766, 2)), add(le(static_cast<uint32_t>(-2147483647), 4)),
            add(le_float(-2.5f)), add(le_double(1e300));
        add({0});
        break;
    }
    return r;
}

// ---------------------------------------------------------------- layout of save

TEST_F(DtaTest, SaveWritesTheLayoutOfRelease108) {
    // Saves the sample and takes the file apart with parse_file, so that the writer is compared
    // with a reader that shares no code with it.
    make_sample();
    ASSERT_EQ(save(path("lay") + ", replace"), 0);
    // The name was given without an extension and gets ".dta". Asking to replace a file that does
    // not exist is no error, just a note.
    EXPECT_EQ(take(), "(Note: file " + path("lay.dta") + " not found)\nfile " + path("lay.dta") + " saved\n");
    const Bytes b = slurp(path("lay.dta"));
    const FileImage f = parse_file(b);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.release, 108);
    EXPECT_EQ(f.byteorder, 2);
    EXPECT_EQ(f.filetype, 1);
    EXPECT_EQ(f.header_bytes, 109);
    // This byte is 0 in a finished file; a later test sets it to mark an append that has not
    // ended.
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(f.nvar, 6);
    EXPECT_EQ(f.nobs, 3);
    EXPECT_EQ(f.label, "a label");
    // The time stamp: 17 characters (" d Mon yyyy hh:mm" with the day in
    // two columns) and the NUL.
    ASSERT_EQ(f.stamp.size(), 17u);
    // The stamp starts at 4 + 2 + 4 + 81 = 91, so its NUL is the last byte of the header.
    EXPECT_EQ(b[91 + 17], 0);
    EXPECT_EQ(f.stamp[11], ' ');
    EXPECT_EQ(f.stamp[14], ':');
    EXPECT_EQ(f.types, (std::vector<int>{'b', 'i', 'l', 'f', 'd', 132}));
    EXPECT_EQ(f.names, (std::vector<std::string>{"a_b", "i", "l", "f", "d", "s"}));
    EXPECT_EQ(f.sort, (std::vector<int>{2, 4}));
    EXPECT_EQ(f.formats, (std::vector<std::string>{"%8.0g", "%8.0g", "%12.0g", "%-9.2fc", "%td", "%9s"}));
    EXPECT_EQ(f.vlabels, (std::vector<std::string>{"yesno", "", "", "", "", ""}));
    EXPECT_EQ(f.varlabels[0], "byte variable");
    EXPECT_EQ(f.varlabels[2], "a long label of more than thirty-two characters here");
    EXPECT_EQ(f.varlabels[1], "");
    ASSERT_EQ(f.chars.size(), 2u);
    EXPECT_EQ(f.chars[0].owner, "_dta");
    EXPECT_EQ(f.chars[0].name, "note0");
    EXPECT_EQ(f.chars[0].text, "dataset note");
    // The length covers the 12 letters, their NUL and the 18 bytes of the two names, 31 in all.
    EXPECT_EQ(f.chars[0].length, 12 + 19);
    EXPECT_EQ(f.chars[1].owner, "i");
    EXPECT_EQ(f.chars[1].text, "int note");
    EXPECT_EQ(f.width, 1 + 2 + 4 + 4 + 8 + 5);
    for (int i = 0; i < 3; ++i) {
        Bytes want = sample_record(i, false);
        Bytes got(f.records.begin() + i * f.width, f.records.begin() + (i + 1) * f.width);
        // Bytes after a string's NUL have no meaning.
        if (i != 1) {
            const size_t nul = want.size() - 1;
            got.resize(nul + 1);
            want.resize(nul + 1);
        }
        EXPECT_EQ(got, want) << "record " << i;
    }
    // Only the label that a variable names is written, with its payload as held.
    ASSERT_EQ(f.labels.size(), 1u);
    const FileLabel& l = f.labels[0];
    EXPECT_EQ(l.name, "yesno");
    EXPECT_EQ(l.n, 2);
    // The text area holds "no" and "yes", each with its NUL: 3 + 4 bytes.
    EXPECT_EQ(l.t, 7);
    // Two counts make 8 bytes, two offsets and two values 16, and the texts 7.
    EXPECT_EQ(l.length, 8 + 16 + 7);
    EXPECT_EQ(l.values, (std::vector<int>{0, 1}));
    EXPECT_EQ(l.texts, (std::vector<std::string>{"no", "yes"}));
    // The saved state.
    EXPECT_EQ(g_ds.changed, 0);
    EXPECT_EQ(macro("S_FN"), path("lay.dta"));
    EXPECT_EQ(macro("S_FNDATE"), f.stamp);
}

TEST_F(DtaTest, SaveOldWritesRelease105) {
    make_sample();
    ASSERT_EQ(save(path("old") + ", old"), 0);
    const FileImage f = parse_file(slurp(path("old.dta")));
    // The parser succeeds only if no byte is left over, so this also proves that nothing follows
    // the records.
    ASSERT_TRUE(f.ok);   // ends right after the observations: no label section
    EXPECT_EQ(f.release, 105);
    EXPECT_EQ(f.header_bytes, 60);
    EXPECT_EQ(f.stamp.size(), 17u);
    EXPECT_TRUE(f.labels.empty());
    // Plain formats: commas and left justification go, dates become %d or %9.0g.
    EXPECT_EQ(f.formats[3], "%9.2f");
    EXPECT_EQ(f.formats[4], "%9.0g");
    // Variable labels cut to 31 characters.
    EXPECT_EQ(f.varlabels[2], std::string("a long label of more than thirty-two characters here").substr(0, 31));
    EXPECT_EQ(f.chars.size(), 2u);
    // The second observation holds the missing values, and with them the one number whose pattern
    // differs between the releases.
    Bytes got(f.records.begin() + f.width, f.records.begin() + 2 * f.width);
    EXPECT_EQ(got, sample_record(1, true));
    // A missing double in memory is untouched by the conversion.
    EXPECT_EQ(dat_get_num(5, 2), MISSING);
}

TEST_F(DtaTest, SaveLeavesOutTheEsampleMarkerUnlessAll) {
    // The name "(e)" is added with the internal flag raised, and the flag is lowered right after
    // so that it does not affect what follows.
    make_sample(false);
    g_var_internal_add = 1;
    ASSERT_EQ(var_add("(e)", ST_BYTE), 0);
    g_var_internal_add = 0;
    for (int i = 1; i <= 3; ++i) dat_set_byte(7, i, 1);
    ASSERT_EQ(save(path("e")), 0);
    // The seventh variable is in memory but not in the file; with the option all it is written
    // like the others.
    EXPECT_EQ(parse_file(slurp(path("e.dta"))).nvar, 6);
    ASSERT_EQ(save(path("e") + ", replace all"), 0);
    const FileImage f = parse_file(slurp(path("e.dta")));
    EXPECT_EQ(f.nvar, 7);
    EXPECT_EQ(f.names[6], "(e)");
}

TEST_F(DtaTest, SaveRefusals) {
    // No observations: the message and 2000, so that a do-file stops; no file.
    ASSERT_EQ(var_add("x", ST_FLOAT), 0);
    EXPECT_EQ(save(path("none")), 2000);
    EXPECT_EQ(take(), "no observations\n");
    // The refusal must come before a file is created, so the directory is still empty.
    EXPECT_TRUE(files_in_dir().empty());
    // No variables.
    dat_clear(1);
    ASSERT_EQ(dat_set_obs(2), 0);
    EXPECT_EQ(save(path("none")), 111);
    EXPECT_EQ(take(), "no variables defined\n");
    // An existing file is not replaced without replace.
    make_sample(false);
    ASSERT_EQ(save(path("x")), 0);
    // The bytes are kept and the data then altered, so that a save which wrongly went through
    // would show as a difference.
    const Bytes before = slurp(path("x.dta"));
    take();
    dat_put_num(1, 1, 42);
    EXPECT_EQ(save(path("x")), 602);
    EXPECT_EQ(take(), "file " + path("x.dta") + " already exists\n");
    EXPECT_EQ(slurp(path("x.dta")), before);
    // Other parts of the line.
    EXPECT_EQ(save(path("x") + " if 1"), 101);
    EXPECT_EQ(save(path("x") + ", bogus"), 198);
    EXPECT_EQ(save(""), 198);
    EXPECT_EQ(save("http://example.com/x.dta"), 633);
}

TEST_F(DtaTest, SaveWithOnlyOptionsUsesTheLastFileName) {
    // The name comes from the save before. The altered value 7 is read back from that same file,
    // which shows that the second save really wrote to it.
    make_sample(false);
    ASSERT_EQ(save(path("first")), 0);
    dat_put_num(1, 1, 7);
    take();
    ASSERT_EQ(save(", replace"), 0);
    EXPECT_EQ(take(), "file " + path("first.dta") + " saved\n");
    ASSERT_EQ(use(path("first") + ", clear"), 0);
    EXPECT_EQ(dat_get_num(1, 1), 7);
}

// A save that fails part-way (disk full, Break) leaves the old file whole
// and no temporary file behind.
TEST_F(DtaTest, FailedSaveKeepsTheOldFile) {
    make_sample(false);
    ASSERT_EQ(save(path("keep")), 0);
    const Bytes before = slurp(path("keep.dta"));
    // At 24 bytes a record, 20000 observations make 480000 bytes, well above the size limit of
    // 100000 set below. The write therefore fails part-way and not at the start.
    ASSERT_EQ(dat_set_obs(20000), 0);
    take();

    // The flag is raised beforehand, so save meets the Break while it works and returns 1. It is
    // lowered by hand before the next command.
    g_interp.break_flag = 1;
    EXPECT_EQ(save(path("keep") + ", replace"), 1);
    g_interp.break_flag = 0;
    EXPECT_EQ(slurp(path("keep.dta")), before);
    EXPECT_EQ(files_in_dir(), std::vector<std::string>{"keep.dta"});

    // A file size limit makes the write fail as a full disk does.
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    struct rlimit small = old_limit;
    // Lowering just the soft limit makes it possible to raise it again afterwards.
    small.rlim_cur = 100000;
    // By default the signal sent on passing the limit ends the process. When it is ignored the
    // write returns an error instead, which is what the test needs.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    take();
    const int rc = save(path("keep") + ", replace");
    // The limit and the handler are put back before the checks, so that a failure can be reported
    // without the limit in force.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(rc, 699);
    EXPECT_EQ(take(), "insufficient disk space\n");
    EXPECT_EQ(slurp(path("keep.dta")), before);
    EXPECT_EQ(files_in_dir(), std::vector<std::string>{"keep.dta"});
}

// A postfile whose write fails on a full disk ends; its file keeps the
// observations of its last finished write, says so, and use reads them.
TEST_F(DtaTest, PostfileOnAFullDiskKeepsItsLastWrite) {
    make_dir();
    const std::string file = path("pf");
    ASSERT_EQ(run("postfile h a b using " + file + ", every(1000)"), 0);
    // Posts 3000 observations with a running from 0 to 2999 and b equal to 1. Two thousands are
    // written to the file by then, and the third is still held in memory.
    write_file(path("posts.do"), "local i 0\nwhile `i' < 3000 {\n    post h (`i') (1)\n    local i = `i' + 1\n}\n");
    ASSERT_EQ(run("do " + path("posts.do")), 0);
    take();
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    struct rlimit small = old_limit;
    // An observation is two floats, 8 bytes. The observations take 16000 bytes after two writes
    // and would take 24000 after three.
    small.rlim_cur = 20000;   // two writes of 8000 bytes fit, the third does not
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // This post is the one that forces the third thousand out, so the error appears here and not
    // in the loop before.
    const int rc = run("post h (3000) (1)");
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(rc, 699);
    EXPECT_EQ(take(), "insufficient disk space\n(note: file " + file + ".dta holds 2000 observations)\nr(699);\n");
    // The failure has ended the postfile, so its name is no longer known and closing it returns
    // 111.
    EXPECT_EQ(run("postclose h"), 111);
    ASSERT_EQ(run("use " + file + ", clear"), 0);
    EXPECT_EQ(g_ds.nobs, 2000);
    take();
    // Counts the observations that are not as posted; a count of 0 shows that the two finished
    // writes are whole and in order.
    ASSERT_EQ(run("count if a != _n - 1 | b != 1"), 0);
    EXPECT_NE(take().find(" 0\n"), std::string::npos);
}

// A results file left by a program stopped while it appended (the header
// marked, part of the new observations after the counted ones) reads as it
// was after its last finished write, by use and by append. The mark
// excuses nothing else: without it, with a variable naming a value label,
// or with counted observations missing, the file is refused as before.
TEST_F(DtaTest, AnAppendThatNeverFinishedIsPassedOver) {
    ASSERT_EQ(run("postfile h a b using " + path("pf") + ", double every(2)"), 0);
    // Variable a holds 1 to 4 and b the same values negated, so a misplaced byte would show in
    // either column.
    for (int i = 1; i <= 4; ++i) ASSERT_EQ(run("post h (" + std::to_string(i) + ") (" + std::to_string(-i) + ")"), 0);
    ASSERT_EQ(run("postclose h"), 0);
    const Bytes whole = slurp(path("pf.dta"));
    // Two doubles and 3 bytes of the next observations: 5, -5, then 6 cut.
    const double next[3] = {5, -5, 6};
    const auto* p = reinterpret_cast<const unsigned char*>(next);
    // These 19 bytes are one complete observation and the first 3 bytes of another. Not even the
    // complete one may be read, since the header does not count it.
    const Bytes tail(p, p + 19);
    // The header, 2 types, 2 names of 9 bytes, 3 sort entries of 2 bytes and 2 formats of 12 bytes
    // come first, so the value-label name of the first variable is at 159.
    const size_t vlabels_at = 109 + 2 * (1 + 9) + 2 * 3 + 2 * 12;
    // The flags say which changes are made to a copy of the finished file. The return code decides
    // whether the loop goes on to read the data or stops at the refusal.
    struct Case {
        const char* what;
        bool mark, torn, labelled;
        size_t cut;   // bytes of counted observations missing
        int rc;
    };
    const Case cases[] = {
        {"marked, part of an append after the observations", true, true, false, 0, 0},
        {"marked, nothing appended yet", true, false, false, 0, 0},
        {"not marked", false, true, false, 0, 610},
        {"marked, a variable naming a value label", true, true, true, 0, 610},
        {"marked, a counted observation cut short", true, false, false, 8, 610},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cut is taken from the end of the counted observations; one double of 8 bytes is
        // enough to leave the last of them incomplete.
        Bytes b(whole.begin(), whole.end() - static_cast<long>(c.cut));
        if (c.mark) b[3] = 'a';
        if (c.labelled) std::memcpy(b.data() + vlabels_at, "lab", 3);
        if (c.torn) b.insert(b.end(), tail.begin(), tail.end());
        spit(path("t.dta"), b);
        take();
        EXPECT_EQ(use(path("t") + ", clear"), c.rc);
        if (c.rc != 0) {
            EXPECT_EQ(take(), "file " + path("t.dta") + " not Orvex format\n");
            // A refused file leaves no observations in memory, as the clear option has already let
            // the old data go.
            EXPECT_EQ(g_ds.nobs, 0);
            continue;
        }
        ASSERT_EQ(g_ds.nobs, 4);
        // The same file is appended to its own data, giving 1, 2, 3, 4 twice. The remainder in the
        // loop turns observation 5 back into 1.
        EXPECT_EQ(run("append using " + path("t")), 0);
        ASSERT_EQ(g_ds.nobs, 8);
        for (int i = 1; i <= 8; ++i) {
            EXPECT_EQ(dat_get_num(1, i), (i - 1) % 4 + 1) << i;
            EXPECT_EQ(dat_get_num(2, i), -((i - 1) % 4 + 1)) << i;
        }
    }
}

// What save writes, use reads back: a dataset holding two variables of one
// name (as scratch variables left outside a command would make) is refused
// before anything is written, and an old file of that name stays whole.
TEST_F(DtaTest, SaveWritesOnlyWhatUseReadsBack) {
    make_sample(false);
    ASSERT_EQ(save(path("same")), 0);
    const Bytes before = slurp(path("same.dta"));
    // The flag lets both variables be added under one name, a state that the tests cannot reach
    // through the ordinary commands.
    g_var_internal_add = 1;
    ASSERT_EQ(var_add("_delete", ST_BYTE), 0);
    ASSERT_EQ(var_add("_delete", ST_BYTE), 0);
    g_var_internal_add = 0;
    take();
    for (const char* opts : {"", ", old", ", all"}) {
        SCOPED_TRACE(opts);
        EXPECT_EQ(save(path("twice") + opts), 110);
        EXPECT_EQ(take(), "two variables are named _delete; nothing written\n");
        // The line needs one comma before its options: after ", old" the word is added with a
        // blank, and the empty string needs a comma of its own. The existing file must survive
        // each of these tries.
        EXPECT_EQ(save(path("same") + (*opts ? std::string(opts) + " replace" : ", replace")), 110);
        take();
    }
    EXPECT_EQ(slurp(path("same.dta")), before);
    EXPECT_EQ(files_in_dir(), std::vector<std::string>{"same.dta"});
    // The preserved copy is read back by restore: it is refused alike.
    EXPECT_EQ(run(cmd_preserve, ""), 110);
    EXPECT_FALSE(dat_preserved());
    take();

    // One of the two gone, the file is written and read back whole.
    const int last = 8;
    ASSERT_EQ(dat_drop_var_numbers(&last, 1), 0);
    ASSERT_EQ(save(path("once")), 0);
    ASSERT_EQ(use(path("once") + ", clear"), 0);
    EXPECT_EQ(g_ds.nvar, 7);
    EXPECT_STREQ(var_name(7), "_delete");
}

// ---------------------------------------------------------------- round trips

TEST_F(DtaTest, RoundTripKeepsEverything) {
    // Both releases go through the same checks, and the differences are spelled out where the old
    // one loses something.
    for (bool old : {false, true}) {
        SCOPED_TRACE(old ? "old" : "108");
        make_sample();
        ASSERT_EQ(save(path("rt") + ", replace" + (old ? " old" : "")), 0);
        const std::string stamp = macro("S_FNDATE");
        // The value labels are removed from memory, so that a set found after the read must have
        // come from the file.
        mem_obj_drop_type(OBJ_VALUE_LABEL);
        take();
        ASSERT_EQ(use(path("rt") + ", clear"), 0);
        EXPECT_EQ(take(), "(a label)\n");
        expect_sample_values();
        EXPECT_EQ(g_ds.changed, 0);
        EXPECT_EQ(macro("S_FN"), path("rt.dta"));
        EXPECT_EQ(macro("S_FNDATE"), stamp);
        EXPECT_STREQ(g_ds.label, "a label");
        EXPECT_EQ(g_ds.sort_key[0], 2);
        EXPECT_EQ(g_ds.sort_key[1], 4);
        EXPECT_EQ(g_ds.sort_key[2], 0);
        EXPECT_STREQ(g_ds.format[3], old ? "%9.2f" : "%-9.2fc");
        EXPECT_STREQ(g_ds.vlabel[0], "yesno");
        char buf[100];
        EXPECT_STREQ(var_label_get(1, buf), "byte variable");
        // The label of 52 characters is shorter than 80 and stays whole in release 108; the old
        // release keeps 31.
        EXPECT_EQ(std::string(var_label_get(3, buf)),
                  std::string("a long label of more than thirty-two characters here").substr(0, old ? 31 : 80));
        EXPECT_STREQ(dat_char_get("_dta", "note0", buf, sizeof buf), "dataset note");
        EXPECT_STREQ(dat_char_get("i", "note1", buf, sizeof buf), "int note");
        // Value labels travel in release 108 only.
        HeapObject* set = lab_find_set("yesno");
        if (old) {
            EXPECT_EQ(set, nullptr);
        } else {
            ASSERT_TRUE(set);
            EXPECT_TRUE(lab_value_text(set, buf, 1, sizeof buf));
            EXPECT_STREQ(buf, "yes");
        }
        EXPECT_EQ(lab_find_set("unused"), nullptr);
    }
}

TEST_F(DtaTest, RoundTripOfEveryStorageTypeAtItsLimits) {
    ASSERT_EQ(var_add("b", ST_BYTE), 0);
    ASSERT_EQ(var_add("i", ST_INT), 0);
    ASSERT_EQ(var_add("l", ST_LONG), 0);
    ASSERT_EQ(var_add("f", ST_FLOAT), 0);
    ASSERT_EQ(var_add("d", ST_DOUBLE), 0);
    ASSERT_EQ(var_add("s1", st_str(1)), 0);
    ASSERT_EQ(var_add("s80", st_str(80)), 0);
    // Here a row is an observation and a column a variable, the other way round from the table in
    // make_sample. The rows hold the lowest and highest values, zeros with very small fractions,
    // and missing.
    const double rows[][5] = {{-127, -32767, -2147483647, -0x1p124, -DBL_MAX},
                              {126, 32766, 2147483646, 0x1p124, 0x1.fffffffffffffp1022},
                              {0, 0, 0, 1e-36, 5e-324},
                              {MISSING, MISSING, MISSING, MISSING, MISSING}};
    ASSERT_EQ(dat_set_obs(4), 0);
    // The long string fills its 80 bytes in the odd observations. The short one in between would
    // show leftovers of its neighbour if the end of the text were lost.
    std::string long_text(80, 'z');
    for (int i = 1; i <= 4; ++i) {
        for (int v = 1; v <= 5; ++v) dat_put_num(v, i, rows[i - 1][v - 1]);
        dat_put_str(6, i, i % 2 ? "q" : "");
        dat_put_str(7, i, i % 2 ? long_text.c_str() : "short");
    }
    // The expected values are read from memory and not from the table, since a float cannot hold
    // 1e-36 exactly and would differ from the double written there.
    std::vector<std::vector<double>> want(4, std::vector<double>(5));
    for (int i = 1; i <= 4; ++i)
        for (int v = 1; v <= 5; ++v) want[i - 1][v - 1] = dat_get_num(v, i);
    // The second pass saves what the first one has read, so an error made on the way would carry
    // through both.
    for (bool old : {false, true}) {
        ASSERT_EQ(save(path("lim") + ", replace" + (old ? " old" : "")), 0);
        ASSERT_EQ(use(path("lim") + ", clear"), 0);
        char buf[100];
        for (int i = 1; i <= 4; ++i) {
            for (int v = 1; v <= 5; ++v) EXPECT_EQ(dat_get_num(v, i), want[i - 1][v - 1]) << v << "," << i;
            EXPECT_STREQ(dat_get_str(6, i, buf), i % 2 ? "q" : "");
            EXPECT_STREQ(dat_get_str(7, i, buf), i % 2 ? long_text.c_str() : "short");
        }
    }
}

// ---------------------------------------------------------------- releases and byte orders

TEST_F(DtaTest, ReadsEveryReleaseInBothByteOrders) {
    for (int release = 102; release <= 108; ++release) {
        for (bool big : {false, true}) {
            // Release 102 has no byte-order field, so there is no big-endian form of it.
            if (release == 102 && big) continue;
            SCOPED_TRACE("release " + std::to_string(release) + (big ? " big-endian" : ""));
            dat_clear(1);
            mem_obj_drop_type(OBJ_VALUE_LABEL);
            FileSpec s = sample_spec(release, big);
            spit(path("r.dta"), build_file(s));
            take();
            ASSERT_EQ(use(path("r.dta") + ", clear"), 0);
            std::string want = "(a label)\n";
            // The sample for these releases names its first variable "a.b", which is not a valid
            // name here, so use renames it and says so.
            if (release < 107) want += "Warning:  renamed a.b to a_b\n";
            EXPECT_EQ(take(), want);
            expect_sample_values();
            EXPECT_STREQ(g_ds.name[0], "a_b");
            char buf[100];
            EXPECT_STREQ(var_label_get(1, buf), "byte variable");
            EXPECT_EQ(std::string(var_label_get(3, buf)),
                      std::string(s.vars[2].varlabel).substr(0, release >= 107 ? 80 : 31));
            EXPECT_EQ(g_ds.sort_key[0], 2);
            // The time stamp, like the characteristics checked at the end of the loop, exists from
            // release 105 on. For an earlier file the macro must be empty, not left over from the
            // file before.
            EXPECT_EQ(macro("S_FNDATE"), release >= 105 ? s.stamp : "");
            // Renaming on the way in does not count as a change to the data.
            EXPECT_EQ(g_ds.changed, 0);
            HeapObject* set = lab_find_set("yesno");
            ASSERT_TRUE(set);
            EXPECT_TRUE(lab_value_text(set, buf, 0, sizeof buf));
            EXPECT_STREQ(buf, "no");
            EXPECT_EQ(dat_char_get("i", "note1", buf, sizeof buf)[0] != 0, release >= 105);
        }
    }
}

TEST_F(DtaTest, OldMissingInASortVariableClearsTheSortKey) {
    // In the old form a missing double was 2 to the power 333, about 1.7e100, so a large number
    // such as 1e300 sorted after it. With today's missing value the order is the other way round,
    // so the key read from the file may no longer be true and is dropped.
    FileSpec s = sample_spec(106, false);
    s.sort = {5, 2};   // d holds an old missing value
    spit(path("s.dta"), build_file(s));
    ASSERT_EQ(use(path("s") + ", clear"), 0);
    EXPECT_EQ(take(),
              "(a label)\nWarning:  renamed a.b to a_b\n"
              "Warning:  old-format data was sorted by d i \n"
              "          due to changes in Orvex, the sort information had to be cleared\n"
              "          in this case; you must reissue the sort command if you care\n");
    EXPECT_EQ(g_ds.sort_key[0], 0);
    EXPECT_EQ(dat_get_num(5, 2), MISSING);
}

TEST_F(DtaTest, DottedNameTakesTheFirstFreeCharacter) {
    // The usual replacement "a_b" already belongs to the second variable, so the next character to
    // be tried is 1.
    FileSpec s = sample_spec(104, false);
    s.vars[1].name = "a_b";   // taken: a.b becomes a1b
    spit(path("dot.dta"), build_file(s));
    ASSERT_EQ(use(path("dot") + ", clear"), 0);
    EXPECT_EQ(take(), "(a label)\nWarning:  renamed a.b to a1b\n");
    EXPECT_STREQ(g_ds.name[0], "a1b");
    EXPECT_EQ(g_ds.changed, 0);
}

// ---------------------------------------------------------------- forms of use

TEST_F(DtaTest, UseWithIfInAndVarlist) {
    dat_clear(1);
    ASSERT_EQ(var_add("x", ST_LONG), 0);
    ASSERT_EQ(var_add("y", ST_DOUBLE), 0);
    ASSERT_EQ(var_add("z", st_str(3)), 0);
    ASSERT_EQ(dat_set_obs(100), 0);
    // The three variables can be told apart by value: x is the observation number, y half of it
    // and z the remainder by 7 as a string. Each check below can thus name the observation it
    // expects.
    for (int i = 1; i <= 100; ++i) {
        dat_put_num(1, i, i);
        dat_put_num(2, i, i * 0.5);
        dat_put_str(3, i, std::to_string(i % 7).c_str());
    }
    const int key[] = {1, 2};
    dat_sort_key_set(key, 2);
    ASSERT_EQ(save(path("f")), 0);
    take();

    // if and no varlist: all variables, the matching observations.
    ASSERT_EQ(use("if mod(x,10)==0 using " + path("f") + ", clear"), 0);
    ASSERT_EQ(g_ds.nvar, 3);
    ASSERT_EQ(g_ds.nobs, 10);
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(dat_get_num(1, i), 10 * i);
    // in, checked against the file.
    ASSERT_EQ(use("in 95/l using " + path("f") + ", clear"), 0);
    ASSERT_EQ(g_ds.nobs, 6);
    EXPECT_EQ(dat_get_num(1, 1), 95);
    // The file has 100 observations, so the range reaches one too far. The old data are gone by
    // then, and the dataset is left empty.
    EXPECT_EQ(use("in 90/101 using " + path("f") + ", clear"), 198);
    EXPECT_EQ(g_ds.nvar, 0);
    // in with if.
    ASSERT_EQ(use("in 1/50 if y > 20 using " + path("f") + ", clear"), 0);
    EXPECT_EQ(g_ds.nobs, 10);
    EXPECT_EQ(dat_get_num(1, 1), 41);
    // A varlist in the reverse of the file order loads the file's order;
    // the sort key keeps the selected leading variables.
    ASSERT_EQ(use("y x using " + path("f") + ", clear"), 0);
    ASSERT_EQ(g_ds.nvar, 2);
    EXPECT_STREQ(g_ds.name[0], "x");
    EXPECT_STREQ(g_ds.name[1], "y");
    EXPECT_EQ(g_ds.sort_key[0], 1);
    EXPECT_EQ(g_ds.sort_key[1], 2);
    EXPECT_EQ(dat_get_num(2, 100), 50);
    // The first sort variable unselected: no sort key; the second: only the first.
    ASSERT_EQ(use("y z using " + path("f") + ", clear"), 0);
    EXPECT_EQ(g_ds.sort_key[0], 0);
    ASSERT_EQ(use("z x using " + path("f") + ", clear"), 0);
    EXPECT_STREQ(g_ds.name[0], "x");
    EXPECT_EQ(g_ds.sort_key[0], 1);
    EXPECT_EQ(g_ds.sort_key[1], 0);
    char buf[8];
    // The file's order puts z second here, and 13 leaves a remainder of 6 when divided by 7.
    EXPECT_STREQ(dat_get_str(2, 13, buf), "6");
    // A condition may name only selected variables.
    ASSERT_EQ(use("x z if x > 98 using " + path("f") + ", clear"), 0);
    EXPECT_EQ(g_ds.nobs, 2);
    // The condition names x, which is not among the variables to load, so the command fails and
    // leaves no data behind.
    EXPECT_NE(use("z if x > 98 using " + path("f") + ", clear"), 0);
    EXPECT_EQ(g_ds.nvar, 0);
    EXPECT_EQ(use("w using " + path("f") + ", clear"), 111);
    EXPECT_EQ(g_ds.nvar, 0);
    take();
}

// _n and _N in use if count in the file, as sum() does, whatever was kept
// before; a subscript would look at observations not read yet.
TEST_F(DtaTest, UseIfCountsObservationsInTheFile) {
    dat_clear(1);
    ASSERT_EQ(var_add("x", ST_LONG), 0);
    ASSERT_EQ(var_add("y", ST_DOUBLE), 0);
    ASSERT_EQ(dat_set_obs(100), 0);
    // The values of y run down from 100 while x runs up, so a condition on one can be checked
    // through the other.
    for (int i = 1; i <= 100; ++i) {
        dat_put_num(1, i, i);
        dat_put_num(2, i, 101 - i);
    }
    ASSERT_EQ(save(path("f")), 0);
    const std::string f = " using " + path("f") + ", clear";
    struct Case {
        const char* args;
        int nobs;
        double first_x;
    };
    // With y below 11, x runs from 91 to 100, which is 10 observations. In the range from 11 on _n
    // starts at 11, but sum(1) starts at 1 with the first observation tested: "in 51/100 if sum(1)
    // <= 2" keeps 51 and 52.
    const Case cases[] = {
        {"if _n > 95", 5, 96},
        {"if _n == _N", 1, 100},
        {"if _N == 100 & x <= 3", 3, 1},
        {"if _n == x & y < 11", 10, 91},
        {"in 11/20 if _n > 15", 5, 16},
        {"if sum(1) > 98", 2, 99},
        {"in 51/100 if sum(1) <= 2", 2, 51},
        {"x if _n > 95", 5, 96},
        {"y x if _n == _N", 1, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ASSERT_EQ(use(c.args + f), 0);
        EXPECT_EQ(g_ds.nobs, c.nobs);
        if (g_ds.nobs) {
            // The first variable is x in each case, even for the list "y x", because the order of
            // the file is kept.
            EXPECT_EQ(dat_get_num(1, 1), c.first_x);
        }
    }
    // _n counts in memory again after the read.
    dat_clear(1);
    ASSERT_EQ(run("set obs 3"), 0);
    ASSERT_EQ(run("generate n = _n * 10 + _N"), 0);
    EXPECT_EQ(dat_get_num(1, 3), 33);
    take();
    // A subscript is refused in each of its forms, whether it points backward, to the first
    // observation or to the last, and whether or not a list of variables is given.
    for (const char* args : {"if x[_n-1] > 5", "x if x[1] == 1", "if y > 50 | x[_N] == 100"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(use(args + f), 101);
        EXPECT_EQ(take(), "subscripts not allowed with use if: the file is read one observation at a time\n");
        EXPECT_EQ(g_ds.nvar, 0);
    }
}

// use loads a file of as many variables as the variable table holds, whole
// or in part; one more is refused before the data in memory are touched.
TEST_F(DtaTest, FileOfMoreVariablesThanMayBeLoaded) {
    // One file is just as wide as the variable table, the other wider by a single variable, so
    // both sides of the border are tested.
    spit(path("w2049.dta"), build_file(dta_build::wide_spec(102, 2049, 2)));
    spit(path("w2048.dta"), build_file(dta_build::wide_spec(102, 2048, 2)));
    make_sample(false);
    g_ds.changed = 0;
    take();
    // Even when two variables are asked for, or one observation, the file with 2049 variables is
    // refused.
    for (const char* args : {"", "v1 v2 using ", "if v1 == 1 using "}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(use(args + path("w2049") + ", clear"), 900);
        EXPECT_EQ(take(), "no room to add more variables\n");
        // The clear option was given, yet the sample must still be whole: the width is checked
        // before the old data are dropped.
        expect_sample_values();
    }
    ASSERT_EQ(use(path("w2048") + ", clear"), 0);
    EXPECT_EQ(g_ds.nvar, 2048);
    EXPECT_EQ(g_ds.nobs, 2);
    EXPECT_EQ(run("count if v2048 == 2"), 0);
    // The table is full: a variable more is refused, not lost.
    EXPECT_EQ(run("generate byte extra = 1"), 902);
    EXPECT_EQ(g_ds.nvar, 2048);
    // A full table can be saved again, and the file made here serves below for loading two of its
    // variables.
    EXPECT_EQ(save(path("again") + ", replace"), 0);
    EXPECT_EQ(use(path("w2049") + ", clear"), 900);
    EXPECT_EQ(g_ds.nvar, 2048);
    EXPECT_EQ(use("v5 v2048 using " + path("again") + ", clear"), 0);
    EXPECT_EQ(g_ds.nvar, 2);
    EXPECT_EQ(g_ds.nobs, 2);
    // In the wide files each variable holds the observation number, so one assertion proves that
    // the first and last columns were read from the right place.
    EXPECT_EQ(run("assert v5 == _n & v2048 == _n"), 0);
    EXPECT_EQ(use("if v1 == 1 using " + path("w2048") + ", clear"), 0);
    EXPECT_EQ(g_ds.nvar, 2048);
    EXPECT_EQ(g_ds.nobs, 1);
    take();
}

// A command whose list is every variable when none is typed works on a
// full variable table; a typed list of them all is one too many.
TEST_F(DtaTest, TheDefaultListHoldsAFullVariableTable) {
    spit(path("w2048.dta"), build_file(dta_build::wide_spec(102, 2048, 3)));
    ASSERT_EQ(use(path("w2048") + ", clear"), 0);
    ASSERT_EQ(g_ds.nvar, 2048);
    take();
    // Without a list the command covers the 2048 variables; the three typed forms below name the
    // same ones and return 103.
    EXPECT_EQ(run("describe, short"), 0);
    EXPECT_NE(take().find("vars:         2,048"), std::string::npos);
    EXPECT_EQ(run("describe"), 0);
    EXPECT_NE(take().find("v2048"), std::string::npos);
    for (const char* typed : {"describe _all", "describe v1-v2048", "drop v*"}) {
        EXPECT_EQ(run(typed), 103) << typed;
        EXPECT_EQ(take(), "too many variables specified\nr(103);\n") << typed;
    }

    // Every value written, one line a observation: the names, then 1, 2, 3.
    const auto fields = [](const std::string& text) {
        std::vector<std::string> words;
        std::istringstream in(text);
        for (std::string w; in >> w;) words.push_back(w);
        return words;
    };
    EXPECT_EQ(run("outsheet using " + path("w.out") + ", replace"), 0);
    const std::string sheet = read_file(path("w.out"));
    // One line of names and three of observations, each with 2047 tabs between its 2048 fields.
    EXPECT_EQ(std::count(sheet.begin(), sheet.end(), '\n'), 4);
    EXPECT_EQ(std::count(sheet.begin(), sheet.end(), '\t'), 4 * 2047);
    EXPECT_EQ(fields(sheet).size(), 4u * 2048);
    EXPECT_EQ(run("outfile using " + path("w.raw") + ", replace"), 0);
    const std::vector<std::string> raw = fields(read_file(path("w.raw")));
    // This file has no line of names. The first 2048 words belong to observation 1, so word 2047,
    // counted from 0, is still "1" and the next one is "2".
    ASSERT_EQ(raw.size(), 3u * 2048);
    EXPECT_EQ(raw[2047], "1");
    EXPECT_EQ(raw[2048], "2");
    EXPECT_EQ(raw.back(), "3");

    take();
    EXPECT_EQ(run("drop if v2048 == 2"), 0);
    // Observations 1 and 3 are left after the drop, so the second of them is the original third.
    // Its value 3 is checked after the file is read back.
    EXPECT_EQ(run("keep in 2"), 0);
    EXPECT_EQ(take(), "(1 observation deleted)\n(1 observation deleted)\n");
    ASSERT_EQ(g_ds.nobs, 1);
    EXPECT_EQ(g_ds.nvar, 2048);
    EXPECT_EQ(save(path("one") + ", replace"), 0);
    ASSERT_EQ(use(path("one") + ", clear"), 0);
    EXPECT_EQ(g_ds.nvar, 2048);
    EXPECT_EQ(g_ds.nobs, 1);
    EXPECT_EQ(dat_get_num(2048, 1), 3);
    take();
}

TEST_F(DtaTest, UseRefusesToLoseChangedData) {
    make_sample(false);
    ASSERT_EQ(save(path("c")), 0);
    // The mark is set by hand, since the save before it has cleared it and use would otherwise go
    // ahead.
    g_ds.changed = 1;
    take();
    EXPECT_EQ(use(path("c")), 4);
    EXPECT_EQ(take(), "no; data in memory would be lost\n");
    // Loading a part of a file replaces the data just as loading the whole does, so it is refused
    // alike.
    EXPECT_EQ(use("i using " + path("c")), 4);
    EXPECT_EQ(g_ds.nvar, 6);
    // The option replace has the same effect as clear. The mark is set again for the next command,
    // because a finished read clears it.
    EXPECT_EQ(use(path("c") + ", replace"), 0);
    g_ds.changed = 1;
    EXPECT_EQ(use("i using " + path("c") + ", clear"), 0);
    EXPECT_EQ(g_ds.nvar, 1);
    EXPECT_EQ(use(path("nosuch") + ", clear"), 601);
}

TEST_F(DtaTest, NolabelLeavesNoValueLabels) {
    make_sample();
    ASSERT_EQ(save(path("n")), 0);
    // The set is still in memory after the save, which makes its absence after the read
    // meaningful.
    EXPECT_TRUE(lab_find_set("unused"));
    ASSERT_EQ(use(path("n") + ", clear nolabel"), 0);
    EXPECT_EQ(lab_find_set("yesno"), nullptr);
    EXPECT_EQ(lab_find_set("unused"), nullptr);
    // The variable goes on naming its label, although no set of that name is loaded.
    EXPECT_STREQ(g_ds.vlabel[0], "yesno");
}

// ---------------------------------------------------------------- describe using

TEST_F(DtaTest, DescribeUsingListsAFile) {
    FileSpec s = sample_spec(108, true);
    // Without a data label the heading shows blanks in its place. The longer variable label set
    // next does not fit its column and must be broken.
    s.label = "";
    s.vars[2].varlabel = "a label of forty characters, to be broken";
    spit(path("desc.dta"), build_file(s));
    res_clear_r_result();
    // The three results are posted with 0 in this order so that they hold the places 1, 2 and 3.
    // The values describe puts there are read by place further down.
    res_post_r_scalar("N", 0);
    res_post_r_scalar("k", 0);
    res_post_r_scalar("width", 0);
    take();
    ASSERT_EQ(describe("using " + path("desc")), 0);
    const std::string rule(79, '-');
    const std::string head = "\nContains data" + std::string(33, ' ') + "\n";
    // Right-aligns the value in 14 columns after its label.
    auto row = [](const char* label, const char* value) {
        return std::string(label) + std::string(14 - std::strlen(value), ' ') + value;
    };
    // The label column starts after 46 characters. A broken label goes on in the next line behind
    // 48 blanks, two further in.
    auto var_line = [](int v, const char* name, const char* type, const char* fmt, const char* vlab,
                       const char* label) {
        char buf[200];
        std::snprintf(buf, sizeof buf, "%4d. %-9s %-6s %-11s %-9s  %s", v, name, type, fmt, vlab, label);
        return std::string(buf);
    };
    // The size of 84 is 3 times 28, which is 4 more for each observation than the record width of
    // 24. The label breaks at a blank after 31 characters.
    const std::string want = head + row("  obs:", "3") + std::string(26, ' ') + "5 Jan 2000 09:07\n" +
                             row(" vars:", "6") + "\n" + row(" size:", "84") + "\n" + rule + "\n" +
                             var_line(1, "a_b", "byte", "%8.0g", "yesno", "byte variable") + "\n" +
                             var_line(2, "i", "int", "%8.0g", "", "") + "\n" +
                             var_line(3, "l", "long", "%12.0g", "", "a label of forty characters, to") + "\n" +
                             std::string(48, ' ') + "be broken\n" + var_line(4, "f", "float", "%9.0g", "", "") +
                             "\n" + var_line(5, "d", "double", "%10.0g", "", "") + "\n" +
                             var_line(6, "s", "str5", "%9s", "", "") + "\n" + rule + "\n" + "Sorted by:  i  f  \n";
    EXPECT_EQ(take(), want);
    EXPECT_EQ(g_result[1], 3);
    EXPECT_EQ(g_result[2], 6);
    EXPECT_EQ(g_result[3], 24);
    // The option nodate drops the time stamp, detail adds the line with the width, and short
    // leaves out the table of variables.
    ASSERT_EQ(describe("using " + path("desc") + ", short detail nodate"), 0);
    EXPECT_EQ(take(), head + row("  obs:", "3") + "\n" + row(" vars:", "6") + "\n" + row("width:", "24") +
                          "\n" + row(" size:", "84") + "\n" + "Sorted by:  i  f  \n");
    EXPECT_EQ(describe("using " + path("nosuch")), 601);
}

// ---------------------------------------------------------------- damaged files

TEST_F(DtaTest, DamagedHeadersAreRefused) {
    const Bytes good = build_file(sample_spec(108, false));
    struct Case {
        const char* what;
        size_t at;
        unsigned char value;
        int rc;
    };
    // Each case changes one byte of a good file. The numbers are little-endian, so 5 and 9 are the
    // high bytes of the two counts, and 0x80 there makes them negative. The types begin at 109,
    // the names at 115 and the sort list at 169; 127 and 208 stand for strings of length 0 and 81.
    const Case cases[] = {
        {"release 101", 0, 101, 610},
        {"release 109", 0, 109, 610},
        {"file type 2", 2, 2, 609},
        {"time stamp not ended", 91 + 17, 'x', 610},
        {"negative variable count", 5, 0x80, 610},
        {"negative observation count", 9, 0x80, 610},
        {"bad storage type", 109, 'x', 610},
        {"str0", 109, 127, 610},
        {"str81", 109, 208, 610},
        // The data label is shown once the types are read.
        {"(a label)\nsort entry past the variables", 109 + 6 + 54, 9, 610},
        {"(a label)\nbad name", 109 + 6, '1', 610},
        {"(a label)\nrepeated name", 109 + 6 + 9, 'a', 610},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = good;
        b[c.at] = c.value;
        // One byte turns the second name "i" into "a"; two more are needed to make it equal to the
        // first.
        if (std::string(c.what).find("repeated name") != std::string::npos) {
            // the second name becomes "a_b" like the first
            b[109 + 6 + 9 + 1] = '_';
            b[109 + 6 + 9 + 2] = 'b';
        }
        spit(path("bad.dta"), b);
        take();
        EXPECT_EQ(use(path("bad") + ", clear"), c.rc);
        const std::string name = path("bad.dta");
        // The text of a case doubles as a flag: it starts with the data label when the damage lies
        // behind the point where use displays that label.
        const std::string shown = c.what[0] == '(' ? "(a label)\n" : "";
        EXPECT_EQ(take(), shown + "file " + name + (c.rc == 609 ? " xp format\n" : " not Orvex format\n"));
        // Whatever part of the header was read before the damage was noticed, nothing of it may
        // stay in memory.
        EXPECT_EQ(g_ds.nvar, 0);
        EXPECT_EQ(g_ds.nobs, 0);
    }
}

// Every truncation of a file is refused or read without harm; the reader
// never reads past what the file holds.
TEST_F(DtaTest, TruncatedFilesAreRefused) {
    for (bool big : {false, true}) {
        FileSpec s = sample_spec(108, big);
        const Bytes good = build_file(s);
        const FileImage f = parse_file(good);
        ASSERT_TRUE(f.ok);
        // The one table at the end has 47 bytes: 4 for its length, 12 for the name with its
        // padding, 8 for the counts, 16 for offsets and values, and 7 for the texts.
        const size_t labels_at = good.size() - (4 + 12 + 8 + 16 + 7);
        // Tries each length from 0 to one byte less than the file, in both byte orders. Data and
        // labels are cleared each time so that nothing from the pass before can hide a fault.
        for (size_t n = 0; n < good.size(); ++n) {
            dat_clear(1);
            mem_obj_drop_type(OBJ_VALUE_LABEL);
            spit(path("t.dta"), Bytes(good.begin(), good.begin() + static_cast<long>(n)));
            const int rc = use(path("t") + ", clear");
            take();
            if (n < labels_at) {
                EXPECT_EQ(rc, 610) << n;
                EXPECT_EQ(g_ds.nvar, 0) << n;
            } else if (n < labels_at + 16) {
                // A value-label table whose head is cut short ends the tables.
                EXPECT_EQ(rc, 0) << n;
            } else {
                // The head is complete and promises more bytes than follow, so the file is
                // refused.
                EXPECT_EQ(rc, 610) << n;
            }
        }
    }
}

TEST_F(DtaTest, DamagedSectionsAreRefused) {
    struct Case {
        const char* what;
        int rc;
    };
    const FileSpec base = sample_spec(108, false);
    // Writes the damaged bytes, expects the given code and no variables in memory, then clears
    // data and labels so that the next case starts empty.
    auto refused = [&](const Bytes& b, int rc) {
        spit(path("d.dta"), b);
        take();
        EXPECT_EQ(use(path("d") + ", clear"), rc);
        take();
        EXPECT_EQ(g_ds.nvar, 0);
        dat_clear(1);
        mem_obj_drop_type(OBJ_VALUE_LABEL);
    };
    {
        SCOPED_TRACE("more observations than the file holds");
        Bytes b = build_file(base);
        // Bytes 6 to 9 are the observation count, which becomes 2147483647. The reader has to
        // compare it with the size of the file instead of believing it.
        b[6] = 0xFF;
        b[7] = 0xFF;
        b[8] = 0xFF;
        b[9] = 0x7F;
        refused(b, 610);
    }
    {
        SCOPED_TRACE("characteristic of no variable");
        FileSpec s = base;
        // The name is well formed but belongs to no variable in the file, so the code is 111 and
        // not the 610 of a damaged file.
        s.chars.push_back({"nosuch", "note0", "x"});
        refused(build_file(s), 111);
    }
    {
        SCOPED_TRACE("characteristic with a bad name");
        FileSpec s = base;
        s.chars.push_back({"i", "9x", "x"});
        refused(build_file(s), 610);
    }
    {
        SCOPED_TRACE("expansion record with a negative length");
        Bytes b = build_file(base);
        // Behind the header come 112 bytes for each of the 6 variables and a sort list of 14
        // bytes, which puts the first expansion record at 795.
        const size_t exp = 109 + 6 * (1 + 9 + 12 + 9 + 81) + 14;
        // Makes sure that the offset really meets a characteristic, or the change below would
        // damage something else.
        ASSERT_EQ(b[exp], 1);
        // The record has its type at 0 and its length at 1 and 2, so this is the high byte of the
        // length.
        b[exp + 2] = 0x80;
        refused(b, 610);
    }
    {
        SCOPED_TRACE("value labels out of order");
        FileSpec s = base;
        // The values of a set must rise, so 1 before 0 is refused.
        s.labels[0].values = {1, 0};
        refused(build_file(s), 610);
    }
    {
        SCOPED_TRACE("value-label length that does not fit its counts");
        Bytes b = build_file(base);
        const size_t at = b.size() - (4 + 12 + 8 + 16 + 7);
        // The length goes from 31 to 32, and one byte is added at the end to match. The length
        // thus stays within the file, and just the comparison with the counts can catch it.
        b[at] = static_cast<unsigned char>(b[at] + 1);
        b.push_back(0);
        refused(b, 610);
    }
    {
        SCOPED_TRACE("value-label length past the end of the file");
        Bytes b = build_file(base);
        const size_t at = b.size() - (4 + 12 + 8 + 16 + 7);
        // The high byte of the length makes it larger than the whole file.
        b[at + 3] = 0x7F;
        refused(b, 610);
    }
    {
        SCOPED_TRACE("old value-label table with a negative count");
        FileSpec s = sample_spec(104, false);
        Bytes b = build_file(s);
        // The old table has 32 bytes: 2 for the count, 10 for the name, two values of 2 bytes and
        // two texts of 8. The high byte of the count is the second byte.
        const size_t at = b.size() - (2 + 10 + 4 + 16);
        b[at + 1] = 0x80;
        refused(b, 610);
    }
    {
        SCOPED_TRACE("a record wider than the data area allows");
        FileSpec s;
        // The 120 strings of 80 bytes make a record of 9600 bytes. The number of variables is
        // modest, so it is the width that is refused.
        for (int v = 0; v < 120; ++v) s.vars.push_back({127 + 80, "v" + std::to_string(v), "%80s", "", ""});
        spit(path("wide.dta"), build_file(s));
        EXPECT_EQ(use(path("wide") + ", clear"), 1000);
        EXPECT_EQ(take(), "system limit exceeded - see manual\n");
    }
}

// A characteristic the heap cannot hold fails the read with 950.
TEST_F(DtaTest, FullHeapForACharacteristicFails) {
    FileSpec s = sample_spec(108, false);
    // The 80 texts of 18000 characters come to 1440000 bytes. Each single length still fits the
    // two-byte field of an expansion record, and the names differ so that none replaces another.
    const std::string text(18000, 'c');
    for (int k = 0; k < 80; ++k) s.chars.push_back({"i", "n" + std::to_string(k), text});
    spit(path("h.dta"), build_file(s));
    EXPECT_EQ(use(path("h") + ", clear"), 950);
    EXPECT_NE(take().find("insufficient memory"), std::string::npos);
    // The variables had been set up before the characteristics were read, and they must be gone
    // after the failure.
    EXPECT_EQ(g_ds.nvar, 0);
}

}  // namespace
