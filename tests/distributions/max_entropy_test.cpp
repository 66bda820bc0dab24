// Maximum-entropy regularization: the solution at fixed alpha against references by Newton's method in
// 40-digit arithmetic on a five-component problem, its limits, and the alpha search against the F-statistics
// target with its messages and failure paths.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "distributions/distribution_run.h"
#include "distributions/distribution_state.h"
#include "distributions/max_entropy.h"
#include "distributions/nnls.h"
#include "distributions/normal_equations.h"
#include "distributions/regularization.h"
#include "fitting/model_flags.h"
#include "numerics/error_box.h"
#include "numerics/linalg.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/serial_fit_state.h"
#include "numerics/statistics.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "platform/dc.h"
#include "platform/script_gtest.h"
#include "platform/window.h"
#include "tests/distributions/distribution_fixture.h"

namespace {

class MaxEntropyTest : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        InstallUserInterfaceServices();
        bWizardMessages = true;
        bQuietBatch = 0;
        nSerialFitState = 0;
        bMaxEntRegularization = true;
        bSuppressBaselineCorrelation = false;
        MaxEntState.dMarquardtTolerance = 1e-6;
    }
    void TearDown() override {
        MaxEntFreeWork();
        SetErrorBoxHandler(nullptr);
        SetKeyPollHook(nullptr);
        bQuietBatch = 0;
        nSerialFitState = 0;
        bQuietContiRun = bFinalContiEvaluation = bMonteCarloRunning = 0;
        bModelNonidealCofS = 0;
        bUsePriorProbability = 0;
        pdPriorProbability = nullptr;
        fConfidenceLevel = 0.95f;
        hProgressDC = nullptr;
        bSuppressBaselineCorrelation = true;
        bAbort = false;
        FreeNormalEquations(0);
        nRegularizedUnknowns = 0;
        TScriptedTest::TearDown();
    }
};

// Fixture P5: A(i, j) = exp(-(i - j)^2 / 2), b = A (0.5, 1, 2, 1, 0.5) + (0.01, -0.02, 0, 0.02, -0.01).
const double kP5Nnls[5] = {0.540316, 0.949107, 2, 1.050893, 0.459684};

void BuildP5() {
    nDistributionPoints = nRegularizedUnknowns = 5;
    bSizeShapeGrid = 0;
    bFixedBufferColumn = 0;
    ASSERT_TRUE(AllocNormalEquations(5, 1, 1));
    const double c[5] = {0.5, 1, 2, 1, 0.5}, e[5] = {0.01, -0.02, 0, 0.02, -0.01};
    for (int i = 1; i <= 5; ++i) {
        pdNormalVector[i] = e[i - 1];
        for (int j = 1; j <= 5; ++j) {
            ppdNormalMatrix[i][j] = std::exp(-(i - j) * (i - j) / 2.0);
            pdNormalVector[i] += ppdNormalMatrix[i][j] * c[j - 1];
        }
    }
    dSumSquaresData = 20;
    AddRegularizationMatrix(0);
    ASSERT_TRUE(NNLS());
}

// The solution of P5 at alpha from the non-negative start, with reference sum M.
std::vector<double> SolveP5(double alpha, double M, double tM = 1e-9) {
    BuildP5();
    MaxEntAllocWork(5);
    MaxEntState.dReferenceSum = M;
    MaxEntState.dMean = M / 5;
    MaxEntState.dMarquardtTolerance = tM;
    MaxEntState.bUsePrior = bUsePriorProbability && pdPriorProbability;
    MaxEntSolutionAtAlpha(alpha);
    std::vector<double> x(pdSolution + 1, pdSolution + 6);
    MaxEntFreeWork();
    FreeNormalEquations(5);
    return x;
}

void ExpectRelative(const std::vector<double>& x, const std::vector<double>& ref, double tol, const char* what) {
    ASSERT_EQ(x.size(), ref.size());
    for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_NEAR(x[i], ref[i], tol * std::fabs(ref[i])) << what << " component " << i + 1;
        EXPECT_GT(x[i], 0) << what;
    }
}

