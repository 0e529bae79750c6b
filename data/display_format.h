// Parsed display formats.
#pragma once

struct DisplayFormat {
    int just;        // 1 right, -1 left, 0 centred
    int width;       // 1 to 99
    int decimals;
    int cls;         // 'f', 's' or 'g'
    char type;       // 'e', 'f', 'g', 's', 'x' or 'd'
    char comma;      // 'c' or ' '
};
