// Tests of the data area and object heap: layout, allocator, frees, spill file, repartitioning.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/variables.h"
#include "engine/file_layer.h"
#include "engine/engine_cmds.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/output.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"

namespace {

struct Snap {
    std::string name;
    int kind;
    int value;
    std::vector<unsigned char> payload;
    bool operator==(const Snap&) const = default;
};

// Every object, newest first, as the iterator gives them.
std::vector<Snap> snapshot() {
    std::vector<Snap> out;
    char name[9];
    int kind = 0;
    for (HeapObject* o = mem_obj_next(nullptr, name, -1, &kind); o; o = mem_obj_next(o, name, -1, &kind)) {
        const unsigned char* p = mem_obj_payload(o);
        out.push_back({name, kind, mem_obj_value(o), {p, p + mem_obj_payload_len(o)}});
    }
    return out;
}

std::vector<unsigned char> pattern(int n, int seed) {
    std::vector<unsigned char> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<unsigned char>(seed * 31 + i * 7);
    return v;
}

// A payload (which runs to the object's rounded size) begins with the pattern.
bool holds(const std::vector<unsigned char>& payload, int n, int seed) {
    std::vector<unsigned char> want = pattern(n, seed);
    return payload.size() >= want.size() && std::equal(want.begin(), want.end(), payload.begin());
}

HeapObject* make(const char* name, int kind, int value, int n, int seed) {
    std::vector<unsigned char> v = pattern(n, seed);
    return mem_obj_create(name, kind, value, v.data(), n);
}

void drop_all() {
    if (!g_mem.block) return;
    while (HeapObject* o = mem_obj_next(nullptr, nullptr, -1, nullptr)) mem_obj_free(o);
}

bool slots_consistent() {
    // The slot array is a permutation, and no index below the capacity names
    // a record at or beyond it.
    std::vector<char> seen(static_cast<size_t>(g_mem.slots), 0);
    for (int i = 0; i < g_mem.slots; ++i) {
        int r = g_mem.slot[i];
        if (r < 0 || r >= g_mem.slots || seen[static_cast<size_t>(r)]) return false;
        seen[static_cast<size_t>(r)] = 1;
        if (i < g_mem.capacity && r >= g_mem.capacity) return false;
    }
    return true;
}

std::string temp_path(const char* tag) {
    return (std::filesystem::temp_directory_path() /
            ("orvex_mem_" + std::to_string(getpid()) + "_" + tag)).string();
}

void put32(std::string& s, int32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff));
}

// A spill record by hand: length, kind, value, 8 name bytes, 4 padding bytes.
void spill_record(std::string& s, int32_t len, int kind, int value, const char* name) {
    put32(s, len);
    put32(s, kind);
    put32(s, value);
    std::string n(name, std::min<size_t>(std::strlen(name), 8));
    n.resize(8, '\0');
    s += n;
    put32(s, 0x5a5a5a5a);
}

int reload_bytes(const std::string& content) {
    std::string path = temp_path("reload");
    std::ofstream(path, std::ios::binary) << content;
    std::vector<char> name(PATH_BUF);
    std::snprintf(name.data(), name.size(), "%s", path.c_str());
    int fd = file_open(name.data(), FOPEN_QUIET);
    EXPECT_GE(fd, 0);
    int rc = fd >= 0 ? mem_reload_heap(fd) : -1;
    if (fd >= 0) file_close(fd);
    std::filesystem::remove(path);
    return rc;
}

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dat_clear();
        fresh(MEM_DEFAULT_SIZE);
    }
    // The data area goes back to its size and layout at start-up: later
    // tests count on the default room for observations.
    void TearDown() override { fresh(MEM_DEFAULT_SIZE); }
    // An empty data area of the size, laid out as at start-up.
    static void fresh(int64_t size) {
        g_ds.nobs = 0;
        drop_all();
        if (g_mem.block && g_mem.allocated == size) {
            ASSERT_EQ(mem_set_size(size + 65536), 0);
        }
        ASSERT_EQ(mem_set_size(size), 0);
    }
};

