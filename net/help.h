// Help topics and keyword search: what the help and search commands and the
// Viewer share.
#pragma once

// Finds a topic and shows it through the active hypertext context. 0 when it
// was shown to its end, the Break code when Break stopped it, -1 when the
// topic was not found, or the code of a combined-file failure (601, 610)
// after its message. With check, a topic that has a file of its own is not
// shown (0), and a topic found nowhere prints nothing.
int hlp_show_topic(const char* request, int check);

// The topic as matched: leading blanks skipped, at most 11 characters up to
// the first blank, letters lower-cased, other characters than letters,
// digits and "_" dropped. out holds at least 12 bytes.
void hlp_topic_normalize(char* out, const char* text);

// Scans the keyword file of the name for the words of the request line
// (the words, then options after a comma) and shows the matching entries
// through the active hypertext context; the counts go to r(matches) and
// r(entries). 0, 198, 601, 611, another open code, or the Break code.
int hlp_search_run(const char* line);

// The Viewer's keyword search over the text: keyword mode with detail,
// historical entries only for kind 2, over the same files as search
// without using(). The number of entries shown; no r() results.
int hlp_search_page(const char* text, int kind);
