// The continuous-distribution run: c(s) of two simulated species with noise (peaks, integrals, rmsd, the
// chi-square ratio of the F test, the systematic noise recovered; by either regularization), the largest observable s, the model table
// against the hydrodynamic relations, the fixed buffer concentration, the interrupts, light-scattering data in
// g(2) form, the fixed distribution, both regularizations and the reuse of two-dimensional kernels.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/dls_file.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_grid.h"
#include "distributions/dls_targets.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_run.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "distributions/max_entropy.h"
#include "distributions/regularization.h"
#include "distributions/simulation_arrays.h"
#include "equilibrium/equilibrium_kernel.h"
#include "fitting/buffer_mismatch_model.h"
#include "fitting/equilibrium_kernel.h"
#include "fitting/fit_state.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/solver_state.h"
#include "lamm/lamm_settings.h"
#include "lamm/lamm_threads.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "platform/script_gtest.h"
#include "plot/winplot.h"
#include "tests/distributions/scan_set_fixture.h"
#include "tests/support/store_access.h"

namespace {

const double kOmega2 = std::pow(50000 * 2 * M_PI / 60, 2);

std::vector<double> ScanTimes(int scans) {
    std::vector<double> t;
    for (int i = 0; i < scans; ++i)
        t.push_back(600 + 300.0 * i);
    return t;
}

// Systematic noise of the two-species data: time-invariant over radius, radially invariant per scan.
double TINoise(double r) {
    return 0.02 * std::sin(2 * M_PI * (r - 6) / 0.3);
}
double RINoise(int scan) {
    return 0.01 * std::cos(scan);
}

class RunTest : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        InstallUserInterfaceServices();
        ResetLammSolverSettings();
        ResetModelFlagState();
        ResetModelSettings();
        ResetModelOptions();
        AllocParameterStore();
        bModelDiscreteSpecies = 0;
        bModelContinuous = 1;
        bModelCofS = 1;
        bAbsorbanceData = 1;
        bIntensityData = 0;
        bDlsData = 0;
        bEquilibriumData = 0;
        bSimulateTimeResolution = 0;
        bSimulateRadialResolution = 0;
        fScanVelocity = 0;
        bFixedDistribution = 0;
        InhomogeneousSolvent.bInhomogeneousSolvent = 0;
        Writable(fStartTime) = 0;
        bQuietContiRun = bFinalContiEvaluation = bMonteCarloRunning = 0;
        bShowBothRegularizations = false;
        bMaxEntRegularization = false;
        bTikhonovRegularization = true;
        bFitTINoise = bFitRINoise = bFitBaseline = 0;
        Writable(bLogGrid) = 0;
        Writable(bSGridFromFile) = 0;
        bQuietBatch = 1;
        bFitRunning = 0;
        bFitAbort = 0;
        bAbort = false;
        fTemperatureK = 293.15f;
        Writable(fVbar) = 0.73f;
        Writable(fBufferDensity) = 1.0f;
        Writable(fBufferViscosity) = 1.0f;
        Writable(fVbarRho) = 0.73f;
        Writable(fFrictionalRatio) = 1.2f;
        nLammThreads = 2;
        bRampRotorSpeed = 0;
        bTimesFromW2t = 1;
        DistributionGridServices.pfnResetDistributionData = &ResetDistributionData;
        DistributionGridServices.pfnBuildDistributionPlot = &BuildDistributionPlot;
        folder = std::filesystem::current_path() /
                 ("tolvex_run_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(folder);
        szSdistPath = (folder / "sdist.RA1").string();
    }
    void TearDown() override {
        ResetDistributionData();
        FreeKernelMatrix(0);
        FreeNormalEquations(DistributionUnknowns());
        FreeSimulationArrays();
        bSizeShapeGrid = bSizeShapeDiscrete = bFirstGridPointDiscrete = bTimeCourseModel = 0;
        bFixedBufferColumn = 0;
        DistributionGridServices = {};
        if (pfTINoise) free_vector(pfTINoise, 1, nTINoise);
        if (pfRINoise) free_vector(pfRINoise, 1, nRINoise);
        pfTINoise = pfRINoise = nullptr;
        ResetLammSolverSettings();
        ResetModelFlagState();
        ResetModelSettings();
        ResetModelOptions();
        bAbsorbanceData = 0;
        bQuietBatch = 0;
        nLammThreads = 1;
        bFitTINoise = bFitRINoise = bFitBaseline = 0;
        bMaxEntRegularization = true;
        bTikhonovRegularization = false;
        bAbort = false;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        szSdistPath.clear();
        TScriptedTest::TearDown();
    }

