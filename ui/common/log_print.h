// Printing the log without a toolkit: the pages laid out as a list of items, the output settings kept with the preferences.
#pragma once
#include <string>
#include <vector>

// One piece of text on a page, at printer pixels.
struct LogPrintItem {
    int page = 0;   // from 1
    int x = 0, y = 0;
    bool bold = false;
    std::string text;
    bool operator==(const LogPrintItem&) const = default;
};

// The texts of Output Settings (at most 80 characters each), preference
// section "Log".
struct LogPrintSettings {
    std::string header, name, project;
};
constexpr int LOGPRINT_TEXT_MAX = 80;
LogPrintSettings logprint_settings_load();
void logprint_settings_save(const LogPrintSettings& settings);

struct LogPrintPage {
    int height = 0;        // the printer's vertical resolution, pixels
    int line_height = 0;   // of the normal font on the printer
    int banner_x = 0;      // 45 average character widths of that font
    std::string stamp;     // when the Log window was made
};

// Lays the log (read from its start through fd, never moving the
// descriptor's position) out on pages. poll is asked before every line
// slot; when it answers true the layout stops there (aborted set).
std::vector<LogPrintItem> logprint_layout(int fd, const LogPrintPage& page, const LogPrintSettings& settings,
                                          bool (*poll)() = nullptr, bool* aborted = nullptr);
// The number of pages of a layout.
int logprint_pages(const std::vector<LogPrintItem>& items);
