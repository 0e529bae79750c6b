// Data area and object heap: the block, its layout, repartitioning, the heap and the spill file.
#include "engine/memory.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "data/dataset.h"   // up a layer: the data area is sized by the dataset it holds
#include "engine/file_layer.h"
#include "engine/interp_state.h"
#include "engine/invariant.h"
#include "engine/output.h"
#include "engine/run_facts.h"
#include "engine/tempfiles.h"
#include "platform/large_pages.h"
#include "platform/platform.h"
#include "engine/front_end.h"

MemoryArea g_mem;
MemWork g_mem_work;

namespace {

// A fresh block is laid out for records of 200 bytes, each with its 4-byte slot.
constexpr int START_RECORD = MEM_START_WIDTH + 4;
// Fewer slots than this make the block useless.
constexpr int MIN_SLOTS = 20;
// The slot array is followed by this much room before the records (padding to 16).
constexpr int SLOT_PAD = 16;

// Header of a heap object: size, kind, value word, 8-byte name, then the payload.
constexpr int HDR_SIZE = 0;
constexpr int HDR_KIND = 4;
constexpr int HDR_VALUE = 8;
constexpr int HDR_NAME = 12;
constexpr int NAME_LEN = 8;

// Spill file record: payload length, kind, value word, name, 4 padding bytes.
constexpr int SPILL_RECORD = 24;
constexpr int SPILL_END = -1;
// Payloads are read back in pieces of this size.
constexpr int SPILL_PIECE = 12000;

// Results of reading the spill file back.
constexpr int RELOAD_SHORT = 1;     // short read or a damaged record
constexpr int RELOAD_SKIPPED = 2;   // some object could not be allocated
constexpr int RELOAD_VANISHED = 3;  // the file could not be opened again

unsigned char* s_pending = nullptr;  // the pending block of a batch of frees

uint32_t get_u32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void put_u32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

int32_t get_i32(const unsigned char* p) {
    return static_cast<int32_t>(get_u32(p));
}

void put_i32(unsigned char* p, int32_t v) {
    put_u32(p, static_cast<uint32_t>(v));
}

unsigned char* bytes(HeapObject* obj) {
    return reinterpret_cast<unsigned char*>(obj);
}

const unsigned char* bytes(const HeapObject* obj) {
    return reinterpret_cast<const unsigned char*>(obj);
}

HeapObject* as_object(unsigned char* p) {
    return reinterpret_cast<HeapObject*>(p);
}

uint32_t obj_size_at(const unsigned char* p) {
    return get_u32(p + HDR_SIZE);
}

// The heap objects lie end to end from the low mark to the top, each a
// whole number of 16-byte units holding at least its header.
bool heap_contiguous() {
    const unsigned char* p = g_mem.heap_low;
    while (p < g_mem.heap_top) {
        const uint32_t size = obj_size_at(p);
        if (size < HEAP_HEADER || size % 16 != 0) return false;
        p += size;
    }
    return p == g_mem.heap_top;
}

unsigned char* align_up16(unsigned char* p) {
    auto a = reinterpret_cast<uintptr_t>(p);
    return p + ((16 - (a & 15)) & 15);
}

unsigned char* align_down16(unsigned char* p) {
    return p - (reinterpret_cast<uintptr_t>(p) & 15);
}

unsigned char* slot_start() {
    return reinterpret_cast<unsigned char*>(g_mem.slot);
}

// ---- the index of the heap --------------------------------------------------
//
// Every object has a node that knows its address, its age (a sequence number
// that grows with each allocation, so that a higher number is a newer
// object), its kind and its 8 name bytes. Nodes are linked, newest first, in
// three kinds of chains: the objects of one kind and name, the objects of one
// kind, and the objects whose names begin with the same two characters (so
// that temporary names, "__", or a family such as "S_" are found without
// looking at any other object). Characteristics begin their payload with a
// name of their own (the object's name is their owner's): they are chained
// by owner and that name as well, so that one is found without looking at
// the owner's others. The heads are kept in hash maps. The nodes
// are also kept in a vector from the oldest to the newest, which is the
// order of falling addresses: a node is found from its address by binary
// search, and a free updates the addresses of the newer objects it moves,
// which are the nodes after the freed one. So a lookup costs the same
// however many objects there are, and a free costs in proportion to the
// objects it moves.

enum Chain { CHAIN_NAME = 0, CHAIN_KIND = 1, CHAIN_PREFIX = 2, CHAIN_SECOND = 3, CHAINS = 4 };

// Kinds whose payload begins with a second name of 8 bytes.
bool second_named(int kind) { return kind == OBJ_CHAR; }

struct IndexNode {
    unsigned char* addr = nullptr;
    uint64_t seq = 0;
    uint64_t name = 0;
    uint64_t second = 0;
    int kind = 0;
    bool has_second = false;
    bool linked = false;   // false once merged into a pending block of frees
    IndexNode* older[CHAINS] = {};
    IndexNode* newer[CHAINS] = {};
};

struct NameKindKey {
    uint64_t name;
    int kind;
    bool operator==(const NameKindKey&) const = default;
};

struct NameKindHash {
    size_t operator()(const NameKindKey& k) const {
        uint64_t h = k.name * 0x9E3779B97F4A7C15ULL ^ (static_cast<uint64_t>(static_cast<uint32_t>(k.kind)) * 0xC2B2AE3D27D4EB4FULL);
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

struct SecondKey {
    uint64_t name;
    uint64_t second;
    int kind;
    bool operator==(const SecondKey&) const = default;
};

struct SecondHash {
    size_t operator()(const SecondKey& k) const {
        uint64_t h = NameKindHash{}({k.name, k.kind}) ^ (k.second * 0xD6E8FEB86659FD93ULL);
        return static_cast<size_t>(h ^ (h >> 31));
    }
};

class HeapIndex {
public:
    void clear() {
        for (IndexNode* n : ages_) spare_.push_back(n);
        ages_.clear();
        by_name_.clear();
        by_kind_.clear();
        by_prefix_.clear();
        by_second_.clear();
    }

    // A new object at the heap low mark: the newest.
    void add(unsigned char* addr) {
        IndexNode* n = take_node();
        n->addr = addr;
        n->seq = ++seq_;
        read_key(n);
        ages_.push_back(n);
        link_all(n);
    }

    // The header's kind or name, or the second name, changed: the node
    // moves to the chains of its new keys, and stays in those whose key
    // is the same (a rename leaves it where it was among its kind).
    void rekey(unsigned char* addr) {
        IndexNode* n = node_at(addr);
        if (!n || !n->linked) return;
        IndexNode fresh = *n;
        read_key(&fresh);
        bool moved[CHAINS];
        moved[CHAIN_NAME] = fresh.name != n->name || fresh.kind != n->kind;
        moved[CHAIN_KIND] = fresh.kind != n->kind;
        moved[CHAIN_PREFIX] = prefix_of(fresh.name) != prefix_of(n->name);
        moved[CHAIN_SECOND] = moved[CHAIN_NAME] || fresh.has_second != n->has_second || fresh.second != n->second;
        for (int c = 0; c < CHAINS; ++c)
            if (moved[c] && in_chain(c, n)) unlink(c, n);
        n->name = fresh.name;
        n->kind = fresh.kind;
        n->second = fresh.second;
        n->has_second = fresh.has_second;
        for (int c = 0; c < CHAINS; ++c)
            if (moved[c] && in_chain(c, n)) link(c, n);
    }

    // The object joined a pending block of frees: no lookup finds it again.
    void forget(unsigned char* addr) {
        IndexNode* n = node_at(addr);
        if (n && n->linked) unlink_all(n);
    }

    // The bytes [p, p + size) were freed and every newer object moved up by size.
    void freed(unsigned char* p, uint32_t size) {
        auto first = std::lower_bound(ages_.begin(), ages_.end(), p + size - 1, older_than);
        auto last = std::lower_bound(first, ages_.end(), p - 1, older_than);
        for (auto it = first; it != last; ++it) {
            if ((*it)->linked) unlink_all(*it);
            spare_.push_back(*it);
        }
        for (auto it = last; it != ages_.end(); ++it) {
            ++g_mem_work.objects;
            (*it)->addr += size;
        }
        ages_.erase(first, last);
    }

    IndexNode* newest(const unsigned char key[NAME_LEN], int kind) {
        ++g_mem_work.objects;
        auto it = by_name_.find({load_name(key), kind});
        return it == by_name_.end() ? nullptr : it->second;
    }

    IndexNode* newest_second(const unsigned char key[NAME_LEN], int kind, const unsigned char second[NAME_LEN]) {
        ++g_mem_work.objects;
        auto it = by_second_.find({load_name(key), load_name(second), kind});
        return it == by_second_.end() ? nullptr : it->second;
    }

    IndexNode* newest_of_kind(int kind) {
        auto it = by_kind_.find(kind);
        return it == by_kind_.end() ? nullptr : it->second;
    }

    IndexNode* newest_with_prefix(uint16_t prefix) {
        auto it = by_prefix_.find(prefix);
        return it == by_prefix_.end() ? nullptr : it->second;
    }

    static uint16_t prefix_of(uint64_t name) { return static_cast<uint16_t>(name & 0xffff); }

    IndexNode* node_at(const unsigned char* addr) {
        auto it = std::lower_bound(ages_.begin(), ages_.end(), addr, older_than);
        return it != ages_.end() && (*it)->addr == addr ? *it : nullptr;
    }

    // The index names exactly the objects of the heap, newest last.
    bool matches_heap() const {
        size_t k = ages_.size();
        for (const unsigned char* p = g_mem.heap_low; p < g_mem.heap_top; p += get_u32(p + HDR_SIZE)) {
            if (k == 0) return false;
            const IndexNode* n = ages_[--k];
            if (n->addr != p) return false;
            if (n->linked && n->kind != get_i32(p + HDR_KIND)) return false;
        }
        return k == 0;
    }

private:
    static uint64_t load_name(const unsigned char* key) {
        uint64_t v;
        std::memcpy(&v, key, sizeof v);
        return v;
    }

    // Sorted from the oldest (highest address) to the newest.
    static bool older_than(const IndexNode* n, const unsigned char* addr) { return n->addr > addr; }

    void read_key(IndexNode* n) {
        n->kind = get_i32(n->addr + HDR_KIND);
        n->name = load_name(n->addr + HDR_NAME);
        n->has_second = second_named(n->kind) && obj_size_at(n->addr) >= HEAP_HEADER + NAME_LEN;
        n->second = n->has_second ? load_name(n->addr + HEAP_HEADER) : 0;
    }

    static bool in_chain(int chain, const IndexNode* n) { return chain != CHAIN_SECOND || n->has_second; }

    IndexNode* take_node() {
        if (spare_.empty()) {
            constexpr size_t CHUNK = 256;
            chunks_.push_back(std::make_unique<IndexNode[]>(CHUNK));
            for (size_t i = 0; i < CHUNK; ++i) spare_.push_back(&chunks_.back()[i]);
        }
        IndexNode* n = spare_.back();
        spare_.pop_back();
        *n = IndexNode{};
        return n;
    }

    IndexNode*& head(int chain, const IndexNode* n) {
        if (chain == CHAIN_NAME) return by_name_[{n->name, n->kind}];
        if (chain == CHAIN_KIND) return by_kind_[n->kind];
        if (chain == CHAIN_SECOND) return by_second_[{n->name, n->second, n->kind}];
        return by_prefix_[prefix_of(n->name)];
    }

    void drop_head_if_empty(int chain, const IndexNode* n) {
        if (chain == CHAIN_NAME) {
            auto it = by_name_.find({n->name, n->kind});
            if (it != by_name_.end() && !it->second) by_name_.erase(it);
        } else if (chain == CHAIN_KIND) {
            auto it = by_kind_.find(n->kind);
            if (it != by_kind_.end() && !it->second) by_kind_.erase(it);
        } else if (chain == CHAIN_SECOND) {
            auto it = by_second_.find({n->name, n->second, n->kind});
            if (it != by_second_.end() && !it->second) by_second_.erase(it);
        } else {
            auto it = by_prefix_.find(prefix_of(n->name));
            if (it != by_prefix_.end() && !it->second) by_prefix_.erase(it);
        }
    }

    // Links the node in its place by age: at the head for a new object, a
    // few steps down for a renamed one.
    void link(int chain, IndexNode* n) {
        IndexNode*& h = head(chain, n);
        n->older[chain] = n->newer[chain] = nullptr;
        if (!h || h->seq < n->seq) {
            n->older[chain] = h;
            if (h) h->newer[chain] = n;
            h = n;
            return;
        }
        IndexNode* p = h;
        while (p->older[chain] && p->older[chain]->seq > n->seq) {
            ++g_mem_work.objects;
            p = p->older[chain];
        }
        n->older[chain] = p->older[chain];
        n->newer[chain] = p;
        if (p->older[chain]) p->older[chain]->newer[chain] = n;
        p->older[chain] = n;
    }

    void unlink(int chain, IndexNode* n) {
        if (n->newer[chain])
            n->newer[chain]->older[chain] = n->older[chain];
        else
            head(chain, n) = n->older[chain];
        if (n->older[chain]) n->older[chain]->newer[chain] = n->newer[chain];
        n->older[chain] = n->newer[chain] = nullptr;
        drop_head_if_empty(chain, n);
    }

    void link_all(IndexNode* n) {
        for (int c = 0; c < CHAINS; ++c)
            if (in_chain(c, n)) link(c, n);
        n->linked = true;
    }

    void unlink_all(IndexNode* n) {
        for (int c = 0; c < CHAINS; ++c)
            if (in_chain(c, n)) unlink(c, n);
        n->linked = false;
    }

    std::vector<IndexNode*> ages_;
    std::unordered_map<NameKindKey, IndexNode*, NameKindHash> by_name_;
    std::unordered_map<int, IndexNode*> by_kind_;
    std::unordered_map<uint16_t, IndexNode*> by_prefix_;
    std::unordered_map<SecondKey, IndexNode*, SecondHash> by_second_;
    std::vector<std::unique_ptr<IndexNode[]>> chunks_;
    std::vector<IndexNode*> spare_;
    uint64_t seq_ = 0;
};

HeapIndex s_index;

HeapObject* object_of(const IndexNode* n) {
    return n ? as_object(n->addr) : nullptr;
}

// The slot entries just above the ordered mark name their own records (a
// window, so that the check costs the same at every size of the data area).
bool slots_ordered_from(int from) {
    constexpr int WINDOW = 4096;
    const int end = from + WINDOW < g_mem.slots ? from + WINDOW : g_mem.slots;
    for (int i = from; i < end; ++i)
        if (g_mem.slot[i] != i) return false;
    return true;
}

// Slot entries [from, to) name their own records again.
void order_slots(int from, int to) {
    for (int i = from; i < to; ++i) g_mem.slot[i] = i;
    if (to > from) g_mem_work.slots += static_cast<uint64_t>(to - from);
}

// The 8 name bytes of a name text: cut at 8 characters, padded with NULs.
void name_key(const char* name, unsigned char key[NAME_LEN]) {
    std::memset(key, 0, NAME_LEN);
    if (!name) return;
    for (int i = 0; i < NAME_LEN && name[i]; ++i) key[i] = static_cast<unsigned char>(name[i]);
}

// Records that fit between the data base and a heap low mark, never more
// than there are slots (a record without a slot could not be used), and
// negative when the low mark lies below the data base.
int64_t capacity_below(const unsigned char* low, const unsigned char* base, int width, int slots) {
    if (low < base) return -1;
    int64_t cap = (low - base) / width;
    return cap > slots ? slots : cap;
}

// The matsize probe: a work array of (matsize + 11) x matsize doubles must be available.
bool matsize_probe() {
    int64_t m = g_interp.matsize;
    void* volatile p = std::malloc(static_cast<size_t>((m + 11) * m) * sizeof(double));
    if (!p) return false;
    std::free(p);
    return true;
}

// Asks for large pages over the whole 2 MB stretches of a block. The data
// area of a large dataset is touched page by page as records widen, and
// after a sort its records are read in scattered order: with small pages
// the first costs a fault every 4 KB and the second misses the address
// cache on most reads.
void advise_large_pages(unsigned char* block, int64_t size) {
    plat_advise_large_pages(block, static_cast<size_t>(size));
}

// Lays out a block of the given size with the slots and width: the slot array
// holding the identity, the records after it, and an empty heap at the top.
// When the records would outnumber the slots, the heap top comes down so that
// capacity and slots agree.
void install_block(unsigned char* block, int64_t size, int slots, int width, int vars_for_width) {
    advise_large_pages(block, size);
    g_mem.block = block;
    g_mem.allocated = size;
    g_mem.slot = reinterpret_cast<int32_t*>(block);
    for (int i = 0; i < slots; ++i) g_mem.slot[i] = i;
    g_mem.ordered_from = 0;
    s_index.clear();
    g_mem.data_base = align_up16(block + static_cast<int64_t>(slots) * 4);
    g_mem.heap_top = g_mem.heap_low = align_down16(block + size);
    int64_t cap = (g_mem.heap_top - g_mem.data_base) / width;
    if (slots < cap) {
        int64_t room = (static_cast<int64_t>(slots) * width) & ~static_cast<int64_t>(15);
        g_mem.heap_top = g_mem.heap_low = g_mem.data_base + room;
        cap = room / width;
        slots = static_cast<int>(cap);
    }
    g_mem.data_size = g_mem.heap_top - g_mem.data_base;
    g_mem.capacity = static_cast<int>(cap);
    g_mem.slots = slots;
    g_mem.width = width;
    g_mem.vars_for_width = vars_for_width;
    g_mem.freed_mark = reinterpret_cast<unsigned char*>(UINTPTR_MAX);
    s_pending = nullptr;
}

// Slots for a block of the given size at the starting width; 0 when too few.
int64_t start_slots(int64_t size) {
    return (size - 16) / START_RECORD;
}

int first_size(int64_t size) {
    if (size == 0) size = MEM_DEFAULT_SIZE;
    if (size < MEM_MIN_SIZE) return MEM_SIZE_TOO_SMALL;
    int64_t slots = start_slots(size);
    if (slots < MIN_SLOTS) return MEM_SIZE_TOO_SMALL;
    if (slots > INT32_MAX) return MEM_SIZE_LAYOUT;
    var_table_alloc();
    g_mem.max_vars = MEM_MAX_VARS;
    auto* block = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (!block) return MEM_SIZE_NO_MEMORY;
    if (!matsize_probe()) {
        std::free(block);
        return MEM_SIZE_MATSIZE;
    }
    install_block(block, size, static_cast<int>(slots), MEM_START_WIDTH, MEM_START_WIDTH);
    g_mem.requested = size;
    return 0;
}

// After the capacity rose from old_cap to new_cap, every slot index below
// new_cap must name a record below new_cap; indices below old_cap already
// do, and so do those from the ordered part of the array up (each names
// itself), where no record below new_cap can lie either.
void fix_slots_raised(int old_cap, int new_cap) {
    const int end = new_cap < g_mem.ordered_from ? new_cap : g_mem.ordered_from;
    int j = new_cap;
    for (int i = old_cap; i < end; ++i) {
        ++g_mem_work.slots;
        if (g_mem.slot[i] < new_cap) continue;
        while (j < g_mem.ordered_from && g_mem.slot[j] >= new_cap) {
            ++j;
            ++g_mem_work.slots;
        }
        if (j >= g_mem.ordered_from) return;
        int t = g_mem.slot[i];
        g_mem.slot[i] = g_mem.slot[j];
        g_mem.slot[j] = t;
    }
}

int reload_heap(int fd, bool stop_when_full);

// Reads the spill file back into the heap; RELOAD_VANISHED when it cannot be opened.
int reload_from(const char* name, bool stop_when_full) {
    char path[PATH_BUF];
    std::snprintf(path, sizeof path, "%s", name);
    int fd = file_open(path, FOPEN_QUIET);
    if (fd < 0) return RELOAD_VANISHED;
    int rc = reload_heap(fd, stop_when_full);
    file_close(fd);
    return rc;
}

// The old block is gone and another could not be made: nothing can go on.
[[noreturn]] void realloc_fatal(const char* spill) {
    win_message_box(0, "Memory reallocation failed");
    file_erase(spill);
    sys_shutdown(900);
    std::exit(900);
}

// Allocates a block of the old size again with its old slots and width.
void restore_old_block(int64_t size, int slots, int width, int vars_for_width, const char* spill) {
    auto* block = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (!block) realloc_fatal(spill);
    install_block(block, size, slots, width, vars_for_width);
}

int reload_heap(int fd, bool stop_when_full) {
    int result = 0;
    unsigned char rec[SPILL_RECORD];
    unsigned char skip[SPILL_PIECE];
    for (;;) {
        if (file_read(fd, rec, SPILL_RECORD) != SPILL_RECORD) return RELOAD_SHORT;
        int32_t len = get_i32(rec);
        if (len == SPILL_END) return result;
        // A length that no object of this block could have means a damaged file.
        if (len < 0 || static_cast<int64_t>(len) + HEAP_HEADER > g_mem.heap_top - g_mem.data_base)
            return RELOAD_SHORT;
        char name[NAME_LEN + 1];
        std::memcpy(name, rec + 12, NAME_LEN);
        name[NAME_LEN] = 0;
        HeapObject* obj = mem_obj_alloc(name, get_i32(rec + 4), get_i32(rec + 8), len);
        unsigned char* dest = nullptr;
        if (obj) {
            std::memcpy(bytes(obj) + HDR_NAME, rec + 12, NAME_LEN);
            s_index.rekey(bytes(obj));
            dest = mem_obj_payload(obj);
        } else {
            if (stop_when_full) return RELOAD_SKIPPED;
            result = RELOAD_SKIPPED;
        }
        for (int32_t done = 0; done < len;) {
            int piece = len - done < SPILL_PIECE ? len - done : SPILL_PIECE;
            unsigned char* to = dest ? dest + done : skip;
            if (file_read(fd, to, piece) != piece) return RELOAD_SHORT;
            done += piece;
        }
        if (obj) s_index.rekey(bytes(obj));   // a second name comes with the payload
    }
}

}  // namespace

// ---- size, statistics and layout -------------------------------------------

int mem_set_size(int64_t size) {
    if (!g_mem.block) return first_size(size ? size : g_mem.requested);
    if (size == g_mem.allocated) return 0;
    if (size < MEM_MIN_SIZE) return MEM_SIZE_TOO_SMALL;
    int64_t slots = start_slots(size);
    if (slots < MIN_SLOTS) return MEM_SIZE_TOO_SMALL;
    if (slots > INT32_MAX) return MEM_SIZE_LAYOUT;

    // Every object goes to the spill file first.
    char spill[PATH_BUF];
    file_next_temp_name(spill);
    int fd = file_open(spill, FOPEN_WRITE | FOPEN_REPLACE | FOPEN_OVER | FOPEN_QUIET);
    if (fd < 0) return MEM_SIZE_TEMP_CREATE;
    int rc = mem_dump_heap(fd);
    file_close(fd);
    if (rc) {
        file_erase(spill);
        return MEM_SIZE_TEMP_IO;
    }

    int64_t old_size = g_mem.allocated;
    int old_slots = g_mem.slots, old_width = g_mem.width, old_vfw = g_mem.vars_for_width;
    std::free(g_mem.block);
    g_mem.block = nullptr;

    int result = 0;
    auto* block = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (!block) {
        result = MEM_SIZE_NO_MEMORY;
    } else if (!matsize_probe()) {
        std::free(block);
        block = nullptr;
        result = MEM_SIZE_MATSIZE;
    }
    if (block)
        install_block(block, size, static_cast<int>(slots), MEM_START_WIDTH, MEM_START_WIDTH);
    else
        restore_old_block(old_size, old_slots, old_width, old_vfw, spill);

    // A new block that cannot hold every object is given up for the old size,
    // so that no object is lost to a smaller data area.
    int reload = reload_from(spill, result == 0);
    if (reload == RELOAD_SKIPPED && result == 0) {
        std::free(g_mem.block);
        g_mem.block = nullptr;
        restore_old_block(old_size, old_slots, old_width, old_vfw, spill);
        reload = reload_from(spill, false);
        result = MEM_SIZE_NO_MEMORY;
    }
    if (reload == RELOAD_VANISHED) {
        out_styled(STYLE_ERROR, "temp file vanished; macros etc. lost\n");
        if (result == 0) result = MEM_SIZE_TEMP_IO;
    } else if (reload == RELOAD_SHORT) {
        out_styled(STYLE_ERROR, "error reading temp file\n");
        if (result == 0) result = MEM_SIZE_TEMP_IO;
    } else if (reload == RELOAD_SKIPPED && result == 0) {
        result = MEM_SIZE_NO_MEMORY;
    }
    file_erase(spill);
    g_mem.requested = g_mem.allocated;

    if (result == 0 && !matsize_probe()) out_styled(STYLE_ERROR, "memorybase failed\n");
    return result;
}

void mem_stats(MemStats* stats) {
    unsigned char* start = slot_start();
    stats->total = g_mem.heap_top - start - SLOT_PAD;
    stats->below_heap = g_mem.heap_low - start - SLOT_PAD;
    stats->heap_used = g_mem.heap_top - g_mem.heap_low;
    stats->used_width = g_ds.nvar > 0 ? var_used_width() : 0;
}

bool mem_layout_for_width(int width, MemLayout* layout) {
    return mem_layout_with_heap(width, g_mem.heap_top - g_mem.heap_low, layout);
}

bool mem_layout_with_heap(int width, int64_t heap_used, MemLayout* layout) {
    if (width < MEM_MIN_WIDTH) return true;
    unsigned char* start = slot_start();
    int64_t slots = (g_mem.heap_top - start - SLOT_PAD) / (static_cast<int64_t>(width) + 4);
    if (slots > INT32_MAX) return true;
    layout->slots = static_cast<int>(slots);
    layout->data_base = align_up16(start + slots * 4);
    layout->data_size = g_mem.heap_top - layout->data_base;
    int64_t cap = layout->data_size - heap_used;
    cap = cap < 0 ? -1 : cap / width;
    layout->capacity = static_cast<int>(cap > slots ? slots : cap);
    layout->vars_for_width = width < MEM_MAX_VARS ? width : MEM_MAX_VARS;
    return false;
}

// ---- moving records ---------------------------------------------------------

int mem_compact_slots(int k) {
    // Slots from the ordered part of the array up name their own records:
    // from k up they hold no record below k, and below k none of theirs.
    // Only the reordered part below it can hold a record that must move, so
    // the work never depends on the capacity.
    const int ordered = g_mem.ordered_from;
    ORVEX_INVARIANT(slots_ordered_from(ordered));
    if (k >= ordered) return 0;
    int32_t* slot = g_mem.slot;
    int nobs = g_ds.nobs;
    int used = nobs > 0 ? (g_ds.nvar > 0 ? var_used_width() : 0) : 0;
    const int end = ordered < g_mem.capacity ? ordered : g_mem.capacity;
    int j = 0;
    for (int i = k; i < end; ++i) {
        ++g_mem_work.slots;
        int r = slot[i];
        if (r >= k) continue;
        while (j < k && slot[j] < k) {
            ++j;
            ++g_mem_work.slots;
        }
        if (j >= k) {
            out_styled(STYLE_ERROR, "System failure\n");
            return 1;
        }
        if (j < nobs && used > 0) {
            std::memcpy(g_mem.data_base + static_cast<int64_t>(r) * g_mem.width,
                        g_mem.data_base + static_cast<int64_t>(slot[j]) * g_mem.width,
                        static_cast<size_t>(used));
        }
        slot[i] = slot[j];
        slot[j] = r;
    }
    // Indices below k now hold records below k, and indices from the
    // ordered part up their own: k .. ordered - 1 hold records k .. ordered - 1.
    // No observation lives at k or beyond, so they may name their own
    // records again, and later compactions start from k.
    if (k >= nobs) {
        order_slots(k, ordered);
        g_mem.ordered_from = k;
    }
    return 0;
}

void mem_copy_records(unsigned char* old_base, unsigned char* new_base, int old_width,
                      int new_width, int len, int n) {
    // Record i moves by (new_base - old_base) + i * (new_width - old_width),
    // a displacement whose sign changes at most once. Records moving down are
    // copied first, from the first up; then records moving up, from the last
    // down. Neither group then overwrites a record that has not been moved.
    const int64_t db = new_base - old_base;
    const int64_t dw = static_cast<int64_t>(new_width) - old_width;
    for (int i = 0; i < n; ++i) {
        if (db + i * dw < 0)
            std::memmove(new_base + static_cast<int64_t>(i) * new_width,
                         old_base + static_cast<int64_t>(i) * old_width, static_cast<size_t>(len));
    }
    for (int i = n - 1; i >= 0; --i) {
        if (db + i * dw > 0)
            std::memmove(new_base + static_cast<int64_t>(i) * new_width,
                         old_base + static_cast<int64_t>(i) * old_width, static_cast<size_t>(len));
    }
}

int mem_move_records(unsigned char* old_base, unsigned char* new_base, int old_width,
                     int new_width, int used_width) {
    int n = g_ds.nobs;
    if (g_ds.nvar <= 0 || n <= 0) return 0;
    ++g_mem.n_shift;
    if (mem_compact_slots(n)) return 9999;
    int len = used_width + 32;
    if (len > old_width) len = old_width;
    if (len > new_width) len = new_width;
    mem_copy_records(old_base, new_base, old_width, new_width, len, n);
    return 0;
}

// ---- repartitioning ---------------------------------------------------------

int mem_repartition(int dw, int dn) {
    MemStats st;
    mem_stats(&st);
    const int used = st.used_width;
    const int nobs = g_ds.nobs;
    MemLayout lay;
    int64_t w;
    if (dw != 0) {
        w = static_cast<int64_t>(g_mem.width) + dw;
        w += w & 1;
        // Every layout above the limit exists, and every such width is refused.
        if (w > MEM_MAX_WIDTH) return 1000;
        if (mem_layout_for_width(static_cast<int>(w), &lay)) return 901;
    } else {
        int64_t target = static_cast<int64_t>(g_mem.capacity) + dn;
        // A target of no records has no width; it is refused as a negative one is.
        if (target <= 0) return 901;
        w = (g_mem.heap_low - slot_start() - SLOT_PAD) / target - 4;
        w &= ~static_cast<int64_t>(1);
        // Any width above the limit is refused below; start the search just above it.
        if (w > MEM_MAX_WIDTH + 2) w = MEM_MAX_WIDTH + 2;
        if (mem_layout_for_width(static_cast<int>(w), &lay)) return 901;
        while (lay.capacity < target) {
            w -= 2;
            if (w < used || w <= 0) return 901;
            if (mem_layout_for_width(static_cast<int>(w), &lay)) return 901;
        }
    }
    if (w > MEM_MAX_WIDTH) return 1000;
    if (lay.capacity < 1) return 902;
    if (w == g_mem.width) return 0;
    if (w < used) return 901;
    if (lay.capacity < nobs) return 900;

    ++g_mem.n_repart;
    int rc = mem_move_records(g_mem.data_base, lay.data_base, g_mem.width, static_cast<int>(w), used);
    if (rc) return rc;
    // Records beyond the observations hold nothing once moved, so their slots
    // name their own records; without variables no observation holds anything.
    // Below the old slot count only the reordered part needs it; entries
    // beyond it were record bytes and are written whole.
    int from = (g_ds.nvar > 0 && nobs > 0) ? nobs : 0;
    const int old_slots = g_mem.slots;
    g_mem.data_base = lay.data_base;
    g_mem.width = static_cast<int>(w);
    g_mem.slots = lay.slots;
    const int mixed_end = std::min(g_mem.ordered_from, lay.slots);
    order_slots(from, mixed_end);
    order_slots(std::max(from, old_slots), lay.slots);
    if (g_mem.ordered_from > from) g_mem.ordered_from = from;
    ORVEX_INVARIANT(slots_ordered_from(g_mem.ordered_from));
    g_mem.data_size = lay.data_size;
    g_mem.capacity = lay.capacity;
    g_mem.vars_for_width = lay.vars_for_width;
    return 0;
}

int mem_max_obs() {
    MemStats st;
    mem_stats(&st);
    int64_t w = st.used_width + (st.used_width & 1);
    if (w < 2) w = 2;
    // A heap too large for any record leaves no room: never a negative count.
    int64_t room = st.below_heap - 4 * st.heap_used / w;
    if (room < 0) room = 0;
    int64_t n = room / (w + 8);
    if (n > INT32_MAX) n = INT32_MAX;
    if (n < g_mem.capacity) n = g_mem.capacity;
    return static_cast<int>(n);
}

int mem_max_width() {
    MemStats st;
    mem_stats(&st);
    double n = g_ds.nobs < 1 ? 1.0 : static_cast<double>(g_ds.nobs);
    double d = 4.0 * (n + 1.0) - static_cast<double>(st.below_heap);
    double disc = d * d - 16.0 * n * static_cast<double>(st.heap_used);
    if (disc < 0) return g_mem.width;
    // The positive root of n w^2 + d w + 4 H = 0.
    double root = (std::sqrt(disc) - d) / (2.0 * n);
    int w;
    if (root > MEM_MAX_WIDTH) {
        w = MEM_MAX_WIDTH;
    } else {
        w = root > 0 ? static_cast<int>(root) : 0;
        if (w & 1) --w;
    }
    return w < g_mem.width ? g_mem.width : w;
}

int mem_max_vars() {
    int w = mem_max_width();
    return w < MEM_MAX_VARS ? w : MEM_MAX_VARS;
}

int mem_make_room_obs(int n) {
    if (n <= 0) return 0;
    int64_t half = (static_cast<int64_t>(mem_max_obs()) - g_mem.capacity) / 2;
    int request = half >= n ? static_cast<int>(half) : n;
    int before = g_mem.capacity;
    int rc = mem_repartition(0, request);
    if (rc && rc < 9000 && request != n) {
        request = n;
        rc = mem_repartition(0, n);
    }
    if (rc) return rc;
    return g_mem.capacity - before < request ? 9996 : 0;
}

int mem_make_room_width(int n) {
    if (n <= 0) return 0;
    if (n == 1) n = 2;
    int half = (mem_max_width() - g_mem.width) / 2;
    int request = half >= n ? half : n;
    int before = g_mem.width;
    int rc = mem_repartition(request, 0);
    if (rc && rc < 9000 && request != n) {
        request = n;
        rc = mem_repartition(n, 0);
    }
    if (rc) return rc;
    return g_mem.width - before < request ? 9997 : 0;
}

int mem_make_room_heap(int64_t b) {
    if (b <= 0) return 0;
    MemStats st;
    mem_stats(&st);
    const int used = st.used_width;
    const int nobs = g_ds.nobs;
    if (used + 4 >= g_mem.width) return 900;
    int w = (used + g_mem.width) / 2;
    w += w & 1;
    int least = used + 4;
    least += least & 1;
    if (w < least) w = least;
    MemLayout lay;
    if (mem_layout_for_width(w, &lay)) w = g_mem.width - 2;
    for (;; w -= 2) {
        if (w - used < 4) return 900;
        if (mem_layout_for_width(w, &lay)) return 901;
        if (lay.capacity < 2) return 900;
        if (static_cast<int64_t>(lay.capacity - nobs - 1) * w > b) {
            int rc = mem_repartition(w - g_mem.width, 0);
            return rc >= 9000 ? 9994 : rc;
        }
    }
}

// ---- the object heap --------------------------------------------------------

const char* mem_kind_name(int kind) {
    switch (kind) {
    case 1: return "value label";
    case 2: return "global macro";
    case 3: return "varlist";
    case 4: return "last command";
    case 5: return "saved estimation result";
    case 6: return "variable label";
    case 7: return "program";
    case 9: case 10: case 11: return "matrix";
    case 12: return "command buffer";
    case 13: return "constraint";
    case 14: return "saved graph";
    case 15: return "scalar";
    case 16: return "estimates preserve/restore";
    case 17: return "popup";
    case 18: return "characteristic";
    case 19: return "tracking the postfile";
    case 20: return "internal temporary matrix";
    case 21: return "scalar r(";
    case 22: return "local macro r(";
    case 23: case 24: case 25: return "matrix r(";
    case 26: return "scalar e(";
    case 27: return "local macro e(";
    case 28: case 29: case 30: return "matrix e(";
    case 31: return "local macro s(";
    case 34: return "byobs subcommand";
    default: break;
    }
    if (kind >= 19000 && kind <= 19999) return "held estimates";
    if (kind >= 20000 && kind <= 20999) return "local macro";
    if (kind >= 21000 && kind <= 21999) return "scalar return(";
    if (kind >= 22000 && kind <= 22999) return "local macro return(";
    if (kind >= 23000 && kind <= 25999) return "matrix return(";
    return nullptr;
}

char* mem_format_full(int kind, const char* name, char* buffer) {
    char shown[NAME_LEN + 1] = {};
    if (name) std::snprintf(shown, sizeof shown, "%s", name);
    const char* kname = mem_kind_name(kind);
    const char* n = shown;
    if (kind >= 20000 && kind <= 20999 && n[0] == '_') ++n;
    size_t kl = kname ? std::strlen(kname) : 0;
    if (kl > 0 && kname[kl - 1] == '(')
        std::snprintf(buffer, 64, "insufficient memory for %s%s)\n", kname, n);
    else
        std::snprintf(buffer, 64, "insufficient memory for %s %s\n", kname ? kname : "", n);
    return buffer;
}

void mem_report_full(int kind, const char* name) {
    char text[64];
    out_styled(STYLE_ERROR, mem_format_full(kind, name, text));
}

bool mem_obj_fits(int64_t payload_len) {
    constexpr int64_t MAX_PAYLOAD = INT32_MAX - HEAP_HEADER - 15;
    if (!g_mem.block || payload_len < 0 || payload_len > MAX_PAYLOAD) return false;
    const int64_t size = (payload_len + HEAP_HEADER + 15) & ~static_cast<int64_t>(15);
    if (g_mem.heap_low - g_mem.data_base < size) return false;
    const int64_t cap = capacity_below(g_mem.heap_low - size, g_mem.data_base, g_mem.width, g_mem.slots);
    return cap > g_ds.nobs && cap >= 2;
}

HeapObject* mem_obj_alloc(const char* name, int kind, int value, int payload_len) {
    // The largest payload whose rounded object size still fits the size word.
    constexpr int MAX_PAYLOAD = INT32_MAX - HEAP_HEADER - 15;
    if (!g_mem.block || payload_len < 0 || payload_len > MAX_PAYLOAD) {
        mem_report_full(kind, name);
        return nullptr;
    }
    const int64_t size = (static_cast<int64_t>(payload_len) + HEAP_HEADER + 15) & ~static_cast<int64_t>(15);
    if (g_mem.heap_low - g_mem.data_base < size) {
        mem_report_full(kind, name);
        return nullptr;
    }
    const int nobs = g_ds.nobs;
    int64_t cap = capacity_below(g_mem.heap_low - size, g_mem.data_base, g_mem.width, g_mem.slots);
    if (cap <= nobs || cap < 2) {
        int rc = mem_make_room_heap(size);
        cap = capacity_below(g_mem.heap_low - size, g_mem.data_base, g_mem.width, g_mem.slots);
        if (rc || cap <= nobs || cap < 2) {
            mem_report_full(kind, name);
            return nullptr;
        }
    }
    if (mem_compact_slots(static_cast<int>(cap))) return nullptr;
    g_mem.capacity = static_cast<int>(cap);
    g_mem.heap_low -= size;
    unsigned char* p = g_mem.heap_low;
    put_u32(p + HDR_SIZE, static_cast<uint32_t>(size));
    put_i32(p + HDR_KIND, kind);
    put_i32(p + HDR_VALUE, value);
    name_key(name, p + HDR_NAME);
    // The second name is empty until its owner sets it.
    if (second_named(kind) && payload_len >= NAME_LEN) std::memset(p + HEAP_HEADER, 0, NAME_LEN);
    s_index.add(p);
    ORVEX_INVARIANT(heap_contiguous());
    ORVEX_INVARIANT(s_index.matches_heap());
    return as_object(p);
}

HeapObject* mem_obj_create(const char* name, int kind, int value, const void* data, int n) {
    HeapObject* obj = mem_obj_alloc(name, kind, value, n);
    if (obj && data && n > 0) std::memcpy(mem_obj_payload(obj), data, static_cast<size_t>(n));
    return obj;
}

HeapObject* mem_obj_find(const char* name, int kind, int* value) {
    if (!g_mem.block) return nullptr;
    return mem_obj_find_next(nullptr, name, kind, value);
}

HeapObject* mem_obj_find_next(HeapObject* previous, const char* name, int kind, int* value) {
    if (!g_mem.block) return nullptr;
    unsigned char key[NAME_LEN];
    name_key(name, key);
    const IndexNode* n = s_index.newest(key, kind);
    if (previous) {
        // The first one older than previous: the next in the chain when
        // previous is of that kind and name, else found down the chain.
        const IndexNode* prev = s_index.node_at(bytes(previous));
        if (!prev) return nullptr;
        if (prev->linked && prev->kind == kind && std::memcmp(&prev->name, key, NAME_LEN) == 0) {
            n = prev->older[CHAIN_NAME];
        } else {
            while (n && n->seq >= prev->seq) {
                ++g_mem_work.objects;
                n = n->older[CHAIN_NAME];
            }
        }
    }
    if (n && value) *value = get_i32(n->addr + HDR_VALUE);
    return object_of(n);
}

HeapObject* mem_obj_find_second(const char* name, int kind, const char* second, int* value) {
    if (!g_mem.block || !second_named(kind)) return nullptr;
    // Names compare whole: a longer text names no object.
    if (std::strlen(name) > NAME_LEN || std::strlen(second) > NAME_LEN) return nullptr;
    unsigned char key[NAME_LEN], sub[NAME_LEN];
    name_key(name, key);
    name_key(second, sub);
    const IndexNode* n = s_index.newest_second(key, kind, sub);
    if (n && value) *value = get_i32(n->addr + HDR_VALUE);
    return object_of(n);
}

void mem_obj_set_second_name(HeapObject* obj, const char* second) {
    if (!second_named(mem_obj_kind(obj)) || mem_obj_payload_len(obj) < NAME_LEN) return;
    name_key(second, bytes(obj) + HEAP_HEADER);
    s_index.rekey(bytes(obj));
}

void mem_obj_list_kind(int kind, std::vector<HeapObject*>* out) {
    if (!g_mem.block) return;
    for (const IndexNode* n = s_index.newest_of_kind(kind); n; n = n->older[CHAIN_KIND]) {
        ++g_mem_work.objects;
        out->push_back(object_of(n));
    }
}

void mem_obj_list_prefix(const char* prefix, std::vector<HeapObject*>* out) {
    if (!g_mem.block) return;
    unsigned char key[NAME_LEN];
    name_key(prefix, key);
    const uint16_t two = static_cast<uint16_t>(key[0] | key[1] << 8);
    for (const IndexNode* n = s_index.newest_with_prefix(two); n; n = n->older[CHAIN_PREFIX]) {
        ++g_mem_work.objects;
        out->push_back(object_of(n));
    }
}

void mem_obj_free_list(std::vector<HeapObject*>* objs) {
    // From the newest (lowest address): each free then moves only objects
    // newer than the ones still to come, which stay in place.
    std::sort(objs->begin(), objs->end());
    objs->erase(std::unique(objs->begin(), objs->end()), objs->end());
    mem_obj_batch_begin();
    for (HeapObject* o : *objs) mem_obj_free_batched(o);
    mem_obj_batch_end();
}

HeapObject* mem_obj_find_est(const char* name) {
    return mem_obj_find(name, OBJ_EST, nullptr);
}

HeapObject* mem_obj_get(const char* name, int kind, int* value, void* buffer, int n) {
    int v = 0;
    HeapObject* obj = mem_obj_find(name, kind, &v);
    if (!obj) return nullptr;
    if (value) *value = v;
    mem_obj_read(obj, 0, buffer, n == -1 ? v : n);
    return obj;
}

int mem_obj_read(HeapObject* obj, int offset, void* buffer, int n) {
    int len = mem_obj_payload_len(obj);
    if (offset < 0 || n <= 0 || offset >= len) return 0;
    if (n > len - offset) n = len - offset;
    std::memcpy(buffer, mem_obj_payload(obj) + offset, static_cast<size_t>(n));
    return n;
}

int mem_obj_write(HeapObject* obj, int offset, const void* buffer, int n) {
    int len = mem_obj_payload_len(obj);
    if (offset < 0 || n <= 0 || offset >= len) return 0;
    if (n > len - offset) n = len - offset;
    std::memmove(mem_obj_payload(obj) + offset, buffer, static_cast<size_t>(n));
    return n;
}

HeapObject* mem_obj_copy(const char* dest_name, int dest_kind, const char* src_name, int src_kind,
                         bool reuse) {
    HeapObject* src = mem_obj_find(src_name, src_kind);
    if (!src) {
        mem_obj_free_named(dest_name, dest_kind);
        return nullptr;
    }
    if (reuse) {
        HeapObject* dest = mem_obj_find(dest_name, dest_kind);
        if (dest && mem_obj_size(dest) == mem_obj_size(src)) {
            std::memmove(mem_obj_payload(dest), mem_obj_payload(src),
                         static_cast<size_t>(mem_obj_payload_len(src)));
            mem_obj_set_value(dest, mem_obj_value(src));
            return dest;
        }
        if (dest) {
            mem_obj_free(dest);
            src = mem_obj_find(src_name, src_kind);  // it moved when it was newer
        }
    }
    HeapObject* obj = mem_obj_alloc(dest_name, dest_kind, mem_obj_value(src), mem_obj_payload_len(src));
    if (obj)
        std::memcpy(mem_obj_payload(obj), mem_obj_payload(src),
                    static_cast<size_t>(mem_obj_payload_len(src)));
    return obj;
}

HeapObject* mem_obj_next(HeapObject* previous, char* name_buffer, int kind, int* out_word) {
    if (!g_mem.block) return nullptr;
    unsigned char* p = nullptr;
    if (kind == -1) {
        p = previous ? bytes(previous) + obj_size_at(bytes(previous)) : g_mem.heap_low;
        if (p >= g_mem.heap_top) return nullptr;
    } else {
        // The objects of one kind are chained: the step skips the others.
        const IndexNode* n = previous ? s_index.node_at(bytes(previous)) : nullptr;
        if (previous && !(n && n->linked && n->kind == kind)) {
            // Previous is of another kind: the walk from it finds the next.
            for (p = bytes(previous) + obj_size_at(bytes(previous)); p < g_mem.heap_top; p += obj_size_at(p)) {
                ++g_mem_work.objects;
                if (get_i32(p + HDR_KIND) == kind) break;
            }
            if (p >= g_mem.heap_top) return nullptr;
        } else {
            n = n ? n->older[CHAIN_KIND] : s_index.newest_of_kind(kind);
            if (!n) return nullptr;
            p = n->addr;
        }
    }
    ++g_mem_work.objects;
    if (name_buffer) mem_obj_get_name(as_object(p), name_buffer);
    if (out_word) *out_word = kind == -1 ? get_i32(p + HDR_KIND) : get_i32(p + HDR_VALUE);
    return as_object(p);
}

namespace {

// The release functions of the kinds that have one (kinds below 64).
constexpr int RELEASE_KINDS = 64;
MemObjRelease s_release[RELEASE_KINDS] = {};

void run_release(HeapObject* obj) {
    const int k = get_i32(bytes(obj) + HDR_KIND);
    if (k >= 0 && k < RELEASE_KINDS && s_release[k]) s_release[k](obj);
}

// Frees one object, or a pending block of adjacent objects joined by a
// batch, with no release function run.
void free_now(HeapObject* obj) {
    unsigned char* p = bytes(obj);
    if (p < g_mem.heap_low || p >= g_mem.heap_top) return;
    const uint32_t size = obj_size_at(p);
    if (p + size > g_mem.freed_mark) g_mem.freed_mark = p + size;
    // The newer objects below it move up into its place.
    std::memmove(g_mem.heap_low + size, g_mem.heap_low, static_cast<size_t>(p - g_mem.heap_low));
    g_mem.heap_low += size;
    s_index.freed(p, size);
    const int old_cap = g_mem.capacity;
    g_mem.capacity = static_cast<int>(
        capacity_below(g_mem.heap_low, g_mem.data_base, g_mem.width, g_mem.slots));
    fix_slots_raised(old_cap, g_mem.capacity);
    ORVEX_INVARIANT(heap_contiguous());
    ORVEX_INVARIANT(s_index.matches_heap());
}

}  // namespace

void mem_obj_on_release(int kind, MemObjRelease fn) {
    if (kind >= 0 && kind < RELEASE_KINDS) s_release[kind] = fn;
}

void mem_obj_free(HeapObject* obj) {
    if (!obj) return;
    unsigned char* p = bytes(obj);
    if (p < g_mem.heap_low || p >= g_mem.heap_top) return;
    run_release(obj);
    free_now(obj);
}

void mem_obj_free_named(const char* name, int kind) {
    mem_obj_free(mem_obj_find(name, kind));
}

void mem_obj_batch_begin() {
    s_pending = nullptr;
}

void mem_obj_free_batched(HeapObject* obj) {
    if (!obj) return;
    run_release(obj);
    unsigned char* p = bytes(obj);
    if (!s_pending) {
        s_pending = p;
        return;
    }
    const uint64_t pend = obj_size_at(s_pending), size = obj_size_at(p);
    // Adjacent objects join the pending block while the size word can hold the run.
    if (pend + size <= UINT32_MAX - 15) {
        if (p == s_pending + pend) {
            s_index.forget(p);
            put_u32(s_pending + HDR_SIZE, static_cast<uint32_t>(pend + size));
            return;
        }
        if (p + size == s_pending) {
            s_index.forget(s_pending);
            put_u32(p + HDR_SIZE, static_cast<uint32_t>(pend + size));
            s_pending = p;
            return;
        }
    }
    unsigned char* freed = s_pending;
    free_now(as_object(freed));
    // Objects newer than the freed block moved up by its size.
    if (p < freed) p += pend;
    s_pending = p;
}

void mem_obj_batch_end() {
    if (s_pending) free_now(as_object(s_pending));
    s_pending = nullptr;
}

void mem_obj_drop_type(int kind) {
    mem_obj_batch_begin();
    HeapObject* obj = mem_obj_next(nullptr, nullptr, kind, nullptr);
    while (obj) {
        HeapObject* next = mem_obj_next(obj, nullptr, kind, nullptr);
        mem_obj_free_batched(obj);
        obj = next;
    }
    mem_obj_batch_end();
}

void mem_obj_set_type(HeapObject* obj, int kind) {
    put_i32(bytes(obj) + HDR_KIND, kind);
    s_index.rekey(bytes(obj));
}

void mem_obj_set_name(HeapObject* obj, const char* name) {
    name_key(name, bytes(obj) + HDR_NAME);
    s_index.rekey(bytes(obj));
}

void mem_slots_in_order() {
    order_slots(0, g_mem.ordered_from);
    g_mem.ordered_from = 0;
}

void mem_obj_set_value(HeapObject* obj, int value) {
    put_i32(bytes(obj) + HDR_VALUE, value);
}

int mem_obj_kind(const HeapObject* obj) {
    return get_i32(bytes(obj) + HDR_KIND);
}

unsigned mem_obj_size(const HeapObject* obj) {
    return obj_size_at(bytes(obj));
}

int mem_obj_value(const HeapObject* obj) {
    return get_i32(bytes(obj) + HDR_VALUE);
}

unsigned char* mem_obj_payload(HeapObject* obj) {
    return bytes(obj) + HEAP_HEADER;
}

int mem_obj_payload_len(const HeapObject* obj) {
    return static_cast<int>(mem_obj_size(obj)) - HEAP_HEADER;
}

char* mem_obj_get_name(const HeapObject* obj, char* buffer) {
    std::memcpy(buffer, bytes(obj) + HDR_NAME, NAME_LEN);
    buffer[NAME_LEN] = 0;
    return buffer;
}

// ---- the spill file ---------------------------------------------------------

int mem_dump_heap(int fd) {
    std::vector<unsigned char*> objects;
    for (unsigned char* p = g_mem.heap_low; p < g_mem.heap_top; p += obj_size_at(p)) objects.push_back(p);
    file_write_checked_reset();
    int rc = 0;
    unsigned char rec[SPILL_RECORD] = {};
    // Oldest first, so that reloading allocates them in their old order.
    for (auto it = objects.rbegin(); it != objects.rend() && !rc; ++it) {
        unsigned char* p = *it;
        const int32_t len = static_cast<int32_t>(obj_size_at(p)) - HEAP_HEADER;
        put_i32(rec, len);
        std::memcpy(rec + 4, p + HDR_KIND, 4 + 4 + NAME_LEN);
        rc = file_write_checked(fd, rec, SPILL_RECORD);
        if (!rc && len > 0) rc = file_write_checked(fd, p + HEAP_HEADER, len);
    }
    std::memset(rec, 0, sizeof rec);
    put_i32(rec, SPILL_END);
    if (!rc) rc = file_write_checked(fd, rec, SPILL_RECORD);
    return rc;
}

int mem_reload_heap(int fd) {
    return reload_heap(fd, false);
}

bool sys_phys_memory(uint64_t* total, uint64_t* available) {
    uint64_t t = 0, a = 0;
    bool known = plat_memory(&t, &a);
    if (total) *total = t;
    if (available) *available = a;
    return known;
}
