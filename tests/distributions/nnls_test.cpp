// Non-negative least squares: a problem whose unconstrained solution has a negative entry, the KKT
// conditions, agreement with brute-force enumeration of the passive sets, the order of entering variables
// and the two failures with their fallback.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "distributions/distribution_state.h"
#include "distributions/nnls.h"
#include "distributions/normal_equations.h"
#include "distributions/regularization.h"
#include "numerics/error_box.h"
#include "numerics/linalg.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/services.h"
#include "platform/script_gtest.h"
#include "tests/distributions/distribution_fixture.h"

namespace {

class NNLSTest : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        InstallUserInterfaceServices();
        bQuietBatch = 0;
        nSerialFitState = 0;
    }
    void TearDown() override {
        SetErrorBoxHandler(nullptr);
        SetKeyPollHook(nullptr);
        bQuietBatch = 0;
        nSerialFitState = 0;
        FreeNormalEquations(nDistributionPoints);
        nDistributionPoints = 0;
        TScriptedTest::TearDown();
    }

    // Allocates the normal-equation block for n unknowns and fills M and b.
    static void SetSystem(int n, const std::vector<double>& M, const std::vector<double>& b) {
        nDistributionPoints = n;
        bSizeShapeGrid = 0;
        ASSERT_TRUE(AllocNormalEquations(n, 1, 1));
        for (int i = 1; i <= n; ++i) {
            pdNormalVector[i] = b[i - 1];
            for (int j = 1; j <= n; ++j)
                ppdWorkMatrix[i][j] = M[(i - 1) * n + (j - 1)];
        }
    }
};

// A fixed, portable sequence of numbers in (-1, 1).
struct Sequence {
    std::uint64_t state;
    double Next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) / double(1ULL << 53) * 2.0 - 1.0;
    }
};

// Solves the k x k system a z = r by Gaussian elimination with partial pivoting (a and r are copies).
std::vector<double> SolveDense(std::vector<double> a, std::vector<double> r, int k) {
    for (int c = 0; c < k; ++c) {
        int p = c;
        for (int i = c + 1; i < k; ++i)
            if (std::fabs(a[i * k + c]) > std::fabs(a[p * k + c])) p = i;
        for (int j = 0; j < k; ++j)
            std::swap(a[c * k + j], a[p * k + j]);
        std::swap(r[c], r[p]);
        for (int i = c + 1; i < k; ++i) {
            const double f = a[i * k + c] / a[c * k + c];
            for (int j = c; j < k; ++j)
                a[i * k + j] -= f * a[c * k + j];
            r[i] -= f * r[c];
        }
    }
    std::vector<double> z(k);
    for (int i = k - 1; i >= 0; --i) {
        double s = r[i];
        for (int j = i + 1; j < k; ++j)
            s -= a[i * k + j] * z[j];
        z[i] = s / a[i * k + i];
    }
    return z;
}

// The non-negative minimiser of x'Mx - 2b'x by enumeration: the best of the unconstrained minimisers on every
// support whose solution is non-negative.
std::vector<double> BruteForceNNLS(const std::vector<double>& M, const std::vector<double>& b, int n) {
    std::vector<double> best(n, 0.0);
    double bestValue = 0; // x = 0
    for (unsigned set = 1; set < (1u << n); ++set) {
        std::vector<int> idx;
        for (int i = 0; i < n; ++i)
            if (set & (1u << i)) idx.push_back(i);
        const int k = int(idx.size());
        std::vector<double> a(k * k), r(k);
        for (int i = 0; i < k; ++i) {
            r[i] = b[idx[i]];
            for (int j = 0; j < k; ++j)
                a[i * k + j] = M[idx[i] * n + idx[j]];
        }
        const std::vector<double> z = SolveDense(a, r, k);
        bool feasible = true;
        for (double v : z)
            feasible = feasible && v >= 0;
        if (!feasible) continue;
        std::vector<double> x(n, 0.0);
        for (int i = 0; i < k; ++i)
            x[idx[i]] = z[i];
        double value = 0;
        for (int i = 0; i < n; ++i) {
            double s = 0;
            for (int j = 0; j < n; ++j)
                s += M[i * n + j] * x[j];
            value += x[i] * s - 2 * b[i] * x[i];
        }
        if (value < bestValue) {
            bestValue = value;
            best = x;
        }
    }
    return best;
}

} // namespace

