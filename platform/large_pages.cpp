// Memory for large work arrays in large pages: a stretch of its own, mapped fresh, with large pages asked for.
#include "platform/large_pages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr uintptr_t LARGE = uintptr_t{1} << 21;

size_t page_round(size_t bytes) {
    const long page = sysconf(_SC_PAGESIZE);
    const size_t p = page > 0 ? static_cast<size_t>(page) : 4096;
    return (bytes + p - 1) / p * p;
}

}  // namespace

void plat_advise_large_pages(void* p, size_t bytes) {
#ifdef MADV_HUGEPAGE
    const uintptr_t from = (reinterpret_cast<uintptr_t>(p) + LARGE - 1) & ~(LARGE - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(LARGE - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

void* plat_large_alloc(size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX - LARGE) return nullptr;
    // A large page needs a 2 MB boundary: the mapping is made 2 MB longer
    // and trimmed to the aligned stretch.
    const size_t span = bytes + LARGE;
    void* m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(m);
    const uintptr_t aligned = (start + LARGE - 1) & ~(LARGE - 1);
    const uintptr_t end = aligned + page_round(bytes);
    if (aligned > start) munmap(m, aligned - start);
    if (start + span > end) munmap(reinterpret_cast<void*>(end), start + span - end);
    void* p = reinterpret_cast<void*>(aligned);
    plat_advise_large_pages(p, bytes);
    return p;
}

void plat_large_free(void* p, size_t bytes) {
    if (p != nullptr) munmap(p, page_round(bytes));
}
