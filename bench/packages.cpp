// Benchmark: the package tools as a user runs them (a do-file through the
// program): ado listing an orvex.trk of 1,000 packages, and net install of a
// package of 100 files from a site served on 127.0.0.1. The program's own
// start, timed on an empty do-file, is taken off.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_server.h"
#include "bench/bench_util.h"

namespace {

constexpr int PACKAGES = 1000;
constexpr int FILES = 100;



void write(const std::string& name, const std::string& text) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) std::exit(1);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Best of five runs of a do-file, less the best empty run.
double best_of(const std::string& dofile, double start) {
    std::vector<double> t;
    for (int i = 0; i < 5; ++i) t.push_back(bench_program_seconds({ORVEX_EXE, "/q", "/e", "do", dofile}));
    std::sort(t.begin(), t.end());
    if (t.front() < 0) return -1;
    return std::max(0.0, t.front() - start);
}

}  // namespace

int main() {
    char dir[] = "/tmp/orvex-bench-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
    const std::string d(dir);
    setenv("HOME", dir, 1);
    write("empty.do", "\n");
    std::vector<double> t;
    for (int i = 0; i < 5; ++i) t.push_back(bench_program_seconds({ORVEX_EXE, "/q", "/e", "do", d + "/empty.do"}));
    const double start = *std::min_element(t.begin(), t.end());

    // An orvex.trk as 1,000 installations leave it.
    mkdir((d + "/trk").c_str(), 0755);
    char head[16];
    std::snprintf(head, sizeof head, "* %08d\r\n", PACKAGES);
    std::string trk = std::string(head) +
                      "*! version 1.0.0\r\n* Do not erase or edit this file\r\n"
                      "* It is used by Orvex to track the ado and help\r\n* files you have installed.\r\n\r\n";
    for (int i = 1; i <= PACKAGES; ++i) {
        std::string n = std::to_string(i);
        trk += "S http://www.example.org/users/pkg" + n + "\r\nN pkg" + n + ".pkg\r\nD 15 Aug 2000\r\nU " + n +
               "\r\nd Package number " + n + " of the benchmark\r\nd Author " + n +
               "\r\nf p/pkg" + n + ".ado\r\nf p/pkg" + n + ".hlp\r\ne\r\n";
    }
    write(d + "/trk/orvex.trk", trk);
    // Twenty listings in one run, so that the figure stands above the noise
    // of starting the program.
    constexpr int LISTINGS = 20;
    std::string listings;
    for (int i = 0; i < LISTINGS; ++i) listings += "ado, from(" + d + "/trk)\n";
    write("list.do", listings);
    double list = best_of(d + "/list.do", start);
    if (list > 0) list /= LISTINGS;

    // A site whose package has 100 ado-files.
    std::map<std::string, std::string> site = {{"/orvex.toc", "d Bench\np big Big\n"}};
    std::string pkg = "d Big package\n";
    for (int i = 0; i < FILES; ++i) {
        std::string n = "f" + std::to_string(i) + ".ado";
        pkg += "f " + n + "\n";
        std::string body;
        for (int k = 0; k < 40; ++k) body += "* line " + std::to_string(k) + " of " + n + "\n";
        site["/" + n] = body;
    }
    site["/big.pkg"] = pkg;
    BenchServer server(site);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    std::vector<double> installs;
    for (int run = 0; run < 5; ++run) {
        const std::string into = d + "/inst" + std::to_string(run);
        mkdir(into.c_str(), 0755);
        write("install.do", "net set ado " + into + "\nnet install big, from(" + url + ")\n");
        installs.push_back(bench_program_seconds({ORVEX_EXE, "/q", "/e", "do", d + "/install.do"}));
    }
    std::sort(installs.begin(), installs.end());
    if (list < 0 || installs.front() < 0) {
        std::printf("a benchmark run failed (%s); its logs are in %s\n", list < 0 ? "ado" : "net install", dir);
        return 1;
    }
    std::printf("ado listing of %d packages:           %.4f s (mean of 20 in the best of 5 runs, program start %.3f s taken off)\n",
                PACKAGES, list, start);
    std::printf("net install of %d files from 127.0.0.1: %.3f s (best of 5, program start taken off)\n", FILES,
                installs.front() - start);
    std::error_code ec;
    std::filesystem::remove_all(d, ec);
    return 0;
}
