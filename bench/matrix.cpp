// Benchmark of the matrix language: milliseconds for "matrix C = A*B" of two
// 400 x 400 matrices, syminv() of an 800 x 800 positive definite matrix and
// "matrix symeigen" of a 400 x 400 symmetric matrix, at matsize 800, each
// run as a command line through the matrix command.
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <vector>

#include "bench/bench_util.h"
#include "engine/interp.h"
#include "matrix/matrix_cmds.h"
#include "matrix/mat_family.h"
#include "matrix/mat_ops.h"

namespace {

constexpr int MATSIZE = 800;
constexpr int PRODUCT_N = 400;
constexpr int INVERSE_N = 800;
constexpr int EIGEN_N = 400;
// Room for the operands, the results and their copies in the heap.
constexpr int64_t AREA = int64_t{96} << 20;

// A deterministic value in [-1, 1).
double next_value(unsigned* state) {
    *state = *state * 1103515245u + 12345u;
    return ((*state >> 8) & 0xffff) / 32768.0 - 1.0;
}

// Stores an n x n user matrix with default names: random, or (positive
// definite) X'X/n + I of a random X, or symmetric.
bool store(const char* name, int n, char shape, unsigned seed) {
    std::vector<double> a(static_cast<size_t>(n) * n);
    for (double& x : a) x = next_value(&seed);
    std::vector<double> m = a;
    if (shape == 'p') {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) m[static_cast<size_t>(i) * n + j] = i == j ? 1.0 : 0.0;
        for (int k = 0; k < n; ++k)
            for (int i = 0; i < n; ++i) {
                const double aki = a[static_cast<size_t>(k) * n + i] / n;
                for (int j = 0; j < n; ++j) m[static_cast<size_t>(i) * n + j] += aki * a[static_cast<size_t>(k) * n + j];
            }
    } else if (shape == 's') {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j) m[static_cast<size_t>(j) * n + i] = m[static_cast<size_t>(i) * n + j];
    }
    char internal[MAT_INTERNAL_BUF];
    mat_internal_name(internal, name, 'm');
    return mat_store_named(internal, MAT_FULL, m.data(), n, n, n, mat_default_stripe('r', n),
                           mat_default_stripe('c', n)) == 0;
}

// Wall-clock and processor milliseconds of one command line; -1 on failure.
// The processor time is the figure to compare on a shared machine.
bool run_ms(const char* line, double* wall, double* cpu) {
    int rc = 0;
    const std::clock_t c0 = std::clock();
    *wall = 1000 * bench_seconds([&] { rc = bench_run_line(cmd_matrix, line); });
    *cpu = 1000.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    if (rc) std::printf("%s: r(%d)\n", line, rc);
    return rc == 0;
}

}  // namespace

int main() {
    if (mem_set_size(AREA) != 0) {
        std::printf("data area of %lld bytes not available\n", static_cast<long long>(AREA));
        return 1;
    }
    g_interp.matsize = MATSIZE;
    if (!store("A", PRODUCT_N, 'r', 1) || !store("B", PRODUCT_N, 'r', 2) ||
        !store("P", INVERSE_N, 'p', 3) || !store("S", EIGEN_N, 's', 4)) {
        std::printf("the operands do not fit the heap\n");
        return 1;
    }
    std::printf("matsize %d\n", MATSIZE);
    const struct {
        const char* label;
        const char* line;
    } steps[] = {
        {"matrix C = A*B (400 x 400)", "matrix C = A*B"},
        {"syminv(P) (800 x 800)", "matrix Pi = syminv(P)"},
        {"matrix symeigen (400 x 400)", "matrix symeigen X v = S"},
    };
    int rc = 0;
    for (const auto& s : steps) {
        double wall = 0, cpu = 0;
        if (!run_ms(s.line, &wall, &cpu)) rc = 1;
        std::printf("%-30s %10.1f ms wall %10.1f ms processor\n", s.label, wall, cpu);
    }
    // The inverse times the matrix is the identity.
    bench_run_line(cmd_matrix, "matrix E = Pi*P - I(800)");
    double worst = 0;
    MatHandle h;
    mat_current_type = OBJ_MATRIX;
    mat_find("E", &h);
    for (int i = 0; i < h.rows; ++i)
        for (int j = 0; j < h.cols; ++j) {
            double x = mat_get_elem(&h, i, j);
            worst = x < 0 ? (-x > worst ? -x : worst) : (x > worst ? x : worst);
        }
    std::printf("largest element of syminv(P)*P - I: %.3g\n", worst);
    return rc || worst > 1e-8;
}
