// Run and Fit: the engine each chooses from the model flags, the state they leave, the fit-limit questions,
// the gradient check before them and the residual wizard after them; the g(s*) transform, the hidden solver
// switch and the notes file.
#include "equilibrium/commands/equilibrium_modes.h"
#include "display/commands/panel_overlays.h"
#include "equilibrium/eq_test.h"
#include "display/commands/computation_display.h"
#include "display/display_state.h"
#include "data/radial_grid.h"
#include "data/zoom_history.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_run.h"
#include "distributions/prior_knowledge.h"
#include "fitting/fit_info.h"
#include "lamm/lamm_services.h"
#include "lamm/lamm_settings.h"
#include "lamm_variants/adaptive_lamm.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/error_box.h"
#include "numerics/services/services.h"
#include "run_fit_fixture.h"
#include "tests/support/store_access.h"

namespace {

const char* const kMeniscusQuestion = "Left fitting limit is at smaller radius than maximum potential "
                                      "meniscus value.\nThis could cause problems "
                                      "during the fit.\nFix by repositioning maximum meniscus?";
const char* const kBottomQuestion =
    "Right fitting limit is at higher radius than minimum potential bottom value.\nThis could cause problems "
    "during the fit.\nFix by repositioning minimum bottom?";
const char* const kLargeResiduals =
    "Residuals seem larger than typically expected for the interference and absorbance optical "
    "system\n(However, "
    "if the total loading signal >> 1, the residuals may be fine, but should not exceed 0.1% of the total "
    "loading "
    "signal).\n\n\n(to switch off wizard messages, use menu Help->Info and Wizard Messages)";

} // namespace

class RunFitTest : public TRunFitTest {
  protected:
    void SetUp() override {
        TRunFitTest::SetUp();
        if (iUserInterfaceMode) GTEST_SKIP() << "Run and Fit of the analysis";
    }
    // After every Run and Fit: nothing busy, the arrow cursor back, the model computed and the data current.
    void ExpectFinished(const char* pszWhat) {
        EXPECT_FALSE(pWindow->bRunning) << pszWhat;
        EXPECT_FALSE(pWindow->bFitting) << pszWhat;
        EXPECT_EQ(bComputing, 0) << pszWhat;
        EXPECT_EQ(bModelComputed, 1) << pszWhat;
        EXPECT_EQ(bDataChanged, 0) << pszWhat;
        const auto cursors = CursorChanges();
        ASSERT_FALSE(cursors.empty()) << pszWhat;
        EXPECT_EQ(cursors.front(), "wait") << pszWhat;
        EXPECT_EQ(cursors.back(), "arrow") << pszWhat;
    }
};

