// Macro store, the scratch stack and macro expansion of the command line.
#include "engine/macros.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "data/characteristics.h"   // up a layer: `var[name]' references expand characteristics
#include "engine/char_class.h"
#include "engine/format.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"


namespace {

// Heap names hold 8 characters.
constexpr int MAC_NAME_SIZE = 9;
// mac_set_quoted keeps this much text, so that with its four quote characters
// it still fits a macro.
constexpr int MAC_QUOTED_MAX = MACRO_MAX - 4;
// A replacement that would make the line this long fails with 920: the
// command buffer holds one byte less.
constexpr int MAC_LINE_LIMIT = CMD_BUF_SIZE;
// Replacements at one position of the line; one more means a macro keeps
// producing references to itself.
constexpr int MAC_MAX_REPEATS = 20;
// References nested in references ($$$a, `a`b'') are followed this deep;
// only a macro that keeps producing references nests deeper.
constexpr int MAC_MAX_NESTING = 1000;
// Versions below 3.20 also expand %name after the new-style scan.
constexpr int MAC_OLD_STYLE_VERSION = 320;

void mac_key(const char* name, char key[MAC_NAME_SIZE]) {
    tok_copy_bounded(key, name ? name : "", MAC_NAME_SIZE);
}

int mac_kind_of(const char* key) {
    return key[0] == '_' ? g_level.local_level : OBJ_GLOBAL_MACRO;
}

HeapObject* find_kind(const char* key, int kind, int* length) {
    int value = 0;
    HeapObject* obj = mem_obj_find(key, kind, &value);
    if (obj != nullptr) {
        // The value word is the stored length with its zero; never trust it
        // beyond the payload.
        int room = mem_obj_payload_len(obj);
        if (value > room) value = room;
        if (value < 1) value = 1;
    }
    if (length) *length = obj ? value : 0;
    return obj;
}

// Text that lives in the data area may move when a macro is freed; such text
// is copied out first.
bool in_data_area(const void* p) {
    if (g_mem.block == nullptr) return false;
    auto a = reinterpret_cast<uintptr_t>(p);
    auto lo = reinterpret_cast<uintptr_t>(g_mem.block);
    return a >= lo && a < lo + static_cast<uintptr_t>(g_mem.allocated);
}

// Stores text (len characters) and a zero as a new macro object.
int store(const char* key, int kind, const char* text, std::size_t len) {
    HeapObject* obj = mem_obj_alloc(key, kind, static_cast<int>(len + 1), static_cast<int>(len + 1));
    if (obj == nullptr) return ERR_HEAP_FULL;
    unsigned char* payload = mem_obj_payload(obj);
    std::memcpy(payload, text, len);
    payload[len] = '\0';
    return 0;
}

// Deletes the macro of that kind, then stores the text when it is not empty.
int set_kind(const char* name, int kind, const char* text) {
    char key[MAC_NAME_SIZE];
    mac_key(name, key);
    if (text == nullptr) text = "";
    std::string kept;
    if (in_data_area(text)) {
        kept = text;
        text = kept.c_str();
    }
    mem_obj_free_named(key, kind);
    if (*text == '\0') return 0;
    return store(key, kind, text, std::strlen(text));
}

}  // namespace

// ---------------------------------------------------------------- store

HeapObject* mac_find(const char* name, int* length) {
    char key[MAC_NAME_SIZE];
    mac_key(name, key);
    return find_kind(key, mac_kind_of(key), length);
}

char* mac_get_bounded(const char* name, char* buffer, int size) {
    if (size <= 0) return buffer;
    buffer[0] = '\0';
    int length = 0;
    HeapObject* obj = mac_find(name, &length);
    if (obj != nullptr) {
        int n = length - 1;
        if (n > size - 1) n = size - 1;
        std::memcpy(buffer, mem_obj_payload(obj), static_cast<std::size_t>(n));
        buffer[n] = '\0';
    }
    return buffer;
}

char* mac_get(const char* name, char* buffer) {
    return mac_get_bounded(name, buffer, MACRO_BUF);
}

void mac_read(HeapObject* obj, int n, char* buffer) {
    if (obj == nullptr || n <= 0) return;
    mem_obj_read(obj, 0, buffer, n);
}

const char* mac_value_ptr(const char* name) {
    HeapObject* obj = mac_find(name, nullptr);
    return obj ? reinterpret_cast<const char*>(mem_obj_payload(obj)) : nullptr;
}

