// The Monte Carlo run on simulated c(s) data of two species: the best fit, the iterations and their files,
// the bands in the plot, the measured data afterwards, the end of the analysis and the early returns.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_run.h"
#include "distributions/distribution_state.h"
#include "distributions/monte_carlo.h"
#include "distributions/normal_equations.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_state.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/lamm_settings.h"
#include "lamm/lamm_threads.h"
#include "lamm/solver_state.h"
#include "numerics/error_box.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/random.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/preference_values.h"
#include "platform/script_gtest.h"
#include "plot/winplot.h"
#include "tests/distributions/scan_set_fixture.h"
#include "tests/support/store_access.h"

namespace {

// The square of the angular velocity in rad/s at 50000 rpm: 5235.99 squared, about 2.74e7. It must
// match the rotor speed of 50000 that the tests pass to ScanSetFixture.
const double kOmega2 = std::pow(50000 * 2 * M_PI / 60, 2);
// RecordText and RecordError append to these two lists. They are file-level because the hooks are
// plain functions without access to the fixture; SetUp empties them before each test.
std::vector<std::string> vDrawn;
std::vector<std::string> vErrors;

// Only text at (10, 70) that begins with "Monte-Carlo" is kept, so other status output does not
// count and the size of vDrawn can be compared with the number of iterations.
void RecordText(TXLAWindow*, int x, int y, const char* text) {
    if (x == 10 && y == 70 && std::string(text).rfind("Monte-Carlo", 0) == 0) vDrawn.push_back(text);
}
void RecordError(const char* text, int) {
    vErrors.push_back(text);
}
// A constant seed in place of the time, so that the random numbers of a run, and with them the
// values checked against tolerances, are repeatable.
unsigned FixedSeed() {
    return 12345u;
}

// The state under test is global. A test therefore creates a ScanSetFixture, calls TwoSpecies and
// only then starts a run. The ScanSetFixture is a local of the test body, so it is already
// destroyed when TearDown runs.
class MonteCarloRunTest : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        // The resets come before the assignments below, which choose a c(s) model on absorbance
        // data; in the other order they could overwrite those choices.
        ResetLammSolverSettings();
        ResetModelFlagState();
        ResetModelSettings();
        ResetModelOptions();
        AllocParameterStore();
        bModelDiscreteSpecies = 0;
        bModelContinuous = 1;
        bModelCofS = 1;
        bAbsorbanceData = 1;
        bIntensityData = bDlsData = bEquilibriumData = 0;
        bSimulateTimeResolution = bSimulateRadialResolution = 0;
        fScanVelocity = 0;
        bFixedDistribution = 0;
        InhomogeneousSolvent.bInhomogeneousSolvent = 0;
        Writable(fStartTime) = 0;
        bQuietContiRun = bFinalContiEvaluation = bMonteCarloRunning = 0;
        bShowBothRegularizations = false;
        bMaxEntRegularization = true;
        bTikhonovRegularization = false;
        bMultiThreading = true;
        nNormalEquationThreads = 2;
        bFitTINoise = bFitRINoise = bFitBaseline = 0;
        Writable(bLogGrid) = Writable(bSGridFromFile) = 0;
        bQuietBatch = 0;
        bFitRunning = bFitAbort = 0;
        bAbort = false;
        fTemperatureK = 293.15f;
        Writable(fVbar) = Writable(fVbarRho) = 0.73f;
        Writable(fBufferDensity) = Writable(fBufferViscosity) = 1.0f;
        Writable(fFrictionalRatio) = 1.2f;
        nLammThreads = 2;
        bRampRotorSpeed = 0;
        bTimesFromW2t = 1;
        // These hooks have to be installed before TwoSpecies calls SetupDistributionGrid, after
        // which a plot is expected to exist.
        DistributionGridServices.pfnResetDistributionData = &ResetDistributionData;
        DistributionGridServices.pfnBuildDistributionPlot = &BuildDistributionPlot;
        DistributionDisplay.pfnDrawStatusText = &RecordText;
        SetErrorBoxHandler(&RecordError);
        SetTimeSeedSource(&FixedSeed);
        // Called after the seed source is replaced, so that generators left over from an earlier
        // test do not carry their state into this one.
        ResetCombinedGenerators();
        vDrawn.clear();
        vErrors.clear();
        // The folder carries the test's name, so tests sharing a working directory do not see each
        // other's files. Leftovers of an aborted run are removed first, because several checks
        // count files or require that one is absent.
        folder = std::filesystem::current_path() /
                 ("tolvex_mcrun_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        szSdistPath = (folder / "sdist.RA1").string();
    }
    void TearDown() override {
        // The Monte Carlo state goes first, while the distribution and the plot holding its band
        // curves still exist.
        EndMonteCarlo(nullptr);
        ResetDistributionData();
        FreeKernelMatrix(0);
        FreeNormalEquations(DistributionUnknowns());
        FreeSimulationArrays();
        bSizeShapeGrid = bSizeShapeDiscrete = bFirstGridPointDiscrete = bTimeCourseModel = 0;
        DistributionGridServices = {};
        DistributionDisplay = {};
        SetErrorBoxHandler(nullptr);
        SetTimeSeedSource(nullptr);
        ResetCombinedGenerators();
        // free_vector needs the bounds used at allocation, so the lengths are kept in members
        // instead of being read from the scan globals again. The pointers are null if TwoSpecies
        // did not run or if the test has already released them.
        if (pfTINoise) free_vector(pfTINoise, 1, nTINoise);
        if (pfRINoise) free_vector(pfRINoise, 1, nRINoise);
        pfTINoise = pfRINoise = nullptr;
        ResetLammSolverSettings();
        ResetModelFlagState();
        ResetModelSettings();
        ResetModelOptions();
        bAbsorbanceData = 0;
        bGridInterpolated = 0;
        bQuietBatch = 0;
        nLammThreads = 1;
        bFitTINoise = bFitRINoise = bFitBaseline = 0;
        bMaxEntRegularization = true;
        bTikhonovRegularization = false;
        bAbort = false;
        std::error_code ec;
        // The overload with an error code does not throw, so a file that cannot be deleted does
        // not turn into a test failure here.
        std::filesystem::remove_all(folder, ec);
        szSdistPath.clear();
        TScriptedTest::TearDown();
    }

