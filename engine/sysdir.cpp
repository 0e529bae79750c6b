// Current directory and the system directories named by keywords.
#include "engine/sysdir.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "engine/name_rules.h"
#include "engine/file_layer.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/run_facts.h"
#include "engine/tokenizer.h"

namespace {

// The working directory (slot 0) and the file dialogs' directory (slot 1).
char g_saved_cwd[2][PATH_BUF];

// The system directories in the order sysdir lists them; ORVEX is the
// program directory and cannot be set, the others live in g_sysdir.
constexpr int SYSDIR_COUNT = 7;
// The order is shared with sysdir_slot and with the list in sys_set_sysdirs: key k stands for
// g_sysdir[k - 1], so "SITE", key 3, is g_sysdir[2]. A key moved here alone would name another
// directory.
const char* const SYSDIR_KEYS[SYSDIR_COUNT] = {"ORVEX",   "UPDATES",  "BASE",    "SITE",
                                               "KJRPLUS", "PERSONAL", "OLDPLACE"};

// The directory of keyword k (0 ORVEX, 1 to 6 the settable ones).
char* sysdir_slot(int k) { return k == 0 ? g_prog_dir : g_sysdir[k - 1]; }

// The match is exact and case matters; -1 when the word is no keyword.
int sysdir_find(const char* word) {
    for (int k = 0; k < SYSDIR_COUNT; ++k)
        if (std::strcmp(word, SYSDIR_KEYS[k]) == 0) return k;
    return -1;
}

// A directory name, with the trailing separator added, must fit the
// directory buffers.
constexpr size_t SYSDIR_MAX = PATH_BUF - 1;

int print_cwd() {
    char dir[PATH_BUF];
    if (!file_getcwd(dir)) {
        out_styled(STYLE_ERROR, "Windows refuses to provide that information\n");
        return 9001;
    }
    out_text(dir);
    out_newline();
    return 0;
}

// The next file-name token with a leading double quote removed, into a
// buffer of MACRO_BUF bytes.
char* next_filename_token(char* buffer) {
    tok_next_into(buffer, TOK_FILENAME);
    // The length before the move equals the remaining characters plus the ending zero, so the
    // terminator moves along: for "abc with its leading quote, 4 bytes are moved.
    if (buffer[0] == '"') std::memmove(buffer, buffer + 1, std::strlen(buffer));
    return buffer;
}

// Consumes the token it tests, so it can be asked only once at a given place.
bool at_end() { return *tok_next(TOK_FILENAME) == 0; }

int sysdir_list() {
    int brk = 0;
    for (int k = 0; k < SYSDIR_COUNT; ++k) {
        char key[16];
        std::snprintf(key, sizeof key, "%8s:  ", SYSDIR_KEYS[k]);
        out_styled(STYLE_TEXT, key);
        out_styled(STYLE_RESULT, sysdir_slot(k));
        brk = out_newline();
    }
    return brk ? brk : g_interp.break_flag;
}

// The new directory is stored only after the whole line has been checked, so every error leaves
// the old setting in place.
int sysdir_set() {
    char key[TOKEN_SIZE];
    tok_copy_bounded(key, tok_next(TOK_STD), sizeof key);
    int rc = var_check_name(key, 1);
    if (rc) return rc;
    char dir[MACRO_BUF];
    next_filename_token(dir);
    if (!dir[0]) return err_report(ERR_SYNTAX);
    size_t n = std::strlen(dir);
    if (n > SYSDIR_MAX) {
        out_styled(STYLE_ERROR, "directory name too long\n");
        return 198;
    }
    // The stored name ends in "/", so a file name can be appended directly. A final backslash is
    // replaced without adding length; otherwise the added "/" must still fit, and a name of
    // exactly SYSDIR_MAX characters without a separator is refused.
    if (dir[n - 1] == '\\') {
        dir[n - 1] = '/';
    } else if (dir[n - 1] != '/') {
        if (n + 1 > SYSDIR_MAX) {
            out_styled(STYLE_ERROR, "directory name too long\n");
            return 198;
        }
        dir[n] = '/';
        dir[n + 1] = 0;
    }
    if (!at_end()) return err_report(ERR_SYNTAX);
    int k = sysdir_find(key);
    if (k == 0) {
        out_styled(STYLE_ERROR, "may not reset ORVEX directory\n");
        return 198;
    }
    if (k < 0) return err_not_found(key);
    tok_copy_bounded(sysdir_slot(k), dir, PATH_BUF);
    return 0;
}

}  // namespace