// Ten scans of 100 radii, 40 Gaussian kernels whose centres move outwards with the scan; the data are two
// peaks of the kernels plus deterministic noise of about 0.01.
std::unique_ptr<DistributionProblem> GaussianProblem() {
    auto kernel = [](int i, int j, int k) {
        const double centre = 5 + 2.0 * i + 0.5 * j;
        return std::exp(-(k - centre) * (k - centre) / 18.0);
    };
    auto c = [](int i) { return std::exp(-(i - 12) * (i - 12) / 4.0) + 0.5 * std::exp(-(i - 28) * (i - 28) / 2.0); };
    auto data = [&](int j, int k) {
        double y = 0;
        for (int i = 1; i <= 40; ++i)
            y += c(i) * kernel(i, j, k);
        return y + 0.01 * std::sin(12.9898 * j + 78.233 * k + 0.3 * j * k);
    };
    auto p = std::make_unique<DistributionProblem>(40, 10, 100, 1, 100, kernel, data);
    NormalEquationsPlain();
    return p;
}

} // namespace

TEST_F(MaxEntropyTest, FixedAlphaMatchesTheNewtonReferences) {
    ExpectRelative(SolveP5(0.1, 5), {0.5875317534, 0.9737668070, 1.9613219930, 1.0602912740, 0.5219126969}, 1e-6,
                   "alpha 0.1");
    ExpectRelative(SolveP5(1, 5), {0.8469989545, 1.1374423712, 1.7433102236, 1.1815988695, 0.8180720428}, 1e-6,
                   "alpha 1");
    double prior[6] = {0, 0.5, 0.5, 2, 0.5, 0.5};
    pdPriorProbability = prior;
    bUsePriorProbability = 1;
    ExpectRelative(SolveP5(0.1, 5), {0.5873374407, 0.8304556977, 2.1357712116, 0.9158042867, 0.5223594245}, 1e-6,
                   "prior");
    bUsePriorProbability = 0;
    pdPriorProbability = nullptr;
    bModelNonidealCofS = 1; // component 1 is discrete: no entropy term, so its residual vanishes
    BuildP5();
    MaxEntAllocWork(5);
    MaxEntState.dReferenceSum = 4.459684;
    MaxEntState.dMean = 4.459684 / 5;
    MaxEntState.dMarquardtTolerance = 1e-9;
    MaxEntState.bUsePrior = 0;
    MaxEntSolutionAtAlpha(0.1);
    std::vector<double> x(pdSolution + 1, pdSolution + 6);
    ExpectRelative(x, {0.4908504399, 1.0494085010, 1.9134513677, 1.0802263931, 0.5108457781}, 1e-6, "discrete");
    double Ax1 = 0;
    for (int j = 1; j <= 5; ++j)
        Ax1 += ppdNormalMatrix[1][j] * pdSolution[j];
    EXPECT_NEAR(pdNormalVector[1] - Ax1, 0, 1e-8);
}

