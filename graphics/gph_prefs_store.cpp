// The graph preferences in the preference file: the current ones, the
// named schemes and the graph font of each.
#include "graphics/gph_prefs_store.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/prefs.h"
#include "graphics/gph_print.h"

// Preferences travel between GraphPrefs and a named section of the preference file as text values.
// Loading starts from defaults and lets each reader overwrite a field only when its text is
// usable; saving gathers key and value pairs and hands the section over in one write. A scheme
// joins three such parts in one section: its name, the graph preferences and the font. This table
// mirrors the scheme names, so gph_scheme_names_load has to run before the entries mean anything.
char g_gph_scheme_names[GPH_SCHEMES + 1][GPH_SCHEME_NAME_MAX + 1];

namespace {

// Lists are read into 80 characters, as they were always kept.
constexpr int LIST_BUF = 80;

std::string read(const char* section, const char* key, int size) {
    std::string buf(static_cast<std::size_t>(size), '\0');
    win_pref_read(section, key, nullptr, buf.data(), size);
    // Going through c_str cuts the result at the first null, so the unused rest of the buffer does
    // not count towards its length.
    return buf.c_str();
}

// A decimal integer filling the whole text; false for anything else.
bool parse_int(const std::string& text, long long* out) {
    // Without this test an empty text would pass as 0, because strtoll reports no error for it.
    if (text.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise make a good number fail.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end || errno) return false;
    *out = v;
    return true;
}

// Fills up to n values from a comma-separated list; a missing or unreadable
// value keeps what is there.
void read_list(const char* section, const char* key, int* values, int n) {
    const std::string text = read(section, key, LIST_BUF);
    std::size_t start = 0;
    // Position decides the index: "5,,7" sets values 0 and 2 and leaves value 1 as it was. After
    // the last item start is one past the text's length, which ends the loop when the list is
    // shorter than n.
    for (int i = 0; i < n && start <= text.size(); ++i) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        long long v = 0;
        if (parse_int(text.substr(start, comma - start), &v) && v >= INT32_MIN && v <= INT32_MAX)
            values[i] = static_cast<int>(v);
        start = comma + 1;
    }
}

// The values of one section, written to the file at once.
using PrefValues = std::vector<std::pair<std::string, std::string>>;

void put_list(PrefValues* out, const char* key, const int* values, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += (i ? "," : "") + std::to_string(values[i]);
    out->emplace_back(key, text);
}

// A metafile resolution or size, kept within the header's 16-bit words.
void read_extent(const char* section, const char* key, int* field) {
    long long v = 0;
    // gph_copy_set_res refuses values outside 1 to 32767 and leaves the field untouched, so the
    // default set beforehand stays.
    if (parse_int(read(section, key, 10), &v)) gph_copy_set_res(field, v);
}

// The comparison is exact, so "Yes" or "1" counts as off.
bool yes(const char* section, const char* key) { return read(section, key, 10) == "yes"; }
// Here any text but "no" counts as on, including an empty one; this suits settings that are on by
// default.
bool not_no(const char* section, const char* key) { return read(section, key, 10) != "no"; }

void put_flag(PrefValues* out, const char* key, int on) { out->emplace_back(key, on ? "yes" : "no"); }
void put_int(PrefValues* out, const char* key, int v) { out->emplace_back(key, std::to_string(v)); }

// The default serves twice: as the text for a missing key, and as the result when the stored text
// is not a whole number or does not fit an int.
int read_int(const char* section, const char* key, int dflt) {
    long long v = 0;
    char buf[16];
    win_pref_read(section, key, std::to_string(dflt).c_str(), buf, sizeof buf);
    return parse_int(buf, &v) && v >= INT32_MIN && v <= INT32_MAX ? static_cast<int>(v) : dflt;
}

std::string scheme_section(int n) { return "GPrefs" + std::to_string(n); }

}  // namespace

void gph_prefs_load(GraphPrefs* p, const char* s) {
    // The font is set aside because the reset below would also put it back to its default. It has
    // its own keys, which gph_font_load reads separately.
    const GphFontDesc font = p->font;
    *p = GraphPrefs{};
    p->font = font;
    read_extent(s, "xExt", &p->x_ext);
    read_extent(s, "yExt", &p->y_ext);
    read_extent(s, "xRes", &p->x_res);
    read_extent(s, "yRes", &p->y_res);
    read_list(s, "Red", p->red, 10);
    read_list(s, "Green", p->green, 10);
    read_list(s, "Blue", p->blue, 10);
    read_list(s, "Thick", p->thickness, 10);
    read_list(s, "Mags", p->mag, GPH_MAG_COUNT);
    read_list(s, "Points", p->symbol_size, 7);
    p->show_thick = yes(s, "Dithick");
    p->print_color = yes(s, "Prcolor");
    p->print_logo = not_no(s, "Prlogo");
    p->win_fonts = not_no(s, "WinFonts");
    p->print_background = yes(s, "Prbkasis");
    p->copy_metafile = yes(s, "CopyAsWMF");
}

