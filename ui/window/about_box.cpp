// The about box: the program's identification lines and the machine's physical memory.
#include "ui/window/about_box.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "ui/common/about_text.h"
#include "ui/window/frame.h"

namespace {

// Dialog units of the GUI font: a quarter of its average character width
// across, an eighth of its height down.
struct DialogUnits {
    int cx, cy;
    // Multiplies before dividing, so the fraction is lost once, at the end: with an average width
    // of 7 pixels, 285 units give 1995 / 4 = 498.
    int x(int du) const { return du * cx / 4; }
    int y(int du) const { return du * cy / 8; }
};

// The place and size are in dialog units and scale with the font. The dialog is the label's parent
// and deletes it.
QLabel* label(QDialog* d, const DialogUnits& u, const QString& text, int x, int y, int w, int h,
              const char* name = nullptr, Qt::Alignment align = Qt::AlignLeft) {
    auto* l = new QLabel(text, d);
    if (name) l->setObjectName(name);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setGeometry(u.x(x), u.y(y), u.x(w), u.y(h));
    return l;
}

// Starting at 8 and 269 wide, the line ends at 277 of the dialog's 285 units, which leaves the
// same gap on both sides.
void rule(QDialog* d, const DialogUnits& u, int y) {
    auto* line = new QFrame(d);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(u.x(8), u.y(y), u.x(269), u.y(2));
}

}  // namespace

void win_about_box(QWidget* owner) {
    QDialog dialog(owner ? owner : g_ovframe);
    dialog.setObjectName("ABOUTBOX");
    dialog.setWindowTitle("About Orvex");
    const QFontMetrics fm(dialog.font());
    const DialogUnits u{fm.averageCharWidth(), fm.height()};
    dialog.setFixedSize(u.x(285), u.y(182));

    auto* icon = new QLabel(&dialog);
    icon->setPixmap(dialog.style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    // The icon's place follows the font but its size stays 32 pixels, the size of the pixmap.
    icon->setGeometry(u.x(10), u.y(12), 32, 32);
    static const char* const IDS[ABOUT_LINES] = {"1101", "1102", "1103"};
    // The rows start at 12, 26 and 40, so the last ends at 50, above the rule at 60.
    for (int i = 0; i < ABOUT_LINES; ++i) label(&dialog, u, about_line(i), 50, 12 + 14 * i, 225, 10, IDS[i]);
    rule(&dialog, u, 60);

    unsigned long long total = 0, available = 0;
    QString total_text = "not available", available_text = "not available";
    // Both texts are replaced together or not at all; when the query fails they keep "not
    // available".
    if (about_memory_kb(&total, &available)) {
        total_text = QString("%1 KB").arg(total);
        available_text = QString("%1 KB").arg(available);
    }
    label(&dialog, u, "Total Physical Memory:", 50, 72, 120, 10);
    label(&dialog, u, total_text, 170, 72, 100, 10, "1109", Qt::AlignRight);
    label(&dialog, u, "Available Physical Memory:", 50, 86, 120, 10);
    label(&dialog, u, available_text, 170, 86, 100, 10, "1110", Qt::AlignRight);
    rule(&dialog, u, 104);

    auto* ok = new QPushButton("&OK", &dialog);
    ok->setObjectName("1");
    ok->setDefault(true);
    ok->setGeometry(u.x(117), u.y(150), u.x(50), u.y(14));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    // Blocks until the box is closed; the dialog is on the stack and takes its child widgets with
    // it.
    dialog.exec();
}
