// Characteristics of variables and of the dataset.
#include "data/characteristics.h"

char* dat_char_get(const char*, const char*, char* buffer, int size) {
    if (size > 0) buffer[0] = 0;
    return buffer;
}
