// A Run that cannot compute its model leaves no result on the window: the user's way to each failure (the
// Parameters dialog's answers, then Run) ends in one box naming the cause, no distribution, fit curve,
// residuals, rmsd or statistics, the fit information saying that the Run failed and why, in its band above
// the data plot, and the parameters as they were before the Run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/panel_layout.h"
#include "display/commands/display_plots.h"
#include "display/commands/paint.h"
#include "display/commands/residual_views.h"
#include "display/display_state.h"
#include "display/fit_info_band.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "fitting/fit_info.h"
#include "fitting/lamm_error_report.h"
#include "fitting/run_state.h"
#include "lamm/lamm_threads.h"
#include "plot/plot_draw.h"
#include "plot/winplot.h"
#include "resources/command_ids.h"
#include "lamm/lamm_settings.h"
#include "tests/app/synthetic_fit_fixture.h"
#include "tests/support/store_access.h"

namespace {

// The parameter values a Run may not change when it fails.
struct Parameters {
    std::vector<float> vector, concentrations;
    float baseline;
    bool operator==(const Parameters&) const = default;
};
Parameters CurrentParameters() {
    return {std::vector<float>(pfFitVector + 1, pfFitVector + kFitVectorSlots + 1),
            std::vector<float>(pfConcentration + 1, pfConcentration + kSpeciesCount + 1), fBaseline};
}

class FailedRunTest : public TSyntheticFitTest {
  protected:
    void SetUp() override {
        TSyntheticFitTest::SetUp();
        if (IsSkipped()) return;
        bSpeciesByMolarMass = 1; // as at the program's start: species by molar mass (dialog 306)
        LoadSyntheticScans("tolvex_failed_run", {10, 301, 0.004, 4.5, 6.155e-7, 0.003, 5});
        ASSERT_TRUE(pWindow->Resize(1400, 1000));
    }
    // The c(s) model chosen from the Model menu, with its Parameters answered: 0.5 - 12 S in `points` points,
    // f/f0 1.2, meniscus 6.0 and bottom 7.2 cm; entries override any of them.
    void ChooseCofS(std::map<int, std::string> entries = {}) {
        pWindow->SendCommand(CM_CONTINUOUS_CS);
        std::map<int, std::string> answers = {{406, "0.5"}, {407, "12"}, {405, "50"},
                                              {419, "1.2"}, {435, "6.0"}, {437, "7.2"}};
        for (const auto& [id, text] : entries)
            answers[id] = text;
        TScript::AnswerDialog(320, answers, kIdOk);
        pWindow->SendCommand(CM_PARAMETERS);
    }
    // The lines the window shows after its repaint, by the text written.
    std::vector<TScriptRecord> PaintedTexts() {
        Repaint(pWindow.get());
        TScript::ClearTranscript();
        pWindow->UpdateWindow();
        return TScript::Records("text");
    }
};

// The discrete-species model with species 1 at 4.5 S, meniscus 6.0 and bottom 7.2 cm, its concentration and
// the baseline floated (so that a Run solves both linearly); entries override any of them.
void ChooseDiscreteSpecies(TXLAWindow* pWindow, std::map<int, std::string> entries = {}) {
    pWindow->SendCommand(CM_DISCRETE_SPECIES);
    std::map<int, std::string> answers = {{401, "1"}, {402, "1"}, {405, "1.0"}, {406, "66000"}, {407, "4.5"},
                                          {408, "0"}, {415, "0"}, {422, "0"},   {431, "0"},     {455, "0"},
                                          {432, "1"}, {435, "6.0"}, {437, "7.2"}};
    for (const auto& [id, text] : entries)
        answers[id] = text;
    TScript::AnswerDialog(306, answers, kIdOk);
    pWindow->SendCommand(CM_PARAMETERS);
}

TEST_F(FailedRunTest, AFailedRunLeavesNoResultOnTheWindow) {
    bWizardMessages = false;
    const int nThreadsBefore = nLammThreads;
    nLammThreads = 1; // the first kernel that fails stops the list: its code is the Run's
    const std::string kCell = "meniscus (7.3000 cm) must be smaller than bottom (7.1800 cm)";

    // The Parameters dialog refuses a meniscus right of the bottom at OK, with the dialog still open.
    ChooseCofS();
    const Parameters entered = CurrentParameters();
    TScript::ClearTranscript();
    TScript::AnswerDialog(320, {{435, "7.3"}, {437, "7.18"}}, kIdOk);
    TScript::AnswerBox("Parameter Error", kCell, kIdOk);
    TScript::AnswerDialog(320, {}, kIdCancel);
    pWindow->SendCommand(CM_PARAMETERS);
    ASSERT_EQ(TScript::Records("box").size(), 1u) << TScript::TranscriptText();
    EXPECT_EQ(TScript::Records("box")[0].sText, kCell);
    EXPECT_EQ(TScript::Records("dialog").size(), 2u) << "open again after the refusal";
    EXPECT_EQ(CurrentParameters(), entered);

    struct Case {
        const char* what;
        bool bContinuous;
        std::function<void()> change; // the user's way to the failure, after a Run that succeeded
        const char* boxCaption;
        std::string boxText; // its beginning
        std::string reason;  // the beginning of the fit information's line after "Run failed: "
    } cases[] = {
        {"the meniscus right of the bottom, placed past the dialog", true,
         [] {
             Writable(fMeniscus) = Writable(pfFitVector)[13] = 7.3f; // the Run checks what it is given, whatever set it
             Writable(fBottom) = Writable(pfFitVector)[14] = 7.18f;
         },
         "Parameter Error", kCell, "meniscus 7.3000 cm is not below bottom 7.1800 cm"},
        {"a grid of one point, placed past the dialog (which refuses it)", true, [] { SetSlot(9, 1.0f); }, "ERROR",
         "grid needs at least 2 points", "grid needs at least 2 points"},
        {"arrays larger than the memory", true, [&] { ChooseCofS({{405, "3000000"}}); }, "ERROR",
         "a grid of 3000000 points is too fine", "the distribution grid could not be set up"},
        {"s beyond the observable range", true, [&] { ChooseCofS({{407, "1000"}}); }, "",
         "sedimentation coefficient #", "grid point "},
        {"the solver's step control gives up (code 2)", true, [&] { ChooseCofS({{406, "-1e14"}}); }, "Error",
         "error #2 in simulation #1", LammSolverFailure(2)},
        {"a singular tridiagonal matrix in the solver (code 3)", true, [&] { ChooseCofS({{406, "-1e30"}}); },
         "Error", "Error 2 in tridag", LammSolverFailure(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A result on the window first: the failure must not leave it there.
        if (c.bContinuous)
            ChooseCofS();
        else
            ChooseDiscreteSpecies(pWindow.get());
        TScript::ClearTranscript();
        pWindow->SendCommand(CM_RUN);
        pWindow->UpdateWindow(); // the repaint takes the rmsd of the fit it shows
        ASSERT_EQ(bRunFailed, 0) << RunFailureReason() << TScript::TranscriptText();
        ASSERT_EQ(bFitAvailable, 1);
        ASSERT_GT(fCurrentRmsd, 0.0f);

        c.change();
        const Parameters before = CurrentParameters();
        TScript::ClearTranscript();
        TScript::AnswerBox(c.boxCaption, c.boxText, kIdOk);
        pWindow->SendCommand(CM_RUN);
        const std::vector<TScriptRecord> boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 1u) << "one box\n" << TScript::TranscriptText();
        EXPECT_EQ(boxes[0].sText.rfind(c.boxText, 0), 0u) << boxes[0].sText;
        EXPECT_EQ(bRunFailed, 1);
        EXPECT_EQ(RunFailureReason().rfind(c.reason, 0), 0u) << RunFailureReason();
        EXPECT_EQ(bFitAvailable, 0) << "no fit curve";
        EXPECT_EQ(pDistributionPlot, nullptr) << "no distribution";
        EXPECT_EQ(fCurrentRmsd, 0.0f) << "no rmsd";
        EXPECT_EQ(CurrentParameters(), before) << "the parameters as before the Run";

        // What the window shows: the reason in the fit information's band above the data plot, no rmsd, no
        // statistics, no residuals.
        const std::vector<TScriptRecord> texts = PaintedTexts();
        const int plotTop = DevicePixel(pDataPlot->nTop, 1000, 1000.0);
        int failedLines = 0;
        for (const TScriptRecord& r : texts) {
            EXPECT_NE(r.sText.rfind("rmsd=", 0), 0u) << r.sText;
            EXPECT_NE(r.sText.rfind("Runs test", 0), 0u) << r.sText;
            if (r.sText.rfind("Run failed: " + c.reason, 0) != 0) continue;
            ++failedLines;
            EXPECT_LT(r.y + kFitInfoPitch, plotTop) << "the band above the data plot";
        }
        EXPECT_EQ(failedLines, 1) << "the fit information says why";
        ASSERT_NE(pResidualsPlot, nullptr);
        for (const TScriptRecord& r : TScript::Records("played-text"))
            EXPECT_NE(r.sText, pResidualsPlot->szYLabel) << "the residuals panel is drawn";
    }
    nLammThreads = nThreadsBefore;
}

// A Fit with nothing floated right after a failed Run has no model to store: it says so in the band, and
// neither it nor Display -> Update draws a distribution, an rmsd or statistics the failed Run did not make.
TEST_F(FailedRunTest, AFitWithNothingFloatedAfterAFailedRunShowsNoResult) {
    bWizardMessages = false;
    const std::map<int, std::string> nothingFloated = {{416, "0"}, {431, "0"}, {455, "0"},
                                                       {432, "0"}, {434, "0"}, {436, "0"}};
    // A Run that computes the time-invariant noise first: its buttons are shown, and go with the failed Run.
    std::map<int, std::string> withNoise = nothingFloated;
    withNoise[431] = "1";
    ChooseCofS(withNoise);
    pWindow->SendCommand(CM_RUN);
    ASSERT_EQ(bRunFailed, 0) << RunFailureReason() << TScript::TranscriptText();
    EXPECT_NE(pRemoveNoiseButton, nullptr);
    std::map<int, std::string> beyond = nothingFloated;
    beyond[407] = "1000";
    ChooseCofS(beyond);
    TScript::AnswerBox("", "sedimentation coefficient #", kIdOk);
    pWindow->SendCommand(CM_RUN);
    ASSERT_EQ(bRunFailed, 1) << TScript::TranscriptText();
    EXPECT_EQ(pRemoveNoiseButton, nullptr) << "no buttons for noise the failed Run did not compute";

    TScript::ClearTranscript();
    TScript::AnswerBox("", "no parameter is floated", kIdOk);
    pWindow->SendCommand(CM_FIT);
    EXPECT_EQ(bRunFailed, 1);
    EXPECT_EQ(RunFailureReason(), "no parameter is floated and no model is computed");
    EXPECT_EQ(bFitAvailable, 0);
    EXPECT_EQ(pDistributionPlot, nullptr) << "no distribution";
    for (int command : {0, CM_UPDATE}) {
        if (command) pWindow->SendCommand(command);
        int failedLines = 0;
        for (const TScriptRecord& r : PaintedTexts()) {
            EXPECT_EQ(r.sText.find("rmsd"), std::string::npos) << r.sText;
            EXPECT_EQ(r.sText.find("Histogram"), std::string::npos) << r.sText;
            EXPECT_EQ(r.sText.find("n = 0"), std::string::npos) << r.sText;
            failedLines += r.sText == "Run failed: no parameter is floated and no model is computed";
        }
        EXPECT_EQ(failedLines, 1) << "the band says why";
    }
}

// While a Fit with nothing floated after a failed Run says so, the window shows nothing of a fit that
// started: no rmsd of n = 0 and no statistics, for the discrete species as for c(s), whatever the optimiser.
TEST_F(FailedRunTest, AFitWithNothingFloatedDrawsNoFitStart) {
    bWizardMessages = false;
    struct Case {
        const char* what;
        std::function<void()> failingModel;
        const char* boxCaption;
        const char* boxText;
    } cases[] = {
        {"discrete species",
         [&] {
             ChooseDiscreteSpecies(
                 pWindow.get(),
                 {{402, "0"}, {403, "0"}, {404, "0"}, {432, "0"}, {434, "0"}, {436, "0"}, {407, "-1e14"}});
         },
         "DISCRETIZATION ERROR", "change grid size"},
        {"c(s)",
         [&] {
             ChooseCofS(
                 {{416, "0"}, {431, "0"}, {455, "0"}, {432, "0"}, {434, "0"}, {436, "0"}, {407, "1000"}});
         },
         "", "sedimentation coefficient #"},
    };
    for (const Case& c : cases)
        for (int optimiser = 0; optimiser < 3; ++optimiser) {
            SCOPED_TRACE(std::string(c.what) + " with optimiser " + std::to_string(optimiser));
            bAlgorithmSimplex = optimiser == 0;
            bAlgorithmAnnealing = optimiser == 1;
            bAlgorithmMarquardt = optimiser == 2;
            fSATemperature = SAmaxTemp;
            c.failingModel();
            TScript::AnswerBox(c.boxCaption, c.boxText, kIdOk);
            pWindow->SendCommand(CM_RUN);
            ASSERT_EQ(bRunFailed, 1) << TScript::TranscriptText();
            TScript::ClearTranscript();
            TScript::AnswerBox("", "no parameter is floated", kIdOk);
            pWindow->SendCommand(CM_FIT);
            for (const TScriptRecord& r : TScript::Records("text")) {
                EXPECT_EQ(r.sText.find("rmsd"), std::string::npos) << r.sText;
                EXPECT_EQ(r.sText.find("Runs test"), std::string::npos) << r.sText;
            }
            EXPECT_EQ(RunFailureReason(), "no parameter is floated and no model is computed");
            EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        }
    bAlgorithmSimplex = 1;
    bAlgorithmAnnealing = bAlgorithmMarquardt = 0;
}

// The residuals panel and its bitmap show the residuals of a computed model only: before any Run (the data
// just loaded) and after a failed Run they hold no curve and no row, and the data are not shown there as
// residuals; a Run shows the residuals of every scan.
TEST_F(FailedRunTest, TheResidualsPanelShowsTheResidualsOfAComputedModelOnly) {
    bWizardMessages = false;
    bShowResiduals = bShowResidualsBitmap = 1;
    auto bitmapRows = [] { // the bitmap rows that hold a residual (a pixel that is not white)
        const TBitmap bitmap = BuildResidualsBitmap(false);
        int rows = 0;
        for (int y = 0; y < bitmap.Height(); ++y) {
            bool bAny = false;
            for (int x = 0; x < bitmap.Width(); ++x)
                bAny = bAny || (bitmap.Data()[std::size_t(y) * std::size_t(bitmap.Width()) + std::size_t(x)] &
                                0xFFFFFFu) != 0xFFFFFFu;
            rows += bAny;
        }
        return rows;
    };
    const std::vector<TScriptRecord> loaded = PaintedTexts();
    EXPECT_EQ(pResidualsPlot->nCurves, 0) << "before any Run";
    EXPECT_EQ(bitmapRows(), 0);
    for (int s = 1; s <= nScans; ++s)
        for (int k = 1; k <= pnScanPoints[s]; ++k)
            ASSERT_EQ(ppfResiduals[s][k], 0.0f) << s << " " << k;

    ChooseDiscreteSpecies(pWindow.get());
    pWindow->SendCommand(CM_RUN);
    ASSERT_EQ(bRunFailed, 0) << TScript::TranscriptText();
    PaintedTexts();
    EXPECT_EQ(pResidualsPlot->nCurves, nScans);
    EXPECT_EQ(bitmapRows(), nScans);
    EXPECT_NEAR(ppfResiduals[1][150], ppfSignal[1][150] - ppfFit[1][150], 1e-6f);

    ChooseDiscreteSpecies(pWindow.get(), {{407, "-1e14"}});
    TScript::AnswerBox("DISCRETIZATION ERROR", "change grid size", kIdOk);
    pWindow->SendCommand(CM_RUN);
    ASSERT_EQ(bRunFailed, 1) << TScript::TranscriptText();
    PaintedTexts();
    UpdateResidualsPlot(1);
    EXPECT_EQ(pResidualsPlot->nCurves, 0) << "after a failed Run";
    EXPECT_EQ(bitmapRows(), 0);
}

} // namespace
