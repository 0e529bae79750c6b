// The table of graph families: option word, minimum abbreviation, handler.
// A family is added by filling its handler in its row; rows keep their order,
// since the first option word present picks the family.
#include "graphics/graph_families.h"

const GraphFamily g_graph_families[GPH_FAMILY_COUNT] = {
    {"twoway", 1, gph_graph_twoway},
    {"oneway", 1, gph_graph_oneway},
    {"matrix", 1, gph_graph_matrix},
    {"box", 1, gph_graph_box},
    {"bar", 2, gph_graph_bar},
    {"pie", 1, gph_graph_pie},
    {"star", 2, gph_graph_star},
    {"histogram", 2, gph_graph_histogram},
};

const GraphFamilyFn g_graph_using = gph_graph_using;
const GraphFamilyFn g_graph_textplot = gph_textplot;
