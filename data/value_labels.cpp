// Value-label store: sets of integer values and texts in the object heap.
#include "data/value_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/dataset.h"
#include "engine/file_layer.h"
#include "engine/format.h"
#include "engine/interp_state.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"

namespace {

// Offsets of the payload's parts.
constexpr int HEAD_BYTES = 8;          // count and text size
constexpr int64_t PAYLOAD_LIMIT = LAB_PAYLOAD_MAX;
// Saved texts keep their first 8 characters before version 6.0.
constexpr int OLD_SAVE_CHARS = 8;
constexpr int VERSION_COMPOUND_SAVE = 600;

int g_lab_error = 0;

int32_t rd(const unsigned char* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void wr(unsigned char* p, int32_t v) { std::memcpy(p, &v, sizeof v); }

// A view of a set's payload.
struct SetView {
    unsigned char* p = nullptr;
    int32_t n = 0;
    int32_t t = 0;

    explicit SetView(HeapObject* set) {
        if (!set) return;
        p = mem_obj_payload(set);
        n = rd(p);
        t = rd(p + 4);
    }
    int32_t offset(int i) const { return rd(p + HEAD_BYTES + 4 * i); }
    int32_t value(int i) const { return rd(p + HEAD_BYTES + 4 * n + 4 * i); }
    unsigned char* texts() const { return p + HEAD_BYTES + 8 * static_cast<int64_t>(n); }
    // Entry i's text; empty when its offset lies outside the text area.
    const char* text(int i) const {
        int32_t o = offset(i);
        if (o < 0 || o >= t) return "";
        return reinterpret_cast<const char*>(texts() + o);
    }
    int text_len(int i) const {
        int32_t o = offset(i);
        if (o < 0 || o >= t) return 0;
        return static_cast<int>(strnlen(reinterpret_cast<const char*>(texts() + o), static_cast<size_t>(t - o)));
    }
};

int fail(int code) {
    g_lab_error = code;
    return code;
}

void set_name_of(HeapObject* set, char name[9]) { mem_obj_get_name(set, name); }

// Frees the old set and finds the rebuilt one (the newest set of the name).
HeapObject* replace_set(HeapObject* old_set, const char* name) {
    mem_obj_free(old_set);
    return mem_obj_find(name, OBJ_VALUE_LABEL);
}

// Copies the text into the buffer, cut to length - 1 characters.
void copy_text(char* buffer, int length, const char* text, int text_len) {
    if (!buffer || length <= 0) return;
    int n = std::min(text_len, length - 1);
    std::memcpy(buffer, text, static_cast<size_t>(n));
    buffer[n] = 0;
}

// True when another entry's text shares a byte with entry i's text (texts
// of files written elsewhere may overlap).
bool text_shared(const SetView& s, int i) {
    const int64_t o = s.offset(i), end = o + s.text_len(i);
    for (int k = 0; k < s.n; ++k) {
        if (k == i) continue;
        const int64_t ok = s.offset(k), ek = ok + s.text_len(k);
        if (ok <= end && ek >= o) return true;
    }
    return false;
}

// The value lab_add_next gives next: the largest + 1, or 1 for an empty
// set and when the largest is negative; false when the largest is already
// 2147483647 (no larger value keeps the values ascending).
bool next_value(const SetView& s, int32_t* next) {
    *next = 1;
    if (s.n == 0) return true;
    const int32_t largest = s.value(s.n - 1);
    if (largest == INT32_MAX) return false;
    if (largest >= 0) *next = largest + 1;
    return true;
}

// How far a list of edits goes before an insertion would pass the entry
// limit: the number applied, and whether the next one was refused (its
// value had no entry, else removing it would have made room).
struct EditReach {
    int applied = 0;
    bool stopped = false;
};

EditReach edits_within_limit(HeapObject* set, const LabEdit* edits, int count) {
    // Whether each value edited so far has an entry, as the edits go.
    std::unordered_map<int32_t, bool> present;
    present.reserve(static_cast<size_t>(count));
    int64_t n = SetView(set).n;
    for (int k = 0; k < count; ++k) {
        const auto [it, fresh] = present.try_emplace(edits[k].value, false);
        if (fresh) it->second = lab_find_value(set, edits[k].value, nullptr, 0) >= 0;
        if (it->second) {
            --n;
            it->second = false;
        }
        if (!edits[k].insert) continue;
        if (n + 1 > LAB_MAX_ENTRIES) return {k, true};
        ++n;
        it->second = true;
    }
    return {count, false};
}

// True when two entries' texts share a byte (texts of files written
// elsewhere may overlap); sets built here never do.
bool texts_overlap(const SetView& s) {
    std::vector<std::pair<int32_t, int32_t>> spans;   // first and last byte, NUL included
    spans.reserve(static_cast<size_t>(s.n));
    for (int i = 0; i < s.n; ++i) {
        const int32_t o = s.offset(i);
        if (o >= 0 && o < s.t) spans.emplace_back(o, o + s.text_len(i));
    }
    std::sort(spans.begin(), spans.end());
    int64_t reach = -1;
    for (const auto& [first, last] : spans) {
        if (first <= reach) return true;
        reach = std::max<int64_t>(reach, last);
    }
    return false;
}

// Whether entry i's text shares a byte with an entry not yet removed.
bool text_shared_with_kept(const SetView& s, int i, const std::vector<char>& removed) {
    const int64_t o = s.offset(i), end = o + s.text_len(i);
    for (int k = 0; k < s.n; ++k) {
        if (k == i || removed[static_cast<size_t>(k)]) continue;
        const int64_t ok = s.offset(k), ek = ok + s.text_len(k);
        if (ok <= end && ek >= o) return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- the store

HeapObject* lab_find_set(const char* name) {
    if (!name || !*name) return nullptr;
    return mem_obj_find(name, OBJ_VALUE_LABEL);
}

HeapObject* lab_create(const char* name, int n, int t) {
    if (n < 0 || t < 0 || n > LAB_MAX_ENTRIES) {
        fail(LAB_ERR_TOO_MANY);
        return nullptr;
    }
    const int64_t len = 8 * static_cast<int64_t>(n) + t + HEAD_BYTES;
    if (len > PAYLOAD_LIMIT) {
        fail(LAB_ERR_TOO_MANY);
        return nullptr;
    }
    HeapObject* set = mem_obj_alloc(name, OBJ_VALUE_LABEL, static_cast<int>(len), static_cast<int>(len));
    if (!set) {
        fail(LAB_ERR_HEAP);
        return nullptr;
    }
    unsigned char* p = mem_obj_payload(set);
    std::memset(p, 0, static_cast<size_t>(len));
    wr(p, n);
    wr(p + 4, t);
    g_lab_error = 0;
    return set;
}

HeapObject* lab_insert_at(HeapObject* set, int i, int32_t value, const char* text) {
    if (!set || !text) {
        fail(LAB_ERR_NO_SET);
        return nullptr;
    }
    char name[9];
    set_name_of(set, name);
    const SetView s(set);
    const int64_t len = static_cast<int64_t>(std::strlen(text));
    if (s.n + 1 > LAB_MAX_ENTRIES || s.t + len + 1 > PAYLOAD_LIMIT) {
        fail(LAB_ERR_TOO_MANY);
        return nullptr;
    }
    if (i < 0) i = 0;
    if (i > s.n) i = s.n;
    HeapObject* fresh = lab_create(name, s.n + 1, static_cast<int>(s.t + len + 1));
    if (!fresh) return nullptr;
    SetView d(fresh);
    for (int k = 0; k < s.n; ++k) {
        const int to = k < i ? k : k + 1;
        wr(d.p + HEAD_BYTES + 4 * to, s.offset(k));
        wr(d.p + HEAD_BYTES + 4 * d.n + 4 * to, s.value(k));
    }
    wr(d.p + HEAD_BYTES + 4 * i, s.t);
    wr(d.p + HEAD_BYTES + 4 * d.n + 4 * i, value);
    std::memcpy(d.texts(), s.texts(), static_cast<size_t>(s.t));
    std::memcpy(d.texts() + s.t, text, static_cast<size_t>(len) + 1);
    return replace_set(set, name);
}

HeapObject* lab_remove_at(HeapObject* set, int i) {
    const SetView s(set);
    if (!set || i < 0 || i >= s.n) {
        fail(LAB_ERR_NO_SET);
        return nullptr;
    }
    char name[9];
    set_name_of(set, name);
    const int32_t o = s.offset(i);
    // A text another entry also uses stays in the text area.
    const bool keep_text = o < 0 || o >= s.t || text_shared(s, i);
    const int32_t cut = keep_text ? 0 : s.text_len(i) + 1;
    HeapObject* fresh = lab_create(name, s.n - 1, s.t - cut);
    if (!fresh) return nullptr;
    SetView d(fresh);
    for (int k = 0, to = 0; k < s.n; ++k) {
        if (k == i) continue;
        int32_t off = s.offset(k);
        if (cut && off > o) off -= cut;
        wr(d.p + HEAD_BYTES + 4 * to, off);
        wr(d.p + HEAD_BYTES + 4 * d.n + 4 * to, s.value(k));
        ++to;
    }
    if (cut) {
        std::memcpy(d.texts(), s.texts(), static_cast<size_t>(o));
        std::memcpy(d.texts() + o, s.texts() + o + cut, static_cast<size_t>(s.t - o - cut));
    } else {
        std::memcpy(d.texts(), s.texts(), static_cast<size_t>(s.t));
    }
    return replace_set(set, name);
}

HeapObject* lab_apply(HeapObject* set, const LabEdit* edits, int count) {
    if (!set) {
        fail(LAB_ERR_NO_SET);
        return nullptr;
    }
    const SetView s(set);
    const EditReach reach = edits_within_limit(set, edits, count);
    const int applied = reach.applied;

    // The edits of each value, in value order: the first one removes the
    // value's old entry, the last one decides whether it has a new one.
    std::vector<int> order(static_cast<size_t>(applied));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return edits[a].value < edits[b].value; });
    std::vector<std::pair<int, int>> removals;   // first edit, old entry
    std::vector<std::pair<int32_t, int>> added;  // value (ascending), last edit
    for (size_t g = 0; g < order.size();) {
        const int first = order[g];
        const int32_t value = edits[first].value;
        size_t end = g + 1;
        while (end < order.size() && edits[order[end]].value == value) ++end;
        const int last = order[end - 1];
        const int old = lab_find_value(set, value, nullptr, 0);
        if (old >= 0) removals.emplace_back(first, old);
        if (edits[last].insert) added.emplace_back(value, last);
        g = end;
    }
    if (removals.empty() && added.empty()) {
        if (reach.stopped) {
            fail(LAB_ERR_TOO_MANY);
            return nullptr;
        }
        return set;
    }

    // The old texts that leave the text area, in the order of removal: a
    // text another remaining entry shares stays.
    std::sort(removals.begin(), removals.end());
    const bool overlap = texts_overlap(s);
    std::vector<char> removed(static_cast<size_t>(s.n), 0);
    std::vector<std::pair<int32_t, int32_t>> cuts;   // offset, bytes
    int64_t cut_bytes = 0;
    for (const auto& [edit, i] : removals) {
        removed[static_cast<size_t>(i)] = 1;
        const int32_t o = s.offset(i);
        if (o < 0 || o >= s.t || (overlap && text_shared_with_kept(s, i, removed))) continue;
        cuts.emplace_back(o, s.text_len(i) + 1);
        cut_bytes += s.text_len(i) + 1;
    }
    std::sort(cuts.begin(), cuts.end());
    std::vector<int64_t> cut_below(cuts.size() + 1, 0);   // bytes cut before each cut
    for (size_t c = 0; c < cuts.size(); ++c) cut_below[c + 1] = cut_below[c] + cuts[c].second;

    // New texts follow in the order of the edits that set them.
    std::vector<size_t> by_edit(added.size());
    std::iota(by_edit.begin(), by_edit.end(), size_t{0});
    std::sort(by_edit.begin(), by_edit.end(), [&](size_t a, size_t b) { return added[a].second < added[b].second; });
    int64_t t = s.t - cut_bytes;
    for (const auto& a : added) t += static_cast<int64_t>(edits[a.second].text.size()) + 1;
    const int n = s.n - static_cast<int>(removals.size()) + static_cast<int>(added.size());
    if (t > PAYLOAD_LIMIT) {
        fail(LAB_ERR_TOO_MANY);
        return nullptr;
    }

    char name[9];
    set_name_of(set, name);
    HeapObject* fresh = lab_create(name, n, static_cast<int>(t));
    if (!fresh) return nullptr;
    const SetView d(fresh);
    int64_t at = 0, from = 0;
    for (const auto& [o, bytes] : cuts) {
        std::memcpy(d.texts() + at, s.texts() + from, static_cast<size_t>(o - from));
        at += o - from;
        from = o + bytes;
    }
    std::memcpy(d.texts() + at, s.texts() + from, static_cast<size_t>(s.t - from));
    at += s.t - from;
    std::vector<int32_t> new_offset(added.size());
    for (size_t a : by_edit) {
        const std::string_view text = edits[added[a].second].text;
        new_offset[a] = static_cast<int32_t>(at);
        std::memcpy(d.texts() + at, text.data(), text.size());
        at += static_cast<int64_t>(text.size());
        d.texts()[at++] = 0;
    }
    // Entries in value order: the old ones kept, with their offsets less the
    // bytes cut below them, merged with the new ones.
    int out = 0;
    const auto put = [&](int32_t offset, int32_t value) {
        wr(d.p + HEAD_BYTES + 4 * out, offset);
        wr(d.p + HEAD_BYTES + 4 * n + 4 * out, value);
        ++out;
    };
    size_t next_new = 0;
    for (int i = 0; i < s.n; ++i) {
        if (removed[static_cast<size_t>(i)]) continue;
        for (; next_new < added.size() && added[next_new].first < s.value(i); ++next_new)
            put(new_offset[next_new], added[next_new].first);
        const int32_t o = s.offset(i);
        const auto below = std::lower_bound(cuts.begin(), cuts.end(), std::make_pair(o, INT32_MIN));
        put(static_cast<int32_t>(o - cut_below[static_cast<size_t>(below - cuts.begin())]), s.value(i));
    }
    for (; next_new < added.size(); ++next_new) put(new_offset[next_new], added[next_new].first);

    HeapObject* result = replace_set(set, name);
    if (reach.stopped) {
        fail(LAB_ERR_TOO_MANY);
        return nullptr;
    }
    return result;
}

int lab_find_value(HeapObject* set, int32_t value, char* buffer, int length) {
    if (buffer && length > 0) buffer[0] = 0;
    const SetView s(set);
    if (!set || s.n <= 0) return -1;
    int lo = 0, hi = s.n - 1, mid = 0;
    while (lo <= hi) {
        mid = (lo + hi) / 2;
        const int32_t v = s.value(mid);
        if (v == value) {
            copy_text(buffer, length, s.text(mid), s.text_len(mid));
            return mid;
        }
        if (value < v) hi = mid - 1;
        else lo = mid + 1;
    }
    return value < s.value(mid) ? -mid - 1 : -(mid + 1) - 1;
}

int lab_find_text(HeapObject* set, const char* text, int32_t* value) {
    const SetView s(set);
    if (!set || !text) return 1;
    for (int i = 0; i < s.n; ++i) {
        if (std::strcmp(s.text(i), text) == 0) {
            if (value) *value = s.value(i);
            return 0;
        }
    }
    return 1;
}

double lab_text_to_value(HeapObject* set, const char* text) {
    int32_t v = 0;
    if (lab_find_text(set, text, &v) != 0) return MISSING;
    return v;
}

bool lab_value_text(HeapObject* set, char* buffer, double x, int length) {
    if (buffer && length > 0) buffer[0] = 0;
    if (!set || !(x >= -2147483648.0 && x <= 2147483647.0)) return false;
    const double r = std::nearbyint(x);
    if (r != x) return false;
    return lab_find_value(set, static_cast<int32_t>(r), buffer, length) >= 0;
}

int32_t lab_add_next(const char* name, const char* text) {
    if (!text) return 0;
    const std::string_view one(text);
    int32_t value = 0;
    return lab_add_next_many(name, &one, 1, &value) == 1 ? value : 0;
}

bool lab_next_value(HeapObject* set, int32_t* next) { return next_value(SetView(set), next); }

int lab_add_next_many(const char* name, const std::string_view* texts, int count, int32_t* first) {
    if (!name || !*name) return 0;
    HeapObject* set = lab_find_set(name);
    if (!set) set = lab_create(name, 0, 0);
    if (!set) return 0;
    const SetView s(set);
    int32_t next = 1;
    if (!next_value(s, &next)) {
        fail(LAB_ERR_TOO_MANY);
        return 0;
    }
    if (first) *first = next;
    // Values run out after 2147483647; entries after 65536 (lab_apply).
    const int64_t room = static_cast<int64_t>(INT32_MAX) - next + 1;
    const int fit = count > room ? static_cast<int>(room) : count;
    if (fit <= 0) return 0;
    std::vector<LabEdit> edits(static_cast<size_t>(fit));
    for (int k = 0; k < fit; ++k) edits[static_cast<size_t>(k)] = {next + k, texts[k], true};
    const int before = s.n;
    if (!lab_apply(set, edits.data(), fit)) return lab_count(lab_find_set(name)) - before;
    if (fit < count) fail(LAB_ERR_TOO_MANY);
    return fit;
}

int lab_max_text_len(HeapObject* set) {
    const SetView s(set);
    int m = 0;
    for (int i = 0; set && i < s.n; ++i) m = std::max(m, s.text_len(i));
    return m;
}

int lab_list(HeapObject* set) {
    const SetView s(set);
    for (int i = 0; set && i < s.n; ++i) {
        char num[16];
        std::snprintf(num, sizeof num, "%12d ", s.value(i));
        out_text(num);
        out_text(s.text(i));
        if (out_newline()) return g_interp.break_flag;
    }
    return 0;
}

int lab_report_error() {
    const int code = g_lab_error;
    if (code == LAB_ERR_TOO_MANY) return err_report(LAB_ERR_TOO_MANY);
    return code;
}

int lab_last_error() { return g_lab_error; }

void lab_fix_formats(const char* name) {
    HeapObject* set = lab_find_set(name);
    if (!set) return;
    const int width = lab_max_text_len(set);
    for (int v = 1; v <= g_ds.nvar; ++v) {
        if (var_type_is_string(g_ds.type[v - 1])) continue;
        if (std::strcmp(g_ds.vlabel[v - 1], name) == 0) out_format_widen(g_ds.format[v - 1], width);
    }
}

// ---------------------------------------------------------------- sets from data files

int lab_from_old_dta(const char* name, int n, const int16_t* values, const char* texts) {
    if (n < 0 || n > LAB_MAX_ENTRIES) {
        fail(LAB_ERR_TOO_MANY);
        return 1;
    }
    // Entries in value order; of repeated values the first one counts.
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return values[a] < values[b]; });
    order.erase(std::unique(order.begin(), order.end(), [&](int a, int b) { return values[a] == values[b]; }),
                order.end());
    constexpr int OLD_TEXT = 8;
    int64_t t = 0;
    for (int i : order) t += static_cast<int64_t>(strnlen(texts + OLD_TEXT * i, OLD_TEXT)) + 1;
    const int m = static_cast<int>(order.size());
    HeapObject* set = lab_create(name, m, static_cast<int>(t));
    if (!set) return 1;
    SetView d(set);
    int32_t at = 0;
    for (int k = 0; k < m; ++k) {
        const char* text = texts + OLD_TEXT * order[static_cast<size_t>(k)];
        const int len = static_cast<int>(strnlen(text, OLD_TEXT));
        wr(d.p + HEAD_BYTES + 4 * k, at);
        wr(d.p + HEAD_BYTES + 4 * m + 4 * k, values[order[static_cast<size_t>(k)]]);
        std::memcpy(d.texts() + at, text, static_cast<size_t>(len));
        d.texts()[at + len] = 0;
        at += len + 1;
    }
    return 0;
}

