// The distribution plot: axis titles by model, the three-panel layout and its reset, the size-and-shape map
// tiling the panel, the c(M) re-expression applied once, the default grid ranges without a plot and the
// reminder to recalculate.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "data/panel_layout.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "numerics/cvector.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "platform/script_gtest.h"
#include "plot/winplot.h"
#include "tests/distributions/scan_set_fixture.h"
#include "tests/support/store_access.h"

namespace {

// Checks the distribution plot through the program's global state. A test picks its model by
// raising flag bytes, calls Grid to set the range and build grid and plot together, and then reads
// the labels, curves and panel limits from pDistributionPlot and the layout globals. SetUp
// connects the reset and build functions to the grid code, and TearDown releases the arrays,
// disconnects the functions and puts the flags back so that nothing carries over to the next test.
// ScanSetFixture objects supply the scans wherever a grid is built.
class PlotTest : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        InstallUserInterfaceServices();
        ResetModelFlagState();
        ResetModelSettings();
        ResetModelOptions();
        // With the continuous model on and no further model flag raised, the model is c(M); the
        // tests reach the others by raising a flag on top of this state.
        bModelDiscreteSpecies = 0;
        bModelContinuous = 1;
        bDlsData = 0;
        bQuietContiRun = 0;
        bGridLimitWarningAccepted = 1;
        bShowBothRegularizations = false;
        bContinuousModel = 0;
        bMsTableAxis = 0;
        Writable(fVbar) = 0.73f;
        Writable(fVbarRho) = 0.73f;
        Writable(fBufferDensity) = 1.0f;
        Writable(fBufferViscosity) = 1.0f;
        fTemperatureK = 293.15f;
        Writable(fFrictionalRatio) = 1.2f;
        // Grid calls only SetupDistributionGrid, so the plot that the tests look at is built
        // through these two pointers.
        DistributionGridServices.pfnResetDistributionData = &ResetDistributionData;
        DistributionGridServices.pfnBuildDistributionPlot = &BuildDistributionPlot;
        // The test name in the folder keeps tests apart when several processes run them from one
        // directory.
        folder = std::filesystem::current_path() /
                 ("tolvex_plot_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(folder);
        szSdistPath = (folder / "sdist.RA1").string();
    }
    std::filesystem::path folder;
    void TearDown() override {
        // The arrays are released while the test's model flags still stand, and
        // DistributionUnknowns() is asked for its count before those flags are reset.
        ResetDistributionData();
        FreeKernelMatrix(0);
        FreeNormalEquations(DistributionUnknowns());
        DistributionGridServices = {};
        ResetModelFlagState();
        ResetModelSettings();
        ResetModelOptions();
        bGridLimitWarningAccepted = 0;
        bRebuildDistributionPlot = 0;
        std::error_code ec;
        // The error_code overload does not throw, so a folder that cannot be removed does not fail
        // the test.
        std::filesystem::remove_all(folder, ec);
        szSdistPath.clear();
        TScriptedTest::TearDown();
    }
    // A grid of n points from lo to hi for the current model (the plot is built by the set-up).
    void Grid(int n, float lo, float hi) {
        Writable(fGridMin) = lo;
        Writable(fGridMax) = hi;
        Writable(fGridResolution) = float(n);
        // A failed ASSERT leaves only this helper and the calling test goes on, which is why
        // callers check pDistributionPlot before they use it.
        ASSERT_TRUE(SetupDistributionGrid());
    }
};

