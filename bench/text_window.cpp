// Benchmark of the text windows of orvexw on the offscreen platform: 100,000
// lines of 60 characters through the Results sink with the Results window
// shown (repaints coalesced by the toolkit), the same lines into the
// scroll-back ring alone, and a 100 MB log scrolled through the Log
// window's 12 KB view from end to end. Best of 3, in milliseconds.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_util.h"
#include "engine/output.h"
#include "engine/settings.h"
#include "ui/common/log_view.h"
#include "ui/common/results_buffer.h"
#include "engine/front_end.h"
#include "ui/window/graph_window_entry.h"
#include "ui/window/text_window_entry.h"

namespace {

constexpr int LINES = 100000;
constexpr long long LOG_BYTES = 100LL * 1024 * 1024;

template <class F>
double best_ms(F f) {
    double best = -1;
    for (int r = 0; r < 3; ++r) {
        const double s = bench_seconds(f);
        if (best < 0 || s < best) best = s;
    }
    return best * 1000;
}

}  // namespace

int main() {
    win_gph_offscreen_frame(1000, 800);
    win_text_windows_offscreen(1000, 800);
    g_set.more = 1;
    win_rbuf_init();
    // Lines as tables print them: a stub, a bar and figures, 60 characters.
    std::string line = "    variable |     1234.5678    98.7654321    -3.2109876  0.05";
    line.resize(60, ' ');
    line += '\n';
    const double shown = best_ms([&] {
        for (int i = 0; i < LINES; ++i) win_results_write(line.c_str());
        win_text_windows_process_events();
    });
    std::printf("%d lines of 60 characters through the Results window shown: %.1f ms\n", LINES, shown);

    rbuf_set_hooks(RbufHooks{});
    const double ring = best_ms([&] {
        for (int i = 0; i < LINES; ++i) win_rbuf_append(line.c_str(), 0);
    });
    std::printf("%d lines of 60 characters into the ring alone: %.1f ms\n", LINES, ring);

    // A log of 100 MB, scrolled through the view a page at a time from the
    // start to the end and back by the thumb.
    char path[] = "/tmp/orvex-bench-log-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return 1;
    std::string block;
    for (int i = 0; block.size() < (1 << 20); ++i) block += ". display " + std::to_string(i) + std::string(40, '-') + "\r\n";
    for (long long done = 0; done < LOG_BYTES; done += static_cast<long long>(block.size()))
        if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) return 1;
    g_chan[CHAN_LOG].fd = fd;
    g_logv = LogView{};
    logv_opened(fd);
    g_logv.line_height = 12;
    g_logv.client_height = 40 * 12;
    logv_window_made();
    long long pages = 0;
    const double scroll = bench_seconds([&] {
        logv_fill_rows();
        while (!g_logv.past_end) {
            logv_vscroll(LOGV_PAGE_DOWN);
            ++pages;
        }
    }) * 1000;
    std::printf("100 MB log paged from start to end (%lld pages, view of %d bytes): %.1f ms\n", pages, LOGV_WINDOW,
                scroll);
    const double jumps = best_ms([] {
        for (int p = 0; p <= 512; p += 8) logv_vscroll(LOGV_THUMB, p);
        logv_vscroll(LOGV_BOTTOM);
        logv_vscroll(LOGV_TOP);
    });
    std::printf("65 thumb positions, End and Home over the 100 MB log: %.1f ms\n", jumps);
    g_chan[CHAN_LOG].fd = 0;
    close(fd);
    std::remove(path);
    win_gph_offscreen_end();
    return 0;
}
