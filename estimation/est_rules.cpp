// The notes of a fit's sample preparation ("rules"): their record, their text, and the regressor a note names.
#include "estimation/est_rules.h"

#include <cstring>
#include <string>

#include "data/variables.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"
#include "estimation/est_model.h"
#include "estimation/est_sample.h"
#include "matrix/mat_store.h"

namespace {

// Fields are copied one by one at fixed offsets, so the record does not depend on how the compiler
// pads EstRule. est_rule_unpack reads the same offsets, and the two must change together.
void rule_pack(const EstRule& r, unsigned char* out) {
    std::memset(out, 0, EST_RULE_SIZE);
    std::memcpy(out, &r.value, 8);
    std::memcpy(out + 8, &r.dropped, 4);
    std::memcpy(out + 12, r.name, EST_RULE_NAME);
    std::memcpy(out + 12 + EST_RULE_NAME, r.ops, EST_RULE_OPS);
    // With a 9-byte name and 20 bytes of operators, type lands at byte 41 and which at 42; byte 43
    // stays zero from the memset.
    out[12 + EST_RULE_NAME + EST_RULE_OPS] = r.type;
    out[13 + EST_RULE_NAME + EST_RULE_OPS] = r.which;
}

// The label of a regressor: its name, or its operator text, "." and name.
std::string element_label(const EstRule& r) {
    return r.ops[0] ? std::string(r.ops) + "." + r.name : std::string(r.name);
}

}  // namespace

EstRule est_rule_unpack(const unsigned char* in) {
    EstRule r;
    std::memcpy(&r.value, in, 8);
    std::memcpy(&r.dropped, in + 8, 4);
    std::memcpy(r.name, in + 12, EST_RULE_NAME);
    std::memcpy(r.ops, in + 12 + EST_RULE_NAME, EST_RULE_OPS);
    // Both texts are later read as C strings, so each is terminated here even if the record filled
    // its field.
    r.name[EST_RULE_NAME - 1] = r.ops[EST_RULE_OPS - 1] = '\0';
    r.type = in[12 + EST_RULE_NAME + EST_RULE_OPS];
    r.which = in[13 + EST_RULE_NAME + EST_RULE_OPS];
    return r;
}

std::string est_rule_condition(const EstRule& r, int op) {
    const char* ops[] = {"<=", "~=", ">", "<", "<=", "=="};
    // COND_LE2 (6) lies past the table's end and gets its "<=" from this fallback, as does any
    // other code outside 0 to 5.
    const char* o = op >= 0 && op <= 5 ? ops[op] : "<=";
    // The format can pad on the left, so leading blanks are skipped: name x, value 3 and COND_NE
    // give "x~=3".
    const char* v = out_format_num("%9.0g", r.value);
    while (*v == ' ') ++v;
    return element_label(r) + o + v;
}

// Prints the note of a rule in the current style.
int est_rule_print(const EstRule& r) {
    std::string t = "Note: ";
    switch (r.type) {
    case RULE_OTHER:
        t += est_rule_condition(r, COND_NE) + " predicts " + (r.which ? "success" : "failure") + " perfectly\n";
        break;
    case RULE_ABOVE:
    case RULE_BELOW:
        t += "outcome = " + est_rule_condition(r, r.type == RULE_ABOVE ? COND_GT : COND_LT) +
             " predicts data perfectly except for\n      " + est_rule_condition(r, COND_EQ) + " subsample:\n";
        break;
    default:
        // Returns early because a collinear note has no count of unused observations to report.
        return out_text((t + element_label(r) + " dropped due to collinearity.\n").c_str());
    }
    t += "      " + element_label(r) + " dropped and " + std::to_string(r.dropped) + " obs not used\n\n";
    return out_text(t.c_str());
}

// Appends a rule to "rules" (room for matsize records); 950 when full.
int est_rule_store(const EstRule& r) {
    int count = 0;
    HeapObject* rules = mem_obj_find("rules", OBJ_EST, &count);
    if (!rules) {
        rules = mem_obj_alloc("rules", OBJ_EST, 0, EST_RULE_SIZE * mat_matsize());
        if (!rules) return ERR_HEAP_FULL;
        count = 0;
    }
    // Room is measured on the object itself, since matsize counted only when it was created. A
    // payload of 440 bytes takes a tenth record (440) but refuses an eleventh (484).
    if ((count + 1) * EST_RULE_SIZE > mem_obj_payload_len(rules)) return ERR_HEAP_FULL;
    unsigned char rec[EST_RULE_SIZE];
    rule_pack(r, rec);
    mem_obj_write(rules, count * EST_RULE_SIZE, rec, EST_RULE_SIZE);
    // The object's value is the record count, which est_rules_show uses as its loop bound.
    mem_obj_set_value(rules, count + 1);
    return 0;
}

// The name and operator text of element k of the model.
EstRule est_rule_for_element(const EstModel& model, int k) {
    EstRule r;
    const VarElemOps& e = model.ops[k];
    tok_copy_bounded(r.name, var_name(model.base_var(k)), EST_RULE_NAME);
    // e.ops is a 1-based index into g_ts_ops. At 0 the text stays empty, and element_label then
    // omits the ".".
    if (e.ops > 0) tok_copy_bounded(r.ops, ts_format_ops(&g_ts_ops[e.ops - 1], false), EST_RULE_OPS);
    return r;
}

int est_rule_drop_collinear(EstModel* model, int k) {
    // The label is taken before the drop, while k still refers to this regressor.
    EstRule rule = est_rule_for_element(*model, k);
    model->drop(k);
    rule.type = RULE_COLLINEAR;
    if (int rc = est_rule_store(rule)) return rc;
    est_rule_print(rule);
    return 0;
}

// Replays the stored notes in the order they were added; without a "rules" object nothing is
// printed, not even the blank line.
int est_rules_show() {
    int count = 0;
    HeapObject* rules = mem_obj_find("rules", OBJ_EST, &count);
    if (!rules) return g_interp.break_flag;
    g_out.style = STYLE_INPUT;
    out_newline();
    for (int i = 0; i < count; ++i) {
        unsigned char rec[EST_RULE_SIZE];
        // The object is looked up again for each record, so no pointer is held across the printing
        // of a note.
        mem_obj_read(mem_obj_find("rules", OBJ_EST), i * EST_RULE_SIZE, rec, EST_RULE_SIZE);
        if (int b = est_rule_print(est_rule_unpack(rec))) {
            g_out.style = STYLE_TEXT;
            return b;
        }
    }
    g_out.style = STYLE_TEXT;
    return g_interp.break_flag;
}
