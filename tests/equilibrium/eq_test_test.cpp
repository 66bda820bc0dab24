// The computations of the approach-to-equilibrium test and of the realtime update without a window: the rmsd
// of scan differences, the order and derived data of the series, the file probe, the temperature warning and
// the automatic distribution range.
#include "equilibrium/eq_test.h"
#include "tests/support/store_access.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "platform/script_gtest.h"
#include "tests/equilibrium/series_fixture.h"

namespace {

double Profile(double r) {
    return 0.2 + std::exp(3.0 * (r - 6.9));
}

class EqTestComputation : public TScriptedTest {
  protected:
    void TearDown() override {
        bSpeedProfileActive = 0;
        bEqTestMode = 0;
        dHighestSeriesSpeed = 0.0;
        TScriptedTest::TearDown();
    }
};

TEST_F(EqTestComputation, DifferenceRmsdRemovesTheOffset) {
    const double kPi = 3.14159265358979;
    SeriesFixture f({
        {1, 280, 12000, 1.0, "00001.RA1", [](double r) { return Profile(r) + 0.05; }},
        {1, 280, 12000, 2.0, "00002.RA1", [&](double r) { return Profile(r) + 0.01 * std::sin(2 * kPi * (r - 6.9) / 0.3 * 4); }},
        {1, 280, 12000, 3.0, "00003.RA1", Profile},
    });
    // A constant offset, the scan itself and indices outside 1..nScans give 0.
    EXPECT_NEAR(ScanDifferenceRmsd(1, 3, 1, 151), 0.0, 2e-6);
    EXPECT_EQ(ScanDifferenceRmsd(3, 3, 1, 151), 0.0f);
    EXPECT_EQ(ScanDifferenceRmsd(0, 3, 1, 151), 0.0f);
    EXPECT_EQ(ScanDifferenceRmsd(1, 4, 1, 151), 0.0f);
    EXPECT_EQ(ScanDifferenceRmsd(1, 3, 90, 80), 0.0f); // empty range
    // Four whole periods of 0.01 sin over the points 1..150 (0.3 cm): the rmsd is 0.01 / sqrt(2).
    EXPECT_NEAR(ScanDifferenceRmsd(2, 3, 1, 150), 0.01 / std::sqrt(2.0), 2e-5);
    // Capture: the differences and the reference radii in order, up to the capacity.
    float radius[6] = {}, difference[6] = {};
    bCaptureDifferences = 1;
    pfCaptureRadius = radius;
    pfCaptureDifference = difference;
    nCaptureCapacity = 5;
    ScanDifferenceRmsd(2, 3, 11, 30);
    bCaptureDifferences = 0;
    pfCaptureRadius = pfCaptureDifference = nullptr;
    EXPECT_FLOAT_EQ(radius[1], ppfRadius[3][11]);
    EXPECT_FLOAT_EQ(radius[5], ppfRadius[3][15]);
    EXPECT_EQ(radius[0], 0.0f); // nothing before the first
    EXPECT_NEAR(difference[3], ppfSignal[2][13] - ppfSignal[3][13], 0.003); // up to the small mean offset
}

TEST_F(EqTestComputation, SeriesSortBySpeedAndFollowTheLatestSpeedChange) {
    // Series as the grouping appends them: 20000, 12000, 15000 and 12000 rpm; the speed changed last to 15000.
    SeriesFixture f({
        {1, 280, 20000, 5.0, "00005.RA1", Profile}, {1, 280, 20000, 6.0, "00006.RA1", Profile},
        {1, 280, 12000, 1.0, "00001.RA1", Profile}, {1, 280, 12000, 2.0, "00002.RA1", Profile},
        {1, 280, 15000, 7.0, "00007.RA1", Profile}, {2, 230, 12000, 1.5, "00003.RA2", Profile},
    });
    AppendSeries({1, 2});
    AppendSeries({3, 4});
    AppendSeries({5});
    AppendSeries({6});
    DeriveSeriesData();
    ASSERT_EQ(nSeries, 4);
    const int expectedFirst[] = {0, 3, 6, 5, 1}; // ascending speed, the two 12000 rpm series in their order
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(ppnSeriesScans[s][1], expectedFirst[s]) << s;
    const int current[] = {0, 0, 0, 1, 0};
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(pnSeriesAtCurrentSpeed[size_t(s)], current[s]) << s;
    EXPECT_DOUBLE_EQ(dHighestSeriesSpeed, 20000.0);
    ASSERT_EQ(nSeriesExtensions, 2);
    EXPECT_EQ(ppszSeriesExtensions[0], ".RA1");
    EXPECT_EQ(ppszSeriesExtensions[1], ".RA2");
    EXPECT_EQ(pnExtensionFirstNumber[0], 1);
    EXPECT_EQ(pnExtensionFirstNumber[1], 3);

    // Under a speed-step profile: every series current, the order kept, the highest speed unchanged.
    FreeSeries();
    AppendSeries({1, 2});
    AppendSeries({3, 4});
    bSpeedProfileActive = 1;
    dHighestSeriesSpeed = 7.0;
    DeriveSeriesData();
    EXPECT_EQ(ppnSeriesScans[1][1], 1);
    EXPECT_EQ(pnSeriesAtCurrentSpeed[1], 1);
    EXPECT_EQ(pnSeriesAtCurrentSpeed[2], 1);
    EXPECT_DOUBLE_EQ(dHighestSeriesSpeed, 7.0);
}

TEST_F(EqTestComputation, CurvesOfASeries) {
    SeriesFixture f({
        {1, 280, 12000, 1.0, "00001.RA1", [](double r) { return Profile(r) + 0.1; }},
        {1, 280, 12000, 3.0, "00002.RA1", Profile},
        {1, 280, 20000, 2.0, "00003.RA1", Profile},
    });
    AppendSeries({1, 2});
    AppendSeries({3}); // one scan: no curves
    DeriveSeriesData();
    for (int s = 1; s <= 2; ++s) {
        pnSeriesFirstPoint[size_t(s)] = 6;
        pnSeriesLastPoint[size_t(s)] = 146;
    }
    AllocEqTestCurves();
    ComputeEqTestCurves();
    ASSERT_EQ(ppfSeriesTime[1].size(), 2u);
    EXPECT_FLOAT_EQ(ppfSeriesTime[1][1], -2.0f);      // hours before the last scan
    EXPECT_NEAR(ppfSeriesRmsd[1][1], 0.0f, 2e-6);     // an offset only
    ASSERT_EQ(ppfSeriesProfileSignal[1].size(), 142u);
    // The normalised last scan spans exactly 1 and has mean 0 about the mean radius.
    double mean = 0, lo = 1e9, hi = -1e9;
    for (size_t j = 1; j < ppfSeriesProfileSignal[1].size(); ++j) {
        mean += ppfSeriesProfileSignal[1][j];
        lo = std::min(lo, double(ppfSeriesProfileSignal[1][j]));
        hi = std::max(hi, double(ppfSeriesProfileSignal[1][j]));
    }
    EXPECT_NEAR(mean / 141, 0.0, 1e-5);
    EXPECT_NEAR(hi - lo, 1.0, 1e-5);
    EXPECT_NEAR(ppfSeriesProfileRadius[1][71], 0.0, 1e-4); // the middle point at the mean radius
    EXPECT_TRUE(ppfSeriesRmsd[2].empty());
    EXPECT_EQ(SeriesRmsdCurve(2), nullptr);
    FreeEqTestCurves();
}

TEST_F(EqTestComputation, ResultsOfTheIncludedSeriesAndTheComparisonRange) {
    SeriesFixture f({
        {1, 280, 12000, 1.0, "00001.RA1", [](double r) { return Profile(r) + 0.1; }},
        {1, 280, 12000, 2.5, "00002.RA1", [](double r) { return Profile(r) + 0.05; }},
        {1, 280, 12000, 4.0, "00003.RA1", Profile},
        {2, 280, 12000, 1.0, "00004.RA2", Profile},
        {2, 280, 12000, 2.0, "00005.RA2", Profile},
        {1, 280, 20000, 5.0, "00006.RA1", Profile},
    });
    AppendSeries({1, 2, 3});
    AppendSeries({4, 5});
    AppendSeries({6}); // one scan: no file
    DeriveSeriesData();
    // The range holds the points strictly inside (rmin, rmax) of the last scan; an empty one changes nothing.
    EXPECT_TRUE(SetSeriesRadiusRange(1, 6.905f, 7.195f));
    EXPECT_EQ(pnSeriesFirstPoint[1], 4); // 6.906 cm
    EXPECT_EQ(pnSeriesLastPoint[1], 148); // 7.194 cm
    EXPECT_FALSE(SetSeriesRadiusRange(1, 7.0f, 6.99f));
    EXPECT_EQ(pnSeriesFirstPoint[1], 4);
    for (int s = 1; s <= 3; ++s)
        pnSeriesIncluded[size_t(s)] = s != 2; // the second series is left out
    AllocEqTestCurves();
    ComputeEqTestCurves();

    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("tolvex_eq_results_" +
                                          std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    WriteApproachToEqResults((folder / "approach.txt").string());
    std::ifstream in(folder / "approach_1.txt");
    std::vector<std::array<double, 3>> rows;
    for (std::array<double, 3> row{}; in >> row[0] >> row[1] >> row[2];)
        rows.push_back(row);
    // Hours, hours before the last scan and the rmsd, which an offset does not change.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[0][0], 1.0, 1e-6);
    EXPECT_NEAR(rows[0][1], -3.0, 1e-6);
    EXPECT_NEAR(rows[1][0], 2.5, 1e-6);
    EXPECT_NEAR(rows[1][1], -1.5, 1e-6);
    EXPECT_NEAR(rows[0][2], 0.0, 1e-5);
    EXPECT_NEAR(rows[1][2], 0.0, 1e-5);
    EXPECT_FALSE(std::filesystem::exists(folder / "approach_2.txt")) << "not included";
    EXPECT_FALSE(std::filesystem::exists(folder / "approach_3.txt")) << "one scan";
    std::filesystem::remove_all(folder);
    FreeEqTestCurves();
}

class RealtimeProbe : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        folder = std::filesystem::temp_directory_path() /
                 ("tolvex_probe_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        sRealtimeFolder = folder.string() + "/";
        sRealtimeExtension = ".RA1";
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        bEqTestMode = 0;
        bRealtimeAllCells = 0;
        nRealtimeKnown = nRealtimeFound = 0;
        nRealtimeFirstNumber = 1;
        TScriptedTest::TearDown();
    }
    void Touch(const std::string& name) { std::ofstream(folder / name) << "x\n"; }
    std::filesystem::path folder;
};

TEST_F(RealtimeProbe, NumberedFilesUpToTheFirstGap) {
    for (const char* name : {"00012.RA1", "00013.RA1", "00014.RA1", "00015.RA1"}) Touch(name);
    nRealtimeFirstNumber = nRealtimeKnown = nRealtimeFound = 12;
    EXPECT_TRUE(ProbeNewFiles());
    EXPECT_EQ(nRealtimeFound, 15);
    EXPECT_FALSE(ProbeNewFiles()); // nothing new
    Touch("00016.RA1");
    Touch("00018.RA1"); // beyond the gap at 17
    EXPECT_TRUE(ProbeNewFiles());
    EXPECT_EQ(nRealtimeFound, 16);
    EXPECT_EQ(nRealtimeKnown, 16);
    const std::string list = BuildRealtimeFileList();
    const std::string expected = folder.string() + std::string(1, '\0') + "00012.RA1" + '\0' + "00013.RA1" + '\0' +
                                 "00014.RA1" + '\0' + "00015.RA1" + '\0' + "00016.RA1" + '\0' + '\0';
    EXPECT_EQ(list, expected);
}

TEST_F(RealtimeProbe, TheLoadTakesTheFolderTheNamesAndAStrideWithinTheMaximum) {
    for (const char* name : {"00001.RA1", "00002.RA1", "00003.RA1"}) Touch(name);
    nRealtimeFirstNumber = nRealtimeKnown = nRealtimeFound = 1;
    ASSERT_TRUE(ProbeNewFiles());
    const ScanSelection selection = RealtimeSelection();
    EXPECT_EQ(selection.sFolder, folder.string() + "/");
    EXPECT_EQ(selection.vNames, (std::vector<std::string>{"00001.RA1", "00002.RA1", "00003.RA1"}));

    const int maxBefore = nRealtimeMaxFilesAtOnce;
    const struct {
        int first, found, maxAtOnce;
        char testMode;
        int stride;
    } cases[] = {{1, 20, 20, 0, 1},  {1, 21, 20, 0, 1}, {1, 22, 20, 0, 2}, {5, 105, 20, 0, 5},
                 {1, 100, 0, 0, 1},  {10, 5, 20, 0, 1}, {1, 500, 20, 1, 1}};
    for (const auto& c : cases) {
        nRealtimeFirstNumber = c.first;
        nRealtimeFound = c.found;
        nRealtimeMaxFilesAtOnce = c.maxAtOnce;
        bEqTestMode = c.testMode;
        EXPECT_EQ(RealtimeLoadStride(), c.stride) << c.first << ".." << c.found << " at most " << c.maxAtOnce;
    }
    nRealtimeMaxFilesAtOnce = maxBefore;
}

TEST_F(RealtimeProbe, TestModeProbesTheFamiliesAndAllCells) {
    for (const char* name : {"00003.RA1", "00004.RA1", "00001.RA3", "00002.RA3", "00005.RA2"}) Touch(name);
    bEqTestMode = 1;
    ppszSeriesExtensions = {".RA1"};
    nSeriesExtensions = 1;
    pnExtensionFirstNumber = {3};
    nRealtimeKnown = 1;
    EXPECT_TRUE(ProbeNewFiles());
    EXPECT_EQ(nRealtimeFound, 2); // 3 and 4 of .RA1
    bRealtimeAllCells = 1;
    EXPECT_TRUE(ProbeNewFiles());
    EXPECT_EQ(nRealtimeFound, 4); // and 1, 2 of .RA3 (.RA2 starts at 5, so its probe from 1 stops at once)
    EXPECT_EQ(ppszRealtimeFiles[4], sRealtimeFolder + "00002.RA3");
}

TEST_F(EqTestComputation, TemperatureSpreadOfOneDegreeWarnsOnce) {
    for (float spread : {0.9f, 1.0f}) {
        SeriesFixture f({{1, 280, 12000, 1.0, "00001.RA1", Profile}, {1, 280, 12000, 2.0, "00002.RA1", Profile}});
        pScanHeaders[2].fTemperature = 20.0f + spread;
        bRealtimeTempWarned = 0;
        EXPECT_EQ(TemperatureSpreadTooLarge(), spread >= 1.0f) << spread;
        EXPECT_FALSE(TemperatureSpreadTooLarge()); // at most once
    }
}

TEST_F(EqTestComputation, DistributionRangeFollowsTheLastGridInterval) {
    struct Case {
        int points;
        bool zeroTail;
        float factor;
        char changed;
    } const cases[] = {
        {21, false, 1.5f, 1},  // last interval 1/19 of the signal: above 3 %
        {21, true, 0.9f, 1},   // nothing in the last interval: below 0.1 %
        {100, false, 1.0f, 0}, // 1/98: inside the band
    };
    bModelContinuous = 1;
    for (const Case& c : cases) {
        std::vector<float> grid(size_t(c.points) + 1), values(size_t(c.points) + 1);
        for (int k = 1; k <= c.points; ++k) {
            grid[size_t(k)] = 1000.0f * k;
            values[size_t(k)] = c.zeroTail && k >= c.points - 1 ? 0.0f : 1.0f;
        }
        float* saved[3] = {pDistribution[0], pDistribution[1], pDistribution[2]};
        const int savedCount = nDistributionPoints;
        pDistribution[0] = grid.data();
        pDistribution[1] = values.data();
        nDistributionPoints = c.points;
        Writable(fGridMax) = 100000.0f;
        bRealtimeRangeChanged = 0;
        AutoAdjustDistributionRange();
        EXPECT_FLOAT_EQ(fGridMax, 100000.0f * c.factor) << c.points;
        EXPECT_EQ(bRealtimeRangeChanged, c.changed);
        if (c.changed) {
            EXPECT_FLOAT_EQ(pfFitVector[nSpecies + 1], fGridMax);
        }
        pDistribution[0] = saved[0];
        pDistribution[1] = saved[1];
        pDistribution[2] = saved[2];
        nDistributionPoints = savedCount;
    }
    bModelContinuous = 0;
    bRealtimeRangeChanged = 0;
}

} // namespace
