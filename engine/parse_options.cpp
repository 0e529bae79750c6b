// Option descriptions of parse and syntax: compiling them, and reading the
// typed options by them into local macros.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/dta.h"
#include "data/missing.h"
#include "data/variables.h"
#include "engine/char_class.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parse_specs.h"
#include "engine/parser.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"

namespace {

// A rebuilt option word keeps this many characters (fewer below version 6).
constexpr int OPT_WORD_KEEP = 22;
constexpr int OPT_WORD_KEEP_OLD = 20;
constexpr int VERSION_6 = 600;
constexpr int VARLIST_TEXT_MAX = 18627;

// Hands rc back so that a caller can print and return in one statement.
int print_error(const std::string& text, int rc) {
    out_styled(STYLE_ERROR, text.c_str());
    return rc;
}

// The parentheses are shown for options that take an argument: "option title() required" against
// "option detail required".
int required_message(const OptionSpec& s, bool parens) {
    return print_error("option " + s.name + (parens ? "()" : "") + " required\n", 198);
}

// "=" then an integer, for min= and max=.
bool read_count(int* out) {
    if (!is(tok_next(TOK_STD), "=")) return false;
    return tok_parse_int(tok_next(TOK_NUMERIC), out) == 0;
}

// A number after a bound or as a default.
bool read_number(double* out) { return tok_parse_double(tok_next(TOK_NUMERIC), out) == 0; }

// Reads the words after "numlist" up to the closing parenthesis. "min=2 max=5 >=0" sets the counts
// to 2 and 5, lower to 0 and the flag NUMLIST_LOWER. Bounds not mentioned stay MISSING, and their
// flags stay clear.
int compile_numlist(OptionSpec& s) {
    s.min_count = 1;
    s.max_count = 1600;
    s.lower = s.upper = MISSING;
    for (;;) {
        const char* t = tok_next(TOK_NUMERIC);
        // The description ended before its closing parenthesis.
        if (!*t) return 197;
        if (is(t, ")")) break;
        if (syn_abbrev_match(t, "ascending", 3)) s.flags |= NUMLIST_ASCENDING;
        else if (syn_abbrev_match(t, "descending", 4)) s.flags |= NUMLIST_DESCENDING;
        else if (syn_abbrev_match(t, "integer", 3)) s.flags |= NUMLIST_INTEGER;
        else if (syn_abbrev_match(t, "missingokay", 4)) s.flags |= NUMLIST_MISSING;
        else if (syn_abbrev_match(t, "sort", 4)) s.flags |= NUMLIST_SORT;
        else if (syn_abbrev_match(t, "min", 3)) {
            // A numlist may ask for a minimum of 0, unlike a varlist, where the least is 1.
            if (!read_count(&s.min_count) || s.min_count < 0) return 197;
        } else if (syn_abbrev_match(t, "max", 3)) {
            if (!read_count(&s.max_count) || s.max_count > 1600) return 197;
        } else if (is(t, ">") || is(t, ">=")) {
            // The strict and the inclusive form differ only in the flag; the number goes into the
            // same field.
            s.flags |= is(t, ">") ? NUMLIST_LOWER_STRICT : NUMLIST_LOWER;
            if (!read_number(&s.lower)) return 197;
        } else if (is(t, "<") || is(t, "<=")) {
            s.flags |= is(t, "<") ? NUMLIST_UPPER_STRICT : NUMLIST_UPPER;
            if (!read_number(&s.upper)) return 197;
        } else {
            return 197;
        }
    }
    // The closing parenthesis is put back because compile_type checks it for all kinds in one
    // place.
    tok_unget();
    if (s.min_count > s.max_count) return 197;
    if ((s.flags & NUMLIST_ASCENDING) && (s.flags & NUMLIST_DESCENDING)) return 197;
    return 0;
}

// A varname is a varlist whose maximum starts at 1, so "varname min=2" without a max fails the
// last test with 197.
int compile_varlist(OptionSpec& s, bool varname) {
    s.min_count = 1;
    s.max_count = varname ? 1 : MAX_VARS;
    for (;;) {
        const char* t = tok_next(TOK_STD);
        if (!*t) return 197;
        if (is(t, ")")) break;
        if (syn_abbrev_match(t, "min", 3)) {
            if (!read_count(&s.min_count) || s.min_count < 1) return 197;
        } else if (syn_abbrev_match(t, "max", 3)) {
            if (!read_count(&s.max_count) || s.max_count > MAX_VARS) return 197;
        } else if (syn_abbrev_match(t, "numeric", 3)) s.restriction = 1;
        else if (syn_abbrev_match(t, "string", 3)) s.restriction = 2;
        else if (is(t, "ts")) s.ts = true;
        else return 197;
    }
    tok_unget();
    return s.min_count > s.max_count ? 197 : 0;
}

// The kind inside "(" ... ")" of a description.
int compile_type(OptionSpec& s) {
    const char* t = tok_next(TOK_STD);
    if (is(t, "+")) {
        // The plus sign stands before the kind, as in "(+integer)". It also means that no default
        // follows for a real or an integer.
        s.required = true;
        t = tok_next(TOK_STD);
    }
    int rc = 0;
    if (syn_abbrev_match(t, "string", 3)) {
        s.type = OPT_STRING;
        // "asis" is optional, so a different word is put back to be checked as the closing
        // parenthesis.
        if (is(tok_next(TOK_STD), "asis")) s.asis = true;
        else tok_unget();
    } else if (syn_abbrev_match(t, "real", 3)) {
        s.type = OPT_REAL;
        s.real_default = MISSING;
        if (!s.required && !read_number(&s.real_default)) return 197;
    } else if (syn_abbrev_match(t, "integer", 3)) {
        s.type = OPT_INTEGER;
        // "(integer 5)" replaces this with 5, while "(+integer)" leaves it in place as the sign by
        // which apply_integer knows that no value was read.
        s.int_default = OPT_INT_REQUIRED;
        if (!s.required && tok_parse_int(tok_next(TOK_NUMERIC), &s.int_default) != 0) return 197;
    } else if (syn_abbrev_match(t, "numlist", 7)) {
        s.type = OPT_NUMLIST;
        rc = compile_numlist(s);
    } else if (syn_abbrev_match(t, "varlist", 7) || syn_abbrev_match(t, "varname", 7)) {
        s.type = OPT_VARLIST;
        rc = compile_varlist(s, is(t, "varname"));
    } else if (syn_abbrev_match(t, "passthru", 4)) {
        s.type = OPT_PASSTHRU;
    } else {
        return 197;
    }
    if (rc) return rc;
    // Any extra word before the parenthesis ends here with 197.
    return is(tok_next(TOK_STD), ")") ? 0 : 197;
}

// One description from its first word.
int compile_one(OptionSpec& s, const char* word) {
    // The star has no name and no type of its own; parse_apply_options gives it the options left
    // over.
    if (is(word, "*")) {
        s.type = OPT_ANY;
        return 0;
    }
    const char* name = word;
    // Only a lower-case "no" negates. "noREPlace" becomes negatable with the name "replace" and a
    // minimum of 3, whereas "NOtes" keeps its first letters.
    if (name[0] == 'n' && name[1] == 'o') {
        s.negatable = true;
        name += 2;
    }
    std::string n = name;
    // Reached by a bare "no", which leaves no name.
    if (n.empty()) return 197;
    if (g_set.version >= VERSION_6) {
        // From version 6 a name that is too long is an error; below it the name is cut to 10
        // characters. The length does not include a leading "no".
        if (n.size() > static_cast<size_t>(OPT_NAME_MAX)) return 197;
    } else if (n.size() > static_cast<size_t>(OPT_NAME_MAX_OLD)) {
        n.resize(OPT_NAME_MAX_OLD);
    }
    int capitals = 0;
    // Leading capitals give the minimum abbreviation, so they must be counted before the name is
    // put in lower case.
    while (capitals < static_cast<int>(n.size()) && std::isupper(static_cast<unsigned char>(n[capitals])))
        ++capitals;
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    s.name = n;
    // A name without leading capitals must be typed in full: "detail" has a minimum of 6.
    s.minimum = capitals ? capitals : static_cast<int>(n.size());
    const char* t = tok_next(TOK_STD);
    if (is(t, "+")) {
        s.required = true;
    } else if (is(t, "(")) {
        if (s.negatable) {
            // "no" only negates flags: the word is the name as written.
            s.negatable = false;
            // "noise(real 1)" was first taken as a negated "ise"; the name becomes "noise" again
            // with a minimum of 5, so it cannot be abbreviated.
            s.name = "no" + s.name;
            s.minimum = static_cast<int>(s.name.size());
        }
        return compile_type(s);
    } else {
        // The word begins the next description, so it is put back for parse_compile_options.
        tok_unget();
    }
    return 0;
}

// ---- applying

// The local of an option: "_" and the name, cut by the macro store.
std::string local_name(const std::string& name) { return "_" + name; }

// A flag leaves a local only when it departs from its default. A typed "detail" stores "detail"; a
// negatable "replace" has the default 1 and stores "noreplace" when it is negated.
int apply_flag(const OptionSpec& s) {
    int dflt = s.negatable ? 1 : 0;
    int v = syn_opt_present(s.name.c_str(), s.minimum, dflt);
    if (v == dflt) return s.required ? required_message(s, false) : 0;
    return parse_put_local(s.name.c_str(), v ? s.name : "no" + s.name);
}

int apply_string(const OptionSpec& s, std::string& buffer) {
    buffer.assign(MACRO_BUF, '\0');
    if (s.asis) syn_opt_string(s.name.c_str(), s.minimum, buffer.data(), MACRO_BUF);
    else syn_opt_text(s.name.c_str(), s.minimum, buffer.data(), MACRO_BUF, 0);
    // Cuts the zero filling, so that empty() and size() go by the text itself.
    buffer.resize(std::strlen(buffer.c_str()));
    // An option typed with an empty argument counts as absent here, so a required string must have
    // some text.
    if (s.required && buffer.empty()) return required_message(s, true);
    return parse_put_local(s.name.c_str(), buffer);
}

// True when an option of that name is typed with an argument, taken or not.
bool typed_with_argument(const OptionSpec& s) {
    bool found = false;
    // Each option is read again from its own start, so the caller's place in the input has to be
    // saved.
    Tokenizer saved = g_tok;
    for (int i = 0; i < g_parsed.nopts && !found; ++i) {
        tok_set_input(g_parsed.opts[i].pos);
        char word[TOKEN_SIZE];
        tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
        found = *word && syn_abbrev_match(word, s.name.c_str(), s.minimum) && is(tok_next(TOK_STD), "(");
    }
    g_tok = saved;
    return found;
}

int apply_integer(const OptionSpec& s) {
    int v = syn_opt_int(s.name.c_str(), s.minimum, s.int_default);
    if (s.required && v == OPT_INT_REQUIRED) {
        // Tells a value that could not be read apart from an option that was not typed, so the
        // user gets "invalid" and not "required".
        if (typed_with_argument(s)) return print_error("option " + s.name + "() invalid\n", 198);
        return required_message(s, true);
    }
    // Unlike the other kinds, an integer that is not required always leaves a local: with
    // "(integer 5)" and nothing typed, it holds "5".
    return parse_put_local(s.name.c_str(), std::to_string(v));
}

int apply_real(const OptionSpec& s) {
    double v = s.real_default;
    int n = syn_opt_numbers(s.name.c_str(), s.minimum, &v, 1, 0);
    // The default is set again in case the failed read changed v.
    if (n == 0) v = s.real_default;
    if (s.required && n == 0) {
        if (typed_with_argument(s)) return print_error("option " + s.name + "() invalid\n", 198);
        return required_message(s, true);
    }
    // A missing value, typed or by default, leaves the local undefined.
    if (is_missing(v)) return mac_drop(local_name(s.name).c_str()), 0;
    // The format may pad the number with blanks on the left, which are skipped before it is
    // stored.
    const char* text = out_format_num("%9.0g", v);
    while (*text == ' ') ++text;
    return parse_put_local(s.name.c_str(), text);
}

int apply_numlist(const OptionSpec& s, std::string& buffer) {
    buffer.assign(MACRO_BUF, '\0');
    syn_opt_text(s.name.c_str(), s.minimum, buffer.data(), MACRO_BUF, 0);
    buffer.resize(std::strlen(buffer.c_str()));
    if (buffer.empty()) return s.required ? required_message(s, true) : 0;
    // The expansion is given the local's full name with its underscore, because the result does
    // not pass through parse_put_local here.
    int rc = syn_numlist_expand(buffer.c_str(), local_name(s.name).c_str(), s.min_count, s.max_count,
                                s.flags, s.lower, s.upper);
    if (rc == 0) return 0;
    // For these codes the option's name is printed first and err_report then completes the line.
    if (rc >= 121 && rc <= 127) out_styled(STYLE_ERROR, (s.name + "() invalid -- ").c_str());
    return err_report(rc);
}

int apply_varlist(const OptionSpec& s, std::string& buffer) {
    buffer.assign(MACRO_BUF, '\0');
    syn_opt_text(s.name.c_str(), s.minimum, buffer.data(), MACRO_BUF, 0);
    buffer.resize(std::strlen(buffer.c_str()));
    if (buffer.empty()) return s.required ? required_message(s, true) : 0;
    // The argument is parsed with the same globals as the command, so both are saved here and put
    // back before any result is judged, on failure as well.
    AcceptSettings saved_accept = g_accept;
    Tokenizer saved_tok = g_tok;
    g_accept.varlist = ACCEPT_OPTIONAL;
    g_accept.varlist_kind = 1;
    g_accept.tsops = s.ts ? ACCEPT_OPTIONAL : ACCEPT_NOT;
    tok_set_input(buffer.c_str());
    int rc = syn_parse_varlist();
    // What follows the names has to be read before the tokenizer is restored; anything left there
    // makes the argument invalid.
    std::string left = rc ? "" : tok_next(TOK_STD);
    g_tok = saved_tok;
    g_accept = saved_accept;
    if (rc) return print_error("in option " + s.name + "()\n", rc);
    if (!left.empty())
        return print_error(s.name + "() does not contain a valid " +
                               (s.max_count == 1 ? "varname" : "varlist") + "\n",
                           198);
    // nvars now counts the names of this option and no longer those of the command's varlist.
    if (g_parsed.nvars < s.min_count || g_parsed.nvars > s.max_count) {
        out_styled(STYLE_ERROR, (s.name + "():  ").c_str());
        return err_report(g_parsed.nvars < s.min_count ? 102 : 103);
    }
    std::string text;
    if ((rc = parse_varlist_text(text, s.restriction, s.name.c_str(), true)) != 0) return rc;
    return parse_put_local(s.name.c_str(), text);
}

int apply_passthru(const OptionSpec& s, std::string& buffer) {
    int idx = syn_opt_find(s.name.c_str(), s.minimum, true);
    if (!idx) return s.required ? required_message(s, true) : 0;
    buffer.assign(MACRO_BUF, '\0');
    // Room is kept for the name and two parentheses: for "title" the argument may use 7 characters
    // less than the buffer.
    syn_opt_arg(idx, buffer.data(), MACRO_BUF - 2 - static_cast<int>(s.name.size()));
    buffer.resize(std::strlen(buffer.c_str()));
    // The name is written in full even when it was typed abbreviated, so the local can be passed
    // on to another command as it stands.
    return parse_put_local(s.name.c_str(), s.name + "(" + buffer + ")");
}

// The options no description took, rebuilt in command-line order into the
// local options.
int rebuild_rest() {
    std::string rest, arg(MACRO_BUF, '\0');
    const size_t keep = g_set.version >= VERSION_6 ? OPT_WORD_KEEP : OPT_WORD_KEEP_OLD;
    for (int i = 0; i < g_parsed.nopts; ++i) {
        // Options already taken by a description are no longer pending and are left out.
        if (!g_parsed.opts[i].pending) continue;
        Tokenizer saved = g_tok;
        tok_set_input(g_parsed.opts[i].pos);
        std::string word = tok_next(TOK_STD);
        bool has_arg = is(tok_next(TOK_STD), "(");
        g_tok = saved;
        if (word.size() > keep) word.resize(keep);
        if (!rest.empty()) rest += ' ';
        rest += word;
        if (has_arg) {
            // Options are numbered from 1 for syn_opt_arg, while the array begins at 0.
            syn_opt_arg(i + 1, arg.data(), MACRO_BUF);
            rest += "(";
            rest += arg.c_str();
            rest += ")";
        }
        // Marked as taken, so the final syn_opts_check does not refuse it.
        g_parsed.opts[i].pending = 0;
        if (rest.size() > static_cast<size_t>(MACRO_MAX)) return err_report(ERR_TOO_MANY_OPTIONS);
    }
    return parse_put_local("options", rest);
}

}  // namespace

