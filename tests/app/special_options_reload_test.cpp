// The special options that reload the scan set, on copies of the real scans: a coarser radial resolution
// reloaded with fewer points, Change Cell loading the same selection of another cell, and Exclude Worst Scan
// reloading the set without that scan.
#include <filesystem>
#include <string>
#include <vector>

#include "display/commands/display_plots.h"
#include "app/run_fit.h"
#include "app/ui_mode.h"
#include "lamm/lamm_settings.h"
#include "resources/command_ids.h"
#include "tests/data/loaded_scans_fixture.h"

namespace {

class SpecialOptionsReloadTest : public TLoadedScansTest {
  protected:
    void SetUp() override {
        TLoadedScansTest::SetUp();
        if (iUserInterfaceMode) GTEST_SKIP() << "the scans of the analysis";
        bWizardMessages = false;
        bFlagTooStrongGradients = 0;
        fRadialResolution = 0.001f;
        iWorstScan = 0;
        bCheckRotorAccelerationBefore = bCheckRotorAcceleration;
        bCheckRotorAcceleration = 0; // the reloads run the model on the real scans
    }
    void TearDown() override {
        fRadialResolution = 0.001f;
        iWorstScan = 0;
        bCheckRotorAcceleration = bCheckRotorAccelerationBefore;
        TLoadedScansTest::TearDown();
    }
    uint8_t bCheckRotorAccelerationBefore = 1;
    std::vector<std::string> LoadedNames() const {
        std::vector<std::string> names;
        for (int i = 1; i <= nScans; ++i)
            names.push_back(ppszScanFileNames[i]);
        return names;
    }
};

} // namespace

TEST_F(SpecialOptionsReloadTest, CoarserResolutionReloadsWithFewerPoints) {
    LoadRealScans(1, 3);
    ASSERT_EQ(nScans, 3);
    const int nPointsBefore = pnScanPoints[1];
    TScript::ClearTranscript();
    TScript::AnswerInput("0.01");
    TScript::AnswerBox("", "save as startup default?", kIdNo);
    TScript::AnswerBox("", "need to reload files for the change to take effect\nreload now?", kIdYes);
    ASSERT_TRUE(pWindow->Find(CM_SET_RADIAL_RESOLUTION));
    EXPECT_FLOAT_EQ(fRadialResolution, 0.01f);
    ASSERT_EQ(nScans, 3);
    EXPECT_LT(pnScanPoints[1], nPointsBefore);
    // A point at most every 0.01 cm.
    EXPECT_GE(ppfRadius[1][pnScanPoints[1]] - ppfRadius[1][1], 0.01f * float(pnScanPoints[1] - 1) - 1e-4f);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(SpecialOptionsReloadTest, ChangeCellLoadsTheSameSelectionOfAnotherCell) {
    LoadRealScans(1, 3);
    ASSERT_EQ(nScans, 3);
    for (const std::string& name : CopyRealScans(1, 3)) {
        std::string other = name;
        other.back() = '2';
        std::filesystem::copy_file(PathOf(name), PathOf(other), std::filesystem::copy_options::overwrite_existing);
    }
    const int nFirstCell = pScanHeaders[pnScanOrder[1]].nCell;
    TScript::ClearTranscript();
    TScript::AnswerInput("2.6");
    ASSERT_TRUE(pWindow->Find(CM_CHANGE_CELL));
    const auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].sText, "cell number:");
    EXPECT_EQ(inputs[0].sCaption, "LOAD DATA");
    EXPECT_EQ(int(std::stof(inputs[0].sDetail)), nFirstCell);
    ASSERT_EQ(nScans, 3);
    for (const std::string& path : FileListPaths())
        EXPECT_EQ(path.substr(path.size() - 4), ".RA2") << path;
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"00001.RA2", "00002.RA2", "00003.RA2"}));
    EXPECT_EQ(pWindow->GetCaption(), "SEDIMENTATION ANALYSIS -> " + FileListPaths()[0] + "...");
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// A cell whose files are missing or damaged is refused with one box naming them, a cell without any file of
// the set with a box that says it has no scans; the set loaded, its title and its file list stay.
TEST_F(SpecialOptionsReloadTest, ChangeCellToAMissingOrDamagedCellKeepsTheSet) {
    LoadRealScans(1, 3);
    ASSERT_EQ(nScans, 3);
    const std::vector<std::string> names = LoadedNames();
    std::vector<std::string> list;
    for (const std::string& name : names)
        list.push_back(PathOf(name));
    const std::string caption = pWindow->GetCaption();
    const float lastSignal = ppfSignal[3][pnScanPoints[3]];
    std::filesystem::remove(PathOf("00001.RA5"));
    std::filesystem::remove(PathOf("00002.RA5"));
    WriteText("00003.RA5", "no scan\n");
    const struct {
        const char* cell;
        std::string box; // its beginning
    } cases[] = {
        {"5", PathOf("00001.RA5") + "\nthe file cannot be opened"}, // one damaged, two missing
        {"6", "cell 6 has no scans: none of 00001.RA6 ... 00003.RA6 is in " + FolderOfPath(PathOf("00001.RA6"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        TScript::ClearTranscript();
        TScript::AnswerInput(c.cell);
        TScript::AnswerBox("LOAD ERROR", c.box, kIdOk);
        ASSERT_TRUE(pWindow->Find(CM_CHANGE_CELL));
        ASSERT_EQ(TScript::Records("box").size(), 1u) << TScript::TranscriptText();
        EXPECT_EQ(TScript::Records("box")[0].sText.rfind(c.box, 0), 0u) << TScript::Records("box")[0].sText;
        EXPECT_EQ(LoadedNames(), names);
        EXPECT_EQ(ppfSignal[3][pnScanPoints[3]], lastSignal);
        EXPECT_EQ(pWindow->GetCaption(), caption);
        EXPECT_EQ(FileListPaths(), list) << "the list names the set loaded";
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(SpecialOptionsReloadTest, ExcludeWorstScanReloadsWithoutIt) {
    LoadRealScans(1, 4);
    ASSERT_EQ(nScans, 4);
    iWorstScan = 2;
    const std::string worst = ppszScanFileNames[2];
    TScript::ClearTranscript();
    TScript::AnswerBox("REMOVING SCAN", "removing " + worst, kIdOk);
    ASSERT_TRUE(pWindow->Find(CM_EXCLUDE_WORST_SCAN));
    ASSERT_EQ(nScans, 3);
    for (const std::string& name : LoadedNames())
        EXPECT_NE(name, worst);
    EXPECT_EQ(TScript::Records("box").at(0).sText, "removing " + worst);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}
