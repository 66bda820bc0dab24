// The step with candidates that may not decrease, on curvatures of overlapping Gaussian kernels whose diagonals
// carry entropy-like terms, the candidates interleaved with the other unknowns: the optimality conditions of
// the bounded problem (the passive rows solved, no passive candidate negative, no removed one that would rise)
// against the reduced system solved anew in long double; where the candidates' diagonals dominate, the same
// removals as removing negative candidates one by one; the guess of the next call; the part above the
// diagonal never read; a system that is not positive definite refused.
#include "numerics/projected_solve.h"
#include "numerics/nrutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

struct Matrix {
    int n;
    double** a;
    explicit Matrix(int size) : n(size), a(dmatrix(1, size, 1, size)) {}
    ~Matrix() { free_dmatrix(a, 1, n, 1, n); }
    Matrix(const Matrix&) = delete;
    Matrix& operator=(const Matrix&) = delete;
};

// h: the normal matrix of Gaussian kernels of the given width below the diagonal, NaN above it; the diagonal
// adds a small term to the other unknowns and a large one to the candidates (as the entropy term at small
// components); g = C t with t changing sign, so that candidates go negative and the removals change others'
// signs.
struct Problem {
    int n;
    Matrix h;
    std::vector<double> diagonal, gradient;
    std::vector<int> candidate;
    Problem(int size, double width, int candidateEvery, double candidateTerm)
        : n(size), h(size), diagonal(size + 1), gradient(size + 1, 0.0), candidate(size + 1, 0) {
        for (int i = 1; i <= n; ++i) {
            candidate[i] = candidateEvery > 0 && i % candidateEvery == 0;
            for (int j = 1; j <= n; ++j)
                h.a[i][j] = j < i ? std::exp(-(i - j) * (i - j) / (2 * width * width))
                                  : std::numeric_limits<double>::quiet_NaN();
            diagonal[i] = 1 + (candidate[i] ? candidateTerm : 0.01);
        }
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                gradient[i] += C(i, j) * (std::sin(0.37 * j) + 0.2);
    }
    double C(int i, int j) const { return i == j ? diagonal[i] : i > j ? h.a[i][j] : h.a[j][i]; }
};

// The reduced system (the unknowns not removed) solved by Cholesky in long double.
std::vector<long double> SolveReduced(const Problem& p, const std::vector<int>& removed) {
    std::vector<int> keep;
    for (int i = 1; i <= p.n; ++i)
        if (!removed[i]) keep.push_back(i);
    const int m = int(keep.size());
    std::vector<long double> L(std::size_t(m) * m, 0.0L), y(m);
    for (int r = 0; r < m; ++r)
        for (int c = 0; c <= r; ++c) {
            long double s = p.C(keep[r], keep[c]);
            for (int k = 0; k < c; ++k)
                s -= L[r * m + k] * L[c * m + k];
            L[r * m + c] = r == c ? std::sqrt(s) : s / L[c * m + c];
        }
    for (int r = 0; r < m; ++r) {
        long double s = p.gradient[keep[r]];
        for (int k = 0; k < r; ++k)
            s -= L[r * m + k] * y[k];
        y[r] = s / L[r * m + r];
    }
    for (int r = m - 1; r >= 0; --r) {
        long double s = y[r];
        for (int k = r + 1; k < m; ++k)
            s -= L[k * m + r] * y[k];
        y[r] = s / L[r * m + r];
    }
    std::vector<long double> d(p.n + 1, 0.0L);
    for (int r = 0; r < m; ++r)
        d[keep[r]] = y[r];
    return d;
}

// The removals one by one, the lowest negative candidate first, each followed by a new solve (the
// definition the projection replaces): the removed flags.
std::vector<int> RemovalsOneByOne(const Problem& p) {
    std::vector<int> removed(p.n + 1, 0);
    std::vector<long double> d = SolveReduced(p, removed);
    for (;;) {
        int i = 1;
        while (i <= p.n && !(p.candidate[i] && !removed[i] && d[i] < 0))
            ++i;
        if (i > p.n) return removed;
        removed[i] = 1;
        d = SolveReduced(p, removed);
    }
}

// The multiplier g_i - (C d)_i of unknown i.
long double Multiplier(const Problem& p, const std::vector<long double>& d, int i) {
    long double s = p.gradient[i];
    for (int j = 1; j <= p.n; ++j)
        s -= (long double)p.C(i, j) * d[j];
    return s;
}

} // namespace

