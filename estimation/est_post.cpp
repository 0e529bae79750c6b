// Posting estimation results: a program's coefficient vector and variance matrix, the command's names, and clearing them.
#include "estimation/est_post.h"

#include <cmath>
#include <cstring>
#include <string>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/level_state.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "estimation/est_context.h"
#include "estimation/est_results.h"
#include "estimation/est_sample.h"
#include "matrix/mat_family.h"
#include "matrix/mat_name_parse.h"

namespace {

// Turns matrices a program has built into the current e() results by renaming and retyping heap
// objects, so the numbers are not copied here. Posting parses the names and options, checks
// shapes, names and the variance matrix, and only then drops the old results and installs the new
// ones; reposting swaps the coefficients, the variance matrix or both inside results that already
// exist. The objects of kind OBJ_EST, g_est_kind and g_est_ts_names together describe the current
// results and must agree. mat_current_type selects the kind of object a matrix lookup by name
// sees, so it is set before lookups.
constexpr int PROG_CLASS_E = 3;
// Tolerance by which a correlation may pass 1 and still be taken as 1.
constexpr double CORR_SLACK = 1e-10;
// One less than the size of PostedInfo::depname, which leaves room for the terminating zero.
constexpr size_t DEPNAME_MAX = 29;

// Returned as a std::string so that the name outlives the local buffer and the names for b and V
// can be held side by side.
std::string user_internal(const char* name) {
    char buf[MAT_INTERNAL_BUF];
    return mat_internal_name(buf, name, 'm');
}

// Gives one object a new name and kind; an object already there goes.
void mat_obj_move(const char* name, int kind, const char* new_name, int new_kind) {
    // The old holder is freed before the source is looked up, so two objects never share the name
    // and kind. It goes even when the source then turns out not to exist.
    mem_obj_free_named(new_name, new_kind);
    HeapObject* obj = mem_obj_find(name, kind);
    if (!obj) return;
    mem_obj_set_name(obj, new_name);
    mem_obj_set_type(obj, new_kind);
}

// The current e() scalar as an integer when it is one, else the default.
int est_e_int(const char* name, int dflt) {
    const double v = res_get_e_scalar(name);
    // The bound is tested before the cast, since converting a double outside the int range is
    // undefined. 2.5, a missing value and 3e9 all give the default.
    if (is_missing(v) || v != std::floor(v) || std::fabs(v) > 2147483647.0) return dflt;
    return static_cast<int>(v);
}

// obs(#) or dof(#): truncated to an integer; outside the int32 range the
// default applies.
void est_post_int_option(const char* name, int minimum, int* out, int dflt) {
    double v = 0;
    *out = dflt;
    // The default is already in *out, so both early returns leave it there: the option gave no
    // number, or the number is missing or out of range. A value of 12.9 passes and is stored as
    // 12.
    if (!syn_opt_numbers(name, minimum, &v, 1, 0)) return;
    if (is_missing(v) || v < -2147483648.0 || v > 2147483647.0) return;
    *out = static_cast<int>(std::trunc(v));
}

// Two names are equal only when the equation, the name and the time-series prefix all agree.
bool same_name(const MatName& a, const MatName& b) {
    return std::strcmp(a.eq, b.eq) == 0 && std::strcmp(a.name, b.name) == 0 &&
           std::strcmp(a.ts, b.ts) == 0;
}

// Row and column names of V must equal the column names of b; equations on
// all names or on none. 0 or 507.
int est_post_names_check(const std::string& v, const std::string& b, int k, bool* has_eq) {
    // Axis 1 reads the row names and axis 2 the column names.
    const MatStripe vr = mat_read_stripe(v.c_str(), 1, k), vc = mat_read_stripe(v.c_str(), 2, k);
    const MatStripe bc = mat_read_stripe(b.c_str(), 2, k);
    int with_eq = 0;
    for (int i = 0; i < k; ++i) {
        // Comparing rows of V with columns of V, and those with the columns of b, makes all three
        // stripes equal. The order counts too: the same names in another order are refused.
        if (!same_name(vr[i], vc[i]) || !same_name(vc[i], bc[i])) return err_report(ERR_NAME_CONFLICT);
        with_eq += vc[i].eq[0] ? 1 : 0;
    }
    // With k = 3, a count of 0 or 3 passes, while 1 or 2 means that only some names carry an
    // equation.
    if (with_eq != 0 && with_eq != k) return err_report(ERR_NAME_CONFLICT);
    *has_eq = with_eq > 0;
    return 0;
}

// A V stored in full gets each off-diagonal pair replaced by its mean.
void mat_symmetrize_avg(const MatHandle& h) {
    if (h.kind != MAT_FULL) return;
    for (int i = 0; i < h.rows; ++i)
        for (int j = 0; j < i; ++j) {
            // Both elements are read before either is written, so the pair ends up identical: 2.0
            // and 2.2 both become 2.1.
            const double m = (mat_get_elem(&h, i, j) + mat_get_elem(&h, j, i)) / 2;
            mat_set_elem(&h, i, j, m);
            mat_set_elem(&h, j, i, m);
        }
}

// Correlations a hair beyond 1 in size are set to exactly +-1; beyond the
// slack the matrix is refused (506).
int est_post_vce_check(const MatHandle& h) {
    for (int i = 0; i < h.rows; ++i)
        for (int j = i + 1; j < h.rows; ++j) {
            const double vii = mat_get_elem(&h, i, i), vjj = mat_get_elem(&h, j, j);
            // A zero variance has no correlation to test, and dividing by it must be avoided, so
            // the pair is passed over.
            if (vii == 0 || vjj == 0) continue;
            const double vij = mat_get_elem(&h, i, j);
            // With equal variances the quotient needs no product or root, so a covariance equal to
            // the variance gives exactly 1. Variances of opposite sign make the root NaN, which
            // fails both tests below and ends in the refusal.
            const double r = vii == vjj ? vij / vii : vij / std::sqrt(vii * vjj);
            if (r >= -1 && r <= 1) continue;
            // With variances 4 and 9 and a covariance of 6.0000000003, r is about 1 + 5e-11,
            // within the slack, and the covariance becomes 6. A covariance of 6.001 is refused.
            if (std::fabs(r) < 1 + CORR_SLACK) {
                const double bound = std::sqrt(vii * vjj);
                // Both halves are written, which keeps the matrix symmetric for the storage
                // conversion that follows in check_vce.
                mat_set_elem(&h, i, j, r < 0 ? -bound : bound);
                mat_set_elem(&h, j, i, r < 0 ? -bound : bound);
                continue;
            }
            return err_report(ERR_NOT_POSDEF);
        }
    return 0;
}

// Symmetric, averaged and checked; the storage becomes symmetric.
int check_vce(const std::string& v) {
    // The order matters: averaging acts only on full storage, and the correlation check reads just
    // the upper triangle, so it relies on the averaging before it. Conversion comes last, once the
    // values are final. The work is done on the named matrix itself, not on a scratch copy.
    if (!mat_is_symmetric(v.c_str())) return err_report(ERR_NOT_SYMMETRIC);
    MatHandle h;
    mat_fetch(v.c_str(), &h);
    mat_symmetrize_avg(h);
    if (int rc = est_post_vce_check(h)) return rc;
    return mat_convert_storage(MAT_SYM, v.c_str());
}

// esample(varname) is read with the other options and its variable looked
// at after the matrices have passed their checks, so that a matrix fault is
// reported as such whatever the variable holds.
struct EsampleOption {
    // An empty text stands for an option that was not given.
    char text[TOKEN_SIZE] = {};
};

void esample_option_read(EsampleOption* o) { syn_opt_text("esample", 1, o->text, sizeof o->text, 1); }

// The variable of esample(), checked; 0 when the option is absent.
int esample_option(const EsampleOption& o, int* v) {
    *v = 0;
    if (!*o.text) return 0;
    const int found = var_lookup(o.text, VAR_LOOKUP_FIND);
    // A failed lookup comes back as a negated return code, which is turned positive for the
    // caller.
    if (found < 0) return -found;
    if (int rc = est_esample_check(found)) return rc;
    *v = found;
    return 0;
}

// "_bn": one equation name per run of equal equations, in column order.
int est_post_eq_names(const MatStripe& names) {
    std::string runs;
    int count = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        // Only neighbours are compared, so columns in equations a, a, b give two entries, while a,
        // b, a gives three.
        if (i > 0 && std::strcmp(names[i].eq, names[i - 1].eq) == 0) continue;
        char slot[EST_NAME_SIZE] = {};
        // Each entry takes a zero-filled slot of fixed width, so entry i starts at i *
        // EST_NAME_SIZE.
        tok_copy_bounded(slot, names[i].eq, EST_NAME_SIZE);
        runs.append(slot, EST_NAME_SIZE);
        ++count;
    }
    mem_obj_free_named("_bn", OBJ_EST);
    return mem_obj_create("_bn", OBJ_EST, count, runs.data(), static_cast<int>(runs.size())) ? 0 : ERR_HEAP_FULL;
}

