// The statistics of the Monte Carlo analysis: percentile ranks, the selection of the k-th value, the sw and
// signal report over stored iterations (its exact text and the eight batch values), the band and mean files,
// the storage and band objects.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "distributions/monte_carlo.h"
#include "fitting/model_flags.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "numerics/serial_fit_state.h"
#include "platform/dialogs.h"
#include "platform/script_gtest.h"
#include "plot/winplot.h"

namespace {

// A one-dimensional distribution on 0, 0.25, ..., 10 S with its curve, and the Monte Carlo arrays for nIt
// iterations; released at the end.
class MonteCarloTest : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        ResetModelFlagState();
        bModelContinuous = 1;
        bModelCofS = 1;
        bQuietBatch = 0;
        n = 41;
        for (float*& p : pDistribution) {
            p = vector(1, n);
            for (int j = 1; j <= n; ++j)
                p[j] = 0;
        }
        for (int j = 1; j <= n; ++j)
            pDistribution[0][j] = 0.25f * float(j - 1);
        nDistributionPoints = n;
        pDistributionXVector = new CVector;
        pDistributionXVector->Wrap(pDistribution[0], n, 1);
        pDistributionCVector = new CVector;
        pDistributionCVector->Wrap(pDistribution[1], n, 1);
        pDistributionCurve = new CCurve(pDistributionXVector, pDistributionCVector);
        folder = std::filesystem::current_path() /
                 ("tolvex_mc_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        FreeMonteCarloArrays();
        RemoveMonteCarloBands();
        delete pDistributionCurve;
        delete pDistributionXVector;
        delete pDistributionCVector;
        pDistributionCurve = nullptr;
        pDistributionXVector = pDistributionCVector = nullptr;
        for (float*& p : pDistribution) {
            free_vector(p, 1, n);
            p = nullptr;
        }
        nDistributionPoints = 0;
        bQuietBatch = 0;
        ResetModelFlagState();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        TScriptedTest::TearDown();
    }
    // Row k: a single spike of height h at grid value s (0 for no spike).
    void Spike(int k, float s, float h) {
        for (int j = 1; j <= n; ++j)
            ppfMonteCarloRows[k][j] = 0;
        if (h != 0) ppfMonteCarloRows[k][int(std::lround(s / 0.25f)) + 1] = h;
    }
    std::string Path(const char* name) const { return (folder / name).string(); }
    static std::vector<std::string> Lines(const std::string& path) {
        std::ifstream file(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    int n = 0;
    std::filesystem::path folder;
};

const char* const kSpikeReport =
    "average sw = 5.125000\n 0.680 % confidence interval from 4.750000 to 5.250000\navg error = 0.250000\n"
    "(simple stddev of all values = 0.279508, assuming Gaussian distributed error)\naverage c = 1.0000, "
    "confidence interval from 0.750000 to 1.000000";

} // namespace

TEST(MonteCarloRanks, LowerAndUpperRankByLevel) {
    struct Case {
        int m;
        float level;
        int lower, upper;
    };
    const Case cases[] = {
        {100, 0.68f, 15, 84}, // 100 x 0.16 is 15.99999964 from the single-precision level: 15, not 16
        {100, 0.95f, 2, 97},
        {100, 0.9f, 5, 94},
        {100, 0.99f, 1, 99}, // floor(0.5) = 0, used as 1
        {4, 0.68f, 1, 3},
        {10, 1.5f, 1, 10}, // beyond the last value: used as m
    };
    for (const Case& c : cases) {
        int lower = -1, upper = -1;
        MonteCarloRanks(c.m, c.level, lower, upper);
        EXPECT_EQ(lower, c.lower) << c.m << " " << c.level;
        EXPECT_EQ(upper, c.upper) << c.m << " " << c.level;
    }
}

TEST(MonteCarloQuickSelect, EqualsTheKthOfTheSortedArray) {
    std::mt19937 random(4711);
    for (unsigned m : {1u, 2u, 3u, 7u, 100u, 101u}) {
        for (int trial = 0; trial < 20; ++trial) {
            std::uniform_int_distribution<int> value(0, int(m / 3) + 1); // many duplicates
            std::vector<float> a(m + 1);
            for (unsigned i = 1; i <= m; ++i)
                a[i] = float(value(random)) * 0.5f;
            std::vector<float> sorted(a.begin() + 1, a.end());
            std::sort(sorted.begin(), sorted.end());
            for (unsigned k : {1u, std::max(1u, m / 2), m}) {
                std::vector<float> work = a;
                EXPECT_EQ(QuickSelect(k, m, work.data()), sorted[k - 1]) << "m " << m << " k " << k;
                std::vector<float> after(work.begin() + 1, work.end());
                std::sort(after.begin(), after.end());
                EXPECT_EQ(after, sorted) << "only reordered";
            }
        }
    }
}

TEST_F(MonteCarloTest, SwReportOfSpikesHasTheExactTextAndBatchValues) {
    ASSERT_TRUE(AllocMonteCarloArrays(4));
    // Spikes on the 0.25 S grid: piecewise-linear areas 1, 1.25, 0.75, 1.
    Spike(1, 4.75f, 4);
    Spike(2, 5.0f, 5);
    Spike(3, 5.25f, 3);
    Spike(4, 5.5f, 4);
    for (int j = 1; j <= n; ++j)
        pDistribution[1][j] = 0.5f; // the displayed values (the mean after a run)
    TScript::AnswerBox("Monte Carlo for Distributions", "", kIdOk);
    ReportMonteCarloSw(nullptr, 0, 10, 0.68f);
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sText, kSpikeReport);
    for (int j = 1; j <= n; ++j)
        ASSERT_EQ(pDistribution[1][j], 0.5f) << "the displayed values are put back";

