// The net and news commands: the current site and its history, browsing
// sites, describing packages, the places packages go, and the news file.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/file_layer.h"
#include "engine/format.h"
#include "engine/interp_state.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/path_parts.h"
#include "engine/prefs.h"
#include "engine/run_facts.h"
#include "engine/sysdir.h"
#include "engine/tempfiles.h"
#include "engine/text_file.h"
#include "engine/tokenizer.h"
#include "engine/url_escapes.h"
#include "net/file_arg.h"
#include "net/http.h"
#include "net/net_cmds.h"
#include "net/net_site.h"
#include "net/pkg_show.h"

// Raised by net_listing, net_page and net_remote_help_page for as long as their body runs, and
// lowered again before they return.
bool g_net_in_net = false;
char g_net_site[PATH_BUF];
// True only while g_site_toc holds the contents of g_net_site. Clearing it keeps the site's name
// but makes the next net_set_site read orvex.toc again.
bool g_net_site_read = false;

namespace {

char s_ado_dir[PATH_BUF];
// While this is false, net_ado_dir rebuilds the default folder on each call; net_set raises it
// once a folder of the user's own has been stored.
bool s_ado_set = false;
// Empty stands for the current directory, which is how net_query reports it.
char s_other_dir[PATH_BUF];

// The sites that Viewer pages showed: 20 entries and the newest's position.
constexpr int NET_HISTORY = 20;
char s_history[NET_HISTORY][PATH_BUF];
// Slot of the site shown last, or -1 before there is one. Outside this file it travels as position
// plus 2, so 1 means no site and 2 to 21 name the slots 0 to 19.
int s_history_pos = -1;

// The bulletin base that S_KJR may replace is read up to this many characters.
constexpr int KJR_MACRO_MAX = 243;
// Lines of the news file longer than this are left out.
constexpr int NEWS_LINE_MAX = 198;

void say(const std::string& text) { out_hyper_text(text.c_str()); }

bool is_location_url(const char* s) { return file_is_url(s); }

// A location that is no URL must be absolute: "/" or "\" first, or a drive
// letter and ":" followed by a separator or nothing.
bool absolute_location(char* loc) {
    if (is_location_url(loc) || loc[0] == '/' || loc[0] == '\\') return true;
    // A bare drive is completed in place: "c:" becomes "c:/", so the caller's buffer needs room
    // for four characters. "c:x" is refused because it depends on the drive's current folder. The
    // cast keeps isalpha defined for characters above 127.
    if (std::isalpha(static_cast<unsigned char>(loc[0])) && loc[1] == ':') {
        if (loc[2] == '\0') {
            loc[2] = '/';
            loc[3] = '\0';
            return true;
        }
        return loc[2] == '/' || loc[2] == '\\';
    }
    return false;
}

// Ends the failure message of net_set_site, whose sentence begins with the location itself. The
// last line appears only if a site is still loaded, which holds because the copy of orvex.toc is
// tried before the old site is given up.
void site_failed(const char* loc) {
    out_hyper_emph(out_hyper_literal(loc).c_str());
    say(" either\n");
    if (is_location_url(loc)) {
        say("  1)  is not a valid URL, or\n");
        say("  2)  could not be contacted, or\n");
        say("  3)  is not a Orvex download site (has no orvex.toc file).\n");
    } else {
        say("  1)  does not exist or\n");
        say("  2)  is not a Orvex download directory (has no orvex.toc file).\n");
    }
    if (g_net_site_read) say("\ncurrent site is still " + out_hyper_literal(g_net_site) + "\n");
}

// A keyword location made the folder it names: DISKETTE, ORVEX and the
// system-directory keywords, and a trailing separator.
void keyword_folder(char* loc) {
    net_diskette_alias(loc);
    file_sysdir_path(loc);
}

// Works out an absolute target and leaves the reading and showing to net_set_site. Keywords,
// addresses and rooted paths are taken as they stand; the rest is relative and needs a current
// site, without which the result is 198.
int net_cd() {
    char path[PATH_BUF];
    if (int rc = net_check_file_arg(path, sizeof path, true)) return rc;
    if (int rc = net_expect_end()) return rc;
    const bool keyword = net_is_location_keyword(path);
    if (keyword) keyword_folder(path);
    if (!path[0]) return err_report(ERR_SYNTAX);
    char target[PATH_BUF];
    if (keyword || is_location_url(path) || path[0] == '/' || path[0] == ':' || path[0] == '\\') {
        std::snprintf(target, sizeof target, "%s", path);
    } else {
        if (!g_net_site[0]) {
            say("from not yet set\n");
            return 198;
        }
        if (path[0] == '.') {
            // One trailing separator is dropped so that "../" and "./" match the two forms
            // accepted below. Anything else that begins with a dot, such as "../x", is a syntax
            // error.
            size_t n = std::strlen(path);
            if (n > 1 && (path[n - 1] == '/' || path[n - 1] == '\\')) path[n - 1] = '\0';
            if (std::strcmp(path, ".") == 0) {
                // "." asks for the same site again. With the flag left up, net_set_site would find
                // the site already loaded and show the old contents without reading them anew.
                g_net_site_read = false;
                std::snprintf(target, sizeof target, "%s", g_net_site);
            } else if (std::strcmp(path, "..") == 0) {
                file_split_path(g_net_site, target, nullptr);
            } else {
                return err_report(ERR_SYNTAX);
            }
        } else {
            if (int rc = net_join_move(target, g_net_site, path)) return rc;
        }
    }
    return net_set_site(target, true);
}

int net_link() {
    char name[PATH_BUF];
    if (int rc = net_read_name(name, sizeof name, false)) return rc;
    if (int rc = net_expect_end()) return rc;
    // Makes sure g_site_toc belongs to the current site before it is searched; a site that is
    // already loaded is not read again.
    if (int rc = net_set_site(g_net_site, false)) return rc;
    const SiteToc& toc = g_site_toc;
    for (int i = 0; i < toc.entry_count; ++i) {
        if (toc.kinds[i] != TOC_LINK || std::strcmp(toc.text(toc.names[i]), name) != 0) continue;
        const char* where = toc.text(toc.links[i]);
        char target[PATH_BUF];
        // An address is another site. A folder site's absolute folder is
        // used as it stands; on a web site a folder, drive or device means
        // nothing local: "/x" is the folder x at the top of the site's host,
        // and anything else is joined to the site.
        const bool web = is_location_url(g_net_site);
        const bool rooted = where[0] == '/' || where[0] == '\\';
        const bool absolute = is_location_url(where) ||
                              (!web && (rooted || (std::isalpha(static_cast<unsigned char>(where[0])) && where[1] == ':')));
        if (absolute) {
            std::snprintf(target, sizeof target, "%s", where);
        } else {
            std::string path = where;
            // One "../" goes in front for each level the site lies below its host's top. At a
            // depth of 2 the link "/x" is handed on as "../..//x"; at depth 0 it stays "/x".
            if (web && rooted)
                for (int up = net_location_depth(g_net_site); up > 0; --up) path = "../" + path;
            if (int rc = net_join_move(target, g_net_site, path.c_str())) return rc;
        }
        // The target is a local copy by now. That matters because net_set_site reads the new site
        // into g_site_toc, the same table that holds the link's text.
        return net_set_site(target, true);
    }
    return err_not_found(out_inert(name).c_str());
}

// The options of describe: from(location), one word.
int from_option(char* site) {
    if (int rc = net_expect_options()) return rc;
    syn_accept_options_only();
    if (int rc = syn_parse_std()) return rc;
    // Emptied first, so that a command without from() leaves it empty and net_describe falls back
    // on the current site.
    site[0] = '\0';
    syn_opt_text("from", 2, site, PATH_BUF, 1);
    return syn_opts_check();
}

// Makes the given site the current one as a side effect, so describe with from() also moves the
// user there, even if the package then fails to load.
int describe_at(const char* site, const char* name) {
    if (int rc = net_set_site(site, false)) return rc;
    PackageDesc pkg;
    // Uses g_net_site rather than the argument, since net_set_site may have turned a keyword or
    // diskette name into the real folder.
    if (int rc = net_load_pkg(g_net_site, name, &pkg)) return rc;
    return net_show_pkg(pkg, PKG_SHOW_FULL | PKG_SHOW_HINTS);
}

int net_describe() {
    char typed[PATH_BUF], name[PATH_BUF];
    if (int rc = net_read_pkg_name(typed, name, PATH_BUF)) return rc;
    char site[PATH_BUF];
    if (int rc = from_option(site)) return rc;
    // The name is checked before any site is read.
    const char* at = site[0] ? site : g_net_site;
    if (int rc = net_check_pkg_file(name, typed, at)) return rc;
    return describe_at(at, name);
}

// The macro S_KJR takes precedence; the preference, with its built-in default, is read only when
// the macro is empty.
std::string kjr_base() {
    char base[PATH_BUF];
    mac_get_bounded("S_KJR", base, KJR_MACRO_MAX + 1);
    if (base[0]) return base;
    net_pref("kjrbase", base);
    return base;
}

// Takes the issue as "61", "-61", "kjr61" or "kjr-61" in either case; each gives the number 61 and
// the folder "kjr61" under the base. With nothing after the issue its site is shown, otherwise the
// word that follows names a package there to describe.
int net_kjr() {
    char word[PATH_BUF];
    tok_copy_bounded(word, tok_next(TOK_FILENAME), sizeof word);
    tok_lowercase(word);
    const char* p = word;
    if (std::strncmp(p, "kjr", 3) == 0) p += 3;
    if (*p == '-') ++p;
    int number = 0;
    if (!*p || tok_parse_int(p, &number) != 0) return err_report(ERR_SYNTAX);
    char issue[32], location[PATH_BUF];
    std::snprintf(issue, sizeof issue, "kjr%d", number);
    std::string base = kjr_base();
    file_path_join(location, base.c_str(), issue);
    while (*g_tok.cursor == ' ') ++g_tok.cursor;
    if (!*g_tok.cursor) return net_set_site(location, true);
    char name[PATH_BUF];
    if (int rc = net_read_name(name, sizeof name, false)) return rc;
    if (int rc = net_expect_end()) return rc;
    // Dots in the package's name become underscores before the extension is added, so "ab1.2" asks
    // for "ab1_2.pkg".
    for (char* c = name; *c; ++c)
        if (*c == '.') *c = '_';
    std::string file = std::string(name) + ".pkg";
    return describe_at(location, file.c_str());
}

int net_query() {
    if (int rc = net_expect_end()) return rc;
    say("from    ");
    out_hyper_emph(out_hyper_literal(g_net_site).c_str());
    say("\nado     ");
    out_hyper_emph(out_hyper_literal(net_ado_dir()).c_str());
    say("\nother   ");
    if (s_other_dir[0]) {
        out_hyper_emph(out_hyper_literal(s_other_dir).c_str());
        say("\n");
    } else {
        say("(current directory)\n");
    }
    return 0;
}

int net_set() {
    const char* what = tok_next(TOK_STD);
    if (std::strcmp(what, "from") == 0) {
        char loc[PATH_BUF];
        if (int rc = net_check_file_arg(loc, sizeof loc, true)) return rc;
        if (int rc = net_expect_end()) return rc;
        // The site is read and checked here although nothing is listed, so a bad location fails at
        // once and leaves the current site as it was.
        return net_set_site(loc, false);
    }
    const bool ado = std::strcmp(what, "ado") == 0;
    if (!ado && std::strcmp(what, "other") != 0) return err_report(ERR_SYNTAX);
    char* dest = ado ? s_ado_dir : s_other_dir;
    while (*g_tok.cursor == ' ') ++g_tok.cursor;
    if (!*g_tok.cursor) {
        dest[0] = '\0';
        return 0;
    }
    char dir[PATH_BUF];
    if (int rc = net_check_file_arg(dir, sizeof dir, true)) return rc;
    if (int rc = net_expect_end()) return rc;
    keyword_folder(dir);
    // The folder is tested before it is stored; a failure keeps the earlier setting.
    if (int rc = file_dir_writable(dir, true)) return rc;
    std::snprintf(dest, PATH_BUF, "%s", dir);
    if (ado) s_ado_set = true;
    return 0;
}

int news_body() {
    char news[PATH_BUF], temp[PATH_BUF];
    net_pref("newsfile", news);
    file_next_temp_name(temp);
    // The first copy is quiet so that a missing news file, code 601, can be answered with "(no
    // news)" and count as success instead of printing an error.
    int rc = file_copy_checked(news, temp, FOPEN_QUIET);
    if (rc) {
        file_erase(temp);
        if (out_hyper_to_page()) out_hyper_rule();
        if (rc == 601) {
            say("(no news)\n");
            if (out_hyper_to_page()) out_hyper_rule();
            return 0;
        }
        // Other failures are tried again without the quiet flag, so that the copy prints its own
        // message. Should this second try succeed, the news is shown after all.
        rc = file_copy_checked(news, temp, 0);
        if (rc) return rc;
    }
    TextFile file;
    if (file_text_open(&file, temp, TEXT_READ, false)) return file_error(603, temp);
    char line[NEWS_LINE_MAX + 2];
    int got;
    while ((got = file_text_getline(&file, line, sizeof line)) > 0) {
        // A result of 2 marks a line to leave out, and reading goes on. Zero ends the loop as the
        // end of the file, and a negative result ends it as a read failure, reported below as 692.
        if (got == 2) continue;
        say(net_site_markup(line) + "\n");
    }
    file_text_close(&file);
    if (got < 0) return file_error(692, news);
    if (out_hyper_to_page()) out_hyper_rule();
    return 0;
}

// Accepts a leading part of the full word with at least the minimum length: with "install" and 3,
// "ins" and "install" pass while "in" and "installs" do not.
bool is_abbrev(const char* word, const char* full, size_t minimum) {
    size_t n = std::strlen(word);
    return n >= minimum && n <= std::strlen(full) && std::strncmp(word, full, n) == 0;
}

// Picks the subcommand by its first word; no word at all shows the current site. The news flag is
// set before the news is read, so the caller learns of the request even when it fails.
int net_dispatch(bool may_act, bool* news) {
    *news = false;
    char word[TOKEN_SIZE];
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
    if (!word[0]) return net_set_site(g_net_site, true);
    if (std::strcmp(word, "cd") == 0) return net_cd();
    if (std::strcmp(word, "kjr") == 0 || std::strcmp(word, "KJR") == 0) return net_kjr();
    if (std::strcmp(word, "from") == 0) {
        char loc[PATH_BUF];
        if (int rc = net_check_file_arg(loc, sizeof loc, true)) return rc;
        if (int rc = net_expect_end()) return rc;
        return net_set_site(loc, true);
    }
    const bool get = is_abbrev(word, "get", 3);
    if (get || is_abbrev(word, "install", 3)) {
        // Installing needs may_act. Without it, get and install only describe the package, so
        // following a page's request changes nothing on disk by way of net_install.
        if (may_act) return net_install(!get);
        return net_describe();
    }
    if (std::strcmp(word, "link") == 0) return net_link();
    if (is_abbrev(word, "describe", 1)) return net_describe();
    if (is_abbrev(word, "query", 1)) return net_query();
    if (std::strcmp(word, "set") == 0) return net_set();
    if (std::strcmp(word, "clear") == 0) {
        if (int rc = net_expect_end()) return rc;
        net_host_cache_clear();
        return 0;
    }
    if (std::strcmp(word, "news") == 0) {
        *news = true;
        if (int rc = net_expect_end()) return rc;
        return news_body();
    }
    // A page gets the bare code, which net_page_end prints as "r(198);". Elsewhere the full syntax
    // error is reported.
    return out_hyper_to_page() ? 198 : err_report(ERR_SYNTAX);
}

// True when a location lies below the current site by its name.
bool in_current_site(const char* location) {
    // An empty site matches nothing, and neither does the site's own address: at least one more
    // character must follow it.
    const size_t n = std::strlen(g_net_site);
    return n && std::strncmp(location, g_net_site, n) == 0 && location[n];
}

// The site a remote help file is read from: the current site when the
// file lies in it by name (its package pages make the links), else the
// file's own folder.
std::string help_site(const char* where) {
    if (in_current_site(where)) return g_net_site;
    char folder[PATH_BUF];
    file_split_path(where, folder, nullptr);
    return folder;
}

// Copies a remote help file of the site into a new temporary file and
// opens it; 0 or the code after its message.
int open_remote_help(const std::string& site, const char* where, char* temp, TextFile* file) {
    // The temporary file is not erased here, even on failure; net_remote_help_page removes those
    // made since its mark once the page is done.
    file_next_temp_name(temp);
    if (int rc = net_copy_from_site(site.c_str(), where, temp, 0)) return rc;
    if (file_text_open(file, temp, TEXT_READ, false)) return file_error(601, where);
    return 0;
}

// One line of a remote help file as shown: trailing blanks removed, tabs
// expanded to stops every 8 columns.
std::string help_line(const char* line) {
    std::string out;
    for (const char* p = line; *p; ++p) {
        // A tab adds 1 to 8 blanks, counted from the columns already written: after "ab" it adds
        // 6, and after 8 characters a full 8. Trailing blanks go last, so a ".-" line still
        // matches in remote_help when blanks follow it.
        if (*p == '\t') out.append(8 - out.size() % 8, ' ');
        else out += *p;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

int remote_help(const char* text) {
    say("\n");
    out_hyper_rule();
    say("^display remote .hlp file^\n");
    out_hyper_rule();
    say("\n");
    tok_set_input(text);
    char where[PATH_BUF], temp[PATH_BUF];
    if (int rc = net_check_file_arg(where, sizeof where, true)) return rc;
    const std::string site = help_site(where);
    TextFile file;
    if (int rc = open_remote_help(site, where, temp, &file)) return rc;
    constexpr int HELP_LINE = 1024;
    char line[HELP_LINE];
    int got = file_text_getline(&file, line, sizeof line);
    bool skip_first = false;
    // A first line of the form ".h topic" sends the reader to topic.hlp in the same folder, with
    // the topic cut to 36 characters. This is followed once only; a second such line is skipped,
    // so two files that name each other cannot loop.
    if (got > 0 && std::strncmp(line, ".h ", 3) == 0) {
        std::string topic = std::string(line + 3).substr(0, 36);
        char folder[PATH_BUF], next[PATH_BUF];
        file_split_path(where, folder, nullptr);
        file_text_close(&file);
        if (int rc = net_join_inside(next, folder, (topic + ".hlp").c_str(), "help file")) return rc;
        say(out_hyper_literal(where) + " redirects to " + out_hyper_literal(next) + "\n\n");
        // The new name replaces the old one because the title and any later message must name the
        // file really shown. The site worked out from the first file stays in use.
        std::snprintf(where, sizeof where, "%s", next);
        if (int rc = open_remote_help(site, where, temp, &file)) return rc;
        got = file_text_getline(&file, line, sizeof line);
        // The count is tested first, since after a failed or empty read the buffer does not hold a
        // line of the new file.
        skip_first = got > 0 && std::strncmp(line, ".h ", 3) == 0;
    }
    say("Note:  Some links below may not work because you have not yet chosen to\n");
    say("       install this package.\n\n");
    // The title is the file's name as its site wrote it, without the
    // escapes its address carries it with.
    const char* base = file_base_name(where);
    out_hyper_emph(out_hyper_literal(file_is_url(where) ? file_url_unescaped(base) : base).c_str());
    say(":\n");
    for (bool first = true; got > 0 && !g_interp.break_flag; got = file_text_getline(&file, line, sizeof line)) {
        if (first && skip_first) {
            first = false;
            continue;
        }
        first = false;
        std::string shown = help_line(line);
        if (shown == ".-") out_hyper_rule();
        else say(net_site_markup(shown.c_str()) + "\n");
    }
    file_text_close(&file);
    if (!g_interp.break_flag) say("^(remote file ends)^\n");
    out_hyper_rule();
    return g_interp.break_flag;
}

int dispatch_body(void*) {
    bool news = false;
    // A typed command may install. The news flag is dropped because only net_page needs it, to
    // decide on the link back.
    return net_dispatch(true, &news);
}

int news_command(void*) {
    if (int rc = net_expect_end()) return rc;
    return news_body();
}

}  // namespace

void net_site_init() {
    // The preference is read once per run; reading it again at each command would undo the site
    // the user has moved to. The entry points below call this before they use g_net_site.
    static bool done = false;
    if (done) return;
    done = true;
    net_pref("netsite", g_net_site);
    if (g_net_site[0]) file_sysdir_path(g_net_site);
}

int net_listing(int (*body)(void*), void* arg) {
    net_site_init();
    g_net_in_net = true;
    // Taken before the body runs, so that only temporary files made by it are erased afterwards,
    // including those left by an early return.
    const int mark = file_temp_counter;
    out_hyper_begin(HYPER_LISTING);
    int rc = body(arg);
    file_erase_temps_after(mark);
    rc = out_hyper_end(rc);
    g_net_in_net = false;
    return rc;
}

// Shows a failure on the page itself, for example "r(601);". For net_page this is the only trace
// of the code, as its own result is the history position.
void net_page_end(int rc, bool back) {
    if (rc) {
        char code[32];
        std::snprintf(code, sizeof code, "\nr(%d);\n", rc);
        out_hyper_text(code);
        out_hyper_rule();
    }
    if (back) out_hyper_text("(@back:!click here to return to the previous screen@)\n");
}

const char* net_ado_dir() {
    if (!s_ado_set) {
        std::snprintf(s_ado_dir, sizeof s_ado_dir, "KJRPLUS");
        file_sysdir_path(s_ado_dir);
    }
    return s_ado_dir;
}

const char* net_other_dir() { return s_other_dir; }

void net_pref(const char* key, char* buffer) {
    // Keys without a case here, such as "diskette", default to an empty text, which callers test
    // for. The buffer must hold PATH_BUF characters.
    std::string def;
    if (std::strcmp(key, "netsite") == 0) def = NET_DEFAULT_SITE;
    else if (std::strcmp(key, "newsfile") == 0) def = std::string(NET_DEFAULT_SITE) + "/news.txt";
    else if (std::strcmp(key, "kjrbase") == 0) def = std::string(NET_DEFAULT_SITE) + "/kjr/";
    win_pref_read("Network", key, def.c_str(), buffer, PATH_BUF);
}

bool net_is_location_keyword(const char* word) {
    // The word may still carry its opening quote, which is stepped over for the system-directory
    // test.
    return file_is_diskette(word, 1) || file_is_sysdir_keyword(*word == '"' ? word + 1 : word);
}

void net_diskette_alias(char* location) {
    if (!file_is_diskette(location, 1)) return;
    char dir[PATH_BUF];
    // A folder set in the preferences wins over the built-in alias. Locations that are no diskette
    // name have already returned unchanged, so callers can pass in whatever they have.
    net_pref("diskette", dir);
    if (dir[0]) std::snprintf(location, PATH_BUF, "%s", dir);
    else file_diskette_alias(location, 1);
}

int net_read_name(char* out, int size, bool pkg) {
    const char* token = tok_next(TOK_FILENAME);
    const char* name = *token == '"' ? token + 1 : token;
    const size_t n = std::strlen(name);
    // The length is tested before strchr, which would also match the end of an empty name. Names
    // of 1 to 79 characters pass unless they begin with a separator, a colon or a comma.
    if (n < 1 || n > 79 || std::strchr("/:\\,", name[0])) return err_report(ERR_SYNTAX);
    std::snprintf(out, static_cast<size_t>(size), "%s", name);
    if (pkg) net_pkg_file_name(out, size);
    return 0;
}

// Keeps both forms: the word as typed, for checks that report on it, and the file name made from
// it, for reading.
int net_read_pkg_name(char* typed, char* file, int size) {
    if (int rc = net_read_name(typed, size, false)) return rc;
    std::snprintf(file, static_cast<size_t>(size), "%s", typed);
    net_pkg_file_name(file, size);
    return 0;
}

void net_pkg_file_name(char* name, int size) {
    const size_t len = std::strlen(name);
    if (len == 0) return;
    // A final dot means that the name has no extension: "abc." becomes "abc", while plain "abc"
    // becomes "abc.pkg" and "abc.txt" stays. Only the last part of a path is searched for a dot.
    if (name[len - 1] == '.') {
        name[len - 1] = '\0';
        return;
    }
    // The four characters and the closing null must fit; otherwise the name stays without its
    // extension rather than being cut.
    if (!std::strchr(file_base_name(name), '.') && len + 4 < static_cast<size_t>(size))
        std::snprintf(name + len, static_cast<size_t>(size) - len, ".pkg");
}

int net_expect_end() {
    while (*g_tok.cursor == ' ') ++g_tok.cursor;
    return *g_tok.cursor ? err_report(ERR_SYNTAX) : 0;
}

int net_expect_options() {
    while (*g_tok.cursor == ' ') ++g_tok.cursor;
    // The comma is left at the cursor for the option parser that from_option calls next.
    return *g_tok.cursor && *g_tok.cursor != ',' ? err_report(ERR_SYNTAX) : 0;
}

void net_today(char* buffer) {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // The C library counts months from 0 and years from 1900, so tm_mon 0 is passed as 1 and
    // tm_year 100 as 2000. The month goes before the day in this call.
    out_format_dmy(buffer, t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
}

// The one place where the current site changes. A new site replaces the old only after its
// orvex.toc has been fetched, read and found not to be switched off; show then lists it, also when
// it was loaded already.
int net_set_site(const char* location, bool show) {
    char loc[PATH_BUF];
    // Works on a copy, because callers pass g_net_site itself and the name is expanded in place
    // below.
    std::snprintf(loc, sizeof loc, "%s", location);
    if (!(std::strcmp(loc, g_net_site) == 0 && g_net_site_read)) {
        net_diskette_alias(loc);
        // Kept from before the keyword is expanded, so that the message names what was asked for.
        const std::string typed(loc);
        file_sysdir_path(loc);
        if (!absolute_location(loc)) {
            say(out_hyper_literal(typed) + " is not an absolute path or a URL\n");
            return 198;
        }
        if (int rc = net_check_location(loc)) return rc;
    }
    // Tested again because the expansion above may have turned a keyword into the very site that
    // is loaded, which then needs no new copy.
    if (!g_net_site_read || std::strcmp(loc, g_net_site) != 0) {
        char toc_name[PATH_BUF], temp[PATH_BUF];
        file_path_join(toc_name, loc, "orvex.toc");
        file_next_temp_name(temp);
        if (int rc = net_copy_from_site(loc, toc_name, temp, 0)) {
            file_erase(temp);
            site_failed(loc);
            return rc;
        }
        // From here on g_site_toc is overwritten and no longer fits g_net_site. If reading fails
        // or the site is off, the old name stays with the flag down, and the next use reads that
        // site again.
        g_net_site_read = false;
        TextFile file;
        if (file_text_open(&file, temp, TEXT_READ, false)) return file_error(603, temp);
        int rc = net_read_toc(&g_site_toc, &file);
        file_text_close(&file);
        file_erase(temp);
        if (rc) return rc;
        if (g_site_toc.off) {
            say(out_hyper_literal(loc) + " is temporarily unavailable\n");
            return 696;
        }
        std::snprintf(g_net_site, sizeof g_net_site, "%s", loc);
        g_net_site_read = true;
    }
    return show ? net_show_site(g_site_toc, g_net_site) : 0;
}

// Fills pkg from a package file of the site: the checks come first, then the folder and name are
// stored, and the file is copied to a temporary one and parsed. A failure from the copy onwards
// adds a "could not load" line naming both.
int net_load_pkg(const char* site, const char* name, PackageDesc* pkg) {
    net_pkg_clear(pkg);
    if (int rc = net_check_pkg_file(name, name, site)) return rc;
    char where[PATH_BUF], folder[PATH_BUF];
    if (int rc = net_join_inside(where, site, name, "package")) return rc;
    // The name ends in its file, so the folder split off is the site or a
    // folder below it. The file's name is kept as the site gave it (an
    // address holds it %-escaped).
    file_split_path(where, folder, nullptr);
    const std::string file = file_plain_part(name);
    pkg->site = net_pkg_store(pkg, folder);
    pkg->name = net_pkg_store(pkg, file.c_str());
    // A negative result means that the text could not be stored in the package, so nothing is
    // fetched.
    if (pkg->site < 0 || pkg->name < 0) return err_report(ERR_PACKAGE_TOO_LONG);
    net_today(pkg->date);
    char temp[PATH_BUF];
    file_next_temp_name(temp);
    int rc = net_copy_from_site(site, where, temp, 0);
    if (!rc) {
        TextFile text;
        if (file_text_open(&text, temp, TEXT_READ, false)) {
            rc = file_error(603, temp);
        } else {
            rc = net_parse_pkg(pkg, &text, false);
            file_text_close(&text);
            // The parser's -1 is not a failure for this caller and counts as loaded.
            if (rc == -1) rc = 0;
        }
    }
    file_erase(temp);
    if (rc) {
        say("could not load ");
        out_hyper_emph(out_hyper_literal(file).c_str());
        say(" from ");
        out_hyper_emph(out_hyper_literal(folder).c_str());
        say("\n");
    }
    return rc;
}

int cmd_net(int) { return net_listing(dispatch_body, nullptr); }

int cmd_news(int) { return net_listing(news_command, nullptr); }

// The Viewer's net request: the body runs into the active page; the result
// is the site history position plus 2.
int net_page(const char* text, bool may_act) {
    net_site_init();
    g_net_in_net = true;
    const int mark = file_temp_counter;
    tok_set_input(text);
    syn_accept_defaults();
    bool news = false;
    int rc = net_dispatch(may_act, &news);
    // Repeated after the request because a subcommand such as describe narrows what the parser
    // accepts, and that must not carry over to whatever is parsed next.
    syn_accept_defaults();
    file_erase_temps_after(mark);
    net_page_end(rc, !news);
    if (g_net_site_read) {
        // The first site takes slot 0, and showing the same site again keeps its slot. A different
        // one takes the next slot, and after slot 19 it wraps to 0 and overwrites what is there.
        // After a step back, the slot following the restored one is reused.
        if (s_history_pos < 0) s_history_pos = 0;
        else if (std::strcmp(s_history[s_history_pos], g_net_site) != 0)
            s_history_pos = (s_history_pos + 1) % NET_HISTORY;
        std::snprintf(s_history[s_history_pos], PATH_BUF, "%s", g_net_site);
    }
    g_net_in_net = false;
    // Gives 1 while no site has been shown; net_restore_site takes this value back.
    return s_history_pos + 2;
}

int net_remote_help_page(const char* text) {
    net_site_init();
    g_net_in_net = true;
    const int mark = file_temp_counter;
    int rc = remote_help(text);
    file_erase_temps_after(mark);
    net_page_end(rc, true);
    g_net_in_net = false;
    return rc;
}

void net_restore_site(int value) {
    // Values up to 1 carry no site, and the slot must lie within the 20 entries, so 2 to 21 pass.
    if (value <= 1 || value - 2 >= NET_HISTORY) return;
    s_history_pos = value - 2;
    if (std::strcmp(s_history[s_history_pos], g_net_site) != 0) {
        std::snprintf(g_net_site, sizeof g_net_site, "%s", s_history[s_history_pos]);
        // Only the name is put back here; the contents still belong to the other site, and the
        // next net_set_site reads the right ones.
        g_net_site_read = false;
    }
}
