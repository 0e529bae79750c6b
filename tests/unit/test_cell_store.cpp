// Tests of the cell store: storing rules of each type, strings, records,
// moving and ordering variables, and clearing the dataset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "data/dataset.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/parser.h"
#include "engine/varlist.h"
#include "tests/unit/test_support.h"

namespace {

// Exercises the dataset's cells from the storage rules up to whole-dataset operations, working
// directly on the global state in g_ds and g_parsed. Values go in through the put calls, which
// convert to the variable's storage type, and come back through the get calls or as raw bytes
// copied from the cell address. Variables and observations are numbered from 1, while the offset,
// sort key and parsed list arrays are indexed from 0. Variables have to be added and the
// observation count set before a cell is touched. Missing reads back as 2^1023 from numeric
// variables of each type.
const double M = 0x1p1023;

// The dataset is global, so each test starts from fresh data and clears it afterwards, value
// labels included. Variable numbers kept from before a clear no longer mean anything.
class CellStoreTest : public testing::Test {
protected:
    void SetUp() override { fresh_data(); }
    void TearDown() override { dat_clear(1); }

    // Adds a variable and returns its number.
    static int add(const char* name, StorageType t) {
        // The new variable goes to the end, so the variable count after the add is also its
        // number.
        EXPECT_EQ(var_add(name, t), 0) << name;
        return g_ds.nvar;
    }
    // Stores x in observation 1 of a fresh variable of the type and reads it back.
    static double round_trip(StorageType t, double x) {
        // Clearing first lets the name v be used again for each case and drops whatever variables
        // the caller had.
        dat_clear(1);
        int v = add("v", t);
        EXPECT_EQ(dat_set_obs(1), 0);
        dat_put_num(v, 1, x);
        return dat_get_num(v, 1);
    }
};

TEST_F(CellStoreTest, NumericStoringRules) {
    struct Case {
        StorageType type;
        double in;
        double out;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The float ties are picked to tell rounding away from zero from rounding to even. 16777217
    // lies halfway between 16777216 and 16777218, and 16777221 halfway between 16777220 and
    // 16777222; rounding to even would give the lower one both times. For 16777219 both rules give
    // 16777220.
    const Case cases[] = {
        // byte: -127 .. 126; 127 is the missing code, and so is everything
        // that truncates to it or reaches 2^7 in magnitude.
        {ST_BYTE, 126.9, 126}, {ST_BYTE, 127, M}, {ST_BYTE, 127.5, M}, {ST_BYTE, -127.9, -127},
        {ST_BYTE, -128, M}, {ST_BYTE, 2.9, 2}, {ST_BYTE, -2.9, -2}, {ST_BYTE, M, M},
        {ST_BYTE, inf, M}, {ST_BYTE, nan, M}, {ST_BYTE, 0.999, 0},
        // int
        {ST_INT, 32766.9, 32766}, {ST_INT, 40000, M}, {ST_INT, 32767.5, M}, {ST_INT, -32768, M},
        {ST_INT, -32767, -32767}, {ST_INT, -2.9, -2}, {ST_INT, M, M},
        // long
        {ST_LONG, 2147483646.9, 2147483646}, {ST_LONG, 2147483647.0, M}, {ST_LONG, 2147483647.5, M},
        {ST_LONG, -2147483648.0, M}, {ST_LONG, -2147483647.0, -2147483647.0}, {ST_LONG, 0x1p31, M},
        {ST_LONG, -7.99, -7}, {ST_LONG, M, M},
        // float: exponents below -120 give 0, above 124 missing; ties round
        // away from zero.
        {ST_FLOAT, 1e-40, 0}, {ST_FLOAT, 0x1p-121, 0}, {ST_FLOAT, 0x1p-120, 0x1p-120},
        {ST_FLOAT, 1e38, M}, {ST_FLOAT, 0x1p125, M}, {ST_FLOAT, 0x1.fffffep124, 0x1.fffffep124},
        {ST_FLOAT, 16777217, 16777218}, {ST_FLOAT, -16777217, -16777218},
        {ST_FLOAT, 16777221, 16777222}, {ST_FLOAT, 16777219, 16777220},
        {ST_FLOAT, 0.1, static_cast<double>(0.1f)}, {ST_FLOAT, M, M}, {ST_FLOAT, inf, M},
        {ST_FLOAT, nan, M},
        // double keeps what it is given
        {ST_DOUBLE, 0.1, 0.1}, {ST_DOUBLE, M, M}, {ST_DOUBLE, 0x1.8p1023, 0x1.8p1023},
    };
    for (const Case& c : cases) {
        // Exact comparison is right even for the NaN input, because it reads back as the missing
        // value and not as NaN, which would compare unequal to itself.
        EXPECT_EQ(round_trip(c.type, c.in), c.out) << "type " << c.type << " value " << c.in;
    }
}

TEST_F(CellStoreTest, MissingCodesAndRawCells) {
    // The order of these adds fixes the numbers 1 to 5 that the loops below rely on.
    int b = add("b", ST_BYTE), i = add("i", ST_INT), l = add("l", ST_LONG), f = add("f", ST_FLOAT);
    int d = add("d", ST_DOUBLE);
    ASSERT_EQ(dat_set_obs(2), 0);
    for (int v = 1; v <= 5; ++v) EXPECT_EQ(dat_get_num(v, 2), M);   // new observations are missing
    for (int v = 1; v <= 5; ++v) dat_put_num(v, 1, M);
    EXPECT_EQ(static_cast<int8_t>(dat_get_byte(b, 1)), 127);
    int16_t s;
    // The int cell follows a one-byte cell and may lie at an odd address, so its bytes are copied
    // out instead of being read through a typed pointer.
    std::memcpy(&s, dat_cell_addr(i, 1), 2);
    EXPECT_EQ(s, 32767);
    EXPECT_EQ(dat_get_long(l, 1), 2147483647);
    uint32_t fb;
    std::memcpy(&fb, dat_cell_addr(f, 1), 4);
    // These bits are 2^127: the exponent field is 254, less the bias of 127. The float code
    // therefore differs from the double one, 2^1023, and reading has to translate it.
    EXPECT_EQ(fb, 0x7F000000u);
    uint64_t db;
    std::memcpy(&db, dat_cell_addr(d, 1), 8);
    EXPECT_EQ(db, 0x7FE0000000000000ull);
    // A negative tiny float is stored as +0.
    dat_put_num(f, 1, -1e-40);
    std::memcpy(&fb, dat_cell_addr(f, 1), 4);
    // The bits are compared because -0 equals 0 as a number; a stored -0 would show here as
    // 0x80000000.
    EXPECT_EQ(fb, 0u);
    // Raw access does not convert.
    dat_set_long(l, 2, -5);
    EXPECT_EQ(dat_get_num(l, 2), -5);
    dat_set_byte(b, 2, 1);
    EXPECT_EQ(dat_get_num(b, 2), 1);
}

TEST_F(CellStoreTest, NumberExponents) {
    const double cases[][2] = {{0.0, -1023}, {0x1p-1070, -1023}, {1.0, 0}, {0.5, -1}, {-3.0, 1},
                               {M, 1023}, {std::numeric_limits<double>::infinity(), 1024},
                               {std::numeric_limits<double>::quiet_NaN(), 1024}};
    // The result is the raw exponent field less 1023. Zero and subnormals have field 0 and give
    // -1023, so 0x1p-1070 does not give -1070; infinity and NaN have field 2047 and give 1024.
    for (const auto& c : cases) EXPECT_EQ(num_exponent(&c[0]), c[1]) << c[0];
    EXPECT_EQ(var_type_size(ST_BYTE), 1);
    EXPECT_EQ(var_type_size(ST_INT), 2);
    EXPECT_EQ(var_type_size(ST_LONG), 4);
    EXPECT_EQ(var_type_size(ST_FLOAT), 4);
    EXPECT_EQ(var_type_size(ST_DOUBLE), 8);
    EXPECT_EQ(var_type_size(st_str(1)), 1);
    EXPECT_EQ(var_type_size(st_str(80)), 80);
    // A string type is coded as 127 plus its width, so the width can be recovered from the type
    // number: 207 - 127 = 80.
    EXPECT_EQ(st_str(1), 128);
    EXPECT_EQ(st_str(80), 207);
    EXPECT_TRUE(var_type_is_integer(ST_LONG));
    EXPECT_FALSE(var_type_is_integer(ST_FLOAT));
}

TEST_F(CellStoreTest, StringCells) {
    int s = add("s", st_str(5));
    int x = add("x", ST_INT);
    ASSERT_EQ(dat_set_obs(1), 0);
    char buf[100];
    EXPECT_STREQ(dat_get_str(s, 1, buf), "");   // new observations hold the empty text
    // The return value is the number of characters stored, here cut to the width of 5.
    EXPECT_EQ(dat_put_str(s, 1, "abcdefg"), 5);
    EXPECT_EQ(std::memcmp(dat_cell_addr(s, 1), "abcde", 5), 0);   // no terminator in the cell
    EXPECT_STREQ(dat_get_str(s, 1, buf), "abcde");
    dat_put_str(s, 1, "ab");
    // The shorter text must hide the rest of the old one; leftover bytes would read back as abcde.
    EXPECT_STREQ(dat_get_str(s, 1, buf), "ab");
    // Numbers and strings do not cross.
    EXPECT_EQ(dat_get_num(s, 1), M);
    // A put of the wrong kind reports 0 and leaves the cell as it was, which the next read
    // confirms.
    EXPECT_EQ(dat_put_num(s, 1, 3.0), 0);
    EXPECT_STREQ(dat_get_str(s, 1, buf), "ab");
    dat_put_num(x, 1, 7);
    EXPECT_STREQ(dat_get_str(x, 1, buf), "");
    EXPECT_EQ(dat_put_str(x, 1, "1234"), 0);
    EXPECT_EQ(dat_get_num(x, 1), 7);
}

TEST_F(CellStoreTest, RecordsAndSwaps) {
    int a = add("a", ST_INT), b = add("b", st_str(3));
    ASSERT_EQ(dat_set_obs(2), 0);
    dat_put_num(a, 1, 11);
    dat_put_str(b, 1, "one");
    dat_put_num(a, 2, 22);
    dat_put_str(b, 2, "two");
    // A record is one observation's cells side by side: 2 bytes of int and 3 of string make 5.
    unsigned char rec[5];
    EXPECT_EQ(dat_read_record(rec, 1, 5), 5);
    EXPECT_EQ(dat_write_record(rec, 2, 5), 5);
    char buf[8];
    EXPECT_EQ(dat_get_num(a, 2), 11);
    EXPECT_STREQ(dat_get_str(b, 2, buf), "one");
    // After the record copy both observations are equal, so one is changed again; otherwise the
    // swap would not show.
    dat_put_num(a, 2, 22);
    dat_swap_obs(1, 2);
    EXPECT_EQ(dat_get_num(a, 1), 22);
    EXPECT_EQ(dat_get_num(a, 2), 11);
}

TEST_F(CellStoreTest, MovingVariables) {
    int x = add("x", ST_BYTE), y = add("y", st_str(3)), z = add("z", ST_DOUBLE);
    const int n = 4;
    ASSERT_EQ(dat_set_obs(n), 0);
    for (int i = 1; i <= n; ++i) {
        dat_put_num(x, i, i);
        // A single digit is appended, so this text works only while n is at most 9.
        char s[4] = {'s', static_cast<char>('0' + i), 0, 0};
        dat_put_str(y, i, s);
        dat_put_num(z, i, i * 0.5);
    }
    // The sort key lists variable numbers and ends at the first 0.
    g_ds.sort_key[0] = 1;   // (x, z)
    g_ds.sort_key[1] = 3;
    g_ds.sort_key[2] = 0;
    g_parsed.nvars = 2;
    g_parsed.vars[0] = 1;
    g_parsed.vars[1] = 2;
    g_parsed.ops[0] = {0, 1};
    g_parsed.ops[1] = {0, 2};

    EXPECT_EQ(syn_move_var(1, 1), 0);   // nothing moves
    EXPECT_STREQ(var_name(1), "x");
    // Moving 1 to 3 shifts the variables between down by one, so the numbers map 1 to 3, 2 to 1
    // and 3 to 2. The sort key (1, 3) becomes (3, 2) and the parsed list (1, 2) becomes (3, 1).
    ASSERT_EQ(syn_move_var(1, 3), 0);
    EXPECT_STREQ(var_name(1), "y");
    EXPECT_STREQ(var_name(2), "z");
    EXPECT_STREQ(var_name(3), "x");
    EXPECT_EQ(g_ds.offset[0], 0);
    // The offsets are running sums of the widths in the new order: y takes 3 bytes and z 8, which
    // puts x at 11.
    EXPECT_EQ(g_ds.offset[1], 3);
    EXPECT_EQ(g_ds.offset[2], 11);
    char buf[8];
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(dat_get_num(3, i), i);
        EXPECT_EQ(dat_get_num(2, i), i * 0.5);
        EXPECT_EQ(dat_get_str(1, i, buf), "s" + std::to_string(i));
    }
    EXPECT_EQ(g_ds.sort_key[0], 3);   // still x and z
    EXPECT_EQ(g_ds.sort_key[1], 2);
    EXPECT_EQ(g_ds.sort_key[2], 0);
    EXPECT_EQ(g_parsed.vars[0], 3);   // x
    EXPECT_EQ(g_parsed.vars[1], 1);   // y
    EXPECT_EQ(g_parsed.ops[1].base, 1);

    // Unlike syn_move_var, this call leaves the parsed list alone, so entry 3, which meant x, now
    // points at z. A caller that still needs the list has to renumber it.
    ASSERT_EQ(dat_move_var(3, 1), 0);   // and back
    EXPECT_STREQ(var_name(1), "x");
    EXPECT_STREQ(var_name(2), "y");
    EXPECT_STREQ(var_name(3), "z");
    EXPECT_EQ(g_parsed.vars[0], 3);        // not renumbered this time
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(dat_get_num(1, i), i);
        EXPECT_EQ(dat_get_num(3, i), i * 0.5);
        EXPECT_EQ(dat_get_str(2, i, buf), "s" + std::to_string(i));
    }
}

