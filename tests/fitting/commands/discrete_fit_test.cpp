// The discrete-species fit without the Lamm solver: the packing order and the clamps of each consumer, the
// random start simplex, the checks before a fit, the Marquardt-Levenberg normalisation and steps on a linear
// test model with its covariance file, and the annealing schedule.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fitting/commands/fit_packing.h"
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

namespace {

class DiscreteFitTest : public TRunFitTest {
  protected:
    void SetUp() override {
        TRunFitTest::SetUp();
        savedStore = Store{};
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
        fVbar = 0.73f;
        fVbarRho = 0.73f;
        TRunFitTest::TearDown();
    }
    static void ClearFloating() {
        for (int k = 1; k <= kFitVectorSlots; ++k)
            pnFitVectorFlags[k] = 0;
    }
    struct Store {};
    Store savedStore;
};

// Floating vbar, excitation cone and slots 5 and 13 take positions 1-4; a buffer amplitude solved linearly is
// not packed; the steps of buffer Mb and D; a short vector; nothing floating.
TEST_F(DiscreteFitTest, PackingOrderFollowsTheSwitches) {
    InhomogeneousSolvent.bInhomogeneousSolvent = 1;
    InhomogeneousSolvent.bFitSolventVbar = 1;
    fVbar = 0.72f;
    FluorescenceCorrections.bExcitationShadow = 1;
    FluorescenceCorrections.bFitConeRadius = 1;
    FluorescenceCorrections.fConeRadius = 0.4f;
    pnFitVectorFlags[5] = pnFitVectorFlags[13] = 1;
    pfFitVector[5] = 4.5f;
    pfFitVector[13] = 6.0f;
    float x[5] = {};
    ASSERT_EQ(PackFitParameters(4, x), 4);
    EXPECT_FLOAT_EQ(x[1], 0.72f);
    EXPECT_FLOAT_EQ(x[2], 0.4f);
    EXPECT_FLOAT_EQ(x[3], 4.5f);
    EXPECT_FLOAT_EQ(x[4], 6.0f);

    // a capacity of 2 writes positions 1-2 and still counts 4
    float y[5] = {0, 0, 0, -7, -7};
    EXPECT_EQ(PackFitParameters(2, y), 4);
    EXPECT_FLOAT_EQ(y[2], 0.4f);
    EXPECT_FLOAT_EQ(y[3], -7);

    // the buffer amplitude takes no position while the amplitudes are solved linearly
    bBufferMismatch = 1;
    bFitBufferSignal = 1;
    EXPECT_EQ(PackFitParameters(0, nullptr), 5);
    bSolveAmplitudes = 1;
    EXPECT_EQ(PackFitParameters(0, nullptr), 4);
    bSolveAmplitudes = 0;

    // buffer Mb or D: relative 1.01, absolute 10.0 or 0.1
    BufferMismatchModel.pbFit[0] = 1;
    for (uint8_t byMass : {uint8_t(1), uint8_t(0)}) {
        bSpeciesByMolarMass = byMass;
        const int n = SetDerivativeIncrements(0);
        ASSERT_EQ(n, 6);
        EXPECT_DOUBLE_EQ(MarquardtState.pdRelIncrement[4], 1.01);
        EXPECT_DOUBLE_EQ(MarquardtState.pdAbsIncrement[4], byMass ? 10.0 : 0.1);
        EXPECT_DOUBLE_EQ(MarquardtState.pdRelIncrement[6], 1.0005); // slot 13
        EXPECT_DOUBLE_EQ(MarquardtState.pdAbsIncrement[6], 0.001);
    }
    bSpeciesByMolarMass = 1;

    // nothing floating: 0 and nothing written
    InhomogeneousSolvent.bInhomogeneousSolvent = 0;
    FluorescenceCorrections.bFitConeRadius = 0;
    bBufferMismatch = 0;
    ClearFloating();
    float z[3] = {-1, -1, -1};
    EXPECT_EQ(PackFitParameters(2, z), 0);
    EXPECT_FLOAT_EQ(z[1], -1);
    EXPECT_FLOAT_EQ(z[2], -1);
}

TEST_F(DiscreteFitTest, ClampsBelongToTheirConsumer) {
    // packing: vbar -0.1 becomes 0.01 in the vector and the model; buffer D 0.005 becomes 0.01
    InhomogeneousSolvent.bInhomogeneousSolvent = 1;
    InhomogeneousSolvent.bFitSolventVbar = 1;
    fVbar = -0.1f;
    bBufferMismatch = 1;
    bSpeciesByMolarMass = 0;
    BufferMismatchModel.pbFit[0] = 1;
    BufferMismatchModel.dBufferD = 0.005;
    float x[3] = {};
    ASSERT_EQ(PackFitParameters(2, x), 2);
    EXPECT_FLOAT_EQ(x[1], 0.01f);
    EXPECT_FLOAT_EQ(fVbar, 0.01f);
    EXPECT_FLOAT_EQ(x[2], 0.01f);
    EXPECT_DOUBLE_EQ(BufferMismatchModel.dBufferD, 0.01);
    InhomogeneousSolvent.bInhomogeneousSolvent = 0;
    bBufferMismatch = 0;
    bSpeciesByMolarMass = 1;

    // annealing limits, one row each: switches, value written, value stored
    struct Case {
        const char* what;
        void (*on)();
        float x;
        double (*stored)();
        double expected;
    };
    const Case cases[] = {
        {"cone below", [] { FluorescenceCorrections.bExcitationShadow = FluorescenceCorrections.bFitConeRadius = 1; },
         0.001f, [] { return double(FluorescenceCorrections.fConeRadius); }, 0.01},
        {"cone above", [] { FluorescenceCorrections.bExcitationShadow = FluorescenceCorrections.bFitConeRadius = 1; },
         3.0f, [] { return double(FluorescenceCorrections.fConeRadius); }, 1.0},
        {"magnification below",
         [] { FluorescenceCorrections.bRadialGradient = FluorescenceCorrections.bFitRadialGradient = 1; },
         0.1f, [] { return double(FluorescenceCorrections.fRadialGradient); }, 0.5},
        {"magnification above",
         [] { FluorescenceCorrections.bRadialGradient = FluorescenceCorrections.bFitRadialGradient = 1; },
         3.0f, [] { return double(FluorescenceCorrections.fRadialGradient); }, 2.0},
        {"concentration ratio",
         [] { bBufferMismatch = 1; BufferMismatchModel.bMeniscusMismatch = 1; BufferMismatchModel.pbFit[4] = 1; },
         1e-6f, [] { return BufferMismatchModel.dRelativeConcentration; }, 1e-4},
        {"buffer Mb", [] { bBufferMismatch = 1; BufferMismatchModel.pbFit[0] = 1; bSpeciesByMolarMass = 1; },
         -3.0f, [] { return BufferMismatchModel.dBufferM; }, 10.0},
        {"buffer D above", [] { bBufferMismatch = 1; BufferMismatchModel.pbFit[0] = 1; bSpeciesByMolarMass = 0; },
         -2000.0f, [] { return BufferMismatchModel.dBufferD; }, 1000.0},
        {"buffer D at 0.01", [] { bBufferMismatch = 1; BufferMismatchModel.pbFit[0] = 1; bSpeciesByMolarMass = 0; },
         0.01f, [] { return BufferMismatchModel.dBufferD; }, 0.01},
    };
    for (const Case& c : cases) {
        FluorescenceCorrections = TFluorescenceCorrections{};
        BufferMismatchModel = TBufferMismatchRecord{};
        bBufferMismatch = 0;
        c.on();
        ASSERT_EQ(PackFitParameters(0, nullptr), 1) << c.what;
        float v[2] = {0, c.x};
        UnpackFitParameters(v);
        EXPECT_NEAR(c.stored(), c.expected, 1e-6 * c.expected) << c.what;
        bSpeciesByMolarMass = 1;
    }
    FluorescenceCorrections = TFluorescenceCorrections{};
    BufferMismatchModel = TBufferMismatchRecord{};
    bBufferMismatch = 0;
}

TEST_F(DiscreteFitTest, ObjectiveWriteBackClampsTheModelNotTheVertex) {
    // a floating meniscus of 5.95 reaches the model as fMinMeniscus, the vertex keeps 5.95
    pfFitVector[13] = 6.0f;
    pnFitVectorFlags[13] = 1;
    fMinMeniscus = 5.98f;
    fMaxMeniscus = 6.02f;
    float x[2] = {0, 5.95f};
    WriteObjectiveParameters(x);
    EXPECT_FLOAT_EQ(fMeniscus, 5.98f);
    EXPECT_FLOAT_EQ(pfFitVector[13], 5.98f);
    EXPECT_FLOAT_EQ(x[1], 5.95f);
    ClearFloating();

    // the oligomer masses follow the monomer at every evaluation, floating or not
    struct Case {
        char* model;
        float m2, m12;
    };
    const Case cases[] = {{&bModelMonomerDimerTetramer, 200, 400}, {&bModelMonomerTetramerOctamer, 400, 800}};
    for (const Case& c : cases) {
        ResetModelFlagState();
        bModelDiscreteSpecies = 0;
        *c.model = 1;
        ClearFloating();
        pnFitVectorFlags[1] = 1;
        float v[2] = {0, 100};
        WriteObjectiveParameters(v);
        EXPECT_FLOAT_EQ(pfFitVector[1], 100);
        EXPECT_FLOAT_EQ(pfFitVector[2], c.m2);
        EXPECT_FLOAT_EQ(pfFitVector[12], c.m12);
    }
    ResetModelFlagState();

    // a model that does not read slots 1-4 still consumes their positions
    bModelDiscreteSpecies = 0;
    bModel267 = 1;
    ClearFloating();
    pnFitVectorFlags[1] = pnFitVectorFlags[5] = 1;
    pfFitVector[1] = 7;
    float w[3] = {0, 99, 3.5f};
    EXPECT_EQ(WriteObjectiveParameters(w), 2);
    EXPECT_FLOAT_EQ(pfFitVector[1], 7);
    EXPECT_FLOAT_EQ(pfFitVector[5], 3.5f);
    ResetModelFlagState();
}

// Non-zero elements are normalised to 1 with their value as scale; a zero keeps scale 0 and its derivative
// takes the absolute step.
TEST_F(DiscreteFitTest, MarquardtNormalisationAndDerivativeSteps) {
    pnFitVectorFlags[5] = pnFitVectorFlags[15] = 1;
    pfFitVector[5] = 4.0f;
    pfFitVector[15] = 0.0f;
    ASSERT_EQ(SetDerivativeIncrements(0), 2);
    MarquardtState.pfParameterScale[1] = 4.0f;
    MarquardtState.pfParameterScale[2] = 0.0f;
    const double a[3] = {0, 1.0, 0.0};
    ComputeDerivativeSteps(2, a);
    EXPECT_DOUBLE_EQ(MarquardtState.pdDisplaced[1], 1.0005);
    EXPECT_DOUBLE_EQ(MarquardtState.pdDisplaced[2], 0.001);
    float x[3] = {0, 1.0f, 0.25f};
    UnscaleFitParameters(x, 2);
    EXPECT_FLOAT_EQ(x[1], 4.0f);
    EXPECT_FLOAT_EQ(x[2], 0.25f);
}

std::string sLastError;
int nLastErrorFatal = -1;

unsigned FixedSeed() {
    return 12345u;
}

TEST_F(DiscreteFitTest, StartSimplexKeepsTheSlotRules) {
    const TimeSeedSource previous = SetTimeSeedSource(&FixedSeed);
    ResetCombinedGenerators();
    // slots: 9 concentration near 0, 1 mass near 0, 13 meniscus, 24 time offset, 26 overlay fraction
    const int slots[] = {1, 9, 13, 24, 26};
    const float start[] = {1e-3f, 1e-3f, 6.0f, 50.0f, 0.999f};
    for (int k : slots)
        pnFitVectorFlags[k] = 1;
    fSimplexSpread = 0.5f; // wide, so that the rules act
    const int n = 5;
    float** simplex = matrix(1, n + 1, 1, n);
    for (int j = 1; j <= n; ++j)
        simplex[1][j] = start[j - 1];
    float spread24 = 0;
    for (int round = 0; round < 40; ++round) {
        InitStartSimplex(n, simplex);
        for (int j = 1; j <= n; ++j)
            EXPECT_FLOAT_EQ(simplex[1][j], start[j - 1]) << "row 1 never changes";
        for (int i = 2; i <= n + 1; ++i) {
            EXPECT_GE(simplex[i][1], 0.f);
            EXPECT_GE(simplex[i][2], 0.f);
            EXPECT_GE(simplex[i][3], fMinMeniscus);
            EXPECT_LE(simplex[i][3], fMaxMeniscus);
            EXPECT_GE(simplex[i][5], 0.f);
            EXPECT_LE(simplex[i][5], 1.f);
            spread24 = std::fmax(spread24, std::fabs(simplex[i][4] - 50.f));
        }
    }
    // the time offset gets G(p) + G(100): far beyond the relative spread of 50 x 0.5
    EXPECT_GT(spread24, 100.f);
    free_matrix(simplex, 1, n + 1, 1, n);
    SetTimeSeedSource(previous);
    ResetCombinedGenerators();
}

// A best vertex that drifted past the meniscus or bottom range is brought back to the range before the
// restart spreads around it; spread around the drifted value, almost every new vertex lands on the bound
// and the simplex stalls there. Twenty seeds, not one.
TEST_F(DiscreteFitTest, RestartSimplexAroundADriftedBestVertexStaysInsideTheRange) {
    static unsigned seed = 0;
    const TimeSeedSource previous = SetTimeSeedSource([] { return seed; });
    pnFitVectorFlags[13] = pnFitVectorFlags[14] = 1;
    fMinMeniscus = 5.98f, fMaxMeniscus = 6.02f;
    fMinBottom = 7.15f, fMaxBottom = 7.25f;
    const int n = 2;
    float** simplex = matrix(1, n + 1, 1, n);
    int inside = 0, drawn = 0;
    for (seed = 1; seed <= 20; ++seed) {
        ResetCombinedGenerators();
        simplex[1][1] = 6.04f; // meniscus beyond its upper bound
        simplex[1][2] = 7.10f; // bottom below its lower bound
        InitStartSimplex(n, simplex);
        EXPECT_FLOAT_EQ(simplex[1][1], fMaxMeniscus) << "seed " << seed;
        EXPECT_FLOAT_EQ(simplex[1][2], fMinBottom) << "seed " << seed;
        for (int i = 2; i <= n + 1; ++i) {
            EXPECT_GE(simplex[i][1], fMinMeniscus);
            EXPECT_LE(simplex[i][1], fMaxMeniscus);
            EXPECT_GE(simplex[i][2], fMinBottom);
            EXPECT_LE(simplex[i][2], fMaxBottom);
            inside += simplex[i][1] < fMaxMeniscus;
            inside += simplex[i][2] > fMinBottom;
            drawn += 2;
        }
    }
    // Around the bound half the draws fall inside; around the drifted values about 7 %.
    EXPECT_GT(inside, drawn / 4) << inside << " of " << drawn;
    free_matrix(simplex, 1, n + 1, 1, n);
    SetTimeSeedSource(previous);
    ResetCombinedGenerators();
}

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
    fMeniscus = 0;
    TScript::AnswerBox("ERROR", "set meniscus and bottom first", kIdOk);
    EXPECT_FALSE(CheckFitPreconditions(pWindow.get()));

