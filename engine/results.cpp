// Saved results r(), e() and s(), pending return results and numbered results.
#include "engine/results.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/name_rules.h"
#include "data/missing.h"
#include "engine/format.h"
#include "engine/interp_state.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/tokenizer.h"

// Keeps the results that commands leave behind and finds, fetches and lists them by name. Scalars
// of r() and e() go first into two small fixed tables; those that do not fit, and the macros and
// matrices, are heap objects whose kind tells their class. Results that return is still building
// have kinds that include the current local level, and res_return_add turns what is in r() into
// such results. A lookup records its hit in g_res_found and returns a type code: 15 for a scalar,
// 20000 for a macro, 9 for a matrix, 0 for nothing. The fetch functions read that record, so a
// fetch must follow its lookup before another lookup or a change to the results.
double g_result[RES_NUMBERED];
// Nonzero while estimation results are present. It decides whether e(sample) is listed and how the
// shape of e(b) is shown.
int g_est_kind = 0;
int g_est_ts_names = 0;
// The last lookup's hit. Kind 1 is an entry of the r() table and 2 of the e() table, both by
// index; 3, 4 and 5 are a heap scalar, macro and matrix, by object; 0 is no hit.
ResultLookup g_res_found;

namespace {

// Result names are object names: at most 8 characters.
constexpr int NAME_MAX = 8;
constexpr int NAME_BUF = NAME_MAX + 1;
// The listings line names up in a field of this width.
constexpr int LIST_NAME_FIELD = 9;
// The estimation kind of multinomial results, whose e(b) lists as one row.
constexpr int EST_KIND_MLOGIT = 10;

// A scalar held outside the heap. The name is cut to 8 characters when it is stored.
struct FastScalar {
    char name[NAME_BUF];
    double value;
};

// Only the first s_fast_r_n entries are live, in the order they were posted.
FastScalar s_fast_r[RES_FAST];
int s_fast_r_n = 0;
// RES_R_FAST_OPEN means the table has been started since the last clearing; RES_R_IN_HEAP means
// heap objects of r() may exist and clearing has to look for them.
int s_r_flags = 0;

FastScalar s_fast_e[RES_FAST];
int s_fast_e_n = 0;

bool name_too_long(const char* name) { return std::strlen(name) > NAME_MAX; }

// Compares 8 characters at most, so a longer name matches its stored, shortened form: "longname1"
// equals "longname".
bool same_name(const char* a, const char* b) { return std::strncmp(a, b, NAME_MAX) == 0; }

// The callers take a null return to mean that the heap is full.
HeapObject* new_scalar(const char* name, int kind, double value) {
    return mem_obj_create(name, kind, 0, &value, sizeof value);
}

// A macro object holds its text and a zero; the value word is that length.
HeapObject* new_macro(const char* name, int kind, const char* text) {
    // The length counts the closing zero, so "abc" is stored as 4 bytes.
    int n = static_cast<int>(std::strlen(text)) + 1;
    return mem_obj_create(name, kind, n, text, n);
}

double obj_double(HeapObject* obj) {
    double v = MISSING;
    mem_obj_read(obj, 0, &v, sizeof v);
    return v;
}

// Copies a macro object's text, at most size - 1 characters.
void obj_text(HeapObject* obj, char* buffer, int size) {
    if (size <= 0) return;
    const auto* p = reinterpret_cast<const char*>(mem_obj_payload(obj));
    int len = mem_obj_payload_len(obj);
    // Stops at the zero, at the end of the payload or when the buffer is full, whichever comes
    // first. With size 5, "abcdef" gives "abcd" and the closing zero.
    int n = 0;
    while (n < len && n < size - 1 && p[n] != '\0') ++n;
    std::memcpy(buffer, p, static_cast<size_t>(n));
    buffer[n] = '\0';
}

// Returns the whole text as a copy, which stays valid when the object is later changed or freed.
std::string obj_string(HeapObject* obj) {
    const auto* p = reinterpret_cast<const char*>(mem_obj_payload(obj));
    int len = mem_obj_payload_len(obj);
    int n = 0;
    while (n < len && p[n] != '\0') ++n;
    return std::string(p, static_cast<size_t>(n));
}

// Frees, in one batch, every object of the kinds (and, with a prefix, every
// object whose name begins with its two characters) for which pred(kind,
// name) holds. Only those objects are looked at.
template <class Pred>
void free_where(const std::vector<int>& kinds, const char* prefix, Pred pred) {
    std::vector<HeapObject*> seen;
    for (int k : kinds) mem_obj_list_kind(k, &seen);
    if (prefix) mem_obj_list_prefix(prefix, &seen);
    // Freeing waits until every listed object has been tested, so no pointer still to be visited
    // goes stale.
    std::vector<HeapObject*> drops;
    char name[NAME_BUF];
    for (HeapObject* o : seen)
        if (pred(mem_obj_kind(o), mem_obj_get_name(o, name))) drops.push_back(o);
    mem_obj_free_list(&drops);
}

bool any_object(int, const char*) { return true; }

// The kinds for row and column names are included, so a matrix's names go when its values go.
const std::vector<int> R_KINDS = {RES_R_SCALAR, RES_R_MACRO, RES_R_MATRIX, RES_R_ROWS, RES_R_COLS};
const std::vector<int> E_KINDS = {RES_E_SCALAR, RES_E_MACRO, RES_E_MATRIX, RES_E_ROWS, RES_E_COLS};

// The offsets are thousands and the level is added to them: offset 2000 at level 3 is kind 2003.
// Each level thus sees only its own pending results, as long as levels stay below 1000.
int pending_kind(int offset) { return g_level.local_level + offset; }

// The kinds of the results that return builds at the current level.
std::vector<int> pending_kinds() {
    std::vector<int> kinds;
    // Relies on the pending offsets being spaced exactly 1000 apart from the scalar kind to the
    // column names.
    for (int d = RES_PENDING_SCALAR; d <= RES_PENDING_COLS; d += 1000) kinds.push_back(pending_kind(d));
    return kinds;
}

// Sets all three fields at once, so that no part of an earlier hit survives, and passes the type
// code through for the caller to return.
int found(int lookup_kind, int index, HeapObject* obj, int result) {
    g_res_found.kind = lookup_kind;
    g_res_found.index = index;
    g_res_found.obj = obj;
    return result;
}

// Empties the record too, so a fetch after a failed lookup gives missing or an empty text instead
// of the previous hit.
int not_found() { return found(0, 0, nullptr, 0); }

// Heap lookup of a scalar, macro and matrix kind, in that order.
int find_heap(const char* name, int scalar_kind, int macro_kind, int matrix_kind) {
    // A kind of 0 leaves that type out of the search. When several types share a name, the scalar
    // hides the macro and the macro hides the matrix.
    if (scalar_kind)
        if (HeapObject* o = mem_obj_find(name, scalar_kind)) return found(3, 0, o, 15);
    if (macro_kind)
        if (HeapObject* o = mem_obj_find(name, macro_kind)) return found(4, 0, o, 20000);
    if (matrix_kind)
        if (HeapObject* o = mem_obj_find(name, matrix_kind)) return found(5, 0, o, 9);
    return not_found();
}

// Returns the first match. Posting does not look for an existing entry, so of two entries with one
// name the earlier is the one found.
int find_fast(const FastScalar* fast, int n, const char* name) {
    for (int i = 0; i < n; ++i)
        if (same_name(fast[i].name, name)) return i;
    return -1;
}

}  // namespace