int lab_swap(unsigned char* payload, int len) {
    if (!payload || len < HEAD_BYTES) return 1;
    file_swap_bytes(payload, 4);
    file_swap_bytes(payload + 4, 4);
    const int32_t n = rd(payload);
    if (n < 0 || n > LAB_MAX_ENTRIES || HEAD_BYTES + 8 * static_cast<int64_t>(n) > len) return 1;
    for (int k = 0; k < 2 * n; ++k) file_swap_bytes(payload + HEAD_BYTES + 4 * k, 4);
    return 0;
}

bool lab_payload_valid(const unsigned char* payload, int len) {
    if (!payload || len < HEAD_BYTES) return false;
    const int32_t n = rd(payload), t = rd(payload + 4);
    if (n < 0 || n > LAB_MAX_ENTRIES || t < 0) return false;
    if (8 * static_cast<int64_t>(n) + t + HEAD_BYTES > len) return false;
    const unsigned char* texts = payload + HEAD_BYTES + 8 * n;
    for (int i = 0; i < n; ++i) {
        const int32_t o = rd(payload + HEAD_BYTES + 4 * i);
        if (o < 0 || o >= t || !std::memchr(texts + o, 0, static_cast<size_t>(t - o))) return false;
        if (i > 0 && rd(payload + HEAD_BYTES + 4 * n + 4 * i) <= rd(payload + HEAD_BYTES + 4 * n + 4 * (i - 1)))
            return false;
    }
    return true;
}

