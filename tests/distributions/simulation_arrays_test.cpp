// The simulation arrays and their grids, the analytical pieces (erfc, Faxen boundary, bottom shadow, radial
// convolutions), the back-diffusion test and the recording of simulated scans driven by a scripted solver.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "distributions/scan_recording.h"
#include "distributions/simulation_arrays.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/lamm_services.h"
#include "lamm/lamm_settings.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "tests/distributions/scan_set_fixture.h"
#include "tests/support/store_access.h"

namespace {

// Checks the simulation arrays, the analytical corrections and the scan recording against numbers
// that can be worked out by hand. Everything runs on global state: a test sets the scheme flags
// and the grid size, allocates the arrays, calls the function under test and reads the globals
// back. The fixture resets that state before and after each test. The recording tests replace the
// real solver by RunScriptedSolver, which writes a known profile and then calls
// RecordSimulatedScans; the recorder in turn moves the step limit and ends the run, which steers
// the scripted loop.
class SimulationArraysTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetLammSolverSettings();
        ResetModelFlagState();
        // Arrays left by an earlier test are released first; meniscus and bottom are then set
        // before a test allocates, because the grid is laid between them.
        FreeSimulationArrays();
        Writable(fMeniscus) = 6.0f;
        Writable(fBottom) = 7.2f;
        bDlsData = 0;
        bAbsorbanceData = 0;
        bIntensityData = 0;
        bSimulateRadialResolution = 0;
        bSimulateTimeResolution = 0;
        bBackDiffusionShutOff = 0;
        FluorescenceCorrections = TFluorescenceCorrections();
    }
    void TearDown() override {
        FreeSimulationArrays();
        ResetLammSolverSettings();
        ResetModelFlagState();
        SetKeyPollHook(nullptr);
        // Default services replace hooks a test has installed, and the window pointer is cleared
        // below, since both may refer to objects local to that test.
        SetLammServices(LammServices());
        bAbort = false;
        bShowSimulationProgress = 0;
        LammSolverState.pSolverWindow = nullptr;
        bSolveAmplitudes = 0;
        bFitTINoise = bFitRINoise = 0;
    }
    // Copies the 1-based radii into a 0-based vector, so element i is grid point i + 1. The arrays
    // must exist.
    static std::vector<double> Grid() {
        return std::vector<double>(pdSimRadius + 1, pdSimRadius + 1 + SimulationArraysSize());
    }
};

// With b/m = 1.2, the inner moving-hat point is 6 * 1.2^0.25 = 6.279811, and 6 * 1.2^0.75 =
// 6.879188 for a negative s grid. The Claverie grid has equal steps of 1.2/4 = 0.3 including both
// ends, while the cell centres start half a step inside, at 6.15.
TEST_F(SimulationArraysTest, GridsOfTheFourSchemes) {
    struct Case {
        const char* name;
        uint8_t movingHat, claverie;
        double sGrid;
        int n;
        std::vector<double> expected;
    } cases[] = {
        {"moving hat", 1, 0, 1.0, 3, {6.0, 6.279811, 7.2}},
        {"moving hat, negative s grid", 1, 0, -1.0, 3, {6.0, 6.879188, 7.2}},
        {"Claverie", 0, 1, 1.0, 5, {6.0, 6.3, 6.6, 6.9, 7.2}},
        {"cell centres", 0, 0, 1.0, 4, {6.15, 6.45, 6.75, 7.05}},
    };
    for (const Case& c : cases) {
        bMovingHatAlgorithm = c.movingHat;
        bClaverieAlgorithm = c.claverie;
        dSGrid = c.sGrid;
        // Flags and size are set before the allocation, which builds the grid from them.
        LammSolverState.nGridSizeInUse = c.n;
        ASSERT_EQ(AllocSimulationArrays(), 1) << c.name;
        const auto r = Grid();
        ASSERT_EQ(r.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < r.size(); ++i)
            EXPECT_NEAR(r[i], c.expected[i], 1e-6) << c.name << " point " << i + 1;
        FreeSimulationArrays();
    }
}

