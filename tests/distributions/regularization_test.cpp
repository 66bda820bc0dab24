// Tikhonov-Phillips regularization: the penalty matrix against D'D of explicit second-difference operators,
// and the search against the F-statistics target on a c(s)-like blur problem.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "distributions/distribution_state.h"
#include "distributions/nnls.h"
#include "distributions/normal_equations.h"
#include "distributions/regularization.h"
#include "numerics/error_box.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "platform/dc.h"
#include "platform/script_gtest.h"
#include "platform/window.h"
#include "tests/distributions/distribution_fixture.h"
#include "tests/support/store_access.h"

namespace {

class RegularizationTest : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        InstallUserInterfaceServices();
        bWizardMessages = true;
        bQuietBatch = 0;
    }
    void TearDown() override {
        SetErrorBoxHandler(nullptr);
        SetKeyPollHook(nullptr);
        bQuietBatch = 0;
        bQuietContiRun = bFinalContiEvaluation = bMonteCarloRunning = 0;
        bSizeShapeGrid = bSizeShapeDiscrete = bFirstGridPointDiscrete = 0;
        bUsePriorProbability = bUseFf0Prior = 0;
        pdPriorProbability = nullptr;
        pfFf0Prior = nullptr;
        fConfidenceLevel = 0.95f;
        dLnAlphaCap = 100.0;
        hProgressDC = nullptr;
        FreeNormalEquations(0);
        TScriptedTest::TearDown();
    }
};

// D'D of the second-difference operator D over `points` values (an explicit (points - 2) x points D).
std::vector<double> SecondDifferenceGram(int points) {
    std::vector<double> B(points * points, 0.0);
    for (int r = 0; r + 2 < points; ++r) {
        const int c[3] = {r, r + 1, r + 2};
        const double d[3] = {1, -2, 1};
        for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q)
                B[c[p] * points + c[q]] += d[p] * d[q];
    }
    return B;
}

// A symmetric normal matrix with distinct entries in a freshly allocated block of n unknowns.
void FillNormalMatrix(int n) {
    nDistributionPoints = n;
    nRegularizedUnknowns = n;
    ASSERT_TRUE(AllocNormalEquations(n, 1, 1));
    for (int i = 1; i <= n; ++i)
        for (int m = 1; m <= n; ++m)
            ppdNormalMatrix[i][m] = 1.0 / (i + m) + (i == m ? 3.0 : 0.0);
}

} // namespace

TEST_F(RegularizationTest, PenaltyIsTheGramMatrixOfSecondDifferences) {
    const double alpha = 2.5;
    for (int n = 4; n <= 7; ++n) {
        FillNormalMatrix(n);
        AddRegularizationMatrix(alpha);
        const std::vector<double> B = SecondDifferenceGram(n);
        for (int i = 1; i <= n; ++i)
            for (int m = 1; m <= n; ++m)
                EXPECT_NEAR(ppdWorkMatrix[i][m] - ppdNormalMatrix[i][m], alpha * B[(i - 1) * n + (m - 1)],
                            1e-12)
                    << "n " << n << " [" << i << "][" << m << "]";
        AddRegularizationMatrix(0); // the plain copy
        for (int i = 1; i <= n; ++i)
            for (int m = 1; m <= n; ++m)
                EXPECT_EQ(ppdWorkMatrix[i][m], ppdNormalMatrix[i][m]);
        FreeNormalEquations(n);
    }
    // n = 5 written out
    const double B5[5][5] = {
        {1, -2, 1, 0, 0}, {-2, 5, -4, 1, 0}, {1, -4, 6, -4, 1}, {0, 1, -4, 5, -2}, {0, 0, 1, -2, 1}};
    FillNormalMatrix(5);
    AddRegularizationMatrix(1);
    for (int i = 1; i <= 5; ++i)
        for (int m = 1; m <= 5; ++m)
            EXPECT_NEAR(ppdWorkMatrix[i][m] - ppdNormalMatrix[i][m], B5[i - 1][m - 1], 1e-12);
}

