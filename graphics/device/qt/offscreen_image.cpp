// Drawing on an offscreen image without the caller seeing the toolkit.
#include "graphics/device/qt/offscreen_image.h"

#include <QGuiApplication>
#include <QImage>

#include "graphics/device/qt/qpainter_device.h"

void gph_qt_with_image(int width, int height, const std::function<void(GphDevice&)>& draw) {
    // The application lives until the program ends: Qt allows only one.
    static int argc = 1;
    static char name[] = "orvex";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
    QImage image(width, height, QImage::Format_RGB32);
    QPainterDevice dev(&image);
    draw(dev);
}
