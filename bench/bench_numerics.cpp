// bench-libs: tolvex_numerics
// Speed of the numerical kernels that sit inside the fitting and distribution loops, and of reading long
// number lists.
#include "numerics/cvector.h"
#include "numerics/interpolation.h"
#include "numerics/linalg.h"
#include "numerics/nrutil.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

// Normal-equation-like symmetric positive definite matrix: a Gram matrix of decaying exponentials plus a
// ridge, as in the regularised distribution fits.
void FillNormalMatrix(double** a, int n) {
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            a[i][j] = std::exp(-0.05 * std::fabs(double(i - j))) + (i == j ? 0.5 : 0.0);
}

void BM_LuSolve(benchmark::State& state) {
    const int n = int(state.range(0));
    double** source = dmatrix(1, n, 1, n);
    FillNormalMatrix(source, n);
    float** a = matrix(1, n, 1, n);
    float* b = vector(1, n);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 1; i <= n; ++i) {
            b[i] = float(i % 7);
            for (int j = 1; j <= n; ++j)
                a[i][j] = float(source[i][j]);
        }
        state.ResumeTiming();
        lusolve(a, b, n, false); // ludcmp + lubksb in place
        benchmark::DoNotOptimize(b[n]);
    }
    free_vector(b, 1, n);
    free_matrix(a, 1, n, 1, n);
    free_dmatrix(source, 1, n, 1, n);
}
BENCHMARK(BM_LuSolve)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

void BM_DCholSolve(benchmark::State& state) {
    const int n = int(state.range(0));
    double** a = dmatrix(1, n, 1, n);
    FillNormalMatrix(a, n);
    double* b = dvector(1, n);
    double* x = dvector(1, n);
    double* p = dvector(1, n);
    for (int i = 1; i <= n; ++i)
        b[i] = i % 5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dcholsolve(a, b, n, x, p, 1));
        benchmark::DoNotOptimize(x[n]);
    }
    free_dvector(p, 1, n);
    free_dvector(x, 1, n);
    free_dvector(b, 1, n);
    free_dmatrix(a, 1, n, 1, n);
}
BENCHMARK(BM_DCholSolve)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

// A simulated boundary on 1000 points moved onto a shifted grid of 1000 points.
void BM_ResampleCurve(benchmark::State& state) {
    const int n = 1000;
    float* x = vector(1, n);
    float* y = vector(1, n);
    float* X = vector(1, n);
    float* Y = vector(1, n);
    for (int i = 1; i <= n; ++i) {
        x[i] = 6.0f + 1.2f * float(i - 1) / float(n - 1);
        y[i] = 1.0f / (1.0f + std::exp(-(x[i] - 6.6f) * 40.0f));
        X[i] = 5.99f + 1.21f * float(i - 1) / float(n - 1);
    }
    for (auto _ : state) {
        ResampleCurve(n, X, Y, n, x, y);
        benchmark::DoNotOptimize(Y[n / 2]);
    }
    free_vector(Y, 1, n);
    free_vector(X, 1, n);
    free_vector(y, 1, n);
    free_vector(x, 1, n);
}
BENCHMARK(BM_ResampleCurve)->Unit(benchmark::kMicrosecond);

// Non-negative normal equations of n = 200 exponential kernels whose unconstrained solution oscillates in
// sign.
void BM_SolveNonzero(benchmark::State& state) {
    const int n = int(state.range(0));
    const int rows = 3 * n;
    float** a = matrix(1, n, 1, n);
    float* rhs = vector(1, n);
    float* b = vector(1, n);
    for (int i = 1; i <= n; ++i) {
        double s = 0;
        for (int r = 1; r <= rows; ++r) {
            const double t = double(r) / rows;
            const double data = std::exp(-3 * t) + 0.5 * std::exp(-20 * t);
            s += std::exp(-30.0 * t * i / n) * data;
        }
        rhs[i] = float(s);
        for (int j = 1; j <= n; ++j) {
            double g = 0;
            for (int r = 1; r <= rows; ++r) {
                const double t = double(r) / rows;
                g += std::exp(-30.0 * t * i / n) * std::exp(-30.0 * t * j / n);
            }
            a[i][j] = float(g) + (i == j ? 1e-3f : 0.0f);
        }
    }
    for (auto _ : state) {
        for (int i = 1; i <= n; ++i)
            b[i] = rhs[i];
        solve_nonzero(a, b, n, true);
        benchmark::DoNotOptimize(b[1]);
    }
    free_vector(b, 1, n);
    free_vector(rhs, 1, n);
    free_matrix(a, 1, n, 1, n);
}
BENCHMARK(BM_SolveNonzero)->Arg(200)->Unit(benchmark::kMillisecond);

// A number list of n values ("%f" per line, as CVector writes it) read into an empty vector: the storage
// grows geometrically, so the time is linear in n (a million values in well under a second).
void BM_ReadNumberList(benchmark::State& state) {
    const int n = int(state.range(0));
    std::string text;
    text.reserve(size_t(n) * 12);
    for (int i = 0; i < n; ++i)
        text += std::to_string(0.001 * i) + "\n";
    for (auto _ : state) {
        CVector v;
        v.ReadText(text);
        if (v.nCount != unsigned(n)) state.SkipWithError("values lost");
        benchmark::DoNotOptimize(v.pfData);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReadNumberList)->Arg(50000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