TEST_F(RegularizationTest, DiscreteFirstPointAndPriorShapeThePenalty) {
    const double alpha = 0.5;
    FillNormalMatrix(5);
    bFirstGridPointDiscrete = 1;
    AddRegularizationMatrix(alpha);
    const double B4[4][4] = {{1, -2, 1, 0}, {-2, 5, -4, 1}, {1, -4, 5, -2}, {0, 1, -2, 1}};
    for (int i = 1; i <= 5; ++i)
        for (int m = 1; m <= 5; ++m) {
            const double added = (i == 1 || m == 1) ? 0.0 : alpha * B4[i - 2][m - 2];
            EXPECT_NEAR(ppdWorkMatrix[i][m] - ppdNormalMatrix[i][m], added, 1e-12) << i << " " << m;
        }
    bFirstGridPointDiscrete = 0;

    double prior[6] = {0, 0.5, 1.0, 2.0, 4.0, 0.25};
    pdPriorProbability = prior;
    bUsePriorProbability = 1;
    AddRegularizationMatrix(alpha);
    const std::vector<double> B = SecondDifferenceGram(5);
    for (int i = 1; i <= 5; ++i)
        for (int m = 1; m <= 5; ++m)
            EXPECT_NEAR(ppdWorkMatrix[i][m] - ppdNormalMatrix[i][m],
                        alpha * B[(i - 1) * 5 + (m - 1)] / (prior[i] * prior[m]), 1e-12);
}

TEST_F(RegularizationTest, TwoDimensionalPenaltySmoothsAlongSAndAlongFf0) {
    const int nS = 5, levels = 10, n = nS * levels;
    const double alpha = 1.5, w = 3.0;
    const std::vector<double> Bs = SecondDifferenceGram(nS);
    std::vector<double> Bf = SecondDifferenceGram(levels);
    // ten times the first differences of the two outermost pairs of levels
    for (int a : {0, levels - 2}) {
        Bf[a * levels + a] += 10, Bf[(a + 1) * levels + a + 1] += 10;
        Bf[a * levels + a + 1] -= 10, Bf[(a + 1) * levels + a] -= 10;
    }
    EXPECT_EQ(Bf[0], 11);
    EXPECT_EQ(Bf[1], -12);
    EXPECT_EQ(Bf[levels + 1], 15);
    EXPECT_EQ(Bf[levels * levels - 1], 11);

    for (char discrete : {0, 1}) {
        FillNormalMatrix(n);
        nRegularizedUnknowns = nS;
        nDistributionPoints = nS;
        bSizeShapeGrid = 1;
        bSizeShapeDiscrete = discrete;
        Writable(nSizeShapePoints) = n;
        Writable(fFf0Count) = float(levels);
        fFf0RegularizationWeight = float(w);
        AddRegularizationMatrix(alpha);
        for (int a = 1; a <= levels; ++a)
            for (int b = 1; b <= nS; ++b)
                for (int a2 = 1; a2 <= levels; ++a2)
                    for (int b2 = 1; b2 <= nS; ++b2) {
                        double expected = 0;
                        if (a == a2 && !(discrete && a == 1)) expected += alpha * Bs[(b - 1) * nS + b2 - 1];
                        if (b == b2) expected += alpha * w * Bf[(a - 1) * levels + a2 - 1];
                        const int u = (a - 1) * nS + b, u2 = (a2 - 1) * nS + b2;
                        ASSERT_NEAR(ppdWorkMatrix[u][u2] - ppdNormalMatrix[u][u2], expected, 1e-12)
                            << "discrete " << int(discrete) << " (" << a << "," << b << ") (" << a2 << ","
                            << b2 << ")";
                    }
        FreeNormalEquations(n);
    }
    fFf0RegularizationWeight = 10.0f;
    Writable(nSizeShapePoints) = 0;
}

