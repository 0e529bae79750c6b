// Extended macro functions: the value of a macro definition after ":".
#pragma once

// Reads the function word and its arguments at the tokenizer and writes the
// value into buffer (MACRO_BUF bytes); 0 or a return code after its message.
int mac_ext_function(char* buffer);