TEST_F(MemoryTest, StartupLayoutOfTheDefaultBlock) {
    EXPECT_EQ(g_mem.allocated, 1048576);
    EXPECT_EQ(g_mem.slots, 5140);
    EXPECT_EQ(g_mem.width, 200);
    EXPECT_EQ(g_mem.capacity, 5140);
    EXPECT_EQ(g_mem.vars_for_width, 200);
    EXPECT_EQ(g_mem.heap_low, g_mem.heap_top);
    EXPECT_EQ(g_mem.data_base - g_mem.block, 20560);
    EXPECT_EQ(mem_record(7), g_mem.data_base + 7 * 200);
    MemStats st;
    mem_stats(&st);
    EXPECT_EQ(st.total, 1048560);
    EXPECT_EQ(st.below_heap, 1048560);
    EXPECT_EQ(st.heap_used, 0);

    // Too small a block is refused and nothing changes; the same size is a no-op.
    EXPECT_EQ(mem_set_size(102399), MEM_SIZE_TOO_SMALL);
    EXPECT_EQ(mem_set_size(1048576), 0);
    EXPECT_EQ(g_mem.allocated, 1048576);
    EXPECT_EQ(g_mem.capacity, 5140);
}

TEST_F(MemoryTest, ObjectSizeRoundsUpAndCapacityFollowsTheHeap) {
    struct Case {
        int payload, size, capacity;
    };
    // capacity = (1,028,016 - size) / 200, the data size of the default block less the object.
    const Case cases[] = {{0, 32, 5139}, {12, 32, 5139}, {13, 48, 5139}, {100, 128, 5139}, {980, 1008, 5135},
                          {4980, 5008, 5115}};
    for (const Case& c : cases) {
        HeapObject* o = mem_obj_alloc("x", OBJ_SCALAR, 0, c.payload);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(mem_obj_size(o), static_cast<unsigned>(c.size)) << c.payload;
        EXPECT_EQ(mem_obj_payload_len(o), c.size - 20);
        EXPECT_EQ(g_mem.heap_top - g_mem.heap_low, c.size);
        EXPECT_EQ(g_mem.capacity, c.capacity) << c.payload;
        mem_obj_free(o);
        EXPECT_EQ(g_mem.capacity, 5140);
        EXPECT_EQ(g_mem.heap_low, g_mem.heap_top);
    }
}

TEST_F(MemoryTest, FreeingMovesOnlyNewerObjects) {
    HeapObject* a = make("a", OBJ_GLOBAL_MACRO, 1, 50, 1);   // oldest, 80 bytes
    HeapObject* b = make("b", OBJ_GLOBAL_MACRO, 2, 100, 2);
    HeapObject* c = make("c", OBJ_GLOBAL_MACRO, 3, 10, 3);   // newest
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(g_mem.heap_low, reinterpret_cast<unsigned char*>(c));

    mem_obj_free(c);   // the newest: nothing moves
    EXPECT_EQ(mem_obj_find("a", OBJ_GLOBAL_MACRO), a);
    EXPECT_EQ(mem_obj_find("b", OBJ_GLOBAL_MACRO), b);
    EXPECT_EQ(g_mem.heap_low, reinterpret_cast<unsigned char*>(b));

    c = make("c", OBJ_GLOBAL_MACRO, 3, 10, 3);
    auto* old_b = reinterpret_cast<unsigned char*>(b);
    auto* old_c = reinterpret_cast<unsigned char*>(c);
    mem_obj_free(a);   // the oldest: every other object moves up by its 80 bytes
    HeapObject* nb = mem_obj_find("b", OBJ_GLOBAL_MACRO);
    HeapObject* nc = mem_obj_find("c", OBJ_GLOBAL_MACRO);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(nb), old_b + 80);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(nc), old_c + 80);
    EXPECT_EQ(mem_obj_find("a", OBJ_GLOBAL_MACRO), nullptr);
    std::vector<unsigned char> want_b = pattern(100, 2), want_c = pattern(10, 3);
    EXPECT_EQ(0, std::memcmp(mem_obj_payload(nb), want_b.data(), 100));
    EXPECT_EQ(0, std::memcmp(mem_obj_payload(nc), want_c.data(), 10));
    EXPECT_EQ(mem_obj_value(nb), 2);
    EXPECT_EQ(mem_obj_value(nc), 3);
    EXPECT_EQ(g_mem.heap_top - g_mem.heap_low, 128 + 32);
    EXPECT_EQ(g_mem.capacity, (1028016 - 160) / 200);
    EXPECT_GE(g_mem.freed_mark, reinterpret_cast<unsigned char*>(nb) + mem_obj_size(nb));
}

