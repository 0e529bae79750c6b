// The records a piece of drawing leaves in the display list, as text lines.
#include "tests/unit/graph_record.h"

#include <cstdio>
#include <cstdlib>

#include "engine/settings.h"
#include "graphics/gph_ops.h"
#include "graphics/gph_stream.h"
#include "graphics/graph.h"

namespace {

// Turns graph records into text lines that tests can compare or take numbers from. A drawing is
// captured by attaching a temporary file as the graph's output, then its bytes take the same
// decoding path as a saved graph. The capture borrows g_set and g_graph.
std::string record_line(const GphRecord& r) {
    char line[400];
    // The two point families hold the symbol in the code itself, seven codes each: GPH_REC_POINT +
    // 3 at 100, 200 gives "point 3 100 200".
    if (r.code == GPH_REC_TEXT)
        std::snprintf(line, sizeof line, "text '%s' %d %d v%d a%d", r.text, r.v[0], r.v[1], r.b[0], r.b[1]);
    else if (r.code == GPH_REC_TEXT_SIZE)
        std::snprintf(line, sizeof line, "size %d %d", r.v[0], r.v[1]);
    else if (r.code == GPH_REC_LINE)
        std::snprintf(line, sizeof line, "line %d %d %d %d s%d", r.v[0], r.v[1], r.v[2], r.v[3], r.b[0]);
    else if (r.code == GPH_REC_PEN)
        std::snprintf(line, sizeof line, "pen %d", r.b[0]);
    else if (r.code >= GPH_REC_POINT && r.code < GPH_REC_POINT + 7)
        std::snprintf(line, sizeof line, "point %d %d %d", r.code - GPH_REC_POINT, r.v[0], r.v[1]);
    else if (r.code >= GPH_REC_POINT_SIZED && r.code < GPH_REC_POINT_SIZED + 7)
        std::snprintf(line, sizeof line, "psize %d %d %d %d", r.code - GPH_REC_POINT_SIZED, r.v[0], r.v[1],
                      r.v[2]);
    else if (r.code == GPH_REC_BOX)
        std::snprintf(line, sizeof line, "box %d %d %d %d s%d", r.v[0], r.v[1], r.v[2], r.v[3], r.b[0]);
    else if (r.code == GPH_REC_PIE)
        std::snprintf(line, sizeof line, "pie %d %d %d %d %d s%d", r.v[0], r.v[1], r.v[2], r.v[3], r.v[4],
                      r.b[0]);
    else if (r.code == GPH_REC_CLEAR)
        std::snprintf(line, sizeof line, "clear %d %d %d %d", r.v[0], r.v[1], r.v[2], r.v[3]);
    else
        std::snprintf(line, sizeof line, "code %d", r.code);
    return line;
}

Ops decoded(GphByteFn get, void* source) {
    Ops ops;
    GphDecoder d;
    GphRecord r;
    // The first record is consumed here and never listed; if it cannot be read, as with empty
    // bytes, the list is empty.
    if (gph_decode_begin(&d, get, source, &r) != GPH_DEC_RECORD) return ops;
    // An unknown record is listed and decoding goes on; any other status ends the list, keeping
    // the lines gathered so far.
    for (int st = gph_decode_next(&d, &r); st == GPH_DEC_RECORD || st == GPH_DEC_UNKNOWN;
         st = gph_decode_next(&d, &r))
        ops.push_back(record_line(r));
    return ops;
}

}  // namespace

Ops gph_test_stream_ops(const std::string& bytes) {
    GphMemSource src{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
    return decoded(gph_mem_get, &src);
}

Ops gph_test_recorded(const std::function<void()>& draw) {
    // With graphics off nothing reaches the display list, so the stream is
    // taken from a .gph writer attached for the graph.
    std::FILE* f = std::tmpfile();
    if (!f) return {};
    const unsigned char graphics = g_set.graphics;
    g_set.graphics = 0;
    // Attached before gph_begin so that the stream holds the graph's opening records, which the
    // decoder needs first.
    g_graph.out_fd = fileno(f);
    g_graph.out_failed = 0;
    int was_open = 0;
    gph_begin(GPH_ROWS, GPH_COLS, &was_open);
    draw();
    gph_end(0, was_open);
    // Detached before fclose, since f owns the descriptor.
    g_graph.out_fd = 0;
    g_set.graphics = graphics;
    std::string bytes;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) bytes += static_cast<char>(c);
    std::fclose(f);
    Ops ops = gph_test_stream_ops(bytes);
    // Only a leading default size goes; an equal one set later by draw stays.
    if (ops.size() >= 1 && ops[0] == "size 570 290") ops.erase(ops.begin());
    return ops;
}

std::vector<long> record_numbers(const std::string& op) {
    std::string rest = op.substr(op.find(' ') + 1);
    // Cutting after the last quote keeps digits and quotes inside the text out: "text 'it's 5' 100
    // 200 v0 a1" gives 100, 200, 0, 1.
    if (op.rfind("text ", 0) == 0) rest = rest.substr(rest.rfind('\'') + 1);
    std::vector<long> out;
    for (const char* p = rest.c_str(); *p;) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        // No number starts here, so one character is skipped: "s2" passes the letter, then yields
        // 2.
        if (end == p) {
            ++p;
            continue;
        }
        out.push_back(v);
        p = end;
    }
    return out;
}
