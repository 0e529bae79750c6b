// Loading shared modules of the program at run time.
#include "platform/module.h"

#include <dlfcn.h>

void* plat_module_open(const std::string& path, std::string* error) {
    void* m = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m && error) {
        const char* why = dlerror();
        *error = why ? why : "cannot be loaded";
    }
    return m;
}

void* plat_module_symbol(void* module, const char* name) { return module ? dlsym(module, name) : nullptr; }
