// Reading .dta dataset files into the dataset
#include "data/dta.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/characteristics.h"
#include "data/dta_decode.h"
#include "data/var_index.h"
#include "data/missing.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/file_layer.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/tokenizer.h"

namespace {

// Prints the file message of a decoding failure and returns the code.
int refused(int rc, const char* name) { return rc ? file_error(rc, name) : 0; }

// ---------------------------------------------------------------- value labels

void print_not_loaded(const char* name) {
    std::string s = "above message refers to value label ";
    s += name;
    s += "; value label not loaded\n";
    out_styled(STYLE_ERROR, s.c_str());
}

void print_already_defined(const char* name) {
    std::string s = "(label ";
    s += name;
    s += " already defined)\n";
    out_styled(STYLE_INPUT, s.c_str());
}

// Defines one decoded table; 0 or 610 for a damaged payload. A table of
// release 106 or later has its payload checked here unless checked says
// that dta_label_payload has put it in order already.
int define_label(const DtaDecoder* d, DtaLabelTable* t, const char* name, bool check) {
    int failed = 0;
    if (d->header.release >= 106) {
        if (check)
            if (int rc = dta_label_payload(d, t)) return refused(rc, name);
        const int rc = lab_create_from_payload(t->name, t->payload.data(), static_cast<int>(t->payload.size()), false);
        if (rc == 610) return refused(rc, name);
        failed = rc;
    } else {
        failed = lab_from_old_dta(t->name, static_cast<int>(t->values.size()), t->values.data(), t->texts.data());
    }
    if (failed) {
        lab_report_error();
        print_not_loaded(t->name);
    }
    return 0;
}

// ---------------------------------------------------------------- observations

// A field of a loaded record: where it comes from in the file record, where
// it goes, and its size.
struct Field {
    int src;
    int dst;
    int size;
};

// How the records of a file become observations in memory.
struct ObsPlan {
    int file_width = 0;          // bytes of a file record
    bool whole = true;           // the loaded record is the file record
    std::vector<Field> pieces;   // fields copied (runs of adjacent ones merged)
};

// The data area's codes for room that could not be made, as messages: the
// codes for "less room than asked" read as no room at all.
constexpr int ROOM_OBS = 901;
constexpr int ROOM_VARS = 902;
constexpr int ROOM_SHORT_OBS = 9996;
constexpr int ROOM_SHORT_WIDTH = 9997;

int room_failed(int rc, int fallback) {
    if (rc == 0 || rc == ROOM_SHORT_OBS || rc == ROOM_SHORT_WIDTH) rc = fallback;
    return err_report(rc);
}

// Makes room for every observation of the range at once.
int room_for_range(const DtaFilter& filter, int nobs) {
    const int last = std::min(filter.last, nobs);
    const int count = last >= filter.first ? last - filter.first + 1 : 0;
    if (count < g_mem.capacity) return 0;
    const int rc = mem_make_room_obs(count - g_mem.capacity + 1);
    return count < g_mem.capacity ? 0 : room_failed(rc, ROOM_OBS);
}

// Widens the record for loaded variables of width w.
int room_for_width(int w) {
    if (w > DTA_MAX_WIDTH) return err_report(ERR_LIMIT);
    if (w < g_mem.width) return 0;
    const int rc = mem_make_room_width(w - g_mem.width + 2);
    return w < g_mem.width ? 0 : room_failed(rc, ROOM_VARS);
}


// Reads the records of the file, keeping those that the filter keeps as
// observations 1, 2, ... 0 or a return code (1 on Break).
int read_observations(DtaDecoder* d, const ObsPlan& plan, const DtaFilter& filter, int buffer_bytes,
                      const char* name) {
    const int fw = plan.file_width;
    const int nobs = d->records_left;
    int per_read = fw > 0 ? buffer_bytes / fw : nobs;
    if (per_read < 1) per_read = 1;
    std::vector<unsigned char> buffer(fw > 0 ? static_cast<size_t>(per_read) * fw : 1);
    int kept = 0;
    g_ds.nobs = 0;
    for (int done = 0; done < nobs;) {
        int count = 0;
        if (int rc = dta_decode_records(d, buffer.data(), per_read, &count)) return refused(rc, name);
        for (int r = 0; r < count; ++r) {
            const int number = done + r + 1;
            if (number < filter.first || number > filter.last) continue;
            if (kept >= g_mem.capacity - 1) {
                const int rc = mem_make_room_obs(1);
                if (kept >= g_mem.capacity) return room_failed(rc, ROOM_OBS);
            }
            const unsigned char* src = buffer.data() + static_cast<size_t>(r) * fw;
            unsigned char* dst = mem_record(kept);
            if (plan.whole) {
                std::memcpy(dst, src, static_cast<size_t>(fw));
            } else {
                for (const Field& f : plan.pieces) std::memcpy(dst + f.dst, src + f.src, static_cast<size_t>(f.size));
            }
            if (filter.keep) {
                g_ds.nobs = kept + 1;
                if (!filter.keep(kept + 1, number)) continue;
            }
            ++kept;
        }
        done += count;
        g_ds.nobs = kept;
        if (sys_poll_step()) return 1;
    }
    g_ds.nobs = kept;
    return 0;
}

// ---------------------------------------------------------------- after loading

// Variables of releases before 107 whose names hold "." take the first
// free name with one character of the list in place of every ".".
void rename_dotted() {
    static const char k_subst[] = "_1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int v = 1; v <= g_ds.nvar; ++v) {
        if (!std::strchr(g_ds.name[v - 1], '.')) continue;
        char old[VAR_NAME_SIZE];
        std::memcpy(old, g_ds.name[v - 1], sizeof old);
        for (const char* c = k_subst; *c; ++c) {
            char cand[VAR_NAME_SIZE];
            std::memcpy(cand, old, sizeof cand);
            for (char* p = cand; *p; ++p)
                if (*p == '.') *p = *c;
            if (!var_name_valid(cand) || var_find_exact(cand)) continue;
            // A candidate the variable table refuses (a reserved word) is
            // passed over without its message.
            const unsigned char level = g_out.level;
            g_out.level = LEVEL_SILENT;
            int rc = var_rename(v, cand);
            g_out.level = level;
            if (rc) continue;
            out_styled(STYLE_TEXT, "Warning:  renamed ");
            out_styled(STYLE_RESULT, old);
            out_styled(STYLE_TEXT, " to ");
            out_styled(STYLE_RESULT, cand);
            out_newline();
            break;
        }
    }
    g_ds.changed = 0;
}

