// The grid of a continuous distribution and its prior: the grids of every kind against their closed forms, the
// "sdist" round trip, the two-dimensional and light-scattering grids against the hydrodynamic relations, the
// change test of the two-dimensional grid, the prior peaks, the s-range questions, the distribution read from
// a file and the three transforms (area kept).
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/services.h"
#include "planning/rotor_speed_profile.h"
#include "planning/speed_profile_at_load.h"
#include "platform/script_gtest.h"
#include "tests/distributions/scan_set_fixture.h"
#include "tests/support/store_access.h"

namespace {

namespace fs = std::filesystem;

// The tests here drive the grid code through global settings: a test writes the model flags,
// limits and resolution, calls the set-up, then reads the global arrays it filled. This fixture
// gives them a common start, a one-component continuous model at 20 °C with the prior off, and a
// folder of its own for files. Scans come from a ScanSetFixture that a test declares first,
// because the grid set-up works on the global scan set.
class GridTest : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        InstallUserInterfaceServices();
        ResetModelFlagState();
        ResetModelSettings();
        // Set after the two resets, so that these values are the ones the tests start from. A test
        // then turns on the one model flag it needs, such as bModelCofS.
        bModelDiscreteSpecies = 0;
        bModelContinuous = 1;
        bDlsData = 0;
        bQuietContiRun = 0;
        bQuietBatch = 0;
        bUsePriorProbability = 0;
        szPriorFileName.clear();
        for (TPriorPeak& p : PriorPeaks)
            p = TPriorPeak();
        // An accepted s-range question is remembered in this global. Left at 1 by an earlier test,
        // it would silence the boxes that the s-range test expects.
        bGridLimitWarningAccepted = 0;
        bRisingSpeedSteps = bMixedSpeedConditions = 0;
        bDataChanged = 0;
        // Vbar times density must agree with the separate product: 0.73 * 1.0 = 0.73.
        Writable(fVbar) = 0.73f;
        Writable(fVbarRho) = 0.73f;
        Writable(fBufferDensity) = 1.0f;
        Writable(fBufferViscosity) = 1.0f;
        // 293.15 K is 20 °C, the T = 20.0f that the hydrodynamic checks pass to the reference
        // functions. Change one and the other has to follow.
        fTemperatureK = 293.15f;
        // The test name is part of the folder name, so tests that run side by side in one working
        // directory do not share an "sdist" or prior file.
        folder = fs::current_path() / ("tolvex_grid_" + std::to_string(::testing::UnitTest::GetInstance()
                                                                                    ->random_seed()) +
                                              "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        // The set-up reads and writes the s grid at this global path. Pointing it into the test
        // folder keeps a run from touching an "sdist" file elsewhere, and lets TearDown remove it
        // with the folder.
        szSdistPath = (folder / "sdist.RA1").string();
    }
    // Releases the arrays before the flags and settings are reset, since the unknown count passed
    // to FreeNormalEquations is asked for while the test's model is still in place.
    void TearDown() override {
        FreeKernelMatrix(0);
        FreeNormalEquations(DistributionUnknowns());
        FreeDistributionGrid();
        ResetModelFlagState();
        ResetModelSettings();
        bDlsData = 0;
        bUsePriorProbability = 0;
        bGridLimitWarningAccepted = 0;
        // The error_code overload reports a failed removal through ec instead of throwing, so a
        // file still held open does not turn a passing test into a failure.
        std::error_code ec;
        fs::remove_all(folder, ec);
        TScriptedTest::TearDown();
    }
    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file before the path is returned. Writing an existing name truncates it, and the "sdist"
    // test relies on that to replace the grid file.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = (folder / name).string();
        std::ofstream(path) << text;
        return path;
    }
    // The arrays count from 1, so the copied half-open range runs from element 1 up to, but not
    // including, element n + 1.
    std::vector<float> Grid() const {
        return std::vector<float>(pDistribution[0] + 1, pDistribution[0] + nDistributionPoints + 1);
    }
    fs::path folder;
};

