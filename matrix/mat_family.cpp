// Matrix families, row and column names, and whole-matrix drop, copy and move.
#include "matrix/mat_family.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/missing.h"
#include "engine/interp_state.h"
#include "engine/level_state.h"
#include "engine/messages.h"
#include "engine/tempfiles.h"
#include "engine/tokenizer.h"

// Keeps the separate heap objects that make up a matrix in step: values, row names, column names
// and a scalar share one name and differ by kind code. An internal name is a family letter
// followed by the matrix name; the letter picks the codes, and the rest is what the heap is
// searched for. mat_find looks under the global mat_current_type, so callers select the family
// first, and many functions here leave it changed. Allocating or freeing can move heap objects, so
// pointers and handles are found again afterwards. When the heap is full, a half-built matrix is
// dropped whole.
const char* const MAT_WORK1 = "<mat1>";
const char* const MAT_WORK2 = "<mat2>";
const char* const MAT_WORK3 = "<mat3>";
// Eight characters, the longest name mat_drop acts on.
const char* const MAT_WORKSUB = "<matsub>";

namespace {

// Kind codes of the families: values, row names, column names, scalar.
constexpr int USER_CODES[4] = {9, 10, 11, 15};
constexpr int R_CODES[4] = {23, 24, 25, 21};
constexpr int E_CODES[4] = {28, 29, 30, 26};
// Per-level families count from the level of local macros, so that a
// return() matrix lives where return and its pending results look for it.
constexpr int LEVEL_OFFSETS[4] = {3000, 4000, 5000, 1000};

// Letters other than m, r and e mean the per-level family, whose codes move with the local level:
// at level 2 the values are 3002 and the row names 4002.
int family_code(char letter, int which) {
    switch (letter) {
    case 'm': return USER_CODES[which];
    case 'r': return R_CODES[which];
    case 'e': return E_CODES[which];
    default: return LEVEL_OFFSETS[which] + g_level.local_level;
    }
}

// Finds a sibling code from a values code, such as 24 from 23 for row names. A code outside the
// three fixed families is taken as per-level, and the answer is for the current level, not one
// worked out from the code passed in.
int code_of(int values_code, int which) {
    for (const int* f : {USER_CODES, R_CODES, E_CODES})
        if (values_code == f[0]) return f[which];
    return LEVEL_OFFSETS[which] + g_level.local_level;
}

const char* base_name(const char* internal) { return internal + 1; }

// A field that fills its full width has no terminator in the record, so dst needs n + 1 bytes.
void copy_field(char* dst, const unsigned char* src, int n) {
    std::memcpy(dst, src, static_cast<size_t>(n));
    dst[n] = '\0';
}

// Text longer than the field is cut to n bytes, and a null src leaves the field all zeros.
void fill_field(unsigned char* dst, const char* src, int n) {
    std::memset(dst, 0, static_cast<size_t>(n));
    if (src) std::memcpy(dst, src, std::min(std::strlen(src), static_cast<size_t>(n)));
}

// NaN, infinities and values at or above MISSING all become MISSING, so a matrix stores just one
// missing value.
inline double finite_or_missing(double v) { return std::isfinite(v) && v < MISSING ? v : MISSING; }

}  // namespace

char* mat_internal_name(char* out, const char* name, char letter) {
    out[0] = letter;
    tok_copy_bounded(out + 1, name, MAT_INTERNAL_BUF - 1);
    return out;
}

int mat_type_code(const char* internal) { return family_code(internal[0], 0); }
int mat_rownames_code(const char* internal) { return family_code(internal[0], 1); }
int mat_colnames_code(const char* internal) { return family_code(internal[0], 2); }
int mat_rownames_code_of(int code) { return code_of(code, 1); }
int mat_colnames_code_of(int code) { return code_of(code, 2); }
int mat_scalar_code_of(int code) { return code_of(code, 3); }
void mat_select(const char* internal) { mat_current_type = mat_type_code(internal); }

// Writes record i as equation, name, prefix, in that order and at fixed widths; mat_get_name
// relies on the same layout. The equation "_" is stored as empty, so both spellings of no equation
// read back alike.
void mat_put_name(HeapObject* stripe, int i, const char* eq, const char* prefix, const char* name) {
    unsigned char rec[MATNAME_SIZE];
    fill_field(rec, eq && std::strcmp(eq, "_") != 0 ? eq : nullptr, MATNAME_EQ);
    fill_field(rec + MATNAME_EQ, name, MATNAME_NAME);
    fill_field(rec + MATNAME_EQ + MATNAME_NAME, prefix, MATNAME_TS);
    mem_obj_write(stripe, MATNAME_SIZE * i, rec, MATNAME_SIZE);
}

