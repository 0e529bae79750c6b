// The update command: dates of the installed official files, what a source
// offers, the ado-file update and the download of a new executable.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file_layer.h"
#include "engine/input.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/path_parts.h"
#include "engine/programs.h"
#include "engine/sysdir.h"
#include "engine/tempfiles.h"
#include "engine/text_file.h"
#include "engine/tokenizer.h"
#include "net/http.h"
#include "net/net_cmds.h"
#include "net/net_site.h"
#include "net/pkg_show.h"
#include "net/pkg_trk.h"
#include "net/update_source.h"

namespace {

// The executable's own date, class and file name.
constexpr const char* EXE_DATE = "15 Aug 2000";
// This is the folder below the source's files location that holds the executable's date file.
// update executable also takes the .bin from it unless class() names another.
constexpr const char* EXE_CLASS = "dozer";
// with_ext derives the other two names from this one: worvexnc.bin is what gets downloaded, and
// worvexnc.old is what the instructions tell the user to rename the present file to.
constexpr const char* EXE_NAME = "worvexnc.exe";
// Lines of update.msg and noupdate.msg longer than this are cut.
constexpr size_t MSG_LINE_CUT = 79;

// The text is read as markup, as the "@update:ado!...@" links below show. A text that comes from a
// source therefore goes through net_site_markup or out_hyper_literal first.
void say(const std::string& text) { out_hyper_text(text.c_str()); }
void emph(const std::string& text) { out_hyper_emph(text.c_str()); }

// The key is put into the buffer and file_sysdir_path replaces it there with the folder's path.
// Callers append a file name straight to the result, without adding a separator.
std::string sysdir(const char* key) {
    char dir[PATH_BUF];
    std::snprintf(dir, sizeof dir, "%s", key);
    file_sysdir_path(dir);
    return dir;
}

std::string program_dir() { return sysdir("ORVEX"); }

// The installed ado-file date: "update" in UPDATES, else in BASE.
int installed_ado_date(std::string* text) {
    // A date of 0 means no usable date, and only then is BASE asked. When both give 0 the caller
    // gets 0: update_show prints "(none)" and update_ado stops with 601.
    int d = net_update_date_file((sysdir("UPDATES") + "update").c_str(), text);
    if (d == 0) d = net_update_date_file((sysdir("BASE") + "update").c_str(), text);
    return d;
}

// The date file of a folder of the current source's files location, which
// is fetched into a temporary file. A folder (the class a user names) that
// climbs out of the files location has none.
int available_date(const char* folder, std::string* text) {
    char where[PATH_BUF], sub[PATH_BUF], temp[PATH_BUF];
    text->clear();
    // The name is joined before anything is fetched, so a climbing class costs no request and
    // looks the same to the caller as a source without a date.
    if (!net_inside_name(sub, g_update_files, folder)) return 0;
    file_path_join(where, sub, "update");
    file_next_temp_name(temp);
    int d = 0;
    // The fetch is quiet because a missing date file is an ordinary answer: d stays 0. The
    // temporary file is erased on either outcome.
    if (net_copy_from_site(g_update_files, where, temp, FOPEN_QUIET) == 0) d = net_update_date_file(temp, text);
    file_erase(temp);
    return d;
}

// Headings belong to a page; a plain listing gets none.
void heading(const char* name) {
    if (!out_hyper_to_page()) return;
    say("\n");
    out_hyper_rule();
    emph(name);
    say("\n");
    out_hyper_rule();
}

// The most characters of a class() or name() argument.
constexpr size_t NAME_MAX_CHARS = 11;

// One set of fields serves all forms of the command, and a form fills only those it accepts. An
// empty from means the current source, an empty into the form's own default folder, and an empty
// cls or name the built-in EXE_CLASS or EXE_NAME.
struct Options {
    char from[PATH_BUF] = {};
    char into[PATH_BUF] = {};
    // 16 bytes hold the 11 characters that read_options lets through and the NUL, so a name that
    // was accepted is not cut.
    char cls[16] = {};
    char name[16] = {};
    bool class_flag = false, lettered = false, force = false;
};

// Reads the options a form accepts.
int read_options(Options* o, bool into_ok, int class_minimum, bool name_ok, bool lettered_ok, bool force_ok) {
    // The caller's arguments say which options the form takes; one that is not taken is not looked
    // up and its field keeps its default. A class_minimum of 0 turns class off. The locations are
    // worked out last, once the options have passed their check.
    syn_accept_options_only();
    if (int rc = syn_parse_std()) return rc;
    syn_opt_text("from", 4, o->from, PATH_BUF, 1);
    if (into_ok) syn_opt_text("into", 4, o->into, PATH_BUF, 1);
    if (class_minimum > 0) {
        // class alone, or class(name).
        int k = syn_opt_find("class", class_minimum, true);
        // The form with an argument is looked for first. Only when it is absent is the bare word
        // tried, which sets the flag and leaves cls empty.
        if (k == 0 && syn_opt_find("class", class_minimum, false) > 0) o->class_flag = true;
        if (k > 0) {
            o->class_flag = true;
            char arg[PATH_BUF];
            syn_opt_arg(k, arg, sizeof arg);
            // The argument is read into a large buffer so that its real length can be tested: one
            // of 12 characters is a syntax error instead of being shortened to another name.
            if (std::strlen(arg) > NAME_MAX_CHARS) return err_report(ERR_SYNTAX);
            std::snprintf(o->cls, sizeof o->cls, "%s", arg);
        }
    }
    if (name_ok) {
        char arg[PATH_BUF] = {};
        syn_opt_text("name", 4, arg, sizeof arg, 1);
        if (std::strlen(arg) > NAME_MAX_CHARS) return err_report(ERR_SYNTAX);
        std::snprintf(o->name, sizeof o->name, "%s", arg);
    }
    if (lettered_ok) o->lettered = syn_opt_present("lettered", 1, 0) == 1;
    if (force_ok) o->force = syn_opt_present("force", 5, 0) == 1;
    if (int rc = syn_opts_check()) return rc;
    if (int rc = net_update_location(o->from, true)) return rc;
    return net_update_location(o->into, false);
}

// A from() given with the command wins over the source in force. The forms that fetch call this
// before available_date, show_message or a download, which all work below g_update_files.
int read_source(const Options& o) {
    net_update_init();
    return net_update_read_site(o.from[0] ? o.from : g_update_source);
}

// The message is an optional extra of the source: when it cannot be fetched or opened, nothing is
// printed and the command goes on. The temporary file is erased on both ways out.
void show_message(const char* file) {
    char where[PATH_BUF], temp[PATH_BUF];
    file_path_join(where, g_update_files, file);
    file_next_temp_name(temp);
    if (net_copy_from_site(g_update_files, where, temp, FOPEN_QUIET) != 0) {
        file_erase(temp);
        return;
    }
    TextFile t;
    if (!file_text_open(&t, temp, TEXT_READ, false)) {
        say("\nComment\n");
        char line[512];
        while (file_text_getline(&t, line, sizeof line) > 0) {
            std::string s(line);
            // A line of 78 characters passes whole and one of 100 keeps its first 79.
            if (s.size() > 78) s.resize(MSG_LINE_CUT);
            // Written as a site's descriptions are: no acting link.
            say("    " + net_site_markup(s.c_str()) + "\n");
        }
        file_text_close(&t);
    }
    file_erase(temp);
}

void folder_line(const std::string& dir) {
    say("    folder:");
    // The 11 characters of the label and 15 blanks put the value after 26 characters. The other
    // labels are padded to the same column, for example "    name of file:" with 17 and 9, or "
    // latest available:" with 21 and 5.
    out_hyper_blanks(15);
    emph(dir);
    say("\n");
}

// Without query nothing has been compared yet, so the advice is to compare; with query it follows
// from the two flags. A page gets links to click, a plain listing the command to type.
void recommend(bool query, bool exe_newer, bool ado_newer) {
    const bool page = out_hyper_to_page();
    say("\nRecommendation\n");
    if (!query && !page) {
        say("    Type -");
        emph("update query");
        say("- to compare these dates with what is available from\n    " + std::string(g_update_source) + ".\n");
        return;
    }
    if (!query) {
        say("    compare these dates with what is available from\n");
        // The source becomes part of a link of the form "@command!text@", so one that holds "@" or
        // "!" would break the link and is left out. The default site has its own link below and is
        // not listed twice.
        if (std::strcmp(g_update_source, NET_DEFAULT_SITE) != 0 && !std::strpbrk(g_update_source, "@!"))
            say(std::string("        @update:query!") + g_update_source + "@\n");
        say(std::string("        @update:from ORVEX!") + NET_DEFAULT_SITE + "@\n");
        say("        @updatebox:!other location of your choosing@\n");
        say("        @update:from DISKETTE!floppy drive@ (such as an KJR diskette)\n");
        return;
    }
    if (!exe_newer && !ado_newer) {
        say("    Do nothing; all files up-to-date.\n");
        return;
    }
    if (!page) {
        say("    Type -");
        // Both newer gives "update all", only the ado-files "update ado", and only the executable
        // "update executable".
        emph(std::string("update ") + (exe_newer && ado_newer ? "all" : ado_newer ? "ado" : "executable"));
        say("-\n");
    } else if (exe_newer && ado_newer) {
        say("    @update:all!update ado-files and executable@\n    but you could\n");
        say("        @update:ado!update just ado-files@\n        @update:executable!update just executable@\n");
    } else if (ado_newer) {
        say("    @update:ado!update ado-files@\n");
    } else {
        say("    @update:executable!update executable@\n");
    }
}

// Shows the installed dates and, with query, those of the source beside them. Without query no
// source is read, both flags stay false and recommend gets no comparison to report.
int update_show(const Options& o, bool query) {
    if (query)
        if (int rc = read_source(o)) return rc;
    say("\nOrvex executable\n");
    folder_line(program_dir());
    if (o.class_flag) {
        say("    class:       ");
        out_hyper_blanks(9);
        emph(EXE_CLASS);
        say("\n");
    }
    say("    name of file:");
    out_hyper_blanks(9);
    emph(EXE_NAME);
    say("\n    currently installed:  ");
    emph(EXE_DATE);
    say("\n");
    bool exe_newer = false, ado_newer = false;
    std::string text;
    if (query) {
        int avail = available_date(EXE_CLASS, &text);
        say("    latest available:");
        out_hyper_blanks(5);
        emph(avail ? text : "(none)");
        say("\n");
        exe_newer = avail > net_update_date(EXE_DATE);
    }
    say("\nAdo-file updates\n");
    folder_line(sysdir("UPDATES"));
    say("    names of files:");
    out_hyper_blanks(7);
    emph("(various)");
    say("\n    currently installed:  ");
    const int installed = installed_ado_date(&text);
    emph(installed ? text : "(none)");
    say("\n");
    if (query) {
        int avail = available_date("ado", &text);
        say("    latest available:");
        out_hyper_blanks(5);
        emph(avail ? text : "(none)");
        say("\n");
        // An installed date of 0 counts as older than whatever date the source offers, so missing
        // ado-files are reported as an update.
        ado_newer = installed < avail;
        show_message(exe_newer || ado_newer ? "update.msg" : "noupdate.msg");
    }
    recommend(query, exe_newer, ado_newer);
    if (!g_interp.break_flag) out_hyper_rule();
    // A break during the listing becomes the return code, and the closing rule is then left out.
    return g_interp.break_flag;
}

// Printed by update_ado when neither UPDATES nor BASE yields a date. With force the installed date
// is not looked up, so this text does not appear.
void level_missing() {
    say("\nThe file stating the date (update level) of the base Orvex ado-files is\n");
    say("missing or could not be opened or contains junk.  This is cause for concern\n");
    say("because there is no way that should happen; the file was copied when Orvex was\n");
    say("installed should never be changed after that.  Either\n\n");
    say("    1) you have used -sysdir- during this session to change the directories\n");
    say("       where Orvex thinks it is installed and have changed them incorrectly;\n");
    say("       exit Orvex and try again.\n\n");
    say("    2) Orvex is not installed correctly; fix or reinstall.\n\n");
    say("    3) Orvex has become corrupted; find out why before reinstalling.\n");
}

// A name that is one plain part by the file layer's one rule.
bool plain_name(const std::string& name) { return !name.empty() && file_plain_part(name.c_str()) == name; }

// Checks a downloaded file against the digest its source certified or
// listed; 0 or 639 after its message.
int check_digest(const std::string& file, const std::string& expected, const std::string& shown) {
    // A missing digest is accepted only from a source that is not signed. From a signed source it
    // falls through to the refusal, just as a digest that differs does.
    if (expected.empty() && !net_update_signed()) return 0;
    if (!expected.empty() && net_sha256_file(file.c_str()) == expected) return 0;
    OutStyleGuard style(STYLE_ERROR);
    out_hyper_plain(("file transmission error (checksums do not match)\n" + out_inert(shown) + " not installed\n").c_str());
    return 639;
}

// One relevant file of an ado-file update.
struct AdoFile {
    UpdateEntry entry;
    // Empty until step 3 stores the download here; step 4 replaces it with the name of the
    // examined copy, which step 5 installs.
    std::string temp;
    std::string source;   // the entry joined inside the source's ado folder
    std::string dest;     // where it is installed
};

// Runs the six numbered steps on a target that ends in "/". All files are fetched, checked and
// examined before the first is installed, so a failure up to step 4 leaves the installed files as
// they were. The caller holds the folder's lock throughout.
int ado_log(const std::string& target, bool lettered, int installed, const std::string& available_text) {
    say("\nAdo-file update log\n    1.  verifying " + target + " is writeable\n");
    // A folder that fails the first test may just not exist, so it is made and tested again; the
    // code of the second test is the one that counts.
    if (int rc = file_dir_writable(target.c_str(), false)) {
        file_mkdir(target.c_str(), 0);
        if ((rc = file_dir_writable(target.c_str(), true)) != 0) return rc;
    }
    // These 37 characters are the ones for which net_update_letter_folder gives a folder, so each
    // lettered destination below finds its folder already made. The two must change together.
    const std::string letters = "_abcdefghijklmnopqrstuvwxyz0123456789";
    if (lettered) {
        for (char c : letters) {
            std::string sub = target + c + "/";
            // This comes before the folder is tested or made, since files put through a symbolic
            // link would land outside the target.
            if (int rc = net_refuse_link(sub.c_str())) return rc;
            if (file_dir_writable(sub.c_str(), false)) {
                file_mkdir(sub.c_str(), 0);
                if (int rc = file_dir_writable(sub.c_str(), true)) return rc;
            }
        }
    }
    say("    2.  obtaining list of files to be updated\n");
    char ado[PATH_BUF], where[PATH_BUF], temp[PATH_BUF];
    file_path_join(ado, g_update_files, "ado");
    file_path_join(where, ado, "contents");
    file_next_temp_name(temp);
    if (int rc = net_copy_from_site(g_update_files, where, temp, 0)) return rc;
    // The list is checked before it is parsed, because the file names, dates and digests used from
    // here on come from it.
    if (int rc = check_digest(temp, net_update_certified("ado/contents"), where)) return rc;
    std::vector<UpdateEntry> entries;
    if (int rc = net_update_read_contents(temp, &entries)) return file_error(rc, where);
    std::vector<AdoFile> files;
    for (const UpdateEntry& e : entries) {
        // An entry dated the same day as the installed files counts as already there. With force
        // the installed date is 1, so any entry with a later date passes.
        if (e.date <= installed || !e.dozer) continue;
        // Names are checked before anything is fetched or written.
        if (!plain_name(e.name)) {
            OutStyleGuard style(STYLE_ERROR);
            out_hyper_plain((out_inert("contents entry " + e.path) + " does not name a plain file; nothing installed\n").c_str());
            return 198;
        }
        if (int rc = net_join_inside(where, ado, e.path.c_str(), "contents entry")) return rc;
        // With lettered, "Abc.ado" goes to "a/Abc.ado" below the target. A name whose first
        // character has no folder, or an update without lettered, goes into the target itself.
        const std::string letter = lettered ? net_update_letter_folder(e.name) : "";
        const std::string dest = target + (letter.empty() ? "" : letter + "/") + e.name;
        files.push_back({e, "", where, dest});
    }
    // A folder where a file should go is no file that can be written: it
    // refuses the update before anything is fetched or written.
    for (const AdoFile& f : files)
        if (int rc = net_refuse_folder(f.dest.c_str())) return rc;
    say("    3.  downloading relevant files to temporary area\n");
    for (AdoFile& f : files) {
        out_hyper_blanks(8);
        say("downloading ");
        emph(out_hyper_literal(f.entry.path));
        say("\n");
        file_next_temp_name(temp);
        if (int rc = net_copy_from_site(g_update_files, f.source.c_str(), temp, 0)) return rc;
        // The digest belongs to the bytes as the source sent them, so it is compared here, before
        // step 4 may rewrite a text file.
        if (int rc = check_digest(temp, f.entry.sha256, f.source)) return rc;
        f.temp = temp;
    }
    say("    4.  examining files\n");
    for (AdoFile& f : files) {
        file_next_temp_name(temp);
        // Text files go through the text copy and all others are copied as they are. A file that
        // cannot be copied ends the update here, while the target is still untouched.
        int rc = file_is_text_ext(f.entry.name.c_str()) ? file_copy_text(f.temp.c_str(), temp, true)
                                                        : file_copy(f.temp.c_str(), temp, FOPEN_QUIET);
        file_erase(f.temp.c_str());
        if (rc) return rc;
        f.temp = temp;
    }
    say("    5.  installing files\n");
    prog_discard_ado();
    // A break between two files would leave old and new ones mixed. The loop below leaves by break
    // and not by return, so the saved setting is restored after a failure too.
    const int saved_break = g_interp.break_enabled;
    g_interp.break_enabled = 0;
    int rc = 0;
    for (const AdoFile& f : files) {
        const bool sub = f.dest != target + f.entry.name;
        if ((rc = file_copy_over(f.temp.c_str(), f.dest.c_str(), FOPEN_PUBLIC)) != 0) break;
        // The file now lies in its letter folder, so one of the same name directly in the target
        // is an outdated second copy. It is erased only after the new one is in place.
        if (sub) file_erase((target + f.entry.name).c_str());
    }
    g_interp.break_enabled = saved_break;
    // Files copied before the failure stay, but the date is not advanced, so the next update still
    // takes the same entries as new and installs them again.
    if (rc) return rc;
    say("    6.  setting last date updated\n");
    // The date is written last because it vouches for all the files before it. It goes into the
    // target, so with into() the date file in UPDATES does not change.
    const std::string date_file = target + "update";
    FileOutput out;
    const int there = file_kind(date_file.c_str()) != FILE_KIND_MISSING ? FOPEN_REPLACE : 0;
    bool ok = file_output_open(&out, date_file.c_str(), FOPEN_WRITE | there | FOPEN_OVER | FOPEN_PUBLIC | FOPEN_QUIET) == 0;
    const std::string line = available_text + "\r\n";
    if (ok && file_write(out.fd, line.data(), static_cast<long long>(line.size())) !=
                  static_cast<long long>(line.size())) {
        // A short write is abandoned, not committed, so a cut date is not put in place as the new
        // one.
        file_output_abandon(&out);
        ok = false;
    }
    if (ok) ok = file_output_commit(&out) == 0;
    if (!ok) {
        say("update installed but could not rewrite date-tracking file\n");
        return 603;
    }
    say("\nUpdates successfully installed.\n\nRecommendation\n");
    // The source can be newer while none of its newer entries is relevant here. The date has been
    // advanced all the same, so the next run does not go through them again.
    if (files.empty()) {
        say("    Do nothing; there were no files that were relevant for you\n");
    } else if (out_hyper_to_page()) {
        say("    See help @whatsnew@ to learn about the new features\n");
    } else {
        say("    Type -");
        emph("help whatsnew");
        say("- to learn about the new features\n");
    }
    if (out_hyper_to_page()) out_hyper_rule();
    return 0;
}

// Settles the dates before touching the target: a failure to read the source, a missing installed
// date or an up-to-date answer all return without making a folder or taking the lock.
int update_ado(const Options& o, const char* target_dir, bool lettered) {
    std::string target = target_dir[0] ? target_dir : sysdir("UPDATES");
    if (target.back() != '/') target += '/';
    if (int rc = read_source(o)) return rc;
    std::string installed_text, available_text;
    // With force the date 1 stands in for the installed one, which skips the date files and lets
    // ado_log take the older entries too.
    int installed = o.force ? 1 : installed_ado_date(&installed_text);
    if (installed <= 0) {
        level_missing();
        return file_error(601, nullptr);
    }
    const int available = available_date("ado", &available_text);
    if (installed >= available) {
        say("ado-files already up to date\n");
        if (out_hyper_to_page()) out_hyper_rule();
        return 0;
    }
    // A missing target is made here with the default mode, before the lock
    // is put into it.
    if (file_kind(target.c_str()) == FILE_KIND_MISSING) file_mkdir(target.c_str(), 0);
    if (int rc = file_lock_dir(target.c_str(), true)) return rc;
    // ado_log returns from many places; taking and releasing the lock out here covers them all
    // with one unlock.
    int rc = ado_log(target, lettered, installed, available_text);
    file_unlock_dir(target.c_str());
    return rc;
}

// Only what follows the last dot is exchanged: "a.b.exe" with ".bin" gives "a.b.bin", and a name
// without a dot just gains the extension.
std::string with_ext(const std::string& name, const char* ext) {
    size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

// The running program is not replaced. The new one is stored under its .bin name in the target,
// and the printed instructions leave the renaming to the user.
int update_executable(const Options& o) {
    std::string target = o.into[0] ? o.into : program_dir();
    if (target.back() != '/') target += '/';
    const std::string cls = o.cls[0] ? o.cls : EXE_CLASS;
    const std::string name = o.name[0] ? o.name : EXE_NAME;
    if (int rc = read_source(o)) return rc;
    std::string text;
    const int installed = o.force ? 1 : net_update_date(EXE_DATE);
    const int available = available_date(cls.c_str(), &text);
    // With force the user asked for a download regardless of dates, so a source without a date is
    // an error. Without force the same 0 ends in the test below as up to date.
    if (o.force && available == 0) {
        say("no update available\n");
        return 601;
    }
    if (installed >= available) {
        say("executable already up to date\n");
        if (out_hyper_to_page()) out_hyper_rule();
        return 0;
    }
    // The name becomes part of a path in the target and the class a folder of the source, so a
    // separator in either is refused before the lock is taken. available_date alone would accept a
    // class such as "a/b".
    if (!plain_name(name) || !plain_name(cls)) return err_report(ERR_SYNTAX);
    if (int rc = file_lock_dir(target.c_str(), false)) return rc;
    const std::string bin = with_ext(name, ".bin");
    say("\nExecutable update log\n    1.  verifying \"" + target + "\" is writeable\n");
    // From here each step runs only while rc is 0, with no return in between, so that the
    // temporary file is erased and the lock released after any failure.
    int rc = file_dir_writable(target.c_str(), true);
    if (!rc) {
        say("    2.  downloading new executable\n");
        char folder[PATH_BUF], where[PATH_BUF], temp[PATH_BUF];
        // Both are plain names, so neither join refuses them.
        net_inside_name(folder, g_update_files, cls.c_str());
        net_inside_name(where, folder, bin.c_str());
        file_next_temp_name(temp);
        rc = net_copy_from_site(g_update_files, where, temp, 0);
        // The certified digest is looked up by class and file, for example "dozer/worvexnc.bin".
        if (!rc) rc = check_digest(temp, net_update_certified(cls + "/" + bin), where);
        if (!rc) {
            const std::string dest = target + bin;
            rc = file_copy_over(temp, dest.c_str(), FOPEN_PUBLIC);
        }
        file_erase(temp);
    }
    file_unlock_dir(target.c_str());
    if (rc) return rc;
    say("\nNew executable successfully downloaded\n");
    // The steps name the built-in executable, so they are printed only when neither class() nor
    // name() chose another.
    if (!o.cls[0] && !o.name[0]) {
        const std::string old = with_ext(EXE_NAME, ".old");
        const std::string prog = program_dir();
        say("\nInstructions\n    1.  Exit Orvex\n");
        // Step 1 is already printed. When the target is the program folder the move is left out
        // and the steps end at 6, otherwise at 7.
        int step = 2;
        auto numbered = [&step]() {
            char n[16];
            std::snprintf(n, sizeof n, "    %d.  ", step++);
            say(n);
        };
        if (target != prog) {
            numbered();
            say("Move ");
            emph(bin);
            say(" from ");
            emph(target);
            say("\n        to ");
            emph(prog);
            say("\n");
        }
        numbered();
        say("Change to ");
        emph(prog);
        say("\n");
        numbered();
        say("Rename ");
        emph(EXE_NAME);
        say(" to ");
        emph(old);
        say("\n");
        // The order matters: the new file can take this name only after the step before has moved
        // the old program off it.
        numbered();
        say("Rename ");
        emph(bin);
        say(" to ");
        emph(EXE_NAME);
        say("\n");
        numbered();
        say("Try Orvex\n");
        numbered();
        say("Later, erase ");
        emph(old);
        say(" if satisfied\n        or rename ");
        emph(old);
        say(" back to ");
        emph(EXE_NAME);
        say("\n");
    }
    if (out_hyper_to_page()) out_hyper_rule();
    return 0;
}

// The first word selects the form, and each form then reads just the options it accepts. A word
// that matches none is a syntax error.
int update_dispatch() {
    net_update_init();
    char word[TOKEN_SIZE];
    const char* start = g_tok.cursor;
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
    Options o;
    if (!word[0] || word[0] == ',') {
        // The word read may have been the comma that begins the options, so the cursor goes back
        // for read_options to meet it again.
        g_tok.cursor = start;
        heading("update");
        if (int rc = read_options(&o, false, 1, false, false, false)) return rc;
        return update_show(o, false);
    }
    const size_t n = std::strlen(word);
    // Any beginning of "query" will do, such as "q" or "que", since only the characters typed are
    // compared; the empty word was handled above. The other forms need their word in full.
    if (std::strncmp(word, "query", n) == 0) {
        heading("update query");
        if (int rc = read_options(&o, false, 1, false, false, false)) return rc;
        return update_show(o, true);
    }
    if (std::strcmp(word, "from") == 0) {
        heading("update query");
        char loc[PATH_BUF];
        tok_copy_bounded(loc, tok_next(TOK_FILENAME), sizeof loc);
        // The location must be the last thing on the line, so this form takes no options.
        if (!loc[0] || net_expect_end() != 0) return err_report(ERR_SYNTAX);
        if (int rc = net_update_location(loc, true)) return rc;
        std::snprintf(o.from, sizeof o.from, "%s", loc);
        return update_show(o, true);
    }
    if (std::strcmp(word, "ado") == 0) {
        heading("update ado");
        if (int rc = read_options(&o, true, 0, false, true, true)) return rc;
        // The user's own folder is lettered only on request, the UPDATES folder in every case.
        return update_ado(o, o.into, o.into[0] ? o.lettered : true);
    }
    if (std::strcmp(word, "executable") == 0) {
        heading("update executable");
        if (int rc = read_options(&o, true, 5, true, false, true)) return rc;
        return update_executable(o);
    }
    if (std::strcmp(word, "all") == 0) {
        heading("update all");
        if (int rc = read_options(&o, false, 0, false, false, false)) return rc;
        say("\n");
        if (!out_hyper_to_page()) out_hyper_rule();
        emph("> update ado");
        say("\n");
        // A failed ado update ends the command before the executable is looked at.
        if (int rc = update_ado(o, "", true)) return rc;
        say("\n");
        if (!out_hyper_to_page()) out_hyper_rule();
        emph("> update executable");
        say("\n");
        // Fresh options leave class and name at their defaults, so the renaming instructions are
        // printed as well. The source is the one now in force.
        Options exe;
        std::snprintf(exe.from, sizeof exe.from, "%s", g_update_source);
        return update_executable(exe);
    }
    return err_report(ERR_SYNTAX);
}

int update_body(void*) { return update_dispatch(); }

}  // namespace

int cmd_update(int) { return net_listing(update_body, nullptr); }

// The Viewer's update request, written into the active page.
int net_update_page(const char* text) {
    // Temporary files made after this mark are erased below, including those that an early return
    // in an update step left behind.
    const int mark = file_temp_counter;
    tok_set_input(text);
    syn_accept_defaults();
    int rc = update_dispatch();
    // The defaults are set again after the request, so that the options it read do not carry over
    // to the next command.
    syn_accept_defaults();
    file_erase_temps_after(mark);
    net_page_end(rc, true);
    return rc;
}
