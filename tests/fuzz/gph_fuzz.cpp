// Fuzz target: the record stream decoder over arbitrary bytes, as given and
// behind a sound header, the replay of the same bytes from the display list
// onto a recording device, and graph using of them as a .gph file, whose
// saved redraw must hold no symbol beyond the format's seven.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/device/record_device.h"
#include "engine/tempfiles.h"
#include "graphics/display_list.h"
#include "graphics/graph.h"
#include "graphics/gph_stream.h"
#include "graphics/replay.h"
#include "engine/settings.h"
#include "tests/fuzz/fuzz_data.h"

namespace {

void decode(const unsigned char* data, size_t size) {
    GphMemSource src{data, size};
    GphDecoder d;
    GphRecord r;
    int st = gph_decode_begin(&d, gph_mem_get, &src, &r);
    while (st == GPH_DEC_RECORD || st == GPH_DEC_UNKNOWN) st = gph_decode_next(&d, &r);
    if (src.pos > size) __builtin_trap();
}

// graph using of the bytes as a file; the redraw it saved is decoded and
// checked.
void redraw(const unsigned char* data, size_t size) {
    std::string file;
    if (!fuzz_write_input(".gph", data, size, &file)) return;
    static const std::string out = fuzz_temp_file("_out.gph");
    std::remove(out.c_str());
    g_set.graphics = 0;
    fuzz_line("graph using \"" + file + "\", saving(\"" + out + "\", replace)");
    FILE* f = std::fopen(out.c_str(), "rb");
    if (!f) return;
    std::vector<unsigned char> saved;
    for (int c; (c = std::fgetc(f)) != EOF;) saved.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    GphMemSource src{saved.data(), saved.size()};
    GphDecoder d;
    GphRecord r;
    int st = gph_decode_begin(&d, gph_mem_get, &src, &r);
    while (st == GPH_DEC_RECORD || st == GPH_DEC_UNKNOWN) {
        if (st == GPH_DEC_UNKNOWN) std::abort();
        st = gph_decode_next(&d, &r);
    }
    if (st != GPH_DEC_END) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decode(data, size);
    std::vector<unsigned char> framed = {0x81, 0x84, 0x01, 0x02, 0x00, 0x17, 0x5a, 0x00, 0x7d};
    framed.insert(framed.end(), data, data + size);
    decode(framed.data(), framed.size());

    // The display list spills into the private temporary directory.
    static const bool ready = file_temp_init() || true;
    (void)ready;
    gph_rec_init();
    gph_rec_begin();
    for (unsigned char b : framed) gph_rec_put_byte(b);
    RecordDevice dev(640, 480);
    gph_replay(&dev, 0, 0, 640, 480, 0, 0);
    redraw(data, size);
    redraw(framed.data(), framed.size());
    return 0;
}
