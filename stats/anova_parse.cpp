// The anova command: its handler, the term list, the classification of the variables and the options.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/variables.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "estimation/est_context.h"
#include "estimation/est_model.h"
#include "estimation/est_post.h"
#include "estimation/est_replay.h"
#include "estimation/est_results.h"
#include "estimation/est_sample.h"
#include "stats/anova.h"
#include "stats/reg_output.h"
#include "stats/reg_post.h"
#include "stats/stats_cmds.h"

namespace {

constexpr int MAX_LIST_TEXT = 18632;   // a macro's text and its terminator

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Prints the text and then a newline in the error style, and hands the code back so that a caller
// can report and return in one statement.
int error_line(const char* text, int code) {
    out_styled(STYLE_ERROR, text);
    out_styled(STYLE_ERROR, "\n");
    return code;
}

// A model or option variable: its number, or minus a return code.
int lookup(const char* name) { return var_lookup(name, VAR_LOOKUP_FIND); }

// The end of the list: the position where the next record's length stands.
int list_end(const AnovaContext* ctx) {
    // An empty list leaves end at 0, where the first record goes. Otherwise the last record
    // visited gives its offset plus its own length, which is the first four bytes of the record.
    int end = 0;
    for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p))
        end = p + anova_get_i32(ctx->terms + p);
    return end;
}

// A term written after "/" at ordinal b becomes the error term of the
// earlier terms still tested against the residual, and of the term just
// before it when that one is an error term itself.
void error_link_set(AnovaContext* ctx, int b) {
    // Runs before the new term's record is written, so the walk sees only earlier terms. In "y a /
    // b / c", adding b (ordinal 1) links a to 1. Adding c (ordinal 2) leaves a alone, as it is no
    // longer tested against the residual, and links b to 2, as b was still marked error-only.
    int prev = -1;
    for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p)) {
        const AnovaTermRef t{ctx, p};
        if (t.error_link() == ANOVA_LINK_RESIDUAL) t.set_error_link(b);
        prev = p;
    }
    if (prev >= 0) {
        const AnovaTermRef t{ctx, prev};
        if (t.error_link() == ANOVA_LINK_ERROR_ONLY) t.set_error_link(b);
    }
}

// Appends one record to the packed list in ctx->terms: the length, the error link, the term
// number, the variable count, a 16-bit zero, the continuous flag, then the slots and the
// operators. Terms refer to variables by slot, so the list "a b a*b" fills two slots and its third
// term reuses both.
int term_add(AnovaContext* ctx, const std::vector<int>& vars, const std::vector<int>& ops, bool slash) {
    const int n = static_cast<int>(vars.size());
    const int e = list_end(ctx);
    // The test is made before the context is touched. It asks for more than the record itself: for
    // n = 2 the record takes 6 + ANOVA_TERM_HEAD bytes, and 14 more must also fit.
    if (e + (3 * n + ANOVA_TERM_HEAD) + (6 * n + 2) > ANOVA_TERMS_SIZE - 2 || ctx->nterms >= ANOVA_MAX_TERMS)
        return err_report(ERR_TOO_MANY_VARS_VALUES);
    std::vector<int> slots;
    for (int v : vars) {
        // A variable met for the first time takes the next free slot and stays unclassified until
        // classify() has read the options; a known one keeps the slot it has.
        int s = est_anova_var_slot(ctx, v);
        if (s < 0) {
            if (ctx->nvars >= ANOVA_MAX_VARS) return err_report(ERR_TOO_MANY_VARS_VALUES);
            s = ctx->nvars++;
            ctx->vars[s] = static_cast<int16_t>(v);
            ctx->kinds[s] = ANOVA_UNCLASSIFIED;
        }
        slots.push_back(s);
    }
    // Must come before nterms is incremented below: the count of terms so far is the ordinal this
    // term is about to get.
    if (slash) error_link_set(ctx, ctx->nterms);
    unsigned char* r = ctx->terms + e;
    anova_put_i32(r, 3 * n + ANOVA_TERM_HEAD);
    // A zero length after the record marks the new end of the list, and the next term_add
    // overwrites it.
    anova_put_i32(r + 3 * n + ANOVA_TERM_HEAD, 0);
    anova_put_i32(r + 4, slash ? ANOVA_LINK_ERROR_ONLY : ANOVA_LINK_RESIDUAL);
    // For now the number is the order of typing; term_number() replaces it by the rank. The error
    // links hold ordinals and are not rewritten there.
    r[8] = static_cast<unsigned char>(ctx->nterms++);
    r[9] = static_cast<unsigned char>(n);
    mem_put_i16(r + 10, 0);
    r[12] = 0;
    for (int i = 0; i < n; ++i) {
        // Slots take two bytes each and operators one, hence the 3 * n in the length. With n = 2
        // the slots stand at offsets 0 and 2 past the head and the operators at 4 and 5.
        mem_put_i16(r + ANOVA_TERM_HEAD + 2 * i, slots[i]);
        r[ANOVA_TERM_HEAD + 2 * n + i] = static_cast<unsigned char>(ops[i]);
    }
    return 0;
}

