// Services of the operating system that the engine needs.
#pragma once
#include <cstdint>
#include <string>

// Full path of the running executable (links resolved); empty when unknown.
std::string plat_exe_path();
bool plat_stdin_tty();
bool plat_stdout_tty();
// Milliseconds of a monotonic clock.
int64_t plat_monotonic_ms();
// The user's home directory ("/" when unknown).
std::string plat_home_dir();
// The folder of the user's own data files of the desktop: $XDG_DATA_HOME
// when it is an absolute path, else ~/.local/share.
std::string plat_user_data_dir();
// Physical memory: total and available bytes; false when unknown.
bool plat_memory(uint64_t* total, uint64_t* available);