// ---- r() --------------------------------------------------------------------

void res_clear_r() {
    // The heap is searched only when the flag says something was put there, which keeps the
    // clearing cheap for commands that post a few scalars.
    if (s_r_flags & RES_R_IN_HEAP)
        free_where(R_KINDS, nullptr, any_object);
    s_fast_r_n = 0;
    s_r_flags = 0;
}

// Clears the numbered results as well as r(), so the caller must store its own values afterwards.
void res_clear_r_result() {
    res_clear_r();
    for (double& v : g_result) v = MISSING;
}

void res_post_r_scalar(const char* name, double value) {
    // The first scalar after a clearing starts the table from entry 0.
    if (!(s_r_flags & RES_R_FAST_OPEN)) {
        s_r_flags |= RES_R_FAST_OPEN;
        s_fast_r_n = 0;
    }
    // Once the table is full, further scalars become heap objects. Callers see no difference,
    // because res_find_r tries the table and then the heap.
    if (s_fast_r_n < RES_FAST) {
        FastScalar& f = s_fast_r[s_fast_r_n++];
        tok_copy_bounded(f.name, name, NAME_BUF);
        f.value = value;
        return;
    }
    // The flag is set only when the object was made; without it res_clear_r would leave the object
    // behind.
    if (new_scalar(name, RES_R_SCALAR, value)) s_r_flags |= RES_R_IN_HEAP;
}

