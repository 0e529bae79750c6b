// The record of the last linear fit ("regress") that post-estimation commands read.
#include "estimation/est_regress.h"

#include "engine/memory.h"

bool est_regress_read(RegressResults* out) {
    *out = RegressResults{};
    HeapObject* obj = mem_obj_find("regress", OBJ_EST);
    if (!obj) return false;
    const int n = mem_obj_payload_len(obj);
    mem_obj_read(obj, 0, out, n < static_cast<int>(sizeof *out) ? n : static_cast<int>(sizeof *out));
    return true;
}
