// Temporary names and files.
#pragma once

extern int file_temp_counter;
extern int prog_temp_counter;
extern char g_temp_dir[4096];

bool file_temp_init();
void file_temp_name(char* buffer, char kind, int number);
void file_next_temp_name(char* buffer);
void file_erase_temps_after(int n);
void file_temp_erase_marker();
void prog_temp_name(char* buffer);
bool prog_temp_made_since(const char* name, int mark);
int prog_drop_temp_vars(int mark);
int prog_drop_temp_objects(int mark, int rclass);