// After old missing doubles were converted in a variable of the sort key,
// the key no longer describes the order.
void old_sort_warning(const std::vector<char>& converted) {
    bool hit = false;
    for (int k = 0; g_ds.sort_key[k]; ++k)
        if (converted[static_cast<size_t>(g_ds.sort_key[k])]) hit = true;
    if (!hit) return;
    {
        OutStyleGuard style(STYLE_INPUT);
        out_text("Warning:  old-format data was sorted by ");
        for (int k = 0; g_ds.sort_key[k]; ++k) {
            out_text(g_ds.name[g_ds.sort_key[k] - 1]);
            out_text(" ");
        }
        out_newline();
        out_text("          due to changes in Orvex, the sort information had to be cleared");
        out_newline();
        out_text("          in this case; you must reissue the sort command if you care");
        out_newline();
    }
    dat_sort_key_clear();
}

// The saved state after a successful read; converted marks the loaded
// variables in which an old missing double was met.
int finish_read(const DtaHeader& h, const char* name, const std::vector<char>& converted) {
    g_ds.changed = 0;
    int rc = mac_set("S_FN", name);
    if (rc == 0 && h.stamp[0]) rc = mac_set("S_FNDATE", h.stamp);
    if (h.release < 107) rename_dotted();
    if (h.release < 108) old_sort_warning(converted);
    return rc;
}

