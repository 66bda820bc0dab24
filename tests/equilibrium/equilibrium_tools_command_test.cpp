// The equilibrium tools on the main window: the c(M) question and the start of c(M) smoothing from the
// transform display, and the copy commands of the display's curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "display/display_state.h"
#include "equilibrium/commands/equilibrium_modes.h"
#include "display/commands/marker_moves.h"
#include "display/commands/mouse_selection.h"
#include "display/commands/panel_overlays.h"
#include "data/panel_layout.h"
#include "data/zoom_history.h"
#include "equilibrium/commands/transform_display_input.h"
#include "distributions/distribution_run.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "data/scan_set.h"
#include "equilibrium/equilibrium_transforms.h"
#include "equilibrium/equilibrium_kernel.h"
#include "fitting/equilibrium_kernel.h"
#include "equilibrium/transform_display.h"
#include "fitting/model_flags.h"
#include "fitting/fit_state.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "numerics/error_box.h"
#include "numerics/polling.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "platform/resource_tables.h"
#include "plot/screen_button.h"
#include "plot/winplot.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "tests/app/app_fixture.h"
#include "tests/equilibrium/e1_fixture.h"
#include "tests/support/store_access.h"

namespace {

class EquilibriumToolsTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        previousKernel = pfnEquilibriumKernel;
        if (iUserInterfaceMode) GTEST_SKIP() << "the planning tool has no equilibrium analysis";
        // The program installs the equilibrium kernel at start; without it the c(M) kernels stay 0.
        InstallEquilibriumKernel();
        bDisclaimerAccepted = true;
        fMinBottom = fMaxBottom = 0.0f; // no floating-bottom range: the fit asks nothing about it
        pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle);
        pWindow->AssignMenu(MENU_1);
        bEquilibriumData = 1;
        pDataPlot = &dataPlot;
    }
    void TearDown() override {
        if (previousErrorBox) SetErrorBoxHandler(previousErrorBox);
        pfnEquilibriumKernel = previousKernel;
        CloseTransformDisplay();
        eqTransforms.bCMSmoothing = 0;
        pWindow.reset();
        bEquilibriumData = 0;
        pDataPlot = nullptr;
        ResetModelFlagState();
        TProgramFolderTest::TearDown();
    }
    static std::vector<TScriptRecord> Boxes(const std::string& caption) {
        std::vector<TScriptRecord> boxes;
        for (const TScriptRecord& r : TScript::Records("box"))
            if (r.sCaption == caption) boxes.push_back(r);
        return boxes;
    }
    static std::vector<std::string> Clipboards() {
        std::vector<std::string> texts;
        for (const TScriptRecord& r : TScript::Records("clipboard")) texts.push_back(r.sText);
        return texts;
    }
    // The rows of a copied table as (x, y) pairs.
    static std::vector<std::pair<double, double>> Rows(const std::string& text) {
        std::vector<std::pair<double, double>> rows;
        std::istringstream in(text);
        double x = 0, y = 0;
        while (in >> x >> y) rows.emplace_back(x, y);
        return rows;
    }
    // The c(M) engine run on a fixture without the radial grid of a loaded scan set may fail, depending on
    // the state earlier runs left; its own report is let through, anything else fails the test.
    static void AllowEngineReport(const std::string& text) {
        if (text.find("could not allocate arrays") == std::string::npos) ADD_FAILURE() << "unexpected interaction: " << text;
    }
    std::unique_ptr<TXLAWindow> pWindow;
    CWINPlot dataPlot;
    ErrorBoxHandler previousErrorBox = nullptr;
    EquilibriumKernelHook previousKernel = nullptr;
};

