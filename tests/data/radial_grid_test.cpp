// The common radial grid, the fit-limit clamps and the interference corrections, on small scan files read as
// a load reads them.
#include "data/radial_grid.h"
#include "tests/support/store_access.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "data/scan_set_loading.h"
#include "numerics/error_box.h"
#include "numerics/services/preference_values.h"
#include "scratch_folder.h"

namespace {

// The signal function gets the radius and the point number counted from 1, so a test can put a
// step at a chosen point. With the defaults a scan has 1001 points.
struct ScanSpec {
    char type = 'R';
    double time = 100.0;
    float r0 = 6.0f, r1 = 7.0f, dr = 0.001f;
    std::function<float(float r, int k)> signal = [](float r, int) { return 0.2f + 0.1f * r; };
};

std::string ScanText(const ScanSpec& s) {
    char line[160];
    std::snprintf(line, sizeof line, "grid test\n%c 1 20.0 40000 %.0f 1.0E10 280 1\n", s.type, s.time);
    std::string text = line;
    // Rounding rather than truncating keeps the last point when the float quotient falls just
    // below a whole number: 6.0 to 6.4 in steps of 0.001 must give 401 rows, not 400.
    int n = int(std::lround((s.r1 - s.r0) / s.dr)) + 1;
    for (int k = 0; k < n; ++k) {
        // Each radius comes from its index and not from a running sum, so rounding errors do not
        // build up along the scan.
        float r = s.r0 + float(k) * s.dr;
        // Type P rows hold radius and signal only; the other types carry a third column, here a
        // constant 0.001.
        if (s.type == 'P') std::snprintf(line, sizeof line, "%.4f %.6f\n", r, s.signal(r, k + 1));
        else std::snprintf(line, sizeof line, "%.4f %.6f 0.001\n", r, s.signal(r, k + 1));
        text += line;
    }
    return text;
}

std::vector<std::string> gErrors;
void RecordError(const char* text, int) {
    gErrors.push_back(text);
}

class RadialGridTest : public ::testing::Test {
  protected:
    // The cell runs from 5.9 to 7.2, which the clamp tests rely on for their expected limits.
    // Clearing gErrors lets a test count just its own boxes.
    void SetUp() override {
        previous = SetErrorBoxHandler(RecordError);
        gErrors.clear();
        fRadialResolution = 0.001f;
        Writable(fMeniscus) = 5.9f;
        Writable(fBottom) = 7.2f;
        fFitLeftLim = fFitRightLim = 0.f;
        bEquilibriumData = 0;
    }
    // The scan set, limits and data-kind flags are globals that outlive the fixture, so they are
    // reset here, and the earlier error handler is put back last.
    void TearDown() override {
        FreeScanSet();
        Writable(fMeniscus) = Writable(fBottom) = 0.f;
        fFitLeftLim = fFitRightLim = 0.f;
        bIntensityData = bAbsorbanceData = bInterferenceData = 0;
        SetErrorBoxHandler(previous);
    }
    // Writes and reads the scans as a load does, in time order, and builds the grid.
    void Load(const std::vector<ScanSpec>& specs) {
        // Scan numbers follow the order of the specs, not their times, so scan 2 can be the first
        // in time. Slots count from 1, hence the k + 1 below.
        AllocateScanSet(int(specs.size()));
        for (size_t k = 0; k < specs.size(); ++k) {
            std::string name = "s" + std::to_string(k + 1) + (specs[k].type == 'P' ? ".IP1" : ".RA1");
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file before the reader opens it.
            std::ofstream(name, std::ios::binary) << ScanText(specs[k]);
            ASSERT_TRUE(ReadScanIntoSet(int(k) + 1, name, name, LoadMergeStep(), false)) << name;
        }
        // Sorting comes before the grid because scans with identical radii take the grid radii
        // from the first scan in time order.
        SortScanOrderByTime();
        BuildRadialGrid();
    }
    ErrorBoxHandler previous = nullptr;
    CScratchFolder scratch;
};

// An empty function leaves the default linear signal of ScanSpec in place.
ScanSpec Scan(char type, double time, float r0, float r1, std::function<float(float, int)> signal = nullptr) {
    ScanSpec s;
    s.type = type;
    s.time = time;
    s.r0 = r0;
    s.r1 = r1;
    if (signal) s.signal = signal;
    return s;
}

} // namespace