TEST_F(RunFitTest, EngineFollowsTheModelFlags) {
    struct {
        std::vector<char*> flags;
        const char* pszRun;
        const char* pszFit;
    } const kCases[] = {
        {{}, "", ""}, // the discrete evaluation and fit themselves (nothing loaded: they return at once)
        {{&bEqTestMode, &bModelContinuous, &bEqExponentialModel}, "RunEquilibriumTest", "RunEquilibriumTest"},
        {{&bModelContinuous}, "RunContiSed", "FitContiModel"},
        {{&bModelContinuous, &bModelDlsIRhTime}, "RunTimeCourseDistributions", "FitContiModel"},
        {{&bModelContinuous, &bEqModel523}, "RunContiSed", "FitContiModel"},
        {{&bEqExponentialModel}, "RunPerScanExponentialModel", "FitPerScanExponentialModel"},
        {{&bEqModel523, &bVanHoldeWeischet}, "RunPerScanExponentialModel", "RunPerScanExponentialModel"},
        {{&bModelContinuous, &bVanHoldeWeischet}, "RunVanHoldeWeischet", "RunVanHoldeWeischet"},
        {{&bVanHoldeWeischet, &bAreaFractionExtrapolation},
         "ExtrapolateAreaFractions",
         "ExtrapolateAreaFractions"},
    };
    bWizardMessages = false;
    for (const auto& c : kCases) {
        for (bool bFit : {false, true}) {
            ResetModelFlagState();
            bModelDiscreteSpecies = 0;
            for (char* pFlag : c.flags)
                *pFlag = 1;
            const bool bEqTest = bEqTestMode;
            TScript::ClearTranscript();
            bDataChanged = 1;
            bModelComputed = 0;
            bMovingHatAlgorithm = 0;
            const bool bContiFit = bFit && std::string(c.pszFit) == "FitContiModel";
            if (bFit && (c.flags.empty() || bContiFit)) TScript::AnswerBox("ERROR", "load data first", kIdOk);
            pWindow->SendCommand(bFit ? CM_FIT : CM_RUN);
            const std::string what = std::string(bFit ? "Fit " : "Run ") + c.pszRun;
            // The engines are the real ones: without scans they return at once; the continuous run first switches
            // the kernels to the moving hat.
            if (!bFit && std::string(c.pszRun) == "RunContiSed") {
                EXPECT_EQ(bMovingHatAlgorithm, 1) << what;
            }
            ExpectFinished(what.c_str());
            // Only a real fit plays the fit-done sound: not a Run, and not Fit of a boundary analysis.
            EXPECT_EQ(SoundsOf("fitdone.wav"), bFit && !(bVanHoldeWeischet && !bEqTest) ? 1 : 0) << what;
        }
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// Only Fit writes the fit information itself; after Run and after Fit every repaint writes it, so that it stays
// on the window.
TEST_F(RunFitTest, FitInformationFollowsRunAndFitOntoTheRepaintedWindow) {
    LoadScans(2, 20);
    PackParameterVector(); // the evaluation takes meniscus and bottom from the vector
    InstallComputationDisplay();
    bWizardMessages = false;
    const auto paintedTexts = [this] {
        TScript::ClearTranscript();
        pWindow->UpdateWindow();
        return TScript::Records("text").size();
    };
    pWindow->SendCommand(CM_RUN);
    std::vector<std::string> written; // besides the read-outs of the solver while it runs
    for (const TScriptRecord& r : TScript::Records("text"))
        if (!(r.x == 10 && r.y >= 70 && r.y <= 130)) written.push_back(r.sText);
    EXPECT_TRUE(written.empty()) << "Run writes no fit information itself";
    EXPECT_TRUE(pWindow->IsInvalid()) << "Run repaints";
    EXPECT_GT(paintedTexts(), 0u) << "the repaint after Run writes the fit information";
    pWindow->Invalidate();
    EXPECT_GT(paintedTexts(), 0u) << "and every repaint after it";

    TScript::ClearTranscript();
    TScript::AnswerBox("", "no parameter is floated", kIdOk);
    pWindow->SendCommand(CM_FIT);
    EXPECT_FALSE(TScript::Records("text").empty()) << "the fit information";
    pWindow->Invalidate();
    EXPECT_GT(paintedTexts(), 0u) << "the repaint after Fit writes it again";
    SetLammServices(LammServices{});
    SetFitInfoServices(FitInfoServices{});
}

// Yes to the meniscus-limit question erases the dashed bound at its old radius and draws it at the new one.
TEST_F(RunFitTest, MovedBoundIsRedrawnAtItsNewRadius) {
    bWizardMessages = false;
    // The pixels below are those of this test's plot: no repaint during the fit lays it out again.
    DiscreteEvaluationServices.pfnRepaint = nullptr;
    SetFitInfoServices(FitInfoServices{});
    LoadScans(2, 20);
    Writable(fMeniscus) = 6.0f; // a repaint draws the bounds with the meniscus they belong to
    PackParameterVector(); // nothing floats: the fit engine returns at once
    ASSERT_NE(pDataPlot, nullptr);
    CVector radius, signal;
    radius.Wrap(ppfRadius[1], pnScanPoints[1], 1);
    signal.Wrap(ppfSignal[1], pnScanPoints[1], 1);
    CCurve scan(&radius, &signal);
    pDataPlot->AddCurve(&scan);
    pDataPlot->SetRect(100, 50, 1300, 450);
    pDataPlot->SetRange(5.9f, 7.3f, 0.0f, 1.0f);
    const int nWidthBefore = nClientWidth, nHeightBefore = nClientHeight;
    ASSERT_TRUE(pWindow->Resize(1400, 1000));
    nClientWidth = 1400, nClientHeight = 1000;
    pDataPlot->Render();
    Writable(bFitMeniscus) = 1;
    fFitLeftLim = 6.1f;
    fMaxMeniscus = 6.15f;
    const int xOld = DataPlotDeviceX(6.15f);
    ASSERT_GT(xOld - DataPlotDeviceX(6.099f), 2);
    DrawMarker(pWindow.get(), xOld, crMarkerBounds, 30, 1); // the bound as the window shows it
    ASSERT_EQ(pWindow->GrabImage().PixelColor(xOld, 454), crMarkerBounds);
    TScript::AnswerBox("PROBLEM WITH FITTING", kMeniscusQuestion, kIdYes);
    TScript::AnswerBox("", "no parameter is floated", kIdOk); // only the limit's own flag is set here
    pWindow->SendCommand(CM_FIT);
    EXPECT_NEAR(fMaxMeniscus, 6.099f, 1e-6f);
    const TBitmap image = pWindow->GrabImage();
    // A repaint during the fit may lay the plot out again: the new bound stands where the plot now puts it.
    const int xMoved = DataPlotDeviceX(6.099f);
    int nDashOld = 0, nDashNew = 0, nGapNew = 0;
    for (int y = pDataPlot->nTop; y <= pDataPlot->nBottom; ++y) {
        nDashOld += image.PixelColor(xOld, y) == crMarkerBounds;
        (image.PixelColor(xMoved, y) == crMarkerBounds ? nDashNew : nGapNew)++;
    }
    EXPECT_EQ(nDashOld, 0) << "erased";
    EXPECT_GT(nDashNew, 0) << "dashes";
    EXPECT_GT(nGapNew, 0) << "with gaps";
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    nClientWidth = nWidthBefore, nClientHeight = nHeightBefore;
    delete pDataPlot; // it shows the curve of this test
    pDataPlot = nullptr;
}

TEST_F(RunFitTest, RunClearsTheOneRunPriorAndThePerRunFlags) {
    bWizardMessages = false;
    bFofMPlotPending = bAdaptiveSolverUsed = 1;
    bUsePriorProbability = 1;
    pWindow->SendCommand(CM_RUN);
    EXPECT_EQ(bUsePriorProbability, 1) << "a lasting prior stays";
    EXPECT_EQ(bFofMPlotPending + bAdaptiveSolverUsed, 0);
    // The discrete-species prior serves one run: the next Run drops it (the prior table no longer counts).
    bDiscreteSpeciesPrior = 1;
    bDropDiscretePriorAtNextRun = 1;
    AllocPriorTable(3);
    EXPECT_EQ(bPriorFromCurve, 1);
    pWindow->SendCommand(CM_RUN);
    EXPECT_EQ(bDiscreteSpeciesPrior, 0);
    EXPECT_EQ(bDropDiscretePriorAtNextRun, 0);
    EXPECT_EQ(bPriorFromCurve, 0);
    FreePriorTable();
    bUsePriorProbability = 0;
}

TEST_F(RunFitTest, MenuAndAcceleratorsReachRunAndFit) {
    bWizardMessages = false;
    EXPECT_EQ(pWindow->GetMenuItemText(CM_RUN), "&Run");
    EXPECT_EQ(pWindow->GetMenuItemText(CM_FIT), "&Fit");
    EXPECT_EQ(pWindow->GetMenuItemText(CM_GS_TO_DIRECT_BOUNDARY),
              "transform g(s*) (as ASCII) to direct boundary model");
    pWindow->SetAccelerators(ACCEL_303);
    EXPECT_EQ(pWindow->TranslateAccelerator('R', kModControl), CM_RUN);
    EXPECT_EQ(pWindow->TranslateAccelerator('F', kModControl), CM_FIT);
}

// Fit-limit questions: No computes nothing and moves nothing; Yes moves the limit just clear of the fit
// window.
TEST_F(RunFitTest, FitAsksToMoveLimitsThatReachIntoTheFitWindow) {
    bWizardMessages = false;
    struct {
        int* pFloated;
        const char* pszQuestion;
        float* pLimit;
        float fLimit;
        float fMoved;
    } const kCases[] = {
        {&Writable(bFitMeniscus), kMeniscusQuestion, &fMaxMeniscus, 6.06f, 6.049f},
        {&Writable(bFitBottom), kBottomQuestion, &fMinBottom, 7.1f, 7.151f},
    };
    for (const auto& c : kCases) {
        for (int nAnswer : {kIdNo, kIdYes}) {
            ResetFitState();
            Writable(bFitMeniscus) = Writable(bFitBottom) = 0;
            *c.pFloated = 1;
            fFitLeftLim = 6.05f;
            fFitRightLim = 7.15f;
            *c.pLimit = c.fLimit;
            TScript::ClearTranscript();
            TScript::AnswerBox("PROBLEM WITH FITTING", c.pszQuestion, nAnswer);
            if (nAnswer == kIdYes) TScript::AnswerBox("ERROR", "load data first", kIdOk); // the fit engine
            pWindow->SendCommand(CM_FIT);
            const auto boxes = TScript::Records("box");
            ASSERT_EQ(boxes.size(), nAnswer == kIdYes ? 2u : 1u);
            EXPECT_EQ(boxes[0].sText, c.pszQuestion);
            EXPECT_EQ(boxes[0].sOwner, "main");
            EXPECT_FALSE(pWindow->bFitting);
            EXPECT_EQ(fFitLeftLim, 6.05f);
            EXPECT_EQ(fFitRightLim, 7.15f);
            if (nAnswer == kIdNo) {
                EXPECT_EQ(*c.pLimit, c.fLimit);
                EXPECT_EQ(SoundsOf("fitdone.wav"), 0);
            } else {
                EXPECT_NEAR(*c.pLimit, c.fMoved, 1e-6);
                EXPECT_EQ(boxes[1].sText, "load data first") << "the fit engine was reached";
            }
        }
    }
    // Limits clear of each other: no question.
    ResetFitState();
    Writable(bFitMeniscus) = Writable(bFitBottom) = 1;
    fMaxMeniscus = 6.04f;
    fMinBottom = 7.16f;
    TScript::ClearTranscript();
    TScript::AnswerBox("ERROR", "load data first", kIdOk); // the fit engine, nothing loaded
    pWindow->SendCommand(CM_FIT);
    EXPECT_EQ(TScript::Records("box").size(), 1u);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// Gradient check: a rise of more than fMaxGradient over four successive slopes stops Run and Fit before
// anything is marked busy.
TEST_F(RunFitTest, GradientCheckStopsRunAndFitAtTheFirstSteepRise) {
    bWizardMessages = false;
    LoadScans(2, 20);
    bFlagTooStrongGradients = 1;
    fMaxGradient = 500.0f;
    // Scan 2 rises over points 8..12 by 6, 6, 8 and 6 per 0.01 cm: four slopes above 500/cm from point 8 on,
    // the largest (800/cm) between points 10 and 11.
    float y = 0.5f;
    for (int k = 9; k <= 20; ++k)
        ppfSignal[2][k] = k <= 12 ? (y += k == 11 ? 8.0f : 6.0f) : y;
    for (int nCommand : {CM_RUN, CM_FIT}) {
        TScript::ClearTranscript();
        TScript::AnswerBox("ERROR", "max gradient exceeded", kIdOk);
        pWindow->SendCommand(nCommand);
        const auto boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 1u);
        char szExpected[200];
        std::snprintf(szExpected, sizeof szExpected,
                      "max gradient exceeded:  grad = %.1f/cm at r ~ %.4fcm in scan 00002.RA1",
                      double((ppfSignal[2][11] - ppfSignal[2][10]) / (ppfRadius[2][11] - ppfRadius[2][10])),
                      double(ppfRadius[2][8]));
        EXPECT_EQ(boxes[0].sText, szExpected);
        EXPECT_EQ(boxes[0].sOwner, "main");
        EXPECT_TRUE(CursorChanges().empty()) << "nothing marked busy";
        EXPECT_FALSE(pWindow->bRunning || pWindow->bFitting);
    }
    struct {
        const char* pszCase;
        void (*pfnPrepare)();
    } const kPassing[] = {
        // each changes the steep rise of points 8..12 (six per point) into a passing case
        {"a falling signal",
         [] {
             for (int k = 1; k <= 20; ++k)
                 ppfSignal[2][k] = 100.0f - 6.0f * float(k);
         }},
        {"a rise only in the last four points",
         [] {
             for (int k = 1; k <= 20; ++k)
                 ppfSignal[2][k] = k <= 16 ? 0.5f : 0.5f + 6.0f * float(k - 16);
         }},
        {"fluorescence data", [] { bFluorescenceData = 1; }},
        {"the option off", [] { bFlagTooStrongGradients = 0; }},
        {"limits outside the cell", [] { Writable(fMeniscus) = 6.5f; }},
    };
    for (const auto& c : kPassing) {
        for (int k = 1; k <= 20; ++k)
            ppfSignal[2][k] = 0.5f + 6.0f * float(std::min(std::max(k, 8), 12) - 8);
        PackParameterVector(); // the evaluation takes meniscus and bottom from the vector
        c.pfnPrepare();
        TScript::ClearTranscript();
        bFitAvailable = 0;
        pWindow->SendCommand(CM_RUN);
        EXPECT_EQ(bFitAvailable, 1) << c.pszCase << ": the discrete model was evaluated";
        EXPECT_TRUE(TScript::Records("box").empty()) << c.pszCase;
        bFluorescenceData = 0;
        bFlagTooStrongGradients = 1;
        Writable(fMeniscus) = 5.9f;
    }
    // The rise of the last test set-up ending one point earlier is caught.
    for (int k = 1; k <= 20; ++k)
        ppfSignal[2][k] = k <= 15 ? 0.5f : 0.5f + 6.0f * float(k - 15);
    TScript::AnswerBox("ERROR", "max gradient exceeded", kIdOk);
    EXPECT_FALSE(CheckGradients(pWindow.get()));
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(RunFitTest, WizardHintsAfterRunAndFit) {
    LoadScans(2, 41);
    bWizardMessages = true;
    // The fit stays as set here (the fit engine is a stand-in), so the rmsd is the offset of the fit from
    // the signal 0.5: just below 0.02 is no hint, just above it is.
    auto offsetFit = [](float fFit) {
        for (int i = 1; i <= 2; ++i)
            for (int k = 1; k <= 41; ++k)
                ppfFit[i][k] = fFit;
        bFitAvailable = 1; // a computed model: a Fit with nothing floated shows it
    };
    // Nothing floats here: every Fit says so first.
    auto wizardBoxes = [] {
        std::vector<TScriptRecord> boxes;
        for (const TScriptRecord& r : TScript::Records("box"))
            if (r.sText != "no parameter is floated") boxes.push_back(r);
        return boxes;
    };
    auto fit = [&](const char* pszHint) {
        TScript::AnswerBox("", "no parameter is floated", kIdOk);
        if (pszHint) TScript::AnswerBox("Help Wizard", pszHint, kIdOk);
        pWindow->SendCommand(CM_FIT);
    };
    offsetFit(0.52f);
    fit(nullptr);
    EXPECT_TRUE(wizardBoxes().empty());
    offsetFit(0.5201f);
    TScript::ClearTranscript();
    fit("Residuals seem larger");
    auto boxes = wizardBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sText, kLargeResiduals);
    EXPECT_EQ(boxes[0].sOwner, "main");
    EXPECT_EQ(SoundsOf("error.wav"), 1);

    // Residuals large only in the first tenth of every fit window (points 1..5 of 41): the meniscus hint
    // (rmsd 0.05 sqrt(5/41) = 0.0175, below the large-residuals hint).
    offsetFit(0.5f);
    for (int i = 1; i <= 2; ++i)
        for (int k = 1; k <= 5; ++k)
            ppfFit[i][k] = 0.45f;
    TScript::ClearTranscript();
    fit("Residuals close to meniscus");
    boxes = wizardBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sText.rfind("Residuals close to meniscus are significantly larger than elsewhere.", 0),
              0u);

    // Meniscus and bottom floated at their limits.
    for (int i = 1; i <= 2; ++i)
        for (int k = 1; k <= 5; ++k)
            ppfFit[i][k] = 0.5f;
    Writable(pnFitVectorFlags)[13] = Writable(pnFitVectorFlags)[14] = 1; // floated in the vector
    Writable(fMeniscus) = fMaxMeniscus = 5.9f; // (a maximum right of the fit limit would ask first)
    Writable(fBottom) = fMaxBottom = 7.3f;
    TScript::ClearTranscript();
    TScript::AnswerBox("Help Wizard", "Meniscus estimate has reached max/min value.", kIdOk);
    TScript::AnswerBox("Help Wizard", "Bottom estimate has reached max/min value.", kIdOk);
    CheckResidualsWizard(pWindow.get()); // as after a Fit (a real fit would move them)
    EXPECT_EQ(TScript::Records("box").size(), 2u);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(RunFitTest, WizardIsSilentWhereItDoesNotApply) {
    LoadScans(1, 20);
    PackParameterVector(); // the evaluation takes meniscus and bottom from the vector
    bWizardMessages = true;
    for (int k = 1; k <= 20; ++k)
        ppfFit[1][k] = 1.5f; // rmsd 1
    struct {
        const char* pszCase;
        char* pFlag;
    } const kCases[] = {
        {"equilibrium test", &bEqTestMode},
        {"real-time update", &bRealtimeActive},
        {"light-scattering data", &bDlsData},
        {"quiet batch", &bQuietBatch},
    };
    for (const auto& c : kCases) {
        *c.pFlag = 1;
        const bool bEqTest = c.pFlag == &bEqTestMode;
        for (int nCommand : {CM_RUN, CM_FIT}) {
            TScript::ClearTranscript();
            if (bEqTest) {
                // The test itself asks only whether to save its results (new series are taken as they are
                // while it follows a running experiment); the wizard adds nothing.
                bRealtimeActive = 1;
                bEqTestKeepGoing = 1;
                TScript::AnswerBox("EQ TEST", "save approach to equilibrium data?", kIdNo);
            }
            const bool bSaysNothingFloats = nCommand == CM_FIT && !bEqTest && !bQuietBatch;
            if (bSaysNothingFloats) TScript::AnswerBox("", "no parameter is floated", kIdOk);
            pWindow->SendCommand(nCommand);
            for (const TScriptRecord& r : TScript::Records("box"))
                EXPECT_TRUE((bEqTest && r.sCaption == "EQ TEST") ||
                            (bSaysNothingFloats && r.sText == "no parameter is floated"))
                    << c.pszCase << ": " << r.Line();
            if (bEqTest) {
                bRealtimeActive = 0;
                bEqTestKeepGoing = 0;
            }
        }
        *c.pFlag = 0;
    }
    LeaveEquilibriumTestMode(pWindow.get());
    bWizardMessages = false;
    TScript::ClearTranscript();
    TScript::AnswerBox("", "no parameter is floated", kIdOk);
    pWindow->SendCommand(CM_FIT);
    EXPECT_EQ(TScript::Records("box").size(), 1u) << "wizard messages off";
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(RunFitTest, HiddenSolverSwitchTogglesFlagAndCheckMark) {
    const TMenuItemDef kItems[] = {MenuPopup("Run"), MenuItem("hidden", CM_TOGGLE_HIDDEN_SOLVER_FLAG),
                                   MenuEnd()};
    const TMenuDef kMenu{"TEST", kItems};
    pWindow->AssignMenu(kMenu);
    pWindow->SendCommand(CM_TOGGLE_HIDDEN_SOLVER_FLAG);
    EXPECT_EQ(bHiddenSolverOption, 1);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_TOGGLE_HIDDEN_SOLVER_FLAG));
    pWindow->SendCommand(CM_TOGGLE_HIDDEN_SOLVER_FLAG);
    EXPECT_EQ(bHiddenSolverOption, 0);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_TOGGLE_HIDDEN_SOLVER_FLAG));
}

