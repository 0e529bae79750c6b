// Preserving the dataset in a temporary copy, and restoring it: the calls
// that the end of a do-file or program makes.
#pragma once

// Bits of the mode of dat_restore: every internal call carries
// RESTORE_INTERNAL; RESTORE_NOT discards the copy without restoring it, and
// RESTORE_KEEP restores and keeps the copy for another restore.
enum : int { RESTORE_INTERNAL = 1, RESTORE_NOT = 2, RESTORE_KEEP = 4 };

// Makes the preserved copy; with save unset (preserve, changed) only the
// file name, its date and the changed flag are kept. 0, or 621 when a copy
// exists already, 950 when the heap is full, or the writer's code.
int dat_preserve(int save);
// Restores (and, without RESTORE_KEEP, discards) the preserved copy. 0, or
// 622 when nothing is preserved, or (typed, mode without RESTORE_INTERNAL)
// 901 when the copy's observations cannot find room even once the data are
// cleared: the data and the copy are then left as they were. A copy that
// cannot be read back ends the program, leaving the copy on disk under the
// name printed, as nothing else can give the user the data back.
int dat_restore(int mode);
// Whether a copy is preserved.
bool dat_preserved();
// The preserve handle (-1 when nothing is preserved). The data editor sets
// it aside while it keeps copies of its own, and puts it back at its end.
int dat_preserve_handle();
void dat_preserve_handle_set(int handle);
