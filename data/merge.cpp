// merge and append: the observations of a .dta file joined to the data in memory.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "data/characteristics.h"
#include "data/dataset.h"
#include "data/dta.h"
#include "data/dta_decode.h"
#include "data/sort.h"
#include "data/generate.h"
#include "data/variables.h"
#include "engine/file_layer.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"

namespace {

// Key variables of one merge.
constexpr int MERGE_MAX_KEYS = 10;
// The widest using record: one byte less than the widest observation
// record, which must also hold what the master has.
constexpr int MERGE_MAX_WIDTH = 8191;
// A file of this many variables or more leaves no room for the master's.
constexpr int MERGE_MAX_FILE_VARS = 2047;
// Using records are read in blocks of whole records of about this size.
constexpr int MERGE_BLOCK = 1 << 16;
// From this version on, a master variable too narrow for the using values
// is widened; before it the values are stored in the master's type.
constexpr int VERSION_WIDEN = 500;

// The codes of the _merge variable.
enum : unsigned char {
    CODE_NONE = 0,      // not yet walked past
    CODE_MASTER = 1,    // from the master only
    CODE_USING = 2,     // from the using file only
    CODE_MATCH = 3,     // from both (under update: nothing filled, nothing differs)
    CODE_FILLED = 4,    // update filled a missing master value
    CODE_DIFFERS = 5    // update met a master value that differs from the using one
};

// A field of the using record and the master variable that receives it.
struct FieldMap {
    int src;             // offset in the using record
    StorageType utype;
    int dst;             // offset in the observation record
    StorageType mtype;
    int target;          // the master variable
};

// Bytes copied unchanged from the using record into an observation.
struct CopyRun {
    int src;
    int dst;
    int size;
};

// The state of one using file while merge or append reads it.
struct MergeUsing {
    int master_nvar = 0;     // variables numbered above it came from the file
    int master_nobs = 0;
    unsigned char master_changed = 0;
    int fd = -1;
    char name[PATH_BUF] = {};
    DtaDecoder dec;
    std::vector<DtaChar> chars;
    std::vector<DtaLabelTable> labels;
    bool update = false, replace = false, keep = true, label = true;
    std::vector<int> keys;           // master variables
    bool with_code = false;          // merge records the origin; append does not
    char merge_name[33] = {};        // the name of that variable as given
    int merge_var = 0;               // its number once added
    int merge_off = 0;               // and its offset in the record
    // Under update an existing master variable takes the file's value-label
    // name and variable label where its own are empty: its number and the
    // using file's variable.
    std::vector<std::pair<int, int>> take_labels;

    // A master variable whose type does not hold the using type's values:
    // the using variable, the master's type, the using type and the type
    // the master variable takes (its own when it is not widened).
    struct Narrow {
        int u;
        StorageType master, using_type, now;
    };
    std::vector<Narrow> narrow;
    // The master's variables with the types they had, and the formats of
    // those widened, to lay the master out as it was if the command fails.
    std::vector<VarPlace> master_layout;
    std::vector<std::pair<int, std::array<char, VAR_FORMAT_SIZE>>> master_formats;
    bool widened = false;

    // The walk's plans, made once every variable stands.
    std::vector<CopyRun> added_runs;       // into variables added from the file
    std::vector<CopyRun> same_runs;        // every field of the same type as its target
    std::vector<FieldMap> converted;       // every field of another type than its target
    std::vector<FieldMap> existing;        // fields whose target was in the master
    std::vector<FieldMap> key_fields;
    std::vector<unsigned char> missing_record;
    int record_width = 0;                  // bytes of an observation the variables use

    // Using records read and not yet walked.
    std::vector<unsigned char> block;
    int per_block = 0, in_block = 0, next_in_block = 0;

    // Master cells that update replaced, to be put back if the merge fails:
    // observation, offset, size, and the old bytes in undo_bytes.
    std::vector<int> undo_at;
    std::vector<unsigned char> undo_bytes;

