// The file types .do, .dta and .gph registered with the windowed program
// the way a Linux desktop keeps them for its user: a shared-mime-info
// package that names the types, and a desktop entry for each action.
#pragma once
#include <string>

// An action on a file type: the desktop entry that offers it, the switch
// of the program that takes the file, and the command run on the file.
struct FileTypeAction {
    const char* entry;       // the desktop entry's file name
    const char* mime;        // the type it acts on
    const char* name;        // the name a file manager shows
    const char* data_area;   // the data area of the run, as a start-up switch
    const char* option;      // the switch followed by the file
    const char* command;     // the command run on the file
};
// The actions, the opening action of each type before its others.
extern const FileTypeAction FILE_TYPE_ACTIONS[];
extern const int FILE_TYPE_ACTION_COUNT;

// A file handed to the windowed program with an action's switch, as a
// desktop opens it: the action and the path as the program received it.
struct StartFile {
    const FileTypeAction* action = nullptr;
    std::string path;
};

// The action whose switch the word is, or null.
const FileTypeAction* file_type_action_for(const char* option);

// The shared-mime-info package of the three types.
std::string file_types_mime_package();
// An argument of a desktop entry's Exec line, written so that a launcher
// hands it on as it is: in double quotes (with "\", "`", "$" and a double
// quote escaped) when it holds a character the line reserves, "%" doubled,
// and each backslash doubled for the entry file. Empty for an argument
// with a control character, which no entry can carry.
std::string file_types_exec_arg(const std::string& arg);
// The desktop entry of an action for the program at the path; empty when
// the path cannot be written in an entry.
std::string file_types_desktop_entry(const FileTypeAction& action, const std::string& program);

// Registers the types in the user's data folder (mime/packages and
// applications) for the program at the path, then lets the desktop's tools
// take them in where they are installed: update-mime-database,
// update-desktop-database, and xdg-mime, which makes each type's opening
// action its default. Without force nothing is done when every file is
// there already. The files are written as a set, so a failure (a folder
// that cannot be written, a full disk) replaces none of the old ones. True
// when the files are there; failures are not reported.
bool file_types_register(const std::string& program, bool force);