    // The scan headers of a velocity run at 50 000 rpm, no ramp; the fit window and the noise arrays.
    void PrepareScans(int scans, int points, double left, double right) {
        for (int i = 1; i <= scans; ++i) {
            pScanHeaders[i].dOmega2t = kOmega2 * pScanHeaders[i].dTime;
            pScanHeaders[i].dAccelerationRate = 1e6;
        }
        fFitLeftLim = float(left);
        fFitRightLim = float(right);
        iGridFitFirst = 1;
        while (pfGridRadius[iGridFitFirst] < left - 1e-4)
            ++iGridFitFirst;
        iGridFitLast = points;
        while (pfGridRadius[iGridFitLast] > right + 1e-4)
            --iGridFitLast;
        fGridSignalCount = float(points) * float(scans);
        nTINoise = points;
        nRINoise = scans;
        pfTINoise = vector(1, points);
        pfRINoise = vector(1, scans);
        for (int k = 1; k <= points; ++k)
            pfTINoise[k] = 0;
        for (int j = 1; j <= scans; ++j)
            pfRINoise[j] = 0;
    }
    // The grid settings as the parameter store holds them (the run copies the vector back).
    void Settings(float lo, float hi, float points, float confidence) {
        Writable(pfFitVector)[1] = lo;
        Writable(pfFitVector)[5] = hi;
        Writable(pfFitVector)[9] = points;
        Writable(pfFitVector)[2] = confidence;
        Writable(pfFitVector)[3] = 0.73f;
        Writable(pfFitVector)[7] = 1.0f;
        Writable(pfFitVector)[11] = 1.2f;
        Writable(pfFitVector)[12] = 0.01002f;
        Writable(pfFitVector)[4] = fHydration;
        Writable(pfFitVector)[13] = Writable(fMeniscus) = 6.0f;
        Writable(pfFitVector)[14] = Writable(fBottom) = 7.2f;
        Writable(pfFitVector)[15] = Writable(fBaseline) = 0;
    }
    // Signal of the two species (2 S and 6 S at f/f0 1.2, 0.5 each) with Gaussian noise of rms 0.005 and the
    // systematic noise when asked, written into the scans.
    void TwoSpecies(bool bSystematic) {
        const int scans = nScans, points = nGridPoints;
        const double s[] = {0, 2.0, 6.0};
        const double D[] = {0, DFromM(float(CalculateM(2.0f)), 20), DFromM(float(CalculateM(6.0f)), 20)};
        const double vbar[] = {0, 0.73, 0.73};
        ASSERT_NEAR(D[1], 1.0440e-6, 2e-9);
        ASSERT_NEAR(D[2], 6.0275e-7, 2e-9);
        ASSERT_TRUE(AllocKernelMatrix(2, scans, points));
        nDistributionPoints = 2;
        LammSolverState.nGridSizeInUse = nGridSize;
        // Simulated with the scheme of the run's kernels.
        bMovingHatAlgorithm = 1;
        bClaverieAlgorithm = 0;
        ASSERT_EQ(AllocSimulationArrays(), 1);
        RunSVContiSedList(nullptr, 2, s, D, vbar);
        std::mt19937 random(20231);
        std::normal_distribution<double> noise(0.0, 0.005);
        for (int j = 1; j <= scans; ++j)
            for (int k = 1; k <= points; ++k) {
                double y = 0.5 * pppfKernel[1][j][k] + 0.5 * pppfKernel[2][j][k] + noise(random);
                if (bSystematic) y += TINoise(pfGridRadius[k]) + RINoise(j);
                ppfSignal[j][k] = float(y);
            }
        FreeKernelMatrix(2);
        nDistributionPoints = 0;
    }
    double Rmsd() const {
        double sum = 0;
        int count = 0;
        for (int j = 1; j <= nScans; ++j)
            for (int k = iGridFitFirst; k <= iGridFitLast; ++k) {
                const double d = ppfSignal[j][k] - ppfFit[j][k];
                sum += d * d;
                ++count;
            }
        return std::sqrt(sum / count);
    }
    // Grid values of the local maxima of the density above a tenth of the largest.
    std::vector<double> Peaks() const {
        std::vector<double> peaks;
        const float* c = pDistribution[1];
        float top = 0;
        for (int j = 1; j <= nDistributionPoints; ++j)
            top = std::max(top, c[j]);
        for (int j = 2; j < nDistributionPoints; ++j)
            if (c[j] > 0.1f * top && c[j] >= c[j - 1] && c[j] > c[j + 1]) peaks.push_back(pDistribution[0][j]);
        return peaks;
    }

    std::filesystem::path folder;
    int nTINoise = 0, nRINoise = 0;
};

