// The frame's toolbar: 13 buttons that raise frame commands, with tooltips
// that follow the state.
#include <QAction>
#include <QEvent>
#include <QHelpEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include "engine/output.h"
#include "ui/common/menu_ids.h"
#include "ui/common/menu_model.h"
#include "ui/common/toolbar_model.h"
#include "engine/front_end.h"
#include "ui/window/doedit_window.h"
#include "ui/window/editor_window.h"
#include "ui/window/frame.h"

namespace {

// The pictures are the style's own; each button shows its command.
QStyle::StandardPixmap picture(int id) {
    switch (id) {
    case MENU_CMD_OPEN: return QStyle::SP_DialogOpenButton;
    case MENU_CMD_SAVE: return QStyle::SP_DialogSaveButton;
    case MENU_CMD_PRINT: return QStyle::SP_FileDialogDetailedView;
    case MENU_CMD_LOG_BUTTON: return QStyle::SP_FileDialogContentsView;
    case MENU_CMD_LOG_FRONT: return QStyle::SP_FileIcon;
    case MENU_CMD_DIALOG_FRONT: return QStyle::SP_TitleBarNormalButton;
    case MENU_CMD_RESULTS_FRONT: return QStyle::SP_ComputerIcon;
    case MENU_CMD_GRAPH_FRONT: return QStyle::SP_DesktopIcon;
    case MENU_CMD_DOEDIT: return QStyle::SP_FileDialogNewFolder;
    case MENU_CMD_DATA_EDITOR: return QStyle::SP_FileDialogListView;
    case MENU_CMD_DATA_BROWSER: return QStyle::SP_FileDialogInfoView;
    case MENU_CMD_CLEAR_MORE: return QStyle::SP_MediaSkipForward;
    case MENU_CMD_BREAK: return QStyle::SP_BrowserStop;
    default: return QStyle::SP_CustomBase;
    }
}

// A descriptor of 0 counts as closed, the same as a negative one.
bool log_open() { return g_chan[CHAN_LOG].fd > 0; }

// Reads the state afresh on each call, so a tooltip reflects the moment it is shown. Whether the
// log is open and whether it is on are passed separately, since a log can have a descriptor while
// its on flag is 0.
ToolbarContext tip_context() {
    ToolbarContext c;
    c.graph_shown = win_gph_shown();
    c.print_target_graph = win_gph_print_target();
    c.log_open = log_open();
    c.log_on = g_chan[CHAN_LOG].on != 0;
    c.doeditor = g_doedit != nullptr;
    c.data_editor = g_editor_grid != nullptr;
    return c;
}

// Sets each button's tooltip from the state just before it shows: the
// tooltip events go to the buttons, so the filter sits on each of them.
class TipFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* button = qobject_cast<QToolButton*>(watched);
            auto* help = static_cast<QHelpEvent*>(event);
            // The filter also sits on separator widgets. The cast gives null for those, so their
            // events fall through to the base class.
            if (QAction* a = button ? button->defaultAction() : nullptr) {
                QToolTip::showText(help->globalPos(), win_toolbar_tip(a->data().toInt(), tip_context()), button);
                // Consuming the event keeps the button from showing the action's stored tooltip,
                // which was made at creation with a default context.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void win_toolbar_create(OvFrame* frame) {
    QToolBar* bar = frame->toolbar();
    bar->clear();
    int button = 0;
    // An id of 0 in the table stands for a separator and does not advance the button number, so
    // the numbers here agree with those win_toolbar_enable counts.
    for (int id : TOOLBAR_IDS) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* a = bar->addAction(frame->style()->standardIcon(picture(id)), win_toolbar_tip(id, {}));
        a->setObjectName(QString("tool%1").arg(id));
        // TipFilter reads the id back from here to choose the tooltip text.
        a->setData(id);
        a->setEnabled(!toolbar_grey_at_start(button));
        QObject::connect(a, &QAction::triggered, [id] { win_frame_command(id); });
        ++button;
    }
    // Installed after the loop, when every action has its widget in the bar. The bar owns the
    // filter, so it lives as long as the buttons it serves.
    auto* tips = new TipFilter(bar);
    for (QAction* a : bar->actions())
        if (QWidget* w = bar->widgetForAction(a)) w->installEventFilter(tips);
}

// Takes a button's position, not its command id. Without a frame, or with a position out of range,
// the call does nothing.
void win_toolbar_enable(int button, bool enable) {
    if (!g_ovframe || button < 0 || button >= TOOLBAR_BUTTONS) return;
    int n = 0;
    for (QAction* a : g_ovframe->toolbar()->actions()) {
        if (a->isSeparator()) continue;
        // The count goes up only for real buttons: with button, separator, button, position 1 is
        // the third action.
        if (n++ == button) {
            a->setEnabled(enable);
            return;
        }
    }
}

// Printing is offered while a graph is shown or a log is open. Nothing here watches those states,
// so this has to be called after either changes.
void win_toolbar_print_update() { win_toolbar_enable(TOOL_PRINT, win_gph_shown() || log_open()); }
