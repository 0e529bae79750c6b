// The gphprint command: the current graph printed, or written to a file,
// with the graph preferences changed for this print only.
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "engine/file_layer.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/sysdir.h"
#include "graphics/device/render_module.h"
#include "graphics/gph_prefs.h"
#include "graphics/gph_print.h"
#include "graphics/graphics_cmds.h"
#include "graphics/renderer.h"
#include "engine/front_end.h"

namespace {

// Runs one print or save of the current graph under temporary settings. cmd_gphprint takes a
// snapshot of the global preferences, run() writes the options straight into g_gph_prefs and
// g_gph_renderer, and print_graph then picks the output from the saving mode and the file
// extension. The options must be stored before print_graph is called, since save_picture takes its
// size and background from those globals. Return codes pass back through the snapshot's restore,
// so a rejected option undoes its partial changes too.
constexpr int RC_NO_GRAPH = 650;
constexpr int MAX_COPIES = 25;
constexpr int MAX_MAG = 1000;

// The magnification options, in the order of the preference's eleven.
struct MagOption {
    const char* name;
    int minimum;
    int index;
};
// Some names differ only in case, such as sO and so, and set different entries.
constexpr MagOption MAG_OPTIONS[] = {
    {"resize", 1, GPH_MAG_OVERALL}, {"rx", 2, GPH_MAG_HORIZ}, {"ry", 2, GPH_MAG_VERT},
    {"sO", 2, GPH_MAG_O},           {"sS", 2, GPH_MAG_S},     {"sT", 2, GPH_MAG_T},
    {"so", 2, GPH_MAG_o},           {"sd", 2, GPH_MAG_d},     {"sp", 2, GPH_MAG_p},
    {"s.", 2, GPH_MAG_DOT},         {"symbols", 1, GPH_MAG_ALL},
};

// What this print changes, put back on every way out.
struct PrintOverrides {
    int print_logo, win_fonts;
    int thickness[10];
    int mag[GPH_MAG_COUNT];

