// Writing .dta dataset files
#include "data/dta.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <vector>

#include "data/characteristics.h"
#include "data/missing.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/file_layer.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"

namespace {

void put16(unsigned char* p, int v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

void put32(unsigned char* p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>((u >> (8 * k)) & 0xFF);
}

// Copies a text into a fixed-width field, cut to width - 1 characters and
// padded with NULs.
void put_field(unsigned char* p, const char* text, int width) {
    std::memset(p, 0, static_cast<size_t>(width));
    const size_t n = strnlen(text, static_cast<size_t>(width - 1));
    std::memcpy(p, text, n);
}

// The value-label sets, oldest first, so that reading the file back
// creates them in the same order.
std::vector<HeapObject*> label_sets_oldest_first() {
    std::vector<HeapObject*> list;
    for (HeapObject* o = lab_next(nullptr, nullptr); o; o = lab_next(o, nullptr)) list.push_back(o);
    return std::vector<HeapObject*>(list.rbegin(), list.rend());
}

// The characteristics, oldest first, for the same reason.
std::vector<HeapObject*> chars_oldest_first() {
    std::vector<HeapObject*> list;
    char owner[VAR_NAME_SIZE], name[VAR_NAME_SIZE];
    for (HeapObject* o = dat_char_next(nullptr, nullptr, owner, name); o;
         o = dat_char_next(o, nullptr, owner, name))
        list.push_back(o);
    return std::vector<HeapObject*>(list.rbegin(), list.rend());
}

// The descriptors of the first n variables as a file of the release
// holds them: formats made plain for release 105, labels cut to its width.
DtaDescriptors describe_dataset(int n, bool old) {
    DtaDescriptors d;
    d.label_size = old ? DTA_VARLABEL_OLD : DTA_VARLABEL_SIZE;
    d.type.assign(g_ds.type, g_ds.type + n);
    d.name.assign(static_cast<size_t>(n) * VAR_NAME_SIZE, 0);
    d.format.assign(static_cast<size_t>(n) * VAR_FORMAT_SIZE, 0);
    d.vlabel.assign(static_cast<size_t>(n) * VAR_NAME_SIZE, 0);
    d.label.assign(static_cast<size_t>(n) * d.label_size, 0);
    for (int v = 0; v < n; ++v) {
        const size_t at = static_cast<size_t>(v);
        tok_copy_bounded(d.name.data() + at * VAR_NAME_SIZE, g_ds.name[v], VAR_NAME_SIZE);
        char* fmt = d.format.data() + at * VAR_FORMAT_SIZE;
        if (old) var_format_plain(fmt, g_ds.format[v], 5);
        else tok_copy_bounded(fmt, g_ds.format[v], VAR_FORMAT_SIZE);
        tok_copy_bounded(d.vlabel.data() + at * VAR_NAME_SIZE, g_ds.vlabel[v], VAR_NAME_SIZE);
        var_label_get_bounded(v + 1, d.label.data() + at * d.label_size, d.label_size);
    }
    for (int k = 0; k < n && g_ds.sort_key[k]; ++k) d.sort_key.push_back(g_ds.sort_key[k]);
    return d;
}

// The preserved copy is written through a larger buffer than save's: it
// moves the whole dataset at the speed of the page cache.
constexpr int COPY_BUF = 1 << 20;

// Writes the observation records of the first n variables (record width
// w) through a buffer of about buffer_bytes; an old-release file gets 2^333
// for a missing double. 0, 1 on Break, or 699 after a failed write.
int write_observations(int fd, int n, int w, bool old, int buffer_bytes) {
    std::vector<int> doubles;
    if (old)
        for (int v = 0; v < n; ++v)
            if (g_ds.type[v] == ST_DOUBLE) doubles.push_back(g_ds.offset[v]);
    // Observations without variables have no bytes to write.
    if (w <= 0) return 0;
    const int per_write = std::max(1, buffer_bytes / w);
    std::vector<unsigned char> buffer(static_cast<size_t>(per_write) * w);
    int held = 0;
    for (int i = 0; i < g_ds.nobs; ++i) {
        unsigned char* rec = buffer.data() + static_cast<size_t>(held) * w;
        std::memcpy(rec, mem_record(i), static_cast<size_t>(w));
        for (int off : doubles) {
            double d;
            std::memcpy(&d, rec + off, sizeof d);
            if (d == MISSING) std::memcpy(rec + off, &DTA_MISSING_OLD, sizeof d);
        }
        if (++held == per_write || i + 1 == g_ds.nobs) {
            if (file_write_checked(fd, buffer.data(), static_cast<long long>(held) * w)) return 699;
            held = 0;
            if (sys_poll_step()) return 1;
        }
    }
    return 0;
}

// Writes the value-label sets named by the first n variables, or every
// set with all_sets.
int write_value_labels(int fd, int n, bool all_sets) {
    const auto named = var_value_label_names(n);
    for (HeapObject* obj : label_sets_oldest_first()) {
        char name[VAR_NAME_SIZE];
        mem_obj_get_name(obj, name);
        if (!all_sets && !named.count(name)) continue;
        const int len = lab_payload_len(obj);
        if (len < 8 || len > mem_obj_payload_len(obj)) continue;
        unsigned char head[4 + DTA_LABNAME_SIZE];
        put32(head, len);
        put_field(head + 4, name, DTA_LABNAME_SIZE);
        if (file_write_checked(fd, head, sizeof head) ||
            file_write_checked(fd, mem_obj_payload(obj), len))
            return 699;
    }
    return 0;
}

// Closes and erases an unfinished output.
int abandon(FileOutput* out, int rc) {
    file_output_abandon(out);
    if (rc == 699) file_error(699, nullptr);
    return rc;
}

// copy marks the preserved copy: every value-label set, and the larger buffer.
int write_body(FileOutput* out, DtaHeader* h, int n, int w, bool old, bool label, bool copy = false) {
    const int fd = out->fd;
    file_write_checked_reset();
    if (dta_write_header(fd, h)) return 699;
    const std::vector<unsigned char> desc =
        dta_encode_descriptors(describe_dataset(n, old), old ? DTA_RELEASE_OLD : DTA_RELEASE_LAST);
    if (file_write_checked(fd, desc.data(), static_cast<long long>(desc.size()))) return 699;
    if (dta_write_expansion(fd, n)) return 699;
    if (int rc = write_observations(fd, n, w, old, copy ? COPY_BUF : DTA_OBS_BUF)) return rc;
    if (label && !old)
        if (int rc = write_value_labels(fd, n, copy)) return rc;
    return 0;
}

}  // namespace

std::vector<unsigned char> dta_encode_descriptors(const DtaDescriptors& d, int release) {
    const int n = static_cast<int>(d.type.size());
    const int label_w = release == DTA_RELEASE_OLD ? DTA_VARLABEL_OLD : DTA_VARLABEL_SIZE;
    std::vector<unsigned char> b(static_cast<size_t>(n) * (1 + DTA_NAME_SIZE + DTA_FORMAT_SIZE +
                                                           DTA_NAME_SIZE + label_w) +
                                 2 * static_cast<size_t>(n + 1));
    unsigned char* p = b.data();
    for (int v = 0; v < n; ++v) *p++ = d.type[static_cast<size_t>(v)];
    // Absent sections are written empty.
    auto text = [n](const std::vector<char>& block, int size, int v) {
        return block.size() >= static_cast<size_t>(n) * size && size > 0
                   ? block.data() + static_cast<size_t>(v - 1) * size
                   : "";
    };
    for (int v = 1; v <= n; ++v, p += DTA_NAME_SIZE) put_field(p, text(d.name, VAR_NAME_SIZE, v), DTA_NAME_SIZE);
    // Sort-key entries past the written variables end the key.
    int k = 0;
    for (; k < n && k < static_cast<int>(d.sort_key.size()) && d.sort_key[static_cast<size_t>(k)] >= 1 &&
           d.sort_key[static_cast<size_t>(k)] <= n;
         ++k)
        put16(p + 2 * k, d.sort_key[static_cast<size_t>(k)]);
    for (; k <= n; ++k) put16(p + 2 * k, 0);
    p += 2 * (n + 1);
    for (int v = 1; v <= n; ++v, p += DTA_FORMAT_SIZE)
        put_field(p, text(d.format, VAR_FORMAT_SIZE, v), DTA_FORMAT_SIZE);
    for (int v = 1; v <= n; ++v, p += DTA_NAME_SIZE) put_field(p, text(d.vlabel, VAR_NAME_SIZE, v), DTA_NAME_SIZE);
    for (int v = 1; v <= n; ++v, p += label_w) put_field(p, text(d.label, d.label_size, v), label_w);
    return b;
}

int dta_write_header(int fd, DtaHeader* h) {
    if (h->release != DTA_RELEASE_LAST && h->release != DTA_RELEASE_OLD) return 1;
    h->byteorder = DTA_BYTEORDER_LOHI;
    h->filetype = DTA_FILETYPE;
    h->unused = 0;
    tok_copy_bounded(h->label, g_ds.label, DATA_LABEL_SIZE);
    dta_time_stamp(h->stamp);
    h->stamp[DTA_STAMP_SIZE - 1] = 0;
    unsigned char b[DTA_HEADER_108] = {};
    b[0] = h->release;
    b[1] = h->byteorder;
    b[2] = h->filetype;
    put16(b + 4, h->nvar);
    put32(b + 6, h->nobs);
    const bool old = h->release == DTA_RELEASE_OLD;
    put_field(b + 10, h->label, old ? DTA_LABEL_OLD : DATA_LABEL_SIZE);
    std::memcpy(b + (old ? 42 : 91), h->stamp, DTA_STAMP_SIZE);
    return file_write_checked(fd, b, old ? DTA_HEADER_106 : DTA_HEADER_108);
}

int dta_write_expansion(int fd, int nvar) {
    std::vector<unsigned char> rec;
    for (HeapObject* obj : chars_oldest_first()) {
        char owner[VAR_NAME_SIZE], name[VAR_NAME_SIZE];
        mem_obj_get_name(obj, owner);
        // Only characteristics that the file's reader can attach again.
        if (std::strcmp(owner, "_dta") != 0) {
            const int v = var_find_exact(owner);
            if (v < 1 || v > nvar) continue;
        }
        std::memcpy(name, mem_obj_payload(obj), VAR_NAME_SIZE);
        name[VAR_NAME_SIZE - 1] = 0;
        const char* text = dat_char_text(obj);
        const size_t tlen = static_cast<size_t>(dat_char_text_len(obj));
        const size_t len = DTA_EXP_CHAR_HEAD + tlen + 1;
        if (tlen == 0 || len > static_cast<size_t>(DTA_EXP_MAX)) continue;
        rec.assign(3 + len, 0);
        rec[0] = DTA_EXP_CHAR;
        put16(rec.data() + 1, static_cast<int>(len));
        put_field(rec.data() + 3, owner, DTA_NAME_SIZE);
        put_field(rec.data() + 3 + DTA_NAME_SIZE, name, DTA_NAME_SIZE);
        std::memcpy(rec.data() + 3 + DTA_EXP_CHAR_HEAD, text, tlen);
        if (file_write_checked(fd, rec.data(), static_cast<long long>(rec.size()))) return 1;
    }
    const unsigned char end[3] = {DTA_EXP_END, 0, 0};
    return file_write_checked(fd, end, sizeof end);
}

int dta_names_refuse(const DtaDescriptors& desc, int n, int release) {
    std::string bad;
    const int fault = dta_names_fault(desc, n, release, &bad);
    if (fault == 0) return 0;
    if (fault == DTA_NAME_REPEATED) {
        out_styled_printf(STYLE_ERROR, "two variables are named %s; nothing written\n", bad.c_str());
        return 110;
    }
    out_styled_printf(STYLE_ERROR, "%s invalid name; nothing written\n", bad.c_str());
    return 198;
}

int dta_write(const char* filename, int replace, int label, int old, int all, bool own_name) {
    int n = g_ds.nvar;
    if (!all) {
        // The e(sample) marker goes last and is left out.
        const int e = var_find_exact("(e)");
        if (e) {
            if (dat_move_var(e, n)) return err_report(ERR_NO_ROOM_OBS);
            --n;
        }
    }
    if (n == 0) return err_report(ERR_NO_VARIABLES);
    const int w = g_ds.offset[n - 1] + var_type_size(g_ds.type[n - 1]);
    if (w > DTA_MAX_WIDTH) return err_report(ERR_LIMIT);
    const int release = old ? DTA_RELEASE_OLD : DTA_RELEASE_LAST;
    if (int rc = dta_names_refuse(describe_dataset(n, old != 0), n, release)) return rc;

    FileOutput out;
    char name[PATH_BUF];
    if (int rc = dta_file_name(filename, name, !own_name)) return rc;
    if (int rc = file_output_open(&out, name, FOPEN_WRITE | (replace ? FOPEN_REPLACE : 0))) return rc;
    DtaHeader h;
    h.release = static_cast<unsigned char>(old ? DTA_RELEASE_OLD : DTA_RELEASE_LAST);
    h.nvar = static_cast<int16_t>(n);
    h.nobs = g_ds.nobs;
    if (int rc = write_body(&out, &h, n, w, old != 0, label != 0)) return abandon(&out, rc);
    if (int rc = file_output_commit(&out)) return rc;
    file_error(697, out.name);
    g_ds.changed = 0;
    int rc = mac_set("S_FN", out.name);
    if (rc == 0) rc = mac_set("S_FNDATE", h.stamp);
    return rc;
}

int dta_write_copy(const char* path) {
    const int n = g_ds.nvar;
    const int w = var_used_width();
    if (w > DTA_MAX_WIDTH) return err_report(ERR_LIMIT);
    // A copy that could not be read back would end the program at restore.
    if (int rc = dta_names_refuse(describe_dataset(n, false), n, DTA_RELEASE_LAST)) return rc;
    FileOutput out;
    // Without the replace flag the file is created exclusively: a name
    // that exists already (or a planted link) is never written through.
    if (int rc = file_output_open(&out, path, FOPEN_WRITE)) return rc;
    DtaHeader h;
    h.release = static_cast<unsigned char>(DTA_RELEASE_LAST);
    h.nvar = static_cast<int16_t>(n);
    h.nobs = g_ds.nobs;
    if (int rc = write_body(&out, &h, n, w, false, true, true)) return abandon(&out, rc);
    return file_output_commit(&out);
}