void print_data_label(const DtaHeader& h) {
    if (!h.label[0]) return;
    out_printf("(%s)\n", h.label);
}

// Describes the loaded variables: file variable sel[k] becomes variable
// k + 1 with its name, type, format (replaced by the type's default when it
// does not parse), value-label name and variable label. The types and names
// are already in place.
int define_variables(const DtaDescriptors& desc, const std::vector<int>& sel) {
    const int m = static_cast<int>(sel.size());
    for (int k = 0; k < m; ++k) {
        const int v = sel[static_cast<size_t>(k)];
        std::memcpy(g_ds.format[k], desc.format_of(v), VAR_FORMAT_SIZE);
        dta_fix_format(g_ds.format[k], g_ds.type[k]);
        std::memcpy(g_ds.vlabel[k], desc.vlabel_of(v), VAR_NAME_SIZE);
    }
    var_recompute_offsets();
    for (int k = 0; k < m; ++k)
        if (int rc = var_label_set(k + 1, desc.label_of(sel[static_cast<size_t>(k)]))) return rc;
    return 0;
}

// Puts the file's variables sel[k] in the table as names and types only.
void place_variables(const DtaDescriptors& desc, const std::vector<int>& sel) {
    g_ds.nvar = 0;
    for (size_t k = 0; k < sel.size(); ++k) {
        const int v = sel[k];
        tok_copy_bounded(g_ds.name[k], desc.name_of(v), VAR_NAME_SIZE);
        g_ds.type[k] = desc.type[static_cast<size_t>(v - 1)];
    }
    var_index_invalidate();
}

// The sort key of the loaded variables: the file's key up to its first
// variable that is not loaded.
void set_sort_key(const DtaDescriptors& desc, const std::vector<int>& sel, int nvar_file) {
    std::vector<int> new_number(static_cast<size_t>(nvar_file) + 1, 0);
    for (size_t k = 0; k < sel.size(); ++k) new_number[static_cast<size_t>(sel[k])] = static_cast<int>(k) + 1;
    std::vector<int> key;
    for (int v : desc.sort_key) {
        if (!new_number[static_cast<size_t>(v)]) break;
        key.push_back(new_number[static_cast<size_t>(v)]);
    }
    dat_sort_key_set(key.data(), static_cast<int>(key.size()));
}

// Builds the copy plan of the selected variables (ascending file numbers),
// merging runs of adjacent variables into one piece.
void plan_subset(ObsPlan* plan, const DtaDescriptors& desc, const std::vector<int>& sel) {
    int dst = 0;
    for (int v : sel) {
        const int size = var_type_size(desc.type[static_cast<size_t>(v - 1)]);
        const int src = desc.offset[static_cast<size_t>(v - 1)];
        if (!plan->pieces.empty()) {
            Field& last = plan->pieces.back();
            if (last.src + last.size == src && last.dst + last.size == dst) {
                last.size += size;
                dst += size;
                continue;
            }
        }
        plan->pieces.push_back({src, dst, size});
        dst += size;
    }
    plan->whole = false;
}

// The variables that a subset read loads: what the hook chose, in the
// file's order without repeats; every variable when it chose none.
int choose_variables(const DtaDescriptors& desc, int n, const DtaReadHooks* hooks, std::vector<int>* sel) {
    std::vector<int> all(static_cast<size_t>(n));
    for (int v = 1; v <= n; ++v) all[static_cast<size_t>(v - 1)] = v;
    place_variables(desc, all);
    g_ds.nvar = n;
    sel->clear();
    if (int rc = hooks->select(sel)) return rc;
    std::erase_if(*sel, [n](int v) { return v < 1 || v > n; });
    if (sel->empty()) *sel = all;
    std::sort(sel->begin(), sel->end());
    sel->erase(std::unique(sel->begin(), sel->end()), sel->end());
    return 0;
}