int lab_create_from_payload(const char* name, const unsigned char* payload, int len, bool swap) {
    std::vector<unsigned char> copy;
    if (swap) {
        if (!payload || len < HEAD_BYTES) return 610;
        copy.assign(payload, payload + len);
        if (lab_swap(copy.data(), len)) return 610;
        payload = copy.data();
    }
    if (!lab_payload_valid(payload, len)) return 610;
    const int32_t n = rd(payload), t = rd(payload + 4);
    HeapObject* set = lab_create(name, n, t);
    if (!set) return g_lab_error;
    std::memcpy(mem_obj_payload(set), payload, static_cast<size_t>(lab_payload_len(set)));
    return 0;
}

HeapObject* lab_next(HeapObject* previous, char* name) {
    char buffer[9];
    return mem_obj_next(previous, name ? name : buffer, OBJ_VALUE_LABEL, nullptr);
}

int lab_payload_len(HeapObject* set) { return set ? mem_obj_value(set) : 0; }

int lab_count(HeapObject* set) { return set ? SetView(set).n : 0; }

bool lab_entry(HeapObject* set, int i, int32_t* value, const char** text) {
    const SetView s(set);
    if (!set || i < 0 || i >= s.n) return false;
    if (value) *value = s.value(i);
    if (text) *text = s.text(i);
    return true;
}

