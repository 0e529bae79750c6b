// The graph families that the graph command runs, and their handlers.
#pragma once

// A family handler takes no arguments: the graph command has parsed the line
// (varlist, if, in, weights, options), added its scratch columns and opened
// the .gph file of saving(); the handler draws between gph_begin and gph_end
// and returns 0, the Break flag's value or a return code.
using GraphFamilyFn = int (*)();

struct GraphFamily {
    const char* name;   // the option word that picks the family
    int minimum;        // its minimum abbreviation
    GraphFamilyFn run;  // null while the family is not built
};

// The families in the order their option words are tried.
constexpr int GPH_FAMILY_COUNT = 8;
extern const GraphFamily g_graph_families[GPH_FAMILY_COUNT];
// Indexes of the two families picked by the number of variables when no
// option word names one.
constexpr int GPH_FAMILY_TWOWAY = 0;
constexpr int GPH_FAMILY_HISTOGRAM = 7;

// graph using and the character-mode plot; null while not built.
extern const GraphFamilyFn g_graph_using;
extern const GraphFamilyFn g_graph_textplot;

// The handlers, each in its family's files.
int gph_graph_twoway();
int gph_graph_oneway();
int gph_graph_matrix();
int gph_graph_box();
int gph_graph_bar();
int gph_graph_pie();
int gph_graph_star();
int gph_graph_histogram();
int gph_graph_using();
int gph_textplot();