TEST_F(SimulationArraysTest, ResizeLosesContentsAndRebuildsTheGrid) {
    EXPECT_EQ(ResizeSimulationArrays(80), 0); // nothing allocated: nothing done
    EXPECT_FALSE(SimulationArraysExist());
    bClaverieAlgorithm = 1;
    bMovingHatAlgorithm = 0;
    LammSolverState.nGridSizeInUse = 100;
    ASSERT_EQ(AllocSimulationArrays(), 1);
    // Nonzero marks at points 5 and 7 show that resizing clears the contents and does not carry
    // them over.
    pdSimProfile[5] = 3.0;
    pdRecordedProfile[7] = 2.0;
    ASSERT_EQ(ResizeSimulationArrays(120), 1);
    EXPECT_EQ(LammSolverState.nGridSizeInUse, 120);
    EXPECT_EQ(SimulationArraysSize(), 120);
    for (int i = 1; i <= 120; ++i) {
        EXPECT_EQ(pdSimProfile[i], 0.0);
        EXPECT_EQ(pdRecordedProfile[i], 0.0);
    }
    EXPECT_DOUBLE_EQ(pdSimRadius[1], 6.0);
    EXPECT_NEAR(pdSimRadius[120], 7.2, 1e-6);
    EXPECT_EQ(ppdHeteroWork[0], nullptr);
    // The model flags are set between freeing and allocating, because the allocation decides which
    // work arrays exist; without them ppdHeteroWork[0] was null above.
    FreeSimulationArrays();
    bModel267 = 1;
    bModelNonidealCofS = 1;
    ASSERT_EQ(AllocSimulationArrays(), 1);
    EXPECT_NE(ppdHeteroWork[33], nullptr);
    EXPECT_NE(ppdSelfAssociationWork[16], nullptr);
    EXPECT_EQ(ppdMovingFrameWork[0], nullptr);
}

TEST_F(SimulationArraysTest, OptimizedAndBottomGradedGrids) {
    bClaverieAlgorithm = 1;
    bMovingHatAlgorithm = 0;
    LammSolverState.nGridSizeInUse = 40;
    ASSERT_EQ(AllocSimulationArrays(), 1);
    EXPECT_EQ(BuildOptimizedClaverieGrid(6.5f), 40); // below 50 points: a plain resize
    EXPECT_FALSE(SimulationGridNonuniform());

    LammSolverState.nGridSizeInUse = 400;
    // The step of the uniform grid, 1.2/399 = 0.003008. The optimized grid keeps it up to 6.6 and
    // widens the steps beyond, so it needs fewer than 400 points.
    const double h = 1.2 / 399;
    const int n = BuildOptimizedClaverieGrid(6.6f);
    ASSERT_TRUE(SimulationArraysExist());
    EXPECT_EQ(n, LammSolverState.nGridSizeInUse);
    EXPECT_EQ(SimulationArraysSize(), n);
    EXPECT_LT(n, 400);
    EXPECT_GE(n, 50);
    EXPECT_TRUE(SimulationGridNonuniform());
    std::vector<double> r = Grid();
    EXPECT_DOUBLE_EQ(r.front(), 6.0);
    EXPECT_DOUBLE_EQ(r.back(), double(fBottom));
    double previous = 0;
    for (int i = 1; i < n; ++i) {
        const double step = r[size_t(i)] - r[size_t(i - 1)];
        EXPECT_GT(step, 0) << i;
        if (r[size_t(i)] <= 6.6) {
            EXPECT_NEAR(step, h, 1e-9) << i;
        }
        // Left out are the step that crosses 6.6 and the last one, which has to end exactly at the
        // bottom and may therefore be shorter than the one before.
        if (r[size_t(i - 1)] > 6.6 + h && i < n - 1) {
            EXPECT_GE(step, previous - 1e-12) << i;
        }
        previous = step;
    }
    EXPECT_GT(r[size_t(n - 2)] - r[size_t(n - 3)], 1.25 * h); // the steps grew

    ASSERT_EQ(BuildBottomGradedGrid(5.0), 1); // sigma <= 10: cut at m + 0.1 (b - m)
    // The radii are copied again because the graded grid has replaced the arrays behind the
    // earlier copy.
    r = Grid();
    EXPECT_DOUBLE_EQ(r.back(), double(fBottom));
    // Geometric steps from the first point beyond the cut to the bottom: a constant ratio.
    const double rc = 6.0 + 0.1 * 1.2;
    size_t k = 1;
    while (r[k] <= rc)
        ++k;
    // The reference ratio reads points up to k + 2 and the loop starts with k + 3, so both must
    // exist.
    ASSERT_LT(k + 3, r.size());
    const double ratio = (r[k + 2] - r[k + 1]) / (r[k + 1] - r[k]);
    // The bound stops before the last step, which is not held to the constant ratio; the loop
    // after this one still requires it to be positive.
    for (size_t i = k + 2; i + 1 < r.size() - 1; ++i)
        EXPECT_NEAR((r[i + 1] - r[i]) / (r[i] - r[i - 1]), ratio, 1e-6) << i;
    for (size_t i = 1; i < r.size(); ++i)
        EXPECT_GT(r[i], r[i - 1]) << i;

    // With back-diffusion shut off, no graded grid is built and the function reports 0.
    bBackDiffusionShutOff = 1;
    EXPECT_EQ(BuildBottomGradedGrid(5.0), 0);
}

