// Expression compiler and evaluator: the public entries.
#pragma once
#include <cstdint>

// An expression is compiled once per command into stack-machine code and
// evaluated once per observation.
//
// Compiling (the text is read at the tokenizer's cursor, which is left after
// the expression; every error prints its message and returns its code):
//   exp_compile(obj, kind, stop_at_bracket, extent_only)
//   exp_compile_matrix(obj, kind, stop_at_bracket, extent_only, joins)
//   exp_compile_constraint(obj, kind, stop_at_bracket, extent_only)
//   exp_compile_text(text, obj, kind)        a text as extraction leaves it
//                                            (no blanks outside quotes)
// Literal pools, shared by all expressions of one command:
//   exp_literals_reset()  before a command compiles its first expression
// Evaluating (observations count from 1):
//   exp_eval_num(obj, obs)        numeric value; inf and NaN give MISSING
//   exp_eval_str(obj, obs, buf)   string value in buf (EXP_STR_BUF bytes)
//   exp_eval_code(obj, obs, buf)  either; a number goes to g_exp_result
//   exp_eval_if(obs)              the current command's if-condition
//   exp_eval_true(obj, obs)       a condition object (absent or empty: true)
//   exp_eval_matrix(...), exp_eval_matrix_assign(...)  matrix expressions
//   exp_eval_scalar(text, &value) compile and evaluate a text once
//   exp_eval_once(text, kind, &value, buf, &kind)  the same, numbers or strings
//   exp_block_ready(obj), exp_eval_block(obj, first, count, out)
//                                 a block of observations at once
// The evaluator reads the in-range and the by-group through g_exp_range.

// Code words of one expression: the longest program the compiler emits.
constexpr int EXP_CODE_MAX = 600;
// Running totals of sum(): at most five sum() calls per expression.
constexpr int EXP_SUM_SLOTS = 5;
// A string value holds at most 81 characters; buffers hold 82 bytes.
constexpr int EXP_STR_MAX = 81;
constexpr int EXP_STR_BUF = EXP_STR_MAX + 1;
// Literal pools of one command: 150 numbers and 512 bytes of texts.
constexpr int EXP_NUM_POOL = 150;
constexpr int EXP_TEXT_POOL = 512;

// Expected kinds given to the compiler.
enum ExpKind : int {
    EXP_KIND_NUMERIC = 0,
    EXP_KIND_STRING = 1,
    EXP_KIND_NUM_OR_STR = 3,
    EXP_KIND_MATRIX = 4,
    EXP_KIND_NUM_OR_MATRIX = 5
};

// Result kinds stored in CompiledExpr::kind.
enum ExpResultKind : unsigned char { EXP_RES_NUMERIC = 0, EXP_RES_STRING = 1, EXP_RES_MATRIX = 4 };

struct CompiledExpr {
    double sums[EXP_SUM_SLOTS];       // running totals of the sum() calls
    uint16_t code[EXP_CODE_MAX];
    int32_t last = -1;                // index of the last code word, -1 when none
    int32_t last_sum = -1;            // highest sum() slot used, -1 when none
    const char* text_start = nullptr; // the stretch of the command line the
    const char* text_end = nullptr;   // expression occupied
    unsigned char kind = EXP_RES_NUMERIC;
    unsigned char matwork = 0;        // 1: the code needs the matrix work array
    unsigned char other_obs = 0;      // 1: the code reads other observations (x[i])
};

// The ranges the evaluator reads. The standard parser sets the in-range (the
// observations the command visits; under by, the group); the by prefix sets
// the group range, within which _n, _N and x[i] count. Without by
// (g_flags.by_state 0) the group range is taken as 1 to the number of
// observations, whatever these fields hold.
// While use reads a file with a condition, file_number is the number in
// the file of the observation evaluated (0 otherwise): _n is then that
// number and _N the file's count, file_count, whatever the observation's
// place in memory, and sum() restarts at the first of the in-range.
struct ExpRange {
    int in_first = 1;
    int in_last = 0;
    int group_first = 1;
    int group_last = 0;
    int file_number = 0;
    int file_count = 0;
};
extern ExpRange g_exp_range;

