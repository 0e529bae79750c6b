// Sorting: the sort command, index sorts, and the shuffle generator.
#include "data/sort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "data/dataset.h"
#include "engine/interp_state.h"
#include "platform/large_pages.h"
#include "engine/front_end.h"

// ---------------------------------------------------------------- shuffle generator

namespace {

constexpr int32_t SORTSEED_START = 1001;
constexpr uint32_t MASK31 = 0x7FFFFFFFu;
// Multiplier pieces of the generator: seed * 3433 + seed * 65536.
constexpr uint32_t RAND_MUL = 3433;
constexpr int RAND_SHIFT = 16;
constexpr double RAND_DIV = 2147483646.0;

int32_t g_sortseed = SORTSEED_START;
int g_rand_a = 0;
int g_rand_b = 0;
double g_rand_len = 0.0;

}  // namespace

int32_t dat_sortseed_get() { return g_sortseed; }
void dat_sortseed_set(int32_t seed) { g_sortseed = seed; }

void dat_rand_range(int a, int b) {
    g_rand_a = a;
    g_rand_b = b;
    g_rand_len = static_cast<double>(b) - static_cast<double>(a);
}

int dat_rand_index() {
    const uint32_t s = static_cast<uint32_t>(g_sortseed);
    const uint32_t next = (((s * RAND_MUL) & MASK31) + ((s << RAND_SHIFT) & MASK31)) & MASK31;
    g_sortseed = static_cast<int32_t>(next);
    const double u = static_cast<double>(next) / RAND_DIV;
    const double r = static_cast<double>(g_rand_a) + std::trunc(u * g_rand_len + 0.5);
    // u may slightly exceed 1: on very long ranges that would step past the
    // end, so the draw is kept inside the range.
    if (g_rand_len >= 0 && r > g_rand_b) return g_rand_b;
    return static_cast<int>(r);
}

// ---------------------------------------------------------------- comparisons

namespace {

// One variable of a sort list, as its cells are read from a record.
struct KeyVar {
    int offset;
    int size;
    StorageType type;
};

std::vector<KeyVar> key_vars(const int* vars, int n) {
    std::vector<KeyVar> kv(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const int v = vars[k];
        kv[static_cast<size_t>(k)] = {g_ds.offset[v - 1], var_type_size(g_ds.type[v - 1]), g_ds.type[v - 1]};
    }
    return kv;
}

// Compares two records over the variables from..n-1: strings byte by byte
// as unsigned characters up to the first difference or NUL, numbers as
// doubles (missing is the largest value). -1, 0 or 1.
int compare_records(const unsigned char* ra, const unsigned char* rb, const KeyVar* kv, int n, int from) {
    for (int k = from; k < n; ++k) {
        const KeyVar& v = kv[k];
        const unsigned char* pa = ra + v.offset;
        const unsigned char* pb = rb + v.offset;
        if (var_type_is_string(v.type)) {
            for (int b = 0; b < v.size; ++b) {
                if (pa[b] != pb[b]) return pa[b] < pb[b] ? -1 : 1;
                if (pa[b] == 0) break;
            }
        } else {
            const double x = dat_read_num(pa, v.type);
            const double y = dat_read_num(pb, v.type);
            if (x < y) return -1;
            if (x > y) return 1;
        }
    }
    return 0;
}

// Where the records of sort positions are. Positions 0 .. n-1 hold record
// numbers (the slot array of the sorted range) or, for an index, observation
// numbers whose records the slot array gives.
template <bool Indirect>
struct Records {
    int32_t* pos;
    unsigned char* base = g_mem.data_base;
    int64_t width = g_mem.width;
    const int32_t* slot = g_mem.slot;

    explicit Records(int32_t* p) : pos(p) {}
    const unsigned char* rec(int p) const {
        const int64_t r = Indirect ? slot[pos[p] - 1] : pos[p];
        return base + r * width;
    }
    void swap(int p, int q) const {
        const int32_t t = pos[p];
        pos[p] = pos[q];
        pos[q] = t;
    }
};

// Comparing positions through the records themselves.
template <bool Indirect>
struct CellOps {
    static constexpr bool BLOCKS = false;
    Records<Indirect> r;
    const KeyVar* kv;
    int n;
    const unsigned char* pivot = nullptr;