TEST_F(GridTest, OneDimensionalGridsFollowTheirSpacing) {
    ScanSetFixture set({600, 1200}, 50);
    struct Case {
        const char* name;
        char cofs, log;
        float min, max;
        std::vector<double> expected; // grid values (s), or molar masses for c(M)
        double tolerance;
    };
    // Five points make four steps. From 0 the log grid starts at 0.01 and multiplies by (10 /
    // 0.01)^(1/4) = 5.6234; from 1 to 16 the factor is 2. The c(M) grid has equal steps in
    // M^(2/3): 464.16 to 10000 in steps of 2383.96, so the second point is 2848.12^(3/2) = 151998.
    const Case cases[] = {
        {"log s grid from 0", 1, 1, 0, 10, {0.01, 0.056234, 0.316228, 1.778279, 10}, 1e-5},
        {"log s grid", 1, 1, 1, 16, {1, 2, 4, 8, 16}, 1e-5},
        {"negative limit: linear", 1, 1, -2, 2, {-2, -1, 0, 1, 2}, 1e-6},
        {"linear s grid", 1, 0, 1, 9, {1, 3, 5, 7, 9}, 1e-6},
        {"c(M) grid", 0, 0, 10000, 1e6, {10000, 151998, 378453, 664651, 1000000}, 0.6},
    };
    // The set-up is called again over the arrays of the previous case, so the loop also covers a
    // rebuild with a changed model and spacing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bModelCofS = c.cofs;
        Writable(bLogGrid) = c.log;
        Writable(fGridMin) = c.min;
        Writable(fGridMax) = c.max;
        Writable(fGridResolution) = 5;
        ASSERT_TRUE(SetupDistributionGrid());
        ASSERT_EQ(nDistributionPoints, 5);
        // The s models carry their abscissa in pDistribution[0]; the c(M) model carries it in
        // pfMolarMassGrid and leaves the s slot at 0, as checked below.
        const float* values = c.cofs ? pDistribution[0] : pfMolarMassGrid;
        for (int j = 1; j <= 5; ++j)
            EXPECT_NEAR(values[j], c.expected[std::size_t(j - 1)], c.tolerance * std::fabs(c.expected[std::size_t(j - 1)]) + c.tolerance) << j;
        if (c.cofs) {
            // A negative minimum has no logarithm, so the set-up falls back to linear spacing and
            // also clears the global flag.
            EXPECT_EQ(bLogGrid, c.min >= 0 ? c.log : 0);
            // M of each s from the sedimentation relation; the grid went to "sdist"
            EXPECT_FLOAT_EQ(pfMolarMassGrid[5], float(CalculateM(pDistribution[0][5])));
            EXPECT_TRUE(fs::exists(szSdistPath));
        } else {
            // Exact comparison: the end points must be the limits themselves, with no rounding
            // from the M^(2/3) steps.
            EXPECT_EQ(pfMolarMassGrid[1], 10000.0f);
            EXPECT_EQ(pfMolarMassGrid[5], 1e6f);
            EXPECT_EQ(pDistribution[0][3], 0.0f);
        }
        EXPECT_TRUE(pppfKernel && ppdNormalMatrix);
    }
}

TEST_F(GridTest, SdistFileOverridesResolutionAndLimits) {
    ScanSetFixture set({600, 1200}, 50);
    bModelCofS = 1;
    Writable(fGridMin) = 1;
    Writable(fGridMax) = 9;
    Writable(fGridResolution) = 5;
    ASSERT_TRUE(SetupDistributionGrid()); // writes the linear grid 1, 3, 5, 7, 9
    // Four values with unequal steps (1, 1, 1.5), which neither the linear nor the log rule could
    // produce, so a match proves that they came from the file.
    Write("sdist.RA1", "0.5\n1.5\n2.5\n4\n");
    Writable(bSGridFromFile) = 1;
    // This and the next three settings contradict the file on purpose: log spacing, two fit flags
    // and 100 points. The checks below show the set-up overriding them.
    Writable(bLogGrid) = 1;
    Writable(pnFitVectorFlags)[4] = 1;
    Writable(pnFitMorD)[4] = 1;
    Writable(fGridResolution) = 100;
    ASSERT_TRUE(SetupDistributionGrid());
    EXPECT_EQ(Grid(), (std::vector<float>{0.5f, 1.5f, 2.5f, 4.0f}));
    EXPECT_EQ(fGridResolution, 4.0f);
    EXPECT_EQ(fGridMin, 0.5f);
    EXPECT_EQ(fGridMax, 4.0f);
    // The limits and the count are mirrored in the fit vector, which has to agree with the
    // settings. The value 4 is both the largest s and the number of points here.
    EXPECT_EQ(pfFitVector[1], 0.5f);
    EXPECT_EQ(pfFitVector[5], 4.0f);
    EXPECT_EQ(pfFitVector[9], 4.0f);
    EXPECT_EQ(pnFitVectorFlags[4], 0);
    EXPECT_EQ(pnFitMorD[4], 0);
    EXPECT_EQ(bLogGrid, 0);

    // an empty or missing file ends the set-up
    Write("sdist.RA1", "");
    EXPECT_FALSE(SetupDistributionGrid());
    fs::remove(szSdistPath);
    EXPECT_FALSE(SetupDistributionGrid());
}

