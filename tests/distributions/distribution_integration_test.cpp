// Integration of a distribution over ranges: the range file through its pointer file, the report of all
// ranges, and the text of one integral, on the two-peak fixture.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/scan_file.h"
#include "distributions/distribution_integration.h"
#include "distributions/distribution_state.h"
#include "fitting/model_flags.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/paths.h"
#include "platform/script_gtest.h"
#include "tests/support/store_access.h"

namespace {

// Fixture T2: grid 0.5, 1.0, ..., 10.0 S; c = 0.5, 1, 0.5 at 2.5, 3, 3.5 and 0.25, 0.5, 0.25 at 6.5, 7, 7.5.
class DistributionIntegrationTest : public TScriptedTest {
  protected:
    // Slot 0 stays unused: the points run from index 1 to nDistributionPoints, so 20 points need
    // 21 elements, and the value at s sits at index 2s, for example 3 S at 6.
    float grid[21] = {}, c[21] = {};
    std::filesystem::path folder;
    std::string oldProgramFolder;
    void SetUp() override {
        TScriptedTest::SetUp();
        for (int i = 1; i <= 20; ++i)
            grid[i] = 0.5f * i;
        c[5] = 0.5f, c[6] = 1, c[7] = 0.5f;
        c[13] = 0.25f, c[14] = 0.5f, c[15] = 0.25f;
        nDistributionPoints = 20;
        // The global table points straight into the fixture's arrays, so a test that changes c
        // changes the distribution, and TearDown must clear both pointers before the arrays go
        // away.
        pDistribution[0] = grid;
        pDistribution[1] = c;
        bModelCofS = 1;
        Writable(fVbar) = fVbar20 = 0.73f;
        // Density and viscosity of water at 20 degrees, with fVbarRho kept as the matching
        // product, leave the conversion to standard conditions without effect: sw = 3 stays 3.
        Writable(fBufferDensity) = 0.99823f;
        Writable(fVbarRho) = 0.73f * 0.99823f;
        Writable(fBufferViscosity) = 1;
        fTemperatureK = 293.15f;
        folder = std::filesystem::temp_directory_path() / ("tolvex_integration_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        oldProgramFolder = szProgramFolder;
        szProgramFolder = folder.string() + "/";
    }
    void TearDown() override {
        pDistribution[0] = pDistribution[1] = nullptr;
        nDistributionPoints = 0;
        bModelCofS = 0;
        FreeIntegrationRanges();
        szProgramFolder = oldProgramFolder;
        std::filesystem::remove_all(folder);
        TScriptedTest::TearDown();
    }
    void Write(const std::string& name, const std::string& text) {
        // Binary mode keeps the bytes as given, a hand-written line break among them. The
        // temporary stream closes at the end of the statement, so the file is complete before a
        // loader opens it.
        std::ofstream(folder / name, std::ios::binary) << text;
    }
};

} // namespace

TEST_F(DistributionIntegrationTest, RangeFileReportAndColumns) {
    const std::string ranges = (folder / "ranges.dat").string();
    // The third range lies between the first two, and the results keep the order of the file. c is
    // 0 at 2, 4, 6 and 8, so the first integral is 0.5 * (0.5 + 1 + 0.5) = 1 and the second 0.5.
    Write("ranges.dat", "2 4\n6 8\n4 6\n");
    Write("integratrangefile.txt", ranges + "\r\n"); // a line break written by hand is removed
    ASSERT_TRUE(LoadIntegrationRanges());
    EXPECT_EQ(szIntegrationRangeFile, ranges);
    const auto integrals = IntegrateLoadedRanges();
    ASSERT_EQ(integrals.size(), 3u);
    EXPECT_EQ(IntegrationReportText(integrals),
              "automatic integration limits are switched on, using file " + ranges +
                  ":\n1: from 2.00S to 4.00S\n\t c = 1.0000 (this is considered total for following % amounts), sw = "
                  "3.000\n2: from 6.00S to 8.00S\n\t c = 0.5000 (50.00% of c in range #1), sw = 7.000\n3: from 4.00S "
                  "to 6.00S\n\t c = 0.0000 (0.00% of c in range #1), sw = 0.000\n ");
    // Columns are lower limit, upper limit, signal, percent of the first range, and sw. The range
    // from 4 to 6 has no signal to divide by, and its sw is reported as 0.
    const float expected[3][5] = {{2, 4, 1, 100, 3}, {6, 8, 0.5f, 50, 7}, {4, 6, 0, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(integrals[size_t(i)].fLower, expected[i][0]);
        EXPECT_FLOAT_EQ(integrals[size_t(i)].fUpper, expected[i][1]);
        EXPECT_NEAR(integrals[size_t(i)].fSignal, expected[i][2], 1e-6);
        EXPECT_NEAR(integrals[size_t(i)].fPercent, expected[i][3], 1e-4);
        EXPECT_NEAR(integrals[size_t(i)].fSw, expected[i][4], 1e-5);
    }
    // a first range without signal: no percentages
    Write("ranges.dat", "4 6\n2 4\n");
    ASSERT_TRUE(LoadIntegrationRanges());
    const auto second = IntegrateLoadedRanges();
    EXPECT_EQ(second[1].fPercent, 0);
    EXPECT_NE(IntegrationReportText(second).find("2: from 2.00S to 4.00S\n\t c = 1.0000, sw = 3.000\n"),
              std::string::npos);
}

TEST_F(DistributionIntegrationTest, MissingPointerIsSilentBadRangeFileIsReported) {
    // The folder holds no pointer file at this point and no answer is queued, so the call must
    // fail without opening a box.
    EXPECT_FALSE(LoadIntegrationRanges());
    for (const char* content : {"", "no numbers here\n"}) {
        Write("ranges.dat", content);
        Write("integratrangefile.txt", (folder / "ranges.dat").string());
        // The answer is queued before the call because the box opens inside LoadIntegrationRanges.
        TScript::AnswerBox("SET INTEGRATION RANGE", "could not load distribution ranges from file", kIdOk);
        EXPECT_FALSE(LoadIntegrationRanges());
    }
    Write("integratrangefile.txt", (folder / "missing.dat").string());
    TScript::AnswerBox("SET INTEGRATION RANGE", "missing.dat", kIdOk);
    EXPECT_FALSE(LoadIntegrationRanges());
}

TEST_F(DistributionIntegrationTest, IntegralOfOneRange) {
    float signal = 0, sw = 0;
    // The share is of the whole distribution here, not of a first range: 1 / 1.5 = 66.667%. The
    // deviation follows from c taken as linear between points: a triangle from 2 to 4 with its
    // peak at 3 has variance 1/6, whose root is 0.408; a plain sum over the grid points would give
    // 0.354.
    EXPECT_EQ(IntegrateRangeText(2, 4, 0, 1, signal, sw),
              "Integral from 2.000000 to 4.000000:\nLoading Concentration [Signal] = 1.000000 (66.667%of "
              "total)\nWeight (Signal) Average = 3.000000\n Std. deviation[as sqrt(second central moment)] = 0.408 "
              "(best done without regularization)\nsw transformed to 20,w conditions = 3.000000");
    EXPECT_NEAR(signal, 1, 1e-6);
    EXPECT_NEAR(sw, 3, 1e-5);
    // a distribution without signal counts its whole as 1
    for (float& v : c)
        v = 0;
    const std::string empty = IntegrateRangeText(2, 4, 0, 1, signal, sw);
    EXPECT_NE(empty.find("= 0.000000 (0.000%of total)"), std::string::npos) << empty;
}

TEST_F(DistributionIntegrationTest, ShadedRangeFollowsTheCurveInsideTheGrid) {
    // The limits come in reverse and are put in order. Both fall between grid points, so c is
    // interpolated: halfway from 0.5 at 2.5 to 1 at 3 gives 0.75, and the grid point 3 is kept
    // between them.
    const auto points = DistributionRangePoints(3.25f, 2.75f);
    ASSERT_EQ(points.size(), 3u);
    const float expected[3][2] = {{2.75f, 0.75f}, {3, 1}, {3.25f, 0.75f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(points[size_t(i)].x, expected[i][0]);
        EXPECT_FLOAT_EQ(points[size_t(i)].y, expected[i][1]);
    }
    EXPECT_TRUE(DistributionRangePoints(11, 12).empty()); // beyond the grid
    EXPECT_TRUE(DistributionRangePoints(0.1f, 0.2f).empty());
    EXPECT_TRUE(DistributionRangePoints(3, 3).empty());
    const auto whole = DistributionRangePoints(0, 20); // clipped to the grid's ends
    // One point more than the grid's 20 comes back. The count is asserted first because front and
    // back need a vector that is not empty.
    ASSERT_EQ(whole.size(), 20u + 1u);
    EXPECT_FLOAT_EQ(whole.front().x, 0.5f);
    EXPECT_FLOAT_EQ(whole.back().x, 10);
}
