// bench-libs: tolvex_distributions
// bench-lapack
// Speed of the maximum-entropy regularization on Gaussian-kernel normal equations: N = 100 and 300 unknowns
// of a one-dimensional grid and N = 1000 of a 10 x 100 c(s,f/f0) grid (the kernel width grows with the f/f0
// level), 10 scans of 200 radii, at P = 0.68 and 0.95. The counters give the alpha evaluations, Marquardt
// steps and factorisations of one regularization, the factorisations per step beyond the one a step needs,
// the components per step that the positivity projection holds at zero, and the mean size of the systems
// factored.
//
// BM_MaxEntStep times the linear algebra of one Marquardt step (the projected step: the passive systems
// factored and solved, and the multipliers of the components held at zero) on the same problems, taken at
// the fourth Marquardt step at the alpha where the search starts, where the projection holds most (N = 100
// and 300; none at N = 1000), from the components that the step before held. With LAPACK installed,
// BM_MaxEntStepLapack is the floor of that step: the final passive system alone, gathered and solved once by
// dpotrf and dpotrs, and the multipliers of the held components by one dgemv; it reports its largest
// difference from the program's step relative to the step's largest component.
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
#include "tests/support/store_access.h"

namespace {

struct GaussianNormalEquations {
    int n;
    GaussianNormalEquations(int nUnknowns, int levels) : n(nUnknowns) {
        const int scans = 10, radii = 200, rows = scans * radii;
        const int perLevel = n / levels;
        bSizeShapeGrid = levels > 1;
        Writable(nSizeShapePoints) = levels > 1 ? n : 0;
        nDistributionPoints = levels > 1 ? perLevel : n;
        nRegularizedUnknowns = levels > 1 ? perLevel : n;
        Writable(fFf0Count) = float(levels);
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
        Writable(nSizeShapePoints) = 0;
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
    state.counters["factorisations"] = double(c.nDenseSolves) / runs;
    state.counters["extra factorisations per step"] =
        c.nMarquardtSteps ? double(c.nDenseSolves - c.nMarquardtSteps) / double(c.nMarquardtSteps) : 0.0;
    state.counters["held per step"] =
        c.nMarquardtSteps ? double(c.nProjectedComponents) / double(c.nMarquardtSteps) : 0.0;
    double factored = 0, unknowns = 0;
    for (std::size_t m = 0; m < c.vPassiveSizes.size(); ++m) {
        factored += double(c.vPassiveSizes[m]);
        unknowns += double(m) * double(c.vPassiveSizes[m]);
    }
    state.counters["mean system"] = factored > 0 ? unknowns / factored : 0.0;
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
    std::vector<int> heldBefore, candidateBefore; // the projection's guess: what the step before held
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
    problem.heldBefore.assign(n + 1, 0);
    problem.candidateBefore.assign(n + 1, 0);
    for (int i = 1; i <= n; ++i) {
        problem.gradient[i] = pdPassiveVector[i];
        problem.diagonal[i] = ppdPassiveMatrix[i][i] * (1 + lambda);
        problem.candidate[i] = pdSolution[i] <= 1e-14 || (s.bClampActive && !s.pnClampable[i]);
        problem.candidates += problem.candidate[i];
        problem.heldBefore[i] = s.solve.pnRemoved[i];
        problem.candidateBefore[i] = s.solve.pnCandidate[i];
    }
    MaxEntFreeWork();
    return problem;
}

// The projection's work with the guess of the step before.
void StartFromTheStepBefore(TProjectedSolveWork& work, const StepProblem& p) {
    for (int i = 1; i <= p.n; ++i) {
        work.pnRemoved[i] = p.heldBefore[i];
        work.pnCandidate[i] = p.candidateBefore[i];
    }
}

void BM_MaxEntStep(benchmark::State& state) {
    const int n = int(state.range(0));
    StepProblem& p = StepProblemOf(n);
    TProjectedSolveWork work;
    ProjectedSolveAlloc(work, n);
    std::vector<double> d(n + 1);
    for (auto _ : state) {
        StartFromTheStepBefore(work, p);
        ProjectedSolve(work, p.h, p.diagonal.data(), p.gradient.data(), p.candidate.data(), d.data());
        benchmark::DoNotOptimize(d.data());
    }
    p.programStep = d;
    state.counters["candidates"] = p.candidates;
    state.counters["held"] = work.nRemoved;
    state.counters["factorisations"] = work.nFactorisations;
    ProjectedSolveFree(work);
}
BENCHMARK(BM_MaxEntStep)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

#ifdef TOLVEX_BENCH_LAPACK
#include "bench/lapack.h"

// The floor of the step: the passive system that the program's step ended with (the unknowns its step does
// not hold at zero), gathered into a column-major copy (0-based), factored by dpotrf and solved by dpotrs
// once; the multipliers g_R - C_RP d_P of the held unknowns by one dgemv.
struct LapackStep {
    int n, m = 0, held = 0;
    std::vector<int> passive, removed;
    std::vector<double> C, y, coupling, multipliers;
    explicit LapackStep(int size)
        : n(size), passive(size), removed(size), C(std::size_t(size) * size), y(size),
          coupling(std::size_t(size) * size), multipliers(size) {}

