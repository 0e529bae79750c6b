// Small programming commands: confirm, scalar, type, which and debug.
#include "engine/small_cmds.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

#include "data/dataset.h"
#include "data/dta.h"
#include "data/expr.h"
#include "engine/commands.h"
#include "engine/file_layer.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/programs.h"
#include "engine/results.h"
#include "engine/run_facts.h"
#include "engine/settings.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"

namespace {

// ---- confirm ------------------------------------------------------------------

// The found token is shown cut to this many characters.
constexpr int CONFIRM_TOKEN_MAX = 39;
// A modifier keeps this many characters.
constexpr int CONFIRM_MODIFIER_MAX = 9;
// Short messages: "'%s' found where %s expected", and the word "nothing".
constexpr int MSG_FOUND_WHERE = 65;
constexpr int MSG_NOTHING = 72;

// "'token' found where expected expected" in the error style; returns code.
int confirm_fail(const char* token, const char* expected, int code = 7) {
    char shown[CONFIRM_TOKEN_MAX + 1];
    tok_copy_bounded(shown, token, sizeof shown);
    return err_msg_format(shown, expected, MSG_FOUND_WHERE, code);
}

int confirm_nothing_follows() {
    const char* t = tok_next(TOK_STD);
    return *t ? confirm_fail(t, err_short_text(MSG_NOTHING)) : 0;
}

int confirm_existence() {
    int b = sys_poll_step();
    const char* t = tok_next(TOK_STD);
    if (*t) return b;
    return confirm_fail(t, "something", 6);
}

int confirm_number(const std::string& modifier) {
    std::string t = tok_next(TOK_NUMERIC);
    if (t.empty()) return confirm_fail("", "number");
    if (!modifier.empty() && modifier != "integer") return err_report(ERR_SYNTAX);
    const bool integer = !modifier.empty();
    int iv = 0;
    double dv = 0;
    if (integer ? tok_parse_int(t.c_str(), &iv) : tok_parse_double(t.c_str(), &dv))
        return confirm_fail(t.c_str(), integer ? "integer" : "number");
    if (int rc = confirm_nothing_follows()) return rc;
    return sys_poll_step();
}

// Creates the file exclusively and erases it again: 0, or 603.
int confirm_creatable(const char* path) {
    char native[PATH_BUF];
    file_native_path(path, native);
    if (!*native) return 603;
    int fd = open(native, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return 603;
    close(fd);
    file_erase(path);
    return 0;
}

int confirm_file(const std::string& modifier) {
    char name[TOK_FILENAME_SIZE];
    if (tok_filename(name)) return confirm_fail(g_tok.token, "filename");
    if (!modifier.empty() && modifier != "new") return err_report(ERR_SYNTAX);
    const bool want_new = !modifier.empty();
    char path[PATH_BUF];
    tok_copy_bounded(path, name, sizeof path);
    if (int rc = file_apply_prefix(path)) return rc;
    if (int rc = confirm_nothing_follows()) return rc;
    char opened[PATH_BUF];
    tok_copy_bounded(opened, path, sizeof opened);
    int fd = file_open(opened, FOPEN_QUIET);
    int rc;
    if (fd >= 0) {
        file_close(fd);
        rc = want_new ? 602 : 0;
    } else {
        rc = want_new ? confirm_creatable(path) : 601;
    }
    return rc ? file_error(rc, path) : 0;
}

int confirm_variable(const std::string& modifier) {
    enum { ANY, NEW, STRING, NUMERIC, TYPE } want = ANY;
    StorageType type = 0;
    if (modifier.empty()) want = ANY;
    else if (modifier == "new") want = NEW;
    else if (syn_abbrev_match(modifier.c_str(), "string", 3)) want = STRING;
    else if (modifier == "numeric") want = NUMERIC;
    else if ((type = var_parse_type(modifier.c_str())) != 0) want = TYPE;
    else return err_report(ERR_SYNTAX);

    std::string t = tok_next(TOK_STD);
    if (t.empty()) return confirm_fail("", "varname");
    for (; !t.empty(); t = tok_next(TOK_STD)) {
        int v = var_lookup(t.c_str(), want == NEW ? VAR_LOOKUP_NEW : VAR_LOOKUP_FIND);
        if (v < 0) return -v;
        if (want == NEW || want == ANY) continue;
        StorageType vt = g_ds.type[v - 1];
        std::string expected;
        if (want == STRING && !var_type_is_string(vt)) expected = "string";
        else if (want == NUMERIC && var_type_is_string(vt)) expected = "numeric";
        else if (want == TYPE && vt != type) expected = var_type_name(type);
        if (!expected.empty()) return confirm_fail(t.c_str(), (expected + " variable").c_str());
    }
    return sys_poll_step();
}

enum ConfirmWhat { CONFIRM_NONE, CONFIRM_VARIABLE, CONFIRM_NUMBER, CONFIRM_FILE };

ConfirmWhat confirm_what(const char* word) {
    if (syn_abbrev_match(word, "variable", 1)) return CONFIRM_VARIABLE;
    if (syn_abbrev_match(word, "number", 1)) return CONFIRM_NUMBER;
    if (syn_abbrev_match(word, "file", 1)) return CONFIRM_FILE;
    return CONFIRM_NONE;
}

// ---- scalar -------------------------------------------------------------------

// Names of existing scalars (or "_all") up to the end of the line: -2 when
// there are none and that is allowed, -1 for "_all", 0 for names, or a
// return code after its message.
int scalar_names(std::vector<std::string>* names, bool empty_allowed) {
    bool all = false;
    std::string t = tok_next(TOK_STD);
    for (; !tok_is_reserved(t.c_str()); t = tok_next(TOK_STD)) {
        if (t == "_all") {
            all = true;
            continue;
        }
        if (int rc = var_check_name(t.c_str(), 1)) return rc;
        if (!mem_obj_find(t.c_str(), OBJ_SCALAR)) return err_not_found(t.c_str());
        names->push_back(t);
    }
    if (!t.empty()) return err_report(ERR_SYNTAX);
    if (!all && names->empty()) return empty_allowed ? -2 : err_required("name or _all");
    return all ? -1 : 0;
}

int scalar_line(const char* name, double value) {
    char head[32];
    std::snprintf(head, sizeof head, "%10s = ", name);
    g_out.style = STYLE_TEXT;
    out_text(head);
    g_out.style = STYLE_RESULT;
    out_print_num("%10.0g", value);
    return out_newline();
}

int scalar_list() {
    std::vector<std::string> names;
    int r = scalar_names(&names, true);
    if (r > 0) return r;
    OutStyleGuard style;
    int brk = 0;
    if (r < 0) {
        char name[9];
        for (HeapObject* o = mem_obj_next(nullptr, name, OBJ_SCALAR, nullptr); o && !brk;
             o = mem_obj_next(o, name, OBJ_SCALAR, nullptr)) {
            double v = MISSING;
            mem_obj_read(o, 0, &v, sizeof v);
            brk = scalar_line(name, v);
        }
    } else {
        for (const std::string& n : names) {
            double v = MISSING;
            exp_scalar_get(n.c_str(), &v, 0);
            if ((brk = scalar_line(n.c_str(), v)) != 0) break;
        }
    }
    return brk;
}

int scalar_drop() {
    std::vector<std::string> names;
    int r = scalar_names(&names, false);
    if (r > 0) return r;
    if (r == -1) {
        mem_obj_drop_type(OBJ_SCALAR);
        return 0;
    }
    for (const std::string& n : names) mem_obj_free_named(n.c_str(), OBJ_SCALAR);
    return 0;
}

int scalar_define(const std::string& name) {
    if (name.empty()) return err_report(ERR_SYNTAX);
    if (int rc = var_check_name(name.c_str(), 1)) return rc;
    if (int rc = var_check_reserved(name.c_str())) return rc;
    g_accept.exp = ACCEPT_REQUIRED;
    g_accept.exp_kind = EXP_KIND_NUMERIC;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.varlist = ACCEPT_NOT;
    if (int rc = syn_parse_std()) return rc;
    return exp_scalar_set(name.c_str(), exp_eval_num(&g_exp_eq, g_parsed.first));
}

// ---- type and which -----------------------------------------------------------

// Reads "using <the rest of the line>" with the standard parser: the using
// file is required, options are allowed. The line lives in *line while the
// options are read.
int parse_as_using(std::string* line) {
    *line = "using ";
    *line += g_tok.cursor;
    tok_set_input(line->c_str());
    g_accept.using_ = ACCEPT_REQUIRED;
    syn_accept_options_only();
    return syn_parse_std();
}

// The text-file printer's state for the line being read.
struct TextPrinter {
    bool all_lines;
    bool show_tabs;
    std::string pending;   // characters not yet printed
    int column = 0;        // characters of the line so far, printed or pending
    int raw = 0;           // characters of the line as read
    char first = 0;        // its first character
    bool shown;            // the line is printed
};

// A line longer than this reaches the output in pieces of one more.
constexpr size_t PRINT_PIECE = 80;
constexpr int PRINT_BLOCK = 512;
constexpr int TAB_STOP = 8;

void printer_put(TextPrinter& p, char c) {
    if (p.shown && p.pending.size() > PRINT_PIECE) {
        out_text(p.pending.c_str());
        p.pending.clear();
    }
    p.pending += c;
    ++p.column;
}

void printer_char(TextPrinter& p, unsigned char c) {
    ++p.raw;
    if (p.raw == 1) p.first = static_cast<char>(c);
    // Without all lines, a line is shown when it begins "*!".
    if (p.raw == 2 && !p.all_lines) p.shown = p.first == '*' && c == '!';
    if (p.raw > 2 && !p.shown) return;
    if (c == '\t') {
        if (p.show_tabs) {
            for (char t : std::string("<T>")) printer_put(p, t);
        } else {
            do printer_put(p, ' ');
            while (p.column % TAB_STOP != 0);
        }
    } else if (c < 32 || c > 127) {
        printer_put(p, '.');
    } else {
        printer_put(p, static_cast<char>(c));
    }
}

// While the --more-- pause can come (more on, not in batch mode) a printed
// line goes out at once rather than with the next full output buffer, so
// that the pause it brings is answered before the next line is read and
// "q" there stops the listing at that line, as a listing that changes
// style on every line is stopped. Returns the break flag.
int printer_flush_for_pause() {
    // The stored value 1 of the setting more is off.
    if (g_set.more != 1 && !g_batch) out_buffer_flush(0);
    return g_interp.break_flag;
}

// Prints the line when it is shown; the break flag, set when "q" answered
// the --more-- pause that the line brought.
int printer_end_line(TextPrinter& p) {
    int brk = 0;
    if (p.shown && (p.all_lines || p.raw >= 2)) {
        out_text(p.pending.c_str());
        out_newline();
        brk = printer_flush_for_pause();
    }
    p.pending.clear();
    p.column = 0;
    p.raw = 0;
    p.first = 0;
    p.shown = p.all_lines;
    return brk;
}

}  // namespace

// ---- public entries -------------------------------------------------------------

int cmd_confirm(int) {
    if (g_flags.by_state != 0) return err_report(ERR_NOT_WITH_BY);
    std::string word = tok_next(TOK_STD);
    if (syn_abbrev_match(word.c_str(), "existence", 1)) return confirm_existence();
    ConfirmWhat what = confirm_what(word.c_str());
    std::string modifier;
    if (what == CONFIRM_NONE) {
        modifier = word.substr(0, CONFIRM_MODIFIER_MAX);
        what = confirm_what(tok_next(TOK_STD));
        if (what == CONFIRM_NONE) return err_report(ERR_SYNTAX);
    }
    switch (what) {
    case CONFIRM_VARIABLE: return confirm_variable(modifier);
    case CONFIRM_NUMBER: return confirm_number(modifier);
    default: return confirm_file(modifier);
    }
}

int exp_scalar_get(const char* name, double* value, int report) {
    HeapObject* o = std::strlen(name) <= 8 ? mem_obj_find(name, OBJ_SCALAR) : nullptr;
    if (!o) {
        if (!report) return 111;
        char shown[9];
        tok_copy_bounded(shown, name, sizeof shown);
        return err_name(5, (std::string("scalar ") + shown).c_str());
    }
    mem_obj_read(o, 0, value, sizeof *value);
    return 0;
}

int exp_scalar_set(const char* name, double value) {
    HeapObject* o = mem_obj_find(name, OBJ_SCALAR);
    if (!o) {
        // The scalar is made before the matrix of its name is dropped, so
        // that a full heap leaves that matrix as it was.
        if (!mem_obj_alloc(name, OBJ_SCALAR, 0, sizeof value)) return ERR_HEAP_FULL;
        mem_obj_free_named(name, OBJ_MATRIX);
        mem_obj_free_named(name, OBJ_MATRIX_ROWS);
        mem_obj_free_named(name, OBJ_MATRIX_COLS);
        // Freeing may move objects: find the scalar again.
        o = mem_obj_find(name, OBJ_SCALAR);
    }
    mem_obj_write(o, 0, &value, sizeof value);
    return 0;
}

int cmd_scalar(int) {
    std::string first = tok_next(TOK_STD);
    const char* after_first = g_tok.cursor;
    std::string second = tok_next(TOK_STD);
    if (!second.empty() && second[0] == '=') {
        g_tok.cursor = g_tok.token_start;
        return scalar_define(first);
    }
    g_tok.cursor = after_first;
    g_tok.pushed_back = 0;
    const char* w = first.c_str();
    if (syn_abbrev_match(w, "define", 2)) return scalar_define(tok_next(TOK_STD));
    if (syn_abbrev_match(w, "dir", 2) || syn_abbrev_match(w, "list", 1)) return scalar_list();
    if (syn_abbrev_match(w, "drop", 4)) return scalar_drop();
    return scalar_define(first);
}

int file_print_text(char* name, bool all_lines, bool show_tabs) {
    int fd = file_open(name, FOPEN_TEXT);
    if (fd < 0) return -fd;
    OutStyleGuard style(STYLE_RESULT);
    TextPrinter p{all_lines, show_tabs, {}, 0, 0, 0, all_lines};
    unsigned char block[PRINT_BLOCK];
    int line_end = 0;   // the line end character just read, 0 after another
    long long n;
    while ((n = file_read(fd, block, sizeof block)) > 0) {
        for (long long i = 0; i < n; ++i) {
            if (int b = sys_poll_step()) {
                file_close(fd);
                return b;
            }
            const unsigned char c = block[i];
            if (c == '\r' || c == '\n') {
                // CR LF and LF CR are one line end.
                if (line_end && line_end != c) {
                    line_end = 0;
                    continue;
                }
                if (int b = printer_end_line(p)) {
                    file_close(fd);
                    return b;
                }
                line_end = c;
                continue;
            }
            line_end = 0;
            printer_char(p, c);
        }
    }
    const int brk = p.raw > 0 ? printer_end_line(p) : 0;
    file_close(fd);
    return brk;
}

int cmd_type(int) {
    std::string line;
    if (int rc = parse_as_using(&line)) return rc;
    const bool show_tabs = syn_opt_present("showtabs", 1, 0) == 1;
    if (int rc = syn_opts_check()) return rc;
    char name[PATH_BUF];
    tok_copy_bounded(name, g_parsed.using_name, sizeof name);
    if (int rc = file_apply_prefix(name)) return rc;
    return file_print_text(name, true, show_tabs);
}

const char* prog_builtin_name(const char* word) {
    for (const CommandEntry* e = g_command_table; e->word; ++e) {
        if (!cmd_in_version(*e, g_set.version)) continue;
        if (syn_abbrev_match(word, e->word, e->minimum)) return e->word;
    }
    return nullptr;
}

int cmd_which(int) {
    std::string line;
    if (int rc = parse_as_using(&line)) return rc;
    const bool all = syn_opt_present("all", 1, 0) == 1;
    if (int rc = syn_opts_check()) return rc;
    const std::string name = g_parsed.using_name;
    bool found = false;
    {
        OutStyleGuard style(STYLE_TEXT);
        if (const char* full = prog_builtin_name(name.c_str())) {
            if (all) out_newline();
            out_text("built-in command:  ");
            out_text(full);
            out_newline();
            if (!all) return 0;
            found = true;
        }
        if (var_name_valid(name.c_str())) {
            char path[PATH_BUF];
            for (int n = 1; prog_ado_search(name.c_str(), "ado", n, path); ++n) {
                if (all) out_newline();
                g_out.style = STYLE_TEXT;
                out_text(path);
                out_newline();
                found = true;
                if (int rc = file_print_text(path, false, false)) return rc;
                if (!all) break;
            }
        }
    }
    if (found) return 0;
    out_styled(STYLE_ERROR, ("command " + name + " not found as either built-in or ado-file\n").c_str());
    return 111;
}

namespace {

// Low bits of an address, as the report prints them.
unsigned addr_bits(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// The message text n with its numbers filled in.
template <class... Args>
void debug_msg(int n, Args... args) {
    char text[160];
    std::snprintf(text, sizeof text, out_msg_text(n), args...);
    out_text(text);
}

void debug_machine_report() {
    out_msg_print(9);
    out_printf("%d\n", g_interp.cmd_counter);
    out_printf("break=%d\n", g_interp.break_enabled);
    out_printf("pollrate=%d  polltime=%d\n", g_interp.poll_interval, g_interp.poll_ms);
    struct utsname u;
    if (uname(&u) == 0) out_printf("Running on %s %s (Build: %s)\n", u.sysname, u.release, u.version);
    out_printf("sizeof(Filepos) = %d\n", 4);
    debug_msg(11, g_ds.nvar, g_ds.nobs);
    debug_msg(12, g_mem.vars_for_width, g_mem.capacity, g_mem.slots);
    debug_msg(13, g_mem.width);
    debug_msg(14, static_cast<unsigned>(g_mem.data_size));
    debug_msg(16, addr_bits(g_mem.data_base));
    debug_msg(17, addr_bits(g_mem.heap_top));
    debug_msg(18, addr_bits(g_mem.heap_low));
}

int debug_heap_map() {
    out_msg_print(19);
    char name[9];
    for (HeapObject* o = mem_obj_next(nullptr, name, -1, nullptr); o;
         o = mem_obj_next(o, name, -1, nullptr)) {
        int kind = mem_obj_kind(o);
        int brk;
        if (kind == OBJ_EST) {
            // Stored matrices: an int32 count, then int16 rows and columns.
            int16_t rows = 0, cols = 0;
            mem_obj_read(o, 4, &rows, sizeof rows);
            mem_obj_read(o, 6, &cols, sizeof cols);
            brk = out_printf("%4x %9s %d %d t=%d r=%d c=%d len=%d\n", addr_bits(o), name, kind,
                             mem_obj_value(o), mem_obj_value(o), rows, cols,
                             static_cast<int>(mem_obj_size(o)));
        } else {
            brk = out_printf("%4x %9s %d %d len=%d\n", addr_bits(o), name, kind, mem_obj_value(o),
                             static_cast<int>(mem_obj_size(o)));
        }
        if (brk) return brk;
    }
    return 0;
}

// Every slot below the capacity names a record below it (else 9998); every
// later slot a record from the capacity on (else 9997).
int debug_check_slots() {
    for (int i = 0; i < g_mem.slots; ++i) {
        int r = g_mem.slot[i];
        if (i < g_mem.capacity) {
            if (r < 0 || r >= g_mem.capacity) return 9998;
        } else if (r < g_mem.capacity || r >= g_mem.slots) {
            return 9997;
        }
    }
    return 0;
}

}  // namespace

int cmd_debug(int) {
    constexpr int PROBE_BLOCK = 12800;
    std::string first = tok_next(TOK_STD);
    if (first.empty() || first[0] != 'm') {
        g_out.style = STYLE_EMPH;
        debug_machine_report();
    }
    void* block = std::malloc(PROBE_BLOCK);
    unsigned a = addr_bits(block);
    std::free(block);
    out_printf("matsize=%d\n", g_interp.matsize);
    // The last matsize probe block is not kept, so its address shows as 0.
    out_printf("unfree %d - %d = %d\n", static_cast<int>(a), 0, static_cast<int>(a));
    if (int b = debug_heap_map()) return b;
    if (int rc = debug_check_slots()) return rc;
    int here = 0;
    out_printf("Stack pointer = %p\n", static_cast<void*>(&here));
    return res_debug_dump();
}
