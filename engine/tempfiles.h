// Temporary names and files.
#pragma once

#include "engine/limits.h"

extern int file_temp_counter;   // ordinary temporary files, 1 to 1333000
extern int prog_temp_counter;   // temporary object names
extern char g_temp_dir[PATH_BUF];   // the private temporary directory, ending in "/"

// Chooses the temporary directory, erases there the temporary files of the
// sessions of this machine that have ended (but the copies they kept), takes the instance number and
// creates the instance's marker file, held locked while the session runs;
// true when a marker was made.
bool file_temp_init();
// The temporary file name of a kind letter and a number (PATH_BUF bytes).
void file_temp_name(char* buffer, char kind, int number);
// Advances the counter to the next number whose ordinary temporary file
// name is free (nothing is there under it) and writes that name, absolute.
// Every ordinary temporary file name is taken through this function.
void file_next_temp_name(char* buffer);
// The absolute name of the ordinary temporary file of that number.
void file_temp_numbered(char* buffer, int number);
// Erases the ordinary temporary files numbered after n up to the counter
// that this session made: names passed over as taken stay.
void file_erase_temps_after(int n);
// Erases every ordinary temporary file that this copy may have made (at
// the end of the session), but the one kept by file_temp_keep.
void file_erase_own_temps();
// Keeps the ordinary temporary file of that number on disk when the
// session ends: a copy of the data whose name the user was given, to be
// read back with use. The file is made read-only, which marks it kept for
// every later session: none erases it, until the user does.
void file_temp_keep(int number);
void file_temp_erase_marker();
// Writes the next temporary object name ("__" and 6 base-36 digits) into a
// buffer of at least 9 bytes.
void prog_temp_name(char* buffer);
// True when the name is a temporary name made since the mark (an earlier
// value of prog_temp_counter).
bool prog_temp_made_since(const char* name, int mark);
int prog_drop_temp_objects(int mark, int rclass);
