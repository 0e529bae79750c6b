// PDF, SVG and PNG pictures of a graph drawn by the Qt device, on the
// offscreen platform when no application runs yet.
#include "graphics/device/qt/render_qt.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLibraryInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <cstdio>
#ifdef ORVEX_HAVE_QT_SVG
#include <QSvgGenerator>
#endif

#include "graphics/device/qt/qpainter_device.h"

namespace {

void fail(GphRenderRequest* r, const char* why) { std::snprintf(r->error, sizeof r->error, "%s", why); }

// Qt aborts the process when the platform plugin it is told to use is
// missing, so the plugin is looked for first, where Qt would look.
bool offscreen_plugin_found() {
    QList<QByteArray> dirs = qgetenv("QT_PLUGIN_PATH").split(':');
    dirs << QLibraryInfo::path(QLibraryInfo::PluginsPath).toLocal8Bit();
    for (const QByteArray& d : dirs)
        if (!d.isEmpty() && QFileInfo::exists(QString::fromLocal8Bit(d) + "/platforms/libqoffscreen.so"))
            return true;
    return false;
}

// The toolkit's own notes (a missing runtime directory and the like) would
// land in the middle of the console's results: only its critical messages
// are shown.
void quiet_messages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// Starts the offscreen application once; it lives until the program ends.
bool start_app(GphRenderRequest* r) {
    if (QGuiApplication::instance()) return true;
    if (!offscreen_plugin_found()) {
        fail(r, "the offscreen platform plugin of Qt (platforms/libqoffscreen.so) is missing");
        return false;
    }
    qInstallMessageHandler(quiet_messages);
    static int argc = 3;
    static char a0[] = "orvex", a1[] = "-platform", a2[] = "offscreen";
    static char* argv[] = {a0, a1, a2, nullptr};
    static QGuiApplication app(argc, argv);
    return true;
}

bool make_pdf(GphRenderRequest* r, QBuffer* out) {
    QPdfWriter pdf(out);
    pdf.setCreator("Orvex");
    pdf.setTitle("Orvex graph");
    pdf.setResolution(r->dpi);
    pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(r->width / 100.0, r->height / 100.0), QPageSize::Inch),
                                  QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainterDevice dev(&pdf, r->dpi);
    for (int page = 0; page < r->pages; ++page) {
        if (page > 0 && !pdf.newPage()) return false;
        r->draw(r->draw_ctx, &dev, page);
    }
    return true;
}

bool make_svg(GphRenderRequest* r, QBuffer* out) {
#ifdef ORVEX_HAVE_QT_SVG
    QSvgGenerator svg;
    svg.setOutputDevice(out);
    svg.setTitle("Orvex graph");
    svg.setSize(QSize(r->width, r->height));
    svg.setViewBox(QRect(0, 0, r->width, r->height));
    svg.setResolution(r->dpi);
    QPainterDevice dev(&svg, r->dpi);
    r->draw(r->draw_ctx, &dev, 0);
    return true;
#else
    (void)out;
    fail(r, "the render module was built without SVG");
    return false;
#endif
}

bool make_png(GphRenderRequest* r, QBuffer* out) {
    QImage image(r->width, r->height, QImage::Format_RGB32);
    if (image.isNull()) {
        fail(r, "Not enough memory to create bitmap");
        return false;
    }
    image.fill(QColor(r->background.r, r->background.g, r->background.b));
    {
        QPainterDevice dev(&image, r->dpi);
        r->draw(r->draw_ctx, &dev, 0);
    }
    return image.save(out, "PNG");
}

}  // namespace

int gph_qt_render(GphRenderRequest* r) {
    if (!r || r->version != GPH_RENDER_VERSION) return 1;
    if (!r->draw || !r->sink || r->width < 1 || r->height < 1 || r->dpi < 1 || r->pages < 1) {
        fail(r, "invalid picture request");
        return 1;
    }
    if (!start_app(r)) return 1;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    bool ok = false;
    switch (r->format) {
    case GPH_RENDER_PDF: ok = make_pdf(r, &out); break;
    case GPH_RENDER_SVG: ok = make_svg(r, &out); break;
    case GPH_RENDER_PNG: ok = make_png(r, &out); break;
    default: fail(r, "unknown picture format"); return 1;
    }
    out.close();
    if (!ok) {
        if (!r->error[0]) fail(r, "the picture could not be made");
        return 1;
    }
    if (!r->sink(r->sink_ctx, out.data().constData(), static_cast<std::size_t>(out.data().size()))) {
        fail(r, "the picture could not be written");
        return 1;
    }
    return 0;
}
