// Variable table: names, lookup, adding and removing variables, labels.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "data/changed.h"
#include "data/characteristics.h"
#include "data/dataset.h"
#include "data/var_index.h"
#include "engine/char_class.h"
#include "engine/memory.h"
#include "engine/messages.h"

// Keeps the variables of g_ds in parallel arrays, variable v at index v - 1, and adds, finds,
// renames and removes them. var_add checks the name, has var_append_slot claim a slot and an
// offset, then fills in name, label and format and tells the name index. Lookups go through that
// index, so a change of name or count has to be passed on to it in the right order. Labels live
// outside the arrays, in heap objects filed under the variable's name, and so depend on the name
// being stored first.
int g_var_internal_add = 0;

const char* var_name(int v) { return g_ds.name[v - 1]; }
StorageType var_type(int v) { return g_ds.type[v - 1]; }
const char* var_format(int v) { return g_ds.format[v - 1]; }
const char* var_value_label(int v) { return g_ds.vlabel[v - 1]; }

std::unordered_set<std::string> var_value_label_names(int n) {
    std::unordered_set<std::string> names;
    for (int v = 1; v <= n && v <= g_ds.nvar; ++v)
        if (g_ds.vlabel[v - 1][0]) names.emplace(g_ds.vlabel[v - 1]);
    return names;
}

namespace {

// Longest name of a variable (and of the other named things that share the
// rules); local macro names keep one of the 8 characters for their "_".
constexpr size_t NAME_MAX = 8;

// dest needs 9 bytes: at most 8 are taken from src, and the NUL is written separately because a
// longer src is cut.
void copy_name(char* dest, const char* src) {
    size_t n = strnlen(src, NAME_MAX);
    std::memcpy(dest, src, n);
    dest[n] = 0;
}

}  // namespace

// ---------------------------------------------------------------- names

bool tok_is_prefix(const char* word, const char* name) {
    const size_t n = std::strlen(word);
    return std::strncmp(word, name, n) == 0;
}

int var_find_exact(const char* name) { return var_index_exact(name); }

int var_lookup(const char* name, int mode) {
    if (var_check_name(name, 1)) return -198;
    // Taking the remainder by 10 strips the quiet part: modes 0 and 10 go on to the exact lookup,
    // 1 and 11 to the one with abbreviations.
    const int base = mode % VAR_LOOKUP_QUIET;
    if (g_ds.nvar == 0) {
        if (mode == VAR_LOOKUP_FIND) return -err_report(ERR_NO_VARIABLES);
        // This is nvar + 1 for an empty table, the same answer for an unknown name as the returns
        // below give.
        return 1;
    }
    if (base != VAR_LOOKUP_FIND) {
        const int v = var_index_exact(name);
        if (v && mode == VAR_LOOKUP_NEW) return -err_name(3, name);
        // In mode 10 a taken name is no error: the caller gets its number and tells it from a free
        // name by comparing with nvar + 1.
        return v ? v : g_ds.nvar + 1;
    }
    // An exact name wins over any abbreviation, wherever it stands.
    const int found = var_index_abbrev(name);   // the one match, or -1 for several
    if (found > 0) return found;
    if (found < 0) return -err_name(4, name);
    if (mode == VAR_LOOKUP_FIND) return -err_name(5, name);
    return g_ds.nvar + 1;
}

// ---------------------------------------------------------------- types and adding

StorageType var_parse_type(const char* word) {
    if (std::strcmp(word, "byte") == 0) return ST_BYTE;
    if (std::strcmp(word, "int") == 0) return ST_INT;
    if (std::strcmp(word, "long") == 0) return ST_LONG;
    if (std::strcmp(word, "float") == 0) return ST_FLOAT;
    if (std::strcmp(word, "double") == 0) return ST_DOUBLE;
    if (std::strncmp(word, "str", 3) != 0) return 0;
    const char* p = word + 3;
    int n = 0;
    int digits = 0;
    // Reading stops after three digits, which keeps n small; in str1234 the 4 is left at p and the
    // word is refused below.
    for (; *p >= '0' && *p <= '9' && digits < 3; ++p, ++digits) n = n * 10 + (*p - '0');
    if (digits == 0 || *p || n < 1 || n > STR_MAX) return 0;
    return st_str(n);
}

