// Expressions evaluated once, outside observations.
#pragma once

// Evaluates a numeric expression that refers to no variable; 0 and the
// value (MISSING for missing), or a return code after its message.
int exp_eval_scalar(const char* text, double* result);
