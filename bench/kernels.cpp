// Benchmark of the numeric kernels: nanoseconds per call of the probability functions.
#include <chrono>
#include <cstdio>

#include "data/dates.h"
#include "data/numeric.h"

// Calls timed per kernel, and the size of the table of varied arguments.
static constexpr int CALLS = 1000000;
static constexpr int ARGS = 1024;

// Results are summed here so that the compiler keeps every call.
static volatile double g_sink;

struct ArgTable {
    double z[ARGS];      // normal deviates in [-5, 5)
    double p[ARGS];      // probabilities in (0, 1)
    double t[ARGS];      // t statistics in [0, 6)
    double df[ARGS];     // degrees of freedom 1 .. 60
    double x[ARGS];      // chi-squared statistics in [0, 80)
    double g[ARGS];      // lngamma arguments in (0, 200)
};

static void fill_args(ArgTable* a)
{
    for (int i = 0; i < ARGS; i++) {
        double u = (i + 0.5) / ARGS;
        a->z[i] = -5 + 10 * u;
        a->p[i] = 0.001 + 0.998 * u;
        a->t[i] = 6 * u;
        a->df[i] = 1 + (i * 7) % 60;
        a->x[i] = 80 * u;
        a->g[i] = 0.05 + 200 * u;
    }
}

// Times CALLS calls of f(i) and prints the mean time per call.
template <class F>
static void time_kernel(const char* name, F f)
{
    double sum = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < CALLS; i++) sum += f(i & (ARGS - 1));
    auto t1 = std::chrono::steady_clock::now();
    g_sink = g_sink + sum;
    double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / CALLS;
    std::printf("%-9s %8.1f ns/call\n", name, ns);
}

int main()
{
    static ArgTable a;
    fill_args(&a);
    time_kernel("normprob", [](int i) { return num_normprob(a.z[i]); });
    time_kernel("invnorm", [](int i) { return num_invnorm(a.p[i]); });
    time_kernel("tprob", [](int i) { return num_tprob(a.t[i], a.df[i]); });
    time_kernel("invt", [](int i) { return num_invt(a.p[i], a.df[i]); });
    time_kernel("chiprob", [](int i) { return num_chiprob(a.x[i], a.df[i]); });
    time_kernel("invchi", [](int i) { return num_invchi(a.df[i], a.p[i]); });
    time_kernel("lngamma", [](int i) { return num_lngamma(a.g[i]); });
    // A date conversion: mdy() of a day spread over four centuries.
    time_kernel("mdy", [](int i) { return exp_mdy(1 + i % 12, 1 + i % 28, 1800 + (i * 37) % 400); });
    return 0;
}