namespace {

// The keys, list lengths and yes or no texts must match what gph_prefs_load reads; a key changed
// on one side alone would no longer be read back.
PrefValues prefs_values(const GraphPrefs& p) {
    PrefValues v;
    put_int(&v, "xExt", p.x_ext);
    put_int(&v, "yExt", p.y_ext);
    put_int(&v, "xRes", p.x_res);
    put_int(&v, "yRes", p.y_res);
    put_list(&v, "Red", p.red, 10);
    put_list(&v, "Green", p.green, 10);
    put_list(&v, "Blue", p.blue, 10);
    put_list(&v, "Thick", p.thickness, 10);
    put_list(&v, "Mags", p.mag, GPH_MAG_COUNT);
    put_list(&v, "Points", p.symbol_size, 7);
    put_flag(&v, "Dithick", p.show_thick);
    put_flag(&v, "Prcolor", p.print_color);
    put_flag(&v, "Prlogo", p.print_logo);
    put_flag(&v, "WinFonts", p.win_fonts);
    put_flag(&v, "Prbkasis", p.print_background);
    put_flag(&v, "CopyAsWMF", p.copy_metafile);
    return v;
}

// The font keys in their order; the fields the graph font does not keep
// are written as the default graph font has them.
PrefValues font_values(const GphFontDesc& f) {
    PrefValues v;
    // This marker is what gph_font_load looks for to tell that the section holds a font.
    v.emplace_back("Exists", "Exists");
    v.emplace_back("Facename", f.face);
    put_int(&v, "Pitchandfamily", f.pitch_family);
    put_int(&v, "Quality", 1);
    put_int(&v, "Clipprecision", 0);
    put_int(&v, "Outprecision", 7);
    put_int(&v, "Charset", 1);
    put_int(&v, "Strikeout", 0);
    put_int(&v, "Underline", 0);
    put_int(&v, "Italic", f.italic);
    put_int(&v, "Weight", f.weight);
    put_int(&v, "Orientation", 0);
    put_int(&v, "Escapement", 0);
    put_int(&v, "Width", 8);
    put_int(&v, "Height", -12);
    return v;
}

}  // namespace

void gph_prefs_save(const GraphPrefs& p, const char* s) { win_pref_write_all(s, prefs_values(p)); }

void gph_font_save(const GphFontDesc& font, const char* s) { win_pref_write_all(s, font_values(font)); }

int gph_font_load(GphFontDesc* font, const char* s) {
    char exists[16];
    win_pref_read(s, "Exists", "NotExists", exists, sizeof exists);
    // Returning before the first read into the font leaves the caller's font whole. Once the
    // marker is found, absent keys take the fallbacks below, which differ from the defaults in
    // GphFontDesc: Terminal rather than Arial, and weight 300 rather than 400.
    if (std::strcmp(exists, "Exists") != 0) return 1;
    win_pref_read(s, "Facename", "Terminal", font->face, sizeof font->face);
    font->pitch_family = read_int(s, "Pitchandfamily", 53);
    font->italic = read_int(s, "Italic", 0);
    font->weight = read_int(s, "Weight", 300);
    return 0;
}

void gph_scheme_names_load() {
    // Entry 0 is fixed and has no section of its own; the others come from "GPrefs1" onwards.
    std::snprintf(g_gph_scheme_names[0], sizeof g_gph_scheme_names[0], "Default");
    for (int n = 1; n <= GPH_SCHEMES; ++n)
        win_pref_read(scheme_section(n).c_str(), "name", GPH_SCHEME_EMPTY, g_gph_scheme_names[n],
                      GPH_SCHEME_NAME_MAX + 1);
}

int gph_scheme_load(int id) {
    // Id 50 reads no file and resets the font along with everything else.
    if (id == GPH_SCHEME_LOAD_ID) {
        g_gph_prefs = GraphPrefs{};
        return 0;
    }
    // Id 53, for example, gives n = 3 and the section "GPrefs3".
    const int n = id - GPH_SCHEME_LOAD_ID;
    if (n < 1 || n > GPH_SCHEMES) return 1;
    const std::string s = scheme_section(n);
    gph_prefs_load(&g_gph_prefs, s.c_str());
    // gph_prefs_load keeps the font already in use, so a scheme without one must be given the
    // default here, or it would show the font of whatever was loaded before.
    if (gph_font_load(&g_gph_prefs.font, s.c_str())) g_gph_prefs.font = GphFontDesc{};
    return 0;
}

int gph_scheme_save(int id, const char* name) {
    const int n = id - GPH_SCHEME_SAVE_ID;
    if (n < 1 || n > GPH_SCHEMES) return 1;
    // The precision cuts the name to eight characters, and the name key below is written from this
    // shortened copy, so table and file agree.
    std::snprintf(g_gph_scheme_names[n], sizeof g_gph_scheme_names[n], "%.*s", GPH_SCHEME_NAME_MAX, name);
    const std::string s = scheme_section(n);
    // Name, preferences and font go out in a single call, since they share one section.
    PrefValues v{{"name", g_gph_scheme_names[n]}};
    for (auto& kv : prefs_values(g_gph_prefs)) v.push_back(kv);
    for (auto& kv : font_values(g_gph_prefs.font)) v.push_back(kv);
    return win_pref_write_all(s.c_str(), v) == 0 ? 0 : 2;
}
