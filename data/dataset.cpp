// Cell store: storage types, cells, records, moving variables and clearing the dataset.
#include "data/dataset.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/sort.h"
#include "data/var_index.h"
#include "engine/interp_state.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/settings.h"

Dataset g_ds;
DatWork g_dat_work;

// ---------------------------------------------------------------- types

int var_type_size(StorageType t) {
    switch (t) {
    case ST_BYTE: return 1;
    case ST_INT: return 2;
    case ST_LONG:
    case ST_FLOAT: return 4;
    case ST_DOUBLE: return 8;
    default: return var_type_is_string(t) ? var_type_str_len(t) : 0;
    }
}

bool var_type_is_integer(StorageType t) { return t == ST_BYTE || t == ST_INT || t == ST_LONG; }

void num_int_to_double(double* dest, int32_t n) { *dest = static_cast<double>(n); }

// ---------------------------------------------------------------- cells


int dat_write_num(unsigned char* p, StorageType t, double x) {
    switch (t) {
    case ST_DOUBLE: return dat_write_num_as<ST_DOUBLE>(p, x);
    case ST_FLOAT: return dat_write_num_as<ST_FLOAT>(p, x);
    case ST_LONG: return dat_write_num_as<ST_LONG>(p, x);
    case ST_INT: return dat_write_num_as<ST_INT>(p, x);
    case ST_BYTE: return dat_write_num_as<ST_BYTE>(p, x);
    default: return 0;
    }
}

int dat_put_num(int v, int i, double x) {
    StorageType t = g_ds.type[v - 1];
    if (var_type_is_string(t)) return 0;
    return dat_write_num(dat_cell_addr(v, i), t, x);
}

char* dat_get_str(int v, int i, char* buffer) {
    StorageType t = g_ds.type[v - 1];
    if (!var_type_is_string(t)) {
        buffer[0] = 0;
        return buffer;
    }
    const int n = var_type_str_len(t);
    std::memcpy(buffer, dat_cell_addr(v, i), static_cast<size_t>(n));
    buffer[n] = 0;
    return buffer;
}

int dat_put_str(int v, int i, const char* source) {
    StorageType t = g_ds.type[v - 1];
    if (!var_type_is_string(t)) return 0;
    const int n = var_type_str_len(t);
    unsigned char* p = dat_cell_addr(v, i);
    // Copy up to the text's end only: the bytes after the terminator have no
    // meaning, and a short source need not have n readable bytes.
    size_t len = strnlen(source, static_cast<size_t>(n));
    std::memcpy(p, source, len);
    if (len < static_cast<size_t>(n)) p[len] = 0;
    return n;
}

bool dat_str_equals(int v, int i, const char* text, size_t len) {
    StorageType t = g_ds.type[v - 1];
    if (!var_type_is_string(t)) return false;
    const size_t n = static_cast<size_t>(var_type_str_len(t));
    if (len > n) return false;
    // The cell's text ends at its first NUL or at its width.
    const unsigned char* p = dat_cell_addr(v, i);
    return std::memcmp(p, text, len) == 0 && (len == n || p[len] == 0);
}

int dat_read_record(void* dest, int i, int n) {
    std::memcpy(dest, mem_record(i - 1), static_cast<size_t>(n));
    return n;
}

int dat_write_record(const void* source, int i, int n) {
    std::memcpy(mem_record(i - 1), source, static_cast<size_t>(n));
    return n;
}

// ---------------------------------------------------------------- variable table storage

int var_used_width() {
    if (g_ds.nvar <= 0) return 0;
    return g_ds.offset[g_ds.nvar - 1] + var_type_size(g_ds.type[g_ds.nvar - 1]);
}

void var_table_alloc() { dat_sort_key_clear(); }

int dat_vars_distinct(int* vars, int n) {
    bool seen[MAX_VARS + 1] = {};
    int m = 0;
    for (int k = 0; k < n; ++k) {
        const int v = vars[k];
        const bool known = v >= 1 && v <= MAX_VARS;
        if (known && seen[v]) continue;
        if (known) seen[v] = true;
        vars[m++] = v;
    }
    return m;
}