// An empty or null text posts nothing and counts as success, so a later lookup of the name finds
// no macro from this call.
int res_post_r_macro(const char* name, const char* text) {
    if (!text || !*text) return 0;
    if (!new_macro(name, RES_R_MACRO, text)) return ERR_HEAP_FULL;
    s_r_flags |= RES_R_IN_HEAP;
    return 0;
}

// Changes a scalar only while it is in the table; a name that is absent or in the heap is left
// alone.
void res_update_r_scalar(const char* name, double value) {
    int i = find_fast(s_fast_r, s_fast_r_n, name);
    if (i >= 0) s_fast_r[i].value = value;
}

int res_r_flags() { return s_r_flags; }
int res_r_fast_count() { return s_fast_r_n; }

void res_set_r_flags(int flags) {
    s_r_flags = flags;
    // Flags without RES_R_FAST_OPEN mean an unstarted table, so the count is brought into line
    // with them.
    if (!(flags & RES_R_FAST_OPEN)) s_fast_r_n = 0;
}

// ---- e() --------------------------------------------------------------------

void res_clear_e() {
    g_est_kind = 0;
    g_est_ts_names = 0;
    s_fast_e_n = 0;
    // A copy, so that adding OBJ_EST leaves the shared list as it is.
    std::vector<int> kinds = E_KINDS;
    kinds.push_back(OBJ_EST);
    free_where(kinds, "S_", [](int k, const char* name) {
        // The prefix brings in every object whose name begins with S_, whatever its kind, so the
        // test has to narrow them down. The global S_E_vce goes, while the global S_1 stays. The
        // range test needs the e() kinds to be numbered without gaps from scalar to column names.
        if (k == OBJ_EST || (k >= RES_E_SCALAR && k <= RES_E_COLS)) return true;
        bool se = std::strncmp(name, "S_E_", 4) == 0;
        return se && (k == OBJ_GLOBAL_MACRO || k == OBJ_MATRIX || k == OBJ_MATRIX_ROWS ||
                      k == OBJ_MATRIX_COLS || k == OBJ_SCALAR);
    });
}

// Leaves the e() matrices, the estimation objects and g_est_kind in place.
void res_drop_e_scalars_macros() {
    s_fast_e_n = 0;
    free_where({RES_E_SCALAR, RES_E_MACRO}, nullptr, any_object);
}

// The counterpart for the estimates themselves: e() scalars and macros stay.
void res_drop_est_objects() {
    g_est_kind = 0;
    g_est_ts_names = 0;
    mem_obj_drop_type(OBJ_EST);
}

// Adds without removing an older entry of the name; res_replace_e_scalar does both. Unlike r(), no
// flag records heap use, since res_clear_e searches the heap regardless.
int res_post_e_scalar(const char* name, double value) {
    if (s_fast_e_n < RES_FAST) {
        FastScalar& f = s_fast_e[s_fast_e_n++];
        tok_copy_bounded(f.name, name, NAME_BUF);
        f.value = value;
        return 0;
    }
    return new_scalar(name, RES_E_SCALAR, value) ? 0 : ERR_HEAP_FULL;
}

int res_post_e_macro(const char* name, const char* text) {
    if (!text || !*text) return 0;
    return new_macro(name, RES_E_MACRO, text) ? 0 : ERR_HEAP_FULL;
}

// Moves the table's scalars into the heap, all of them or none.
int res_e_scalars_to_store() {
    for (int i = 0; i < s_fast_e_n; ++i) {
        if (new_scalar(s_fast_e[i].name, RES_E_SCALAR, s_fast_e[i].value)) continue;
        // Undo the ones moved so far: they are the newest objects of the kind.
        for (int j = 0; j < i; ++j) mem_obj_free(mem_obj_next(nullptr, nullptr, RES_E_SCALAR, nullptr));
        // The count has not been touched, so after the undoing the table is still the complete
        // set.
        return ERR_HEAP_FULL;
    }
    // Emptied only after every object exists; until then each moved scalar is in both places.
    s_fast_e_n = 0;
    return 0;
}