TEST_F(GridTest, TooFewPointsAreRefused) {
    ScanSetFixture set({600, 1200}, 50);
    bModelCofS = 1;
    Writable(fGridMin) = 1;
    Writable(fGridMax) = 9;
    Writable(fGridResolution) = 1;
    // The answer has to be queued before the call, because the box opens and is answered inside
    // it.
    TScript::AnswerBox("ERROR", "grid needs at least 2 points", kIdOk);
    EXPECT_FALSE(SetupDistributionGrid());
    bModelCofSff0 = 1;
    Writable(fGridResolution) = 10;
    // The size-shape grid needs two points in both directions: ten s values do not make up for a
    // single f/f0 value.
    Writable(fFf0Count) = 1;
    Writable(nSizeShapePoints) = 10;
    TScript::AnswerBox("ERROR", "grid needs at least 2 points", kIdOk);
    EXPECT_FALSE(SetupDistributionGrid());
}

TEST_F(GridTest, SizeShapeGridFollowsTheHydrodynamicRelations) {
    ScanSetFixture set({600, 1200}, 30);
    bModelCofSff0 = 1;
    Writable(fGridMin) = 1;
    Writable(fGridMax) = 10;
    Writable(fGridResolution) = 100;
    Writable(fFf0Min) = 1;
    Writable(fFf0Max) = 2;
    Writable(fFf0Count) = 10;
    // The product of 100 s values and 10 f/f0 values, written by hand because the test sets the
    // stored settings directly.
    Writable(nSizeShapePoints) = 1000;
    ASSERT_TRUE(SetupDistributionGrid());
    const float T = 20.0f;
    for (int f : {1, 4, 10})
        for (int k : {1, 37, 100}) {
            // The two-dimensional grid is stored flat, with s running fastest. For f = 4 and k =
            // 37 the index is 3 * 100 + 37 = 337, and f/f0 is 1 + 3/9 = 1.3333.
            const int p = (f - 1) * 100 + k;
            SCOPED_TRACE(p);
            const float s = pDistribution[0][k];
            const float ff0 = float(1.0 + (f - 1) / 9.0);
            EXPECT_EQ(pfSizeShapeS[p], s);
            EXPECT_NEAR(pfSizeShapeFf0[p], ff0, 1e-6);
            // The columns are derived in a chain: M from s and f/f0, D from M and s, and Rh from
            // D. The expected values are built from the stored predecessor, so a failure points to
            // the link that broke.
            EXPECT_FLOAT_EQ(pfSizeShapeM[p], float(CalculateMff02(s, pfSizeShapeFf0[p])));
            EXPECT_FLOAT_EQ(pfSizeShapeD[p], DFromMS(pfSizeShapeM[p], s, T));
            // In the Stokes-Einstein relation D and R are each a constant divided by the other, so
            // the same function turns D back into a radius. The factor 1e9 converts metres to
            // nanometres.
            EXPECT_FLOAT_EQ(pfSizeShapeRh[p], float(DFromStokesRadius(pfSizeShapeD[p], T) * 1e9));
        }
    // The last kernel exists only if the kernels were allocated for the 1000 flat grid points and
    // not for the 100 s values.
    EXPECT_TRUE(pppfKernel[1000] != nullptr);
}