    // In a quiet batch: no box, the eight values in order (they are stored by every report).
    bQuietBatch = 1;
    TScript::ClearTranscript();
    std::fill(SerialMonteCarloResult, SerialMonteCarloResult + 8, -1.0f);
    ReportMonteCarloSw(nullptr, 0, 10, 0.68f);
    EXPECT_TRUE(TScript::Records("box").empty());
    const float expected[8] = {5.125f, 0.279508f, 4.75f, 5.25f, 1.0f, 0.176777f, 0.75f, 1.0f};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(SerialMonteCarloResult[i], expected[i], 2e-6) << i;
}

TEST_F(MonteCarloTest, RowWithoutSignalCountsForCButNotForSw) {
    ASSERT_TRUE(AllocMonteCarloArrays(5));
    Spike(1, 4.75f, 4);
    Spike(2, 5.0f, 5);
    Spike(3, 5.25f, 3);
    Spike(4, 5.5f, 4);
    Spike(5, 0, 0);
    bQuietBatch = 1;
    ReportMonteCarloSw(nullptr, 0, 10, 0.68f);
    // sw: the four spikes as before; c over five values 1, 1.25, 0.75, 1, 0: ranks floor(0.8) -> 1 and 4.
    EXPECT_NEAR(SerialMonteCarloResult[0], 5.125f, 1e-6);
    EXPECT_NEAR(SerialMonteCarloResult[1], 0.279508f, 1e-6);
    EXPECT_NEAR(SerialMonteCarloResult[4], 0.8f, 1e-6);
    EXPECT_NEAR(SerialMonteCarloResult[5], std::sqrt((0.04 + 0.2025 + 0.0025 + 0.04 + 0.64) / 5), 1e-6);
    EXPECT_EQ(SerialMonteCarloResult[6], 0.0f);
    EXPECT_EQ(SerialMonteCarloResult[7], 1.0f);
}

