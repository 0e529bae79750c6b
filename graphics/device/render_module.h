// The render module's interface: PDF, SVG and PNG pictures of a graph
// made by the Qt device in a module that the console loads when first
// asked, so that the console program itself never links the toolkit.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "graphics/gph_device.h"

// The module's file, in the program directory, and its entry point.
constexpr const char* GPH_RENDER_MODULE = "orvex_render_qt.so";
constexpr const char* GPH_RENDER_ENTRY = "orvex_render";
// Raised whenever the request's layout changes: a module of another build
// is refused rather than misread.
constexpr int GPH_RENDER_VERSION = 1;

enum GphRenderFormat : int { GPH_RENDER_PDF = 1, GPH_RENDER_SVG = 2, GPH_RENDER_PNG = 3 };

// One picture. The module draws through draw() and hands the file's bytes
// to sink() as it makes them.
struct GphRenderRequest {
    int version = GPH_RENDER_VERSION;
    int format = GPH_RENDER_PDF;
    // PDF: the page in 1/100 inch, drawn at dpi dots per inch, one page for
    // each of `pages`. SVG: the surface is width x height units. PNG: the
    // image is width x height pixels, painted in `background` first.
    int width = 0, height = 0;
    int dpi = 300;
    int pages = 1;
    GphRgb background{255, 255, 255};
    // Draws page `page` (from 0) on the device.
    void (*draw)(void* ctx, GphDevice* dev, int page) = nullptr;
    void* draw_ctx = nullptr;
    // Receives the file's bytes; false stops the picture.
    bool (*sink)(void* ctx, const void* data, std::size_t n) = nullptr;
    void* sink_ctx = nullptr;
    // What went wrong, when the entry returns nonzero.
    char error[256] = {};
};
// The entry point's type: 0 when the picture was made.
using GphRenderEntry = int (*)(GphRenderRequest* request);

// A sink that appends the bytes to the std::vector<unsigned char> at ctx.
bool gph_render_append(void* ctx, const void* data, std::size_t n);

// Makes a picture through the module, loading it on first use: 0 with the
// file's bytes in out, else 1 with the reason in error ("the render module
// orvex_render_qt.so is missing" and the like).
int gph_render(GphRenderRequest* request, std::vector<unsigned char>* out, std::string* error);
