// The graph preferences' defaults and the symbol sizes derived from them.
#include "graphics/gph_prefs.h"

GraphPrefs g_gph_prefs;

void gph_prefs_default(GraphPrefs* p) { *p = GraphPrefs{}; }

void gph_symbol_sizes() {
    GraphPrefs& p = g_gph_prefs;
    const int all = p.mag[GPH_MAG_ALL];
    p.symbol_size[0] = p.mag[GPH_MAG_DOT] * all / 100;
    for (int k = 1; k <= 6; ++k) p.symbol_size[k] = all * p.mag[GPH_MAG_O + k - 1] / 100;
}
