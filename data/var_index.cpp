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
#include <iterator>
#include <set>
#include <unordered_map>
#include <vector>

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

// The variable number is not part of an entry's place among entries of
// other names, and renumbering a run of variables by the same step keeps
// the order of those of one name: so a move or a removal renumbers entries
// in place.
struct Entry {
    uint64_t key;
    mutable int v;
};

struct EntryLess {
    bool operator()(const Entry& a, const Entry& b) const {
        ++s_compares;
        return a.key != b.key ? a.key < b.key : a.v < b.v;
    }
};

using Sorted = std::set<Entry, EntryLess>;

struct Index {
    Sorted sorted;
    std::unordered_map<uint64_t, int> lowest;   // key -> lowest variable of that name
    std::vector<Sorted::iterator> at;           // at[v]: the entry of variable v
    int count = 0;                              // variables 1 .. count are indexed
    bool valid = false;
};
Index s_ix;
long long s_visits = 0;

void place(int v, Sorted::iterator it) {
    if (s_ix.at.size() <= static_cast<size_t>(v)) s_ix.at.resize(static_cast<size_t>(v) + 1);
    s_ix.at[static_cast<size_t>(v)] = it;
}

// lowest[k] after entries of key k came or went: the first entry of the key.
void refresh_lowest(uint64_t k) {
    auto first = s_ix.sorted.lower_bound({k, 0});
    if (first != s_ix.sorted.end() && first->key == k) s_ix.lowest[k] = first->v;
    else s_ix.lowest.erase(k);
}

void insert(int v) {
    ++s_visits;
    const uint64_t k = key_of_var(v);
    place(v, s_ix.sorted.insert({k, v}).first);
    auto [it, fresh] = s_ix.lowest.emplace(k, v);
    if (!fresh && v < it->second) it->second = v;
}

// Removes variable v's entry, under the name it was indexed by.
void erase(int v) {
    ++s_visits;
    const auto entry = s_ix.at[static_cast<size_t>(v)];
    const uint64_t k = entry->key;
    s_ix.sorted.erase(entry);
    auto it = s_ix.lowest.find(k);
    if (it != s_ix.lowest.end() && it->second == v) refresh_lowest(k);
}

// Variable `from` becomes number `to`, keeping its place in the order.
void renumber(int from, int to) {
    ++s_visits;
    const auto entry = s_ix.at[static_cast<size_t>(from)];
    auto low = s_ix.lowest.find(entry->key);
    if (low->second == from) low->second = to;
    entry->v = to;
    s_ix.at[static_cast<size_t>(to)] = entry;
}

void rebuild() {
    s_ix.sorted.clear();
    s_ix.lowest.clear();
    s_ix.at.clear();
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

void var_index_renamed(int v) {
    if (!in_step() || v < 1 || v > s_ix.count) {
        s_ix.valid = false;
        return;
    }
    erase(v);
    insert(v);
}

void var_index_moved(int a, int b) {
    if (!in_step() || a < 1 || b < 1 || a > s_ix.count || b > s_ix.count) {
        s_ix.valid = false;
        return;
    }
    if (a == b) return;
    // The moved entry leaves while the others between shift by one, then
    // comes back under its new number.
    erase(a);
    if (a < b)
        for (int w = a + 1; w <= b; ++w) renumber(w, w - 1);
    else
        for (int w = a - 1; w >= b; --w) renumber(w, w + 1);
    insert(b);
}

void var_index_removed_run(int a, int b) {
    if (!in_step() || a < 1 || b < a || b > s_ix.count) {
        s_ix.valid = false;
        return;
    }
    for (int v = a; v <= b; ++v) erase(v);
    const int removed = b - a + 1;
    for (int w = b + 1; w <= s_ix.count; ++w) renumber(w, w - removed);
    s_ix.count -= removed;
}

void var_index_relaid(const std::vector<int>& moved, int old_count) {
    if (!s_ix.valid || s_ix.count != old_count || moved.size() != static_cast<size_t>(old_count) + 1) {
        s_ix.valid = false;
        return;
    }
    // Entries keep their places in the order and take their new numbers;
    // only those whose name another variable shares are placed again, as
    // their order among themselves may change.
    auto shared = [](Sorted::iterator it) {
        const auto next = std::next(it);
        return (next != s_ix.sorted.end() && next->key == it->key) ||
               (it != s_ix.sorted.begin() && std::prev(it)->key == it->key);
    };
    const std::vector<Sorted::iterator> old_at = s_ix.at;
    std::vector<int> again;
    std::vector<uint64_t> keys;
    for (int v = 1; v <= old_count; ++v) {
        const int to = moved[static_cast<size_t>(v)];
        if (to == v) continue;
        ++s_visits;
        const auto entry = old_at[static_cast<size_t>(v)];
        const uint64_t k = entry->key;
        if (to > 0 && !shared(entry)) {
            entry->v = to;
            s_ix.lowest[k] = to;
            s_ix.at[static_cast<size_t>(to)] = entry;
            continue;
        }
        if (shared(entry)) keys.push_back(k);
        else s_ix.lowest.erase(k);
        s_ix.sorted.erase(entry);
        if (to > 0) again.push_back(to);
    }
    s_ix.count = g_ds.nvar;
    for (int v : again) insert(v);
    for (uint64_t k : keys) refresh_lowest(k);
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

long long var_index_visits() { return s_visits; }