TEST_F(EquilibriumToolsTest, CMQuestionFromTheSecondStartWithThePlainCMModelOnly) {
    E1Fixture e1({12000});
    bModelContinuous = 1;
    bModelCofS = 0;
    eqTransforms.bAskCMSmoothing = 0; // the first start of a run
    ASSERT_TRUE(pWindow->Find(CM_TRANSFORM_MSTAR));
    EXPECT_TRUE(Boxes("M* transformation").empty());
    LeaveMStarDisplay(pWindow.get());
    // The second start asks; No keeps c(M) smoothing off.
    TScript::AnswerBox("M* transformation", "use c(M) smoothing?", kIdNo);
    ASSERT_TRUE(pWindow->Find(CM_TRANSFORM_MSTAR));
    EXPECT_EQ(Boxes("M* transformation").size(), 1u);
    EXPECT_EQ(eqTransforms.bCMSmoothing, 0);
    LeaveMStarDisplay(pWindow.get());
    // A c(s) kind of the continuous model never asks.
    bModelCofS = 1;
    ASSERT_TRUE(pWindow->Find(CM_TRANSFORM_MSTAR));
    EXPECT_EQ(Boxes("M* transformation").size(), 1u);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(EquilibriumToolsTest, StartCMSmoothingSetsTheModelAndFitsSeveralScans) {
    E1Fixture e1({12000, 15000});
    eqTransforms.pfMwAvg = {0.0f, 40.0f, 150.0f};
    eqTransforms.nScans = 2;
    bFitRINoise = 0;
    Writable(fRegularizationLevel) = 0.95f;
    TScript::AnswerInput("20");  // min Mw (kDa), proposed 20
    TScript::AnswerInput("300"); // max Mw (kDa), proposed 300
    TScript::AnswerBox("M* transformation", "determine Baseline from c(M)?", kIdYes);
    bModelComputed = 0;
    StartCMSmoothing(pWindow.get());
    const auto inputs = TScript::Records("input");
    ASSERT_GE(inputs.size(), 2u);
    EXPECT_NE(inputs[0].sText.find("min Mw (kDa)"), std::string::npos);
    EXPECT_NE(inputs[0].sDetail.find("20"), std::string::npos) << inputs[0].Line();
    EXPECT_NE(inputs[1].sDetail.find("300"), std::string::npos) << inputs[1].Line();
    EXPECT_FLOAT_EQ(fGridMin, 20000.0f);
    EXPECT_FLOAT_EQ(fGridMax, 300000.0f);
    // Baseline floated, model c(M) with second-derivative regularization at 1.01, bottom floated and fitted.
    EXPECT_EQ(bFitBaseline, 1);
    EXPECT_EQ(pnFitVectorFlags[15], 1);
    EXPECT_TRUE(bModelContinuous && !bModelCofS);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_REGULARIZATION_SECOND_DERIVATIVE));
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_REGULARIZATION_MAX_ENT));
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_SHOW_BOTH_REGULARIZATIONS));
    EXPECT_FLOAT_EQ(fRegularizationLevel, 1.01f);
    EXPECT_EQ(bFitBottom, 1);
    EXPECT_EQ(bModelComputed, 1) << "the Fit of the continuous model ran";
    // Afterwards: quiet mode off, the display restarted with c(M) smoothing on.
    EXPECT_EQ(bQuietBatch, 0);
    EXPECT_EQ(eqTransforms.bCMSmoothing, 1);
    EXPECT_EQ(eqTransforms.bAskCMSmoothing, 1); // set again by the restart
    EXPECT_TRUE(bEqTransformActive);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    Writable(bFitBottom) = 0;
    bFitBaseline = 0;
}

