// Fuzz target: the keyword-file scanner of search over arbitrary file
// contents, in each matching mode and with the detail shown.
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string file;
    if (!fuzz_write_input(".key", data, size, &file)) return 0;
    const std::string using_file = ", using(\"" + file + "\")";
    fuzz_line("search reg mean r(1)" + using_file);
    fuzz_line("search a b c" + using_file + " or exact historical");
    fuzz_line("search reg" + using_file + " entry class(manual)");
    fuzz_line("search smith" + using_file + " author nodetail noseparate");
    return 0;
}