TEST_F(MaxEntropyTest, LimitsOfAlpha) {
    const double flat = 5 / std::exp(1.0);
    for (double v : SolveP5(1e6, 5))
        EXPECT_NEAR(v, flat, 1e-5 * flat);
    double prior[6] = {0, 0.5, 0.5, 2, 0.5, 0.5};
    pdPriorProbability = prior;
    bUsePriorProbability = 1;
    const std::vector<double> toPrior = SolveP5(1e6, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(toPrior[i], prior[i + 1], 1e-5 * prior[i + 1]);
    bUsePriorProbability = 0;
    pdPriorProbability = nullptr;
    const std::vector<double> small = SolveP5(1e-8, 5, 1e-12);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(small[i], kP5Nnls[i], 1e-6) << i + 1;
    // suppressed baseline correlation: component 1's reference is 0.001 M, so it goes to 0.001 M / e
    bSuppressBaselineCorrelation = true;
    const std::vector<double> suppressed = SolveP5(1e6, 5);
    EXPECT_NEAR(suppressed[0], 0.005 / std::exp(1.0), 1e-5 * 0.005);
    EXPECT_NEAR(suppressed[2], flat, 1e-5 * flat);
}

TEST_F(MaxEntropyTest, ExactZerosOfTheStartAreReplacedAndNothingTurnsNonPositive) {
    BuildP5();
    // a start with exact zeros and an alpha small enough that steps push components towards zero
    for (int i = 1; i <= 5; ++i)
        pdSolution[i] = i % 2 ? 0 : 2.0;
    MaxEntAllocWork(5);
    MaxEntState.dReferenceSum = 5;
    MaxEntState.dMean = 1;
    MaxEntState.bUsePrior = 0;
    MaxEntState.bClampActive = 1; // left over: allocation clears it
    MaxEntFreeWork();
    MaxEntAllocWork(5);
    EXPECT_EQ(MaxEntState.bClampActive, 0);
    MaxEntSolutionAtAlpha(1e-3);
    for (int i = 1; i <= 5; ++i)
        EXPECT_GT(pdSolution[i], 0) << i;
    FreeNormalEquations(5);
}

// P5's matrix with b = A (-2, 1, 2, 1, 0.5): from (0.01, 3, 3, 3, 3) the first step would take component 1
// through zero a hundred times over, so that the clamp catches it, while the others have to fall as well. The
// clamp holds only what it caught: the solution reaches the minimum, every component with a vanishing gradient
// of Q or pushed down towards zero, instead of stalling near the start with every component held.
TEST_F(MaxEntropyTest, AClampOnOneComponentLetsTheOthersFallToTheMinimum) {
    nDistributionPoints = nRegularizedUnknowns = 5;
    bSizeShapeGrid = 0;
    bFixedBufferColumn = 0;
    ASSERT_TRUE(AllocNormalEquations(5, 1, 1));
    const double c[5] = {-2, 1, 2, 1, 0.5};
    for (int i = 1; i <= 5; ++i) {
        pdNormalVector[i] = 0;
        for (int j = 1; j <= 5; ++j) {
            ppdNormalMatrix[i][j] = std::exp(-(i - j) * (i - j) / 2.0);
            pdNormalVector[i] += ppdNormalMatrix[i][j] * c[j - 1];
        }
    }
    dSumSquaresData = 20;
    for (const double alpha : {1e-3, 1e-2}) {
        SCOPED_TRACE("alpha " + std::to_string(alpha));
        const double start[6] = {0, 0.01, 3, 3, 3, 3};
        for (int i = 1; i <= 5; ++i)
            pdSolution[i] = start[i];
        ASSERT_TRUE(MaxEntAllocWork(5)); // a fresh regularization, as every Run starts one
        MaxEntState.dReferenceSum = 5;
        MaxEntState.dMean = 1;
        MaxEntState.bUsePrior = 0;
        MaxEntState.dMarquardtTolerance = 1e-9;
        MaxEntSolutionAtAlpha(alpha);
        for (int i = 1; i <= 5; ++i) {
            double Ax = 0;
            for (int j = 1; j <= 5; ++j)
                Ax += ppdNormalMatrix[i][j] * pdSolution[j];
            const double x = pdSolution[i], gradient = 2 * (Ax - pdNormalVector[i]) + alpha * (std::log(x / 5) + 1);
            EXPECT_GT(x, 0) << i;
            if (x > 1e-6)
                EXPECT_NEAR(gradient, 0, 1e-6) << "component " << i << " at " << x;
            else
                EXPECT_GT(gradient, 0) << "component " << i << " at " << x;
        }
        MaxEntFreeWork();
    }
    FreeNormalEquations(5);
}

TEST_F(MaxEntropyTest, AlphaSearchReachesTheFStatisticsTarget) {
    struct Case {
        float P;
        double R;
    } cases[] = {{0.68f, 1.030659}, {0.95f, 1.112075}};
    for (const Case& c : cases) {
        auto p = GaussianProblem();
        fConfidenceLevel = c.P;
        MaxEntRegularization();
        EXPECT_FLOAT_EQ(fDegreesOfFreedom, 960);
        EXPECT_NEAR(MaxEntState.dTargetRatio, c.R, 2e-6);
        const double ratio = dChiSquareFinal / dChiSquareMin;
        const double Pcur = 1 - CalculateFProbability(ratio, 960, 960);
        EXPECT_TRUE(std::fabs(ratio - c.R) <= (c.R - 1) * 0.001 || std::fabs(Pcur - c.P) < 0.005)
            << "P " << c.P << " ratio " << ratio << " P reached " << Pcur;
        EXPECT_EQ(dChiSquareFinal, ChiSquareFromNormalEquations());
        for (int i = 1; i <= 40; ++i)
            EXPECT_GT(pdSolution[i], 0);
        EXPECT_FALSE(bAbort);
    }
}

TEST_F(MaxEntropyTest, ChiSquareRatioGivenDirectlyWithItsBoxAndProgress) {
    auto p = GaussianProblem();
    TFrameWindow window(nullptr, "main");
    TClientDC dc(window);
    hProgressDC = &dc;
    fConfidenceLevel = 1.5f;
    TScript::AnswerBox("", "P > 1 => interpreting P value as chi-square ratio", kIdOk);
    MaxEntRegularization();
    EXPECT_NEAR(dChiSquareFinal / dChiSquareMin, 1.5, 0.0005);
    const auto texts = TScript::Records("text");
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0].sText.rfind("Regularization:  entropy = ", 0), 0u);
    EXPECT_NE(texts[0].sText.find("alpha=0.0"), std::string::npos) << texts[0].sText; // fixed notation first
    for (const auto& t : texts) {
        EXPECT_EQ(t.x, 10);
        EXPECT_EQ(t.y, 70);
        EXPECT_NE(t.sText.find(", F = "), std::string::npos) << t.sText;
    }
    EXPECT_NE(texts.back().sText.find("e-"), std::string::npos) << texts.back().sText; // then exponential
    // a quiet batch shows no box
    TScript::ClearTranscript();
    bQuietBatch = 1;
    MaxEntRegularization();
    EXPECT_TRUE(TScript::Records("box").empty());
}

