// Printing the graph from orvexw: the print dialog or the default printer,
// the abort box while pages are drawn, and files made as the console makes
// them (through the Qt device, written whole).
#include "ui/window/graph_print.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

#include "engine/file_layer.h"
#include "engine/output.h"
#include "graphics/device/qt/qpainter_device.h"
#include "graphics/device/qt/render_qt.h"
#include "graphics/gph_print.h"
#include "engine/front_end.h"
#include "ui/window/focus_return.h"
#include "ui/window/frame.h"
#include "ui/window/print_abort_box.h"
#include "ui/window/print_choice.h"
#include "ui/window/text_windows.h"

namespace {

constexpr int RC_PRINT = 693;

// Set by Cancel in the abort box; read by the replay before every record.
bool s_abort = false;

// A file: the PDF made by the Qt device and written whole.
int print_to_file(const WinGphPrint* s) {
    GphRenderRequest req = gph_print_pdf_request(s);
    std::vector<unsigned char> pdf;
    req.sink = gph_render_append;
    req.sink_ctx = &pdf;
    if (gph_qt_render(&req) != 0) {
        out_styled(STYLE_ERROR, (std::string("graph not printed: ") + req.error + "\n").c_str());
        return RC_PRINT;
    }
    return gph_write_whole(s->file, pdf, s->replace ? FOPEN_REPLACE : 0);
}

}  // namespace

int win_gph_print_poll() {
    if (!s_abort) QApplication::processEvents();
    return s_abort ? 1 : 0;
}

int win_gph_print_on(QPrinter* printer, int copies, int left_margin, int top_margin) {
    printer->setDocName("Orvex graph");
    printer->setFullPage(true);
    s_abort = false;
    PrintAbortBox box(g_ovframe, "PRINTDLGBOX", "Print Orvex graph", &s_abort);
    box.show();
    box.raise();
    if (g_ovframe) g_ovframe->setEnabled(false);
    box.setEnabled(true);
    int rc = 0;
    {
        QPainterDevice dev(printer, printer->resolution());
        if (!dev.active()) {
            rc = RC_PRINT;
        } else {
            for (int copy = 0; copy < copies && !s_abort; ++copy) {
                if (copy > 0 && !printer->newPage()) {
                    rc = RC_PRINT;
                    break;
                }
                box.printing();
                if (gph_print_page(&dev, left_margin, top_margin)) break;
                box.sending();
                QApplication::processEvents();
            }
        }
        if (s_abort) printer->abort();
    }
    if (g_ovframe) g_ovframe->setEnabled(true);
    win_focus_return();
    if (rc) {
        out_styled(STYLE_ERROR, "graph not printed: the printer could not be used\n");
        return rc;
    }
    return s_abort ? 1 : 0;
}

int win_gph_print(const WinGphPrint* settings) {
    if (settings && settings->file[0]) return print_to_file(settings);
    QPrinter printer(QPrinter::HighResolution);
    if (!settings) {
        // From the menu: the dialog starts on the last printer chosen.
        // Cancelling it prints nothing and is not an error.
        if (!win_print_dialog(&printer, g_ovframe, false)) return 0;
        // Each copy is drawn as a page of its own.
        const int copies = printer.copyCount() < 1 ? 1 : printer.copyCount();
        printer.setCopyCount(1);
        const WinGphPrint defaults;
        return win_gph_print_on(&printer, copies, defaults.left_margin, defaults.top_margin);
    }
    return win_gph_print_on(&printer, settings->copies, settings->left_margin, settings->top_margin);
}