TEST_F(MemoryTest, FindAndIterateNewestFirst) {
    HeapObject* g1 = mem_obj_create("abc", OBJ_GLOBAL_MACRO, 1, "one", 4);
    HeapObject* g2 = mem_obj_create("ABC", OBJ_GLOBAL_MACRO, 2, "two", 4);
    HeapObject* s = mem_obj_create("abc", OBJ_SCALAR, 3, "sss", 4);
    HeapObject* g3 = mem_obj_create("abc", OBJ_GLOBAL_MACRO, 4, "four", 5);
    HeapObject* l = mem_obj_create("longname", OBJ_VARLIST, 5, "x", 2);
    ASSERT_TRUE(g1 && g2 && s && g3 && l);

    int v = 0;
    EXPECT_EQ(mem_obj_find("abc", OBJ_GLOBAL_MACRO, &v), g3);   // the newest of equal names
    EXPECT_EQ(v, 4);
    EXPECT_EQ(mem_obj_find("ABC", OBJ_GLOBAL_MACRO), g2);       // names compare with case
    EXPECT_EQ(mem_obj_find("abc", OBJ_SCALAR), s);
    EXPECT_EQ(mem_obj_find("ab", OBJ_GLOBAL_MACRO), nullptr);
    EXPECT_EQ(mem_obj_find("abc", OBJ_EST), nullptr);
    EXPECT_EQ(mem_obj_find("longnamez", OBJ_VARLIST), l);       // names are cut at 8

    // All kinds: newest to oldest, the out word is the kind.
    char name[9];
    int word = 0;
    std::vector<HeapObject*> all;
    std::vector<int> words;
    for (HeapObject* o = mem_obj_next(nullptr, name, -1, &word); o; o = mem_obj_next(o, name, -1, &word)) {
        all.push_back(o);
        words.push_back(word);
    }
    EXPECT_EQ(all, (std::vector<HeapObject*>{l, g3, s, g2, g1}));
    EXPECT_EQ(words, (std::vector<int>{OBJ_VARLIST, OBJ_GLOBAL_MACRO, OBJ_SCALAR, OBJ_GLOBAL_MACRO,
                                        OBJ_GLOBAL_MACRO}));
    // One kind: the out word is the value word; an 8-character name comes back terminated.
    std::vector<int> values;
    for (HeapObject* o = mem_obj_next(nullptr, name, OBJ_GLOBAL_MACRO, &word); o;
         o = mem_obj_next(o, name, OBJ_GLOBAL_MACRO, &word))
        values.push_back(word);
    EXPECT_EQ(values, (std::vector<int>{4, 2, 1}));
    ASSERT_EQ(mem_obj_next(nullptr, name, OBJ_VARLIST, &word), l);
    EXPECT_STREQ(name, "longname");

    // Header setters and payload access.
    mem_obj_set_name(g1, "renamed");
    mem_obj_set_type(g1, OBJ_CHAR);
    mem_obj_set_value(g1, 99);
    EXPECT_EQ(mem_obj_find("renamed", OBJ_CHAR, &v), g1);
    EXPECT_EQ(v, 99);
    EXPECT_STREQ(mem_obj_get_name(g1, name), "renamed");

    char buf[16] = {};
    EXPECT_EQ(mem_obj_get("abc", OBJ_GLOBAL_MACRO, &v, buf, -1), g3);   // -1: the value word's count
    EXPECT_EQ(v, 4);
    EXPECT_STREQ(buf, "four");
    EXPECT_EQ(mem_obj_write(g3, 1, "OU", 2), 2);
    EXPECT_EQ(mem_obj_read(g3, 0, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "fOUr");
    EXPECT_EQ(mem_obj_get("nothere", OBJ_GLOBAL_MACRO, &v, buf, 4), nullptr);
}

TEST_F(MemoryTest, BatchFreesAndDropType) {
    // Oldest to newest: kinds 3 3 4 3 4 3, so the kind-3 objects form runs.
    const int kinds[] = {3, 3, 4, 3, 4, 3};
    for (int i = 0; i < 6; ++i) {
        char name[2] = {static_cast<char>('a' + i), 0};
        ASSERT_NE(make(name, kinds[i], i, 20 + 16 * i, i), nullptr);
    }
    mem_obj_drop_type(3);
    std::vector<Snap> left = snapshot();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].name, "e");
    EXPECT_EQ(left[1].name, "c");
    EXPECT_TRUE(holds(left[0].payload, 20 + 16 * 4, 4));
    EXPECT_TRUE(holds(left[1].payload, 20 + 16 * 2, 2));
    EXPECT_EQ(g_mem.heap_top - g_mem.heap_low,
              static_cast<int64_t>(mem_obj_size(mem_obj_find("e", 4)) + mem_obj_size(mem_obj_find("c", 4))));
    EXPECT_EQ(g_mem.capacity, (1028016 - (g_mem.heap_top - g_mem.heap_low)) / 200);

    // A batch handed the older object first still frees the right ones.
    drop_all();
    HeapObject* x = make("x", 15, 0, 40, 7);
    make("y", 15, 0, 40, 8);
    HeapObject* z = make("z", 15, 0, 40, 9);
    mem_obj_batch_begin();
    mem_obj_free_batched(x);
    mem_obj_free_batched(z);
    mem_obj_batch_end();
    left = snapshot();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, "y");
    EXPECT_TRUE(holds(left[0].payload, 40, 8));
}

