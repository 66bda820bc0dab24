// Marquardt-Levenberg steps on the scan set's fitted points without a window: the NIST StRD problem Misra1a
// (certified parameters and standard deviations), the interruption of a step, and the zero differential.
#include "fitting/marquardt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/scan_set.h"
#include "fitting/fit_state.h"
#include "numerics/error_box.h"
#include "numerics/nrutil.h"
#include "numerics/serial_fit_state.h"

namespace {

// NIST StRD Misra1a: y = b1 (1 - exp(-b2 x)), 14 observations. Certified: b1 = 2.3894212918E+02 (standard
// deviation 2.7070075241E+00), b2 = 5.5015643181E-04 (7.2668688436E-06), residual sum of squares
// 1.2455138894E-01, residual standard deviation 1.0187876330E-01.
const double kMisraX[14] = {77.6, 114.9, 141.1, 190.8, 239.9, 289.0, 332.8, 378.4, 434.8, 477.3, 536.8, 593.1, 689.1, 760.0};
const double kMisraY[14] = {10.07, 14.73, 17.94, 23.93, 29.61, 35.18, 40.02, 44.82, 50.76, 55.05, 61.01, 66.40, 75.47, 81.78};
constexpr int kPoints = 14;

int nCalls = 0;
int nAbortAtCall = 0; // > 0: the objective sets bFitAbort at this call, as after a key press

// Writes the model into the fit of the one scan, as the program's objectives do.
long double Misra1a(float* b, TXLAWindow*) {
    ++nCalls;
    if (nAbortAtCall > 0 && nCalls >= nAbortAtCall) bFitAbort = 1;
    long double rss = 0;
    for (int k = 1; k <= kPoints; ++k) {
        ppfFit[1][k] = float(double(b[1]) * (1 - std::exp(-double(b[2]) * kMisraX[k - 1])));
        const long double r = ppfSignal[1][k] - ppfFit[1][k];
        rss += r * r;
    }
    return rss;
}

std::vector<std::string> vErrors;
void RecordError(const char* text, int) {
    vErrors.push_back(text);
}

// One scan holding the Misra1a observations, every point fitted; the parameters normalised to their start.
class MarquardtTest : public ::testing::Test {
  protected:
    int* pnLeft = nullptr;
    int* pnRight = nullptr;
    ErrorBoxHandler previous = nullptr;
    TMarquardtMinState state;

