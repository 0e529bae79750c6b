// The package sites: the current site and the places packages go, shared by
// net, ado and the installer.
#pragma once

#include <string>
#include <string_view>

#include "engine/limits.h"
#include "net/pkg_files.h"

// On while net, news, ado or their pages run: file arguments then print
// their long message.
extern bool g_net_in_net;
extern char g_net_site[PATH_BUF];    // current site, ending in "/" once set
extern bool g_net_site_read;         // its table of contents is held

// The ado directory: the one net set ado gave, else KJRPLUS.
const char* net_ado_dir();
// The directory ancillary files go to; empty for the current directory.
const char* net_other_dir();

// DISKETTE (after an optional double quote) becomes the directory of the
// preference Network\diskette; unset, a drive this system does not have,
// so that the location is not found.
void net_diskette_alias(char* location);
// True when a location word (after an optional double quote) is one that
// net cd, net from and the places read as a keyword for a local folder:
// DISKETTE or a system-directory keyword (ORVEX, UPDATES, BASE, SITE,
// KJRPLUS, PERSONAL, OLDPLACE), exactly.
bool net_is_location_keyword(const char* word);
// A preference of the Network section into the buffer (PATH_BUF bytes).
void net_pref(const char* key, char* buffer);

// Reads a package or link name: 1 to 79 characters, not beginning with "/",
// ":" or "\" (a leading double quote skipped); with pkg, ".pkg" is added
// unless the name has an extension, and a trailing "." is dropped instead.
// 0, or the invalid-syntax code after its message.
int net_read_name(char* out, int size, bool pkg);
// Reads a package name as net_read_name does into typed, and its file
// name (net_pkg_file_name) into file; both buffers of size bytes. 0 or the
// invalid-syntax code.
int net_read_pkg_name(char* typed, char* file, int size);
// A package name's file name: ".pkg" added unless its last component has
// an extension; a trailing "." dropped instead.
void net_pkg_file_name(char* name, int size);
// 0 when nothing but blanks is left on the line, else invalid syntax.
int net_expect_end();
// 0 when nothing but blanks, or options after a comma, are left on the
// line, else invalid syntax.
int net_expect_options();

// Names are read in parts by the file layer's one rule (engine/path_parts.h):
// "/", "\" and ":" each separate two parts, "." and empty parts are left
// out and ".." takes back a part.
//
// The lowest level a relative name reaches from its starting folder: 0
// when it never climbs above it, -k when its ".." parts climb k levels.
int net_climb_depth(const char* name);
// The number of folders of a location below its top (the host and port of
// an address, the root of a folder).
int net_location_depth(const char* location);
// Joins a name read from a site to the site's folder or address as its
// parts alone: false, with out untouched, when the name climbs above that
// folder. Joined to an address, every byte an address cannot carry as it
// stands (a blank, a control character, a byte above 127, "%", "?", "#",
// ";" and the like) is %-escaped, so the server reads the name's own bytes;
// the site itself is kept as it was written.
bool net_inside_name(char* out, const char* site, const char* name);
// The same for a name whose refusal is reported (a package file, a package
// name, a contents entry, a help redirect); what names it in the message.
// 0, or 198 after the message when the name is refused.
int net_join_inside(char* out, const char* site, const char* name, const char* what);
// Joins a path to move to (net cd, a link of the site, an update source's
// files location) to the site; its ".." parts climb, but never above the
// site's top: 0, or 198 after the message, so a joined address keeps its
// host and port and a joined folder stays absolute. Joined to an address,
// its parts are %-escaped as net_inside_name's are.
int net_join_below_top(char* out, const char* site, const char* path);
// The rule for a package's file name (a typed package name, or one a
// listing offers, after ".pkg" is added) at a site: at least one part, none
// of them "..", and the last a plain file name, so that the folder the
// description is read from is the site or a folder below it. 0, or 198
// after a message that shows the name as given, before the site is read.
int net_check_pkg_file(const char* file, const char* shown, const char* site);
// 0 when the ".." parts of a location stay below its top and, for an
// address, it holds no "?" or "#" (net_check_fragment); else 198 after the
// message.
int net_check_location(const char* location);
// 0 unless the location is an address holding "?" or "#", which would cut
// every name joined to it (the query or the fragment); then 198 after the
// message. A site or an update source is never such an address.
int net_check_fragment(const char* location);
// Joins a path to move to (a relative net cd, a link of the site, an
// update source's files location) as net_join_below_top does; on a folder
// site the folder it names must then lie, its links resolved, inside the
// folder the path climbs to by its ".." parts (the site itself when it
// climbs none). 0, or 198 or 603 after the message.
int net_join_move(char* out, const char* site, const char* path);

// A folder site is read only inside itself: a location named inside a
// folder site, its links resolved, must lie below the site's folder, its
// links resolved. 0 with the location to read into resolved (PATH_BUF
// bytes): the resolved one, or the location itself for an address or a
// missing name (its reader reports it). Otherwise 603, after the file
// error and a line that says why unless quiet.
int net_site_resolve(const char* site, const char* location, char* resolved, bool quiet);
// Copies a file of a site into the target, as file_copy_checked does with
// the flags, after net_site_resolve (quiet with FOPEN_QUIET): nothing is
// read from outside a folder site.
int net_copy_from_site(const char* site, const char* location, const char* target, int flags);

// 0 when the folder is no symbolic link (or is missing); 603 after a
// message naming it when it is one, so nothing is installed through it.
int net_refuse_link(const char* dir);
// 0 when a file's destination is no folder; 603 when it is one, after the
// file error of a file that cannot be opened and a line that says why.
int net_refuse_folder(const char* dest);

// Makes a location the current site, reading its table of contents, and
// with show lists it; 0 or a return code.
int net_set_site(const char* location, bool show);
// Loads a package description from a site; 0 or a return code.
int net_load_pkg(const char* site, const char* name, PackageDesc* pkg);
// Today in the form "15 Aug 2000" (12 bytes).
void net_today(char* buffer);
// net install (install set) or net get over the rest of the line.
int net_install(bool install);

// Sets the current site to the preference Network\netsite (the maker's
// site unless set) the first time a site command runs.
void net_site_init();
// The Viewer's net request over the text, written into the active page;
// the site history position plus 2.
int net_page(const char* text, bool may_act);
// The Viewer returning to a page of that value: its history entry becomes
// current again.
void net_restore_site(int value);
// Runs a body of net, news, ado or update in a Results-window listing
// context with the in-net flag on; the temporary files it made are erased.
int net_listing(int (*body)(void*), void* arg);
// Ends a Viewer page: the code line on failure, and the back link.
void net_page_end(int rc, bool back);
// The Viewer's ado request: the list and describe subcommands, or only
// uninstall on an uninstall page (acting only when may_act); the code.
int net_ado_page(const char* text, bool uninstall_page, bool may_act);
// The Viewer's update request, written into the active page; the code.
int net_update_page(const char* text);
// The Viewer's display of a help file of a site (a file or an address),
// written into the active page; the code.
int net_remote_help_page(const char* text);
