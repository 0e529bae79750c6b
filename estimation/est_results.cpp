// Readers of the current estimation results: coefficient names, outcomes and the variance.
#include "estimation/est_results.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/format.h"
#include "engine/messages.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "matrix/mat_store.h"

namespace {

// The results' objects live in the estimation kind whatever the current
// matrix type is.
HeapObject* est_obj(const char* name, int* word = nullptr) {
    return mem_obj_find(name, OBJ_EST, word);
}

// Rows and columns of a results matrix; 0 when absent.
void est_dims(const char* name, int* rows, int* cols) {
    *rows = *cols = 0;
    HeapObject* obj = est_obj(name);
    // An absent matrix leaves both counts at the zeros set above, so callers can loop up to them
    // without testing for the object first.
    if (!obj) return;
    MatHandle h;
    mat_handle_of(obj, &h);
    *rows = h.rows;
    *cols = h.cols;
}

// The number of "_bn" entries, -1 when there is no "_bn".
int outcome_name_count() {
    int word = 0;
    HeapObject* bn = est_obj("_bn", &word);
    if (!bn) return -1;
    // The count kept in the object's value word is capped by the number of whole entries the
    // payload holds, so an index below the result never reads past the end. With 9-byte entries a
    // payload of 27 bytes gives at most 3, even if the word says 5.
    const int room = mem_obj_payload_len(bn) / EST_NAME_SIZE;
    return word < room ? word : room;
}

// The number of outcomes: "_bn" entries, else "_bv" columns.
int outcome_count() {
    const int n = outcome_name_count();
    // A list that is present but empty still decides the count; only a missing "_bn" (-1) falls
    // through to the columns of "_bv".
    if (n >= 0) return n;
    int rows = 0, cols = 0;
    est_dims("_bv", &rows, &cols);
    return cols;
}

double outcome_value(int i) {
    HeapObject* bv = est_obj("_bv");
    if (!bv) return MISSING;
    MatHandle h;
    mat_handle_of(bv, &h);
    return i < h.cols ? mat_get_elem(&h, 0, i) : MISSING;
}

// Entries are fixed 9-byte slots, and the zeroed extra byte of the buffer ends the text even when
// a slot is full. An empty result stands for no list, an index past its end or an outcome without
// a label, and est_outcome_name then falls back to the value.
std::string outcome_label(int i) {
    HeapObject* bn = est_obj("_bn");
    if (!bn || i >= outcome_name_count()) return {};
    char buf[EST_NAME_SIZE + 1] = {};
    mem_obj_read(bn, i * EST_NAME_SIZE, buf, EST_NAME_SIZE);
    return buf;
}

}  // namespace

HeapObject* est_coef_names(int* count) {
    int word = 0;
    const bool posted = est_kind_posted(g_est_kind);
    HeapObject* list = est_obj(posted ? "colnames" : "varname", &word);
    if (!list) {
        if (count) *count = 0;
        return nullptr;
    }
    // The two lists have different entry sizes, so the cap on the count has to use the size that
    // goes with the object picked above.
    const int room = mem_obj_payload_len(list) / (posted ? MATNAME_SIZE : EST_NAME_SIZE);
    if (count) *count = word < room ? word : room;
    return list;
}

void est_coef_name(HeapObject* names, HeapObject* prefixes, int i, char* eq, char* prefix,
                   char* name) {
    // Posted results carry equation, prefix and name together in one stripe entry, so prefixes is
    // not consulted for them. Built-in results have no equation and keep the name and the prefix
    // in two parallel lists read at the same index.
    if (est_kind_posted(g_est_kind)) {
        char e[MATNAME_EQ + 1], p[MATNAME_TS + 1], n[MATNAME_NAME + 1];
        mat_get_name(names, i, e, p, n);
        // A stripe keeps "_" for a column written with an empty equation.
        if (std::strcmp(e, "_") == 0) e[0] = '\0';
        if (eq) std::strcpy(eq, e);
        if (prefix) std::strcpy(prefix, p);
        if (name) std::strcpy(name, n);
        return;
    }
    if (eq) eq[0] = '\0';
    if (name) {
        char buf[EST_NAME_SIZE + 1] = {};
        mem_obj_read(names, i * EST_NAME_SIZE, buf, EST_NAME_SIZE);
        tok_copy_bounded(name, buf, MATNAME_NAME + 1);
    }
    if (prefix) {
        prefix[0] = '\0';
        // The prefix is read only when its whole entry lies inside the payload; otherwise it stays
        // empty. With 20-byte entries and a payload of 40, index 1 ends at 40 and is read, while
        // index 2 would end at 60 and is not.
        if (prefixes && (i + 1) * EST_RECIPE_SIZE <= mem_obj_payload_len(prefixes)) {
            char buf[EST_RECIPE_SIZE + 1] = {};
            mem_obj_read(prefixes, i * EST_RECIPE_SIZE, buf, EST_RECIPE_SIZE);
            tok_copy_bounded(prefix, buf, MATNAME_TS + 1);
        }
    }
}

