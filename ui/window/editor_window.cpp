// The data editor's window: the grid painted through the canvas, the buttons, the cell-edit line, the dialogs, auto-scroll, and the loop the command runs.
#include "ui/window/editor_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <string>

#include "data/dataset.h"
#include "data/sheet_reader.h"
#include "platform/clipboard.h"
#include "ui/common/clock.h"
#include "ui/common/editor.h"
#include "ui/common/general_prefs.h"
#include "ui/common/layout.h"
#include "ui/common/accelerators.h"
#include "engine/front_end.h"
#include "ui/window/dispatch.h"
#include "ui/window/frame.h"
#include "ui/window/qt_canvas.h"
#include "ui/window/window_layout.h"

// Shows the editor state in g_ed as a Qt window and turns keys, mouse and buttons into calls on
// the toolkit-free ed_ functions. Those change the state; the grid then copies it back into its
// scroll bars, buttons and edit line, through after_move() when the cell moved or relayout() and
// show_current() when the data changed. The command reaches the window through three hooks:
// create_window() builds it, run_window() blocks in a nested event loop until it is destroyed, and
// repaint_window() queues a refresh. The two global window pointers turn null when Qt deletes the
// window, so later calls can test them.
QPointer<EditorGrid> g_editor_grid;

namespace {

// Indexed by the id that each button hands to run_button(), so the order must match the ED_BTN_
// constants.
constexpr const char* k_button_text[ED_BUTTONS] = {"&Preserve", "&Restore", "&Sort", "<<", ">>", "&Hide", "&Delete..."};
// Extra space in steps of 10 pixels, counted from the left edge and not from the button before.
// Button 5 is shifted by 10 and button 6 by 30, so Delete stands 20 pixels clear of Hide.
constexpr int k_button_gap[ED_BUTTONS] = {0, 0, 1, 1, 1, 1, 3};
// How often the auto-scroll timer looks at the clock; its ticks come at
// the intervals of the grid's rule, measured on the windows' clock.
constexpr int POLL_MS = 25;

// Built from g_window_fonts on each call, so a changed font takes effect at the next measuring or
// painting.
QFont cell_font() { return win_qfont(g_window_fonts[FONT_EDITOR]); }

// Alt+F4 closes the editor, from the grid and from the cell-edit line; the
// command then asks about the changes as after any other close.
bool close_key(const QKeyEvent* event) {
    if (!win_is_close_key(event)) return false;
    // The subwindow is deleted on close, but Qt defers that deletion to the event loop, so the
    // grid and the line still exist while the key handler returns.
    if (auto* sub = g_editor_grid ? qobject_cast<QMdiSubWindow*>(g_editor_grid->parentWidget()) : nullptr) sub->close();
    return true;
}

// Qt usually reports Shift+Tab as Key_Backtab; the second test accepts a plain Key_Tab with the
// Shift modifier as well.
bool shift_tab(QKeyEvent* k) { return k->key() == Qt::Key_Backtab || (k->key() == Qt::Key_Tab && (k->modifiers() & Qt::ShiftModifier)); }

}  // namespace

// ---------------------------------------------------------------- the cell-edit line

CellEdit::CellEdit(EditorGrid* grid) : QLineEdit(grid->viewport()), grid_(grid) {
    // As a child of the viewport, the line is placed in the same coordinates as the painted cells
    // and lies on top of them.
    setObjectName("celledit");
    setMaxLength(ED_TYPED_MAX * 4);
}

// Tab has to be caught here: QWidget::event() uses it to change the focus before keyPressEvent()
// would see it.
bool CellEdit::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (close_key(k)) return true;
        switch (k->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            grid_->store_edit(shift_tab(k) ? Qt::Key_Backtab : k->key());
            return true;
        case Qt::Key_Escape: grid_->cancel_edit(); return true;
        default: break;
        }
    }
    return QLineEdit::event(event);
}

// In browse mode the line cannot be edited: the focus goes back to the grid.
void CellEdit::focusInEvent(QFocusEvent* event) {
    if (g_ed && !g_ed->editMode) {
        grid_->setFocus();
        return;
    }
    QLineEdit::focusInEvent(event);
}

