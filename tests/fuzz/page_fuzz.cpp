// Fuzz target: the Viewer's page reader over arbitrary page files, each line reached from every direction, drawn and hit-tested across its width.
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_data.h"
#include "ui/common/canvas.h"
#include "ui/common/page_markup.h"
#include "ui/common/page_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string file;
    if (!fuzz_write_input(".tmp", data, size, &file)) return 0;
    static PageReader reader;
    if (!reader.open(file.c_str())) return 0;
    char text[PageReader::SHOWN + 1];
    const long long n = reader.count();
    // Forward, backward, then jumps that alternate between the ends.
    for (long long i = 0; i <= n; ++i) reader.line(i, text);
    for (long long i = n; i >= -1; --i) reader.line(i, text);
    for (long long i = 0; i < n; ++i) reader.line(i % 2 ? n - 1 - i : i, text);
    RecordCanvas canvas;
    for (long long i = 0; i < n && i < 64; ++i) {
        const int k = reader.line(i, text);
        const std::string_view line(text, static_cast<size_t>(k));
        page_draw_line(canvas, line, 10, 0, 8);
        std::string target;
        for (int x = -8; x < 8 * 260; x += 5) page_link_at(line, x, 8, &target);
        canvas.ops.clear();
    }
    reader.close();
    return 0;
}
