// Fuzz target: insheet over arbitrary file contents, with the separator and
// names decided by the reader, then forced by the options.
#include <cstdint>
#include <string>

#include "data/dataset.h"
#include "data/value_labels.h"
#include "engine/memory.h"
#include "tests/fuzz/fuzz_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string file;
    if (!fuzz_write_input(".csv", data, size, &file)) return 0;
    const std::string quoted = "\"" + file + "\"";
    const char* options[] = {", clear", ", clear comma names", ", clear tab nonames double"};
    for (const char* o : options) fuzz_line("insheet using " + quoted + o);
    // Given names, one of them typed differently from the file's count.
    fuzz_line("insheet a b c using " + quoted + ", clear");
    dat_clear(1);
    return 0;
}