// Cases: all unknowns or every other one candidates with diagonals as moderate as the others' (removals make
// other candidates negative, or positive again; the last one nearly singular), candidates weakly coupled
// through large diagonals (every third, and every other one on a size past the factorisation's panel of 64),
// none, and a single unknown. Each problem is solved twice: from nothing removed, and again from the first
// call's removals with a changed gradient.
TEST(ProjectedSolve, StepSatisfiesTheConditionsOfTheBoundedProblem) {
    struct Case {
        int n;
        double width;
        int candidateEvery;
        double candidateTerm;
    } cases[] = {{12, 1.5, 1, 0.5},  {40, 2.0, 1, 0.02}, {60, 4.0, 1, 0.05}, {80, 1.0, 2, 0.01},
                 {30, 5.0, 1, 0.001}, {60, 3.0, 3, 5.0},  {100, 4.0, 2, 50.0}, {70, 3.0, 0, 0.0},
                 {1, 1.0, 1, 1.0}};
    int removedInAll = 0, roundsBeyondOne = 0, differentFromOneByOne = 0, rounds = 0;
    for (const Case& c : cases) {
        Problem p(c.n, c.width, c.candidateEvery, c.candidateTerm);
        TProjectedSolveWork work;
        ASSERT_TRUE(ProjectedSolveAlloc(work, c.n));
        for (int call = 1; call <= 2; ++call) {
            SCOPED_TRACE("n " + std::to_string(c.n) + " call " + std::to_string(call));
            if (call == 2)
                for (int i = 1; i <= c.n; ++i)
                    p.gradient[i] *= 1 + 0.3 * std::sin(1.7 * i);
            std::vector<double> d(c.n + 1, 7.0);
            ASSERT_TRUE(ProjectedSolve(work, p.h.a, p.diagonal.data(), p.gradient.data(), p.candidate.data(),
                                       d.data()));
            roundsBeyondOne += work.nFactorisations > 1;
            rounds = std::max(rounds, work.nFactorisations);
            std::vector<int> removed(c.n + 1, 0);
            int held = 0;
            for (int i = 1; i <= c.n; ++i) {
                removed[i] = p.candidate[i] && d[i] == 0.0;
                held += removed[i];
            }
            EXPECT_EQ(held, work.nRemoved);
            EXPECT_EQ(c.n - held, work.nPassive);
            removedInAll += held;
            // the passive system solved: the step is the reduced system's solution
            const std::vector<long double> reference = SolveReduced(p, removed);
            long double largest = 0, scale = 0;
            for (int i = 1; i <= c.n; ++i) {
                largest = std::fmax(largest, std::fabs(reference[i]));
                scale = std::fmax(scale, std::fabs((long double)p.gradient[i]));
            }
            for (int i = 1; i <= c.n; ++i) {
                EXPECT_NEAR(d[i], double(reference[i]), 1e-10 * double(largest)) << "d" << i;
                if (p.candidate[i] && !removed[i]) {
                    EXPECT_GE(d[i], 0.0) << "passive candidate " << i;
                }
                if (removed[i]) {
                    EXPECT_LE(double(Multiplier(p, reference, i)), 1e-12 * double(scale)) << i;
                }
            }
            if (call == 1) {
                const std::vector<int> oneByOne = RemovalsOneByOne(p);
                int differences = 0;
                for (int i = 1; i <= c.n; ++i)
                    differences += oneByOne[i] != removed[i];
                differentFromOneByOne += differences;
                // candidates dominated by their diagonals: the same removals as one by one
                if (c.candidateTerm >= 5.0) {
                    EXPECT_EQ(differences, 0);
                }
            }
        }
        ProjectedSolveFree(work);
    }
    EXPECT_GT(removedInAll, 0);
    EXPECT_GT(roundsBeyondOne, 0) << "no case needed a second round";
    EXPECT_GT(differentFromOneByOne, 0) << "the strongly coupled cases differ from the removals one by one";
    EXPECT_LE(rounds, 16) << "far from the limit, where a candidate that could rise may stay removed";
}

// From the removals of the call before, the same problem needs one factorisation; a new candidate starts
// removed when its gradient is negative; a forgotten guess starts from nothing removed.
TEST(ProjectedSolve, TheLastRemovalsAreTheNextGuess) {
    Problem p(60, 3.0, 3, 5.0);
    TProjectedSolveWork work;
    ASSERT_TRUE(ProjectedSolveAlloc(work, p.n));
    std::vector<double> d(p.n + 1), first(p.n + 1);
    ASSERT_TRUE(ProjectedSolve(work, p.h.a, p.diagonal.data(), p.gradient.data(), p.candidate.data(), first.data()));
    ASSERT_GT(work.nRemoved, 0);
    const int firstRounds = work.nFactorisations;
    ASSERT_TRUE(ProjectedSolve(work, p.h.a, p.diagonal.data(), p.gradient.data(), p.candidate.data(), d.data()));
    EXPECT_EQ(work.nFactorisations, 1);
    EXPECT_EQ(d, first);
    ProjectedSolveForget(work);
    ASSERT_TRUE(ProjectedSolve(work, p.h.a, p.diagonal.data(), p.gradient.data(), p.candidate.data(), d.data()));
    EXPECT_EQ(work.nFactorisations, firstRounds);
    EXPECT_EQ(d, first);
    // unknown 2 becomes a candidate with a negative gradient: it starts removed and its multiplier decides
    p.candidate[2] = 1;
    p.gradient[2] = -1e3;
    ASSERT_TRUE(ProjectedSolve(work, p.h.a, p.diagonal.data(), p.gradient.data(), p.candidate.data(), d.data()));
    EXPECT_EQ(d[2], 0.0);
    EXPECT_EQ(work.nFactorisations, 1);
    ProjectedSolveFree(work);
}

// A diagonal that makes C indefinite: the solve refuses and leaves d as it was; the work can be used again
// afterwards, from nothing removed.
TEST(ProjectedSolve, RefusesASystemThatIsNotPositiveDefinite) {
    Problem p(40, 3.0, 4, 1.0);
    p.diagonal[25] = -1.0;
    TProjectedSolveWork work;
    ASSERT_TRUE(ProjectedSolveAlloc(work, p.n));
    std::vector<double> d(p.n + 1, 7.0);
    EXPECT_FALSE(ProjectedSolve(work, p.h.a, p.diagonal.data(), p.gradient.data(), p.candidate.data(), d.data()));
    for (int i = 1; i <= p.n; ++i)
        EXPECT_EQ(d[i], 7.0) << i;
    for (int i = 1; i <= p.n; ++i)
        EXPECT_EQ(work.pnRemoved[i], 0) << i;
    p.diagonal[25] = 1.01;
    EXPECT_TRUE(ProjectedSolve(work, p.h.a, p.diagonal.data(), p.gradient.data(), p.candidate.data(), d.data()));
    ProjectedSolveFree(work);
    ProjectedSolveFree(work); // nothing left to release
}