    void set_pivot(int p) { pivot = r.rec(p); }
    int cmp_pivot(int p) const { return compare_records(r.rec(p), pivot, kv, n, 0); }
    int cmp(int p, int q) const { return compare_records(r.rec(p), r.rec(q), kv, n, 0); }
    void swap(int p, int q) const { r.swap(p, q); }
};

// Comparing positions through 64-bit keys that order exactly as the
// variables do, as far as they hold them; positions whose keys tie are
// compared through the records from the first variable the key does not
// hold completely (none when the key is complete).
template <bool Indirect, bool Complete>
struct KeyOps {
    static constexpr bool BLOCKS = Complete;
    Records<Indirect> r;
    uint64_t* keys;
    const KeyVar* kv;
    int n;
    int from;
    uint64_t pk = 0;
    const unsigned char* pivot = nullptr;

    void set_pivot(int p) {
        pk = keys[p];
        if (!Complete) pivot = r.rec(p);
    }
    int cmp_pivot(int p) const {
        const uint64_t k = keys[p];
        if (k < pk) return -1;
        if (k > pk) return 1;
        return Complete ? 0 : compare_records(r.rec(p), pivot, kv, n, from);
    }
    int cmp(int p, int q) const {
        if (keys[p] < keys[q]) return -1;
        if (keys[p] > keys[q]) return 1;
        return Complete ? 0 : compare_records(r.rec(p), r.rec(q), kv, n, from);
    }
    void swap(int p, int q) {
        const uint64_t t = keys[p];
        keys[p] = keys[q];
        keys[q] = t;
        r.swap(p, q);
    }
};

// ---------------------------------------------------------------- quicksort

// One partition of positions lo .. hi around the pivot at hi: i runs up to
// the next position not below the pivot, j down (after its first step) past
// positions above it, and the two are exchanged until they meet. Gives the
// position i where they met and the comparison c of that position with the
// pivot; false on Break.
template <class Ops>
bool partition_plain(Ops& o, int lo, int hi, int* i_out, int* c_out) {
    int i = lo - 1, j = hi, c = 0;
    for (;;) {
        if (sys_poll_step() != 0) return false;
        do c = o.cmp_pivot(++i);
        while (c < 0);
        do --j;
        while (j > i && o.cmp_pivot(j) > 0);
        if (i >= j) break;
        o.swap(i, j);
    }
    *i_out = i;
    *c_out = c;
    return true;
}

// The same partition over complete keys, without a branch per comparison.
// The exchanges of the plain partition pair the k-th position from the left
// whose key is not below the pivot with the k-th position from the right
// (below hi) whose key is not above it, for as long as the first lies below
// the second; each exchange only touches positions both scans have passed,
// so the two sequences can be collected ahead, a block at a time, from the
// keys as they stand. A left position at or beyond the last exchanged right
// position ends the partition there (that position now holds a key not
// below the pivot), and so does a right position not above the left one.
// Positions collected beyond the meeting point may read exchanged keys, but
// any such position lies beyond it and ends the partition the same way.
template <class Ops>
bool partition_block(Ops& o, int lo, int hi, int* i_out, int* c_out) {
    constexpr int BLOCK = 64;
    const uint64_t* key = o.keys;
    const uint64_t pivot = key[hi];
    int left[BLOCK], right[BLOCK];
    int ln = 0, lk = 0, lpos = lo;        // left stops: count, next, next position to scan
    int rn = 0, rk = 0, rpos = hi - 1;    // right stops
    int last_right = hi;                  // the last exchanged right position (hi at first)
    int i;
    for (;;) {
        while (lk == ln) {
            if (sys_poll_step() != 0) return false;
            const int end = hi + 1 - lpos < BLOCK ? hi + 1 : lpos + BLOCK;
            ln = lk = 0;
            for (int q = lpos; q < end; ++q) {
                left[ln] = q;
                ln += key[q] >= pivot;
            }
            lpos = end;   // hi itself is a stop, so stops never run out before it
        }
        const int a = left[lk++];
        if (a >= last_right) {
            i = last_right;
            break;
        }
        int d = lo - 1;
        while (rk == rn && rpos >= lo) {
            const int end = rpos - lo + 1 < BLOCK ? lo - 1 : rpos - BLOCK;
            rn = rk = 0;
            for (int q = rpos; q > end; --q) {
                right[rn] = q;
                rn += key[q] <= pivot;
            }
            rpos = end;
        }
        if (rk < rn) d = right[rk++];
        if (d <= a) {
            i = a;
            break;
        }
        o.swap(a, d);
        last_right = d;
    }
    *i_out = i;
    *c_out = key[i] < pivot ? -1 : key[i] > pivot ? 1 : 0;
    return true;
}

// The quicksort of positions lo .. hi: the pivot is the last position; a
// run of positions equal to the pivot is set aside without being sorted
// again. Of the two parts left after a partition, the smaller is sorted
// first and the larger is kept on a stack: the parts do not overlap, so the
// order in which they are done does not change the result, and the stack
// stays short whatever the data. 0, or 1 on Break.
template <class Ops>
int quicksort(Ops& o, int lo, int hi) {
    constexpr int STACK_DEPTH = 64;   // enough for 2^63 positions
    // Below this many positions the plain partition costs less.
    constexpr int BLOCK_MIN = 16;
    int stack_lo[STACK_DEPTH], stack_hi[STACK_DEPTH];
    int depth = 0;
    for (;;) {
        if (sys_poll_step() != 0) return 1;
        if (lo >= hi) {
            if (depth == 0) return 0;
            --depth;
            lo = stack_lo[depth];
            hi = stack_hi[depth];
            continue;
        }
        o.set_pivot(hi);
        int i = 0, c = 0;
        bool done;
        if constexpr (Ops::BLOCKS)
            done = hi - lo >= BLOCK_MIN ? partition_block(o, lo, hi, &i, &c) : partition_plain(o, lo, hi, &i, &c);
        else
            done = partition_plain(o, lo, hi, &i, &c);
        if (!done) return 1;
        int a_lo, a_hi, b_lo, b_hi;   // the two parts still to sort
        if (c != 0 || i == hi) {
            o.swap(i, hi);
            a_lo = lo, a_hi = i - 1, b_lo = i + 1, b_hi = hi;
        } else {
            int k = i + 1;
            while (k < hi && o.cmp_pivot(k) == 0) ++k;
            o.swap(k, hi);
            b_lo = k + 1, b_hi = hi;
            int m = i - 1;
            while (m > lo && o.cmp(m, i) == 0) --m;
            a_lo = lo, a_hi = m;
        }
        // Continue with the smaller part; keep the larger.
        if (a_hi - a_lo > b_hi - b_lo) {
            std::swap(a_lo, b_lo);
            std::swap(a_hi, b_hi);
        }
        if (b_lo < b_hi) {
            stack_lo[depth] = b_lo;
            stack_hi[depth] = b_hi;
            ++depth;
        }
        lo = a_lo;
        hi = a_hi;
    }
}

// ---------------------------------------------------------------- keys

// Keeps the reads that bring records into the cache from being dropped.
volatile unsigned g_touch_sink;

// How the variables fill a 64-bit key: each takes its bits in order, the
// first one that does not fit takes what is left (its leading bits), and
// the rest stay out.
struct KeyPlan {
    int nvars = 0;       // variables that contribute bits
    int take[8] = {};    // bits each contributes: every variable but the last takes 8 or more
    int from = 0;        // first variable not held completely
    bool complete = false;
};

KeyPlan plan_key(const std::vector<KeyVar>& kv) {
    KeyPlan plan;
    int left = 64;
    int k = 0;
    const int n = static_cast<int>(kv.size());
    for (; k < n && left > 0; ++k) {
        const int bits = 8 * kv[static_cast<size_t>(k)].size;
        if (bits <= left) {
            plan.take[plan.nvars++] = bits;
            left -= bits;
        } else {
            plan.take[plan.nvars++] = left;
            left = 0;
            plan.from = k;
            return plan;
        }
    }
    plan.from = k;
    plan.complete = k == n;
    return plan;
}

// The cell at p as a 64-bit value that orders as the cell compares, with its
// significant bits at the top; false for a NaN, which compares equal to
// everything and so has no place in such an order.
inline bool cell_key(const unsigned char* p, const KeyVar& v, uint64_t* out) {
    switch (v.type) {
    case ST_BYTE:
        *out = static_cast<uint64_t>(static_cast<uint8_t>(p[0] ^ 0x80u)) << 56;
        return true;
    case ST_INT: {
        uint16_t s;
        std::memcpy(&s, p, sizeof s);
        *out = static_cast<uint64_t>(static_cast<uint16_t>(s ^ 0x8000u)) << 48;
        return true;
    }
    case ST_LONG: {
        uint32_t l;
        std::memcpy(&l, p, sizeof l);
        *out = static_cast<uint64_t>(l ^ 0x80000000u) << 32;
        return true;
    }
    case ST_FLOAT: {
        float f;
        std::memcpy(&f, p, sizeof f);
        uint32_t u;
        if (f == MISSING_FLOAT) {
            u = 0xFFFFFFFFu;   // reads as missing, above every float
        } else if (f != f) {
            return false;
        } else if (f == 0.0f) {
            u = 0x80000000u;   // -0 and +0 compare equal
        } else {
            std::memcpy(&u, &f, sizeof u);
            u = (u & 0x80000000u) ? ~u : (u | 0x80000000u);
        }
        *out = static_cast<uint64_t>(u) << 32;
        return true;
    }
    case ST_DOUBLE: {
        double d;
        std::memcpy(&d, p, sizeof d);
        uint64_t u;
        if (d != d) return false;
        if (d == 0.0) {
            u = 0x8000000000000000ull;
        } else {
            std::memcpy(&u, &d, sizeof u);
            u = (u & 0x8000000000000000ull) ? ~u : (u | 0x8000000000000000ull);
        }
        *out = u;
        return true;
    }
    default: {
        // Up to 8 leading bytes of the text, the bytes after its end as 0.
        uint64_t u = 0;
        const int n = v.size < 8 ? v.size : 8;
        for (int b = 0; b < n && p[b]; ++b) u |= static_cast<uint64_t>(p[b]) << (56 - 8 * b);
        *out = u;
        return true;
    }
    }
}

// The key of one record; false when a value has no place in the key order.
inline bool record_key(const unsigned char* rec, const KeyVar* kv, const KeyPlan& plan, uint64_t* out) {
    uint64_t key = 0;
    for (int k = 0; k < plan.nvars; ++k) {
        uint64_t cell;
        if (!cell_key(rec + kv[k].offset, kv[k], &cell)) return false;
        const int t = plan.take[k];
        key = t == 64 ? cell : (key << t) | (cell >> (64 - t));
    }
    *out = key;
    return true;
}

// Keys of m positions from first for a key of one numeric variable of type
// T (known here, so that the conversion is straight code).
template <StorageType T, bool Indirect>
bool keys_of_one(const Records<Indirect>& r, int first, int m, KeyVar v, int take, uint64_t* keys) {
    v.type = T;
    for (int t = 0; t < m; ++t) {
        uint64_t cell;
        if (!cell_key(r.rec(first + t) + v.offset, v, &cell)) return false;
        keys[t] = take == 64 ? cell : cell >> (64 - take);
    }
    return true;
}

// Keys of m positions from first.
template <bool Indirect>
bool keys_of(const Records<Indirect>& r, int first, int m, const std::vector<KeyVar>& kv, const KeyPlan& plan,
             uint64_t* keys) {
    if (plan.nvars == 1) {
        const KeyVar& v = kv[0];
        switch (v.type) {
        case ST_BYTE: return keys_of_one<ST_BYTE>(r, first, m, v, plan.take[0], keys);
        case ST_INT: return keys_of_one<ST_INT>(r, first, m, v, plan.take[0], keys);
        case ST_LONG: return keys_of_one<ST_LONG>(r, first, m, v, plan.take[0], keys);
        case ST_FLOAT: return keys_of_one<ST_FLOAT>(r, first, m, v, plan.take[0], keys);
        case ST_DOUBLE: return keys_of_one<ST_DOUBLE>(r, first, m, v, plan.take[0], keys);
        default: break;
        }
    }
    for (int t = 0; t < m; ++t)
        if (!record_key(r.rec(first + t), kv.data(), plan, &keys[t])) return false;
    return true;
}

// Fills keys[0 .. count-1] for positions first .. first+count-1; false when
// a value has no place in the key order. The records of a stretch of
// positions are first read in a loop that does nothing else, so that the
// reads of records lying far apart overlap; the keys are then made from
// records in the cache.
template <bool Indirect>
bool build_keys(const Records<Indirect>& r, int first, int count, const std::vector<KeyVar>& kv,
                const KeyPlan& plan, uint64_t* keys) {
    constexpr int STRETCH = 256;
    if (kv.empty()) return false;
    const int first_byte = kv[0].offset;
    unsigned touched = 0;
    for (int done = 0; done < count; done += STRETCH) {
        const int m = count - done < STRETCH ? count - done : STRETCH;
        for (int t = 0; t < m; ++t) touched += r.rec(first + done + t)[first_byte];
        if (!keys_of(r, first + done, m, kv, plan, keys + done)) return false;
    }
    g_touch_sink = touched;
    return true;
}

// Sorts positions 0 .. n-1 by the variables: through keys when they can be
// made, else through the records. 0 or 1.
template <bool Indirect>
int sort_positions(int32_t* pos, int n, const std::vector<KeyVar>& kv) {
    Records<Indirect> r(pos);
    const int nv = static_cast<int>(kv.size());
    const KeyPlan plan = plan_key(kv);
    // One 8-byte key per position, in large pages (a key array of millions
    // of entries otherwise spends much of the sort on page faults).
    LargeArray<uint64_t> keys(static_cast<size_t>(n));
    if (keys && build_keys(r, 0, n, kv, plan, keys.data())) {
        if (plan.complete) {
            KeyOps<Indirect, true> o{r, keys.data(), kv.data(), nv, plan.from};
            return quicksort(o, 0, n - 1);
        }
        KeyOps<Indirect, false> o{r, keys.data(), kv.data(), nv, plan.from};
        return quicksort(o, 0, n - 1);
    }
    CellOps<Indirect> o{r, kv.data(), nv};
    return quicksort(o, 0, n - 1);
}

// The order found by comparing neighbouring positions: the first nonzero
// comparison d (0 when all compare equal), whether every later comparison
// is 0 or d, and whether Break stopped the scan.
struct ScanResult {
    int d = 0;
    bool monotone = true;
    bool broken = false;
};

// Compares positions p and p + 1 for p = 0 .. n-2 (polling every step) until
// the order turns. Keys of a block of positions are made first, so that
// the reads of their records overlap; neighbours whose keys tie are
// compared through the records when the key does not hold every variable.
// Where a key cannot be made the records are compared directly.
template <bool Indirect>
ScanResult scan_order(const Records<Indirect>& r, int n, const std::vector<KeyVar>& kv) {
    constexpr int BLOCK = 256;
    ScanResult res;
    const int nv = static_cast<int>(kv.size());
    const KeyPlan plan = plan_key(kv);
    auto note = [&res](int c) {
        if (c == 0) return true;
        if (res.d == 0) res.d = c;
        else if (c != res.d) res.monotone = false;
        return res.monotone;
    };
    int p = 0;   // positions up to p have been compared with their successors
    uint64_t keys[BLOCK + 1];
    if (nv > 0 && n > 1 && record_key(r.rec(0), kv.data(), plan, &keys[BLOCK])) {
        uint64_t prev = keys[BLOCK];
        while (p + 1 < n) {
            const int m = n - 1 - p < BLOCK ? n - 1 - p : BLOCK;
            if (sys_poll_steps(m) != 0) {
                res.broken = true;
                return res;
            }
            if (!build_keys(r, p + 1, m, kv, plan, keys)) break;
            if (plan.complete) {
                // Only a block that steps both ways, or against the
                // direction found, or that finds the first direction,
                // needs a closer look.
                unsigned up = 0, down = 0;
                uint64_t q = prev;
                for (int t = 0; t < m; ++t) {
                    up |= q < keys[t];
                    down |= q > keys[t];
                    q = keys[t];
                }
                if (res.d == 0 && (up | down)) {
                    for (int t = 0; t < m; ++t) {
                        const int c = prev < keys[t] ? -1 : prev > keys[t] ? 1 : 0;
                        prev = keys[t];
                        if (!note(c)) return res;
                    }
                } else if ((res.d < 0 && down) || (res.d > 0 && up)) {
                    res.monotone = false;
                    return res;
                }
                prev = q;
                p += m;
                continue;
            }
            for (int t = 0; t < m; ++t, ++p) {
                const uint64_t cur = keys[t];
                int c = prev < cur ? -1 : prev > cur ? 1 : 0;
                if (c == 0) c = compare_records(r.rec(p), r.rec(p + 1), kv.data(), nv, plan.from);
                prev = cur;
                if (!note(c)) return res;
            }
        }
    }
    for (; p + 1 < n; ++p) {
        if (sys_poll_step() != 0) {
            res.broken = true;
            return res;
        }
        if (!note(compare_records(r.rec(p), r.rec(p + 1), kv.data(), nv, 0))) return res;
    }
    return res;
}

// Exchanges count pairs of positions drawn from lo .. hi (positions are
// relative to base, which corresponds to lo). A batch of draws is made and
// its entries read first, so that the reads overlap; the exchanges then
// happen in draw order, so the result is that of drawing and exchanging one
// pair at a time.
void shuffle(int32_t* base, int lo, int hi, int64_t count) {
    dat_rand_range(lo, hi);
    constexpr int BATCH = 128;
    int draws[2 * BATCH];
    while (count > 0) {
        const int m = count < BATCH ? static_cast<int>(count) : BATCH;
        for (int k = 0; k < 2 * m; ++k) draws[k] = dat_rand_index() - lo;
        unsigned touched = 0;
        for (int k = 0; k < 2 * m; ++k) touched += static_cast<unsigned>(base[draws[k]]);
        g_touch_sink = touched;
        for (int k = 0; k < m; ++k) {
            int32_t* a = base + draws[2 * k];
            int32_t* b = base + draws[2 * k + 1];
            const int32_t t = *a;
            *a = *b;
            *b = t;
        }
        count -= m;
    }
}

}  // namespace