TEST_F(RadialGridTest, AbsorbanceScansAreResampledOntoTheMeanRange) {
    Load({Scan('R', 100, 6.000f, 7.000f), Scan('R', 200, 6.010f, 7.010f)});
    EXPECT_TRUE(bGridInterpolated);
    // a = 6.005, b = 7.005; radii a + j h
    EXPECT_NEAR(pfGridRadius[1], 6.006f, 2e-5);
    // The grid runs on past b, so its last point lies above 7.005 but no more than two steps
    // beyond it.
    EXPECT_GT(pfGridRadius[nGridPoints], 7.005f);
    EXPECT_LE(pfGridRadius[nGridPoints], 7.007f + 2e-5);
    EXPECT_NEAR(pfGridRadius[nGridPoints - 1] - pfGridRadius[nGridPoints - 2], 0.001f, 2e-5);
    // the rows follow the linear signal
    for (int j : {1, 200, 900})
        EXPECT_NEAR(ppfGridSignal[1][j], 0.2f + 0.1f * pfGridRadius[j], 1e-4) << j;
    // Both scans follow the same line, so their mean at a grid point must lie on it too.
    EXPECT_NEAR(pfGridMeanPerPoint[500], 0.2f + 0.1f * pfGridRadius[500], 1e-4);
    EXPECT_EQ(iGridFitFirst, 1);
    EXPECT_EQ(iGridFitLast, nGridPoints);
    EXPECT_FLOAT_EQ(fGridSignalCount, float(nGridPoints) * 2.f);
    ASSERT_NE(pppfSpeciesSignal[1], nullptr); // species 1 is included at start
    EXPECT_EQ(pppfSpeciesSignal[2], nullptr);
    EXPECT_EQ(nSpeciesSignalGridPoints, nGridPoints);
}

TEST_F(RadialGridTest, InterferenceScansWithIdenticalRadiiShareTheirArrays) {
    Load({Scan('P', 200, 6.0f, 6.5f), Scan('P', 100, 6.0f, 6.5f)});
    EXPECT_FALSE(bGridInterpolated);
    EXPECT_EQ(pfGridRadius, ppfRadius[2]); // the first scan in time order
    EXPECT_EQ(nGridPoints, pnScanPoints[2]);
    EXPECT_EQ(ppfGridSignal[1], ppfSignal[1]);
    EXPECT_EQ(ppfGridSignal[2], ppfSignal[2]);
    // The value is kept from before the release: the grid rows are the scans' own arrays here, and
    // freeing the grid must drop only the shared pointers, not the data behind them.
    float value = ppfSignal[1][10];
    FreeRadialGrid(nScans);
    EXPECT_EQ(pfGridRadius, nullptr);
    ASSERT_NE(ppfSignal[1], nullptr);
    EXPECT_EQ(ppfSignal[1][10], value);
    EXPECT_NE(ppfRadius[2], nullptr);

    // another point count: interpolated
    FreeScanSet();
    // Start and step agree, but 501 points against 401 rule out sharing.
    Load({Scan('P', 100, 6.0f, 6.5f), Scan('P', 200, 6.0f, 6.4f)});
    EXPECT_TRUE(bGridInterpolated);
}

