// Listings of a site's table of contents and of package pages, through the
// hypertext output layer.
#include "net/pkg_show.h"

#include <cstdio>
#include <cstring>

#include "engine/file_layer.h"
#include "engine/interp_state.h"
#include "engine/output.h"
#include "engine/path_parts.h"
#include "net/net_site.h"

namespace {

// The link kinds a page may keep live in text from a site: a help topic
// (no scheme, "help" or a scheme the Viewer does not know) or a keyword
// search. Every other scheme acts (installs, uninstalls, updates, opens a
// browser, asks for a site) and is shown as plain text.
bool link_is_safe(const std::string& target) {
    // For "net:install foo" the scheme is "net", which is on the list, so the link is refused.
    // Blanks around the scheme are trimmed first, otherwise " net " would miss the exact
    // comparison below.
    size_t colon = target.find(':');
    if (colon == std::string::npos) return true;
    std::string scheme = target.substr(0, colon);
    while (!scheme.empty() && scheme.front() == ' ') scheme.erase(0, 1);
    while (!scheme.empty() && scheme.back() == ' ') scheme.pop_back();
    // The longest word in the list has nine letters, so a scheme this long could not match; the
    // result is the same as running the loop.
    if (scheme.size() > 20) return true;
    static const char* const acting[] = {"net",      "ado",     "adorm",    "web",       "browser",
                                         "http",     "back",    "adosearch", "netfrom",  "rnethelp",
                                         "update",   "updatebox"};
    for (const char* s : acting)
        if (scheme == s) return false;
    return true;
}

// A name that can stand inside a link's markup.
bool linkable(const char* name) { return !std::strpbrk(name, "@!^"); }

// A directory of the listing is a folder below the site: a name that is an
// address, starts at a root or is a keyword net cd reads as a local folder
// would move to another host or a local folder, so it is shown without its
// link.
bool below_site(const char* name) {
    return !file_is_url(name) && !file_is_sep(name[0]) && !net_is_location_keyword(name);
}

// Writes one row: the name, as a link when all the tests pass and as emphasized text otherwise,
// then the description. The caller's linked flag can only withhold the link, never force it.
void entry_line(const char* scheme, const char* name, const char* desc, bool linked) {
    out_hyper_blanks(4);
    // A name shows its control characters as "?"; one that holds any is no
    // link.
    const std::string shown = out_inert(name);
    // An equal inert copy proves that the name holds no control characters; the comparison is by
    // content, since one side is a std::string.
    if (linked && linkable(name) && shown == name && out_hyper_to_page()) {
        char link[600];
        std::snprintf(link, sizeof link, "@%s %s!%s@", scheme, name, name);
        out_hyper_text(link);
    } else {
        out_hyper_emph(out_hyper_literal(name).c_str());
    }
    // Descriptions line up 18 characters after the start of the name. A name of 10 gets 8 blanks;
    // one of 18 or more still gets a single blank, so the two never run together.
    const int n = static_cast<int>(std::strlen(name));
    out_hyper_blanks(18 - n < 1 ? 1 : 18 - n);
    // The description may bring its own links, so it is filtered rather than made literal like the
    // name.
    out_hyper_text(net_site_markup(desc).c_str());
    out_hyper_newline();
}

// One group of the site listing; false when Break ended it.
bool entry_group(const SiteToc& toc, unsigned char kind, const char* heading, const char* command,
                 const char* tail, const char* scheme) {
    bool any = false;
    for (int i = 0; i < toc.entry_count; ++i) any = any || toc.kinds[i] == kind;
    // An empty group prints no heading, but it returns true so that the caller goes on to the next
    // group.
    if (!any) return true;
    out_hyper_newline();
    out_hyper_text(heading);
    out_hyper_emph(command);
    out_hyper_text(tail);
    for (int i = 0; i < toc.entry_count; ++i) {
        if (toc.kinds[i] != kind) continue;
        if (g_interp.break_flag) return false;
        const char* name = toc.text(toc.names[i]);
        // Only directories have to lie below the site. Places and packages are passed as linkable
        // whatever they name, and entry_line still applies its own tests.
        entry_line(scheme, name, toc.text(toc.entry_descs[i]), kind != TOC_DIR || below_site(name));
    }
    return true;
}

// The "[n] " index and "package NAME from SITE".
void package_line(const PackageDesc& pkg, int mode) {
    // An index of zero or less means the package has no place in a numbered list. net_trk_each
    // counts its entries from 1.
    if (pkg.index > 0 && !(mode & PKG_SHOW_NO_INDEX)) {
        char index[24];
        std::snprintf(index, sizeof index, "[%d] ", pkg.index);
        out_hyper_text(index);
    }
    out_hyper_text("package ");
    out_hyper_emph(out_hyper_literal(net_pkg_shown_name(pkg.name_text())).c_str());
    out_hyper_text(" from ");
    out_hyper_text(out_hyper_literal(pkg.site_text()).c_str());
    out_hyper_newline();
}

int summary(const PackageDesc& pkg, int mode) {
    out_hyper_newline();
    package_line(pkg, mode);
    if (mode & PKG_SHOW_DESCRIBE_LINK) {
        // The short form carries either a describe link or the bare title, not both. The link
        // identifies the package by install_number, not by the index that package_line prints.
        out_hyper_blanks(6);
        std::string title = pkg.desc_count ? pkg.title() : "(click here to list files)";
        char link[PKG_POOL + 64];
        // Inside a link "!" ends the target and "@" ends the link, so a title holding either would
        // break the markup. Such a title is written as site text, without the describe link.
        if (linkable(title.c_str())) {
            std::snprintf(link, sizeof link, "@ado:describe [*%d]!%s@\n", pkg.install_number, title.c_str());
            out_hyper_text(link);
        } else {
            out_hyper_text((net_site_markup(title.c_str()) + "\n").c_str());
        }
    } else if (pkg.desc_count) {
        out_hyper_blanks(6);
        out_hyper_emph(net_site_markup(pkg.title()).c_str());
        out_hyper_newline();
    }
    return 0;
}

void install_file_line(const PackageDesc& pkg, int i, int mode) {
    const char* name = pkg.file(i);
    out_hyper_blanks(6);
    // The length test keeps a file called just ".hlp" from counting as a help file.
    const bool help_file = std::strlen(name) > 4 && std::strcmp(name + std::strlen(name) - 4, ".hlp") == 0;
    char where[PATH_BUF];
    // net_inside_name fills where, which only the rnethelp link uses, but a name it rejects gets
    // no link in either mode.
    if (out_hyper_to_page() && help_file && linkable(name) && out_inert(name) == name &&
        net_inside_name(where, pkg.site_text(), name)) {
        char link[2 * PATH_BUF + 32];
        // With hints the link opens the help file at its address on the site. Without them it
        // names a help topic instead: "foo.hlp" becomes "@foo!foo.hlp@".
        if (mode & PKG_SHOW_HINTS) {
            // The address stands between quotes in the markup, so a quote within it would end it
            // early. When this test fails, control falls through to the plain name at the end.
            if (!std::strchr(where, '"') && linkable(where)) {
                std::snprintf(link, sizeof link, "@rnethelp:\"%s\"!%s@\n", where, name);
                out_hyper_text(link);
                return;
            }
        } else {
            std::string topic(file_base_name(name));
            topic = topic.substr(0, topic.find('.'));
            std::snprintf(link, sizeof link, "@%s!%s@\n", topic.c_str(), name);
            out_hyper_text(link);
            return;
        }
    }
    out_hyper_text(out_hyper_literal(name).c_str());
    out_hyper_newline();
}

void hint(const PackageDesc& pkg, bool install) {
    const int name_len = static_cast<int>(std::strlen(pkg.name_text()));
    if (out_hyper_to_page()) {
        // The headings before this are 18 and 15 characters long, so 34 and 37 blanks both start
        // the link after 52 characters.
        out_hyper_blanks(install ? 34 : 37);
        if (!linkable(pkg.name_text())) return;
        char link[PATH_BUF + 64];
        std::snprintf(link, sizeof link, install ? "(@net:install %s!click here to install@)" : "(@net:get %s!click here to get@)",
                      pkg.name_text());
        out_hyper_text(link);
        return;
    }
    // The name's length is taken off the blanks so that a longer name starts further left: a
    // five-letter name gets 36 blanks for install and 39 for get.
    out_hyper_blanks((install ? 41 : 44) - name_len);
    out_hyper_text("(type ");
    out_hyper_emph(((install ? "net install " : "net get ") + net_pkg_shown_name(pkg.name_text())).c_str());
    out_hyper_text(")");
}

int full_page(const PackageDesc& pkg, int mode) {
    out_hyper_newline();
    out_hyper_rule();
    package_line(pkg, mode);
    out_hyper_rule();
    out_hyper_newline();
    out_hyper_emph("TITLE");
    if (mode & PKG_SHOW_UNINSTALL_LINK) {
        out_hyper_blanks(48);
        char link[80];
        std::snprintf(link, sizeof link, "@adorm:uninstall [*%d]!(click here to uninstall)@", pkg.install_number);
        out_hyper_text(link);
    }
    out_hyper_newline();
    out_hyper_blanks(6);
    // The temporary string lives until the whole call is finished, so its c_str() stays valid
    // here.
    out_hyper_text(pkg.desc_count ? net_site_markup(pkg.title()).c_str() : "(none)");
    out_hyper_text("\n\n");
    out_hyper_emph("DESCRIPTION/AUTHOR(S)");
    out_hyper_newline();
    if (pkg.desc_count <= 1) {
        out_hyper_blanks(6);
        out_hyper_text("(none)\n");
    }
    for (int i = 1; i < pkg.desc_count; ++i) {
        // Break leaves the page where it stands, without the closing rule, and the flag goes back
        // to the caller.
        if (g_interp.break_flag) return g_interp.break_flag;
        out_hyper_blanks(6);
        out_hyper_text(net_site_markup(pkg.desc(i)).c_str());
        out_hyper_newline();
    }
    int installs = 0;
    // The sum is a count only because the test yields 0 or 1; the passes below compare with those
    // same two values, and another value would list the file in neither.
    for (int i = 0; i < pkg.file_count; ++i) installs += net_file_is_ado_hlp(pkg.file(i));
    if (pkg.file_count == 0) {
        out_hyper_newline();
        out_hyper_emph("INSTALLATION AND ANCILLARY FILES");
        out_hyper_newline();
        out_hyper_blanks(6);
        out_hyper_text("(none)\n");
    }
    for (int pass = 0; pass < 2; ++pass) {
        const bool install = pass == 0;
        // Skips a section with no files. With three files of which two install, both passes run;
        // with three of three, the second is skipped. An empty package skips both, having printed
        // "(none)" above.
        if ((install && installs == 0) || (!install && installs == pkg.file_count)) continue;
        out_hyper_newline();
        out_hyper_emph(install ? "INSTALLATION FILES" : "ANCILLARY FILES");
        if (mode & PKG_SHOW_HINTS) hint(pkg, install);
        out_hyper_newline();
        for (int i = 0; i < pkg.file_count; ++i) {
            if (net_file_is_ado_hlp(pkg.file(i)) != (install ? 1 : 0)) continue;
            if (g_interp.break_flag) return g_interp.break_flag;
            if (install) {
                install_file_line(pkg, i, mode);
            } else {
                out_hyper_blanks(6);
                out_hyper_text(out_hyper_literal(pkg.file(i)).c_str());
                out_hyper_newline();
            }
        }
    }
    if (mode & PKG_SHOW_INSTALLED) {
        out_hyper_newline();
        out_hyper_emph("INSTALLED ON");
        out_hyper_newline();
        out_hyper_blanks(6);
        out_hyper_text(net_site_markup(pkg.date).c_str());
        out_hyper_newline();
    }
    out_hyper_rule();
    return 0;
}

}  // namespace

