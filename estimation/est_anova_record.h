// The saved analysis-of-variance model ("anova") and the walker over its packed term list.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

struct HeapObject;

constexpr int ANOVA_MAX_VARS = 800;         // model variables of one model
constexpr int ANOVA_MAX_TERMS = 256;        // terms are numbered in one byte
constexpr int ANOVA_TERMS_SIZE = 40001;     // bytes of the packed term list
constexpr int ANOVA_TERM_MAX_VARS = 8;      // variables of one term
constexpr int ANOVA_TERM_HEAD = 13;         // bytes of a term record before its slots

// Kinds of the model variables.
enum AnovaVarKind : uint8_t { ANOVA_CATEGORICAL = 0, ANOVA_CONTINUOUS = 1, ANOVA_UNCLASSIFIED = 2 };
// Error links other than the ordinal of an error term.
constexpr int ANOVA_LINK_RESIDUAL = -1;     // tested against the residual
constexpr int ANOVA_LINK_ERROR_ONLY = -2;   // an error term, not tested itself
// Operators written after the variables of a term.
enum AnovaOp : uint8_t { ANOVA_OP_LAST = 0, ANOVA_OP_STAR = 1, ANOVA_OP_BAR = 2 };

// The payload of the estimation object "anova", little-endian with no gaps:
// it is read and written whole, so its layout is a format of the program.
// Each term record in `terms`: int32 length (13 + 3n + c(6n + 2)), int32
// error link, uint8 term number, uint8 n, int16 cell count c, uint8
// has-continuous, int16 slots[n], uint8 ops[n], then c cells of int16 design
// column followed by n pairs (int16 level number, float32 value). A length
// of 0 ends the list.
#pragma pack(push, 1)
struct AnovaContext {
    double y_center;                 // subtracted from y before the sums
    int16_t depvar;                  // variable number, from 1
    char depname[10];
    int16_t nvars;                   // model variables
    int16_t vars[ANOVA_MAX_VARS];    // their variable numbers; the index is the slot
    uint8_t kinds[ANOVA_MAX_VARS];   // AnovaVarKind of each slot
    int16_t nterms;
    int16_t ncols;                   // design columns, the constant not counted
    uint8_t has_cons;
    uint8_t dev;                     // y centred at its mean
    uint8_t ss_type;                 // 1 partial, 2 sequential
    uint8_t wt_analytic;             // aweights rescaled to mean 1
    uint8_t spare;
    unsigned char terms[ANOVA_TERMS_SIZE];
};
#pragma pack(pop)
static_assert(sizeof(AnovaContext) == 42432, "the saved model's layout is fixed");

// Unaligned access to the values of the packed list.
inline int32_t anova_get_i32(const unsigned char* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void anova_put_i32(unsigned char* p, int32_t v) { std::memcpy(p, &v, 4); }
inline int16_t mem_get_i16(const unsigned char* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void mem_put_i16(unsigned char* p, int v) {
    const int16_t s = static_cast<int16_t>(v);
    std::memcpy(p, &s, 2);
}
inline float anova_get_f32(const unsigned char* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void anova_put_f32(unsigned char* p, float v) { std::memcpy(p, &v, 4); }

// The fields of the term record at a position of the list.
struct AnovaTermRef {
    AnovaContext* ctx;
    int pos;
    unsigned char* base() const { return ctx->terms + pos; }
    int length() const { return anova_get_i32(base()); }
    int error_link() const { return anova_get_i32(base() + 4); }
    void set_error_link(int k) const { anova_put_i32(base() + 4, k); }
    int number() const { return base()[8]; }
    int nvars() const { return base()[9]; }
    int ncells() const { return mem_get_i16(base() + 10); }
    bool has_continuous() const { return base()[12] != 0; }
    int slot(int i) const { return mem_get_i16(base() + ANOVA_TERM_HEAD + 2 * i); }
    int op(int i) const { return base()[ANOVA_TERM_HEAD + 2 * nvars() + i]; }
    int cell_size() const { return 6 * nvars() + 2; }
    unsigned char* cell(int c) const { return base() + ANOVA_TERM_HEAD + 3 * nvars() + c * cell_size(); }
    int cell_column(int c) const { return mem_get_i16(cell(c)); }
    int cell_level(int c, int i) const { return mem_get_i16(cell(c) + 2 + 6 * i); }
    float cell_value(int c, int i) const { return anova_get_f32(cell(c) + 4 + 6 * i); }
};

// The position of the next term (-1 gives the first), -1 after the last.
int est_anova_term_next(const AnovaContext* ctx, int pos);
// The position of the term whose term number is k, -1 when none.
int est_anova_term_by_number(const AnovaContext* ctx, int k);
// The 0-based ordinal of the term at a position.
int est_anova_term_ordinal(const AnovaContext* ctx, int pos);
// The position of the term of ordinal k, -1 past the end.
int est_anova_term_at(const AnovaContext* ctx, int k);
// Empties the model: no variables, terms or columns.
void est_anova_ctx_reset(AnovaContext* ctx);
// The slot of a model variable, -1 when it is not in the model.
int est_anova_var_slot(const AnovaContext* ctx, int var);

// Copies the saved "anova" of the current results into ctx; false when
// there is none.
bool est_anova_load(AnovaContext* ctx);
// The name of a slot from the saved "vn" list (empty when absent).
std::string est_anova_slot_name(HeapObject* vn, int slot);
// The saved "vn" list of the current results, or null.
HeapObject* est_anova_names();
// The term position and cell index of a design column; false when no cell
// has it.
bool est_anova_col_cell(AnovaContext* ctx, int column, int* term_pos, int* cell);
// The name of coefficient i (0-based): "_cons", or the term's names each
// with "[level]" joined by "*", as a[2]*b[1].
std::string est_anova_col_name(AnovaContext* ctx, int i, HeapObject* vn);
// The design column of coefficient i and back.
inline int est_anova_coef_column(const AnovaContext* ctx, int i) { return ctx->has_cons ? i + 1 : i + 2; }
inline int est_anova_column_coef(const AnovaContext* ctx, int column) {
    return ctx->has_cons ? column - 1 : column - 2;
}