// Any output may be null when it is not wanted. Without a stripe the equation and prefix come back
// empty and the name is made up from the index.
void mat_get_name(HeapObject* stripe, int i, char* eq, char* prefix, char* name) {
    if (!stripe) {
        if (eq) eq[0] = '\0';
        if (prefix) prefix[0] = '\0';
        if (name) {
            char num[16];
            std::snprintf(num, sizeof num, "_%d", i);
            std::snprintf(name, MATNAME_NAME + 1, "%.*s", MATNAME_NAME, num);
        }
        return;
    }
    unsigned char rec[MATNAME_SIZE];
    mem_obj_read(stripe, MATNAME_SIZE * i, rec, MATNAME_SIZE);
    if (eq) copy_field(eq, rec, MATNAME_EQ);
    if (name) copy_field(name, rec + MATNAME_EQ, MATNAME_NAME);
    if (prefix) copy_field(prefix, rec + MATNAME_EQ + MATNAME_NAME, MATNAME_TS);
}

// A stripe of the right length is reused with its old contents, so the caller must write every
// record. One of another length is freed first; null means that the heap is full.
HeapObject* mat_stripe_alloc(const char* name, int values_code, int columns, int n) {
    const int kind = columns ? mat_colnames_code_of(values_code) : mat_rownames_code_of(values_code);
    int count = 0;
    HeapObject* old = mem_obj_find(name, kind, &count);
    if (old && count == n) return old;
    if (old) mem_obj_free(old);
    return mem_obj_alloc(name, kind, n, MATNAME_SIZE * n);
}

MatStripe mat_read_stripe(const char* internal, int side, int n) {
    const int kind = side == 1 ? mat_rownames_code(internal) : mat_colnames_code(internal);
    int count = 0;
    HeapObject* stripe = mem_obj_find(base_name(internal), kind, &count);
    MatStripe out(static_cast<size_t>(n > 0 ? n : 0));
    // Entries past the end of a short stripe are read as if there were none, which gives them
    // made-up names instead of reading beyond the object.
    for (int i = 0; i < n; ++i)
        mat_get_name(i < count ? stripe : nullptr, i, out[i].eq, out[i].ts, out[i].name);
    return out;
}

// On a full heap the whole matrix is dropped, values included, so callers need no cleanup of their
// own after a failure.
int mat_write_stripe(const char* internal, int side, const MatStripe& names) {
    HeapObject* stripe = mat_stripe_alloc(base_name(internal), mat_type_code(internal), side == 2,
                                          static_cast<int>(names.size()));
    if (!stripe) {
        mat_drop_internal(internal);
        return ERR_HEAP_FULL;
    }
    for (size_t i = 0; i < names.size(); ++i)
        mat_put_name(stripe, static_cast<int>(i), names[i].eq, names[i].ts, names[i].name);
    return 0;
}

void mat_numbered_name(char* out, char letter, int n) {
    char text[24];
    std::snprintf(text, sizeof text, "%c%d", letter, n);
    tok_copy_bounded(out, text, MATNAME_NAME + 1);
}

MatStripe mat_default_stripe(char letter, int n) {
    MatStripe out(static_cast<size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) mat_numbered_name(out[i].name, letter, i + 1);
    return out;
}

// Names the rows r1, r2 and so on and the columns c1, c2 and so on, taking the sizes from the
// stored matrix, which must exist already. The selected family is put back as soon as the matrix
// is found.
int mat_default_names(const char* name, int values_code) {
    MatTypeGuard type(values_code);
    MatHandle h;
    mat_find(name, &h);
    type.restore();
    for (int side = 1; side <= 2; ++side) {
        const int n = side == 1 ? h.rows : h.cols;
        // The pointer is used only until the next allocation, which may move the object; the
        // second side therefore fetches its own.
        HeapObject* stripe = mat_stripe_alloc(name, values_code, side == 2, n);
        if (!stripe) return ERR_HEAP_FULL;
        char text[MATNAME_NAME + 1];
        for (int i = 0; i < n; ++i) {
            mat_numbered_name(text, side == 1 ? 'r' : 'c', i + 1);
            mat_put_name(stripe, i, nullptr, nullptr, text);
        }
    }
    return mat_break_code();
}

int mat_user_default_names(const char* name) { return mat_default_names(name, USER_CODES[0]); }

