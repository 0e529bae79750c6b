// The installed-package record orvex.trk of an install directory.
#pragma once

#include <functional>
#include <string>

#include "net/pkg_files.h"

// Opens the directory's orvex.trk for reading; true on failure.
bool net_trk_open(TextFile* file, const char* dir);
// Reads the entries of the directory's orvex.trk in order, each with its
// index from 1, and calls fn on each until fn returns nonzero. 0 at the end
// of the file, fn's code, the code of an entry that cannot be read, or -2
// when there is no orvex.trk to open.
int net_trk_each(const char* dir, const std::function<int(PackageDesc&)>& fn);
// Appends the package as a new entry with the next install number (stored
// in the description); 0 or a return code.
int net_trk_add(const char* dir, PackageDesc* pkg);
// Erases the package's files that no other entry lists and removes its
// entry (found by its index); 0 or a return code.
int net_trk_remove(PackageDesc* pkg, const char* dir);
// The letter folder of an installed file: its first character in lower
// case, when that character names a folder by itself; empty for ".", a
// byte above ASCII (the start of a multi-byte character), a blank or a
// control character, and such a file lies in the folder itself.
std::string net_letter_folder(const std::string& name);
// The letter folder of a file update ado puts in place, lettered: as
// net_letter_folder when the first character is "_", an ASCII letter or a
// digit (the folders update makes), else empty.
std::string net_update_letter_folder(const std::string& name);
// The path an installation file is installed and recorded under, relative
// to the ado folder: its letter folder, "/" and the name; the name alone
// when it has no letter folder. net install writes it; ado uninstall
// erases a file recorded there or as the name alone.
void net_trk_file_path(char* out, int size, const char* name);
