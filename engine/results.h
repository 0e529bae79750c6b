// Saved results r(), e() and s(), pending return results and numbered results.
#pragma once

struct HeapObject;

constexpr int RES_FAST = 20;     // fast scalars per class
constexpr int RES_NUMBERED = 21; // numbered result values 0 to 20

// Heap kinds of the results. The pending results that `return` builds in a
// running program live at the local-macro kind of its level plus these
// offsets, and become r() results (21 to 25) when the program ends.
enum ResKind : int {
    RES_R_SCALAR = 21, RES_R_MACRO = 22, RES_R_MATRIX = 23, RES_R_ROWS = 24, RES_R_COLS = 25,
    RES_E_SCALAR = 26, RES_E_MACRO = 27, RES_E_MATRIX = 28, RES_E_ROWS = 29, RES_E_COLS = 30,
    RES_S_MACRO = 31
};
enum : int {
    RES_PENDING_SCALAR = 1000, RES_PENDING_MACRO = 2000, RES_PENDING_MATRIX = 3000,
    RES_PENDING_ROWS = 4000, RES_PENDING_COLS = 5000
};

// Result classes of the lookups and listings.
enum ResClass : int { RES_CLASS_R = 3, RES_CLASS_PENDING = 4, RES_CLASS_E = 5, RES_CLASS_S = 6 };

// r() flags: the fast array is open; r() objects exist in the heap.
enum : int { RES_R_FAST_OPEN = 1, RES_R_IN_HEAP = 2 };

// What the last lookup found: 0 none, 1 fast r() entry, 2 fast e() entry,
// 3 heap scalar, 4 heap macro, 5 matrix; the fast index or the object.
struct ResultLookup {
    int kind = 0;
    int index = 0;
    HeapObject* obj = nullptr;
};
extern ResultLookup g_res_found;

extern double g_result[RES_NUMBERED];

// The current estimation kind and the flag that the coefficient names carry
// time-series operator prefixes (grouped row labels); both are cleared with
// e().
extern int g_est_kind;
extern int g_est_ts_names;

// ---- r() ----
void res_clear_r();
void res_clear_r_result();
void res_post_r_scalar(const char* name, double value);
// 0, or 950 when the heap is full (after its message).
int res_post_r_macro(const char* name, const char* text);
void res_update_r_scalar(const char* name, double value);
// The r() flags and the count of fast r() entries.
int res_r_flags();
int res_r_fast_count();
// Sets the r() flags; without RES_R_FAST_OPEN the fast array is empty.
void res_set_r_flags(int flags);

// ---- e() ----
void res_clear_e();
void res_drop_e_scalars_macros();
void res_drop_est_objects();
int res_post_e_scalar(const char* name, double value);   // 0 or 950
int res_post_e_macro(const char* name, const char* text); // 0 or 950
int res_e_scalars_to_store();                             // 0 or 950
void res_drop_e(const char* name);
int res_replace_e_scalar(const char* name, double value);
int res_replace_e_macro(const char* name, const char* text);
// The e() macro's text (empty when absent); returns the buffer.
char* res_get_e_macro(const char* name, char* buffer, int size);
// The e() scalar, missing when it is not a scalar.
double res_get_e_scalar(const char* name);

// e() entries kept together with their S_E_ global macros. The getters
// take buffers of RES_PAIR_BUF bytes.
constexpr int RES_PAIR_BUF = 80;
int res_post_vcetype(const char* text);
int res_replace_vcetype(const char* text);
char* res_get_vcetype(char* buffer);
int res_post_clustvar(const char* text);
char* res_get_clustvar(char* buffer);
void res_drop_clustvar();
int res_post_nclust(int n);
char* res_get_nclust(char* buffer);
void res_drop_nclust();

// ---- s() ----
void res_clear_s();

// ---- pending results of the running program (current local level) ----
void res_drop_pending(const char* name);
void res_clear_pending();
int res_post_pending_scalar(const char* name, double value);   // 0 or 950
// Moves the user matrix (kind 9 with its row and column names, 10 and 11)
// to the pending matrix of the result name; 111 (after its message) when
// there is no such matrix.
int res_matrix_post(const char* result_name, const char* matrix_name);
// `return add`: r() results whose names are not pending become pending,
// then r() is cleared; 0 or 950.
int res_return_add();

// The destination of a macro definition of `local` modes 4 (pending r()
// macro), 5 (e() macro) and 6 (s() macro): stores the text, replacing a
// result of that name; an empty text only deletes. 0 or 950.
int res_macro_define(int mode, const char* name, const char* text);

// ---- lookups ----
// Each returns 15 (scalar), 20000 (macro), 9 (matrix) or 0 and sets
// g_res_found.
int res_find_r(const char* name);
int res_find_e(const char* name);
int res_find_s(const char* name);
int res_find_pending(const char* name);
// Looks up a result of a class (3 r(), 4 pending, 5 e(), 6 s()).
int res_lookup(int cls, const char* name);
// The found value as text: a scalar by %18.0g without blanks, a macro's
// text (at most size - 1 characters), "matrix", or empty.
void res_fetch_text(char* buffer, int size);
// The found scalar; missing for anything else.
double res_fetch_double();
// 0 and the number when the found result is a scalar or a macro holding a
// valid number; 1 otherwise.
int res_fetch_number(double* result);

// ---- listings ----
// Lists a class (3 r(), 5 e(), 6 s()): the names that follow on the line,
// or everything with none or "_all"; esample_var says that the e(sample)
// variable exists, which the e() listing then names. 0, the break flag or a
// return code.
int res_list(int cls, bool esample_var);
// The "matrices:" section of the r() (23) or e() (28) family.
int res_list_matrices(int values_kind);
// Prints the r() flags and the fast r() array (for debug).
int res_debug_dump();

