// The estimates command: e() results of programs, listing, clearing, and held sets of results.
#include <cstring>
#include <string>
#include <vector>

#include "data/characteristics.h"
#include "data/dataset.h"
#include "data/expr.h"
#include "data/variables.h"
#include "engine/engine_cmds.h"
#include "engine/interp.h"
#include "engine/level_state.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "estimation/est_context.h"
#include "estimation/est_hold.h"
#include "estimation/est_post.h"
#include "estimation/est_sample.h"
#include "estimation/estimation_cmds.h"
#include "matrix/mat_family.h"
#include "matrix/matrix_cmd_internal.h"

namespace {

// Fills, lists and clears the current e() results and sets whole sets of them aside under a name.
// Holding copies nothing: each object of the set gets an object kind computed from its slot, so
// searches by the usual kinds pass over it, and unholding turns the kinds back. s_held keeps the
// slot's name and the two globals that describe the set. cmd_estimates takes the first word and
// picks a handler, which reads the rest of the command from the same token stream.
constexpr int PROG_CLASS_E = 3;
// `local` mode that defines an e() macro.
constexpr int LOCAL_MODE_E = 5;
// Held sets: the object kinds of slot p are these bases plus p.
constexpr int HELD_EST = 19900;       // results objects and the S_E_ macros
// With k counting the five kinds from 0, an object's held kind is 19000 + 100 * k + p: for k = 2
// in slot 3 that is 19203. Slots must stay below 100, or one base would run into the next.
constexpr int HELD_E_FIRST = 19000;   // e() kinds 26..30 at 19000, 19100, ... 19400
constexpr int HELD_SCALARS = 19800;   // S_E_ scalars
constexpr int HELD_MATRIX = 19700;    // S_E_ matrices: values 19700, rows 19600, cols 19500
constexpr int HELD_KIND_MIN = 19000;
constexpr int HELD_KIND_MAX = 19999;

// A slot is in use exactly when kind is nonzero, so resetting it to HeldSlot{} frees it.
struct HeldSlot {
    char name[9];
    int kind;          // 0: free
    int ts_names;
};
HeldSlot s_held[EST_HOLD_SLOTS] = {};

int syntax() { return err_report(ERR_SYNTAX); }

// Peeks at the next token and puts the tokenizer back, so the caller can still read that token.
bool at_end() {
    const Tokenizer saved = g_tok;
    const bool end = *tok_next(TOK_STD) == '\0';
    g_tok = saved;
    return end;
}

// Gives every object of one kind the new kind.
void est_objects_retype(int kind, int new_kind) {
    // The objects are collected first because the walk selects by kind, the very thing the second
    // loop changes.
    std::vector<HeapObject*> objs;
    for (HeapObject* o = mem_obj_next(nullptr, nullptr, kind, nullptr); o;
         o = mem_obj_next(o, nullptr, kind, nullptr))
        objs.push_back(o);
    for (HeapObject* o : objs) mem_obj_set_type(o, new_kind);
}

int est_hold_find(const char* name) {
    for (int p = 0; p < EST_HOLD_SLOTS; ++p)
        if (s_held[p].kind != 0 && std::strcmp(s_held[p].name, name) == 0) return p;
    return -1;
}

int est_hold_free_slot() {
    for (int p = 0; p < EST_HOLD_SLOTS; ++p)
        if (s_held[p].kind == 0) return p;
    return -1;
}

// True when variable v is a held e(sample): a byte variable holding only 0
// and 1.
bool is_held_marker(int v) {
    // A failed lookup gives no positive number and ends here; variable numbers start at 1 but the
    // type array at 0.
    if (v <= 0 || g_ds.type[v - 1] != ST_BYTE) return false;
    for (int i = 1; i <= g_ds.nobs; ++i) {
        const unsigned char c = dat_get_byte(v, i);
        if (c != 0 && c != 1) return false;
    }
    return true;
}

// If the variable now under this name no longer looks like a marker, it is left alone and the set
// comes back without its sample.
void est_esample_restore(const char* name) {
    const int v = var_find_exact(name);
    if (!is_held_marker(v)) return;
    var_drop_attributes(name);
    est_set_var_name(v, EST_ESAMPLE_NAME);
}

// Every check and every step that can fail comes before the first rename or retype, so a refused
// hold leaves the results current. The name must also be free as a variable name, since the sample
// marker takes it.
int est_hold() {
    if (g_est_kind == 0) return err_report(ERR_NO_ESTIMATES);
    const std::string name = tok_next(TOK_STD);
    if (name.empty()) return syntax();
    if (var_check_name(name.c_str(), 1)) return 198;
    const int v = var_lookup(name.c_str(), VAR_LOOKUP_NEW);
    if (v < 0) return -v;
    if (est_hold_find(name.c_str()) >= 0) return err_name(3, name.c_str());
    if (!at_end()) return syntax();
    const int p = est_hold_free_slot();
    if (p < 0) return err_report(ERR_LIMIT);
    if (int rc = res_e_scalars_to_store()) return rc;
    const int e = var_find_exact(EST_ESAMPLE_NAME);
    if (e > 0) est_set_var_name(e, name.c_str());
    est_objects_retype(OBJ_EST, HELD_EST + p);
    // Macros, scalars and matrices share their kinds with objects outside e(), so only names
    // starting with S_E_ are moved.
    est_se_objects_retype(OBJ_GLOBAL_MACRO, HELD_EST + p);
    for (int k = 0; k < 5; ++k) est_objects_retype(RES_E_SCALAR + k, HELD_E_FIRST + 100 * k + p);
    est_se_objects_retype(OBJ_SCALAR, HELD_SCALARS + p);
    est_se_objects_retype(OBJ_MATRIX, HELD_MATRIX + p);
    est_se_objects_retype(OBJ_MATRIX_ROWS, HELD_MATRIX - 100 + p);
    est_se_objects_retype(OBJ_MATRIX_COLS, HELD_MATRIX - 200 + p);
    tok_copy_bounded(s_held[p].name, name.c_str(), sizeof s_held[p].name);
    s_held[p].kind = g_est_kind;
    s_held[p].ts_names = g_est_ts_names;
    // A second hold without new results in between now stops at the first check.
    g_est_kind = 0;
    g_est_ts_names = 0;
    return 0;
}

int est_unhold() {
    const std::string name = tok_next(TOK_STD);
    if (name.empty()) return syntax();
    const int p = est_hold_find(name.c_str());
    if (p < 0) return err_name(5, name.c_str());
    if (!at_end()) return syntax();
    // The current set has to go before the held one takes over its kinds, or the two would mix. It
    // goes only after the name and syntax checks, so a mistyped name costs nothing.
    est_clear(true);
    est_objects_retype(HELD_EST + p, OBJ_EST);
    // Results objects and S_E_ macros shared one held kind, so all of them return as OBJ_EST first
    // and the macros are then picked out by name.
    est_se_objects_retype(OBJ_EST, OBJ_GLOBAL_MACRO);
    for (int k = 0; k < 5; ++k) est_objects_retype(HELD_E_FIRST + 100 * k + p, RES_E_SCALAR + k);
    est_objects_retype(HELD_SCALARS + p, OBJ_SCALAR);
    est_objects_retype(HELD_MATRIX + p, OBJ_MATRIX);
    est_objects_retype(HELD_MATRIX - 100 + p, OBJ_MATRIX_ROWS);
    est_objects_retype(HELD_MATRIX - 200 + p, OBJ_MATRIX_COLS);
    est_esample_restore(name.c_str());
    g_est_kind = s_held[p].kind;
    g_est_ts_names = s_held[p].ts_names;
    s_held[p] = HeldSlot{};
    return 0;
}

// Names are only marked while reading, so an unknown one ends the command before anything is
// dropped: with "a b" and no set b, a survives.
int est_hold_drop_cmd() {
    bool marked[EST_HOLD_SLOTS] = {};
    for (;;) {
        const std::string name = tok_next(TOK_STD);
        if (name.empty()) break;
        if (name == "_all") {
            for (bool& m : marked) m = true;
            continue;
        }
        const int p = est_hold_find(name.c_str());
        if (p < 0) return syntax();
        marked[p] = true;
    }
    for (int p = 0; p < EST_HOLD_SLOTS; ++p)
        if (marked[p]) est_hold_drop(p);
    return 0;
}

int est_hold_dir() {
    if (!at_end()) return syntax();
    for (const HeldSlot& s : s_held) {
        if (s.kind == 0) continue;
        g_out.style = STYLE_RESULT;
        out_text(s.name);
        if (int b = out_newline()) return b;
    }
    return 0;
}

int est_scalar() {
    if (g_level.prog_class != PROG_CLASS_E) return err_report(ERR_NOT_ECLASS);
    const std::string name = tok_next(TOK_STD);
    if (name.empty()) return syntax();
    if (var_check_name(name.c_str(), 1)) return 198;
    g_accept.exp = ACCEPT_REQUIRED;
    g_accept.exp_kind = EXP_KIND_NUMERIC;
    g_accept.varlist = ACCEPT_NOT;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    if (int rc = syn_parse_std()) return rc;
    // The expression is evaluated at one observation, the first of the parsed range.
    return res_replace_e_scalar(name.c_str(), exp_eval_num(&g_exp_eq, g_parsed.first));
}

int est_matrix() {
    if (g_level.prog_class != PROG_CLASS_E) return err_report(ERR_NOT_ECLASS);
    const std::string result = tok_next(TOK_STD);
    const std::string matrix = tok_next(TOK_STD);
    if (result.empty() || matrix.empty() || !at_end()) return syntax();
    if (var_check_name(result.c_str(), 1) || var_check_name(matrix.c_str(), 1)) return 198;
    char src[MAT_INTERNAL_BUF], dst[MAT_INTERNAL_BUF];
    mat_internal_name(src, matrix.c_str(), 'm');
    mat_internal_name(dst, result.c_str(), 'e');
    if (!mat_exists(src)) return err_name(5, matrix.c_str());
    // The old result is dropped only once the source is known to exist, so a wrong matrix name
    // leaves e() unchanged.
    res_drop_e(result.c_str());
    return mat_move(dst, src, true);
}

int est_clear_cmd() {
    if (!at_end()) return syntax();
    est_clear(true);
    return 0;
}

struct EstSubcommand {
    const char* word;
    int minimum;
    int (*run)();
};

int local_cmd() {
    if (g_level.prog_class != PROG_CLASS_E) return err_report(ERR_NOT_ECLASS);
    return cmd_local(LOCAL_MODE_E);
}
int list_cmd() { return res_list(RES_CLASS_E, var_find_exact("(e)") > 0); }

// Tried in this order; the minimum lengths settle overlaps ("d" is display).
const EstSubcommand k_subcommands[] = {
    {"local", 3, local_cmd},    {"scalar", 3, est_scalar},     {"matrix", 3, est_matrix},
    {"list", 2, list_cmd},      {"clear", 5, est_clear_cmd},   {"display", 2, cmd_matrix_mlout},
    {"post", 4, est_post},      {"repost", 6, est_repost},     {"unhold", 1, est_unhold},
    {"hold", 1, est_hold},      {"drop", 4, est_hold_drop_cmd}, {"dir", 3, est_hold_dir},
};

}  // namespace

