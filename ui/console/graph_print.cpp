// Printing the graph from the console: a PDF made by the render module,
// written to the file asked for or handed to lp.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file_layer.h"
#include "engine/output.h"
#include "engine/tempfiles.h"
#include "graphics/device/render_module.h"
#include "graphics/gph_print.h"
#include "platform/process.h"
#include "engine/front_end.h"

namespace {

// The code of output that could not be made or that the printer refused.
constexpr int RC_PRINT = 693;

int print_failed(const std::string& why) {
    out_styled(STYLE_ERROR, ("graph not printed: " + why + "\n").c_str());
    return RC_PRINT;
}

// Hands the PDF to lp as an argument vector, never through a shell.
int print_with_lp(const std::vector<unsigned char>& pdf) {
    char tmp[PATH_BUF];
    file_next_temp_name(tmp);
    if (gph_write_whole(tmp, pdf, FOPEN_QUIET)) return print_failed("its temporary file could not be written");
    const int status = plat_run_wait({"lp", "-s", "-t", "Orvex graph", tmp});
    file_erase(tmp);
    if (status < 0) return print_failed(std::string("lp could not be started (") + std::strerror(-status) + ")");
    if (status != 0) return print_failed("lp refused it (exit status " + std::to_string(status) + ")");
    return 0;
}

}  // namespace

int win_gph_print(const WinGphPrint* settings) {
    // The console has no print dialog: the menus' print takes the defaults.
    const WinGphPrint defaults;
    const WinGphPrint* s = settings ? settings : &defaults;
    GphRenderRequest req = gph_print_pdf_request(s);
    std::vector<unsigned char> pdf;
    std::string why;
    if (gph_render(&req, &pdf, &why)) return print_failed(why);
    if (s->file[0]) return gph_write_whole(s->file, pdf, s->replace ? FOPEN_REPLACE : 0);
    return print_with_lp(pdf);
}