// The current command's two expression objects, owned for the standard
// parser: the if-condition and the =exp (which also holds a weight
// expression), and the if-given flag that exp_eval_if reads.
extern CompiledExpr g_exp_if;
extern CompiledExpr g_exp_eq;
extern int g_exp_if_given;

// The value of the last numeric evaluation.
extern double g_exp_result;

int exp_compile(CompiledExpr* obj, int kind, bool stop_at_bracket, bool extent_only);
int exp_compile_matrix(CompiledExpr* obj, int kind, bool stop_at_bracket, bool extent_only,
                       bool joins);
// Linear constraints: coefficient references keep their index (opcode 91)
// and take the value 0.
int exp_compile_constraint(CompiledExpr* obj, int kind, bool stop_at_bracket, bool extent_only);
int exp_compile_text(const char* text, CompiledExpr* obj, int kind);

void exp_literals_reset();

void exp_eval_code(CompiledExpr* obj, int obs, char* buffer);
double exp_eval_num(CompiledExpr* obj, int obs);
char* exp_eval_str(CompiledExpr* obj, int obs, char* buffer);
bool exp_eval_if(int obs);
bool exp_eval_true(CompiledExpr* obj, int obs);

// The observations within which _n, _N, x[i] and the time-series
// operators count for code evaluated at obs: the by-group, else all.
void exp_group_range(int obs, int* first, int* last);

// Observations evaluated together by exp_eval_block. Small enough that a
// block's operand columns stay in the first-level cache and that asking
// for the next block's records ahead overlaps this block's work rather than
// waiting on a long burst of fetches (measured on 10,000,000 observations
// of 88-byte records: count if with two comparisons 48 ms at 256 a block,
// 36 ms at 64).
constexpr int EXP_BLOCK = 64;
// True when obj is numeric code whose value at an observation depends only
// on that observation's cells, _n, _N and constants: no subscripts, running
// sums, random numbers, strings or matrices. Evaluating such code for many
// observations together gives what evaluating them one by one gives.
bool exp_block_ready(const CompiledExpr* obj);
// The values of obj at observations first .. first+count-1 (count at most
// EXP_BLOCK, every observation within the data), as exp_eval_code leaves
// them in g_exp_result: inf and NaN are not yet made missing. Only for code
// that exp_block_ready accepts.
void exp_eval_block(const CompiledExpr* obj, int first, int count, double* out);
// The number of random-number calls (uniform(), uniform0()) in obj's code.
int exp_random_calls(const CompiledExpr* obj);
// Whether the code is one text literal: the same text at every
// observation, whatever it reads.
bool exp_constant_text(const CompiledExpr* obj);
// True when obj would be block code but for exactly one random-number call.
// Such code draws one number per evaluation, so a block of observations
// takes the numbers that evaluating them one by one, in order, would take.
bool exp_block_ready_drawing(const CompiledExpr* obj);

// The current command's if-condition and, with_eq, its =exp evaluated at
// observations first, first + 1, ..., last in turn: a block at a time where
// both are block code, else one observation at a time. Either next() is
// called for every observation of the range, in order, or, when by_blocks(),
// load() for each block in turn.
// With draws, one of the two may hold one random-number call (the other
// none) and still go a block at a time: the if-condition's draws are taken
// at every observation and the =exp's at the observations the condition
// keeps, in observation order, as one observation at a time takes them. A
// caller asks for it only when it visits every observation of the range
// with nothing else drawing numbers in between.
class ExpWalk {
public:
    ExpWalk(int first, int last, bool with_eq, bool draws = false);
    // The same over the given condition (null for none) and =exp (null
    // without one): a fit passes the expressions of its model record.
    ExpWalk(CompiledExpr* cond, CompiledExpr* eq, int first, int last, bool draws = false);
    // Whether the if-condition holds at obs (true when none is given); when
    // it does and with an =exp, *x receives its exp_eval_num at obs.
    bool next(int obs, double* x) {
        if (!block_) {
            if (cond_) {
                exp_eval_code(cond_, obs, nullptr);
                if (g_exp_result == 0) return false;
            }
            if (eq_) *x = exp_eval_num(eq_, obs);
            return true;
        }
        int t = obs - block_first_;
        if (count_ == 0 || t < 0 || t >= count_) {
            fill(obs);
            t = 0;
        }
        if (!keep_[t]) return false;
        if (eq_) *x = vals_[t];
        return true;
    }

