// The boundary analyses: scan groups, the area and quantile of a tabulated distribution, the straight line,
// the ls-g*(s) area fractions of noise-free step boundaries extrapolated to infinite time (with and without
// the boundary fit), and the van Holde-Weischet division of linear boundaries, with their refusals.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/radial_grid.h"
#include "data/scan_set.h"
#include "distributions/boundary_analyses.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "distributions/linear_amplitudes.h"
#include "distributions/normal_equations.h"
#include "fitting/continuous_model_state.h"
#include "fitting/fit_state.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_settings.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "platform/script_gtest.h"
#include "plot/winplot.h"
#include "tests/distributions/scan_set_fixture.h"
#include "tests/support/store_access.h"

namespace {

// Disjoint groups of l scans number floor(scans / l) and group g starts at scan (g - 1) l + 1: 10
// scans by 3 give 3 groups, the last from scan 7. Sliding groups number scans - l + 1 and group g
// starts at scan g. An l below 2 counts as 2, so 10 scans with l = 1 give 5 groups, the last from
// scan 9.
TEST(ScanGroups, DisjointAndSlidingCountsAndFirstPositions) {
    struct Case {
        int scans, l;
        bool disjoint;
        int groups, firstOfLast;
    } cases[] = {{10, 3, true, 3, 7}, {10, 3, false, 8, 8}, {10, 1, true, 5, 9}, {10, 0, false, 9, 9},
                 {2, 3, true, 0, 0}, {4, 2, true, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scans * 100 + c.l * 10 + c.disjoint);
        EXPECT_EQ(ScanGroupCount(c.scans, c.l, c.disjoint), c.groups);
        // With fewer scans than one group needs there is no last group to ask for.
        if (c.groups > 0) {
            EXPECT_EQ(ScanGroupFirst(c.groups, c.l, c.disjoint), c.firstOfLast);
        }
    }
}

// The tables are one-based, as everywhere in these analyses: element 0 is a filler and the 4
// points are elements 1 to 4. Values between points lie on straight lines.
TEST(DistributionArea, TriangleTrapezoidSwappedAndOutside) {
    const float grid[] = {0, 0, 1, 2, 3};
    const float tri[] = {0, 0, 2, 0, 0}; // triangle of height 2 over [0, 2]: area 2
    EXPECT_NEAR(DistributionArea(grid, tri, 0, 3, 4), 2.0f, 1e-6);
    EXPECT_NEAR(DistributionArea(grid, tri, 0, 1, 4), 1.0f, 1e-6);
    EXPECT_NEAR(DistributionArea(grid, tri, 0.5f, 1.5f, 4), 1.5f, 1e-6); // 2 - 2 x 0.25
    // Swapped limits give the same area with a negative sign.
    EXPECT_NEAR(DistributionArea(grid, tri, 1.5f, 0.5f, 4), -1.5f, 1e-6);
    const float trap[] = {0, 1, 1, 3, 3}; // 1 + 2 + 3
    // Limits beyond the grid count only up to its ends, so this is the whole area of 6.
    EXPECT_NEAR(DistributionArea(grid, trap, -5, 10, 4), 6.0f, 1e-6);
    // At 1.5 the line from 1 to 3 has reached 2, so the first half unit adds 0.5 x (2 + 3) / 2 =
    // 1.25 and the second 0.5 x 3 = 1.5.
    EXPECT_NEAR(DistributionArea(grid, trap, 1.5f, 2.5f, 4), 2.75f, 1e-6); // 0.5 x (1.5 + 3)/2 ... + 1.5
    EXPECT_EQ(DistributionArea(grid, trap, 3, 5, 4), 0.0f);
    EXPECT_EQ(DistributionArea(grid, trap, -2, 0, 4), 0.0f);
    EXPECT_EQ(DistributionArea(grid, trap, 1, 1, 4), 0.0f);
}

// The quantile is checked by going back through DistributionArea, with areas below both totals (2
// and 6). The second table has equal values on its first and last segments, where the area grows
// linearly and a quadratic solution would divide by a zero slope.
TEST(DistributionQuantile, InvertsTheAreaAlsoWithEqualValues) {
    const float grid[] = {0, 0, 1, 2, 3};
    const float tri[] = {0, 0, 2, 0, 0};
    const float flat[] = {0, 1, 1, 3, 3};
    for (float x : {0.1f, 0.5f, 1.0f, 1.3f, 1.9f}) {
        const float s = DistributionQuantile(x, grid, tri, 4);
        EXPECT_NEAR(DistributionArea(grid, tri, 0, s, 4), x, 1e-5) << x;
        const float f = DistributionQuantile(x, grid, flat, 4);
        EXPECT_NEAR(DistributionArea(grid, flat, 0, f, 4), x, 1e-5) << x;
    }
    EXPECT_NEAR(DistributionQuantile(0.25f, grid, flat, 4), 0.25f, 1e-6); // equal values: p + (x - F)/c
    EXPECT_EQ(DistributionQuantile(100, grid, flat, 4), 3.0f);           // beyond the total: the last point
}

// Points 1 to 4 lie exactly on y = 4.5 - 2x, so intercept a and slope b must come back up to
// rounding. Element 0 of both arrays is not part of the data.
TEST(LinearRegression, ExactOnALineAndFlatWithoutSpread) {
    const float x[] = {0, 0.1f, 0.2f, 0.5f, 0.7f};
    float y[5];
    for (int i = 1; i <= 4; ++i)
        y[i] = 4.5f - 2.0f * x[i];
    float a = 0, b = 0;
    LinearRegression(a, b, x, y, 4);
    EXPECT_NEAR(a, 4.5f, 1e-5);
    EXPECT_NEAR(b, -2.0f, 1e-5);
}

// Squared angular velocity at 50000 rpm: about 5236 rad/s, squared 2.74e7.
const double kOmega2 = std::pow(50000 * 2 * M_PI / 60, 2);
// A non-null address with no window behind it. The hooks installed here leave this parameter
// unnamed; one that used it would read the scan count as a window.
TXLAWindow* const kWindow = reinterpret_cast<TXLAWindow*>(&nScans); // passed through to absent hooks only

// Common ground of both analyses: it puts the model flags, settings and noise switches into a
// known state, collects the status texts and sets the fit limits. The derived fixtures add the
// scans in Build, which a test has to call before it runs an analysis.
class BoundaryTest : public TScriptedTest {
  protected:
    std::vector<std::string> drawn;
    std::filesystem::path folder;
    // The status hook is a plain function pointer and its lambda can capture nothing, so it finds
    // the running test through this pointer.
    static BoundaryTest* current;
    void SetUp() override {
        TScriptedTest::SetUp();
        InstallUserInterfaceServices();
        ResetModelFlagState();
        ResetModelSettings();
        ResetModelOptions();
        AllocParameterStore();
        bQuietBatch = 1;
        bFitTINoise = bFitRINoise = bFitBaseline = 0;
        bFitAbort = 0;
        bAbort = false;
        fScanVelocity = 0;
        bSimulateTimeResolution = 0;
        InhomogeneousSolvent.bInhomogeneousSolvent = 0;
        bGridLimitWarningAccepted = 1;
        bShowBoundaryExtrapolationPlot = 0;
        // The folder carries the test's name, so the files of different tests stay apart, and
        // TearDown removes it with all its contents.
        folder = std::filesystem::current_path() /
                 ("tolvex_boundary_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(folder);
        szSdistPath = (folder / "sdist.RA1").string();
        current = this;
        // Each text is kept as "x,y:text", so a check can pin its place on the screen as well as
        // its wording.
        DistributionDisplay.pfnDrawStatusText = [](TXLAWindow*, int x, int y, const char* text) {
            current->drawn.push_back(std::to_string(x) + "," + std::to_string(y) + ":" + text);
        };
    }
    // The derived fixtures call this while their scan set still exists. DistributionUnknowns() is
    // asked for before the flags and settings are reset, and the display hook is cleared because
    // it would reach a fixture that is gone.
    void TearDown() override {
        ResetDistributionData();
        FreeKernelMatrix(0);
        FreeNormalEquations(DistributionUnknowns());
        FreeSpeciesSignalsIfAny();
        FreeLimits();
        DistributionDisplay = {};
        ResetModelFlagState();
        ResetModelSettings();
        ResetModelOptions();
        bQuietBatch = 0;
        bGridLimitWarningAccepted = 0;
        // With an error code, a folder that cannot be deleted does not throw out of the tear-down.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        szSdistPath.clear();
        TScriptedTest::TearDown();
    }
    static void FreeSpeciesSignalsIfAny() { FreeSpeciesSignals(); }
    int limitScans = 0;
    // Turns two radii into the first and last grid index between them and gives every scan the
    // same window. The grid and the scans must exist, and both radii must lie within the grid,
    // since the searches stop only at a matching point. On a 0.001 cm grid from 6.0 cm, a left
    // limit of 6.01 gives index 11.
    void Limits(double left, double right) {
        fFitLeftLim = float(left);
        fFitRightLim = float(right);
        iGridFitFirst = 1;
        // The slack of 1e-5 cm keeps a grid point that float rounding puts just outside the limit.
        while (pfGridRadius[iGridFitFirst] < left - 1e-5)
            ++iGridFitFirst;
        iGridFitLast = nGridPoints;
        while (pfGridRadius[iGridFitLast] > right + 1e-5)
            --iGridFitLast;
        // Remembered for the release, which needs the length allocated here even if nScans has
        // changed by then.
        limitScans = nScans;
        pnFitLeftIndex = ivector(1, nScans);
        pnFitRightIndex = ivector(1, nScans);
        for (int i = 1; i <= nScans; ++i) {
            pnFitLeftIndex[i] = iGridFitFirst;
            pnFitRightIndex[i] = iGridFitLast;
            // The rotor counts as at full speed from time zero, which matches the boundaries that
            // Build computes from dTime.
            pScanHeaders[i].dOmega2t = kOmega2 * pScanHeaders[i].dTime;
        }
    }
    // May be called twice: the count drops to 0 with the first release, so TearDown does nothing
    // more after a test that freed its limits itself.
    void FreeLimits() {
        if (limitScans > 0) {
            free_ivector(pnFitLeftIndex, 1, limitScans);
            free_ivector(pnFitRightIndex, 1, limitScans);
        }
        pnFitLeftIndex = pnFitRightIndex = nullptr;
        limitScans = 0;
    }
    // Finds the text anywhere in a record, so the beginning of a line is enough where a number
    // follows.
    bool Drawn(const std::string& text) const {
        for (const std::string& d : drawn)
            if (d.find(text) != std::string::npos) return true;
        return false;
    }
};
BoundaryTest* BoundaryTest::current = nullptr;

std::vector<double> Times(int n, double first, double step) {
    std::vector<double> t;
    for (int i = 0; i < n; ++i)
        t.push_back(first + step * i);
    return t;
}

// Fixture SB: noise-free step boundaries of one species at 5.0 S; linear 0.1 S grid from 0.1 to 10 S.
class AreaFractionTest : public BoundaryTest {
  protected:
    // At 5 S the boundary moves as 6.0 exp(w^2 s t): about 6.25 cm at 3000 s and 6.84 cm at 9600
    // s, the last of 12 scans, so it stays inside the fit limits in each of them.
    void Build(int scans = 12) {
        set = std::make_unique<ScanSetFixture>(Times(scans, 3000, 600), 1201, 6.0, 7.2);
        Limits(6.01, 7.15);
        // StepFunctionBoundary is given no rate, so this has to be set before the loop.
        dStepRate = kOmega2 * 5.0 * 1e-13;
        for (int i = 1; i <= nScans; ++i)
            StepFunctionBoundary(1.0f, pScanHeaders[i].dTime, pfGridRadius, ppfSignal[i], nGridPoints);
        pnSpeciesIncluded[1] = 1;
        AllocSpeciesSignals();
        bVanHoldeWeischet = bAreaFractionExtrapolation = bModelContinuous = 1;
        // Elements 1, 5 and 9 span the s grid: 100 points from 0.1 to 10 S are 0.1 S apart, which
        // puts 5.0 S exactly on point 50.
        Writable(pfFitVector)[1] = 0.1f;
        Writable(pfFitVector)[5] = 10.0f;
        Writable(pfFitVector)[9] = 100;
        Writable(pfFitVector)[2] = 0.5f;
        Writable(pfFitVector)[11] = 20;
        Writable(pfFitVector)[3] = 3;
        Writable(pfFitVector)[13] = fMeniscus;
        Writable(pfFitVector)[14] = fBottom;
        Writable(pfFitVector)[15] = Writable(fBaseline) = 0;
        // The number of fractions and the scans per group stand both here and in elements 11 and 3
        // of the fit vector; a test that changes one changes the other with it.
        Writable(nBoundaryFractions) = 20;
        Writable(nGsScans) = 3;
        bFitBoundaryFractions = 0; // the straight lines alone unless a test refines them
        // State other tests of this program may leave behind: plain noise model, solved distribution.
        bFitTINoise = bFitRINoise = bFitBaseline = 0;
        bFixedDistribution = 0;
        bSizeShapeGrid = bFirstGridPointDiscrete = bFixedBufferColumn = bTimeCourseModel = 0;
        bAreaFractionDisjointGroups = 1;
    }
    std::unique_ptr<ScanSetFixture> set;
    // The base releases what was allocated over these scans first; the scan set goes last.
    void TearDown() override {
        BoundaryTest::TearDown();
        set.reset();
    }
};

TEST_F(AreaFractionTest, StepBoundariesGiveTheSpikeFractionsAtEveryTimeAndFlatLines) {
    Build();
    ASSERT_TRUE(ExtrapolateAreaFractions(kWindow));
    const auto& s = AreaFractionGroupS();
    ASSERT_EQ(s.size(), 4u);
    const double expect[] = {4.92236, 4.99747, 5.00253, 5.07764};
    const int fraction[] = {1, 10, 11, 20};
    for (std::size_t g = 0; g < s.size(); ++g)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(s[g][std::size_t(fraction[k])], expect[k], 2e-4) << g << " " << fraction[k];
    EXPECT_NEAR(AreaFractionGroupTimes()[0], 3600, 1e-3); // mean of 3000, 3600, 4200
    ASSERT_EQ(nDistributionPoints, 100);
    // The fractions have the same s in every group, so the lines are flat and infinite time gives
    // the same values again.
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(pDistribution[0][fraction[k]], expect[k], 2e-4);
    for (int i = 1; i <= 20; ++i) {
        const double q = (i - 0.5) / 20;
        const double si = q < 0.5 ? 4.9 + 0.1 * std::sqrt(2 * q) : 5.1 - 0.1 * std::sqrt(2 * (1 - q));
        EXPECT_NEAR(pDistribution[0][i], si, 2e-4) << i;
        // The cumulative amount goes in steps of 1/21 of the mean group area, so fraction 20
        // stands at 20/21 and not at the total.
        EXPECT_NEAR(pDistribution[1][i], i * fMeanGroupArea / 21, 1e-5 + 1e-5 * fMeanGroupArea);
    }
    // The distribution keeps its 100 points although only 20 fractions exist; the last point
    // repeats the s of fraction 20.
    EXPECT_EQ(pDistribution[0][100], pDistribution[0][20]);
    EXPECT_TRUE(bModelLsgStar);
    EXPECT_TRUE(bModelContinuous);
    EXPECT_FALSE(bModelDiscreteSpecies);
    EXPECT_EQ(pnSpeciesIncluded[2] + pnSpeciesIncluded[3] + pnSpeciesIncluded[4], 0);
}

// Ten scans in groups of 3: 3 disjoint groups (scan 10 takes no part) or 8 windows sliding by one scan. Each
// group's ls-g*(s) is added to the distribution plot and shown as soon as it is computed; the group curves leave
// the plot at the end, the integral distribution is drawn as symbols of size 3, and the group distributions
// stay available over the grid they were computed on.
TEST_F(AreaFractionTest, DisjointAndSlidingGroupsAreShownOneByOne) {
    struct TCase {
        char bDisjoint;
        std::vector<float> times; // mean elapsed time of each group
    };
    // Scans lie 600 s apart from 3000 s, so a group's mean is the time of its middle scan: scans 4
    // to 6 give 5400 s. The last sliding group, scans 8 to 10, gives 7800 s.
    const TCase cases[] = {{1, {3600, 5400, 7200}}, {0, {3600, 4200, 4800, 5400, 6000, 6600, 7200, 7800}}};
    // Static because the hook below cannot capture a local; it is emptied for each case.
    static std::vector<std::pair<int, int>> shown; // group, curves on the plot when it was shown
    const DistributionGridHooks gridBefore = DistributionGridServices;
    const BoundaryAnalysisHooks boundaryBefore = BoundaryAnalysisServices;
    DistributionGridServices.pfnBuildDistributionPlot = &BuildDistributionPlot;
    BoundaryAnalysisServices.pfnShowGroupDistribution = [](TXLAWindow*, int g, const float*, int) {
        shown.emplace_back(g, pDistributionPlot ? pDistributionPlot->nCurves : -1);
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.bDisjoint));
        Build(10);
        bAreaFractionDisjointGroups = c.bDisjoint;
        shown.clear();
        ASSERT_TRUE(ExtrapolateAreaFractions(kWindow));
        const std::size_t n = c.times.size();
        ASSERT_EQ(AreaFractionGroupTimes().size(), n);
        for (std::size_t g = 0; g < n; ++g)
            EXPECT_NEAR(AreaFractionGroupTimes()[g], c.times[g], 1e-3) << g;
        ASSERT_EQ(shown.size(), n);
        ASSERT_NE(pDistributionPlot, nullptr);
        // Counted after the run, when the group curves have left the plot. Group g was therefore
        // shown with g curves more than this.
        const int base = pDistributionPlot->nCurves;
        for (std::size_t g = 0; g < n; ++g) {
            EXPECT_EQ(shown[g].first, int(g + 1));
            EXPECT_EQ(shown[g].second, base + int(g + 1)) << "group " << g + 1 << " is on the plot when shown";
        }
        EXPECT_EQ(pDistributionPlot->GetCurveStyle(0), 6);
        EXPECT_EQ(pDistributionPlot->nSymbolHalfSize, 3);
        const auto& groups = AreaFractionGroupDistributions();
        const auto& grid = AreaFractionGroupGrid();
        ASSERT_EQ(groups.size(), n);
        // 100 grid points and the unused element 0.
        ASSERT_EQ(grid.size(), 101u);
        EXPECT_NEAR(grid[1], 0.1f, 1e-6);
        EXPECT_NEAR(grid[100], 10.f, 1e-5);
        // The search skips element 0, while the distance from begin() still gives the one-based
        // index. The tolerance allows the peak to be one grid step of 0.1 S away.
        for (const std::vector<float>& values : groups) // every group: its peak at 5.0 S
            EXPECT_NEAR(grid[std::size_t(std::max_element(values.begin() + 1, values.end()) - values.begin())], 5.0,
                        0.11);
        // The next case builds new scans, so everything made over the old ones is released here,
        // the scan set last.
        ResetDistributionData();
        FreeSpeciesSignals();
        FreeLimits();
        set.reset();
    }
    DistributionGridServices = gridBefore;
    BoundaryAnalysisServices = boundaryBefore;
}

