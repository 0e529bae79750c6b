// The dataset in memory: counts, the changed flag and name checks.
#include "data/dataset.h"

#include <cstring>

#include "engine/messages.h"

Dataset g_ds;

int var_used_width() { return 0; }

bool var_table_alloc() { return true; }

void dat_clear() {
    g_ds.nvar = 0;
    g_ds.nobs = 0;
    g_ds.changed = 0;
    g_ds.label[0] = 0;
}

void dat_set_nvar(int n) {
    if (n < g_ds.nvar) g_ds.nvar = n;
}

namespace {
const char* const RESERVED[] = {"with", "using", "if", "in", "_pred", "_b", "_n", "_N", "float",
                                "double", "int", "long", "_uniform", "_coef", "_rc", "_pi",
                                "byte", "_cons"};
}

bool var_name_valid(const char* name) {
    size_t n = std::strlen(name);
    bool ok = n >= 1 && n <= 8 &&
              ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z') || name[0] == '_');
    for (size_t i = 1; ok && i < n; ++i) {
        char c = name[i];
        ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
    for (const char* r : RESERVED) {
        if (ok && std::strcmp(name, r) == 0) ok = false;
    }
    return ok;
}

int var_check_name(const char* name) { return var_name_valid(name) ? 0 : err_name(1, name); }