TEST_F(SimulationArraysTest, ComplementaryErrorFunctionAndFaxenBoundary) {
    // The limit 5.0001 keeps x = 5 in the loop despite the rounding summed up over 200 steps. The
    // reference takes the same float-rounded x, so the conversion does not count as an error.
    for (double x = -5; x <= 5.0001; x += 0.05)
        EXPECT_NEAR(double(ComplementaryErrorFunction(float(x))), std::erfc(double(float(x))), 1.2e-7) << x;
    // The reflection erfc(-x) = 2 - erfc(x) is tested far more tightly than the values themselves.
    EXPECT_NEAR(double(ComplementaryErrorFunction(-0.7f)), 2.0 - double(ComplementaryErrorFunction(0.7f)),
                1e-15);

    const float r[] = {0, 6.15f, 6.20f, 6.25f};
    float out[4] = {};
    const double omega = 50000 * 2 * M_PI / 60;
    // Here omega^2 s t is 0.0329, so the plateau is diluted to exp(-0.0658) = 0.9363 and the
    // boundary lies at 6 exp(0.0329) = 6.2007. Radius 6.20 is just short of it and gets slightly
    // less than half the plateau, 0.4641.
    FaxenBoundary(1.0f, 3000.0, r, out, 3, float(omega * omega * 4e-13), 6e-7f, 6.0f);
    EXPECT_NEAR(out[1], 0.192821, 2e-6);
    EXPECT_NEAR(out[2], 0.464094, 2e-6);
    EXPECT_NEAR(out[3], 0.735870, 2e-6);
    const float r0[] = {0, 5.9f, 6.0f, 6.5f};
    // At time zero the spreading width is zero, so the result must be a clean step: nothing up to
    // and including the meniscus, the full 0.8 beyond.
    FaxenBoundary(0.8f, 0.0, r0, out, 3, float(omega * omega * 4e-13), 6e-7f, 6.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], 0.8f);
}