TEST_F(GridTest, LightScatteringGridsFollowTheirModes) {
    ScanSetFixture set({0, 10}, 30);
    bDlsData = 1;
    bModelDlsIRh = 1;
    Writable(fGridMin) = 1;
    Writable(fGridMax) = 100;
    Writable(fGridResolution) = 5;
    const float T = 20.0f;
    // Reference relation from log10 of the radius in metres to log10 of D.
    auto logD = [T](double logR) { return std::log10(DFromStokesRadius(float(std::pow(10.0, logR)), T)); };
    struct Mode {
        char logRh, logD, linD;
    };
    // One flag is set per mode. The trace number reads 4 for log Rh, 2 for log D and 1 for linear
    // D.
    for (Mode mode : {Mode{1, 0, 0}, Mode{0, 1, 0}, Mode{0, 0, 1}}) {
        SCOPED_TRACE(int(mode.logRh) * 4 + mode.logD * 2 + mode.linD);
        bDlsGridLogRh = mode.logRh;
        bDlsGridLogD = mode.logD;
        bDlsGridLinearD = mode.linD;
        ASSERT_TRUE(SetupDistributionGrid());
        const float* x = pDistribution[0];
        const float* y = pfMolarMassGrid;
        if (mode.logRh) {
            // The limits of 1 and 100 nm are 1e-9 and 1e-7 m, so the axis runs from -9 to -7 with
            // its middle point at -8.
            EXPECT_NEAR(x[1], -9, 1e-5);
            EXPECT_NEAR(x[5], -7, 1e-5);
            EXPECT_NEAR(x[3], -8, 1e-5);
        } else if (mode.logD) {
            // Equal steps in log D put the middle point halfway between the stored logarithms.
            EXPECT_NEAR(y[3], (y[1] + y[5]) / 2, 1e-5);
        } else {
            // Here D itself has equal steps, so the logarithms are undone first. D falls by a
            // factor of 100 from 1 to 100 nm, which puts the middle at 0.505 times the first D.
            EXPECT_NEAR(std::pow(10.0, y[3]), (std::pow(10.0, y[1]) + std::pow(10.0, y[5])) / 2,
                        1e-4 * std::pow(10.0, y[1]));
        }
        EXPECT_NEAR(y[1], logD(std::log10(1e-9)), 1e-4);
        for (int j = 1; j <= 5; ++j)
            EXPECT_NEAR(y[j], logD(x[j]), 1e-4) << j; // the relation serves both ways
    }
    bDlsGridLogRh = 1;
    bDlsGridLogD = bDlsGridLinearD = 0;
}

TEST_F(GridTest, SizeShapeGridChangedByEachKeptSetting) {
    ScanSetFixture set({600, 1200}, 20);
    bModelCofSff0 = 1;
    Writable(fGridMin) = 1;
    Writable(fGridMax) = 10;
    Writable(fGridResolution) = 10;
    Writable(fFf0Count) = 4;
    Writable(nSizeShapePoints) = 40;
    ASSERT_TRUE(SetupDistributionGrid());
    // The set-up has just recorded the settings it used; with nothing altered since, the
    // comparison must report no change.
    EXPECT_FALSE(SizeShapeGridChanged());
    EXPECT_EQ(bSizeShapeGridChanged, 0);
    struct Change {
        const char* name;
        float* value;
        float delta;
    };
    // Pointers to the live settings let one loop disturb them singly, so a setting missing from
    // the comparison fails under its own name.
    const Change changes[] = {{"resolution", &Writable(fGridResolution), 1}, {"f/f0 count", &Writable(fFf0Count), 1},
                              {"minimum", &Writable(fGridMin), 0.5f},        {"maximum", &Writable(fGridMax), 1},
                              {"f/f0 minimum", &Writable(fFf0Min), 0.1f},     {"f/f0 maximum", &Writable(fFf0Max), 0.1f}};
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        // The old value is kept and assigned back, not reached by subtracting the delta, so the
        // restored float is bit for bit the recorded one. The second check then shows that the
        // answer does not stick.
        const float kept = *c.value;
        *c.value += c.delta;
        EXPECT_TRUE(SizeShapeGridChanged());
        *c.value = kept;
        EXPECT_FALSE(SizeShapeGridChanged());
    }
    // 41 differs from the recorded 10 * 4 = 40 points although the resolution and the f/f0 count
    // are untouched.
    Writable(nSizeShapePoints) = 41;
    EXPECT_TRUE(SizeShapeGridChanged());
    Writable(nSizeShapePoints) = 40;
    // New data call for a rebuild even with an identical grid.
    bDataChanged = 1;
    EXPECT_TRUE(SizeShapeGridChanged());
    bDataChanged = 0;
    // a quiet run: true at once, the flag kept
    bSizeShapeGridChanged = 0;
    bQuietContiRun = 1;
    EXPECT_TRUE(SizeShapeGridChanged());
    EXPECT_EQ(bSizeShapeGridChanged, 0);
    bQuietContiRun = 0;
    // The settings still match the recorded ones, but the normal equations are gone, so there is
    // nothing left to reuse.
    FreeNormalEquations(40);
    EXPECT_TRUE(SizeShapeGridChanged());
    // one-dimensional models always rebuild
    bModelCofSff0 = 0;
    bModelCofS = 1;
    EXPECT_TRUE(SizeShapeGridChanged());
}

