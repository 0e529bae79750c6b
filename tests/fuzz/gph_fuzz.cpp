// Fuzz target: the record stream decoder over arbitrary bytes, as given and
// behind a sound header, and the replay of the same bytes from the display
// list onto a recording device.
#include <cstdint>
#include <vector>

#include "graphics/device/record_device.h"
#include "engine/tempfiles.h"
#include "graphics/display_list.h"
#include "graphics/graph.h"
#include "graphics/gph_stream.h"
#include "graphics/replay.h"

namespace {

void decode(const unsigned char* data, size_t size) {
    GphMemSource src{data, size};
    GphDecoder d;
    GphRecord r;
    int st = gph_decode_begin(&d, gph_mem_get, &src, &r);
    while (st == GPH_DEC_RECORD || st == GPH_DEC_UNKNOWN) st = gph_decode_next(&d, &r);
    if (src.pos > size) __builtin_trap();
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
    return 0;
}
