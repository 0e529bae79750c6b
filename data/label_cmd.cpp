// The label command with its subcommands, and encode and decode.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/changed.h"
#include "data/dataset.h"
#include "data/expr.h"
#include "data/label_index.h"
#include "data/value_labels.h"
#include "engine/char_class.h"
#include "engine/file_layer.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"

namespace {

// Variable labels, the data label and label texts keep 80 characters.
constexpr int LABEL_TEXT_MAX = 80;
// decode makes string variables of at most this width.
constexpr int DECODE_WIDTH_MAX = 80;
// encode's display format is at least this wide.
constexpr int ENCODE_MIN_WIDTH = 8;

// A text token as written: a quoted string without its quote mark.
std::string token_text(const char* token, size_t maximum) {
    std::string s = token[0] == '"' ? token + 1 : token;
    if (s.size() > maximum) s.resize(maximum);
    return s;
}

// Reads a variable name (unique abbreviations allowed); the number, or
// minus a return code after its message.
int read_variable() {
    const char* t = tok_next(TOK_STD);
    if (!*t) return -err_required("varname");
    return var_lookup(t, VAR_LOOKUP_FIND);
}

// The names of a list that mem_obj_parse_names accepted, read again from
// the tokenizer up to the word that ends it.
std::vector<std::string> read_name_list() {
    std::vector<std::string> names;
    for (;;) {
        const char* t = tok_next(TOK_STD);
        if (tok_is_reserved(t)) break;
        names.emplace_back(t);
    }
    return names;
}

// ---------------------------------------------------------------- variable, values, data, dir

int label_variable() {
    const int v = read_variable();
    if (v < 0) return -v;
    const std::string text = token_text(tok_next(TOK_STD), LABEL_TEXT_MAX);
    if (*tok_next(TOK_STD)) return err_report(ERR_SYNTAX);
    return var_label_set(v, text.c_str());
}

int label_values() {
    const int v = read_variable();
    if (v < 0) return -v;
    if (var_type_is_string(g_ds.type[v - 1])) return err_report(ERR_LABEL_STRINGS);
    std::string name = tok_next(TOK_STD);
    bool fix = true;
    if (name == ",") {
        name.clear();
        tok_unget();
    } else if (!name.empty() && var_check_name(name.c_str(), 1)) {
        return 198;
    }
    // After the name only ", fix" or ", nofix", with the exact word.
    const char* t = tok_next(TOK_STD);
    if (*t) {
        if (!is(t, ",")) return err_report(ERR_SYNTAX);
        t = tok_next(TOK_STD);
        if (is(t, "nofix")) fix = false;
        else if (*t && !is(t, "fix")) return err_not_allowed(t);
        if (*t) {
            t = tok_next(TOK_STD);
            if (*t) return err_not_allowed(t);
        }
    }
    var_set_value_label(v, name.c_str());
    if (fix && !name.empty()) {
        if (HeapObject* set = lab_find_set(name.c_str()))
            out_format_widen(g_ds.format[v - 1], lab_max_text_len(set));
    }
    return 0;
}

int label_data() {
    const std::string text = token_text(tok_next(TOK_STD), LABEL_TEXT_MAX);
    if (*tok_next(TOK_STD)) return err_report(ERR_SYNTAX);
    std::snprintf(g_ds.label, sizeof g_ds.label, "%s", text.c_str());
    return 0;
}

int label_dir() {
    const char* t = tok_next(TOK_STD);
    if (*t) return err_not_allowed(t);
    char name[9];
    for (HeapObject* set = lab_next(nullptr, name); set; set = lab_next(set, name)) {
        out_text(name);
        if (out_newline()) return g_interp.break_flag;
    }
    return 0;
}

// ---------------------------------------------------------------- list and drop

int list_one(const char* name, HeapObject* set) {
    out_styled(STYLE_TEXT, (std::string(name) + ":\n").c_str());
    OutStyleGuard style(STYLE_RESULT);
    return g_interp.break_flag ? g_interp.break_flag : lab_list(set);
}

int label_list() {
    int rc = mem_obj_parse_names(OBJ_VALUE_LABEL, 1, 0);
    if (rc > 0) return rc;
    if (rc < 0) {
        char name[9];
        for (HeapObject* set = lab_next(nullptr, name); set; set = lab_next(set, name))
            if ((rc = list_one(name, set)) != 0) return rc;
        return 0;
    }
    for (const std::string& name : read_name_list())
        if ((rc = list_one(name.c_str(), lab_find_set(name.c_str()))) != 0) return rc;
    return 0;
}

int label_drop() {
    int rc = mem_obj_parse_names(OBJ_VALUE_LABEL, 0, 0);
    if (rc > 0) return rc;
    if (rc == -1) {
        mem_obj_drop_type(OBJ_VALUE_LABEL);
        return 0;
    }
    for (const std::string& name : read_name_list()) mem_obj_free_named(name.c_str(), OBJ_VALUE_LABEL);
    return 0;
}

// ---------------------------------------------------------------- define

struct DefineOptions {
    bool add = false;
    bool modify = false;
    bool fix = true;
};

// The pairs of one label define command.
struct LabelPair {
    int32_t value;
    std::string text;
};

// Finds a comma outside quotes and reads the options after it; the
// tokenizer is left as it was.
int define_options(DefineOptions* o) {
    const Tokenizer saved = g_tok;
    const char* comma = nullptr;
    for (;;) {
        const char* t = tok_next(TOK_STD);
        if (!*t) break;
        if (is(t, ",")) {
            comma = g_tok.token_start;
            break;
        }
    }
    int rc = 0;
    if (comma) {
        tok_set_input(comma);
        syn_accept_options_only();
        rc = syn_parse_std();
        if (rc == 0) {
            o->add = syn_opt_find("add", 1, false) > 0;
            o->modify = syn_opt_find("modify", 6, false) > 0;
            o->fix = syn_opt_present("fix", 3, 1) == 1;
            if (o->modify) o->add = true;
            rc = syn_opts_check();
        }
    }
    g_tok = saved;
    return rc;
}

// The checking pass: reads the pairs up to the end or the comma and tests
// them against the set as it stands, changing nothing.
int define_read_pairs(HeapObject* set, const DefineOptions& o, std::vector<LabelPair>* pairs) {
    for (;;) {
        const char* t = tok_next(TOK_NUMERIC);
        if (!*t || is(t, ",")) break;
        long long value = 0;
        if (tok_parse_long(t, &value) != 0 || value < INT32_MIN || value > INT32_MAX) return err_report(ERR_SYNTAX);
        t = tok_next(TOK_STD);
        if (!*t || is(t, ",")) return err_report(ERR_SYNTAX);
        LabelPair p{static_cast<int32_t>(value), token_text(t, LABEL_TEXT_MAX)};
        const bool changes = p.text.empty() || lab_find_value(set, p.value, nullptr, 0) >= 0;
        if (changes && !o.modify) return err_report(ERR_LABEL_MODIFY);
        pairs->push_back(std::move(p));
    }
    if (pairs->empty()) return err_report(ERR_SYNTAX);
    return 0;
}

// The applying pass, as one rebuild of the set: each pair removes its
// value's entry and, with a text, inserts the new one. The set's current
// address, or null after a failure.
HeapObject* define_apply(HeapObject* set, const std::vector<LabelPair>& pairs) {
    std::vector<LabEdit> edits;
    edits.reserve(pairs.size());
    for (const LabelPair& p : pairs) edits.push_back({p.value, p.text, !p.text.empty()});
    return lab_apply(set, edits.data(), static_cast<int>(edits.size()));
}

int label_define() {
    DefineOptions o;
    if (int rc = define_options(&o)) return rc;
    const std::string name = tok_next(TOK_STD);
    if (var_check_name(name.c_str(), 1)) return 198;
    HeapObject* set = lab_find_set(name.c_str());
    if (set && !o.add) {
        out_styled(STYLE_ERROR, ("label " + name + " already defined\n").c_str());
        return 110;
    }
    std::vector<LabelPair> pairs;
    if (int rc = define_read_pairs(set, o, &pairs)) return rc;
    const bool created = set == nullptr;
    if (created && !(set = lab_create(name.c_str(), 0, 0))) return lab_report_error();
    if (!define_apply(set, pairs)) {
        const int rc = lab_report_error();
        if (created) mem_obj_free_named(name.c_str(), OBJ_VALUE_LABEL);
        else if (o.fix) lab_fix_formats(name.c_str());
        return rc;
    }
    if (o.fix) lab_fix_formats(name.c_str());
    return 0;
}

// ---------------------------------------------------------------- save

// The sets to save: the named ones in the order given, or every set
// (newest first); names are read at the tokenizer.
std::vector<std::string> save_set_names(bool all, const Tokenizer& names_at) {
    std::vector<std::string> names;
    if (all) {
        char name[9];
        for (HeapObject* set = lab_next(nullptr, name); set; set = lab_next(set, name)) names.emplace_back(name);
        return names;
    }
    const Tokenizer saved = g_tok;
    g_tok = names_at;
    names = read_name_list();
    g_tok = saved;
    return names;
}

int label_save() {
    const Tokenizer names_at = g_tok;
    int rc = mem_obj_parse_names(OBJ_VALUE_LABEL, 1, 1);
    if (rc > 0) return rc;
    const bool all = rc < 0;
    g_accept.using_ = ACCEPT_REQUIRED;
    syn_accept_options_only();
    if ((rc = syn_parse_std()) != 0) return rc;
    const bool replace = syn_opt_find("replace", 7, false) > 0;
    if ((rc = syn_opts_check()) != 0) return rc;

    const std::vector<std::string> names = save_set_names(all, names_at);
    // Every text is checked before the file is made, so that a refused
    // text leaves no file behind.
    for (const std::string& n : names)
        if ((rc = lab_check_savable(lab_find_set(n.c_str()))) != 0) return rc;

    char file[PATH_BUF];
    std::snprintf(file, sizeof file, "%s", g_parsed.using_name);
    if ((rc = file_add_ext(file, "do")) != 0) return rc;
    // Written whole: a replaced file stays as it was until the new one is
    // complete, so a full disk or Break leaves the old labels in place.
    FileOutput out;
    if ((rc = file_output_open(&out, file, FOPEN_WRITE | (replace ? FOPEN_REPLACE : 0))) != 0) return rc;
    file_write_checked_reset();
    for (const std::string& n : names) {
        rc = lab_write_do(out.fd, lab_find_set(n.c_str()));
        if (rc) break;
    }
    if (rc) {
        file_output_abandon(&out);
        return rc == 699 ? file_error(699, file) : rc;
    }
    if ((rc = file_output_commit(&out)) != 0) return rc;
    file_error(697, file);
    return 0;
}

// ---------------------------------------------------------------- the label command

struct Subcommand {
    const char* word;
    int minimum;
    int (*run)();
};

const Subcommand k_subcommands[] = {
    {"variable", 3, label_variable}, {"values", 3, label_values}, {"data", 2, label_data},
    {"dir", 2, label_dir},           {"list", 1, label_list},     {"drop", 4, label_drop},
    {"define", 2, label_define},     {"save", 4, label_save},
};

// ---------------------------------------------------------------- encode and decode

// Reads the one variable and the options shared by encode and decode; the
// variable's number, or minus a return code.
int read_one_variable() {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return -rc;
    if (g_parsed.nvars > 1) return -err_report(ERR_TOO_MANY_VARS);
    return g_parsed.vars[0];
}

// The generate() option's new name; empty after its message when absent.
std::string generate_name() {
    char name[TOKEN_SIZE];
    syn_opt_text("generate", 1, name, sizeof name, 1);
    return name;
}

int missing_generate() { return err_msg_format("generate()", 26, 198); }

// Copies the variable label of v to w when v has one.
int copy_var_label(int v, int w) {
    char text[DATA_LABEL_SIZE];
    var_label_get(v, text);
    return *text ? var_label_set(w, text) : 0;
}

// Steps 4 to 6 of encode. Observations outside the range, whose condition
// is false or whose text is empty get missing; the others' texts are
// gathered by hash (each observation holding its text's number meanwhile).
// The distinct texts, in byte order, take their codes in the set (the first
// in value order) or, when the set has none, new codes after its largest,
// added to the set together in that order; then each observation gets its
// text's code. The longest text is tracked.
int encode_codes(int s, int code_var, const char* label, int* longest) {
    const size_t width = static_cast<size_t>(var_type_str_len(g_ds.type[s - 1]));
    // Views into the cells: nothing moves the records during the walk.
    std::unordered_map<std::string_view, int32_t> number;
    std::vector<std::string_view> distinct;
    for (int i = 1; i <= g_ds.nobs; ++i) {
        dat_put_num(code_var, i, MISSING);
        if (i < g_parsed.first || i > g_parsed.last) continue;
        if (sys_poll_step()) return g_interp.break_flag;
        if (!exp_eval_if(i)) continue;
        const char* cell = reinterpret_cast<const char*>(dat_cell_addr(s, i));
        if (!*cell) continue;
        const std::string_view text(cell, strnlen(cell, width));
        const auto [it, fresh] = number.try_emplace(text, static_cast<int32_t>(distinct.size()));
        if (fresh) distinct.push_back(text);
        dat_put_num(code_var, i, it->second);
    }
    std::vector<int32_t> order(distinct.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return distinct[a] < distinct[b]; });

