// Helpers every graph family shares: axis maps, page positions, variable
// titles and labels, by-group captions and jitter.
#include "graphics/graph_helpers.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/label_format.h"
#include "data/random.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/format.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"
#include "graphics/axis_scale.h"

int g_gph_scratch = 0;

namespace {
// Relative distance from an integer within which a mapped position is taken
// as that integer: far above the rounding of a map, far below a page unit.
constexpr double POS_NOISE = 1e-9;
}  // namespace

void gph_axis_map(double value1, double value2, int position1, int position2, double* slope,
                  double* intercept) {
    *slope = (static_cast<double>(position1) - position2) / (value1 - value2);
    *intercept = position1 - *slope * value1;
}

double gph_axis_pos(double slope, double value1, int position1, double v) {
    return position1 + slope * (v - value1);
}

int gph_page_pos(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    // A map's end lands on its page position up to rounding noise
    // (slope * max + intercept may give 1054.9999999999998 for row 1055);
    // such a value is that position, not the one below it.
    const double nearest = std::nearbyint(value);
    if (std::fabs(value - nearest) <= POS_NOISE * std::fmax(1.0, std::fabs(value)))
        return static_cast<int>(nearest);
    return static_cast<int>(value);
}

char* gph_var_title(char* buffer, int var, int length) {
    var_label_get_bounded(var, buffer, length + 1);
    if (!buffer[0]) tok_copy_bounded(buffer, g_ds.name[var - 1], length + 1);
    return buffer;
}

namespace {

// The operator text and base variable of each element of the graph's
// varlist, taken before operated elements became work variables.
struct ElementName {
    std::string ops;
    int base = 0;
};
std::vector<ElementName> s_elements;

}  // namespace

void gph_keep_element_names() {
    s_elements.assign(static_cast<size_t>(g_parsed.nvars), {});
    for (int i = 0; i < g_parsed.nvars; ++i) {
        const TsOps* rec = ts_ops_of(i);
        s_elements[i].base = rec ? ts_base_var(i) : g_parsed.vars[i];
        if (rec) s_elements[i].ops = ts_format_ops(rec, false);
    }
}

char* gph_var_label(char* buffer, int element, int width) {
    buffer[0] = 0;
    const bool kept = element >= 0 && element < static_cast<int>(s_elements.size()) &&
                      s_elements[element].base > 0 && s_elements[element].base <= g_ds.nvar;
    if (!kept || s_elements[element].ops.empty())
        return gph_var_title(buffer, kept ? s_elements[element].base : g_parsed.vars[element],
                             width);
    const std::string& ops = s_elements[element].ops;
    const char* name = g_ds.name[s_elements[element].base - 1];
    const int name_len = static_cast<int>(std::strlen(name));
    const int whole = static_cast<int>(ops.size()) + 1 + name_len;
    if (whole < width) {
        std::snprintf(buffer, static_cast<size_t>(width) + 1, "%s.%s", ops.c_str(), name);
        return buffer;
    }
    const int cut = width - name_len - 3;
    if (cut < 0) return buffer;
    std::snprintf(buffer, static_cast<size_t>(width) + 1, "%.*s..%s", cut, ops.c_str(), name);
    return buffer;
}

char* gph_by_caption(char* buffer, int var, int obs, int value_only) {
    // A caption holds at most 32 characters of a string value, and a name,
    // "==" and a value label of at most 80 characters.
    char text[STR_MAX + 1];
    if (var_type_is_string(g_ds.type[var - 1])) {
        dat_get_str(var, obs, text);
        const char* t = tok_trim_blanks(text);
        tok_copy_bounded(buffer, t, 33);
        tok_trim_blanks(buffer);
        return buffer;
    }
    const char* lname = g_ds.vlabel[var - 1];
    HeapObject* set = *lname ? lab_find_set(lname) : nullptr;
    tok_copy_bounded(text, out_format_labeled(g_ds.format[var - 1], set, dat_get_num(var, obs)),
                     sizeof text);
    const char* value = tok_trim_blanks(text);
    if (value_only)
        std::snprintf(buffer, GPH_CAPTION_SIZE, "%s", value);
    else
        std::snprintf(buffer, GPH_CAPTION_SIZE, "%s==%s", g_ds.name[var - 1], value);
    return buffer;
}

double gph_data_unit() {
    for (int i = 0; i < g_parsed.nvars; ++i) {
        const int v = g_parsed.vars[i];
        if (v >= 1 && v <= g_ds.nvar && g_ds.type[v - 1] == ST_FLOAT) return GPH_FLOAT_UNIT;
    }
    return GPH_DOUBLE_UNIT;
}

int gph_jitter(int a, int b) {
    return a + static_cast<int>((static_cast<double>(b) - a + 1) * exp_uniform0());
}
