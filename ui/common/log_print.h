// Printing the log without a toolkit: the pages laid out as a list of items, the output settings kept with the preferences.
#pragma once
#include <string>
#include <vector>

#include "ui/common/layout.h"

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

// The printer font of log printing, kept with the preferences (section
// "Logprnt") in screen units and turned into printer units for each print.
// The default: Courier New about 60 lines to the printable height of the
// page (page_height printer pixels), in screen units.
WinFont logprint_default_font(int page_height, int printer_dpi_y, int screen_dpi_y);
// 0 when a stored description was read into font; 1 (font unchanged) when
// none is stored.
int logprint_font_load(WinFont* font);
void logprint_font_save(const WinFont& font);
// The description in printer units: height scaled by the vertical, width by
// the horizontal resolutions, rounded to the nearest pixel.
WinFont logprint_font_for_printer(const WinFont& font, int printer_dpi_x, int printer_dpi_y, int screen_dpi_x,
                                  int screen_dpi_y);