char* var_default_format(char* out, StorageType type) {
    const char* f = "%10.0g";
    switch (type) {
    case ST_BYTE:
    case ST_INT: f = "%8.0g"; break;
    case ST_FLOAT: f = "%9.0g"; break;
    case ST_LONG: f = "%12.0g"; break;
    case ST_DOUBLE: f = "%10.0g"; break;
    default:
        if (var_type_is_string(type)) {
            int n = var_type_str_len(type);
            // The width is never below 9: str5 and str9 both give %9s, str20 gives %20s.
            if (n < 10) n = 9;
            std::snprintf(out, VAR_FORMAT_SIZE, "%%%ds", n);
            return out;
        }
    }
    std::snprintf(out, VAR_FORMAT_SIZE, "%s", f);
    return out;
}

char* var_recast_format(char* out, const char* old_format, StorageType old_type, StorageType new_type) {
    const bool was_string = var_type_is_string(old_type), string = var_type_is_string(new_type);
    if (!was_string && !string) {
        std::snprintf(out, VAR_FORMAT_SIZE, "%s", old_format);
        return out;
    }
    var_default_format(out, new_type);
    if (!was_string || !string) return out;
    // Mode 12: string formats only, centring allowed, so that a centred
    // variable stays centred.
    DisplayFormat old{}, fresh{};
    // A right-justified old format needs no mark, and one that does not parse has none to hand on,
    // so in both cases the default already in out stands.
    if (var_parse_format(old_format, 12, &old) != 0 || var_parse_format(out, 2, &fresh) != 0 || old.just == 1)
        return out;
    // Only the mark comes from the old format: %~20s recast to str5 gives %~9s.
    std::snprintf(out, VAR_FORMAT_SIZE, "%%%c%ds", old.just < 0 ? '-' : '~', fresh.width);
    return out;
}

void var_set_format(int v, const char* text) {
    std::snprintf(g_ds.format[v - 1], VAR_FORMAT_SIZE, "%s", text);
}

void var_set_value_label(int v, const char* name) { copy_name(g_ds.vlabel[v - 1], name); }

void var_recompute_offsets() {
    int off = 0;
    for (int v = 1; v <= g_ds.nvar; ++v) {
        // Each offset is the sum of the sizes before it: sizes 1, 2 and 4 give offsets 0, 1 and 3.
        g_ds.offset[v - 1] = off;
        off += var_type_size(g_ds.type[v - 1]);
    }
}

int var_span_size(int a, int b) {
    int n = 0;
    for (int v = a; v <= b; ++v) n += var_type_size(g_ds.type[v - 1]);
    return n;
}

int var_append_slot(StorageType type) {
    const int size = var_type_size(type);
    const int offset = var_used_width();
    const int end = offset + size;
    // The two branches differ by one byte and one slot, which ordinary adds leave free. With a
    // width of 100 and 96 bytes used, a 4-byte variable fits exactly for an internal add, while an
    // ordinary add asks for more room first.
    if (g_var_internal_add) {
        if (end > g_mem.width) {
            int rc = mem_make_room_width(size);
            if (rc) return rc;
        }
        if (g_ds.nvar >= g_mem.vars_for_width) return 902;
    } else {
        if (end >= g_mem.width) {
            int rc = mem_make_room_width(size);
            if (rc) return rc;
        }
        if (g_ds.nvar >= g_mem.vars_for_width - 1) return 902;
    }
    // Until the increment below, nvar is the old count and so the zero-based index of the new
    // variable.
    g_ds.type[g_ds.nvar] = type;
    g_ds.offset[g_ds.nvar] = offset;
    ++g_ds.nvar;
    return 0;
}

int var_add(const char* name, StorageType type) {
    if (!g_var_internal_add) {
        int r = var_lookup(name, VAR_LOOKUP_NEW);
        if (r < 0) return -r;
        if (var_name_reserved(name)) return err_name(2, name);
    }
    int rc = var_append_slot(type);
    if (rc) return err_report(rc);
    const int v = g_ds.nvar;
    // The name has to be in place before the next steps: the label is handled under it, and the
    // index builds its key from it.
    copy_name(g_ds.name[v - 1], name);
    // An empty text only deletes, so a label object still filed under this name does not pass to
    // the new variable.
    var_label_set(v, "");
    var_default_format(g_ds.format[v - 1], type);
    g_ds.vlabel[v - 1][0] = 0;
    var_index_added(v);
    return 0;
}

namespace {
int g_scratch_rc = 0;   // result of the last scratch add, remembered for the command
}