    // Both expressions are block code: the walk may go a block at a time.
    bool by_blocks() const { return block_; }
    // Evaluates the block of observations from obs (at most EXP_BLOCK, up to
    // last) and returns its length. Then keep()[t] is 1 where the
    // if-condition holds at obs + t and 0 elsewhere, kept() the count of the
    // 1s, and values()[t] the =exp at obs + t as exp_eval_num gives it (with
    // with_eq; where the condition fails too).
    int load(int obs) {
        fill(obs);
        return count_;
    }
    const unsigned char* keep() const { return keep_; }
    int kept() const { return kept_; }
    const double* values() const { return vals_; }

private:
    void fill(int obs);
    CompiledExpr* cond_;
    CompiledExpr* eq_;
    int last_;
    bool block_;
    int block_first_ = 0;
    int count_ = 0;
    int kept_ = 0;
    unsigned char keep_[EXP_BLOCK];
    double vals_[EXP_BLOCK];
};

// Matrix-mode expressions, run once. A matrix result is stored under name in
// the family of the kind letter, a number through value; the assign form
// stores a number as a 1 x 1 matrix. A failed operation leaves the target
// as it was and no temporary behind.
int exp_eval_matrix(CompiledExpr* obj, const char* name, char kind_letter, double* value);
int exp_eval_matrix_assign(CompiledExpr* obj, const char* name, char kind_letter);
// Drops the temporaries of a matrix evaluation numbered 1 to count.
void exp_matrix_temps_drop(int count);

// Compiles the text as a numeric expression and evaluates it once, at the
// first observation (with no observations, variables read as missing).
// Empties the literal pools first, so it serves commands that evaluate one
// expression of their own. 0 and the value (MISSING for missing), or a
// return code after its message.
int exp_eval_scalar(const char* text, double* result);
// The same for an expression of the given kind (EXP_KIND_NUMERIC, _STRING or
// _NUM_OR_STR): a number goes to value, a string to buffer (EXP_STR_BUF
// bytes); result_kind, when given, receives EXP_RES_NUMERIC or
// EXP_RES_STRING.
int exp_eval_once(const char* text, int kind, double* value, char* buffer, int* result_kind);

// String functions of the language, on buffers of EXP_STR_BUF bytes.
int exp_fn_index(const char* s1, const char* s2);
void exp_fn_substr(char* s, double pos, double len);
void exp_fn_subinstr(char* s, const char* from, const char* to, double n, bool word_mode);
void exp_fn_upper(char* s);
void exp_fn_ltrim(char* s);
void exp_fn_rtrim(char* s);
void exp_fn_reverse(char* s);
double exp_fn_inrange_str(const char* s, const char* a, const char* b);
double exp_fn_inlist_str(const char* s, const char* const* list, int n);

// Small numeric functions of the language.
double exp_fn_float(double x);
double exp_fn_replay();
double exp_fn_inrange(double z, double a, double b);
double exp_fn_inlist(double z, const double* list, int n);
double exp_fn_autocode(double x, double n, double x0, double x1);
double exp_fn_maxmin(const double* values, int n, bool want_max);
double exp_fn_mod(double x, double y);
double exp_fn_reldif(double x, double y);