int load(DtaDecoder* d, const char* name, int label, const DtaReadHooks* hooks) {
    const DtaHeader& h = d->header;
    const int n = h.nvar;
    const bool subset = hooks && hooks->select;
    const DtaDescriptors& desc = d->desc;
    std::vector<int> sel;
    if (subset) {
        if (int rc = dta_decode_descriptors(d)) return refused(rc, name);
        print_data_label(h);
        if (int rc = choose_variables(desc, n, hooks, &sel)) return rc;
    } else {
        // The data label is shown once the types are known to fit.
        if (int rc = dta_decode_types(d)) return refused(rc, name);
        if (int rc = room_for_width(desc.width)) return rc;
        print_data_label(h);
        if (int rc = dta_decode_descriptors(d)) return refused(rc, name);
        for (int v = 1; v <= n; ++v) sel.push_back(v);
    }
    const bool whole = static_cast<int>(sel.size()) == n;
    ObsPlan plan;
    plan.file_width = desc.width;
    if (!whole) plan_subset(&plan, desc, sel);
    place_variables(desc, sel);
    int width = 0;
    for (size_t k = 0; k < sel.size(); ++k) width += var_type_size(g_ds.type[k]);
    if (int rc = room_for_width(width)) return rc;
    g_ds.nvar = static_cast<int>(sel.size());
    tok_copy_bounded(g_ds.label, h.label, DATA_LABEL_SIZE);
    set_sort_key(desc, sel, n);
    if (int rc = define_variables(desc, sel)) return rc;

    if (int rc = dta_read_expansion(d, subset ? 1 : 0, name)) return rc;
    DtaFilter filter;
    if (hooks && hooks->filter)
        if (int rc = hooks->filter(h.nobs, &filter)) return rc;
    if (!filter.keep)
        if (int rc = room_for_range(filter, h.nobs)) return rc;
    const int buffer = subset ? std::max(DTA_SUBSET_BUF, desc.width) : DTA_OBS_BUF;
    if (int rc = read_observations(d, plan, filter, buffer, name)) return rc;
    if (label)
        if (int rc = dta_read_value_labels(d, subset ? 1 : 0, name)) return rc;
    std::vector<char> converted(sel.size() + 1, 0);
    for (size_t k = 0; k < sel.size(); ++k) converted[k + 1] = d->converted[static_cast<size_t>(sel[k])];
    return finish_read(h, name, converted);
}

// Opens the file with the extension dta and decodes its header.
int open_file(const char* filename, char* name, int* fd, DtaDecoder* d) {
    if (int rc = dta_file_name(filename, name)) return rc;
    *fd = file_open(name, 0);
    if (*fd < 0) return -*fd;
    return dta_decode_file_header(*fd, name, d);
}

}  // namespace

// ---------------------------------------------------------------- public

bool dta_type_valid(unsigned char t) {
    return t == ST_BYTE || t == ST_INT || t == ST_LONG || t == ST_FLOAT || t == ST_DOUBLE ||
           (t > ST_STR_BASE && t <= ST_STR_BASE + STR_MAX);
}

void dta_fix_format(char* fmt, StorageType t) {
    // Numeric variables take any numeric form; strings any string form,
    // centred ones included.
    constexpr int MODE_NUMERIC = 1;
    constexpr int MODE_STRING_CENTRED = 12;
    const int mode = var_type_is_string(t) ? MODE_STRING_CENTRED : MODE_NUMERIC;
    if (var_parse_format(fmt, mode, nullptr) != 0) var_default_format(fmt, t);
}

int dta_file_name(const char* given, char* name, bool prefix) {
    tok_copy_bounded(name, given, PATH_BUF);
    if (prefix)
        if (int rc = file_apply_prefix(name, PATH_BUF)) return rc;
    return file_default_ext(name, "dta", PATH_BUF);
}

int dta_decode_file_header(int fd, const char* name, DtaDecoder* d) {
    const int rc = dta_decode_header(d, dta_source_file(fd));
    if (rc) {
        file_close(fd);
        return refused(rc, name);
    }
    return 0;
}