TEST_F(RunTest, CofSOfTwoSpeciesFindsTheirPeaksAmountsAndNoise) {
    ScanSetFixture set(ScanTimes(40), 591, 6.0, 7.2, 50000, 20, 6.010, 7.190);
    PrepareScans(40, 591, 6.05, 7.10);
    const int window = iGridFitLast - iGridFitFirst + 1;
    ASSERT_EQ(window, 526);
    struct Case {
        const char* name;
        float confidence;
        bool bNoise;
        double ratio; // F^-1(P; nu, nu), nu = window x 40 - 100
        double signal1, signal2;
        bool bMaxEnt = false;
    };
    const Case cases[] = {
        {"P 0.68", 0.68f, false, 1.006485, 0.500, 0.500},
        {"P 0.95", 0.95f, false, 1.022995, 0.500, 0.500},
        {"TI and RI noise", 0.68f, true, 1.006485, 0.502, 0.501},
        {"maximum entropy, P 0.68", 0.68f, false, 1.006485, 0.500, 0.500, true},
        {"maximum entropy, TI and RI noise", 0.68f, true, 1.006485, 0.502, 0.501, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoSpecies(c.bNoise);
        bFitTINoise = bFitRINoise = c.bNoise ? 1 : 0;
        bMaxEntRegularization = c.bMaxEnt;
        bTikhonovRegularization = !c.bMaxEnt;
        Settings(0.5f, 12.0f, 100, c.confidence);
        bFitAvailable = 0;
        RunContiSed(nullptr);
        ASSERT_EQ(nDistributionPoints, 100);
        EXPECT_EQ(bFitAvailable, 1);
        EXPECT_EQ(pppfKernel, nullptr) << "the one-dimensional kernels are freed with the result";
        EXPECT_NEAR(fTargetChiSquareRatio, c.ratio, 2e-6);
        EXPECT_NEAR(fDegreesOfFreedom, window * 40 - 100, 0.5);
        EXPECT_NEAR(dChiSquareFinal / dChiSquareMin, c.ratio, 2e-4);
        EXPECT_NEAR(Rmsd(), 0.005, 0.03 * 0.005);
        const std::vector<double> peaks = Peaks();
        ASSERT_EQ(peaks.size(), 2u);
        EXPECT_NEAR(peaks[0], 2.0, 0.116);
        EXPECT_NEAR(peaks[1], 6.0, 0.116);
        float signal = 0, mean = 0, total = 0;
        IntegrateDistribution(1, 3, &signal, &mean, &total, nullptr, nullptr, nullptr);
        EXPECT_NEAR(signal, c.signal1, 0.010);
        EXPECT_NEAR(mean, 2.00, 0.02);
        IntegrateDistribution(5, 7, &signal, &mean, &total, nullptr, nullptr, nullptr);
        EXPECT_NEAR(signal, c.signal2, 0.010);
        EXPECT_NEAR(mean, 6.00, 0.03);
        if (c.bNoise) {
            // The elimination fixes TI and RI up to a constant: compare after removing the means.
            double tiMean = 0, tiTrue = 0, riMean = 0, riTrue = 0;
            for (int k = iGridFitFirst; k <= iGridFitLast; ++k) {
                tiMean += pfTINoise[k] / window;
                tiTrue += TINoise(pfGridRadius[k]) / window;
            }
            for (int j = 1; j <= 40; ++j) {
                riMean += pfRINoise[j] / 40;
                riTrue += RINoise(j) / 40;
            }
            // rms deviations: the point-wise TI still carries the data noise averaged over 40 scans.
            double ti2 = 0, ri2 = 0;
            for (int k = iGridFitFirst; k <= iGridFitLast; ++k)
                ti2 += std::pow(pfTINoise[k] - tiMean - TINoise(pfGridRadius[k]) + tiTrue, 2) / window;
            for (int j = 1; j <= 40; ++j)
                ri2 += std::pow(pfRINoise[j] - riMean - RINoise(j) + riTrue, 2) / 40;
            EXPECT_LT(std::sqrt(ti2), 0.003);
            EXPECT_LT(std::sqrt(ri2), 0.001);

        }
        // The Lamm settings after every run.
        EXPECT_EQ(bClaverieAlgorithm, 1);
        EXPECT_EQ(bAutoFEAlgorithm, 1);
        EXPECT_EQ(bMovingHatAlgorithm, 0);
        EXPECT_EQ(bFixedTimeStep, 0);
    }
}

// Small data for the control paths: scans at 600 s and after, radii 6.010 .. 7.190, a smooth signal.
struct SmallSet {
    ScanSetFixture set;
    explicit SmallSet(int scans, int points = 119)
        : set(ScanTimes(scans), points, 6.0, 7.2, 50000, 20, 6.010, 7.190) {}
};

// Boundaries of height 0.5 and width 0.02 cm at 6.2 + 0.05 j cm in scans j = 1..scans.
static void SteppedBoundaries(int scans, int points) {
    for (int j = 1; j <= scans; ++j)
        for (int k = 1; k <= points; ++k)
            ppfSignal[j][k] = float(0.5 / (1 + std::exp(-(pfGridRadius[k] - 6.2 - 0.05 * j) / 0.02)));
}

TEST_F(RunTest, LargestObservableSStopsARunButNotAQuietRun) {
    SmallSet data(3);
    PrepareScans(3, 119, 6.05, 7.10);
    SteppedBoundaries(3, 119);
    Settings(0.5f, 150.0f, 100, 0.68f);
    bMovingHatAlgorithm = 0;
    bFitAvailable = 0;
    TScript::AnswerBox("", "sedimentation coefficient #69 (103.187S) is exceeding maximum observable s-values "
                           "(102.336S)\nfor given rotor speed, time of first scan, and outer data limit\nload "
                           "earlier scans or reduce maximal size of species",
                       kIdOk);
    RunContiSed(nullptr);
    EXPECT_NEAR(fMaxObservableS, 102.336, 0.001);
    EXPECT_NEAR(fOmegaSquared, kOmega2, 1e-3 * kOmega2);
    EXPECT_EQ(bFitAvailable, 0);
    EXPECT_EQ(bMovingHatAlgorithm, 1) << "an early stop leaves the moving hat in force";
    EXPECT_EQ(pdKernelListS, nullptr) << "the lists are released";
    // Quiet: the same grid is solved without the check.
    bQuietContiRun = 1;
    RunContiSed(nullptr);
    bQuietContiRun = 0;
    EXPECT_EQ(TScript::Records("box").size(), 1u);
    ASSERT_NE(pdSolution, nullptr);
    double sum = 0;
    for (int j = 1; j <= 100; ++j)
        sum += pdSolution[j];
    EXPECT_GT(sum, 0.3);
}

// Grid arrays of n points owned by the test (the model table writes into them).
struct TableGrid {
    int n;
    explicit TableGrid(int points) : n(points) {
        for (float*& p : pDistribution)
            p = vector(1, n);
        pfMolarMassGrid = vector(1, n);
        for (int j = 1; j <= n; ++j)
            pDistribution[0][j] = pDistribution[1][j] = pDistribution[2][j] = pfMolarMassGrid[j] = 0;
        nDistributionPoints = n;
    }
    ~TableGrid() {
        for (float*& p : pDistribution) {
            free_vector(p, 1, n);
            p = nullptr;
        }
        free_vector(pfMolarMassGrid, 1, n);
        pfMolarMassGrid = nullptr;
        nDistributionPoints = 0;
    }
};

// A run on a set made from a distribution (Generate asks for it) repaints the window when it ends; other runs
// leave the repaint to their command.
TEST_F(RunTest, RunAfterGenerateRepaintsTheWindowAtItsEnd) {
    SmallSet data(3);
    PrepareScans(3, 119, 6.05, 7.10);
    SteppedBoundaries(3, 119);
    static int repaints = 0;
    DistributionDisplay.pfnRepaint = [](TXLAWindow*) { ++repaints; };
    for (const char flag : {0, 1}) {
        repaints = 0;
        bRepaintAfterContiRun = flag;
        Settings(0.5f, 10.0f, 20, 0.68f);
        bFitAvailable = 0;
        RunContiSed(nullptr);
        EXPECT_EQ(bFitAvailable, 1) << int(flag);
        EXPECT_EQ(repaints, flag) << int(flag);
    }
    bRepaintAfterContiRun = 0;
    DistributionDisplay.pfnRepaint = nullptr;
}

TEST_F(RunTest, ModelTableGivesSDAndMOfEveryGridPoint) {
    TableGrid grid(3);
    double s = 0, D = 0;
    float M = 0;
    // Row 11, c(s): M and D from s at f/f0 1.2.
    pDistribution[0][2] = 4.0f;
    ASSERT_TRUE(PrepareGridPoint(2, 20, s, D, M));
    EXPECT_NEAR(M, 48914, 1);
    EXPECT_NEAR(D, 7.3822e-7, 2e-11);
    EXPECT_EQ(pfMolarMassGrid[2], M);
    EXPECT_EQ(LammSolverState.dSolverD, D);
    // Row 21, c(M): D and s from M.
    bModelCofS = 0;
    pfMolarMassGrid[2] = 100000;
    ASSERT_TRUE(PrepareGridPoint(2, 20, s, D, M));
    EXPECT_NEAR(D, 5.8165e-7, 2e-11);
    EXPECT_NEAR(s, 6.4432, 1e-4);
    // Row 13, bimodal f/f0: the second f/f0 inside its s range only.
    bModelBimodalFf0 = 1;
    Writable(fBimodalFf0) = 2.0f;
    Writable(fBimodalSMin) = 3;
    Writable(fBimodalSMax) = 5;
    for (float sx : {4.0f, 6.0f}) {
        pDistribution[0][2] = sx;
        ASSERT_TRUE(PrepareGridPoint(2, 20, s, D, M));
        const bool bInside = sx < 5;
        EXPECT_NEAR(M, bInside ? CalculateMff02(sx, 2.0f) : CalculateM(sx), 1e-3 * M) << sx;
        EXPECT_NEAR(D, bInside ? DFromMff0(M, 20, 2.0f) : DFromM(M, 20), 1e-4 * D) << sx;
    }
    bModelBimodalFf0 = 0;
    // Rows 22 to 24: point 1 of the models with a discrete component.
    Writable(fDiscreteComponentS) = 0.34f;
    Writable(fDiscreteComponentD) = 7.0f;
    Writable(fDiscreteComponentM) = 350;
    bModelCofSDiscrete = 1;
    ASSERT_TRUE(PrepareGridPoint(1, 20, s, D, M));
    EXPECT_EQ(pDistribution[0][1], 0.34f);
    EXPECT_NEAR(D, 7e-7, 1e-12);
    EXPECT_NEAR(M, MFromSD(0.34f, 7e-7f, 20), 1e-3);
    bModelCofSDiscrete = 0;
    bModelCofSDiscrete2 = 1;
    ASSERT_TRUE(PrepareGridPoint(1, 20, s, D, M));
    EXPECT_EQ(M, 350.0f);
    EXPECT_NEAR(D, DFromMS(350, 0.34f, 20), 1e-12);
    bModelCofSDiscrete2 = 0;
    bBufferMismatch = 1;
    DistributionDisplay.pfnBufferSpecies = [](double& bs, double& bd) {
        bs = 0.2;
        bd = 1e-5;
    };
    pfMolarMassGrid[1] = 1234;
    ASSERT_TRUE(PrepareGridPoint(1, 20, s, D, M));
    EXPECT_EQ(s, 0.2);
    EXPECT_EQ(D, 1e-5);
    EXPECT_NEAR(pfMolarMassGrid[1], MFromSD(0.2f, 1e-5f, 20), 1e-3);
    EXPECT_EQ(fCurrentM, 1234.0f) << "the buffer point keeps the grid's M";
    DistributionDisplay.pfnBufferSpecies = nullptr;
    bBufferMismatch = 0;
}

TEST_F(RunTest, SizeAndShapePointsStoreDAndRadiusAndRefuseDZero) {
    bModelCofS = 0;
    bModelCofSff0 = 1;
    Writable(nSizeShapePoints) = 3;
    std::vector<float> S = {0, 2, 4, 1e-35f}, // the last overflows 1/D: D = 0
                        Mv = {0, 20000, 60000, 60000}, Ff0 = {0, 1.2f, 1.2f, 1.2f};
    std::vector<float> Dv(4), Rh(4);
    pfSizeShapeS = S.data();
    pfSizeShapeM = Mv.data();
    pfSizeShapeFf0 = Ff0.data();
    pfSizeShapeD = Dv.data();
    pfSizeShapeRh = Rh.data();
    TableGrid grid(3);
    double s = 0, D = 0;
    float M = 0;
    ASSERT_TRUE(PrepareGridPoint(2, 20, s, D, M));
    EXPECT_NEAR(Dv[2], DFromMS(60000, 4, 20), 1e-12);
    EXPECT_NEAR(Rh[2], DFromStokesRadius(Dv[2], 20) * 1e9, 1e-4);
    TScript::AnswerBox("", "error: D = 0 encountered species #3", kIdOk);
    EXPECT_FALSE(PrepareGridPoint(3, 20, s, D, M));
    pfSizeShapeS = pfSizeShapeM = pfSizeShapeFf0 = pfSizeShapeD = pfSizeShapeRh = nullptr;
    Writable(nSizeShapePoints) = 0;
}

TEST_F(RunTest, FixedBufferConcentrationNeedsTIAndRINoise) {
    SmallSet data(5);
    PrepareScans(5, 119, 6.05, 7.10);
    for (int j = 1; j <= 5; ++j)
        for (int k = 1; k <= 119; ++k)
            ppfSignal[j][k] = float(0.5 / (1 + std::exp(-(pfGridRadius[k] - 6.2 - 0.05 * j) / 0.02)) + 0.01 * j);
    bModelCofS = 0;
    bBufferMismatch = 1;
    bFitBufferSignal = 0;
    BufferMismatchModel.dBufferSignal = 0.3;
    DistributionDisplay.pfnBufferSpecies = [](double& bs, double& bd) {
        bs = 0.2;
        bd = 1e-5;
    };
    // Another noise model: refused after its message, nothing stored.
    Settings(1, 10, 20, 0.68f);
    bFitTINoise = 1;
    TScript::AnswerBox("ERROR",
                       "buffer mismatch with fixed concentration not implemented in c(s) for this noise model\n"
                       "(need RI+TI noise)",
                       kIdOk);
    bFitAvailable = 0;
    RunContiSed(nullptr);
    EXPECT_EQ(bFitAvailable, 0);
    // TI and RI: the buffer column keeps its concentration, the regularization sees the others.
    bFitRINoise = 1;
    RunContiSed(nullptr);
    EXPECT_EQ(bFitAvailable, 1);
    EXPECT_EQ(nRegularizedUnknowns, 19);
    EXPECT_EQ(dFixedBufferConc, 0.3);
    EXPECT_EQ(BufferMismatchModel.dBufferSignal, 0.3) << "the fixed signal stays";
    EXPECT_FLOAT_EQ(pDistribution[1][1], 0.3f) << "point 1 keeps its amplitude";
    DistributionDisplay.pfnBufferSpecies = nullptr;
    BufferMismatchModel = TBufferMismatchRecord{};
    bBufferMismatch = 0;
}

TEST_F(RunTest, KeyDuringKernelsOrNormalEquationsStoresNothing) {
    SmallSet data(3);
    PrepareScans(3, 119, 6.05, 7.10);
    SteppedBoundaries(3, 119);
    Settings(1, 10, 10, 0.68f);
    // During the kernel list: the kernels go, the interrupt is noted and told, as during the normal equations
    // below: the same key gives the same answer whichever step it stops.
    bRealtimeStopRequest = 0;
    TScript::PressKeyAfterPolls(1);
    TScript::AnswerBox("", "user interrupt", kIdOk);
    RunContiSed(nullptr);
    EXPECT_EQ(bRealtimeStopRequest, 1);
    EXPECT_EQ(pppfKernel, nullptr);
    ASSERT_EQ(TScript::Records("box").size(), 1u);
    EXPECT_EQ(TScript::Records("box")[0].sText, "user interrupt");
    EXPECT_EQ(TScript::Records("box")[0].sOwner, "none");
    TScript::ClearTranscript();
    bAbort = false;
    // During the normal equations of equilibrium data (the kernels poll once per scan and grid point).
    bModelCofS = 0;
    bEquilibriumData = 1;
    InstallEquilibriumKernel();
    Settings(10000, 100000, 10, 0.68f);
    bFitAvailable = 0;
    bRealtimeStopRequest = 0;
    TScript::PressKeyAfterPolls(10 * 3 + 1);
    TScript::AnswerBox("", "user interrupt", kIdOk);
    RunContiSed(nullptr);
    EXPECT_EQ(bRealtimeStopRequest, 1);
    EXPECT_EQ(bFitAvailable, 0) << "nothing is stored";
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sOwner, "none");
    EXPECT_EQ(bMovingHatAlgorithm, 1);
    pfnEquilibriumKernel = nullptr;
    bEquilibriumData = 0;
    bAbort = false;
}