// The click is dropped before QLineEdit handles it, so in browse mode the mouse sets neither a
// caret nor a selection in the line.
void CellEdit::mousePressEvent(QMouseEvent* event) {
    if (g_ed && !g_ed->editMode) {
        grid_->setFocus();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

// ---------------------------------------------------------------- the grid

EditorGrid::EditorGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName("grid");
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come just while a mouse button is held, which is all that
    // dragging needs.
    viewport()->setMouseTracking(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (int id = 0; id < ED_BUTTONS; ++id) {
        buttons_[id] = new QPushButton(k_button_text[id], viewport());
        buttons_[id]->setObjectName(QString("button%1").arg(id));
        // A click leaves the keyboard focus where it is; the setFocus() after run_button() then
        // brings it to the grid, also when the edit line had it or a dialog was open.
        buttons_[id]->setFocusPolicy(Qt::NoFocus);
        connect(buttons_[id], &QPushButton::clicked, this, [this, id] {
            run_button(id);
            setFocus();
        });
    }
    edit_ = new CellEdit(this);
    // actionTriggered reports scroll actions such as steps and drags of the slider, not the
    // setValue() calls with which update_scroll_bars() positions the bars.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { on_scroll_action(true, a); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { on_scroll_action(false, a); });
    timer_.setInterval(POLL_MS);
    connect(&timer_, &QTimer::timeout, this, &EditorGrid::autoscroll_poll);
    // Comes last because it reads the font of buttons_[0] and sets the font of edit_, which must
    // both exist.
    measure();
}

void EditorGrid::measure() {
    const QFontMetrics cell(cell_font());
    const QFontMetrics button(buttons_[0]->font());
    // Buttons are one and a half text lines high, in whole pixels: a height of 15 with no leading
    // gives 15 * 3 / 2 = 22. Their width is ten average characters.
    ed_set_metrics(cell.height(), win_cell_width(cell_font()), (button.height() + button.leading()) * 3 / 2,
                   10 * button.averageCharWidth());
    edit_->setFont(cell_font());
}

void EditorGrid::relayout() {
    if (!g_ed) return;
    measure();
    // The font metrics and the client size go in before ed_layout() runs, and the geometry is read
    // from the state after it; another order would place the widgets by stale numbers.
    ed_set_client(viewport()->width(), viewport()->height());
    ed_layout(2);
    const EditorState& s = *g_ed;
    for (int id = 0; id < ED_BUTTONS; ++id)
        buttons_[id]->setGeometry(id * s.buttonWidth + k_button_gap[id] * 10 + 24, 0, s.buttonWidth, s.buttonHeight);
    // The line takes what is left to the right of cellEditX; in a window narrower than that the
    // width stops at 0 instead of going negative.
    edit_->setGeometry(s.cellEditX, s.cellMargin + s.buttonHeight, std::max(0, s.clientWidth - s.cellEditX),
                       s.cellHeight + s.cellMargin);
    update_scroll_bars();
    update_buttons();
    // Leaves room for at least three rows: with dataTop 50 and rowPitch 20 the minimum height is
    // 50 + 3 * 20 = 110 pixels.
    setMinimumSize(s.colRight[0], s.dataTop + 3 * s.rowPitch);
    viewport()->update();
}

// Unlike relayout() alone, this also rewrites the edit line, so text typed there but not yet
// stored is lost.
void EditorGrid::refresh_all() {
    if (!g_ed) return;
    relayout();
    show_current();
}

void EditorGrid::schedule_refresh() {
    if (refresh_pending_) return;
    refresh_pending_ = true;
    // With the grid as context object, Qt drops the queued call if the grid is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so a request made while refreshing queues a new one instead
        // of being swallowed.
        refresh_pending_ = false;
        refresh_all();
    });
}

