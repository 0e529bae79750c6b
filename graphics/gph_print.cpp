// Graph pictures made by replaying the display list: the printed page with
// its margins and logo line, the placeable metafile file, and the copy
// settings and SVG size of the copied picture.
#include "graphics/gph_print.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/file_layer.h"
#include "engine/macros.h"
#include "engine/output.h"
#include "graphics/device/wmf_device.h"
#include "graphics/display_list.h"
#include "graphics/renderer.h"
#include "graphics/replay.h"
#include "engine/front_end.h"

namespace {

// The recorded graph becomes a picture by replaying it onto whichever device the caller supplies.
// For print, a render request calls back into gph_print_page, which places the graph, replays it
// and adds the logo line while the renderer still has the device. For a metafile, gph_save_wmf
// first checks the recording, then draws into a memory device and writes its bytes in one go.
// gph_svg_set_size works on finished SVG text instead and only rewrites the root element's size.
constexpr int PAGE_ROWS = 23063, PAGE_COLS = 32000;
// The longest text of D_GNAME the logo line shows.
constexpr int GNAME_MAX = 5399;
// The stroke font's logo marks, codes 127 to 130.
constexpr char LOGO_TEXT[] = "\x7f\x80\x81\x82";
// The largest value a 16-bit word of the metafile header holds.
constexpr int COPY_MAX = 32767;

// Sets attribute `name` of the element text to value, adding it when absent.
void set_attribute(std::string* element, const char* name, const std::string& value) {
    // The leading space keeps a search for width from matching the end of a longer name such as
    // stroke-width.
    const std::string key = std::string(" ") + name + "=\"";
    const std::size_t at = element->find(key);
    if (at == std::string::npos) {
        // Inserting at size - 1 puts the attribute just before the closing bracket, so the element
        // must end in ">" with no slash before it.
        element->insert(element->size() - 1, key + value + "\"");
        return;
    }
    const std::size_t start = at + key.size();
    const std::size_t end = element->find('"', start);
    element->replace(start, end - start, value);
}

std::string millimetres(int hundredths) {
    char buf[32];
    // Two padded digits keep the value right: 1205 becomes "12.05mm" and 15000 becomes "150.00mm".
    std::snprintf(buf, sizeof buf, "%d.%02dmm", hundredths / 100, hundredths % 100);
    return buf;
}

}  // namespace

GphRect gph_print_rect(int dpi, int width, int height, int left_margin, int top_margin) {
    GphRect r;
    r.left = dpi * left_margin / 100;
    r.top = dpi * top_margin / 100;
    // At 300 dpi with a left margin of 100 the graph starts at 300 and, on a page 2550 wide, ends
    // at 300 + 1800 = 2100.
    r.right = r.left + std::min(6 * dpi, width);
    r.bottom = r.top + std::min(4 * dpi, height);
    return r;
}

int gph_print_page(GphDevice* dev, int left_margin, int top_margin) {
    const GphRect r = gph_print_rect(dev->dpi(), dev->width(), dev->height(), left_margin, top_margin);
    gph_replay(dev, r.left, r.top, r.right, r.bottom, 1, 0);
    const int aborted = win_gph_print_poll();
    if (!aborted) gph_print_logo();
    // The device belongs to the caller, so the renderer is detached from it, also after an abort.
    // This must follow the logo, which draws through the renderer's device.
    gph_dev_surface(nullptr, 0, 0, 1, 1);
    return aborted;
}

namespace {

void draw_page(void* ctx, GphDevice* dev, int) {
    const WinGphPrint* s = static_cast<const WinGphPrint*>(ctx);
    gph_print_page(dev, s->left_margin, s->top_margin);
}

}  // namespace

GphRenderRequest gph_print_pdf_request(const WinGphPrint* s) {
    GphRenderRequest req;
    req.format = GPH_RENDER_PDF;
    req.width = GPH_PAGE_WIDTH;
    req.height = GPH_PAGE_HEIGHT;
    req.dpi = GPH_PAGE_DPI;
    // A copy count below 1 still prints one page.
    req.pages = s->copies < 1 ? 1 : s->copies;
    req.draw = draw_page;
    // The request's context pointer is not const, but draw_page turns it back into a const pointer
    // and only reads the settings.
    req.draw_ctx = const_cast<WinGphPrint*>(s);
    return req;
}