TEST_F(SimulationArraysTest, BottomShadowAndRadialConvolutions) {
    // With d the distance to the bottom and x = d/R, the value for d = 0.025 agrees with 0.5 +
    // (asin x + x sqrt(1 - x^2)/2)/pi at x = 0.5, that is 0.5 + (0.5236 + 0.2165)/3.1416 = 0.7356.
    // The input is 1 everywhere, so y ends up holding the visible fraction itself.
    FluorescenceCorrections.fConeRadius = 0.05f;
    const float r[] = {0, 7.1f, 7.175f, 7.2f, 7.25f, 7.3f};
    float y[] = {0, 1, 1, 1, 1, 1};
    ApplyBottomShadow(5, r, y);
    EXPECT_NEAR(y[1], 1.0, 1e-6);      // d = 0.1 > R
    EXPECT_NEAR(y[2], 0.735583, 2e-5); // d = 0.025
    EXPECT_NEAR(y[3], 0.5, 1e-6);      // at the bottom
    EXPECT_NEAR(y[4], 0.0, 1e-6);      // d = -0.05
    EXPECT_NEAR(y[5], 0.0, 1e-6);

    std::vector<float> radii(202), a(202), constant(202, 0.4f);
    for (int i = 1; i <= 200; ++i) {
        radii[size_t(i)] = float(6.0 + 0.006 * (i - 1));
        a[size_t(i)] = float(0.3 + 0.5 * std::sin(i * 0.7));
    }
    std::vector<float> copy = a;
    // Zero width must return the data unchanged.
    ConvolveAbsorbanceRadially(200, 0.0f, radii.data(), copy.data());
    for (int i = 1; i <= 200; ++i)
        EXPECT_NEAR(copy[size_t(i)], a[size_t(i)], 1e-6) << i;
    // A constant has to survive at points 1 and 200 too, so the mean may not count missing points
    // beyond the ends as zero.
    ConvolveAbsorbanceRadially(200, 0.05f, radii.data(), constant.data());
    for (int i = 1; i <= 200; ++i)
        EXPECT_NEAR(constant[size_t(i)], 0.4f, 1e-6) << i;
    // A step in absorbance is blurred into -log10 of the mean transmission.
    std::vector<float> step(202, 0.0f);
    for (int i = 101; i <= 200; ++i)
        step[size_t(i)] = 1.0f;
    // Half the width, 0.00605, is just over the spacing of 0.006, so rounding cannot drop a
    // neighbour. At point 100 the mean transmission is 2.1/3 = 0.7, giving 0.155; averaging
    // absorbances would give 0.333.
    ConvolveAbsorbanceRadially(200, 0.0121f, radii.data(), step.data()); // points 99..101 around 100
    EXPECT_NEAR(step[100], -std::log10((1 + 1 + 0.1) / 3.0), 1e-5);
    EXPECT_NEAR(step[101], -std::log10((1 + 0.1 + 0.1) / 3.0), 1e-5);

    FluorescenceCorrections.fConvolutionWidth = 0.01f;
    FluorescenceCorrections.fConvolutionCutoff = 3.0f;
    std::vector<float> signal(202, 2.5f);
    ConvolveSignalRadially(200, radii.data(), signal.data());
    // Unlike the absorbance mean, this convolution does not make up for weight lost at the ends,
    // so only inner points keep 2.5.
    for (int i = 20; i <= 180; ++i)
        EXPECT_NEAR(signal[size_t(i)], 2.5f, 1e-5) << i;
    EXPECT_LT(signal[1], 2.0f); // at the meniscus half of the weight falls outside the profile
}