void EditorGrid::update_scroll_bars() {
    // While this is set, on_scroll_action() returns at once, so positioning the bars cannot scroll
    // the view again.
    in_scroll_update_ = true;
    // Columns count from 1, and the upper end is held at 1 or more so that an empty list still
    // gives a valid range.
    horizontalScrollBar()->setRange(1, std::max(1, ed_list_count()));
    horizontalScrollBar()->setValue(g_ed->firstCol);
    // The vertical bar has a fixed scale of 100 positions, whatever the number of observations;
    // vScrollPos is kept on that scale.
    verticalScrollBar()->setRange(0, 99);
    verticalScrollBar()->setValue(g_ed->vScrollPos);
    in_scroll_update_ = false;
}

void EditorGrid::update_buttons() {
    ed_update_buttons();
    // Touches just the buttons whose state differs, since this runs after every move of the cell.
    for (int id = 0; id < ED_BUTTONS; ++id)
        if (buttons_[id]->isEnabled() != g_ed->buttonEnabled[id]) buttons_[id]->setEnabled(g_ed->buttonEnabled[id]);
}

void EditorGrid::show_current() {
    if (!g_ed) return;
    // The line holds the stored value again, so the next character typed on the grid has to clear
    // it first.
    typing_ = false;
    edit_->setText(win_qstring(ed_current_text()));
    // With the whole value selected, typing in the line replaces it.
    if (g_ed->editMode) edit_->selectAll();
    viewport()->update();
}

// The light counterpart of relayout(): it measures no fonts and places no widgets, which suits a
// change of cell or scroll position.
void EditorGrid::after_move() {
    update_scroll_bars();
    update_buttons();
    show_current();
}

void EditorGrid::store_edit(int key) {
    if (!g_ed) return;
    // Typed texts are bounded before they reach the data.
    std::string text = edit_->text().toStdString().substr(0, ED_TYPED_MAX);
    // Read again from the data, since the line by now holds the typed text.
    const std::string old = ed_current_text();
    const int flags = ed_store_cell(ed_current_pos(), ed_current_obs(), old.c_str(), text.c_str());
    // Zero means there is nothing to refresh; otherwise the result tells ed_refresh_flags() what
    // changed.
    if (flags) {
        ed_layout(1);
        ed_refresh_flags(flags);
    }
    setFocus();
    // The move follows the store because ed_store_cell() is given the current position. It happens
    // also when nothing was stored. Return and Enter both arrive here as ENTER, while on the grid
    // itself they move down.
    ed_key(key == Qt::Key_Tab ? EdKey::TAB : key == Qt::Key_Backtab ? EdKey::BACKTAB : EdKey::ENTER);
    relayout();
    after_move();
}

// Typing changes just the text of the line, never the data, so reading the cell again is enough to
// undo it.
void EditorGrid::cancel_edit() {
    show_current();
    setFocus();
}

// ---------------------------------------------------------------- painting and events

void EditorGrid::paintEvent(QPaintEvent*) {
    if (!g_ed) return;
    QPainter painter(viewport());
    painter.setFont(cell_font());
    painter.fillRect(viewport()->rect(), QColor(0xF0, 0xF0, 0xF0));
    QtCanvas canvas(&painter);
    ed_paint(canvas);
    // Colour and background are set again because ed_paint() has used the same canvas.
    canvas.set_text_colour(0);
    canvas.set_background(0xF0F0F0, false);
    char label[40];
    // Pads the label with blanks to 30 characters, so a label of 5 gets 25 blanks; one longer than
    // 39 is cut to fit the buffer.
    std::snprintf(label, sizeof label, "%-30s", ed_edit_label().c_str());
    canvas.cells(g_ed->cellCharWidth, g_ed->cellMargin + g_ed->buttonHeight, label, g_ed->cellCharWidth);
}

// A scroll area receives its viewport's resize here, so relayout() reads the new client size.
void EditorGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