void dat_sort_key_set(const int* vars, int n) {
    // A variable named again adds nothing to the order (sort x y x orders as
    // x y does): each is recorded once, at its first place.
    int key[SORT_KEY_SLOTS];
    if (n > MAX_VARS) n = MAX_VARS;
    std::copy(vars, vars + n, key);
    const int m = dat_vars_distinct(key, n);
    for (int k = 0; k < m; ++k) g_ds.sort_key[k] = static_cast<int16_t>(key[k]);
    g_ds.sort_key[m] = 0;
}

void dat_set_committed(int n) { g_committed_vars = n; }

void dat_set_nvar(int n) {
    if (n >= g_ds.nvar) return;
    var_index_truncating(n);
    g_ds.nvar = n < 0 ? 0 : n;
    // A key entry naming a dropped variable would later name a new one.
    for (int k = 0; g_ds.sort_key[k]; ++k) {
        if (g_ds.sort_key[k] > g_ds.nvar) {
            g_ds.sort_key[k] = 0;
            break;
        }
    }
}

// ---------------------------------------------------------------- moving variables

int dat_moved_number(int w, int a, int b) {
    if (w == a) return b;
    if (a < b && w > a && w <= b) return w - 1;
    if (a > b && w >= b && w < a) return w + 1;
    return w;
}

namespace {

// Makes sure the record after the last observation is free to use as
// scratch space; false when no room can be made.
bool scratch_record_ready() {
    if (g_ds.nobs < g_mem.capacity) return true;
    return mem_make_room_obs(1) == 0 && g_ds.nobs < g_mem.capacity;
}

}  // namespace

int dat_move_var(int a, int b) {
    if (a == b) return 0;
    if (!scratch_record_ready()) return 1;

    const int size_a = var_type_size(g_ds.type[a - 1]);
    const int lo = a < b ? a : b;
    const int hi = a < b ? b : a;
    const int start = g_ds.offset[lo - 1];
    const int span = var_span_size(lo, hi);
    const int off_a = g_ds.offset[a - 1];
    unsigned char* scratch = mem_record(g_ds.nobs);
    for (int i = 0; i < g_ds.nobs; ++i) {
        unsigned char* rec = mem_record(i);
        std::memcpy(scratch, rec + start, static_cast<size_t>(span));
        const int rel_a = off_a - start;
        if (a < b) {
            // a's bytes go to the end of the block; the others shift down.
            std::memcpy(rec + start, scratch + size_a, static_cast<size_t>(span - size_a));
            std::memcpy(rec + start + span - size_a, scratch + rel_a, static_cast<size_t>(size_a));
        } else {
            // a's bytes go to the start of the block; the others shift up.
            std::memcpy(rec + start, scratch + rel_a, static_cast<size_t>(size_a));
            std::memcpy(rec + start + size_a, scratch, static_cast<size_t>(span - size_a));
        }
    }
    g_dat_work.record_bytes += 2 * static_cast<uint64_t>(span) * static_cast<uint64_t>(g_ds.nobs);

    char name[VAR_NAME_SIZE], vlab[VAR_NAME_SIZE], fmt[VAR_FORMAT_SIZE];
    std::memcpy(name, g_ds.name[a - 1], sizeof name);
    std::memcpy(vlab, g_ds.vlabel[a - 1], sizeof vlab);
    std::memcpy(fmt, g_ds.format[a - 1], sizeof fmt);
    StorageType type = g_ds.type[a - 1];
    const int step = a < b ? 1 : -1;
    for (int w = a; w != b; w += step) {
        std::memcpy(g_ds.name[w - 1], g_ds.name[w + step - 1], VAR_NAME_SIZE);
        std::memcpy(g_ds.vlabel[w - 1], g_ds.vlabel[w + step - 1], VAR_NAME_SIZE);
        std::memcpy(g_ds.format[w - 1], g_ds.format[w + step - 1], VAR_FORMAT_SIZE);
        g_ds.type[w - 1] = g_ds.type[w + step - 1];
    }
    std::memcpy(g_ds.name[b - 1], name, sizeof name);
    std::memcpy(g_ds.vlabel[b - 1], vlab, sizeof vlab);
    std::memcpy(g_ds.format[b - 1], fmt, sizeof fmt);
    g_ds.type[b - 1] = type;
    var_recompute_offsets();
    var_index_moved(a, b);

    for (int k = 0; g_ds.sort_key[k]; ++k)
        g_ds.sort_key[k] = static_cast<int16_t>(dat_moved_number(g_ds.sort_key[k], a, b));
    return 0;
}