int mat_create_named(MatHandle* h, const char* internal, int kind, int rows, int cols) {
    mat_select(internal);
    if (!mat_create(h, base_name(internal), kind, rows, cols)) return ERR_HEAP_FULL;
    int rc = mat_default_names(base_name(internal), mat_type_code(internal));
    // Only a full heap undoes the matrix. Another nonzero code, such as a break, is passed on with
    // the matrix and its handle in place.
    if (rc == ERR_HEAP_FULL) {
        mat_drop_internal(internal);
        *h = MatHandle{};
        return rc;
    }
    // The handle from mat_create may be stale once the name stripes were allocated, so the matrix
    // is looked up again.
    mat_select(internal);
    mat_find(base_name(internal), h);
    return rc;
}

// The old matrix of that name goes first, along with its names and scalar, so a failed creation
// leaves neither old nor new.
int mat_create_user(MatHandle* h, const char* name, int kind, int rows, int cols) {
    mat_drop_named(name);
    char internal[MAT_INTERNAL_BUF];
    return mat_create_named(h, mat_internal_name(internal, name, 'm'), kind, rows, cols);
}

void mat_drop(const char* name, int values_code) {
    const int kinds[4] = {values_code, mat_rownames_code_of(values_code),
                          mat_colnames_code_of(values_code), mat_scalar_code_of(values_code)};
    // Names compare whole: a name longer than 8 characters names no object.
    if (std::strlen(name) > 8) return;
    // The objects are collected before any is freed, because freeing can move the others and would
    // upset the walk from one match to the next.
    std::vector<HeapObject*> drop;
    for (int k : kinds)
        for (HeapObject* o = mem_obj_find(name, k); o; o = mem_obj_find_next(o, name, k)) drop.push_back(o);
    mem_obj_free_list(&drop);
}

void mat_drop_named(const char* name) { mat_drop(name, USER_CODES[0]); }

void mat_drop_internal(const char* internal) { mat_drop(base_name(internal), mat_type_code(internal)); }

// A matrix with no rows or no columns counts as not found, like a missing one. On success the
// family stays selected, which mat_convert_storage relies on for its store.
int mat_fetch(const char* internal, MatHandle* h) {
    mat_select(internal);
    mat_find(base_name(internal), h);
    if (!h->obj || h->rows == 0 || h->cols == 0) return err_name(5, mat_shown_name(internal).c_str());
    return 0;
}

// Unlike mat_fetch this reports no error and accepts an empty matrix, but it too leaves the family
// of the name selected.
bool mat_exists(const char* internal) {
    MatHandle h;
    mat_select(internal);
    mat_find(base_name(internal), &h);
    return h.obj != nullptr;
}

std::string mat_shown_name(const char* internal) {
    std::string n = base_name(internal);
    switch (internal[0]) {
    case 'm': return n;
    case 'r': return "r(" + n + ")";
    case 'e': return "e(" + n + ")";
    default: return "return(" + n + ")";
    }
}

int mat_copy(const char* dst, const char* src, bool drop_first) {
    // Needed before the drop: with drop_first, copying a matrix onto itself would destroy it.
    if (std::strcmp(dst, src) == 0) return 0;
    if (drop_first) mat_drop_internal(dst);
    const int kinds[3][2] = {{mat_type_code(dst), mat_type_code(src)},
                             {mat_rownames_code(dst), mat_rownames_code(src)},
                             {mat_colnames_code(dst), mat_colnames_code(src)}};
    // Looked up before the copy so that a failure can be told apart: no source is error 5, while a
    // source that is there means that the heap is full.
    const bool present = mem_obj_find(base_name(src), kinds[0][1]) != nullptr;
    if (!mem_obj_copy(base_name(dst), kinds[0][0], base_name(src), kinds[0][1], true)) {
        if (!present) return err_name(5, mat_shown_name(src).c_str());
        mat_drop_internal(dst);
        return ERR_HEAP_FULL;
    }
    for (int s = 1; s <= 2; ++s) {
        // A source without this stripe is no error; the copy fails only when there was something
        // to copy.
        const bool has = mem_obj_find(base_name(src), kinds[s][1]) != nullptr;
        if (!mem_obj_copy(base_name(dst), kinds[s][0], base_name(src), kinds[s][1], true) && has) {
            mat_drop_internal(dst);
            return ERR_HEAP_FULL;
        }
    }
    return 0;
}