// ---------------------------------------------------------------- sorting the data

namespace {

// Shuffles and sorts the positions of base (observations lo .. hi, not in
// order) by kv. A Break puts the old order back and gives 1: the rows are
// then as they were, never in a part-sorted order. Without memory for a
// copy of the old order the sort runs to its end instead, the Break held
// for the code after it.
int sort_range(int32_t* base, int lo, int hi, const std::vector<KeyVar>& kv) {
    const int n = hi - lo + 1;
    const size_t bytes = static_cast<size_t>(n) * sizeof(int32_t);
    LargeArray<int32_t> before(static_cast<size_t>(n));
    if (!before) {
        BreakHold hold;
        shuffle(base, lo, hi, n);
        return sort_positions<false>(base, n, kv);
    }
    std::memcpy(before.data(), base, bytes);
    shuffle(base, lo, hi, n);
    if (sort_positions<false>(base, n, kv) == 0 && sys_poll_step() == 0) return 0;
    std::memcpy(base, before.data(), bytes);
    return 1;
}

// Reverses observations lo .. hi; on Break the exchanges made are undone
// and the result is 1.
int reverse_range(int lo, int hi) {
    const int half = (hi - lo + 1) / 2;
    for (int m = 0; m < half; ++m) {
        if (sys_poll_step() != 0) {
            while (m-- > 0) dat_swap_obs(lo + m, hi - m);
            return 1;
        }
        dat_swap_obs(lo + m, hi - m);
    }
    return 0;
}

}  // namespace