// True when a column name has a prefix or the dependent variable's name contains a dot, as in
// "D.y".
bool est_post_has_ts(const MatStripe& names, const char* depname) {
    for (const MatName& n : names)
        if (n.ts[0]) return true;
    return std::strchr(depname, '.') != nullptr;
}

void free_stripes(const char* name, bool rows, bool cols) {
    if (rows) mem_obj_free_named(name, OBJ_MATRIX_ROWS);
    if (cols) mem_obj_free_named(name, OBJ_MATRIX_COLS);
}

// With replace, a scalar kept from the earlier results may already hold this name, so its value is
// replaced rather than posted anew.
void post_e_int(const char* name, int value, bool replace) {
    if (replace) res_replace_e_scalar(name, value);
    else res_post_e_scalar(name, value);
}

// New coefficient names of built-in results: names into "varname", prefixes
// into "recipes" (freed when no column has one). 0 or 950 (results cleared).
int est_repost_names_builtin(const MatStripe& names) {
    const int k = static_cast<int>(names.size());
    std::string list, recipes;
    bool any_ts = false;
    for (const MatName& n : names) {
        char slot[EST_NAME_SIZE] = {}, rec[EST_RECIPE_SIZE] = {};
        tok_copy_bounded(slot, n.name, EST_NAME_SIZE);
        tok_copy_bounded(rec, n.ts, EST_RECIPE_SIZE);
        list.append(slot, EST_NAME_SIZE);
        recipes.append(rec, EST_RECIPE_SIZE);
        any_ts = any_ts || n.ts[0];
    }
    // Both old objects go before either is created, so prefixes of the former names cannot stay
    // behind when the new names have none.
    mem_obj_free_named("varname", OBJ_EST);
    mem_obj_free_named("recipes", OBJ_EST);
    bool ok = mem_obj_create("varname", OBJ_EST, k, list.data(), static_cast<int>(list.size()));
    if (ok && any_ts)
        ok = mem_obj_create("recipes", OBJ_EST, k, recipes.data(), static_cast<int>(recipes.size()));
    if (!ok) {
        // The former names are already freed here, so results left in place would have
        // coefficients without names; they are cleared instead.
        est_clear(false);
        return ERR_HEAP_FULL;
    }
    char depvar[RES_PAIR_BUF];
    res_get_e_macro("depvar", depvar, sizeof depvar);
    g_est_ts_names = any_ts || std::strchr(depvar, '.') ? 1 : 0;
    return 0;
}

