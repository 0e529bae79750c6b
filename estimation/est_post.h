// Posting and reposting a program's coefficient vector and variance matrix as estimation results.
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