TEST_F(MemoryTest, CopyObjects) {
    const double value = 2.5;
    ASSERT_NE(mem_obj_create("src", OBJ_SCALAR, 8, &value, 8), nullptr);
    HeapObject* d = mem_obj_copy("dst", OBJ_SCALAR, "src", OBJ_SCALAR, false);
    ASSERT_NE(d, nullptr);
    double got = 0;
    int v = 0;
    ASSERT_EQ(mem_obj_get("dst", OBJ_SCALAR, &v, &got, 8), d);
    EXPECT_EQ(got, 2.5);
    EXPECT_EQ(v, 8);

    // Same size with reuse: overwritten in place.
    const double other = -1.0;
    mem_obj_write(mem_obj_find("src", OBJ_SCALAR), 0, &other, 8);
    EXPECT_EQ(mem_obj_copy("dst", OBJ_SCALAR, "src", OBJ_SCALAR, true), d);
    mem_obj_get("dst", OBJ_SCALAR, nullptr, &got, 8);
    EXPECT_EQ(got, -1.0);

    // A different size with reuse: the old destination goes, a new one comes.
    ASSERT_NE(make("big", OBJ_SCALAR, 3, 100, 5), nullptr);
    ASSERT_NE(mem_obj_copy("dst", OBJ_SCALAR, "big", OBJ_SCALAR, true), nullptr);
    int count = 0;
    for (HeapObject* o = mem_obj_next(nullptr, nullptr, OBJ_SCALAR, nullptr); o;
         o = mem_obj_next(o, nullptr, OBJ_SCALAR, nullptr))
        ++count;
    EXPECT_EQ(count, 3);
    HeapObject* nd = mem_obj_find("dst", OBJ_SCALAR, &v);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(mem_obj_payload_len(nd), 108);
    EXPECT_EQ(0, std::memcmp(mem_obj_payload(nd), pattern(100, 5).data(), 100));

    // A missing source removes the destination.
    EXPECT_EQ(mem_obj_copy("dst", OBJ_SCALAR, "nosuch", OBJ_SCALAR, true), nullptr);
    EXPECT_EQ(mem_obj_find("dst", OBJ_SCALAR), nullptr);
}

TEST_F(MemoryTest, SpillFileRoundTrip) {
    make("first", OBJ_PROGRAM, 12, 30000, 1);   // read back in three pieces
    make("empty", OBJ_GLOBAL_MACRO, 0, 0, 2);
    make("eightchr", OBJ_CHAR, -7, 33, 3);
    make("_loc", OBJ_LOCAL_MACRO + 2, 5, 1, 4);
    make("last", OBJ_R_MATRIX, 123456, 500, 5);
    const std::vector<Snap> before = snapshot();

    std::string path = temp_path("dump");
    std::vector<char> name(PATH_BUF);
    std::snprintf(name.data(), name.size(), "%s", path.c_str());
    int fd = file_open(name.data(), FOPEN_WRITE | FOPEN_REPLACE | FOPEN_QUIET);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(mem_dump_heap(fd), 0);
    file_close(fd);

    // The file: oldest first, 24-byte little-endian records, an end record.
    std::ifstream in(path, std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int64_t expect_len = 24;
    for (const Snap& s : before) expect_len += 24 + static_cast<int64_t>(s.payload.size());
    ASSERT_EQ(static_cast<int64_t>(raw.size()), expect_len);
    auto at32 = [&](size_t off) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(raw[off + static_cast<size_t>(i)]);
        return static_cast<int32_t>(v);
    };
    EXPECT_EQ(at32(0), 30012);   // 30000 + 20 rounded up to 30032, less the header
    EXPECT_EQ(at32(4), OBJ_PROGRAM);
    EXPECT_EQ(at32(8), 12);
    EXPECT_EQ(raw.substr(12, 8), std::string("first\0\0\0", 8));
    EXPECT_EQ(at32(raw.size() - 24), -1);

    drop_all();
    std::vector<char> name2(PATH_BUF);
    std::snprintf(name2.data(), name2.size(), "%s", path.c_str());
    fd = file_open(name2.data(), FOPEN_QUIET);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(mem_reload_heap(fd), 0);
    file_close(fd);
    std::filesystem::remove(path);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MemoryTest, DamagedSpillFilesAreRefused) {
    std::string good;
    spill_record(good, 4, OBJ_SCALAR, 1, "a");
    good += "abcd";
    std::string end;
    spill_record(end, -1, 0, 0, "");

    EXPECT_EQ(reload_bytes(good + end), 0);
    EXPECT_EQ(snapshot().size(), 1u);
    drop_all();
    EXPECT_EQ(reload_bytes(good), 1);                          // no end record
    drop_all();
    EXPECT_EQ(reload_bytes(good.substr(0, good.size() - 2)), 1);   // short payload
    drop_all();
    std::string bad;
    spill_record(bad, -5, OBJ_SCALAR, 1, "neg");
    EXPECT_EQ(reload_bytes(bad + end), 1);
    EXPECT_TRUE(snapshot().empty());
    bad.clear();
    spill_record(bad, 2000000000, OBJ_SCALAR, 1, "huge");
    EXPECT_EQ(reload_bytes(bad + end), 1);
    EXPECT_TRUE(snapshot().empty());
}

