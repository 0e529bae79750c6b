// Expression code shared by the compiler, the function table and the evaluator.
#pragma once
#include <cmath>
#include <cstdint>

#include "data/expr.h"
#include "data/missing.h"

// Opcodes of the stack machine. Operand words that follow an opcode are
// noted; a function's first argument is on top of its stack when it runs.
enum ExpOp : uint16_t {
    OP_OR = 1, OP_AND = 2, OP_EQ = 3, OP_NE = 4, OP_GE = 5, OP_LE = 6, OP_LT = 7, OP_GT = 8,
    OP_ADD = 9, OP_SUB = 10, OP_MUL = 11, OP_POW = 12, OP_DIV = 13,
    OP_CHIPROB = 14, OP_GAMMAP = 15, OP_TPROB = 16, OP_INVT = 17, OP_ROUND = 18,
    OP_NOT = 19, OP_ABS = 20, OP_UNIFORM0 = 21,
    OP_LITERAL = 22,        // + 1-based index into the number pool
    OP_SUM = 23,            // + slot + 1
    OP_CONCAT = 24, OP_LENGTH = 25, OP_REAL = 26, OP_DATE = 27, OP_INDEX = 28,
    OP_STRING = 29,         // + argument count (1 or 2)
    OP_SUBSTR = 30, OP_LOWER = 31, OP_UPPER = 32, OP_LTRIM = 33, OP_RTRIM = 34, OP_TRIM = 35,
    OP_TEXT = 36,           // + offset into the text pool
    OP_STRVAR_SUB = 37,     // + variable: s[i]
    OP_STRVAR = 38,         // + variable
    OP_SEQ = 39, OP_SGE = 40, OP_SLE = 41, OP_SLT = 42, OP_SGT = 43, OP_SNE = 44,
    OP_TRACE = 45, OP_DET = 46, OP_MRELDIF = 47, OP_ROWSOF = 48, OP_COLSOF = 49,
    OP_ROWNUMB = 50, OP_COLNUMB = 51, OP_MAT_ELEM = 52, OP_DIAG0CNT = 53,
    OP_NEG = 54, OP_LN = 55, OP_EXP = 56, OP_SQRT = 57, OP_NORMPROB = 58, OP_INVNORM = 59,
    OP_ATAN = 60, OP_SIN = 61, OP_COS = 62, OP_FLOAT = 63, OP_SIGN = 64, OP_LNGAMMA = 65,
    OP_LOG10 = 66, OP_TAN = 67, OP_ASIN = 68, OP_ACOS = 69, OP_NORMD = 70, OP_DIGAMMA = 71,
    OP_TRIGAMMA = 72, OP_INT = 73, OP_GROUP = 74,
    OP_NUMVAR = 75,         // + variable
    OP_NUMVAR_SUB = 76,     // + variable: x[i]
    OP_N = 77, OP_NN = 78,
    OP_RECODE = 79,         // + argument count
    OP_COND = 80, OP_FPROB = 81, OP_IBETA = 82, OP_BINOMIAL = 83, OP_INVBINOMIAL = 84,
    OP_CONS = 85, OP_RC = 86, OP_AUTOCODE = 87,
    OP_MAX = 88, OP_MIN = 89,   // + argument count
    OP_MOD = 90,
    OP_COEF = 91,           // + coefficient index: a marker for constraint readers
    OP_RESULT = 92, OP_MDY = 93, OP_DOW = 94, OP_DAY = 95, OP_MONTH = 96, OP_YEAR = 97,
    OP_UNIFORM = 98, OP_NCHI = 99, OP_INVNCHI = 100, OP_INVFPROB = 101, OP_INVGAMMAP = 102,
    OP_NPNCHI = 103, OP_INVCHI = 104, OP_COMB = 105, OP_LNFACT = 106, OP_BINORM = 107,
    OP_RELDIF = 108,
    OP_TSVAR = 109,         // + text offset + variable
    OP_SCOND = 110, OP_MAT_BYNAME = 111,
    OP_MAT_REF = 112,       // + text offset
    OP_MAT_I = 113, OP_MAT_J = 114, OP_MAT_NEG = 115, OP_MAT_SCALAR_ADD = 116,
    OP_MAT_ADD = 117, OP_MAT_FROM_SCALAR = 118, OP_MAT_MUL = 119, OP_MAT_DIV = 120,
    OP_MAT_SCALE = 121, OP_MAT_TRANSPOSE = 122, OP_MAT_JOIN_COLS = 123, OP_MAT_JOIN_ROWS = 124,
    OP_MAT_KRON = 125, OP_SYMINV = 126, OP_CORR = 127, OP_DIAG = 128, OP_VECDIAG = 129,
    OP_CHOLESKY = 130, OP_INV = 131, OP_SWEEP = 132, OP_MAT_GET = 133, OP_DUP = 134,
    OP_MAT_NAMEPOS = 135,   // + which (1 rows, 2 columns)
    OP_MAT_NAMEPOS1 = 136,  // + which
    OP_MAT_SUB = 137, OP_EL = 138, OP_REPLAY = 139, OP_NORMD2 = 140, OP_DATE3 = 141,
    OP_MAT_E = 142, OP_MAT_R = 143, OP_MAT_RET = 144,   // + text offset
    OP_DOFY = 145, OP_DOFH = 146, OP_DOFQ = 147, OP_DOFM = 148, OP_DOFW = 149, OP_DOFD = 150,
    OP_HOFD = 151, OP_QOFD = 152, OP_MOFD = 153, OP_WOFD = 154, OP_HALFYEAR = 155,
    OP_QUARTER = 156, OP_WEEK = 157, OP_DOY = 158,
    OP_YEARLY = 159, OP_YEARLY3 = 160, OP_HALFYEARLY = 161, OP_HALFYEARLY3 = 162,
    OP_QUARTERLY = 163, OP_QUARTERLY3 = 164, OP_MONTHLY = 165, OP_MONTHLY3 = 166,
    OP_WEEKLY = 167, OP_WEEKLY3 = 168,
    OP_YW = 169, OP_YM = 170, OP_YQ = 171, OP_YH = 172, OP_EABSK = 173, OP_REVERSE = 174,
    OP_SUBINSTR = 175, OP_SUBINWORD = 176, OP_INRANGE = 177, OP_INRANGE_STR = 178,
    OP_INLIST = 179,        // + argument count
    OP_INLIST_STR = 180,    // + argument count
    OP_LAST = 180
};

