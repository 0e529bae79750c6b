// File layer and file return codes.
#pragma once

// FileOpenFlags
enum : int {
    FOPEN_WRITE = 1, FOPEN_TEXT = 2, FOPEN_DEVICE = 4, FOPEN_QUIET = 8, FOPEN_REPLACE = 16,
    FOPEN_PUBLIC = 32, FOPEN_SEARCH = 64, FOPEN_APPEND = 128, FOPEN_NOCHECKSUM = 256,
    FOPEN_LOCAL = 512
};

// Opens a file; returns a descriptor or minus a return code after printing
// the failure's message (unless FOPEN_QUIET). The name buffer (PATH_BUF
// bytes) may be changed in place.
int file_open(char* name, int flags);
int file_close(int fd);
long long file_read(int fd, void* buffer, long long n);
long long file_write(int fd, const void* buffer, long long n);
void file_write_checked_reset();
int file_write_checked(int fd, const void* buffer, long long n);
int file_erase(const char* name);
bool file_exists(const char* name);
long long file_size(int fd);
// Adds the extension (without its dot) when the name's last component has none.
void file_add_ext(char* name, const char* ext);
void file_apply_prefix(char* name);
int file_error(int code, const char* name);
void file_msg_print(const char* name, const char* text);
// Joins a directory and a name into the buffer.
void file_path_join(char* buffer, const char* dir, const char* name);
// Turns backslashes into slashes and maps a drive letter as the platform does.
void file_native_path(const char* name, char* out);
bool file_is_url(const char* name);
