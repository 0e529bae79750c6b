// Saved results r(), e() and s(), and the numbered result values.
#include "engine/results.h"

#include <cstdio>
#include <cstring>

#include "data/missing.h"
#include "engine/format.h"
#include "engine/memory.h"
#include "engine/tokenizer.h"

double g_result[RES_NUMBERED];

namespace {

struct FastScalar {
    char name[9];
    double value;
};

FastScalar g_fast_r[RES_FAST];
int g_fast_r_count = 0;
int g_r_state = 0;   // bit 1: the fast array is open; bit 2: heap objects exist

// What the last lookup found.
int g_found_kind = 0;
double g_found_value = 0;
HeapObject* g_found_obj = nullptr;

}  // namespace

void res_clear_r() {
    if (g_r_state & 2) {
        for (int k = OBJ_R_SCALAR; k <= 25; ++k) mem_obj_drop_type(k);
    }
    g_fast_r_count = 0;
    g_r_state = 0;
}

void res_clear_r_result() {
    res_clear_r();
    for (double& v : g_result) v = MISSING;
}

void res_post_r_scalar(const char* name, double value) {
    if (!(g_r_state & 1)) {
        g_r_state |= 1;
        g_fast_r_count = 0;
    }
    if (g_fast_r_count < RES_FAST) {
        FastScalar& f = g_fast_r[g_fast_r_count++];
        tok_copy_bounded(f.name, name, sizeof f.name);
        f.value = value;
        return;
    }
    if (mem_obj_create(name, OBJ_R_SCALAR, 0, &value, sizeof value)) g_r_state |= 2;
}

int res_post_r_macro(const char* name, const char* text) {
    if (!*text) return 0;
    int n = static_cast<int>(std::strlen(text)) + 1;
    if (!mem_obj_create(name, OBJ_R_MACRO, n, text, n)) return 950;
    g_r_state |= 2;
    return 0;
}

int res_lookup(int cls, const char* name) {
    g_found_kind = 0;
    g_found_obj = nullptr;
    if (cls != 3) return 0;
    for (int i = 0; i < g_fast_r_count; ++i) {
        if (std::strcmp(g_fast_r[i].name, name) == 0) {
            g_found_value = g_fast_r[i].value;
            return g_found_kind = 15;
        }
    }
    if ((g_found_obj = mem_obj_find(name, OBJ_R_SCALAR))) {
        mem_obj_read(g_found_obj, 0, &g_found_value, sizeof g_found_value);
        return g_found_kind = 15;
    }
    if ((g_found_obj = mem_obj_find(name, OBJ_R_MACRO))) return g_found_kind = 20000;
    if ((g_found_obj = mem_obj_find(name, OBJ_R_MATRIX))) return g_found_kind = 9;
    return 0;
}

void res_fetch_text(char* buffer, int size) {
    buffer[0] = 0;
    if (size <= 0) return;
    if (g_found_kind == 15) {
        const char* t = out_format_num("%18.0g", g_found_value);
        while (*t == ' ') ++t;
        tok_copy_bounded(buffer, t, size);
    } else if (g_found_kind == 20000 && g_found_obj) {
        int n = mem_obj_value(g_found_obj);
        if (n > size) n = size;
        mem_obj_read(g_found_obj, 0, buffer, n);
        buffer[n - 1] = 0;
    } else if (g_found_kind == 9) {
        tok_copy_bounded(buffer, "matrix", size);
    }
}

double res_fetch_double() { return g_found_kind == 15 ? g_found_value : MISSING; }