// The buffer must hold PATH_BUF bytes; on failure it is left as an empty string and null is
// returned.
char* file_getcwd(char* buffer) {
    if (!getcwd(buffer, PATH_BUF)) {
        buffer[0] = 0;
        return nullptr;
    }
    return buffer;
}

// A failed save leaves the slot empty, which file_restore_cwd takes as nothing to go back to.
void file_save_cwd(int slot) {
    if (slot < 0 || slot > 1) return;
    if (!file_getcwd(g_saved_cwd[slot])) g_saved_cwd[slot][0] = 0;
}

bool file_restore_cwd(int slot) {
    if (slot < 0 || slot > 1 || !g_saved_cwd[slot][0]) return false;
    return chdir(g_saved_cwd[slot]) == 0;
}

bool file_is_sysdir_keyword(const char* word) { return sysdir_find(word) >= 0; }

// Works in place, so the buffer must hold PATH_BUF bytes even for a short keyword. A name with no
// room for the separator comes back unchanged.
char* file_sysdir_path(char* buffer) {
    int k = sysdir_find(buffer);
    if (k >= 0) {
        tok_copy_bounded(buffer, sysdir_slot(k), PATH_BUF);
        return buffer;
    }
    size_t n = std::strlen(buffer);
    if (n == 0 || n + 1 >= PATH_BUF) return buffer;
    // In a URL only "/" counts as a separator, so one ending in a backslash still gets a "/"
    // added.
    bool ends = file_is_url(buffer) ? buffer[n - 1] == '/' : (buffer[n - 1] == '/' || buffer[n - 1] == '\\');
    if (!ends) {
        buffer[n] = '/';
        buffer[n + 1] = 0;
    }
    return buffer;
}

int cmd_pwd(int) {
    if (g_flags.by_state) return err_report(ERR_NOT_WITH_BY);
    if (*tok_next(TOK_STD)) return err_report(ERR_SYNTAX);
    return print_cwd();
}

int cmd_cd(int) {
    if (g_flags.by_state) return err_report(ERR_NOT_WITH_BY);
    char dir[MACRO_BUF];
    next_filename_token(dir);
    if (!dir[0]) return print_cwd();
    if (!at_end()) return err_report(ERR_SYNTAX);
    char native[PATH_BUF];
    file_native_path(dir, native);
    // The length test comes before chdir, so an overlong name never changes the directory.
    if (!native[0] || std::strlen(dir) >= PATH_BUF || chdir(native) != 0) {
        OutStyleGuard style(STYLE_ERROR);
        out_text("unable to change to ");
        out_text(dir);
        out_newline();
        return 170;
    }
    char now[PATH_BUF];
    // The directory is asked for again, not echoed from the command, so a relative name is shown
    // as the full path. If that fails, the change has still been made and print_cwd gives the
    // message and code.
    if (!file_getcwd(now)) return print_cwd();
    // The status bar shows the new directory.
    out_status_text(nullptr);
    out_text(now);
    out_newline();
    return 0;
}

int cmd_sysdir(int) {
    if (g_flags.by_state) return err_report(ERR_NOT_WITH_BY);
    const char* word = tok_next(TOK_STD);
    if (!*word) return sysdir_list();
    // "set" must be written in full, while "list" may be shortened to "l".
    if (std::strcmp(word, "set") == 0) return sysdir_set();
    if (syn_abbrev_match(word, "list", 1)) {
        if (!at_end()) return err_report(ERR_SYNTAX);
        return sysdir_list();
    }
    return err_report(ERR_SYNTAX);
}