TEST_F(MemoryTest, ReloadSkipsObjectsThatDoNotFit) {
    fresh(102400);
    std::string file;
    spill_record(file, 60000, OBJ_PROGRAM, 1, "one");
    file += std::string(60000, 'x');
    spill_record(file, 60000, OBJ_PROGRAM, 2, "two");   // no room left for it
    file += std::string(60000, 'y');
    spill_record(file, 3, OBJ_GLOBAL_MACRO, 3, "three");
    file += "zzz";
    spill_record(file, -1, 0, 0, "");
    EXPECT_EQ(reload_bytes(file), 2);
    std::vector<Snap> got = snapshot();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].name, "three");
    EXPECT_EQ(got[1].name, "one");
    EXPECT_EQ(got[0].payload[0], 'z');
}

TEST_F(MemoryTest, SetMemoryCarriesEveryObject) {
    make("prog", OBJ_PROGRAM, 3, 2000, 1);
    make("g", OBJ_GLOBAL_MACRO, 6, 6, 2);
    make("_x", OBJ_LOCAL_MACRO + 1, 2, 2, 3);
    make("m", OBJ_MATRIX, 0, 812, 4);
    const std::vector<Snap> before = snapshot();

    ASSERT_EQ(mem_set_size(2097152), 0);
    EXPECT_EQ(g_mem.allocated, 2097152);
    EXPECT_EQ(g_mem.slots, (2097152 - 16) / 204);
    EXPECT_EQ(g_mem.width, 200);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(g_mem.capacity, (g_mem.heap_low - g_mem.data_base) / 200);

    ASSERT_EQ(mem_set_size(1048576), 0);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MemoryTest, SetMemoryNeverDropsObjects) {
    for (int i = 0; i < 3; ++i) {
        char name[2] = {static_cast<char>('a' + i), 0};
        ASSERT_NE(make(name, OBJ_PROGRAM, i, 100000, i), nullptr);
    }
    const std::vector<Snap> before = snapshot();
    // 200 KB cannot hold 300 KB of objects: refused, the old area and its objects stay.
    EXPECT_EQ(mem_set_size(204800), MEM_SIZE_NO_MEMORY);
    EXPECT_EQ(g_mem.allocated, 1048576);
    EXPECT_EQ(g_mem.width, 200);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MemoryTest, SetMemoryBeyondFourGigabytes) {
    const int64_t size = (int64_t{4} << 30) + 4096;
    ASSERT_NE(make("keep", OBJ_GLOBAL_MACRO, 1, 10, 1), nullptr);
    int rc = mem_set_size(size);
    if (rc == MEM_SIZE_NO_MEMORY) GTEST_SKIP() << "the system gives no block of 4 GB";
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(g_mem.allocated, size);
    EXPECT_EQ(g_mem.slots, 21053781);
    EXPECT_EQ(g_mem.capacity, 21053781);
    MemStats st;
    mem_stats(&st);
    EXPECT_EQ(st.total, size - 16);
    EXPECT_EQ(mem_max_obs(), (size - 16 - 4 * 32 / 2 - 32) / 10);
    EXPECT_NE(mem_obj_find("keep", OBJ_GLOBAL_MACRO), nullptr);
    ASSERT_EQ(mem_set_size(1048576), 0);
    EXPECT_EQ(g_mem.slots, 5140);
}