int var_add_scratch(StorageType type, int retry) {
    if (type == 0) {
        g_scratch_rc = 0;
        return 0;
    }
    if (!retry && g_scratch_rc) return -g_scratch_rc;
    const int saved = g_var_internal_add;
    g_var_internal_add = 1;
    int rc = var_add("_delete", type);
    // Restored rather than cleared, so a caller that had already set the flag finds it still set.
    g_var_internal_add = saved;
    g_scratch_rc = rc;
    return rc ? -rc : g_ds.nvar;
}

// ---------------------------------------------------------------- removing

namespace {

// True when v's cell in the flag observation holds 1 ("1" for strings).
bool flag_set(const unsigned char* rec, int v) {
    const StorageType t = g_ds.type[v - 1];
    const unsigned char* p = rec + g_ds.offset[v - 1];
    if (var_type_is_string(t)) return p[0] == '1';
    return dat_read_num(p, t) == 1.0;
}

}  // namespace

int var_drop_flagged() {
    // The flag observation becomes the scratch record of the pass.
    --g_ds.nobs;
    // With nobs already lowered, this index is the former last record: if 101 observations were
    // counted, it is record 100, counting from 0.
    const unsigned char* flags = mem_record(g_ds.nobs);
    std::vector<VarPlace> kept;
    // The flags are all read into kept before dat_relayout runs, because that pass reuses the
    // record they stand in. The survivors keep their old order.
    for (int v = 1; v <= g_ds.nvar; ++v)
        if (!flag_set(flags, v)) kept.push_back({v, g_ds.type[v - 1]});
    dat_relayout(kept.data(), static_cast<int>(kept.size()));
    return 0;
}

// ---------------------------------------------------------------- labels

namespace {
constexpr int LABEL_BUF = 81;   // a label as commands set it: 80 characters and a NUL
}

char* var_label_get(int v, char* buffer) { return var_label_get_bounded(v, buffer, LABEL_BUF); }

char* var_label_get_bounded(int v, char* buffer, int length) {
    buffer[0] = 0;
    if (length <= 0) return buffer;
    int word = 0;
    HeapObject* obj = mem_obj_find(g_ds.name[v - 1], OBJ_VAR_LABEL, &word);
    if (!obj) return buffer;
    int n = mem_obj_payload_len(obj);
    const unsigned char* p = mem_obj_payload(obj);
    // The payload length bounds the scan, so a text without a NUL is not read past its end.
    int len = static_cast<int>(strnlen(reinterpret_cast<const char*>(p), static_cast<size_t>(n)));
    // One byte is held back for the NUL: with a length of 81, a text of 85 characters is cut to
    // 80.
    if (len > length - 1) len = length - 1;
    std::memcpy(buffer, p, static_cast<size_t>(len));
    buffer[len] = 0;
    return buffer;
}

int var_label_set(int v, const char* text) {
    // The old label goes first whatever the new text is; an empty text thereby removes the label,
    // and when the heap is full the variable ends up with none.
    mem_obj_free_named(g_ds.name[v - 1], OBJ_VAR_LABEL);
    const size_t len = std::strlen(text);
    if (len == 0) return 0;
    const int n = static_cast<int>(len + 1);
    return mem_obj_create(g_ds.name[v - 1], OBJ_VAR_LABEL, n, text, n) ? 0 : ERR_HEAP_FULL;
}

// ---------------------------------------------------------------- renaming

int var_rename(int v, const char* new_name) {
    // A temporary byte variable puts the new name through the checks of var_add. When that fails,
    // v has not been touched. The rename therefore also needs a free slot and room for one more
    // byte, and can fail for lack of either.
    int rc = var_add(new_name, ST_BYTE);
    if (rc) return rc;
    dat_mark_changed(v);
    dat_mark_changed(g_ds.nvar);
    char old[VAR_NAME_SIZE];
    std::memcpy(old, g_ds.name[v - 1], sizeof old);
    std::vector<HeapObject*> attributes;
    var_attribute_objects(old, &attributes);
    for (HeapObject* o : attributes) mem_obj_set_name(o, new_name);
    // The temporary's index entry has to go while nvar still counts it, since the index erases
    // from nvar down to the new count.
    var_index_truncating(g_ds.nvar - 1);
    --g_ds.nvar;
    copy_name(g_ds.name[v - 1], new_name);
    // The index takes the entry out by its stored key, still that of the old name, and inserts it
    // again from g_ds.name. It compares its count with nvar, so the temporary must be gone by now.
    var_index_renamed(v);
    return 0;
}
