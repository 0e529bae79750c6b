// The File actions of the frame: Open, Do, Save, Save As, Filename and Save
// Graph, which ask through the prompter and type their command lines.
#pragma once
#include <string>
#include <vector>

// The first character of a path that a typed command line cannot carry
// inside double quotes (a double quote ends it, "$" and "`" expand, a
// control character splits or ends the line); 0 when there is none.
int win_path_bad_char(const char* path);
// True when the path can be typed; otherwise a stop box names the
// character and the path, and nothing is typed.
bool win_path_typeable(const char* path);

struct StartFile;
// The command line that runs a file a desktop handed the windowed program:
// the action's command and the path in double quotes. Empty, after the
// stop box of win_path_typeable, when the path cannot be typed.
std::string win_start_command(const StartFile& start);

// The lines the actions type, each ending in a carriage return.
std::string win_use_line(const std::string& path);
std::string win_do_line(const std::string& path);
std::string win_save_line(const std::string& path, bool replace);

// The actions. The dialogs keep a folder of their own between uses.
void win_file_open();
void win_file_do();
void win_file_save_as();
void win_file_save();
void win_file_filename();
// Save Graph: graph_shown tells whether the Graph window shows a graph.
void win_file_save_graph(bool graph_shown);
// Writes the recorded graph to a .gph file through the whole-file writer:
// 0, or a stop box's reason after it was shown.
int win_save_graph_gph(const std::string& path);
// S&ave Review Contents: asks for a do-file and writes the commands,
// oldest first, each ended by CR LF, through the whole-file writer.
void win_review_save(const std::vector<std::string>& commands);
// 0, or 1 after the stop box telling why the file could not be written.
int win_review_save_to(const std::string& path, const std::vector<std::string>& commands);
// The folder the next file dialog starts in (empty: the current one).
void win_file_dialog_reset();
// Asks for an existing file through the Open or Save As dialog, starting in
// the dialogs' folder with a name and the first filter chosen; a name
// chosen without extension takes default_ext. The full path, or empty when
// cancelled; the dialogs' folder becomes the one of the choice. With
// filter, it gets the filter chosen; must_exist false lets Save As name a
// new file.
std::string win_ask_file(bool save, const std::string& caption, const std::vector<std::string>& filters,
                         const std::string& default_ext, const std::string& file_name, int* filter = nullptr,
                         bool must_exist = true);
