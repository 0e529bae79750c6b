// The saved analysis-of-variance model: walking its packed term list and naming its coefficients.
#include "estimation/est_anova_record.h"

#include <cstdio>

#include "engine/memory.h"
#include "estimation/est_results.h"

// Steps through term records packed end to end in ctx->terms, each opening with its own length in
// bytes; a zero length ends the list. A position of -1 asks for the first record, and -1 comes
// back at the end or when the next length would lie outside the buffer. The lookups by number,
// ordinal and column all walk with this function, and est_anova_col_name joins the column lookup
// to the stored variable names.
int est_anova_term_next(const AnovaContext* ctx, int pos) {
    int next = 0;
    if (pos >= 0) next = pos + anova_get_i32(ctx->terms + pos);
    if (next < 0 || next + 4 > ANOVA_TERMS_SIZE) return -1;
    return anova_get_i32(ctx->terms + next) == 0 ? -1 : next;
}

int est_anova_term_by_number(const AnovaContext* ctx, int k) {
    for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p))
        if (ctx->terms[p + 8] == k) return p;
    return -1;
}

// Counts from 0 and is the inverse of est_anova_term_at: with records at 0, 40 and 96, position 96
// gives 2, and 2 gives 96.
int est_anova_term_ordinal(const AnovaContext* ctx, int pos) {
    int k = 0;
    for (int p = est_anova_term_next(ctx, -1); p >= 0 && p < pos; p = est_anova_term_next(ctx, p)) ++k;
    return k;
}

int est_anova_term_at(const AnovaContext* ctx, int k) {
    int p = est_anova_term_next(ctx, -1);
    for (int i = 0; i < k && p >= 0; ++i) p = est_anova_term_next(ctx, p);
    return p;
}

void est_anova_ctx_reset(AnovaContext* ctx) {
    ctx->nvars = 0;
    ctx->nterms = 0;
    ctx->ncols = 0;
    // A zero length at the start makes the term list empty for every walk.
    anova_put_i32(ctx->terms, 0);
}

int est_anova_var_slot(const AnovaContext* ctx, int var) {
    for (int s = 0; s < ctx->nvars; ++s)
        if (ctx->vars[s] == var) return s;
    return -1;
}

bool est_anova_load(AnovaContext* ctx) {
    HeapObject* obj = mem_obj_find("anova", OBJ_EST, nullptr);
    // A payload shorter than the struct is refused before the read, so ctx stays unchanged on
    // failure.
    if (!obj || mem_obj_payload_len(obj) < static_cast<int>(sizeof(AnovaContext))) return false;
    mem_obj_read(obj, 0, ctx, sizeof(AnovaContext));
    return true;
}

HeapObject* est_anova_names() { return mem_obj_find("vn", OBJ_EST, nullptr); }

std::string est_anova_slot_name(HeapObject* vn, int slot) {
    if (!vn || (slot + 1) * EST_NAME_SIZE > mem_obj_payload_len(vn)) return std::string();
    // The extra zero byte ends a name that fills its whole slot.
    char name[EST_NAME_SIZE + 1] = {};
    mem_obj_read(vn, slot * EST_NAME_SIZE, name, EST_NAME_SIZE);
    return name;
}

bool est_anova_col_cell(AnovaContext* ctx, int column, int* term_pos, int* cell) {
    for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p)) {
        const AnovaTermRef t{ctx, p};
        const int c = t.ncells();
        // Skipping on the last cell relies on cell columns ascending within a term. The zero test
        // must come first, as there is no cell c - 1 in an empty term.
        if (c == 0 || t.cell_column(c - 1) < column) continue;
        for (int j = 0; j < c; ++j) {
            if (t.cell_column(j) == column) {
                *term_pos = p;
                *cell = j;
                return true;
            }
        }
    }
    return false;
}

std::string est_anova_col_name(AnovaContext* ctx, int i, HeapObject* vn) {
    if (ctx->has_cons && i == 0) return "_cons";
    int pos = 0, cell = 0;
    if (!est_anova_col_cell(ctx, est_anova_coef_column(ctx, i), &pos, &cell)) return std::string();
    const AnovaTermRef t{ctx, pos};
    std::string name;
    for (int v = 0; v < t.nvars(); ++v) {
        if (v) name += '*';
        name += est_anova_slot_name(vn, t.slot(v));
        const int level = t.cell_level(cell, v);
        // Level 0 adds no bracket: variables a and b at levels 1 and 0 give "a[1]*b".
        if (level != 0) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "[%d]", level);
            name += buf;
        }
    }
    return name;
}
