// Benchmark: copy of a 100 MB web file from a server on 127.0.0.1, run as a
// user runs it (a do-file through the program), in MB/s, beside curl
// fetching the same file when curl is installed.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_server.h"
#include "bench/bench_util.h"

namespace {

constexpr size_t FILE_BYTES = 100u << 20;



double best(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.front();
}

}  // namespace

int main() {
    char dir[] = "/tmp/orvex-bench-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
    std::string body(FILE_BYTES, ' ');
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + (i * 7919) % 26);
    BenchServer server({{"/big.bin", body}});
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/big.bin";
    const std::string dofile = std::string(dir) + "/fetch.do";
    std::FILE* f = std::fopen(dofile.c_str(), "w");
    std::fprintf(f, "copy %s big.bin, replace\n", url.c_str());
    std::fclose(f);
    const double mb = FILE_BYTES / 1e6;

    std::vector<double> t;
    for (int i = 0; i < 3; ++i) t.push_back(bench_program_seconds({ORVEX_EXE, "/q", "/e", "do", dofile}));
    if (best(t) < 0) {
        std::printf("copy failed\n");
        return 1;
    }
    std::printf("copy of a 100 MB web file: %.2f s, %.0f MB/s (best of 3, program start included)\n", best(t),
                mb / best(t));
    t.clear();
    for (int i = 0; i < 3; ++i) t.push_back(bench_program_seconds({"curl", "-s", "-o", "big.curl", url}));
    if (best(t) > 0) std::printf("curl, the same file:        %.2f s, %.0f MB/s (best of 3)\n", best(t), mb / best(t));
    else std::printf("curl not available\n");
    unlink("big.bin");
    unlink("big.curl");
    unlink("fetch.do");
    unlink("fetch.log");
    return 0;
}
