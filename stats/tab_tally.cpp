// Shared tally of tabulate: the categories of a variable, the inclusion test of an observation and the title block.
#include "stats/tab_tally.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/dataset.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"

namespace {

// Turns the values of a tabulated variable into small category numbers and decides which
// observations count and with what weight. A numeric value becomes its bit pattern and a string
// its bytes; both are hashed into a table of category numbers, and a value not found there is
// appended, so numbers follow first appearance. The sort leaves those numbers alone and builds two
// maps between category and display position, so it has to run after the last value is added and
// before either map is read. The printing helpers at the end write string cells and the title
// lines above a table.
constexpr int RC_NEGATIVE_WEIGHT = 402;
constexpr int RC_NONINTEGER_FWEIGHT = 401;

// Gives equal numbers equal bit patterns, so that the index can compare keys as integers.
uint64_t num_key(double x) {
    if (x == 0) x = 0.0;   // -0 and 0 are one value
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// Folds the high bits down before and after the multiplication, because the index uses just the
// low bits that its mask keeps. Doubles holding small whole numbers differ mainly in their high
// bits and would otherwise collide.
uint32_t hash_bits(uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    return static_cast<uint32_t>(k);
}

uint32_t hash_bytes(const char* s, int len) {
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < len; ++i) {
        // The cast keeps bytes above 127 from being sign-extended into the upper bits of h.
        h ^= static_cast<unsigned char>(s[i]);
        h *= 1099511628211ull;
    }
    return hash_bits(h);
}

// A string cell's bytes and their length up to the first NUL.
const char* str_cell(int v, int i, int n, int* len) {
    const char* p = reinterpret_cast<const char*>(dat_cell_addr(v, i));
    *len = static_cast<int>(strnlen(p, static_cast<size_t>(n)));
    // The pointer leads into the data itself. A string that fills all n bytes has no NUL after it,
    // so callers must go by len.
    return p;
}

}  // namespace

// ---------------------------------------------------------------- categories

void TabCategories::init(int v, int limit) {
    var_ = v;
    is_string_ = var_type_is_string(var_type(v));
    str_len_ = is_string_ ? var_type_str_len(var_type(v)) : 0;
    limit_ = limit;
    // Everything from an earlier use is emptied, so one object can serve several tallies.
    first_obs_.clear();
    values_.clear();
    texts_.clear();
    keys_.clear();
    order_.clear();
    position_.clear();
    // The mask must be a power of two minus one, so that h & mask_ reaches each slot: 63 gives 64
    // slots.
    mask_ = 63;
    slots_.assign(mask_ + 1, -1);
    // Strings have no direct table. The 16-bit entries suffice because the largest category limit,
    // 3000, is far below 32767.
    if (!is_string_) small_.assign(2 * SMALL_HALF, -1);
}


bool TabCategories::missing_at(int i) const {
    // An empty string is recognised by its first byte, without measuring it.
    if (is_string_) return *reinterpret_cast<const char*>(dat_cell_addr(var_, i)) == 0;
    return is_missing(dat_get_num(var_, i));
}

void TabCategories::grow_index() {
    // Stays a power of two minus one: 63 becomes 127, then 255.
    mask_ = mask_ * 2 + 1;
    slots_.assign(mask_ + 1, -1);
    // Each category is hashed again because its slot depends on the mask. Its number does not
    // change, so cells already tallied under it stay valid. No values are compared, as the
    // categories are distinct.
    for (int c = 0; c < count(); ++c) {
        uint32_t h = is_string_ ? hash_bytes(texts_[c].data(), static_cast<int>(texts_[c].size()))
                                : hash_bits(keys_[c]);
        while (slots_[h & mask_] >= 0) ++h;
        slots_[h & mask_] = c;
    }
}

int TabCategories::find_or_add_num(double x, int obs) {
    const uint64_t key = num_key(x);
    uint32_t h = hash_bits(key);
    for (;; ++h) {
        int32_t c = slots_[h & mask_];
        // An empty slot proves the value is new, since entries are not removed one by one. h stays
        // on that slot, and the new category goes there.
        if (c < 0) break;
        if (keys_[c] == key) return c;
    }
    // Tested after the search, so values already known are still found once the list is full.
    if (count() >= limit_) return -1;
    const int c = count();
    slots_[h & mask_] = c;
    first_obs_.push_back(obs);
    values_.push_back(x == 0 ? 0.0 : x);
    keys_.push_back(key);
    // Keeps at least about half of the slots free, which also guarantees that the probe loops end.
    // With 64 slots the 32nd category triggers growth, as 64 > 63.
    if (static_cast<uint32_t>(count()) * 2 > mask_) grow_index();
    return c;
}

int TabCategories::find_or_add_str(const char* s, int len, int obs) {
    uint32_t h = hash_bytes(s, len);
    for (;; ++h) {
        int32_t c = slots_[h & mask_];
        if (c < 0) break;
        const std::string& t = texts_[c];
        if (static_cast<int>(t.size()) == len && std::memcmp(t.data(), s, static_cast<size_t>(len)) == 0)
            return c;
    }
    if (count() >= limit_) return -1;
    const int c = count();
    slots_[h & mask_] = c;
    first_obs_.push_back(obs);
    // A placeholder that keeps values_ as long as first_obs_, so value(c) is a valid read for
    // strings too.
    values_.push_back(MISSING);
    texts_.emplace_back(s, static_cast<size_t>(len));
    if (static_cast<uint32_t>(count()) * 2 > mask_) grow_index();
    return c;
}

