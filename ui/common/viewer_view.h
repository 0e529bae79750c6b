// The Viewer's state and what it shows: the page in the reader, the history, the geometry of its buttons and text, scrolling, painting and the link under a point.
#pragma once
#include <string>

#include "ui/common/layout.h"
#include "ui/common/page_reader.h"
#include "ui/common/viewer_history.h"

class Canvas;

// The window of the Viewer, as the front end serves it; each hook may be
// null (no window in this program).
struct ViewerWindowHooks {
    bool (*exists)() = nullptr;
    // Creates the window when create is set and it is missing, then raises
    // and focuses it; without create only moves an existing one to its
    // place.
    void (*open)(bool create) = nullptr;
    // Retitles the window, refills its Command box, repaints and focuses.
    void (*refresh)() = nullptr;
    // Closes the window (its pages are then released, see viewer_closed).
    void (*close)() = nullptr;
    void (*focus)() = nullptr;
    void (*wait_cursor)(bool wait) = nullptr;
    // Opens a web address in the desktop's browser; false when it could
    // not be handed on. A launch handed on that fails afterwards calls
    // hlp_browser_failed once its failure is known.
    bool (*open_url)(const char* address) = nullptr;
};

// The buttons, by their child ids.
enum { VIEW_BUTTON_BACK, VIEW_BUTTON_TOP, VIEW_BUTTON_SEARCH, VIEW_BUTTON_HELP, VIEW_BUTTON_CONTENTS,
       VIEW_BUTTON_WHATSNEW, VIEW_BUTTONS };

struct ViewerState {
    ViewerWindowHooks hooks;
    ViewerHistory history;
    PageReader reader;
    bool busy = false;           // a request is running
    bool enabled[VIEW_BUTTONS] = {false, false, true, true, true, true};
    long long top = 0;           // the first line shown
    int hoffset = 0;             // pixels the text is moved left
};
extern ViewerState g_viewer;

// Sizes in pixels, from the fonts' metrics and the client area.
struct ViewerGeometry {
    int h = 0;            // button height: (height + external leading) * 3 / 2 of the button font
    int button_w = 0;     // 11 average characters of the button font
    int label_w = 0;      // the width of "Command:"
    int line_h = 0;       // text font height + external leading + 1
    int char_w = 0;       // the text font's average character width
    int client_w = 0, client_h = 0;

    int text_top() const { return 2 * h + 5; }
    // Rows shown (hlp_visible_rows).
    int rows() const;
    // The horizontal offset's limit: the page is 80 columns wide.
    int hlimit() const;
    int button_x(int id) const;
    int button_width(int id) const;
    int command_x() const { return label_w + 7; }
    int command_y() const { return h + 3; }
    int command_width() const { return client_w - label_w - 9; }
};

// The button font and the labels of the buttons.
WinFont hlp_button_font();
extern const char* const VIEW_BUTTON_LABELS[VIEW_BUTTONS];
constexpr int VIEW_COMMAND_MAX = 256;

// Opens a page file in the reader, showing it from line 0; on failure the
// message "Temporary file erased," / "but not by Orvex!" and false.
bool hlp_load_page(const char* name);
void hlp_release_page();
// Erases the page file the reader shows.
void hlp_page_erase();
// The window went: the page released, the page files of the history up to
// the current entry erased, a new history next time.
void viewer_closed();

// Scrolling of the top line (v rows shown, half = v / 2): never further
// down than the last line reaching the middle of the window.
void viewer_line_up();
void viewer_line_down(const ViewerGeometry& g);
void viewer_page_up(const ViewerGeometry& g);
void viewer_page_down(const ViewerGeometry& g);
void viewer_to_top();
void viewer_to_bottom(const ViewerGeometry& g);
// The scroll bar's position 0 to 256 and the top line of a position.
int hlp_page_scroll_pos(long long top, const ViewerGeometry& g);
long long hlp_page_line_at_pos(int pos, const ViewerGeometry& g);
// The horizontal offset kept within 0 and the limit.
void viewer_hscroll_to(int offset, const ViewerGeometry& g);
constexpr int VIEW_SCROLL_RANGE = 256;

// Paints the button strip, "Command:" and the rows that meet the band from
// y_from to y_to (client pixels).
void hlp_paint(Canvas& canvas, const ViewerGeometry& g, int y_from, int y_to);
// The link target at a point of the text area; false when none.
bool hlp_link_at_point(const ViewerGeometry& g, int x, int y, std::string* target);

// Colours of the strip.
constexpr uint32_t VIEW_FACE_COLOUR = 0xC0C0C0;
constexpr uint32_t VIEW_SHADOW_COLOUR = 0x000000;
constexpr uint32_t VIEW_WINDOW_COLOUR = 0xFFFFFF;
