// The approach-to-equilibrium test (command 645) and the realtime update of files (540, 541, the window
// timer) on the main window, with scripted answers, a scratch folder and the virtual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "equilibrium/commands/equilibrium_modes.h"
#include "app/ui_mode.h"
#include "data/equilibrium_groups.h"
#include "data/panel_layout.h"
#include "distributions/distribution_run.h"
#include "display/commands/key_input.h"
#include "display/commands/panel_overlays.h"
#include "display/display_state.h"
#include "equilibrium/eq_test.h"
#include "fitting/model_flags.h"
#include "platform/services.h"
#include "plot/winplot.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "tests/data/loaded_scans_fixture.h"
#include "tests/equilibrium/series_fixture.h"

namespace {

double Profile(double r) {
    return 0.2 + std::exp(3.0 * (r - 6.9));
}

class EqTestCommand : public TLoadedScansTest {
  protected:
    void SetUp() override {
        TLoadedScansTest::SetUp();
        if (iUserInterfaceMode) GTEST_SKIP() << "the planning tool has no equilibrium analysis";
        pWindow->AssignMenu(MENU_1);
    }
    void TearDown() override {
        if (pWindow) {
            LeaveEquilibriumTestMode(pWindow.get());
            if (bRealtimeActive) pWindow->CmStopRealtimeUpdate();
        }
        bEqTestKeepGoing = 0;
        bRealtimeStopRequest = 0;
        bRealtimeStopping = 0;
        TLoadedScansTest::TearDown();
    }
    static int CountBoxes(const std::string& textPart) {
        int n = 0;
        for (const TScriptRecord& r : TScript::Records("box"))
            if (r.sText.find(textPart) != std::string::npos) n++;
        return n;
    }
};

TEST_F(EqTestCommand, NoScansNoTest) {
    TScript::AnswerBox("EQ TEST", "please load data first", kIdOk);
    ASSERT_TRUE(pWindow->Find(CM_TEST_EQUILIBRIUM_APPROACH));
    EXPECT_EQ(bEqTestMode, 0);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(EqTestCommand, QuestionsPlotsAndResultFiles) {
    SeriesFixture f({
        {1, 280, 12000, 1.0, "00001.RA1", [](double r) { return Profile(r) + 0.05; }},
        {1, 280, 12000, 2.0, "00002.RA1", Profile},
        {2, 280, 12000, 1.0, "00003.RA2", Profile},
        {2, 280, 12000, 2.0, "00004.RA2", Profile},
    });
    szDataDirectory = PathOf("");
    // Cell 1: included; its radial limits narrowed to 6.95..7.15, then the same series again and accepted.
    TScript::AnswerBox("EQ TEST", "cell 1, 280 nm, 12 krpm\nInclude this (cell/wl) series", kIdYes);
    TScript::AnswerBox("EQ TEST", "accept radial limits for comparison of 12 kprm series?", kIdNo);
    TScript::AnswerInput("6.95");
    TScript::AnswerInput("7.15");
    TScript::AnswerBox("EQ TEST", "cell 1, 280 nm, 12 krpm", kIdYes);
    TScript::AnswerBox("EQ TEST", "accept radial limits", kIdYes);
    // Cell 2: excluded.
    TScript::AnswerBox("EQ TEST", "cell 2, 280 nm, 12 krpm", kIdNo);
    TScript::AnswerBox("EQ TEST", "save approach to equilibrium data?", kIdYes);
    TScript::AnswerSaveFile(PathOf("approach_to_eq_test.txt"));
    TScript::AnswerBox("EQ TEST", "realtime update?", kIdNo);
    ASSERT_TRUE(pWindow->Find(CM_TEST_EQUILIBRIUM_APPROACH));
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    EXPECT_EQ(bEqTestMode, 1);
    ASSERT_EQ(nSeries, 2);
    EXPECT_EQ(pnSeriesIncluded[1], 1);
    EXPECT_EQ(pnSeriesIncluded[2], 0);
    // The narrowed range: the first point above 6.95 to the last below 7.15 (0.002 cm spacing).
    EXPECT_NEAR(ppfRadius[2][pnSeriesFirstPoint[1]], 6.952, 1e-4);
    EXPECT_NEAR(ppfRadius[2][pnSeriesLastPoint[1]], 7.148, 1e-4);
    // Plots: one rmsd curve with its legend, the profile plot at its place.
    ASSERT_NE(pDataPlot, nullptr);
    ASSERT_EQ(pDataPlot->nCurves, 1);
    EXPECT_EQ(pDataPlot->szYLabel, "rmsd difference");
    ASSERT_NE(pEqTestPlot, nullptr);
    EXPECT_EQ(pEqTestPlot->nTop, 60);
    EXPECT_EQ(pEqTestPlot->nBottom, 300);
    EXPECT_EQ(pEqTestPlot->szYLabel, "relative signal of last scan");
    EXPECT_EQ(pResidualsPlot->nCurves, 1);
    // One file for the included series: time, time before the last scan, rmsd (an offset only: 0).
    const auto lines = Lines("approach_to_eq_test_1.txt");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "1.000000 -1.000000 0.000000");
    EXPECT_FALSE(std::filesystem::exists(PathOf("approach_to_eq_test_2.txt")));
    // Run repeats the test; Cancel in the save dialog writes nothing.
    std::filesystem::remove(PathOf("approach_to_eq_test_1.txt"));
    TScript::AnswerBox("EQ TEST", "save approach to equilibrium data?", kIdYes);
    TScript::CancelFileDialog();
    pWindow->Find(CM_RUN);
    EXPECT_FALSE(std::filesystem::exists(PathOf("approach_to_eq_test_1.txt")));
    // Leaving restores the normal state.
    LeaveEquilibriumTestMode(pWindow.get());
    EXPECT_EQ(bEqTestMode, 0);
    EXPECT_EQ(bEqTestPlotsReady, 0);
    EXPECT_EQ(pEqTestPlot, nullptr);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(EqTestCommand, OneCellAsksNoIncludeQuestionAndAFileThatCannotBeOpened) {
    SeriesFixture f({
        {1, 280, 12000, 1.0, "00001.RA1", Profile},
        {1, 283, 12000, 2.0, "00002.RA1", Profile}, // 3 nm apart: one series
        {1, 286, 12000, 3.0, "00003.RA1", Profile}, // 6 nm from the first: a second series
    });
    TScript::AnswerBox("EQ TEST", "accept radial limits for comparison of 12 kprm series?", kIdYes);
    TScript::AnswerBox("EQ TEST", "accept radial limits for comparison of 12 kprm series?", kIdYes);
    TScript::AnswerBox("EQ TEST", "save approach to equilibrium data?", kIdYes);
    TScript::AnswerSaveFile(PathOf("missing_folder/approach_to_eq_test.txt"));
    TScript::AnswerBox("Error", "Attention: could not open", kIdOk);
    TScript::AnswerBox("EQ TEST", "realtime update?", kIdNo);
    ASSERT_TRUE(pWindow->Find(CM_TEST_EQUILIBRIUM_APPROACH));
    ASSERT_EQ(nSeries, 2);
    EXPECT_EQ(pnSeriesSize[1], 2);
    EXPECT_EQ(pnSeriesSize[2], 1); // a single scan takes no part
    EXPECT_EQ(CountBoxes("Include this"), 0);
    EXPECT_EQ(CountBoxes("could not open"), 1);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

class RealtimeCommand : public EqTestCommand {
  protected:
    // Scan k of a run at one speed: a copy of one real scan under the name k.
    void CopyScan(int k) {
        char name[16];
        std::snprintf(name, sizeof name, "%05d.RA4", k);
        std::filesystem::create_directories(PathOf("rt/"));
        std::filesystem::copy_file(std::string(TOLVEX_TESTDATA_DIR) + "/scans/UltraAnalysis2/00012.RA4",
                                   PathOf(std::string("rt/") + name),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void LoadCopies(int first, int last) {
        std::vector<std::string> names;
        for (int k = first; k <= last; ++k) {
            CopyScan(k);
            char name[16];
            std::snprintf(name, sizeof name, "%05d.RA4", k);
            names.push_back(name);
        }
        // Copies of one scan: loaded with the box that names the first two.
        if (last > first) TScript::AnswerBox("LOAD FILES", "are scans of cell 4 at the same time", kIdOk);
        LoadAllData(pWindow.get(), ScanSelection{PathOf("rt/"), names});
    }
};

TEST_F(RealtimeCommand, NewFilesAreLoadedAtTheNextTickAndAKeyStopsIt) {
    LoadCopies(12, 15);
    ASSERT_EQ(nScans, 4);
    // The per-scan exponential model: Run evaluates each scan at once (no time course needed).
    bModelDiscreteSpecies = 0;
    bEqExponentialModel = 1;
    bOption210 = 0;
    TScript::ClearTranscript();
    TScript::AnswerInput("20");
    ASSERT_TRUE(pWindow->Find(CM_REALTIME_UPDATE));
    EXPECT_TRUE(bRealtimeActive);
    EXPECT_TRUE(pWindow->IsTimerSet(nRealtimeTimerId));
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_REALTIME_UPDATE));
    EXPECT_EQ(bOption210, 1); // the mouse-move display switched on
    EXPECT_EQ(nRealtimeFirstNumber, 12);
    EXPECT_EQ(nRealtimeKnown, 15);
    // A new file: the next tick loads 12..16.
    CopyScan(16);
    TScript::AdvanceClock(60000);
    pWindow->EvTimer(nRealtimeTimerId);
    EXPECT_EQ(nScans, 5);
    EXPECT_EQ(szRealtimeStatus[0], "IN REALTIME UPDATE MODE. PRESS ANY KEY TO INTERRUPT.");
    EXPECT_EQ(szRealtimeStatus[1], "Last changed at 00h:01:00, last checked at 00h:01:00.");
    // A gap: 18 without 17 is not loaded; the tick only refreshes.
    CopyScan(18);
    TScript::AdvanceClock(61000);
    pWindow->EvTimer(nRealtimeTimerId);
    EXPECT_EQ(nScans, 5);
    EXPECT_EQ(szRealtimeStatus[1], "Last changed at 00h:01:00, last checked at 00h:02:01.");
    // A tick during a running pass is ignored; another timer's tick too.
    bRealtimePassRunning = 1;
    TScript::AdvanceClock(60000);
    pWindow->EvTimer(nRealtimeTimerId);
    bRealtimePassRunning = 0;
    pWindow->EvTimer(7);
    EXPECT_EQ(szRealtimeStatus[1], "Last changed at 00h:01:00, last checked at 00h:02:01.");
    // With more files than allowed at once every n-th file is loaded: n = ceil((18 - 12) / 2) = 3.
    nRealtimeMaxFilesAtOnce = 2;
    CopyScan(17);
    pWindow->EvTimer(nRealtimeTimerId);
    EXPECT_EQ(nListLinesPerEntry, 3);
    EXPECT_EQ(nScans, 3); // 12, 15, 18
    // A key noted meanwhile (bKeyPressSeen) ends the update at the next tick.
    bKeyPressSeen = true;
    TScript::AnswerBox("", "realtime update stopped by user interrupt", kIdOk);
    pWindow->EvTimer(nRealtimeTimerId);
    EXPECT_FALSE(bRealtimeActive);
    EXPECT_FALSE(pWindow->IsTimerSet(nRealtimeTimerId));
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_REALTIME_UPDATE));
    EXPECT_EQ(bOption210, 0);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    ResetModelFlagState();
}

// A key through the window's key handler: one pressed before the update does not stop it; one pressed while the
// update waits for its next tick runs that tick at once (a new file is loaded) and stops the update with its
// box, with no timer message; an arrow key does that and moves a marked radius too. A key while a pass of the
// update is still running (a box of the pass open) stops it at the next tick.
TEST_F(RealtimeCommand, AKeyStopsTheUpdateAtOnceAndTheArrowKeysStillMoveTheMarkedRadius) {
    bModelDiscreteSpecies = 0;
    bEqExponentialModel = 1;
    bOption210 = 0;
    auto start = [this] {
        TScript::AnswerInput("20");
        ASSERT_TRUE(pWindow->Find(CM_REALTIME_UPDATE));
        ASSERT_TRUE(bRealtimeActive);
        ASSERT_TRUE(pWindow->IsTimerSet(nRealtimeTimerId));
    };
    LoadCopies(12, 14);
    ASSERT_EQ(nScans, 3);
    ASSERT_NE(pDataPlot, nullptr);
    pWindow->EvKeyDown('A', 1, 0);
    start();
    TScript::ClearTranscript();
    pWindow->EvTimer(nRealtimeTimerId);
    EXPECT_TRUE(bRealtimeActive) << "a key before the update started does not stop it";
    EXPECT_EQ(CountBoxes("realtime update stopped by user interrupt"), 0);

    CopyScan(15);
    bMarkedRadiusShown = 1;
    fMarkedRadius = 6.9f;
    TScript::AnswerBox("", "realtime update stopped by user interrupt", kIdOk);
    pWindow->EvKeyDown(kKeyRight, 1, 0);
    EXPECT_FALSE(bRealtimeActive);
    EXPECT_FALSE(pWindow->IsTimerSet(nRealtimeTimerId));
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_REALTIME_UPDATE));
    EXPECT_EQ(CountBoxes("realtime update stopped by user interrupt"), 1);
    EXPECT_EQ(nScans, 4) << "the tick the key ran loaded the new file";
    EXPECT_NEAR(fMarkedRadius, 6.9f + fArrowKeyStep, 1e-6f);
    bMarkedRadiusShown = 0;
    fMarkedRadius = 0;

    // A key while a pass runs: noted, and the next tick stops.
    start();
    bRealtimePassRunning = 1;
    pWindow->EvKeyDown('A', 1, 0);
    bRealtimePassRunning = 0;
    EXPECT_TRUE(bRealtimeActive);
    TScript::AnswerBox("", "realtime update stopped by user interrupt", kIdOk);
    pWindow->EvTimer(nRealtimeTimerId);
    EXPECT_FALSE(bRealtimeActive);
    EXPECT_EQ(CountBoxes("realtime update stopped by user interrupt"), 2);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    ResetModelFlagState();
}

TEST_F(RealtimeCommand, StopWithoutAnUpdateOnlyResetsTheState) {
    bOption210 = 1;
    ASSERT_TRUE(pWindow->Find(CM_STOP_REALTIME_UPDATE));
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_REALTIME_UPDATE));
    EXPECT_EQ(bOption210, 0);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

} // namespace
