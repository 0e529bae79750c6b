// Fuzz target: the .dta decoder over arbitrary bytes, and the loader that builds the dataset from them.
#include <cstdint>
#include <vector>

#include "data/dataset.h"
#include "data/dta.h"
#include "data/dta_decode.h"
#include "engine/memory.h"
#include "engine/output.h"
#include "tests/fuzz/fuzz_data.h"

namespace {

bool prepare() { return mem_set_size(MEM_DEFAULT_SIZE) == 0; }

// Decodes every section as far as the bytes allow.
void decode_all(const uint8_t* data, size_t size) {
    DtaDecoder d;
    if (dta_decode_header(&d, dta_source_memory(data, size))) return;
    if (d.header.nvar > DTA_MAX_VARS_DESCRIBE || dta_decode_descriptors(&d)) return;
    std::vector<DtaChar> chars;
    if (dta_decode_chars(&d, &chars)) return;
    std::vector<unsigned char> buffer(DTA_OBS_BUF + static_cast<size_t>(d.desc.width));
    const int per_block = d.desc.width > 0 ? DTA_OBS_BUF / d.desc.width + 1 : d.records_left;
    while (d.records_left > 0) {
        int got = 0;
        if (dta_decode_records(&d, buffer.data(), per_block, &got) || got == 0) return;
    }
    DtaLabelTable t;
    for (;;) {
        bool got = false;
        if (dta_decode_label(&d, &t, &got) || !got) return;
        if (d.header.release >= 106) dta_label_payload(&d, &t);
    }
}

// Keeps the even observations of the file.
int even_numbers(int, DtaFilter* filter) {
    filter->keep = [](int, int number) { return number % 2 == 0; };
    return 0;
}

// Loads the first and the last variable.
int first_and_last(std::vector<int>* vars) {
    vars->push_back(1);
    vars->push_back(g_ds.nvar);
    return 0;
}

void load(const uint8_t* data, size_t size, const DtaReadHooks* hooks) {
    g_out.level = FUZZ_OUTPUT_OFF;
    DtaDecoder d;
    if (dta_decode_header(&d, dta_source_memory(data, size))) return;
    dta_load(&d, "fuzz.dta", 1, hooks);
    dat_clear(1);
    mem_obj_drop_type(OBJ_VALUE_LABEL);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = prepare();
    if (!ready) return 0;
    decode_all(data, size);
    load(data, size, nullptr);
    DtaReadHooks subset;
    subset.select = first_and_last;
    subset.filter = even_numbers;
    load(data, size, &subset);
    return 0;
}