// Adds the underscore itself, so callers pass the bare name. As an empty text leaves an existing
// local alone, callers that must not keep an old value drop it first.
int parse_put_local(const char* name, const std::string& text) {
    if (text.empty()) return 0;
    return mac_set(local_name(name).c_str(), text.c_str());
}

int parse_compile_options(std::vector<OptionSpec>& specs) {
    specs.clear();
    const char* stored = mac_value_ptr("_options");
    if (!stored) return 0;
    std::string text = stored;
    // Freed so that the name can later take the unmatched options; without a star it stays
    // undefined after the parse.
    mac_drop("_options");
    Tokenizer saved = g_tok;
    tok_set_input(text.c_str());
    int rc = 0;
    for (;;) {
        char word[TOKEN_SIZE];
        tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
        if (!*word) break;
        // Tested before adding, so 50 descriptions pass and the 51st gives 197.
        if (static_cast<int>(specs.size()) >= OPT_SPEC_MAX) {
            rc = 197;
            break;
        }
        specs.emplace_back();
        // On failure the list may hold a half-filled last entry, so specs is usable only when 0 is
        // returned.
        if ((rc = compile_one(specs.back(), word)) != 0) break;
    }
    g_tok = saved;
    return rc;
}

int parse_apply_options(const std::vector<OptionSpec>& specs) {
    std::string buffer;
    bool any = false;
    for (const OptionSpec& s : specs) {
        if (s.type == OPT_ANY) {
            // Only noted for now: the rest is known once every description has taken its option,
            // so the star may stand anywhere among them.
            any = true;
            continue;
        }
        // Dropped before the option is read, so one that was not typed keeps no value from an
        // earlier parse.
        mac_drop(local_name(s.name).c_str());
        int rc = 0;
        switch (s.type) {
        case OPT_FLAG: rc = apply_flag(s); break;
        case OPT_STRING: rc = apply_string(s, buffer); break;
        case OPT_INTEGER: rc = apply_integer(s); break;
        case OPT_REAL: rc = apply_real(s); break;
        case OPT_NUMLIST: rc = apply_numlist(s, buffer); break;
        case OPT_VARLIST: rc = apply_varlist(s, buffer); break;
        case OPT_PASSTHRU: rc = apply_passthru(s, buffer); break;
        default: break;
        }
        if (rc) return rc;
    }
    if (any) {
        int rc = rebuild_rest();
        if (rc) return rc;
    }
    // Runs last, when the options that were matched or rebuilt are no longer pending.
    return syn_opts_check();
}