// Gives variable numbers and not slots, so that the result compares directly with a list fresh
// from lookup(). The const_cast is there only because AnovaTermRef takes a mutable context;
// nothing is written through it.
std::vector<int> sorted_vars(const AnovaContext* ctx, int pos) {
    const AnovaTermRef t{const_cast<AnovaContext*>(ctx), pos};
    std::vector<int> v;
    for (int i = 0; i < t.nvars(); ++i) v.push_back(ctx->vars[t.slot(i)]);
    std::sort(v.begin(), v.end());
    return v;
}

// "repeated term" when a term of the same variables exists.
int term_dup_check(const AnovaContext* ctx, std::vector<int> vars) {
    // Both sides are sorted and the operators are left out, so b*a and a|b each repeat a*b.
    // Repeats within a term do count: a*a is not the same term as a.
    std::sort(vars.begin(), vars.end());
    for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p))
        if (sorted_vars(ctx, p) == vars) return err_report(ERR_REPEATED_TERM);
    return 0;
}

// One term at the current token: names joined by "*" or "|".
int term_read(const char* first, std::vector<int>* vars, std::vector<int>* ops) {
    // ops runs parallel to vars, each entry telling how its variable is joined to the next: a*b|c
    // gives STAR, BAR, LAST. Both vectors must be empty on entry.
    int v = lookup(first);
    if (v < 0) return -v;
    vars->push_back(v);
    ops->push_back(ANOVA_OP_LAST);
    for (;;) {
        const char* t = tok_next(TOK_STD);
        const int op = is(t, "*") ? ANOVA_OP_STAR : is(t, "|") ? ANOVA_OP_BAR : 0;
        if (!op) {
            // The token belongs to whatever follows, either another term, a "/" or the end of the
            // list, so it goes back for parse_terms() to read.
            tok_unget();
            return 0;
        }
        ops->back() = op;
        if (static_cast<int>(vars->size()) >= ANOVA_TERM_MAX_VARS) return err_report(ERR_TERM_TOO_LARGE);
        v = lookup(tok_next(TOK_STD));
        if (v < 0) return -v;
        vars->push_back(v);
        ops->push_back(ANOVA_OP_LAST);
    }
}

// The loop in est_anova_parse() that skips the terms has no other exit, so this must also hold for
// the token returned at the end of the line.
bool ends_terms(const char* t) { return tok_is_reserved_or_bracket(t); }

