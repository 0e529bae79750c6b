// The index of variable names.
//
// A name has at most 8 bytes, so it is packed into a 64-bit key, its first
// byte highest and NUL padding after it: keys then order as the names do
// byte by byte, and the names that begin with a word of n bytes are the keys
// that agree with the word's key in their top n bytes, one run in sorted
// order. Exact names are found through a hash of the keys; a prefix by the
// first key at or after the word's in a balanced tree of (key, variable).
// Internal adds may repeat a name; the lowest-numbered variable of a name is
// the one an exact lookup finds, as a scan in dataset order would.
#include "data/var_index.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <unordered_map>

#include "data/dataset.h"
#include "data/variables.h"

namespace {

constexpr size_t KEY_BYTES = 8;

long long s_compares = 0;

// False for a text longer than any name.
bool pack(const char* text, uint64_t* key, size_t* length) {
    const size_t n = strnlen(text, KEY_BYTES + 1);
    if (n > KEY_BYTES) return false;
    uint64_t k = 0;
    for (size_t i = 0; i < KEY_BYTES; ++i)
        k = (k << 8) | (i < n ? static_cast<unsigned char>(text[i]) : 0u);
    *key = k;
    if (length) *length = n;
    return true;
}

uint64_t key_of_var(int v) {
    uint64_t k = 0;
    pack(var_name(v), &k, nullptr);
    return k;
}

// True when the top n bytes of key are those of word (n bytes long).
bool begins_with(uint64_t key, uint64_t word, size_t n) {
    if (n == 0) return true;
    const uint64_t mask = ~uint64_t{0} << (8 * (KEY_BYTES - n));
    return (key & mask) == word;
}

struct Entry {
    uint64_t key;
    int v;
};

struct EntryLess {
    bool operator()(const Entry& a, const Entry& b) const {
        ++s_compares;
        return a.key != b.key ? a.key < b.key : a.v < b.v;
    }
};

struct Index {
    std::set<Entry, EntryLess> sorted;
    std::unordered_map<uint64_t, int> lowest;   // key -> lowest variable of that name
    int count = 0;                              // variables 1 .. count are indexed
    bool valid = false;
};
Index s_ix;

void insert(int v) {
    const uint64_t k = key_of_var(v);
    s_ix.sorted.insert({k, v});
    auto [it, fresh] = s_ix.lowest.emplace(k, v);
    if (!fresh && v < it->second) it->second = v;
}

void erase(int v) {
    const uint64_t k = key_of_var(v);
    s_ix.sorted.erase({k, v});
    auto it = s_ix.lowest.find(k);
    if (it == s_ix.lowest.end() || it->second != v) return;
    auto next = s_ix.sorted.lower_bound({k, 0});
    if (next != s_ix.sorted.end() && next->key == k) it->second = next->v;
    else s_ix.lowest.erase(it);
}

void rebuild() {
    s_ix.sorted.clear();
    s_ix.lowest.clear();
    for (int v = 1; v <= g_ds.nvar; ++v) insert(v);
    s_ix.count = g_ds.nvar;
    s_ix.valid = true;
}

bool in_step() { return s_ix.valid && s_ix.count == g_ds.nvar; }

void ensure() {
    if (!in_step()) rebuild();
}

}  // namespace

void var_index_added(int v) {
    if (!s_ix.valid || s_ix.count != v - 1) {
        s_ix.valid = false;
        return;
    }
    insert(v);
    s_ix.count = v;
}

void var_index_truncating(int n) {
    if (n < 0) n = 0;
    if (!in_step()) {
        s_ix.valid = false;
        return;
    }
    for (int v = g_ds.nvar; v > n; --v) erase(v);
    if (n < s_ix.count) s_ix.count = n;
}

void var_index_invalidate() { s_ix.valid = false; }

int var_index_exact(const char* name) {
    uint64_t k = 0;
    if (!pack(name, &k, nullptr)) return 0;
    ensure();
    ++s_compares;
    auto it = s_ix.lowest.find(k);
    return it == s_ix.lowest.end() ? 0 : it->second;
}

int var_index_abbrev(const char* word) {
    if (int v = var_index_exact(word)) return v;
    uint64_t k = 0;
    size_t n = 0;
    if (!pack(word, &k, &n)) return 0;
    auto it = s_ix.sorted.lower_bound({k, 0});
    if (it == s_ix.sorted.end() || !begins_with(it->key, k, n)) return 0;
    const int first = it->v;
    ++it;
    return it != s_ix.sorted.end() && begins_with(it->key, k, n) ? -1 : first;
}

long long var_index_compares() { return s_compares; }