// A grid far too fine for the data (100 000 s values over 3 scans): the run says that the grid is at fault and
// what to change, rather than blaming the memory or the number of scans; nothing is allocated or solved.
TEST_F(RunTest, AGridTooFineForTheMemoryIsToldAsSuch) {
    SmallSet data(3);
    PrepareScans(3, 119, 6.05, 7.10);
    SteppedBoundaries(3, 119);
    Settings(1, 10, 100000, 0.68f);
    bFitAvailable = 0;
    TScript::AnswerBox("ERROR", "a grid of 100000 points is too fine", kIdOk);
    RunContiSed(nullptr);
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].sText.find("-> enter a lower resolution (fewer grid points)"), std::string::npos);
    EXPECT_EQ(boxes[0].sText.find("fewer scans"), std::string::npos) << boxes[0].sText;
    EXPECT_EQ(boxes[0].sText.find("increase memory"), std::string::npos);
    EXPECT_EQ(pppfKernel, nullptr);
    EXPECT_EQ(pdNormalVector, nullptr);
    EXPECT_EQ(bFitAvailable, 0);

    // The grid that fits is run as usual.
    TScript::ClearTranscript();
    Settings(1, 10, 10, 0.68f);
    RunContiSed(nullptr);
    EXPECT_TRUE(TScript::Records("box").empty());
    EXPECT_EQ(bFitAvailable, 1);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(RunTest, FixedDistributionGivesTheKernelCombinationAndQuietRunFillsTheWindow) {
    SmallSet data(3);
    PrepareScans(3, 119, 6.05, 7.10);
    SteppedBoundaries(3, 119);
    Settings(1, 10, 10, 0.68f);
    RunContiSed(nullptr); // the grid
    ASSERT_EQ(nDistributionPoints, 10);
    // Quiet: c and the fits of the evaluation, the totals; nothing with bFitAbort.
    bFitAbort = 1;
    EXPECT_FALSE(RunContiSedQuiet(nullptr));
    bFitAbort = 0;
    ASSERT_TRUE(AllocKernelMatrix(10, 3, 119));
    ASSERT_TRUE(AllocNormalEquations(10, 3, 119));
    bFitAvailable = 0;
    EXPECT_TRUE(RunContiSedQuiet(nullptr));
    EXPECT_EQ(bQuietContiRun, 0);
    EXPECT_EQ(bFitAvailable, 1);
    double sum = 0;
    for (int j = 1; j <= 10; ++j)
        sum += pdSolution[j];
    EXPECT_NEAR(fDistributionSum, sum, 1e-5 * sum);
    // Fixed distribution: c as loaded, fits the kernel combination, nothing regularized.
    for (int j = 1; j <= 10; ++j)
        pDistribution[1][j] = j == 4 ? 0.5f : 0.0f;
    bFixedDistribution = 1;
    dChiSquareMin = -1;
    RunContiSed(nullptr);
    EXPECT_EQ(dChiSquareMin, -1) << "no regularization";
    EXPECT_EQ(pppfKernel, nullptr);
    // The fit is half the kernel of grid point 4 (s = 4 S): a boundary whose plateau is 0.5 e^(-2 w^2 s t).
    const double plateau = 0.5 * std::exp(-2 * kOmega2 * pDistribution[0][4] * 1e-13 * 600);
    EXPECT_NEAR(ppfFit[1][110], plateau, 3e-3);
    EXPECT_LT(ppfFit[1][1], 0.5 * plateau) << "meniscus side of the boundary";
    bFixedDistribution = 0;
}