int parse_terms(AnovaContext* ctx) {
    est_anova_ctx_reset(ctx);
    const int dep = lookup(tok_next(TOK_STD));
    if (dep < 0) return -dep;
    ctx->depvar = static_cast<int16_t>(dep);
    std::memset(ctx->depname, 0, sizeof ctx->depname);
    tok_copy_bounded(ctx->depname, var_name(dep), sizeof ctx->depname);
    // A slash needs a term before it, so one directly after the dependent variable is refused.
    if (is(tok_next(TOK_STD), "/")) return error_line("Invalid use of /", 198);
    tok_unget();
    // Remembers a slash until the next term is added, which then becomes an error term; it is
    // cleared afterwards so that later terms are ordinary ones again.
    bool slash = false;
    for (;;) {
        const char* t = tok_next(TOK_STD);
        if (ends_terms(t)) break;
        if (is(t, "/")) {
            // A slash with no term after it puts the last term back on the residual: in "y a / b
            // /", a is tested against b, and b against the residual instead of serving as an error
            // term only.
            if (ends_terms(tok_next(TOK_STD))) {
                const int last = est_anova_term_at(ctx, ctx->nterms - 1);
                if (last >= 0) AnovaTermRef{ctx, last}.set_error_link(ANOVA_LINK_RESIDUAL);
                break;
            }
            tok_unget();
            slash = true;
            continue;
        }
        std::vector<int> vars, ops;
        const std::string first = t;
        if (int rc = term_read(first.c_str(), &vars, &ops)) return rc;
        if (int rc = term_dup_check(ctx, vars)) return rc;
        if (int rc = term_add(ctx, vars, ops, slash)) return rc;
        slash = false;
    }
    return 0;
}

// The words of an option's list, each a model variable: their slots.
int list_slots(const AnovaContext* ctx, const char* text, std::vector<int>* slots, int not_model) {
    // The tokenizer is global and is pointed at the option's text here, so errors leave the loop
    // by break and not by return: the command line's state must be restored on every path.
    const Tokenizer saved = g_tok;
    tok_set_input(text);
    int rc = 0;
    for (;;) {
        std::string w = tok_next(" ");
        if (w.empty()) break;
        const int v = lookup(w.c_str());
        if (v < 0) {
            rc = -v;
            break;
        }
        const int s = est_anova_var_slot(ctx, v);
        if (s < 0) {
            rc = err_report(not_model);
            break;
        }
        slots->push_back(s);
    }
    g_tok = saved;
    return rc;
}

// Unlisted variables get their kind from which options were given. With category() or class()
// alone the rest are continuous; with continuous() alone, or with none, the rest are categorical.
// When both sides are given nothing is assumed, and a variable left out is an error. An option
// with empty text counts as not given.
int classify(AnovaContext* ctx) {
    std::vector<char> buf(MAX_LIST_TEXT);
    std::vector<int> cat, cont;
    bool cat_given = false, cont_given = false;
    for (const char* name : {"category", "class"}) {
        syn_opt_text(name, 2, buf.data(), MAX_LIST_TEXT, ctx->nvars);
        if (!buf[0]) continue;
        cat_given = true;
        if (int rc = list_slots(ctx, buf.data(), &cat, 142)) return rc;
    }
    syn_opt_text("continuous", 4, buf.data(), MAX_LIST_TEXT, ctx->nvars);
    if (buf[0]) {
        cont_given = true;
        if (int rc = list_slots(ctx, buf.data(), &cont, 142)) return rc;
    }
    for (int s : cat) ctx->kinds[s] = ANOVA_CATEGORICAL;
    for (int s : cont) {
        // A variable named on both sides is refused, whatever the order of the options; a name
        // repeated within one list does no harm.
        if (std::find(cat.begin(), cat.end(), s) != cat.end()) return err_report(ERR_INCONSISTENT_CLASS);
        ctx->kinds[s] = ANOVA_CONTINUOUS;
    }
    for (int s = 0; s < ctx->nvars; ++s) {
        if (ctx->kinds[s] != ANOVA_UNCLASSIFIED) continue;
        if (cat_given && cont_given) return err_report(ERR_UNCLASSIFIED);
        ctx->kinds[s] = cat_given ? ANOVA_CONTINUOUS : ANOVA_CATEGORICAL;
    }
    return 0;
}

