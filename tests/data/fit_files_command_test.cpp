// Fit, residual and noise files written from the real scans: derived names of both conventions, the fit
// range, the overwrite question and the noise files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/commands/fit_files.h"
#include "tests/data/loaded_scans_fixture.h"

namespace fs = std::filesystem;

namespace {

// Runs the Save functions on three real scans and checks the files they leave on disk. The tests
// steer a save through shared globals (fit limits per scan, noise arrays, naming and noise flags),
// then read the result back with Lines. SetUp must finish first, because the checks index scans 1
// to 3 and the targets lie in the folder out.
class FitFilesTest : public TLoadedScansTest {
  protected:
    void SetUp() override {
        TLoadedScansTest::SetUp();
        bOldFileNameConvention = 0;
        bFitTINoise = bFitRINoise = 0;
        LoadRealScans(1, 3);
        // A fatal failure here keeps the test body from running, so nothing indexes scans that
        // were not loaded.
        ASSERT_EQ(nScans, 3);
        fs::create_directories(PathOf("out"));
    }
    void TearDown() override {
        // The flags are globals that outlive the test, so a value of 1 must not reach the next
        // one.
        bOldFileNameConvention = 0;
        bFitTINoise = bFitRINoise = 0;
        TLoadedScansTest::TearDown();
    }
};

} // namespace

TEST_F(FitFilesTest, ResidualsOfUnfittedScansHoldTheSignalInsideTheFitLimits) {
    SaveResidualScans(PathOf("out/res.RA4"));
    for (const char* name : {"r0001.RA4", "r0002.RA4", "r0003.RA4"})
        EXPECT_TRUE(fs::exists(PathOf(std::string("out/") + name))) << name;
    const auto lines = Lines("out/r0001.RA4");
    EXPECT_EQ(lines[0], "[T OK]residuals to 00001.RA4");
    EXPECT_EQ(lines[1], "R 4 20.0 6000 55354 2.1840e+10 491 5");
    // Two heading lines come before the data, and both fit limits belong to the range, hence the +
    // 1.
    ASSERT_EQ(int(lines.size()) - 2, pnFitRightIndex[1] - pnFitLeftIndex[1] + 1);
    float r = 0, v = 0;
    ASSERT_EQ(std::sscanf(lines[2].c_str(), "%f %f", &r, &v), 2);
    EXPECT_GE(r, 5.815f - 1e-4f);
    // Nothing has been fitted, so the second column is the signal itself.
    EXPECT_NEAR(v, ppfSignal[1][pnFitLeftIndex[1]], 1e-5);
}

TEST_F(FitFilesTest, FitFilesFollowTheFitRangeAndTheOldNamingAsksOnce) {
    pnFitLeftIndex[2] = 10;
    pnFitRightIndex[2] = 200;
    // A right limit of 0 stands for the last point of the scan, as the line count of f0003.RA4
    // below shows.
    pnFitRightIndex[3] = 0;
    SaveFittedScans(PathOf("out/fit.RA4"), false);
    auto lines = Lines("out/f0002.RA4");
    EXPECT_EQ(lines[0], "[T OK]fitted to 00002.RA4");
    // Points 10 to 200 inclusive make 191 lines, plus the two heading lines.
    EXPECT_EQ(lines.size(), 191u + 2u);
    float r = 0;
    ASSERT_EQ(std::sscanf(lines[2].c_str(), "%f", &r), 1);
    EXPECT_NEAR(r, ppfRadius[2][10], 1e-4);
    EXPECT_EQ(int(Lines("out/f0003.RA4").size()) - 2, pnScanPoints[3] - pnFitLeftIndex[3] + 1);

    bOldFileNameConvention = 1;
    TScript::ClearTranscript();
    // With the old naming the three scans share the name fit.RA4, so a later scan meets the file
    // of an earlier one. The answers must be queued before the save, which asks while it runs.
    TScript::AnswerBox("ERROR", "already exists!\nOverwrite all?", kIdNo);
    TScript::AnswerBox("ERROR", "fit not saved", kIdOk);
    SaveFittedScans(PathOf("out/fit.RA4"), false);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    EXPECT_TRUE(fs::exists(PathOf("out/fit.RA4")));
}

TEST_F(FitFilesTest, NoiseFilesHoldTheGridWindowAndOneLinePerScan) {
    bFitTINoise = bFitRINoise = 1;
    for (int j = 1; j <= nGridPoints; ++j) {
        pfTINoise[j] = 0.01f;
        pfTINoiseSubtracted[j] = 0.02f;
    }
    for (int i = 1; i <= nScans; ++i)
        pfRINoise[i] = 0.1f * float(i);
    SaveTINoiseFile(PathOf("out/ti.dat"));
    auto lines = Lines("out/ti.RA4");
    EXPECT_EQ(lines[0], "[T OK]time-independent noise ");
    EXPECT_EQ(int(lines.size()) - 2, iGridFitLast - iGridFitFirst + 1);
    float r = 0, v = 0;
    ASSERT_EQ(std::sscanf(lines[2].c_str(), "%f %f", &r, &v), 2);
    // The file holds the sum of both arrays: 0.01 + 0.02 = 0.03.
    EXPECT_NEAR(v, 0.03f, 1e-6);
    SaveRINoiseFile(PathOf("out/ri.dat"));
    lines = Lines("out/ri.RA4");
    ASSERT_EQ(lines.size(), 3u);
    // This file has no heading. The 14 characters cover the scan time, a space and the leading 0
    // of the noise value.
    EXPECT_EQ(lines[0].substr(0, 14), "55354.000000 0");
}