TEST_F(RunTest, BothRegularizationsKeepTheTikhonovSolutionSecond) {
    SmallSet data(3);
    PrepareScans(3, 119, 6.05, 7.10);
    SteppedBoundaries(3, 119);
    Settings(1, 10, 10, 0.68f);
    bShowBothRegularizations = true;
    RunContiSed(nullptr);
    bShowBothRegularizations = false;
    ASSERT_NE(pDistributionPlot, nullptr);
    ASSERT_EQ(pDistributionPlot->nCurves, 2);
    EXPECT_EQ(pDistributionPlot->GetCurveColor(1), TColor(0xFF0000));
    double c2 = 0;
    for (int j = 1; j <= 10; ++j)
        c2 += pDistribution[2][j];
    EXPECT_GT(c2, 0) << "the Tikhonov-Phillips solution";
}

TEST_F(RunTest, SecondTwoDimensionalRunReusesKernelsUntilTheGridChanges) {
    SmallSet data(3);
    PrepareScans(3, 119, 6.05, 7.10);
    SteppedBoundaries(3, 119);
    bModelCofS = 0;
    bModelCofSff0 = 1;
    Settings(1, 10, 5, 0.68f);
    Writable(pfFitVector)[10] = 1.0f; // f/f0 from 1 to 2 in 3 levels
    Writable(pfFitVector)[6] = 2.0f;
    Writable(pfFitVector)[8] = 3.0f;
    RunContiSed(nullptr);
    ASSERT_EQ(nSizeShapePoints, 15);
    ASSERT_NE(pppfKernel, nullptr) << "two-dimensional kernels stay";
    float*** kernels = pppfKernel;
    const float k1 = pppfKernel[7][2][60];
    bDataChanged = 0;
    pppfKernel[7][2][60] = 12345.0f; // a rebuilt kernel would lose this
    RunContiSed(nullptr);
    EXPECT_EQ(pppfKernel, kernels);
    EXPECT_EQ(pppfKernel[7][2][60], 12345.0f);
    Writable(pfFitVector)[8] = 4.0f; // another f/f0 count: new kernels
    RunContiSed(nullptr);
    ASSERT_EQ(nSizeShapePoints, 20);
    EXPECT_NE(pppfKernel[7][2][60], 12345.0f);
    (void)k1;
}

