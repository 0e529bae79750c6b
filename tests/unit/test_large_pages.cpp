// Large work arrays: mapped on a large-page boundary when large, from the heap when small, and refused when too large.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/large_pages.h"

namespace {

TEST(LargeArray, MappedSmallAndRefused) {
    LargeArray<uint64_t> a(LargeArray<uint64_t>::HEAP_LIMIT / sizeof(uint64_t) + 3);
    ASSERT_TRUE(a);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data()) % (uintptr_t{1} << 21), 0u);
    uint64_t zeros = 0;
    for (size_t i = 0; i < a.size(); ++i) zeros += a[i] == 0;
    EXPECT_EQ(zeros, a.size());
    for (size_t i = 0; i < a.size(); ++i) a[i] = i;
    EXPECT_EQ(a[a.size() - 1], a.size() - 1);
    // Made again, small: from the heap, and the mapping is gone.
    ASSERT_TRUE(a.allocate(5));
    EXPECT_EQ(a.size(), 5u);
    a[4] = 9;
    EXPECT_EQ(a[4], 9u);
    EXPECT_FALSE(a.allocate(SIZE_MAX / 4));
    EXPECT_FALSE(a);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_TRUE(a.allocate(0));
}

}  // namespace