TEST_F(MaxEntropyTest, NoRegularizationCasesKeepTheNonNegativeSolution) {
    struct Case {
        float P;
        bool small;
    } cases[] = {{0.5f, false}, {1.0f, false}, {0.95f, true}};
    for (const Case& c : cases) {
        if (c.small) {
            nDistributionPoints = nRegularizedUnknowns = 3;
            ASSERT_TRUE(AllocNormalEquations(3, 1, 1));
            for (int i = 1; i <= 3; ++i) {
                pdNormalVector[i] = i;
                for (int j = 1; j <= 3; ++j)
                    ppdNormalMatrix[i][j] = std::exp(-(i - j) * (i - j) / 2.0);
            }
            dSumSquaresData = 20;
            iGridFitFirst = 1, iGridFitLast = 100, nScans = 1;
        } else {
            BuildP5();
            iGridFitFirst = 1, iGridFitLast = 100, nScans = 1;
        }
        const int n = nDistributionPoints;
        fConfidenceLevel = c.P;
        AddRegularizationMatrix(0);
        ASSERT_TRUE(NNLS());
        std::vector<double> plain(pdSolution + 1, pdSolution + n + 1);
        TScript::AnswerBox("", "no regularization:  either P < 0.5, P = 1, or to low resolution", kIdOk);
        MaxEntRegularization();
        for (int i = 1; i <= n; ++i)
            EXPECT_EQ(pdSolution[i], plain[i - 1]);
        // the box only in a plain run with wizard messages
        bWizardMessages = false;
        MaxEntRegularization();
        bWizardMessages = true;
        bQuietContiRun = 1;
        MaxEntRegularization();
        bQuietContiRun = 0;
        FreeNormalEquations(n);
    }
    nScans = 0;
}