TEST_F(MemoryTest, RepartitionCodes) {
    struct Case {
        int dw, dn, rc;
    };
    const Case cases[] = {
        {-198, 0, 901},           // width 2 has no layout
        {8000, 0, 1000},          // width 8200
        {0, -5140, 901},          // a target of no records
        {0, -6000, 901},          // a negative target
        {0, 200000 - 5140, 901},  // no width gives 200,000 records
        {0, 0, 0},                // the same width: nothing changes
    };
    const int reparts = g_mem.n_repart;
    for (const Case& c : cases) {
        EXPECT_EQ(mem_repartition(c.dw, c.dn), c.rc) << c.dw << " " << c.dn;
        EXPECT_EQ(g_mem.width, 200);
        EXPECT_EQ(g_mem.capacity, 5140);
    }
    EXPECT_EQ(g_mem.n_repart, reparts);

    // The capacity would fall below the observations.
    g_ds.nobs = 5000;
    EXPECT_EQ(mem_repartition(200, 0), 900);
    EXPECT_EQ(g_mem.width, 200);
    g_ds.nobs = 0;

    // No record of 8,192 bytes fits below a heap that fills the smallest block.
    fresh(102400);
    ASSERT_NE(mem_obj_alloc("fill", OBJ_PROGRAM, 0, 99964), nullptr);
    EXPECT_EQ(g_mem.capacity, 2);
    EXPECT_EQ(mem_repartition(7992, 0), 902);
}

TEST_F(MemoryTest, RepartitionChangesTheLayout) {
    HeapObject* o = make("kept", OBJ_SCALAR, 1, 8, 1);
    const int before = g_mem.n_repart;
    ASSERT_EQ(mem_repartition(-100, 0), 0);
    EXPECT_EQ(g_mem.width, 100);
    EXPECT_EQ(g_mem.slots, 10082);
    EXPECT_EQ(g_mem.capacity, (1008240 - 32) / 100);
    EXPECT_EQ(g_mem.data_base - g_mem.block, 40336);
    EXPECT_EQ(g_mem.n_repart, before + 1);
    EXPECT_EQ(mem_obj_find("kept", OBJ_SCALAR), o);   // the heap never moves
    EXPECT_EQ(0, std::memcmp(mem_obj_payload(o), pattern(8, 1).data(), 8));
    EXPECT_TRUE(slots_consistent());

    ASSERT_EQ(mem_repartition(1, 0), 0);   // 101 rounds up to 102
    EXPECT_EQ(g_mem.width, 102);

    drop_all();
    fresh(1048576);
    ASSERT_EQ(mem_repartition(0, 1000), 0);   // 6,140 records: width 166
    EXPECT_EQ(g_mem.width, 166);
    EXPECT_EQ(g_mem.capacity, 6168);
    EXPECT_TRUE(slots_consistent());
}

TEST_F(MemoryTest, MakeRoomAsksForHalfTheHeadroom) {
    // mem_max_obs is 104,856; half the headroom beyond 5,140 is 49,858, which width 14 gives.
    ASSERT_EQ(mem_make_room_obs(100), 0);
    EXPECT_EQ(g_mem.width, 14);
    EXPECT_EQ(g_mem.capacity, 58253);
    EXPECT_EQ(mem_make_room_obs(0), 0);

    fresh(1048576);
    // n = 1 counts as 2; the widest record is 8,192, so the width grows by (8192 - 200) / 2.
    ASSERT_EQ(mem_make_room_width(1), 0);
    EXPECT_EQ(g_mem.width, 4196);
}

TEST_F(MemoryTest, AllocationNarrowsTheWidthWhenObservationsNeedTheRoom) {
    g_ds.nobs = 5000;
    // At width 200 the object would leave 4,989 records; width 100 leaves 9,782.
    ASSERT_NE(mem_obj_alloc("big", OBJ_PROGRAM, 0, 30000), nullptr);
    EXPECT_EQ(g_mem.width, 100);
    EXPECT_EQ(g_mem.capacity, 9782);

    fresh(102400);
    g_ds.nobs = 500;
    // No width leaves 99 KB above 500 records of the smallest block.
    EXPECT_EQ(mem_obj_alloc("huge", OBJ_PROGRAM, 0, 99000), nullptr);
    EXPECT_EQ(g_mem.width, 200);
    EXPECT_EQ(g_mem.heap_low, g_mem.heap_top);
}

