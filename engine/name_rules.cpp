// The rules of names: which texts may name a variable or another named object.
#include "engine/name_rules.h"

#include <cstring>
#include <iterator>

#include "engine/char_class.h"
#include "engine/messages.h"

namespace {

// Longest name of a variable (and of the other named things that share the
// rules).
constexpr size_t NAME_MAX = 8;

// Words that end a varlist or begin another part of the standard syntax.
const char* const RESERVED_WORDS[] = {"with", "using", "if", "in", "%", "=", ","};
// Names the expression language gives a meaning of its own.
const char* const RESERVED_NAMES[] = {"_pred", "_b",       "_n",    "_N",   "float",
                                      "double", "int",     "long",  "_uniform", "_coef",
                                      "_rc",   "_pi",      "byte"};

bool in_list(const char* name, const char* const* list, size_t n) {
    for (size_t k = 0; k < n; ++k)
        if (std::strcmp(name, list[k]) == 0) return true;
    return false;
}

}  // namespace

int var_check_name(const char* name, int report) {
    static const char BAD[] = "\\!@#$%^&*()-+=[]{}:;,'\"~<>?/|.";
    const size_t n = std::strlen(name);
    bool ok = n >= 1 && n <= NAME_MAX &&
              (is_letter(static_cast<unsigned char>(name[0])) || name[0] == '_');
    for (size_t k = 1; ok && k < n; ++k)
        if (std::strchr(BAD, name[k])) ok = false;
    if (ok) return 0;
    return report ? err_name(1, name) : 198;
}

int var_check_reserved(const char* name) {
    if (!in_list(name, RESERVED_NAMES, std::size(RESERVED_NAMES))) return 0;
    return err_name(1, name);
}

bool var_name_reserved(const char* name) {
    return in_list(name, RESERVED_WORDS, std::size(RESERVED_WORDS)) ||
           in_list(name, RESERVED_NAMES, std::size(RESERVED_NAMES)) || std::strcmp(name, "_cons") == 0 ||
           std::strcmp(name, "_all") == 0;
}
