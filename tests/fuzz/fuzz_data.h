// The small dataset the command fuzz targets work on, and running a line as
// the command loop does with every text dropped.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "data/dataset.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/output.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"

// Every text is dropped: no style kind reaches this level.
constexpr unsigned char FUZZ_OUTPUT_OFF = 5;

// A file name of this process's own in the temporary directory.
inline std::string fuzz_temp_file(const char* extension) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/orvex_fuzz_" + std::to_string(getpid()) + extension;
}

// Writes an input to the file; false when that fails.
inline bool fuzz_write_file(const std::string& file, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// For targets that read a file: the data area at its start-up size and one
// file name are prepared on the first call; each input is then written to
// that file, whose name comes back in *file. False when a step fails.
inline bool fuzz_write_input(const char* extension, const uint8_t* data, size_t size,
                             std::string* file) {
    static const bool ready = mem_set_size(MEM_DEFAULT_SIZE) == 0;
    static const std::string name = fuzz_temp_file(extension);
    *file = name;
    return ready && fuzz_write_file(name, data, size);
}

inline void fuzz_line(const std::string& text) {
    g_out.level = FUZZ_OUTPUT_OFF;
    g_interp.break_flag = 0;
    std::snprintf(g_cmdbuf, CMD_BUF_SIZE, "%s", text.c_str());
    tok_set_input(g_cmdbuf);
    prog_execute();
}

// 40 observations of every storage type (b, i, l, f, x, s), with missing
// values, sorted by b; y and t to replace; a global g holding "x*2".
// True when the data came out as expected.
inline bool fuzz_make_data() {
    const char* setup[] = {
        "set obs 40",
        "generate byte b = mod(_n, 5)",
        "replace b = . in 7",
        "generate int i = _n * 300",
        "generate long l = -_n * 70000",
        "generate float f = _n / 3",
        "generate double x = _n / 7",
        "replace x = . in 3",
        "generate str12 s = \"text\" + string(_n)",
        "generate double y = 0",
        "generate str20 t = \"\"",
        "sort b",
        "global g \"x*2\"",
    };
    for (const char* s : setup) fuzz_line(s);
    return g_ds.nvar == 8 && g_ds.nobs == 40;
}