TEST_F(MemoryTest, FullHeapGivesNull) {
    fresh(102400);
    EXPECT_EQ(g_mem.slots, 501);
    EXPECT_EQ(g_mem.capacity, 501);
    ASSERT_NE(mem_obj_alloc("fill", OBJ_PROGRAM, 0, 99964), nullptr);
    EXPECT_EQ(g_mem.capacity, 2);
    EXPECT_EQ(mem_obj_alloc("more", OBJ_GLOBAL_MACRO, 0, 400), nullptr);
    EXPECT_EQ(mem_obj_alloc("neg", OBJ_GLOBAL_MACRO, 0, -1), nullptr);
    EXPECT_EQ(mem_obj_find("more", OBJ_GLOBAL_MACRO), nullptr);
    // A heap larger than what records could use leaves the capacity as the maximum.
    EXPECT_EQ(mem_max_obs(), 2);
}

TEST_F(MemoryTest, LargestCapacityAndWidth) {
    // Empty: W = 2, B = 1,048,560: B / 10.
    EXPECT_EQ(mem_max_obs(), 104856);
    EXPECT_EQ(mem_max_width(), 8192);
    EXPECT_EQ(mem_max_vars(), 2048);

    ASSERT_NE(mem_obj_alloc("h", OBJ_PROGRAM, 0, 980), nullptr);   // H = 1,008
    // B = 1,047,552: (B - 4 * 1008 / 2) / 10.
    EXPECT_EQ(mem_max_obs(), 104553);
    // 4,000 observations: 4000 w^2 + (16004 - 1047552) w + 4032 = 0 has w = 257.88.
    g_ds.nobs = 4000;
    EXPECT_EQ(mem_max_width(), 256);
    EXPECT_EQ(mem_max_vars(), 256);
    // 6,000 observations: the root (about 170) is below the width, which is kept.
    g_ds.nobs = 6000;
    EXPECT_EQ(mem_max_width(), 200);
}

TEST_F(MemoryTest, SlotsStayWithinTheCapacity) {
    // Records of the free band permuted among themselves must not leak below
    // the capacity when it rises again.
    std::swap(g_mem.slot[5085], g_mem.slot[5110]);
    std::swap(g_mem.slot[3], g_mem.slot[5139]);
    mem_slots_reordered(g_mem.slots);
    HeapObject* a = mem_obj_alloc("a", OBJ_PROGRAM, 0, 3980);   // capacity 5,120
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(g_mem.capacity, 5120);
    EXPECT_TRUE(slots_consistent());
    ASSERT_NE(mem_obj_alloc("b", OBJ_PROGRAM, 0, 7980), nullptr);   // capacity 5,080
    EXPECT_EQ(g_mem.capacity, 5080);
    EXPECT_TRUE(slots_consistent());
    mem_obj_free(a);   // capacity 5,100
    EXPECT_EQ(g_mem.capacity, 5100);
    EXPECT_TRUE(slots_consistent());
}

TEST(MemoryCopyRecords, EveryDirectionOfMove) {
    struct Case {
        int old_base, new_base, old_width, new_width;
    };
    const Case cases[] = {
        {0, 40, 10, 8},     // base up, width down: the moves cross
        {40, 0, 8, 12},     // base down, width up
        {0, 16, 8, 12},     // both up
        {16, 0, 12, 8},     // both down
        {0, 4, 10, 10},     // a small shift of every record onto itself
        {64, 0, 10, 10},
        {0, 4, 44, 44},     // records of several words, each overlapping itself
        {12, 0, 44, 46},
        {0, 20, 41, 43},
    };
    const int n = 30;
    for (const Case& c : cases) {
        std::vector<unsigned char> buf(4096, 0);
        const int len = std::min(c.old_width, c.new_width);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < c.old_width; ++j)
                buf[static_cast<size_t>(c.old_base + i * c.old_width + j)] = static_cast<unsigned char>(i * 7 + j + 1);
        mem_copy_records(buf.data() + c.old_base, buf.data() + c.new_base, c.old_width, c.new_width, len, n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < len; ++j)
                ASSERT_EQ(buf[static_cast<size_t>(c.new_base + i * c.new_width + j)], i * 7 + j + 1)
                    << c.old_base << "->" << c.new_base << " record " << i;
    }
}