// Six scans in pairs make 3 groups, and 4 fractions keep the fit small. The run without the fit
// gives the rmsd that the refined one must not exceed, apart from a relative 1e-6 for rounding.
TEST_F(AreaFractionTest, BoundaryFitNeverEndsWorseAndShowsItsProgress) {
    Build(6);
    Writable(nGsScans) = 2;
    Writable(pfFitVector)[3] = 2;
    Writable(pfFitVector)[11] = Writable(nBoundaryFractions) = 4;
    Writable(pfFitVector)[9] = 100;
    bFitBoundaryFractions = 1;
    // the straight lines alone
    bFitBoundaryFractions = 0;
    ASSERT_TRUE(ExtrapolateAreaFractions(kWindow));
    const double before = fCurrentRmsd;
    bFitBoundaryFractions = 1;
    // Only the texts of the refining run may count below.
    drawn.clear();
    ASSERT_TRUE(ExtrapolateAreaFractions(kWindow));
    EXPECT_LE(fCurrentRmsd, before * (1 + 1e-6));
    // Shows that the fit really ran; the rmsd comparison alone would also hold if nothing had been
    // refined.
    EXPECT_GT(BoundaryFitEvaluations(), 0);
    EXPECT_TRUE(Drawn("10,30:s"));
    EXPECT_TRUE(Drawn("10,50:rmsd="));
    EXPECT_TRUE(Drawn("10,110:loccload = "));
    EXPECT_TRUE(Drawn("10,230:Runs test Z (#stddev) = "));
    EXPECT_TRUE(bModelContinuous);
    EXPECT_FALSE(bModelDiscreteSpecies);
}