TEST_F(SimulationArraysTest, BackDiffusionShutOff) {
    ScanSetFixture set({3000.0}, 10);
    // Must follow the fixture, whose constructor sets this limit to the last grid radius, 7.2.
    fFitRightLim = 7.1f;
    bShutOffBackDiffusion = 1;
    dBackDiffusionLevel = 1e-4;
    EXPECT_EQ(CanShutOffBackDiffusion(10, 4e-7), 1); // ratio 2.8e-19
    EXPECT_EQ(CanShutOffBackDiffusion(4, 6e-7), 0);  // ratio 3.06e-4
    // The ratio 3.06e-4 is bracketed: a level of 3.1e-4 allows the shut-off, 3.0e-4 refuses it.
    dBackDiffusionLevel = 3.1e-4;
    EXPECT_EQ(CanShutOffBackDiffusion(4, 6e-7), 1);
    dBackDiffusionLevel = 3.0e-4;
    EXPECT_EQ(CanShutOffBackDiffusion(4, 6e-7), 0);
    EXPECT_EQ(CanShutOffBackDiffusion(0, 4e-7), 0);
    EXPECT_EQ(CanShutOffBackDiffusion(-3, 4e-7), 0);
    // The switch overrides the test: the same arguments passed at the top with a ratio far below
    // the level.
    bShutOffBackDiffusion = 0;
    EXPECT_EQ(CanShutOffBackDiffusion(10, 4e-7), 0);
}

// ---- recording ----

// The scripted solver: steps of 1 s (landing on the record time when one is pending); the profile at time t
// is 0.001 t + r, linear in r so that every resampling is exact.
int RunScriptedSolver(double tStart, int maxSteps = 100000) {
    LammSolverState.dSimTime = tStart;
    iNextScan = 1;
    dNextScanTime = pScanHeaders[pnScanOrder[1]].dTime;
    LammSolverState.bSimulationRunning = 1;
    LammSolverState.bStepLimitActive = 1;
    LammSolverState.dStepLimitTime = dNextScanTime;
    int calls = 0;
    while (LammSolverState.bSimulationRunning && calls < maxSteps) {
        double next = LammSolverState.dSimTime + 1.0;
        // The step is shortened only for a limit ahead of the current time, so no step has zero
        // length; for a scan at 250.5 the step from 250 lasts 0.5 s.
        if (LammSolverState.bStepLimitActive && LammSolverState.dStepLimitTime < next &&
            LammSolverState.dStepLimitTime > LammSolverState.dSimTime)
            next = LammSolverState.dStepLimitTime;
        LammSolverState.dTimeStep = next - LammSolverState.dSimTime;
        LammSolverState.dSimTime = next;
        ++LammSolverState.nTimeSteps;
        // The profile is brought to the new time before recording, because the recorder reads it
        // together with dSimTime.
        for (int i = 1; i <= SimulationArraysSize(); ++i)
            pdSimProfile[i] = 0.001 * LammSolverState.dSimTime + pdSimRadius[i];
        RecordSimulatedScans(0.25);
        ++calls;
    }
    return calls;
}

class RecordingTest : public SimulationArraysTest {
  protected:
    void SetUp() override {
        // The base set-up runs first, since it frees the arrays and resets the settings made here;
        // 121 points then give steps of 0.01.
        SimulationArraysTest::SetUp();
        bClaverieAlgorithm = 1;
        bMovingHatAlgorithm = 0;
        LammSolverState.nGridSizeInUse = 121;
        ASSERT_EQ(AllocSimulationArrays(), 1);
        LammSolverState.nTimeSteps = 0;
    }
};