// What the evaluators know of an opcode: its row of k_exp_ops.
struct ExpOpInfo {
    uint16_t op;
    unsigned char operands;   // code words that follow the opcode
    unsigned char arity;      // numbers taken by an operation on numbers alone
                              // that leaves one number; 0 for the others
    unsigned char flags;      // EXP_OP_KERNEL, EXP_OP_BLOCK
};
// Computed by a numeric kernel of the evaluator from arity numbers.
constexpr unsigned char EXP_OP_KERNEL = 1;
// Block code may hold it: takes arity numbers and leaves one, whose value
// at an observation depends on nothing but that observation.
constexpr unsigned char EXP_OP_BLOCK = 2;

extern const ExpOpInfo k_exp_ops[OP_LAST + 1];
// The row of an opcode; the empty row of opcode 0 for a word that is none.
inline const ExpOpInfo& exp_op_info(int op) { return k_exp_ops[op > 0 && op <= OP_LAST ? op : 0]; }
// Number of operand words that follow the opcode.
inline int exp_op_operands(int op) { return exp_op_info(op).operands; }

// The element operations that both evaluators apply, one value at a time.
// Infinite or undefined values compare as missing.
inline double exp_compare_value(double x) { return std::isfinite(x) ? x : MISSING; }
// The one-argument kernels, missing in, missing out.
double exp_unary(int op, double x);
// The two-argument kernels: a is the first argument (on top), b the second.
double exp_binary(int op, double a, double b);
// The three-argument kernels, in argument order.
double exp_ternary(int op, double a, double b, double c);
// A date part (dow, day, month, year) of a day number: missing outside the
// 32-bit range.
double exp_day_part(double n, int op);

// The literal pools of the current command.
extern double g_exp_numbers[EXP_NUM_POOL];
extern int g_exp_nnumbers;
extern char g_exp_texts[EXP_TEXT_POOL];
extern int g_exp_ntexts;   // bytes used

// Kinds on the compiler's kind stack.
enum { KIND_NUM = 0, KIND_STR = 1, KIND_MAT = 2, KIND_NONE = 128 };

// One row of the function table: the name and its four code bytes. For
// operators the second byte is the opcode of the string form (0 none); for
// the variadic rows it is the minimum count and max_args the maximum.
struct ExpFuncEntry {
    const char* name;
    unsigned char opcode;
    unsigned char nargs;
    unsigned char argkind;   // KIND_NUM, KIND_STR, KIND_MAT; 128 uniform()
    unsigned char reskind;   // KIND_NUM or KIND_STR
    int max_args;            // variadic rows only
};

// The sub-tables, each ended by a row with a null name.
extern const ExpFuncEntry k_exp_operators[];
extern const ExpFuncEntry k_exp_scalar_funcs[];
extern const ExpFuncEntry k_exp_variadic_funcs[];
extern const ExpFuncEntry k_exp_matrix_scalar_funcs[];
extern const ExpFuncEntry k_exp_matrix_funcs[];
extern const ExpFuncEntry k_exp_system_values[];
// The row named name in a sub-table, or null.
const ExpFuncEntry* exp_func_find(const ExpFuncEntry* table, const char* name);

// Coefficient references: the value and index of _b[...] or _se[...]
// (which 1 coefficient, 2 standard error); text runs from "[" to end.
int exp_coef_lookup(const char* text, const char* end, int which, int equation, double* value,
                    int* index);
// The equation index of an [eq] prefix, -1 when none matches.
int exp_outcome_index(const char* text);
