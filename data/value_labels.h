// Value labels: sets of integer values with their texts.
#pragma once

struct HeapObject;   // a value-label set is a heap object of kind 1

// When x is an integer with an entry in the set, copies its text (at most
// length - 1 characters and a terminator) and returns true; else false.
bool lab_value_text(HeapObject* set, char* buffer, double x, int length);
// The length of the set's longest text; 0 for none.
int lab_max_text_len(HeapObject* set);
