// The instrument list of regress: checking it and putting the varlist in the order of the two-stage fit.
#pragma once

// Checks the one parenthesised group (198 when it is missing, repeated or
// right after the dependent variable; 481 when there are fewer instruments
// than regressors) and reorders the parsed varlist: the dependent
// variable, the endogenous regressors (those not among the instruments),
// the exogenous ones, then the excluded instruments; the count drops the
// instruments that are also regressors. 0 or the code.
int reg_iv_prepare(bool has_constant);
// Whether element position occurs (same variable and operators) in
// segment 0 (the regressors) or 1 (the parenthesised list).
bool reg_iv_in_segment(int position, int segment);
// Exchanges two varlist elements with their operators.
void reg_iv_swap(int i, int j);
