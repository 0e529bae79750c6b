// Printing the log without a toolkit: the pages laid out as a list of items, the output settings kept with the preferences.
#include "ui/common/log_print.h"

#include <algorithm>
#include <cstdio>

#include "engine/file_layer.h"
#include "engine/prefs.h"

namespace {

constexpr int LINE_MAX_CHARS = 512;
constexpr int LEFT = 80;
constexpr int HEADER_Y = 15;
constexpr int TOP = 40;

// The first page's banner: the name drawn in characters over a subtitle.
// It starts 45 characters in, so it keeps within 30 columns: an A4 page
// holds about 78 columns of the default printer font.
const char* const k_banner[4] = {
    " _",
    "/ \\ ._     _  \\/",
    "\\_/ |  \\/ (/_ /\\",
    "Statistics and Data Analysis",
};
// Printed after the last line of the log.
const char* const k_closing[4] = {
    "Orvex 6.0",
    "Statistics and Data Analysis",
    "",
    "End of log",
};

// Reads the log in large blocks from its start, line by line.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}
    // The next line (at most 512 characters); false at the end of the file
    // or at a NUL byte.
    bool next(std::string* line) {
        line->clear();
        while (static_cast<int>(line->size()) < LINE_MAX_CHARS) {
            const int c = peek();
            if (c < 0 || c == 0) return !line->empty();
            ++pos_;
            if (c == '\r' || c == '\n') {
                const int d = peek();
                if ((d == '\r' || d == '\n') && d != c) ++pos_;
                return true;
            }
            line->push_back(static_cast<char>(c));
        }
        return true;
    }

private:
    int peek() {
        if (pos_ >= len_) {
            if (fd_ <= 0) return -1;
            offset_ += len_;
            const long long got = file_read_at(fd_, block_, sizeof block_, offset_);
            pos_ = 0;
            len_ = got > 0 ? static_cast<int>(got) : 0;
            if (len_ == 0) return -1;
        }
        return static_cast<unsigned char>(block_[pos_]);
    }
    int fd_;
    long long offset_ = 0;
    int pos_ = 0, len_ = 0;
    char block_[65536];
};

constexpr const char* FONT_SECTION = "Logprnt";

// a × b ÷ c rounded to the nearest, halves away from zero; 0 when c is 0.
int32_t mul_div(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return 0;
    const long long n = static_cast<long long>(a) * b;
    const long long d = c < 0 ? -static_cast<long long>(c) : c;
    const long long q = (n < 0 ? n - d / 2 : n + d / 2) / d;
    return static_cast<int32_t>(c < 0 ? -q : q);
}

std::string bounded(std::string s) {
    if (s.size() > LOGPRINT_TEXT_MAX) s.resize(LOGPRINT_TEXT_MAX);
    return s;
}

}  // namespace

LogPrintSettings logprint_settings_load() {
    char text[LOGPRINT_TEXT_MAX + 1];
    LogPrintSettings s;
    win_pref_read("Log", "header", "", text, sizeof text);
    s.header = text;
    win_pref_read("Log", "name", "", text, sizeof text);
    s.name = text;
    win_pref_read("Log", "project", "", text, sizeof text);
    s.project = text;
    return s;
}

void logprint_settings_save(const LogPrintSettings& s) {
    win_pref_write("Log", "header", bounded(s.header).c_str());
    win_pref_write("Log", "name", bounded(s.name).c_str());
    win_pref_write("Log", "project", bounded(s.project).c_str());
}

WinFont logprint_default_font(int page_height, int printer_dpi_y, int screen_dpi_y) {
    WinFont f;
    std::snprintf(f.face, sizeof f.face, "%s", "Courier New");
    f.height = mul_div(page_height / 60 - 2, screen_dpi_y, printer_dpi_y);
    f.weight = 300;
    f.charset = 1;
    f.pitch_family = 53;
    return f;
}

int logprint_font_load(WinFont* font) { return win_font_load(FONT_SECTION, font); }

void logprint_font_save(const WinFont& font) { win_font_save(FONT_SECTION, font); }

WinFont logprint_font_for_printer(const WinFont& font, int printer_dpi_x, int printer_dpi_y, int screen_dpi_x,
                                  int screen_dpi_y) {
    WinFont f = font;
    f.height = mul_div(font.height, printer_dpi_y, screen_dpi_y);
    f.width = mul_div(font.width, printer_dpi_x, screen_dpi_x);
    return f;
}

std::vector<LogPrintItem> logprint_layout(int fd, const LogPrintPage& page, const LogPrintSettings& settings,
                                          bool (*poll)(), bool* aborted) {
    std::vector<LogPrintItem> items;
    if (aborted) *aborted = false;
    const int lh = std::max(1, page.line_height);
    // At least one line of the log on every page after the first, so that
    // a tiny page still gets to the end.
    const int lines_per_page = std::max(page.height / lh - 5, 5);
    const std::string header = settings.header.empty() ? "Active log" : bounded(settings.header);
    auto slot_y = [&](int k) { return TOP + k * lh; };
    LineReader reader(fd);
    std::string line;
    int n = 0;   // commands so far
    bool last = false;
    for (int number = 1; !last; ++number) {
        char head[256];
        std::snprintf(head, sizeof head, "%s  %s  Page %d", header.c_str(), page.stamp.c_str(), number);
        items.push_back({number, LEFT, HEADER_Y, false, head});
        int k = number == 1 ? 1 : 4;
        while (k < lines_per_page) {
            if (poll && poll()) {
                if (aborted) *aborted = true;
                return items;
            }
            if (number == 1 && k == 1) {
                for (int b = 0; b < 4; ++b) items.push_back({number, LEFT + page.banner_x, slot_y(1 + b), false, k_banner[b]});
                k = 5;
                if (!settings.name.empty()) {
                    items.push_back({number, LEFT + page.banner_x, slot_y(6), false, "    User:  " + bounded(settings.name)});
                    k = 7;
                }
                if (!settings.project.empty()) {
                    items.push_back(
                        {number, LEFT + page.banner_x, slot_y(k), false, " Project:  " + bounded(settings.project)});
                    ++k;
                }
                continue;
            }
            if (!reader.next(&line)) {
                for (int b = 0; b < 4; ++b) items.push_back({number, LEFT, slot_y(k + 1 + b), false, k_closing[b]});
                last = true;
                break;
            }
            LogPrintItem item{number, LEFT, slot_y(k), false, line};
            if (!line.empty() && (line[0] == '.' || line[0] == '>')) {
                // Commands in bold behind their number; continuations and
                // short lines behind blanks as wide as the numbers grow.
                item.bold = true;
                if (line[0] == '.' && line.size() >= 3) {
                    item.text = std::to_string(++n) + line;
                } else {
                    std::string prefix = " ";
                    if (n >= 100) prefix += ' ';
                    if (n >= 1000) prefix += ' ';
                    if (n >= 10000) prefix += ' ';
                    item.text = prefix + line;
                }
            }
            items.push_back(std::move(item));
            ++k;
        }
    }
    return items;
}

int logprint_pages(const std::vector<LogPrintItem>& items) {
    int pages = 0;
    for (const LogPrintItem& it : items) pages = std::max(pages, it.page);
    return pages;
}