TEST_F(RunFitTest, NotesFileOpensWithTheDesktopOpenerOnlyWhenItExists) {
    szNotesPath = PathOf("my notes; rm -rf x.txt");
    pWindow->SendCommand(CM_OPEN_NOTE_FILE);
    EXPECT_TRUE(TScript::Records("start").empty()) << "no file";
    WriteText("my notes; rm -rf x.txt", "notes");
    pWindow->SendCommand(CM_OPEN_NOTE_FILE);
    const auto starts = TScript::Records("start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].sDetail, "desktop");
    EXPECT_EQ(starts[0].sText, "xdg-open\n" + szNotesPath) << "the path is one argument";
    // In help mode the command offers help instead.
    pWindow->bHelpMode = true;
    TScript::AnswerBox("HELP", "", kIdNo);
    pWindow->SendCommand(CM_OPEN_NOTE_FILE);
    EXPECT_EQ(TScript::Records("start").size(), 1u);
    EXPECT_FALSE(pWindow->bHelpMode);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(RunFitTest, GsTransformReadsTheSixColumnTableIntoTheDirectBoundaryModel) {
    pWindow->SendCommand(CM_GS_TO_DIRECT_BOUNDARY);
    EXPECT_TRUE(TScript::Records("box").empty()) << "nothing without scans";
    LoadScans(1, 20);
    BuildRadialGrid(); // the data range of the new model is taken from the grid
    WriteText("gs.txt", "1 2 3 4 5 6\n1.5 2.5 3.5 4.5 5.5 6.5\n");
    pWindow->ofnFiles.request.bMultiSelect = true;
    for (bool bCancel : {true, false}) {
        TScript::ClearTranscript();
        ClearZoomHistory();
        TScript::AnswerBox("Make direct boundary model from g(s*)", "1) calculate g(s*) by dcdt", kIdOk);
        if (bCancel)
            TScript::CancelFileDialog();
        else
            TScript::AnswerOpenFiles({PathOf("gs.txt")});
        pWindow->SendCommand(CM_GS_TO_DIRECT_BOUNDARY);
        const auto boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].sText, "1) calculate g(s*) by dcdt (uncorrected s)\n2) write graph data to disk "
                                  "as ASCII (with error estimates)");
        EXPECT_EQ(TScript::Records("open-file").at(0).sCaption, "select g*(s) ASCII file from dcdt analysis");
        EXPECT_TRUE(pWindow->ofnFiles.request.bMultiSelect) << "restored";
        if (bCancel) {
            EXPECT_EQ(bFitAvailable, 0);
        } else {
            // Column 1 is s*, column 2 g: without time every step of ds g (0.5 x 2 and 0.5 x 2.5) lies at
            // the meniscus, below every radius.
            for (int k = 1; k <= 20; ++k)
                EXPECT_NEAR(ppfFit[1][k] - fBaseline, 2.25, 1e-6) << k;
            EXPECT_EQ(bFitAvailable, 1);
            EXPECT_EQ(nZoomLevel, 1) << "the data range of the new model is shown";
        }
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// A g(s*) file that cannot give a model is refused with the file named and what is wrong; the model drawn
// before stays.
TEST_F(RunFitTest, GsTransformRefusesAFileThatGivesNoModel) {
    LoadScans(1, 20);
    BuildRadialGrid();
    const ErrorBoxHandler before = SetErrorBoxHandler(ApplicationErrorBox);
    auto transform = [&](const std::string& errorText) {
        TScript::ClearTranscript();
        TScript::AnswerBox("Make direct boundary model from g(s*)", "1) calculate g(s*) by dcdt", kIdOk);
        TScript::AnswerOpenFiles({PathOf("gs.txt")});
        if (!errorText.empty()) TScript::AnswerBox("Error", errorText, kIdOk);
        pWindow->SendCommand(CM_GS_TO_DIRECT_BOUNDARY);
    };
    WriteText("gs.txt", "1 2 3 4 5 6\n1.5 2.5 3.5 4.5 5.5 6.5\n");
    transform("");
    ASSERT_EQ(bFitAvailable, 1) << TScript::TranscriptText();
    const float fit = ppfFit[1][10];
    ASSERT_NEAR(fit - fBaseline, 2.25, 1e-6);

    const std::string file = "the g(s*) file " + PathOf("gs.txt");
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"empty: the reader's own message", "", "\n\aAttention: could not read from " + PathOf("gs.txt")},
        {"one row", "4 1 0 0 0 0\n", file + " holds 1 row: the model needs at least 2"},
        {"s* falling", "4.1 1 0 0 0 0\n4.0 1 0 0 0 0\n",
         file + ": s* falls from 4.1 to 4 S at row 2; it must rise from row to row"},
        {"s* falling later", "1 1 0 0 0 0\n2 1 0 0 0 0\n1.5 1 0 0 0 0\n",
         file + ": s* falls from 2 to 1.5 S at row 3; it must rise from row to row"},
        {"s* repeated", "4 1 0 0 0 0\n4 1 0 0 0 0\n",
         file + ": s* repeats 4 S at row 2; it must rise from row to row"},
        {"no positive g", "1 0 0 0 0 0\n2 -1 0 0 0 0\n", file + " holds no positive g(s*): the model would be zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText("gs.txt", c.text);
        transform(c.error);
        EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::TranscriptText();
        const auto boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 2u) << TScript::TranscriptText();
        EXPECT_EQ(boxes[1].sText, c.error);
        EXPECT_EQ(bFitAvailable, 1);
        EXPECT_EQ(ppfFit[1][10], fit) << "the model before stays";
    }
    SetErrorBoxHandler(before);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}