void res_drop_e(const char* name) {
    int i = find_fast(s_fast_e, s_fast_e_n, name);
    if (i >= 0) {
        // Closes the gap and keeps the order of the rest. A hit in the table ends the drop; the
        // heap is searched only for names the table lacks.
        for (int j = i + 1; j < s_fast_e_n; ++j) s_fast_e[j - 1] = s_fast_e[j];
        --s_fast_e_n;
        return;
    }
    char key[NAME_BUF];
    tok_copy_bounded(key, name, NAME_BUF);
    // Goes through all e() kinds, so the name's macro or scalar goes, and a matrix goes together
    // with its row and column names.
    free_where(E_KINDS, nullptr, [&key](int, const char* n) { return same_name(n, key); });
}

// Dropping first also removes a macro or matrix of that name found in the heap, so the type of an
// e() result can change.
int res_replace_e_scalar(const char* name, double value) {
    res_drop_e(name);
    return res_post_e_scalar(name, value);
}

// With an empty or null text this only drops the name, as the post then does nothing.
int res_replace_e_macro(const char* name, const char* text) {
    std::string t = text ? text : "";   // the text may live in the heap
    res_drop_e(name);
    return res_post_e_macro(name, t.c_str());
}

// Gives an empty text when there is no such macro. A size of 0 or less leaves the buffer
// untouched.
char* res_get_e_macro(const char* name, char* buffer, int size) {
    if (size <= 0) return buffer;
    buffer[0] = '\0';
    // A name that is too long is refused here rather than shortened, so it cannot hit another
    // macro by its first 8 characters.
    if (name_too_long(name)) return buffer;
    if (HeapObject* o = mem_obj_find(name, RES_E_MACRO)) obj_text(o, buffer, size);
    return buffer;
}

// Goes through res_find_e and so replaces the record in g_res_found.
double res_get_e_scalar(const char* name) {
    return res_find_e(name) == 15 ? res_fetch_double() : MISSING;
}

// ---- e() entries paired with S_E_ globals -------------------------------------

namespace {

// e(name) when it is a macro (or, with scalars allowed, a scalar), else the
// global macro.
char* paired_get(const char* name, const char* global, bool scalar_ok, char* buffer) {
    // The buffer must hold RES_PAIR_BUF bytes. A matrix under the name does not count and leads to
    // the global.
    int r = res_find_e(name);
    if (r == 20000 || (scalar_ok && r == 15)) {
        res_fetch_text(buffer, RES_PAIR_BUF);
        return buffer;
    }
    return mac_get_bounded(global, buffer, RES_PAIR_BUF);
}

}  // namespace

// Writes the global first; if that fails, e(vcetype) is not posted.
int res_post_vcetype(const char* text) {
    if (int rc = mac_put("S_E_vce", text)) return rc;
    return res_post_e_macro("vcetype", text);
}

int res_replace_vcetype(const char* text) {
    // Both calls below need the text, and it may point into the very macro that the first of them
    // replaces.
    std::string t = text ? text : "";
    if (int rc = mac_set("S_E_vce", t.c_str())) return rc;
    return res_replace_e_macro("vcetype", t.c_str());
}

char* res_get_vcetype(char* buffer) { return paired_get("vcetype", "S_E_vce", false, buffer); }

int res_post_clustvar(const char* text) {
    if (int rc = mac_put("S_E_cvn", text)) return rc;
    return res_post_e_macro("clustvar", text);
}

char* res_get_clustvar(char* buffer) { return paired_get("clustvar", "S_E_cvn", false, buffer); }

// Both halves have to go: with only e(clustvar) dropped, res_get_clustvar would fall back to the
// global and return the old name.
void res_drop_clustvar() {
    res_drop_e("clustvar");
    mac_drop("S_E_cvn");
}

// The count is a scalar in e() but text in the global; 16 bytes hold any 32-bit int with its sign.
int res_post_nclust(int n) {
    if (int rc = res_post_e_scalar("N_clust", n)) return rc;
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    return mac_set("S_E_cn", text);
}

// Scalars are allowed here because e(N_clust) is posted as one; 25 comes back as the text "25".
char* res_get_nclust(char* buffer) { return paired_get("N_clust", "S_E_cn", true, buffer); }

void res_drop_nclust() {
    res_drop_e("N_clust");
    mac_drop("S_E_cn");
}

// ---- s() --------------------------------------------------------------------

void res_clear_s() { mem_obj_drop_type(RES_S_MACRO); }

// ---- pending results ----------------------------------------------------------

