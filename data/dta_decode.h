// Decoding .dta files from a byte source: header, descriptors, expansion records, observation records, value labels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/dta.h"

// The decoder reads a file front to back in its sections' order and checks
// everything it reads against the layout and the bytes that are left: a
// short, damaged or hostile file gives 610 (692 on a read error, 609 for a
// file type other than 1). It prints nothing and touches neither the
// dataset nor the parser; the loaders (use, describe using and, later,
// merge, append and restore) print the file message and build from what it
// hands them. A decode is used as:
//   DtaDecoder d;
//   dta_decode_header(&d, dta_source_file(fd));
//   dta_decode_descriptors(&d);        (or dta_decode_types first)
//   dta_decode_chars(&d, &chars);
//   while (records left) dta_decode_records(&d, buffer, per_block, &got);
//   while (dta_decode_label(&d, &table, &got) == 0 && got) ...

// Where the bytes come from: an open file, or a block of memory.
struct DtaSource {
    int fd = -1;
    const unsigned char* data = nullptr;
    size_t size = 0;
};
inline DtaSource dta_source_file(int fd) {
    DtaSource s;
    s.fd = fd;
    return s;
}
inline DtaSource dta_source_memory(const void* data, size_t size) {
    DtaSource s;
    s.data = static_cast<const unsigned char*>(data);
    s.size = size;
    return s;
}

// A characteristic of the expansion records: its owner ("_dta" or a
// variable's name, not checked against any dataset), name and text.
struct DtaChar {
    char owner[VAR_NAME_SIZE] = {};
    char name[VAR_NAME_SIZE] = {};
    std::string text;
};

// A value-label table as the file holds it.
struct DtaLabelTable {
    char name[VAR_NAME_SIZE] = {};
    // Release 106 and later: the set's payload, integers in the file's
    // order (dta_label_payload turns them into this machine's).
    std::vector<unsigned char> payload;
    // Before 106: the values (in this machine's order) and 8-byte texts.
    std::vector<int16_t> values;
    std::vector<char> texts;
};

struct DtaDecoder {
    DtaSource src;
    long long pos = 0;        // bytes read from the start of the file
    long long size = -1;      // the source's size, -1 when unknown (a pipe)
    DtaHeader header;
    DtaDescriptors desc;
    bool types_read = false;
    int records_left = 0;     // records not yet decoded
    // Set by dta_decode_records for each variable (from 1) in which a
    // missing double of a file before release 108 was met.
    std::vector<char> converted;
    bool swap = false;        // the file's order is not this machine's
    std::vector<int> swap_fields;   // offset and size of each numeric field to reverse
    std::vector<int> old_doubles;   // offset and variable of each double, before 108
};

// Reads and checks the header. 0, 609, 610 or 692.
int dta_decode_header(DtaDecoder* d, DtaSource src);
// Reads the types into d->desc, each a storage type, with the offsets and
// the record width. 0, 610 or 692.
int dta_decode_types(DtaDecoder* d);
// Reads and checks the descriptor sections into d->desc (the types first,
// unless dta_decode_types has read them): names valid and unique (a "."
// allowed before release 107), the sort list of distinct variables ended by
// 0, value-label names empty or valid. 0, 610 or 692.
int dta_decode_descriptors(DtaDecoder* d);
// Reads the expansion records (release 105 and later) up to the
// observations, keeping the characteristics in out (records of other
// types are passed over), and checks that the file holds every record.
// 0, 610 or 692.
int dta_decode_chars(DtaDecoder* d, std::vector<DtaChar>* out);
// Reads the next records, at most max of them, into buffer (max times the
// record width), in this machine's byte order and with the missing double
// of files before release 108 made the missing value; *got is how many.
// 0, 610 or 692.
int dta_decode_records(DtaDecoder* d, unsigned char* buffer, int max, int* got);
// Passes over the records that are left.
int dta_decode_skip_records(DtaDecoder* d);
// Whether what follows the counted observations is an append that never
// finished (DTA_APPENDING in a release-108 header whose variables name no
// value label): such a file has no value-label tables to read.
bool dta_tail_unfinished(const DtaDecoder* d);
// Reads the next value-label table; *got is false at the end of the file
// and after the observations of a file whose append never finished.
// 0, 610 or 692.
int dta_decode_label(DtaDecoder* d, DtaLabelTable* t, bool* got);
// Checks a table's payload (release 106 and later) and puts its integers
// in this machine's order: 0, or 610 when it is not well formed.
int dta_label_payload(const DtaDecoder* d, DtaLabelTable* t);
