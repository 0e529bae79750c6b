// Pseudo-random uniform generators of the expression language.
#pragma once
#include <cstdint>

// State of the current generator: a congruential word x, a shift register y
// and two multiply-with-carry words z and w, all modulo 2^32.
struct UniformState {
    uint32_t x, y, z, w;
};

// Language function uniform(): the next value in [0, 1) of the current
// generator (the compiler emits uniform0() instead under version < 3.20).
double exp_uniform();
// Language function uniform0() and graph jitter: the next value of the older
// multiplicative generator, in (0, 1) whenever its state is odd.
double exp_uniform0();

// The next values of the current generator (older: of the older one) for
// the positions t of out[0] .. out[n-1] where keep is null or keep[t] is
// nonzero, in order of t, as that many calls of exp_uniform (exp_uniform0)
// give them; the other positions get 0 and take no value of the sequence.
void exp_uniform_draws(double* out, int n, const unsigned char* keep, bool older);

// set seed n (version 3.20 and later): restarts the current generator from n.
void exp_uniform_seed(int32_t n);
// set seed0 n: the older generator's state becomes n made valid
// (0 gives 1001, a negative value its absolute value, then made odd).
void exp_uniform0_seed(int32_t n);
// set seed n as the setting acts under the running version: below 3.20 it
// seeds the older generator, else the current one.
void exp_seed_setting(int32_t n);

// Copies of the states, for saving and restoring around work that must not
// disturb a user's sequence, and for checks.
UniformState exp_uniform_state_get();
void exp_uniform_state_set(const UniformState& s);
int32_t exp_uniform0_state_get();
