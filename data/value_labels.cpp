// Value labels: sets of integer values with their texts.
#include "data/value_labels.h"

// The value-label store is not built yet: no set holds any entry.
bool lab_value_text(HeapObject* set, char* buffer, double x, int length)
{
    (void)set;
    (void)x;
    if (buffer && length > 0) buffer[0] = 0;
    return false;
}

int lab_max_text_len(HeapObject* set)
{
    (void)set;
    return 0;
}
