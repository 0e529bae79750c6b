// Benchmark of hexdump, analyze over a 1 GB comma-separated text file
// (beside wc -l over the same file), and of search over ten key files of
// 1 MB, each in MB/s. The files go to TMPDIR (else /tmp), so the reads come
// from the page cache; a first argument sets another size of the text file
// in MB. Both the wall clock and the processor time are shown.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/bench_util.h"
#include "engine/macros.h"
#include "net/net_cmds.h"

namespace {

constexpr long long MB = 1000000;
constexpr int KEY_FILES = 10;

std::string temp_dir() {
    const char* t = std::getenv("TMPDIR");
    return std::string(t && *t ? t : "/tmp") + "/orvex_bench_hex_" + std::to_string(getpid());
}

// Lines as a data file holds them: ten comma-separated fields of numbers
// and short words.
bool write_text(const std::string& file, long long bytes) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    std::mt19937_64 gen(2024);
    std::uniform_int_distribution<int> num(0, 999999);
    static const char* const words[] = {"alpha", "beta", "gamma", "delta", "epsilon"};
    std::string block;
    long long written = 0;
    while (written < bytes) {
        block.clear();
        while (block.size() < (1 << 20)) {
            char line[160];
            int k = std::snprintf(line, sizeof line, "%d,%d.%02d,%s,%d,%d,%s,%d.%d,%d,%d,%d\n", num(gen),
                                  num(gen) % 1000, num(gen) % 100, words[num(gen) % 5], num(gen), num(gen) % 7,
                                  words[num(gen) % 5], num(gen), num(gen) % 10, num(gen), num(gen) % 3, num(gen));
            block.append(line, static_cast<size_t>(k));
        }
        if (std::fwrite(block.data(), 1, block.size(), f) != block.size()) {
            std::fclose(f);
            return false;
        }
        written += static_cast<long long>(block.size());
    }
    return std::fclose(f) == 0;
}

// A key file of about 1 MB: entries of the usual shape.
bool write_key(const std::string& file, int seed) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    std::mt19937 gen(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> n(0, 99999);
    long long written = 0;
    while (written < MB) {
        int a = n(gen), b = n(gen);
        int k = std::fprintf(f,
                             ".e [R] @topic%d@\n.t Title of the entry %d\n.o topic%d\n.a Author %d\n"
                             ".k key-word%d lin-ear reg-ression est%d\n.x\nDetail line of entry %d.\n\n",
                             a, b, a, b % 100, a % 1000, b, a);
        if (k < 0) break;
        written += k;
    }
    return std::fclose(f) == 0;
}

// The best of three runs of a command line with its output dropped: wall
// and processor seconds; false after a message when a run fails.
bool best_of_three(BenchHandler handler, const std::string& line, double* wall, double* cpu) {
    *wall = -1;
    for (int r = 0; r < 3; ++r) {
        g_out.level = 5;
        double c = 0;
        int rc = 0;
        double w = bench_seconds([&] { c = bench_cpu_seconds([&] { rc = bench_run_line(handler, line.c_str()); }); });
        g_out.level = 0;
        if (rc) {
            std::printf("%s: r(%d)\n", line.c_str(), rc);
            return false;
        }
        if (*wall < 0 || w < *wall) *wall = w, *cpu = c;
    }
    return true;
}

void report(const char* what, double mb, double wall, double cpu) {
    std::printf("%-34s %8.1f MB  %7.3f s  %8.1f MB/s  (cpu %7.3f s, %8.1f MB/s)\n", what, mb, wall, mb / wall,
                cpu, mb / cpu);
}

}  // namespace

int main(int argc, char** argv) {
    const long long size_mb = argc > 1 ? std::atoll(argv[1]) : 1024;
    if (mem_set_size(MEM_DEFAULT_SIZE) != 0) return 1;
    g_set.more = 1;
    const std::string dir = temp_dir();
    if (mkdir(dir.c_str(), 0700) != 0) return 1;
    const std::string text = dir + "/data.csv";
    std::printf("writing %lld MB of text and %d key files of 1 MB in %s\n", size_mb, KEY_FILES, dir.c_str());
    bool ok = write_text(text, size_mb * MB);
    for (int i = 1; i <= KEY_FILES && ok; ++i)
        ok = write_key(dir + "/orvex" + std::to_string(i) + ".key", i);
    if (!ok) {
        std::printf("could not write the files\n");
        return 1;
    }

    // Warm the page cache, then the best of three of each.
    const std::string wc = "wc -l \"" + text + "\" > /dev/null";
    if (std::system(wc.c_str()) != 0) return 1;
    const double text_mb = bench_file_mb(text);
    double wall = 0, cpu = 0;
    if (!best_of_three(cmd_hexdump, "hexdump \"" + text + "\", analyze", &wall, &cpu)) return 1;
    report("hexdump, analyze", text_mb, wall, cpu);

    double wc_best = -1;
    for (int r = 0; r < 3; ++r) {
        double w = bench_seconds([&] { (void)std::system(wc.c_str()); });
        if (wc_best < 0 || w < wc_best) wc_best = w;
    }
    std::printf("%-34s %8.1f MB  %7.3f s  %8.1f MB/s\n", "wc -l (for comparison)", text_mb, wc_best,
                text_mb / wc_best);

    mac_set("S_ADO", (dir + "/").c_str());
    double key_mb = 0;
    for (int i = 1; i <= KEY_FILES; ++i) key_mb += bench_file_mb(dir + "/orvex" + std::to_string(i) + ".key");
    if (!best_of_three(cmd_search, "search linear regression", &wall, &cpu)) return 1;
    report("search over ten key files", key_mb, wall, cpu);

    for (int i = 1; i <= KEY_FILES; ++i) std::remove((dir + "/orvex" + std::to_string(i) + ".key").c_str());
    std::remove(text.c_str());
    rmdir(dir.c_str());
    return 0;
}
