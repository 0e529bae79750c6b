// The print dialog and the printer chosen in it, kept from one print to the next.
#include "ui/window/print_choice.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QString>

#include <optional>

namespace {

// What the dialog chose: the printer or the file printed to, and the
// page and colour settings; copies start at one every time.
struct PrinterChoice {
    QString printer;
    QString file;
    QPrinter::OutputFormat format = QPrinter::NativeFormat;
    QPageLayout layout;
    QPrinter::ColorMode colour = QPrinter::Color;
    QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
};
std::optional<PrinterChoice> s_choice;

}  // namespace

void win_printer_keep(const QPrinter& printer) {
    PrinterChoice c;
    c.printer = printer.printerName();
    c.file = printer.outputFileName();
    c.format = printer.outputFormat();
    c.layout = printer.pageLayout();
    c.colour = printer.colorMode();
    c.duplex = printer.duplex();
    s_choice = c;
}

void win_printer_recall(QPrinter* printer) {
    if (!s_choice) return;
    const PrinterChoice& c = *s_choice;
    if (c.format == QPrinter::NativeFormat && !c.printer.isEmpty()) printer->setPrinterName(c.printer);
    else printer->setOutputFormat(c.format);
    printer->setOutputFileName(c.file);
    if (!c.file.isEmpty()) printer->setOutputFormat(c.format);
    printer->setPageLayout(c.layout);
    printer->setColorMode(c.colour);
    printer->setDuplex(c.duplex);
}

void win_printer_forget() { s_choice.reset(); }

bool win_print_dialog(QPrinter* printer, QWidget* owner, bool selection) {
    win_printer_recall(printer);
    QPrintDialog dialog(printer, owner);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, selection);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted) return false;
    win_printer_keep(*printer);
    return true;
}
