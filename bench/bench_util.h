// Shared by the benchmarks: running command lines as the dispatcher does.
#pragma once
#include <algorithm>
#include <chrono>
#include <cmath>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>
#include <ctime>
#include <sys/stat.h>
#include <cstdio>
#include <string>

#include "data/data_cmds.h"
#include "data/dataset.h"
#include "engine/engine_cmds.h"
#include "engine/memory.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/settings.h"
#include "engine/interp.h"
#include "engine/tokenizer.h"

using BenchHandler = int (*)(int);

// Runs one command line the way the dispatcher does: the line in the
// command buffer, the tokenizer after the command word, the per-command
// resets, and the uncommitted variables dropped afterwards.
inline int bench_run_line(BenchHandler handler, const char* line) {
    std::snprintf(g_cmdbuf, sizeof g_cmdbuf, "%s", line);
    tok_set_input(g_cmdbuf);
    tok_next(TOK_STD);
    syn_reset();
    int rc = handler(0);
    dat_set_nvar(g_committed_vars);
    return rc;
}

// Runs a handler over the text after its command word, as the dispatcher
// would, with every output of the command silenced.
inline int bench_run_args(BenchHandler handler, const std::string& args) {
    g_out.level = 5;
    syn_accept_defaults();
    tok_set_input(args.c_str());
    const int rc = handler(0);
    g_committed_vars = g_ds.nvar;
    return rc;
}

// Nanoseconds per observation of one command line; -1 on failure.
inline double bench_ns_per_obs(BenchHandler handler, const char* line, int n) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = bench_run_line(handler, line);
    auto t1 = std::chrono::steady_clock::now();
    if (rc) {
        std::printf("%s: r(%d)\n", line, rc);
        return -1;
    }
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / n;
}