// Peaks or a prior file have to be set before Build(), whose grid set-up also computes the prior.
// Later variations in a test call SetupPriorProbability() alone on the same grid.
class PriorTest : public GridTest {
  protected:
    // s grid 0, 1, ..., 10 (N = 11) with the prior on.
    void Build() {
        // Eleven points from 0 to 10 give a step of 1, so index j holds s = j - 1 and a peak at s
        // = 4 falls on index 5.
        bModelCofS = 1;
        Writable(fGridMin) = 0;
        Writable(fGridMax) = 10;
        Writable(fGridResolution) = 11;
        bUsePriorProbability = 1;
        ASSERT_TRUE(SetupDistributionGrid());
    }
};

TEST_F(PriorTest, PeaksAddToTheBackground) {
    ScanSetFixture set({600, 1200}, 20);
    // The peak fields are position, width and amplitude. A Gaussian exp(-((s - 4) / 0.5)^2) of
    // area 1 has the height 1 / (0.5 * 1.772) = 1.128668 at s = 4, where 1.772 approximates the
    // square root of pi. One step on, at s = 5, the exponent is -4. Both sit on the background of
    // 0.001.
    PriorPeaks[1] = {4, 0.5f, 1};
    Build();
    EXPECT_NEAR(pdPriorProbability[5], 0.001 + 1.128668, 1e-5);
    EXPECT_NEAR(pdPriorProbability[6], 0.001 + std::exp(-4.0) / 0.886, 1e-6);

    // width 0 at a grid value: 2h there only, h = 2A / (4 steps) = 0.5, so that the tent holds the area A
    PriorPeaks[1] = {4, 0, 1};
    SetupPriorProbability();
    for (int j = 1; j <= 11; ++j)
        EXPECT_NEAR(pdPriorProbability[j], j == 5 ? 1.001 : 0.001, 1e-12) << j;

    // split between two grid values: centroid at the position
    PriorPeaks[1] = {4.3f, 0, 2};
    SetupPriorProbability();
    // With area 2 at 4.3, the grid value 4 gets 2 * 0.7 = 1.4 and the value 5 gets 2 * 0.3 = 0.6.
    // The mass is then 2 and the centroid (1.4 * 4 + 0.6 * 5) / 2 = 4.3.
    double mass = 0, moment = 0;
    for (int j = 1; j <= 11; ++j) {
        const double excess = pdPriorProbability[j] - 0.001;
        if (j != 5 && j != 6) {
            EXPECT_NEAR(excess, 0, 1e-12) << j;
        }
        mass += excess;
        // After the set-up pdPriorWork holds the abscissa that the prior was computed on, here the
        // s values.
        moment += excess * pdPriorWork[j];
    }
    EXPECT_NEAR(mass, 2.0, 1e-9); // the area A of the two tents (step 1)
    EXPECT_NEAR(moment / mass, 4.3, 1e-4);

    // the first interval is skipped, as are peaks without amplitude
    PriorPeaks[1] = {0.5f, 0, 1};
    // This peak has a position and a width that would count; the zero amplitude alone removes it.
    PriorPeaks[2] = {6, 0.5f, 0};
    SetupPriorProbability();
    for (int j = 1; j <= 11; ++j)
        EXPECT_EQ(pdPriorProbability[j], 0.001) << j;
}

