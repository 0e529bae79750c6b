// Benchmark of the do-file editor of orvexw on the offscreen platform: Replace
// All of 5,000 occurrences in a 32,000-byte do-file, Do of the whole text
// (its temporary do-file written and the do line typed), the interpreter
// running that typed line, and keys typed at the limit. Best of 5, in
// milliseconds.
#include <cstdio>
#include <string>

#include "bench/bench_util.h"
#include "engine/engine_cmds.h"
#include "engine/tempfiles.h"
#include "ui/common/doedit_text.h"
#include "ui/common/type_ahead_ring.h"
#include "ui/window/doedit_entry.h"
#include "ui/window/entry.h"
#include "ui/window/graph_window_entry.h"

namespace {

constexpr int OCCURRENCES = 5000;
constexpr int RUNS = 5;

// A do-file as users write them: comment lines and commands, 32,000 bytes
// when saved, with 5,000 occurrences of "x" in the comments.
std::u16string make_text() {
    std::u16string text;
    for (int i = 0; i < OCCURRENCES / 5; ++i) text += u"* x x x x x\n";
    while (doed_saved_size(text) + 13 <= DOED_TEXT_LIMIT) text += u"display 1+1\n";
    return text;
}

std::string typed() {
    std::string s;
    for (int c; (c = win_ring_take()) >= 0;) s += static_cast<char>(c);
    return s;
}

}  // namespace

int main() {
    win_quiet_toolkit_messages();
    win_gph_offscreen_frame(1000, 800);
    if (!file_temp_init() || !bench_data(1, 64)) return 1;
    doed_entry_open();
    const std::u16string text = make_text();
    std::printf("text: %zu characters, %d bytes saved\n", text.size(), doed_saved_size(text));

    const double replace = bench_best_ms(RUNS, [&] {
        doed_entry_set_text(text, 0, 0);
        doed_entry_replace_all(u"x", u"y");
    });
    const std::u16string replaced = doed_entry_text();
    if (replaced.find(u'x') != std::u16string::npos) return 1;
    std::printf("Replace All of %d occurrences (with setting the text): %.1f ms\n", OCCURRENCES, replace);
    const double set_only = bench_best_ms(RUNS, [&] { doed_entry_set_text(text, 0, 0); });
    std::printf("  setting the text alone: %.1f ms\n", set_only);

    doed_entry_set_text(text, 0, 0);
    std::string line;
    const double run_do = bench_best_ms(RUNS, [&] {
        doed_entry_command(2);
        line = typed();
    });
    std::printf("Do of the whole text (temporary do-file written, line typed): %.2f ms\n", run_do);
    if (line.size() < 2) return 1;
    line.pop_back();   // the carriage return
    int rc = 0;
    const double interp = bench_best_ms(RUNS, [&] { rc = bench_run_line(cmd_do, line.c_str()); });
    if (rc != 0) {
        std::printf("%s: r(%d)\n", line.c_str(), rc);
        return 1;
    }
    std::printf("  the typed do line run by the interpreter: %.1f ms\n", interp);

    std::u16string near_limit = text;
    while (doed_saved_size(near_limit) < DOED_TEXT_LIMIT - 10) near_limit += u'a';
    doed_entry_set_text(near_limit, static_cast<int>(near_limit.size()), static_cast<int>(near_limit.size()));
    constexpr int KEYS = 40;   // the last 30 refused at the limit
    const double keys = bench_seconds([&] {
        for (int k = 0; k < KEYS; ++k) doed_entry_key(u'z');
    });
    std::printf("a key typed at the limit: %.3f ms each (%d keys)\n", keys * 1000 / KEYS, KEYS);
    doed_entry_close();
    win_gph_offscreen_end();
    file_temp_erase_marker();
    return 0;
}