TEST_F(AreaFractionTest, Refusals) {
    Build(6);
    // floor(6 / 4) = 1 group, and one time cannot carry a line. Each refusal is scripted before
    // the call that raises its box, and its cause is undone before the next, so only one condition
    // fails at a time.
    Writable(pfFitVector)[3] = Writable(nGsScans) = 4; // one disjoint group of 4 in 6 scans
    TScript::AnswerBox("ATTENTION", "at least two scan groups with different times are needed", kIdOk);
    EXPECT_FALSE(ExtrapolateAreaFractions(kWindow));
    Writable(pfFitVector)[3] = Writable(nGsScans) = 3;
    pScanHeaders[2].dTime = 0;
    TScript::AnswerBox("ATTENTION", "scan 2 has no elapsed time", kIdOk);
    EXPECT_FALSE(ExtrapolateAreaFractions(kWindow));
    pScanHeaders[2].dTime = 3600;
    Writable(fMeniscus) = 0;
    TScript::AnswerBox("", "set Meniscus and Bottom first", kIdOk);
    EXPECT_FALSE(ExtrapolateAreaFractions(kWindow));
}

// Fixture VR: signal rising linearly from 0 to 1 in s = ln(r/m) 1e13 / (w^2 t) between 4 and 6 S.
class VhwTest : public BoundaryTest {
  protected:
    std::unique_ptr<ScanSetFixture> set;
    // 17 scans from 1200 to 3600 s. The signal depends on radius and time only through s, so a
    // level belongs to the same s in every scan: 0.5 lies at 5 S. The foot of the first boundary,
    // at about 6.08 cm, is right of the left fit limit of 6.02 cm.
    void Build() {
        set = std::make_unique<ScanSetFixture>(Times(17, 1200, 150), 1201, 6.0, 7.2, 50000, 20, 6.0, 7.2);
        Limits(6.02, 7.15);
        for (int i = 1; i <= nScans; ++i)
            for (int k = 1; k <= nGridPoints; ++k) {
                const double s = std::log(pfGridRadius[k] / 6.0) * 1e13 / (kOmega2 * pScanHeaders[i].dTime);
                ppfSignal[i][k] = float(std::clamp((s - 4) / 2, 0.0, 1.0));
            }
        bVanHoldeWeischet = 1;
        bVhwFlotation = 0;
        Writable(fGridResolution) = 20;
    }
    void TearDown() override {
        BoundaryTest::TearDown();
        set.reset();
    }
};