// has_continuous of every term; a categorical variable may not repeat
// inside a term (a continuous one may: a*a is its square).
int term_flags(AnovaContext* ctx) {
    for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p)) {
        const AnovaTermRef t{ctx, p};
        bool cont = false;
        for (int i = 0; i < t.nvars(); ++i) {
            const int s = t.slot(i);
            if (ctx->kinds[s] == ANOVA_CONTINUOUS) {
                cont = true;
                continue;
            }
            for (int j = 0; j < i; ++j)
                if (t.slot(j) == s) return err_report(ERR_REPEATED_CATEGORICAL);
        }
        // Fills the flag that term_add() set to zero. It depends on the kinds, so classify() must
        // have run.
        t.base()[12] = cont ? 1 : 0;
    }
    return 0;
}

// Needs the kinds from classify(), and must run before bse_opts(), which accepts its options only
// when nrepeated is not zero. The variables are kept by number, not by slot.
int repeated_opt(AnovaContext* ctx, AnovaOptions* opt) {
    char buf[35];
    syn_opt_text("repeated", 3, buf, sizeof buf, 4);
    if (!buf[0]) return 0;
    std::vector<int> slots;
    if (int rc = list_slots(ctx, buf, &slots, 147)) return rc;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (ctx->kinds[slots[i]] != ANOVA_CATEGORICAL) return err_report(ERR_INCONSISTENT_CLASS);
        for (size_t j = 0; j < i; ++j)
            if (slots[j] == slots[i]) return err_report(ERR_REPEATED_TERM);
        opt->repeated[opt->nrepeated++] = ctx->vars[slots[i]];
    }
    if (g_parsed.weight_given && g_parsed.wkind == WGT_AWEIGHT)
        return error_line("aweights not allowed with repeated() option", 406);
    return 0;
}

// Term numbers: the terms ranked by their variable counts with the
// exchange sort whose order among equal counts the columns follow.
void term_number(AnovaContext* ctx) {
    // The sort is not stable, and that matters: a*b, c*d, e have counts 2, 2, 1, and the first
    // pass swaps a*b with e, giving e, c*d, a*b. So c*d gets number 1 and a*b number 2, where a
    // stable sort would give the reverse.
    std::vector<int> pos, count;
    for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p)) {
        pos.push_back(p);
        count.push_back(ctx->terms[p + 9]);
    }
    const size_t n = pos.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t d = i + 1; d < n; ++d)
            if (count[d] < count[i]) {
                std::swap(count[d], count[i]);
                std::swap(pos[d], pos[i]);
            }
    for (size_t i = 0; i < n; ++i) ctx->terms[pos[i] + 8] = static_cast<unsigned char>(i);
}

// Leaves *out untouched when the option is absent, so the caller's initial value must be negative
// for a later test of >= 0 to mean "given".
int one_variable(const char* name, int minimum, int* out) {
    char buf[64];
    syn_opt_text(name, minimum, buf, sizeof buf, 1);
    if (!buf[0]) return 0;
    const int v = lookup(buf);
    if (v < 0) return -v;
    *out = v;
    return 0;
}