// ---------------------------------------------------------------- laying variables out anew

void dat_convert_cell(unsigned char* dst, StorageType dt, const unsigned char* src, StorageType st) {
    if (dt == st) {
        std::memcpy(dst, src, static_cast<size_t>(var_type_size(dt)));
        return;
    }
    const bool ds = var_type_is_string(dt), ss = var_type_is_string(st);
    if (ds) {
        const size_t width = static_cast<size_t>(var_type_str_len(dt));
        const size_t n = ss ? strnlen(reinterpret_cast<const char*>(src), std::min(width, static_cast<size_t>(var_type_str_len(st)))) : 0;
        std::memcpy(dst, src, n);
        std::memset(dst + n, 0, width - n);
    } else {
        dat_write_num(dst, dt, ss ? MISSING : dat_read_num(src, st));
    }
}

namespace {

// Bytes copied unchanged from the old record into the new one.
struct LayoutRun {
    int src;
    int dst;
    int size;
};
// A cell whose type changes, and the conversion for its two types.
struct LayoutCast;
using CastFn = void (*)(unsigned char* dst, const unsigned char* src, const LayoutCast& c);
struct LayoutCast {
    int src;
    int dst;
    StorageType from;
    StorageType to;
    CastFn fn;
};

void cast_any(unsigned char* dst, const unsigned char* src, const LayoutCast& c) {
    dat_convert_cell(dst, c.to, src, c.from);
}

template <StorageType From, StorageType To>
void cast_num(unsigned char* dst, const unsigned char* src, const LayoutCast&) {
    dat_write_num_as<To>(dst, dat_read_num(src, From));
}

template <StorageType From>
CastFn cast_from(StorageType to) {
    switch (to) {
    case ST_BYTE: return cast_num<From, ST_BYTE>;
    case ST_INT: return cast_num<From, ST_INT>;
    case ST_LONG: return cast_num<From, ST_LONG>;
    case ST_FLOAT: return cast_num<From, ST_FLOAT>;
    case ST_DOUBLE: return cast_num<From, ST_DOUBLE>;
    default: return cast_any;
    }
}

// The conversion of one cell, chosen once for the pass: numbers between
// numeric types inline, anything else through dat_convert_cell.
CastFn cast_for(StorageType from, StorageType to) {
    switch (from) {
    case ST_BYTE: return cast_from<ST_BYTE>(to);
    case ST_INT: return cast_from<ST_INT>(to);
    case ST_LONG: return cast_from<ST_LONG>(to);
    case ST_FLOAT: return cast_from<ST_FLOAT>(to);
    case ST_DOUBLE: return cast_from<ST_DOUBLE>(to);
    default: return cast_any;
    }
}

// Copies size bytes; the sizes of the numeric types as one move each.
inline void copy_cell(unsigned char* dst, const unsigned char* src, int size) {
    switch (size) {
    case 1: *dst = *src; break;
    case 2: std::memcpy(dst, src, 2); break;
    case 4: std::memcpy(dst, src, 4); break;
    case 8: std::memcpy(dst, src, 8); break;
    default: std::memcpy(dst, src, static_cast<size_t>(size)); break;
    }
}

// Makes the records at least used bytes wide, widening them as an added
// variable does when the layout grows past them; 0 or the data area's code.
int layout_width_ready(int used, int used_before) {
    if (used <= used_before || used < g_mem.width) return 0;
    if (int rc = mem_make_room_width(used - g_mem.width + 1)) return rc;
    return used < g_mem.width ? 0 : ERR_VAR_LIMIT;
}

}  // namespace

