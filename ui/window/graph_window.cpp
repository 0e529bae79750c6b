// The Graph window of orvexw: live drawing into an image, the window shown
// from it, replays at a new size, the clipboard copy and the graph font.
#include "ui/window/graph_window.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/device/null_device.h"
#include "graphics/device/qt/qpainter_device.h"
#include "graphics/device/qt/render_qt.h"
#include "graphics/gph_prefs.h"
#include "graphics/gph_print.h"
#include "graphics/graph.h"
#include "graphics/renderer.h"
#include "graphics/replay.h"
#include "ui/common/layout.h"
#include "ui/common/prompt.h"
#include "engine/front_end.h"
#include "ui/window/focus_return.h"
#include "ui/window/frame.h"
#include "ui/window/text_windows.h"
#include "ui/window/window_layout.h"

QPointer<GraphView> g_graph_view;

namespace {

// Live drawing copies the image to the window after this many primitives.
constexpr int TICK_PRIMITIVES = 100;

// The wait cursor over the whole program while a graph is drawn, replayed
// or copied.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The image and its device live apart from the window, so that closing the
// window in the middle of a graph leaves the drawing something to draw on.
struct GraphSurface {
    QImage image;
    std::unique_ptr<QPainterDevice> dev;
    NullDevice none{640, 480};
    bool drawing = false;
    bool stale = false;
    int count = 0;
    // Shown from the start of a graph to its end.
    std::optional<WaitCursor> wait;
};
GraphSurface s;

QColor background() {
    const GraphPrefs& p = g_gph_prefs;
    return QColor(p.red[0] & 0xFF, p.green[0] & 0xFF, p.blue[0] & 0xFF);
}

QSize client_size() {
    const QSize size = g_graph_view ? g_graph_view->size() : QSize(640, 480);
    return QSize(size.width() < 1 ? 1 : size.width(), size.height() < 1 ? 1 : size.height());
}

// Shows the window, making it at its slot's place when it is missing.
void show_window() {
    if (!g_ovframe) return;
    if (!g_graph_view) {
        g_graph_view = new GraphView;
        QMdiSubWindow* sub = g_ovframe->add_child(g_graph_view, "OvGph", "Orvex Graph", SLOT_GRAPH);
        // Closing the window destroys it; the next graph makes it again.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        win_layout_track(SLOT_GRAPH);
        // Raised or clicked, it becomes what Print prints.
        QObject::connect(sub, &QMdiSubWindow::aboutToActivate, g_graph_view, [] { g_print_target = g_graph_view; });
        win_toolbar_enable(TOOL_GRAPH_FRONT, true);
        if (sub->systemMenu()) {
            sub->systemMenu()->addSeparator();
            QAction* fonts = sub->systemMenu()->addAction("&Fonts");
            QObject::connect(fonts, &QAction::triggered, sub, [] { win_gph_choose_font(); });
        }
    }
    if (QWidget* sub = g_graph_view->parentWidget()) {
        // A minimised window is opened to show the new graph.
        if (sub->isMinimized()) sub->showNormal();
        else sub->show();
        sub->raise();
    }
    g_graph_view->show();
    g_print_target = g_graph_view;
}

// A new image of the window's size in the background colour, and the
// renderer drawing on it.
void new_surface() {
    s.dev.reset();
    s.image = QImage(client_size(), QImage::Format_RGB32);
    s.image.fill(background());
    s.dev = std::make_unique<QPainterDevice>(&s.image);
    gph_dev_surface(s.dev.get(), 0, 0, s.image.width(), s.image.height());
}

// Draws the copy on a surface of the request's size: the metafile's extent,
// or the client size of a bitmap, which is then the drawing rectangle.
void draw_picture(void* ctx, GphDevice* dev, int) {
    const QSize* size = static_cast<const QSize*>(ctx);
    gph_draw_picture_in(dev, size->width(), size->height());
}

// A picture of the graph by the Qt device; empty when it could not be made.
QByteArray picture(int format, int width, int height, GphRgb bg, int dpi) {
    QSize size(width, height);
    GphRenderRequest req;
    req.format = format;
    req.width = width;
    req.height = height;
    req.dpi = dpi < 1 ? 1 : dpi;
    req.background = bg;
    req.draw = draw_picture;
    req.draw_ctx = &size;
    QByteArray bytes;
    req.sink = [](void* ctx, const void* data, std::size_t n) {
        static_cast<QByteArray*>(ctx)->append(static_cast<const char*>(data), static_cast<qsizetype>(n));
        return true;
    };
    req.sink_ctx = &bytes;
    if (gph_qt_render(&req) != 0) bytes.clear();
    return bytes;
}

}  // namespace

GraphView::GraphView(QWidget* parent) : QWidget(parent) {
    setObjectName("OvGphView");
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QAction* copy = new QAction(this);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, [] { win_gph_copy(); });
    addAction(copy);
}

GraphView::~GraphView() {
    // The window goes: Graph-to-front is greyed and Print follows what is
    // left to print.
    g_graph_view = nullptr;
    win_toolbar_enable(TOOL_GRAPH_FRONT, false);
    win_toolbar_print_update();
}

void GraphView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), background());
    if (!s.image.isNull()) p.drawImage(0, 0, s.image);
}

