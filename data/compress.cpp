// compress: each variable to the smallest storage type that holds its values.
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/generate.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/parser.h"

namespace {

// What the reading of the observations has shown of one listed variable.
struct Candidate {
    int v;
    int offset;
    StorageType type;
    StorageType target;   // numbers: the smallest type that holds the values so far
    int longest;          // strings: the longest text so far, at least 1
    bool open;            // may still become smaller
};

// A float, int, long or double variable becomes byte, int or long when every
// value is an integer that fits and the new type is smaller. False once the
// value x shows that it cannot.
bool still_num(Candidate* c, double x) {
    if (x >= MISSING) return true;
    const int e = num_exponent(&x);
    // Below 2^31 in magnitude, a whole number survives the trip through a long.
    if (e >= EXP_OVER_LONG || x == MISSING_LONG || static_cast<double>(static_cast<int32_t>(x)) != x) return false;
    if (c->target == ST_BYTE && (e >= EXP_OVER_BYTE || x == MISSING_BYTE)) {
        c->target = ST_INT;
        if (c->type == ST_INT) return false;
    }
    if (c->target == ST_INT && (e >= EXP_OVER_INT || x == MISSING_INT)) {
        c->target = ST_LONG;
        // A long is no smaller than a float.
        if (c->type == ST_FLOAT || c->type == ST_LONG) return false;
    }
    return true;
}

// A strn variable becomes str of its longest text, unless a text fills it.
bool still_str(Candidate* c, const unsigned char* cell) {
    const size_t width = static_cast<size_t>(var_type_str_len(c->type));
    const int n = static_cast<int>(strnlen(reinterpret_cast<const char*>(cell), width));
    if (static_cast<size_t>(n) >= width) return false;
    if (n > c->longest) c->longest = n;
    return true;
}

// Reads every observation once, row by row, for all candidates together,
// closing those that cannot become smaller. 0, or the Break code.
int read_values(std::vector<Candidate>* cands) {
    std::vector<Candidate*> open;
    for (Candidate& c : *cands)
        if (c.open) open.push_back(&c);
    for (int i = 0; i < g_ds.nobs && !open.empty(); ++i) {
        if (sys_poll_step()) return g_interp.break_flag;
        const unsigned char* rec = mem_record(i);
        for (size_t k = 0; k < open.size();) {
            Candidate* c = open[k];
            const unsigned char* cell = rec + c->offset;
            const bool still = var_type_is_string(c->type) ? still_str(c, cell) : still_num(c, dat_read_num(cell, c->type));
            if (still) {
                ++k;
                continue;
            }
            c->open = false;
            open[k] = open.back();
            open.pop_back();
        }
    }
    return 0;
}

StorageType new_type(const Candidate& c) { return var_type_is_string(c.type) ? st_str(c.longest) : c.target; }

}  // namespace

int cmd_compress(int) {
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    int rc = syn_parse_std();
    if (rc) return rc;
    if (g_parsed.nvars == 0) return err_report(ERR_NO_DATASET);
    if (g_ds.nobs == 0) return 0;

    // A variable listed twice is compressed once. Byte and str1 variables
    // are not examined.
    std::vector<Candidate> cands;
    std::vector<unsigned char> seen(static_cast<size_t>(g_ds.nvar) + 1, 0);
    for (int k = 0; k < g_parsed.nvars; ++k) {
        const int v = g_parsed.vars[k];
        if (v < 1 || v > g_ds.nvar || seen[static_cast<size_t>(v)]) continue;
        seen[static_cast<size_t>(v)] = 1;
        const StorageType t = g_ds.type[v - 1];
        const bool examined = var_type_is_string(t) ? var_type_str_len(t) > 1 : t != ST_BYTE;
        cands.push_back({v, g_ds.offset[v - 1], t, ST_BYTE, 1, examined});
    }
    // Every value is read before anything changes: Break leaves the data as
    // they were, and all the recasts are then made in one pass.
    if ((rc = read_values(&cands)) != 0) return rc;
    std::vector<VarPlace> places(static_cast<size_t>(g_ds.nvar));
    bool any = false;
    for (int v = 1; v <= g_ds.nvar; ++v) places[static_cast<size_t>(v - 1)] = {v, g_ds.type[v - 1]};
    for (const Candidate& c : cands) {
        if (!c.open) continue;
        places[static_cast<size_t>(c.v - 1)].type = new_type(c);
        any = true;
    }
    if (!any) return 0;
    if ((rc = dat_relayout(places.data(), g_ds.nvar)) != 0) return err_report(rc);

    // The notes: float, int and long variables in list order, then
    // doubles, then strings.
    auto notes = [&](auto wanted) {
        for (const Candidate& c : cands)
            if (c.open && wanted(c.type)) out_type_change_note(g_ds.name[c.v - 1], c.type, new_type(c));
    };
    notes([](StorageType t) { return t == ST_FLOAT || t == ST_INT || t == ST_LONG; });
    notes([](StorageType t) { return t == ST_DOUBLE; });
    notes([](StorageType t) { return var_type_is_string(t); });
    return 0;
}