TEST_F(NNLSTest, NegativeUnconstrainedComponentIsHeldAtZeroWithTheKKTConditions) {
    DistributionProblem p(3, 4, 8, 2, 7, &BoundaryKernel, [](int j, int k) {
        return 0.6 * BoundaryKernel(1, j, k) - 0.05 * BoundaryKernel(2, j, k) +
               0.6 * BoundaryKernel(3, j, k) + SmallNoise(j, k);
    });
    NormalEquationsPlain();
    // unconstrained least squares: x2 < 0
    double x[4], work[4];
    dcholsolve(ppdNormalMatrix, pdNormalVector, 3, x, work, 0);
    EXPECT_NEAR(x[2], -0.059355, 1e-5);

    AddRegularizationMatrix(0);
    ASSERT_TRUE(NNLS());
    EXPECT_NEAR(pdSolution[1], 0.584381, 1e-5);
    EXPECT_EQ(pdSolution[2], 0.0);
    EXPECT_NEAR(pdSolution[3], 0.565417, 1e-5);
    EXPECT_NEAR(ChiSquareFromNormalEquations(), 5.426329e-3, 1e-5 * 5.426329e-3);
    EXPECT_EQ(NNLSStatistics.iFirstEntering, 1);
    // KKT: zero gradient on the passive variables, negative on the one held at zero
    EXPECT_NEAR(pdGradient[1], 0.0, 1e-10);
    EXPECT_NEAR(pdGradient[3], 0.0, 1e-10);
    EXPECT_NEAR(pdGradient[2], -0.05729, 1e-5);
}

TEST_F(NNLSTest, AgreesWithBruteForceEnumerationOnRandomProblems) {
    Sequence random{20240611};
    for (int problem = 0; problem < 200; ++problem) {
        const int n = 1 + problem % 8;
        const int rows = n + 4;
        std::vector<double> A(rows * n), y(rows), M(n * n, 0.0), b(n, 0.0);
        for (double& v : A)
            v = random.Next();
        for (double& v : y)
            v = random.Next();
        for (int i = 0; i < n; ++i) {
            for (int r = 0; r < rows; ++r)
                b[i] += A[r * n + i] * y[r];
            for (int j = 0; j < n; ++j)
                for (int r = 0; r < rows; ++r)
                    M[i * n + j] += A[r * n + i] * A[r * n + j];
        }
        SetSystem(n, M, b);
        ASSERT_TRUE(NNLS()) << "problem " << problem;
        const std::vector<double> expected = BruteForceNNLS(M, b, n);
        for (int i = 1; i <= n; ++i)
            ASSERT_NEAR(pdSolution[i], expected[i - 1], 1e-9) << "problem " << problem << ", x" << i;
        FreeNormalEquations(n);
    }
    EXPECT_TRUE(TScript::Records("box").empty());
}

TEST_F(NNLSTest, NoPositiveGradientGivesZeroAfterOneGradient) {
    SetSystem(3, {2, 0.5, 0, 0.5, 2, 0.5, 0, 0.5, 2}, {1e-10, -0.3, 0});
    pdSolution[2] = 5; // anything left over
    EXPECT_TRUE(NNLS());
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(pdSolution[i], 0.0);
    EXPECT_EQ(NNLSStatistics.nOuterIterations, 1);
    EXPECT_EQ(NNLSStatistics.iFirstEntering, 0);
}

TEST_F(NNLSTest, TheLargestGradientEntersFirstAndTiesGoToTheLowestIndex) {
    struct Case {
        std::vector<double> b;
        int first;
    } cases[] = {{{0.5, 0.5, 0.5}, 1}, {{0.2, 0.5, 0.5}, 2}, {{0.2, 0.4, 0.5}, 3}};
    for (const Case& c : cases) {
        SetSystem(3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, c.b);
        EXPECT_TRUE(NNLS());
        EXPECT_EQ(NNLSStatistics.iFirstEntering, c.first);
        for (int i = 1; i <= 3; ++i)
            EXPECT_NEAR(pdSolution[i], c.b[i - 1], 1e-15);
        FreeNormalEquations(3);
    }
}

