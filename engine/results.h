// Saved results r(), e() and s(), and the numbered result values.
#pragma once

constexpr int RES_FAST = 20;     // fast scalars per class
constexpr int RES_NUMBERED = 21; // numbered result values 0 to 20

extern double g_result[RES_NUMBERED];

void res_clear_r();
void res_clear_r_result();
void res_post_r_scalar(const char* name, double value);
int res_post_r_macro(const char* name, const char* text);
// Looks up a result of a class (3 r(), 4 pending, 5 e(), 6 s()); returns 15
// for a scalar, 20000 for a macro, 9 for a matrix, 0 when absent.
int res_lookup(int cls, const char* name);
void res_fetch_text(char* buffer, int size);
double res_fetch_double();
