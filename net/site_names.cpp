// Names read from a site joined to its folder or address: a name may not
// climb out of the site, and a joined location never leaves its host or
// turns into a local path. The parts of a name are read by the file
// layer's one rule (engine/path_parts.h), the rule the joiner follows, and
// what is joined is the name as read: its parts alone, with "/" between
// them, so no "..", no leading separator and no drive reaches the joiner.
// Joined to an address, every byte of the parts that an address cannot
// carry as it stands is %-escaped, so the server reads the name the site
// wrote. Refusals echo the names inert.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/char_class.h"
#include "engine/file_layer.h"
#include "engine/output.h"
#include "engine/path_parts.h"
#include "engine/url_escapes.h"
#include "net/net_site.h"

namespace {

// The part of a location below its top: the path after the host (and port)
// of an address, the rest after the root (and a drive) of a folder.
const char* below_top(const char* location) {
    if (file_is_url(location)) {
        const char* host = std::strstr(location, "://") + 3;
        while (*host && *host != '/') ++host;
        return host;
    }
    const char* p = location;
    if (p[0] && p[1] == ':') p += 2;
    return p;
}

// True for a byte that a part of an address's path carries as it stands:
// letters, digits, "-", ".", "_", "~", the "/" between parts, and the marks
// "!", "$", "&", "'", "(", ")", "*", "+", ",", "=", ":" and "@". Every
// other byte is %-escaped.
bool carried_as_is(unsigned char c) {
    if (is_letter(static_cast<char>(c)) || is_digit(static_cast<char>(c))) return true;
    return c != 0 && std::strchr("-._~/!$&'()*+,=:@", c) != nullptr;
}

// The parts of a name as they are joined to a site. Joined to an address,
// each byte an address cannot carry as it stands is %-escaped ("%20" for a
// blank, "%C3%A9" for the two bytes of an accented letter), as a server
// decodes it. A blank or a control character would end the request line;
// a byte above 127 is refused or misread by strict servers; a server cuts a
// path at "?" (the query) and "#" (the fragment), and some cut a part at ";"
// (its parameters), before they resolve "." and "..", so "..?x" would be
// read as ".."; and "%" begins an escape: "a%41" would be read as "aA", and
// "%2e%2e" as "..". An address typed whole is never passed through here.
std::string joinable(const char* site, const std::string& parts) {
    return file_is_url(site) ? file_url_escaped(parts, carried_as_is) : parts;
}

// Prints a refusal, its names inert, and a line end.
void refuse(const std::string& text) {
    OutStyleGuard style(STYLE_ERROR);
    out_hyper_plain((out_inert(text) + "\n").c_str());
}

}  // namespace

int net_climb_depth(const char* name) { return -file_name_parts(name).up; }

int net_location_depth(const char* location) { return file_name_parts(below_top(location)).depth; }

bool net_inside_name(char* out, const char* site, const char* name) {
    const FileNameParts parts = file_name_parts(name);
    if (parts.up > 0) return false;
    file_path_join(out, site, joinable(site, parts.down).c_str());
    return true;
}

int net_join_inside(char* out, const char* site, const char* name, const char* what) {
    if (net_inside_name(out, site, name)) return 0;
    refuse(std::string(what) + " " + name + " climbs above the folder of " + site);
    return 198;
}

int net_join_below_top(char* out, const char* site, const char* path) {
    const FileNameParts parts = file_name_parts(path);
    if (parts.up > net_location_depth(site)) {
        refuse(std::string(path) + " climbs above the top of " + site);
        return 198;
    }
    std::string climbed;
    for (int i = 0; i < parts.up; ++i) climbed += "../";
    file_path_join(out, site, (climbed + joinable(site, parts.down)).c_str());
    return 0;
}

int net_check_pkg_file(const char* file, const char* shown, const char* site) {
    const FileNameParts parts = file_name_parts(file);
    if (parts.up > 0) refuse(std::string("package ") + shown + " climbs above the folder of " + site);
    else if (parts.back > 0 || file_plain_part(file).empty()) refuse(std::string("package ") + shown + " does not name a plain file");
    else return 0;
    return 198;
}

int net_check_location(const char* location) {
    if (file_name_parts(below_top(location)).up > 0) {
        refuse(std::string(location) + " climbs above its top folder");
        return 198;
    }
    return net_check_fragment(location);
}

int net_check_fragment(const char* location) {
    // An address's "#" begins its fragment, which is never sent, and its
    // "?" its query, which a server does not read as a path: every name
    // joined after either would be cut there, and each request would ask
    // for the same place.
    if (!file_is_url(location)) return 0;
    const char* cut = std::strpbrk(location, "?#");
    if (!cut) return 0;
    refuse(std::string(location) + " holds \"" + *cut + "\": every name joined to it would be cut there");
    return 198;
}

int net_join_move(char* out, const char* site, const char* path) {
    if (int rc = net_join_below_top(out, site, path)) return rc;
    // The folder the path climbs to by its ".." parts (the site itself when
    // it climbs none); the move is checked against it, as a move there and
    // then down would be.
    char from[PATH_BUF];
    std::string climbed;
    for (int i = file_name_parts(path).up; i > 0; --i) climbed += "../";
    file_path_join(from, site, climbed.c_str());
    if (file_is_url(site) || file_name_parts(out).down == file_name_parts(from).down) return 0;
    char resolved[PATH_BUF];
    return net_site_resolve(from, out, resolved, false);
}

int net_site_resolve(const char* site, const char* location, char* resolved, bool quiet) {
    std::snprintf(resolved, PATH_BUF, "%s", location);
    // A missing name is left to the reader, which reports it as not found;
    // a link to nowhere cannot be resolved and is refused with the rest.
    if (file_is_web_name(location) || file_kind(location) == FILE_KIND_MISSING) return 0;
    if (!file_is_url(site) && file_resolves_below(location, site, resolved)) return 0;
    if (quiet) return 603;
    const std::string name = out_inert(location);
    file_error(603, name.c_str());
    refuse(name + " leads outside the folder of " + site);
    return 603;
}

int net_copy_from_site(const char* site, const char* location, const char* target, int flags) {
    char resolved[PATH_BUF];
    if (int rc = net_site_resolve(site, location, resolved, flags & FOPEN_QUIET)) return rc;
    return file_copy_checked(resolved, target, flags);
}

int net_refuse_link(const char* dir) {
    std::string name(dir);
    while (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.pop_back();
    if (file_kind(name.c_str()) != FILE_KIND_LINK) return 0;
    refuse("cannot install through " + name + ": it is a symbolic link");
    return 603;
}

int net_refuse_folder(const char* dest) {
    if (file_kind(dest) != FILE_KIND_DIR) return 0;
    const std::string name = out_inert(dest);
    file_error(603, name.c_str());
    refuse(name + " is a folder, not a file");
    return 603;
}
