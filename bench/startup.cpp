// Benchmark: time from start to the first prompt, and the time to run a
// do-file of 100,000 comment lines.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <spawn.h>

extern char** environ;

namespace {

// Runs one program to its end and returns the wall time in milliseconds, process creation
// included. Input comes from the given file and standard output is discarded, so no terminal takes
// part in the figure.
double run_ms(const std::vector<std::string>& args, const std::string& stdin_file) {
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which outlive the spawn; the list must end with a
    // null pointer.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, stdin_file.c_str(), 0, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", 1, 0);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) {
        std::perror("spawn");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    auto t1 = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&fa);
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Takes a copy, so sorting leaves the caller's order alone. The middle element is exact for odd
// counts: index 10 of 21, index 2 of 5. The vector must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    std::string exe = ORVEX_EXE;
    char dir[] = "/tmp/orvex-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    if (chdir(dir) != 0) return 1;
    std::string empty = std::string(dir) + "/empty.txt";
    std::FILE* f = std::fopen(empty.c_str(), "w");
    std::fclose(f);
    std::string dofile = std::string(dir) + "/comments.do";
    f = std::fopen(dofile.c_str(), "w");
    // Even lines use the block form and odd lines the star form, 50,000 of each.
    for (int i = 0; i < 100000; ++i) std::fputs(i % 2 ? "* a comment line\n" : "/* a comment */\n", f);
    std::fclose(f);

    // Start-up to the first prompt: a session whose input is empty starts,
    // shows its prompt and ends at once.
    std::vector<double> t;
    for (int i = 0; i < 21; ++i) t.push_back(run_ms({exe}, empty));
    std::printf("start-up to first prompt and exit: %.2f ms (median of 21)\n", median(t));

    // Drops the start-up times so that the second median covers the do-file runs alone.
    t.clear();
    for (int i = 0; i < 5; ++i) t.push_back(run_ms({exe, "/q", "/e", "do", dofile}, empty));
    std::printf("do-file of 100,000 comment lines: %.1f ms (median of 5)\n", median(t));
    return 0;
}
