// Fuzz target: dictionaries of infile and infix over arbitrary file
// contents (the data, when any, follow the dictionary in the same file),
// and the same contents as free-format data.
#include <cstdint>
#include <string>

#include "data/dataset.h"
#include "engine/memory.h"
#include "tests/fuzz/fuzz_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string file;
    if (!fuzz_write_input(".dct", data, size, &file)) return 0;
    const std::string quoted = "\"" + file + "\"";
    fuzz_line("infile using " + quoted + ", clear automatic");
    fuzz_line("infile using " + quoted + " in 2/5, clear");
    fuzz_line("infix using " + quoted + ", clear");
    fuzz_line("infix str a 1-3 b 4-9 2: c 1-2 using " + quoted + ", clear");
    fuzz_line("infile str5 a b:lab _skip c using " + quoted + ", clear automatic");
    fuzz_line("infile a b using " + quoted + ", byvariable(7) clear");
    dat_clear(1);
    return 0;
}
