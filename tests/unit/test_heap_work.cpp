// Work counts of the data area and object heap: a heap allocation, a clear
// of the data and a program call each do the same work whatever the size of
// the data area and however many other objects are stored.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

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

}  // namespace