TEST_F(VhwTest, LinearBoundariesExtrapolateToEvenlySpacedS) {
    Build();
    ASSERT_TRUE(RunVanHoldeWeischet(kWindow));
    EXPECT_TRUE(Drawn("10,50:dividing data in 20 boundary fractions       "));
    ASSERT_EQ(nDistributionPoints, 20);
    // 20 fractions put their levels at j / 21, and the linear signal reaches that level at 4 + 2j
    // / 21 S: 4.095 S for j = 1 and 5.905 S for j = 20.
    for (int j = 1; j <= 20; ++j) {
        EXPECT_NEAR(pDistribution[0][j], 4 + 2.0 * j / 21, 0.03) << j;
        EXPECT_NEAR(pDistribution[1][j], j / 21.0, 1e-6);
    }
    // the staircase gives every point one of the levels
    for (int i = 1; i <= nScans; ++i)
        for (int k = 1; k <= nGridPoints; ++k) {
            // Times 21, the levels become whole numbers and the middles between two of them
            // halves; both are accepted.
            const double level = ppfFit[i][k] * 21;
            EXPECT_TRUE(std::fabs(level - std::round(level * 2) / 2) < 1e-3 || ppfFit[i][k] == 1.0f) << i << " " << k;
        }
}

// Kept outside the test because the plot hook, a plain function pointer, can capture no locals.
std::vector<float> vPlotSlopes, vPlotIntercepts;
int nPlotRows = 0;

