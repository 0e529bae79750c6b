// The display command and its directives, and the reader of a %format.
#pragma once

// The same engine for the extended macro function : display: the rest of
// the line is rendered into the buffer (MACRO_BUF bytes) and nothing is
// printed; the directives that only the command knows are read as
// expressions. 0 or a return code.
int cmd_display_buffer(char* buffer);
// Reads the format after a "%" that was the current token: the next token
// (blank the only separator) with "%" before it, parsed by var_parse_format
// in the given mode. -1 when invalid; else the text is copied into the
// buffer (FORMAT_TEXT_MAX + 1 bytes) and the result is 2 for a string
// format, 1 otherwise.
int syn_format_arg(char* buffer, int mode);