bool EditorGrid::event(QEvent* event) {
    // Tab and Shift+Tab move the current cell rather than the focus.
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void EditorGrid::keyPressEvent(QKeyEvent* event) {
    if (!g_ed) return;
    if (close_key(event)) return;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Accelerator ids are the button ids plus one: 1 runs button 0, and 0 becomes -1 and falls
    // through to the keys below. The key of a disabled button is still consumed.
    if (const int id = win_accel_id(EDITOR_ACCELERATORS, event) - 1; id >= 0) {
        if (g_ed->buttonEnabled[id]) run_button(id);
        return;
    }
    EdKey k;
    switch (event->key()) {
    case Qt::Key_Tab: k = (event->modifiers() & Qt::ShiftModifier) ? EdKey::BACKTAB : EdKey::TAB; break;
    case Qt::Key_Backtab: k = EdKey::BACKTAB; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down: k = EdKey::DOWN; break;
    case Qt::Key_Up: k = EdKey::UP; break;
    case Qt::Key_Left: k = EdKey::LEFT; break;
    case Qt::Key_Right: k = EdKey::RIGHT; break;
    case Qt::Key_PageUp: k = EdKey::PAGE_UP; break;
    case Qt::Key_PageDown: k = EdKey::PAGE_DOWN; break;
    case Qt::Key_Home: k = EdKey::HOME; break;
    case Qt::Key_End: k = EdKey::END; break;
    default:
        // Typing starts an edit in the cell-edit line.
        if (g_ed->editMode && !event->text().isEmpty() && !ctrl) {
            edit_->setFocus();
            // The first character replaces the shown value; any later one that still arrives at
            // the grid is added to it.
            if (!typing_) edit_->clear();
            typing_ = true;
            // Sends the same key event on to the line at once, so the character that started the
            // edit is not lost.
            QApplication::sendEvent(edit_, event);
        }
        return;
    }
    ed_key(k);
    after_move();
}

void EditorGrid::press(QMouseEvent* event, bool twice) {
    if (!g_ed) return;
    setFocus();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->raise();
    const QPoint p = event->position().toPoint();
    // When ed_press() reports false the grid is just repainted: the edit line keeps its text and
    // no drag begins.
    if (!ed_press(p.x(), p.y())) {
        viewport()->update();
        return;
    }
    after_move();
    // Returns before dragging_ is set, so a double click opens the dialog without starting a drag.
    if (twice) {
        open_editvars();
        return;
    }
    dragging_ = true;
    // Kept for autoscroll_poll(), which has to know the position while the mouse stands still and
    // sends no events.
    mouse_x_ = p.x();
    mouse_y_ = p.y();
}

void EditorGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) press(event, false);
}

void EditorGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) press(event, true);
}

void EditorGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!g_ed || !dragging_) return;
    const QPoint p = event->position().toPoint();
    mouse_x_ = p.x();
    mouse_y_ = p.y();
    ed_drag(p.x(), p.y());
    const int interval = ed_autoscroll_interval(p.x(), p.y());
    // An interval of 0 means no auto-scroll at this position. A nonzero one starts the timer if it
    // is idle, or else just replaces the interval, which then also applies to the wait already
    // running.
    if (interval && !timer_.isActive()) {
        // The first tick comes at once; the next after the interval.
        interval_ = interval;
        timer_.start();
        autoscroll_at(p.x(), p.y());
    } else if (!interval) {
        timer_.stop();
        interval_ = 0;
    } else {
        interval_ = interval;
    }
    after_move();
}

// The release of any mouse button ends both the drag and the auto-scroll.
void EditorGrid::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
    timer_.stop();
    interval_ = 0;
}

void EditorGrid::autoscroll_at(int x, int y) {
    // Taken before the scrolling, so the time spent on the tick and its updates counts towards the
    // next interval.
    last_tick_ = ui_ticks();
    ed_autoscroll_tick(x, y);
    after_move();
}

void EditorGrid::autoscroll_poll() {
    if (!g_ed || !interval_) return;
    // Worked out anew at each poll from the last known mouse position; 0 stops the timer.
    interval_ = ed_autoscroll_interval(mouse_x_, mouse_y_);
    if (!interval_) {
        timer_.stop();
        return;
    }
    // A tick falls on the first poll at or after the interval: with polls every 25 ms and an
    // interval of 60, that is about 75 ms after the last tick.
    if (ui_ticks() - last_tick_ >= interval_) autoscroll_at(mouse_x_, mouse_y_);
}

