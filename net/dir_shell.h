// The pieces of the file commands that other code and the tests use.
#pragma once

constexpr int DIR_SIZE_BUF = 32;
// The 7-character size field of a dir line into buffer (DIR_SIZE_BUF bytes): tenths
// of a kilobyte as "   2.0k", thousands of kilobytes as "488.28M".
char* dir_size_text(char* buffer, long long size);
// Closes the open log file (resume 0), remembering it, or reopens the
// remembered one for appending (resume 1); 0 or the open's return code.
int file_log_pause(int resume);