TEST_F(EquilibriumToolsTest, StartCMSmoothingBaselineChoices) {
    // Two scans with radial-invariant noise: no question, the noise flag as before afterwards.
    {
        E1Fixture e1({12000, 15000});
        bFitRINoise = 1;
        eqTransforms.bAskCMMassRange = 0;
        TScript::AnswerBox("M* transformation", "recalculating individual baselines from c(M)", kIdOk);
        StartCMSmoothing(pWindow.get());
        EXPECT_EQ(bFitRINoise, 1);
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        CloseTransformDisplay();
        eqTransforms.bCMSmoothing = 0;
        Writable(bFitBottom) = 0;
    }
    // One scan, No: the baseline fixed at its value, computed without RI noise, run (not fitted). Without the
    // radial grid of a loaded scan set the run fails and reports through its engine; the display restarts
    // with the fit the scan set holds.
    E1Fixture e1({12000});
    PackParameterVector();
    Writable(fGridMin) = 20000.0f;
    Writable(fGridMax) = 300000.0f;
    Writable(fGridResolution) = 100.0f;
    eqTransforms.bAskCMMassRange = 0;
    bFitRINoise = 1;
    Writable(bFitBottom) = 0;
    TScript::AnswerBox("M* transformation", "determine Baseline from c(M)?", kIdNo);
    const TScript::TFailureHandler previous = TScript::SetFailureHandler(&AllowEngineReport);
    StartCMSmoothing(pWindow.get());
    TScript::SetFailureHandler(previous);
    EXPECT_FLOAT_EQ(fMeniscus, 6.9f);
    EXPECT_TRUE(bEqTransformActive);
    EXPECT_EQ(vCMReport.size(), 5u);
    EXPECT_EQ(bFitBaseline, 0);
    EXPECT_EQ(pnFitVectorFlags[15], 0);
    EXPECT_FLOAT_EQ(pfFitVector[15], fBaseline);
    EXPECT_EQ(bFitBottom, 0);
    EXPECT_EQ(bFitRINoise, 1); // restored
    for (const std::string& failure : TScript::Failures())
        EXPECT_NE(failure.find("could not allocate arrays"), std::string::npos) << failure;
    bFitRINoise = 0;
    eqTransforms.bAskCMMassRange = 1;
}

// The c(M) run on the grid of a loaded scan set, twice in one session: both runs allocate their arrays
// without an error box and end with the report.
TEST_F(EquilibriumToolsTest, CMSmoothingRunsTwiceInOneSession) {
    // Kernel errors as the program shows them, in a box.
    previousErrorBox = SetErrorBoxHandler(&ApplicationErrorBox);
    E1Fixture e1({12000});
    e1.CompleteAsLoaded();
    ASSERT_GT(nGridPoints, 0);
    PackParameterVector();
    Writable(fGridResolution) = 100.0f;
    bFitRINoise = 0;
    Writable(bFitBottom) = 0;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        TScript::ClearTranscript();
        TScript::AnswerInput("10");  // min Mw (kDa)
        TScript::AnswerInput("200"); // max Mw (kDa)
        TScript::AnswerBox("M* transformation", "determine Baseline from c(M)?", kIdNo);
        vCMReport.clear();
        StartCMSmoothing(pWindow.get());
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        EXPECT_TRUE(Boxes("Error").empty()) << TScript::TranscriptText();
        ASSERT_EQ(vCMReport.size(), 5u);
        CloseTransformDisplay();
        eqTransforms.bCMSmoothing = 0;
    }
    eqTransforms.bAskCMMassRange = 1;
}

