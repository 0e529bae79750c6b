// Work counts of the data area and object heap: a heap allocation, a clear
// of the data and a program call each do the same work whatever the size of
// the data area and however many other objects are stored.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "data/characteristics.h"
#include "data/dataset.h"
#include "data/variables.h"
#include "engine/memory.h"
#include "engine/programs.h"
#include "tests/unit/test_support.h"

namespace {

class HeapWork : public DataTest {
protected:
    void TearDown() override {
        dat_clear(1);
        prog_drop("hwcall");
        run("capture matrix drop hwm");
        run("macro drop hwg");
        drop_filler();
        EXPECT_EQ(mem_set_size(MEM_DEFAULT_SIZE), 0);
        DataTest::TearDown();
    }

    // A data area of the size holding n observations of one byte variable,
    // in reverse order of their records (as after a sort), so that the slot
    // array is reordered below n.
    static void reversed_data(int64_t size, int n) {
        dat_clear(1);
        ASSERT_EQ(mem_set_size(size), 0);
        ASSERT_EQ(var_add("x", ST_BYTE), 0);
        ASSERT_EQ(dat_set_obs(n), 0);
        for (int i = 1; i <= n; ++i) dat_put_num(1, i, i % 100);
        for (int i = 1; i <= n / 2; ++i) dat_swap_obs(i, n + 1 - i);
    }

    static bool values_reversed(int n) {
        for (int i = 1; i <= n; ++i)
            if (dat_get_num(1, i) != (n + 1 - i) % 100) return false;
        return true;
    }

    // Objects of other names: matrices, globals and programs.
    static void add_filler(int count) {
        std::vector<unsigned char> zero(64, 0);
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%d", i);
            ASSERT_NE(mem_obj_create(name, OBJ_MATRIX, 1, zero.data(), 16), nullptr);
            ASSERT_NE(mem_obj_create(name, OBJ_GLOBAL_MACRO, 2, "1", 2), nullptr);
            ASSERT_NE(mem_obj_create(name, OBJ_PROGRAM, 0, zero.data(), 64), nullptr);
        }
    }

    static void drop_filler() {
        for (int kind : {OBJ_MATRIX, OBJ_GLOBAL_MACRO, OBJ_PROGRAM}) {
            std::vector<HeapObject*> objs;
            mem_obj_list_kind(kind, &objs);
            std::vector<HeapObject*> filler;
            char name[9];
            for (HeapObject* o : objs)
                if (mem_obj_get_name(o, name)[0] == 'F') filler.push_back(o);
            mem_obj_free_list(&filler);
        }
    }
};

TEST_F(HeapWork, AllocationVisitsNoMoreSlotsInALargerDataArea) {
    // 1,000 observations whose records are reordered; 200 scalars made and
    // freed. The slots visited do not depend on the data area's capacity
    // (about 5,000 and 80,000 records).
    constexpr int N = 1000;
    std::vector<uint64_t> visited;
    for (int64_t size : {MEM_DEFAULT_SIZE, 16 * MEM_DEFAULT_SIZE}) {
        reversed_data(size, N);
        const uint64_t before = g_mem_work.slots;
        std::vector<HeapObject*> made;
        for (int i = 0; i < 200; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "s%d", i);
            const double v = i;
            made.push_back(mem_obj_create(name, OBJ_SCALAR, 0, &v, sizeof v));
            ASSERT_NE(made.back(), nullptr);
        }
        mem_obj_free_list(&made);
        visited.push_back(g_mem_work.slots - before);
        EXPECT_TRUE(values_reversed(N)) << size;
    }
    EXPECT_EQ(visited[0], visited[1]);
    EXPECT_LT(visited[1], static_cast<uint64_t>(N));
}

TEST_F(HeapWork, CompactionMovesObservationsOutOfTheHeapsWay) {
    // Objects that take the room of reordered records move those
    // observations below the new capacity and keep their values.
    constexpr int N = 1000;
    reversed_data(MEM_DEFAULT_SIZE, N);
    std::vector<unsigned char> big(static_cast<size_t>(g_mem.capacity - N - 10) * g_mem.width, 0);
    HeapObject* o = mem_obj_create("big", OBJ_MATRIX, 0, big.data(), static_cast<int>(big.size()));
    ASSERT_NE(o, nullptr);
    EXPECT_LE(g_mem.capacity, N + 10);
    EXPECT_TRUE(values_reversed(N));
    for (int i = 0; i < g_mem.capacity; ++i) ASSERT_LT(g_mem.slot[i], g_mem.capacity) << i;
    mem_obj_free(o);
    EXPECT_TRUE(values_reversed(N));
}

TEST_F(HeapWork, ClearingTheDataVisitsOnlyTheReorderedSlots) {
    // 100 observations in a data area of about 80,000 records.
    reversed_data(16 * MEM_DEFAULT_SIZE, 100);
    const uint64_t before = g_mem_work.slots;
    dat_clear(1);
    EXPECT_LE(g_mem_work.slots - before, 100u);
    for (int i = 0; i < g_mem.slots; ++i) ASSERT_EQ(g_mem.slot[i], i) << i;
}

