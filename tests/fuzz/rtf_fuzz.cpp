// Fuzz target: the do-file editor's rich-text reader over arbitrary file
// contents; what it reads is written back and must read the same again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui/common/doedit_rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    if (!doed_rtf_read(std::string_view(reinterpret_cast<const char*>(data), size), &text)) return 0;
    // The reader never makes more characters than it was given bytes.
    if (text.size() > size) std::abort();
    std::u16string again;
    if (!doed_rtf_read(doed_rtf_write(text, "Courier New", 10), &again) || again != text) std::abort();
    return 0;
}