// The kernel matrix is kept between Runs of the same shape and cleared for the next one: Runs after Runs of
// other models and sizes, on memory poisoned between them, give the results of Runs from a fresh start (the
// kept memory released), to the bit.
TEST_F(RunTest, KeptKernelMemoryLeavesNothingToTheNextRun) {
    SmallSet data(3);
    PrepareScans(3, 119, 6.05, 7.10);
    SteppedBoundaries(3, 119);
    struct Result {
        std::vector<float> c, fit;
        double chi2 = 0;
    };
    auto run = [&](bool lsg, float points) {
        bModelCofS = lsg ? 0 : 1;
        bModelLsgStar = lsg ? 1 : 0;
        Settings(1, 10, points, 0.68f);
        RunContiSed(nullptr);
        Result r;
        for (int j = 1; j <= nDistributionPoints; ++j)
            r.c.push_back(pDistribution[1][j]);
        for (int j = 1; j <= 3; ++j)
            for (int k = 1; k <= 119; ++k)
                r.fit.push_back(ppfFit[j][k]);
        r.chi2 = dChiSquareFinal;
        EXPECT_EQ(pppfKernel, nullptr);
        return r;
    };
    auto poison = [](int n) { // the kept memory of that shape, filled with NaN
        ASSERT_TRUE(AllocKernelMatrix(n, 3, 119));
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= 3; ++j)
                for (int k = 0; k <= 119; ++k)
                    pppfKernel[i][j][k] = std::nanf("");
        FreeKernelMatrix(n);
    };
    struct Case {
        const char* name;
        bool lsg;
        float points;
    } cases[] = {{"c(s), 10 points", false, 10}, {"ls-g*(s), 10 points", true, 10},
                 {"c(s), 12 points", false, 12}, {"ls-g*(s), 12 points", true, 12}};
    std::vector<Result> fresh;
    for (const Case& c : cases) {
        ReleaseKernelMatrix();
        fresh.push_back(run(c.lsg, c.points));
    }
    // every case after every other one, the kept memory poisoned in between when the shapes agree
    for (std::size_t a = 0; a < std::size(cases); ++a)
        for (std::size_t b = 0; b < std::size(cases); ++b) {
            SCOPED_TRACE(std::string(cases[a].name) + " then " + cases[b].name);
            ReleaseKernelMatrix();
            run(cases[a].lsg, cases[a].points);
            if (cases[a].points == cases[b].points) poison(int(cases[b].points));
            const Result r = run(cases[b].lsg, cases[b].points);
            ASSERT_EQ(r.c.size(), fresh[b].c.size());
            for (std::size_t j = 0; j < r.c.size(); ++j)
                EXPECT_EQ(r.c[j], fresh[b].c[j]) << "c " << j + 1;
            for (std::size_t k = 0; k < r.fit.size(); ++k)
                ASSERT_EQ(r.fit[k], fresh[b].fit[k]) << "fit " << k;
            EXPECT_EQ(r.chi2, fresh[b].chi2);
        }
    bModelLsgStar = 0;
    bModelCofS = 1;
}