TEST_F(VhwTest, ExtrapolationPlotGetsFlatLinesOfEveryScan) {
    Build();
    bShowBoundaryExtrapolationPlot = 1;
    BoundaryAnalysisServices.pfnBuildExtrapolationPlot = [](const float*, float* const*, int n, int K,
                                                            const float* intercepts, const float* slopes) {
        nPlotRows = n;
        // The arrays handed over are one-based. Copying from element 1 makes entry j here belong
        // to fraction j + 1, hence the (j + 1) / 21 below.
        vPlotSlopes.assign(slopes + 1, slopes + K + 1);
        vPlotIntercepts.assign(intercepts + 1, intercepts + K + 1);
    };
    ASSERT_TRUE(RunVanHoldeWeischet(kWindow));
    BoundaryAnalysisServices = {};
    EXPECT_EQ(nPlotRows, 17);
    ASSERT_EQ(vPlotSlopes.size(), 20u);
    EXPECT_TRUE(bBoundaryResultShown);
    for (int j = 0; j < 20; ++j) {
        EXPECT_NEAR(vPlotIntercepts[std::size_t(j)], 4 + 2.0 * (j + 1) / 21, 0.03) << j;
        // The slope is taken against 1 / sqrt(t), so the quotient is what the line adds to s at
        // that scan. The earliest scan is the strictest: at 1200 s a slope of up to about 1.7
        // passes.
        for (int i = 1; i <= nScans; ++i)
            EXPECT_LT(std::fabs(vPlotSlopes[std::size_t(j)]) / std::sqrt(pScanHeaders[i].dTime), 0.05) << j;
    }
}

