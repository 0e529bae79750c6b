// Fuzz target: merge and append reading arbitrary bytes as their using file, each against the same data in memory; a refused file must leave those data as they were.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/dataset.h"
#include "data/value_labels.h"
#include "engine/memory.h"
#include "tests/fuzz/fuzz_data.h"

namespace {

// Each run starts from the sample data; the second sorts them by i, the
// key of the seed files, so that the keyed walk is reached.
const char* const k_runs[][2] = {
    {"", "merge using "},
    {"sort i", "merge i using "},
    {"sort i", "merge i using %, update replace nokeep"},
    {"", "append using "},
};

void fresh() {
    g_out.level = FUZZ_OUTPUT_OFF;
    dat_clear(1);
    mem_obj_drop_type(OBJ_VALUE_LABEL);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string file;
    if (!fuzz_write_input(".dta", data, size, &file)) return 0;
    for (const auto& run : k_runs) {
        fresh();
        if (!fuzz_make_data()) std::abort();
        if (run[0][0]) fuzz_line(run[0]);
        std::string line = run[1];
        const size_t at = line.find('%');
        if (at != std::string::npos) line.replace(at, 1, "\"" + file + "\"");
        else line += "\"" + file + "\"";
        const int nvar = g_ds.nvar, nobs = g_ds.nobs;
        const unsigned char changed = g_ds.changed;
        fuzz_line(line);
        // A merge that failed keeps the master's variables, observations
        // and changed flag.
        if (g_flags.last_rc != 0 && (g_ds.nvar != nvar || g_ds.nobs != nobs || g_ds.changed != changed))
            std::abort();
    }
    fresh();
    return 0;
}
