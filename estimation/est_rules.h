// The notes of a fit's sample preparation ("rules"): perfect predictors and collinear regressors.
#pragma once
#include <cstdint>
#include <string>

// A note as stored in "rules": value (double), dropped (int32), name (9),
// operators (20), type, which and one filling byte.
constexpr int EST_RULE_SIZE = 44;
constexpr int EST_RULE_NAME = 9;
constexpr int EST_RULE_OPS = 20;
// What a note says: a value other than the rule value predicts the outcome
// (which: success or failure), the outcome is positive above or below the
// value, or the regressor was collinear.
enum EstRuleType : unsigned char { RULE_OTHER = 1, RULE_ABOVE = 2, RULE_BELOW = 3, RULE_COLLINEAR = 4 };
// Operator codes of the condition writer.
enum EstCondOp { COND_LE = 0, COND_NE = 1, COND_GT = 2, COND_LT = 3, COND_EQ = 5, COND_LE2 = 6 };

struct EstModel;

struct EstRule {
    double value = 0;
    int32_t dropped = 0;
    char name[EST_RULE_NAME] = {};
    char ops[EST_RULE_OPS] = {};
    unsigned char type = 0;
    unsigned char which = 0;
};

// The note of an EST_RULE_SIZE-byte record.
EstRule est_rule_unpack(const unsigned char* in);
// "label op value": the regressor's label, the operator and the value as %9.0g.
std::string est_rule_condition(const EstRule& r, int op);
// Prints the note in the current style; the Break code.
int est_rule_print(const EstRule& r);
// Appends a note to "rules" (room for matsize records); 950 when full.
int est_rule_store(const EstRule& r);
// The name and operator text of element k of the model.
EstRule est_rule_for_element(const EstModel& model, int k);
// Drops element k of the model as collinear, storing and printing its note
// ("... dropped due to collinearity."); 950 when "rules" is full.
int est_rule_drop_collinear(EstModel* model, int k);