// Runs inside the bar's signal, when sliderPosition() is already new but the bar has yet to take
// over the value. Setting the bar right is therefore left to a queued after_move().
void EditorGrid::on_scroll_action(bool horizontal, int action) {
    if (!g_ed || in_scroll_update_) return;
    EdScroll a;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: a = EdScroll::LINE_BACK; break;
    case QAbstractSlider::SliderSingleStepAdd: a = EdScroll::LINE_FORWARD; break;
    case QAbstractSlider::SliderPageStepSub: a = EdScroll::PAGE_BACK; break;
    case QAbstractSlider::SliderPageStepAdd: a = EdScroll::PAGE_FORWARD; break;
    case QAbstractSlider::SliderMove: a = EdScroll::THUMB; break;
    default: return;
    }
    QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    if (horizontal) ed_hscroll(a, bar->sliderPosition());
    else ed_vscroll(a, bar->sliderPosition());
    // The bar shows the view's position, not the one it moved to itself.
    QTimer::singleShot(0, this, [this] { after_move(); });
    viewport()->update();
}

// ---------------------------------------------------------------- buttons

void EditorGrid::run_button(int id) {
    if (!g_ed) return;
    EditorState& s = *g_ed;
    switch (id) {
    case ED_BTN_PRESERVE:
        // The state counts as preserved just when ed_preserve() returns 0; after a failure both
        // flags stay as they were.
        if (ed_preserve() == 0) {
            s.preserved = true;
            s.changedSincePreserve = false;
        }
        break;
    case ED_BTN_RESTORE:
        if (win_message_box(WIN_BOX_QUESTION, "Restore data as it was", "before the last Preserve?") != 0) break;
        ed_refresh_flags(ed_restore());
        s.changedSincePreserve = false;
        break;
    case ED_BTN_SORT: {
        // Sorting for a look at the data does not count as a change to save.
        const unsigned char changed = g_ds.changed;
        ed_refresh_flags(ed_sort_var(ed_current_pos()));
        g_ds.changed = changed;
        break;
    }
    case ED_BTN_FIRST: ed_move_first(); break;
    case ED_BTN_LAST: ed_move_last(); break;
    case ED_BTN_HIDE: ed_hide_column(); break;
    case ED_BTN_DELETE: open_delete(); break;
    default: break;
    }
    // Runs for each button, also after a refused Restore or a cancelled Delete, and replaces
    // unstored text in the edit line.
    relayout();
    show_current();
}

// ---------------------------------------------------------------- dialogs

void EditorGrid::open_editvars() {
    if (!g_ed) return;
    g_ed->ctrlDown = false;
    const int pos = ed_current_pos();
    const int v = ed_list_var(pos);
    // The dialog lives on the stack and owns its widgets, so each return frees them; the texts are
    // read before that.
    QDialog dlg(this);
    dlg.setObjectName("EDITVARS");
    dlg.setWindowTitle("Orvex Variable Information");
    auto* layout = new QVBoxLayout(&dlg);
    auto field = [&](const char* label, const char* name, const std::string& text) {
        layout->addWidget(new QLabel(label, &dlg));
        auto* e = new QLineEdit(win_qstring(text), &dlg);
        e->setObjectName(name);
        e->setMaxLength(STR_MAX);
        layout->addWidget(e);
        return e;
    };
    char label[STR_MAX + 1] = {};
    // A column without a variable gives no positive number here, and its label and format start
    // empty.
    if (v > 0) var_label_get(v, label);
    QLineEdit* name = field("Name:", "edit1030", ed_column_name(pos));
    QLineEdit* lab = field("Label:", "edit1031", label);
    // Variable numbers start at 1 and the array at 0, so variable 1 has its format in format[0].
    QLineEdit* fmt = field("Format:", "edit1032", v > 0 ? g_ds.format[v - 1] : "");
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(box);
    if (dlg.exec() != QDialog::Accepted) {
        setFocus();
        return;
    }
    // The field's limit counts characters but STR_MAX here bounds UTF-8 bytes: an accented letter
    // can take two, so the text is cut once more.
    const std::string n = name->text().toStdString().substr(0, STR_MAX);
    const std::string l = lab->text().toStdString().substr(0, STR_MAX);
    const std::string f = fmt->text().toStdString().substr(0, STR_MAX);
    // The three calls run whatever the others return, and their flags are joined so that one
    // refresh covers them all.
    int flags = ed_rename_var(pos, n.c_str());
    flags |= ed_label_var(pos, l.c_str());
    flags |= ed_format_var(pos, f.c_str());
    if (flags) {
        g_ed->changedSincePreserve = true;
        ed_layout(1);
    }
    ed_refresh_flags(flags);
    setFocus();
    refresh_all();
}