TEST_F(PlotTest, AxisTitlesFollowTheModel) {
    ScanSetFixture set({600, 1200}, 50);
    struct Case {
        const char* name;
        // The first flag identifies the model and decides the grid range below, so a case with
        // several flags must list its model flag first.
        std::vector<char*> flags;
        const char *x, *y;
    };
    const Case cases[] = {
        {"c(s)", {&bModelCofS}, "sed coefficient [S]", "c(s)"},
        {"c(M)", {}, "molar mass [Da]", "c(M)"},
        {"f(M)", {&bModelFofM, reinterpret_cast<char*>(&Writable(bNoDiffusionalDeconvolution))}, "molar mass [Da]", "f(M)"},
        {"ls-g*(s)", {&bModelLsgStar}, "sed coefficient [S]", "ls-g*(s)"},
        {"hybrid", {&bModelHybridCsLsg}, "sed coefficient [S]", "c(s)/ls-g*(s)"},
        {"c(s) variant", {&bModelCofSDiscrete2}, "sed coefficient [S]", "c(s)"},
        {"c(s,f/f0)", {&bModelCofSff0}, "sed coefficient [S]", "c(s,*) or ff0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (char* f : c.flags)
            *f = 1;
        // True for the models gridded in s. The empty list of c(M) is tested first, so flags[0] is
        // not read there; c(M) and f(M) get 10000 to 100000 Da, the others 1 to 10 S.
        const bool bS = !c.flags.empty() && c.flags[0] != &bModelFofM;
        if (bModelCofSff0) {
            // Three f/f0 levels times the 5 grid points asked for below make the 15 points.
            Writable(fFf0Count) = 3;
            Writable(nFf0Values) = 3;
            Writable(nSizeShapePoints) = 15;
        }
        Grid(5, bS ? 1.0f : 10000.0f, bS ? 10.0f : 100000.0f);
        ASSERT_NE(pDistributionPlot, nullptr);
        EXPECT_EQ(pDistributionPlot->szXLabel, c.x);
        EXPECT_EQ(pDistributionPlot->szYLabel, c.y);
        EXPECT_EQ(pDistributionPlot->bYFromZero, 1);
        EXPECT_EQ(pDistributionPlot->bConnectPoints, 1);
        // Lowering the flags returns to the c(M) state, so that two models are not active at once
        // in the next case.
        for (char* f : c.flags)
            *f = 0;
    }
    // Light scattering: the log radius with decade ticks.
    bModelDlsIRh = 1;
    // No new grid is made: the plot is rebuilt on the one left by the last case.
    BuildDistributionPlot();
    EXPECT_EQ(pDistributionPlot->szXLabel, "log hydrodynamic radius (m)");
    EXPECT_EQ(pDistributionPlot->szYLabel, "Scattering Intensity");
    EXPECT_EQ(pDistributionPlot->bDecadeTicksX, 1);
    bModelDlsIRh = 0;
    bVanHoldeWeischet = 1;
    BuildDistributionPlot();
    EXPECT_EQ(pDistributionPlot->szYLabel, "fraction");
}

TEST_F(PlotTest, ThreePanelsWhilePlotExistsTwoAfterReset) {
    ScanSetFixture set({600, 1200}, 50);
    bModelCofS = 1;
    Grid(20, 1, 10);
    // With a plot the data panel is 300 high and the residuals end at 575, leaving the space below
    // for the distribution; after the reset the residuals reach down to 950.
    EXPECT_EQ(nDataPanelTop, 50);
    EXPECT_EQ(nDataPanelBottom, 350);
    EXPECT_EQ(nResidualsPanelTop, 405);
    EXPECT_EQ(nResidualsPanelBottom, 575);
    // Both regularizations: the second curve in blue.
    bShowBothRegularizations = true;
    BuildDistributionPlot();
    ASSERT_EQ(pDistributionPlot->nCurves, 2);
    EXPECT_EQ(pDistributionPlot->GetCurveColor(0), TColor(0x000000));
    // TColor keeps blue in its high byte, so 0xFF0000 is blue and not red.
    EXPECT_EQ(pDistributionPlot->GetCurveColor(1), TColor(0xFF0000));
    bShowBothRegularizations = false;
    // TearDown calls this again, so a reset with nothing left to release has to work too.
    ResetDistributionData();
    EXPECT_EQ(pDistributionPlot, nullptr);
    EXPECT_EQ(pDistributionCurve, nullptr);
    EXPECT_EQ(pDistribution[0], nullptr) << "the result arrays go with the plot";
    EXPECT_EQ(nDataPanelBottom, 475);
    EXPECT_EQ(nResidualsPanelTop, 550);
    EXPECT_EQ(nResidualsPanelBottom, 950);
}

TEST_F(PlotTest, SizeShapeMapTilesThePanel) {
    ScanSetFixture set({600, 1200}, 50);
    bModelCofSff0 = 1;
    Writable(fFf0Count) = 10;
    Writable(nFf0Values) = 10;
    // The product of 100 s values and 10 f/f0 levels; it has to agree with the Grid call below.
    Writable(nSizeShapePoints) = 1000;
    Writable(fFf0Min) = 1.0f;
    Writable(fFf0Max) = 2.0f;
    Grid(100, 1, 10);
    ASSERT_NE(pDistributionPlot, nullptr);
    EXPECT_EQ(bSizeShapePlot, 1);
    EXPECT_EQ(pDistributionPlot->nSymbolHalfSize, 18);
    EXPECT_EQ(pDistributionPlot->nRectHalfWidth, 6);
    EXPECT_EQ(pDistributionPlot->GetCurveStyle(0), 11);
    EXPECT_EQ(pDistributionPlot->szLowerCornerText, "ff0=1.00");
    EXPECT_EQ(pDistributionPlot->szUpperCornerText, "ff0=2.00");
    EXPECT_EQ(pDistributionPlot->nCurves, 2) << "the map and c(s) over it";
    // A projection after the switch: s against M.
    bSecondRangeIsM = 1;
    // Only the map is redrawn, on the same grid; the curve count falls from 2 to 1 because c(s) is
    // not laid over a molar mass axis.
    BuildSizeShapePlot();
    EXPECT_EQ(pDistributionPlot->szYLabel, "molar mass [Da]");
    EXPECT_EQ(pDistributionPlot->GetCurveStyle(0), 9);
    EXPECT_EQ(pDistributionPlot->nCurves, 1);
    // With one discrete component the map leaves out point 1.
    bSecondRangeIsM = 0;
    bModelCofSff0 = 0;
    bModelCofSff0Discrete = 1;
    // The grid is built again under the new flag; of its 100 x 10 = 1000 points, 999 go to the
    // map.
    Grid(100, 1, 10);
    EXPECT_EQ(pSizeShapeXVector->nCount, 999u);
}

TEST_F(PlotTest, MolarMassReExpressionIsAppliedOnce) {
    ScanSetFixture set({600, 1200}, 50);
    bModelCofS = 1;
    Grid(5, 1, 9);
    // With c set to 1 everywhere, the re-expressed value at each point is the factor ds/dM itself.
    for (int j = 1; j <= 5; ++j)
        pDistribution[1][j] = 1;
    std::vector<double> expected(6);
    const float* s = pDistribution[0];
    const float* M = pfMolarMassGrid;
    // The end points have one neighbour and take a one-sided difference; inner points take the
    // central one, so point 3 uses points 2 and 4.
    expected[1] = std::fabs(s[2] - s[1]) / (M[2] - M[1]);
    for (int i = 2; i <= 4; ++i)
        expected[std::size_t(i)] = std::fabs(s[i + 1] - s[i - 1]) / (M[i + 1] - M[i - 1]);
    expected[5] = std::fabs(s[5] - s[4]) / (M[5] - M[4]);
    ShowMolarMassDistribution();
    // The second call must change nothing; applying the factor again would give its square, far
    // outside the relative tolerance of 1e-6.
    ShowMolarMassDistribution();
    for (int i = 1; i <= 5; ++i)
        EXPECT_NEAR(pDistribution[1][i], expected[std::size_t(i)], 1e-6 * expected[std::size_t(i)]) << i;
    EXPECT_EQ(pDistributionPlot->szXLabel, "molar mass [Da]");
    EXPECT_EQ(bRebuildDistributionPlot, 1);
}

TEST_F(PlotTest, SetUpWithoutAPlotSetsTheDefaultRangeWithOneRemindsToRecalculate) {
    bModelCofS = 1;
    // No scans or grid exist yet, so this takes the path without a plot, which sets the default
    // range for the model and shows no box.
    SetupDistributionPlot();
    EXPECT_EQ(fGridMin, 0.0f);
    EXPECT_EQ(fGridMax, 20.0f);
    bModelCofS = 0;
    SetupDistributionPlot();
    EXPECT_EQ(fGridMin, 10000.0f);
    EXPECT_EQ(fGridMax, 500000.0f);
    EXPECT_TRUE(TScript::Records("box").empty());

    ScanSetFixture set({600, 1200}, 50);
    Grid(5, 10000, 100000);
    // The answer is queued before the call that opens the box.
    TScript::AnswerBox("", "may need to recalculate before integrating distribution data", kIdOk);
    SetupDistributionPlot();
    EXPECT_EQ(pDistributionPlot->szYLabel, "c(M)");
    EXPECT_EQ(fGridMin, pfMolarMassGrid[1]);
    EXPECT_EQ(nDataPanelBottom, 350);
    // Either flag alone is enough to suppress the reminder, so each is raised by itself and no
    // answer is queued.
    for (char* flag : {&bContinuousModel, &bMsTableAxis}) {
        *flag = 1;
        SetupDistributionPlot(); // no box
        *flag = 0;
    }
}

} // namespace
