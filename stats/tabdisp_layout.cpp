// tabdisp layout: widths and separations, panels of columns, title blocks, by groups and rows.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "data/variables.h"
#include "engine/interp.h"
#include "engine/output.h"
#include "stats/tabdisp.h"

namespace {

constexpr int RC_TOO_MANY_VARS = 103;
// Titles of variables may be as long as a variable label.
constexpr int TITLE_MAX = TABD_TEXT_MAX;
// The stub grows up to this width while the columns per line stay the same.
constexpr int STUB_GROW_MAX = 9;
constexpr int CELL_MAX = 20;

// The widths of one layout.
struct Widths {
    int L;   // line size
    int s, w, c, S;
};

// Columns of width w separated by c that fit beside a stub of width s.
int fit_cols(const Widths& z) { return (z.L - z.s - z.w - 3) / (z.w + z.c) + 1; }
// Width of a super-column of m columns.
int super_width(const Widths& z, int m) { return (z.w + z.c) * (m - 1) + z.w; }
// Super-columns of m columns that fit, uncapped.
int fit_supers(const Widths& z, int m) {
    const int room = z.L - 3 - z.s + z.S;
    return room < 0 ? 0 : room / (super_width(z, m) + z.S);
}

int text(const char* t) { return out_styled(STYLE_TEXT, t); }
int text(const std::string& t) { return text(t.c_str()); }

// A text in width columns: cut to the width, the free space before it, or
// shared before and after it when centred.
int justify(const char* t, int width, bool center, int style = STYLE_TEXT) {
    const int len = std::min(static_cast<int>(std::strlen(t)), std::max(width, 0));
    const int b = std::max(width, 0) - len;
    std::string s(static_cast<size_t>(center ? b - b / 2 : b), ' ');
    s.append(t, static_cast<size_t>(len));
    if (center) s.append(static_cast<size_t>(b / 2), ' ');
    return out_styled(style, s.c_str());
}

std::vector<std::string> break_lines(const std::string& t, int width) {
    std::vector<std::string> lines;
    TextPiece piece{t.c_str(), 0};
    while (out_text_piece_next(&piece, width) > 0) lines.emplace_back(piece.start, static_cast<size_t>(piece.len));
    return lines;
}

std::string var_title(int v) {
    char buf[TITLE_MAX + 1];
    return tabd_var_title(v, TITLE_MAX, buf);
}

std::string value_text(const TabdispAxis& axis, int index, bool totals, bool* total = nullptr) {
    TabdispCellText t;
    tab_cell_text(axis, axis.values[index], &t);
    const bool is_total = tabd_text_fill(&t, totals);
    if (total) *total = is_total;
    return t.text;
}

class Layout {
public:
    Layout(TabdispContext* ctx) : ctx_(*ctx) {}
    int run();

private:
    int nindex() const { return ctx_.super.var ? 3 : ctx_.col.var ? 2 : 1; }
    void size_rows();
    void size_cols();
    int size_super();
    template <typename Fit>
    void grow_stub(Fit fit, int a);
    void make_stub_title();
    int panels(int units, int per_panel);
    int panel(int first, int count);
    int rule();
    int stub_lines(int nlines, int i);
    int title_block(int first, int count);
    int group_header();
    int rows(int first, int count);
    bool row_empty(int r, int first, int count);
    int row(int r, int first, int count, bool last);
    int cells_line(int r, int k, int first, int count);
    int cell(int obs, int k);
    bool by_next();