// Passing -1 as new_kind frees the matching objects instead of retyping them.
void est_se_objects_retype(int kind, int new_kind) {
    std::vector<HeapObject*> objs;
    char name[9];
    for (HeapObject* o = mem_obj_next(nullptr, name, kind, nullptr); o;
         o = mem_obj_next(o, name, kind, nullptr))
        if (std::strncmp(name, "S_E_", 4) == 0) objs.push_back(o);
    if (new_kind == -1) {
        // Freeing moves the objects: free by name, newest first.
        std::vector<std::string> names;
        for (HeapObject* o : objs) names.push_back(mem_obj_get_name(o, name));
        for (const std::string& n : names) mem_obj_free_named(n.c_str(), kind);
        return;
    }
    for (HeapObject* o : objs) mem_obj_set_type(o, new_kind);
}

void est_hold_drop(int p) {
    // Steps through every base plus p: slot 3 visits 19003, 19103 and so on to 19903. This runs
    // even for a free slot, so stray objects of those kinds go too.
    for (int kind = HELD_KIND_MIN + p; kind <= HELD_KIND_MAX; kind += 100) mem_obj_drop_type(kind);
    if (s_held[p].kind == 0) return;
    // Only the hold's own marker goes, never a user's variable of that name.
    const int v = var_find_exact(s_held[p].name);
    if (is_held_marker(v)) est_drop_var(v);
    s_held[p] = HeldSlot{};
}

void est_hold_drop_all() {
    for (int p = 0; p < EST_HOLD_SLOTS; ++p) est_hold_drop(p);
}

int cmd_estimates(int) {
    const std::string word = tok_next(TOK_STD);
    if (word.empty()) return syntax();
    // The first match wins, so the table's order matters where abbreviations overlap.
    for (const EstSubcommand& c : k_subcommands)
        if (syn_abbrev_match(word.c_str(), c.word, c.minimum)) return c.run();
    return syntax();
}