std::string net_site_markup(const char* raw) {
    // Control characters are replaced before the scan, so no later step sees them. The pointer
    // below refers into this string, which must therefore outlive the loop.
    const std::string inert = out_inert(raw);
    const bool page = out_hyper_to_page();
    const char* text = inert.c_str();
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p != '@') {
            out += *p;
            continue;
        }
        // A doubled "@" is already an escaped one. It has to be handled before the search for a
        // closing "@", which would otherwise take the pair for an empty link.
        if (p[1] == '@') {
            out += "@@";
            ++p;
            continue;
        }
        // An "@" that opens no link is the character itself.
        const char* end = std::strchr(p + 1, '@');
        if (!end) {
            out += "@@";
            continue;
        }
        // Outside a page the link is copied whole, both "@" included, and left to the output
        // layer. Setting p to the closing "@" lets the loop step past it.
        if (!page) {
            out.append(p, static_cast<size_t>(end - p) + 1);
            p = end;
            continue;
        }
        // In a page "@net:install foo!click@" shrinks to "click", and "@net:install foo@", having
        // no "!", to "net:install foo". The inner text ends at the first "@", so what is left
        // cannot contain one.
        std::string inner(p + 1, end);
        size_t bang = inner.find('!');
        std::string target = inner.substr(0, bang);
        if (link_is_safe(target)) out += "@" + inner + "@";
        else out += bang == std::string::npos ? target : inner.substr(bang + 1);
        p = end;
    }
    return out;
}