TEST_F(HeapWork, ProgramCallComparesTheSameObjectsWithManyDefined) {
    // An r-class program with a temporary scalar, a local, a matrix, a
    // global and a returned result, called with few objects stored and
    // with 3,000 more; each call looks at about the same number of
    // objects, not 3,000 more.
    make_dir();
    std::ofstream(path("defs.do")) << "program define hwcall, rclass\n"
                                      "    tempname t\n"
                                      "    scalar `t' = 2\n"
                                      "    local a = `t' + 1\n"
                                      "    matrix hwm = J(2, 2, `a')\n"
                                      "    global hwg `a'\n"
                                      "    return scalar r = `a'\n"
                                      "end\n";
    ASSERT_EQ(run("run " + path("defs.do")), 0);

    auto objects_per_call = [] {
        EXPECT_EQ(run("hwcall"), 0);   // the first call may store what later calls reuse
        const uint64_t before = g_mem_work.objects;
        EXPECT_EQ(run("hwcall"), 0);
        return g_mem_work.objects - before;
    };
    const uint64_t few = objects_per_call();
    add_filler(1000);
    const uint64_t many = objects_per_call();
    // A free also counts the objects it moves, which depends on what the
    // tests before left newer than the program's own objects: a few at most.
    EXPECT_LE(many, few + 10);
    EXPECT_LT(many, 1000u);
    // The lookups themselves: the oldest of each kind is found at once.
    const uint64_t before = g_mem_work.objects;
    EXPECT_NE(mem_obj_find("F0", OBJ_MATRIX), nullptr);
    EXPECT_NE(prog_find("F0", "", nullptr, 0), nullptr);
    EXPECT_LE(g_mem_work.objects - before, 4u);
}

TEST_F(HeapWork, CharacteristicLookupVisitsOneObjectWithManyDefined) {
    // 5,000 characteristics of _dta and one of x; each lookup, present or
    // absent, oldest or newest, looks at one object, not at the 5,000.
    ASSERT_EQ(mem_set_size(8 * MEM_DEFAULT_SIZE), 0);
    ASSERT_EQ(var_add("x", ST_BYTE), 0);
    ASSERT_EQ(dat_char_set("x", "note0", "of x"), 0);
    char name[16];
    for (int k = 1; k <= 5000; ++k) {
        std::snprintf(name, sizeof name, "c%d", k);
        ASSERT_EQ(dat_char_set("_dta", name, name), 0);
    }
    struct Case {
        const char* owner;
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"x", "note0", "of x"}, {"_dta", "c1", "c1"}, {"_dta", "c5000", "c5000"},
        {"_dta", "note0", ""},  {"x", "c1", ""},      {"_dta", "c50000000", ""},
    };
    char text[16];
    for (const Case& c : cases) {
        const uint64_t before = g_mem_work.objects;
        dat_char_get(c.owner, c.name, text, sizeof text);
        EXPECT_LE(g_mem_work.objects - before, 1u) << c.owner << "[" << c.name << "]";
        EXPECT_STREQ(text, c.text) << c.owner << "[" << c.name << "]";
    }
    // describe marks notes through the same lookup. Its first run frees
    // results older than the 5,000 (moving them); the next frees its own.
    EXPECT_EQ(run("quietly describe x"), 0);
    const uint64_t before = g_mem_work.objects;
    EXPECT_EQ(run("quietly describe x"), 0);
    EXPECT_LT(g_mem_work.objects - before, 50u);
}

TEST_F(HeapWork, ReadingAFileVisitsAFewObjectsPerCharacteristic) {
    // use and restore of files of 500 and 2,000 characteristics: the
    // objects visited grow with the characteristics, not with their square.
    make_dir();
    ASSERT_EQ(mem_set_size(8 * MEM_DEFAULT_SIZE), 0);
    for (int n : {500, 2000}) {
        dat_clear(1);
        ASSERT_EQ(run("set obs 3"), 0);
        ASSERT_EQ(run("generate x = 1"), 0);
        char name[16];
        for (int k = 1; k <= n; ++k) {
            std::snprintf(name, sizeof name, "c%d", k);
            ASSERT_EQ(dat_char_set(k % 2 ? "_dta" : "x", name, name), 0);
        }
        const std::string file = path("chars" + std::to_string(n) + ".dta");
        ASSERT_EQ(run("quietly save \"" + file + "\", replace"), 0);
        dat_clear(1);
        uint64_t before = g_mem_work.objects;
        ASSERT_EQ(run("use \"" + file + "\", clear"), 0);
        EXPECT_LE(g_mem_work.objects - before, 8u * n) << "use of " << n;
        ASSERT_EQ(run("preserve"), 0);
        before = g_mem_work.objects;
        ASSERT_EQ(run("restore"), 0);
        EXPECT_LE(g_mem_work.objects - before, 8u * n) << "restore of " << n;
        char text[16];
        EXPECT_STREQ(dat_char_get("x", "c2", text, sizeof text), "c2");
        EXPECT_STREQ(dat_char_get("_dta", "c1", text, sizeof text), "c1");
    }
}

}  // namespace