// Renames and retypes the source's objects instead of copying them, so no second set of values is
// needed on the heap. The scalar is not moved; with drop_first the destination's own scalar goes
// too.
int mat_move(const char* dst, const char* src, bool drop_first) {
    if (std::strcmp(dst, src) == 0) return 0;
    if (drop_first) mat_drop_internal(dst);
    HeapObject* objs[3] = {mem_obj_find(base_name(src), mat_type_code(src)),
                           mem_obj_find(base_name(src), mat_rownames_code(src)),
                           mem_obj_find(base_name(src), mat_colnames_code(src))};
    // A source lacking values or either stripe cannot be moved: both matrices are dropped and
    // error 5 names the source.
    if (!objs[0] || !objs[1] || !objs[2]) {
        mat_drop_internal(dst);
        mat_drop_internal(src);
        return err_name(5, mat_shown_name(src).c_str());
    }
    const int kinds[3] = {mat_type_code(dst), mat_rownames_code(dst), mat_colnames_code(dst)};
    for (int i = 0; i < 3; ++i) {
        mem_obj_free_named(base_name(dst), kinds[i]);
        // Freeing may move the source objects: find them again.
        HeapObject* o = mem_obj_find(base_name(src), i == 0 ? mat_type_code(src)
                                                     : i == 1 ? mat_rownames_code(src)
                                                              : mat_colnames_code(src));
        mem_obj_set_name(o, base_name(dst));
        mem_obj_set_type(o, kinds[i]);
    }
    return 0;
}

int mat_copy_stripes(const char* dst, const char* src) {
    MatHandle hs;
    mat_select(src);
    mat_find(base_name(src), &hs);
    // Both stripes are read into memory before either is written, since writing can free or move
    // heap objects.
    MatStripe r = mat_read_stripe(src, 1, hs.rows), c = mat_read_stripe(src, 2, hs.cols);
    if (int rc = mat_write_stripe(dst, 1, r)) return rc;
    return mat_write_stripe(dst, 2, c);
}

int mat_copy_stripes_transposed(const char* dst, const char* src) {
    MatHandle hs;
    mat_select(src);
    mat_find(base_name(src), &hs);
    // Reading both sides first also lets dst and src be the same matrix, whose row names would
    // otherwise be overwritten before they were used.
    MatStripe r = mat_read_stripe(src, 1, hs.rows), c = mat_read_stripe(src, 2, hs.cols);
    if (int rc = mat_write_stripe(dst, 1, c)) return rc;
    return mat_write_stripe(dst, 2, r);
}

void mat_fix_placeholder_names(const char* internal) {
    for (int side = 1; side <= 2; ++side) {
        const int kind = side == 1 ? mat_rownames_code(internal) : mat_colnames_code(internal);
        int count = 0;
        HeapObject* stripe = mem_obj_find(base_name(internal), kind, &count);
        if (!stripe) continue;
        for (int i = 0; i < count; ++i) {
            char eq[MATNAME_EQ + 1], ts[MATNAME_TS + 1], name[MATNAME_NAME + 1];
            mat_get_name(stripe, i, eq, ts, name);
            // Only names that begin with a bar are replaced, by position: the third row becomes
            // r3. Its equation and prefix are written back unchanged.
            if (name[0] != '|') continue;
            mat_numbered_name(name, side == 1 ? 'r' : 'c', i + 1);
            mat_put_name(stripe, i, eq, ts, name);
        }
    }
}

int mat_convert_storage(int kind, const char* internal) {
    MatHandle h;
    if (int rc = mat_fetch(internal, &h)) return rc;
    if (h.kind == kind) return 0;
    // The limit is checked before the full buffer is allocated, and a matrix already of the wanted
    // kind returns earlier without meeting it.
    const int ms = mat_matsize();
    if (h.rows > ms || h.cols > ms) return err_report(ERR_MATSIZE);
    // The values pass through a full rows by cols buffer, so that they are out of the heap before
    // the store under the same name replaces them.
    std::vector<double> a(static_cast<size_t>(h.rows) * h.cols);
    mat_read_all(&h, a.data());
    if (!mat_store_strided(base_name(internal), kind, a.data(), h.cols, 0, h.rows - 1, 0,
                           h.cols - 1)) {
        mat_drop_internal(internal);
        return ERR_HEAP_FULL;
    }
    return 0;
}

// An empty equation and "_" count as the same, in either argument.
bool mat_eq_match(const char* a, const char* b) {
    auto norm = [](const char* s) { return std::strcmp(s, "_") == 0 ? "" : s; };
    return std::strcmp(norm(a), norm(b)) == 0;
}