TEST_F(RadialGridTest, ClampsMoveTheLimitsIntoTheCell) {
    // The scan reaches past both cell ends, so there are points on either side of each clamped
    // limit and the index - 1 and index + 1 checks below have something to read.
    Load({Scan('R', 100, 5.85f, 7.35f)});
    fFitLeftLim = 5.8f;
    ClampLeftFitLimit();
    // A limit of 5.8 lies below the meniscus at 5.9 and is moved to 0.01 inside it; on the right,
    // 7.3 becomes 7.19 for a bottom at 7.2.
    EXPECT_FLOAT_EQ(fFitLeftLim, 5.91f);
    EXPECT_GE(ppfRadius[1][pnFitLeftIndex[1]], fFitLeftLim);
    EXPECT_LT(ppfRadius[1][pnFitLeftIndex[1] - 1], fFitLeftLim);
    EXPECT_GE(pfGridRadius[iGridFitFirst], fFitLeftLim);
    EXPECT_LT(pfGridRadius[iGridFitFirst - 1], fFitLeftLim);
    fFitRightLim = 7.3f;
    ClampRightFitLimit();
    EXPECT_FLOAT_EQ(fFitRightLim, 7.19f);
    EXPECT_LE(pfGridRadius[iGridFitLast], fFitRightLim);
    EXPECT_GT(pfGridRadius[iGridFitLast + 1], fFitRightLim);
    EXPECT_LE(ppfRadius[1][pnFitRightIndex[1]], fFitRightLim);
    EXPECT_GT(ppfRadius[1][pnFitRightIndex[1] + 1], fFitRightLim);
    EXPECT_TRUE(gErrors.empty());
    // the window means follow the limits
    float sum = 0.f;
    for (int j = iGridFitFirst; j <= iGridFitLast; ++j)
        sum += ppfGridSignal[1][j];
    // Both ends belong to the window, hence the + 1. With one scan loaded, the signal count is the
    // same number.
    EXPECT_NEAR(pfGridMeanPerScan[1], sum / float(iGridFitLast - iGridFitFirst + 1), 1e-5);
    EXPECT_FLOAT_EQ(fGridSignalCount, float(iGridFitLast - iGridFitFirst + 1));
}

TEST_F(RadialGridTest, ShortScansLowerTheRightLimitOneBoxEach) {
    Load({Scan('R', 100, 6.0f, 7.10f), Scan('R', 200, 6.0f, 7.05f), Scan('R', 300, 6.0f, 7.12f)});
    fFitRightLim = 7.15f;
    ClampRightFitLimit();
    // The limit falls as the scans are walked: s1 lowers 7.15 to 7.10 and s2 lowers that to 7.05.
    // s3 ends at 7.12, short of the first limit but beyond the current one, so it raises no box.
    ASSERT_EQ(gErrors.size(), 2u);
    EXPECT_EQ(gErrors[0], "possible problem with right limit in file s1.RA1\nsetting right limit to 7.100");
    EXPECT_EQ(gErrors[1], "possible problem with right limit in file s2.RA1\nsetting right limit to 7.050");
    EXPECT_FLOAT_EQ(fFitRightLim, 7.05f);
    EXPECT_EQ(pnFitRightIndex[2], pnScanPoints[2]);
}

TEST_F(RadialGridTest, InterferenceOffsetsShiftByWholeFringes) {
    const float kLevels[] = {10.f, 12.4f, 9.5f, 9.3f};
    std::vector<ScanSpec> specs;
    for (int k = 0; k < 4; ++k) {
        // The signal function runs later, inside Load, so it captures its own copy of the level.
        float level = kLevels[k];
        specs.push_back(Scan('P', 100.0 * (k + 1), 6.0f, 6.2f, [level](float, int) { return level; }));
    }
    Load(specs);
    RemoveInterferenceOffsets(0.f, 6.1f);
    // Shifts are measured against the first scan, not the previous one: 12.4 is 2.4 above 10 and
    // drops by 2, while 9.3 is 0.7 below and rises by 1, although it is only 0.2 from its
    // neighbour 9.5. That 9.5 is exactly half a fringe away and stays.
    const float kExpected[] = {10.f, 10.4f, 9.5f, 10.3f};
    for (int i = 1; i <= 4; ++i)
        for (int j : {1, pnScanPoints[i]})
            EXPECT_NEAR(ppfSignal[i][j], kExpected[i - 1], 1e-5) << i;
    // a reference radius beyond the data shifts nothing; the offset is added to every point
    RemoveInterferenceOffsets(0.5f, 9.0f);
    for (int i = 1; i <= 4; ++i)
        EXPECT_NEAR(ppfSignal[i][1], kExpected[i - 1] + 0.5f, 1e-5) << i;
}

