// Posting estimation results: a program's coefficient vector and variance matrix, the command's names, and clearing them.
#pragma once
#include <cstdint>

// The payload of the object "gamma" of posted results (value word k).
struct PostedInfo {
    int32_t n_obs;           // from obs(); EST_POSTED_NOBS when not given
    int32_t k;               // number of coefficients
    unsigned char has_equations;
    char depname[30];
};
constexpr int32_t EST_POSTED_NOBS = 1000000;

// Reads "gamma"; false when the current results have none.
bool est_gamma_read(PostedInfo* out);

// The post and repost subcommands of estimates and matrix, entered with the
// tokenizer after the subcommand word.
int est_post();
int est_repost();

// esample(): 0 when every observation of v holds 0 or 1, else 471.
int est_esample_check(int v);
// Makes v the e(sample) marker "(e)" (v itself, or its values copied).
int est_esample_adopt(int v);

// Clears the current e() results and, with drop_esample, the variable
// "(e)". Returns 1 when Break is pending, else 950 (the code for callers
// on their failure paths that have none of their own).
int est_clear(bool drop_esample);
// The return filter of the estimators: a negative code becomes 2000 (no
// observations); under by:, 2000 and 2001 (insufficient observations)
// become 0 so the loop over the groups goes on; other codes pass unchanged.
int est_by_rc(int rc);
// Frees the internal temporary matrices (kind 20); 1 on Break, else 950.
int est_drop_temp_matrices();
// S_E_cmd and S_E_depv and the e() macros cmd and depvar.
int est_set_cmd_depvar_text(const char* command, const char* depvar);
int est_set_cmd_depvar(const char* command, int depvar);