// Seconds taken by f().
template <class F>
double bench_seconds(F f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

// The shortest of runs timings of f(), in milliseconds.
template <class F>
double bench_best_ms(int runs, F f) {
    double best = -1;
    for (int r = 0; r < runs; ++r) {
        const double s = bench_seconds(f);
        if (best < 0 || s < best) best = s;
    }
    return best * 1000;
}

// Processor seconds taken by f(): on a shared machine the wall clock also
// counts the time others had the processor.
template <class F>
double bench_cpu_seconds(F f) {
    const std::clock_t t0 = std::clock();
    f();
    return static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
}

// The size of a file in bytes; -1 when it cannot be read.
inline long long bench_file_bytes(const std::string& file) {
    struct stat st;
    return stat(file.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// The size of a file in MB (10^6 bytes); 0 when it cannot be read.
inline double bench_file_mb(const std::string& file) {
    const long long bytes = bench_file_bytes(file);
    return bytes < 0 ? 0 : static_cast<double>(bytes) / 1e6;
}

// Writes the text as the whole file; false when that fails.
inline bool bench_write_text(const std::string& file, const std::string& text) {
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (!f) return false;
    std::fputs(text.c_str(), f);
    return std::fclose(f) == 0;
}

// The best of repeats runs of a command line, in seconds; -1 after a message
// when a run fails.
inline double bench_best_seconds(BenchHandler handler, const char* line, int repeats) {
    double best = -1;
    for (int r = 0; r < repeats; ++r) {
        int rc = 0;
        const double s = bench_seconds([&] { rc = bench_run_line(handler, line); });
        if (rc) {
            std::printf("%s: r(%d)\n", line, rc);
            return -1;
        }
        if (best < 0 || s < best) best = s;
    }
    return best;
}

// A data area of per_obs bytes an observation (and 16 MB more) holding n
// empty observations, with the commands' notes silenced; false after a
// message when that fails.
inline bool bench_data(int n, int64_t per_obs) {
    const int64_t area = per_obs * n + (int64_t{16} << 20);
    if (mem_set_size(area) != 0) {
        std::printf("data area of %lld bytes not available\n", static_cast<long long>(area));
        return false;
    }
    g_out.level = STYLE_ERROR;   // the commands' notes are not what is measured
    char set_obs[64];
    std::snprintf(set_obs, sizeof set_obs, "set obs %d", n);
    if (bench_run_line(cmd_set, set_obs) != 0 || g_ds.nobs != n) {
        std::printf("set obs %d failed\n", n);
        return false;
    }
    return true;
}

// Runs a program in dir (the current folder when empty), its input and
// output on /dev/null, and waits for it; *use receives its resource use.
// The wait status, or -1 when it cannot be started.
inline int bench_program_run(const std::vector<std::string>& args, const std::string& dir, struct rusage* use) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", 0, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", 1, 0);
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    pid_t pid;
    extern char** environ;
    const bool started = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0;
    int status = 0;
    if (started) wait4(pid, &status, 0, use);
    posix_spawn_file_actions_destroy(&fa);
    return started ? status : -1;
}

inline bool bench_exited_ok(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Seconds that a program run takes, its input and output on /dev/null; -1
// when it cannot be started or ends with a nonzero status.
inline double bench_program_seconds(const std::vector<std::string>& args) {
    struct rusage use {};
    auto t0 = std::chrono::steady_clock::now();
    const int status = bench_program_run(args, "", &use);
    auto t1 = std::chrono::steady_clock::now();
    if (!bench_exited_ok(status)) return -1;
    return std::chrono::duration<double>(t1 - t0).count();
}

// The CPU time (user and system, in milliseconds) of a program run in dir:
// on a shared machine the wall time mostly measures the other processes.
// -1 when it cannot be started or ends with a nonzero status, whose wait
// status *status receives when given.
inline double bench_program_cpu_ms(const std::vector<std::string>& args, const std::string& dir, int* status = nullptr) {
    struct rusage use {};
    const int st = bench_program_run(args, dir, &use);
    if (status) *status = st;
    if (!bench_exited_ok(st)) return -1;
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(use.ru_utime) + ms(use.ru_stime);
}

// Runs text as a do-file written to file (removed afterwards); the do
// command's return code, 603 when the file cannot be written.
inline int bench_run_do(const std::string& file, const std::string& text) {
    if (!bench_write_text(file, text)) return 603;
    const int rc = bench_run_line(cmd_do, ("do " + file).c_str());
    std::remove(file.c_str());
    return rc;
}

// The best of three runs of a graph command from a do-file in dir, saving
// its graph there; *bytes receives the saved file's size. -1 on failure.
inline double bench_graph_seconds(const std::string& dir, const std::string& command, long long* bytes) {
    const std::string gph = dir + "/out.gph";
    const std::string dofile = dir + "/graph.do";
    if (!bench_write_text(dofile, command + " saving(\"" + gph + "\", replace)\n")) return -1;
    const double s = bench_best_seconds(cmd_do, ("do " + dofile).c_str(), 3);
    *bytes = bench_file_bytes(gph);
    std::remove(dofile.c_str());
    std::remove(gph.c_str());
    return *bytes > 0 ? s : -1;
}

// A do-file loop of n iterations of body (lines indented by the caller).
inline std::string bench_do_loop(int n, const std::string& body) {
    return "local i = 0\nwhile `i' < " + std::to_string(n) + " {\n" + body + "    local i = `i' + 1\n}\n";
}

// CPU milliseconds of one batch run of the do-file text (written to
// name.do in dir), tried three times when it fails (on a shared machine
// another instance may have taken its temporary files); -1 after the end of
// its log when every try failed.
inline double bench_do_cpu_ms(const std::string& exe, const std::string& dir, const std::string& name,
                              const std::string& text) {
    if (!bench_write_text(dir + "/" + name + ".do", text)) return -1;
    int status = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const double ms = bench_program_cpu_ms({exe, "/q", "/e", "do", name + ".do"}, dir, &status);
        if (ms >= 0) return ms;
    }
    if (status == -1) std::perror("spawn");
    else
        std::fprintf(stderr, "%s.do: %s %d\n", name.c_str(), WIFEXITED(status) ? "exit" : "signal",
                     WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    const std::string cmd = "tail -4 " + dir + "/" + name + ".log >&2";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "no log %s.log\n", name.c_str());
    return -1;
}

// Microseconds per unit of the timed do-file over the base one (the same
// set-up without the measured lines): the difference of the median CPU
// times of repeats runs of each, divided by units (below 0 when the unit
// costs less than the noise); NaN on failure.
inline double bench_do_us_per_unit(const std::string& exe, const std::string& dir, const std::string& base,
                                   const std::string& timed, int units, int repeats) {
    std::vector<double> a, b;
    for (int r = 0; r < repeats; ++r) {
        const double s = bench_do_cpu_ms(exe, dir, "base", base);
        const double t = s < 0 ? -1 : bench_do_cpu_ms(exe, dir, "timed", timed);
        if (s < 0 || t < 0) return std::nan("");
        a.push_back(s);
        b.push_back(t);
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return (b[b.size() / 2] - a[a.size() / 2]) * 1000.0 / units;
}

// What a benchmark that times the program on do-files takes from its command
// line and environment: the programs to time (the arguments, else the one
// built beside it), ORVEX_BENCH_SCALE=n dividing its counts by n,
// ORVEX_BENCH_REPEATS runs of each measure, and a scratch folder of its own.
struct BenchDoSetup {
    std::vector<std::string> exes;
    int scale = 1;
    int repeats = 3;
    std::string dir;
};

inline bool bench_do_setup(int argc, char** argv, const char* default_exe, BenchDoSetup* s) {
    for (int i = 1; i < argc; ++i) s->exes.emplace_back(argv[i]);
    if (s->exes.empty()) s->exes.emplace_back(default_exe);
    if (const char* e = std::getenv("ORVEX_BENCH_SCALE")) s->scale = std::max(1, std::atoi(e));
    if (const char* e = std::getenv("ORVEX_BENCH_REPEATS")) s->repeats = std::max(1, std::atoi(e));
    char dir[] = "/tmp/orvex-bench-XXXXXX";
    if (!mkdtemp(dir)) return false;
    s->dir = dir;
    return true;
}