TEST_F(PriorTest, PriorFileIsInterpolatedAndAMissingOneSwitchesThePriorOff) {
    ScanSetFixture set({600, 1200}, 20);
    std::string prior;
    for (int i = 0; i <= 20; ++i)
        prior += std::to_string(0.5 * i) + " " + std::to_string(0.5 * i) + "\n";
    // The file holds the line y = s in steps of 0.5, so the interpolated prior equals s itself.
    // Index 4 is s = 3 and must give 3.0: the background of 0.001 is not added to a prior read
    // from a file.
    szPriorFileName = Write("prior.dat", prior);
    Build();
    EXPECT_NEAR(pdPriorProbability[4], 3.0, 1e-6);
    EXPECT_EQ(bUsePriorProbability, 1);

    szPriorFileName = (folder / "missing.dat").string();
    // Two boxes follow one another: the file reader reports first, then the prior set-up.
    TScript::AnswerBox("Error", "could not open", kIdOk);
    TScript::AnswerBox("Error", "Could Not Open MaxEnt Prior File", kIdOk);
    SetupPriorProbability();
    EXPECT_EQ(bUsePriorProbability, 0);
    bool shown = false;
    for (const TScriptRecord& r : TScript::Records("box"))
        shown = shown || r.sText == "Could Not Open MaxEnt Prior File";
    EXPECT_TRUE(shown) << TScript::TranscriptText();

    // a quiet batch shows only the reader's message
    TScript::ClearTranscript();
    // The failed read above switched the prior off, so it has to be turned on again before the
    // quiet case can reach the file.
    bUsePriorProbability = 1;
    bQuietBatch = 1;
    TScript::AnswerBox("Error", "could not open", kIdOk);
    SetupPriorProbability();
    bQuietBatch = 0;
    EXPECT_EQ(bUsePriorProbability, 0);
    for (const TScriptRecord& r : TScript::Records("box"))
        EXPECT_NE(r.sText, "Could Not Open MaxEnt Prior File");
}

TEST_F(GridTest, SRangeQuestionsAreAskedOncePerDataSet) {
    ScanSetFixture set({300, 1000, 3000}, 50);
    fFitLeftLim = 6.3f;
    fFitRightLim = 7.0f;
    bModelLsgStar = 1;
    Writable(fGridResolution) = 5;
    // The quoted range agrees with s = ln(r / 6.0) / (omega^2 t) at 50000 rpm: the left limit 6.3
    // in the scan at 3000 s gives 5.93 S, and the right limit 7.0 in the scan at 300 s gives
    // 187.42 S.
    const char* smax = "smax 3.00 too low - boundary does not reach left fit limit in last scan!\nnote: fit "
                       "limits correspond to s-values of 5.93-187.42\ncontinue anyway? (maybe looking at "
                       "flotation?)";
    const char* smin = "smin 200.00 too low - boundary would be beyond right fit limit in last scan!\nnote: fit "
                       "limits correspond to s-values of 5.93-187.42\ncontinue anyway (may cause crash)?";
    struct Case {
        float min, max;
        const char* text;
    };
    // One grid ends below the range (3 < 5.93), the other starts above it (200 > 187.42).
    for (const Case& c : {Case{0, 3, smax}, Case{200, 300, smin}}) {
        SCOPED_TRACE(c.text);
        Writable(fGridMin) = c.min;
        Writable(fGridMax) = c.max;
        // The first case ends with the question accepted; without this reset the second would ask
        // nothing.
        bGridLimitWarningAccepted = 0;
        TScript::ClearTranscript();
        // A refusal ends the set-up and is not remembered, so the next call asks again. Acceptance
        // is remembered, so the third call has no answer queued and the transcript holds two
        // boxes.
        TScript::AnswerBox("ERROR", "too low", kIdNo);
        EXPECT_FALSE(SetupDistributionGrid());
        TScript::AnswerBox("ERROR", "too low", kIdYes);
        EXPECT_TRUE(SetupDistributionGrid());
        EXPECT_EQ(bGridLimitWarningAccepted, 1);
        EXPECT_TRUE(SetupDistributionGrid()); // remembered: no further question
        const auto boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].sText, c.text);
        EXPECT_EQ(boxes[0].sCaption, "ERROR");
        EXPECT_EQ(boxes[0].sOwner, boxes[1].sOwner);
    }
    // a grid inside the observable range asks nothing
    bGridLimitWarningAccepted = 0;
    // The grid from 1 to 20 overlaps the range: its maximum lies above 5.93 and its minimum below
    // 187.42.
    Writable(fGridMin) = 1;
    Writable(fGridMax) = 20;
    TScript::ClearTranscript();
    EXPECT_TRUE(SetupDistributionGrid());
    EXPECT_TRUE(TScript::Records("box").empty());

    // scans taken at rising speed steps, classified as a load does: no single speed to judge by, no question
    for (int i = 1; i <= nScans; ++i)
        pScanHeaders[i].fRotorSpeed = 30000.f + 10000.f * float(i);
    // The loop above sets 40000, 50000 and 60000 rpm. Going through the classification used at
    // load keeps the flags consistent with the headers.
    ClassifyScanSpeeds(nScans, pScanHeaders, &bMixedSpeedConditions, &bRisingSpeedSteps);
    ASSERT_EQ(bRisingSpeedSteps, 1);
    // The same limits that raised the smax question before. The acceptance flag is still 0,
    // because the grid from 1 to 20 asked nothing, so the silence comes from the rising speeds and
    // not from a remembered answer.
    Writable(fGridMin) = 0;
    Writable(fGridMax) = 3;
    TScript::ClearTranscript();
    EXPECT_TRUE(SetupDistributionGrid());
    EXPECT_TRUE(TScript::Records("box").empty()) << TScript::TranscriptText();
}