TEST_F(RecordingTest, EachScanIsStoredOnceWhereTheEvaluationWantsIt) {
    // The scan radii, 6.05 to 7.15, lie inside the simulated range and mostly between its points,
    // so recording has to interpolate.
    ScanSetFixture set({100.0, 250.5, 400.0}, 25, 6.0, 7.2, 50000, 20, 6.05, 7.15);
    // 1. into the fits: added once per scan.
    RunScriptedSolver(0.0);
    EXPECT_EQ(LammSolverState.bSimulationRunning, 0);
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 25; ++k)
            EXPECT_NEAR(ppfFit[i][k], 0.001 * pScanHeaders[i].dTime + ppfRadius[i][k], 1e-5) << i << " " << k;

    // 2. into the species signal on the common grid (a linear solve follows).
    bSolveAmplitudes = 1;
    iCurrentSpecies = 2;
    pppfSpeciesSignal[2] = matrix(1, 3, 1, 25);
    // The mark -1 exposes both an entry that is never written and one that is added to where it
    // should be replaced.
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 25; ++k)
            pppfSpeciesSignal[2][i][k] = -1;
    RunScriptedSolver(0.0);
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 25; ++k) {
            EXPECT_NEAR(pppfSpeciesSignal[2][i][k], 0.001 * pScanHeaders[i].dTime + pfGridRadius[k], 1e-5);
            EXPECT_NEAR(ppfFit[i][k], 0.001 * pScanHeaders[i].dTime + ppfRadius[i][k], 1e-5); // unchanged
        }
    free_matrix(pppfSpeciesSignal[2], 1, 3, 1, 25);
    pppfSpeciesSignal[2] = nullptr;
    // Cleared so that the next run is stored in the kernel and no longer as a species signal.
    bSolveAmplitudes = 0;

    // 3. into the kernel column of the current grid point (continuous model).
    bModelContinuous = 1;
    ASSERT_TRUE(AllocKernelMatrix(3, 3, 25));
    iCurrentGridPoint = 2;
    RunScriptedSolver(0.0);
    for (int i = 1; i <= 3; ++i)
        for (int k = 1; k <= 25; ++k) {
            EXPECT_NEAR(pppfKernel[2][i][k], 0.001 * pScanHeaders[i].dTime + pfGridRadius[k], 1e-5);
            EXPECT_EQ(pppfKernel[1][i][k], 0.0f);
            EXPECT_EQ(pppfKernel[3][i][k], 0.0f);
        }
    FreeKernelMatrix(3);
    bModelContinuous = 0;

    // After the last scan with bHiddenSolverOption the solver runs on.
    bHiddenSolverOption = 1;
    // The step count bounds this run, because the recorder no longer ends it; 500 steps go well
    // past the last scan at 400 s.
    RunScriptedSolver(0.0, 500);
    EXPECT_EQ(LammSolverState.bSimulationRunning, 1);
    EXPECT_EQ(dNextScanTime, 1e8);
    EXPECT_EQ(LammSolverState.bStepLimitActive, 0);
    bHiddenSolverOption = 0;
}

TEST_F(RecordingTest, FiniteScanTimeRecordsOneHundredSegments) {
    ScanSetFixture set({100.0, 300.0}, 25, 6.0, 7.2, 50000, 20, 6.0, 7.2);
    bAbsorbanceData = 1;
    bSimulateTimeResolution = 1;
    fScanVelocity = 2.43f;
    // At 2.43 cm/min the 1.2 cm take 29.63 s, and a hundredth of that is one segment.
    const double segment = (double(fBottom) - 6.0) / (double(2.43f) / 60.0) / 100.0;
    EXPECT_NEAR(segment, 0.2963, 1e-4);
    // First record at the scan time: the scan is in progress, the next record one segment later.
    LammSolverState.dSimTime = 100.0;
    iNextScan = 1;
    dNextScanTime = 100.0;
    LammSolverState.bSimulationRunning = 1;
    for (int i = 1; i <= SimulationArraysSize(); ++i)
        pdSimProfile[i] = 0.001 * LammSolverState.dSimTime + pdSimRadius[i];
    RecordSimulatedScans(0);
    // The scan counter stays at 1 until all segments of the scan are recorded.
    EXPECT_EQ(iNextScan, 1);
    EXPECT_EQ(LammSolverState.bStepLimitActive, 1);
    EXPECT_NEAR(LammSolverState.dStepLimitTime, 100.0 + 2 * segment, 1e-9);
    EXPECT_NEAR(100 * segment, 29.63,
                0.005); // one scan takes 29.63 s // time + elapsed part (one segment) + one segment

    // The whole run: scan 1 ends 100 segments after its time; every radius is recorded at the time the
    // scanner passed it.
    const int calls = RunScriptedSolver(0.0);
    EXPECT_EQ(LammSolverState.bSimulationRunning, 0);
    // One-second steps alone reach 300 s in 300 calls; landing on segment ends adds more.
    EXPECT_GT(calls, 300);
    for (int i = 1; i <= 2; ++i) {
        const double t0 = pScanHeaders[i].dTime;
        for (int k = 1; k <= 25; ++k) {
            const double r = ppfRadius[i][k];
            // A segment covers 1.2/100 = 0.012 cm. For a radius near 6.6 about 50 segments have
            // passed, some 14.8 s after the scan time; the tolerance of two segments absorbs
            // rounding at a segment edge.
            const double reached =
                t0 + std::floor((r - 6.0) / 0.012) * segment; // segment j ends at t0+(j+1)Δ
            EXPECT_NEAR(ppfFit[i][k], 0.001 * reached + r, 0.001 * 2 * segment + 1e-5) << i << " " << k;
        }
        // Subtracting the 1.2 cm between the ends leaves the time part alone, about 0.001 * 29.6.
        EXPECT_GT(ppfFit[i][25] - ppfFit[i][1] - 1.2, 0.001 * 25); // the bottom is recorded ~29.6 s later
    }
}