TEST_F(VhwTest, SignalGapLowersTheResolutionOnceAndRefusalsKeepTheDisplay) {
    // With 20 fractions the levels 7/21, 8/21 and 9/21 (0.333, 0.381 and 0.429) all fall into the
    // gap, so the fractions between them hold no point.
    Build();
    // no signal between 0.3 and 0.45 in any boundary: fractions there stay empty until K is small enough
    for (int i = 1; i <= nScans; ++i)
        for (int k = 1; k <= nGridPoints; ++k)
            if (ppfSignal[i][k] > 0.3f && ppfSignal[i][k] < 0.45f) ppfSignal[i][k] = 0.3f;
    TScript::AnswerBox("Van Holde Weischet Analysis", "to avoid empty fractions, resolution was reduced to ", kIdOk);
    ASSERT_TRUE(RunVanHoldeWeischet(kWindow));
    EXPECT_LT(nDistributionPoints, 20);
    // After a successful run the lowered resolution stays in the setting and equals the fractions
    // really used.
    EXPECT_EQ(float(nDistributionPoints), fGridResolution);

    Writable(fGridResolution) = 0;
    TScript::AnswerBox("Van Holde Weischet Analysis", "boundaries could not be divided into fractions", kIdOk);
    EXPECT_FALSE(RunVanHoldeWeischet(kWindow));
}