int parse_varlist_text(std::string& out, int restriction, const char* element, bool option) {
    out.clear();
    for (int i = 0; i < g_parsed.nvars; ++i) {
        int v = g_parsed.vars[i];
        if (v < 1) continue;
        // The type is tested on the variable under any time-series operators, while the text below
        // keeps the element's full name.
        int base = ts_base_var(i);
        bool is_string = var_type_is_string(var_type(base));
        if ((restriction == 1 && is_string) || (restriction == 2 && !is_string)) {
            std::string head = option ? std::string(element) + "()" : std::string(element);
            return print_error(head + ":  " + var_name(base) + ":  " + (is_string ? "string" : "numeric") +
                                   " variable not allowed\n",
                               109);
        }
        if (!out.empty()) out += ' ';
        out += ts_element_name(i);
        // Tested after each name is added; a text that is too long is reported as too many
        // variables.
        if (out.size() > static_cast<size_t>(VARLIST_TEXT_MAX)) return err_report(ERR_TOO_MANY_VARS);
    }
    return 0;
}

std::string parse_typlist_text() {
    std::string out;
    for (int i = 0; i < g_parsed.nvars; ++i) {
        int v = g_parsed.vars[i];
        // Skips the same entries as parse_varlist_text, so the types line up with the names: the
        // second type belongs to the second name.
        if (v < 1) continue;
        if (!out.empty()) out += ' ';
        out += var_type_name(var_type(v));
    }
    return out;
}
