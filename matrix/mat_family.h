// Matrix families, row and column names, and whole-matrix drop, copy and move.
#pragma once
#include <string>
#include <vector>

#include "matrix/mat_store.h"

// Internal matrix names: a kind letter ('m' user, 'r' r(), 'e' e(), any
// other letter, 'R' for return(), the per-level family) and the name.
constexpr int MAT_INTERNAL_BUF = 12;
// A row or column name record on the heap: equation (8), name (8) and
// time-series prefix (19), each NUL-padded.
constexpr int MATNAME_EQ = 8;
constexpr int MATNAME_NAME = 8;
constexpr int MATNAME_TS = 19;
constexpr int MATNAME_SIZE = MATNAME_EQ + MATNAME_NAME + MATNAME_TS;

// One row or column name, each field terminated.
struct MatName {
    char eq[MATNAME_EQ + 1] = {};
    char name[MATNAME_NAME + 1] = {};
    char ts[MATNAME_TS + 1] = {};
};
using MatStripe = std::vector<MatName>;

// The names of the work matrices of the matrix command and the scratch name
// under which results are built.
extern const char* const MAT_WORK1;   // "<mat1>"
extern const char* const MAT_WORK2;   // "<mat2>"
extern const char* const MAT_WORK3;   // "<mat3>"
extern const char* const MAT_WORKSUB; // "<matsub>"

char* mat_internal_name(char* out, const char* name, char letter);
int mat_type_code(const char* internal);
int mat_rownames_code(const char* internal);
int mat_colnames_code(const char* internal);
int mat_rownames_code_of(int code);
int mat_colnames_code_of(int code);
int mat_scalar_code_of(int code);
// Selects the family's values type as the current matrix type.
void mat_select(const char* internal);

// Stripe records.
void mat_put_name(HeapObject* stripe, int i, const char* eq, const char* prefix, const char* name);
void mat_get_name(HeapObject* stripe, int i, char* eq, char* prefix, char* name);
HeapObject* mat_stripe_alloc(const char* name, int values_code, int columns, int n);
// The row (side 1) or column (side 2) names of a matrix, n of them; absent
// stripes read as "_0", "_1", ...
MatStripe mat_read_stripe(const char* internal, int side, int n);
// Writes a stripe; 950 when the heap is full (the matrix is then dropped).
int mat_write_stripe(const char* internal, int side, const MatStripe& names);
MatStripe mat_default_stripe(char letter, int n);
// The name of a letter and a 1-based number ("r1", "c12") into 9 bytes.
void mat_numbered_name(char* out, char letter, int n);
int mat_default_names(const char* name, int values_code);
int mat_user_default_names(const char* name);

// Whole matrices.
int mat_create_named(MatHandle* h, const char* internal, int kind, int rows, int cols);
int mat_create_user(MatHandle* h, const char* name, int kind, int rows, int cols);
void mat_drop(const char* name, int values_code);
void mat_drop_named(const char* name);
void mat_drop_internal(const char* internal);
// Finds the matrix; an absent or empty one gives "not found" (111).
int mat_fetch(const char* internal, MatHandle* h);
bool mat_exists(const char* internal);
int mat_copy(const char* dst, const char* src, bool drop_first);
int mat_move(const char* dst, const char* src, bool drop_first);
int mat_copy_stripes(const char* dst, const char* src);
int mat_copy_stripes_transposed(const char* dst, const char* src);
void mat_fix_placeholder_names(const char* internal);
int mat_convert_storage(int kind, const char* internal);
bool mat_eq_match(const char* a, const char* b);
bool mat_is_symmetric(const char* internal);
int mat_name_range(int* first, int* last, const char* equation, int count, HeapObject* stripe);
// The text form of a name: eq:prefix.name, parts left out when empty.
std::string mat_full_name(const MatName& n);
// The matrix name without its kind letter as messages show it: "A",
// "r(A)", "e(A)" or "return(A)".
std::string mat_shown_name(const char* internal);
// Stores rows x cols elements of a (row stride) as the internal name's
// matrix with the given storage kind and names; every non-finite element
// becomes missing. 950 (nothing left behind) when the heap is full.
int mat_store_named(const char* internal, int kind, double* a, int stride, int rows, int cols,
                    const MatStripe& rows_names, const MatStripe& col_names);
// The same, the matrix of that name replaced only once the new one is
// whole: a full heap leaves it as it was.
int mat_store_replacing(const char* internal, int kind, double* a, int stride, int rows, int cols,
                        const MatStripe& rows_names, const MatStripe& col_names);
