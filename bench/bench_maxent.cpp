// bench-libs: tolvex_distributions
// bench-lapack
// Speed of the maximum-entropy regularization on Gaussian-kernel normal equations: N = 100 and 300 unknowns
// of a one-dimensional grid and N = 1000 of a 10 x 100 c(s,f/f0) grid (the kernel width grows with the f/f0
// level), 10 scans of 200 radii, at P = 0.68 and 0.95. The counters give the alpha evaluations, Marquardt
// steps and dense solves (factorisations) of one regularization, the solves per step beyond the one a step
// needs, and the components per step that the positivity projection removes.
//
// BM_MaxEntStep times the linear algebra of one Marquardt step (the factorisation, the full solve and the
// removals of the projection) on the same problems, taken after the first Marquardt steps at the alpha where
// the search starts, where the projection removes most (N = 100 and 300; none at N = 1000);
// with LAPACK installed, BM_MaxEntStepLapack does the same with LAPACK and BLAS (dpotrf, dtrsv, dtrsm, daxpy, dgemv) as the
// reference, and reports its largest difference from the program's step relative to the step's largest
// component.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <vector>

#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "distributions/max_entropy.h"
#include "distributions/nnls.h"
#include "distributions/normal_equations.h"
#include "distributions/regularization.h"
#include "fitting/model_settings.h"
#include "numerics/nrutil.h"
#include "numerics/projected_solve.h"
#include "numerics/services/preference_values.h"

