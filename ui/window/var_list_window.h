// The Variables window: the dataset's names and labels, one per row; a click types the name into the Command window.
#pragma once
#include <QAbstractScrollArea>
#include <QPointer>

class VarListWindow : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit VarListWindow(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int, int) override {}
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

extern QPointer<VarListWindow> g_var_window;
// Shows the window when its layout slot is shown or it is asked for.
void win_varwin_show(bool asked);
// The "Varwind" font record changed: the window takes the font, measures
// it and repaints.
void win_varwin_font_changed();
