// The modeless box shown while the graph or the log prints: Cancel sets the print's abort flag.
#include "ui/window/print_abort_box.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Shows a hint, a status line and a Cancel button, which does not close the box but sets the
// caller's flag to true; that flag must therefore outlive the box.
PrintAbortBox::PrintAbortBox(QWidget* owner, const char* name, const QString& title, bool* abort) : QDialog(owner) {
    setObjectName(name);
    setWindowTitle(title);
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    hint_ = new QLabel("Press Cancel to Abort", this);
    status_ = new QLabel(this);
    status_->setObjectName("status");
    cancel_ = new QPushButton("Cancel", this);
    layout->addWidget(hint_);
    layout->addWidget(status_);
    layout->addWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, [abort] { *abort = true; });
}

void PrintAbortBox::printing() { status_->setText("Printing in progress."); }

// From here the button can no longer abort the print; printing() changes only the status text, so
// it would not bring Cancel back.
void PrintAbortBox::sending() {
    cancel_->setEnabled(false);
    hint_->clear();
    status_->setText("Sending to Printer.");
}
