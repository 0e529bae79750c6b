// The render module's entry point: the console program loads this module
// for PDF, SVG and PNG pictures instead of linking the toolkit.
#include "graphics/device/qt/render_qt.h"

extern "C" __attribute__((visibility("default"))) int orvex_render(GphRenderRequest* request) {
    return gph_qt_render(request);
}