int dat_sort_obs(const int* vars, int nv, int lo, int hi) {
    const std::vector<KeyVar> kv = key_vars(vars, nv);
    int32_t* base = g_mem.slot + (lo - 1);
    if (lo < hi) {
        mem_slots_reordered(hi);
        const ScanResult scan = scan_order(Records<false>(base), hi - lo + 1, kv);
        if (scan.broken) return 1;
        if (scan.d != 0) {
            // A Break leaves the observations in their old order, which
            // the old key describes.
            int16_t key[SORT_KEY_SLOTS];
            std::memcpy(key, g_ds.sort_key, sizeof key);
            dat_sort_key_clear();
            const int rc = !scan.monotone ? sort_range(base, lo, hi, kv) : scan.d == 1 ? reverse_range(lo, hi) : 0;
            if (rc) {
                std::memcpy(g_ds.sort_key, key, sizeof key);
                return rc;
            }
        }
    }
    if (lo == 1 && hi == g_ds.nobs) dat_sort_key_set(vars, nv);
    return 0;
}

void dat_sort_key_recheck(int lo, int hi, int v) {
    int n = 0;
    bool names_v = v == 0;
    while (n < MAX_VARS && g_ds.sort_key[n]) names_v |= g_ds.sort_key[n++] == v;
    if (n == 0 || !names_v) return;
    const int first = std::max(lo - 1, 1);
    const int last = std::min(hi + 1, g_ds.nobs);
    if (first >= last) return;
    int vars[SORT_KEY_SLOTS];
    for (int k = 0; k < n; ++k) vars[k] = g_ds.sort_key[k];
    const std::vector<KeyVar> kv = key_vars(vars, n);
    // keep: the length of the leading part still true of every pair so far.
    // A pair decided (strictly ascending) at key place k stays in order for
    // every longer part; a pair that descends at place k allows only the
    // first k places.
    int keep = n;
    for (int i = first; i < last && keep > 0; ++i) {
        const unsigned char* a = mem_record(i - 1);
        const unsigned char* b = mem_record(i);
        for (int k = 0; k < keep; ++k) {
            const int c = compare_records(a, b, kv.data(), k + 1, k);
            if (c < 0) break;
            if (c > 0) keep = k;
        }
    }
    if (keep < n) g_ds.sort_key[keep] = 0;
}

