// Fuzz target: insheet over arbitrary file contents, with the separator and
// names decided by the reader, then forced by the options.
#include <cstdint>
#include <string>

#include "data/dataset.h"
#include "data/value_labels.h"
#include "engine/memory.h"
#include "tests/fuzz/fuzz_data.h"

namespace {

std::string g_file;

bool prepare() {
    if (mem_set_size(MEM_DEFAULT_SIZE) != 0) return false;
    g_file = fuzz_temp_file(".csv");
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = prepare();
    if (!ready) return 0;
    if (!fuzz_write_file(g_file, data, size)) return 0;
    const std::string quoted = "\"" + g_file + "\"";
    const char* options[] = {", clear", ", clear comma names", ", clear tab nonames double"};
    for (const char* o : options) fuzz_line("insheet using " + quoted + o);
    // Given names, one of them typed differently from the file's count.
    fuzz_line("insheet a b c using " + quoted + ", clear");
    dat_clear(1);
    return 0;
}
