// Fuzz target: the tokenizer, macro expansion, expression compiler and
// evaluator and the display formats, over arbitrary expression texts given
// to display, replace (numeric and string) and count if, on a small dataset
// that holds every storage type, missing values and a by-group order.
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_data.h"

namespace {

// Longest expression text tried: longer ones only repeat the same paths.
constexpr size_t MAX_TEXT = 400;

bool prepare() { return mem_set_size(MEM_DEFAULT_SIZE) == 0 && fuzz_make_data(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = prepare();
    if (!ready || size > MAX_TEXT) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\0') c = ' ';
    // _request reads the keyboard and _page waits for a key.
    if (text.find("_r") != std::string::npos || text.find("_p") != std::string::npos) return 0;
    fuzz_line("display " + text);
    fuzz_line("replace y = " + text);
    fuzz_line("replace t = " + text);
    fuzz_line("count if " + text);
    fuzz_line("by b: replace y = " + text);
    return 0;
}
