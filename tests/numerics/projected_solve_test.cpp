// Solution with removable unknowns: the step and the removed unknowns against the definition (after each
// removal the reduced system solved anew, in long double) on curvatures of overlapping Gaussian kernels whose
// diagonals carry entropy-like terms, with the candidates interleaved with the other unknowns; the part above
// the diagonal never read; a system that is not positive definite refused.
#include "numerics/projected_solve.h"
#include "numerics/nrutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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

} // namespace

// Cases: all unknowns or every other one candidates with diagonals as moderate as the others' (the removals
// make other candidates negative, or positive again; the last one nearly singular), candidates weakly coupled
// through large diagonals (every third, and every other one on a size past the factorisation's panel of 64),
// none, and a single unknown.
TEST(ProjectedSolve, StepAndRemovalsAgreeWithSolvingTheReducedSystemsAnew) {
    struct Case {
        int n;
        double width;
        int candidateEvery;
        double candidateTerm;
    } cases[] = {{12, 1.5, 1, 0.5},  {40, 2.0, 1, 0.02}, {60, 4.0, 1, 0.05}, {80, 1.0, 2, 0.01},
                 {30, 5.0, 1, 0.001}, {60, 3.0, 3, 5.0},  {100, 4.0, 2, 50.0}, {70, 3.0, 0, 0.0},
                 {1, 1.0, 1, 1.0}};
    int madeNegative = 0, keptNegative = 0; // removals that follow from earlier ones, and negatives kept
    for (const Case& c : cases) {
        Problem p(c.n, c.width, c.candidateEvery, c.candidateTerm);
        // the definition: remove the lowest candidate that is negative, solve again
        std::vector<int> removedByDefinition(c.n + 1, 0), order;
        std::vector<long double> reference = SolveReduced(p, removedByDefinition);
        for (;;) {
            int i = 1;
            while (i <= c.n && !(p.candidate[i] && !removedByDefinition[i] && reference[i] < 0))
                ++i;
            if (i > c.n) break;
            removedByDefinition[i] = 1;
            order.push_back(i);
            reference = SolveReduced(p, removedByDefinition);
        }

        TProjectedSolveWork work;
        ASSERT_TRUE(ProjectedSolveAlloc(work, c.n));
        std::vector<double> d(c.n + 1, 0.0);
        ASSERT_TRUE(ProjectedSolveFactor(work, p.h.a, p.diagonal.data(), p.gradient.data(), p.candidate.data(),
                                         d.data()))
            << "n " << c.n;
        const std::vector<long double> full = SolveReduced(p, std::vector<int>(c.n + 1, 0));
        long double largestFull = 0;
        for (int i = 1; i <= c.n; ++i)
            largestFull = std::fmax(largestFull, std::fabs(full[i]));
        for (int i = 1; i <= c.n; ++i)
            EXPECT_NEAR(d[i], double(full[i]), 1e-10 * double(largestFull)) << "n " << c.n << " full step " << i;

        EXPECT_EQ(ProjectedSolveRemove(work, d.data()), 0) << "n " << c.n;
        ASSERT_EQ(work.nRemoved, int(order.size())) << "n " << c.n;
        for (int k = 1; k <= work.nRemoved; ++k)
            EXPECT_EQ(ProjectedSolveRemoved(work, k), order[k - 1]) << "n " << c.n << " removal " << k;
        long double largest = 0;
        for (int i = 1; i <= c.n; ++i)
            largest = std::fmax(largest, std::fabs(reference[i]));
        for (int i = 1; i <= c.n; ++i) {
            if (removedByDefinition[i])
                EXPECT_EQ(d[i], 0.0) << "n " << c.n << " removed " << i;
            else
                EXPECT_NEAR(d[i], double(reference[i]), 1e-10 * double(largest)) << "n " << c.n << " d" << i;
        }
        for (int i = 1; i <= c.n; ++i) {
            madeNegative += removedByDefinition[i] && full[i] >= 0;
            keptNegative += p.candidate[i] && !removedByDefinition[i] && full[i] < 0;
        }
        ProjectedSolveFree(work);
    }
    // the order of the removals mattered in these problems
    EXPECT_GT(madeNegative, 0);
    EXPECT_GT(keptNegative, 0);
}

// A diagonal that makes C indefinite: the factorisation refuses and leaves d as it was; the work can be used
// again afterwards.
TEST(ProjectedSolve, RefusesASystemThatIsNotPositiveDefinite) {
    Problem p(40, 3.0, 4, 1.0);
    p.diagonal[25] = -1.0;
    TProjectedSolveWork work;
    ASSERT_TRUE(ProjectedSolveAlloc(work, p.n));
    std::vector<double> d(p.n + 1, 7.0);
    EXPECT_FALSE(ProjectedSolveFactor(work, p.h.a, p.diagonal.data(), p.gradient.data(), p.candidate.data(),
                                      d.data()));
    for (int i = 1; i <= p.n; ++i)
        EXPECT_EQ(d[i], 7.0) << i;
    p.diagonal[25] = 1.01;
    EXPECT_TRUE(ProjectedSolveFactor(work, p.h.a, p.diagonal.data(), p.gradient.data(), p.candidate.data(),
                                     d.data()));
    ProjectedSolveFree(work);
    ProjectedSolveFree(work); // nothing left to release
}