// New coefficient names of posted results: b's column stripe becomes
// "colnames"; "_bn", "gamma" and the kind follow the equations.
int est_repost_names_posted(const char* b, const MatStripe& names) {
    mat_obj_move(b, OBJ_MATRIX_COLS, "colnames", OBJ_EST);
    // The first column decides for the whole stripe whether there are equations.
    const bool has_eq = !names.empty() && names[0].eq[0];
    // Freed in either case, so that new names without equations leave no list of the old ones.
    mem_obj_free_named("_bn", OBJ_EST);
    if (has_eq)
        if (int rc = est_post_eq_names(names)) {
            est_clear(false);
            return rc;
        }
    PostedInfo info{};
    HeapObject* gamma = mem_obj_find("gamma", OBJ_EST);
    if (gamma) {
        // Read, changed and written back whole, which keeps the observation count, k and the
        // dependent variable's name. Without "gamma" info stays zero and its empty depname adds no
        // dot to the test below.
        mem_obj_read(gamma, 0, &info, sizeof info);
        info.has_equations = has_eq ? 1 : 0;
        mem_obj_write(gamma, 0, &info, sizeof info);
    }
    g_est_kind = has_eq ? EST_POSTED_EQ : EST_POSTED;
    g_est_ts_names = est_post_has_ts(names, info.depname) ? 1 : 0;
    return 0;
}

}  // namespace

