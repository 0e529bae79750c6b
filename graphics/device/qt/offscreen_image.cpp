// Drawing on an offscreen image without the caller seeing the toolkit.
#include "graphics/device/qt/offscreen_image.h"

#include <QGuiApplication>
#include <QImage>

#include "graphics/device/qt/qpainter_device.h"

GphPixels gph_qt_with_image(int width, int height, const std::function<void(GphDevice&)>& draw,
                            GphRgb background) {
    // The application lives until the program ends: Qt allows only one.
    static int argc = 1;
    static char name[] = "orvex";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(background.r, background.g, background.b));
    {
        // The painter ends with the device, so the image holds every pixel.
        QPainterDevice dev(&image);
        draw(dev);
    }
    GphPixels px;
    px.width = width;
    px.height = height;
    px.rgb.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            px.rgb[static_cast<std::size_t>(y) * width + x] = {qRed(row[x]), qGreen(row[x]), qBlue(row[x])};
    }
    return px;
}