namespace {

// A c(s)-like problem: 10 scans, a 60-point fit window, 40 boundaries of growing s and width, the data two
// smooth peaks of the distribution plus deterministic noise of amplitude 0.01.
double BlurKernel(int i, int j, int k) {
    const double r = 6.0 + 0.1 * k, boundary = 6.2 + 0.012 * i * j, width = 0.05 + 0.004 * i;
    return 1.0 / (1.0 + std::exp((boundary - r) / width));
}
double BlurData(int j, int k) {
    double y = 0;
    for (int i = 1; i <= 40; ++i) {
        const double c = 0.05 * std::exp(-0.5 * std::pow((i - 12) / 3.0, 2)) +
                         0.03 * std::exp(-0.5 * std::pow((i - 28) / 4.0, 2));
        y += c * BlurKernel(i, j, k);
    }
    const double noise = std::sin(12.9898 * j + 78.233 * k) * 43758.5453;
    return y + 0.02 * (noise - std::floor(noise) - 0.5);
}
std::unique_ptr<DistributionProblem> BlurProblem() {
    auto p = std::make_unique<DistributionProblem>(40, 10, 62, 2, 61, &BlurKernel, &BlurData);
    NormalEquationsPlain();
    return p;
}
double CurvatureNorm(int n) {
    double s = 0;
    for (int i = 2; i < n; ++i) {
        const double d = pdSolution[i - 1] - 2 * pdSolution[i] + pdSolution[i + 1];
        s += d * d;
    }
    return std::sqrt(s);
}

} // namespace

TEST_F(RegularizationTest, ChiSquareRatioReachesTheFStatisticsTarget) {
    struct Case {
        float P;
        double target;
    } cases[] = {{0.68f, 1.040339}, {0.95f, 1.149278}, {1.05f, 1.05}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.P);
        auto p = BlurProblem();
        AddRegularizationMatrix(0);
        ASSERT_TRUE(NNLS());
        const double plainCurvature = CurvatureNorm(40);

        fConfidenceLevel = c.P;
        if (c.P > 1) TScript::AnswerBox("", "P > 1 => interpreting P value as chi-square ratio", kIdOk);
        Regularization();
        if (c.P < 1) {
            EXPECT_EQ(fDegreesOfFreedom, 560.0f);
        }
        EXPECT_NEAR(fTargetChiSquareRatio, c.target, 1e-5);
        const double ratio = dChiSquareFinal / dChiSquareMin;
        EXPECT_NEAR(ratio, c.target, 0.01 * (c.target - 1));
        EXPECT_EQ(dChiSquareFinal, ChiSquareFromNormalEquations());
        EXPECT_LT(CurvatureNorm(40), plainCurvature);
        for (int i = 1; i <= 40; ++i)
            EXPECT_GE(pdSolution[i], 0.0);
    }
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sOwner, "none");
    EXPECT_EQ(boxes[0].sCaption, "");
}

TEST_F(RegularizationTest, PlainSolutionStaysWhenRegularizationIsOffOrNotWanted) {
    // P = 0.5, P = 1 and too few unknowns: no regularization, the box only with wizard messages
    for (float P : {0.5f, 1.0f, 0.95f}) {
        auto p = P == 0.95f ? std::make_unique<DistributionProblem>(
                                  3, 4, 8, 2, 7, &BoundaryKernel,
                                  [](int j, int k) { return NoisyData(0.4, 0.3, 0.5, j, k); })
                            : BlurProblem();
        if (P == 0.95f) NormalEquationsTIRI();
        fConfidenceLevel = P;
        TScript::AnswerBox("", "no regularization:  either P < 0.5, P = 1, or to low resolution", kIdOk);
        Regularization();
        EXPECT_EQ(dChiSquareFinal, dChiSquareMin);
    }
    EXPECT_EQ(TScript::Records("box").size(), 3u);
    TScript::ClearTranscript();
    for (int quiet = 0; quiet < 4; ++quiet) {
        auto p = BlurProblem();
        fConfidenceLevel = 1.0f;
        bWizardMessages = quiet != 0;
        bQuietContiRun = quiet == 1;
        bQuietBatch = quiet == 2;
        bMonteCarloRunning = quiet == 3;
        Regularization();
        EXPECT_EQ(dChiSquareFinal, dChiSquareMin);
    }
    bQuietBatch = 0;
    bQuietContiRun = bMonteCarloRunning = 0;
    EXPECT_TRUE(TScript::Records("box").empty());

    // a quiet run regularizes only for a fit's final evaluation or the Monte Carlo analysis
    fConfidenceLevel = 0.95f;
    for (int flags = 0; flags < 3; ++flags) {
        auto p = BlurProblem();
        bQuietContiRun = 1;
        bFinalContiEvaluation = flags == 1;
        bMonteCarloRunning = flags == 2;
        Regularization();
        if (flags == 0) {
            EXPECT_EQ(dChiSquareFinal, dChiSquareMin);
        } else {
            EXPECT_NEAR(dChiSquareFinal / dChiSquareMin, 1.149278, 0.0015);
        }
    }
}