// When there is no "gamma", *out is left zeroed rather than untouched.
bool est_gamma_read(PostedInfo* out) {
    *out = PostedInfo{};
    HeapObject* gamma = mem_obj_find("gamma", OBJ_EST);
    if (!gamma) return false;
    mem_obj_read(gamma, 0, out, sizeof *out);
    return true;
}

// Variables and observations count from 1 while g_ds.type counts from 0, hence v - 1. With no
// observations the check passes.
int est_esample_check(int v) {
    const bool byte = g_ds.type[v - 1] == ST_BYTE;
    for (int i = 1; i <= g_ds.nobs; ++i) {
        const double x = byte ? static_cast<double>(static_cast<signed char>(dat_get_byte(v, i)))
                              : dat_get_num(v, i);
        if (x != 0 && x != 1) return err_report(ERR_ESAMPLE);
    }
    return 0;
}

// Expects a variable that has passed est_esample_check. A byte variable is simply renamed when no
// marker exists; otherwise its values are copied into the marker and the variable is dropped.
// Either way v no longer exists under its old name.
int est_esample_adopt(int v) {
    for (int k = 0; g_ds.sort_key[k]; ++k)
        if (g_ds.sort_key[k] == v) {
            // The key list ends at the first 0, so this cuts it at v: with keys 3, 5, 2 and v = 5
            // only 3 remains. The data are still in order of the keys before v.
            g_ds.sort_key[k] = 0;
            break;
        }
    int e = var_find_exact(EST_ESAMPLE_NAME);
    if (g_ds.type[v - 1] == ST_BYTE && e <= 0) {
        est_set_var_name(v, EST_ESAMPLE_NAME);
        mem_obj_free_named(EST_ESAMPLE_NAME, OBJ_VAR_LABEL);
        return 0;
    }
    if (e <= 0) {
        // No marker exists and v is not a byte, so it cannot serve as one itself; a fresh marker
        // is made to receive the values.
        EstSampleVars made;
        if (int rc = est_esample_reset(&made)) return rc;
        e = made.marker;
    }
    const bool byte = g_ds.type[v - 1] == ST_BYTE;
    for (int i = 1; i <= g_ds.nobs; ++i) {
        const double x = byte ? static_cast<double>(static_cast<signed char>(dat_get_byte(v, i)))
                              : dat_get_num(v, i);
        dat_set_byte(e, i, x != 0 ? 1 : 0);
    }
    // Dropped only after the copy, because the loop still reads v and dropping a variable
    // renumbers those after it.
    est_drop_var(v);
    return 0;
}