bool mat_is_symmetric(const char* internal) {
    MatHandle h;
    mat_select(internal);
    mat_find(base_name(internal), &h);
    if (!h.obj) return false;
    if (h.kind == MAT_SYM) return true;
    if (h.rows != h.cols) return false;
    // Each pair below the diagonal is compared with its mirror above it, and the first pair out of
    // tolerance ends the test.
    for (int i = 0; i < h.rows; ++i) {
        for (int j = 0; j < i; ++j) {
            const double aij = mat_get_elem(&h, i, j), aji = mat_get_elem(&h, j, i);
            const double aii = mat_get_elem(&h, i, i), ajj = mat_get_elem(&h, j, j);
            const double d = aij - aji;
            // The gap may be up to 1e-8 of the geometric mean of the two diagonal elements. With
            // both equal to 1, a gap of 1e-9 passes (1e-18 against 1e-16) and one of 1e-7 fails
            // (1e-14).
            if (d * d <= 1e-16 * std::fabs(aii) * std::fabs(ajj)) continue;
            // A zero on the diagonal makes the bound above zero, so a tolerance based on the
            // element itself, plus 1e-8, is used instead.
            if ((aii == 0 || ajj == 0) && std::fabs(d) <= 1e-8 * std::fabs(aij) + 1e-8) continue;
            return false;
        }
    }
    return true;
}

// Finds a run of neighbouring entries with the same equation, by name or as # and a number; an
// empty string means the first run. first and last are zero-based and inclusive: for equations a,
// a, b, both b and #2 give 2 and 2. On an error they are left unset.
int mat_name_range(int* first, int* last, const char* equation, int count, HeapObject* stripe) {
    char eq[MATNAME_EQ + 1];
    auto eq_at = [&](int i) {
        mat_get_name(stripe, i, eq, nullptr, nullptr);
        return std::string(eq);
    };
    int wanted = 1;
    std::string target;
    bool by_number = equation[0] == '#' || equation[0] == '\0';
    if (equation[0] == '#') {
        if (tok_parse_int(equation + 1, &wanted) != 0) return err_report(ERR_SYNTAX_QUIET);
    } else if (!by_number) {
        target = equation;
    }
    int seen = 0;
    for (int i = 0; i < count;) {
        std::string e = eq_at(i);
        int j = i;
        while (j + 1 < count && eq_at(j + 1) == e) ++j;
        // Runs are counted, not distinct names, so an equation that comes back after another one
        // counts again; a search by name stops at its first run.
        ++seen;
        if (by_number ? seen == wanted : e == target) {
            *first = i;
            *last = j;
            return 0;
        }
        i = j + 1;
    }
    if (by_number) {
        char text[32];
        std::snprintf(text, sizeof text, "equation %d", wanted);
        return err_name(5, text);
    }
    return err_name(5, equation);
}

// Joins the parts as equation:prefix.name, leaving out an empty part with its separator: eq1, L
// and x give eq1:L.x.
std::string mat_full_name(const MatName& n) {
    std::string s;
    if (n.eq[0]) s = std::string(n.eq) + ":";
    if (n.ts[0]) s += std::string(n.ts) + ".";
    return s + n.name;
}

// Builds the new matrix under a temporary name in the same family and moves it into place only
// when it is complete, so a full heap while storing leaves the old matrix as it was.
int mat_store_replacing(const char* internal, int kind, double* a, int stride, int rows, int cols,
                        const MatStripe& row_names, const MatStripe& col_names) {
    char staged[MAT_INTERNAL_BUF];
    staged[0] = internal[0];
    prog_temp_name(staged + 1);
    if (int rc = mat_store_named(staged, kind, a, stride, rows, cols, row_names, col_names)) {
        mat_drop_internal(staged);
        return rc;
    }
    return mat_move(internal, staged, true);
}

// Changes the caller's buffer: values that cannot be stored are replaced by MISSING in a itself.
// Elements between cols and stride are not touched.
int mat_store_named(const char* internal, int kind, double* a, int stride, int rows, int cols,
                    const MatStripe& row_names, const MatStripe& col_names) {
    for (int i = 0; i < rows; ++i) {
        // The row offset is computed in 64 bits, since 50000 rows at a stride of 50000 reach
        // 2.5e9, beyond a 32-bit int.
        double* r = a + static_cast<int64_t>(i) * stride;
        for (int j = 0; j < cols; ++j) r[j] = finite_or_missing(r[j]);
    }
    mat_select(internal);
    if (!mat_store_strided(base_name(internal), kind, a, stride, 0, rows - 1, 0, cols - 1)) {
        mat_drop_internal(internal);
        return ERR_HEAP_FULL;
    }
    // A failure here needs no drop, because mat_write_stripe has already removed the matrix.
    if (int rc = mat_write_stripe(internal, 1, row_names)) return rc;
    return mat_write_stripe(internal, 2, col_names);
}