int TabCategories::index_str(int i) {
    int len = 0;
    const char* s = str_cell(var_, i, str_len_, &len);
    return find_or_add_str(s, len, i);
}

void TabCategories::sort() {
    const int k = count();
    // One entry more than there are categories, for the totals row or column.
    order_.resize(static_cast<size_t>(k) + 1);
    for (int c = 0; c < k; ++c) order_[c] = c;
    if (is_string_)
        std::sort(order_.begin(), order_.begin() + k, [this](int a, int b) { return texts_[a] < texts_[b]; });
    else
        std::sort(order_.begin(), order_.begin() + k, [this](int a, int b) { return values_[a] < values_[b]; });
    // The total is its own category number and stands last. First-seen values 30, 10, 20 give
    // order_ 1, 2, 0, 3 and position_ 2, 0, 1, 3.
    order_[k] = k;
    position_.assign(static_cast<size_t>(k) + 1, 0);
    for (int p = 0; p <= k; ++p) position_[order_[p]] = p;
}

// ---------------------------------------------------------------- sample

TabSample::TabSample(int first, int last, bool keep_missing)
    : walk_(first, last, g_parsed.weight_given != 0),
      keep_missing_(keep_missing),
      weighted_(g_parsed.weight_given != 0),
      fweights_(g_parsed.wkind == WGT_FWEIGHT) {}

int TabSample::weigh_checked(double raw, double* w) const {
    // A missing weight drops the observation without an error, and *w is set just when 1 is
    // returned. As a frequency weight, 2.5 gives 401 while 2 gives 1 with *w = 2.
    if (is_missing(raw)) return 0;
    if (raw < 0) return err_report(RC_NEGATIVE_WEIGHT);
    if (fweights_ && raw != std::floor(raw)) return err_report(RC_NONINTEGER_FWEIGHT);
    if (raw == 0) return 0;
    *w = raw;
    return 1;
}

int TabSample::test(int i, const TabCategories* a, const TabCategories* b, double* w) {
    double raw = 1.0;
    if (!cond(i, &raw)) return 0;
    // Comes before the weight check, so a negative weight on an observation dropped for a missing
    // value raises no error. A null a or b means there is no such variable to test.
    if (!keep_missing_ && ((a && a->missing_at(i)) || (b && b->missing_at(i)))) return 0;
    return weigh(raw, w);
}

HeapObject* tab_label_set(int v, bool labels_on) {
    if (!labels_on || var_type_is_string(var_type(v))) return nullptr;
    const char* name = var_value_label(v);
    return name && *name ? lab_find_set(name) : nullptr;
}

// ---------------------------------------------------------------- printing

int tab_print_str_cell(int v, int i, int width) {
    char buf[STR_MAX + 1];
    dat_get_str(v, i, buf);
    if (width < 0) width = 0;
    // Cut first, then padded: in 9 columns "abc" gets 6 blanks, and a text of 12 characters keeps
    // its first 9.
    if (static_cast<int>(std::strlen(buf)) > width) buf[width] = 0;
    out_spaces(width - static_cast<int>(std::strlen(buf)));
    return out_text(buf);
}

std::string tab_var_title(int v) {
    char label[81];
    var_label_get(v, label);
    return *label ? std::string(label) : std::string(var_name(v));
}

int out_text_piece_count(const char* text, int w) {
    TextPiece piece{text, 0};
    int n = 0;
    while (out_text_piece_next(&piece, w) > 0) ++n;
    return n;
}

int tab_header_lines(int stub_var, int stub_width, const char* col_title, int col_area) {
    const std::string stub = tab_var_title(stub_var);
    // One column of the stub is kept for the blank before the bar.
    const int sw = stub_width - 1;
    // One buffer serves both titles, so it is sized for the wider of the two areas.
    std::vector<char> piece(static_cast<size_t>(std::max(sw, col_area) + 2));
    const int ns = out_text_piece_count(stub.c_str(), sw);
    if (!col_title || !*col_title) {
        // Stub pieces only: each right-aligned before " |", the last line open.
        const int lines = ns > 0 ? ns : 1;
        for (int n = 1; n <= lines; ++n) {
            if (n > 1) out_newline();
            out_text_piece(piece.data(), n, sw, stub.c_str());
            out_spaces(sw - static_cast<int>(std::strlen(piece.data())));
            out_text(piece.data());
            out_text(" |");
        }
        return g_interp.break_flag;
    }
    const int cw = col_area - 1;
    const int nc = out_text_piece_count(col_title, cw);
    const int lines = std::max(ns, nc + 1);
    for (int line = 1; line <= lines; ++line) {
        // Stub pieces fill the bottom lines; column pieces end on the
        // next-to-last line.
        const int sp = ns - (lines - line);
        if (sp >= 1) {
            out_text_piece(piece.data(), sp, sw, stub.c_str());
            out_spaces(sw - static_cast<int>(std::strlen(piece.data())));
            out_text(piece.data());
            out_text(" |");
        } else {
            // Puts the bar in the same column as the sw characters plus " |" of the other branch.
            out_spaces(stub_width);
            out_text("|");
        }
        if (line == lines) break;
        const int cp = nc - (lines - 1 - line);
        if (cp >= 1) {
            out_text_piece(piece.data(), cp, cw, col_title);
            const int len = static_cast<int>(std::strlen(piece.data()));
            // Centres the piece: 5 characters over an area of 22 get (22 - 1 - 5) / 2 + 1 = 9
            // blanks.
            out_spaces((col_area - 1 - len) / 2 + 1);
            out_text(piece.data());
        }
        if (out_newline()) return 1;
    }
    return g_interp.break_flag;
}