int dta_read_header(int fd, const char* name, DtaHeader* h) {
    DtaDecoder d;
    if (int rc = dta_decode_file_header(fd, name, &d)) return rc;
    *h = d.header;
    return 0;
}

int dta_set_chars(const std::vector<DtaChar>& chars, int merge) {
    // The characteristics set so far, deleted again when one fails: with
    // merge, those in memory are then as they were.
    std::vector<const DtaChar*> set;
    int rc = 0;
    for (const DtaChar& c : chars) {
        const bool dataset = std::strcmp(c.owner, "_dta") == 0;
        if (!dataset && !var_find_exact(c.owner)) {
            if (merge) continue;
            rc = err_not_found(c.owner);
            break;
        }
        if (merge) {
            int length = 0;
            if (dat_char_find(c.owner, c.name, &length)) continue;
        }
        if ((rc = dat_char_set(c.owner, c.name, c.text.c_str())) != 0) break;
        set.push_back(&c);
    }
    if (rc)
        for (const DtaChar* c : set) dat_char_set(c->owner, c->name, nullptr);
    return rc;
}

int dta_read_expansion(DtaDecoder* d, int merge, const char* name) {
    std::vector<DtaChar> chars;
    if (int rc = dta_decode_chars(d, &chars)) return refused(rc, name);
    return dta_set_chars(chars, merge);
}

int dta_decode_value_labels(DtaDecoder* d, std::vector<DtaLabelTable>* tables, const char* name) {
    tables->clear();
    if (d->records_left > 0)
        if (int rc = dta_decode_skip_records(d)) return refused(rc, name);
    for (;;) {
        DtaLabelTable t;
        bool got = false;
        if (int rc = dta_decode_label(d, &t, &got)) return refused(rc, name);
        if (!got) return 0;
        if (d->header.release >= 106)
            if (int rc = dta_label_payload(d, &t)) return refused(rc, name);
        tables->push_back(std::move(t));
    }
}

void dta_define_value_labels(const DtaDecoder* d, std::vector<DtaLabelTable>* tables, int used_only,
                             const char* name) {
    const auto used = var_value_label_names(g_ds.nvar);
    for (DtaLabelTable& t : *tables) {
        if (used_only && !used.count(t.name)) continue;
        if (lab_find_set(t.name)) {
            print_already_defined(t.name);
            continue;
        }
        define_label(d, &t, name, false);
    }
}

int dta_read_value_labels(DtaDecoder* d, int used_only, const char* name) {
    if (d->records_left > 0)
        if (int rc = dta_decode_skip_records(d)) return refused(rc, name);
    DtaLabelTable t;
    const auto used = var_value_label_names(g_ds.nvar);
    for (;;) {
        bool got = false;
        if (int rc = dta_decode_label(d, &t, &got)) return refused(rc, name);
        if (!got) return 0;
        if (used_only && !used.count(t.name)) continue;
        if (lab_find_set(t.name)) {
            print_already_defined(t.name);
            continue;
        }
        if (int rc = define_label(d, &t, name, true)) return rc;
    }
}

int dta_load(DtaDecoder* d, const char* name, int label, const DtaReadHooks* hooks) {
    // A file with more variables than may be loaded is refused before the
    // data in memory are touched.
    if (d->header.nvar > DTA_MAX_VARS) return err_report(ERR_NO_ROOM_VARS);
    dat_clear(1);
    const int rc = load(d, name, label, hooks);
    if (rc) dat_clear(1);
    return rc;
}

int dta_read(const char* filename, int clear, int label, const DtaReadHooks* hooks) {
    if (g_ds.changed && !clear) return err_report(ERR_DATA_IN_MEMORY);
    char name[PATH_BUF];
    int fd = -1;
    DtaDecoder d;
    if (int rc = open_file(filename, name, &fd, &d)) return rc;
    const int rc = dta_load(&d, name, label, hooks);
    file_close(fd);
    return rc;
}

int dta_read_subset(const char* filename, int label, const DtaReadHooks* hooks) {
    return dta_read(filename, 1, label, hooks);
}