TEST_F(CellStoreTest, OrderingTheParsedVarlist) {
    const char* names[] = {"z", "y", "w", "x"};
    for (const char* nm : names) add(nm, ST_INT);
    ASSERT_EQ(dat_set_obs(3), 0);
    for (int v = 1; v <= 4; ++v)
        for (int i = 1; i <= 3; ++i) dat_put_num(v, i, v * 10 + i);
    g_parsed.nvars = 4;   // x y x z
    const int list[] = {4, 2, 4, 1};
    for (int k = 0; k < 4; ++k) {
        g_parsed.vars[k] = list[k];
        g_parsed.ops[k] = {0, list[k]};
    }
    // The repeated x is dropped from the list, leaving three entries. The listed variables come
    // first in list order, and w, which is not listed, follows them.
    ASSERT_EQ(syn_order_varlist(), 0);
    EXPECT_EQ(g_parsed.nvars, 3);
    const char* want[] = {"x", "y", "z", "w"};
    const int old_number[] = {4, 2, 1, 3};
    for (int v = 1; v <= 4; ++v) {
        EXPECT_STREQ(var_name(v), want[v - 1]);
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(dat_get_num(v, i), old_number[v - 1] * 10 + i);
    }
}

TEST_F(CellStoreTest, ClearingKeepsValueLabelsUnlessAsked) {
    int x = add("x", ST_INT);
    ASSERT_EQ(dat_set_obs(5), 0);
    ASSERT_EQ(var_label_set(x, "a label"), 0);
    ASSERT_NE(mem_obj_create("lab", OBJ_VALUE_LABEL, 0, "abc", 4), nullptr);
    ASSERT_NE(mem_obj_create("x", OBJ_CHAR, 0, "note", 5), nullptr);
    ASSERT_EQ(mac_set("S_FN", "file.dta"), 0);
    ASSERT_EQ(mac_set("keep", "kept"), 0);
    std::strcpy(g_ds.label, "data");
    g_ds.changed = 1;
    g_ds.sort_key[0] = 1;
    g_ds.sort_key[1] = 0;

    // With 0, what belongs to the data goes: variable labels, characteristics, the sort key and
    // the S_FN macro. Other macros and value labels stay.
    dat_clear(0);
    EXPECT_EQ(g_ds.nvar, 0);
    EXPECT_EQ(g_ds.nobs, 0);
    EXPECT_EQ(g_ds.changed, 0);
    EXPECT_STREQ(g_ds.label, "");
    EXPECT_EQ(g_ds.sort_key[0], 0);
    EXPECT_EQ(mem_obj_find("x", OBJ_VAR_LABEL), nullptr);
    EXPECT_EQ(mem_obj_find("x", OBJ_CHAR), nullptr);
    EXPECT_EQ(mem_obj_find("S_FN", OBJ_GLOBAL_MACRO), nullptr);
    EXPECT_NE(mem_obj_find("keep", OBJ_GLOBAL_MACRO), nullptr);
    EXPECT_NE(mem_obj_find("lab", OBJ_VALUE_LABEL), nullptr);
    dat_clear(1);
    EXPECT_EQ(mem_obj_find("lab", OBJ_VALUE_LABEL), nullptr);
    // Macros are global too, so this one is removed by hand to keep it out of later tests.
    mac_drop("keep");
}

TEST_F(CellStoreTest, SettingObservationsFillsMissingAndMarker) {
    int x = add("x", ST_LONG);
    // The flag is global and is raised for this one add of a parenthesised name, then lowered at
    // once so that later adds are ordinary again.
    g_var_internal_add = 1;
    ASSERT_EQ(var_add("(e)", ST_BYTE), 0);
    g_var_internal_add = 0;
    int e = g_ds.nvar;
    ASSERT_EQ(dat_set_obs(3), 0);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(dat_get_num(x, i), M);
        // The marker starts at 0, not at the byte missing code 127, so no new observation counts
        // as marked.
        EXPECT_EQ(dat_get_byte(e, i), 0);
    }
    // Many more observations than the area holds at the start: room is made.
    const int big = g_mem.capacity + 1000;
    ASSERT_EQ(dat_set_obs(big), 0);
    EXPECT_EQ(g_ds.nobs, big);
    // Reading the last observation shows that the fill reached the end of the enlarged data.
    EXPECT_EQ(dat_get_num(x, big), M);
}

}  // namespace
