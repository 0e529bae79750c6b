// The robust, cluster() and score() options of estimators and the score variables they make.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/sort.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"
#include "estimation/est_model.h"
#include "estimation/est_robust.h"
#include "estimation/est_sample.h"

namespace {

// One word of an option argument of at most 8 characters, else empty (the
// option then stays pending for the option check).
constexpr int NAME_BUF = 9;

// A new double variable holding missing everywhere; its number, or minus
// the code of the lookup or of adding it (after their messages).
int new_missing_var(const char* name) {
    const int check = var_lookup(name, VAR_LOOKUP_NEW);
    if (check < 0) return check;
    if (int rc = var_add(name, ST_DOUBLE)) return -rc;
    const int v = g_ds.nvar;
    for (int i = 1; i <= g_ds.nobs; ++i) dat_put_num(v, i, MISSING);
    return v;
}

// Moves variable v to the last position and renumbers the remembered
// variables (and the caller's references) that the move shifted.
int move_to_end(int v, std::vector<int*>& refs) {
    const int last = g_ds.nvar;
    if (v == last) return 0;
    if (syn_move_var(v, last)) return ERR_HEAP_FULL;
    for (int* r : refs) {
        if (*r == v) *r = last;
        else if (*r > v) --*r;
    }
    return 0;
}

}  // namespace

int est_robust_options(RobustOptions* o, int cluster_min, int robust_min, int score_min,
                       const char* score_name) {
    *o = RobustOptions{};
    o->pweights = g_parsed.weight_given && g_parsed.wkind == WGT_PWEIGHT;

    char name[NAME_BUF];
    syn_opt_text("cluster", cluster_min, name, sizeof name, 1);
    if (*name) {
        const int v = var_lookup(name, VAR_LOOKUP_FIND);
        if (v < 0) return -v;
        o->cluster_var = v;
    }

    o->robust = static_cast<unsigned char>(syn_opt_present("robust", robust_min, o->pweights));
    if (o->pweights && !o->robust) return err_report(ERR_NOROBUST_PWEIGHTS);
    if (o->cluster_var) o->robust = 1;

    if (score_min > 0) {
        syn_opt_text(score_name ? score_name : "score", score_min, name, sizeof name, 1);
        // Under by only the last group makes the variable, so that it holds
        // the scores of every group when the loop ends.
        if (*name && (g_flags.by_state == 0 || g_flags.last_by_group)) {
            const int v = new_missing_var(name);
            if (v < 0) return -v;
            o->score_var = v;
            o->score_given = 1;
        }
    }
    return g_interp.break_flag;
}

void est_robust_weights(const RobustOptions& o, EstModel* model) {
    if (o.pweights) model->wkind = WGT_AWEIGHT;
}

int est_robust_score_var(RobustOptions* o, int force) {
    if (!o->robust || o->score_var) return g_interp.break_flag;
    const int v = var_add_scratch(ST_DOUBLE, force);
    if (v < 0) return -v;
    o->score_var = v;
    return g_interp.break_flag;
}

int est_score_unweight(const RobustRequest* r) {
    if (!r->options.score_given || !r->model->weight_given || !r->weight_var) return g_interp.break_flag;
    const int s = r->options.score_var, w = r->weight_var;
    // The score variable is the user's: the sort key keeps only what the
    // new values leave in order.
    int first = 0, last = 0;
    auto unweight = [&](int i) {
        const double a = dat_get_num(s, i), b = dat_get_num(w, i);
        if (is_missing(a) || is_missing(b) || b == 0) return;
        dat_put_num(s, i, a / b);
        first = first ? std::min(first, i) : i;
        last = std::max(last, i);
    };
    int rc = 0;
    if (r->obs_count > 0) {
        for (int row = 1; row <= r->obs_count && !rc; ++row) {
            rc = sys_poll_step();
            if (!rc) unweight(dat_get_long(r->sample_var, row));
        }
    } else {
        for (int i = r->model->first; i <= r->model->last && !rc; ++i) {
            rc = sys_poll_step();
            if (!rc && dat_get_num(r->sample_var, i) != 0) unweight(i);
        }
    }
    if (first) dat_sort_key_recheck(first, last, s);
    return rc ? rc : g_interp.break_flag;
}

// ---- score variables of the multi-equation estimators ----------------------

namespace {

// The stub of "name*" with nothing after the "*"; empty when the text is
// not of that form.
std::string score_stub(const char* text) {
    Tokenizer saved = g_tok;
    tok_set_input(text);
    std::string stub = tok_next(TOK_STD);
    const bool star = std::strcmp(tok_next(TOK_STD), "*") == 0 && !*tok_next(TOK_STD);
    g_tok = saved;
    return star ? stub : std::string();
}

// The first n words of the text; fewer when the text runs out.
std::vector<std::string> score_words(const char* text, int n) {
    std::vector<std::string> words;
    Tokenizer saved = g_tok;
    tok_set_input(text);
    while (static_cast<int>(words.size()) < n) {
        const char* t = tok_next(TOK_STD);
        if (!*t) break;
        words.emplace_back(t);
    }
    g_tok = saved;
    return words;
}

}  // namespace

int est_score_vars_new(const EstModel& model, EstSampleVars* sample, int* first, bool robust, const char* text,
                       int n, int start) {
    const bool named = text && *text;
    if (!named && !robust) {
        *first = 0;
        return 0;
    }
    if (!named) {
        *first = g_ds.nvar + 1;
        for (int j = 0; j < n; ++j) {
            const int v = var_add_scratch(ST_DOUBLE, 1);
            if (v < 0) return -v;
        }
        return 0;
    }

    std::vector<std::string> names;
    const std::string stub = score_stub(text);
    if (!stub.empty()) {
        const size_t longest = n >= 10 ? 6 : 7;
        if (stub.size() > longest || !var_name_valid(stub.c_str())) return err_invalid("score()");
        for (int j = 0; j < n; ++j) names.push_back(stub + std::to_string(start + j));
    } else {
        if (std::strchr(text, '*')) return err_invalid("score()");
        names = score_words(text, n);
        if (static_cast<int>(names.size()) < n) return err_invalid("score()");
    }

    for (const std::string& nm : names) {
        const int v = new_missing_var(nm.c_str());
        if (v < 0) return -v;
    }
    // The new variables must follow the committed ones directly, so that
    // reserving them keeps them and drops the scratch variables after them.
    int new_first = g_ds.nvar - n + 1;
    std::vector<int*> refs{&sample->weight, &sample->code, &sample->marker, &new_first};
    for (int* r : {&sample->weight, &sample->code, &sample->marker}) {
        if (*r > g_committed_vars && *r < new_first)
            if (int rc = move_to_end(*r, refs)) return rc;
    }
    *first = new_first;
    for (int i = 1; i <= g_ds.nobs; ++i) {
        if (int b = sys_poll_step()) return b;
        const int marker = sample->marker;
        const bool inside = i >= model.first && i <= model.last && marker &&
                            dat_get_num(marker, i) != 0;
        if (inside) continue;
        for (int j = 0; j < n; ++j) dat_put_num(*first + j, i, MISSING);
    }
    return 0;
}

void est_score_vars_reserve(int n, const char* text) {
    if (!text || !*text) return;
    if (g_flags.by_state != 0 && !g_flags.last_by_group) return;
    dat_set_committed(g_committed_vars + n);
}