// ---------------------------------------------------------------- do-file lines

namespace {

// Characters that macro expansion would act on; each is written after a
// backslash, which expansion removes again.
bool needs_escape(char c) { return c == '$' || c == '`' || c == '\\'; }

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (needs_escape(c)) out += '\\';
        out += c;
    }
    return out;
}

// The text of entry i as it is written: whole in compound quotes, or its
// first 8 characters with double quotes shown as "|" before version 6.0.
std::string saved_text(const SetView& s, int i, bool compound) {
    std::string text(s.text(i), static_cast<size_t>(s.text_len(i)));
    if (compound) return text;
    if (text.size() > static_cast<size_t>(OLD_SAVE_CHARS)) text.resize(OLD_SAVE_CHARS);
    std::replace(text.begin(), text.end(), '"', '|');
    return text;
}

// The do-file reader drops control characters and byte 255 and ends the
// line at a line end.
bool has_unreadable_char(const std::string& text) {
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u == 255) return true;
    }
    return false;
}

// The do-file reader starts a comment at "/*" outside double quotes; the
// written text follows the opening double quote of its compound quotes.
bool opens_comment(const std::string& written) {
    bool quoted = true;
    char prev = '"';
    for (char c : written) {
        if (!quoted && c == '*' && prev == '/') return true;
        if (c == '"') quoted = !quoted;
        prev = c;
    }
    return false;
}