    // The passive set: the unknowns of the program's step that are not held at zero.
    void Prepare(const StepProblem& p) {
        m = held = 0;
        for (int i = 1; i <= n; ++i) {
            if (p.candidate[i] && p.programStep[i] == 0.0) removed[held++] = i;
            else passive[m++] = i;
        }
    }

    void Solve(const StepProblem& p, double* d) {
        const int one = 1;
        auto c = [&](int i, int j) { return i == j ? p.diagonal[i] : i > j ? p.h[i][j] : p.h[j][i]; };
        for (int q = 0; q < m; ++q) {
            const int j = passive[q];
            for (int r = q; r < m; ++r)
                C[std::size_t(q) * m + r] = c(passive[r], j);
            y[q] = p.gradient[j];
        }
        int info = 0;
        if (m > 0) {
            dpotrf_("L", &m, C.data(), &m, &info, 1);
            dpotrs_("L", &m, &one, C.data(), &m, y.data(), &m, &info, 1);
        }
        if (held > 0 && m > 0) { // the multipliers of the held unknowns
            for (int q = 0; q < m; ++q)
                for (int r = 0; r < held; ++r)
                    coupling[std::size_t(q) * held + r] = c(removed[r], passive[q]);
            for (int r = 0; r < held; ++r)
                multipliers[r] = p.gradient[removed[r]];
            const double minus = -1, plus = 1;
            dgemv_("N", &held, &m, &minus, coupling.data(), &held, y.data(), &one, &plus, multipliers.data(), &one,
                   1);
        }
        for (int i = 1; i <= n; ++i)
            d[i] = 0;
        for (int q = 0; q < m; ++q)
            d[passive[q]] = y[q];
    }
};

void BM_MaxEntStepLapack(benchmark::State& state) {
    const int n = int(state.range(0));
    StepProblem& p = StepProblemOf(n);
    if (int(p.programStep.size()) != n + 1) { // the program's step, when BM_MaxEntStep has not run
        TProjectedSolveWork work;
        ProjectedSolveAlloc(work, n);
        p.programStep.assign(n + 1, 0.0);
        StartFromTheStepBefore(work, p);
        ProjectedSolve(work, p.h, p.diagonal.data(), p.gradient.data(), p.candidate.data(), p.programStep.data());
        ProjectedSolveFree(work);
    }
    LapackStep lapack(n);
    lapack.Prepare(p);
    std::vector<double> d(n + 1);
    for (auto _ : state) {
        lapack.Solve(p, d.data());
        benchmark::DoNotOptimize(d.data());
        benchmark::DoNotOptimize(lapack.multipliers.data());
    }
    state.counters["candidates"] = p.candidates;
    state.counters["held"] = lapack.held;
    double largest = 0, difference = 0;
    for (int i = 1; i <= n; ++i) {
        largest = std::max(largest, std::fabs(d[i]));
        difference = std::max(difference, std::fabs(d[i] - p.programStep[i]));
    }
    state.counters["difference"] = largest > 0 ? difference / largest : 0.0;
}
BENCHMARK(BM_MaxEntStepLapack)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
#endif

} // namespace
