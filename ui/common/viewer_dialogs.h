// The small dialogs that ask for a search text, a command, a package search or a site before the Viewer makes a request; each remembers its last text.
#pragma once
#include <string>

enum ViewerDialog { DLG_LOOKSRCH, DLG_COMMAND, DLG_ADOSRCH, DLG_NETFROM, DLG_UPDFROM, VIEW_DIALOGS };

// Asks through the dialog, preset with its remembered text; on OK with a
// text, remembers it and gives the link text it makes. False when
// cancelled or left empty.
bool hlp_text_dialog(int dialog, std::string* link);
// The dialogs of the adosearch, netfrom and updatebox links: the link text
// is replaced by the one the answer makes.
bool hlp_request_dialog(int kind, std::string* link);
// The remembered texts back to their start (a new run).
void hlp_dialogs_reset();
// The remembered text of a dialog (the two site dialogs share one).
const std::string& hlp_dialog_text(int dialog);