TEST_F(MaxEntropyTest, FitIntermediateEvaluationsKeepTheNonNegativeSolutionMonteCarloRegularizesQuietly) {
    auto p = GaussianProblem();
    TFrameWindow window(nullptr, "main");
    TClientDC dc(window);
    hProgressDC = &dc;
    bQuietContiRun = 1;
    MaxEntRegularization();
    EXPECT_EQ(dChiSquareFinal, dChiSquareMin);
    bFinalContiEvaluation = 1;
    MaxEntRegularization();
    EXPECT_GT(dChiSquareFinal / dChiSquareMin, 1.05);
    TScript::ClearTranscript();
    bFinalContiEvaluation = 0;
    bMonteCarloRunning = 1;
    fConfidenceLevel = 1.5f;
    MaxEntRegularization();
    EXPECT_NEAR(dChiSquareFinal / dChiSquareMin, 1.5, 0.0005);
    EXPECT_TRUE(TScript::Records("box").empty());
    EXPECT_TRUE(TScript::Records("text").empty());
}

TEST_F(MaxEntropyTest, UserInterruptEndsTheSearchWithTheBestSolution) {
    auto p = GaussianProblem();
    TScript::PressKeyAfterPolls(200);
    TScript::AnswerBox("ATTENTION", "caught in local minimum or user interrupt at P = ", kIdOk);
    MaxEntRegularization();
    EXPECT_FALSE(bAbort);
    EXPECT_EQ(dChiSquareFinal, ChiSquareFromNormalEquations());
    for (int i = 1; i <= 40; ++i)
        EXPECT_GT(pdSolution[i], 0);
    // in a serial fit: no box, state code 6
    bQuietBatch = 1;
    TScript::PressKeyAfterPolls(200);
    MaxEntRegularization();
    EXPECT_EQ(nSerialFitState, 6);
    EXPECT_FALSE(bAbort);
}

TEST_F(MaxEntropyTest, NonPositivePriorFallsBackToTheReferenceSum) {
    auto p = GaussianProblem();
    std::vector<double> prior(41, 1.0);
    prior[7] = 0;
    pdPriorProbability = prior.data();
    bUsePriorProbability = 1;
    MaxEntRegularization();
    EXPECT_EQ(MaxEntState.bUsePrior, 0);
    for (int i = 1; i <= 40; ++i)
        EXPECT_TRUE(std::isfinite(pdSolution[i]) && pdSolution[i] > 0) << i;
}

// The positivity projection holds components at zero all at once and solves the system of the others once a
// step: the factorisations per Marquardt step stay near one, each of a system smaller than the whole.
TEST_F(MaxEntropyTest, OnePassiveSystemPerStepAlsoWhenTheProjectionRemovesComponents) {
    auto p = GaussianProblem();
    MaxEntStatistics = TMaxEntCounters();
    MaxEntRegularization();
    const TMaxEntCounters& c = MaxEntStatistics;
    EXPECT_GT(c.nProjectedComponents, c.nMarquardtSteps) << "the projection holds several components a step";
    EXPECT_GE(c.nDenseSolves, c.nMarquardtSteps);
    EXPECT_LE(c.nDenseSolves, c.nMarquardtSteps + c.nMarquardtSteps / 5);
    long factored = 0, unknowns = 0;
    for (std::size_t m = 0; m < c.vPassiveSizes.size(); ++m) {
        factored += c.vPassiveSizes[m];
        unknowns += long(m) * c.vPassiveSizes[m];
    }
    EXPECT_EQ(factored, c.nDenseSolves);
    EXPECT_LT(double(unknowns) / double(factored), 40) << "mean size of the passive systems";
    for (int i = 1; i <= 40; ++i)
        EXPECT_GT(pdSolution[i], 0);
}

