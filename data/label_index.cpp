// Value-label texts looked up by hash, with the texts a command adds built
// into their sets once.
#include "data/label_index.h"

#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>

#include "data/value_labels.h"
#include "engine/memory.h"

namespace {

// Heap room held beside a set's payload: its object's header and rounding
// (35 bytes at most) and an empty set's object (32), which the build
// creates first for a set that does not exist yet.
constexpr int64_t OBJECT_ROOM = 80;
// Bytes of an entry besides its text and the text's NUL: an offset and a
// value.
constexpr int64_t ENTRY_BYTES = 8;

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

}  // namespace

struct LabIndexSet {
    char name[9] = {};
    // The texts and their values: the set's (the first in value order of
    // a repeated text) and the added ones. The nodes do not move, so the
    // views of added point into their keys.
    std::unordered_map<std::string, int32_t, TextHash, std::equal_to<>> values;
    std::vector<std::string_view> added;   // in the order of their values
    int32_t next = 1;
    bool values_left = true;    // false once the next value would pass 2147483647
    int64_t entries = 0;        // entries the set will have
    int64_t payload = 8;        // payload bytes the set will have (8 n + t + 8)
    int64_t start_payload = 8;  // the set's payload when it was indexed
    int64_t reserved = 0;       // payload bytes of the heap room taken for it
};

namespace {

// Indexes the named set as it stands in the heap (an empty one when it
// does not exist).
void index_set(LabIndexSet* s) {
    HeapObject* set = lab_find_set(s->name);
    const int n = lab_count(set);
    s->values.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        int32_t value = 0;
        const char* text = nullptr;
        if (lab_entry(set, i, &value, &text)) s->values.try_emplace(text, value);
    }
    s->entries = n;
    s->values_left = lab_next_value(set, &s->next);
    if (set) s->payload = s->start_payload = lab_payload_len(set);
}

// The room is a heap object of kind 8 under the set's name, allocated as a
// value label so that a full heap names the set in its message. The room
// held before is given back only once the new room is taken, so a failure
// leaves it as it was.
bool take_room(LabIndexSet* s, int64_t bytes) {
    HeapObject* room = mem_obj_alloc(s->name, OBJ_VALUE_LABEL, 0, static_cast<int>(bytes));
    if (!room) return false;
    mem_obj_set_type(room, OBJ_DISCARD);
    if (s->reserved > 0) mem_obj_free(mem_obj_find_next(room, s->name, OBJ_DISCARD));
    s->reserved = bytes;
    return true;
}

void free_room(LabIndexSet* s) {
    if (s->reserved == 0) return;
    mem_obj_free(mem_obj_find(s->name, OBJ_DISCARD));
    s->reserved = 0;
}

}  // namespace

LabTextIndex::LabTextIndex(bool reserve) : reserve_(reserve) {}

LabTextIndex::~LabTextIndex() { commit(); }

LabIndexSet* LabTextIndex::set_of(const char* name) {
    if (!name || !*name) return nullptr;
    for (const auto& s : sets_)
        if (std::strcmp(s->name, name) == 0) return s.get();
    auto s = std::make_unique<LabIndexSet>();
    std::strncpy(s->name, name, sizeof s->name - 1);
    index_set(s.get());
    sets_.push_back(std::move(s));
    return sets_.back().get();
}

bool LabTextIndex::find(const char* name, std::string_view text, int32_t* value) {
    LabIndexSet* s = set_of(name);
    if (!s) return false;
    const auto it = s->values.find(text);
    if (it == s->values.end()) return false;
    *value = it->second;
    return true;
}

// Holds heap room for the set's object with a payload of the given size,
// and for one more record: allocating an object leaves room for a record
// beyond the observations, which may fill the data area meanwhile. Room
// grows by half the growth so far, when that fits, so that it is taken a
// number of times that grows with the logarithm of the texts.
int LabTextIndex::reserve_room(LabIndexSet* s, int64_t payload) {
    const int64_t need = payload + OBJECT_ROOM + g_mem.width;
    if (!reserve_ || need <= s->reserved) return 0;
    int64_t want = need + (need - s->start_payload) / 2;
    if (want > LAB_PAYLOAD_MAX || !mem_obj_fits(want)) want = need;
    return take_room(s, want) ? 0 : LAB_ERR_HEAP;
}

int LabTextIndex::add(const char* name, std::string_view text, int32_t* value) {
    LabIndexSet* s = set_of(name);
    if (!s) return LAB_ERR_NO_SET;
    if (const auto known = s->values.find(text); known != s->values.end()) {
        *value = known->second;
        return 0;
    }
    const int64_t payload = s->payload + ENTRY_BYTES + static_cast<int64_t>(text.size()) + 1;
    if (!s->values_left || s->entries + 1 > LAB_MAX_ENTRIES || payload > LAB_PAYLOAD_MAX) return LAB_ERR_TOO_MANY;
    if (int rc = reserve_room(s, payload)) return rc;
    const auto it = s->values.try_emplace(std::string(text), s->next).first;
    s->added.emplace_back(it->first);
    *value = s->next;
    s->values_left = s->next != INT32_MAX;
    if (s->values_left) ++s->next;
    ++s->entries;
    s->payload = payload;
    return 0;
}

int LabTextIndex::commit() {
    int rc = 0;
    for (const auto& s : sets_) {
        free_room(s.get());
        const int count = static_cast<int>(s->added.size());
        if (count == 0) continue;
        int32_t first = 0;
        if (lab_add_next_many(s->name, s->added.data(), count, &first) != count && rc == 0) rc = lab_report_error();
    }
    sets_.clear();
    return rc;
}
