// Reading .dta dataset files
#include "data/dta.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/characteristics.h"
#include "data/expr.h"
#include "data/missing.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/file_layer.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"

namespace {

// Bytes read since the start of the header, and the file's size (-1 when
// unknown): every length in the file is checked against what is left.
long long s_pos = 0;
long long s_size = -1;

// The argument text of the running use command, parsed again once the
// file's variables are known.
char s_args[CMD_BUF_SIZE + 8];

// Skips pieces of this size when a part of the file is not wanted.
constexpr int SKIP_PIECE = 16384;

// Prints the file message of a refusal for the using file and returns the code.
int refuse(int code) { return file_error(code, g_parsed.using_name); }

// Reads exactly n bytes: 0, or 610 for a file that ends early and 692 for
// a read error, after the message.
int read_exact(int fd, void* buffer, long long n) {
    if (n <= 0) return 0;
    long long r = file_read(fd, buffer, n);
    if (r < 0) return refuse(692);
    if (r < n) return refuse(610);
    s_pos += n;
    return 0;
}

int skip_bytes(int fd, long long n) {
    unsigned char piece[SKIP_PIECE];
    while (n > 0) {
        long long k = n < SKIP_PIECE ? n : SKIP_PIECE;
        int rc = read_exact(fd, piece, k);
        if (rc) return rc;
        n -= k;
    }
    return 0;
}

// Bytes left in the file after what was read; a large number when the
// size is unknown.
long long bytes_left() { return s_size < 0 ? (1LL << 62) : s_size - s_pos; }

int16_t get16(const unsigned char* p, bool swap) {
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    if (swap) file_swap_bytes(&v, 2);
    return v;
}

int32_t get32(const unsigned char* p, bool swap) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    if (swap) file_swap_bytes(&v, 4);
    return v;
}

// Copies a fixed-width text field and terminates it inside the field.
void copy_field(char* dest, const unsigned char* src, int width) {
    std::memcpy(dest, src, static_cast<size_t>(width));
    dest[width - 1] = 0;
}

bool swapped(const DtaHeader& h) { return h.byteorder != DTA_BYTEORDER_LOHI; }

int header_size(int release) {
    if (release == 102) return DTA_HEADER_102;
    if (release <= 104) return DTA_HEADER_104;
    if (release <= 106) return DTA_HEADER_106;
    return DTA_HEADER_108;
}

// ---------------------------------------------------------------- descriptors

// Names of a file: each terminated in its 9 bytes, valid (a "." is allowed
// before release 107, where such names are renamed after loading) and unique.
bool names_valid(const char (*names)[VAR_NAME_SIZE], int n, int release) {
    std::vector<std::string> seen;
    seen.reserve(static_cast<size_t>(n));
    for (int v = 0; v < n; ++v) {
        std::string s(names[v]);
        if (s.empty()) return false;
        std::string checked = s;
        if (release < 107) std::replace(checked.begin(), checked.end(), '.', '_');
        if (!var_name_valid(checked.c_str())) return false;
        seen.push_back(std::move(s));
    }
    std::sort(seen.begin(), seen.end());
    return std::adjacent_find(seen.begin(), seen.end()) == seen.end();
}

// Reads n types into out; every byte must be a storage type. The record
// width is returned through width.
int read_types(int fd, int n, StorageType* out, int* width) {
    int rc = read_exact(fd, out, n);
    if (rc) return rc;
    long long w = 0;
    for (int v = 0; v < n; ++v) {
        if (!dta_type_valid(out[v])) return refuse(610);
        w += var_type_size(out[v]);
    }
    *width = static_cast<int>(w);
    return 0;
}

int read_names(int fd, int n, char (*names)[VAR_NAME_SIZE]) {
    std::vector<unsigned char> raw(static_cast<size_t>(n) * DTA_NAME_SIZE);
    int rc = read_exact(fd, raw.data(), static_cast<long long>(raw.size()));
    if (rc) return rc;
    for (int v = 0; v < n; ++v) copy_field(names[v], raw.data() + v * DTA_NAME_SIZE, DTA_NAME_SIZE);
    return 0;
}

