// Command input, do-file reader and command history.
#pragma once

#include <string>

#include "engine/level_state.h"

constexpr int DOFILE_BUF = 512;
constexpr int MAX_READERS = 10;   // do-files open at once

struct DoFileReader {
    int fd;
    int pos;
    int count;
    int pushed;                   // one pushed-back character, 0 = none
    int comment_depth;            // a comment may run over several lines
    unsigned char buf[DOFILE_BUF];
};

extern int g_end_of_input;
extern int g_menu_command;         // the keyboard line came from a menu
extern int g_review_limit;         // set entries (100 at start)
extern int g_review_count;

// Keyboard input that has ended (a console whose standard input closed).
// While KBD_ENDED, a reader of further lines (a block or program body, input
// data) gets none; the command loop then sets KBD_END_LINE and takes the line
// that ends the session, without a prompt.
enum KeyboardEnd { KBD_OPEN = 0, KBD_ENDED = 1, KBD_END_LINE = 2 };
extern int g_keyboard_end;
// Keyboard lines are being read (no do-file) and have ended.
bool inp_keyboard_ended();

// Batch progress of the outermost do-file.
extern DoFileReader* g_batch_reader;
extern long long g_batch_size;
extern long long g_batch_read;
extern int g_batch_pct;

constexpr int HISTORY_SIZE = 18649;
void inp_history_init();           // the ring starts as one entry of a blank
int inp_read_line(int maximum, int dofile_allowed);
void inp_prompt();
int inp_read_do_line(char* buffer, int maximum);
void inp_history_add(const char* text);
void inp_history_get(int n, char* buffer, int size);
DoFileReader* inp_reader_open(char* name, int* rc);
int inp_reader_getc(DoFileReader* reader);
void inp_reader_close(DoFileReader* reader);
bool file_find_on_path(char* name, bool progdir_first);
bool inp_find_on_ado_path(char* name);
// The ado path is the global S_ADO, read up to this many characters: entries
// separated by blanks or ";", each possibly quoted.
constexpr int ADO_PATH_MAX = 5399;
// Moves p past the next ado-path entry and gives its directory, system
// directory words resolved and ending in "/"; false at the end of the path,
// at an unclosed quote or at an entry longer than 242 characters.
bool inp_ado_path_next_dir(const char*& p, std::string* dir);
void file_abs_path(char* path);    // buffer of PATH_BUF bytes
// Set when a do-file line was too long: the do-file ends with this code.
extern int g_input_rc;
