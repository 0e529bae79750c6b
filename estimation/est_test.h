// Linear hypotheses on coefficients: the builder of the constraint rows, their display and the Wald test.
#pragma once

// Forms of a hypothesis text: 0 invalid, 1 an equation exp = exp, 2 a list
// of names, 3 [eq], 4 [eq]: names, 5 [eq1=eq2], 6 [eq1=eq2]: names, 7
// nothing (empty or starting with a comma).
enum EstTestForm : int {
    TEST_INVALID = 0, TEST_EQUATION = 1, TEST_NAMES = 2, TEST_EQ = 3, TEST_EQ_NAMES = 4,
    TEST_EQ_PAIR = 5, TEST_EQ_PAIR_NAMES = 6, TEST_NOTHING = 7
};

// Classifies a hypothesis, first turning every "==" in text into "= ".
int est_test_form(char* text);

// One request of the builder: the matrix that receives the rows ("Rr" for
// test, "Cns" for constraints) in the current results, with k + 1 columns
// (R, then r); whether rows already there are kept; whether the rows are
// shown after they are stored.
struct EstTestRequest {
    const char* target = "Rr";
    bool accumulate = false;
    bool display = true;
};

// Turns the hypothesis text into rows of the target. 0, or 111 (a name not
// found or ambiguous), 131 (not linear), 198, 301 (no testable results),
// 302 (form 7 with no earlier rows), 303 (equation not found), 908, 950.
int est_test_build(const EstTestRequest& req, const char* text);
// Shows the rows of the target as " ( 1)  x1 + 2.0 x2 = 3.0"; the Break code.
int est_test_show(const char* target);
// The Wald test of the rows of "Rr"; with minimum, only the coefficients
// that the constraints need. Prints the statistic and sets r().
int est_wald(bool minimum);