    ~MergeUsing() {
        if (fd >= 0) file_close(fd);
    }
};

// ---------------------------------------------------------------- types

// Whether a master variable of type m holds every value of the using type u.
bool type_holds(StorageType m, StorageType u) {
    const bool ms = var_type_is_string(m), us = var_type_is_string(u);
    if (ms != us) return false;
    if (ms) return var_type_str_len(m) >= var_type_str_len(u);
    if (m == u || m == ST_DOUBLE) return true;
    if ((m == ST_FLOAT || m == ST_LONG) && (u == ST_INT || u == ST_BYTE)) return true;
    return m == ST_INT && u == ST_BYTE;
}

// The type a master variable of type m takes to hold the using type u.
StorageType type_widened(StorageType m, StorageType u) {
    if (var_type_is_string(m)) return u;
    if (m == ST_FLOAT || m == ST_LONG) return ST_DOUBLE;
    return u;
}

// A string field as a bounded C string: its length up to the first NUL.
size_t field_len(const unsigned char* p, StorageType t) {
    return strnlen(reinterpret_cast<const char*>(p), static_cast<size_t>(var_type_str_len(t)));
}

// Compares two string fields byte-wise: negative, 0 or positive.
int compare_text(const unsigned char* a, StorageType ta, const unsigned char* b, StorageType tb) {
    const size_t la = field_len(a, ta), lb = field_len(b, tb);
    const int c = std::memcmp(a, b, std::min(la, lb));
    if (c) return c;
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

// ---------------------------------------------------------------- using records

// The next using record, or null at the end of the file and on failure (*rc
// then holds the code: the file message is printed, 1 on Break).
const unsigned char* next_record(MergeUsing* mu, int* rc) {
    if (mu->next_in_block == mu->in_block) {
        if (mu->dec.records_left == 0) return nullptr;
        int got = 0;
        if (int r = dta_decode_records(&mu->dec, mu->block.data(), mu->per_block, &got); r || got == 0) {
            *rc = file_error(r ? r : 610, mu->name);
            return nullptr;
        }
        mu->in_block = got;
        mu->next_in_block = 0;
        if (sys_poll_step()) {
            *rc = 1;
            return nullptr;
        }
    }
    return mu->block.data() + static_cast<size_t>(mu->next_in_block++) * mu->dec.desc.width;
}

// ---------------------------------------------------------------- opening

void print_error(const std::string& text) { out_styled(STYLE_ERROR, text.c_str()); }

// The using file's number of the variable of that name, 0 when none.
int using_var(const DtaDescriptors& d, int n, const char* name) {
    for (int v = 1; v <= n; ++v)
        if (std::strcmp(d.name_of(v), name) == 0) return v;
    return 0;
}

// Checks the keys against the using file: each a variable of the file,
// in the file's sort list at its own place, and of the master's kind.
int check_keys(const MergeUsing* mu) {
    const DtaDescriptors& d = mu->dec.desc;
    const int n = mu->dec.header.nvar;
    for (size_t k = 0; k < mu->keys.size(); ++k) {
        const int key = mu->keys[k];
        const char* name = g_ds.name[key - 1];
        const int u = using_var(d, n, name);
        if (!u) {
            print_error(std::string(name) + " not found in using data\n");
            return 111;
        }
        if (k >= d.sort_key.size() || d.sort_key[k] != u) {
            print_error("using data ");
            return err_report(ERR_NOT_SORTED);
        }
        const StorageType ut = d.type[static_cast<size_t>(u - 1)];
        if (var_type_is_string(ut) != var_type_is_string(g_ds.type[key - 1])) {
            print_error(std::string(name) + " is " + var_type_name(ut) + " in using data\n");
            return 106;
        }
    }
    return 0;
}

// Opens the file and reads everything before the observations: header,
// descriptors and characteristics (kept to be set once the merge is done).
// Nothing in memory changes. 0 or a return code after its message.
int open_using(MergeUsing* mu, const char* filename) {
    if (int rc = dta_file_name(filename, mu->name)) return rc;
    const int fd = file_open(mu->name, 0);
    if (fd < 0) return -fd;
    if (int rc = dta_decode_file_header(fd, mu->name, &mu->dec)) return rc;
    mu->fd = fd;
    if (mu->dec.header.nvar >= MERGE_MAX_FILE_VARS) return err_report(ERR_LIMIT);
    if (int rc = dta_decode_descriptors(&mu->dec)) return file_error(rc, mu->name);
    if (int rc = check_keys(mu)) return rc;
    if (mu->dec.desc.width > MERGE_MAX_WIDTH) return err_report(ERR_VAR_LIMIT);
    if (int rc = dta_decode_chars(&mu->dec, &mu->chars)) return file_error(rc, mu->name);
    return 0;
}

// A variable of the using file that the master lacks joins it with the
// file's type, format, value-label name and label; its number, or 0 after
// the failure's message.
int add_using_var(const DtaDescriptors& d, int u) {
    const char* name = d.name_of(u);
    const StorageType t = d.type[static_cast<size_t>(u - 1)];
    // The estimation-sample marker keeps its reserved name.
    const int saved = g_var_internal_add;
    if (t == ST_BYTE && std::strcmp(name, DTA_ESAMPLE_NAME) == 0) g_var_internal_add = 1;
    const int rc = var_add(name, t);
    g_var_internal_add = saved;
    if (rc) return 0;
    const int v = g_ds.nvar;
    char fmt[VAR_FORMAT_SIZE];
    tok_copy_bounded(fmt, d.format_of(u), VAR_FORMAT_SIZE);
    dta_fix_format(fmt, t);
    var_set_format(v, fmt);
    var_set_value_label(v, d.vlabel_of(u));
    if (var_label_set(v, d.label_of(u))) return 0;
    return v;
}

// Makes the data area hold records wider than used bytes, and more than
// need of them (each observation the walk can add, and the scratch record
// after them), moving records but changing no value. The records are
// widened first, then the observations take what is left; when the two do
// not fit together that way, the narrowest records that hold used bytes
// are tried. 0, or the code of the room that could not be made, reported,
// with the data as they were: 900 when the records cannot be made wide
// enough even for the observations in memory (the widest record included:
// the variables the using file brings cannot be added), else 901.
int make_room(int used, long long need) {
    if (used >= MEM_MAX_WIDTH) return err_report(ERR_NO_ROOM_VARS);
    if (need >= INT32_MAX) return err_report(ERR_NO_ROOM_OBS);
    const auto ready = [&] { return used < g_mem.width && need < g_mem.capacity; };
    if (ready()) return 0;
    if (used >= g_mem.width) mem_make_room_width(used - g_mem.width + 2);
    if (need >= g_mem.capacity) mem_make_room_obs(static_cast<int>(need - g_mem.capacity + 1));
    if (ready()) return 0;
    const int narrowest = (used + 2) & ~1;
    MemLayout layout;
    const bool laid = !mem_layout_for_width(narrowest, &layout);
    if (laid && layout.capacity > need && narrowest != g_mem.width &&
        mem_repartition(narrowest - g_mem.width, 0) == 0 && ready())
        return 0;
    return err_report(laid && layout.capacity > g_ds.nobs ? ERR_NO_ROOM_OBS : ERR_NO_ROOM_VARS);
}

// Matches each using variable to a master variable (target, 0 where the
// master has none) and notes the master variables too narrow for the using
// values with the type each takes; the new types of the master's variables
// go into layout. Changes nothing. The bytes the record grows by.
int plan_using_vars(MergeUsing* mu, std::vector<int>* target, std::vector<VarPlace>* layout) {
    const DtaDescriptors& d = mu->dec.desc;
    const int n = mu->dec.header.nvar;
    target->assign(static_cast<size_t>(n), 0);
    layout->resize(static_cast<size_t>(g_ds.nvar));
    for (int v = 1; v <= g_ds.nvar; ++v) (*layout)[static_cast<size_t>(v - 1)] = {v, g_ds.type[v - 1]};
    int more = 0;
    for (int u = 1; u <= n; ++u) {
        const StorageType ut = d.type[static_cast<size_t>(u - 1)];
        const int t = var_find_exact(d.name_of(u));
        if (t == 0) {
            more += var_type_size(ut);
            continue;
        }
        (*target)[static_cast<size_t>(u - 1)] = t;
        if (mu->update) mu->take_labels.emplace_back(t, u);
        StorageType& mt = (*layout)[static_cast<size_t>(t - 1)].type;
        if (type_holds(mt, ut)) continue;
        const bool same_kind = var_type_is_string(mt) == var_type_is_string(ut);
        const StorageType now = same_kind && g_set.version >= VERSION_WIDEN ? type_widened(mt, ut) : mt;
        mu->narrow.push_back({u, mt, ut, now});
        more += var_type_size(now) - var_type_size(mt);
        mt = now;
    }
    return more;
}

// Lays the master out with its widened types (one pass over its records),
// keeping what the roll-back needs to lay it out as it was. 0 or a return
// code after its message, with nothing changed.
int widen_master(MergeUsing* mu, const std::vector<VarPlace>& layout) {
    const auto widens = [](const MergeUsing::Narrow& w) { return w.now != w.master; };
    if (std::none_of(mu->narrow.begin(), mu->narrow.end(), widens)) return 0;
    mu->master_layout.resize(static_cast<size_t>(g_ds.nvar));
    for (int v = 1; v <= g_ds.nvar; ++v) {
        mu->master_layout[static_cast<size_t>(v - 1)] = {v, g_ds.type[v - 1]};
        if (layout[static_cast<size_t>(v - 1)].type == g_ds.type[v - 1]) continue;
        std::array<char, VAR_FORMAT_SIZE> format;
        std::memcpy(format.data(), g_ds.format[v - 1], VAR_FORMAT_SIZE);
        mu->master_formats.emplace_back(v, format);
    }
    if (int rc = dat_relayout(layout.data(), g_ds.nvar)) return err_report(rc);
    mu->widened = true;
    return 0;
}

// The notes of the master variables widened and of those left narrow, in
// the file's order: printed once the command keeps its result, as a
// command that fails leaves every type as it was.
void print_type_notes(const MergeUsing* mu) {
    const DtaDescriptors& d = mu->dec.desc;
    for (const MergeUsing::Narrow& w : mu->narrow) {
        const char* name = d.name_of(w.u);
        if (w.now != w.master) {
            out_type_change_note(name, w.master, w.now);
            continue;
        }
        const std::string was = var_type_name(w.using_type);
        const std::string now = var_type_name(w.master);
        out_styled(STYLE_INPUT,
                   ("(Note: " + std::string(name) + " is " + was + " in using data but will be " + now + " now)\n").c_str());
    }
}

// Adds the using variables that the master lacks, completing target.
// 0, or 900 after the failure's message.
int add_using_vars(const MergeUsing* mu, std::vector<int>* target) {
    const DtaDescriptors& d = mu->dec.desc;
    for (int u = 1; u <= mu->dec.header.nvar; ++u) {
        if ((*target)[static_cast<size_t>(u - 1)]) continue;
        const int t = add_using_var(d, u);
        if (t == 0) return ERR_NO_ROOM_VARS;
        (*target)[static_cast<size_t>(u - 1)] = t;
    }
    return 0;
}

// Adds a run to a list, joining it to the last one when both are adjacent.
void add_run(std::vector<CopyRun>* runs, int src, int dst, int size) {
    if (!runs->empty()) {
        CopyRun& last = runs->back();
        if (last.src + last.size == src && last.dst + last.size == dst) {
            last.size += size;
            return;
        }
    }
    runs->push_back({src, dst, size});
}

// The plans of the walk, once every variable stands with its final offset.
void plan_walk(MergeUsing* mu, const std::vector<int>& target) {
    const DtaDescriptors& d = mu->dec.desc;
    for (size_t k = 0; k < target.size(); ++k) {
        const int t = target[k];
        const FieldMap f{d.offset[k], d.type[k], g_ds.offset[t - 1], g_ds.type[t - 1], t};
        const int size = var_type_size(f.utype);
        if (f.utype == f.mtype) add_run(&mu->same_runs, f.src, f.dst, size);
        else mu->converted.push_back(f);
        if (t > mu->master_nvar) add_run(&mu->added_runs, f.src, f.dst, size);
        else mu->existing.push_back(f);
    }
    for (int key : mu->keys)
        for (const FieldMap& f : mu->existing)
            if (f.target == key) mu->key_fields.push_back(f);
    // An observation from the using file alone starts as missing values
    // everywhere, with the estimation-sample marker at 0.
    mu->record_width = var_used_width();
    if (mu->merge_var) mu->merge_off = g_ds.offset[mu->merge_var - 1];
    mu->missing_record.assign(static_cast<size_t>(mu->record_width), 0);
    const int e = var_find_exact(DTA_ESAMPLE_NAME);
    for (int v = 1; v <= g_ds.nvar; ++v)
        if (v != e && !var_type_is_string(g_ds.type[v - 1]))
            dat_write_num(mu->missing_record.data() + g_ds.offset[v - 1], g_ds.type[v - 1], MISSING);
}

// ---------------------------------------------------------------- the walk

unsigned char* obs_record(int i) { return mem_record(i - 1); }

// Compares a using record with master observation m by the keys (or, with
// none, by the record's number u): 1 when the master comes first, 0 for a
// match, -1 when the using record comes first.
int compare(const MergeUsing* mu, const unsigned char* rec, int u, int m) {
    if (m < 1 || m > mu->master_nobs) return 1;
    if (mu->keys.empty()) return u == m ? 0 : (u < m ? -1 : 1);
    const unsigned char* base = obs_record(m);
    for (const FieldMap& f : mu->key_fields) {
        const unsigned char* a = base + f.dst;
        const unsigned char* b = rec + f.src;
        if (var_type_is_string(f.mtype)) {
            const int c = compare_text(a, f.mtype, b, f.utype);
            if (c) return c < 0 ? 1 : -1;
        } else {
            const double x = dat_read_num(a, f.mtype), y = dat_read_num(b, f.utype);
            if (x < y) return 1;
            if (x > y) return -1;
        }
    }
    return 0;
}

// The update code of one existing master value against the using value.
int update_code(const FieldMap& f, const unsigned char* cell, const unsigned char* u) {
    const bool ms = var_type_is_string(f.mtype);
    if (ms != var_type_is_string(f.utype)) return CODE_MATCH;
    if (ms) {
        if (field_len(u, f.utype) == 0 || compare_text(cell, f.mtype, u, f.utype) == 0) return CODE_MATCH;
        return field_len(cell, f.mtype) == 0 ? CODE_FILLED : CODE_DIFFERS;
    }
    const double x = dat_read_num(cell, f.mtype), y = dat_read_num(u, f.utype);
    if (y >= MISSING || x == y) return CODE_MATCH;
    return x >= MISSING ? CODE_FILLED : CODE_DIFFERS;
}

// Keeps the old bytes of a master cell that update is about to replace.
void remember(MergeUsing* mu, int i, const FieldMap& f, const unsigned char* cell) {
    const int size = var_type_size(f.mtype);
    mu->undo_at.push_back(i);
    mu->undo_at.push_back(f.dst);
    mu->undo_at.push_back(size);
    mu->undo_bytes.insert(mu->undo_bytes.end(), cell, cell + size);
}

void set_code(const MergeUsing* mu, int i, unsigned char code) {
    if (mu->merge_var) obs_record(i)[mu->merge_off] = code;
}

// Updates observation i from a using record and sets its code.
void update_obs(MergeUsing* mu, int i, const unsigned char* rec) {
    unsigned char* base = obs_record(i);
    for (const CopyRun& r : mu->added_runs) std::memcpy(base + r.dst, rec + r.src, static_cast<size_t>(r.size));
    int code = CODE_MATCH;
    if (mu->update) {
        for (const FieldMap& f : mu->existing) {
            unsigned char* cell = base + f.dst;
            const unsigned char* u = rec + f.src;
            const int c = update_code(f, cell, u);
            if (c == CODE_FILLED || (c == CODE_DIFFERS && mu->replace)) {
                if (i <= mu->master_nobs) remember(mu, i, f, cell);
                dat_convert_cell(cell, f.mtype, u, f.utype);
            }
            code = std::max(code, c);
        }
    }
    set_code(mu, i, static_cast<unsigned char>(code));
}

// Appends an observation from the using record alone.
void add_using_only(MergeUsing* mu, const unsigned char* rec) {
    unsigned char* base = mem_record(g_ds.nobs);
    std::memcpy(base, mu->missing_record.data(), static_cast<size_t>(mu->record_width));
    for (const CopyRun& r : mu->same_runs) std::memcpy(base + r.dst, rec + r.src, static_cast<size_t>(r.size));
    for (const FieldMap& f : mu->converted) dat_convert_cell(base + f.dst, f.mtype, rec + f.src, f.utype);
    ++g_ds.nobs;
    set_code(mu, g_ds.nobs, CODE_USING);
}

// Appends an observation for a using record that comes after master
// observation j: a copy of j updated from the record when their keys are
// equal (a repeated using key), else one from the using record alone (with
// keep) or none.
void add_after(MergeUsing* mu, const unsigned char* rec, int u, int j) {
    if (compare(mu, rec, u, j) == 0) {
        std::memcpy(mem_record(g_ds.nobs), obs_record(j), static_cast<size_t>(mu->record_width));
        ++g_ds.nobs;
        update_obs(mu, g_ds.nobs, rec);
    } else if (mu->keep) {
        add_using_only(mu, rec);
    }
}

// Walks the using records against the sorted master observations. 0 or
// the reader's code.
int walk_keys(MergeUsing* mu) {
    // The comparison of the current record with observation m, carried
    // over when it is already known.
    constexpr int UNKNOWN = 2;
    const int last = mu->master_nobs;
    const int width = mu->dec.desc.width;
    std::vector<unsigned char> kept(static_cast<size_t>(width) + 1);
    int rc = 0;
    const unsigned char* rec = next_record(mu, &rc);
    int m = 1;
    int c = UNKNOWN;
    while (rec) {
        if (m > last) {
            add_after(mu, rec, 0, last);
            rec = next_record(mu, &rc);
            c = UNKNOWN;
            continue;
        }
        if (c == UNKNOWN) c = compare(mu, rec, 0, m);
        if (c > 0) {
            if (obs_record(m)[mu->merge_off] == CODE_NONE) set_code(mu, m, CODE_MASTER);
            ++m;
            c = UNKNOWN;
        } else if (c == 0) {
            update_obs(mu, m, rec);
            std::memcpy(kept.data(), rec, static_cast<size_t>(width));
            ++m;
            rec = next_record(mu, &rc);
            c = rec ? compare(mu, rec, 0, m) : UNKNOWN;
            if (c == 0) continue;
            // Several master observations share the key of one record.
            while (m <= last && compare(mu, kept.data(), 0, m) == 0) {
                update_obs(mu, m++, kept.data());
                c = UNKNOWN;
            }
        } else {
            add_after(mu, rec, 0, m - 1);
            rec = next_record(mu, &rc);
            c = UNKNOWN;
        }
    }
    return rc;
}

// Pairs using record u with master observation u; records past the master
// become observations of their own (with keep).
int walk_in_order(MergeUsing* mu) {
    int rc = 0;
    int u = 0;
    while (const unsigned char* rec = next_record(mu, &rc)) {
        ++u;
        if (u <= mu->master_nobs) update_obs(mu, u, rec);
        else if (mu->keep) add_using_only(mu, rec);
    }
    return rc;
}

// append: every using record becomes an observation of its own.
int walk_append(MergeUsing* mu) {
    int rc = 0;
    while (const unsigned char* rec = next_record(mu, &rc)) add_using_only(mu, rec);
    return rc;
}

// ---------------------------------------------------------------- finishing

// Puts the master back as it was before the command: replaced values,
// observations, variables, the types and formats of the variables widened
// and the changed flag. The sort key names only master variables, which
// keep their order, so it stands as it was.
void roll_back(MergeUsing* mu) {
    size_t at = mu->undo_bytes.size();
    for (size_t k = mu->undo_at.size(); k >= 3; k -= 3) {
        const int size = mu->undo_at[k - 1];
        at -= static_cast<size_t>(size);
        std::memcpy(obs_record(mu->undo_at[k - 3]) + mu->undo_at[k - 2], mu->undo_bytes.data() + at,
                    static_cast<size_t>(size));
    }
    g_ds.nobs = mu->master_nobs;
    for (int v = g_ds.nvar; v > mu->master_nvar; --v) var_drop_attributes(g_ds.name[v - 1]);
    dat_set_nvar(mu->master_nvar);
    if (mu->widened) {
        // Every master value came from the narrower type, so it goes back
        // unchanged; the records only narrow, which needs no room but the
        // scratch record the widening had.
        if (dat_relayout(mu->master_layout.data(), mu->master_nvar) == 0)
            for (const auto& [v, format] : mu->master_formats)
                std::memcpy(g_ds.format[v - 1], format.data(), VAR_FORMAT_SIZE);
        mu->widened = false;
    }
    dat_set_committed(std::min(g_committed_vars, mu->master_nvar));
    g_ds.changed = mu->master_changed;
}

// The estimation-sample marker is 0 in the observations the command added,
// and everywhere when it came from the using file.
void clear_esample(const MergeUsing* mu) {
    const int e = var_find_exact(DTA_ESAMPLE_NAME);
    if (!e) return;
    const int from = e > mu->master_nvar ? 1 : mu->master_nobs + 1;
    for (int i = from; i <= g_ds.nobs; ++i) dat_set_byte(e, i, 0);
}

// What merge and append keep only once every record has been read and the
// characteristics are set: nothing here fails (a value label that cannot be
// made is reported and passed over).
void commit(MergeUsing* mu) {
    const DtaDescriptors& d = mu->dec.desc;
    print_type_notes(mu);
    if (mu->merge_var)
        for (int i = 1; i <= mu->master_nobs; ++i)
            if (obs_record(i)[mu->merge_off] == CODE_NONE) set_code(mu, i, CODE_MASTER);
    clear_esample(mu);
    for (const auto& [t, u] : mu->take_labels) {
        if (!g_ds.vlabel[t - 1][0]) var_set_value_label(t, d.vlabel_of(u));
        char label[DTA_VARLABEL_SIZE + 1];
        if (!var_label_get_bounded(t, label, sizeof label)[0]) var_label_set(t, d.label_of(u));
    }
    dat_set_committed(g_ds.nvar);
    g_ds.changed = 1;
    // The master observations keep their values unless update replaced
    // some; the observations added follow them.
    dat_sort_key_recheck(mu->update ? 1 : mu->master_nobs + 1, g_ds.nobs);
    if (mu->label) dta_define_value_labels(&mu->dec, &mu->labels, 0, mu->name);
}

// Makes room for the variables and every observation the walk can add,
// widens the narrow master variables, adds the using file's other
// variables and _merge (set to 0). 0 or a return code after its message;
// what a failure leaves is put back by roll_back.
int prepare(MergeUsing* mu) {
    std::vector<int> target;
    std::vector<VarPlace> layout;
    const int more = plan_using_vars(mu, &target, &layout);
    // Each using record adds at most one observation; one more record is
    // kept free for the flag observation that dropping variables needs.
    const long long need = static_cast<long long>(mu->master_nobs) + mu->dec.header.nobs + 1;
    // The room comes first, so that a master too large for it is refused
    // before any of its records changes.
    if (int rc = make_room(var_used_width() + more + (mu->with_code ? 1 : 0), need)) return rc;
    if (int rc = widen_master(mu, layout)) return rc;
    if (int rc = add_using_vars(mu, &target)) return rc;
    if (mu->with_code) {
        if (var_add(mu->merge_name, ST_BYTE)) return ERR_NO_ROOM_VARS;
        mu->merge_var = g_ds.nvar;
    }
    // The labels of the variables added live in the heap, which may have
    // taken records from the observations.
    if (int rc = make_room(var_used_width(), need)) return rc;
    const int width = mu->dec.desc.width;
    mu->per_block = width > 0 ? std::max(1, MERGE_BLOCK / width) : MERGE_BLOCK;
    mu->block.assign(static_cast<size_t>(std::max(1, mu->per_block * width)), 0);
    plan_walk(mu, target);
    // The variables from the file (and _merge) follow the master's in the
    // record: in the master observations they start as missing values
    // (empty texts), and _merge as not yet walked past.
    if (g_ds.nvar > mu->master_nvar) {
        const int from = g_ds.offset[mu->master_nvar];
        const size_t size = static_cast<size_t>(mu->record_width - from);
        if (mu->merge_var) mu->missing_record[static_cast<size_t>(mu->merge_off)] = CODE_NONE;
        for (int i = 1; i <= mu->master_nobs; ++i)
            std::memcpy(obs_record(i) + from, mu->missing_record.data() + from, size);
    }
    return 0;
}

// Everything after the parse: open, place the variables, walk, read the
// value labels, and keep the result or put the master back as it was.
int run(MergeUsing* mu, const char* filename) {
    mu->master_nvar = g_ds.nvar;
    mu->master_nobs = g_ds.nobs;
    mu->master_changed = g_ds.changed;
    if (int rc = open_using(mu, filename)) return rc;
    int rc = prepare(mu);
    if (rc == 0) rc = !mu->with_code ? walk_append(mu) : mu->keys.empty() ? walk_in_order(mu) : walk_keys(mu);
    if (rc == 0 && mu->label) rc = dta_decode_value_labels(&mu->dec, &mu->labels, mu->name);
    // The file's characteristics take heap that the records may have left
    // too small: they are set last of what can fail, whole or not at all,
    // so that a failure here too leaves the master as it was.
    if (rc == 0) rc = dta_set_chars(mu->chars, 1);
    if (rc) {
        roll_back(mu);
        return rc;
    }
    commit(mu);
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- commands

int cmd_merge(int) {
    g_accept.varlist = ACCEPT_OPTIONAL;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    g_accept.using_ = ACCEPT_REQUIRED;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    MergeUsing mu;
    mu.with_code = true;
    mu.label = syn_opt_present("label", 5, 1);
    mu.update = syn_opt_present("update", 6, 0);
    // replace means something only under update; alone it is left invalid.
    if (mu.update) mu.replace = syn_opt_present("replace", 7, 0);
    mu.keep = syn_opt_present("keep", 4, 1);
    syn_opt_text("_merge", 2, mu.merge_name, sizeof mu.merge_name, 1);
    if (int rc = syn_opts_check()) return rc;
    if (!mu.merge_name[0]) std::strcpy(mu.merge_name, "_merge");
    if (int v = var_lookup(mu.merge_name, VAR_LOOKUP_NEW); v < 0) return -v;
    if (g_ds.nobs == 0) return err_report(ERR_NO_DATASET);
    if (g_parsed.varlist_given) {
        if (g_parsed.nvars > MERGE_MAX_KEYS) return err_report(ERR_TOO_MANY_VARS);
        // A key variable named again adds nothing to the match, as it adds
        // nothing to the sort key.
        int keys[MERGE_MAX_KEYS];
        std::copy(g_parsed.vars, g_parsed.vars + g_parsed.nvars, keys);
        const int nkeys = dat_vars_distinct(keys, g_parsed.nvars);
        mu.keys.assign(keys, keys + nkeys);
        // The master must be sorted by the keys, in their order.
        for (int k = 0; k < nkeys; ++k) {
            if (g_ds.sort_key[k] != mu.keys[static_cast<size_t>(k)]) {
                print_error("master data ");
                return err_report(ERR_NOT_SORTED);
            }
        }
    }
    const std::string file = g_parsed.using_name;
    return run(&mu, file.c_str());
}

int cmd_append(int) {
    g_accept.varlist = ACCEPT_NOT;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    g_accept.using_ = ACCEPT_REQUIRED;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    MergeUsing mu;
    mu.label = syn_opt_present("label", 5, 1);
    if (int rc = syn_opts_check()) return rc;
    if (g_ds.nobs == 0) return err_report(ERR_NO_DATASET);
    const std::string file = g_parsed.using_name;
    return run(&mu, file.c_str());
}