TEST_F(NNLSTest, IterationLimitFallsBackToTheUnconstrainedSolution) {
    DistributionProblem p(3, 4, 8, 2, 7, &BoundaryKernel, [](int j, int k) {
        return 0.6 * BoundaryKernel(1, j, k) - 0.05 * BoundaryKernel(2, j, k) +
               0.6 * BoundaryKernel(3, j, k) + SmallNoise(j, k);
    });
    NormalEquationsPlain();
    AddRegularizationMatrix(0);
    double x[4], work[4];
    dcholsolve(ppdNormalMatrix, pdNormalVector, 3, x, work, 0);

    TScript::AnswerBox("Error", "max #iteration exceeded in NNLS", kIdOk);
    EXPECT_FALSE(NNLSWithIterationLimit(1)); // the fallback has a negative entry: the caller zeroes it
    ASSERT_EQ(TScript::Records("box").size(), 1u);
    EXPECT_EQ(TScript::Records("box")[0].sText, "max #iteration exceeded in NNLS");
    for (int i = 1; i <= 3; ++i)
        EXPECT_NEAR(pdSolution[i], x[i], 1e-12);

    bQuietBatch = 1;
    EXPECT_FALSE(NNLSWithIterationLimit(1));
    EXPECT_EQ(nSerialFitState, int(kSerialFitNNLSIterations));
    EXPECT_EQ(TScript::Records("box").size(), 1u);

    // with a non-negative unconstrained solution the fallback is a valid result
    bQuietBatch = 0;
    for (int j = 1; j <= 4; ++j)
        for (int k = 1; k <= 8; ++k)
            ppfGridSignal[j][k] = float(0.4 * BoundaryKernel(1, j, k) + 0.3 * BoundaryKernel(2, j, k) +
                                        0.5 * BoundaryKernel(3, j, k));
    NormalEquationsPlain();
    AddRegularizationMatrix(0);
    TScript::AnswerBox("Error", "max #iteration exceeded in NNLS", kIdOk);
    EXPECT_TRUE(NNLSWithIterationLimit(1));
    EXPECT_NEAR(pdSolution[2], 0.3, 1e-4);
}

TEST_F(NNLSTest, NonPositivePivotReportsAMatrixNotPositiveDefinite) {
    // the passive system {1, 2} of this indefinite matrix has the pivot 0 - 1e-6; its unconstrained
    // solution (10, -9000) is no valid result
    SetSystem(2, {1, 1e-3, 1e-3, 0}, {1, 1e-2});
    TScript::AnswerBox("Error", "matrix not positive definite in NNLS", kIdOk);
    EXPECT_FALSE(NNLS());
    ASSERT_EQ(TScript::Records("box").size(), 1u);
    EXPECT_EQ(TScript::Records("box")[0].sText, "matrix not positive definite in NNLS");
    EXPECT_NEAR(pdSolution[2], -9000, 1e-6);

    bQuietBatch = 1;
    EXPECT_FALSE(NNLS());
    EXPECT_EQ(nSerialFitState, int(kSerialFitNNLSNotPositiveDefinite));
    EXPECT_EQ(TScript::Records("box").size(), 1u);
    bQuietBatch = 0;
    FreeNormalEquations(2);

    // a zero pivot from an all-zero row (a kernel without signal in the fit window): the fallback leaves that
    // unknown at 0 and solves the rest instead of stopping the program
    SetSystem(3, {1, 0, 0.5, 0, 0, 0, 0.5, 0, 0}, {1, 1e-3, 0.5});
    TScript::AnswerBox("Error", "matrix not positive definite in NNLS", kIdOk);
    EXPECT_TRUE(NNLS());
    EXPECT_EQ(pdSolution[2], 0.0);
}
