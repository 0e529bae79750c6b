// Pseudo-random uniform generators of the expression language.
#include "data/random.h"

#include <cmath>

#include "engine/settings.h"

namespace {

// Start-up values of the current generator; seeding puts y, z and w back to
// these and x to the seed, and a seed equal to the start-up x restarts the
// start-up sequence.
constexpr uint32_t UNIFORM_X0 = 123456789u;
constexpr uint32_t UNIFORM_Y0 = 521288629u;
constexpr uint32_t UNIFORM_Z0 = 362436069u;
constexpr uint32_t UNIFORM_W0 = 2262615u;

// Every other seed starts this many steps into its sequence, so that
// neighbouring small seeds do not give visibly related first values.
constexpr int UNIFORM_SEED_SKIP = 100;

// Start-up state of the older generator, and the value seed0 0 gives it.
constexpr int32_t UNIFORM0_DEFAULT = 1001;
constexpr uint32_t MASK31 = 0x7fffffffu;

UniformState g_uniform = {UNIFORM_X0, UNIFORM_Y0, UNIFORM_Z0, UNIFORM_W0};

// One step of the current generator on the state s: the next value.
inline double uniform_step(UniformState& s)
{
    s.x = 69069u * s.x + 1234567u;
    s.y ^= s.y << 13;
    s.y ^= s.y >> 17;
    s.y ^= s.y << 5;
    s.z = 65184u * (s.z & 65535u) + (s.z >> 16);
    s.w = 63663u * (s.w & 65535u) + (s.w >> 16);
    uint32_t r = (s.w << 16) + s.z + s.x + s.y;
    return static_cast<double>(r) / 4294967296.0;
}

// One step of the older generator on its 31-bit word s, advanced as
// s * 69069 modulo 2^31 where 69069 = 65536 + 3533: the next value.
inline double uniform0_step(uint32_t& s)
{
    s &= MASK31;
    s = ((s * 3533u) & MASK31) + ((s << 16) & MASK31);
    s &= MASK31;
    return std::ldexp(static_cast<double>(s), -31);
}

}  // namespace

double exp_uniform() { return uniform_step(g_uniform); }

// The older generator's state lives in the settings record (the set command
// and query share it).
double exp_uniform0()
{
    uint32_t s = static_cast<uint32_t>(g_set.old_seed);
    const double u = uniform0_step(s);
    g_set.old_seed = static_cast<int32_t>(s);
    return u;
}

void exp_uniform_draws(double* out, int n, const unsigned char* keep, bool older)
{
    // The state stays in registers for the run and is stored once.
    UniformState s = g_uniform;
    uint32_t s0 = static_cast<uint32_t>(g_set.old_seed);
    for (int t = 0; t < n; ++t) {
        if (keep != nullptr && !keep[t]) {
            out[t] = 0;
            continue;
        }
        out[t] = older ? uniform0_step(s0) : uniform_step(s);
    }
    if (older) g_set.old_seed = static_cast<int32_t>(s0);
    else g_uniform = s;
}

void exp_uniform_seed(int32_t n)
{
    // The magnitude is taken in unsigned arithmetic so that the most negative
    // 32-bit value gives 2^31 instead of overflowing.
    uint32_t m = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    g_uniform = {m, UNIFORM_Y0, UNIFORM_Z0, UNIFORM_W0};
    if (m != UNIFORM_X0)
        for (int i = 0; i < UNIFORM_SEED_SKIP; ++i)
            exp_uniform();
}

void exp_uniform0_seed(int32_t n)
{
    if (n == 0) {
        g_set.old_seed = UNIFORM0_DEFAULT;
        return;
    }
    // The state is a 31-bit word: the magnitude of -2^31 does not fit and
    // wraps to 0 there, which the odd bit then turns into 1.
    uint32_t m = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    m = (m | 1u) & MASK31;
    g_set.old_seed = static_cast<int32_t>(m);
}

void exp_seed_setting(int32_t n)
{
    if (g_set.version < 320)
        exp_uniform0_seed(n);
    else
        exp_uniform_seed(n);
}

UniformState exp_uniform_state_get()
{
    return g_uniform;
}

void exp_uniform_state_set(const UniformState& s)
{
    g_uniform = s;
}

int32_t exp_uniform0_state_get()
{
    return g_set.old_seed;
}
