// The interpreter's per-level state: what each do-file or program level sets up.
#pragma once

struct DoFileReader;

// Every do-file, run and program opens a level over the one that called it.
// This record is everything a level changes about the interpreter: a level
// saves it whole when it starts and puts it back whole when it ends, so a
// field added here is saved and restored with the rest.
struct LevelState {
    DoFileReader* reader;     // the do-file being read, null at the keyboard
    int delimit;              // 0 line mode, 1 ";" mode
    int delay;                // 50 under the delay option of do, else 0
    int local_level;          // heap kind of this level's local macros
    int nesting;              // do-files and programs open at once
    char prog_name[9];        // current program
    char prog_owner[9];       // its owning ado-file
    int prog_class;           // 0 nclass, 1 rclass, 2 sclass, 3 eclass
    int prog_line;            // line counter of the running program
    int start_version;        // version at the level's start (read by _caller())
    int start_out_level;      // output level at the level's start (read by noisily)
    int preserve_state;       // the handle of the copy preserved at this level, -1 for none

    bool operator==(const LevelState&) const = default;
};

extern LevelState g_level;