namespace {

struct GaussianNormalEquations {
    int n;
    GaussianNormalEquations(int nUnknowns, int levels) : n(nUnknowns) {
        const int scans = 10, radii = 200, rows = scans * radii;
        const int perLevel = n / levels;
        bSizeShapeGrid = levels > 1;
        nSizeShapePoints = levels > 1 ? n : 0;
        nDistributionPoints = levels > 1 ? perLevel : n;
        nRegularizedUnknowns = levels > 1 ? perLevel : n;
        fFf0Count = float(levels);
        nScans = scans;
        iGridFitFirst = 1;
        iGridFitLast = radii;
        bMaxEntRegularization = true;
        AllocNormalEquations(n, scans, radii);
        std::vector<double> K(size_t(rows) * n), y(rows, 0.0);
        for (int i = 0; i < n; ++i) {
            const int level = i / perLevel, si = i % perLevel;
            const double width = 4.0 + 2.0 * level;
            for (int j = 0; j < scans; ++j)
                for (int k = 0; k < radii; ++k) {
                    const double centre = 20 + 140.0 * si / perLevel + 3.0 * j;
                    K[size_t(j * radii + k) * n + i] = std::exp(-(k - centre) * (k - centre) / (2 * width * width));
                }
        }
        for (int r = 0; r < rows; ++r) {
            for (int i = 0; i < n; ++i) {
                const double s = double(i % perLevel) / perLevel;
                const double c = std::exp(-(s - 0.3) * (s - 0.3) / 0.002) + 0.5 * std::exp(-(s - 0.7) * (s - 0.7) / 0.001);
                y[r] += K[size_t(r) * n + i] * c / levels;
            }
            y[r] += 0.01 * std::sin(12.9898 * r + 0.37 * r * r);
        }
        dSumSquaresData = 0;
        for (int r = 0; r < rows; ++r)
            dSumSquaresData += y[r] * y[r];
        for (int i = 1; i <= n; ++i) {
            double bi = 0;
            for (int r = 0; r < rows; ++r)
                bi += K[size_t(r) * n + i - 1] * y[r];
            pdNormalVector[i] = bi;
            for (int m = 1; m <= i; ++m) {
                double a = 0;
                for (int r = 0; r < rows; ++r)
                    a += K[size_t(r) * n + i - 1] * K[size_t(r) * n + m - 1];
                ppdNormalMatrix[i][m] = ppdNormalMatrix[m][i] = a;
            }
        }
    }
    ~GaussianNormalEquations() {
        FreeNormalEquations(n);
        bSizeShapeGrid = 0;
        nSizeShapePoints = 0;
    }
};

void BM_MaxEntRegularization(benchmark::State& state) {
    const int n = int(state.range(0));
    GaussianNormalEquations problem(n, n == 1000 ? 10 : 1);
    fConfidenceLevel = float(state.range(1)) / 100.0f;
    long runs = 0;
    MaxEntStatistics = TMaxEntCounters();
    for (auto _ : state) {
        MaxEntRegularization();
        ++runs;
    }
    const TMaxEntCounters& c = MaxEntStatistics;
    state.counters["alpha evaluations"] = double(c.nAlphaEvaluations) / runs;
    state.counters["Marquardt steps"] = double(c.nMarquardtSteps) / runs;
    state.counters["dense solves"] = double(c.nDenseSolves) / runs;
    state.counters["extra solves per step"] =
        c.nMarquardtSteps ? double(c.nDenseSolves - c.nMarquardtSteps) / double(c.nMarquardtSteps) : 0.0;
    state.counters["removed per step"] =
        c.nMarquardtSteps ? double(c.nProjectedComponents) / double(c.nMarquardtSteps) : 0.0;
    state.counters["ratio"] = dChiSquareFinal / dChiSquareMin;
}
BENCHMARK(BM_MaxEntRegularization)
    ->Args({100, 68})
    ->Args({100, 95})
    ->Args({300, 68})
    ->Args({300, 95})
    ->Args({1000, 68})
    ->Args({1000, 95})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The inputs of the fourth Marquardt step of the entropy solution at the alpha where the search starts, from the
// unregularized solution (after the first steps, which clamp most components): the curvature's
// off-diagonal part (the normal matrix), its diagonal scaled by 1 + lambda, the gradient, and the candidates
// for removal (the components at zero and those the clamp holds).
struct StepProblem {
    int n = 0;
    double** h = nullptr; // the curvature
    std::vector<double> diagonal, gradient;
    std::vector<int> candidate;
    std::vector<double> programStep; // the program's step, for the comparison with the reference
    int candidates = 0;
    StepProblem() = default;
    StepProblem(const StepProblem&) = delete;
    StepProblem& operator=(const StepProblem&) = delete;
    ~StepProblem() {
        if (h) free_dmatrix(h, 1, n, 1, n);
    }
};

StepProblem& StepProblemOf(int n) {
    static std::map<int, StepProblem> problems;
    StepProblem& problem = problems[n];
    if (problem.n == n) return problem;
    GaussianNormalEquations equations(n, n == 1000 ? 10 : 1);
    fConfidenceLevel = 0.68f;
    MaxEntRegularization();
    TMaxEntState& s = MaxEntState;
    const double alpha = 1e-4 * s.dScale; // where the alpha search starts
    AddRegularizationMatrix(0);
    NNLS();
    MaxEntAllocWork(n);
    s.bUsePrior = 0;
    s.nIterationLimit = 2;
    MaxEntSolutionAtAlpha(alpha);
    s.nIterationLimit = TMaxEntState().nIterationLimit;
    const double lambda = s.dLambda > 0 ? s.dLambda : 0.001;
    problem.n = n;
    problem.h = dmatrix(1, n, 1, n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            problem.h[i][j] = ppdPassiveMatrix[i][j];
    problem.diagonal.assign(n + 1, 0.0);
    problem.gradient.assign(n + 1, 0.0);
    problem.candidate.assign(n + 1, 0);
    for (int i = 1; i <= n; ++i) {
        problem.gradient[i] = pdPassiveVector[i];
        problem.diagonal[i] = ppdPassiveMatrix[i][i] * (1 + lambda);
        problem.candidate[i] = pdSolution[i] <= 1e-14 || (s.bClampActive && !s.pnClampable[i]);
        problem.candidates += problem.candidate[i];
    }
    MaxEntFreeWork();
    return problem;
}

void BM_MaxEntStep(benchmark::State& state) {
    const int n = int(state.range(0));
    StepProblem& p = StepProblemOf(n);
    TProjectedSolveWork work;
    ProjectedSolveAlloc(work, n);
    std::vector<double> d(n + 1);
    for (auto _ : state) {
        ProjectedSolveFactor(work, p.h, p.diagonal.data(), p.gradient.data(), p.candidate.data(), d.data());
        ProjectedSolveRemove(work, d.data());
        benchmark::DoNotOptimize(d.data());
    }
    p.programStep = d;
    state.counters["candidates"] = p.candidates;
    state.counters["removed"] = work.nRemoved;
    ProjectedSolveFree(work);
}
BENCHMARK(BM_MaxEntStep)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

#ifdef TOLVEX_BENCH_LAPACK
extern "C" {
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info, std::size_t);
void dtrsv_(const char* uplo, const char* trans, const char* diag, const int* n, const double* a, const int* lda,
            double* x, const int* incx, std::size_t, std::size_t, std::size_t);
void dtrsm_(const char* side, const char* uplo, const char* trans, const char* diag, const int* m, const int* n,
            const double* alpha, const double* a, const int* lda, double* b, const int* ldb, std::size_t,
            std::size_t, std::size_t, std::size_t);
void daxpy_(const int* n, const double* alpha, const double* x, const int* incx, double* y, const int* incy);
void dgemv_(const char* trans, const int* m, const int* n, const double* alpha, const double* a, const int* lda,
            const double* x, const int* incx, const double* beta, double* y, const int* incy, std::size_t);
}

// The same step with LAPACK and BLAS on a column-major copy (0-based): the candidates ordered last, one
// factorisation, the columns of the inverse Schur complement of the negative candidates together by triangular
// solves with many right-hand sides on the trailing block, the removals' updates by daxpy, the other unknowns
// by one matrix-vector product and a triangular solve.
struct LapackStep {
    int n, nf = 0, removed = 0;
    std::vector<int> order;
    std::vector<double> L, y, full, step, u, v, columns, Z;
    std::vector<int> position, slot;
    std::vector<const double*> removedColumn;
    explicit LapackStep(int size)
        : n(size), order(size), L(std::size_t(size) * size), y(size), full(size), step(size), u(size), v(size),
          columns(std::size_t(size) * size), Z(std::size_t(size) * size), position(size), slot(size),
          removedColumn(size) {}

