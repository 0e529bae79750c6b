// Graph option readers that several families share.
#include "graphics/plot_options.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "data/dataset.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"

namespace {

// The symbols in code order.
constexpr char kSymbols[] = ".OSToDp";

// A text marker named between brackets: "_n" or a variable.
int read_text_marker(std::string name, GraphMarker* m) {
    // Blanks around the name are dropped, so "[ _n ]" reads as "[_n]", while empty or all-blank
    // brackets are a syntax error.
    const size_t a = name.find_first_not_of(' ');
    if (a == std::string::npos) return err_report(ERR_SYNTAX);
    name = name.substr(a, name.find_last_not_of(' ') - a + 1);
    m->text = 1;
    m->labels = nullptr;
    if (name == "_n") {
        m->code = 0;
        return 0;
    }
    const int v = var_lookup(name.c_str(), VAR_LOOKUP_FIND);
    if (v < 0) return -v;
    m->code = v;
    if (g_ds.vlabel[v - 1][0]) m->labels = lab_find_set(g_ds.vlabel[v - 1]);
    return 0;
}

}  // namespace

int gph_symbol_option(int minimum, int n, GraphMarker* markers) {
    for (int i = 0; i < n; ++i) {
        markers[i].text = 0;
        if (i >= 3) markers[i].code = GPH_SYMBOL_DOT;
    }
    char text[GPH_SYMBOL_TEXT_MAX + 1];
    syn_opt_text("symbol", minimum, text, sizeof text, 0);
    int item = 0;
    // Each pass takes one item, a single character or a whole bracket: "O[_n]i" gives the first
    // marker code 1, makes the second write observation numbers and leaves the third invisible.
    for (const char* p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        // Checked before the slot is taken, so nothing is written past markers[n - 1]; trailing
        // blanks are skipped above and do not count as an item.
        if (item >= n) return err_report(ERR_SYNTAX);
        GraphMarker* m = &markers[item++];
        if (*p == '[') {
            const char* close = std::strchr(p, ']');
            if (!close) return err_report(ERR_SYNTAX);
            if (int rc = read_text_marker(std::string(p + 1, close), m)) return rc;
            p = close + 1;
            continue;
        }
        // The position in kSymbols is the code; 'i' has no place there and becomes GPH_SYMBOL_NONE
        // instead.
        const char* s = *p == 'i' ? nullptr : std::strchr(kSymbols, *p);
        if (*p != 'i' && !s) return err_report(ERR_SYNTAX);
        m->code = s ? static_cast<int>(s - kSymbols) : GPH_SYMBOL_NONE;
        ++p;
    }
    return 0;
}

int gph_shading_option(int minimum, int n, int* shades) {
    if (n < 1) return 0;
    // One byte more than the n digits, for the terminator. The loop below ends at the first zero
    // byte, so with fewer digits than series the later shades keep the caller's values.
    std::string word(static_cast<size_t>(n) + 1, '\0');
    syn_opt_text("shading", minimum, word.data(), n + 1, 1);
    for (int i = 0; word[i]; ++i) {
        if (word[i] < '1' || word[i] > '4') return err_report(ERR_SYNTAX);
        shades[i] = word[i] - '1';
    }
    return 0;
}

int gph_size_option(int* out, char letter, int minimum, int base) {
    char name[8];
    std::snprintf(name, sizeof name, "%csize", letter);
    const int pct = syn_opt_int(name, minimum, 100);
    // *out is written only after the percentage has passed this check, so a failed call leaves the
    // caller's size alone.
    if (int rc = syn_check_range(name, pct, 5, 800)) return rc;
    *out = num_scale_round(base, pct, 100);
    return 0;
}

int gph_trim_option(int* out, int minimum) {
    const int trim = syn_opt_int("trim", minimum, 8);
    if (int rc = syn_check_range("trim", trim, 1, 32)) return rc;
    *out = trim;
    return 0;
}

int gph_by_option() {
    // One word of at most a variable name's 8 characters; anything longer
    // stays unread and is reported as an invalid option.
    char name[9];
    syn_opt_text("by", 2, name, sizeof name, 1);
    if (!name[0]) return 0;
    return var_lookup(name, VAR_LOOKUP_FIND);
}