TEST(MemoryMessages, FullHeapMessageNamesTheKind) {
    struct Case {
        int kind;
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {OBJ_GLOBAL_MACRO, "S_ADO", "insufficient memory for global macro S_ADO\n"},
        {OBJ_R_SCALAR, "N", "insufficient memory for scalar r(N)\n"},
        {25, "V", "insufficient memory for matrix r(V)\n"},
        {20003, "_abc", "insufficient memory for local macro abc\n"},
        {22005, "x", "insufficient memory for local macro return(x)\n"},
        {19500, "h", "insufficient memory for held estimates h\n"},
        {OBJ_DISCARD, "x", "insufficient memory for  x\n"},
        {1003, "__000001", "insufficient memory for  __000001\n"},
        {16, "longername", "insufficient memory for estimates preserve/restore longerna\n"},
    };
    char buf[64];
    for (const Case& c : cases) EXPECT_STREQ(mem_format_full(c.kind, c.name, buf), c.text) << c.kind;
}

TEST_F(MemoryTest, MemoryCommandPostsItsResults) {
    ASSERT_NE(mem_obj_alloc("h", OBJ_PROGRAM, 0, 980), nullptr);
    const unsigned char level = g_out.level;
    g_out.level = 2;
    tok_set_input("");
    EXPECT_EQ(cmd_memory(0), 0);
    g_out.level = level;
    const double want[] = {5135, 5140, 200, 200, 1048576, 1048576 - 1008, 1008, 4, 0, 0,
                           static_cast<double>(g_set.adosize), static_cast<double>(g_interp.matsize),
                           static_cast<double>(g_mem.n_repart), static_cast<double>(g_mem.n_shift)};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(g_result[i + 1], want[i]) << "value " << i + 1;
    tok_set_input("all");
    EXPECT_EQ(cmd_memory(0), 198);
}

TEST_F(MemoryTest, RepartCommand) {
    struct Case {
        const char* line;
        int rc, width;
    };
    const Case cases[] = {
        {"width 100", 0, 100},   {"width + 10", 0, 110}, {"width - 20", 0, 90}, {"obs 0", 901, 90},
        {"width 2", 901, 90},    {"width 9000", 1000, 90}, {"obs", 198, 90},      {"wid 100", 198, 90},
        {"width 10 x", 198, 90}, {"width ten", 198, 90},  {"width +", 198, 90},   {"", 198, 90},
    };
    for (const Case& c : cases) {
        tok_set_input(c.line);
        EXPECT_EQ(cmd__repart(0), c.rc) << c.line;
        EXPECT_EQ(g_mem.width, c.width) << c.line;
    }
    tok_set_input("");
    EXPECT_EQ(cmd_showpoint(0), 0);
}

}  // namespace

// Widening the records moves each observation's record with it, whether
// the first slots hold records in order, a permutation of their own, or
// records from beyond the observations (which compacting brings back).
TEST_F(MemoryTest, RepartitionKeepsObservationsWhereverTheirRecordsLie) {
    constexpr int N = 40;
    for (int layout = 0; layout < 3; ++layout) {
        dat_clear();
        fresh(MEM_DEFAULT_SIZE);
        ASSERT_EQ(var_add("v", ST_DOUBLE), 0);
        ASSERT_EQ(dat_set_obs(N), 0);
        for (int i = 1; i <= N; ++i) dat_put_num(1, i, i * 1.5);
        if (layout == 1) {
            for (int i = 1; i + 7 <= N; i += 3) dat_swap_obs(i, i + 7);
        } else if (layout == 2) {
            // Observations 4 and 17 keep their values in records past the
            // observations.
            for (int i : {3, 16}) {
                const int far = N + 5 + i;
                std::memcpy(g_mem.data_base + static_cast<int64_t>(g_mem.slot[far]) * g_mem.width,
                            g_mem.data_base + static_cast<int64_t>(g_mem.slot[i]) * g_mem.width, 8);
                std::swap(g_mem.slot[i], g_mem.slot[far]);
            }
            mem_slots_reordered(N + 5 + 16 + 1);
        }
        std::vector<double> before;
        for (int i = 1; i <= N; ++i) before.push_back(dat_get_num(1, i));
        ASSERT_EQ(mem_repartition(40, 0), 0) << "layout " << layout;
        for (int i = 1; i <= N; ++i) EXPECT_EQ(dat_get_num(1, i), before[static_cast<size_t>(i - 1)]) << "layout " << layout << " obs " << i;
        for (int i = 0; i < N; ++i) EXPECT_LT(g_mem.slot[i], N) << "layout " << layout;
        EXPECT_TRUE(slots_consistent());
    }
    dat_clear();
}