// Trapezoid sum over arrays that count from 1. It uses the actual distance between neighbours, so
// it stays valid after a transform has made the steps unequal. Fewer than two points give 0.
double Area(const float* x, const float* c, int n) {
    double a = 0;
    for (int j = 1; j < n; ++j)
        a += (c[j] + c[j + 1]) / 2.0 * (x[j + 1] - x[j]);
    return a;
}

TEST_F(GridTest, DistributionFromFileAndItsTransforms) {
    ScanSetFixture set({600, 1200}, 30);
    bModelCofS = 1;
    const std::string file = Write("dist.dat", "1 0\n2 1\n3 3\n4 2\n5 1\n6 0.5\n7 0\n");
    ASSERT_TRUE(LoadDistributionFromFile(file.c_str()));
    ASSERT_EQ(nDistributionPoints, 7);
    // The third line of the file is "3 3", so abscissa and value are both 3 at this index.
    EXPECT_EQ(pDistribution[0][3], 3.0f);
    EXPECT_EQ(pDistribution[1][3], 3.0f);
    EXPECT_EQ(pfMolarMassGrid[3], 0.0f);
    EXPECT_TRUE(pppfKernel && ppdNormalMatrix);
    // Taken before the transforms change both arrays in place. With unit steps and zeros at the
    // ends it is the sum of the values, 7.5.
    const double area = Area(pDistribution[0], pDistribution[1], 7);

    // s20,w: vbar = vbar20 = 0.73, density 1.0, water viscosity
    ASSERT_TRUE(TransformDistributionToS20w(0.73f, 0.73f, 1.0f, 0.001002f));
    // The axis is stretched by 1.004786 and c is divided by the same factor, so c ds, and with it
    // the area, stays the same.
    EXPECT_NEAR(pDistribution[0][3], 3 * 1.004786, 3e-6);
    EXPECT_NEAR(pDistribution[1][3], 3 / 1.004786, 3e-6);
    EXPECT_NEAR(Area(pDistribution[0], pDistribution[1], 7), area, 1e-5 * area);
    EXPECT_EQ(sDistributionXTitle, "s20 [S]");

    // Stokes radius: area kept on the new axis
    const float s3 = pDistribution[0][3];
    // The transform overwrites the axis, which is why s3 was saved first. The map from s to radius
    // is not linear, so the trapezoid area is held to 1e-3 here and not to the 1e-5 used for the
    // constant factor.
    TransformDistributionToRh(0.73f);
    EXPECT_FLOAT_EQ(pDistribution[0][3], float(S20ToStokesRadius(s3, 0.73f) * 1e9));
    EXPECT_NEAR(Area(pDistribution[0], pDistribution[1], 7), area, 1e-3 * area);
    EXPECT_EQ(sDistributionXTitle, "Rh [nm]");
    EXPECT_EQ(bDistributionIsRh, 1);

    // division by the polynomial "2" halves c; an unreadable file changes nothing
    std::vector<float> before(pDistribution[1] + 1, pDistribution[1] + 8);
    DivideDistributionByPolynomial(Write("poly.dat", "2\n").c_str());
    for (int j = 1; j <= 7; ++j)
        EXPECT_FLOAT_EQ(pDistribution[1][j], before[std::size_t(j - 1)] / 2);
    before.assign(pDistribution[1] + 1, pDistribution[1] + 8);
    // Cleared so that the count below covers just the box raised by the unreadable polynomial
    // file.
    TScript::ClearTranscript();
    TScript::AnswerBox("Error", "could not open", kIdOk);
    DivideDistributionByPolynomial((folder / "nopoly.dat").string().c_str());
    EXPECT_EQ(std::vector<float>(pDistribution[1] + 1, pDistribution[1] + 8), before);
    ASSERT_EQ(TScript::Records("box").size(), 1u);
    EXPECT_NE(TScript::Records("box")[0].sText.find("could not open"), std::string::npos);

    // a non-s model: false and nothing changed
    bModelCofS = 0;
    // The buffer now keeps the abscissa instead of c, since that is the axis a wrongly applied
    // transform would scale.
    before.assign(pDistribution[0] + 1, pDistribution[0] + 8);
    EXPECT_FALSE(TransformDistributionToS20w(0.73f, 0.73f, 1.0f, 0.001002f));
    EXPECT_EQ(std::vector<float>(pDistribution[0] + 1, pDistribution[0] + 8), before);
}

