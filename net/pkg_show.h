// Listings of a site's table of contents and of package descriptions, and
// the hypertext of text that comes from sites.
#pragma once

#include <string>

#include "net/pkg_files.h"

// Page modes of net_show_pkg (bits).
enum : int {
    PKG_SHOW_FULL = 1,
    PKG_SHOW_INSTALLED = 2,
    PKG_SHOW_HINTS = 4,
    PKG_SHOW_NO_INDEX = 8,
    PKG_SHOW_DESCRIBE_LINK = 16,
    PKG_SHOW_UNINSTALL_LINK = 32
};

// Text taken from a site, as hypertext: in a Viewer page a link that would
// do more than show help or search (install, get, uninstall, update, open a
// browser, ...) is written as its plain text; help and search links stay.
// An "@" that opens no link shows as itself, in a page and in the Results
// window. Control characters are shown as "?".
std::string net_site_markup(const char* text);
// Writes the site listing of the table of contents; the Break state.
int net_show_site(const SiteToc& toc, const char* site);
// Writes a package's page or summary; 0 or the Break state.
int net_show_pkg(const PackageDesc& pkg, int mode);
// The package name as shown: without a trailing ".pkg".
std::string net_pkg_shown_name(const char* name);
