// The data editor's window: the grid on a scroll area, its buttons, the cell-edit line and the two dialogs.
#pragma once
#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdint>

class EditorGrid;

// The line above the grid that shows and takes the current cell's value:
// Tab and Enter store, Esc shows the stored value again.
class CellEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CellEdit(EditorGrid* grid);

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    EditorGrid* grid_;
};

class EditorGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit EditorGrid(QWidget* parent = nullptr);
    CellEdit* cell_edit() const { return edit_; }
    QPushButton* button(int id) const { return buttons_[id]; }
    // Measures the fonts, lays the grid out and repaints it all.
    void relayout();
    // Repaints after the data changed: layout, widths, scroll bars, buttons.
    void refresh_all();
    // The same once the event loop comes back (many changes, one repaint).
    void schedule_refresh();
    // Shows the current cell's value in the cell-edit line.
    void show_current();
    // Tab or Enter in the cell-edit line: stores its text, then moves.
    void store_edit(int key);
    // Esc in the cell-edit line.
    void cancel_edit();
    void run_button(int id);
    void copy();
    void paste();
    void open_editvars();
    void open_delete();
    // One turn of the auto-scroll timer: a tick when its interval has
    // passed on the windows' clock.
    void autoscroll_poll();
    bool autoscroll_running() const { return timer_.isActive(); }
    int autoscroll_interval() const { return interval_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int, int) override {}

private:
    void measure();
    void update_scroll_bars();
    void update_buttons();
    void after_move();
    void press(QMouseEvent* event, bool twice);
    void on_scroll_action(bool horizontal, int action);
    void autoscroll_at(int x, int y);

    CellEdit* edit_ = nullptr;
    QPushButton* buttons_[7] = {};
    QTimer timer_;
    int interval_ = 0;
    int64_t last_tick_ = 0;
    int mouse_x_ = 0, mouse_y_ = 0;
    bool dragging_ = false;
    // Keys typed on the grid since the cell was shown go into the line.
    bool typing_ = false;
    bool in_scroll_update_ = false;
    bool refresh_pending_ = false;
};

extern QPointer<EditorGrid> g_editor_grid;
// Puts the editor's window into the toolkit-free command (at start-up).
void win_editor_install();
// Brings the open editor's window to the front.
void win_editor_raise();
// The editor's font changed: measure and lay out anew.
void win_editor_font_changed();
