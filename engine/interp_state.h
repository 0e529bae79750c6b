// The interpreter state that every layer reads: the shared integers and flags, the
// current command line, the poll step and the current matrix type.
#pragma once
#include <csignal>
#include <cstdint>

#include "engine/limits.h"

// Shared integers of the interpreter, in their fixed order.
struct InterpState {
    int matsize = 40;
    int cmd_counter = 1;          // incremented before each command, wraps to 1
    int ado_stamp = 0;            // command count when the last ado-file loaded
    volatile std::sig_atomic_t break_flag = 0;  // set asynchronously by Break
    int break_enabled = 1;        // cleared by nobreak
    int poll_counter = 0;
    int poll_interval = 100;
    int poll_interval_est = 1000; // estimators poll less often
    int poll_ms = 10;             // minimum time between two message pumps
    int break_held = 0;           // Breaks held off: poll steps report none
};
extern InterpState g_interp;

// Holds a Break off for the life of the scope: the poll steps report none,
// so work that must not stop half-way (reading back the preserved copy)
// runs to its end; a Break that came meanwhile stays in the break flag for
// the code after the scope to see.
class BreakHold {
public:
    BreakHold() { ++g_interp.break_held; }
    ~BreakHold() { --g_interp.break_held; }
    BreakHold(const BreakHold&) = delete;
    BreakHold& operator=(const BreakHold&) = delete;
};

// Interpreter flags read and written by the control-flow commands.
struct InterpFlags {
    int executing = 1;        // 0 while the lines of an untaken block are read
    int last_if = 0;          // value of the last if condition at this level
    int exit_request = 0;
    int shutdown_request = 0;
    int last_rc = 0;
    int rc = 0;               // _rc, stored by capture
    int running_program = 0;
    int last_by_group = 1;
    int by_state = 0;         // 0 outside by, 1 first group, 2 later groups
};
extern InterpFlags g_flags;

extern char g_cmdbuf[CMD_BUF_SIZE + 1];  // the current command line
extern char g_cmdword[12];               // first token, at most 11 characters
extern char g_cmdline_kept[1000];        // outermost line before expansion
extern int g_committed_vars;             // variables surviving this command

// Clock stamps for timing with set rmsg.
struct ClockStamp {
    int hour, minute, second, ticks, month, day, year;
};
void sys_clock_now(ClockStamp* s, bool full);
void sys_clock_elapsed(const ClockStamp* first, const ClockStamp* second, int result[2]);

// Counts one poll step; calls win_poll every poll interval. Returns the break
// flag, or 0 while a BreakHold holds Breaks off.
int sys_poll_step();
// Counts n poll steps at once, for loops that go a block of observations at
// a time; polls when one step at a time would have polled within them.
int sys_poll_steps(int n);

// The matrix type under which matrix operations find and create matrices;
// every command starts in type 5, the current estimation results.
extern int mat_current_type;

// Keeps the matrix type of the enclosing scope: saves it on construction
// (switching to a given type when one is passed) and puts it back when the
// scope ends, on every return path.
class MatTypeGuard {
public:
    MatTypeGuard() : saved_(mat_current_type) {}
    explicit MatTypeGuard(int type) : saved_(mat_current_type) { mat_current_type = type; }
    ~MatTypeGuard() {
        if (armed_) mat_current_type = saved_;
    }
    MatTypeGuard(const MatTypeGuard&) = delete;
    MatTypeGuard& operator=(const MatTypeGuard&) = delete;

    // Puts the saved type back now; the scope's end then leaves the type as
    // the code after this point sets it.
    void restore() {
        mat_current_type = saved_;
        armed_ = false;
    }
    int saved() const { return saved_; }

private:
    int saved_;
    bool armed_ = true;
};

// True when word abbreviates keyword to at least minimum characters.
bool syn_abbrev_match(const char* word, const char* keyword, int minimum);