TEST_F(RegularizationTest, StatusLineShowsAlphaAndTheReachedP) {
    auto p = BlurProblem();
    TFrameWindow window(nullptr, "main");
    TClientDC dc(window);
    hProgressDC = &dc;
    Regularization();
    const auto texts = TScript::Records("text");
    ASSERT_FALSE(texts.empty());
    for (const auto& t : texts) {
        EXPECT_EQ(t.sText.rfind("Scaling regularization alpha=", 0), 0u) << t.sText;
        EXPECT_NE(t.sText.find(", P = "), std::string::npos) << t.sText;
        EXPECT_EQ(t.x, 10);
        EXPECT_EQ(t.y, 70);
    }
    // the last line shows the P reached at the root
    const std::string last = texts.back().sText;
    const double P = std::stod(last.substr(last.find("P = ") + 4));
    EXPECT_NEAR(P, 0.95, 0.01);

    TScript::ClearTranscript();
    bMonteCarloRunning = 1;
    Regularization();
    EXPECT_TRUE(TScript::Records("text").empty());
}

TEST_F(RegularizationTest, CappedExponentEndsTheSearchWithAConsistentChiSquare) {
    auto p = BlurProblem();
    dLnAlphaCap = -10; // far below the root: every exponent above it gives the same offset
    Regularization();
    EXPECT_FLOAT_EQ(fRegularizationAlpha, float(std::exp(-10.0) * dRegularizationScale));
    EXPECT_EQ(dChiSquareFinal, ChiSquareFromNormalEquations());
    EXPECT_LT(dChiSquareFinal / dChiSquareMin, fTargetChiSquareRatio);
}

// A uniform prior p divides the penalty by p^2: the same regularized problem at an alpha p^2 times larger. With
// p = 1000 the chi-square ratio does not move in its last digit over the first ten steps of the search (alpha
// from 1e-7 to 1e-3 of the scale), which must not end the search there: the same target and solution are found.
// A problem whose ratio never moves (signals below zero: the solution is zero whatever alpha) ends the search
// with the plain solution, before alpha is so large that the regularized matrix is no longer positive definite.
TEST_F(RegularizationTest, AWeakPenaltyMovesTheRatioLateAndStillReachesTheTarget) {
    double ratio = 0;
    std::vector<double> plain(40);
    {
        auto p = BlurProblem();
        Regularization();
        ratio = dChiSquareFinal / dChiSquareMin;
        plain.assign(pdSolution + 1, pdSolution + 41);
        ASSERT_NEAR(ratio, 1.149278, 0.0015);
    }
    {
        std::vector<double> prior(41, 1000.0);
        auto p = BlurProblem();
        bUsePriorProbability = 1;
        pdPriorProbability = prior.data();
        Regularization();
        EXPECT_NEAR(dChiSquareFinal / dChiSquareMin, ratio, 0.0015);
        double norm = 0, difference = 0;
        for (int i = 1; i <= 40; ++i) {
            norm += plain[i - 1] * plain[i - 1];
            difference += (pdSolution[i] - plain[i - 1]) * (pdSolution[i] - plain[i - 1]);
        }
        EXPECT_LT(std::sqrt(difference), 0.02 * std::sqrt(norm)); // the root is found to 0.1 % of the ratio
        bUsePriorProbability = 0;
        pdPriorProbability = nullptr;
    }
    auto below = std::make_unique<DistributionProblem>(40, 10, 62, 2, 61, &BlurKernel,
                                                       [](int, int k) { return -0.01 * (k + 1); });
    NormalEquationsPlain();
    Regularization();
    EXPECT_EQ(dChiSquareFinal, dChiSquareMin);
    EXPECT_TRUE(TScript::Records("box").empty());
}