namespace {

// The minimum of Q(x) = chi^2(x) + alpha sum x_i ln(x_i / M) over x > 0 by Newton's method in long double,
// each step shortened until Q falls and x stays positive, until the gradient vanishes to rounding.
std::vector<long double> EntropyMinimum(int n, double alpha, double M) {
    std::vector<long double> x(std::size_t(n) + 1, M / n), grad(std::size_t(n) + 1), step(std::size_t(n) + 1);
    auto Q = [&](const std::vector<long double>& v) {
        long double q = dSumSquaresData;
        for (int i = 1; i <= n; ++i) {
            long double Av = 0;
            for (int j = 1; j <= n; ++j)
                Av += (long double)ppdNormalMatrix[i][j] * v[std::size_t(j)];
            q += v[std::size_t(i)] * (Av - 2 * (long double)pdNormalVector[i]) +
                 alpha * v[std::size_t(i)] * std::log(v[std::size_t(i)] / M);
        }
        return q;
    };
    for (int iteration = 0; iteration < 500; ++iteration) {
        std::vector<long double> H(std::size_t(n) * n);
        long double largest = 0;
        for (int i = 1; i <= n; ++i) {
            long double Ax = 0;
            for (int j = 1; j <= n; ++j) {
                Ax += (long double)ppdNormalMatrix[i][j] * x[std::size_t(j)];
                H[std::size_t(i - 1) * n + std::size_t(j - 1)] = 2 * (long double)ppdNormalMatrix[i][j];
            }
            H[std::size_t(i - 1) * n + std::size_t(i - 1)] += alpha / x[std::size_t(i)];
            grad[std::size_t(i)] = 2 * (Ax - pdNormalVector[i]) + alpha * (std::log(x[std::size_t(i)] / M) + 1);
            largest = std::fmax(largest, std::fabs(grad[std::size_t(i)] * x[std::size_t(i)]));
        }
        if (largest < 1e-16L * alpha * M) break;
        // Cholesky of H, then H step = -grad
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= i; ++j) {
                long double sum = H[std::size_t(i) * n + std::size_t(j)];
                for (int k = 0; k < j; ++k)
                    sum -= H[std::size_t(i) * n + std::size_t(k)] * H[std::size_t(j) * n + std::size_t(k)];
                H[std::size_t(i) * n + std::size_t(j)] = i == j ? std::sqrt(sum) : sum / H[std::size_t(j) * n + std::size_t(j)];
            }
        for (int i = 0; i < n; ++i) {
            long double sum = -grad[std::size_t(i + 1)];
            for (int k = 0; k < i; ++k)
                sum -= H[std::size_t(i) * n + std::size_t(k)] * step[std::size_t(k + 1)];
            step[std::size_t(i + 1)] = sum / H[std::size_t(i) * n + std::size_t(i)];
        }
        for (int i = n - 1; i >= 0; --i) {
            long double sum = step[std::size_t(i + 1)];
            for (int k = i + 1; k < n; ++k)
                sum -= H[std::size_t(k) * n + std::size_t(i)] * step[std::size_t(k + 1)];
            step[std::size_t(i + 1)] = sum / H[std::size_t(i) * n + std::size_t(i)];
        }
        const long double q0 = Q(x);
        long double t = 1;
        std::vector<long double> trial(x);
        for (int shorten = 0; shorten < 200; ++shorten, t /= 2) {
            bool positive = true;
            for (int i = 1; i <= n; ++i) {
                trial[std::size_t(i)] = x[std::size_t(i)] + t * step[std::size_t(i)];
                positive = positive && trial[std::size_t(i)] > 0;
            }
            if (positive && Q(trial) <= q0) break;
        }
        x = trial;
    }
    return x;
}

} // namespace