void EditorGrid::open_delete() {
    if (!g_ed) return;
    EditorState& s = *g_ed;
    s.ctrlDown = false;
    const int pos = ed_current_pos(), obs = ed_current_obs();
    QDialog dlg(this);
    dlg.setObjectName(s.subset ? "FTDELETE" : "OVDELETE");
    dlg.setWindowTitle("Orvex Editor Delete Options");
    auto* layout = new QVBoxLayout(&dlg);
    auto* group = new QButtonGroup(&dlg);
    auto radio = [&](int id, const std::string& text) {
        auto* r = new QRadioButton(win_qstring(text), &dlg);
        r->setObjectName(QString("radio%1").arg(id));
        group->addButton(r, id);
        layout->addWidget(r);
        return r;
    };
    radio(1104, "Delete &variable " + ed_column_name(pos))->setChecked(true);
    radio(1105, "Delete &observation " + std::to_string(obs));
    // Offered just without a subset, so choice 1106 cannot come back from the subset form of the
    // dialog.
    if (!s.subset) radio(1106, ed_delete_where_text(pos, obs));
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    // Enter cancels unless the user chose otherwise, so a stray key deletes nothing.
    box->button(QDialogButtonBox::Cancel)->setDefault(true);
    connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(box);
    // Cancel gives -1, which takes the default branch below and leaves the data alone.
    const int choice = dlg.exec() == QDialog::Accepted ? group->checkedId() : -1;
    int flags = 0;
    // Read before the deletion, after which the current cell may hold another value.
    const std::string value = ed_current_text();
    switch (choice) {
    case 1104: flags = ed_delete_var(pos); break;
    case 1105: flags = ed_delete_obs(obs); break;
    case 1106: flags = ed_delete_where(pos, obs, value.c_str()); break;
    default: setFocus(); return;
    }
    // The first layout fits the reduced data, the clamp may then move the view, and the second
    // layout follows that move.
    ed_layout(2);
    ed_clamp_view(1);
    ed_layout(2);
    ed_refresh_flags(flags);
    setFocus();
    refresh_all();
}

// ---------------------------------------------------------------- clipboard