// Reads the quoted text back with the tokenizer as label define does: the
// token must be the text whole, followed by the options' comma.
bool reads_back(const std::string& text) {
    const std::string line = "`\"" + text + "\"', modify";
    const Tokenizer saved = g_tok;
    tok_set_input(line.c_str());
    std::string token = tok_next(TOK_STD);
    const bool ok = token == "\"" + text && std::strcmp(tok_next(TOK_STD), ",") == 0;
    g_tok = saved;
    return ok;
}

// Why the text cannot be written, or null when it can.
const char* unsavable_reason(const std::string& text, bool compound) {
    if (text.empty()) return "it is empty";
    if (has_unreadable_char(text)) return "it holds a line end or another control character";
    if (!compound) return nullptr;
    if (text.size() > static_cast<size_t>(LAB_TEXT_MAX)) return "it is longer than 80 characters";
    if (opens_comment(escaped(text))) return "it would open a comment";
    if (!reads_back(text)) return "its quotes would not read back";
    return nullptr;
}

int report_unsavable(const char* set_name, int32_t value, const char* why) {
    char text[160];
    std::snprintf(text, sizeof text, "label %s, value %d: text cannot be saved as a do-file line (%s)\n",
                  set_name, value, why);
    out_styled(STYLE_ERROR, text);
    return 198;
}

}  // namespace