MatStripe est_coef_stripe() {
    int count = 0;
    HeapObject* names = est_coef_names(&count);
    MatStripe out;
    if (!names) return out;
    HeapObject* recipes = est_kind_posted(g_est_kind) ? nullptr : est_obj("recipes");
    out.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Finding the names again: nothing here allocates, so the objects stay put.
        est_coef_name(names, recipes, i, out[i].eq, out[i].ts, out[i].name);
    }
    return out;
}

MatStripe est_result_stripe() {
    MatStripe names = est_coef_stripe();
    if (g_est_kind != EST_MLOGIT || names.empty()) return names;
    int rows = 0, cols = 0;
    est_dims("_b", &rows, &cols);
    MatStripe out;
    out.reserve(static_cast<size_t>(rows) * names.size());
    for (int i = 0; i < rows; ++i) {
        const std::string eq = est_outcome_name(i);
        // The name is taken by copy because its equation is overwritten for each outcome. With 2
        // rows and names x and z the result runs x, z under the first outcome, then x, z under the
        // second, which is "_b" read row by row.
        for (MatName n : names) {
            std::snprintf(n.eq, sizeof n.eq, "%s", eq.c_str());
            out.push_back(n);
        }
    }
    return out;
}

// The name comes from the first source that has one: the label, then the value from "_bv"
// formatted with its leading blanks dropped, then the 1-based position, so index 2 with neither
// becomes "#3".
std::string est_outcome_name(int i) {
    std::string label = outcome_label(i);
    if (!label.empty()) return label;
    const double v = outcome_value(i);
    if (!is_missing(v)) {
        const char* s = out_format_num("%8.0g", v);
        while (*s == ' ') ++s;
        return s;
    }
    return "#" + std::to_string(i + 1);
}

int est_outcome_label_index(const char* text) {
    std::string label = text;
    if (!label.empty() && label[0] == '"') {
        const size_t n = label.size();
        // The length includes both quotes, so 3 to 10 means 1 to 8 characters between them.
        if (n < 3 || n > 10 || label[n - 1] != '"') return -1;
        label = label.substr(1, n - 2);
    } else if (label.size() > 8) {
        return -2;
    }
    const int n = outcome_name_count();
    for (int i = 0; i < n; ++i)
        if (outcome_label(i) == label) return i;
    return -2;
}

int est_outcome_index(const char* text) {
    const bool posted = est_kind_posted(g_est_kind);
    if (text[0] == '#') {
        char* end = nullptr;
        const long k = std::strtol(text + 1, &end, 10);
        if (end == text + 1 || *end) return -1;
        // A position is checked against the equations that exist: the rows of "_b" for built-in
        // results, the "_bn" entries for posted ones, or a single equation when those have no
        // "_bn". With 2 rows "#2" gives 1 and "#3" gives -1, so the base outcome, having no row,
        // cannot be reached this way.
        int limit = 0;
        if (posted) {
            const int n = outcome_name_count();
            limit = n < 0 ? 1 : n;
        } else {
            int cols = 0;
            est_dims("_b", &limit, &cols);
        }
        return k >= 1 && k - 1 < limit ? static_cast<int>(k - 1) : -1;
    }
    const int count = outcome_count();
    const int by_label = est_outcome_label_index(text);
    // Labels are tried before values, so an outcome labelled "2" wins over one whose value is 2.
    // Either negative code moves on to the numeric reading.
    if (by_label >= 0) {
        if (by_label == count - 1 && g_est_kind != EST_POSTED_EQ) return EST_BASE_OUTCOME;
        return by_label;
    }
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // The whole text must be a number; "2x" stops short of the end and matches nothing.
    if (end == text || *end) return -1;
    int rows = 0, cols = 0;
    est_dims("_bv", &rows, &cols);
    for (int i = 0; i < cols; ++i)
        if (outcome_value(i) == v) return i == cols - 1 ? EST_BASE_OUTCOME : i;
    return -1;
}