int est_post() {
    mat_current_type = OBJ_MATRIX;
    char b[MATNAME_NAME + 1], v[MATNAME_NAME + 1], cm[MATNAME_NAME + 1] = {};
    MatHandle hb, hv, hc;
    if (int rc = mat_parse_name(b, &hb)) return rc;
    if (int rc = mat_parse_name(v, &hv)) return rc;
    {
        // Looks one token ahead for the optional third matrix. The tokenizer is restored so that
        // the name, or the comma before the options, is read again by its own parser.
        const Tokenizer saved = g_tok;
        const char c = *tok_next(TOK_STD);
        g_tok = saved;
        if (c && c != ',')
            if (int rc = mat_parse_name(cm, &hc)) return rc;
    }
    syn_accept_options_only();
    if (int rc = syn_parse_std()) return rc;
    // Read before obs() and dof() because it decides their defaults: with clear they start as not
    // given, without it the current N and df_r carry over.
    const bool clear = syn_opt_present("clear", 5, 1) == 1;
    char depname[TOKEN_SIZE];
    syn_opt_text("depname", 3, depname, sizeof depname, 1);
    if (std::strlen(depname) > DEPNAME_MAX) depname[DEPNAME_MAX] = '\0';
    int n_obs = 0, dof = 0;
    est_post_int_option("obs", 1, &n_obs, clear ? EST_POSTED_NOBS : est_e_int("N", EST_POSTED_NOBS));
    est_post_int_option("dof", 1, &dof, clear ? -1 : est_e_int("df_r", -1));
    EsampleOption esample_opt;
    esample_option_read(&esample_opt);
    if (int rc = syn_opts_check()) return rc;

    // Conformability, names and the variance matrix; nothing changes until
    // every check has passed.
    mat_current_type = OBJ_MATRIX;
    mat_find(b, &hb);
    mat_find(v, &hv);
    const int k = hv.rows;
    if (hv.rows != hv.cols || k == 0 || hb.rows != 1 || hb.cols != k) return err_report(ERR_CONFORMABILITY);
    if (*cm) {
        mat_find(cm, &hc);
        // The constraint matrix needs one column more than there are coefficients: with k = 3 it
        // must have 4.
        if (hc.cols != k + 1) return err_report(ERR_CONFORMABILITY);
    }
    // Each matrix is renamed to a different result object, so one matrix cannot fill two of the
    // roles.
    if (std::strcmp(b, v) == 0 || (*cm && (std::strcmp(cm, b) == 0 || std::strcmp(cm, v) == 0)))
        return err_report(ERR_NAME_CONFLICT);
    const std::string ib = user_internal(b), iv = user_internal(v);
    bool has_eq = false;
    if (int rc = est_post_names_check(iv, ib, k, &has_eq)) return rc;
    if (int rc = check_vce(iv)) return rc;
    mat_current_type = OBJ_MATRIX;
    int esample = 0;
    if (int rc = esample_option(esample_opt, &esample)) return rc;

    // Dropping "(e)" renumbers the variables after it: find esample() again.
    char esample_name[VAR_NAME_SIZE] = {};
    // The number may go stale when the old results are cleared, but the name does not, so the name
    // is what is kept.
    if (esample) std::memcpy(esample_name, g_ds.name[esample - 1], VAR_NAME_SIZE);
    // From here on the former results are gone, and a later failure cannot bring them back.
    if (clear) est_clear(true);
    else res_drop_est_objects();
    if (esample)
        if (int rc = est_esample_adopt(var_find_exact(esample_name))) return rc;

    const MatStripe names = mat_read_stripe(ib.c_str(), 2, k);
    if (has_eq)
        if (int rc = est_post_eq_names(names)) {
            est_clear(false);
            return rc;
        }
    PostedInfo info{};
    info.n_obs = n_obs;
    info.k = k;
    info.has_equations = has_eq ? 1 : 0;
    tok_copy_bounded(info.depname, depname, sizeof info.depname);
    // The value word is k, as readers of the record expect.
    if (!mem_obj_create("gamma", OBJ_EST, k, &info, sizeof info)) return est_clear(false);

    // The names of V were checked to equal the column names of b, so a single copy is enough: b's
    // column stripe survives as "colnames" and the others are freed.
    free_stripes(v, true, true);
    free_stripes(b, true, false);
    if (*cm) free_stripes(cm, true, true);
    mat_obj_move(b, OBJ_MATRIX, "_b", OBJ_EST);
    mat_obj_move(b, OBJ_MATRIX_COLS, "colnames", OBJ_EST);
    mat_obj_move(v, OBJ_MATRIX, "VCE", OBJ_EST);
    if (*cm) mat_obj_move(cm, OBJ_MATRIX, "Cns", OBJ_EST);

    g_est_kind = has_eq ? EST_POSTED_EQ : EST_POSTED;
    g_est_ts_names = est_post_has_ts(names, depname) ? 1 : 0;
    // EST_POSTED_NOBS and -1 are the marks for "not given", so in those cases no scalar is posted.
    if (n_obs != EST_POSTED_NOBS) post_e_int("N", n_obs, !clear);
    if (dof != -1) post_e_int("df_r", dof, !clear);
    return 0;
}

