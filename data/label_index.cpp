// Value-label texts looked up by hash, with the texts a command adds built
// into their sets once.
#include "data/label_index.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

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

// Texts by hash: open addressing over slots that hold a text's place in one
// buffer of texts, so that neither indexing a set nor adding a text
// allocates for each text, and a lookup touches one run of slots.
class TextTable {
public:
    // The slot of the text: the one that holds it, or the empty one where
    // it would go.
    size_t slot_of(std::string_view text, size_t hash) const {
        const uint32_t tag = static_cast<uint32_t>(hash);
        size_t i = hash & mask_;
        for (;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.length == EMPTY) return i;
            if (slot.tag == tag && slot.length == text.size() &&
                std::memcmp(texts_.data() + slot.offset, text.data(), text.size()) == 0)
                return i;
        }
    }
    bool holds(size_t i) const { return slots_[i].length != EMPTY; }
    int32_t value(size_t i) const { return slots_[i].value; }
    // Puts a text that is not there in slot i (from slot_of); false when the
    // table grew first and the slot must be found again.
    bool put(size_t i, std::string_view text, size_t hash, int32_t value) {
        if (2 * (count_ + 1) > slots_.size()) {
            grow(2 * slots_.size());
            return false;
        }
        slots_[i] = {static_cast<uint32_t>(texts_.size()), static_cast<uint32_t>(text.size()),
                     static_cast<uint32_t>(hash), value};
        texts_.append(text);
        ++count_;
        return true;
    }
    // Adds a text that is not there.
    void add(std::string_view text, size_t hash, int32_t value) {
        while (!put(slot_of(text, hash), text, hash, value)) {}
    }
    std::string_view text_at(uint32_t offset, size_t length) const { return {texts_.data() + offset, length}; }
    uint32_t end() const { return static_cast<uint32_t>(texts_.size()); }
    void expect(size_t n, size_t len) {
        size_t size = slots_.size();
        while (2 * (count_ + n) > size) size *= 2;
        if (size > slots_.size()) grow(size);
        texts_.reserve(texts_.size() + len);
    }

private:
    static constexpr uint32_t EMPTY = UINT32_MAX;
    // A set's texts take less than 2^31 bytes (the payload's limit), so a
    // place in the buffer fits 32 bits.
    struct Slot {
        uint32_t offset = 0;
        uint32_t length = EMPTY;
        uint32_t tag = 0;   // the low bits of the text's hash
        int32_t value = 0;
    };
    void grow(size_t size) {
        std::vector<Slot> old(size);
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.length == EMPTY) continue;
            size_t i = slot.tag & mask_;
            // The tag holds the hash's low 32 bits: enough to place a slot
            // in a table of up to 2^32 slots.
            while (slots_[i].length != EMPTY) i = (i + 1) & mask_;
            slots_[i] = slot;
        }
    }
    std::vector<Slot> slots_ = std::vector<Slot>(16);
    size_t mask_ = 15;
    size_t count_ = 0;
    std::string texts_;
};

size_t hash_of(std::string_view text) { return std::hash<std::string_view>{}(text); }

}  // namespace

struct LabIndexSet {
    char name[9] = {};
    // The texts and their values: the set's (the first in value order of
    // a repeated text) and the added ones.
    TextTable values;
    std::vector<std::pair<uint32_t, uint32_t>> added;   // place and length, in the order of their values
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
    s->values.expect(static_cast<size_t>(n), static_cast<size_t>(lab_payload_len(set)));
    for (int i = 0; i < n; ++i) {
        int32_t value = 0;
        const char* text = nullptr;
        if (!lab_entry(set, i, &value, &text)) continue;
        const std::string_view t(text);
        const size_t hash = hash_of(t);
        if (!s->values.holds(s->values.slot_of(t, hash))) s->values.add(t, hash, value);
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
    const size_t i = s->values.slot_of(text, hash_of(text));
    if (!s->values.holds(i)) return false;
    *value = s->values.value(i);
    return true;
}

void LabTextIndex::expect(const char* name, size_t n, size_t len) {
    if (LabIndexSet* s = set_of(name)) s->values.expect(n, len);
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
    const size_t hash = hash_of(text);
    const size_t i = s->values.slot_of(text, hash);
    if (s->values.holds(i)) {
        *value = s->values.value(i);
        return 0;
    }
    const int64_t payload = s->payload + ENTRY_BYTES + static_cast<int64_t>(text.size()) + 1;
    if (!s->values_left || s->entries + 1 > LAB_MAX_ENTRIES || payload > LAB_PAYLOAD_MAX) return LAB_ERR_TOO_MANY;
    if (int rc = reserve_room(s, payload)) return rc;
    s->added.emplace_back(s->values.end(), static_cast<uint32_t>(text.size()));
    if (!s->values.put(i, text, hash, s->next)) s->values.add(text, hash, s->next);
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
        std::vector<std::string_view> texts;
        texts.reserve(s->added.size());
        for (const auto& [offset, length] : s->added) texts.push_back(s->values.text_at(offset, length));
        int32_t first = 0;
        if (lab_add_next_many(s->name, texts.data(), count, &first) != count && rc == 0) rc = lab_report_error();
    }
    sets_.clear();
    return rc;
}
