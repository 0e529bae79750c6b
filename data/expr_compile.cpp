// Expression compiler: from text to stack-machine code.
//
// The expression is first delimited and copied without its blanks; the copy
// is then compiled by recursive descent over text ranges: a range is split at
// its operator of lowest precedence (the rightmost occurrence outside quotes
// and brackets), both halves are compiled and the operator's code follows
// them, so the code is in postfix order. Errors are returned as codes, after
// their message, and end the whole compilation.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "data/characteristics.h"
#include "data/dataset.h"
#include "data/dates.h"
#include "data/expr.h"
#include "data/expr_internal.h"
#include "data/missing.h"
#include "data/value_labels.h"
#include "engine/char_class.h"
#include "engine/interp_state.h"
#include "engine/level_state.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"
#include "matrix/mat_name_parse.h"

double g_exp_numbers[EXP_NUM_POOL];
int g_exp_nnumbers = 0;
char g_exp_texts[EXP_TEXT_POOL];
int g_exp_ntexts = 0;

CompiledExpr g_exp_if;
CompiledExpr g_exp_eq;
int g_exp_if_given = 0;

namespace {

// Pending operands the compiler admits, and of them strings and matrices.
constexpr int KIND_STACK_MAX = 100;
constexpr int PENDING_STRINGS_MAX = 5;
constexpr int PENDING_MATRICES_MAX = 20;
// A name is at most 89 characters; a numeric literal fewer than 25.
constexpr int NAME_MAX = 89;
constexpr int NUMBER_TEXT_MAX = 24;
// Date literals read the first 78 characters between their parentheses.
constexpr int DATE_LITERAL_MAX = 78;
// Matrix names in nullmat() and get() have at most 8 characters.
constexpr int MATRIX_NAME_MAX = 8;
// Versions (times 100) that change the language.
constexpr int VERSION_UNARY_LOOSE = 500;    // unary operators bind looser than ^
constexpr int VERSION_NEW_UNIFORM = 320;    // uniform() is the newer generator

// The compile context of the compilation under way.
struct ExpCompileContext {
    CompiledExpr* owner;
    unsigned char kinds[KIND_STACK_MAX];
    int depth;
    int nstrings;
    int nmatrices;
};
ExpCompileContext* g_ctx = nullptr;

// Compile modes.
bool g_matrix_mode = false;
bool g_vars_allowed = true;
bool g_inside = false;       // inside scalar(), matrix() or variable()
bool g_joins = false;        // "," and "\" are the matrix join operators
bool g_constraint = false;

// Saves the mode flags for a nested compilation and puts them back.
struct ModeSave {
    bool matrix_mode = g_matrix_mode, vars = g_vars_allowed, inside = g_inside, joins = g_joins;
    ~ModeSave() {
        g_matrix_mode = matrix_mode;
        g_vars_allowed = vars;
        g_inside = inside;
        g_joins = joins;
    }
    ModeSave() = default;
    ModeSave(const ModeSave&) = delete;
    ModeSave& operator=(const ModeSave&) = delete;
};

// A stretch [s, e) of the extracted text.
struct Range {
    const char* s;
    const char* e;
    int len() const { return static_cast<int>(e - s); }
};

// ---------------------------------------------------------------- messages

int print_error(const std::string& text) {
    OutStyleGuard style;
    out_hyper_plain(text.c_str());
    return 0;
}

int syntax_error() { return err_report(ERR_SYNTAX); }
int type_mismatch() { return err_report(ERR_TYPE_MISMATCH); }
int too_long() { return err_report(ERR_EXPR_TOO_LONG); }
int matrix_not_allowed() { return err_report(ERR_MATRIX_CONTEXT); }

// ---------------------------------------------------------------- kinds and code

int push_kind(int kind) {
    if (kind == KIND_NONE) return 0;
    ExpCompileContext& c = *g_ctx;
    if (c.depth >= KIND_STACK_MAX) return too_long();
    if (kind == KIND_STR && c.nstrings >= PENDING_STRINGS_MAX) return too_long();
    if (kind == KIND_MAT && c.nmatrices >= PENDING_MATRICES_MAX) return too_long();
    c.kinds[c.depth++] = static_cast<unsigned char>(kind);
    if (kind == KIND_STR) ++c.nstrings;
    if (kind == KIND_MAT) ++c.nmatrices;
    return 0;
}

int top_kind(int below = 0) {
    ExpCompileContext& c = *g_ctx;
    int i = c.depth - 1 - below;
    return i >= 0 ? c.kinds[i] : -1;
}

void drop_kinds(int count) {
    ExpCompileContext& c = *g_ctx;
    while (count-- > 0 && c.depth > 0) {
        int k = c.kinds[--c.depth];
        if (k == KIND_STR) --c.nstrings;
        if (k == KIND_MAT) --c.nmatrices;
    }
}

// Pops count entries, each of which must be of the kind.
int exp_pop_kind(int kind, int count) {
    for (int i = 0; i < count; ++i)
        if (top_kind(i) != kind) return type_mismatch();
    drop_kinds(count);
    return 0;
}

int append_word(int word) {
    CompiledExpr* o = g_ctx->owner;
    if (o->last + 1 >= EXP_CODE_MAX) return too_long();
    o->code[++o->last] = static_cast<uint16_t>(word);
    return 0;
}

// Appends the opcode and, unless -1, one operand word; then pushes the
// result kind (KIND_NONE pushes nothing).
int exp_emit(int opcode, int operand, int result_kind) {
    if (int rc = append_word(opcode)) return rc;
    if (operand != -1)
        if (int rc = append_word(operand)) return rc;
    return push_kind(result_kind);
}

// ---------------------------------------------------------------- literals

int too_many_literals() {
    print_error("too many literals\n");
    return 130;
}

int literal_number(double value, int* index) {
    for (int i = 0; i < g_exp_nnumbers; ++i) {
        if (g_exp_numbers[i] == value) {
            *index = i + 1;
            return 0;
        }
    }
    if (g_exp_nnumbers >= EXP_NUM_POOL) return too_many_literals();
    g_exp_numbers[g_exp_nnumbers++] = value;
    *index = g_exp_nnumbers;
    return 0;
}

int literal_text(const char* text, int* offset) {
    int n = static_cast<int>(std::strlen(text));
    for (int at = 0; at < g_exp_ntexts; at += static_cast<int>(std::strlen(g_exp_texts + at)) + 1) {
        if (std::strcmp(g_exp_texts + at, text) == 0) {
            *offset = at;
            return 0;
        }
    }
    if (g_exp_ntexts + n + 1 > EXP_TEXT_POOL) return too_many_literals();
    std::memcpy(g_exp_texts + g_exp_ntexts, text, static_cast<size_t>(n) + 1);
    *offset = g_exp_ntexts;
    g_exp_ntexts += n + 1;
    return 0;
}

int emit_number(double value) {
    int index = 0;
    if (int rc = literal_number(value, &index)) return rc;
    return exp_emit(OP_LITERAL, index, KIND_NUM);
}

int emit_text(const char* text) {
    int offset = 0;
    if (int rc = literal_text(text, &offset)) return rc;
    return exp_emit(OP_TEXT, offset, KIND_STR);
}

// ---------------------------------------------------------------- scanning

// The character after a quoted text that starts at p (a double quote, or a
// backquote and a double quote); e when the quote is not closed before e.
const char* skip_quoted(const char* p, const char* e) {
    if (*p == '"') {
        for (++p; p < e; ++p)
            if (*p == '"') return p + 1;
        return e;
    }
    int depth = 1;
    for (p += 2; p < e; ++p) {
        if (p + 1 < e && p[0] == '`' && p[1] == '"') {
            ++depth;
            ++p;
        } else if (p + 1 < e && p[0] == '"' && p[1] == '\'') {
            ++p;
            if (--depth == 0) return p + 1;
        }
    }
    return e;
}

bool opens_quote(const char* p, const char* e) {
    return *p == '"' || (*p == '`' && p + 1 < e && p[1] == '"');
}

// The bracket that closes the one at p, or null.
const char* matching_bracket(const char* p, const char* e) {
    int depth = 0;
    while (p < e) {
        if (opens_quote(p, e)) {
            const char* q = skip_quoted(p, e);
            if (q == e && (q[-1] != '"' && q[-1] != '\'')) return nullptr;
            p = q;
            continue;
        }
        if (*p == '(' || *p == '[') ++depth;
        else if (*p == ')' || *p == ']') {
            if (--depth == 0) return p;
        }
        ++p;
    }
    return nullptr;
}

// True when the range is enclosed in one pair of brackets.
bool exp_encloses(Range r) {
    if (r.len() < 2 || (*r.s != '(' && *r.s != '[')) return false;
    return matching_bracket(r.s, r.e) == r.e - 1;
}

// Decides whether the sign at p is a binary operator.
bool exp_sign_is_binary(Range r, const char* p) {
    if (p == r.s) return false;
    char before = p[-1];
    if (std::strchr("-*/^#", before)) return false;
    if (before != 'e' && before != 'E') return true;
    const char* epos = p - 1;
    if (!(p + 1 == r.e || is_digit(p[1]))) return true;
    if (epos == r.s) return true;
    char m = epos[-1];
    if (!is_digit(m) && m != '.') return true;
    const char* q = epos - 1;
    while (q > r.s && (is_digit(q[-1]) || q[-1] == '.')) --q;
    if (q == r.s) return false;
    char c = q[-1];
    return is_letter(c) || c == '_';
}

// The operators a range may be split at: the rows of the operator table,
// then "#" and "^".
constexpr int SPLIT_OPS = 17;
constexpr int SPLIT_KRON = 15;
constexpr int SPLIT_POW = 16;

const char* split_op_name(int k) {
    if (k < SPLIT_KRON) return k_exp_operators[k].name;
    return k == SPLIT_KRON ? "#" : "^";
}

// True for the first characters of the binary operators. The scan below
// looks at every character of every range compiled, so this is a switch
// rather than a search of the operator characters.
constexpr bool starts_operator(char c) {
    switch (c) {
    case '\\': case ',': case '|': case '&': case '=': case '>': case '<': case '!': case '~':
    case '+': case '-': case '*': case '/': case '#': case '^':
        return true;
    default:
        return false;
    }
}

// The rightmost top-level occurrence of every operator in the range, not at
// its first character and with something after it (null when none); "+"
// and "-" count only where they are binary. One pass over the range.
void exp_find_operators(Range r, const char* at[SPLIT_OPS]) {
    for (int k = 0; k < SPLIT_OPS; ++k) at[k] = nullptr;
    int depth = 0;
    for (const char* p = r.s; p < r.e;) {
        if (opens_quote(p, r.e)) {
            p = skip_quoted(p, r.e);
            continue;
        }
        char c = *p;
        if (c == '(' || c == '[') {
            ++depth;
        } else if (c == ')' || c == ']') {
            --depth;
        } else if (depth == 0 && p > r.s && starts_operator(c)) {
            for (int k = 0; k < SPLIT_OPS; ++k) {
                const char* op = split_op_name(k);
                size_t n = std::strlen(op);
                if (op[0] != c || p + n >= r.e || std::strncmp(p, op, n) != 0) continue;
                if ((c == '+' || c == '-') && !exp_sign_is_binary(r, p)) continue;
                at[k] = p;
            }
        }
        ++p;
    }
}

// Splits the range at its top-level commas into at most max parts; the
// count, or -1 when there are more.
int exp_split_args(Range r, Range* parts, int max) {
    int n = 0;
    if (r.len() == 0) return 0;
    int depth = 0;
    const char* start = r.s;
    for (const char* p = r.s; p < r.e;) {
        if (opens_quote(p, r.e)) {
            p = skip_quoted(p, r.e);
            continue;
        }
        char c = *p;
        if (c == '(' || c == '[') ++depth;
        else if (c == ')' || c == ']') --depth;
        else if (c == ',' && depth == 0) {
            if (n >= max) return -1;
            parts[n++] = {start, p};
            start = p + 1;
        }
        ++p;
    }
    if (n >= max) return -1;
    parts[n++] = {start, r.e};
    return n;
}

std::string text_of(Range r) { return std::string(r.s, static_cast<size_t>(r.len())); }

// ---------------------------------------------------------------- ranges

int parse_range(Range r);

// Compiles an argument or inner range with joins off.
int parse_inner(Range r) {
    ModeSave save;
    g_joins = false;
    return parse_range(r);
}

int parse_numeric(Range r) {
    if (int rc = parse_inner(r)) return rc;
    return top_kind() == KIND_NUM ? 0 : type_mismatch();
}

// Operators applied to a matrix part.
int exp_matrix_operator(int opcode) {
    if (!g_matrix_mode) return matrix_not_allowed();
    g_ctx->owner->matwork = 1;
    int kr = top_kind(0), kl = top_kind(1);
    auto finish = [](int op) -> int {
        if (int rc = append_word(op)) return rc;
        drop_kinds(2);
        return push_kind(KIND_MAT);
    };
    switch (opcode) {
    case OP_SUB:
        if (int rc = append_word(kr == KIND_MAT ? OP_MAT_NEG : OP_NEG)) return rc;
        [[fallthrough]];
    case OP_ADD:
        if (kl == KIND_STR || kr == KIND_STR) return type_mismatch();
        if (kl == KIND_MAT && kr == KIND_MAT) return finish(OP_MAT_ADD);
        if (kl == KIND_NUM) return finish(OP_MAT_SCALAR_ADD);
        if (int rc = append_word(OP_MAT_FROM_SCALAR)) return rc;
        return finish(OP_MAT_ADD);
    case OP_MUL:
        if (kl == KIND_STR || kr == KIND_STR) return type_mismatch();
        return finish(kl == KIND_MAT && kr == KIND_MAT ? OP_MAT_MUL : OP_MAT_SCALE);
    case OP_DIV:
        if (kl != KIND_MAT || kr != KIND_NUM) return type_mismatch();
        return finish(OP_MAT_DIV);
    default:
        return type_mismatch();
    }
}

int compile_binary(const ExpFuncEntry& op, Range r, const char* at) {
    size_t n = std::strlen(op.name);
    if (int rc = parse_range({r.s, at})) return rc;
    if (int rc = parse_range({at + n, r.e})) return rc;
    if (top_kind(0) == KIND_MAT || top_kind(1) == KIND_MAT) return exp_matrix_operator(op.opcode);
    if (op.nargs != 0 && top_kind(0) == KIND_STR) {
        if (int rc = exp_pop_kind(KIND_STR, 2)) return rc;
        return exp_emit(op.nargs, -1, op.opcode == OP_ADD ? KIND_STR : KIND_NUM);
    }
    if (int rc = exp_pop_kind(KIND_NUM, 2)) return rc;
    return exp_emit(op.opcode, -1, KIND_NUM);
}

// Row and column joins, at the rightmost top-level "\" or ",".
int compile_join(Range r, const char* at, int opcode) {
    for (int side = 0; side < 2; ++side) {
        Range part = side == 0 ? Range{r.s, at} : Range{at + 1, r.e};
        if (int rc = parse_range(part)) return rc;
        if (top_kind() == KIND_STR) return type_mismatch();
        if (top_kind() == KIND_NUM) {
            if (int rc = append_word(OP_MAT_FROM_SCALAR)) return rc;
            drop_kinds(1);
            if (int rc = push_kind(KIND_MAT)) return rc;
        }
    }
    g_ctx->owner->matwork = 1;
    drop_kinds(2);
    if (int rc = append_word(opcode)) return rc;
    return push_kind(KIND_MAT);
}

// Unary "!", "~" and "-" at the start of the range; 1 when none applies.
int compile_unary(Range r, bool* done) {
    *done = false;
    char c = *r.s;
    if (c != '!' && c != '~' && c != '-') return 0;
    *done = true;
    if (int rc = parse_range({r.s + 1, r.e})) return rc;
    int k = top_kind();
    if (c != '-') {
        if (k != KIND_NUM) return type_mismatch();
        return exp_emit(OP_NOT, -1, KIND_NONE);
    }
    if (k == KIND_NUM) return exp_emit(OP_NEG, -1, KIND_NONE);
    if (k == KIND_MAT) {
        if (!g_matrix_mode) return matrix_not_allowed();
        g_ctx->owner->matwork = 1;
        return exp_emit(OP_MAT_NEG, -1, KIND_NONE);
    }
    return type_mismatch();
}

int compile_string_literal(Range r);
int compile_name(Range r);

// Nesting of ranges being compiled. Deeper nesting than this is reported
// as an expression too long, before the machine stack runs out (a
// function nested this deep would pass the code limit anyway).
constexpr int RANGE_DEPTH_MAX = 500;
int g_range_depth = 0;

int parse_range_at(Range r);

int parse_range(Range r) {
    if (g_range_depth >= RANGE_DEPTH_MAX) return too_long();
    ++g_range_depth;
    int rc = parse_range_at(r);
    --g_range_depth;
    return rc;
}

int parse_range_at(Range r) {
    // 1. Enclosing brackets.
    bool paren = false;
    while (exp_encloses(r)) {
        if (*r.s == '(') paren = true;
        r = {r.s + 1, r.e - 1};
    }
    if (paren && g_matrix_mode && !g_joins) {
        ModeSave save;
        g_joins = true;
        return parse_range(r);
    }
    // 2. Nothing to compile.
    if (r.len() == 0) return syntax_error();
    const char* ops[SPLIT_OPS];
    exp_find_operators(r, ops);
    // 3. Matrix joins.
    if (g_joins) {
        if (const char* at = ops[0]) return compile_join(r, at, OP_MAT_JOIN_ROWS);
        if (const char* at = ops[1]) return compile_join(r, at, OP_MAT_JOIN_COLS);
    }
    // 4. Binary operators, loosest first.
    for (int k = 2; k < SPLIT_KRON; ++k)
        if (const char* at = ops[k]) return compile_binary(k_exp_operators[k], r, at);
    // 5. Kronecker product.
    if (g_matrix_mode) {
        if (const char* at = ops[SPLIT_KRON]) {
            if (int rc = parse_range({r.s, at})) return rc;
            if (int rc = parse_range({at + 1, r.e})) return rc;
            if (int rc = exp_pop_kind(KIND_MAT, 2)) return rc;
            g_ctx->owner->matwork = 1;
            return exp_emit(OP_MAT_KRON, -1, KIND_MAT);
        }
    }
    // 6. Unary operators bind looser than "^" from version 5.0 on.
    bool done = false;
    if (g_set.version >= VERSION_UNARY_LOOSE) {
        int rc = compile_unary(r, &done);
        if (done) return rc;
    }
    // 7. Power, left-associative.
    if (const char* at = ops[SPLIT_POW]) {
        if (int rc = parse_range({r.s, at})) return rc;
        if (int rc = parse_range({at + 1, r.e})) return rc;
        if (top_kind(0) == KIND_MAT || top_kind(1) == KIND_MAT) return type_mismatch();
        if (int rc = exp_pop_kind(KIND_NUM, 2)) return rc;
        return exp_emit(OP_POW, -1, KIND_NUM);
    }
    // 8. Unary operators of older versions.
    if (g_set.version < VERSION_UNARY_LOOSE) {
        int rc = compile_unary(r, &done);
        if (done) return rc;
    }
    // 9. Transpose.
    if (g_matrix_mode && r.len() >= 2 && r.e[-1] == '\'' && r.e[-2] != '"') {
        if (int rc = parse_range({r.s, r.e - 1})) return rc;
        int k = top_kind();
        if (k == KIND_STR) return type_mismatch();
        if (k == KIND_NUM) return 0;
        g_ctx->owner->matwork = 1;
        return exp_emit(OP_MAT_TRANSPOSE, -1, KIND_NONE);
    }
    // 10. String literal.
    if (opens_quote(r.s, r.e)) return compile_string_literal(r);
    // 11. Numeric literal.
    if (r.len() <= NUMBER_TEXT_MAX) {
        char buf[NUMBER_TEXT_MAX + 1];
        std::memcpy(buf, r.s, static_cast<size_t>(r.len()));
        buf[r.len()] = '\0';
        double v = 0;
        int rc = tok_parse_double(buf, &v);
        if (rc == 0) return emit_number(v);
        if (rc == 1) return syntax_error();
        if (*r.s == '.') return emit_number(MISSING);
    }
    // 12. A name, maybe followed by a call or a subscript.
    return compile_name(r);
}

// ---------------------------------------------------------------- string literals


int compile_string_literal(Range r) {
    const char* close = skip_quoted(r.s, r.e);
    bool compound = *r.s == '`';
    const char* inner = r.s + (compound ? 2 : 1);
    // skip_quoted gives e for an unclosed quote too: check the closing mark.
    bool closed = compound ? (close - r.s >= 4 && close[-2] == '"' && close[-1] == '\'')
                           : (close - r.s >= 2 && close[-1] == '"');
    if (!closed) return syntax_error();
    const char* inner_end = close - (compound ? 2 : 1);
    size_t n = static_cast<size_t>(inner_end - inner);
    if (n > static_cast<size_t>(EXP_STR_MAX)) n = EXP_STR_MAX;
    char text[EXP_STR_BUF];
    std::memcpy(text, inner, n);
    text[n] = '\0';
    if (close == r.e) return emit_text(text);
    if (*close != ':') return syntax_error();
    // A value-label literal: "text":label.
    std::string name(close + 1, r.e);
    if (name.empty()) return syntax_error();
    double value = lab_text_to_value(lab_find_set(name.c_str()), text);
    if (is_missing(value)) {
        std::string note = "(" + std::string(text) + " not found)\n";
        out_styled(STYLE_INPUT, note.c_str());
    }
    return emit_number(value);
}

// ---------------------------------------------------------------- names

int compile_call(const std::string& name, Range args);
int compile_coef_ref(Range r);
int compile_subscripted(const std::string& name, Range inside);

// A variable of the current command: its number, 0 when the name is none,
// or minus a return code (the message is printed).
int find_variable(const char* name) {
    int v = var_lookup(name, 11);
    if (v < 0) return v;
    if (v >= 1 && v <= g_committed_vars && v <= g_ds.nvar) return v;
    return 0;
}

bool is_string_var(int v) { return (var_type(v) & 0x80) != 0; }

// A name with time-series operators, such as L2D.gdp: the operators are
// read, the variable found and the time structure checked. The normalized
// operator text goes to the text pool and is read again at run time; the
// code reads other observations, so it never runs in blocks.
int compile_ts_name(const std::string& name) {
    TsOps ops;
    int v = 0;
    if (int rc = ts_split_name(&ops, &v, name.c_str())) return rc;
    if (int rc = ts_check_tsset()) return rc;
    if (is_string_var(v)) return type_mismatch();
    if (ops.lag == 0 && ops.diffs == 0 && ops.nseas == 0) return exp_emit(OP_NUMVAR, v, KIND_NUM);
    int offset = 0;
    if (int rc = literal_text(ts_format_ops(&ops, false), &offset)) return rc;
    if (int rc = exp_emit(OP_TSVAR, offset, KIND_NONE)) return rc;
    g_ctx->owner->other_obs = 1;
    if (int rc = append_word(v)) return rc;
    return push_kind(KIND_NUM);
}

// A scalar's value: the heap object of kind 15 of that name.
bool scalar_value(const char* name, double* value) {
    HeapObject* obj = mem_obj_find(name, OBJ_SCALAR);
    if (!obj) return false;
    mem_obj_read(obj, 0, value, sizeof *value);
    return true;
}

int compile_name(Range r) {
    const char* p = r.s;
    while (p < r.e && *p != '(' && *p != '[') ++p;
    if (p - r.s > NAME_MAX) return syntax_error();
    std::string name(r.s, p);
    bool has_paren = p < r.e && *p == '(';
    bool has_bracket = p < r.e && *p == '[';
    if (has_paren || has_bracket) {
        // [eq]_b[x] begins with a bracket that does not close the range.
        if (name.empty() && has_bracket) return compile_coef_ref(r);
        if (matching_bracket(p, r.e) != r.e - 1) return syntax_error();
    }
    if (has_paren) {
        ModeSave save;
        g_joins = false;
        return compile_call(name, {p + 1, r.e - 1});
    }
    if (const ExpFuncEntry* sys = exp_func_find(k_exp_system_values, name.c_str())) {
        if (has_bracket) return syntax_error();
        return exp_emit(sys->opcode, -1, KIND_NUM);
    }
    if (name == "_pi") {
        if (has_bracket) return syntax_error();
        return emit_number(3.141592653589793);
    }
    if (has_bracket && (name == "_b" || name == "_coef" || name == "_se")) return compile_coef_ref(r);
    if (!has_bracket && g_vars_allowed) {
        if (name.find('.') != std::string::npos) return compile_ts_name(name);
        int v = find_variable(name.c_str());
        if (v < 0) return -v;
        if (v > 0) return is_string_var(v) ? exp_emit(OP_STRVAR, v, KIND_STR)
                                           : exp_emit(OP_NUMVAR, v, KIND_NUM);
    }
    if (has_bracket) return compile_subscripted(name, {p + 1, r.e - 1});
    if (mat_user_exists(name.c_str())) {
        int offset = 0;
        if (int rc = literal_text(name.c_str(), &offset)) return rc;
        return exp_emit(OP_MAT_REF, offset, KIND_MAT);
    }
    double value = 0;
    if (scalar_value(name.c_str(), &value)) return emit_number(value);
    return err_name(5, name.c_str());
}

// One part of a matrix subscript: a first and a last position pushed.
int compile_subscript_part(Range part, const char* matrix_offset_name, int which, bool* single) {
    // A range i..j, at the rightmost top-level pair of points.
    const char* dots = nullptr;
    int depth = 0;
    for (const char* p = part.s; p + 1 < part.e; ++p) {
        if (opens_quote(p, part.e)) {
            p = skip_quoted(p, part.e) - 1;
            continue;
        }
        if (*p == '(' || *p == '[') ++depth;
        else if (*p == ')' || *p == ']') --depth;
        else if (depth == 0 && p[0] == '.' && p[1] == '.') dots = p;
    }
    // A part ending in three points, as in 2... (blanks are gone by now,
    // so 2.. . reads the same), is a range to the missing value: its
    // upper bound is the last point.
    if (dots && dots + 2 == part.e && dots > part.s && dots[-1] == '.') --dots;
    int moffset = 0;
    if (int rc = literal_text(matrix_offset_name, &moffset)) return rc;
    auto position = [&](Range end, int op_name) -> int {
        if (int rc = parse_inner(end)) return rc;
        if (top_kind() == KIND_NUM) return 0;
        if (top_kind() != KIND_STR) return type_mismatch();
        if (int rc = exp_emit(OP_MAT_REF, moffset, KIND_MAT)) return rc;
        drop_kinds(2);
        if (int rc = append_word(op_name)) return rc;
        if (int rc = append_word(which)) return rc;
        if (int rc = push_kind(KIND_NUM)) return rc;
        return op_name == OP_MAT_NAMEPOS ? push_kind(KIND_NUM) : 0;
    };
    if (dots) {
        *single = false;
        if (int rc = position({dots + 2, part.e}, OP_MAT_NAMEPOS1)) return rc;
        return position({part.s, dots}, OP_MAT_NAMEPOS1);
    }
    if (int rc = parse_inner(part)) return rc;
    if (top_kind() == KIND_NUM) {
        // A lone "." omits both bounds: every row or column, a block even
        // when the other part is a single index.
        if (part.e - part.s == 1 && *part.s == '.') *single = false;
        return exp_emit(OP_DUP, -1, KIND_NUM);
    }
    if (top_kind() != KIND_STR) return type_mismatch();
    *single = false;
    if (int rc = exp_emit(OP_MAT_REF, moffset, KIND_MAT)) return rc;
    drop_kinds(2);
    if (int rc = append_word(OP_MAT_NAMEPOS)) return rc;
    if (int rc = append_word(which)) return rc;
    if (int rc = push_kind(KIND_NUM)) return rc;
    return push_kind(KIND_NUM);
}

// The code of a name that is neither a variable, a matrix nor a scalar.
constexpr int NAME_NOT_FOUND = 111;

// name[...]: a variable with an explicit subscript, or a matrix element or
// submatrix.
int compile_subscripted(const std::string& name, Range inside) {
    Range parts[3];
    int n = exp_split_args(inside, parts, 2);
    if (n == 1 && (g_vars_allowed || !g_inside)) {
        int v = find_variable(name.c_str());
        if (v < 0) return -v;
        if (v > 0) {
            if (int rc = parse_numeric(parts[0])) return rc;
            drop_kinds(1);
            bool str = is_string_var(v);
            g_ctx->owner->other_obs = 1;
            return exp_emit(str ? OP_STRVAR_SUB : OP_NUMVAR_SUB, v, str ? KIND_STR : KIND_NUM);
        }
    }
    if (n == 2 && mat_user_exists(name.c_str())) {
        bool single = true;
        if (int rc = compile_subscript_part(parts[1], name.c_str(), 2, &single)) return rc;
        if (int rc = compile_subscript_part(parts[0], name.c_str(), 1, &single)) return rc;
        int offset = 0;
        if (int rc = literal_text(name.c_str(), &offset)) return rc;
        if (int rc = exp_emit(OP_MAT_REF, offset, KIND_MAT)) return rc;
        if (int rc = exp_pop_kind(KIND_MAT, 1)) return rc;
        if (int rc = exp_pop_kind(KIND_NUM, 4)) return rc;
        if (single) return exp_emit(OP_MAT_ELEM, -1, KIND_NUM);
        if (!g_matrix_mode) return matrix_not_allowed();
        g_ctx->owner->matwork = 1;
        return exp_emit(OP_MAT_SUB, -1, KIND_MAT);
    }
    // A matrix with one subscript or more than two is no element, block or
    // variable, and ends as a name with no meaning does (code 111), but
    // the message says what is wrong: the subscripts, not the name.
    if (mat_user_exists(name.c_str())) {
        out_styled_printf(STYLE_ERROR, "matrix %s needs two subscripts, [row, column]\n", name.c_str());
        return NAME_NOT_FOUND;
    }
    return err_name(5, name.c_str());
}

// _b[name], _coef[name], _se[name] and [eq]... forms.
int compile_coef_ref(Range r) {
    int equation = 0;
    Range rest = r;
    if (*r.s == '[') {
        const char* close = matching_bracket(r.s, r.e);
        if (!close) return syntax_error();
        std::string eq(r.s + 1, close);
        equation = exp_outcome_index(eq.c_str());
        if (equation < 0) return err_eq_not_found(("[" + eq + "]").c_str());
        rest = {close + 1, r.e};
        if (rest.len() == 0) return syntax_error();
    }
    int which = 1;
    const char* bracket = rest.s;
    while (bracket < rest.e && *bracket != '[') ++bracket;
    std::string key(rest.s, bracket);
    std::string bare;
    if (key == "_se") which = 2;
    else if (key == "_b" || key == "_coef" || key.empty()) which = 1;
    else if (bracket == rest.e) bare = key;   // [eq]name is [eq]_b[name]
    else return syntax_error();
    double value = 0;
    int index = 0;
    int rc;
    if (!bare.empty()) {
        std::string text = "[" + bare + "]";
        rc = exp_coef_lookup(text.c_str(), text.c_str() + text.size(), which, equation, &value, &index);
    } else {
        if (bracket == rest.e || matching_bracket(bracket, rest.e) != rest.e - 1) return syntax_error();
        rc = exp_coef_lookup(bracket, rest.e, which, equation, &value, &index);
    }
    if (rc) return rc;
    if (which == 1) {
        if (int rc2 = exp_emit(OP_COEF, index, KIND_NONE)) return rc2;
        return emit_number(g_constraint ? 0.0 : value);
    }
    return emit_number(value);
}

// ---------------------------------------------------------------- calls

constexpr int ARGS_MAX = 255;

// Compiles the arguments from the last to the first.
int compile_args(const Range* args, int n) {
    for (int i = n - 1; i >= 0; --i)
        if (int rc = parse_inner(args[i])) return rc;
    return 0;
}

// Pops n arguments that must all be of the kind.
int pop_args(int kind, int n) { return exp_pop_kind(kind, n); }

// A string argument on top of the kind stack becomes a matrix by name.
int matrix_by_name_if_string() {
    if (top_kind() != KIND_STR) return 0;
    drop_kinds(1);
    return exp_emit(OP_MAT_BYNAME, -1, KIND_MAT);
}

// A word before "(" that cannot be a name (such as "+string", left by a
// sign that is no operator) gets the message of any invalid name, as +x
// does, rather than one about a function.
int unknown_function(const std::string& name) {
    if (!is_letter(name[0]) && name[0] != '_') return err_name(1, name.c_str());
    print_error("Unknown function " + name + "()\n");
    return 133;
}

int compile_scalar_entry(const ExpFuncEntry& f, Range whole, const Range* args, int n) {
    if (f.nargs == 1) {
        // The whole parenthesised text is the argument: in matrix mode a
        // top-level comma there is a column join.
        if (int rc = parse_range({whole.s - 1, whole.e + 1})) return rc;
        n = 1;
    } else {
        if (n != f.nargs) return syntax_error();
        if (int rc = compile_args(args, n)) return rc;
    }
    if (f.nargs > 0)
        if (int rc = pop_args(f.argkind, f.nargs)) return rc;
    int op = f.opcode;
    if (op == OP_UNIFORM && g_set.version < VERSION_NEW_UNIFORM) op = OP_UNIFORM0;
    return exp_emit(op, -1, f.reskind);
}

int compile_variadic(const ExpFuncEntry& f, const Range* args, int n) {
    if (n < f.nargs || n > f.max_args) return syntax_error();
    if (int rc = compile_args(args, n)) return rc;
    if (int rc = pop_args(KIND_NUM, n)) return rc;
    return exp_emit(f.opcode, n, KIND_NUM);
}

int compile_matrix_scalar(const ExpFuncEntry& f, const Range* args, int n) {
    if (n != 1) return syntax_error();
    if (int rc = parse_inner(args[0])) return rc;
    if (int rc = matrix_by_name_if_string()) return rc;
    if (int rc = pop_args(KIND_MAT, 1)) return rc;
    return exp_emit(f.opcode, -1, KIND_NUM);
}

int compile_matrix_func(const ExpFuncEntry& f, const Range* args, int n) {
    if (n != f.nargs) return syntax_error();
    if (int rc = compile_args(args, n)) return rc;
    if (int rc = pop_args(f.argkind, n)) return rc;
    g_ctx->owner->matwork = 1;
    return exp_emit(f.opcode, -1, KIND_MAT);
}

// nullmat(name) and get(name).
int compile_matrix_by_name(Range inside, bool get) {
    if (inside.len() > MATRIX_NAME_MAX) return syntax_error();
    if (int rc = emit_text(text_of(inside).c_str())) return rc;
    drop_kinds(1);
    if (int rc = exp_emit(OP_MAT_BYNAME, -1, KIND_MAT)) return rc;
    if (!get) return 0;
    g_ctx->owner->matwork = 1;
    return exp_emit(OP_MAT_GET, -1, KIND_NONE);
}

// r(), return() and e().
int compile_result_ref(const std::string& fn, Range inside) {
    std::string name = text_of(inside);
    int cls = fn == "r" ? 3 : (fn == "return" ? 4 : 5);
    if (cls == 5 && name == "sample") {
        int v = var_find_exact("(e)");
        if (v > 0) return exp_emit(OP_NUMVAR, v, KIND_NUM);
        return emit_number(0);
    }
    if (cls == 5 && (name == "b" || name == "V")) {
        if (!g_matrix_mode) return matrix_not_allowed();
        static const char b_name[] = "_b";
        static const char v_name[] = "VCE";
        const char* sys = name == "b" ? b_name : v_name;
        return compile_matrix_by_name({sys, sys + std::strlen(sys)}, true);
    }
    switch (res_lookup(cls, name.c_str())) {
    case 0: {
        if (int rc = var_check_name(name.c_str(), 1)) return rc;
        return emit_number(MISSING);
    }
    case 15:
        return emit_number(res_fetch_double());
    case 20000: {
        char text[EXP_STR_MAX];   // the first 80 characters
        res_fetch_text(text, sizeof text);
        return emit_text(text);
    }
    case 9: {
        int offset = 0;
        if (int rc = literal_text(name.c_str(), &offset)) return rc;
        int op = cls == 3 ? OP_MAT_R : (cls == 4 ? OP_MAT_RET : OP_MAT_E);
        return exp_emit(op, offset, KIND_MAT);
    }
    default:
        return syntax_error();
    }
}

// d(), h(), m(), q(), w() and y(): dates read at compile time.
int compile_date_literal(char unit, Range inside) {
    std::string text = text_of(inside).substr(0, DATE_LITERAL_MAX);
    double v;
    if (unit == 'd') {
        v = exp_date_parse(text.c_str(), "dmy", MISSING);
    } else {
        char mask[3] = {'y', unit == 'y' ? '\0' : unit, '\0'};
        v = exp_period_parse(unit, text.c_str(), mask, MISSING);
    }
    if (is_missing(v)) {
        print_error(std::string(1, unit) + "(" + text + ") invalid\n");
        return 198;
    }
    return emit_number(v);
}

// One bound of tin() or twithin(), read in the time variable's unit.
bool read_bound(char unit, const std::string& text, double* v) {
    if (unit == 'd') {
        *v = exp_date_parse(text.c_str(), "dmy", MISSING);
    } else if (unit == 'w' || unit == 'm' || unit == 'q' || unit == 'h' || unit == 'y') {
        char mask[3] = {'y', unit == 'y' ? '\0' : unit, '\0'};
        *v = exp_period_parse(unit, text.c_str(), mask, MISSING);
    } else if (tok_parse_double(text.c_str(), v) != 0) {
        return false;
    }
    return !is_missing(*v);
}

int exp_compile_tin(bool within, Range inside) {
    char tvar[20];
    dat_char_get("_dta", "_TStvar", tvar, sizeof tvar);
    if (tvar[0] == '\0') return err_report(ERR_NO_TSOPS);
    int v = var_lookup(tvar, 1);
    if (v < 0) return -v;
    if (is_string_var(v)) return type_mismatch();
    const char* f = var_format(v);
    char unit = 0;
    if (f[0] == '%') {
        const char* q = f + 1;
        if (*q == '-' || *q == '~') ++q;
        if (q[0] == 't' && is_letter(q[1])) unit = q[1];
        else if (q[0] == 'd') unit = 'd';
    }
    std::string text = text_of(inside);
    size_t comma = text.find(',');
    if (comma == std::string::npos) return syntax_error();
    std::string lo = text.substr(0, comma), hi = text.substr(comma + 1);
    int cmp = within ? OP_LT : OP_LE;
    int bounds = 0;
    if (!lo.empty()) {
        double x;
        if (!read_bound(unit, lo, &x)) return syntax_error();
        if (int rc = emit_number(x)) return rc;
        if (int rc = exp_emit(OP_NUMVAR, v, KIND_NUM)) return rc;
        drop_kinds(2);
        if (int rc = exp_emit(cmp, -1, KIND_NUM)) return rc;
        ++bounds;
    }
    if (!hi.empty()) {
        double x;
        if (!read_bound(unit, hi, &x)) return syntax_error();
        if (int rc = exp_emit(OP_NUMVAR, v, KIND_NUM)) return rc;
        if (int rc = emit_number(x)) return rc;
        drop_kinds(2);
        if (int rc = exp_emit(cmp, -1, KIND_NUM)) return rc;
        ++bounds;
    }
    if (bounds == 2) {
        drop_kinds(2);
        return exp_emit(OP_AND, -1, KIND_NUM);
    }
    return bounds == 0 ? emit_number(1) : 0;
}

// ---------------------------------------------------------------- special forms
//
// Functions that the function tables cannot describe: the kinds of their
// arguments choose the opcode, they read the text between their parentheses
// themselves, or they compile to a constant. Each is a row of
// k_special_forms: its name, the argument counts it accepts, the opcodes it
// emits and the routine that compiles it.

struct SpecialForm;

// One call of a special form: the name as written, the text between the
// parentheses, its arguments and the form's row.
struct SpecialCall {
    const std::string& name;
    Range inside;
    const Range* args;
    int n;
    const SpecialForm& form;
};

// A form that reads the text between its parentheses itself takes any count.
constexpr int ANY_ARGS = ARGS_MAX + 1;

struct SpecialForm {
    const char* name;
    int min_args, max_args;   // another count of arguments is a syntax error
    bool matrix_only;         // known in matrix expressions only
    int op, alt_op;           // the opcodes it emits: alt_op for the other kind or count
    int (*compile)(const SpecialCall&);
};

// cond(c, a, b): numbers or strings, by the kind of a.
int special_cond(const SpecialCall& c) {
    if (int rc = compile_args(c.args, c.n)) return rc;
    if (top_kind(1) == KIND_NUM) {
        if (int rc = pop_args(KIND_NUM, 3)) return rc;
        return exp_emit(c.form.op, -1, KIND_NUM);
    }
    if (int rc = pop_args(KIND_NUM, 1)) return rc;
    if (int rc = pop_args(KIND_STR, 2)) return rc;
    return exp_emit(c.form.alt_op, -1, KIND_STR);
}

// string(x [, format]): the count of arguments is the operand.
int special_string(const SpecialCall& c) {
    if (int rc = compile_args(c.args, c.n)) return rc;
    if (int rc = pop_args(KIND_NUM, 1)) return rc;
    if (c.n == 2)
        if (int rc = pop_args(KIND_STR, 1)) return rc;
    return exp_emit(c.form.op, c.n, KIND_STR);
}

// substr(s, position, length).
int special_substr(const SpecialCall& c) {
    if (int rc = compile_args(c.args, c.n)) return rc;
    if (int rc = pop_args(KIND_STR, 1)) return rc;
    if (int rc = pop_args(KIND_NUM, 2)) return rc;
    return exp_emit(c.form.op, -1, KIND_STR);
}

// rownumb(M, name), colnumb(M, name) and el(M, i, j); M may be a name.
int special_matrix_index(const SpecialCall& c) {
    if (int rc = compile_args(c.args, c.n)) return rc;
    if (int rc = matrix_by_name_if_string()) return rc;
    if (int rc = pop_args(KIND_MAT, 1)) return rc;
    if (int rc = pop_args(c.n == 3 ? KIND_NUM : KIND_STR, c.n - 1)) return rc;
    return exp_emit(c.form.op, -1, KIND_NUM);
}

// sum(x): a running sum in a slot of its own.
int special_sum(const SpecialCall& c) {
    CompiledExpr* o = g_ctx->owner;
    if (o->last_sum + 1 >= EXP_SUM_SLOTS) {
        print_error("Too many SUMs\n");
        return 130;
    }
    int slot = ++o->last_sum;
    if (int rc = parse_numeric(c.args[0])) return rc;
    return exp_emit(c.form.op, slot + 1, KIND_NONE);
}

// scalar(), matrix() and variable(): the text inside, where only
// variable() lets a name be a variable.
int special_nested(const SpecialCall& c, bool vars) {
    ModeSave save;
    g_vars_allowed = vars;
    g_inside = true;
    return parse_range(c.inside);
}
int special_scalar(const SpecialCall& c) { return special_nested(c, false); }
int special_variable(const SpecialCall& c) { return special_nested(c, true); }

// r(), return() and e().
int special_result(const SpecialCall& c) { return compile_result_ref(c.name, c.inside); }

// _caller(): the version in force when the running level started.
int special_caller(const SpecialCall&) { return emit_number(g_level.start_version / 100.0); }

// missing(x): x compared with the missing value or the empty string.
int special_missing(const SpecialCall& c) {
    if (int rc = parse_inner(c.args[0])) return rc;
    int k = top_kind();
    if (k == KIND_MAT) return type_mismatch();
    if (k == KIND_NUM) {
        if (int rc = emit_number(MISSING)) return rc;
        drop_kinds(2);
        return exp_emit(c.form.op, -1, KIND_NUM);
    }
    if (int rc = emit_text("")) return rc;
    drop_kinds(2);
    return exp_emit(c.form.alt_op, -1, KIND_NUM);
}

// normd(x [, s]).
int special_normd(const SpecialCall& c) {
    if (int rc = compile_args(c.args, c.n)) return rc;
    if (int rc = pop_args(KIND_NUM, c.n)) return rc;
    return exp_emit(c.n == 1 ? c.form.op : c.form.alt_op, -1, KIND_NUM);
}

// date() and the period functions: two strings and an optional top year.
int special_date(const SpecialCall& c) {
    if (int rc = compile_args(c.args, c.n)) return rc;
    if (int rc = pop_args(KIND_STR, 2)) return rc;
    if (c.n == 3)
        if (int rc = pop_args(KIND_NUM, 1)) return rc;
    return exp_emit(c.n == 2 ? c.form.op : c.form.alt_op, -1, KIND_NUM);
}

// d(), h(), m(), q(), w() and y().
int special_date_literal(const SpecialCall& c) { return compile_date_literal(c.name[0], c.inside); }

// tin() compares with <=, twithin() with <.
int special_tin(const SpecialCall& c) { return exp_compile_tin(c.form.op == OP_LT, c.inside); }

// subinstr() and subinword(): three strings and a count.
int special_subinstr(const SpecialCall& c) {
    if (int rc = compile_args(c.args, c.n)) return rc;
    if (int rc = pop_args(KIND_STR, 3)) return rc;
    if (int rc = pop_args(KIND_NUM, 1)) return rc;
    return exp_emit(c.form.op, -1, KIND_STR);
}

// inrange() of numbers or of strings, by the kind of the first argument.
int special_inrange(const SpecialCall& c) {
    if (int rc = compile_args(c.args, c.n)) return rc;
    bool num = top_kind(1) == KIND_NUM;
    if (int rc = pop_args(num ? KIND_NUM : KIND_STR, 3)) return rc;
    return exp_emit(num ? c.form.op : c.form.alt_op, -1, KIND_NUM);
}

// inlist() of numbers or of strings; the count of arguments is the operand.
int special_inlist(const SpecialCall& c) {
    if (int rc = compile_args(c.args, c.n)) return rc;
    bool num = top_kind(1) == KIND_NUM;
    if (int rc = pop_args(num ? KIND_NUM : KIND_STR, c.n)) return rc;
    return exp_emit(num ? c.form.op : c.form.alt_op, c.n, KIND_NUM);
}

// sweep(M, k).
int special_sweep(const SpecialCall& c) {
    if (int rc = compile_args(c.args, c.n)) return rc;
    if (int rc = pop_args(KIND_MAT, 1)) return rc;
    if (int rc = pop_args(KIND_NUM, 1)) return rc;
    g_ctx->owner->matwork = 1;
    return exp_emit(c.form.op, -1, KIND_MAT);
}

// nullmat(name) and get(name).
int special_by_name(const SpecialCall& c) {
    return compile_matrix_by_name(c.inside, c.form.op == OP_MAT_GET);
}

const SpecialForm k_special_forms[] = {
    {"cond", 3, 3, false, OP_COND, OP_SCOND, special_cond},
    {"string", 1, 2, false, OP_STRING, 0, special_string},
    {"substr", 3, 3, false, OP_SUBSTR, 0, special_substr},
    {"rownumb", 2, 2, false, OP_ROWNUMB, 0, special_matrix_index},
    {"colnumb", 2, 2, false, OP_COLNUMB, 0, special_matrix_index},
    {"el", 3, 3, false, OP_EL, 0, special_matrix_index},
    {"sum", 1, 1, false, OP_SUM, 0, special_sum},
    {"scalar", 0, ANY_ARGS, false, 0, 0, special_scalar},
    {"matrix", 0, ANY_ARGS, false, 0, 0, special_scalar},
    {"variable", 0, ANY_ARGS, false, 0, 0, special_variable},
    {"r", 0, ANY_ARGS, false, 0, 0, special_result},
    {"return", 0, ANY_ARGS, false, 0, 0, special_result},
    {"e", 0, ANY_ARGS, false, 0, 0, special_result},
    {"_caller", 0, 0, false, 0, 0, special_caller},
    {"missing", 1, 1, false, OP_EQ, OP_SEQ, special_missing},
    {"normd", 1, 2, false, OP_NORMD, OP_NORMD2, special_normd},
    {"date", 2, 3, false, OP_DATE, OP_DATE3, special_date},
    {"daily", 2, 3, false, OP_DATE, OP_DATE3, special_date},
    {"yearly", 2, 3, false, OP_YEARLY, OP_YEARLY3, special_date},
    {"halfyearly", 2, 3, false, OP_HALFYEARLY, OP_HALFYEARLY3, special_date},
    {"quarterly", 2, 3, false, OP_QUARTERLY, OP_QUARTERLY3, special_date},
    {"monthly", 2, 3, false, OP_MONTHLY, OP_MONTHLY3, special_date},
    {"weekly", 2, 3, false, OP_WEEKLY, OP_WEEKLY3, special_date},
    {"d", 0, ANY_ARGS, false, 0, 0, special_date_literal},
    {"h", 0, ANY_ARGS, false, 0, 0, special_date_literal},
    {"m", 0, ANY_ARGS, false, 0, 0, special_date_literal},
    {"q", 0, ANY_ARGS, false, 0, 0, special_date_literal},
    {"w", 0, ANY_ARGS, false, 0, 0, special_date_literal},
    {"y", 0, ANY_ARGS, false, 0, 0, special_date_literal},
    {"tin", 0, ANY_ARGS, false, OP_LE, 0, special_tin},
    {"twithin", 0, ANY_ARGS, false, OP_LT, 0, special_tin},
    {"subinstr", 4, 4, false, OP_SUBINSTR, 0, special_subinstr},
    {"subinword", 4, 4, false, OP_SUBINWORD, 0, special_subinstr},
    {"inrange", 3, 3, false, OP_INRANGE, OP_INRANGE_STR, special_inrange},
    {"inlist", 2, ARGS_MAX, false, OP_INLIST, OP_INLIST_STR, special_inlist},
    {"sweep", 2, 2, true, OP_SWEEP, 0, special_sweep},
    {"nullmat", 0, ANY_ARGS, true, 0, 0, special_by_name},
    {"get", 0, ANY_ARGS, true, OP_MAT_GET, 0, special_by_name},
};

// The special form of the name, or null; matrix forms only in matrix mode.
const SpecialForm* special_form_find(const std::string& name) {
    for (const SpecialForm& f : k_special_forms)
        if (name == f.name && (!f.matrix_only || g_matrix_mode)) return &f;
    return nullptr;
}

int compile_special(const SpecialForm& form, const std::string& name, Range inside,
                    const Range* args, int n) {
    if (n < form.min_args || n > form.max_args) return syntax_error();
    return form.compile(SpecialCall{name, inside, args, n, form});
}

// Argument ranges of the calls being compiled, taken in stack order: every
// argument holds at least its comma, so the line's length bounds them all.
Range g_arg_pool[CMD_BUF_SIZE + ARGS_MAX + 2];
int g_arg_top = 0;

struct ArgFrame {
    Range* args;
    int saved_top;
    ArgFrame() : args(g_arg_pool + g_arg_top), saved_top(g_arg_top) {}
    ~ArgFrame() { g_arg_top = saved_top; }
    ArgFrame(const ArgFrame&) = delete;
    ArgFrame& operator=(const ArgFrame&) = delete;
};

int compile_call(const std::string& name, Range inside) {
    ArgFrame frame;
    Range* local = frame.args;
    int room = static_cast<int>(std::size(g_arg_pool)) - g_arg_top;
    int max = room < ARGS_MAX + 1 ? room : ARGS_MAX + 1;
    int n = exp_split_args(inside, local, max);
    if (n < 0) {
        if (max <= ARGS_MAX) return too_long();
        n = ARGS_MAX + 1;
    }
    g_arg_top += n;
    const char* nm = name.c_str();
    if (const ExpFuncEntry* f = exp_func_find(k_exp_scalar_funcs, nm))
        return compile_scalar_entry(*f, inside, local, n);
    if (const ExpFuncEntry* f = exp_func_find(k_exp_variadic_funcs, nm))
        return compile_variadic(*f, local, n);
    if (const ExpFuncEntry* f = exp_func_find(k_exp_matrix_scalar_funcs, nm))
        return compile_matrix_scalar(*f, local, n);
    if (g_matrix_mode)
        if (const ExpFuncEntry* f = exp_func_find(k_exp_matrix_funcs, nm))
            return compile_matrix_func(*f, local, n);
    if (const SpecialForm* form = special_form_find(name))
        return compile_special(*form, name, inside, local, n);
    return unknown_function(name);
}

// ---------------------------------------------------------------- extraction

bool is_op_char(char c, bool joins) {
    if (c != '\0' && std::strchr("|&=><+-*/^:!~#", c)) return true;
    return joins && (c == '\\' || c == ',');
}

int balance_error(bool too_many, const char* what) {
    print_error(std::string(too_many ? "too many " : "too few ") + what + "\n");
    return 132;
}

// Copies the expression at p into out without its blanks (outside quotes)
// and finds where it ends. *stop is where the expression ended, *last the
// character after its last copied character.
int exp_extract(const char* p, char* out, bool stop_at_bracket, bool joins, const char** stop,
                const char** last) {
    char prev = '+';
    int depth = 0;
    int n = 0;
    *last = p;
    for (;;) {
        bool blank = false;
        while (*p == ' ' || *p == '\t') {
            blank = true;
            ++p;
        }
        char c = *p;
        if (c == '\0') {
            if (depth > 0) return balance_error(false, "')' or ']'");
            if (is_op_char(prev, joins)) return syntax_error();
            break;
        }
        if (depth == 0 && c != '\'') {
            if (c == ',' && !joins) break;
            if (c == '=' && p[1] != '=' && !is_op_char(prev, joins)) break;
            if (blank && !is_op_char(prev, joins) && !is_op_char(c, joins)) break;
        }
        if (c == '"' || (c == '`' && p[1] == '"')) {
            const char* q = p;
            int qdepth = 1;
            if (c == '"') {
                for (++q; *q && *q != '"'; ++q) {}
                if (*q == '\0') return balance_error(false, "quotes");
                ++q;
            } else {
                for (q += 2; *q; ++q) {
                    if (q[0] == '`' && q[1] == '"') {
                        ++qdepth;
                        ++q;
                    } else if (q[0] == '"' && q[1] == '\'') {
                        ++q;
                        if (--qdepth == 0) break;
                    }
                }
                if (*q == '\0') return balance_error(false, "quotes");
                ++q;
            }
            std::memcpy(out + n, p, static_cast<size_t>(q - p));
            n += static_cast<int>(q - p);
            prev = q[-1];
            p = q;
            *last = p;
            continue;
        }
        if (c == '(' || c == '[') {
            ++depth;
        } else if (c == ')' || c == ']') {
            if (depth == 0) {
                if (stop_at_bracket && c == ']') break;
                return balance_error(true, "')' or ']'");
            }
            --depth;
        }
        out[n++] = c;
        prev = c;
        ++p;
        *last = p;
    }
    out[n] = '\0';
    *stop = p;
    return 0;
}

int compile_at_cursor(CompiledExpr* obj, int kind, bool stop_at_bracket, bool extent_only,
                      bool joins) {
    const char* p = g_tok.cursor;
    if (g_tok.pushed_back) {
        p = g_tok.token_start;
        g_tok.pushed_back = 0;
    }
    while (*p == ' ' || *p == '\t') ++p;
    char* buf = mac_buf_alloc(CMD_BUF_SIZE);
    if (!buf) return 9710;
    const char* stop = p;
    const char* last = p;
    int rc = exp_extract(p, buf, stop_at_bracket, joins, &stop, &last);
    if (rc == 0) {
        obj->text_start = p;
        obj->text_end = last;
        g_tok.cursor = stop;
        if (extent_only) {
            obj->last = -1;
            obj->last_sum = -1;
            obj->other_obs = 0;
        } else {
            bool saved = g_joins;
            g_joins = joins;
            rc = exp_compile_text(buf, obj, kind);
            g_joins = saved;
        }
    }
    mac_buf_release(buf);
    return rc;
}

}  // namespace