bool PressKeyOnThirdPoll() {
    // The counter lives as long as the process and is not reset, so the hook reports a key once,
    // on its third call.
    static int polls = 0;
    return ++polls == 3;
}

TEST_F(RecordingTest, KeyPressStopsAfterStoringTheScanAndReadoutsAreDrawn) {
    ScanSetFixture set({10.0, 20.0, 30.0, 40.0}, 25);
    SetKeyPollHook(&PressKeyOnThirdPoll);
    RunScriptedSolver(0.0);
    EXPECT_EQ(LammSolverState.bSimulationRunning, 0);
    EXPECT_TRUE(bAbort);
    EXPECT_NEAR(ppfFit[3][5], 0.001 * 30 + ppfRadius[3][5], 1e-5); // stored although the key was pressed
    EXPECT_EQ(ppfFit[4][5], 0.0f);
    bAbort = false;
    SetKeyPollHook(nullptr);

    // Static because the lambda captures nothing and can still reach them; they are cleared in
    // case the test is repeated.
    static std::vector<std::string> texts;
    static std::vector<std::pair<int, int>> positions;
    texts.clear();
    positions.clear();
    LammServices services;
    services.pfnDrawText = [](TXLAWindow*, int x, int y, const char* text) {
        texts.emplace_back(text);
        positions.emplace_back(x, y);
    };
    SetLammServices(services);
    bShowSimulationProgress = 1;
    LammSolverState.pSolverWindow =
        reinterpret_cast<TXLAWindow*>(&services); // any window: only handed to the hook
    // Time 5 is before the next scan at 10, so the call draws the read-outs without storing a
    // scan.
    LammSolverState.dSimTime = 5;
    dNextScanTime = 10;
    LammSolverState.dTimeStep = 0.5;
    LammSolverState.nTimeSteps = 7;
    RecordSimulatedScans(0.125);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "#it = 7   ");
    EXPECT_EQ(texts[1], "dt = 0.500000 sec  ");
    EXPECT_EQ(texts[2], "t = 5 sec  ");
    EXPECT_EQ(texts[3], "ri=0.125000  ");
    // Listed in drawing order, which is not top to bottom: the step count at y = 90 comes before
    // dt at y = 70.
    const std::pair<int, int> expected[] = {{10, 90}, {10, 70}, {10, 110}, {10, 130}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(positions[size_t(i)], expected[i]);
    LammSolverState.pSolverWindow = nullptr;
    RecordSimulatedScans(0.125);
    EXPECT_EQ(texts.size(), 4u); // no window: no read-outs
}

} // namespace
