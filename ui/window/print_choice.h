// The print dialog and the printer chosen in it, kept from one print to the next.
#pragma once

class QPrinter;
class QWidget;

// Shows the print dialog for the printer, opening on the printer, output
// file and settings chosen at the last print; true when the user accepted
// it, and the choice is then kept for the next print. The selection choice
// is offered when selection is set; page ranges are never offered.
bool win_print_dialog(QPrinter* printer, QWidget* owner, bool selection);
// Puts the printer, output file and settings kept from the last print on
// the printer (nothing when none was kept yet).
void win_printer_recall(QPrinter* printer);
// Keeps the printer, output file and settings of the printer for the next
// print.
void win_printer_keep(const QPrinter& printer);
// Forgets the kept choice.
void win_printer_forget();