int bse_opts(AnovaContext* ctx, AnovaOptions* opt) {
    char buf[88];
    syn_opt_text("bse", 3, buf, sizeof buf, 15);
    if (buf[0]) {
        if (!opt->nrepeated) return error_line("bse option allowed only with repeated option", 198);
        const Tokenizer saved = g_tok;
        tok_set_input(buf);
        std::vector<int> vars;
        int rc = 0;
        // Names and operators must alternate, and the text may end only where an operator could
        // stand: "a*b" is accepted, "a*" is invalid.
        for (bool want_name = true;; want_name = !want_name) {
            const std::string t = tok_next(TOK_STD);
            if (t.empty()) {
                if (want_name) rc = error_line("bse option invalid", 198);
                break;
            }
            if (!want_name) {
                if (t != "*" && t != "|") {
                    rc = error_line("bse option invalid", 198);
                    break;
                }
                continue;
            }
            const int v = lookup(t.c_str());
            if (v < 0) {
                rc = -v;
                break;
            }
            if (est_anova_var_slot(ctx, v) < 0) {
                rc = err_report(ERR_TERM_NOT_IN_MODEL);
                break;
            }
            vars.push_back(v);
        }
        g_tok = saved;
        if (rc) return rc;
        // The operators were checked but not kept, and the names are sorted, so bse(b|a) finds the
        // model's term a*b.
        std::sort(vars.begin(), vars.end());
        vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
        for (int p = est_anova_term_next(ctx, -1); p >= 0 && opt->bse_term < 0; p = est_anova_term_next(ctx, p))
            if (sorted_vars(ctx, p) == vars) opt->bse_term = est_anova_term_ordinal(ctx, p);
        if (opt->bse_term < 0) return error_line("bse term not found in model", 198);
    }
    if (int rc = one_variable("bseunit", 7, &opt->bseunit)) return rc;
    if (opt->bseunit >= 0 && !opt->nrepeated)
        return error_line("bseunit option allowed only with repeated option", 198);
    if (int rc = one_variable("grouping", 5, &opt->grouping)) return rc;
    if (opt->grouping >= 0 && !opt->nrepeated)
        return error_line("grouping option allowed only with repeated option", 198);
    return 0;
}

// The options read on a fit and on a replay alike.
int display_options(AnovaContext* ctx, AnovaOptions* opt) {
    if (int rc = syn_opt_level(1)) return rc;
    const bool partial = syn_opt_present("partial", 1, 0) == 1;
    const bool sequential = syn_opt_present("sequential", 2, 0) == 1;
    // Partial wins when both are asked for, and is also the default. This is set on a replay too,
    // so saved results can be shown with the other type.
    ctx->ss_type = sequential && !partial ? 2 : 1;
    const bool dev = syn_opt_present("dev", 3, 1) == 1;
    const bool output = syn_opt_present("output", 1, 1) == 1;
    opt->regress = syn_opt_present("regress", 1, 0) == 1;
    // The anova table is shown unless regress is asked for, in which case it must be requested as
    // well; regress is therefore read first.
    opt->table = syn_opt_present("anova", 2, opt->regress ? 0 : 1) == 1;
    opt->detail = syn_opt_present("detail", 1, 0) == 1;
    if (!output) opt->table = opt->regress = opt->detail = false;
    return dev ? 1 : 0;
}

}  // namespace

