// The graph and plot commands: the arguments remembered, the common parse,
// the .gph file of saving(), and the family picked and run.
#include <cstdio>
#include <cstring>

#include "data/dataset.h"
#include "data/ts_materialize.h"
#include "data/variables.h"
#include "engine/file_layer.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "graphics/graph.h"
#include "graphics/graph_cmd_opts.h"
#include "graphics/graph_families.h"
#include "graphics/graph_helpers.h"
#include "graphics/graphics_cmds.h"
#include "engine/front_end.h"

namespace {

// A family, graph using or the plot that this program does not have yet.
int not_available(const char* what) {
    g_out.style = STYLE_ERROR;
    out_text(what);
    out_text(" not available yet\n");
    return 199;
}

int run_fn(GraphFamilyFn fn, const char* what) { return fn ? fn() : not_available(what); }

int run_family(const GraphFamily& f) {
    if (f.run) return f.run();
    char what[32];
    std::snprintf(what, sizeof what, "graph, %s", f.name);
    return not_available(what);
}

// The family named by the first option word present, else histogram for one
// variable and twoway for more.
const GraphFamily& pick_family() {
    for (const GraphFamily& f : g_graph_families)
        if (syn_opt_present(f.name, f.minimum, 0) == 1) return f;
    return g_graph_families[g_parsed.nvars == 1 ? GPH_FAMILY_HISTOGRAM : GPH_FAMILY_TWOWAY];
}

int parse(bool graph_mode) {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.tsops = 0;
    g_accept.options = ACCEPT_OPTIONAL;
    g_accept.by = ACCEPT_OPTIONAL;
    if (graph_mode) {
        g_accept.weights = ACCEPT_OPTIONAL;
        g_accept.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT | WGT_IWEIGHT;
    }
    if (int rc = syn_parse_std()) return rc;
    // Each group of a by prefix reads the options afresh.
    if (g_flags.by_state) syn_opts_reset();
    return 0;
}

// Two scratch long columns of observation numbers (sort indexes and sample
// marks) one and two past the variables the command began with.
int add_scratch_columns() {
    var_add_scratch(0, 0);
    g_gph_scratch = 0;
    for (int k = 0; k < 2; ++k) {
        const int v = var_add_scratch(ST_LONG, 1);
        if (v < 0) return -v;
        if (k == 0) g_gph_scratch = v;
    }
    return 0;
}

int run_graph() {
    if (int rc = add_scratch_columns()) return rc;
    gph_keep_element_names();
    if (int rc = ts_materialize_varlist()) return rc;
    FileOutput out;
    if (int rc = gph_saving_open(&out)) return rc;
    const GraphFamily& family = pick_family();
    int rc = gph_saving_close(&out, run_family(family));
    if (g_graph.open) win_gph_refresh();
    return rc;
}

}  // namespace

int cmd_graph(int mode) {
    const bool graph_mode = mode == 1 || !g_set.plot;
    if (mode == 1 && g_flags.by_state != 2) syn_remember_args("graph");
    if (graph_mode) {
        // graph using starts with the tokenizer at the first file name.
        if (std::strcmp(tok_next(TOK_STD), "using") == 0) return run_fn(g_graph_using, "graph using");
        tok_unget();
    }
    if (int rc = parse(graph_mode)) return rc;
    if (!graph_mode) return run_fn(g_graph_textplot, "plot");
    int rc = run_graph();
    if (rc == 0 && g_flags.by_state && win_more_pause()) rc = 1;
    return rc;
}
