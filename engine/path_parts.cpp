// The parts of a path, read by the one rule of engine/path_parts.h.
#include "engine/path_parts.h"

#include <string_view>
#include <vector>

// The parts gone down are kept as a stack, so that a ".." takes back the nearest one and counts in
// up when none is left. For "a/../../b" the result is back 2, up 1, depth 1 and down "b".
FileNameParts file_name_parts(const char* name) {
    FileNameParts parts;
    std::vector<std::string_view> down;
    for (const char* p = name; *p;) {
        const char* end = p;
        while (*end && !file_is_sep(*end)) ++end;
        const std::string_view part(p, static_cast<size_t>(end - p));
        if (part == "..") {
            ++parts.back;
            if (down.empty()) ++parts.up;
            else down.pop_back();
        } else if (!part.empty() && part != ".") {
            down.push_back(part);
        }
        // The step passes one separator but stays on the final zero byte, which ends the loop.
        p = *end ? end + 1 : end;
    }
    parts.depth = static_cast<int>(down.size());
    for (const std::string_view& part : down) {
        if (!parts.down.empty()) parts.down += '/';
        parts.down += part;
    }
    return parts;
}

std::string file_plain_part(const char* name) {
    const char* last = name;
    for (const char* p = name; *p; ++p)
        if (file_is_sep(*p)) last = p + 1;
    // A name that ends in a separator, such as "logs/", leaves an empty last part and so gives an
    // empty result.
    const std::string part(last);
    if (part.empty() || part == "." || part == "..") return "";
    for (char c : part)
        if (static_cast<unsigned char>(c) < 32 || c == 127) return "";
    return part;
}