    // Must run before any option is read, or the changed values would be taken for the user's own.
    PrintOverrides() {
        const GraphPrefs& p = g_gph_prefs;
        print_logo = p.print_logo;
        win_fonts = p.win_fonts;
        std::memcpy(thickness, p.thickness, sizeof thickness);
        std::memcpy(mag, p.mag, sizeof mag);
    }
    // Hands rc back unchanged so that the caller can wrap the whole run in it. The symbol sizes
    // are formed again because read_mags formed them from the temporary magnifications; shading is
    // not saved but simply returns to 0.
    int restore(int rc) const {
        GraphPrefs& p = g_gph_prefs;
        p.print_logo = print_logo;
        p.win_fonts = win_fonts;
        std::memcpy(p.thickness, thickness, sizeof thickness);
        std::memcpy(p.mag, mag, sizeof mag);
        gph_symbol_sizes();
        g_gph_renderer.shading = 0;
        return rc;
    }
};

// thickness(digits): the i-th digit is pen i's thickness.
int read_thickness() {
    char digits[64];
    syn_opt_string("thickness", 1, digits, sizeof digits);
    for (int i = 0; digits[i]; ++i) {
        const char c = digits[i];
        // thickness(13) gives pen 1 thickness 1 and pen 2 thickness 3; pens without a digit keep
        // their preference. A tenth character is refused whatever it is, as only pens 1 to 9 can
        // be set.
        if (c < '1' || c > '9' || i >= 9) {
            out_styled_printf(STYLE_ERROR, "'%c' not a valid thickness\n", c);
            return 198;
        }
        g_gph_prefs.thickness[i + 1] = c - '0';
    }
    return 0;
}

// An option that is not given counts as 100, so the stored magnifications do not carry over into
// this print.
int read_mags() {
    for (const MagOption& m : MAG_OPTIONS) {
        const int v = syn_opt_int(m.name, m.minimum, 100);
        if (int rc = syn_check_range(m.name, v, 1, MAX_MAG)) return rc;
        g_gph_prefs.mag[m.index] = v;
    }
    gph_symbol_sizes();
    return 0;
}

// A relative name is taken in the current directory.
void full_name(const char* name, char* out) {
    // Testing name[0] first keeps an empty name from being read past its NUL. out must hold
    // PATH_BUF characters.
    if (name[0] == '/' || name[0] == '\\' || (name[0] && name[1] == ':')) {
        std::snprintf(out, PATH_BUF, "%s", name);
        return;
    }
    char cwd[PATH_BUF];
    file_getcwd(cwd);
    file_path_join(out, cwd, name);
}

// Case is ignored, and a name that is nothing but the extension does not match.
bool has_ext(const char* name, const char* ext) {
    const std::size_t n = std::strlen(name), e = std::strlen(ext);
    return n > e && strcasecmp(name + n - e, ext) == 0;
}

void draw_picture(void*, GphDevice* dev, int) { gph_draw_picture(dev); }

// The copy's picture as a file: SVG of the metafile settings, or PNG of
// xRes x yRes pixels.
int save_picture(const char* path, int format, int flags) {
    const GraphPrefs& p = g_gph_prefs;
    GphRenderRequest req;
    req.format = format;
    req.width = p.x_res;
    req.height = p.y_res;
    // Logical units per inch of the picture's real size.
    req.dpi = static_cast<int>(static_cast<long long>(p.x_res) * 2540 / (p.x_ext > 0 ? p.x_ext : 1));
    // The integer division can reach 0: 10 pixels over an extent of 30000 gives 25400 / 30000 = 0.
    if (req.dpi < 1) req.dpi = 1;
    req.background = p.print_background ? GphRgb{p.red[0], p.green[0], p.blue[0]} : GphRgb{255, 255, 255};
    req.draw = draw_picture;
    std::vector<unsigned char> bytes;
    std::string why;
    if (gph_render(&req, &bytes, &why)) {
        out_styled(STYLE_ERROR, ("graph not saved: " + why + "\n").c_str());
        return 693;
    }
    // Only SVG has its size set after rendering, which needs the bytes as a string and back.
    if (format == GPH_RENDER_SVG) {
        std::string svg(bytes.begin(), bytes.end());
        gph_svg_set_size(&svg, p.x_res, p.y_res, p.x_ext, p.y_ext);
        bytes.assign(svg.begin(), svg.end());
    }
    return gph_write_whole(path, bytes, flags);
}

int print_graph(const char* name, int saving, const WinGphPrint& settings) {
    if (!saving) return win_gph_print(&settings);
    const int flags = saving == 2 ? FOPEN_REPLACE : 0;
    // Mode 1 refuses an existing file before anything is drawn; mode 2 replaces it.
    if (saving == 1 && file_exists(name)) return file_error(602, name);
    // The metafile writer makes its own check that the graph was recorded.
    if (has_ext(name, ".wmf")) return gph_save_wmf(name, flags);
    if (int rc = gph_check_recorded(0)) return rc;
    if (has_ext(name, ".svg")) return save_picture(name, GPH_RENDER_SVG, flags);
    if (has_ext(name, ".png")) return save_picture(name, GPH_RENDER_PNG, flags);
    // Any other extension goes through the printing path with a file name set, on a copy because
    // the caller's settings are const.
    WinGphPrint to_file = settings;
    std::snprintf(to_file.file, sizeof to_file.file, "%s", name);
    to_file.replace = saving == 2;
    return win_gph_print(&to_file);
}

int run() {
    syn_accept_options_only();
    if (int rc = syn_parse_std()) return rc;
    char given[PATH_BUF], name[PATH_BUF] = {};
    const int saving = syn_opt_saving(1, given, 1);
    if (saving) full_name(given, name);
    GraphPrefs& p = g_gph_prefs;
    p.print_logo = syn_opt_present("logo", 1, 1);
    p.win_fonts = !syn_opt_present("orvexfonts", 6, 0);
    WinGphPrint settings;
    settings.copies = syn_opt_int("copies", 1, 1);
    if (int rc = syn_check_range("copies", settings.copies, 1, MAX_COPIES)) return rc;
    // A value outside 1 to 4 marks the option as absent, so a typed shading(0) is still rejected
    // while no option at all becomes 0.
    constexpr int NO_SHADING = INT_MIN;
    const int shading = syn_opt_int("shading", 2, NO_SHADING);
    if (shading != NO_SHADING)
        if (int rc = syn_check_range("shading", shading, 1, 4)) return rc;
    if (int rc = read_thickness()) return rc;
    if (int rc = read_mags()) return rc;
    settings.left_margin = syn_opt_int("leftmargin", 2, 125);
    if (int rc = syn_check_range("leftmargin", settings.left_margin, 0, 800)) return rc;
    settings.top_margin = syn_opt_int("topmargin", 2, 100);
    if (int rc = syn_check_range("topmargin", settings.top_margin, 0, 1100)) return rc;
    if (int rc = syn_opts_check()) return rc;
    // Set only once every option has passed its check.
    g_gph_renderer.shading = shading == NO_SHADING ? 0 : shading;
    return print_graph(name, saving, settings);
}

}  // namespace

int cmd_gphprint(int) {
    if (!win_gph_exists()) {
        out_styled(STYLE_INPUT, "The graph must be visible to print.\n");
        return RC_NO_GRAPH;
    }
    const PrintOverrides saved;
    // run() is evaluated in full, printing included, before restore puts the preferences back.
    return saved.restore(run());
}