// Reads the sort list of a file of n variables: entries from 1 to n, each
// once, ended by 0 (entries after the 0 have no meaning).
int read_sort_list(int fd, int n, bool swap, std::vector<int>* key) {
    std::vector<unsigned char> raw(static_cast<size_t>(n + 1) * 2);
    int rc = read_exact(fd, raw.data(), static_cast<long long>(raw.size()));
    if (rc) return rc;
    std::vector<char> used(static_cast<size_t>(n) + 1, 0);
    key->clear();
    for (int k = 0; k <= n; ++k) {
        int v = get16(raw.data() + 2 * k, swap);
        if (v == 0) return 0;
        if (v < 0 || v > n || used[static_cast<size_t>(v)]) return refuse(610);
        used[static_cast<size_t>(v)] = 1;
        key->push_back(v);
    }
    return refuse(610);   // no terminating 0
}

// Value-label names: empty, or a valid name.
int read_vlabel_names(int fd, int n, char (*names)[VAR_NAME_SIZE]) {
    int rc = read_names(fd, n, names);
    if (rc) return rc;
    for (int v = 0; v < n; ++v)
        if (names[v][0] && !var_name_valid(names[v])) return refuse(610);
    return 0;
}

// Reads the n variable labels of the release into a block of n fields of
// the returned width, each terminated.
int read_var_labels(int fd, int n, int release, std::vector<char>* block, int* field) {
    const int w = release >= 107 ? DTA_VARLABEL_SIZE : DTA_VARLABEL_OLD;
    block->assign(static_cast<size_t>(n) * w, 0);
    int rc = read_exact(fd, block->data(), static_cast<long long>(block->size()));
    if (rc) return rc;
    for (int v = 0; v < n; ++v) (*block)[static_cast<size_t>(v) * w + w - 1] = 0;
    *field = w;
    return 0;
}

// ---------------------------------------------------------------- value labels

bool label_used(const char* name) {
    for (int v = 0; v < g_ds.nvar; ++v)
        if (std::strcmp(g_ds.vlabel[v], name) == 0) return true;
    return false;
}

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

int read_labels_new(int fd, bool swap, bool used_only) {
    std::vector<unsigned char> payload;
    for (;;) {
        unsigned char head[4 + DTA_LABNAME_SIZE];
        long long r = file_read(fd, head, 4);
        if (r < 0) return refuse(692);
        if (r < 4) return 0;
        r = file_read(fd, head + 4, DTA_LABNAME_SIZE);
        if (r < 0) return refuse(692);
        if (r < DTA_LABNAME_SIZE) return 0;
        s_pos += sizeof head;
        const int32_t len = get32(head, swap);
        char name[VAR_NAME_SIZE];
        copy_field(name, head + 4, VAR_NAME_SIZE);
        if (len < 8 || len > bytes_left() || !var_name_valid(name)) return refuse(610);
        if (used_only && !label_used(name)) {
            if (int rc = skip_bytes(fd, len)) return rc;
            continue;
        }
        if (lab_find_set(name)) {
            print_already_defined(name);
            if (int rc = skip_bytes(fd, len)) return rc;
            continue;
        }
        payload.resize(static_cast<size_t>(len));
        if (int rc = read_exact(fd, payload.data(), len)) return rc;
        // The count and text size account for the length exactly.
        const long long n = get32(payload.data(), swap), t = get32(payload.data() + 4, swap);
        if (n < 0 || t < 0 || 8 + 8 * n + t != len) return refuse(610);
        const int rc = lab_create_from_payload(name, payload.data(), len, swap);
        if (rc == 610) return refuse(610);
        if (rc) {
            lab_report_error();
            print_not_loaded(name);
        }
    }
}

int read_labels_old(int fd, bool swap, bool used_only) {
    std::vector<int16_t> values;
    std::vector<char> texts;
    for (;;) {
        unsigned char head[2 + DTA_LABNAME_OLD];
        long long r = file_read(fd, head, sizeof head);
        if (r < 0) return refuse(692);
        if (r < static_cast<long long>(sizeof head)) return 0;
        s_pos += sizeof head;
        const int n = get16(head, swap);
        char name[VAR_NAME_SIZE];
        copy_field(name, head + 2, VAR_NAME_SIZE);
        if (n < 0 || 10LL * n > bytes_left() || !var_name_valid(name)) return refuse(610);
        values.assign(static_cast<size_t>(n), 0);
        texts.assign(static_cast<size_t>(n) * DTA_LABTEXT_OLD, 0);
        if (int rc = read_exact(fd, values.data(), 2LL * n)) return rc;
        if (int rc = read_exact(fd, texts.data(), static_cast<long long>(texts.size()))) return rc;
        if (swap)
            for (int16_t& v : values) file_swap_bytes(&v, 2);
        if (used_only && !label_used(name)) continue;
        if (lab_find_set(name)) {
            print_already_defined(name);
            continue;
        }
        if (lab_from_old_dta(name, n, values.data(), texts.data())) {
            lab_report_error();
            print_not_loaded(name);
        }
    }
}