void res_drop_pending(const char* name) {
    char key[NAME_BUF];
    tok_copy_bounded(key, name, NAME_BUF);
    // Covers all the kinds at the current level, so a new result can take the name whatever type
    // held it before. Other levels keep theirs.
    free_where(pending_kinds(), nullptr, [&key](int, const char* n) { return same_name(n, key); });
}

// Touches the current level only; the pending results of other levels stay.
void res_clear_pending() {
    free_where(pending_kinds(), nullptr, any_object);
}

int res_post_pending_scalar(const char* name, double value) {
    res_drop_pending(name);
    return new_scalar(name, pending_kind(RES_PENDING_SCALAR), value) ? 0 : ERR_HEAP_FULL;
}

int res_matrix_post(const char* result_name, const char* matrix_name) {
    // Tested before anything is dropped, so a wrong matrix name leaves an earlier pending result
    // intact.
    if (name_too_long(matrix_name) || !mem_obj_find(matrix_name, OBJ_MATRIX))
        return err_not_found(matrix_name);
    res_drop_pending(result_name);
    // The values, row names and column names move together.
    static const int from[] = {OBJ_MATRIX, OBJ_MATRIX_ROWS, OBJ_MATRIX_COLS};
    // Runs parallel to the list above: entry i there becomes entry i here.
    static const int to[] = {RES_PENDING_MATRIX, RES_PENDING_ROWS, RES_PENDING_COLS};
    for (int i = 0; i < 3; ++i) {
        if (HeapObject* o = mem_obj_find(matrix_name, from[i])) {
            // The object itself is given a new kind and name, with no copying, so the matrix no
            // longer exists under its old name. Row or column names that are not found are
            // skipped.
            mem_obj_set_type(o, pending_kind(to[i]));
            mem_obj_set_name(o, result_name);
        }
    }
    return 0;
}

int res_return_add() {
    for (int i = 0; i < s_fast_r_n; ++i) {
        const FastScalar& f = s_fast_r[i];
        // A result already pending wins over the r() result of the same name.
        if (res_find_pending(f.name)) continue;
        if (!new_scalar(f.name, pending_kind(RES_PENDING_SCALAR), f.value)) return ERR_HEAP_FULL;
    }
    char name[NAME_BUF];
    std::vector<HeapObject*> results;
    for (int k = RES_R_SCALAR; k <= RES_R_MATRIX; ++k) mem_obj_list_kind(k, &results);
    // Puts the objects in address order across kinds. When two r() results share a name, the first
    // in this order becomes pending and the other is then passed over by the test below.
    std::sort(results.begin(), results.end());
    for (HeapObject* o : results) {
        mem_obj_get_name(o, name);
        int k = mem_obj_kind(o);
        if (k < RES_R_SCALAR || k > RES_R_MATRIX || res_find_pending(name)) continue;
        // Ties the numbering of the r() kinds to the pending offsets: kind 22 at level 3 becomes
        // (22 - 20) * 1000 + 3 = 2003. Neither set of numbers can change without the other.
        mem_obj_set_type(o, pending_kind((k - 20) * 1000));
        if (k != RES_R_MATRIX) continue;
        // Row and column names follow only a matrix that was itself taken over; those of a skipped
        // one stay in r().
        if (HeapObject* rows = mem_obj_find(name, RES_R_ROWS))
            mem_obj_set_type(rows, pending_kind(RES_PENDING_ROWS));
        if (HeapObject* cols = mem_obj_find(name, RES_R_COLS))
            mem_obj_set_type(cols, pending_kind(RES_PENDING_COLS));
    }
    // The objects taken over no longer have r() kinds, so this removes only the table and what was
    // passed over. An early return for a full heap skips it and leaves r() uncleared.
    res_clear_r();
    return 0;
}

// Mode 4 defines a pending macro, 5 an e() macro and 6 an s() macro. Any other mode does nothing
// and returns 0.
int res_macro_define(int mode, const char* name, const char* text) {
    std::string t = text ? text : "";   // the text may live in the heap
    switch (mode) {
    case 4: {
        int kind = pending_kind(RES_PENDING_MACRO);
        // An empty text removes only the pending macro, while a new text below drops the name in
        // every pending kind, scalars and matrices included.
        if (t.empty()) {
            mem_obj_free_named(name, kind);
            return 0;
        }
        res_drop_pending(name);
        return new_macro(name, kind, t.c_str()) ? 0 : ERR_HEAP_FULL;
    }
    case 5:
        // An empty text here drops the e() result of that name, whatever its type.
        return res_replace_e_macro(name, t.c_str());
    case 6:
        // The old macro goes first, so the name is never held twice; with an empty text that is
        // all that happens.
        mem_obj_free_named(name, RES_S_MACRO);
        if (t.empty()) return 0;
        return new_macro(name, RES_S_MACRO, t.c_str()) ? 0 : ERR_HEAP_FULL;
    default:
        return 0;
    }
}