// The solution at fixed alpha is the minimum of Q: on the Gaussian problem at the alpha where the search
// starts (where the projection holds components at zero) and at the one it ends with, the program's solution
// lies within the distance that its own gradient allows. On the segment to the minimum x*, the curvature of Q
// is at least D = 2A + alpha diag(1 / max(x_i, x*_i)), so that grad Q(x)'(x - x*) >= |x - x*|_D^2 and
// |x - x*|_D <= (grad Q(x)' D^-1 grad Q(x))^(1/2); with mu the least eigenvalue of D,
// |x - x*| <= |x - x*|_D / mu^(1/2). (Components held at the floor of 1e-20 with the gradient pushing down
// count as converged.) That bound is the tolerance the problem's conditioning gives the result: below 1e-6
// of the total amount.
TEST_F(MaxEntropyTest, SolutionAtFixedAlphaIsTheMinimumWithinItsGradientBound) {
    auto p = GaussianProblem();
    fConfidenceLevel = 0.68f;
    MaxEntRegularization();
    const double endAlpha = MaxEntState.dAlpha, scale = MaxEntState.dScale;
    bool held = false;
    for (const double alpha : {1e-4 * scale, endAlpha}) {
        SCOPED_TRACE("alpha / scale " + std::to_string(alpha / scale));
        AddRegularizationMatrix(0);
        ASSERT_TRUE(NNLS());
        double M = 0;
        for (int i = 1; i <= 40; ++i)
            M += pdSolution[i];
        ASSERT_TRUE(MaxEntAllocWork(40));
        MaxEntState.dReferenceSum = M;
        MaxEntState.dMean = M / 40;
        MaxEntState.bUsePrior = 0;
        MaxEntState.dMarquardtTolerance = 1e-6;
        MaxEntStatistics = TMaxEntCounters();
        MaxEntSolutionAtAlpha(alpha);
        held = held || MaxEntStatistics.nProjectedComponents > 0;
        const std::vector<long double> reference = EntropyMinimum(40, alpha, M);
        double distance2 = 0;
        double** D = dmatrix(1, 40, 1, 40);
        double** vectors = dmatrix(1, 40, 1, 40);
        std::vector<double> gradient(41), z(41), work(41), eigenvalues(41);
        for (int i = 1; i <= 40; ++i) {
            const double x = pdSolution[i], xRef = double(reference[std::size_t(i)]);
            double Ax = 0;
            for (int j = 1; j <= 40; ++j) {
                Ax += ppdNormalMatrix[i][j] * pdSolution[j];
                D[i][j] = 2 * ppdNormalMatrix[i][j];
            }
            D[i][i] += alpha / std::fmax(x, xRef);
            gradient[std::size_t(i)] = 2 * (Ax - pdNormalVector[i]) + alpha * (std::log(x / M) + 1);
            if (x <= 1e-20 && gradient[std::size_t(i)] > 0) gradient[std::size_t(i)] = 0; // held at the floor
            distance2 += (x - xRef) * (x - xRef);
            EXPECT_GT(x, 0) << i;
        }
        ASSERT_TRUE(dcholsolve(D, gradient.data(), 40, z.data(), work.data(), 0));
        double dual = 0;
        for (int i = 1; i <= 40; ++i)
            dual += gradient[std::size_t(i)] * z[std::size_t(i)];
        int rotations = 0;
        djacobi(D, 40, eigenvalues.data(), vectors, &rotations);
        double mu = eigenvalues[1];
        for (int i = 2; i <= 40; ++i)
            mu = std::fmin(mu, eigenvalues[i]);
        free_dmatrix(D, 1, 40, 1, 40);
        free_dmatrix(vectors, 1, 40, 1, 40);
        ASSERT_GT(mu, 0);
        const double bound = std::sqrt(dual / mu);
        EXPECT_LE(std::sqrt(distance2), bound + 40 * 1e-20);
        EXPECT_LT(bound, 1e-5 * M);
        MaxEntFreeWork();
    }
    EXPECT_TRUE(held) << "the projection held components at zero at one of the alphas";
}