int lab_check_savable(HeapObject* set) {
    if (!set) return 0;
    char name[9];
    set_name_of(set, name);
    if (!var_name_valid(name)) return err_name(1, name);
    const bool compound = g_set.version >= VERSION_COMPOUND_SAVE;
    const SetView s(set);
    for (int i = 0; i < s.n; ++i) {
        if (const char* why = unsavable_reason(saved_text(s, i, compound), compound))
            return report_unsavable(name, s.value(i), why);
    }
    return 0;
}

int lab_write_do(int fd, HeapObject* set) {
    if (int rc = lab_check_savable(set)) return rc;
    if (!set) return 0;
    char name[9];
    set_name_of(set, name);
    const bool compound = g_set.version >= VERSION_COMPOUND_SAVE;
    const SetView s(set);
    for (int i = 0; i < s.n; ++i) {
        if (sys_poll_step()) return g_interp.break_flag;
        const std::string text = escaped(saved_text(s, i, compound));
        char head[48];
        std::snprintf(head, sizeof head, "label define %s %d ", name, s.value(i));
        std::string line = head;
        if (compound) line += "`\"" + text + "\"', modify\r\n";
        else line += "\"" + text + "\", modify\r\n";
        if (file_write_checked(fd, line.data(), static_cast<long long>(line.size()))) return 699;
    }
    return 0;
}