    TabdispContext& ctx_;
    Widths z_{};
    int m_ = 1;      // column values per super-column
    int width_ = 0;  // P: width of the current panel's cell area
    int cur_[TABD_MAX_INDEX] = {};
    int by_cur_[TABD_MAX_BY] = {};
    std::vector<std::string> stub_;
};

void Layout::size_rows() {
    const int n = ctx_.ncell;
    if (!ctx_.cell_given) {
        int title = 0;
        for (int k = 0; k < n; ++k) title = std::max(title, static_cast<int>(var_title(ctx_.cell[k].var).size()));
        const int larger = std::min(std::max({z_.w, ctx_.data_width, title}), CELL_MAX);
        z_.w = larger;
        if (fit_cols(z_) < n) {
            z_.w = ctx_.data_width;
            if (fit_cols(z_) >= n) {
                for (;;) {
                    ++z_.w;
                    if (fit_cols(z_) < n) break;
                }
                --z_.w;
            } else {
                z_.w = larger;
            }
        }
    }
    if (!ctx_.csep_given && fit_cols(z_) >= n) {
        z_.c = 2;
        if (fit_cols(z_) < n) z_.c = 1;
    }
}

void Layout::size_cols() {
    const int m = ctx_.col.count;
    auto fit = [&] { return std::min(fit_cols(z_), m); };
    if (!ctx_.cell_given) z_.w = ctx_.data_width;
    if (!ctx_.stub_given) z_.s = ctx_.stub_data;
    if (!ctx_.csep_given) z_.c = 1;
    const int a = fit();
    if (!ctx_.csep_given) {
        z_.c = 2;
        if (fit() < a) z_.c = 1;
    }
    if (!ctx_.stub_given) grow_stub(fit, a);
}

// Widens the stub up to its growth limit while the count of columns or
// super-columns per line stays a.
template <typename Fit>
void Layout::grow_stub(Fit fit, int a) {
    while (z_.s + 1 <= STUB_GROW_MAX) {
        ++z_.s;
        if (fit() != a) {
            --z_.s;
            break;
        }
    }
}

// Sizes the three-variable layout; returns the super-columns per panel, 0
// when not one fits.
int Layout::size_super() {
    const int k = ctx_.super.count;
    auto fit = [&] { return std::min(fit_supers(z_, m_), k); };
    if (!ctx_.cell_given) z_.w = ctx_.data_width;
    if (!ctx_.stub_given) z_.s = ctx_.stub_data;
    if (!ctx_.csep_given) z_.c = 1;
    if (!ctx_.scsep_given) z_.S = 1;
    const int a = fit();
    if (!ctx_.scsep_given) {
        z_.S = 2;
        if (fit() < a) z_.S = 1;
    } else if (!ctx_.csep_given) {
        z_.c = 2;
        if (fit() < a) z_.c = 1;
    }
    // Wide column separations call for a wider one between super-columns;
    // a separation the user gave stays.
    if (!ctx_.scsep_given && z_.c > 1 && z_.S > 1) {
        for (int S = 4; S >= 2; --S) {
            z_.S = S;
            if (fit() >= a) break;
        }
    }
    if (!ctx_.stub_given) grow_stub(fit, a);
    return fit_supers(z_, m_);
}

int Layout::rule() {
    std::string r(static_cast<size_t>(z_.s + 1), '-');
    r += '+';
    r.append(static_cast<size_t>(std::max(width_, 0)), '-');
    r += '\n';
    return text(r);
}

// Stub part of line i of a title block of nlines lines: the stub title's
// lines fill the bottom of the block.
int Layout::stub_lines(int nlines, int i) {
    const int nstub = static_cast<int>(stub_.size());
    const int j = i - (nlines - nstub);
    std::string line;
    if (j < 0) {
        line.assign(static_cast<size_t>(z_.s), ' ');
    } else {
        const std::string& t = stub_[static_cast<size_t>(j)];
        const size_t pad = static_cast<size_t>(z_.s) - std::min(t.size(), static_cast<size_t>(z_.s));
        line = nstub == 1 ? std::string(pad, ' ') + t : t + std::string(pad, ' ');
    }
    line += " |";
    return text(line);
}

int Layout::title_block(int first, int count) {
    const int n = nindex();
    std::vector<std::string> top;   // lines centred over the panel
    int extra = 0;                  // lines below them
    if (n == 2) {
        top = break_lines(var_title(ctx_.col.var), width_);
        extra = 1;
    } else if (n == 3) {
        top = break_lines(var_title(ctx_.super.var) + " and " + var_title(ctx_.col.var), width_);
        extra = 2;
    }
    const int ntop = static_cast<int>(top.size());
    const int nlines = std::max(static_cast<int>(stub_.size()), n == 1 ? 1 : ntop + extra);
    for (int i = 0; i < nlines; ++i) {
        if (int brk = stub_lines(nlines, i)) return brk;
        const int from_end = nlines - 1 - i;
        int brk = 0;
        if (from_end == 0) {
            brk = text(" ");
            if (n == 1) {
                for (int k = first; k < first + count && !brk; ++k) {
                    if (k > first) brk = out_spaces(z_.c);
                    char buf[TITLE_MAX + 1];
                    if (!brk) brk = justify(tabd_var_title(ctx_.cell[k].var, z_.w, buf), z_.w, ctx_.center);
                }
            } else {
                const int supers = n == 3 ? count : 1;
                for (int q = 0; q < supers && !brk; ++q) {
                    if (q > 0) brk = out_spaces(z_.S);
                    const int c0 = n == 3 ? 0 : first, c1 = n == 3 ? m_ : first + count;
                    for (int col = c0; col < c1 && !brk; ++col) {
                        if (col > c0) brk = out_spaces(z_.c);
                        if (!brk) brk = justify(value_text(ctx_.col, col, ctx_.totals).c_str(), z_.w, ctx_.center);
                    }
                }
            }
        } else if (n == 3 && from_end == 1) {
            brk = text(" ");
            const int W = super_width(z_, m_);
            for (int q = first; q < first + count && !brk; ++q) {
                if (q > first) brk = out_spaces(z_.S);
                std::string t = value_text(ctx_.super, q, ctx_.totals);
                if (static_cast<int>(t.size()) > W - 2) t.resize(static_cast<size_t>(std::max(W - 2, 0)));
                const int len = static_cast<int>(t.size());
                const int left = std::max(W - len - (W - len) / 2 - 1, 0);
                const int right = std::max((W - len) / 2 - 1, 0);
                if (!brk) brk = text(std::string(static_cast<size_t>(left), '-') + " " + t + " " +
                                     std::string(static_cast<size_t>(right), '-'));
            }
        } else {
            const int j = i - (nlines - extra - ntop);
            if (j >= 0 && j < ntop) {
                const std::string& t = top[static_cast<size_t>(j)];
                const int b = width_ - static_cast<int>(t.size());
                brk = text(std::string(static_cast<size_t>(std::max(b - b / 2, 0)), ' ') + t);
            }
        }
        if (!brk) brk = out_newline();
        if (brk) return brk;
    }
    return 0;
}

int Layout::group_header() {
    for (int b = 0; b < ctx_.nby; ++b) {
        std::string t = value_text(ctx_.by[b], by_cur_[b], ctx_.totals);
        if (static_cast<int>(t.size()) > z_.s) t.resize(static_cast<size_t>(z_.s));
        t.append(static_cast<size_t>(z_.s + 1) - t.size(), ' ');
        t += "|\n";
        if (int brk = text(t)) return brk;
    }
    return 0;
}

// Steps the by groups on, the last by variable fastest; false after the
// last combination.
bool Layout::by_next() {
    for (int b = ctx_.nby - 1; b >= 0; --b) {
        if (++by_cur_[b] < ctx_.by[b].count) return true;
        by_cur_[b] = 0;
    }
    return false;
}

int Layout::cell(int obs, int k) {
    const TabdispAxis& axis = ctx_.cell[k];
    TabdispCellText t;
    if (obs) tab_cell_text(axis, obs, &t);
    if (!obs || t.missing) return justify(ctx_.missing && !axis.str ? "." : "", z_.w, ctx_.center, STYLE_RESULT);
    if (t.is_text) return justify(t.text, z_.w, ctx_.center, STYLE_RESULT);
    const int len = static_cast<int>(std::strlen(t.text));
    int before = z_.w - len, after = 0;
    if (ctx_.center) {
        after = std::max((z_.w - ctx_.widest_cell) / 2, 0);
        before = z_.w - after - len;
    }
    std::string s(static_cast<size_t>(std::max(before, 0)), ' ');
    s += t.text;
    s.append(static_cast<size_t>(after), ' ');
    return out_styled(STYLE_RESULT, s.c_str());
}

// The cells of cell variable k in row r over the panel's columns (or, with
// one indexing variable, of the panel's cell variables when k < 0).
int Layout::cells_line(int r, int k, int first, int count) {
    const int n = nindex();
    cur_[0] = r;
    int brk = 0;
    if (n == 1) {
        const int obs = tabd_find_obs(ctx_, cur_, by_cur_);
        for (int j = first; j < first + count && !brk; ++j) {
            if (j > first) brk = out_spaces(z_.c);
            if (!brk) brk = cell(obs, j);
        }
        return brk;
    }
    const int supers = n == 3 ? count : 1;
    for (int q = 0; q < supers && !brk; ++q) {
        if (q > 0) brk = out_spaces(z_.S);
        cur_[2] = n == 3 ? first + q : 0;
        const int c0 = n == 3 ? 0 : first, c1 = n == 3 ? m_ : first + count;
        for (int col = c0; col < c1 && !brk; ++col) {
            if (col > c0) brk = out_spaces(z_.c);
            cur_[1] = col;
            if (!brk) brk = cell(tabd_find_obs(ctx_, cur_, by_cur_), k);
        }
    }
    return brk;
}

bool Layout::row_empty(int r, int first, int count) {
    const int n = nindex();
    cur_[0] = r;
    auto missing = [&](int obs, int k) {
        if (!obs) return true;
        TabdispCellText t;
        tab_cell_text(ctx_.cell[k], obs, &t);
        return t.missing;
    };
    if (n == 1) {
        const int obs = tabd_find_obs(ctx_, cur_, by_cur_);
        for (int k = first; k < first + count; ++k)
            if (!missing(obs, k)) return false;
        return true;
    }
    const int q0 = n == 3 ? first : 0, q1 = n == 3 ? first + count : 1;
    const int c0 = n == 3 ? 0 : first, c1 = n == 3 ? m_ : first + count;
    for (int q = q0; q < q1; ++q) {
        cur_[2] = q;
        for (int col = c0; col < c1; ++col) {
            cur_[1] = col;
            const int obs = tabd_find_obs(ctx_, cur_, by_cur_);
            for (int k = 0; k < ctx_.ncell; ++k)
                if (!missing(obs, k)) return false;
        }
    }
    return true;
}

int Layout::row(int r, int first, int count, bool last) {
    const int n = nindex();
    TabdispCellText t;
    tab_cell_text(ctx_.row, ctx_.row.values[r], &t);
    const bool total = tabd_text_fill(&t, ctx_.totals);
    std::string label(t.text);
    if (t.is_text && static_cast<int>(label.size()) > z_.s) label.resize(static_cast<size_t>(z_.s));
    const std::string pad(static_cast<size_t>(std::max(z_.s - static_cast<int>(label.size()), 0)), ' ');
    label = ctx_.left && t.is_text ? label + pad : pad + label;
    label += " | ";
    const std::string blank_stub = std::string(static_cast<size_t>(z_.s + 1), ' ') + "| ";
    const bool one_line = n == 1 || ctx_.ncell == 1;
    if (total && one_line)
        if (int brk = text(blank_stub + "\n")) return brk;
    const int lines = n == 1 ? 1 : ctx_.ncell;
    for (int k = 0; k < lines; ++k) {
        int brk = text(k == 0 ? label : blank_stub);
        if (!brk) brk = n == 1 ? cells_line(r, 0, first, count) : cells_line(r, k, first, count);
        if (!brk) brk = out_newline();
        if (brk) return brk;
    }
    if (n > 1 && ctx_.ncell > 1 && !last)
        if (int brk = text(blank_stub + "\n")) return brk;
    return 0;
}

int Layout::rows(int first, int count) {
    std::vector<int> shown;
    for (int r = 0; r < ctx_.row.count; ++r) {
        if (int brk = sys_poll_step()) return brk;
        if (!ctx_.concise || !row_empty(r, first, count)) shown.push_back(r);
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        if (int brk = sys_poll_step()) return brk;
        if (int brk = row(shown[i], first, count, i + 1 == shown.size())) return brk;
    }
    return 0;
}

int Layout::panel(int first, int count) {
    if (nindex() == 3)
        width_ = count * (super_width(z_, m_) + z_.S) - z_.S + 1;
    else
        width_ = z_.w + (z_.c + z_.w) * (count - 1) + 1;
    ctx_.panel_width = width_;
    int brk = out_newline();
    if (!brk) brk = rule();
    if (!brk) brk = title_block(first, count);
    if (!brk) brk = rule();
    if (brk) return brk;
    std::fill(by_cur_, by_cur_ + TABD_MAX_BY, 0);
    ctx_.first_group = true;
    do {
        if (!ctx_.first_group)
            if (int b = rule()) return b;
        ctx_.first_group = false;
        if (int b = group_header()) return b;
        if (int b = rows(first, count)) return b;
    } while (by_next());
    return rule();
}

int Layout::panels(int units, int per_panel) {
    per_panel = std::max(per_panel, 1);
    for (int first = 0; first < units; first += per_panel)
        if (int brk = panel(first, std::min(per_panel, units - first))) return brk;
    return 0;
}

// The by variables' titles joined by ", ", then " and " and the row
// variable's title, broken into lines of the stub width.
void Layout::make_stub_title() {
    std::string stub;
    for (int b = 0; b < ctx_.nby; ++b) stub += (b ? ", " : "") + var_title(ctx_.by[b].var);
    stub += (ctx_.nby ? " and " : "") + var_title(ctx_.row.var);
    stub_ = break_lines(stub, z_.s);
}

int Layout::run() {
    z_ = Widths{g_chan[CHAN_RESULTS].linesize, ctx_.stub_width, ctx_.cell_width, ctx_.csep, ctx_.scsep};
    if (nindex() == 3) {
        m_ = ctx_.col.count;
        const int per = size_super();
        if (per > 0) {
            make_stub_title();
            return panels(ctx_.super.count, per);
        }
        out_styled_printf(STYLE_INPUT, "note: table too wide, %s moved to by()\n", var_name(ctx_.super.var));
        if (ctx_.nby == TABD_MAX_BY) {
            out_styled(STYLE_ERROR, "too many by() variables\n");
            return RC_TOO_MANY_VARS;
        }
        ctx_.by[ctx_.nby++] = ctx_.super;
        ctx_.super = TabdispAxis{};
        int e = tabd_axis_text_width(ctx_.row, ctx_.totals);
        for (int b = 0; b < ctx_.nby; ++b) e = std::max(e, tabd_axis_text_width(ctx_.by[b], ctx_.totals));
        ctx_.stub_data = std::clamp(e, 4, 40);
        z_ = Widths{g_chan[CHAN_RESULTS].linesize, ctx_.stub_width, ctx_.cell_width, ctx_.csep, ctx_.scsep};
    }
    m_ = 1;
    int per = 0, units = 0;
    if (nindex() == 2) {
        size_cols();
        per = fit_cols(z_);
        units = ctx_.col.count;
    } else {
        size_rows();
        per = fit_cols(z_);
        units = ctx_.ncell;
    }
    make_stub_title();
    return panels(units, per);
}

}  // namespace

int tabd_layout(TabdispContext* ctx) { return Layout(ctx).run(); }