void gph_print_logo() {
    char name[GNAME_MAX + 1];
    mac_get_bounded("D_GNAME", name, sizeof name);
    constexpr int R = PAGE_ROWS, K = PAGE_COLS;
    // The replay has released its pens: the page's own black pen draws.
    g_gph_renderer.dev->pen({0, 0, 0}, 1);
    g_gph_renderer.dev->text_colour({0, 0, 0});
    // The size is set before the marks are measured, so that the rules match the logo's width. The
    // factors are truncated to whole units: 23063 * 0.016 gives 369.
    gph_dev_text_size(static_cast<int>(R * 0.016), static_cast<int>(R * 0.018));
    g_gph_renderer.pen = 1;
    const int w = gph_stroke_width(LOGO_TEXT, 0);
    // Both end columns count, hence the + 1: left to right spans exactly w columns.
    const int right = static_cast<int>(K * 0.99), left = right - w + 1;
    // The rules are drawn, not recorded: printing leaves the graph's
    // display list as it was.
    gph_dev_line(static_cast<int>(R * 1.041), left, static_cast<int>(R * 1.041), right, 1);
    // Factors above 1 put the line below the graph's 23063 rows: this rule is at row 23362, the
    // other at 24008, and the text between them at 23870.
    gph_dev_line(static_cast<int>(R * 1.013), left, static_cast<int>(R * 1.013), right, 1);
    gph_stroke_text(LOGO_TEXT, static_cast<int>(R * 1.035), right, 0, 1);
    gph_dev_text_size(590, 270);
    gph_stroke_text(name, static_cast<int>(R * 1.035), static_cast<int>(K * 0.17), 0, 1);
}

void gph_draw_picture(GphDevice* dev) { gph_draw_picture_in(dev, g_gph_prefs.x_res, g_gph_prefs.y_res); }

void gph_draw_picture_in(GphDevice* dev, int width, int height) {
    const GraphPrefs& p = g_gph_prefs;
    // The fill leaves out its right and bottom edges, so from -1 to width + 1 it covers one unit
    // beyond the surface on every side.
    if (p.print_background) dev->fill(-1, -1, width + 1, height + 1, {p.red[0], p.green[0], p.blue[0]});
    gph_replay(dev, 0, 0, width, height, 0, 1);
    gph_dev_surface(nullptr, 0, 0, 1, 1);
}

int gph_write_whole(const char* path, const std::vector<unsigned char>& bytes, int flags) {
    FileOutput out;
    if (int rc = file_output_open(&out, path, flags | FOPEN_WRITE)) return rc;
    const long long n = static_cast<long long>(bytes.size());
    // A short write counts as a failure: the output is abandoned rather than committed.
    if (file_write(out.fd, bytes.data(), n) != n) {
        file_output_abandon(&out);
        return flags & FOPEN_QUIET ? 699 : file_error(699, nullptr);
    }
    return file_output_commit(&out);
}

int gph_check_recorded(int flags) {
    if (gph_rec_rewind() == 0) return 0;
    const int code = g_gph_rec.fault ? g_gph_rec.fault : 693;
    if (flags & FOPEN_QUIET) return code;
    if (g_gph_rec.fault) return file_error(code, nullptr);
    out_styled(STYLE_ERROR, "graph not saved: the graph could not be recorded\n");
    return code;
}

int gph_save_wmf(const char* path, int flags) {
    // The check comes before any drawing or opening of the file, so a refused graph leaves the
    // file at path untouched.
    if (int rc = gph_check_recorded(flags)) return rc;
    const GraphPrefs& p = g_gph_prefs;
    WmfDevice dev(p.x_res, p.y_res, p.x_ext, p.y_ext);
    gph_draw_picture(&dev);
    return gph_write_whole(path, dev.bytes(), flags);
}

bool gph_copy_set_res(int* field, long long value) {
    if (value < 1 || value > COPY_MAX) return false;
    *field = static_cast<int>(value);
    return true;
}

bool gph_copy_set_size_mm(int* field, long long millimetres) {
    // The limit is 327 mm, stored as 32700; 328 mm would give 32800 and no longer fit. Testing
    // before the multiplication also rules out overflow.
    if (millimetres < 1 || millimetres > COPY_MAX / 100) return false;
    *field = static_cast<int>(millimetres * 100);
    return true;
}

bool gph_svg_set_size(std::string* svg, int res_x, int res_y, int ext_x, int ext_y) {
    std::size_t start = svg->find("<svg");
    // The name must be followed by a space, a line break, "/" or ">", so an element whose name
    // merely begins with svg is passed over.
    while (start != std::string::npos && !(start + 4 < svg->size() && std::strchr(" \t\r\n/>", (*svg)[start + 4])))
        start = svg->find("<svg", start + 4);
    if (start == std::string::npos) return false;
    const std::size_t end = svg->find('>', start);
    if (end == std::string::npos) return false;
    std::string element = svg->substr(start, end - start + 1);
    const bool closed = element.size() >= 2 && element[element.size() - 2] == '/';
    // The slash of a self-closing element is taken out while attributes are added, since
    // set_attribute inserts right before the last character, and is put back afterwards.
    if (closed) element.erase(element.size() - 2, 1);
    set_attribute(&element, "width", millimetres(ext_x));
    set_attribute(&element, "height", millimetres(ext_y));
    set_attribute(&element, "viewBox", "0 0 " + std::to_string(res_x) + " " + std::to_string(res_y));
    if (closed) element.insert(element.size() - 1, "/");
    // The text itself has not changed until now, so start and end still mark the old element,
    // whatever the new one's length.
    svg->replace(start, end - start + 1, element);
    return true;
}