TEST_F(GridTest, DistributionFromFileRefusals) {
    ScanSetFixture set({600, 1200}, 30);
    bModelCofS = 1;
    TScript::AnswerBox("Error", "could not read", kIdOk);
    EXPECT_FALSE(LoadDistributionFromFile(Write("empty.dat", "").c_str()));
    TScript::ClearTranscript();
    TScript::AnswerBox("Error", "could not open", kIdOk);
    EXPECT_FALSE(LoadDistributionFromFile((folder / "missing.dat").string().c_str()));
    ASSERT_FALSE(TScript::Records("box").empty());
    EXPECT_NE(TScript::Records("box")[0].sText.find("could not open"), std::string::npos);
    bModelCofSff0 = 1;
    // The file is readable and well formed, so the refusal is due to the size-shape model: two
    // columns cannot describe a grid in s and f/f0.
    EXPECT_FALSE(LoadDistributionFromFile(Write("dist.dat", "1 1\n2 2\n").c_str()));

    // a molar-mass model keeps the abscissa in the second grid; normalized, the grid-point sum becomes the area
    bModelCofSff0 = 0;
    bModelCofS = 0;
    // The three values of 1 sum to 3 while their area over 1000 to 3000 is 2000. The scale is 3 /
    // 2000 = 0.0015, and dividing by it makes each value 666.67, which sums to 2000.
    bNormalizeLoadedDistribution = 1;
    ASSERT_TRUE(LoadDistributionFromFile(Write("cm.dat", "1000 1\n2000 1\n3000 1\n").c_str()));
    // Switched off by hand, because the fixture does not assign this global itself.
    bNormalizeLoadedDistribution = 0;
    EXPECT_EQ(pfMolarMassGrid[2], 2000.0f);
    EXPECT_EQ(pDistribution[0][2], 0.0f);
    EXPECT_FLOAT_EQ(fDistributionScale, 3.0f / 2000.0f);
    EXPECT_NEAR(pDistribution[1][1] + pDistribution[1][2] + pDistribution[1][3], 2000.0, 1e-3);
}

} // namespace