TEST_F(RunTest, FieldAutocorrelationIsAskedForOnce) {
    SmallSet data(2, 20);
    bDlsData = 1;
    bModelCofS = 0;
    bModelDlsIRh = 1;
    DlsHeader headers[3] = {};
    for (DlsHeader& h : headers) {
        h.bFieldAcf = 0;
        h.nPoints = 20;
        h.fRefractiveIndex = 1.33f;
        h.fWavelength = 633e-9f;
        h.fScatteringAngle = 90;
        h.fTemperature = 20;
    }
    pDlsHeaders = headers;
    for (int j = 1; j <= 2; ++j)
        for (int k = 1; k <= 20; ++k)
            ppfSignal[j][k] = 0.25f;
    const float before = ppfSignal[1][5];
    bMovingHatAlgorithm = 0;
    TScript::AnswerBox("ERROR", "DLS data for this model must be field autocorrelation g(1) - transform?", kIdNo);
    RunContiSed(nullptr);
    EXPECT_EQ(ppfSignal[1][5], before) << "No changes nothing";
    EXPECT_EQ(bMovingHatAlgorithm, 0);
    EXPECT_EQ(headers[1].bFieldAcf, 0);
    // Yes: every measurement becomes g(1) (the signed square root), and the next run asks nothing.
    InstallDlsModelServices();
    Settings(1, 100, 10, 0.68f);
    TScript::AnswerBox("ERROR", "DLS data for this model must be field autocorrelation g(1) - transform?", kIdYes);
    RunContiSed(nullptr);
    EXPECT_EQ(headers[1].bFieldAcf, 1);
    EXPECT_EQ(headers[2].bFieldAcf, 1);
    EXPECT_FLOAT_EQ(ppfSignal[2][5], 0.5f);
    RunContiSed(nullptr);
    EXPECT_EQ(TScript::Records("box").size(), 2u) << TScript::TranscriptText();
    EXPECT_FLOAT_EQ(ppfSignal[2][5], 0.5f);
    pDlsHeaders = nullptr;
    bDlsData = 0;
}

} // namespace

TEST_F(RunTest, TwoPeakSetIsRegularizedByMaximumEntropy) {
    SmallSet data(3);
    PrepareScans(3, 119, 6.05, 7.10);
    for (int j = 1; j <= 3; ++j)
        for (int k = 1; k <= 119; ++k)
            ppfSignal[j][k] = float(0.3 / (1 + std::exp(-(pfGridRadius[k] - 6.2 - 0.03 * j) / 0.02)) +
                                    0.2 / (1 + std::exp(-(pfGridRadius[k] - 6.3 - 0.09 * j) / 0.02)) +
                                    0.002 * std::sin(37.0 * k + 11.0 * j));
    Settings(1, 10, 20, 0.68f);
    bMaxEntRegularization = true;
    bTikhonovRegularization = false;
    MaxEntStatistics = TMaxEntCounters();
    RunContiSed(nullptr);
    EXPECT_GT(MaxEntStatistics.nAlphaEvaluations, 1);
    EXPECT_GT(dChiSquareFinal, dChiSquareMin);
    double total = 0;
    for (int j = 1; j <= 20; ++j) {
        EXPECT_GE(pDistribution[1][j], 0) << j;
        total += pDistribution[1][j];
    }
    EXPECT_GT(total, 0);
}