// The line is read in two passes. The terms are first skipped so that syn_parse_std() can read
// what follows them, then the tokenizer goes back to parse the terms themselves and is finally put
// where the standard parse stopped. A line with no terms is a replay, which loads the saved
// context instead and needs anova results to be current.
int est_anova_parse(AnovaContext* ctx, AnovaOptions* opt, bool* replay) {
    const Tokenizer start = g_tok;
    const char* first = tok_next(TOK_STD);
    *replay = ends_terms(first);
    g_tok = start;
    if (*replay) {
        if (g_est_kind != EST_ANOVA || !est_anova_load(ctx)) return err_report(ERR_NO_ESTIMATES);
    } else {
        for (;;) {
            const char* t = tok_next(TOK_STD);
            if (ends_terms(t)) break;
        }
        // The loop has already consumed the token that ends the terms; moving the cursor back to
        // its start lets the standard parse see it.
        g_tok.cursor = g_tok.token_start;
        g_tok.pushed_back = 0;
    }
    g_accept.varlist = ACCEPT_NOT;
    g_accept.options = ACCEPT_OPTIONAL;
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT;
    g_accept.by = *replay ? ACCEPT_NOT : ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    const Tokenizer after = g_tok;
    if (!*replay) {
        g_tok = start;
        const int rc = parse_terms(ctx);
        g_tok = after;
        if (rc) return rc;
    }
    const int dev = display_options(ctx, opt);
    if (dev < 0) return -dev;
    if (!*replay) {
        ctx->dev = static_cast<uint8_t>(dev);
        // The order matters: the flags need the kinds, repeated() needs the kinds, and the bse
        // options need the repeated variables.
        if (int rc = classify(ctx)) return rc;
        if (int rc = term_flags(ctx)) return rc;
        opt->weighted = g_parsed.weight_given != 0;
        ctx->wt_analytic = opt->weighted ? (syn_weight_analytic(WGT_AWEIGHT, 0) ? 1 : 0) : 1;
        opt->fweights = opt->weighted && g_parsed.wkind == WGT_FWEIGHT;
        if (int rc = repeated_opt(ctx, opt)) return rc;
        term_number(ctx);
        if (int rc = bse_opts(ctx, opt)) return rc;
        ctx->has_cons = syn_opt_present("constant", 4, 1) == 1 ? 1 : 0;
        ctx->y_center = 0;
    }
    return syn_opts_check();
}

// A fit runs parse, fit, post and then display, while a replay goes from parse straight to
// display, so both share the output code at the end.
int cmd_anova(int) {
    EstSampleVars sample;
    if (int rc = est_esample_reset(&sample)) return rc;
    auto ctx = std::make_unique<AnovaContext>();
    AnovaOptions opt;
    bool replay = false;
    if (int rc = est_anova_parse(ctx.get(), &opt, &replay)) return rc;
    if (!replay) {
        // anova marks its own sample; the posting reads the weights of the
        // line from the model record.
        const EstModel model = est_model_from_command();
        opt.esample = sample.marker;
        AnovaFitSums sums;
        int rc = est_anova_fit(ctx.get(), opt, &sums);
        if (rc == 2000 || rc == 2001) err_report(rc);
        const bool own = !sums.b.empty();
        // Without a constant, the cells of the factor term that holds it
        // take the dependent variable's centre back.
        std::vector<int> holders;
        // The list stays empty when the model has a constant or the fit left the centre at 0.
        if (!ctx->has_cons && ctx->y_center != 0) {
            const AnovaTermRef unit{ctx.get(), est_anova_unit_term(ctx.get(), ANOVA_ANY_TERM)};
            if (unit.pos >= 0)
                for (int e = 0; e < unit.ncells(); ++e) holders.push_back(unit.cell_column(e) - 2);
        }
        // Posting is skipped after a failed fit. Null pointers tell it that the fit supplied no
        // coefficients of its own, and a negative rss that it supplied no residual sum.
        if (!rc)
            rc = reg_post_anova(model, ctx->y_center, own ? sums.b.data() : nullptr, own ? &sums.explained : nullptr,
                                holders, sums.rss >= 0 ? &sums.rss : nullptr);
        if (rc) return est_by_rc(rc);
        std::string names;
        for (int s = 0; s < ctx->nvars; ++s) {
            if (s) names += ' ';
            names += var_name(ctx->vars[s]);
        }
        if (int rc2 = res_post_e_macro("varnames", names.c_str())) return rc2;
        if (int rc2 = est_set_cmd_depvar("anova", ctx->depvar)) return rc2;
        // Set only once the results and both macros are posted, since this kind is what allows a
        // later replay.
        g_est_kind = EST_ANOVA;
    } else if (opt.detail) {
        if (est_anova_detail(ctx.get(), true)) return 1;
    }
    if (opt.regress) {
        if (int rc = est_display_at_level(g_parsed.level, [] { return reg_display(nullptr, false, true, "", est_anova_saved_label); }))
            return rc;
    }
    if (opt.table) return est_anova_table(ctx.get());
    return 0;
}
