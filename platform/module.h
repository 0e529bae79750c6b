// Loading shared modules of the program at run time.
#pragma once
#include <string>

// Opens the module at path, its symbols kept to itself; null with the
// system's reason in error when it cannot be loaded.
void* plat_module_open(const std::string& path, std::string* error);
// The address of a symbol of an open module; null when it has none.
void* plat_module_symbol(void* module, const char* name);
