// Files added to a loaded set without a window: the scans loaded before keep their arrays and fits, the new
// ones join the time order and the grid; a refused file is left out and the others are added; a time-stamp
// tag unlike scan 1's is reported once.
#include "data/scan_set_loading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "loaded_set_fixture.h"

namespace fs = std::filesystem;

namespace {

TFixtureScan At(const std::string& name, double time, const std::string& description = "fixture scan") {
    TFixtureScan s;
    s.sName = name;
    s.dTime = time;
    s.sDescription = description;
    return s;
}

class ScanSetAddingTest : public LoadedSetTest {
  protected:
    void SetUp() override {
        LoadedSetTest::SetUp();
        Load({At("00001.RA1", 1000.0), At("00002.RA1", 3000.0)});
        szDataDirectory.clear();
        ppfFit[1][4] = 7.f;
        keptRadius = ppfRadius[1];
        fs::create_directories("more");
    }
    void TearDown() override {
        szDataDirectory.clear();
        LoadedSetTest::TearDown();
    }
    // Writes the scans into "more/" and returns their paths and names.
    static void Prepare(const std::vector<TFixtureScan>& scans, std::vector<std::string>& paths,
                        std::vector<std::string>& names) {
        for (const TFixtureScan& s : scans) {
            WriteFile("more/" + s.sName, FixtureScanText(s));
            paths.push_back("more/" + s.sName);
            names.push_back(s.sName);
        }
    }
    float* keptRadius = nullptr;
};

TEST_F(ScanSetAddingTest, AddedScansJoinTheTimeOrderAndTheScansBeforeStay) {
    std::vector<std::string> paths, names;
    Prepare({At("00003.RA1", 2000.0), At("00004.RA1", 500.0)}, paths, names);
    const TAddedScans added = ReadAddedScans(paths, names, "more/", 0.f, false, true);
    ASSERT_TRUE(added.bAdded);
    EXPECT_TRUE(added.vRefused.empty());
    EXPECT_EQ(added.nScans, 4);
    EXPECT_EQ(nScans, 2) << "the caller takes the new count";
    nScans = added.nScans;
    FinishAddedScans();
    EXPECT_EQ(ppfRadius[1], keptRadius) << "scan 1 keeps its arrays";
    EXPECT_EQ(ppfFit[1][4], 7.f) << "and its fit";
    EXPECT_EQ(std::string(ppszScanFileNames[4]), "00004.RA1");
    EXPECT_EQ((std::vector<int>{pnScanOrder[1], pnScanOrder[2], pnScanOrder[3], pnScanOrder[4]}),
              (std::vector<int>{4, 1, 3, 2}));
    EXPECT_EQ(szDataDirectory, "more/");
    ASSERT_GT(nGridPoints, 0);
    for (int i = 1; i <= 4; ++i)
        EXPECT_NEAR(ppfGridSignal[i][nGridPoints / 2], pfGridRadius[nGridPoints / 2] - 6.0, 1e-5) << "grid row " << i;
}

// A file the reader refuses is left out with its reason; the other files of the call are added. When no file
// can be read nothing changes: not the scans, nor their grid, nor the data folder.
TEST_F(ScanSetAddingTest, ARefusedFileIsLeftOutAndTheOthersAreAdded) {
    std::vector<std::string> paths, names;
    Prepare({At("00003.RA1", 2000.0)}, paths, names);
    paths.insert(paths.begin(), "more/missing.RA1");
    names.insert(names.begin(), "missing.RA1");
    szDataDirectory = "data/";
    const float* gridBefore = pfGridRadius;
    const TAddedScans none = ReadAddedScans({paths[0]}, {names[0]}, "more/", 0.f, false, true);
    EXPECT_FALSE(none.bAdded);
    EXPECT_EQ(none.vRefused, std::vector<std::string>{"more/missing.RA1\nthe file cannot be opened"});
    EXPECT_EQ(nScans, 2);
    EXPECT_EQ(ppfRadius[1], keptRadius);
    EXPECT_EQ(ppfFit[1][4], 7.f);
    EXPECT_EQ(szDataDirectory, "data/");
    EXPECT_EQ(pfGridRadius, gridBefore) << "the grid of the scans before stays";

    const TAddedScans added = ReadAddedScans(paths, names, "more/", 0.f, false, true);
    ASSERT_TRUE(added.bAdded);
    EXPECT_EQ(added.vRefused, std::vector<std::string>{"more/missing.RA1\nthe file cannot be opened"});
    EXPECT_EQ(added.nScans, 3);
    nScans = added.nScans;
    FinishAddedScans();
    EXPECT_EQ(std::string(ppszScanFileNames[3]), "00003.RA1");
    EXPECT_EQ(ppfRadius[1], keptRadius);
    EXPECT_EQ(ppfFit[1][4], 7.f);
    EXPECT_EQ(szDataDirectory, "more/");
    EXPECT_EQ((std::vector<int>{pnScanOrder[1], pnScanOrder[2], pnScanOrder[3]}), (std::vector<int>{1, 3, 2}));
}

TEST_F(ScanSetAddingTest, ATagUnlikeScanOnesIsReportedOnceWhileChecked) {
    std::vector<std::string> paths, names;
    Prepare({At("00003.RA1", 2000.0, "[T OK]tagged"), At("00004.RA1", 2500.0, "[T OK]tagged too")}, paths, names);
    for (const bool check : {true, false}) {
        SCOPED_TRACE(check ? "checked" : "not checked");
        Load({At("00001.RA1", 1000.0), At("00002.RA1", 3000.0)});
        const TAddedScans added = ReadAddedScans(paths, names, "more/", 0.f, false, check);
        EXPECT_TRUE(added.bAdded) << "a tag discrepancy keeps the files";
        if (check)
            EXPECT_EQ(added.sTagDiscrepancy, "more/00003.RA1\n time stamp correction discrepancy with previous data!");
        else
            EXPECT_TRUE(added.sTagDiscrepancy.empty());
        nScans = added.nScans;
        FinishAddedScans();
    }
}

} // namespace
