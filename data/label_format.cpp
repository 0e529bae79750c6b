// Values printed through their value labels, and display formats widened to the labels.
#include "data/label_format.h"

#include <cstring>

#include "data/dataset.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/format.h"
#include "engine/output.h"
#include "engine/tokenizer.h"

namespace {

// Longest label text shown in place of a value.
constexpr int FMT_LABEL_MAX = 80;

}  // namespace

char* out_format_labeled(const char* fmt, HeapObject* set, double value)
{
    char label[FMT_LABEL_MAX + 1];
    if (!set || !lab_value_text(set, label, value, sizeof label)) return out_format_num(fmt, value);
    label[FMT_LABEL_MAX] = 0;
    int n = 0;
    if (out_format_column(fmt, &n)) {
        int w = n < 0 ? -n : n;
        // The sign of n is dropped only for the cut: n = -12 ends the text after 12 characters,
        // while out_pad_column still gets -12. From 80 up the text already fits.
        if (w < FMT_LABEL_MAX) label[w] = 0;
    }
    return out_pad_column(label, n);
}

int out_print_labeled(const char* fmt, HeapObject* set, double value)
{
    out_format_labeled(fmt, set, value);
    return out_buffer();
}

int out_print_labeled_width(const char* fmt, HeapObject* set, double value, int width)
{
    char text[FMT_BUF_SIZE];
    if (set && lab_value_text(set, text, value, FMT_LABEL_MAX + 1)) {
        text[FMT_LABEL_MAX] = 0;
        // A negative width must not index the array, so it leaves the text uncut; width 0 empties
        // it.
        if (width >= 0 && width < FMT_LABEL_MAX) text[width] = 0;
    } else {
        // The number is copied out of g_fmtbuf because out_pad_column builds its result there;
        // unlike a label, it is not cut to width.
        std::memcpy(text, out_format_num(fmt, value), sizeof text);
        text[sizeof text - 1] = 0;
    }
    out_pad_column(text, width > 0 ? width : 0);
    return out_buffer();
}

void var_widen_label_formats(int first, int last) {
    for (int v = first; v <= last && v <= g_ds.nvar; ++v) {
        // Variables count from 1, so numbers below that are passed over, while the loop's own
        // bound stops a last beyond nvar.
        if (v < 1 || var_type_is_string(var_type(v))) continue;
        const char* vl = var_value_label(v);
        if (!vl || !*vl) continue;
        HeapObject* set = lab_find_set(vl);
        if (!set) continue;
        char fmt[VAR_FORMAT_SIZE];
        tok_copy_bounded(fmt, var_format(v), sizeof fmt);
        out_format_widen(fmt, lab_max_text_len(set));
        var_set_format(v, fmt);
    }
}
