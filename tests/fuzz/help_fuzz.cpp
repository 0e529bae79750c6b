// Fuzz target: the help reader over arbitrary contents of the combined help
// file and of a topic's own file, asked for the topics its index names.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "engine/macros.h"
#include "engine/run_facts.h"
#include "tests/fuzz/fuzz_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string combined;
    if (!fuzz_write_input(".hlp", data, size, &combined)) return 0;
    static const std::string dir = fuzz_temp_file("_help");
    static const bool made = mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
    if (!made || !fuzz_write_file(dir + "/fz.hlp", data, size)) return 0;
    std::snprintf(g_help_path, PATH_BUF, "%s", combined.c_str());
    mac_set("S_ADO", (dir + "/").c_str());
    // The topics of the first index entries, then the topic file, a
    // redirect to it and a topic in the r() form.
    for (size_t i = 0; i < 3 && 5 + 16 * (i + 1) <= size; ++i) {
        std::string name(reinterpret_cast<const char*>(data) + 5 + 16 * i + 4, 12);
        name.resize(std::strlen(name.c_str()));
        fuzz_line("help " + name);
    }
    fuzz_line("help fz");
    fuzz_line("HELPCHK fz");
    fuzz_line("help r(fz)");
    return 0;
}