    // 10 scans of 119 points, radii 6.01 .. 7.19, fit window 6.05 .. 7.10; species of 2 and 6 S at f/f0 1.2,
    // 0.5 each, with Gaussian noise of rms 0.005; grid 0.5 .. 12 S of 40 points at P = 0.68.
    void TwoSpecies() {
        // Needs a live ScanSetFixture: the scan count, the grid, the headers and the signal arrays
        // used below belong to the loaded scans.
        const int scans = nScans, points = nGridPoints;
        for (int i = 1; i <= scans; ++i) {
            // The integral of omega squared over time for a rotor at full speed from time zero:
            // for a scan at 600 s it is 2.74e7 x 600, about 1.64e10.
            pScanHeaders[i].dOmega2t = kOmega2 * pScanHeaders[i].dTime;
            pScanHeaders[i].dAccelerationRate = 1e6;
        }
        fFitLeftLim = 6.05f;
        fFitRightLim = 7.10f;
        iGridFitFirst = 1;
        // The slack of 1e-4 keeps a radius that lies on the limit but was rounded in single
        // precision. With points 0.01 apart from 6.01, the window runs from index 5 (6.05) to
        // index 110 (7.10). The loops test only the radius, so the window must lie within the
        // grid.
        while (pfGridRadius[iGridFitFirst] < 6.05 - 1e-4)
            ++iGridFitFirst;
        iGridFitLast = points;
        while (pfGridRadius[iGridFitLast] > 7.10 + 1e-4)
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
        // The grid limits, resolution, regularization level, meniscus, bottom and baseline are
        // held both in the fit vector and in named globals. Both copies are set to the same values
        // here; change them together.
        Writable(pfFitVector)[1] = 0.5f;
        Writable(pfFitVector)[5] = 12.0f;
        Writable(pfFitVector)[9] = 40;
        Writable(pfFitVector)[2] = 0.68f;
        Writable(pfFitVector)[3] = 0.73f;
        Writable(pfFitVector)[7] = 1.0f;
        Writable(pfFitVector)[11] = 1.2f;
        Writable(pfFitVector)[12] = 0.01002f;
        Writable(pfFitVector)[4] = fHydration;
        Writable(pfFitVector)[13] = Writable(fMeniscus) = 6.0f;
        Writable(pfFitVector)[14] = Writable(fBottom) = 7.2f;
        Writable(pfFitVector)[15] = Writable(fBaseline) = 0;
        Writable(fRegularizationLevel) = 0.68f;
        Writable(fGridMin) = 0.5f;
        Writable(fGridMax) = 12.0f;
        Writable(fGridResolution) = 40;
        // Element 0 is a filler, since the species are counted from 1. Each D follows from the
        // molar mass that belongs to s, so the frictional ratio, vbar and the buffer values from
        // SetUp must already be in place.
        const double s[] = {0, 2.0, 6.0};
        const double D[] = {0, DFromM(float(CalculateM(2.0f)), 20), DFromM(float(CalculateM(6.0f)), 20)};
        const double vbar[] = {0, 0.73, 0.73};
        // The kernel matrix is borrowed for the simulation: for now it holds just the two species,
        // and nDistributionPoints has to agree with it.
        ASSERT_TRUE(AllocKernelMatrix(2, scans, points));
        nDistributionPoints = 2;
        LammSolverState.nGridSizeInUse = nGridSize;
        bMovingHatAlgorithm = 1;
        bClaverieAlgorithm = 0;
        ASSERT_EQ(AllocSimulationArrays(), 1);
        RunSVContiSedList(nullptr, 2, s, D, vbar);
        // A separate generator with its own fixed seed, so making the data does not draw on the
        // generators of the Monte Carlo code. The standard does not fix the algorithm of
        // normal_distribution, so the exact noise can differ between standard libraries and the
        // checks need tolerances.
        std::mt19937 random(777);
        std::normal_distribution<double> noise(0.0, 0.005);
        for (int j = 1; j <= scans; ++j)
            for (int k = 1; k <= points; ++k)
                ppfSignal[j][k] = float(0.5 * pppfKernel[1][j][k] + 0.5 * pppfKernel[2][j][k] + noise(random));
        // The two-species matrix is released and the count set back to 0 before
        // SetupDistributionGrid builds the real grid of 40 points.
        FreeKernelMatrix(2);
        nDistributionPoints = 0;
        // A distribution exists (its plot and curve), as after a Run.
        ASSERT_TRUE(SetupDistributionGrid());
        ASSERT_NE(pDistributionPlot, nullptr);
    }
    // A file that does not exist gives an empty list, so comparing the number of lines also
    // detects a missing file.
    std::vector<std::string> Lines(const char* name) const {
        std::ifstream file(folder / name);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
    std::string FileName() const { return (folder / "mc.txt").string(); }
    // Looks only at the folder itself and only at the extension .dat, so sdist.RA1 is not counted.
    int DatFiles() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".dat") ++count;
        return count;
    }
    // Returns a copy in scan order, so two snapshots can be compared for exact equality before and
    // after a run.
    std::vector<float> GridData() const {
        std::vector<float> v;
        for (int j = 1; j <= nScans; ++j)
            for (int k = 1; k <= nGridPoints; ++k)
                v.push_back(ppfGridSignal[j][k]);
        return v;
    }

    std::filesystem::path folder;
    int nTINoise = 0, nRINoise = 0;
    int windowStandIn = 0; // the run needs a window; every window service here is a recording hook
    // Only the address matters: it makes the window non-null, and a null window makes the run
    // return early. Nothing may use it as a real window object.
    TXLAWindow* Window() { return reinterpret_cast<TXLAWindow*>(&windowStandIn); }
};

