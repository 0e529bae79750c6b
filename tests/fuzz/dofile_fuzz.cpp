// Fuzz target: the do-file reader (line ends of every kind, comments over
// several lines, #delimit and #review, over-long lines) over arbitrary file
// contents. The lines are read and put in the history, not run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "engine/input.h"
#include "engine/file_layer.h"
#include "tests/fuzz/fuzz_data.h"

namespace {

// Lines read from one input at most: far more than an input of the longest
// tried length can hold, so the limit only stops a reader that never ends.
constexpr int MAX_LINES = 100000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string file;
    if (!fuzz_write_input(".do", data, size, &file)) return 0;
    static const bool history = (inp_history_init(), true);
    (void)history;

    char name[PATH_BUF];
    std::snprintf(name, sizeof name, "%s", file.c_str());
    int rc = 0;
    DoFileReader* reader = inp_reader_open(name, &rc);
    if (!reader) return 0;
    g_out.level = FUZZ_OUTPUT_OFF;
    g_level.reader = reader;
    g_end_of_input = 0;
    g_input_rc = 0;
    g_level.delimit = 0;
    for (int lines = 0; lines < MAX_LINES; ++lines) {
        inp_read_line(CMD_BUF_SIZE, 1);
        if (g_end_of_input) break;
        inp_history_add(g_cmdbuf);
    }
    if (!g_end_of_input) std::abort();   // the reader never came to the end
    g_level.reader = nullptr;
    inp_reader_close(reader);
    return 0;
}