    // The set's texts and codes, looked up by hash; the new texts are added
    // in byte order and the set is built once with them. Up to a failure
    // (entries or values run out) the texts added before it are kept.
    LabTextIndex labels(false);
    size_t bytes = 0;
    for (const std::string_view text : distinct) bytes += text.size();
    labels.expect(label, distinct.size(), bytes);
    std::vector<int32_t> code(distinct.size());
    for (const int32_t d : order) {
        const std::string_view text = distinct[static_cast<size_t>(d)];
        *longest = std::max(*longest, static_cast<int>(text.size()));
        if (const int rc = labels.add(label, text, &code[static_cast<size_t>(d)])) {
            const int built = labels.commit();
            return built ? built : rc == LAB_ERR_TOO_MANY ? err_report(rc) : rc;
        }
    }
    if (const int rc = labels.commit()) return rc;
    const int last = std::min(g_parsed.last, g_ds.nobs);
    for (int i = std::max(g_parsed.first, 1); i <= last && !distinct.empty(); ++i) {
        const double x = dat_get_num(code_var, i);
        if (!is_missing(x)) dat_put_num(code_var, i, code[static_cast<size_t>(x)]);
    }
    return 0;
}

int encode_run(int s, int code_var, const char* label) {
    if (!lab_find_set(label) && !lab_create(label, 0, 0)) return lab_report_error();
    int longest = ENCODE_MIN_WIDTH;
    if (int rc = encode_codes(s, code_var, label, &longest)) return rc;
    char format[VAR_FORMAT_SIZE];
    std::snprintf(format, sizeof format, "%%%d.0g", longest);
    var_set_format(code_var, format);
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- names of heap objects

int mem_obj_parse_names(int kind, int empty_ok, int keep_position) {
    const Tokenizer start = g_tok;
    int count = 0;
    bool all = false;
    const char* t;
    for (;;) {
        t = tok_next(TOK_STD);
        if (tok_is_reserved(t)) break;
        ++count;
        if (is(t, "_all")) {
            all = true;
            continue;
        }
        if (var_check_name(t, 1)) return 198;
        if (!mem_obj_find(t, kind)) return err_name(5, t);
    }
    if (*t && !keep_position) return err_report(ERR_SYNTAX);
    if (count == 0 && !empty_ok) return err_required("name or _all");
    if (keep_position) {
        g_tok.cursor = g_tok.token_start;
        g_tok.pushed_back = 0;
    } else {
        g_tok = start;
    }
    if (count == 0) return -2;
    return all ? -1 : 0;
}

// ---------------------------------------------------------------- commands

int cmd_label(int) {
    char word[TOKEN_SIZE];
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
    if (*word)
        for (const Subcommand& c : k_subcommands)
            if (syn_abbrev_match(word, c.word, c.minimum)) return c.run();
    return err_report(ERR_SYNTAX);
}

int cmd_encode(int) {
    const int s = read_one_variable();
    if (s < 0) return -s;
    if (!var_type_is_string(g_ds.type[s - 1])) return err_report(ERR_NOT_NUMERIC_VAR);
    const std::string target = generate_name();
    char label_opt[TOKEN_SIZE];
    syn_opt_text("label", 1, label_opt, sizeof label_opt, 1);
    if (int rc = syn_opts_check()) return rc;
    if (target.empty()) return missing_generate();
    const std::string label = *label_opt ? label_opt : target;
    if (var_check_name(label.c_str(), 1)) return 198;

    if (int rc = var_add(target.c_str(), ST_LONG)) return rc;
    const int code_var = g_ds.nvar;
    const bool existed = lab_find_set(label.c_str()) != nullptr;
    int rc = encode_run(s, code_var, label.c_str());
    if (rc) {
        if (!existed) mem_obj_free_named(label.c_str(), OBJ_VALUE_LABEL);
        return rc;
    }
    dat_set_committed(code_var);
    var_set_value_label(code_var, label.c_str());
    rc = copy_var_label(s, code_var);
    dat_mark_changed(code_var);
    return rc;
}

int cmd_decode(int) {
    const int v = read_one_variable();
    if (v < 0) return -v;
    if (var_type_is_string(g_ds.type[v - 1])) return err_report(ERR_NOT_STRING_VAR);
    const std::string label = var_value_label(v);
    if (label.empty()) return err_name(6, var_name(v));
    if (!lab_find_set(label.c_str())) return err_name(5, label.c_str());
    const std::string target = generate_name();
    const int maxlength = syn_opt_int("maxlength", 4, DECODE_WIDTH_MAX);
    if (int rc = syn_opts_check()) return rc;
    if (target.empty()) return missing_generate();
    if (int rc = syn_check_range("maxlength", maxlength, 1, DECODE_WIDTH_MAX)) return rc;

    int width = lab_max_text_len(lab_find_set(label.c_str()));
    if (width < 1) width = 1;
    if (width > DECODE_WIDTH_MAX) width = DECODE_WIDTH_MAX;
    if (width > maxlength) width = maxlength;
    if (int rc = var_add(target.c_str(), st_str(width))) return rc;
    const int w = g_ds.nvar;
    // Adding the variable may have freed a heap object: find the set again.
    HeapObject* set = lab_find_set(label.c_str());
    char text[DECODE_WIDTH_MAX + 1];
    for (int i = 1; i <= g_ds.nobs; ++i) {
        text[0] = 0;
        if (i >= g_parsed.first && i <= g_parsed.last) {
            if (sys_poll_step()) return g_interp.break_flag;
            const double x = dat_get_num(v, i);
            if (!is_missing(x) && exp_eval_if(i)) lab_value_text(set, text, x, sizeof text);
        }
        dat_put_str(w, i, text);
    }
    int rc = copy_var_label(v, w);
    dat_mark_changed(w);
    dat_set_committed(w);
    return rc;
}