std::string net_pkg_shown_name(const char* name) {
    std::string s(name);
    // The size test comes first because size() - 4 would wrap around for a shorter name and make
    // compare throw. "foo.pkg" gives "foo".
    if (s.size() >= 4 && s.compare(s.size() - 4, 4, ".pkg") == 0) s.resize(s.size() - 4);
    return s;
}

int net_show_site(const SiteToc& toc, const char* site) {
    out_hyper_rule();
    out_hyper_text(out_hyper_literal(site).c_str());
    out_hyper_newline();
    // The first description line serves as the title; the others follow below the rule as body
    // text.
    if (toc.desc_count) {
        out_hyper_emph(net_site_markup(toc.text(toc.descs[0])).c_str());
        out_hyper_newline();
    } else {
        out_hyper_text("(no title)\n");
    }
    out_hyper_rule();
    if (g_interp.break_flag) return g_interp.break_flag;
    if (toc.desc_count > 1) out_hyper_newline();
    for (int i = 1; i < toc.desc_count; ++i) {
        if (g_interp.break_flag) return g_interp.break_flag;
        out_hyper_text(net_site_markup(toc.text(toc.descs[i])).c_str());
        out_hyper_newline();
    }
    if (toc.entry_count == 0) {
        out_hyper_newline();
        out_hyper_text("This site provides additions and other materials for use with Orvex but\n");
        out_hyper_text("provides no table of contents.  No doubt you have a memo from somebody\n");
        out_hyper_text("telling you what you can -");
        out_hyper_emph("net install");
        out_hyper_text("- and -");
        out_hyper_emph("net get");
        out_hyper_text("-.\n");
        out_hyper_rule();
        return g_interp.break_flag;
    }
    // The groups run left to right, and Break in one makes entry_group return false, which skips
    // the remaining groups and the closing rule.
    if (entry_group(toc, TOC_LINK, "PLACES you could -", "net link", "- to:\n", "net:link") &&
        entry_group(toc, TOC_DIR, "DIRECTORIES you could -", "net cd", "- to:\n", "net:cd") &&
        entry_group(toc, TOC_PKG, "PACKAGES you could -", "net describe", "-:\n", "net:describe"))
        out_hyper_rule();
    return g_interp.break_flag;
}

int net_show_pkg(const PackageDesc& pkg, int mode) {
    // Hints, the install date and the uninstall link take effect only on the full page and the
    // describe link only in the summary; the no-index bit works in both.
    return (mode & PKG_SHOW_FULL) ? full_page(pkg, mode) : summary(pkg, mode);
}
