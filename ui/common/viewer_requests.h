// The Viewer's requests: the link router, the request runner that writes a page, and Back and Top over the page history.
#pragma once
#include <string>

// Follows a link text: classifies it, runs the request into a new page,
// records it in the history and shows it. True when a new page is shown;
// the callers that may open the Viewer then open or raise it. with_window:
// the request comes from the Viewer's own window (focused and refreshed).
bool hlp_follow(const char* text, bool with_window);

// Runs one request into a page file: reuse writes the page of the given
// number again, else a new number is taken. The result is 0 when no page
// was kept (the file name then empty), else positive; page is the page
// number written.
int hlp_run_page(int kind, const std::string& text, std::string* file, int* page, bool reuse, bool continuation);

// Net, ado, uninstall, remote-help and update requests are refused while
// a command runs.
bool hlp_kind_refused(int kind);
void hlp_busy_message();

// The Back and Top buttons (also the keys B and T, and a back link).
void hlp_back();
void hlp_top();
// The title and Command box of the current page shown again; a net page
// makes its site current again.
void hlp_viewer_refresh();
// Opens the web address in the browser: only http and https addresses;
// otherwise, or when it cannot be handed on, "Could not launch browser.".
void hlp_launch_browser(const std::string& address);
// The stop box of a browser that could not be launched: also for a launch
// handed on that failed later.
void hlp_browser_failed();
