// Benchmark of the Viewer on a long search listing: the page of about 1,000,000 lines built by a search link, opened, jumped to its end and paged back up ten times, each step painted as the window paints it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/bench_util.h"
#include "engine/file_layer.h"
#include "engine/macros.h"
#include "engine/tempfiles.h"
#include "ui/common/canvas.h"
#include "ui/common/viewer_requests.h"
#include "ui/common/viewer_view.h"

namespace {

// Entries of the shape search lists: a search for "common" shows them all,
// four lines each with the blank line between them.
constexpr int ENTRIES = 250000;

// The process number keeps runs going at the same time apart. An empty TMPDIR counts as unset.
std::string temp_dir() {
    const char* t = std::getenv("TMPDIR");
    return std::string(t && *t ? t : "/tmp") + "/orvex_bench_viewer_" + std::to_string(getpid());
}

// Each entry carries the keyword "common", so one search matches all of them; the second keyword
// repeats every 1,000 entries. Buffered text may be written only at the close, so the result of
// fclose decides success.
bool write_key(const std::string& file) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    for (int i = 0; i < ENTRIES; ++i)
        std::fprintf(f, ".e [R] @topic%d@\n.t Title of entry %d\n.k common word%d\n.x\nDetail line of entry %d.\n", i,
                     i, i % 1000, i);
    return std::fclose(f) == 0;
}

// Paints nothing: the figures are the reader's and the markup's.
class NullCanvas : public Canvas {
public:
    void fill_rect(int, int, int, int, uint32_t) override {}
    void invert_rect(int, int, int, int) override {}
    void line(int, int, int, int, uint32_t) override {}
    void set_font(const WinFont&) override {}
    void set_text_colour(uint32_t) override {}
    void set_background(uint32_t, bool) override {}
    void text(int, int, std::string_view) override {}
    void cells(int, int, std::string_view, int) override {}
    // The fixed metrics here must agree with char_w and line_h in main's geometry, or layout and
    // painting would work with different cell sizes.
    int char_width() const override { return 7; }
    int line_height() const override { return 14; }
    int ascent() const override { return 11; }
    // Every byte counts as one cell of 7 pixels, so a text of 5 bytes is 35 wide.
    int text_width(std::string_view s) const override { return 7 * static_cast<int>(s.size()); }
};

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
    if (mem_set_size(MEM_DEFAULT_SIZE) != 0 || !file_temp_init()) return 1;
    g_set.more = 1;
    const std::string dir = temp_dir();
    if (mkdir(dir.c_str(), 0700) != 0) return 1;
    if (!write_key(dir + "/orvex1.key")) return 1;
    mac_set("S_ADO", (dir + "/").c_str());

    auto t0 = std::chrono::steady_clock::now();
    // The page this builds is the input of all later steps: its file name is taken from the
    // history and its line count from the reader.
    if (!hlp_follow("search:common", false)) {
        std::printf("the search kept no page\n");
        return 1;
    }
    const double build = seconds_since(t0);
    const std::string page = g_viewer.history.entries[0].file;
    const long long lines = g_viewer.reader.count();
    struct stat st {};
    stat(page.c_str(), &st);
    const double mb = static_cast<double>(st.st_size) / 1e6;

    // Opening counts the lines in one pass; best of three.
    double open = 1e9;
    for (int r = 0; r < 3; ++r) {
        t0 = std::chrono::steady_clock::now();
        if (!hlp_load_page(page.c_str())) return 1;
        open = std::min(open, seconds_since(t0));
    }
    // Taken before any painting, so the figure printed for opening holds no reads made by the jump
    // or the paging.
    const long long open_blocks = g_viewer.reader.blocks_read();

    ViewerGeometry g;
    g.h = 19;
    g.line_h = 14;
    g.char_w = 7;
    g.client_w = 600;
    // Works out as 2 * 19 + 5 + 40 * 14 = 603 pixels.
    g.client_h = 2 * g.h + 5 + 40 * g.line_h;   // 40 rows
    NullCanvas canvas;
    // The reader's counter runs on from the opening, so each step notes it first and reports the
    // difference.
    long long before = g_viewer.reader.blocks_read();
    t0 = std::chrono::steady_clock::now();
    // Moving and painting are timed together, since the lines shown may be read in either of them.
    viewer_to_bottom(g);
    hlp_paint(canvas, g, 0, g.client_h);
    const double end_time = seconds_since(t0);
    const long long end_blocks = g_viewer.reader.blocks_read() - before;
    before = g_viewer.reader.blocks_read();
    t0 = std::chrono::steady_clock::now();
    // Starts from the end of the page, where the jump left the view, and paints after each move.
    // The average printed below divides by this count of 10.
    for (int i = 0; i < 10; ++i) {
        viewer_page_up(g);
        hlp_paint(canvas, g, 0, g.client_h);
    }
    const double up_time = seconds_since(t0);
    const long long up_blocks = g_viewer.reader.blocks_read() - before;

    std::printf("Viewer page of a search listing: %lld lines, %.1f MB (load %.2f)\n", lines, mb,
                [] {
                    double l[3] = {0, 0, 0};
                    FILE* f = std::fopen("/proc/loadavg", "r");
                    // The load shows as -1 if three figures cannot be read, and as 0 if the file
                    // cannot be opened. It is sampled after the measurements.
                    if (f && std::fscanf(f, "%lf %lf %lf", &l[0], &l[1], &l[2]) != 3) l[0] = -1;
                    if (f) std::fclose(f);
                    return l[0];
                }());
    std::printf("  search:common into the page   %8.3f s\n", build);
    std::printf("  open (count the lines)        %8.4f s  %7.0f MB/s  %lld blocks\n", open, mb / open, open_blocks);
    std::printf("  jump to the end, paint 40 rows %7.6f s  %lld blocks\n", end_time, end_blocks);
    std::printf("  page up ten times, painting    %7.6f s  %lld blocks (%.1f a page)\n", up_time, up_blocks,
                static_cast<double>(up_blocks) / 10);

    viewer_closed();
    // The key file goes first because rmdir removes only an empty directory.
    std::remove((dir + "/orvex1.key").c_str());
    rmdir(dir.c_str());
    file_temp_erase_marker();
    return 0;
}
