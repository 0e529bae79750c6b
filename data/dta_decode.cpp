// Decoding .dta files from a byte source
#include "data/dta_decode.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/missing.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/file_layer.h"

namespace {

// Reads up to n bytes from the source: how many, or -1 on a read error.
long long source_read(DtaDecoder* d, void* buffer, long long n) {
    if (d->src.fd >= 0) return file_read(d->src.fd, buffer, n);
    const long long left = static_cast<long long>(d->src.size) - d->pos;
    const long long k = n < left ? n : left;
    if (k > 0) std::memcpy(buffer, d->src.data + d->pos, static_cast<size_t>(k));
    return k < 0 ? 0 : k;
}

// Reads exactly n bytes: 0, or 610 for a file that ends early and 692 for
// a read error.
int read_exact(DtaDecoder* d, void* buffer, long long n) {
    if (n <= 0) return 0;
    const long long r = source_read(d, buffer, n);
    if (r < 0) return 692;
    if (r < n) return 610;
    d->pos += n;
    return 0;
}

// Reads n bytes or, at the end of the file, none: *got says which. A file
// that ends inside the n bytes ends there too (the value-label sections
// end at the end of the file).
int read_or_end(DtaDecoder* d, void* buffer, long long n, bool* got) {
    const long long r = source_read(d, buffer, n);
    if (r < 0) return 692;
    *got = r == n;
    if (*got) d->pos += n;
    return 0;
}

// Skips pieces of this size when a part of the file is not wanted.
constexpr int SKIP_PIECE = 16384;

int skip_bytes(DtaDecoder* d, long long n) {
    if (d->src.fd < 0) {
        if (n > static_cast<long long>(d->src.size) - d->pos) return 610;
        d->pos += n;
        return 0;
    }
    unsigned char piece[SKIP_PIECE];
    while (n > 0) {
        const long long k = n < SKIP_PIECE ? n : SKIP_PIECE;
        if (int rc = read_exact(d, piece, k)) return rc;
        n -= k;
    }
    return 0;
}

// Bytes left in the file after what was read; a large number when the
// size is unknown.
long long bytes_left(const DtaDecoder* d) { return d->size < 0 ? (1LL << 62) : d->size - d->pos; }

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

int header_size(int release) {
    if (release == 102) return DTA_HEADER_102;
    if (release <= 104) return DTA_HEADER_104;
    if (release <= 106) return DTA_HEADER_106;
    return DTA_HEADER_108;
}

// ---------------------------------------------------------------- descriptors

// Reads n fixed-width fields of width bytes into slots of slot bytes, each
// terminated inside its field.
int read_fields(DtaDecoder* d, int n, int width, int slot, std::vector<char>* out) {
    std::vector<unsigned char> raw(static_cast<size_t>(n) * width);
    if (int rc = read_exact(d, raw.data(), static_cast<long long>(raw.size()))) return rc;
    out->assign(static_cast<size_t>(n) * slot, 0);
    for (int v = 0; v < n; ++v)
        copy_field(out->data() + static_cast<size_t>(v) * slot, raw.data() + static_cast<size_t>(v) * width, width);
    return 0;
}

}  // namespace

int dta_names_fault(const DtaDescriptors& desc, int n, int release, std::string* bad) {
    std::vector<std::string> seen;
    seen.reserve(static_cast<size_t>(n));
    for (int v = 1; v <= n; ++v) {
        std::string s(desc.name_of(v));
        const bool esample = s == DTA_ESAMPLE_NAME && desc.type[static_cast<size_t>(v - 1)] == ST_BYTE;
        std::string checked = s;
        if (release < 107) std::replace(checked.begin(), checked.end(), '.', '_');
        if (!esample && (s.empty() || !var_name_valid(checked.c_str()))) {
            if (bad) *bad = s;
            return DTA_NAME_INVALID;
        }
        seen.push_back(std::move(s));
    }
    std::sort(seen.begin(), seen.end());
    auto twice = std::adjacent_find(seen.begin(), seen.end());
    if (twice == seen.end()) return 0;
    if (bad) *bad = *twice;
    return DTA_NAME_REPEATED;
}