void EditorGrid::copy() {
    if (!g_ed || g_ed->sel.mode == ED_SEL_NONE) return;
    const WinEditorPrefs& p = g_editor_prefs;
    const std::string text = ed_copy_text(g_ed->sel.rect, p.vnames, p.labels);
    QApplication::clipboard()->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void EditorGrid::paste() {
    if (!g_ed) return;
    // A paste needs one starting cell, so with a selection it stops with a message before touching
    // the clipboard or the data.
    if (g_ed->sel.mode != ED_SEL_NONE) {
        win_message_box(WIN_BOX_STOP, "You cannot paste into a selection.", "Please click on the top left cell of",
                        "the area to which you wish to paste");
        return;
    }
    const QByteArray text = QApplication::clipboard()->text().toUtf8();
    // dat_paste_clipboard() takes no text argument: Qt's clipboard text is handed over through the
    // platform clipboard, which is emptied again afterwards.
    plat_clip_set_text(std::string(text.constData(), static_cast<size_t>(text.size())));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // curRow counts from 1 within the view: with firstRow 101 and curRow 3 the paste starts at
    // observation 103.
    dat_paste_clipboard(ed_current_pos(), g_ed->firstRow + g_ed->curRow - 1, nullptr);
    QApplication::restoreOverrideCursor();
    plat_clip_set_text("");
    ed_compute_widths();
    g_ed->changedSincePreserve = true;
    refresh_all();
}

// ---------------------------------------------------------------- the window's life

namespace {

QPointer<QMdiSubWindow> g_editor_sub;

// Toolbar buttons greyed while the editor runs: Log, Break, and the button
// of the other editor mode (numbered as the toolbar's buttons).
constexpr int TB_LOG = 3, TB_EDITOR = 9, TB_BROWSER = 10, TB_BREAK = 12;
// Remembered so that run_window() enables the same button that create_window() greyed.
int g_greyed_mode_button = TB_BROWSER;

void toolbar_grey(bool grey) {
    for (int b : {TB_LOG, TB_BREAK, g_greyed_mode_button}) win_toolbar_enable(b, !grey);
}

void create_window() {
    if (!g_ovframe || !g_ed) return;
    g_greyed_mode_button = g_ed->editMode ? TB_BROWSER : TB_EDITOR;
    toolbar_grey(true);
    // Created without a parent; add_child() puts it into the subwindow, and the two are deleted
    // together.
    auto* grid = new EditorGrid;
    g_editor_grid = grid;
    g_editor_sub = g_ovframe->add_child(grid, "OrvexEd", g_ed->editMode ? "Orvex Editor" : "Orvex Browser",
                                        SLOT_EDITOR, FONT_EDITOR);
    // Needed for the loop in run_window(): it ends on the destroyed signal, which a window merely
    // hidden by closing would not send.
    g_editor_sub->setAttribute(Qt::WA_DeleteOnClose);
    // The slot is marked shown while the window lives, and follows its moves.
    g_layout.slots[SLOT_EDITOR].shown = 1;
    win_layout_track(SLOT_EDITOR);
    QObject::connect(g_editor_sub.data(), &QObject::destroyed, [] { g_layout.slots[SLOT_EDITOR].shown = 0; });
    // Hidden while the editor is open; run_window() shows it again.
    if (QMdiSubWindow* cmd = win_layout_window(SLOT_COMMAND)) cmd->hide();
    g_editor_sub->show();
    g_ovframe->desk()->setActiveSubWindow(g_editor_sub);
    // Done after show(), when the viewport has its real size.
    grid->relayout();
    grid->show_current();
    grid->setFocus();
    // Editing starts from a copy of the data when the preference says so.
    if (g_ed->editMode && g_editor_prefs.preserve && g_ds.nobs > 0) grid->run_button(ED_BTN_PRESERVE);
}

// Returns just when the window is gone. The nested loop keeps handling events, so timers and other
// windows go on working meanwhile.
void run_window() {
    if (!g_editor_sub) return;
    QEventLoop loop;
    QObject::connect(g_editor_sub.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    if (QMdiSubWindow* cmd = win_layout_window(SLOT_COMMAND)) cmd->show();
    toolbar_grey(false);
}

// A paste refreshes after every cell: the window is laid out and painted
// once when the loop comes back.
void repaint_window() {
    if (g_editor_grid) g_editor_grid->schedule_refresh();
}

}  // namespace

void win_editor_raise() {
    if (!g_editor_sub || !g_ovframe) return;
    g_editor_sub->show();
    g_ovframe->desk()->setActiveSubWindow(g_editor_sub);
    // Also when it was the active child already, under a window that came
    // up over it.
    g_editor_sub->raise();
    if (g_editor_grid) g_editor_grid->setFocus();
}

// refresh_all() measures before it lays out, so the new font reaches the cells, the row heights
// and the edit line together.
void win_editor_font_changed() {
    if (g_editor_grid) g_editor_grid->refresh_all();
}

// The create hook must run before the run hook, which returns at once when there is no window.
void win_editor_install() {
    g_ed_front.create = create_window;
    g_ed_front.run = run_window;
    g_ed_front.repaint = repaint_window;
}
