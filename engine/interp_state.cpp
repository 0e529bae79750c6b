// The interpreter state that every layer reads, and the poll step.
#include "engine/interp_state.h"

#include <cstring>
#include <ctime>

#include "platform/platform.h"

#include "engine/front_end.h"
#include "engine/memory.h"

// Holds the state the command loop and dispatcher share: the line buffer, its command word and the
// run flags. Long work calls the poll steps, which count towards an interval, call win_poll once
// it is reached, and report a pending Break. The clock functions supply the times that
// prog_report_rc prints.
InterpState g_interp;
InterpFlags g_flags;
char g_cmdbuf[CMD_BUF_SIZE + 1];
char g_cmdword[12];
char g_cmdline_kept[1000];
int g_committed_vars = 0;
int mat_current_type = OBJ_EST;

int sys_poll_step() {
    if (++g_interp.poll_counter >= g_interp.poll_interval) win_poll();
    // While break_held is set the result is 0, but break_flag is left as it is, so a Break still
    // pending shows once the hold ends.
    return g_interp.break_held ? 0 : g_interp.break_flag;
}

int sys_poll_steps(int n) {
    g_interp.poll_counter += n;
    if (g_interp.poll_counter >= g_interp.poll_interval) win_poll();
    return g_interp.break_held ? 0 : g_interp.break_flag;
}

// With keyword "shell" and minimum 2, "sh" matches, "s" is too short and "shells" too long.
bool syn_abbrev_match(const char* word, const char* keyword, int minimum) {
    if (word[0] != keyword[0]) return false;
    size_t wl = std::strlen(word);
    if (wl > std::strlen(keyword) || static_cast<int>(wl) < minimum) return false;
    return std::strncmp(word, keyword, wl) == 0;
}

void sys_clock_now(ClockStamp* s, bool full) {
    // The mask keeps the count of hundredths non-negative in an int; it wraps to 0 after about 248
    // days.
    s->ticks = static_cast<int>((plat_monotonic_ms() / 10) & 0x7fffffff);
    // Overwrites the -1 by which prog_report_rc knows that no start time was taken.
    s->hour = 0;
    if (!full) return;
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    s->hour = tm.tm_hour;
    s->minute = tm.tm_min;
    s->second = tm.tm_sec;
    s->month = tm.tm_mon + 1;
    s->day = tm.tm_mday;
    s->year = tm.tm_year + 1900;
}

void sys_clock_elapsed(const ClockStamp* first, const ClockStamp* second, int result[2]) {
    int d = second->ticks - first->ticks;
    // A wrap between the two stamps gives a negative difference, reported as no time.
    if (d < 0) d = 0;
    // 1234 ticks give 12 and 34, printed as 12.34.
    result[0] = d / 100;
    result[1] = d % 100;
}
