// Fit, residual and noise files without a window: the whole text of a residual file over a small scan, the
// names of both conventions, the overwrite question asked once and its refusal, the noise files, the TI noise
// subtracted from a scan file, and the refusals for light-scattering data.
#include "data/fit_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "loaded_set_fixture.h"

namespace fs = std::filesystem;

namespace {

// Calls the file writers directly on two small made-up scans and compares their returned results
// and the text on disk with exact values. Callbacks in ask take the place of dialogs: each
// overwrite question is recorded and answered from a member the test can switch. Fit limits, noise
// arrays and the naming flag are globals, so a test sets them before it calls a writer.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class FitFilesTest : public LoadedSetTest {
  protected:
    void SetUp() override {
        LoadedSetTest::SetUp();
        bOldFileNameConvention = 0;
        // Scan 1: 5 points 6.00 .. 6.04 cm; scan 2: 21 points 6.00 .. 6.20; fit range points 2..4 of both.
        TFixtureScan a, b;
        a.nPoints = 5;
        b.sName = "00002.RA1";
        b.dTime = 2000.0;
        // Load comes before the loop because the loop takes its bound from pnScanPoints and fills
        // arrays that belong to the loaded set.
        Load({a, b});
        for (int i = 1; i <= 2; ++i) {
            pnFitLeftIndex[i] = 2;
            pnFitRightIndex[i] = 4;
            // Each residual is its point number divided by 1000, so a row in a file shows which
            // point it came from.
            for (int k = 1; k <= pnScanPoints[i]; ++k)
                ppfResiduals[i][k] = 0.001f * float(k);
        }
        fs::create_directories("out");
        // The lambda reads overwrite through this at the time of the question, so a test can
        // change the answer between two calls.
        ask.mayOverwrite = [this](const std::string& question, const std::string& refusal) {
            questions.push_back(question + " | " + refusal);
            return overwrite;
        };
        ask.dlsNoise = [] { return TDlsFitNoise{}; };
    }
    void TearDown() override {
        bOldFileNameConvention = 0;
        LoadedSetTest::TearDown();
    }
    TFitFileQuestions ask;
    std::vector<std::string> questions;
    // Questions are refused unless a test sets this to true.
    bool overwrite = false;
};

TEST_F(FitFilesTest, ResidualFileOfTheFitRange) {
    ASSERT_TRUE(WriteResidualScans("out/res.RA1", ask).bChanged);
    // Fit range 2 to 4 gives the radii 6.01 to 6.03 and the residuals 0.002 to 0.004; points 1 and
    // 5 are left out.
    EXPECT_EQ(ReadText("out/r0001.RA1"), "[T OK]residuals to 00001.RA1\n"
                                         "R 1 20.0 50000 1000 2.7000e+10 280 1\n"
                                         "   6.0100  2.00000e-03   0.00000e+00 \n"
                                         "   6.0200  3.00000e-03   0.00000e+00 \n"
                                         "   6.0300  4.00000e-03   0.00000e+00 \n");
    EXPECT_TRUE(fs::exists("out/r0002.RA1"));
    EXPECT_TRUE(questions.empty());
}

TEST_F(FitFilesTest, FittedFilesAskOnceBeforeOverwritingAndStopWhenDeclined) {
    for (int i = 1; i <= 2; ++i)
        for (int k = 1; k <= pnScanPoints[i]; ++k)
            ppfFit[i][k] = 0.5f;
    WriteFittedScans("out/fit.RA1", false, ask);
    EXPECT_TRUE(questions.empty());
    // The 2000 in the heading is the time given to scan 2, which shows that the file was made from
    // that scan.
    EXPECT_NE(ReadText("out/f0002.RA1").find("[T OK]fitted to 00002.RA1\nR 1 20.0 50000 2000"), std::string::npos);

    // Old convention: the chosen stem with each scan's extension, so both scans take the same name.
    bOldFileNameConvention = 1;
    // The temporary stream closes at the end of the statement, so the old text is on disk before
    // the writer looks for the file.
    std::ofstream("out/fit.RA1") << "old";
    overwrite = false;
    WriteFittedScans("out/fit.RA1", false, ask);
    // Comparing the whole vector also checks the count: two scans want this name, but after the
    // refusal no second question follows.
    EXPECT_EQ(questions, std::vector<std::string>{"file out/fit.RA1 already exists!\nOverwrite all? | fit not saved"});
    EXPECT_EQ(ReadText("out/fit.RA1"), "old");

    // Cleared so that the count below covers the accepted run alone.
    questions.clear();
    overwrite = true;
    WriteFittedScans("out/fit.RA1", false, ask);
    EXPECT_EQ(questions.size(), 1u) << "asked once for the whole series";
    EXPECT_NE(ReadText("out/fit.RA1").find("fitted to 00002.RA1"), std::string::npos) << "the last scan's file";
}