// ---- lookups --------------------------------------------------------------------

int res_find_r(const char* name) {
    if (name_too_long(name)) return not_found();
    int i = find_fast(s_fast_r, s_fast_r_n, name);
    if (i >= 0) return found(1, i, nullptr, 15);
    return find_heap(name, RES_R_SCALAR, RES_R_MACRO, RES_R_MATRIX);
}

int res_find_e(const char* name) {
    if (name_too_long(name)) return not_found();
    int i = find_fast(s_fast_e, s_fast_e_n, name);
    if (i >= 0) return found(2, i, nullptr, 15);
    return find_heap(name, RES_E_SCALAR, RES_E_MACRO, RES_E_MATRIX);
}

// s() holds macros only, so the scalar and matrix searches are switched off with 0.
int res_find_s(const char* name) {
    if (name_too_long(name)) return not_found();
    return find_heap(name, 0, RES_S_MACRO, 0);
}

int res_find_pending(const char* name) {
    if (name_too_long(name)) return not_found();
    return find_heap(name, pending_kind(RES_PENDING_SCALAR), pending_kind(RES_PENDING_MACRO),
                     pending_kind(RES_PENDING_MATRIX));
}

// An unknown class empties the record and returns 0, like a name that is not found.
int res_lookup(int cls, const char* name) {
    switch (cls) {
    case RES_CLASS_R: return res_find_r(name);
    case RES_CLASS_PENDING: return res_find_pending(name);
    case RES_CLASS_E: return res_find_e(name);
    case RES_CLASS_S: return res_find_s(name);
    default: return not_found();
    }
}

// Does no lookup of its own. After a hit on a macro or matrix, or no hit, the value is missing.
double res_fetch_double() {
    switch (g_res_found.kind) {
    case 1: return s_fast_r[g_res_found.index].value;
    case 2: return s_fast_e[g_res_found.index].value;
    case 3: return obj_double(g_res_found.obj);
    default: return MISSING;
    }
}

void res_fetch_text(char* buffer, int size) {
    if (size <= 0) return;
    // Emptied first, so that a record without a hit gives an empty text.
    buffer[0] = '\0';
    switch (g_res_found.kind) {
    case 1: case 2: case 3: {
        // The number is formatted to a width of 18, so the blanks around it have to come off
        // before it is copied.
        char* t = out_format_num("%18.0g", res_fetch_double());
        t = const_cast<char*>(tok_skip_blanks(t));
        tok_trim_blanks(t);
        tok_copy_bounded(buffer, t, size);
        break;
    }
    case 4: obj_text(g_res_found.obj, buffer, size); break;
    case 5: tok_copy_bounded(buffer, "matrix", size); break;
    default: break;
    }
}

// Returns 0 with the number, or 1 for a matrix, no hit or a macro whose text is not a number; on 1
// the result is left as it was.
int res_fetch_number(double* result) {
    if (g_res_found.kind >= 1 && g_res_found.kind <= 3) {
        *result = res_fetch_double();
        return 0;
    }
    if (g_res_found.kind != 4) return 1;
    std::string t = obj_string(g_res_found.obj);
    // Parsed into a local, so a failed parse cannot disturb the caller's value.
    double v = 0;
    if (tok_parse_double(t.c_str(), &v) != 0) return 1;
    *result = v;
    return 0;
}

// ---- listings ---------------------------------------------------------------------