TEST_F(MonteCarloTest, BandsAndMeanFilesFollowTheLevel) {
    const int m = 100;
    ASSERT_TRUE(AllocMonteCarloArrays(m));
    // Row k holds k at every point: the lower band at level L is the lower rank itself.
    for (int k = 1; k <= m; ++k)
        for (int j = 1; j <= n; ++j)
            ppfMonteCarloRows[k][j] = float(k) * (j == 3 ? 2.0f : 1.0f);
    SetMonteCarloFileName(Path("anything.xyz").c_str()); // only its folder counts
    struct Case {
        float level;
        const char *upperFile, *lowerFile;
        float lower, upper;
    };
    const Case cases[] = {{0.68f, "lim840.dat", "lim160.dat", 15, 84}, {0.95f, "lim975.dat", "lim 25.dat", 2, 97}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ShowMonteCarloBands(c.level);
        EXPECT_EQ(pfMonteCarloLowerBand[1], c.lower);
        EXPECT_EQ(pfMonteCarloUpperBand[1], c.upper);
        EXPECT_EQ(pfMonteCarloUpperBand[3], 2 * c.upper);
        for (int j = 1; j <= n; ++j)
            ASSERT_FLOAT_EQ(pDistribution[1][j], j == 3 ? 101.0f : 50.5f) << "the mean is displayed";
        const auto upper = Lines(Path(c.upperFile)), lower = Lines(Path(c.lowerFile)), mean = Lines(Path("mean.dat"));
        ASSERT_EQ(upper.size(), std::size_t(n));
        ASSERT_EQ(lower.size(), std::size_t(n));
        ASSERT_EQ(mean.size(), std::size_t(n));
        char line[80];
        std::snprintf(line, sizeof line, "%e %e", 0.25, double(c.lower));
        EXPECT_EQ(lower[1], line);
        std::snprintf(line, sizeof line, "%e %e", 0.5, 2.0 * c.upper);
        EXPECT_EQ(upper[2], line);
        std::snprintf(line, sizeof line, "%e %e", 0.0, 50.5);
        EXPECT_EQ(mean[0], line);
    }
}

TEST_F(MonteCarloTest, StorageAndBandObjects) {
    EXPECT_FALSE(AllocMonteCarloArrays(0));
    ASSERT_TRUE(AllocMonteCarloArrays(3));
    EXPECT_EQ(nMonteCarloIterations, 3);
    for (int r = 1; r <= 4; ++r)
        for (int j = 1; j <= n; ++j)
            ASSERT_EQ(ppfMonteCarloRows[r][j], 0.0f) << "zero-initialised";
    EXPECT_EQ(ppfMonteCarloRows[2] - ppfMonteCarloRows[1], n + 1);
    for (int j = 1; j <= n; ++j)
        EXPECT_EQ(pfMonteCarloLowerBand[j] + pfMonteCarloUpperBand[j], 0.0f);

    // Bands in a plot: curves 1 and 2 are removed once; a second removal leaves the distribution alone.
    pDistributionPlot = new CWINPlot;
    CCurve second(pDistributionXVector, pDistributionCVector);
    pDistributionPlot->AddCurve(pDistributionCurve);
    pDistributionPlot->AddCurve(&second);
    AddMonteCarloBands();
    EXPECT_EQ(bMonteCarloBandObjects, 1);
    pDistributionPlot->AddCurve(pDistributionCurve); // stand-ins of the two band curves
    pDistributionPlot->AddCurve(pDistributionCurve);
    bMonteCarloBandsInPlot = 1;
    RemoveMonteCarloBands();
    EXPECT_EQ(bMonteCarloBandObjects, 0);
    EXPECT_EQ(pDistributionPlot->nCurves, 2);
    RemoveMonteCarloBands();
    EXPECT_EQ(pDistributionPlot->nCurves, 2);
    delete pDistributionPlot;
    pDistributionPlot = nullptr;

    FreeMonteCarloArrays();
    EXPECT_EQ(ppfMonteCarloRows, nullptr);
    EXPECT_EQ(nMonteCarloIterations, 0);
    // Nothing to report or show without arrays.
    ReportMonteCarloSw(nullptr, 0, 10, 0.68f);
    ShowMonteCarloBands(0.68f);
    EXPECT_TRUE(TScript::Records("box").empty());
}