// ---------------------------------------------------------------- observations

// A field of a loaded record: where it comes from in the file record, where
// it goes, its size and its variable.
struct Field {
    int src;
    int dst;
    int size;
    int var;
};

// How the observations of a file become records in memory.
struct ObsPlan {
    int file_width = 0;          // bytes of a file record
    int mem_width = 0;           // bytes of a loaded record
    bool whole = true;           // the loaded record is the file record
    std::vector<Field> pieces;   // fields copied (runs of adjacent ones merged)
    std::vector<Field> swaps;    // numeric fields of 2 to 8 bytes, when the order differs
    std::vector<Field> doubles;  // double fields of a file before release 108
};

// Range and condition of the read.
struct ObsFilter {
    int first = 1;
    int last = 0;
    bool cond = false;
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

// Reads the nobs records of the file, keeping those in the range whose
// condition holds as observations 1, 2, ...; marks in converted the
// variables in which an old missing double was met. 0 or a return code
// (1 on Break).
int read_observations(int fd, int nobs, const ObsPlan& plan, const ObsFilter& filter, int buffer_bytes,
                      std::vector<char>* converted) {
    const int fw = plan.file_width;
    int per_read = fw > 0 ? buffer_bytes / fw : nobs;
    if (per_read < 1) per_read = 1;
    std::vector<unsigned char> buffer(fw > 0 ? static_cast<size_t>(per_read) * fw : 1);
    int kept = 0;
    g_ds.nobs = 0;
    for (int done = 0; done < nobs;) {
        const int count = std::min(per_read, nobs - done);
        if (int rc = read_exact(fd, buffer.data(), static_cast<long long>(count) * fw)) return rc;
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
            for (const Field& f : plan.swaps) file_swap_bytes(dst + f.dst, f.size);
            for (const Field& f : plan.doubles) {
                double d;
                std::memcpy(&d, dst + f.dst, sizeof d);
                if (d == DTA_MISSING_OLD) {
                    std::memcpy(dst + f.dst, &MISSING, sizeof d);
                    (*converted)[static_cast<size_t>(f.var)] = 1;
                }
            }
            if (filter.cond) {
                g_ds.nobs = kept + 1;
                if (!exp_eval_if(kept + 1)) continue;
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

// Fills the swap and old-double lists of a plan for the loaded variables.
void plan_fields(ObsPlan* plan, const DtaHeader& h) {
    for (int v = 1; v <= g_ds.nvar; ++v) {
        const StorageType t = g_ds.type[v - 1];
        const int size = var_type_size(t);
        if (swapped(h) && !var_type_is_string(t) && size > 1) plan->swaps.push_back({0, g_ds.offset[v - 1], size, v});
        if (h.release < 108 && t == ST_DOUBLE) plan->doubles.push_back({0, g_ds.offset[v - 1], size, v});
    }
}

// Makes room for every observation of the range at once.
int room_for_range(const ObsFilter& filter, int nobs) {
    const int last = std::min(filter.last, nobs);
    const int count = last >= filter.first ? last - filter.first + 1 : 0;
    if (count < g_mem.capacity) return 0;
    const int rc = mem_make_room_obs(count - g_mem.capacity + 1);
    return count < g_mem.capacity ? 0 : room_failed(rc, ROOM_OBS);
}

// Widens the record for loaded variables of width w.
int room_for_width(int w) {
    if (w > DTA_MAX_WIDTH) return err_report(1000);
    if (w < g_mem.width) return 0;
    const int rc = mem_make_room_width(w - g_mem.width + 2);
    return w < g_mem.width ? 0 : room_failed(rc, ROOM_VARS);
}

// Parses the use line again now that the loaded variables are defined: the
// in-range is checked against the file's observations and the condition is
// compiled against the new variables.
int reparse(int nobs, bool with_varlist, ObsFilter* filter) {
    tok_set_input(s_args);
    syn_accept_defaults();
    g_accept.varlist = with_varlist ? ACCEPT_OPTIONAL : ACCEPT_NOT;
    g_accept.using_ = ACCEPT_REQUIRED;
    g_accept.options = ACCEPT_OPTIONAL;
    g_accept.by = ACCEPT_NOT;
    g_ds.nobs = nobs;
    g_committed_vars = g_ds.nvar;
    int rc = syn_parse_std();
    g_ds.nobs = 0;
    if (rc) return rc;
    filter->first = g_parsed.first;
    filter->last = g_parsed.last;
    filter->cond = g_parsed.if_given != 0;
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
            g_out.level = 5;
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
    const unsigned char style = g_out.style;
    g_out.style = STYLE_INPUT;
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
    g_out.style = style;
    dat_sort_key_clear();
}

// The saved state after a successful read.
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

// Opens the using file with the extension dta and reads its header.
int open_using(char* name, int* fd, DtaHeader* h) {
    dta_file_name(name);
    *fd = file_open(name, 0);
    if (*fd < 0) return -*fd;
    return dta_read_header(*fd, h);
}

void set_sort_key(const std::vector<int>& key) {
    dat_sort_key_set(key.data(), static_cast<int>(key.size()));
}

// ---------------------------------------------------------------- whole file

int read_whole(int fd, const DtaHeader& h, int label, int ifin, const char* name) {
    const int n = h.nvar;
    if (n > DTA_MAX_VARS) return err_report(900);
    int width = 0;
    if (int rc = read_types(fd, n, g_ds.type, &width)) return rc;
    if (int rc = room_for_width(width)) return rc;
    g_ds.nvar = n;
    tok_copy_bounded(g_ds.label, h.label, DATA_LABEL_SIZE);
    print_data_label(h);
    if (int rc = read_names(fd, n, g_ds.name)) return rc;
    if (!names_valid(g_ds.name, n, h.release)) return refuse(610);
    std::vector<int> key;
    if (int rc = read_sort_list(fd, n, swapped(h), &key)) return rc;
    set_sort_key(key);
    if (int rc = dta_read_formats(fd, h.release, n, g_ds.format)) return rc;
    for (int v = 0; v < n; ++v) dta_fix_format(g_ds.format[v], g_ds.type[v]);
    if (int rc = read_vlabel_names(fd, n, g_ds.vlabel)) return rc;
    var_recompute_offsets();
    std::vector<char> labels;
    int field = 0;
    if (int rc = read_var_labels(fd, n, h.release, &labels, &field)) return rc;
    for (int v = 1; v <= n; ++v)
        if (int rc = var_label_set(v, labels.data() + static_cast<size_t>(v - 1) * field)) return rc;
    std::vector<unsigned char> exp(DTA_EXP_MAX);
    if (int rc = dta_read_expansion(fd, &h, 0, exp.data())) return rc;

    const long long data_bytes = static_cast<long long>(h.nobs) * width;
    if (data_bytes > bytes_left()) return refuse(610);
    ObsFilter filter;
    filter.last = h.nobs;
    if (ifin)
        if (int rc = reparse(h.nobs, false, &filter)) return rc;
    if (!filter.cond)
        if (int rc = room_for_range(filter, h.nobs)) return rc;
    ObsPlan plan;
    plan.file_width = plan.mem_width = width;
    plan_fields(&plan, h);
    std::vector<char> converted(static_cast<size_t>(n) + 1, 0);
    if (int rc = read_observations(fd, h.nobs, plan, filter, DTA_OBS_BUF, &converted)) return rc;
    if (label)
        if (int rc = dta_read_value_labels(fd, swapped(h), 0, h.release)) return rc;
    return finish_read(h, name, converted);
}

// ---------------------------------------------------------------- subset

// The descriptors of the file's variables, kept while the dataset holds
// only the selected ones.
struct FileVars {
    std::vector<StorageType> type;
    std::vector<int> offset;
};

// Builds the copy plan of the selected variables (ascending file numbers),
// merging runs of adjacent variables into one piece.
void plan_subset(ObsPlan* plan, const FileVars& fv, const std::vector<int>& sel) {
    int dst = 0;
    for (int v : sel) {
        const int size = var_type_size(fv.type[static_cast<size_t>(v - 1)]);
        const int src = fv.offset[static_cast<size_t>(v - 1)];
        if (!plan->pieces.empty()) {
            Field& last = plan->pieces.back();
            if (last.src + last.size == src && last.dst + last.size == dst) {
                last.size += size;
                dst += size;
                continue;
            }
        }
        plan->pieces.push_back({src, dst, size, v});
        dst += size;
    }
    plan->mem_width = dst;
    plan->whole = false;
}

int read_subset(int fd, const DtaHeader& h, int label, const char* name) {
    const int n = h.nvar;
    if (n > DTA_MAX_VARS) return err_report(900);
    // The file's types and names stand in the variable table while the
    // varlist is parsed against them.
    int file_width = 0;
    if (int rc = read_types(fd, n, g_ds.type, &file_width)) return rc;
    if (int rc = read_names(fd, n, g_ds.name)) return rc;
    if (!names_valid(g_ds.name, n, h.release)) return refuse(610);
    g_ds.nvar = n;
    print_data_label(h);

    FileVars fv;
    fv.type.assign(g_ds.type, g_ds.type + n);
    fv.offset.resize(static_cast<size_t>(n));
    for (int v = 0, off = 0; v < n; ++v) {
        fv.offset[static_cast<size_t>(v)] = off;
        off += var_type_size(fv.type[static_cast<size_t>(v)]);
    }
    std::vector<std::string> file_names(static_cast<size_t>(n));
    for (int v = 0; v < n; ++v) file_names[static_cast<size_t>(v)] = g_ds.name[v];

    tok_set_input(s_args);
    syn_accept_defaults();
    g_accept.varlist = ACCEPT_OPTIONAL;
    g_accept.ifcond = ACCEPT_IF_EXTENT;
    g_accept.in = ACCEPT_IN_OPEN;
    g_accept.using_ = ACCEPT_REQUIRED;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    std::vector<int> sel;
    for (int k = 0; k < g_parsed.nvars; ++k)
        if (g_parsed.vars[k] >= 1 && g_parsed.vars[k] <= n) sel.push_back(g_parsed.vars[k]);
    if (!g_parsed.varlist_given || sel.empty()) {
        sel.clear();
        for (int v = 1; v <= n; ++v) sel.push_back(v);
    }
    std::sort(sel.begin(), sel.end());
    sel.erase(std::unique(sel.begin(), sel.end()), sel.end());

    ObsPlan plan;
    plan.file_width = file_width;
    plan_subset(&plan, fv, sel);
    // The selected variables in the file's order.
    const int m = static_cast<int>(sel.size());
    std::vector<int> new_number(static_cast<size_t>(n) + 1, 0);
    g_ds.nvar = 0;
    for (int k = 0; k < m; ++k) {
        const int v = sel[static_cast<size_t>(k)];
        new_number[static_cast<size_t>(v)] = k + 1;
        tok_copy_bounded(g_ds.name[k], file_names[static_cast<size_t>(v - 1)].c_str(), VAR_NAME_SIZE);
        g_ds.type[k] = fv.type[static_cast<size_t>(v - 1)];
    }
    if (int rc = room_for_width(plan.mem_width)) return rc;
    g_ds.nvar = m;
    var_recompute_offsets();
    tok_copy_bounded(g_ds.label, h.label, DATA_LABEL_SIZE);

    std::vector<int> key;
    if (int rc = read_sort_list(fd, n, swapped(h), &key)) return rc;
    std::vector<int> new_key;
    for (int v : key) {
        if (!new_number[static_cast<size_t>(v)]) break;
        new_key.push_back(new_number[static_cast<size_t>(v)]);
    }
    set_sort_key(new_key);

    ObsFilter filter;
    if (int rc = reparse(h.nobs, true, &filter)) return rc;

    std::vector<char> formats(static_cast<size_t>(n) * VAR_FORMAT_SIZE);
    auto fmt = reinterpret_cast<char (*)[VAR_FORMAT_SIZE]>(formats.data());
    if (int rc = dta_read_formats(fd, h.release, n, fmt)) return rc;
    std::vector<char> vlabels(static_cast<size_t>(n) * VAR_NAME_SIZE);
    auto vlab = reinterpret_cast<char (*)[VAR_NAME_SIZE]>(vlabels.data());
    if (int rc = read_vlabel_names(fd, n, vlab)) return rc;
    std::vector<char> labels;
    int field = 0;
    if (int rc = read_var_labels(fd, n, h.release, &labels, &field)) return rc;
    for (int k = 0; k < m; ++k) {
        const int v = sel[static_cast<size_t>(k)];
        std::memcpy(g_ds.format[k], fmt[v - 1], VAR_FORMAT_SIZE);
        dta_fix_format(g_ds.format[k], g_ds.type[k]);
        std::memcpy(g_ds.vlabel[k], vlab[v - 1], VAR_NAME_SIZE);
        if (int rc = var_label_set(k + 1, labels.data() + static_cast<size_t>(v - 1) * field)) return rc;
    }
    if (!filter.cond)
        if (int rc = room_for_range(filter, h.nobs)) return rc;
    std::vector<unsigned char> exp(DTA_EXP_MAX);
    if (int rc = dta_read_expansion(fd, &h, 1, exp.data())) return rc;

    if (static_cast<long long>(h.nobs) * file_width > bytes_left()) return refuse(610);
    plan_fields(&plan, h);
    std::vector<char> converted(static_cast<size_t>(m) + 1, 0);
    const int buffer = std::max(DTA_SUBSET_BUF, file_width);
    if (int rc = read_observations(fd, h.nobs, plan, filter, buffer, &converted)) return rc;
    if (label)
        if (int rc = dta_read_value_labels(fd, swapped(h), 1, h.release)) return rc;
    return finish_read(h, name, converted);
}

// Closes the file; a failed read leaves the dataset empty.
int read_done(int fd, int rc) {
    file_close(fd);
    if (rc) dat_clear(1);
    return rc;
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

void dta_file_name(char* name) {
    tok_copy_bounded(name, g_parsed.using_name, PATH_BUF);
    file_add_ext(name, "dta", PATH_BUF);
    tok_copy_bounded(g_parsed.using_name, name, USING_NAME_SIZE);
}

const char* dta_use_args(const char* text) {
    tok_copy_bounded(s_args, text, sizeof s_args);
    return s_args;
}

int dta_read_header(int fd, DtaHeader* h) {
    s_pos = 0;
    s_size = file_size(fd);
    unsigned char b[DTA_HEADER_108] = {};
    int rc = read_exact(fd, b, 1);
    const int release = b[0];
    if (rc == 0 && (release < DTA_RELEASE_FIRST || release > DTA_RELEASE_LAST)) rc = refuse(610);
    if (rc == 0) rc = read_exact(fd, b + 1, header_size(release) - 1);
    if (rc) {
        file_close(fd);
        return rc;
    }
    // A size smaller than what was read is no size (a pipe or a device).
    if (s_size < s_pos) s_size = -1;
    *h = DtaHeader{};
    h->release = static_cast<unsigned char>(release == 103 ? 104 : release);
    h->filetype = b[2];
    if (release == 102) {
        h->byteorder = DTA_BYTEORDER_LOHI;
        h->nvar = get16(b + 4, false);
        h->nobs = get16(b + 6, false);
        copy_field(h->label, b + 8, DTA_LABEL_OLD);
    } else {
        h->byteorder = b[1];
        h->nvar = get16(b + 4, swapped(*h));
        h->nobs = get32(b + 6, swapped(*h));
        copy_field(h->label, b + 10, release >= 107 ? DATA_LABEL_SIZE : DTA_LABEL_OLD);
        if (release >= 105) {
            const unsigned char* stamp = b + (release >= 107 ? 91 : 42);
            if (stamp[DTA_STAMP_SIZE - 1] != 0) rc = 610;
            else std::memcpy(h->stamp, stamp, DTA_STAMP_SIZE);
        }
    }
    if (rc == 0 && h->filetype != DTA_FILETYPE) rc = 609;
    if (rc == 0 && (h->nvar < 0 || h->nobs < 0)) rc = 610;
    if (rc) {
        file_close(fd);
        return refuse(rc);
    }
    return 0;
}

int dta_read_formats(int fd, int release, int nvar, char (*formats)[VAR_FORMAT_SIZE]) {
    const int w = release >= 105 ? DTA_FORMAT_SIZE : DTA_FORMAT_OLD;
    std::vector<unsigned char> raw(static_cast<size_t>(nvar) * w);
    int rc = read_exact(fd, raw.data(), static_cast<long long>(raw.size()));
    if (rc) return rc;
    for (int v = 0; v < nvar; ++v) {
        std::memset(formats[v], 0, VAR_FORMAT_SIZE);
        copy_field(formats[v], raw.data() + static_cast<size_t>(v) * w, w);
    }
    return 0;
}

int dta_read_expansion(int fd, const DtaHeader* h, int merge, unsigned char* buffer) {
    if (h->release < 105) return 0;
    for (;;) {
        unsigned char head[3];
        if (int rc = read_exact(fd, head, sizeof head)) return rc;
        if (head[0] == DTA_EXP_END) return 0;
        const int len = get16(head + 1, swapped(*h));
        if (len < 0 || len > bytes_left()) return refuse(610);
        if (head[0] != DTA_EXP_CHAR) {
            if (int rc = skip_bytes(fd, len)) return rc;
            continue;
        }
        if (len <= DTA_EXP_CHAR_HEAD || len > DTA_EXP_MAX) return refuse(610);
        if (int rc = read_exact(fd, buffer, len)) return rc;
        char owner[VAR_NAME_SIZE], name[VAR_NAME_SIZE];
        copy_field(owner, buffer, DTA_NAME_SIZE);
        copy_field(name, buffer + DTA_NAME_SIZE, DTA_NAME_SIZE);
        buffer[len - 1] = 0;
        const char* text = reinterpret_cast<const char*>(buffer + DTA_EXP_CHAR_HEAD);
        if (!owner[0] || !var_name_valid(name)) return refuse(610);
        const bool dataset = std::strcmp(owner, "_dta") == 0;
        if (!dataset && !var_find_exact(owner)) {
            if (merge) continue;
            return err_not_found(owner);
        }
        if (merge) {
            int length = 0;
            if (dat_char_find(owner, name, &length)) continue;
        }
        if (int rc = dat_char_set(owner, name, text)) return rc;
    }
}

int dta_read_descriptors(int fd, const DtaHeader* h, DtaDescriptors* d) {
    const int n = h->nvar;
    d->type.assign(static_cast<size_t>(n), 0);
    if (int rc = read_types(fd, n, d->type.data(), &d->width)) return rc;
    d->name.assign(static_cast<size_t>(n) * VAR_NAME_SIZE, 0);
    auto names = reinterpret_cast<char (*)[VAR_NAME_SIZE]>(d->name.data());
    if (int rc = read_names(fd, n, names)) return rc;
    if (!names_valid(names, n, h->release)) return refuse(610);
    if (int rc = read_sort_list(fd, n, swapped(*h), &d->sort_key)) return rc;
    d->format.assign(static_cast<size_t>(n) * VAR_FORMAT_SIZE, 0);
    auto formats = reinterpret_cast<char (*)[VAR_FORMAT_SIZE]>(d->format.data());
    if (int rc = dta_read_formats(fd, h->release, n, formats)) return rc;
    d->vlabel.assign(static_cast<size_t>(n) * VAR_NAME_SIZE, 0);
    if (int rc = read_vlabel_names(fd, n, reinterpret_cast<char (*)[VAR_NAME_SIZE]>(d->vlabel.data())))
        return rc;
    std::vector<char> labels;
    int field = 0;
    if (int rc = read_var_labels(fd, n, h->release, &labels, &field)) return rc;
    d->label.clear();
    for (int v = 0; v < n; ++v) d->label.emplace_back(labels.data() + static_cast<size_t>(v) * field);
    return 0;
}

int dta_read_value_labels(int fd, int swap, int used_only, int release) {
    if (release >= 106) return read_labels_new(fd, swap != 0, used_only != 0);
    return read_labels_old(fd, swap != 0, used_only != 0);
}

int dta_read(int clear, int label, int ifin) {
    if (g_ds.changed && !clear) return err_report(13);
    char name[PATH_BUF];
    int fd = -1;
    DtaHeader h;
    if (int rc = open_using(name, &fd, &h)) return rc;
    dat_clear(1);
    return read_done(fd, read_whole(fd, h, label, ifin, name));
}

int dta_read_subset(int label) {
    char name[PATH_BUF];
    int fd = -1;
    DtaHeader h;
    if (int rc = open_using(name, &fd, &h)) return rc;
    dat_clear(1);
    return read_done(fd, read_subset(fd, h, label, name));
}
