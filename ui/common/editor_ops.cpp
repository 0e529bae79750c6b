// The data editor's operations on the data: storing cells, deleting, renaming, labelling, formatting and sorting, each echoed as a command line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/changed.h"
#include "data/dataset.h"
#include "data/var_index.h"
#include "data/drop_keep.h"
#include "data/dta.h"
#include "data/expr.h"
#include "data/sort.h"
#include "engine/format.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "ui/common/editor.h"
#include "engine/front_end.h"

namespace {

// Kinds of change-log entries; each echoes one line.
enum {
    LOG_GEN_EMPTY = 2, LOG_SET_OBS = 3, LOG_DROP_VAR = 4, LOG_DROP_OBS = 5, LOG_DROP_WHERE = 6,
    LOG_SORT = 7, LOG_TO_STRING = 8, LOG_GEN_STR = 9, LOG_REPLACE_STR = 10, LOG_GEN_NUM = 11,
    LOG_REPLACE_NUM = 12, LOG_RENAME = 13, LOG_LABEL = 14, LOG_FORMAT = 15
};

// The editor's error codes; each has its own box.
enum {
    E_DROP_VAR = 100, E_NO_ROOM_VAR = 101, E_NO_ROOM_OBS = 102, E_DROP_OBS = 103, E_NUMERIC = 104,
    E_BAD_NAME = 105, E_NAME_TAKEN = 106, E_NAME_LONG = 107, E_NO_VAR = 108, E_BAD_FORMAT = 109
};

// The meaning of value depends on kind: the observation for cell and drop entries, the new count
// for LOG_SET_OBS, the last variable of a run for LOG_GEN_EMPTY, and whether to quote the value
// for LOG_DROP_WHERE.
struct LogEntry {
    int kind = 0;
    int var = 0;
    int value = 0;
};

struct EditorOp {
    int err = 0;
    // Turns off the echo and the box for a numeric variable; other failures still show their box.
    bool quiet = false;
    unsigned char level = 0;
    // Counts at the start, which op_end goes back to when the operation fails.
    int nobs = 0, nvar = 0, ncols = 0;
    std::vector<LogEntry> log;
    std::string saved;       // old name, deleted value, text stored, label or format
    std::string offending;   // the text a message names
};
// One operation at a time: op_begin wipes it, so operations must not be nested.
EditorOp g_op;

// Records the code and returns ED_FAILED for the caller to pass up. Nothing is undone here; that
// waits for op_end.
int fail(int code) {
    g_op.err = code;
    return ED_FAILED;
}

void log_add(int kind, int var, int value) {
    // Empty variables made one after another share an entry: 5, 6 and 7 become var 5, value 7.
    // This comes before the limit check, so a run can still grow when the log is full. Other
    // entries beyond ED_LOG_MAX are dropped without stopping the operation.
    if (kind == LOG_GEN_EMPTY && !g_op.log.empty()) {
        LogEntry& last = g_op.log.back();
        if (last.kind == LOG_GEN_EMPTY && last.value == var - 1) {
            last.value = var;
            return;
        }
    }
    if (static_cast<int>(g_op.log.size()) < ED_LOG_MAX) g_op.log.push_back({kind, var, value});
}

// Variable numbers start at 1 and the dataset's arrays at 0, hence the minus one here and
// throughout.
std::string type_name(int v) { return var_type_name(g_ds.type[v - 1]); }

std::string echo_line(const LogEntry& e) {
    char buf[512];
    const std::string saved = out_inert(g_op.saved);
    // Names are looked up when the echo is written, after the operation is done. A dropped
    // variable has none by then, which is why LOG_DROP_VAR prints the saved name.
    auto name = [](int v) { return std::string(v >= 1 && v <= g_ds.nvar ? var_name(v) : ""); };
    switch (e.kind) {
    case LOG_GEN_EMPTY: {
        std::string s;
        for (int v = e.var; v <= e.value; ++v) s += "- gen byte " + name(v) + " = .\n";
        return s;
    }
    case LOG_SET_OBS: std::snprintf(buf, sizeof buf, "- set obs %d\n", e.value); break;
    case LOG_DROP_VAR: std::snprintf(buf, sizeof buf, "- drop %s\n", saved.c_str()); break;
    case LOG_DROP_OBS: std::snprintf(buf, sizeof buf, "- drop in %d\n", e.value); break;
    case LOG_DROP_WHERE:
        // Here offending carries the variable's name, not an error text; the value is quoted for a
        // string variable.
        if (e.value) std::snprintf(buf, sizeof buf, "- drop if %s == \"%s\"\n", g_op.offending.c_str(), saved.c_str());
        else std::snprintf(buf, sizeof buf, "- drop if %s == %s\n", g_op.offending.c_str(), saved.c_str());
        break;
    case LOG_SORT: std::snprintf(buf, sizeof buf, "- sort %s\n", name(e.var).c_str()); break;
    // Turning a numeric column into a string one is echoed as a drop, and the LOG_GEN_STR entry
    // logged right after it supplies the matching gen line.
    case LOG_TO_STRING: std::snprintf(buf, sizeof buf, "- drop %s\n", name(e.var).c_str()); break;
    case LOG_GEN_STR:
        std::snprintf(buf, sizeof buf, "- gen %s %s = \"%s\" in %d\n", type_name(e.var).c_str(), name(e.var).c_str(),
                      saved.c_str(), e.value);
        break;
    case LOG_REPLACE_STR:
        std::snprintf(buf, sizeof buf, "- replace %s = \"%s\" in %d\n", name(e.var).c_str(), saved.c_str(), e.value);
        break;
    case LOG_GEN_NUM:
        std::snprintf(buf, sizeof buf, "- gen %s %s = %s in %d\n", type_name(e.var).c_str(), name(e.var).c_str(),
                      saved.empty() ? "." : saved.c_str(), e.value);
        break;
    case LOG_REPLACE_NUM:
        std::snprintf(buf, sizeof buf, "- replace %s = %s in %d\n", name(e.var).c_str(),
                      saved.empty() ? "." : saved.c_str(), e.value);
        break;
    case LOG_RENAME:
        std::snprintf(buf, sizeof buf, "- rename %s %s\n", saved.c_str(), name(e.var).c_str());
        break;
    case LOG_LABEL:
        std::snprintf(buf, sizeof buf, "- label var %s \"%s\"\n", name(e.var).c_str(), saved.c_str());
        break;
    case LOG_FORMAT: std::snprintf(buf, sizeof buf, "- format %s %s\n", name(e.var).c_str(), saved.c_str()); break;
    default: return {};
    }
    return buf;
}

void op_begin(bool quiet = false) {
    g_op = EditorOp{};
    g_op.quiet = quiet;
    // The output level is changed for the whole operation and restored by op_end, so each op_begin
    // needs its op_end on every path.
    g_op.level = g_out.level;
    g_out.level = 5;
    g_op.nobs = g_ds.nobs;
    g_op.nvar = g_ds.nvar;
    g_op.ncols = ed_list_count();
    dat_set_committed(g_ds.nvar);
}

void show_failure() {
    char l1[160];
    const char* l2 = nullptr;
    const char* l3 = nullptr;
    static const char* const k_name_rule = "Names are 1-8 characters long and start with";
    switch (g_op.err) {
    case E_DROP_VAR: std::snprintf(l1, sizeof l1, "data full; unable to drop variable"); break;
    case E_NO_ROOM_VAR: std::snprintf(l1, sizeof l1, "data full; no room to add more variables"); break;
    case E_NO_ROOM_OBS: std::snprintf(l1, sizeof l1, "data full; no room to add more observations"); break;
    case E_DROP_OBS: std::snprintf(l1, sizeof l1, "data full; unable to drop observation"); break;
    case E_NUMERIC: std::snprintf(l1, sizeof l1, "No; %s is a numeric variable", g_op.offending.c_str()); break;
    case E_BAD_NAME:
        std::snprintf(l1, sizeof l1, "%s is not a valid name", out_inert(g_op.offending).c_str());
        l2 = k_name_rule;
        l3 = "a letter or underscore";
        break;
    case E_NAME_TAKEN: std::snprintf(l1, sizeof l1, "Another variable is already named %s", g_op.offending.c_str()); break;
    case E_NAME_LONG:
        std::snprintf(l1, sizeof l1, "The new name is too long.");
        l2 = k_name_rule;
        l3 = "a letter or underscore";
        break;
    case E_NO_VAR:
        std::snprintf(l1, sizeof l1, "Variable does not exist yet.");
        l2 = "Put some data in the column first.";
        break;
    case E_BAD_FORMAT:
        std::snprintf(l1, sizeof l1, "%s is not a valid display format.", out_inert(g_op.offending).c_str());
        break;
    // Codes without a box of their own end here, such as the ERR_HEAP_FULL that op_label passes
    // on.
    default: std::snprintf(l1, sizeof l1, "Edit:  error code %d", g_op.err); break;
    }
    win_message_box(WIN_BOX_STOP, l1, l2, l3);
}

int op_end(int flags) {
    g_out.level = g_op.level;
    if (flags & ED_FAILED) {
        // Variables and observations are added at the end, so setting the counts back removes
        // those an operation had added before it failed, for instance the filler columns of a cell
        // that could not be stored.
        g_ds.nobs = g_op.nobs;
        dat_set_nvar(g_op.nvar);
        // The min keeps resize from growing the list, which would pad it with zeros for variable
        // numbers.
        if (g_ed) g_ed->cols.resize(static_cast<size_t>(std::min(g_op.ncols, ed_list_count())));
        dat_set_committed(g_op.nvar);
        // A quiet caller gets 2 for text typed into a numeric variable and 1 for other failures; a
        // normal caller gets 0, the same as for nothing done.
        if (g_op.quiet && g_op.err == E_NUMERIC) return 2;
        show_failure();
        return g_op.quiet ? 1 : 0;
    }
    dat_set_committed(g_ds.nvar);
    g_ds.changed = 1;
    if ((g_ed_perm & ED_PERM_ECHO) && !g_op.quiet && !g_op.log.empty()) {
        {
            OutStyleGuard text(STYLE_TEXT);
            for (const LogEntry& e : g_op.log) out_text(echo_line(e).c_str());
        }
        out_flush();
    }
    return flags;
}

std::string trim(const std::string& s) {
    // Strips blanks alone, not tabs; a text of nothing but blanks comes back empty.
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// ---------------------------------------------------------------- primitives

void fill_missing(int v, int from) {
    // Strings have no missing value, so an empty text stands in for it.
    const bool str = var_type_is_string(g_ds.type[v - 1]);
    for (int i = from; i <= g_ds.nobs; ++i) {
        if (str) dat_put_str(v, i, "");
        else dat_put_num(v, i, MISSING);
    }
}

int op_set_obs(int o) {
    if (dat_set_obs(o)) return fail(E_NO_ROOM_OBS);
    log_add(LOG_SET_OBS, 0, o);
    return ED_OBS;
}

int op_new_var(StorageType type) {
    // The new variable is the dataset's last, so g_ds.nvar is its number from here on. The column
    // limit is tested first, so nothing is added when the list is full. No log entry is made, as
    // callers word it differently.
    const std::string name = ed_new_var_name(1);
    if (static_cast<int>(g_ed->cols.size()) >= ED_MAX_COLS || var_add(name.c_str(), type)) return fail(E_NO_ROOM_VAR);
    fill_missing(g_ds.nvar, 1);
    g_ed->cols.push_back(g_ds.nvar);
    return ED_VAR_ADDED;
}

int op_fill_vars(int c) {
    int flags = 0;
    // Brings the list up to c columns with byte variables holding missing values. Typing in column
    // 6 of a 3-column list calls this with 5: two fillers are added, and op_set_cell makes the
    // sixth to suit the value.
    while (ed_list_count() < c) {
        flags |= op_new_var(ST_BYTE);
        if (flags & ED_FAILED) return flags;
        log_add(LOG_GEN_EMPTY, g_ds.nvar, g_ds.nvar);
    }
    return flags;
}

// Forgets variable v in the column list after it was dropped.
void list_after_drop(int v) {
    // Higher numbers close up by one, as they do in the dataset: 4 1 3 without variable 3 becomes
    // 3 1.
    std::vector<int>& cols = g_ed->cols;
    cols.erase(std::remove(cols.begin(), cols.end(), v), cols.end());
    for (int& w : cols)
        if (w > v) --w;
}

int op_drop_var(int pos, bool echo) {
    const int v = ed_list_var(pos);
    if (v < 1) return 0;
    const int nobs = g_ds.nobs;
    // Read before the drop, while the variable still has a name to echo.
    g_op.saved = var_name(v);
    if (dat_drop_var_numbers(&v, 1)) return fail(E_DROP_VAR);
    list_after_drop(v);
    if (echo) log_add(LOG_DROP_VAR, v, 0);
    // Dropping a variable can change the number of observations too, and then the rows need a
    // refresh as well.
    return g_ds.nobs != nobs ? ED_CHANGED | ED_COLUMNS | ED_OBS : ED_CHANGED | ED_COLUMNS;
}

// Runs the observation dropper over observations lo to hi with no
// if-condition: mode 0 drops them all, mode 3 those equal to obs's value.
int drop_obs_range(int lo, int hi, int mode, int v, int obs) {
    // The dropper takes its range and condition from the parser's globals, so they are borrowed
    // for the call and put back whether it fails or not.
    const int first = g_parsed.first, last = g_parsed.last, if_given = g_exp_if_given;
    g_parsed.first = lo;
    g_parsed.last = hi;
    g_exp_if_given = 0;
    const int nvar = g_ds.nvar;
    const int rc = dat_drop_obs(mode, v, obs);
    // The dropper's mark variable is a work variable of its own.
    dat_set_nvar(nvar);
    g_parsed.first = first;
    g_parsed.last = last;
    g_exp_if_given = if_given;
    return rc;
}

int op_drop_obs(int o) {
    // An observation outside the data is ignored without a message or an echo.
    if (o < 1 || o > g_ds.nobs) return 0;
    if (drop_obs_range(o, o, 0, 0, 0)) return fail(E_DROP_OBS);
    log_add(LOG_DROP_OBS, 0, o);
    return ED_CHANGED | ED_OBS;
}

int op_drop_where(int pos, int o, const char* value_text) {
    const int v = ed_list_var(pos);
    if (o < 1 || o > g_ds.nobs || v < 1) return 0;
    // The text serves the echo alone; the matching below goes by the value stored in observation
    // o.
    g_op.saved.assign(value_text, strnlen(value_text, STR_MAX));
    g_op.offending = var_name(v);
    const bool str = var_type_is_string(g_ds.type[v - 1]);
    if (drop_obs_range(1, g_ds.nobs, 3, v, o)) return fail(E_DROP_OBS);
    log_add(LOG_DROP_WHERE, v, str ? 1 : 0);
    return ED_CHANGED | ED_OBS;
}

// How the replacing variable is filled from the old one.
enum class Fill { EMPTY, STRINGS, NUMBERS };

// Puts a new variable of the type in place of the column's: same name,
// label and characteristics, same place in the data and in the list.
int op_replace_var(int pos, StorageType type, Fill fill) {
    const int old = ed_list_var(pos);
    // Fills a scratch variable, swaps names with the old one, drops the old one and moves the new
    // one to its number. Variable numbers change on the way, so callers must ask ed_list_var(pos)
    // again afterwards.
    const int nv = var_add_scratch(type, 1);
    if (nv < 0) return fail(E_NO_ROOM_VAR);
    char text[STR_MAX + 1];
    for (int i = 1; i <= g_ds.nobs; ++i) {
        switch (fill) {
        // EMPTY writes strings, so it fits a string type alone; op_to_string is its one user.
        case Fill::EMPTY: dat_put_str(nv, i, ""); break;
        case Fill::STRINGS: dat_put_str(nv, i, dat_get_str(old, i, text)); break;
        case Fill::NUMBERS: dat_put_num(nv, i, dat_get_num(old, i)); break;
        }
    }
    // Labels and characteristics are kept under the name, so they follow it.
    char name[VAR_NAME_SIZE];
    std::memcpy(name, g_ds.name[old - 1], sizeof name);
    std::memcpy(g_ds.name[old - 1], g_ds.name[nv - 1], sizeof name);
    std::memcpy(g_ds.name[nv - 1], name, sizeof name);
    // Both names changed hands, so the name index has to learn of both before anything is looked
    // up by name.
    var_index_renamed(old);
    var_index_renamed(nv);
    if (fill == Fill::NUMBERS) var_set_value_label(nv, g_ds.vlabel[old - 1]);
    // The old variable goes to the end of the list because op_drop_var works by position.
    // Replacing 2 in 1 2 3 makes variable 4 and the list 1 4 3 2; dropping 2 leaves 1 3 2, and
    // moving variable 3 to place 2 gives 1 2 3 again.
    g_ed->cols[static_cast<size_t>(pos - 1)] = nv;
    g_ed->cols.push_back(old);
    if (op_drop_var(ed_list_count(), false) & ED_FAILED) return ED_FAILED;
    const int last = g_ds.nvar;
    // If the move fails the variable simply stays last, and the list already points to it there.
    if (dat_move_var(last, old) == 0) {
        for (int& w : g_ed->cols) w = dat_moved_number(w, last, old);
    }
    dat_set_committed(g_ds.nvar);
    return 0;
}

int op_recast(int pos, StorageType type) { return op_replace_var(pos, type, Fill::NUMBERS); }

int op_widen_string(int pos, int width) {
    return op_replace_var(pos, st_str(std::clamp(width, 1, STR_MAX)), Fill::STRINGS);
}

int op_to_string(int pos, int width) {
    return op_replace_var(pos, st_str(std::clamp(width, 1, STR_MAX)), Fill::EMPTY);
}

int op_set_cell(int c, int o, const char* old_text, const char* new_text) {
    // Here c counts from 0, so it equals the number of columns before the cell, and pos is c + 1.
    // An unchanged text ends the matter before anything is added.
    if (std::strcmp(old_text, new_text) == 0) return 0;
    const EdTyped t = ed_parse_cell_text(new_text);
    // At least 1, so an empty text still makes a valid string type.
    const int len = std::clamp(static_cast<int>(t.text.size()), 1, STR_MAX);
    int flags = 0;
    // Observations are added before variables, so that fill_missing in op_new_var covers the new
    // rows too.
    if (o > g_ds.nobs) flags |= op_set_obs(o);
    if (flags & ED_FAILED) return flags;
    if (c > ed_list_count()) flags |= op_fill_vars(c);
    if (flags & ED_FAILED) return flags;
    // Tested after the fillers were added: the cell now lies either inside the list or in the
    // column right after it.
    const bool new_column = c == ed_list_count();
    if (new_column) flags |= op_new_var(t.numeric ? ed_fit_type(t.value, ST_BYTE) : st_str(len));
    if (flags & ED_FAILED) return flags;
    const int pos = c + 1;
    int v = ed_list_var(pos);
    const StorageType type = g_ds.type[v - 1];
    if (var_type_is_string(type)) {
        // A string column grows to the text: 7 characters typed into a width of 4 rebuild it with
        // width 7. It is not narrowed again for shorter text.
        if (len > var_type_str_len(type)) {
            flags |= op_widen_string(pos, len) | ED_COLUMNS;
            if (flags & ED_FAILED) return flags;
            v = ed_list_var(pos);
        }
        dat_put_str(v, o, t.text.c_str());
        log_add(new_column ? LOG_GEN_STR : LOG_REPLACE_STR, v, o);
    } else if (t.numeric) {
        // Integer types alone are checked for fit and recast if the value needs another type;
        // other numeric types take the value as it is.
        if (var_type_is_integer(type)) {
            const StorageType fit = ed_fit_type(t.value, type);
            if (fit != type) {
                flags |= op_recast(pos, fit) | ED_COLUMNS;
                if (flags & ED_FAILED) return flags;
                v = ed_list_var(pos);
            }
        }
        dat_put_num(v, o, t.value);
        log_add(new_column ? LOG_GEN_NUM : LOG_REPLACE_NUM, v, o);
    } else {
        // Text may go into a numeric column just while all its values are missing; a single number
        // refuses it. In that case an observation added above is taken back by op_end.
        for (int i = 1; i <= g_ds.nobs; ++i) {
            if (dat_get_num(v, i) < MISSING) {
                g_op.offending = var_name(v);
                return fail(E_NUMERIC);
            }
        }
        flags |= op_to_string(pos, len) | ED_COLUMNS;
        if (flags & ED_FAILED) return flags;
        v = ed_list_var(pos);
        dat_put_str(v, o, t.text.c_str());
        log_add(LOG_TO_STRING, v, 0);
        log_add(LOG_GEN_STR, v, o);
    }
    dat_sort_key_recheck(o, o, v);
    // Set last, because rebuilding the column runs op_drop_var, which puts a variable name into
    // saved. The echo would otherwise show that name as the value.
    g_op.saved = t.text;
    return flags | ED_CHANGED;
}

int op_rename(int pos, const char* text) {
    const int v = ed_list_var(pos);
    if (v < 1) return fail(E_NO_VAR);
    const std::string name = trim(text);
    if (name == var_name(v)) return 0;
    g_op.saved = var_name(v);
    g_op.offending = name;
    // An empty name or one with a blank inside is turned down here without calling var_rename.
    // Leading and trailing blanks are already gone.
    int rc = name.find(' ') != std::string::npos || name.empty() ? 198 : var_rename(v, name.c_str());
    if (rc == 110) return fail(E_NAME_TAKEN);
    // The length picks the message: a refused name of up to 8 characters is invalid, a longer one
    // too long.
    if (rc) return fail(name.size() <= 8 ? E_BAD_NAME : E_NAME_LONG);
    log_add(LOG_RENAME, v, 0);
    return ED_COLUMNS;
}

int op_label(int pos, const char* text) {
    const int v = ed_list_var(pos);
    if (v < 1) return 0;
    std::string label;
    // Double quotes are left out, as the echoed command puts the label between them. The length
    // stops at STR_MAX.
    for (const char* p = text; *p && label.size() < STR_MAX; ++p)
        if (*p != '"') label += *p;
    char old[STR_MAX + 1];
    if (label == var_label_get(v, old)) return 0;
    if (var_label_set(v, label.c_str())) return fail(ERR_HEAP_FULL);
    g_op.saved = label;
    log_add(LOG_LABEL, v, 0);
    return 0;
}

int op_format(int pos, const char* text) {
    const int v = ed_list_var(pos);
    if (v < 1) return 0;
    const std::string f = trim(text);
    if (f == g_ds.format[v - 1]) return 0;
    DisplayFormat df;
    const int mode = var_type_is_string(g_ds.type[v - 1]) ? 2 : 1;
    // The length is checked first, so an overlong text does not reach the format parser. The
    // message names at most 13 characters of it.
    if (f.size() > FORMAT_TEXT_MAX || var_parse_format(f.c_str(), mode, &df)) {
        g_op.offending = f.substr(0, 13);
        return fail(E_BAD_FORMAT);
    }
    var_set_format(v, f.c_str());
    g_op.saved = f;
    log_add(LOG_FORMAT, v, 0);
    return ED_CHANGED | ED_COLUMNS;
}

int op_sort(int pos) {
    const int v = ed_list_var(pos);
    if (v < 1) return fail(E_NO_VAR);
    // If the data is already sorted by this variable first, the sort is skipped, yet it is still
    // echoed and refreshed.
    if (g_ds.sort_key[0] != v) {
        const int lead = g_ds.sort_key[0];
        const int nvar = g_ds.nvar;
        const int order = var_add_scratch(ST_LONG, 1);
        if (order < 0) return fail(E_NO_ROOM_VAR);
        for (int i = 1; i <= g_ds.nobs; ++i) dat_set_long(order, i, i);
        // Sorting by the observation number as well keeps ties in order.
        const int by[2] = {v, order};
        dat_sort_obs(by, 2, 1, g_ds.nobs);
        // Setting the count back removes the scratch order variable.
        dat_set_nvar(nvar);
        // Ties kept their former order, so the old leading key still holds within them: data
        // sorted by x and then by y is now in order of y, x.
        const int key[2] = {v, lead};
        dat_sort_key_set(key, lead && lead != v ? 2 : 1);
    }
    log_add(LOG_SORT, v, 0);
    return ED_CHANGED | ED_COLUMNS | ED_OBS;
}

// Runs one operation when its permission bit is set.
template <typename F>
int run_op(int bit, bool quiet, F body) {
    // With no editor open or no permission the result is 0, the same as for an operation that
    // changed nothing, and no message appears.
    if (!g_ed || !(g_ed_perm & bit)) return 0;
    op_begin(quiet);
    return op_end(body());
}

}  // namespace

// ---------------------------------------------------------------- operations

int ed_store_cell(int pos, int obs, const char* old_text, const char* new_text) {
    return run_op(ED_PERM_CHANGE, false, [&] { return op_set_cell(pos - 1, obs, old_text, new_text); });
}

// The quiet variant of ed_store_cell. The outcome is 0 for success, 2 for text in a numeric
// variable and 1 for other failures; it is left unset when the permission check returns early.
int ed_set_cell(int column, int obs, int* outcome, const char* old_text, const char* new_text) {
    if (!g_ed || !(g_ed_perm & ED_PERM_CHANGE)) return 0;
    op_begin(true);
    const int flags = op_end(op_set_cell(column - 1, obs, old_text, new_text));
    *outcome = g_op.err == 0 ? 0 : g_op.err == E_NUMERIC ? 2 : 1;
    return flags;
}

int ed_delete_var(int pos) { return run_op(ED_PERM_DELETE, false, [&] { return op_drop_var(pos, true); }); }
int ed_delete_obs(int obs) { return run_op(ED_PERM_DELETE, false, [&] { return op_drop_obs(obs); }); }
int ed_delete_where(int pos, int obs, const char* value_text) {
    return run_op(ED_PERM_DELETE, false, [&] { return op_drop_where(pos, obs, value_text); });
}
int ed_rename_var(int pos, const char* name) { return run_op(ED_PERM_CHANGE, false, [&] { return op_rename(pos, name); }); }
int ed_label_var(int pos, const char* label) { return run_op(ED_PERM_CHANGE, false, [&] { return op_label(pos, label); }); }
int ed_format_var(int pos, const char* format) {
    return run_op(ED_PERM_CHANGE, false, [&] { return op_format(pos, format); });
}
// Uses the one permission that ed_state_open also grants outside edit mode, so sorting works while
// browsing.
int ed_sort_var(int pos) { return run_op(ED_PERM_SORT, false, [&] { return op_sort(pos); }); }
