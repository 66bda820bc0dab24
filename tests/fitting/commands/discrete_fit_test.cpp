// The discrete-species fit without the Lamm solver: the checks before a fit, the Marquardt-Levenberg steps on
// a linear test model with its covariance file, the annealing schedule, a fit with nothing floating and the
// drawing of the best vertex. The packing itself: tests/fitting/fit_packing_test.cpp.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fitting/fit_packing.h"
#include "fitting/commands/fit_runner.h"
#include "fitting/commands/marquardt_fit.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/simulation_arrays.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/annealing.h"
#include "fitting/fit_info.h"
#include "fitting/lamm_error_report.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/model_settings.h"
#include "lamm_variants/buffer_mismatch.h"
#include "numerics/error_box.h"
#include "numerics/hydro/solvent.h"
#include "numerics/random.h"
#include "numerics/services/paths.h"
#include "plot/winplot.h"
#include "tests/app/run_fit_fixture.h"
#include "tests/support/store_access.h"

namespace {

class DiscreteFitTest : public TRunFitTest {
  protected:
    void SetUp() override {
        TRunFitTest::SetUp();
        ClearFloating();
    }
    void TearDown() override {
        ClearFloating();
        FluorescenceCorrections = TFluorescenceCorrections{};
        BufferMismatchModel = TBufferMismatchRecord{};
        ResetInhomogeneousSolvent();
        bBufferMismatch = 0;
        bFitBufferSignal = 0;
        bSolveAmplitudes = 0;
        bApparentVbar = 0;
        Writable(fVbar) = 0.73f;
        Writable(fVbarRho) = 0.73f;
        TRunFitTest::TearDown();
    }
    static void ClearFloating() {
        for (int k = 1; k <= kFitVectorSlots; ++k)
            Writable(pnFitVectorFlags)[k] = 0;
    }
};

std::string sLastError;
int nLastErrorFatal = -1;

TEST_F(DiscreteFitTest, PreconditionsRefuseOrMoveTheLimits) {
    // the warnings of the limit clamps, whichever error box the tests before installed
    static std::vector<std::string> errors;
    errors.clear();
    const auto previousHandler = SetErrorBoxHandler([](const char* text, int) { errors.emplace_back(text); });
    // no scans
    TScript::AnswerBox("ERROR", "load data first", kIdOk);
    EXPECT_FALSE(CheckFitPreconditions(pWindow.get()));
    EXPECT_EQ(SoundsOf("error.wav"), 1);

    LoadScans(2, 50);
    Writable(fMeniscus) = 0;
    TScript::AnswerBox("ERROR", "set meniscus and bottom first", kIdOk);
    EXPECT_FALSE(CheckFitPreconditions(pWindow.get()));

    Writable(fMeniscus) = 5.9f;
    fFitLeftLim = 5.0f;
    fFitRightLim = 0.0f;
    TScript::AnswerBox("", "setting left fit limit to meniscus", kIdOk);
    TScript::AnswerBox("", "setting right fit limit to bottom", kIdOk);
    EXPECT_TRUE(CheckFitPreconditions(pWindow.get()));
    EXPECT_EQ(TScript::PendingAnswers(), 0);

    // light-scattering data: neither meniscus nor limits matter
    bDlsData = 1;
    Writable(fMeniscus) = Writable(fBottom) = 0;
    fFitLeftLim = 0;
    EXPECT_TRUE(CheckFitPreconditions(pWindow.get()));
    EXPECT_FLOAT_EQ(fFitLeftLim, 0.f);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    SetErrorBoxHandler(previousHandler);
    // the scans end at 6.5 cm, before the bottom
    EXPECT_EQ(errors, std::vector<std::string>{"possible problem with right limit in file 00001.RA1\nsetting right "
                                               "limit to 6.500"});
}

// fit = p1 + p2 t on one scan, t = 0..4 (the radius), data 1.0, 3.1, 4.9, 7.2, 8.8.
float pfLastLinear[3] = {};
long double LinearModel(float* x, TXLAWindow*) {
    ++nFitSim;
    pfLastLinear[1] = x[1];
    pfLastLinear[2] = x[2];
    for (int k = 1; k <= 5; ++k)
        ppfFit[1][k] = x[1] + x[2] * float(k - 1);
    return float(ScanSetRmsd());
}

TEST_F(DiscreteFitTest, MarquardtLevenbergFitsALinearModelAndWritesItsCovariance) {
    LoadScans(1, 5);
    const float data[] = {1.0f, 3.1f, 4.9f, 7.2f, 8.8f};
    for (int k = 1; k <= 5; ++k)
        ppfSignal[1][k] = data[k - 1];
    Writable(fMeniscus) = 5.9f;
    fFitLeftLim = ppfRadius[1][1];
    Writable(pnFitVectorFlags)[9] = Writable(pnFitVectorFlags)[5] = 1; // packing order: slot 5 first, then 9
    Writable(pfFitVector)[5] = 0.5f;
    Writable(pfFitVector)[9] = 1.5f;
    bSaveBestParameters = 0;
    ASSERT_TRUE(MLOptimizeWith(pWindow.get(), &LinearModel)) << TScript::TranscriptText();
    // the last evaluation is at the result; slot 5 is p1 of the test model, slot 9 is p2
    EXPECT_NEAR(pfLastLinear[1], 1.06, 1e-3);
    EXPECT_NEAR(pfLastLinear[2], 1.97, 1e-3);
    std::ifstream in(szProgramFolder + kCovarianceFileName);
    ASSERT_TRUE(in.good());
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line)) {
        int j;
        double value, sigma, c1, c2;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d: %lf\t(%lf)\t - %lf\t%lf\t", &j, &value, &sigma, &c1, &c2), 5)
            << line;
        rows.push_back({value, sigma, c1, c2});
    }
    ASSERT_EQ(rows.size(), 2u);
    const double expected[2][4] = {{1.06, 0.7745967, 0.6, -0.2}, {1.97, 0.3162278, -0.2, 0.1}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(rows[std::size_t(r)][std::size_t(c)], expected[r][c], 1e-3 * std::fabs(expected[r][c]))
                << r << "," << c;
    EXPECT_EQ(bFitRunning, 0);
}