int est_outcome_names_build(int depvar) {
    HeapObject* set = lab_find_set(var_value_label(depvar));
    if (!var_value_label(depvar)[0] || !set) return 0;
    int rows = 0, m = 0;
    est_dims("_bv", &rows, &m);
    // The old list goes before the new one is allocated, so when the heap is full the results are
    // left without "_bn" and names come from the values.
    mem_obj_free_named("_bn", OBJ_EST);
    // The size is kept at 1 byte or more even with no outcomes. Allocation can move objects, which
    // is why the label set found earlier is looked up again inside the loop.
    HeapObject* bn = mem_obj_alloc("_bn", OBJ_EST, m, m * EST_NAME_SIZE > 0 ? m * EST_NAME_SIZE : 1);
    if (!bn) return ERR_HEAP_FULL;
    for (int i = 0; i < m; ++i) {
        char buf[EST_NAME_SIZE] = {};
        // The label's text, at most 8 characters; empty for an unlabelled value.
        set = lab_find_set(var_value_label(depvar));
        if (!lab_value_text(set, buf, outcome_value(i), EST_NAME_SIZE)) buf[0] = '\0';
        bn = est_obj("_bn");
        mem_obj_write(bn, i * EST_NAME_SIZE, buf, EST_NAME_SIZE);
    }
    return 0;
}

namespace {

// The residual mean square of the saved linear fit ("regress"); missing
// without the record.
double regress_mse() {
    // sum_y, syy, rss, tss and mss precede mse in the record.
    constexpr int MSE_OFFSET = 5 * static_cast<int>(sizeof(double));
    HeapObject* obj = est_obj("regress");
    double mse = MISSING;
    // The offset is 40 bytes, five doubles of 8, and must follow the field order of
    // RegressResults. A record too short to hold the field yields missing, which est_variance_load
    // reports as no estimates.
    if (obj && mem_obj_payload_len(obj) >= MSE_OFFSET + static_cast<int>(sizeof mse))
        mem_obj_read(obj, MSE_OFFSET, &mse, sizeof mse);
    return mse;
}

}  // namespace

double est_vce_scale() {
    return est_kind_info(g_est_kind).vce_scaled ? regress_mse() : 1.0;
}

int est_vce_load_stored(double* work, int* k) {
    *k = 0;
    MatTypeGuard est_type(OBJ_EST);
    MatHandle h;
    mat_find("VCE", &h);
    if (!h.obj) return ERR_NO_ESTIMATES;
    const int ms = mat_matsize();
    // The size is tested before loading because the work array has room for matsize rows and
    // columns only.
    if (h.rows > ms || h.cols > ms) return 908;
    mat_load("VCE", work);
    *k = h.rows;
    return 0;
}

int est_variance_load(double* work, int* k) {
    *k = 0;
    // The scale is settled first, so a linear result without its record returns before anything is
    // written to work.
    const double scale = est_vce_scale();
    if (is_missing(scale)) return ERR_NO_ESTIMATES;
    if (int rc = est_vce_load_stored(work, k)) return rc;
    const int ms = mat_matsize();
    for (int i = 0; i < *k; ++i) {
        double* row = work + static_cast<int64_t>(i) * ms;
        // Missing elements are tested before the product, so the scale is never applied to one.
        // With a residual mean square of 4, a stored 0.5 becomes 2.
        for (int j = 0; j < *k; ++j) row[j] = is_missing(row[j]) ? MISSING : row[j] * scale;
    }
    return 0;
}

double est_variance_elem(int i, int j) {
    MatTypeGuard est_type(OBJ_EST);
    MatHandle h;
    mat_find("VCE", &h);
    // The indices are checked against the stored matrix's own dimensions, so a caller may probe
    // outside it and get missing.
    if (!h.obj || i < 0 || j < 0 || i >= h.rows || j >= h.cols) return MISSING;
    const double v = mat_get_elem(&h, i, j), scale = est_vce_scale();
    return is_missing(v) || is_missing(scale) ? MISSING : v * scale;
}
