// Matrices written by a command only when it succeeds.
#include "matrix/mat_outputs.h"

#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/tempfiles.h"
#include "matrix/mat_family.h"
#include "matrix/mat_store.h"

namespace {

char* user_internal(char* out, const char* name) { return mat_internal_name(out, name, 'm'); }

}  // namespace

// Drops what was staged but not committed. After a successful commit the list is empty.
MatOutputs::~MatOutputs() {
    for (const Entry& e : entries_) mat_drop_named(e.temp);
}

const char* MatOutputs::stage(const char* name, bool keep, int* rc) {
    Entry& e = entries_.emplace_back();
    e.target = name;
    prog_temp_name(e.temp);
    *rc = 0;
    char from[MAT_INTERNAL_BUF], to[MAT_INTERNAL_BUF];
    user_internal(from, name);
    user_internal(to, e.temp);
    // With keep, the command starts from the present contents of the target; an absent target is
    // no error. The name is returned even when the copy fails, so callers must look at rc.
    if (keep && mat_exists(from)) *rc = mat_copy(to, from, true);
    mat_current_type = OBJ_MATRIX;
    return e.temp;
}

int MatOutputs::commit() {
    MatTypeGuard type(OBJ_MATRIX);
    // Default names are made for all entries before the first move, so running out of heap here
    // leaves every target unchanged.
    for (const Entry& e : entries_) {
        if (!mem_obj_find(e.temp, OBJ_MATRIX)) continue;
        const bool named =
            mem_obj_find(e.temp, OBJ_MATRIX_ROWS) != nullptr && mem_obj_find(e.temp, OBJ_MATRIX_COLS) != nullptr;
        if (!named && mat_user_default_names(e.temp) == ERR_HEAP_FULL) return ERR_HEAP_FULL;
    }
    for (const Entry& e : entries_) {
        if (!mem_obj_find(e.temp, OBJ_MATRIX)) continue;
        char from[MAT_INTERNAL_BUF], to[MAT_INTERNAL_BUF];
        mat_move(user_internal(to, e.target.c_str()), user_internal(from, e.temp), true);
    }
    // Stops the destructor from dropping names already moved.
    entries_.clear();
    return 0;
}