// Times in seconds at intervals of 300: ten scans give 600, 900, ..., 3300.
std::vector<double> ScanTimes(int scans) {
    std::vector<double> t;
    for (int i = 0; i < scans; ++i)
        t.push_back(600 + 300.0 * i);
    return t;
}

} // namespace

// Both routes run within one test, so each pass has to release by hand what TearDown would
// otherwise free once.
TEST_F(MonteCarloRunTest, BandsEncloseTheMeanAndTheMeasuredDataComeBack) {
    struct Case {
        const char* name;
        bool bInterpolated; // the grid route: resampled onto the grid, or the scans' own radii
        bool bWriteEach;
    };
    for (const Case c : {Case{"shared grid, every iteration written", false, true},
                         Case{"interpolated grid", true, false}}) {
        SCOPED_TRACE(c.name);
        ScanSetFixture set(ScanTimes(10), 119, 6.0, 7.2, 50000, 20, 6.010, 7.190);
        TwoSpecies();
        bGridInterpolated = c.bInterpolated ? 1 : 0;
        const std::vector<float> measured = GridData();
        // The row pointers are saved as well as the values, index 0 included: after the run the
        // data must be back in the same buffers, not merely equal in others.
        const std::vector<float*> rows(ppfGridSignal, ppfGridSignal + nScans + 1);
        const int curvesBefore = pDistributionPlot->nCurves;
        // SetUp clears this list once per test, but the loop runs twice; without this the second
        // case would also count the texts of the first.
        vDrawn.clear();
        RunMonteCarloDistributions(Window(), 20, 0.68f, FileName().c_str(), c.bWriteEach);

        EXPECT_EQ(bMonteCarloRunning, 0);
        EXPECT_EQ(bQuietContiRun, 0);
        EXPECT_EQ(fConfidenceLevel, 0.68f) << "the iterations regularize at the user's level";
        EXPECT_NEAR(fMonteCarloRmsd, 0.005, 0.0015) << "the best fit at P = 0 leaves the noise";
        ASSERT_EQ(vDrawn.size(), 20u);
        EXPECT_EQ(vDrawn[0], "Monte-Carlo distribution #1   ");
        EXPECT_EQ(vDrawn[19], "Monte-Carlo distribution #20   ");
        EXPECT_EQ(GridData(), measured);
        EXPECT_EQ(std::vector<float*>(ppfGridSignal, ppfGridSignal + nScans + 1), rows);

        // Bands: curves 1 (red) and 2 (blue) after the distribution; the mean between them.
        ASSERT_EQ(pDistributionPlot->nCurves, curvesBefore + 2);
        EXPECT_EQ(pDistributionPlot->GetCurveColor(1), MakeColor(255, 0, 0));
        EXPECT_EQ(pDistributionPlot->GetCurveColor(2), MakeColor(0, 0, 255));
        // In the empty tails a rare non-zero iteration can lift the mean above the 84th percentile, which is
        // 0 there: the order is checked to 1e-3 of the largest value.
        float top = 0;
        for (int j = 1; j <= nDistributionPoints; ++j)
            top = std::max(top, pDistribution[1][j]);
        const float tolerance = 1e-3f * top;
        // Trapezoidal rule from the second point on, with the actual spacing of the grid, so it
        // also holds for uneven steps. Two species of 0.5 each give 1.
        double area = 0;
        for (int j = 1; j <= nDistributionPoints; ++j) {
            EXPECT_LE(pfMonteCarloLowerBand[j], pDistribution[1][j] + tolerance) << j;
            EXPECT_LE(pDistribution[1][j], pfMonteCarloUpperBand[j] + tolerance) << j;
            if (j > 1) area += 0.5 * (pDistribution[1][j] + pDistribution[1][j - 1]) *
                               (pDistribution[0][j] - pDistribution[0][j - 1]);
        }
        EXPECT_NEAR(area, 1.0, 0.05) << "the mean distribution keeps the loading of both species";

        // The names hold the percentile in tenths of a percent: (1 + 0.68) / 2 is 84.0 %, hence
        // 840, and (1 - 0.68) / 2 is 16.0 %, hence 160. Each file has one line per grid point.
        EXPECT_EQ(Lines("lim840.dat").size(), std::size_t(nDistributionPoints));
        EXPECT_EQ(Lines("lim160.dat").size(), std::size_t(nDistributionPoints));
        EXPECT_EQ(Lines("mean.dat").size(), std::size_t(nDistributionPoints));
        // The numbered files start at 0, so 20 iterations end with 20.dat and 21.dat must not
        // exist.
        EXPECT_EQ(std::filesystem::exists(folder / "0.dat"), c.bWriteEach);
        EXPECT_EQ(std::filesystem::exists(folder / "20.dat"), c.bWriteEach);
        EXPECT_FALSE(std::filesystem::exists(folder / "21.dat"));
        // The file name passed to the run only supplies the folder; no file of that name is
        // written.
        EXPECT_FALSE(std::filesystem::exists(folder / "mc.txt"));
        if (c.bWriteEach) {
            const auto lines = Lines("7.dat");
            ASSERT_EQ(lines.size(), std::size_t(nDistributionPoints));
            double x = 0, y = 0;
            EXPECT_EQ(std::sscanf(lines[0].c_str(), "%le %le", &x, &y), 2);
            EXPECT_NEAR(x, 0.5, 1e-6);
        }

        // The sw of the fast species over 4..8 S: its loading 0.5 at 6 S, with a narrow interval.
        bQuietBatch = 1;
        ReportMonteCarloSw(Window(), 4, 8, 0.68f);
        bQuietBatch = 0;
        EXPECT_NEAR(SerialMonteCarloResult[0], 6.0, 0.15);
        EXPECT_LE(SerialMonteCarloResult[2], SerialMonteCarloResult[0]);
        EXPECT_GE(SerialMonteCarloResult[3], SerialMonteCarloResult[0]);
        EXPECT_NEAR(SerialMonteCarloResult[4], 0.5, 0.03);
        EXPECT_LT(SerialMonteCarloResult[5], 0.02);

        // Other levels can be shown again while the arrays exist.
        ShowMonteCarloBands(0.95f);
        EXPECT_EQ(Lines("lim975.dat").size(), std::size_t(nDistributionPoints));
        EXPECT_EQ(Lines("lim 25.dat").size(), std::size_t(nDistributionPoints));

        // A second run without EndMonteCarlo replaces the bands: still two band curves in the plot.
        RunMonteCarloDistributions(Window(), 2, 0.68f, FileName().c_str(), false);
        EXPECT_EQ(pDistributionPlot->nCurves, curvesBefore + 2);
        pDistributionPlot->Render(); // reads every curve (the sanitizer build finds a deleted one)

        // Has to come before the distribution is reset, because the curve count is read from the
        // plot afterwards.
        EndMonteCarlo(Window());
        EXPECT_EQ(nMonteCarloIterations, 0);
        EXPECT_EQ(pDistributionPlot->nCurves, curvesBefore);
        EXPECT_TRUE(vErrors.empty());
        // The next pass calls TwoSpecies again, which allocates anew, so everything is released
        // here. The noise pointers are set to null to keep TearDown from freeing them a second
        // time.
        ResetDistributionData();
        FreeKernelMatrix(0);
        FreeNormalEquations(DistributionUnknowns());
        free_vector(pfTINoise, 1, nTINoise);
        free_vector(pfRINoise, 1, nRINoise);
        pfTINoise = pfRINoise = nullptr;
        // An emptied folder is needed because the second case expects 0.dat and 20.dat to be
        // absent, and the first case has written them.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
}

TEST_F(MonteCarloRunTest, NothingHappensWithoutIterationsOrScansAndUnwritableFilesAreReported) {
    ScanSetFixture set(ScanTimes(10), 119, 6.0, 7.2, 50000, 20, 6.010, 7.190);
    TwoSpecies();
    // One iteration is too few and a null window is refused. Both calls ask for a file per
    // iteration, so a run that started by mistake would show up in DatFiles.
    RunMonteCarloDistributions(Window(), 1, 0.68f, FileName().c_str(), true);
    RunMonteCarloDistributions(nullptr, 20, 0.68f, FileName().c_str(), true);
    EXPECT_EQ(nMonteCarloIterations, 0);
    EXPECT_TRUE(vDrawn.empty());
    EXPECT_EQ(DatFiles(), 0);

    // Both regularizations selected: the box first (maximum entropy is computed).
    bShowBothRegularizations = true;
    // The answer is scripted before the run, since the box appears during the call.
    TScript::AnswerBox("Monte Carlo for Distributions", "only calculating for maximum entropy regularization",
                       kIdOk);
    // The parent folder is never created, so opening each of the three result files fails: the
    // upper band first, the mean last.
    const std::string missing = (folder / "no-such-folder" / "mc.txt").string();
    RunMonteCarloDistributions(Window(), 3, 0.68f, missing.c_str(), false);
    EXPECT_EQ(vDrawn.size(), 3u) << "the run goes on after each failed file";
    // The size is asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(vErrors.size(), 3u);
    EXPECT_EQ(vErrors[0], "\n\aAttention: could not open " + (folder / "no-such-folder" / "lim840.dat").string());
    EXPECT_EQ(vErrors[2], "\n\aAttention: could not open " + (folder / "no-such-folder" / "mean.dat").string());
}

TEST_F(MonteCarloRunTest, QuietBatchStoresNoBandsAndLightScatteringIsRefused) {
    ScanSetFixture set(ScanTimes(10), 119, 6.0, 7.2, 50000, 20, 6.010, 7.190);
    TwoSpecies();
    const int curvesBefore = pDistributionPlot->nCurves;
    bQuietBatch = 1;
    // Runs the iterations and the sw report over 4..8 S in one call. The batch leaves only the
    // numbers in SerialMonteCarloResult: no curves, no files and no box.
    RunMonteCarloSw(Window(), 5, 0.68f, 4, 8, FileName().c_str(), false);
    EXPECT_EQ(pDistributionPlot->nCurves, curvesBefore);
    EXPECT_EQ(DatFiles(), 0) << "no band files in a batch";
    EXPECT_TRUE(TScript::Records("box").empty());
    // The tolerance is wider than in the test with 20 iterations, as a mean over 5 scatters more.
    EXPECT_NEAR(SerialMonteCarloResult[0], 6.0, 0.2);
    bQuietBatch = 0;
    // Brings the iteration count back to 0, so that the last check of this test speaks for the
    // refused run alone.
    EndMonteCarlo(Window());

    bDlsData = 1;
    TScript::AnswerBox("Monte Carlo for Distributions", "Monte Carlo analysis not available for this data type",
                       kIdOk);
    RunMonteCarloDistributions(Window(), 5, 0.68f, FileName().c_str(), false);
    // TearDown does not clear this switch, so it is put back here.
    bDlsData = 0;
    EXPECT_EQ(nMonteCarloIterations, 0);
}
