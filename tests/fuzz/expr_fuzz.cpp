// Fuzz target: the tokenizer, macro expansion, expression compiler and
// evaluator and the display formats, over arbitrary expression texts given
// to display, replace (numeric and string) and count if, on a small dataset
// that holds every storage type, missing values and a by-group order.
#include <cstdint>
#include <cstdio>
#include <string>

#include "data/dataset.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"

namespace {

// Every text is dropped: no style kind reaches this level.
constexpr unsigned char OUTPUT_OFF = 5;
// Longest expression text tried: longer ones only repeat the same paths.
constexpr size_t MAX_TEXT = 400;

void line(const std::string& text) {
    g_out.level = OUTPUT_OFF;
    g_interp.break_flag = 0;
    std::snprintf(g_cmdbuf, CMD_BUF_SIZE, "%s", text.c_str());
    tok_set_input(g_cmdbuf);
    prog_execute();
}

bool prepare() {
    if (mem_set_size(MEM_DEFAULT_SIZE) != 0) return false;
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
    for (const char* s : setup) line(s);
    return g_ds.nvar == 8 && g_ds.nobs == 40;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = prepare();
    if (!ready || size > MAX_TEXT) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\0') c = ' ';
    // _request reads the keyboard and _page waits for a key.
    if (text.find("_r") != std::string::npos || text.find("_p") != std::string::npos) return 0;
    line("display " + text);
    line("replace y = " + text);
    line("replace t = " + text);
    line("count if " + text);
    line("by b: replace y = " + text);
    return 0;
}