TEST_F(DiscreteFitTest, MarquardtStepLimitsAndLambdaControl) {
    LoadScans(1, 5);
    const float data[] = {1.0f, 3.1f, 4.9f, 7.2f, 8.8f};
    for (int k = 1; k <= 5; ++k)
        ppfSignal[1][k] = data[k - 1];
    Writable(pnFitVectorFlags)[5] = Writable(pnFitVectorFlags)[9] = 1;
    ASSERT_EQ(SetDerivativeIncrements(0), 2);
    // scales 0.01 and 1: the normalised p1 must grow ~100-fold and is cut to 10 times
    MarquardtState.pfParameterScale[1] = 0.01f;
    MarquardtState.pfParameterScale[2] = 1.97f;
    AllocMarquardArrays(2, 5);
    double a[3] = {0, 1, 1};
    double chisq = 0, lambda = -1;
    TMarquardtArrays& w = MarquardtArrays;
    // the first call initialises (lambda 0.01) and takes its first step: the normalised p1 would grow about
    // 100-fold and is cut to 10 times; accepted, lambda falls to 0.001
    ASSERT_TRUE(mlmin(pWindow.get(), a, 2, w.covar, w.alpha, &chisq, &LinearModel, &lambda));
    EXPECT_NEAR(a[1], 10.0, 1e-9) << "the step is cut to 10 times the old value";
    EXPECT_DOUBLE_EQ(lambda, 0.001);

    // a step along a gradient pointing the wrong way beyond -10 times: set to -10 times, rejected, lambda x 10,
    // the chi-square and the parameters kept
    const double before = chisq, a1 = a[1];
    w.beta[1] = -1e6 * std::fabs(w.beta[1]) - 1e6;
    w.beta[2] = 0;
    ASSERT_TRUE(mlmin(pWindow.get(), a, 2, w.covar, w.alpha, &chisq, &LinearModel, &lambda));
    EXPECT_NEAR(w.atry[1], -10 * a1, 1e-9);
    EXPECT_DOUBLE_EQ(chisq, before);
    EXPECT_DOUBLE_EQ(lambda, 0.01);
    EXPECT_DOUBLE_EQ(a[1], a1);
    FreeMarquardArrays();
}