TEST_F(RadialGridTest, FringeJumpsAreRemovedInBothModes) {
    for (bool residualMode : {false, true}) {
        for (float threshold : {0.7f, 0.2f}) { // below half a fringe the walk must still end
            // The step of three fringes at point 150 (radius 6.149) lies inside the fit limits set
            // below. Loading anew in each pass brings the step back.
            Load({Scan('P', 100, 6.0f, 6.4f, [](float r, int k) { return 0.5f * r + (k >= 150 ? 3.f : 0.f); })});
            fFitLeftLim = 6.01f;
            fFitRightLim = 6.39f;
            ClampLeftFitLimit();
            ClampRightFitLimit();
            RemoveFringeJumps(threshold, residualMode);
            // Without the step, neighbours differ by the slope alone, 0.5 * 0.001 = 0.0005. The
            // walk covers the whole scan, including points outside the fit limits.
            for (int k = 2; k <= pnScanPoints[1]; ++k) {
                ASSERT_NEAR(ppfSignal[1][k] - ppfSignal[1][k - 1], 0.0005f, 1e-4) << k << " " << residualMode;
            }
            if (residualMode) {
                // Point 200 lies beyond the step, so the residuals have to agree with the signal
                // after its correction.
                EXPECT_NEAR(ppfResiduals[1][200], ppfSignal[1][200], 1e-5);
            }
            FreeScanSet();
        }
    }
}

TEST_F(RadialGridTest, JitterIsTheDifferenceOfWindowMeansToTheFirstScan) {
    // shared grid: the rows are the signals
    Load({Scan('P', 200, 6.0f, 6.5f, [](float r, int) { return r + 0.3f; }),
          Scan('P', 100, 6.0f, 6.5f, [](float r, int) { return r; }),
          Scan('P', 300, 6.0f, 6.5f, [](float r, int) { return r - 0.2f; })});
    EliminateJitter(6.1f, 6.2f);
    // Scan 2 has the earliest time and is the reference; its difference to itself is exactly zero.
    EXPECT_EQ(pfRINoise[2], 0.f);
    EXPECT_NEAR(pfRINoise[1], 0.3f, 1e-4);
    EXPECT_NEAR(pfRINoise[3], -0.2f, 1e-4);
    // Signal and grid row are one array here, so the offset must come off once. Taking it from
    // both would leave scan 1 at r - 0.3 instead of r.
    for (int i = 1; i <= 3; ++i)
        EXPECT_NEAR(ppfSignal[i][50], ppfRadius[i][50], 1e-4) << i;
    // an empty window changes nothing
    EliminateJitter(6.2f, 6.2f);
    EXPECT_NEAR(pfRINoise[1], 0.3f, 1e-4);
    FreeScanSet();

    // interpolated grid: the scan's own points and its grid row move together
    Load({Scan('P', 100, 6.0f, 6.5f, [](float r, int) { return r; }),
          Scan('P', 200, 6.0f, 6.4f, [](float r, int) { return r + 0.25f; })});
    ASSERT_TRUE(bGridInterpolated);
    float row = ppfGridSignal[2][100];
    EliminateJitter(6.1f, 6.2f);
    EXPECT_NEAR(pfRINoise[2], 0.25f, 1e-3);
    EXPECT_NEAR(ppfGridSignal[2][100], row - pfRINoise[2], 1e-5);
    // The last point, at 6.4, is outside the 6.1 to 6.2 window, yet it shifts as well: 6.65 - 0.25
    // = 6.4.
    EXPECT_NEAR(ppfSignal[2][pnScanPoints[2]], 6.4f, 1e-3);
}