int mac_set(const char* name, const char* text) {
    char key[MAC_NAME_SIZE];
    mac_key(name, key);
    return set_kind(key, mac_kind_of(key), text);
}

int mac_put(const char* name, const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    char key[MAC_NAME_SIZE];
    mac_key(name, key);
    return store(key, mac_kind_of(key), text, std::strlen(text));
}

int mac_set_empty(const char* name) {
    char key[MAC_NAME_SIZE];
    mac_key(name, key);
    int kind = mac_kind_of(key);
    mem_obj_free_named(key, kind);
    return store(key, kind, "", 0);
}

int mac_set_quoted(const char* name, const char* text) {
    if (text == nullptr) text = "";
    std::size_t len = std::strlen(text);
    if (len > static_cast<std::size_t>(MAC_QUOTED_MAX)) len = MAC_QUOTED_MAX;
    std::string quoted;
    quoted.reserve(len + 4);
    quoted.append("`\"").append(text, len).append("\"'");
    char key[MAC_NAME_SIZE];
    mac_key(name, key);
    int kind = mac_kind_of(key);
    mem_obj_free_named(key, kind);
    return store(key, kind, quoted.data(), quoted.size());
}

int mac_set_caller(const char* name, const char* text) {
    if (g_level.local_level <= LOCAL_LEVEL_BASE) return err_report(ERR_SYNTAX);
    char key[MAC_NAME_SIZE];
    mac_key(name, key);
    int kind = key[0] == '_' ? g_level.local_level - 1 : OBJ_GLOBAL_MACRO;
    return set_kind(key, kind, text);
}

void mac_drop(const char* name) {
    char key[MAC_NAME_SIZE];
    mac_key(name, key);
    mem_obj_free_named(key, mac_kind_of(key));
}

HeapObject* mac_next(HeapObject* previous, char* name_buffer) {
    char scratch[MAC_NAME_SIZE];
    if (name_buffer == nullptr) name_buffer = scratch;
    int word = 0;
    HeapObject* obj = previous;
    while ((obj = mem_obj_next(obj, name_buffer, -1, &word)) != nullptr) {
        int kind = mem_obj_kind(obj);
        if (kind == OBJ_GLOBAL_MACRO || kind == g_level.local_level) return obj;
    }
    return nullptr;
}

// ---------------------------------------------------------------- scratch stack

namespace {
// Allocations are rounded to 8 bytes; the macro buffers are multiples of 8,
// so the region still holds four of them.
constexpr int MAC_SCRATCH_ALIGN = 8;
alignas(16) char s_scratch[MAC_SCRATCH_SIZE];
char* s_scratch_top = s_scratch;
}  // namespace

char* mac_buf_alloc(int n) {
    if (n < 0) n = 0;
    std::size_t need = (static_cast<std::size_t>(n) + MAC_SCRATCH_ALIGN - 1) &
                       ~static_cast<std::size_t>(MAC_SCRATCH_ALIGN - 1);
    std::size_t left = static_cast<std::size_t>(s_scratch + MAC_SCRATCH_SIZE - s_scratch_top);
    if (need > left) {
        out_styled(STYLE_ERROR, "unexpectedly out of memory\n");
        return nullptr;
    }
    char* p = s_scratch_top;
    s_scratch_top += need;
    return p;
}

char* mac_buf_take() { return mac_buf_alloc(MACRO_BUF); }

void mac_buf_release(char* pointer) {
    if (pointer == nullptr) return;
    auto p = reinterpret_cast<uintptr_t>(pointer);
    if (p < reinterpret_cast<uintptr_t>(s_scratch) || p > reinterpret_cast<uintptr_t>(s_scratch_top))
        return;   // not taken from this stack, or already released
    s_scratch_top = pointer;
}

// ---------------------------------------------------------------- expansion