namespace {

// Pending results are shown as r(), the class they are to become.
char class_letter(int cls) { return cls == RES_CLASS_E ? 'e' : (cls == RES_CLASS_S ? 's' : 'r'); }

std::string shown_name(int cls, const char* name) {
    std::string s(1, class_letter(cls));
    s += '(';
    s += name;
    s += ')';
    return s;
}

// The displayed name and the blanks that fill the name to the field.
int print_name(int cls, const char* name) {
    out_text(shown_name(cls, name).c_str());
    // "mean" gets 5 blanks and a name of the full 8 characters gets 1, so the signs after the
    // names line up.
    return out_spaces(LIST_NAME_FIELD - static_cast<int>(std::strlen(name)));
}

int print_value(double v) {
    char* t = out_format_num("%18.0g", v);
    t = const_cast<char*>(tok_skip_blanks(t));
    tok_trim_blanks(t);
    // Copied so that the output calls do not depend on the formatter's buffer.
    std::string s(t);
    g_out.style = STYLE_RESULT;
    out_text(s.c_str());
    // The style is set back to plain text, not to what it was before, so callers are expected to
    // print in that style.
    g_out.style = STYLE_TEXT;
    return out_newline();
}

int print_quoted(const std::string& text) {
    g_out.style = STYLE_RESULT;
    out_char('"');
    out_text(text.c_str());
    out_char('"');
    g_out.style = STYLE_TEXT;
    return out_newline();
}

// A scalar line: lead ("scalar " or 7 blanks), name, blanks, "=  ", value.
int list_scalar(int cls, const char* lead, const char* name, double v) {
    out_text(lead);
    print_name(cls, name);
    out_text("=  ");
    return print_value(v);
}

int list_macro(int cls, const char* lead, const char* name, const std::string& text) {
    out_text(lead);
    print_name(cls, name);
    out_text(": ");
    return print_quoted(text);
}

// 0 means the class has no heap scalars, as for s(); list_all tests for it before searching.
int scalar_kind_of(int cls) {
    return cls == RES_CLASS_R ? RES_R_SCALAR : (cls == RES_CLASS_E ? RES_E_SCALAR : 0);
}
int macro_kind_of(int cls) {
    return cls == RES_CLASS_R ? RES_R_MACRO : (cls == RES_CLASS_E ? RES_E_MACRO : RES_S_MACRO);
}

// One named result of the listing with names.
int list_one(int cls, const char* name) {
    // The caller has already checked that the name exists, so whatever is neither scalar nor macro
    // is taken as a matrix.
    int r = res_lookup(cls, name);
    if (r == 15) return list_scalar(cls, "scalar ", name, res_fetch_double());
    if (r == 20000) return list_macro(cls, "local ", name, obj_string(g_res_found.obj));
    out_text("matrix ");
    out_text(shown_name(cls, name).c_str());
    return out_newline();
}

int list_names(int cls, const std::string& first) {
    std::vector<std::string> names;
    // The first loop checks every word before the second prints, so one unknown name gives an
    // error and no partial listing.
    for (std::string word = first; !word.empty(); word = tok_next(TOK_STD)) {
        if (!var_name_valid(word.c_str()) || !res_lookup(cls, word.c_str()))
            return err_not_found(shown_name(cls, word.c_str()).c_str());
        names.push_back(word);
    }
    for (const std::string& name : names)
        if (int b = list_one(cls, name.c_str())) return b;
    return 0;
}

int list_all(int cls, bool esample_var) {
    constexpr const char* LEAD = "       ";
    const FastScalar* fast = cls == RES_CLASS_R ? s_fast_r : s_fast_e;
    // For s() the pointer above refers to the e() table, but the count of 0 keeps it from being
    // read.
    int nfast = cls == RES_CLASS_R ? s_fast_r_n : (cls == RES_CLASS_E ? s_fast_e_n : 0);
    int skind = scalar_kind_of(cls);
    int mkind = macro_kind_of(cls);
    char name[NAME_BUF];

    // Looks ahead for a first object, so that the heading appears only when a scalar follows.
    bool any_scalar = nfast > 0 || (skind && mem_obj_next(nullptr, nullptr, skind, nullptr));
    if (any_scalar) {
        out_newline();
        out_text("scalars:\n");
        for (int i = 0; i < nfast; ++i)
            if (int b = list_scalar(cls, LEAD, fast[i].name, fast[i].value)) return b;
        for (HeapObject* o = skind ? mem_obj_next(nullptr, name, skind, nullptr) : nullptr; o;
             o = mem_obj_next(o, name, skind, nullptr))
            if (int b = list_scalar(cls, LEAD, name, obj_double(o))) return b;
    }
    if (mem_obj_next(nullptr, nullptr, mkind, nullptr)) {
        out_newline();
        out_text("macros:\n");
        for (HeapObject* o = mem_obj_next(nullptr, name, mkind, nullptr); o;
             o = mem_obj_next(o, name, mkind, nullptr)) {
            if (int b = list_macro(cls, LEAD, name, obj_string(o))) return b;
            // Polled on each macro; a nonzero answer stops the listing and is returned.
            if (int b = sys_poll_step()) return b;
        }
    }
    if (cls == RES_CLASS_R || cls == RES_CLASS_E)
        if (int b = res_list_matrices(cls == RES_CLASS_R ? RES_R_MATRIX : RES_E_MATRIX)) return b;
    // e(sample) is not a stored object, so it is listed from the estimation kind, and only when
    // the caller asks for it.
    if (cls == RES_CLASS_E && g_est_kind != 0 && esample_var) {
        out_newline();
        out_text("functions:\n");
        return out_text("       e(sample)\n");
    }
    return g_interp.break_flag;
}

// Rows and columns of a stored matrix: an int32 count, then int16 rows and
// int16 columns.
void matrix_dims(HeapObject* obj, int* rows, int* cols) {
    int16_t r = 0, c = 0;
    mem_obj_read(obj, 4, &r, sizeof r);
    mem_obj_read(obj, 6, &c, sizeof c);
    *rows = r;
    *cols = c;
}

int list_matrix_line(char letter, const char* name, int rows, int cols) {
    constexpr int FIELD = 12;
    // Room for the letter, two parentheses, 8 characters of name and the zero, 12 bytes in all.
    char shown[NAME_BUF + 4];
    std::snprintf(shown, sizeof shown, "%c(%s)", letter, name);
    g_out.style = STYLE_TEXT;
    out_text("       ");
    out_text(shown);
    // "e(b)" is 4 characters long and gets 8 blanks before the colon.
    out_spaces(FIELD - static_cast<int>(std::strlen(shown)));
    out_text(":");
    char dims[48];
    std::snprintf(dims, sizeof dims, " %d x %d\n", rows, cols);
    return out_styled(STYLE_RESULT, dims);
}

}  // namespace