TEST_F(DiscreteFitTest, ZeroDifferentialIsReportedOrCoded) {
    LoadScans(1, 5);
    Writable(pnFitVectorFlags)[5] = 1;
    ASSERT_EQ(SetDerivativeIncrements(0), 1);
    MarquardtState.pdRelIncrement[1] = 1.0; // displaced value equals the value
    MarquardtState.pfParameterScale[1] = 1.0f;
    AllocMarquardArrays(1, 5);
    double a[2] = {0, 1};
    double chisq = 0;
    TMarquardtArrays& w = MarquardtArrays;
    const ErrorBoxHandler previous = SetErrorBoxHandler([](const char* text, int fatal) {
        sLastError = text;
        nLastErrorFatal = fatal;
    });
    EXPECT_TRUE(mlcof(pWindow.get(), a, 1, w.alpha, w.beta, &chisq, &LinearModel));
    EXPECT_EQ(sLastError, "zero differential in mlcof");
    EXPECT_EQ(nLastErrorFatal, 0);
    sLastError.clear();
    bQuietBatch = 1;
    nSerialFitState = 0;
    EXPECT_TRUE(mlcof(pWindow.get(), a, 1, w.alpha, w.beta, &chisq, &LinearModel));
    EXPECT_EQ(nSerialFitState, kMlcofZeroDifferential);
    EXPECT_TRUE(sLastError.empty());
    SetErrorBoxHandler(previous);
    bQuietBatch = 0;
    nSerialFitState = 0;
    EXPECT_DOUBLE_EQ(w.alpha[1][1], 0.0);
    FreeMarquardArrays();
}

TEST_F(DiscreteFitTest, AnnealingScheduleFallsToZero) {
    const float expected[] = {2.0f, 1.580f, 1.210f, 0.889f, 0.617f, 0.395f, 0.222f, 0.099f, 0.025f, 0.0f};
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(AnnealingScheduleTemperature(i, 10, 2.0f), expected[i], 6e-4f) << i;
}

// Nothing to fit: every optimiser says so and evaluates nothing; the parameters stay.
TEST_F(DiscreteFitTest, NothingFloatingIsSaidAndEvaluatesNothing) {
    LoadScans(2, 20);
    bShowSimulationProgress = 1;
    const float meniscus = fMeniscus;
    for (int algorithm = 0; algorithm < 3; ++algorithm) {
        SCOPED_TRACE(algorithm);
        bAlgorithmSimplex = algorithm == 0;
        bAlgorithmAnnealing = algorithm == 1;
        bAlgorithmMarquardt = algorithm == 2;
        fSATemperature = SAmaxTemp;
        bDiscretizationWarned = 1;
        nFitSim = 0;
        TScript::ClearTranscript();
        TScript::AnswerBox("", "no parameter is floated", kIdOk);
        EXPECT_TRUE(RunFit(pWindow.get()));
        EXPECT_EQ(TScript::Records("box").size(), 1u) << TScript::TranscriptText();
        EXPECT_EQ(nFitSim, 0);
        EXPECT_EQ(bFitRunning, 0);
        EXPECT_EQ(bShowSimulationProgress, 1);
        EXPECT_EQ(fMeniscus, meniscus);
    }
    bAlgorithmSimplex = 1;
    bAlgorithmAnnealing = bAlgorithmMarquardt = 0;
}

// The optimisers show their best vertex at every iteration: the vertex goes into the parameters every time,
// the fit information is drawn at most once per update interval (the scripted clock stands still unless told).
TEST_F(DiscreteFitTest, BestVertexIsWrittenEveryIterationAndDrawnOncePerUpdateInterval) {
    LoadScans(2, 20);
    static int nLines = 0;
    const FitInfoServices before = GetFitInfoServices();
    FitInfoServices counting = before;
    counting.pfnDrawFitInfo = [](TXLAWindow*) { ++nLines; };
    counting.pfnRedrawDuringFit = nullptr;
    SetFitInfoServices(counting);
    bSaveBestParameters = 0;
    fPreference15 = 1.0f;
    fMinMeniscus = 5.8f;
    fMaxMeniscus = 6.2f;
    Writable(pfFitVector)[13] = 6.0f;
    Writable(pnFitVectorFlags)[13] = 1;
    RestartFitProgress();
    struct Iteration {
        std::int64_t advance; // ms of the clock before the iteration
        float meniscus;
        bool drawn;
    };
    const Iteration iterations[] = {{0, 5.99f, true}, {0, 5.98f, false}, {999, 5.97f, false}, {1, 5.96f, true},
                                    {10, 5.95f, false}};
    for (const bool annealing : {false, true}) {
        for (const Iteration& it : iterations) {
            SCOPED_TRACE(std::to_string(annealing) + " " + std::to_string(it.meniscus));
            TScript::AdvanceClock(it.advance);
            float vertex[2] = {0, it.meniscus};
            nLines = 0;
            if (annealing)
                ShowAnnealingVertex(pWindow.get(), vertex, 1, 0.01f);
            else
                ShowSimplexVertex(pWindow.get(), vertex, 1, 0.01f);
            EXPECT_FLOAT_EQ(pfFitVector[13], it.meniscus);
            EXPECT_EQ(nLines > 0, it.drawn);
        }
        TScript::AdvanceClock(1000);
    }
    SetFitInfoServices(before);
}

} // namespace