// ---------------------------------------------------------------- records in memory order

namespace {

// Prefetches the first bytes of a record.
inline void prefetch_record(const unsigned char* rec, size_t bytes) {
    for (size_t b = 0; b < bytes; b += 64) __builtin_prefetch(rec + b, 1);
    __builtin_prefetch(rec + bytes - 1, 1);
}

}  // namespace

// The records are put in place one target at a time, in memory order: the
// record that observation p wants is exchanged with the one now at the p-th
// place of the run, and two maps follow where each record's contents have
// gone. No copy of the data is made (fresh memory of that size costs more
// than the moves), and since the targets come in order while the places
// they are exchanged with do not depend on one another, the reads of the
// maps and records a few targets ahead are issued early and overlap.
void dat_records_in_order() {
    const int n = g_ds.nobs;
    int32_t* slot = g_mem.slot;
    if (n < 2) return;
    int32_t low = slot[0], high = slot[0];
    int32_t stray = 0;
    for (int p = 1; p < n; ++p) {
        low = std::min(low, slot[p]);
        high = std::max(high, slot[p]);
        stray |= slot[p] ^ (slot[0] + p);
    }
    // Slot entries are distinct, so n of them spanning n records fill the run.
    if (stray == 0 || static_cast<int64_t>(high) - low + 1 != n) return;
    const size_t width = static_cast<size_t>(g_mem.width);
    // The bytes of a record that hold anything: the variables' cells and the
    // margin that moving the records to a new width keeps.
    const size_t used = std::min(width, static_cast<size_t>(var_used_width()) + 32);
    unsigned char* run = g_mem.data_base + static_cast<size_t>(low) * width;
    // Places count from the run's first record. where[o]: the place now
    // holding the contents that place o held at the start; holder[q]: whose
    // contents place q now holds.
    // The maps are large work arrays (4 bytes an observation each), in
    // large pages: with small ones, their first writes cost more faults
    // than the moves. Without memory for them the records stay where they
    // are, which the slots describe as well.
    LargeArray<int32_t> where(static_cast<size_t>(n)), holder(static_cast<size_t>(n));
    if (!where || !holder) return;
    for (int q = 0; q < n; ++q) where[static_cast<size_t>(q)] = holder[static_cast<size_t>(q)] = q;
    std::vector<unsigned char> spare(used);
    constexpr int MAP_AHEAD = 16, RECORD_AHEAD = 8;
    for (int t = 0; t < n; ++t) {
        if (t + MAP_AHEAD < n) {
            __builtin_prefetch(&where[static_cast<size_t>(slot[t + MAP_AHEAD] - low)]);
            __builtin_prefetch(&where[static_cast<size_t>(holder[static_cast<size_t>(t + MAP_AHEAD)])], 1);
        }
        if (t + RECORD_AHEAD < n) {
            const int32_t ahead = where[static_cast<size_t>(slot[t + RECORD_AHEAD] - low)];
            prefetch_record(run + static_cast<size_t>(ahead) * width, used);
            __builtin_prefetch(&holder[static_cast<size_t>(ahead)], 1);
        }
        const int32_t from = where[static_cast<size_t>(slot[t] - low)];
        if (from == t) continue;
        // Places before t hold their final contents, so from lies beyond t.
        unsigned char* at = run + static_cast<size_t>(t) * width;
        unsigned char* other = run + static_cast<size_t>(from) * width;
        std::memcpy(spare.data(), at, used);
        std::memcpy(at, other, used);
        std::memcpy(other, spare.data(), used);
        const int32_t moved = holder[static_cast<size_t>(t)];
        where[static_cast<size_t>(moved)] = from;
        holder[static_cast<size_t>(from)] = moved;
    }
    mem_slots_reordered(n);
    for (int p = 0; p < n; ++p) slot[p] = low + p;
}

