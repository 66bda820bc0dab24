// Brent root finders: accuracy, bracket expansion and the failure reports with and without a serial fit.
#include "numerics/roots.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tolvex_test::ErrorBoxRecorder;

namespace {

std::vector<float> gEvaluatedAt; // abscissae at which a float root function was called

double SquareMinusTwo(double x) {
    return x * x - 2;
}
float MinusFifty(float x) {
    gEvaluatedAt.push_back(x);
    return x - 50;
}
float MinusFiveThousand(float x) {
    return x - 5000;
}
float StepWithoutRootF(float x) {
    return x < 0.3f ? -1.0f : 1.0f;
}
double StepWithoutRoot(double x) {
    return x < 0.3 ? -1.0 : 1.0;
}
double MinusTwo(double x) {
    return x - 2;
}
double CosMinusX(double x) {
    return std::cos(x) - x;
}

// Resets the shared state the root finders read and write.
struct RootState {
    RootState() { Reset(); }
    ~RootState() { Reset(); }
    static void Reset() {
        bQuietBatch = 0;
        nSerialFitState = 0;
        bModelWormlikeChain = 0;
        bWormChainRootSearch = 0;
    }
};

} // namespace

// sqrt(2) = 1.41421356...; the Dottie number cos(x) = x at 0.7390851332 (a classical fixed point). The steps
// stop at a half interval of 6e-8 |b| + tol / 2, so the relative accuracy is about 1e-7 whatever tol is.
TEST(Brent, FindsRootsWithinTolerance) {
    RootState state;
    ErrorBoxRecorder boxes;
    EXPECT_NEAR(zbrent(SquareMinusTwo, 0, 2, 1e-6), std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(zbrent(CosMinusX, 0, 1, 1e-12), 0.7390851332151607, 1e-7);
    EXPECT_NEAR(statzbrent(CosMinusX, 0, 1, 1e-10), 0.7390851332151607, 1e-7);
    EXPECT_EQ(zbrent(MinusTwo, 2, 5, 1e-6), 2.0); // a zero at an end counts as bracketed
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(Brent, ExpansionDoublesTheUpperEndUntilItBrackets) {
    RootState state;
    ErrorBoxRecorder boxes;
    gEvaluatedAt.clear();
    EXPECT_NEAR(zbrent_expand(MinusFifty, 0, 1, 1e-4f), 50.0f, 1e-3);
    const std::vector<float> expansion = {0, 1, 2, 4, 8, 16, 32, 64};
    ASSERT_GE(gEvaluatedAt.size(), expansion.size());
    EXPECT_EQ(std::vector<float>(gEvaluatedAt.begin(), gEvaluatedAt.begin() + 8), expansion);
    EXPECT_EQ(boxes.Count(), 0u);
}

// x - 5000 from [0, 1]: ten doublings end at 1024 without a bracket.
TEST(Brent, ExpansionFailureReportsDependOnTheModelAndTheBatch) {
    const char* const regularization =
        "problem in regularization, cannot reach chi-square increase; try using fewer scans";
    const char* const wormChain = "problem in finding M(s) for low Mw in worm-like chain model";
    {
        RootState state;
        ErrorBoxRecorder boxes;
        zbrent_expand(MinusFiveThousand, 0, 1, 1e-3f);
        ASSERT_GE(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Text(0), regularization);
        EXPECT_EQ(boxes.Boxes()[0].fatal, 0);
    }
    {
        RootState state;
        ErrorBoxRecorder boxes;
        bModelWormlikeChain = 1;
        zbrent_expand(MinusFiveThousand, 0, 1, 1e-3f); // first failure: silent, sets the flag
        EXPECT_EQ(bWormChainRootSearch, 1);
        const size_t silent = boxes.Count();
        for (size_t i = 0; i < silent; ++i)
            EXPECT_NE(boxes.Text(i), wormChain);
        zbrent_expand(MinusFiveThousand, 0, 1, 1e-3f);
        ASSERT_GT(boxes.Count(), silent);
        EXPECT_EQ(boxes.Text(silent), wormChain);
    }
    {
        RootState state;
        ErrorBoxRecorder boxes;
        bQuietBatch = 1;
        zbrent_expand(MinusFiveThousand, 0, 1, 1e-3f);
        EXPECT_EQ(boxes.Count(), 0u);
        EXPECT_TRUE(nSerialFitState == kSerialFitNoBracketAfterExpansion ||
                    nSerialFitState == kSerialFitRootIterationsExceeded);
    }
}

TEST(Brent, UnbracketedStartIsReportedAndSearchedAllTheSame) {
    RootState state;
    ErrorBoxRecorder boxes;
    const double r = zbrent(SquareMinusTwo, 2, 3, 1e-6);
    ASSERT_GE(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Text(0), "too many iterations finding root");
    EXPECT_FALSE(std::isnan(r));

    const size_t before = boxes.Count();
    statzbrent(SquareMinusTwo, 2, 3, 1e-6);
    ASSERT_GT(boxes.Count(), before);
    EXPECT_EQ(boxes.Text(before), "Root must be bracketed in statzbrent");

    // In a serial fit zbrent stores code 5 and shows nothing; statzbrent shows its box all the same.
    bQuietBatch = 1;
    const size_t quiet = boxes.Count();
    zbrent(CosMinusX, 1, 2, 1e-6);
    EXPECT_EQ(nSerialFitState, kSerialFitRootNotBracketed);
    EXPECT_EQ(boxes.Count(), quiet);
    statzbrent(CosMinusX, 1, 2, 1e-6);
    ASSERT_GT(boxes.Count(), quiet);
    EXPECT_EQ(boxes.Text(quiet), "Root must be bracketed in statzbrent");
}

// A sign change without a zero and a tolerance that can never be met: the iteration limit is reached.
TEST(Brent, IterationLimitGivesZero) {
    RootState state;
    ErrorBoxRecorder boxes;
    EXPECT_EQ(zbrent(StepWithoutRoot, 0, 1, -1), 0.0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Text(), "Maximum number of iterations exceeded in zbrent");
    EXPECT_EQ(zbrent_expand(StepWithoutRootF, 0, 1, -1), 0.0f);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Text(1), "Maximum number of iterations exceeded in zbrent");
    EXPECT_EQ(statzbrent(StepWithoutRoot, 0, 1, -1), 0.0);
    ASSERT_EQ(boxes.Count(), 3u);
    EXPECT_EQ(boxes.Text(2), "Maximum number of iterations exceeded in statzbrent");

    bQuietBatch = 1;
    EXPECT_EQ(zbrent(StepWithoutRoot, 0, 1, -1), 0.0);
    EXPECT_EQ(nSerialFitState, kSerialFitRootIterationsExceeded);
    nSerialFitState = 0;
    EXPECT_EQ(zbrent_expand(StepWithoutRootF, 0, 1, -1), 0.0f);
    EXPECT_EQ(nSerialFitState, kSerialFitRootIterationsExceeded);
    EXPECT_EQ(boxes.Count(), 3u);
}