void GraphView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    win_gph_replay();
}

const QImage& win_gph_image() { return s.image; }

void win_gph_replay() {
    if (!g_graph_view) return;
    if (s.drawing || g_graph.open) {
        s.stale = true;
        return;
    }
    s.stale = false;
    WaitCursor wait;
    new_surface();
    gph_replay(s.dev.get(), 0, 0, s.image.width(), s.image.height(), 0, 0);
    s.dev.reset();
    gph_dev_surface(&s.none, 0, 0, s.none.width(), s.none.height());
    if (g_graph_view) g_graph_view->update();
}

void win_gph_copy() {
    WaitCursor wait;
    const GraphPrefs& p = g_gph_prefs;
    const GphRgb bg = p.print_background ? GphRgb{p.red[0], p.green[0], p.blue[0]} : GphRgb{255, 255, 255};
    auto* data = new QMimeData;
    if (p.copy_metafile) {
        const int dpi = static_cast<int>(static_cast<long long>(p.x_res) * 2540 / (p.x_ext > 0 ? p.x_ext : 1));
        std::string svg = picture(GPH_RENDER_SVG, p.x_res, p.y_res, bg, dpi).toStdString();
        gph_svg_set_size(&svg, p.x_res, p.y_res, p.x_ext, p.y_ext);
        data->setData("image/svg+xml", QByteArray::fromStdString(svg));
        data->setData("image/png", picture(GPH_RENDER_PNG, p.x_res, p.y_res, bg, dpi));
    } else {
        const QSize size = client_size();
        const QByteArray png = picture(GPH_RENDER_PNG, size.width(), size.height(), bg, 96);
        if (png.isEmpty()) {
            delete data;
            win_message_box(0, "Not enough memory to create bitmap");
            return;
        }
        data->setData("image/png", png);
    }
    QApplication::clipboard()->setMimeData(data);
}

bool win_gph_choose_font() {
    GphFontDesc& f = g_gph_prefs.font;
    PromptRequest req;
    req.kind = PromptKind::FONT;
    req.caption = "Font";
    req.font.face = f.face;
    req.font.weight = f.weight;
    req.font.italic = f.italic != 0;
    const PromptAnswer a = ui_ask(req);
    if (!a.accepted() || a.font.face.empty()) return false;
    std::snprintf(f.face, sizeof f.face, "%s", a.font.face.c_str());
    f.weight = a.font.weight;
    f.italic = a.font.italic ? 1 : 0;
    g_gph_prefs.win_fonts = 1;
    win_gph_replay();
    return true;
}

// ---------------------------------------------------------------- the hooks

int win_gph_exists() { return g_graph_view ? 1 : 0; }

bool win_gph_shown() { return g_graph_view && g_graph.ready; }

bool win_gph_print_target() { return g_graph_view && g_print_target == static_cast<QWidget*>(g_graph_view); }

void win_gph_wait_end() { s.wait.reset(); }

void win_gph_draw_begin() {
    g_graph.ready = 0;
    win_toolbar_print_update();
    show_window();
    if (!s.wait) s.wait.emplace();
    gph_dev_flags(0, 0);
    s.drawing = true;
    s.stale = false;
    s.count = 0;
    new_surface();
}

void win_gph_draw_end() {
    // The painting ends so that the image holds every pixel.
    s.dev.reset();
    gph_dev_surface(&s.none, 0, 0, s.none.width(), s.none.height());
    s.drawing = false;
    g_graph.ready = 1;
    s.wait.reset();
    win_toolbar_print_update();
    if (g_graph_view) g_graph_view->update();
    // A size change during the graph is replayed once the graph has ended,
    // when the display list is whole.
    if (s.stale) QTimer::singleShot(0, [] { win_gph_replay(); });
    win_focus_return();
}

void win_gph_refresh() {
    s.count = 0;
    if (g_graph_view) g_graph_view->update();
}

void win_gph_tick() {
    if (++s.count >= TICK_PRIMITIVES) win_gph_refresh();
}

void win_gph_bad_file() { win_message_box(0, "Orvex GphDot", "The gph file is invalid"); }

// ---------------------------------------------------------------- driven

namespace {
// The application a driving program started; it ends before the program's
// own exit, while the toolkit's globals still stand.
std::unique_ptr<QApplication> s_app;
}  // namespace

void win_gph_offscreen_frame(int width, int height) {
    if (!QApplication::instance()) {
        static int argc = 3;
        static char a0[] = "orvexw", a1[] = "-platform", a2[] = "offscreen";
        static char* argv[] = {a0, a1, a2, nullptr};
        s_app = std::make_unique<QApplication>(argc, argv);
    }
    if (!g_ovframe) g_ovframe = new OvFrame;
    g_ovframe->resize(width, height);
    g_ovframe->show();
}

void win_gph_offscreen_end() {
    delete g_ovframe;
    g_ovframe = nullptr;
    QApplication::processEvents();
    s.dev.reset();
    s.image = QImage();
    s_app.reset();
}

bool win_gph_resize(int width, int height) {
    if (!g_graph_view) return false;
    g_graph_view->resize(width, height);
    QApplication::processEvents();
    return true;
}

