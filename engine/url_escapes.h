// The %-escapes of addresses: a byte written as "%" and two hexadecimal
// digits, as a server decodes it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The text with every byte for which carried is false written as a
// %-escape ("%20" for a blank, "%C3%A9" for the two bytes of an accented
// letter); the other bytes as they are.
std::string file_url_escaped(std::string_view text, bool (*carried)(unsigned char));
// The text with its %-escapes of printable bytes read back as those bytes:
// a name as its site wrote it. An escape of a control character, and a "%"
// that begins no escape, stay as they are.
std::string file_url_unescaped(std::string_view text);
// The length of an address as its reader gives it, each %-escape one byte.
size_t file_url_length(std::string_view address);