    fMeniscus = 5.9f;
    fFitLeftLim = 5.0f;
    fFitRightLim = 0.0f;
    TScript::AnswerBox("", "setting left fit limit to meniscus", kIdOk);
    TScript::AnswerBox("", "setting right fit limit to bottom", kIdOk);
    EXPECT_TRUE(CheckFitPreconditions(pWindow.get()));
    EXPECT_EQ(TScript::PendingAnswers(), 0);

    // light-scattering data: neither meniscus nor limits matter
    bDlsData = 1;
    fMeniscus = fBottom = 0;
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
    fMeniscus = 5.9f;
    fFitLeftLim = ppfRadius[1][1];
    pnFitVectorFlags[9] = pnFitVectorFlags[5] = 1; // packing order: slot 5 first, then 9
    pfFitVector[5] = 0.5f;
    pfFitVector[9] = 1.5f;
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
    pnFitVectorFlags[5] = pnFitVectorFlags[9] = 1;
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
    pnFitVectorFlags[5] = 1;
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
    counting.pfnDrawText = [](TXLAWindow*, int, int, const char*) { ++nLines; };
    counting.pfnRedrawDuringFit = nullptr;
    SetFitInfoServices(counting);
    bSaveBestParameters = 0;
    fPreference15 = 1.0f;
    fMinMeniscus = 5.8f;
    fMaxMeniscus = 6.2f;
    pfFitVector[13] = 6.0f;
    pnFitVectorFlags[13] = 1;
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