namespace {

// Reads n types; every byte must be a storage type. Sets the offsets and
// the record width.
int read_types(DtaDecoder* d, int n) {
    DtaDescriptors& desc = d->desc;
    desc.type.assign(static_cast<size_t>(n), 0);
    if (int rc = read_exact(d, desc.type.data(), n)) return rc;
    desc.offset.assign(static_cast<size_t>(n), 0);
    int w = 0;
    for (int v = 0; v < n; ++v) {
        if (!dta_type_valid(desc.type[static_cast<size_t>(v)])) return 610;
        desc.offset[static_cast<size_t>(v)] = w;
        w += var_type_size(desc.type[static_cast<size_t>(v)]);
    }
    desc.width = w;
    return 0;
}

// Reads the sort list of a file of n variables: entries from 1 to n, ended
// by 0 (entries after the 0 have no meaning). Earlier writers stored a key
// that named a variable twice as it was typed; such data are sorted by the
// entries before the repeat, so the key ends there.
int read_sort_list(DtaDecoder* d, int n) {
    std::vector<unsigned char> raw(static_cast<size_t>(n + 1) * 2);
    if (int rc = read_exact(d, raw.data(), static_cast<long long>(raw.size()))) return rc;
    std::vector<char> used(static_cast<size_t>(n) + 1, 0);
    std::vector<int>& key = d->desc.sort_key;
    key.clear();
    for (int k = 0; k <= n; ++k) {
        const int v = get16(raw.data() + 2 * k, d->swap);
        if (v == 0) return 0;
        if (v < 0 || v > n) return 610;
        if (used[static_cast<size_t>(v)]) return 0;
        used[static_cast<size_t>(v)] = 1;
        key.push_back(v);
    }
    return 610;   // no terminating 0
}

// What dta_decode_records does to each record: the numeric fields to
// reverse and the doubles that may hold the old missing value.
void plan_records(DtaDecoder* d) {
    const DtaDescriptors& desc = d->desc;
    d->swap_fields.clear();
    d->old_doubles.clear();
    for (size_t v = 0; v < desc.type.size(); ++v) {
        const StorageType t = desc.type[v];
        const int size = var_type_size(t);
        if (d->swap && !var_type_is_string(t) && size > 1) {
            d->swap_fields.push_back(desc.offset[v]);
            d->swap_fields.push_back(size);
        }
        if (d->header.release < 108 && t == ST_DOUBLE) {
            d->old_doubles.push_back(desc.offset[v]);
            d->old_doubles.push_back(static_cast<int>(v) + 1);
        }
    }
    d->converted.assign(desc.type.size() + 1, 0);
}

// Puts a record of the file into this machine's order and form.
void fix_record(DtaDecoder* d, unsigned char* rec) {
    for (size_t k = 0; k < d->swap_fields.size(); k += 2) file_swap_bytes(rec + d->swap_fields[k], d->swap_fields[k + 1]);
    for (size_t k = 0; k < d->old_doubles.size(); k += 2) {
        unsigned char* p = rec + d->old_doubles[k];
        double x;
        std::memcpy(&x, p, sizeof x);
        if (x == DTA_MISSING_OLD) {
            std::memcpy(p, &MISSING, sizeof x);
            d->converted[static_cast<size_t>(d->old_doubles[k + 1])] = 1;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- public

int dta_decode_header(DtaDecoder* d, DtaSource src) {
    *d = DtaDecoder{};
    d->src = src;
    d->size = src.fd >= 0 ? file_size(src.fd) : static_cast<long long>(src.size);
    unsigned char b[DTA_HEADER_108] = {};
    if (int rc = read_exact(d, b, 1)) return rc;
    const int release = b[0];
    if (release < DTA_RELEASE_FIRST || release > DTA_RELEASE_LAST) return 610;
    if (int rc = read_exact(d, b + 1, header_size(release) - 1)) return rc;
    // A size smaller than what was read is no size (a pipe or a device).
    if (d->size < d->pos) d->size = -1;
    DtaHeader* h = &d->header;
    h->release = static_cast<unsigned char>(release == 103 ? 104 : release);
    h->filetype = b[2];
    h->unused = b[DTA_HEADER_MARK_AT];
    if (release == 102) {
        h->byteorder = DTA_BYTEORDER_LOHI;
        h->nvar = get16(b + 4, false);
        h->nobs = get16(b + 6, false);
        copy_field(h->label, b + 8, DTA_LABEL_OLD);
    } else {
        h->byteorder = b[1];
        d->swap = h->byteorder != DTA_BYTEORDER_LOHI;
        h->nvar = get16(b + 4, d->swap);
        h->nobs = get32(b + 6, d->swap);
        copy_field(h->label, b + 10, release >= 107 ? DATA_LABEL_SIZE : DTA_LABEL_OLD);
        if (release >= 105) {
            const unsigned char* stamp = b + (release >= 107 ? 91 : 42);
            if (stamp[DTA_STAMP_SIZE - 1] != 0) return 610;
            std::memcpy(h->stamp, stamp, DTA_STAMP_SIZE);
        }
    }
    if (h->filetype != DTA_FILETYPE) return 609;
    if (h->nvar < 0 || h->nobs < 0) return 610;
    d->records_left = h->nobs;
    return 0;
}

int dta_decode_types(DtaDecoder* d) {
    if (d->types_read) return 0;
    if (int rc = read_types(d, d->header.nvar)) return rc;
    d->types_read = true;
    return 0;
}

int dta_decode_descriptors(DtaDecoder* d) {
    const int n = d->header.nvar;
    const int release = d->header.release;
    DtaDescriptors& desc = d->desc;
    if (int rc = dta_decode_types(d)) return rc;
    if (int rc = read_fields(d, n, DTA_NAME_SIZE, VAR_NAME_SIZE, &desc.name)) return rc;
    if (dta_names_fault(desc, n, release, nullptr)) return 610;
    if (int rc = read_sort_list(d, n)) return rc;
    const int fw = release >= 105 ? DTA_FORMAT_SIZE : DTA_FORMAT_OLD;
    if (int rc = read_fields(d, n, fw, VAR_FORMAT_SIZE, &desc.format)) return rc;
    if (int rc = read_fields(d, n, DTA_NAME_SIZE, VAR_NAME_SIZE, &desc.vlabel)) return rc;
    for (int v = 1; v <= n; ++v)
        if (desc.vlabel_of(v)[0] && !var_name_valid(desc.vlabel_of(v))) return 610;
    desc.label_size = release >= 107 ? DTA_VARLABEL_SIZE : DTA_VARLABEL_OLD;
    if (int rc = read_fields(d, n, desc.label_size, desc.label_size, &desc.label)) return rc;
    plan_records(d);
    return 0;
}

int dta_decode_chars(DtaDecoder* d, std::vector<DtaChar>* out) {
    out->clear();
    if (d->header.release >= 105) {
        std::vector<unsigned char> buffer;
        for (;;) {
            unsigned char head[3];
            if (int rc = read_exact(d, head, sizeof head)) return rc;
            if (head[0] == DTA_EXP_END) break;
            const int len = get16(head + 1, d->swap);
            if (len < 0 || len > bytes_left(d)) return 610;
            if (head[0] != DTA_EXP_CHAR) {
                if (int rc = skip_bytes(d, len)) return rc;
                continue;
            }
            if (len <= DTA_EXP_CHAR_HEAD || len > DTA_EXP_MAX) return 610;
            buffer.resize(static_cast<size_t>(len));
            if (int rc = read_exact(d, buffer.data(), len)) return rc;
            DtaChar c;
            copy_field(c.owner, buffer.data(), DTA_NAME_SIZE);
            copy_field(c.name, buffer.data() + DTA_NAME_SIZE, DTA_NAME_SIZE);
            if (!c.owner[0] || !var_name_valid(c.name)) return 610;
            buffer[static_cast<size_t>(len - 1)] = 0;
            c.text = reinterpret_cast<const char*>(buffer.data() + DTA_EXP_CHAR_HEAD);
            out->push_back(std::move(c));
        }
    }
    // The observations must all be there.
    if (static_cast<long long>(d->header.nobs) * d->desc.width > bytes_left(d)) return 610;
    return 0;
}

int dta_decode_records(DtaDecoder* d, unsigned char* buffer, int max, int* got) {
    const int count = std::min(max, d->records_left);
    *got = 0;
    if (count <= 0) return 0;
    const int w = d->desc.width;
    if (int rc = read_exact(d, buffer, static_cast<long long>(count) * w)) return rc;
    d->records_left -= count;
    if (!d->swap_fields.empty() || !d->old_doubles.empty())
        for (int r = 0; r < count; ++r) fix_record(d, buffer + static_cast<size_t>(r) * w);
    *got = count;
    return 0;
}

int dta_decode_skip_records(DtaDecoder* d) {
    const long long n = static_cast<long long>(d->records_left) * d->desc.width;
    d->records_left = 0;
    return skip_bytes(d, n);
}

bool dta_tail_unfinished(const DtaDecoder* d) {
    const int n = d->header.nvar;
    if (d->header.release != DTA_RELEASE_LAST || d->header.unused != DTA_APPENDING ||
        d->desc.vlabel.size() < static_cast<size_t>(n) * VAR_NAME_SIZE)
        return false;
    for (int v = 1; v <= n; ++v)
        if (d->desc.vlabel_of(v)[0]) return false;
    return true;
}

int dta_decode_label(DtaDecoder* d, DtaLabelTable* t, bool* got) {
    t->payload.clear();
    t->values.clear();
    t->texts.clear();
    if (dta_tail_unfinished(d)) {
        *got = false;
        return 0;
    }
    if (d->header.release >= 106) {
        unsigned char head[4 + DTA_LABNAME_SIZE];
        if (int rc = read_or_end(d, head, 4, got); rc || !*got) return rc;
        if (int rc = read_or_end(d, head + 4, DTA_LABNAME_SIZE, got); rc || !*got) return rc;
        const int32_t len = get32(head, d->swap);
        copy_field(t->name, head + 4, VAR_NAME_SIZE);
        if (len < 8 || len > bytes_left(d) || !var_name_valid(t->name)) return 610;
        t->payload.resize(static_cast<size_t>(len));
        return read_exact(d, t->payload.data(), len);
    }
    unsigned char head[2 + DTA_LABNAME_OLD];
    if (int rc = read_or_end(d, head, sizeof head, got); rc || !*got) return rc;
    const int n = get16(head, d->swap);
    copy_field(t->name, head + 2, VAR_NAME_SIZE);
    if (n < 0 || 10LL * n > bytes_left(d) || !var_name_valid(t->name)) return 610;
    t->values.assign(static_cast<size_t>(n), 0);
    t->texts.assign(static_cast<size_t>(n) * DTA_LABTEXT_OLD, 0);
    if (int rc = read_exact(d, t->values.data(), 2LL * n)) return rc;
    if (int rc = read_exact(d, t->texts.data(), static_cast<long long>(t->texts.size()))) return rc;
    if (d->swap)
        for (int16_t& v : t->values) file_swap_bytes(&v, 2);
    return 0;
}

int dta_label_payload(const DtaDecoder* d, DtaLabelTable* t) {
    std::vector<unsigned char>& p = t->payload;
    const int len = static_cast<int>(p.size());
    if (len < 8) return 610;
    // The count and text size account for the length exactly.
    const long long n = get32(p.data(), d->swap), size = get32(p.data() + 4, d->swap);
    if (n < 0 || size < 0 || 8 + 8 * n + size != len) return 610;
    if (d->swap && lab_swap(p.data(), len)) return 610;
    return lab_payload_valid(p.data(), len) ? 0 : 610;
}
