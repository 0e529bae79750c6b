// Names read from a site joined to its folder or address: a name may not
// climb out of the site, and a joined location never leaves its host or
// turns into a local path. Refusals echo the names inert.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/file_layer.h"
#include "engine/output.h"
#include "net/net_site.h"

namespace {

bool is_sep(char c) { return c == '/' || c == '\\'; }

// The part of a location below its top: the path after the host of an
// address, the rest after the root (and a drive) of a folder.
const char* below_top(const char* location) {
    if (file_is_url(location)) {
        const char* host = std::strstr(location, "://") + 3;
        while (*host && !is_sep(*host)) ++host;
        return host;
    }
    const char* p = location;
    if (p[0] && p[1] == ':') p += 2;
    return p;
}

// Prints a refusal, its names inert, and a line end.
void refuse(const std::string& text) {
    OutStyleGuard style(STYLE_ERROR);
    out_hyper_plain((out_inert(text) + "\n").c_str());
}

}  // namespace

int net_climb_depth(const char* name) {
    int depth = 0, lowest = 0;
    for (const char* p = name; *p;) {
        const char* end = p;
        while (*end && !is_sep(*end)) ++end;
        const std::string_view part(p, static_cast<size_t>(end - p));
        if (part == "..") lowest = std::min(lowest, --depth);
        else if (!part.empty() && part != ".") ++depth;
        p = *end ? end + 1 : end;
    }
    return lowest;
}

int net_location_depth(const char* location) {
    int depth = 0;
    for (const char* p = below_top(location); *p;) {
        const char* end = p;
        while (*end && !is_sep(*end)) ++end;
        const std::string_view part(p, static_cast<size_t>(end - p));
        if (part == "..") depth = std::max(0, depth - 1);
        else if (!part.empty() && part != ".") ++depth;
        p = *end ? end + 1 : end;
    }
    return depth;
}

int net_join_inside(char* out, const char* site, const char* name, const char* what) {
    if (net_climb_depth(name) < 0) {
        refuse(std::string(what) + " " + name + " climbs above the folder of " + site);
        return 198;
    }
    file_path_join(out, site, name);
    return 0;
}

int net_join_below_top(char* out, const char* site, const char* path) {
    if (net_climb_depth(path) < -net_location_depth(site)) {
        refuse(std::string(path) + " climbs above the top of " + site);
        return 198;
    }
    file_path_join(out, site, path);
    return 0;
}

int net_check_location(const char* location) {
    if (net_climb_depth(below_top(location)) < 0) {
        refuse(std::string(location) + " climbs above its top folder");
        return 198;
    }
    return 0;
}

int net_refuse_link(const char* dir) {
    std::string name(dir);
    while (name.size() > 1 && is_sep(name.back())) name.pop_back();
    if (file_kind(name.c_str()) != 3) return 0;
    refuse("cannot install through " + name + ": it is a symbolic link");
    return 603;
}