int est_repost() {
    // Refused before any token is read unless the running program is of class e.
    if (g_level.prog_class != PROG_CLASS_E) return err_report(ERR_NOT_ECLASS);
    mat_current_type = OBJ_MATRIX;
    char nb[MATNAME_NAME + 1] = {}, nv[MATNAME_NAME + 1] = {};
    // At most two assignments are read, in either order. A comma or the end of the line is put
    // back for the option parser.
    for (int n = 0; n < 2; ++n) {
        const Tokenizer saved = g_tok;
        std::string left = tok_next(TOK_STD);
        if (left.empty() || left == ",") {
            g_tok = saved;
            break;
        }
        if (*tok_next(TOK_STD) != '=') return err_report(ERR_SYNTAX);
        char* target = left == "_b" || left == "b" ? nb : left == "VCE" || left == "V" ? nv : nullptr;
        // A target already filled means the same matrix was assigned twice, which is a syntax
        // error like an unknown name on the left.
        if (!target || *target) return err_report(ERR_SYNTAX);
        MatHandle h;
        if (int rc = mat_parse_name(target, &h)) return rc;
    }
    syn_accept_options_only();
    if (int rc = syn_parse_std()) return rc;
    EsampleOption esample_opt;
    esample_option_read(&esample_opt);
    // The new names come from b's columns, so rename has effect only when b is given.
    const bool rename = *nb && syn_opt_present("rename", 3, 0) == 1;
    if (int rc = syn_opts_check()) return rc;

    const int kind = g_est_kind;
    const bool b_ok = kind == EST_REGRESS || est_kind_posted(kind) || kind == EST_REGRESS_ROBUST;
    // A new V needs posted results, while a new b is also accepted after EST_REGRESS and
    // EST_REGRESS_ROBUST.
    if (kind == 0 || (*nv && !est_kind_posted(kind)) || (*nb && !b_ok)) return err_report(ERR_NO_ESTIMATES);
    MatHandle cur, h;
    if (*nb) {
        // The current "_b" is looked up among the estimation objects and the replacement among the
        // user's matrices, so the type is switched between the two lookups.
        mat_current_type = OBJ_EST;
        mat_find("_b", &cur);
        mat_current_type = OBJ_MATRIX;
        mat_find(nb, &h);
        if (h.rows != cur.rows || h.cols != cur.cols) return err_report(ERR_CONFORMABILITY);
    }
    if (*nv) {
        mat_current_type = OBJ_EST;
        mat_find("VCE", &cur);
        mat_current_type = OBJ_MATRIX;
        mat_find(nv, &h);
        if (h.rows != cur.rows || h.cols != cur.cols) return err_report(ERR_CONFORMABILITY);
        if (int rc = check_vce(user_internal(nv))) return rc;
        mat_current_type = OBJ_MATRIX;
    }
    int esample = 0;
    if (int rc = esample_option(esample_opt, &esample)) return rc;
    // Nothing has been dropped since the lookup, so the variable number is still valid and no
    // search by name is needed as in est_post.
    if (esample)
        if (int rc = est_esample_adopt(esample)) return rc;
    if (*nb) {
        // Names are read before any stripe is moved or freed. If V was given too, h now describes
        // V, whose column count matches the k columns of b.
        const MatStripe names = mat_read_stripe(user_internal(nb).c_str(), 2, h.cols);
        free_stripes(nb, true, false);
        if (rename && est_kind_posted(kind)) {
            if (int rc = est_repost_names_posted(nb, names)) return rc;
        } else if (rename) {
            if (int rc = est_repost_names_builtin(names)) return rc;
        }
        // Without rename the user's column names are discarded and the current coefficient names
        // stay.
        free_stripes(nb, false, true);
        mat_obj_move(nb, OBJ_MATRIX, "_b", OBJ_EST);
    }
    if (*nv) {
        free_stripes(nv, true, true);
        mat_obj_move(nv, OBJ_MATRIX, "VCE", OBJ_EST);
    }
    return 0;
}

int est_by_rc(int rc) {
    // Done before the by: test, so a negative code also becomes 0 under by: -1 turns into 2000 and
    // then into 0.
    if (rc < 0) rc = 2000;
    if (g_flags.by_state != 0 && (rc == 2000 || rc == 2001)) return 0;
    return rc;
}

// The result is never 0, even though the clearing itself was done, so callers that clear as a
// normal step ignore it.
int est_clear(bool drop_esample) {
    res_clear_e();
    if (drop_esample) {
        const int v = var_find_exact(EST_ESAMPLE_NAME);
        // The marker is dropped only when its number lies within the committed variables.
        if (v > 0 && v <= g_committed_vars) est_drop_var(v);
    }
    return g_interp.break_flag ? 1 : ERR_HEAP_FULL;
}

int est_drop_temp_matrices() {
    mem_obj_drop_type(OBJ_TEMP_MATRIX);
    return g_interp.break_flag ? 1 : ERR_HEAP_FULL;
}

// Stops at the first failure and returns its code; macros set before that point keep their new
// values.
int est_set_cmd_depvar_text(const char* command, const char* depvar) {
    if (int rc = mac_put("S_E_cmd", command)) return rc;
    if (int rc = mac_put("S_E_depv", depvar)) return rc;
    if (int rc = res_post_e_macro("cmd", command)) return rc;
    return res_post_e_macro("depvar", depvar);
}

int est_set_cmd_depvar(const char* command, int depvar) {
    return est_set_cmd_depvar_text(command, var_name(depvar));
}