// Sharp boundaries leave every middle fraction empty down to four fractions: the refused analysis gives back the
// resolution it lowered on the way, so the next analysis (and a c(s) chosen next) starts from the entered one.
TEST_F(VhwTest, RefusedAnalysisKeepsTheEnteredResolution) {
    Build();
    // The cut at 0.5 lies at 5 S in every scan, and no point keeps a value between 0 and 1.
    for (int i = 1; i <= nScans; ++i)
        for (int k = 1; k <= nGridPoints; ++k)
            ppfSignal[i][k] = ppfSignal[i][k] < 0.5f ? 0.0f : 1.0f;
    Writable(fGridResolution) = 10;
    TScript::AnswerBox("Van Holde Weischet Analysis", "boundaries could not be divided into fractions", kIdOk);
    EXPECT_FALSE(RunVanHoldeWeischet(kWindow));
    // The resolution did go down to 4 before the refusal, so the 10 checked next was given back
    // and not merely left alone.
    EXPECT_TRUE(Drawn("10,50:dividing data in 4 boundary fractions       "));
    EXPECT_EQ(fGridResolution, 10.0f);
}

TEST_F(VhwTest, FlotationGivesNegativeS) {
    Build();
    // mirrored: the signal falls toward the meniscus, floating material leaves the bottom
    for (int i = 1; i <= nScans; ++i)
        for (int k = 1; k <= nGridPoints; ++k) {
            // Measured from 7.2 cm, s is negative everywhere inside the cell. The signal is 0 down
            // to -4 S and 1 from -6 S on, so it is full toward the meniscus and empty next to the
            // bottom.
            const double s = std::log(pfGridRadius[k] / 7.2) * 1e13 / (kOmega2 * pScanHeaders[i].dTime);
            ppfSignal[i][k] = float(std::clamp((-s - 4) / 2, 0.0, 1.0));
        }
    // Set after Build, which switches flotation off.
    bVhwFlotation = 1;
    ASSERT_TRUE(RunVanHoldeWeischet(kWindow));
    for (int j = 1; j <= nDistributionPoints; ++j)
        EXPECT_LT(pDistribution[0][j], 0) << j;
}

} // namespace