int dat_relayout(const VarPlace* places, int n, std::vector<int>* renumber) {
    const int nvar = g_ds.nvar;
    const int nobs = g_ds.nobs;
    std::vector<int> offset(static_cast<size_t>(n) + 1, 0);
    for (int k = 0; k < n; ++k) offset[static_cast<size_t>(k) + 1] = offset[static_cast<size_t>(k)] + var_type_size(places[k].type);
    const int used_old = var_used_width();
    const int used_new = offset[static_cast<size_t>(n)];
    if (int rc = layout_width_ready(used_new, used_old)) return rc;

    // The variables before the first that moves or changes type keep their
    // bytes where they are.
    int same = 0;
    while (same < n && same < nvar && places[same].from == same + 1 && places[same].type == g_ds.type[same]) ++same;
    const int start = same < nvar ? g_ds.offset[same] : used_old;
    std::vector<LayoutRun> runs;
    std::vector<LayoutCast> casts;
    for (int k = same; k < n; ++k) {
        const int v = places[k].from;
        const int src = g_ds.offset[v - 1] - start, dst = offset[static_cast<size_t>(k)];
        const StorageType from = g_ds.type[v - 1], to = places[k].type;
        if (from != to) {
            casts.push_back({src, dst, from, to, cast_for(from, to)});
        } else if (!runs.empty() && runs.back().src + runs.back().size == src &&
                   runs.back().dst + runs.back().size == dst) {
            runs.back().size += var_type_size(to);
        } else {
            runs.push_back({src, dst, var_type_size(to)});
        }
    }
    const int tail = used_old - start;
    if (nobs > 0 && (!runs.empty() || !casts.empty())) {
        if (g_ds.nobs >= g_mem.capacity) {
            if (int rc = mem_make_room_obs(1)) return rc;
            if (g_ds.nobs >= g_mem.capacity) return ERR_NO_ROOM_OBS;
        }
        // Making room for the scratch record may have narrowed the records.
        if (used_new > g_mem.width) return ERR_NO_ROOM_OBS;
        // The pass is not broken off: the data are laid out wholly anew.
        BreakHold hold;
        unsigned char* scratch = mem_record(nobs);
        for (int i = 0; i < nobs; ++i) {
            sys_poll_step();
            unsigned char* rec = mem_record(i);
            std::memcpy(scratch, rec + start, static_cast<size_t>(tail));
            for (const LayoutRun& r : runs) copy_cell(rec + r.dst, scratch + r.src, r.size);
            for (const LayoutCast& c : casts) c.fn(rec + c.dst, scratch + c.src, c);
        }
        g_dat_work.record_bytes += static_cast<uint64_t>(nobs) * static_cast<uint64_t>(tail + used_new - start);
    }

    // The table: each new variable takes its old one's descriptor.
    std::vector<int> moved(static_cast<size_t>(nvar) + 1, 0);
    for (int v = 1; v <= same; ++v) moved[static_cast<size_t>(v)] = v;
    struct Descriptor {
        char name[VAR_NAME_SIZE];
        char vlabel[VAR_NAME_SIZE];
        char format[VAR_FORMAT_SIZE];
        StorageType type;
    };
    std::vector<Descriptor> old(static_cast<size_t>(nvar > same ? nvar - same : 0));
    for (int v = same + 1; v <= nvar; ++v) {
        Descriptor& d = old[static_cast<size_t>(v - same - 1)];
        std::memcpy(d.name, g_ds.name[v - 1], VAR_NAME_SIZE);
        std::memcpy(d.vlabel, g_ds.vlabel[v - 1], VAR_NAME_SIZE);
        std::memcpy(d.format, g_ds.format[v - 1], VAR_FORMAT_SIZE);
        d.type = g_ds.type[v - 1];
    }
    for (int k = same; k < n; ++k) {
        const int v = places[k].from;
        const Descriptor& d = old[static_cast<size_t>(v - same - 1)];
        std::memcpy(g_ds.name[k], d.name, VAR_NAME_SIZE);
        std::memcpy(g_ds.vlabel[k], d.vlabel, VAR_NAME_SIZE);
        if (d.type == places[k].type) std::memcpy(g_ds.format[k], d.format, VAR_FORMAT_SIZE);
        else var_recast_format(g_ds.format[k], d.format, d.type, places[k].type);
        g_ds.type[k] = places[k].type;
        g_ds.offset[k] = offset[static_cast<size_t>(k)];
        moved[static_cast<size_t>(v)] = k + 1;
    }
    const bool cut_only = same == n;
    if (cut_only) var_index_truncating(n);
    g_ds.nvar = n;
    if (!cut_only) var_index_relaid(moved, nvar);

    for (int k = 0; k < SORT_KEY_SLOTS && g_ds.sort_key[k]; ++k) {
        const int v = g_ds.sort_key[k];
        const int to = v >= 1 && v <= nvar ? moved[static_cast<size_t>(v)] : 0;
        g_ds.sort_key[k] = static_cast<int16_t>(to);
        if (to == 0) break;
    }
    if (renumber) *renumber = std::move(moved);
    return 0;
}