namespace {

// Results of one expansion step.
enum { EXP_FAIL = -1, EXP_NONE = 0, EXP_REPLACED = 1 };

struct Expansion {
    char* line;          // the command buffer
    int len;             // its length
    int depth;           // nesting of expand_at
    bool replaced;       // a replacement or an escape was made
};

// What the scan learned about the text from a position to the end of the
// line: where a backtick or a brace is closed, and where an expansion found
// nothing to replace. Expansion only ever looks rightwards, so this holds as
// long as that tail of the line is unchanged; a change further left only
// moves it. It is therefore kept by the tail's length, not by the position,
// with the stamp of the change it was learned after. Without it the scan went
// through the same unexpanded text again for every "$" before it and for
// every enclosing reference, which grows with a power of the line's length.
std::uint64_t s_stamp = 0;        // one more for every change to the line
std::uint64_t s_line_stamp = 0;   // the stamp the current line began with

// Changes to the current line, each with the length of the tail it left as
// it was; only those that keep less than every later one are listed, so the
// list grows in both stamp and kept length. A change keeps at most a whole
// line, so the list never holds more entries than a line has lengths.
struct Change {
    std::uint64_t stamp;
    int kept;
};
Change s_changes[CMD_BUF_SIZE + 2];
int s_change_count = 0;

void changes_start_line() {
    s_line_stamp = ++s_stamp;
    s_change_count = 0;
}

void changes_add(int kept) {
    ++s_stamp;
    while (s_change_count > 0 && s_changes[s_change_count - 1].kept >= kept) --s_change_count;
    s_changes[s_change_count++] = {s_stamp, kept};
}

// Whether a tail of that length, learned at that stamp, is still unchanged.
bool tail_unchanged(std::uint64_t stamp, int tail) {
    if (stamp == s_stamp) return true;
    if (stamp < s_line_stamp) return false;
    // The first change after the stamp kept the least of all since.
    int lo = 0, hi = s_change_count;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (s_changes[mid].stamp <= stamp) lo = mid + 1;
        else hi = mid;
    }
    return lo == s_change_count || tail <= s_changes[lo].kept;
}

// The closing character of a backtick or brace, as a tail length (-1: none).
struct Match {
    std::uint64_t stamp;
    int tail;
};
Match s_quote_match[CMD_BUF_SIZE + 1];
Match s_brace_match[CMD_BUF_SIZE + 1];
// Openers still waiting for their closing character while matching.
int s_open[CMD_BUF_SIZE + 1];

// A tail where expand_at found nothing to replace and changed nothing, with
// the nesting it was tried at: the same attempt at that nesting or less finds
// nothing again.
struct Unexpanded {
    std::uint64_t stamp;
    int depth;
};
Unexpanded s_unexpanded[CMD_BUF_SIZE + 1];

// Records a change to the line that left everything from to_before on (in
// the line as it was, len_before long) as it stands.
void line_changed(Expansion& x, int to_before, int len_before) {
    changes_add(len_before - to_before);
    x.replaced = true;
}

// The references whose text is being expanded, innermost last, each with
// where its closing character now is. A change inside one that neither
// removes nor inserts an unpaired opener or closer of its kind leaves the
// same character closing it, only moved, so the reference need not be
// matched again after every expansion inside it.
constexpr int MAC_END_UNKNOWN = -2;
struct Enclosing {
    int open;
    bool braces;   // ${...}, else `...'
    int end;       // MAC_END_UNKNOWN after a change that may have moved it
};
Enclosing s_enclosing[MAC_MAX_NESTING + 1];
int s_enclosing_count = 0;

// Whether text holds as many closers as openers and no closer before its opener.
bool paired(const char* text, int n, char opener, char closer) {
    int depth = 0;
    for (int i = 0; i < n; ++i) {
        if (text[i] == opener) ++depth;
        else if (text[i] == closer && --depth < 0) return false;
    }
    return depth == 0;
}

// Follows line[from, to) becoming the n characters of text in every
// enclosing reference.
void enclosing_changed(const char* line, int from, int to, const char* text, int n) {
    const bool quotes = paired(line + from, to - from, '`', '\'') && paired(text, n, '`', '\'');
    const bool braces = paired(line + from, to - from, '{', '}') && paired(text, n, '{', '}');
    for (int k = 0; k < s_enclosing_count; ++k) {
        Enclosing& e = s_enclosing[k];
        if (e.end < 0 || from > e.end) continue;
        if (from > e.open && (e.braces ? braces : quotes)) e.end += n - (to - from);
        else e.end = MAC_END_UNKNOWN;
    }
}

// The text of the reference being replaced; it is used only between fetching
// and replacing, never across a nested expansion.
char s_value[CMD_BUF_SIZE + 1];

bool is_name_start(char c) { return is_letter(c) || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }

