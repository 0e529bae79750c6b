// The ado command: listing, describing and uninstalling the packages that an
// install directory's orvex.trk records.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/file_layer.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/sysdir.h"
#include "engine/tempfiles.h"
#include "engine/text_file.h"
#include "engine/tokenizer.h"
#include "net/file_arg.h"
#include "net/net_cmds.h"
#include "net/net_site.h"
#include "net/pkg_show.h"
#include "net/pkg_trk.h"
#include "engine/front_end.h"

namespace {

// Which entries a command means; -1 and empty texts mean any.
struct PackageSelection {
    // Zero counts as a typed number: "[0]" sets index to 0 and given() is then true, which is why
    // unset is -1.
    int index = -1;
    int install_number = -1;
    char name[80] = {};
    char site[PATH_BUF] = {};
    // The site is left out of the test because read_selection reads one only after a name.
    bool given() const { return index >= 0 || install_number >= 0 || name[0]; }
};

// Kinds of subcommands a caller lets the dispatcher run.
enum : int { ADO_LIST_KINDS = 1, ADO_UNINSTALL_KIND = 2 };

void say(const std::string& text) { out_hyper_text(text.c_str()); }

bool equal_nocase(const char* a, const char* b) {
    // The loop stops at the end of the shorter text, so the last comparison is true only if both
    // ended together: "abc" and "abcd" leave '\0' against 'd'.
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// A site as recorded and as typed compare without their trailing separator.
bool same_site(const char* recorded, const char* typed) {
    // Works on copies, so the record and the typed text keep their separators; a site of "/" alone
    // shrinks to an empty text.
    std::string a(recorded), b(typed);
    while (!a.empty() && (a.back() == '/' || a.back() == '\\')) a.pop_back();
    while (!b.empty() && (b.back() == '/' || b.back() == '\\')) b.pop_back();
    return equal_nocase(a.c_str(), b.c_str());
}

// The criteria are combined: an entry must pass every one that is set, and a selection with none
// set accepts every entry.
bool selected(const PackageSelection& sel, const PackageDesc& pkg) {
    if (sel.index >= 0 && sel.index != pkg.index) return false;
    if (sel.install_number >= 0 && sel.install_number != pkg.install_number) return false;
    if (sel.name[0] && !equal_nocase(sel.name, pkg.name_text())) return false;
    return !sel.site[0] || same_site(pkg.site_text(), sel.site);
}

// Only the text is lowered here; the needle must arrive in lower case, as read_options leaves it,
// or capitals in it would never match.
bool contains_nocase(const char* text, const std::string& lower_needle) {
    std::string t(text);
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t.find(lower_needle) != std::string::npos;
}

bool found_in(const PackageDesc& pkg, const std::string& find) {
    if (find.empty()) return true;
    if (contains_nocase(pkg.site_text(), find) || contains_nocase(pkg.name_text(), find) ||
        contains_nocase(pkg.date, find))
        return true;
    for (int i = 0; i < pkg.file_count; ++i)
        if (contains_nocase(pkg.file(i), find)) return true;
    for (int i = 0; i < pkg.desc_count; ++i)
        if (contains_nocase(pkg.desc(i), find)) return true;
    return false;
}

// "[n]", "[*n]", or a package name optionally followed by from and a site.
int read_selection(PackageSelection* sel, bool required) {
    while (*g_tok.cursor == ' ') ++g_tok.cursor;
    const char* p = g_tok.cursor;
    // The cursor stays on the comma, so that read_options can go on from there. Without a
    // selection a listing covers every entry, while uninstall, which passes required, is refused.
    if (!*p || *p == ',') return required ? err_report(ERR_SYNTAX) : 0;
    if (*p == '[') {
        const bool star = p[1] == '*';
        const char* digits = p + (star ? 2 : 1);
        const char* close = std::strchr(digits, ']');
        int value = 0;
        // Refuses a missing bracket as well as "[]" and "[*]", which hold no digits.
        if (!close || close == digits) return err_report(ERR_SYNTAX);
        for (const char* d = digits; d < close; ++d) {
            // The limit is tested before the next digit is added: 9999999 may still grow to
            // 99999999, but a further digit is refused, which keeps the multiplication within an
            // int.
            if (!std::isdigit(static_cast<unsigned char>(*d)) || value > 9999999) return err_report(ERR_SYNTAX);
            value = value * 10 + (*d - '0');
        }
        (star ? sel->install_number : sel->index) = value;
        g_tok.cursor = close + 1;
        return 0;
    }
    if (int rc = net_read_name(sel->name, sizeof sel->name, true)) return rc;
    while (*g_tok.cursor == ' ') ++g_tok.cursor;
    // The word must end after its four letters, so text such as "fromage" is not taken for the
    // keyword.
    if (std::strncmp(g_tok.cursor, "from", 4) == 0 && (g_tok.cursor[4] == ' ' || g_tok.cursor[4] == '\0')) {
        g_tok.cursor += 4;
        if (int rc = net_check_file_arg(sel->site, sizeof sel->site, true)) return rc;
    }
    return 0;
}

// The options after the selection: find() (list and describe) and from().
int read_options(bool find_allowed, std::string* find, char* dir) {
    if (int rc = net_expect_options()) return rc;
    syn_accept_options_only();
    if (int rc = syn_parse_std()) return rc;
    char text[PATH_BUF] = {};
    // Uninstall does not ask for find, so its search text stays empty.
    if (find_allowed) syn_opt_text("find", 1, text, 81, 80);
    char from[PATH_BUF] = {};
    syn_opt_text("from", 2, from, PATH_BUF, 1);
    if (int rc = syn_opts_check()) return rc;
    *find = text;
    // Lowered once here, because contains_nocase lowers only the text it searches.
    for (char& c : *find) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The default goes through the same alias and path steps as a typed directory; dir must have
    // room for PATH_BUF bytes.
    std::snprintf(dir, PATH_BUF, "%s", from[0] ? from : "KJRPLUS");
    net_diskette_alias(dir);
    file_sysdir_path(dir);
    return 0;
}

// Walks the records of the directory and shows those that pass both the selection and the find
// text. On a page, dir prints its heading before parsing, but describe prints one only when
// nothing was shown.
int ado_dir(bool describe) {
    const bool page = out_hyper_to_page();
    if (page && !describe) {
        say("\n");
        out_hyper_rule();
        say("^directory of installed user-written packages^\n");
        out_hyper_rule();
    }
    PackageSelection sel;
    if (int rc = read_selection(&sel, false)) return rc;
    std::string find;
    char dir[PATH_BUF];
    if (int rc = read_options(true, &find, dir)) return rc;
    if (page && !find.empty()) {
        say("all packages containing \"");
        out_hyper_emph(find.c_str());
        say("\":\n");
    }
    const int mode = page ? (describe ? 35 : 18) : (describe ? 3 : 2);
    int shown = 0;
    int rc = net_trk_each(dir, [&](PackageDesc& pkg) {
        win_poll();
        // The break flag becomes the result of the walk, so a break ends the command with that
        // code.
        if (g_interp.break_flag) return static_cast<int>(g_interp.break_flag);
        if (!selected(sel, pkg) || !found_in(pkg, find)) return 0;
        ++shown;
        return net_show_pkg(pkg, mode);
    });
    // This code is not treated as a failure, so a page still goes on to its closing rule or its
    // "none" text.
    if (rc == -2) rc = 0;
    if (rc) return rc;
    if (page && !describe) out_hyper_rule();
    if (page && shown == 0) {
        if (!describe) {
            say("\n(none)\n");
            out_hyper_rule();
        } else {
            out_hyper_rule();
            say("^describe installed package(s)^\n");
            out_hyper_rule();
            say("\n");
            // A name can be repeated in the message; a selection by number has nothing to name, so
            // it gets the general wording below.
            if (sel.name[0]) {
                say(std::string("the package ^") + net_site_markup(sel.name) + "^ is not or is no longer installed\n");
            } else if (sel.given()) {
                say("this page previously contained a description of a package that\n");
                say("you recently uninstalled\n");
            } else {
                say("(none)\n");
            }
            out_hyper_rule();
        }
    }
    return 0;
}

// Finds the single entry meant, finds it again under the lock, shows it and then removes it. The
// success text comes only after the removal returned 0.
int ado_uninstall() {
    const bool page = out_hyper_to_page();
    if (page) {
        say("\n");
        out_hyper_rule();
        out_hyper_emph("uninstall package");
        say("\n");
        out_hyper_rule();
    }
    PackageSelection sel;
    if (int rc = read_selection(&sel, true)) return rc;
    std::string find;
    char dir[PATH_BUF];
    if (int rc = read_options(false, &find, dir)) return rc;
    PackageDesc chosen;
    // The one entry the selection names; 0 or the code after its message.
    auto choose = [&]() {
        int matches = 0;
        int rc = net_trk_each(dir, [&](PackageDesc& pkg) {
            if (!selected(sel, pkg)) return 0;
            // A second match gives up with 111, which the caller below turns into the message
            // about more than one package.
            if (++matches > 1) return 111;
            chosen = pkg;
            // A name may occur in several entries, so the walk goes on to look for a second one; a
            // number is settled by its first match, and the negative code passes the rc > 0 test
            // below as no error.
            return sel.name[0] ? 0 : -3;
        });
        if (rc == 111) {
            say("criterion matches more than one package\n");
            return 111;
        }
        // Negative codes fall through, leaving the match count to decide between found and not
        // found.
        if (rc > 0) return rc;
        if (matches == 0) {
            if (page) {
                say("package not found\n");
                return 111;
            }
            return err_not_found("package");
        }
        return 0;
    };
    // This first pass reports a missing or ambiguous package before any lock is taken.
    if (int rc = choose()) return rc;
    // The record is read again and changed under the folder's lock, so that
    // another session's install or uninstall cannot come between.
    if (int rc = file_lock_dir(dir, false)) return rc;
    // The count starts again at zero and chosen is overwritten, so what is removed comes from this
    // second reading.
    int rc = choose();
    if (!rc) {
        net_show_pkg(chosen, PKG_SHOW_FULL | PKG_SHOW_INSTALLED | PKG_SHOW_NO_INDEX);
        rc = net_trk_remove(&chosen, dir);
    }
    // Reached whether or not the second choose or the removal failed; a return added between lock
    // and unlock would leave the folder locked.
    file_unlock_dir(dir);
    if (rc) return rc;
    say("\n(package uninstalled)\n");
    if (page) out_hyper_rule();
    return 0;
}

int ado_dispatch(int kinds, bool may_act) {
    char word[TOKEN_SIZE];
    // Kept because reading the word moves the cursor; with no subcommand the text must be read
    // again from here as selection and options.
    const char* start = g_tok.cursor;
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
    const bool list_kinds = kinds & ADO_LIST_KINDS;
    const size_t n = std::strlen(word);
    if (list_kinds && (!word[0] || word[0] == ',')) {
        g_tok.cursor = start;
        return ado_dir(false);
    }
    if (list_kinds && std::strcmp(word, "dir") == 0) return ado_dir(false);
    // Any leading part of the word will do, so "d" means describe and not dir, while "di" fits
    // neither and is refused.
    if (list_kinds && n >= 1 && std::strncmp(word, "describe", n) == 0 && n <= 8) return ado_dir(true);
    // Uninstall must be spelled out in full. When the caller does not let it act, the same
    // selection is only listed.
    if ((kinds & ADO_UNINSTALL_KIND) && std::strcmp(word, "uninstall") == 0)
        return may_act ? ado_uninstall() : ado_dir(false);
    // On a page the code is returned without a message; elsewhere the syntax error is reported.
    return out_hyper_to_page() ? 198 : err_report(ERR_SYNTAX);
}

int ado_body(void*) { return ado_dispatch(ADO_LIST_KINDS | ADO_UNINSTALL_KIND, true); }

}  // namespace

int cmd_ado(int) { return net_listing(ado_body, nullptr); }

// Runs the command from a given text instead of the command line. An uninstall page accepts only
// uninstall and other pages only the listing kinds, so an empty text lists packages on the latter
// and gives 198 on the former.
int net_ado_page(const char* text, bool uninstall_page, bool may_act) {
    net_site_init();
    g_net_in_net = true;
    // Taken before the command runs, so that only temporary files made from here on are erased
    // afterwards.
    const int mark = file_temp_counter;
    tok_set_input(text);
    syn_accept_defaults();
    int rc = ado_dispatch(uninstall_page ? ADO_UNINSTALL_KIND : ADO_LIST_KINDS, may_act);
    // From here the steps run whatever rc is, so a failed command also resets the parser, drops
    // its temporary files and ends the page before the flag is cleared.
    syn_accept_defaults();
    file_erase_temps_after(mark);
    net_page_end(rc, true);
    g_net_in_net = false;
    return rc;
}