// ---------------------------------------------------------------- sorting an index

namespace {

// Sorts the index rows a .. b over the variables as the index family does.
// by_list selects the list variant ((b - a) / 2 exchanges, a polled
// reversal and a final poll) over the one-variable variant.
int sort_index(const int* vars, int nv, int x, int a, int b, bool by_list) {
    if (b <= a) return g_interp.break_flag;
    const int n = b - a + 1;
    std::vector<int32_t> idx(static_cast<size_t>(n));
    for (int p = 0; p < n; ++p) idx[static_cast<size_t>(p)] = dat_get_long(x, a + p);
    auto store = [&]() {
        for (int p = 0; p < n; ++p) dat_set_long(x, a + p, idx[static_cast<size_t>(p)]);
    };
    const std::vector<KeyVar> kv = key_vars(vars, nv);
    Records<true> r(idx.data());
    const ScanResult scan = scan_order(r, n, kv);
    if (scan.broken) return g_interp.break_flag;
    if (scan.monotone) {
        if (scan.d == 1) {
            for (int lo = 0, hi = n - 1; lo < hi; ++lo, --hi) {
                if (by_list && (sys_poll_step() != 0)) break;
                r.swap(lo, hi);
            }
            store();
        }
        return g_interp.break_flag;
    }
    const int64_t exchanges = by_list ? (static_cast<int64_t>(b) - a) / 2 : (static_cast<int64_t>(b) - a + 1) / 2;
    shuffle(idx.data(), a, b, exchanges);
    int rc = sort_positions<true>(idx.data(), n, kv);
    store();
    if (rc == 0 && by_list) sys_poll_step();
    return g_interp.break_flag;
}

}  // namespace

int dat_sort_index_by_var(int v, int x, int a, int b) {
    if (g_ds.sort_key[0] == v) return g_interp.break_flag;
    return sort_index(&v, 1, x, a, b, false);
}

int dat_sort_index_by_varlist(const int* list, int x, int a, int b, int shortcut) {
    int n = 0;
    while (list[n]) ++n;
    if (shortcut) {
        bool leads = true;
        for (int k = 0; k < n && leads; ++k) leads = g_ds.sort_key[k] == list[k];
        if (leads) return g_interp.break_flag;
    }
    return sort_index(list, n, x, a, b, true);
}
