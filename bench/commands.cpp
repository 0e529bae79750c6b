// Benchmark runner: a do-file through the program as `orvex /e do` runs it, every line timed.
//
// Usage: bench_commands TIMES DOFILE
//
// Starts the program exactly as the console program does, with the switches
// /q /e do DOFILE, and times each line of the do-file from the moment the
// command loop takes it to the moment it has run (macro expansion, parse,
// dispatch, the command and its output), on the monotonic clock. The lines
// of the do-file itself are written to TIMES, one a line: microseconds, a
// tab, the return code, a tab and the line as read. Lines run by loops or
// programs inside it count toward the line that ran them. The program's own
// output goes where the console program's goes (the log of the batch run).
#include <cstdio>
#include <string>

#include "bench/line_times.h"
#include "engine/startup.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_commands TIMES DOFILE\n");
        return 2;
    }
    std::FILE*& times = bench_times_file();
    times = std::fopen(argv[1], "w");
    if (!times) {
        std::perror(argv[1]);
        return 2;
    }
    g_line_hook = bench_time_line;
    std::string program = argv[0];
    std::string q = "/q", e = "/e", d = "do", file = argv[2];
    char* words[] = {program.data(), q.data(), e.data(), d.data(), file.data(), nullptr};
    int rc = sys_main(5, words);
    std::fclose(times);
    return rc < 0 || rc > 255 ? 255 : rc;
}