    void Solve(const StepProblem& p, double* d) {
        const int one = 1;
        int k = 0;
        for (int i = 1; i <= n; ++i)
            if (!p.candidate[i]) order[k++] = i;
        nf = k;
        for (int i = 1; i <= n; ++i)
            if (p.candidate[i]) order[k++] = i;
        for (int q = 0; q < n; ++q) {
            const int j = order[q];
            L[std::size_t(q) * n + q] = p.diagonal[j];
            for (int r = q + 1; r < n; ++r)
                L[std::size_t(q) * n + r] = p.h[order[r]][j];
        }
        int info = 0;
        dpotrf_("L", &n, L.data(), &n, &info, 1);
        for (int r = 0; r < n; ++r)
            y[r] = p.gradient[order[r]];
        dtrsv_("L", "N", "N", &n, L.data(), &n, y.data(), &one, 1, 1, 1);
        full = y;
        dtrsv_("L", "T", "N", &n, L.data(), &n, full.data(), &one, 1, 1, 1);
        const int nb = n - nf;
        step = full;
        std::fill(slot.begin(), slot.end(), -1);
        int slots = 0, m = 0;
        for (;;) {
            int c = nf;
            while (c < n && !(step[c] < 0))
                ++c;
            if (c == n) break;
            if (slot[c] < 0) { // the columns of all negative candidates without one, by two triangular solves
                const int from = slots;
                for (int r = c; r < n; ++r)
                    if (step[r] < 0 && slot[r] < 0) {
                        double* z = columns.data() + std::size_t(slots) * n;
                        std::fill(z + nf, z + n, 0.0);
                        z[r] = 1;
                        slot[r] = slots++;
                    }
                const int count = slots - from;
                const double plus = 1;
                double* block = columns.data() + std::size_t(from) * n + nf;
                const double* Lbb = L.data() + std::size_t(nf) * n + nf;
                dtrsm_("L", "L", "N", "N", &nb, &count, &plus, Lbb, &n, block, &n, 1, 1, 1, 1);
                dtrsm_("L", "L", "T", "N", &nb, &count, &plus, Lbb, &n, block, &n, 1, 1, 1, 1);
            }
            const double* z = columns.data() + std::size_t(slot[c]) * n;
            double* Zm = Z.data() + std::size_t(m) * n; // row m of the factor of Z
            bool definite = true;
            for (int j = 0; j <= m; ++j) {
                double s = z[j < m ? position[j] : c];
                for (int q = 0; q < j; ++q)
                    s -= Zm[q] * Z[std::size_t(j) * n + q];
                if (j < m)
                    Zm[j] = s / Z[std::size_t(j) * n + j];
                else if (s > 0)
                    Zm[m] = std::sqrt(s);
                else
                    definite = false;
            }
            if (!definite) break;
            position[m] = c;
            double s = full[c];
            for (int q = 0; q < m; ++q)
                s -= Zm[q] * u[q];
            u[m] = s / Zm[m];
            ++m;
            for (int j = m - 1; j >= 0; --j) {
                double t = u[j];
                for (int q = j + 1; q < m; ++q)
                    t -= Z[std::size_t(q) * n + j] * v[q];
                v[j] = t / Z[std::size_t(j) * n + j];
            }
            // step = full - (the removed ones' columns) v
            removedColumn[m - 1] = z;
            std::copy(full.begin() + nf, full.end(), step.begin() + nf);
            for (int j = 0; j < m; ++j) {
                const double minus = -v[j];
                daxpy_(&nb, &minus, removedColumn[j] + nf, &one, step.data() + nf, &one);
            }
            for (int j = 0; j < m; ++j)
                step[position[j]] = 0;
        }
        removed = m;
        if (m > 0 && nf > 0) {
            const double minus = -1, plus = 1;
            std::copy(y.begin(), y.begin() + nf, step.begin());
            dgemv_("T", &nb, &nf, &minus, L.data() + nf, &n, step.data() + nf, &one, &plus, step.data(), &one, 1);
            dtrsv_("L", "T", "N", &nf, L.data(), &n, step.data(), &one, 1, 1, 1);
        }
        for (int r = 0; r < n; ++r)
            d[order[r]] = step[r];
    }
};

void BM_MaxEntStepLapack(benchmark::State& state) {
    const int n = int(state.range(0));
    const StepProblem& p = StepProblemOf(n);
    LapackStep lapack(n);
    std::vector<double> d(n + 1);
    for (auto _ : state) {
        lapack.Solve(p, d.data());
        benchmark::DoNotOptimize(d.data());
    }
    state.counters["candidates"] = p.candidates;
    state.counters["removed"] = lapack.removed;
    if (int(p.programStep.size()) == n + 1) {
        double largest = 0, difference = 0;
        for (int i = 1; i <= n; ++i) {
            largest = std::max(largest, std::fabs(d[i]));
            difference = std::max(difference, std::fabs(d[i] - p.programStep[i]));
        }
        state.counters["difference"] = difference / largest;
    }
}
BENCHMARK(BM_MaxEntStepLapack)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
#endif

} // namespace