TEST_F(EquilibriumToolsTest, CopyMStarDataOfTheChosenDataSet) {
    E1Fixture e1({12000, 15000, 20000});
    // With the display off nothing happens.
    ASSERT_TRUE(pWindow->Find(CM_COPY_M_STAR_DATA));
    EXPECT_TRUE(TScript::Records("input").empty());
    ASSERT_TRUE(pWindow->Find(CM_TRANSFORM_MSTAR));
    const EquilibriumTransforms& t = eqTransforms;
    // Answers outside 1..3 copy nothing.
    for (const char* answer : {"0", "4"}) {
        TScript::ClearTranscript();
        TScript::AnswerInput(answer);
        pWindow->Find(CM_COPY_M_STAR_DATA);
        EXPECT_TRUE(Clipboards().empty()) << answer;
    }
    TScript::ClearTranscript();
    TScript::AnswerInput("2.9");
    TScript::AnswerBox("COPY M* DATA", "r vs M*(r) is in clipboard - paste before continuing", kIdOk);
    TScript::AnswerBox("COPY M* DATA", "extrapolation of r vs M*(r) is in clipboard - paste before continuing", kIdOk);
    pWindow->Find(CM_COPY_M_STAR_DATA);
    const auto texts = Clipboards();
    ASSERT_EQ(texts.size(), 2u);
    const auto rows = Rows(texts[0]);
    ASSERT_EQ(int(rows.size()), t.pnLastFitPoint[2] - t.pnFirstFitPoint[2]);
    EXPECT_NEAR(rows.front().first, t.ppfWorkRadius[2][size_t(t.pnFirstFitPoint[2])], 1e-5);
    EXPECT_NEAR(rows.back().second, t.ppfMStar[2][size_t(t.pnLastFitPoint[2] - 1)], 1e-3);
    EXPECT_EQ(texts[0].substr(texts[0].size() - 1), "\n");
    const auto curve = Rows(texts[1]);
    ASSERT_EQ(curve.size(), 100u);
    EXPECT_NEAR(curve.back().first, 7.2, 1e-5);
    EXPECT_NEAR(curve.back().second, t.pfMwAvg[2], 0.01); // the bottom curve of data set 2
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(EquilibriumToolsTest, CopyLnCAndMavgTables) {
    E1Fixture e1({12000});
    ASSERT_TRUE(pWindow->Find(CM_TRANSFORM_MSTAR));
    // One scan: no question; three tables without c(M) smoothing.
    TScript::AnswerBox("COPY LNC DATA", "", kIdOk);
    TScript::AnswerBox("COPY LNC DATA", "", kIdOk);
    TScript::AnswerBox("COPY LNC DATA", "", kIdOk);
    pWindow->Find(CM_COPY_LN_C_DATA);
    EXPECT_TRUE(TScript::Records("input").empty());
    EXPECT_EQ(Clipboards().size(), 3u);
    EXPECT_NE(Boxes("COPY LNC DATA")[1].sText.find("r^2 vs smoothed ln(c)"), std::string::npos);
    // Mwapp against total signal asks for the baseline; Yes subtracts it from the abscissa.
    TScript::ClearTranscript();
    TScript::AnswerBox("COPY MW DATA", "for c vs Mapp(c), subtract baseline?", kIdYes);
    TScript::AnswerBox("COPY MW DATA", "c vs Mapp(c) is in clipboard", kIdOk);
    pWindow->Find(CM_COPY_MAVG_DATA);
    const EquilibriumTransforms& t = eqTransforms;
    const int first = t.pnFirstFitPoint[1] + t.nLnCSmoothHalfWidth + t.nMwSmoothHalfWidth;
    const auto rows = Rows(TScript::ClipboardText());
    ASSERT_FALSE(rows.empty());
    EXPECT_NEAR(rows.front().first, t.ppfWorkSignal[1][size_t(first)] - kE1Baseline, 1e-5);
    EXPECT_NEAR(rows.front().second, 50.0, 0.1);
    // Against radius: no question.
    eqTransforms.bMwAppVsSignal = 0;
    TScript::ClearTranscript();
    TScript::AnswerBox("COPY MW DATA", "r vs Mapp(r) is in clipboard", kIdOk);
    pWindow->Find(CM_COPY_MAVG_DATA);
    EXPECT_EQ(Boxes("COPY MW DATA").size(), 1u);
    eqTransforms.bMwAppVsSignal = 1;
    // An empty index range copies nothing and says so.
    eqTransforms.nMwSmoothHalfWidth = 200;
    TScript::ClearTranscript();
    TScript::AnswerBox("COPY MW DATA", "for c vs Mapp(c), subtract baseline?", kIdNo);
    TScript::AnswerBox("COPY MW DATA", "no points to copy for data set 1", kIdOk);
    pWindow->Find(CM_COPY_MAVG_DATA);
    EXPECT_TRUE(Clipboards().empty());
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(EquilibriumToolsTest, CopyLnCWithCMSmoothingGivesTwoTables) {
    E1Fixture e1({12000});
    ppfFit = new float*[2]();
    ppfFit[1] = ppfSignal[1];
    eqTransforms.bCMSmoothing = 1;
    ASSERT_TRUE(pWindow->Find(CM_TRANSFORM_MSTAR));
    TScript::AnswerBox("COPY LNC DATA", "r^2 vs ln(c)", kIdOk);
    TScript::AnswerBox("COPY LNC DATA", "r^2 vs fit of ln(c) [c(M)-based]", kIdOk);
    pWindow->Find(CM_COPY_LN_C_DATA);
    EXPECT_EQ(Clipboards().size(), 2u);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    CloseTransformDisplay();
    delete[] ppfFit;
    ppfFit = nullptr;
}

// The middle of transform button index in pixels of a 1400 x 1000 client, where pixels equal layout units.
TPoint ButtonMiddle(int index) {
    const CScreenButton* b = ppTransformButtons.at(size_t(index));
    return b ? TPoint{(b->nLeft + b->nRight) / 2, (b->nTop + b->nBottom) / 2} : TPoint{-1, -1};
}

TEST_F(EquilibriumToolsTest, ClicksDragsAndKeysReachTheDisplay) {
    E1Fixture e1({12000});
    ASSERT_TRUE(pWindow->Find(CM_TRANSFORM_MSTAR));
    pWindow->fClientWidth = 1400.0f; // pixels equal layout units
    pWindow->fClientHeight = 1000.0f;
    // A click on the ln c smoothing button (top of the ln c plot, right part) runs its action.
    TScript::AnswerInput("2.5");
    TScript::AnswerInput("1");
    EXPECT_TRUE(HandleEquilibriumInput(pWindow.get(), TEqInputEvent::LeftClick, ButtonMiddle(2).x, ButtonMiddle(2).y));
    EXPECT_EQ(eqTransforms.nLnCSmoothHalfWidth, 25);
    // A toggle button switches once per click.
    const char form = eqTransforms.bMwAppByDcDr;
    EXPECT_TRUE(HandleEquilibriumInput(pWindow.get(), TEqInputEvent::LeftClick, ButtonMiddle(8).x, ButtonMiddle(8).y));
    EXPECT_NE(eqTransforms.bMwAppByDcDr, form);
    EXPECT_EQ(ppTransformButtons[8]->bState, eqTransforms.bMwAppByDcDr == 0);
    // Outside every button, and a right drag without a pending selection, go to the general handlers.
    EXPECT_FALSE(HandleEquilibriumInput(pWindow.get(), TEqInputEvent::LeftClick, 700, 700));
    EXPECT_FALSE(HandleEquilibriumInput(pWindow.get(), TEqInputEvent::RightDragEnd, 300, 0, 400));
    // The meniscus extrapolation's drag: right to left sets the same range as left to right.
    TScript::AnswerInput("2");
    TScript::AnswerBox("M* transformation", "change extrapolation basis?", kIdYes);
    EXPECT_TRUE(HandleEquilibriumInput(pWindow.get(), TEqInputEvent::LeftClick, ButtonMiddle(1).x, ButtonMiddle(1).y));
    ASSERT_TRUE(bMeniscusRangePending);
    auto pixel = [](float r) { return int(std::lround(r * pEqSignalPlot->fXScale + pEqSignalPlot->fXOffset)); };
    EXPECT_TRUE(HandleEquilibriumInput(pWindow.get(), TEqInputEvent::RightDragEnd, pixel(6.98f), 0, pixel(6.93f)));
    EXPECT_FALSE(bMeniscusRangePending);
    EXPECT_NEAR(eqTransforms.pfMeniscusRange[0], 6.93, 0.002);
    EXPECT_NEAR(eqTransforms.pfMeniscusRange[1], 6.98, 0.002);
    // Enter after a moved marker recomputes; Esc leaves; then Esc is not taken.
    EXPECT_TRUE(HandleEquilibriumInput(pWindow.get(), TEqInputEvent::MarkerConfirmed));
    EXPECT_TRUE(HandleEquilibriumInput(pWindow.get(), TEqInputEvent::Escape));
    EXPECT_FALSE(bEqTransformActive);
    EXPECT_EQ(pDataPlot, &dataPlot);
    EXPECT_FALSE(HandleEquilibriumInput(pWindow.get(), TEqInputEvent::Escape));
    // Any key goes on to the other keyboard actions (the realtime update's stop: RealtimeCommand tests).
    EXPECT_FALSE(HandleEquilibriumInput(pWindow.get(), TEqInputEvent::AnyKey));
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(EquilibriumToolsTest, EquilibriumToolsMenuItems) {
    for (int id : {CM_COPY_LN_C_DATA, CM_COPY_M_STAR_DATA, CM_COPY_MAVG_DATA, CM_TEST_EQUILIBRIUM_APPROACH,
                   CM_REALTIME_UPDATE, CM_STOP_REALTIME_UPDATE})
        EXPECT_TRUE(pWindow->HasMenuItem(id)) << id;
    EXPECT_EQ(pWindow->GetMenuItemText(CM_COPY_MAVG_DATA), "Copy Mavg Data");
    EXPECT_EQ(pWindow->GetMenuItemText(CM_TEST_EQUILIBRIUM_APPROACH), "Test Approach to Equilibrium");
    EXPECT_EQ(pWindow->GetMenuItemText(CM_REALTIME_UPDATE), "Realtime Update of Files");
    EXPECT_EQ(pWindow->GetMenuItemText(CM_STOP_REALTIME_UPDATE), "Stop Realtime Update");
    pWindow->AssignMenu(MENU_MSTAR);
    EXPECT_EQ(pWindow->GetMenuItemText(CM_COPY_MAVG_DATA), "Copy Mwavg Data");
}

// The same events through the main window's own handlers: a click, the end of a right drag (instead of a
// zoom), Enter after a moved marker and Esc; during a computation a click only asks it to stop.
TEST_F(EquilibriumToolsTest, TheWindowsHandlersRouteInputToTheDisplay) {
    E1Fixture e1({12000});
    ASSERT_TRUE(pWindow->Find(CM_TRANSFORM_MSTAR));
    pWindow->Resize(1400, 1000);
    pWindow->fClientWidth = 1400.0f; // pixels equal layout units
    pWindow->fClientHeight = 1000.0f;
    ClearZoomHistory();

    // Left button: the smoothing button's action, not while Fit runs.
    const int halfWidth = eqTransforms.nLnCSmoothHalfWidth;
    pWindow->bFitting = true;
    pWindow->EvLButtonDown(0, ButtonMiddle(2));
    pWindow->bFitting = false;
    EXPECT_TRUE(bAbort);
    bAbort = false;
    EXPECT_EQ(eqTransforms.nLnCSmoothHalfWidth, halfWidth);
    TScript::AnswerInput("2.5");
    TScript::AnswerInput("1");
    pWindow->EvLButtonDown(0, ButtonMiddle(2));
    EXPECT_EQ(eqTransforms.nLnCSmoothHalfWidth, 25);
    EXPECT_FALSE(bMarkerDragging);

    // A right drag in the data panel while the meniscus range waits sets that range and does not zoom.
    TScript::AnswerInput("2");
    TScript::AnswerBox("M* transformation", "change extrapolation basis?", kIdYes);
    pWindow->EvLButtonDown(0, ButtonMiddle(1));
    ASSERT_TRUE(bMeniscusRangePending);
    auto pixel = [](float r) { return int(std::lround(r * pEqSignalPlot->fXScale + pEqSignalPlot->fXOffset)); };
    const int row = (nDataPanelTop + nDataPanelBottom) / 2;
    pWindow->EvRButtonDown(0, TPoint{pixel(6.98f), row});
    pWindow->EvMouseMove(0, TPoint{pixel(6.95f), row + 20});
    pWindow->EvMouseMove(0, TPoint{pixel(6.93f), row + 40});
    pWindow->EvRButtonUp(0, TPoint{pixel(6.93f), row + 40});
    EXPECT_FALSE(bMeniscusRangePending);
    EXPECT_NEAR(eqTransforms.pfMeniscusRange[0], 6.93, 0.002);
    EXPECT_NEAR(eqTransforms.pfMeniscusRange[1], 6.98, 0.002);
    EXPECT_EQ(nZoomLevel, 0);

    // Enter confirming a moved marker recomputes the transforms.
    ASSERT_GE(eqTransforms.ppfMStar.size(), 2u);
    ASSERT_GE(eqTransforms.ppfMStar[1].size(), 3u);
    eqTransforms.ppfMStar[1][2] = -12345.0f;
    bMarkerMovePending = 1;
    fMarkedRadius = fFitLeftLim;
    pWindow->EvChar(kKeyReturn, 1, 0);
    EXPECT_EQ(bMarkerMovePending, 0);
    EXPECT_NE(eqTransforms.ppfMStar[1][2], -12345.0f);

    // Esc leaves the display.
    pWindow->EvChar(kKeyEscape, 1, 0);
    EXPECT_FALSE(bEqTransformActive);
    EXPECT_EQ(pDataPlot, &dataPlot);

    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

} // namespace

// One scan of E1 (50 kDa, loading signal 1 above a fixed baseline) with an alternating error of +-0.001 that no
// sum of equilibrium profiles follows: the c(M) run of the smoothing start reports the species' molar mass as
// signal average and z-average, the whole loading signal, and the rmsd of its own fit (about the error).
TEST_F(EquilibriumToolsTest, CMReportOfOneScanFindsTheMolarMassOfTheSpecies) {
    previousErrorBox = SetErrorBoxHandler(&ApplicationErrorBox);
    E1Fixture e1({12000});
    constexpr float kError = 0.001f;
    for (int k = 1; k <= pnScanPoints[1]; ++k)
        ppfSignal[1][k] += k % 2 ? kError : -kError;
    e1.CompleteAsLoaded();
    fCurrentRmsd = 0.5f; // left by an earlier analysis
    PackParameterVector();
    Writable(fGridResolution) = 100.0f;
    bFitRINoise = 0;
    Writable(bFitBottom) = 0;
    TScript::AnswerInput("10");  // min Mw (kDa)
    TScript::AnswerInput("200"); // max Mw (kDa)
    TScript::AnswerBox("M* transformation", "determine Baseline from c(M)?", kIdNo);
    StartCMSmoothing(pWindow.get());
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    ASSERT_EQ(vCMReport.size(), 5u);
    // Each line is its format with one number.
    const char* formats[5] = {"rmsd = %f", "total loading signal c(M) = %f", "signal average Mw = %f kDa",
                              "std (sqrt(2nd central moment) = %f kDa", "Mz = %f kDa"};
    float values[5] = {};
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(std::sscanf(vCMReport[std::size_t(i)].c_str(), formats[i], &values[i]), 1) << vCMReport[std::size_t(i)];
    EXPECT_NEAR(values[0], kError, 0.1 * kError) << "the rmsd of this run's fit";
    EXPECT_NEAR(values[1], kE1Loading, 0.02 * kE1Loading);
    EXPECT_NEAR(values[2], 0.001 * kE1Mass, 0.02 * 0.001 * kE1Mass);
    EXPECT_NEAR(values[4], 0.001 * kE1Mass, 0.02 * 0.001 * kE1Mass);
    EXPECT_LT(values[3], 0.1 * 0.001 * kE1Mass) << "one species: a narrow peak";
    eqTransforms.bAskCMMassRange = 1;
}