int dat_order_vars(const int* vars, int n, std::vector<int>* renumber) {
    const int nvar = g_ds.nvar;
    std::vector<unsigned char> listed(static_cast<size_t>(nvar) + 1, 0);
    std::vector<VarPlace> places;
    places.reserve(static_cast<size_t>(nvar));
    for (int k = 0; k < n; ++k) {
        const int v = vars[k];
        if (v < 1 || v > nvar || listed[static_cast<size_t>(v)]) continue;
        listed[static_cast<size_t>(v)] = 1;
        places.push_back({v, g_ds.type[v - 1]});
    }
    for (int v = 1; v <= nvar; ++v)
        if (!listed[static_cast<size_t>(v)]) places.push_back({v, g_ds.type[v - 1]});
    return dat_relayout(places.data(), nvar, renumber);
}

// ---------------------------------------------------------------- clearing

namespace {

// The dataset's own objects: variable labels, characteristics, the value
// labels when k is set, and the file name globals.
void own_objects(int k, std::vector<HeapObject*>* out) {
    mem_obj_list_kind(OBJ_VAR_LABEL, out);
    mem_obj_list_kind(OBJ_CHAR, out);
    if (k) mem_obj_list_kind(OBJ_VALUE_LABEL, out);
    for (const char* global : {"S_FN", "S_FNDATE"})
        for (HeapObject* o = mem_obj_find(global, OBJ_GLOBAL_MACRO); o;
             o = mem_obj_find_next(o, global, OBJ_GLOBAL_MACRO))
            out->push_back(o);
}

}  // namespace

int64_t dat_clear_heap_bytes(int k) {
    std::vector<HeapObject*> own;
    own_objects(k, &own);
    int64_t bytes = 0;
    for (const HeapObject* o : own) bytes += mem_obj_size(o);
    return bytes;
}

void dat_clear(int k) {
    std::vector<HeapObject*> drop;
    own_objects(k, &drop);
    mem_obj_free_list(&drop);
    // Records in memory order again, so that the next data are read in it.
    if (g_ds.nobs > 0) mem_slots_in_order();
    var_index_truncating(0);
    g_ds.nvar = 0;
    g_ds.nobs = 0;
    dat_set_committed(0);
    g_ds.changed = 0;
    g_ds.label[0] = 0;
    dat_sort_key_clear();
}

// ---------------------------------------------------------------- adding observations

int ObsBeingRead::begin() {
    if (g_ds.nobs >= g_mem.capacity)
        if (int rc = mem_make_room_obs(1)) return rc;
    index_ = ++g_ds.nobs;
    open_ = true;
    return 0;
}

void ObsBeingRead::finish(bool kept) {
    if (!kept) g_ds.nobs = index_ - 1;
    open_ = false;
}

int dat_set_obs(int n) {
    const int old = g_ds.nobs;
    if (n <= old) return 0;
    if (n >= g_mem.capacity) {
        int rc = mem_make_room_obs(n - g_mem.capacity + 1);
        if (rc) return err_report(rc);
    }
    const int marker = var_find_exact("(e)");
    for (int v = 1; v <= g_ds.nvar; ++v) {
        const StorageType t = g_ds.type[v - 1];
        const int off = g_ds.offset[v - 1];
        unsigned char cell[8];
        int size = var_type_size(t);
        if (v == marker) {
            cell[0] = 0;
        } else if (var_type_is_string(t)) {
            cell[0] = 0;
            size = 1;
        } else {
            dat_write_num(cell, t, MISSING);
        }
        for (int i = old; i < n; ++i) std::memcpy(mem_record(i) + off, cell, static_cast<size_t>(size));
    }
    g_ds.nobs = n;
    // The new rows hold missing numbers, which sort last, and empty strings,
    // which sort first: the key stays only as far as they keep it.
    dat_sort_key_recheck(old + 1, n);
    return 0;
}
