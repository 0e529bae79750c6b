// Fuzz target: dictionaries of infile and infix over arbitrary file
// contents (the data, when any, follow the dictionary in the same file),
// and the same contents as free-format data.
#include <cstdint>
#include <string>

#include "data/dataset.h"
#include "engine/memory.h"
#include "tests/fuzz/fuzz_data.h"

namespace {

std::string g_file;

bool prepare() {
    if (mem_set_size(MEM_DEFAULT_SIZE) != 0) return false;
    g_file = fuzz_temp_file(".dct");
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = prepare();
    if (!ready) return 0;
    if (!fuzz_write_file(g_file, data, size)) return 0;
    const std::string quoted = "\"" + g_file + "\"";
    fuzz_line("infile using " + quoted + ", clear automatic");
    fuzz_line("infile using " + quoted + " in 2/5, clear");
    fuzz_line("infix using " + quoted + ", clear");
    fuzz_line("infix str a 1-3 b 4-9 2: c 1-2 using " + quoted + ", clear");
    fuzz_line("infile str5 a b:lab _skip c using " + quoted + ", clear automatic");
    fuzz_line("infile a b using " + quoted + ", byvariable(7) clear");
    dat_clear(1);
    return 0;
}
