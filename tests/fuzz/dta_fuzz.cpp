// Fuzz target: the .dta readers (use, use with a varlist, describe using) over arbitrary file contents.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "data/dataset.h"
#include "data/dta.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/tempfiles.h"
#include "engine/tokenizer.h"
#include "tests/fuzz/fuzz_data.h"

namespace {

std::string g_file;

bool prepare() {
    if (mem_set_size(MEM_DEFAULT_SIZE) != 0) return false;
    g_file = fuzz_temp_file(".dta");
    return true;
}

// Runs a handler over an argument text as the dispatcher would.
int run(int (*handler)(int), const std::string& args) {
    g_out.level = FUZZ_OUTPUT_OFF;
    g_interp.break_flag = 0;
    syn_accept_defaults();
    tok_set_input(args.c_str());
    const int rc = handler(0);
    g_committed_vars = g_ds.nvar;
    return rc;
}

int describe(int) { return dta_describe_using(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = prepare();
    if (!ready) return 0;
    if (!fuzz_write_file(g_file, data, size)) return 0;

    const std::string quoted = "\"" + g_file + "\"";
    run(cmd_use, "using " + quoted + ", clear");
    // The subset reader, with a condition, over the first variable read.
    if (g_ds.nvar > 0) {
        const std::string first = g_ds.name[0];
        run(cmd_use, first + " if _n > 1 using " + quoted + ", clear");
    }
    run(describe, "using " + quoted + ", detail");
    dat_clear(1);
    mem_obj_drop_type(OBJ_VALUE_LABEL);
    return 0;
}
