// The tokenize and parse commands: splitting a text into numbered locals, and
// reading a program's arguments by the element and option specifications.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/variables.h"
#include "engine/char_class.h"
#include "engine/engine_cmds.h"
#include "engine/interp.h"
#include "engine/level_state.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parse_specs.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"

// Splits a text into the locals _1, _2 and so on, or matches a program's arguments against
// specifications the program left in its own locals. Both commands go through split_or_parse,
// which separates the text from the command's own options and then picks one of the two ways. The
// specification way reads and frees those locals, sets g_accept from them, runs the standard
// parser over the text and writes the results from g_parsed back into locals. The tokenizer state
// g_tok is shared, so reading a specification saves and restores it.
int g_syntax_mode = 0;

namespace {

constexpr int VERSION_6 = 600;
// An element specification is read up to this length.
constexpr int SPEC_TEXT_MAX = 5400;
// The parse characters of parse() keep this many characters.
constexpr int PCHARS_SIZE = 80;

// One of the six elements of the standard syntax, as its local describes it.
struct ElementSpec {
    int presence = ACCEPT_NOT;   // 3 not allowed, 0 optional, 1 required
    int existing = 1;
    int prefix = 1;
    int none = 0;
    int ts = 0;
    int generate = 1;
    int restriction = 0;
    int min_count = 0;
    int max_count = MAX_VARS;
    int weight_mask = 0;
    int weight_default = 0;
};

// "(" integer ")" after min or max.
bool read_paren_int(int* out) {
    if (!is(tok_next(TOK_STD), "(")) return false;
    if (tok_parse_int(tok_next(TOK_NUMERIC), out) != 0) return false;
    return is(tok_next(TOK_STD), ")");
}

// The first kind named becomes the default and each kind joins the mask: "aweight fweight" gives
// the default WGT_AWEIGHT and a mask of both.
void add_weight(ElementSpec& s, int kind) {
    if (!s.weight_default) s.weight_default = kind;
    s.weight_mask |= kind;
}

// Reads and frees the local of the element; 0 or 197.
int read_element_spec(const char* element, ElementSpec& s) {
    s = ElementSpec{};
    // In syntax mode new variables are generated only when the specification says "generate";
    // otherwise that is the default.
    s.generate = g_syntax_mode ? 0 : 1;
    std::string key = std::string("_") + element;
    const char* stored = mac_value_ptr(key.c_str());
    // Without a local the element keeps ACCEPT_NOT. A local that exists makes it optional, until
    // the word "required" raises that.
    if (!stored) return 0;
    std::string text(stored, strnlen(stored, SPEC_TEXT_MAX));
    // Freed once its text is copied, because the same name later receives the parsed result; an
    // element left out of the arguments then stays undefined.
    mac_drop(key.c_str());
    s.presence = ACCEPT_OPTIONAL;
    Tokenizer saved = g_tok;
    tok_set_input(text.c_str());
    int rc = 0;
    for (;;) {
        char w[TOKEN_SIZE];
        tok_copy_bounded(w, tok_next(TOK_STD), sizeof w);
        if (!*w) break;
        if (syn_abbrev_match(w, "required", 3)) s.presence = ACCEPT_REQUIRED;
        else if (syn_abbrev_match(w, "optional", 3)) s.presence = ACCEPT_OPTIONAL;
        else if (is(w, "new")) s.existing = 0;
        else if (syn_abbrev_match(w, "existing", 2)) s.existing = 1;
        else if (is(w, "ts")) s.ts = 1;
        else if (syn_abbrev_match(w, "generate", 3)) s.generate = 1;
        else if (is(w, "min")) {
            // A bad count only sets rc, and the loop is left at its foot, so g_tok is restored on
            // failure too.
            if (!read_paren_int(&s.min_count)) rc = 197;
        } else if (is(w, "max")) {
            if (!read_paren_int(&s.max_count)) rc = 197;
        } else if (syn_abbrev_match(w, "noprefix", 3)) s.prefix = 0;
        else if (syn_abbrev_match(w, "prefix", 1)) s.prefix = 1;
        else if (syn_abbrev_match(w, "none", 4)) s.none = 1;
        else if (syn_abbrev_match(w, "numeric", 3)) s.restriction = 1;
        else if (syn_abbrev_match(w, "string", 3)) s.restriction = 2;
        else if (syn_abbrev_match(w, "fweight", 2)) add_weight(s, WGT_FWEIGHT);
        else if (syn_abbrev_match(w, "aweight", 2)) add_weight(s, WGT_AWEIGHT);
        else if (syn_abbrev_match(w, "iweight", 2)) add_weight(s, WGT_IWEIGHT);
        else if (syn_abbrev_match(w, "pweight", 2)) add_weight(s, WGT_PWEIGHT);
        else rc = 197;
        if (rc) break;
    }
    g_tok = saved;
    // Tested after the last word because min and max may come in either order: "min(3) max(2)"
    // ends here with 197.
    if (rc == 0 && s.max_count < s.min_count) rc = 197;
    return rc;
}

const char* weight_name(int kind) {
    switch (kind) {
    case WGT_AWEIGHT: return "aweight";
    case WGT_FWEIGHT: return "fweight";
    case WGT_IWEIGHT: return "iweight";
    case WGT_PWEIGHT: return "pweight";
    default: return "";
    }
}

enum { EL_VARLIST, EL_USING, EL_IF, EL_IN, EL_EXP, EL_WEIGHT, EL_COUNT };
const char* const k_elements[EL_COUNT] = {"varlist", "using", "if", "in", "exp", "weight"};

void set_accept(const ElementSpec* el, bool any_options) {
    syn_accept_defaults();
    g_accept.varlist = el[EL_VARLIST].presence;
    g_accept.tsops = el[EL_VARLIST].ts ? ACCEPT_OPTIONAL : ACCEPT_NOT;
    g_accept.varlist_kind = el[EL_VARLIST].existing;
    g_accept.in = el[EL_IN].presence;
    g_accept.using_ = el[EL_USING].presence;
    g_accept.weights = el[EL_WEIGHT].presence;
    g_accept.weight_kinds = el[EL_WEIGHT].weight_mask;
    // A required "if" is passed to the parser as optional, so that parse_old_standard can find it
    // absent and give its own message with code 100.
    g_accept.ifcond = el[EL_IF].presence == ACCEPT_REQUIRED ? ACCEPT_OPTIONAL : el[EL_IF].presence;
    g_accept.exp = el[EL_EXP].presence;
    g_accept.options = any_options ? ACCEPT_OPTIONAL : ACCEPT_NOT;
}

// The varlist, typlist and time-series results of the parse.
int store_varlist(const ElementSpec& v, int count) {
    mac_drop("_varlist");
    if (v.presence == ACCEPT_NOT || count == 0) {
        // In syntax mode a new varlist also has a type list, which must not keep an earlier value
        // when no variables are given.
        if (g_syntax_mode && !v.existing) mac_drop("_typlist");
        return 0;
    }
    std::string text;
    int rc = parse_varlist_text(text, v.restriction, "varlist", false);
    if (rc) return rc;
    if ((rc = parse_put_local("varlist", text)) != 0) return rc;
    if (g_syntax_mode && !v.existing) {
        mac_drop("_typlist");
        if ((rc = parse_put_local("typlist", parse_typlist_text())) != 0) return rc;
        // Puts the variable count back to the committed one when the new variables are not to be
        // generated. Names and types must be in their locals before this, since both are read from
        // the variables.
        if (!v.generate) dat_set_nvar(g_committed_vars);
    }
    if (g_ts_nops > 0) return res_macro_define(6, "tsops", "true");
    return 0;
}

int store_in(const ElementSpec& s) {
    if (!g_parsed.in_given || s.presence == ACCEPT_NOT) return 0;
    // Observations 5 to 10 are stored as "in 5/10", or as "5/10" under noprefix.
    std::string text = s.prefix ? "in " : "";
    text += std::to_string(g_parsed.first_parsed) + "/" + std::to_string(g_parsed.last_parsed);
    return parse_put_local("in", text);
}

int store_using(const ElementSpec& s) {
    if (!g_parsed.using_name[0]) return 0;
    std::string name = g_parsed.using_name, text;
    // From version 6 the prefixed name is put in compound quotes, so a name with blanks stays one
    // word when the local is expanded. Under noprefix the bare name is stored.
    if (g_set.version >= VERSION_6) text = s.prefix ? "using `\"" + name + "\"'" : name;
    else text = (s.prefix ? "using " : "") + name;
    return parse_put_local("using", text);
}

int store_if(const ElementSpec& s) {
    if (!g_parsed.if_given) return 0;
    const char* cond = g_parsed.if_text;
    while (*cond == ' ') ++cond;
    return parse_put_local("if", (s.prefix ? "if " : "") + std::string(cond));
}

int store_exp(const ElementSpec& e, const ElementSpec& w) {
    if (!g_parsed.exp_given) return 0;
    // The expression may belong to the exp element or to a weight; parse_old_standard refuses a
    // specification with both, so the prefix setting comes from whichever one is allowed.
    int prefix = e.presence != ACCEPT_NOT ? e.prefix : w.prefix;
    int rc = parse_put_local("exp", (prefix ? "= " : "") + std::string(g_parsed.exp_text));
    if (rc || w.presence == ACCEPT_NOT) return rc;
    // The note on the kind assumed is shown inside programs too.
    int running = g_flags.running_program;
    g_flags.running_program = 0;
    // Must come before wkind is read below, and with running_program cleared; the flag gets its
    // former value back straight after.
    syn_weight_default(w.weight_default);
    g_flags.running_program = running;
    return parse_put_local("weight", weight_name(g_parsed.wkind));
}

// New variables of a new varlist are filled with missing values and kept.
int keep_new_variables() {
    // With 5 committed variables and nvar at 7, variables 6 and 7 are filled and the committed
    // count becomes 7. With no new variables the loop does not run.
    for (int v = g_committed_vars + 1; v <= g_ds.nvar; ++v) {
        bool str = var_type_is_string(var_type(v));
        for (int i = 1; i <= g_ds.nobs; ++i) {
            if (str) dat_put_str(v, i, "");
            else dat_put_num(v, i, MISSING);
        }
        // Polled once per variable. A nonzero result returns before the commit, so the new
        // variables stay uncommitted.
        int b = sys_poll_step();
        if (b) return b;
    }
    dat_set_committed(g_ds.nvar);
    return 0;
}

// Reads the arguments in text by the element and option specifications.
int parse_old_standard(const std::string& text) {
    ElementSpec el[EL_COUNT];
    for (int k = 0; k < EL_COUNT; ++k) {
        int rc = read_element_spec(k_elements[k], el[k]);
        if (rc) return err_report(rc);
    }
    // A weight carries its own expression, so it cannot be combined with exp; nor may a weight be
    // required.
    if ((el[EL_EXP].presence != ACCEPT_NOT && el[EL_WEIGHT].presence != ACCEPT_NOT) ||
        el[EL_WEIGHT].presence == ACCEPT_REQUIRED)
        return err_report(ERR_SYNTAX);
    std::vector<OptionSpec> options;
    int rc = parse_compile_options(options);
    if (rc) return err_report(rc);
    if (el[EL_VARLIST].ts) res_clear_s();
    set_accept(el, !options.empty());
    tok_set_input(text.c_str());
    if ((rc = syn_parse_std()) != 0) return rc;

    const ElementSpec& v = el[EL_VARLIST];
    int count = g_parsed.nvars;
    // When no varlist was typed, the parser's own count still stands unless the varlist is not
    // allowed or is marked "none". In those two cases it counts as empty, and a min above 0 then
    // fails below.
    if ((!g_parsed.varlist_given && v.presence == ACCEPT_NOT) || (!g_parsed.varlist_given && v.none))
        count = 0;
    if (count < v.min_count) return err_report(ERR_TOO_FEW_VARS);
    if (count > v.max_count) return err_report(ERR_TOO_MANY_VARS);
    if (el[EL_IF].presence == ACCEPT_REQUIRED && !g_parsed.if_given) {
        out_styled(STYLE_ERROR, "if exp required\n");
        return 100;
    }
    // The chain stops at the first nonzero code. The varlist has to be stored before the options,
    // because a varlist option parses into the same g_parsed.vars and nvars. New variables are
    // kept only after every step has succeeded.
    if ((rc = store_varlist(v, count)) || (rc = store_in(el[EL_IN])) || (rc = store_using(el[EL_USING])) ||
        (rc = store_if(el[EL_IF])) || (rc = store_exp(el[EL_EXP], el[EL_WEIGHT])) ||
        (rc = parse_apply_options(options)))
        return rc;
    return keep_new_variables();
}

// Frees the numbered locals _1, _2, ... of the current level.
void drop_numbered_locals() {
    // Names are gathered first and dropped afterwards, so the walk by mac_next never continues
    // from a macro that has just been freed.
    std::vector<std::string> names;
    char name[9];
    for (HeapObject* obj = mac_next(nullptr, name); obj; obj = mac_next(obj, name)) {
        // The first digit must be 1 to 9, which spares _0, the local read_text takes the arguments
        // from. _12 is dropped; _1a fails the digit test below and stays.
        if (mem_obj_kind(obj) != g_level.local_level || name[0] != '_' || name[1] < '1' || name[1] > '9') continue;
        bool digits = true;
        for (const char* p = name + 2; *p; ++p) digits = digits && *p >= '0' && *p <= '9';
        if (digits) names.emplace_back(name);
    }
    for (const std::string& n : names) mac_drop(n.c_str());
}

// The text of tokenize or parse and its own options; 0 or a return code.
int read_text(bool parse, std::string& text, std::string& own) {
    // A token that was read and pushed back still belongs to the text, so reading starts at its
    // first character and not at the cursor.
    const char* p = g_tok.pushed_back ? g_tok.token_start : g_tok.cursor;
    while (*p == ' ') ++p;
    if (*p == '"' || (p[0] == '`' && p[1] == '"')) {
        const char* end = tok_skip_quoted(p);
        bool compound = *p == '`';
        // The length tests keep the opening quote from also counting as the closing one: a lone
        // double quote has length 1 and is refused, while an empty pair has length 2 and passes.
        bool closed = compound ? end - p >= 4 && end[-2] == '"' && end[-1] == '\''
                               : end - p >= 2 && end[-1] == '"';
        if (!closed) return err_report(ERR_SYNTAX);
        text.assign(p + (compound ? 2 : 1), end - (compound ? 2 : 1));
        own = end;
        return 0;
    }
    if (parse) {
        // Without a quoted text, parse takes the arguments from local 0, which needs version 6,
        // and all that was typed is its own options.
        if (g_set.version < VERSION_6) return err_report(ERR_SYNTAX);
        const char* zero = mac_value_ptr("_0");
        text = zero ? zero : "";
        own = p;
        return 0;
    }
    // For tokenize an unquoted text runs to the first comma; the comma stays with the options, so
    // "a b, parse(x)" splits into "a b" and ", parse(x)".
    const char* comma = std::strchr(p, ',');
    text.assign(p, comma ? comma : p + std::strlen(p));
    own = comma ? comma : "";
    return 0;
}

// Reads the command's own option parse() from own.
int read_own_options(const std::string& own, char* pchars) {
    tok_set_input(own.c_str());
    syn_accept_defaults();
    syn_accept_options_only();
    int rc = syn_parse_std();
    if (rc) return rc;
    int given = syn_opt_find("parse", 1, true);
    if (given) {
        // The search above has taken the option, so it is marked pending again for syn_opt_text to
        // find.
        g_parsed.opts[given - 1].pending = 1;
        syn_opt_text("parse", 1, pchars, PCHARS_SIZE, 0);
        // An empty parse() means splitting at blanks.
        if (!pchars[0]) std::strcpy(pchars, " ");
    }
    if ((rc = syn_opts_check()) != 0) return rc;
    // Three outcomes: 0 when parse() was given, -1 when it was not, with pchars untouched, and an
    // error code otherwise.
    return given ? 0 : -1;
}

int split_or_parse(bool parse) {
    std::string text, own;
    int rc = read_text(parse, text, own);
    if (rc) return rc;
    char pchars[PCHARS_SIZE] = " ";
    rc = read_own_options(own, pchars);
    if (rc > 0) return rc;
    // Only parse without parse() goes by the specifications; tokenize without it splits at the
    // blank set above.
    if (rc < 0 && parse) return parse_old_standard(text);
    tok_set_input(text.c_str());
    rc = parse_split_tokens(pchars);
    // Emptied whether or not the split succeeded, so that no later read goes on in this text.
    tok_set_input("");
    return rc;
}

}  // namespace

int parse_split_tokens(const char* pchars) {
    // Old numbers go first: if 5 tokens were stored before and 3 now, _4 and _5 would otherwise
    // survive.
    drop_numbered_locals();
    std::string token(MACRO_BUF, '\0');
    for (int n = 1;; ++n) {
        const char* t = tok_next_into(token.data(), pchars);
        if (!*t) break;
        // Only the leading quote is skipped here.
        if (*t == '"') ++t;
        char name[16];
        std::snprintf(name, sizeof name, "_%d", n);
        // Any failure to store is reported as a full heap; the tokens stored so far remain.
        if (mac_put(name, t) != 0) return ERR_HEAP_FULL;
    }
    return 0;
}

int cmd_tokenize(int) { return split_or_parse(false); }

int cmd_parse(int) { return split_or_parse(true); }