// Replaces line[from, to) by the n characters of s_value.
int replace(Expansion& x, int from, int to, int n) {
    int new_len = x.len - (to - from) + n;
    if (new_len >= MAC_LINE_LIMIT) return EXP_FAIL;
    if (s_enclosing_count > 0) enclosing_changed(x.line, from, to, s_value, n);
    std::memmove(x.line + from + n, x.line + to, static_cast<std::size_t>(x.len - to + 1));
    std::memcpy(x.line + from, s_value, static_cast<std::size_t>(n));
    line_changed(x, to, x.len);
    x.len = new_len;
    return EXP_REPLACED;
}

// The date and time macros are computed, whatever is stored under their names.
int clock_value(const char* key) {
    bool date = std::strcmp(key, "S_DATE") == 0;
    if (!date && std::strcmp(key, "S_TIME") != 0) return -1;
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    if (date)
        out_format_dmy(s_value, t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
    else
        std::snprintf(s_value, sizeof s_value, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return static_cast<int>(std::strlen(s_value));
}

// A macro's text into s_value; its length, or EXP_FAIL when it cannot fit a line.
int macro_value(const char* key, bool clock) {
    if (clock) {
        int n = clock_value(key);
        if (n >= 0) return n;
    }
    int length = 0;
    HeapObject* obj = mac_find(key, &length);
    s_value[0] = '\0';
    if (obj == nullptr) return 0;
    int n = length - 1;
    if (n >= MAC_LINE_LIMIT) return EXP_FAIL;
    std::memcpy(s_value, mem_obj_payload(obj), static_cast<std::size_t>(n));
    s_value[n] = '\0';
    return n;
}

// The locals _1, _2, ... joined by single blanks, up to the first undefined one.
int all_locals_value() {
    int n = 0;
    for (int k = 1; k <= 9999999; ++k) {
        char key[MAC_NAME_SIZE];
        std::snprintf(key, sizeof key, "_%d", k);
        int length = 0;
        HeapObject* obj = mac_find(key, &length);
        if (obj == nullptr) break;
        int piece = length - 1;
        if (n + (k > 1) + piece >= MAC_LINE_LIMIT) return EXP_FAIL;
        if (k > 1) s_value[n++] = ' ';
        std::memcpy(s_value + n, mem_obj_payload(obj), static_cast<std::size_t>(piece));
        n += piece;
    }
    s_value[n] = '\0';
    return n;
}

// The character that closes the opener at p, counting nested openers. One
// pass also settles every opener inside, so that the enclosing and the
// nested references are matched in one walk over their text.
int matching(const Expansion& x, int p, char opener, char closer, Match* known) {
    const Match& seen = known[x.len - p];
    if (tail_unchanged(seen.stamp, x.len - p)) return seen.tail < 0 ? -1 : x.len - seen.tail;
    int open = 0;
    s_open[open++] = p;
    for (int i = p + 1; x.line[i] != '\0'; ++i) {
        if (x.line[i] == opener) {
            s_open[open++] = i;
        } else if (x.line[i] == closer) {
            known[x.len - s_open[--open]] = {s_stamp, x.len - i};
            if (open == 0) return i;
        }
    }
    while (open > 0) known[x.len - s_open[--open]] = {s_stamp, -1};
    return -1;
}

// The brace that closes the brace at open.
int matching_brace(const Expansion& x, int open) { return matching(x, open, '{', '}', s_brace_match); }

// The apostrophe that closes the backtick at p; each further backtick opens
// another level.
int matching_quote(const Expansion& x, int p) { return matching(x, p, '`', '\'', s_quote_match); }

// Copies line[from, to) without surrounding blanks into out (size bytes).
void trimmed_copy(const char* line, int from, int to, char* out, int size) {
    while (from < to && line[from] == ' ') ++from;
    while (to > from && line[to - 1] == ' ') --to;
    int n = to - from;
    if (n > size - 1) n = size - 1;
    std::memcpy(out, line + from, static_cast<std::size_t>(n));
    out[n] = '\0';
}

int expand_at(Expansion& x, int p);

// The last character of a reference at q that was left as it stands, when
// it encloses other text (`...' or ${...}), else q. Everything inside such a
// reference has been expanded already; going through it again would try
// each nested reference once more for every enclosing level, which grows
// exponentially with the nesting.
int past_unexpanded(const Expansion& x, int q) {
    int last = -1;
    if (x.line[q] == '`' && x.line[q + 1] != '"') last = matching_quote(x, q);
    else if (x.line[q] == '$' && x.line[q + 1] == '{') last = matching_brace(x, q + 1);
    return last >= 0 ? last : q;
}

// Expands the references that start inside the reference that opens at
// open, up to its closing character, which end() finds again when an
// expansion inside may have moved it. Returns the end, EXP_NONE when there
// is none, or EXP_FAIL.
template <typename EndFinder>
int expand_inside(Expansion& x, int open, bool braces, EndFinder end) {
    Enclosing& self = s_enclosing[s_enclosing_count++];
    self = {open, braces, MAC_END_UNKNOWN};
    int result = EXP_NONE;
    for (int q = open + 1;; ++q) {
        if (self.end == MAC_END_UNKNOWN) self.end = end();
        const int stop = self.end;
        if (stop < 0) break;
        if (q >= stop) {
            result = stop;
            break;
        }
        if (x.line[q] == '$' || x.line[q] == '`') {
            const int r = expand_at(x, q);
            if (r == EXP_FAIL) {
                result = EXP_FAIL;
                break;
            }
            if (r == EXP_NONE) q = past_unexpanded(x, q);
        }
    }
    --s_enclosing_count;
    return result;
}

// A reference to a global at the dollar sign at p.
int expand_global(Expansion& x, int p) {
    if (expand_at(x, p + 1) == EXP_FAIL) return EXP_FAIL;
    char* line = x.line;
    char key[MAC_NAME_SIZE];
    int k = 0;
    int to;
    if (line[p + 1] == '{') {
        int close = expand_inside(x, p + 1, true, [&] { return matching_brace(x, p + 1); });
        if (close == EXP_FAIL) return EXP_FAIL;
        if (close == EXP_NONE) return EXP_NONE;   // no closing brace: left as it stands
        for (int q = p + 2; k < MAC_NAME_SIZE - 1 && (k == 0 ? is_name_start(line[q]) : is_name_char(line[q])); ++q)
            key[k++] = line[q];
        to = close + 1;
    } else if (line[p + 1] == '_' && line[p + 2] == '*') {
        key[k++] = '_';
        key[k++] = '*';
        to = p + 3;
    } else {
        int q = p + 1;
        if (is_name_start(line[q]))
            while (k < MAC_NAME_SIZE - 1 && is_name_char(line[q])) key[k++] = line[q++];
        to = q;
    }
    if (k == 0) return EXP_NONE;
    key[k] = '\0';
    int n = std::strcmp(key, "_*") == 0 ? all_locals_value() : macro_value(key, true);
    if (n == EXP_FAIL) return EXP_FAIL;
    return replace(x, p, to, n);
}

// The class of a result reference: r(), return(), e() or s().
int result_class(const char* word) {
    if (std::strcmp(word, "r") == 0) return 3;
    if (std::strcmp(word, "return") == 0) return 4;
    if (std::strcmp(word, "e") == 0) return 5;
    if (std::strcmp(word, "s") == 0) return 6;
    return 0;
}

// `word(name)': a saved result as text.
int result_value(const char* word, const char* name) {
    s_value[0] = '\0';
    int cls = result_class(word);
    if (cls == 0) return 0;
    if (res_lookup(cls, name) != 0) {
        res_fetch_text(s_value, MACRO_BUF);
    } else if (cls == 5 && ((std::strcmp(name, "b") == 0 && mem_obj_find_est("_b")) ||
                            (std::strcmp(name, "V") == 0 && mem_obj_find_est("VCE")))) {
        std::strcpy(s_value, "matrix");
    }
    return static_cast<int>(std::strlen(s_value));
}

// Longest result or characteristic name read from a reference.
constexpr int MAC_SUBNAME_SIZE = 33;

// A local, result or characteristic reference at the backtick at p.
int expand_local(Expansion& x, int p) {
    if (x.line[p + 1] == '"') return EXP_NONE;   // a compound quote
    int end = expand_inside(x, p, false, [&] { return matching_quote(x, p); });
    if (end == EXP_FAIL) return EXP_FAIL;
    if (end == EXP_NONE) return EXP_NONE;        // no apostrophe: left alone
    const char* line = x.line;
    char key[MAC_NAME_SIZE] = "_";
    int k = 1;
    int q = p + 1;
    if (line[q] == '*') {
        key[k++] = '*';
        ++q;
    } else {
        while (k < MAC_NAME_SIZE - 1 && q < end && is_name_char(line[q])) key[k++] = line[q++];
    }
    key[k] = '\0';
    if (k == 1) return EXP_NONE;
    bool star = key[1] == '*';
    int n;
    char sub[MAC_SUBNAME_SIZE];
    if (!star && line[q] == '(') {
        int close = q + 1;
        while (close < end && line[close] != ')') ++close;
        trimmed_copy(line, q + 1, close, sub, sizeof sub);
        n = result_value(key + 1, sub);
    } else if (!star && line[q] == '[') {
        int close = q + 1;
        while (close < end && line[close] != ']') ++close;
        trimmed_copy(line, q + 1, close, sub, sizeof sub);
        dat_char_get(key + 1, sub, s_value, MACRO_BUF);
        n = static_cast<int>(std::strlen(s_value));
    } else {
        n = star ? all_locals_value() : macro_value(key, false);
    }
    if (n == EXP_FAIL) return EXP_FAIL;
    return replace(x, p, end + 1, n);
}

// Expands the reference at p, again while the text now there begins a
// reference and the last expansion replaced something.
int expand_at(Expansion& x, int p) {
    if (x.depth >= MAC_MAX_NESTING) return EXP_FAIL;
    const int tail = x.len - p;
    if (x.depth <= s_unexpanded[tail].depth && tail_unchanged(s_unexpanded[tail].stamp, tail))
        return EXP_NONE;
    const std::uint64_t stamp = s_stamp;
    ++x.depth;
    int rc = EXP_NONE;
    for (int count = 0; x.line[p] == '$' || x.line[p] == '`';) {
        int r = x.line[p] == '$' ? expand_global(x, p) : expand_local(x, p);
        if (r != EXP_REPLACED) {
            if (r == EXP_FAIL) rc = EXP_FAIL;
            break;
        }
        rc = EXP_REPLACED;
        if (++count > MAC_MAX_REPEATS) {
            rc = EXP_FAIL;
            break;
        }
    }
    --x.depth;
    // Nothing deeper failed, so a shallower attempt takes the same path.
    if (rc == EXP_NONE && s_stamp == stamp) s_unexpanded[tail] = {stamp, x.depth};
    return rc;
}

bool is_escaped(char c) { return c == '$' || c == '`' || c == '\\'; }

int expand_new_style(Expansion& x) {
    for (int p = 0; p < x.len; ++p) {
        char c = x.line[p];
        if (c == '\\' && is_escaped(x.line[p + 1])) {
            std::memmove(x.line + p, x.line + p + 1, static_cast<std::size_t>(x.len - p));
            line_changed(x, p + 1, x.len);
            --x.len;
        } else if (c == '$' || c == '`') {
            if (expand_at(x, p) == EXP_FAIL) return MAC_TOO_MANY;
        }
    }
    return 0;
}

// Old-style expansion of %name: backticks are removed, and each replacement
// starts the scan again from the beginning.
int expand_old_style(Expansion& x) {
    int last = -1, repeats = 0, total = 0;
    int p = 0;
    while (x.line[p] != '\0') {
        if (x.line[p] == '`') {
            std::memmove(x.line + p, x.line + p + 1, static_cast<std::size_t>(x.len - p));
            --x.len;
            continue;
        }
        if (x.line[p] != '%' || !is_name_start(x.line[p + 1])) {
            ++p;
            continue;
        }
        char key[MAC_NAME_SIZE];
        int k = 0, q = p + 1;
        while (k < MAC_NAME_SIZE - 1 && is_name_char(x.line[q])) key[k++] = x.line[q++];
        key[k] = '\0';
        // A macro that reproduces its own reference would restart forever.
        repeats = (p == last) ? repeats + 1 : 1;
        last = p;
        if (repeats > MAC_MAX_REPEATS || ++total > MAC_LINE_LIMIT) return MAC_TOO_MANY;
        int n = macro_value(key, false);
        if (n == EXP_FAIL || replace(x, p, q, n) == EXP_FAIL) return MAC_TOO_MANY;
        p = 0;
    }
    return 0;
}

}  // namespace

int mac_expand_line() {
    Expansion x{g_cmdbuf, static_cast<int>(strnlen(g_cmdbuf, CMD_BUF_SIZE)), 0, false};
    g_cmdbuf[x.len] = '\0';
    changes_start_line();   // nothing learned about an earlier line holds for this one
    s_enclosing_count = 0;
    bool old_style = g_set.version < MAC_OLD_STYLE_VERSION;
    int rc = expand_new_style(x);
    tok_set_input(g_cmdbuf);
    if (rc != 0) return err_report(rc);
    if (old_style && !x.replaced) {
        rc = expand_old_style(x);
        if (rc != 0) return err_report(rc);
    }
    return 0;
}
