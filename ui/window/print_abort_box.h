// The modeless box shown while the graph or the log prints: Cancel sets the print's abort flag.
#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

class PrintAbortBox : public QDialog {
public:
    // name is the box's object name, title its caption; Cancel sets *abort.
    PrintAbortBox(QWidget* owner, const char* name, const QString& title, bool* abort);
    void printing();
    // The pages are done: Cancel greyed, the hint cleared.
    void sending();

private:
    QLabel* hint_;
    QLabel* status_;
    QPushButton* cancel_;
};