    void SetUp() override {
        nScans = 1;
        ppfSignal = new float*[2]();
        ppfFit = new float*[2]();
        ppfSignal[1] = vector(1, kPoints);
        ppfFit[1] = vector(1, kPoints);
        for (int k = 1; k <= kPoints; ++k) {
            ppfSignal[1][k] = float(kMisraY[k - 1]);
            ppfFit[1][k] = 0;
        }
        pnLeft = ivector(1, 1);
        pnRight = ivector(1, 1);
        pnLeft[1] = 1;
        pnRight[1] = kPoints;
        pnFitLeftIndex = pnLeft;
        pnFitRightIndex = pnRight;
        previous = SetErrorBoxHandler(RecordError);
        vErrors.clear();
        nCalls = nAbortAtCall = 0;
        bFitAbort = 0;
        bQuietBatch = 0;
        nSerialFitState = 0;
        bSmallParameterChange = 0;
        MarquardtState = TMarquardtState{};
    }
    void TearDown() override {
        FreeMarquardArrays();
        SetErrorBoxHandler(previous);
        free_vector(ppfSignal[1], 1, kPoints);
        free_vector(ppfFit[1], 1, kPoints);
        delete[] ppfSignal;
        delete[] ppfFit;
        ppfSignal = ppfFit = nullptr;
        free_ivector(pnLeft, 1, 1);
        free_ivector(pnRight, 1, 1);
        pnFitLeftIndex = pnFitRightIndex = nullptr;
        nScans = 0;
        bFitAbort = 0;
        bQuietBatch = 0;
        nSerialFitState = 0;
    }
    // a[1..2] = 1 (or 0 for a start value 0) and the scales; derivative factors as the fit vector's.
    void Start(double b1, double b2, double* a) {
        const double start[3] = {0, b1, b2};
        for (int i = 1; i <= 2; ++i) {
            MarquardtState.pfParameterScale[i] = float(start[i]);
            MarquardtState.pdRelIncrement[i] = 1.0005;
            MarquardtState.pdAbsIncrement[i] = 0.001;
            a[i] = start[i] != 0 ? 1.0 : 0.0;
        }
        AllocMarquardArrays(2, CountFittedPoints());
    }
};

TEST_F(MarquardtTest, Misra1aReachesTheCertifiedValuesAndStandardDeviations) {
    double a[3];
    Start(500, 1e-4, a);
    TMarquardtArrays& w = MarquardtArrays;
    double chisq = 0, lambda = -1;
    ASSERT_TRUE(MarquardtStep(nullptr, a, 2, w.covar, w.alpha, &chisq, Misra1a, &lambda, state));
    int steps = 0;
    for (; steps < kMarquardtMaxSteps; ++steps) {
        const double old = chisq;
        ASSERT_TRUE(MarquardtStep(nullptr, a, 2, w.covar, w.alpha, &chisq, Misra1a, &lambda, state));
        EXPECT_LE(chisq, old); // a rejected step keeps the previous chi2
        if (chisq < old && (old - chisq) / old < 1e-9) break;
        if (bSmallParameterChange && chisq == old) break;
    }
    EXPECT_LT(steps, kMarquardtMaxSteps);
    lambda = 0;
    ASSERT_TRUE(MarquardtStep(nullptr, a, 2, w.covar, w.alpha, &chisq, Misra1a, &lambda, state));

    float b[3];
    MarquardtParameters(a, 2, b);
    // Within a twenty-fifth of the certified standard deviations.
    EXPECT_NEAR(b[1], 2.3894212918E+02, 2.7070075241E+00 / 25);
    EXPECT_NEAR(b[2], 5.5015643181E-04, 7.2668688436E-06 / 25);
    EXPECT_NEAR(chisq, 1.2455138894E-01, 1e-3 * 1.2455138894E-01);
    EXPECT_EQ(CountFittedPoints(), kPoints);
    // The covariance is the inverse curvature in parameter units: times the residual variance its diagonal
    // gives the certified standard deviations (forward differences in float: 2 %).
    const double sd = 1.0187876330E-01;
    EXPECT_NEAR(std::sqrt(w.covar[1][1]) * sd, 2.7070075241E+00, 0.02 * 2.7070075241E+00);
    EXPECT_NEAR(std::sqrt(w.covar[2][2]) * sd, 7.2668688436E-06, 0.02 * 7.2668688436E-06);
    EXPECT_NEAR(w.covar[1][2], w.covar[2][1], 1e-9 * std::fabs(w.covar[1][2]));
    EXPECT_TRUE(vErrors.empty());
}

TEST_F(MarquardtTest, AnInterruptedCurvatureEndsTheStep) {
    double a[3];
    Start(250, 5e-4, a);
    TMarquardtArrays& w = MarquardtArrays;
    double chisq = 0, lambda = -1;
    nAbortAtCall = 2; // the first derivative sees the key press
    EXPECT_FALSE(MarquardtStep(nullptr, a, 2, w.covar, w.alpha, &chisq, Misra1a, &lambda, state));
    EXPECT_EQ(nCalls, 2);
    EXPECT_EQ(a[1], 1.0);
    EXPECT_EQ(a[2], 1.0);
}

TEST_F(MarquardtTest, AZeroStepIsAZeroDifferentialBoxOrBatchCode) {
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "interactive");
        vErrors.clear();
        nSerialFitState = 0;
        bQuietBatch = batch ? 1 : 0;
        double a[3];
        Start(250, 0, a); // b2 starts at 0 and its absolute step is 0: no derivative can be taken
        MarquardtState.pdAbsIncrement[2] = 0;
        TMarquardtArrays& w = MarquardtArrays;
        double chisq = 0;
        ASSERT_TRUE(MarquardtCurvature(nullptr, a, 2, w.alpha, w.beta, &chisq, Misra1a));
        if (batch) {
            EXPECT_TRUE(vErrors.empty());
            EXPECT_EQ(nSerialFitState, kMlcofZeroDifferential);
        } else {
            ASSERT_EQ(vErrors.size(), 1u);
            EXPECT_EQ(vErrors[0], "zero differential in mlcof");
            EXPECT_EQ(nSerialFitState, 0);
        }
        EXPECT_EQ(w.alpha[2][2], 0.0);
        EXPECT_EQ(w.beta[2], 0.0);
        // b1 has a step, but with b2 = 0 the model does not move: a zero derivative without a box.
        EXPECT_EQ(w.alpha[1][1], 0.0);
        // chi2 at the start: b2 = 0 fits nothing, so chi2 is the sum of the squared observations.
        double sum = 0;
        for (double y : kMisraY)
            sum += y * y;
        EXPECT_NEAR(chisq, sum, 1e-4 * sum);
    }
}

// The step loop of the fits from the start of the test above ends at the certified minimum (the widening of
// the increments, taken when damping has shrunk the steps at the minimum below trying, leaves it there) and
// returns true; a key press at a later step ends it with false.
TEST_F(MarquardtTest, TheStepLoopSettlesAtTheCertifiedMinimumOrStopsAtAKeyPress) {
    for (const int abortAt : {0, 40}) {
        SCOPED_TRACE(abortAt);
        nCalls = 0;
        nAbortAtCall = abortAt;
        bFitAbort = 0;
        double a[3];
        Start(500, 1e-4, a);
        TMarquardtArrays& w = MarquardtArrays;
        dChiSquare = 0;
        dLambda = -1;
        ASSERT_TRUE(MarquardtStep(nullptr, a, 2, w.covar, w.alpha, &dChiSquare, Misra1a, &dLambda, state));
        const bool finished = RunMarquardtSteps(
            2, [&] { return MarquardtStep(nullptr, a, 2, w.covar, w.alpha, &dChiSquare, Misra1a, &dLambda, state); },
            [](bool) {});
        if (abortAt) {
            EXPECT_FALSE(finished);
            EXPECT_EQ(bFitAbort, 1);
            continue;
        }
        EXPECT_TRUE(finished);
        EXPECT_LE(nFitRun, kMarquardtMaxSteps);
        float b[3];
        MarquardtParameters(a, 2, b);
        EXPECT_NEAR(b[1], 2.3894212918E+02, 2.7070075241E+00 / 25);
        EXPECT_NEAR(b[2], 5.5015643181E-04, 7.2668688436E-06 / 25);
        EXPECT_NEAR(dChiSquare, 1.2455138894E-01, 1e-3 * 1.2455138894E-01);
    }
    bFitAbort = 0;
}

} // namespace
