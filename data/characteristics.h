// Characteristics of variables and of the dataset.
#pragma once

// Copies the characteristic owner[name] into the buffer (empty when absent).
char* dat_char_get(const char* owner, const char* name, char* buffer, int size);
