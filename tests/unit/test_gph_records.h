// Reading a saved graph back for tests: its records after the page record,
// each shown as a line of text.
#pragma once

#include <string>
#include <vector>

#include "graphics/gph_stream.h"

// The records after the page record, up to the end record or the end.
inline std::vector<GphRecord> gph_records_of(const std::string& bytes) {
    GphMemSource src{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
    GphDecoder d;
    GphRecord r;
    std::vector<GphRecord> out;
    int st = gph_decode_begin(&d, gph_mem_get, &src, &r);
    while (st == GPH_DEC_RECORD || st == GPH_DEC_UNKNOWN) {
        st = gph_decode_next(&d, &r);
        if (st == GPH_DEC_RECORD || st == GPH_DEC_UNKNOWN) out.push_back(r);
    }
    return out;
}

// "code: words" in decimal, a text record's text in quotes after them.
inline std::string gph_record_text(const GphRecord& r) {
    std::string s = std::to_string(r.code) + ":";
    for (int i = 0; i < gph_record_words(r.code); ++i) s += " " + std::to_string(r.v[i]);
    if (r.code == GPH_REC_TEXT) s += std::string(" '") + r.text + "'";
    return s;
}

// The records of one kind, as text.
inline std::vector<std::string> gph_records_coded(const std::vector<GphRecord>& recs, int code) {
    std::vector<std::string> out;
    for (const auto& r : recs)
        if (r.code == code) out.push_back(gph_record_text(r));
    return out;
}
