// The accelerator tables: keys that raise frame commands and do-file editor commands.
#include "ui/common/accelerators.h"

const AccelEntry GLOBAL_ACCELERATORS[] = {
    {'O', ACCEL_CTRL, 20},  {'S', ACCEL_CTRL, 46},  {'S', ACCEL_CTRL | ACCEL_SHIFT, 21},
    {'L', ACCEL_CTRL, 79},  {'C', ACCEL_CTRL, 6},   {'C', ACCEL_CTRL | ACCEL_SHIFT, 131},
    {'V', ACCEL_CTRL, 7},   {'K', ACCEL_CTRL, 89},  {'1', ACCEL_CTRL, 11},
    {'2', ACCEL_CTRL, 12},  {'3', ACCEL_CTRL, 13},  {'4', ACCEL_CTRL, 14},
    {'5', ACCEL_CTRL, 15},  {'6', ACCEL_CTRL, 16},  {'7', ACCEL_CTRL, 48},
    {'8', ACCEL_CTRL, 86},  {'9', ACCEL_CTRL, 85},  {0, 0, 0},
};

const AccelEntry DOEDIT_ACCELERATORS[] = {
    {'N', ACCEL_CTRL, 27},        {'O', ACCEL_CTRL, 20},         {'S', ACCEL_CTRL, 46},
    {'S', ACCEL_CTRL | ACCEL_SHIFT, 21},                          {'P', ACCEL_CTRL, 10},
    {'F', ACCEL_CTRL, 28},        {ACCEL_F3, 0, 90},             {'G', ACCEL_CTRL, 90},
    {'H', ACCEL_CTRL, 92},        {'I', ACCEL_CTRL, 93},         {'I', ACCEL_CTRL | ACCEL_SHIFT, 94},
    {'Y', ACCEL_CTRL, 95},        {'Y', ACCEL_CTRL | ACCEL_SHIFT, 96},                          {'U', ACCEL_CTRL, 97},
    {'L', ACCEL_CTRL, 105},       {'B', ACCEL_CTRL, 104},        {'5', ACCEL_CTRL, 107},
    {ACCEL_LEFT, ACCEL_ALT, 99},  {ACCEL_RIGHT, ACCEL_ALT, 98},  {ACCEL_UP, ACCEL_ALT, 100},
    {ACCEL_DOWN, ACCEL_ALT, 101}, {0, 0, 0},
};

int accel_lookup(const AccelEntry* table, int key, int modifiers) {
    for (const AccelEntry* e = table; e->key; ++e)
        if (e->key == key && e->modifiers == modifiers) return e->id;
    return 0;
}
