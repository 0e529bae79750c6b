// Printing the graph from orvexw: the print dialog or the default printer,
// the abort box while pages are drawn, and files made as the console makes
// them.
#pragma once

class QPrinter;

// Prints copies of the graph on the printer, one page each, with the
// margins in 1/100 inch, while the abort box offers Cancel: 0, 1 when
// cancelled, 693 when the printer could not be drawn on.
int win_gph_print_on(QPrinter* printer, int copies, int left_margin, int top_margin);