int res_list_matrices(int values_kind) {
    const bool e = values_kind == RES_E_MATRIX;
    // The coefficients and their variance matrix are estimation objects, not e() matrices, so they
    // are looked up apart and listed first as e(b) and e(V).
    HeapObject* b = e ? mem_obj_find("_b", OBJ_EST) : nullptr;
    HeapObject* v = e ? mem_obj_find("VCE", OBJ_EST) : nullptr;
    // Returns before the heading when there is nothing to list.
    if (!b && !v && !mem_obj_next(nullptr, nullptr, values_kind, nullptr)) return 0;
    OutStyleGuard style(STYLE_TEXT);
    out_newline();
    out_text("matrices:\n");
    int rows = 0, cols = 0, brk = 0;
    if (b) {
        matrix_dims(b, &rows, &cols);
        // For multinomial results a stored 2 x 3 matrix is listed as 1 x 6.
        brk = g_est_kind == EST_KIND_MLOGIT ? list_matrix_line('e', "b", 1, rows * cols)
                                            : list_matrix_line('e', "b", rows, cols);
    }
    if (v && !brk) {
        matrix_dims(v, &rows, &cols);
        brk = list_matrix_line('e', "V", rows, cols);
    }
    char name[NAME_BUF];
    for (HeapObject* o = mem_obj_next(nullptr, name, values_kind, nullptr); o && !brk;
         o = mem_obj_next(o, name, values_kind, nullptr)) {
        matrix_dims(o, &rows, &cols);
        brk = list_matrix_line(e ? 'e' : 'r', name, rows, cols);
    }
    return brk;
}

// No words or _all alone list everything; _all followed by another word is a syntax error;
// otherwise each word is a name.
int res_list(int cls, bool esample_var) {
    OutStyleGuard style(STYLE_TEXT);
    // Kept as a string because later calls fetch further words while this one is still needed.
    std::string first = tok_next(TOK_STD);
    if (first.empty() || first == "_all")
        return first.empty() || tok_next(TOK_STD)[0] == '\0' ? list_all(cls, esample_var) : err_report(ERR_SYNTAX);
    return list_names(cls, first);
}

// Shows the flags and the table only; r() results in the heap do not appear.
int res_debug_dump() {
    out_printf("retval_flag = %d  local_retval_n = %d\n", s_r_flags, s_fast_r_n);
    for (int i = 0; i < s_fast_r_n; ++i) {
        out_printf("%d.  |%s| ", i, s_fast_r[i].name);
        out_text(out_format_num("%18.0g", s_fast_r[i].value));
        if (int b = out_newline()) return b;
    }
    return 0;
}