// ---------------------------------------------------------------- entries

int exp_compile_text(const char* text, CompiledExpr* obj, int kind) {
    ExpCompileContext ctx{};
    ctx.owner = obj;
    ExpCompileContext* outer = g_ctx;
    g_ctx = &ctx;
    obj->last = -1;
    obj->last_sum = -1;
    obj->matwork = 0;
    obj->other_obs = 0;
    for (double& s : obj->sums) s = 0;
    ModeSave save;
    g_matrix_mode = kind == EXP_KIND_MATRIX || kind == EXP_KIND_NUM_OR_MATRIX;
    g_vars_allowed = !g_matrix_mode;
    g_inside = false;
    int rc = parse_range({text, text + std::strlen(text)});
    if (rc == 0 && ctx.depth != 1) rc = syntax_error();
    if (rc == 0) {
        int k = ctx.kinds[0];
        bool fits = false;
        switch (kind) {
        case EXP_KIND_NUMERIC: fits = k == KIND_NUM; break;
        case EXP_KIND_STRING: fits = k == KIND_STR; break;
        case EXP_KIND_NUM_OR_STR: fits = k == KIND_NUM || k == KIND_STR; break;
        case EXP_KIND_MATRIX: fits = k == KIND_MAT; break;
        case EXP_KIND_NUM_OR_MATRIX: fits = k == KIND_NUM || k == KIND_MAT; break;
        default: fits = false; break;
        }
        if (!fits) rc = type_mismatch();
        else obj->kind = k == KIND_MAT ? static_cast<unsigned char>(EXP_RES_MATRIX)
                                       : static_cast<unsigned char>(k);
    }
    // Incomplete code must never run: an object whose compilation failed
    // holds none.
    if (rc != 0) {
        obj->last = -1;
        obj->last_sum = -1;
    }
    g_ctx = outer;
    return rc;
}

int exp_compile(CompiledExpr* obj, int kind, bool stop_at_bracket, bool extent_only) {
    return compile_at_cursor(obj, kind, stop_at_bracket, extent_only, false);
}

int exp_compile_matrix(CompiledExpr* obj, int kind, bool stop_at_bracket, bool extent_only,
                       bool joins) {
    return compile_at_cursor(obj, kind, stop_at_bracket, extent_only, joins);
}

int exp_compile_constraint(CompiledExpr* obj, int kind, bool stop_at_bracket, bool extent_only) {
    g_constraint = true;
    int rc = compile_at_cursor(obj, kind, stop_at_bracket, extent_only, false);
    g_constraint = false;
    return rc;
}

void exp_literals_reset() {
    g_exp_nnumbers = 0;
    g_exp_ntexts = 0;
    mat_current_type = OBJ_EST;
}