TEST_F(FitFilesTest, NoiseFilesHoldTheGridWindowAndOneLinePerScanInTimeOrder) {
    // Window 3 to 5 is inclusive and gives the three data rows expected after the two heading
    // lines.
    iGridFitFirst = 3;
    iGridFitLast = 5;
    for (int j = 1; j <= nGridPoints; ++j) {
        // The writer adds the two arrays, so each row must show 0.01 + 0.02, printed as
        // 3.00000e-02.
        pfTINoise[j] = 0.01f;
        pfTINoiseSubtracted[j] = 0.02f;
    }
    pfRINoise[1] = 0.25f;
    pfRINoise[2] = 0.5f;
    EXPECT_FALSE(WriteTINoiseFile("out/ti.dat", false, ask).bChanged) << "nothing without a fitted TI noise";
    ASSERT_TRUE(WriteTINoiseFile("out/ti.dat", true, ask).bChanged);
    std::istringstream ti(ReadText("out/ti.RA1"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(ti, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u + 3u);
    EXPECT_EQ(lines[0], "[T OK]time-independent noise ");
    for (size_t k = 2; k < 5; ++k)
        EXPECT_NE(lines[k].find("3.00000e-02"), std::string::npos) << lines[k];

    ASSERT_TRUE(WriteRINoiseFile("out/ri.dat", true, ask).bChanged);
    // One line per scan with its time and noise value, without a heading.
    EXPECT_EQ(ReadText("out/ri.RA1"), "1000.000000 0.250000\n2000.000000 0.500000\n");
    overwrite = false;
    EXPECT_FALSE(WriteRINoiseFile("out/ri.dat", true, ask).bChanged);
    // The file from the call before triggers the question. The vector is not cleared in this test,
    // so a single entry also proves that the earlier calls asked nothing.
    EXPECT_EQ(questions, std::vector<std::string>{"file out/ri.RA1 already exists!\nOverwrite? | file not saved"});
}

TEST_F(FitFilesTest, TINoiseIsSubtractedInsideTheFitWindowOfAScanFile) {
    iGridFitFirst = 1;
    iGridFitLast = nGridPoints;
    for (int j = 1; j <= nGridPoints; ++j) {
        // The amount taken off is the sum of both arrays, 0.01 + 0.005 = 0.015.
        pfTINoise[j] = 0.01f;
        pfTINoiseSubtracted[j] = 0.005f;
    }
    TFixtureScan eq;
    eq.sName = "eq.RA1";
    eq.fStep = 0.005f;
    eq.nPoints = 61; // 6.00 .. 6.30: the part beyond the grid is cut
    // This scan exists only as a file; the grid and the noise come from the set loaded in SetUp.
    WriteFile("eq.RA1", FixtureScanText(eq));
    const TNoiseSubtraction result = SubtractTINoiseFromScanFile("eq.RA1", "out/eq.RA1", true);
    EXPECT_TRUE(result.bWritten);
    // The three messages are joined, so an empty result means that none of them was set.
    EXPECT_EQ(result.sLoadError + result.sNoData + result.sRefusal, "");
    std::istringstream text(ReadText("out/eq.RA1"));
    std::string line;
    std::getline(text, line);
    EXPECT_EQ(line, "[T OK]time-independent noise corrected file ");
    // The second heading line is read past without a check, which leaves the stream at the first
    // data row.
    std::getline(text, line);
    int rows = 0;
    for (double r = 0, y = 0; text >> r >> y;) {
        // Drops the rest of the row; otherwise the next column would be read as the following
        // radius.
        std::getline(text, line);
        EXPECT_GE(r, pfGridRadius[1] - 1e-4);
        EXPECT_LE(r, pfGridRadius[nGridPoints] + 1e-4);
        // The signal of the fixture scan is r - 6.0, so at r = 6.1 the corrected value is 0.1 -
        // 0.015 = 0.085.
        EXPECT_NEAR(y, (r - 6.0) - 0.015, 2e-5) << r;
        ++rows;
    }
    // Counted from the scan's own start and step rather than from the output. The slack of 1e-5
    // keeps points that fall on a window edge from being lost to rounding.
    int inside = 0; // points of the file within the grid's fit window
    for (int k = 0; k < eq.nPoints; ++k)
        inside += 6.0 + 0.005 * k >= pfGridRadius[1] - 1e-5 && 6.0 + 0.005 * k <= pfGridRadius[nGridPoints] + 1e-5;
    EXPECT_EQ(rows, inside);
    // Guards against an empty match, since 0 rows would also equal 0 points inside.
    EXPECT_GT(rows, 20);

    EXPECT_EQ(SubtractTINoiseFromScanFile("missing.RA1", "out/x.RA1", true).sLoadError,
              "missing.RA1\nthe file cannot be opened");
    TFixtureScan outside = eq;
    // Five points from 6.5 with a step of 0.005 end at 6.52, wholly beyond the grid.
    outside.fFirstRadius = 6.5f;
    outside.nPoints = 5;
    WriteFile("outside.RA1", FixtureScanText(outside));
    EXPECT_EQ(SubtractTINoiseFromScanFile("outside.RA1", "out/x.RA1", true).sNoData,
              "no data of outside.RA1 inside the fit limits");
    // Both failing calls named this target, and neither may leave a file behind.
    EXPECT_FALSE(fs::exists("out/x.RA1"));
}

TEST_F(FitFilesTest, LightScatteringDataAreRefusedByTheScanWriters) {
    bDlsData = 1;
    EXPECT_EQ(WriteResidualScans("out/res.RA1", ask).sRefusal, "not implemented for DLS data");
    EXPECT_EQ(WriteTINoiseFile("out/ti.dat", true, ask).sRefusal, "not implemented for DLS data");
    EXPECT_EQ(WriteRINoiseFile("out/ri.dat", true, ask).sRefusal, "not implemented for DLS data");
    // No eq.RA1 is written in this test, yet the refusal is expected and not a load error: the
    // kind of data is checked before the file matters.
    EXPECT_EQ(SubtractTINoiseFromScanFile("eq.RA1", "out/eq.RA1", true).sRefusal, "not implemented for DLS data");
    EXPECT_FALSE(fs::exists("out/r0001.RA1"));
}

} // namespace
