// The special options run through the main window: solvent values, the radial resolution, the loader's
// gradient and spike options, the start-time offset and its fit, the initial-profile polynomial, the simplex
// tolerances, the interference offsets and the chi-square contour maps.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/commands/display_plots.h"
#include "data/commands/scan_set_loader.h"
#include "data/initial_profile.h"
#include "data/scan_file.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "lamm/solver_state.h"
#include "params_fixture.h"
#include "tests/support/store_access.h"

namespace {

class SpecialOptionsTest : public TParamsTest {
  protected:
    void SetUp() override {
        TParamsTest::SetUp();
        if (IsSkipped()) return;
        ResetHere();
    }
    void TearDown() override {
        ResetHere();
        TParamsTest::TearDown();
    }
    static void ResetHere() {
        fRadialResolution = 0.001f;
        bSedimentationTimeOffset = 0;
        Writable(bFitStartTime) = 0;
        Writable(fStartTime) = 0;
        Writable(pnFitVectorFlags)[24] = 0;
        Writable(pfFitVector)[24] = 0;
        bDontLoadSpikes = 1;
        fAbsorbanceSpikeThreshold = 0.4f;
        fFluorescenceSpikeThreshold = 100.0f;
        nInitialPolynomOrder = 1;
        fInitialExtrapolationFactor = 1.0f;
        LammSolverState.dMaxRelativeChange = 1e-6;
        fSimplexSpread = 0.01f;
        bInterferenceData = 0;
        bOldFileNameConvention = 0;
        ResetInhomogeneousSolvent();
        iWorstScan = 0;
        Writable(fBufferDensity) = 1.0f;
        bFlagTooStrongGradients = 0;
        fMaxGradient = 500.0f;
    }
    std::vector<std::string> Prompts() const { return Kinds("input"); }
};

} // namespace

// A resolution below the minimum becomes 0.001 with a notice; the value in force entered again asks nothing
// more; a new value is offered as the default and, without scans, nothing is reloaded.
TEST_F(SpecialOptionsTest, RadialResolutionHasAMinimumAndAsksOnlyOnAChange) {
    fRadialResolution = 0.002f;
    TScript::AnswerInput("0.0005");
    TScript::AnswerBox("SET RADIAL RESOLUTION", "setting to minimum 0.001 (all data)", kIdOk);
    TScript::AnswerBox("", "save as startup default?", kIdNo);
    ASSERT_TRUE(pWindow->Find(CM_SET_RADIAL_RESOLUTION));
    EXPECT_FLOAT_EQ(fRadialResolution, 0.001f);
    ASSERT_EQ(Prompts(), std::vector<std::string>{"defaut 0.001 (=all data):"});
    EXPECT_EQ(TScript::Records("input")[0].sCaption, "SET RADIAL RESOLUTION");
    EXPECT_EQ(Kinds("box").size(), 2u);

    for (const char* pszAnswer : {"0.001", "0.0002"}) {
        TScript::ClearTranscript();
        TScript::AnswerInput(pszAnswer);
        if (std::string(pszAnswer) == "0.0002")
            TScript::AnswerBox("SET RADIAL RESOLUTION", "setting to minimum 0.001 (all data)", kIdOk);
        ASSERT_TRUE(pWindow->Find(CM_SET_RADIAL_RESOLUTION));
        EXPECT_FLOAT_EQ(fRadialResolution, 0.001f);
        EXPECT_EQ(TScript::Records("box").size(), std::string(pszAnswer) == "0.0002" ? 1u : 0u);
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// Switching the time offset off switches the fit of t0 off too; Fit t0 with the offset off switches the offset
// on first; the offset asked goes into slot 24 and the fit flag of slot 24 follows Fit t0.
TEST_F(SpecialOptionsTest, FitT0AndTheTimeOffsetSwitchTogether) {
    TScript::AnswerInput("120");
    ASSERT_TRUE(pWindow->Find(CM_FIT_T0));
    EXPECT_TRUE(bSedimentationTimeOffset);
    EXPECT_TRUE(bFitStartTime);
    EXPECT_EQ(pnFitVectorFlags[24], 1);
    EXPECT_FLOAT_EQ(fStartTime, 120.0f);
    EXPECT_FLOAT_EQ(pfFitVector[24], 120.0f);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_FIT_T0));
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_SEDIMENTATION_TIME_OFFSET));
    const auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].sText, "offset by (sec)");
    EXPECT_EQ(inputs[0].sCaption, "SET SIMULATION START TIME");

    TScript::ClearTranscript();
    ASSERT_TRUE(pWindow->Find(CM_FIT_T0)); // off again: the offset stays, nothing is asked
    EXPECT_FALSE(bFitStartTime);
    EXPECT_EQ(pnFitVectorFlags[24], 0);
    EXPECT_TRUE(bSedimentationTimeOffset);
    EXPECT_TRUE(TScript::Records("input").empty());

    ASSERT_TRUE(pWindow->Find(CM_FIT_T0)); // on: the offset is on already, so no question
    EXPECT_TRUE(TScript::Records("input").empty());
    TScript::CancelInput();
    ASSERT_TRUE(pWindow->Find(CM_SEDIMENTATION_TIME_OFFSET)); // off: Fit t0 goes with it, Cancel keeps 120
    EXPECT_FALSE(bSedimentationTimeOffset);
    EXPECT_FALSE(bFitStartTime);
    EXPECT_EQ(pnFitVectorFlags[24], 0);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_FIT_T0));
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_SEDIMENTATION_TIME_OFFSET));
    EXPECT_FLOAT_EQ(pfFitVector[24], 120.0f);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The two loader options: on they switch off silently, off they ask their values and switch on.
TEST_F(SpecialOptionsTest, GradientAndSpikeOptionsAskTheirLevelsWhenSwitchedOn) {
    ASSERT_TRUE(pWindow->Find(CM_DONT_LOAD_SPIKES)); // on at the start
    EXPECT_FALSE(bDontLoadSpikes);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_DONT_LOAD_SPIKES));
    EXPECT_TRUE(TScript::Records("input").empty());
    TScript::AnswerInput("0.25");
    TScript::AnswerInput("80");
    ASSERT_TRUE(pWindow->Find(CM_DONT_LOAD_SPIKES));
    EXPECT_TRUE(bDontLoadSpikes);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_DONT_LOAD_SPIKES));
    EXPECT_FLOAT_EQ(fAbsorbanceSpikeThreshold, 0.25f);
    EXPECT_FLOAT_EQ(fFluorescenceSpikeThreshold, 80.0f);
    EXPECT_EQ(Prompts(), (std::vector<std::string>{"level considered as spike when occuring isolated:",
                                                   "spike threshold for FDS:"}));

    TScript::ClearTranscript();
    TScript::AnswerInput("250");
    ASSERT_TRUE(pWindow->Find(CM_FLAG_TOO_STRONG_GRADIENTS));
    EXPECT_TRUE(bFlagTooStrongGradients);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_FLAG_TOO_STRONG_GRADIENTS));
    EXPECT_FLOAT_EQ(fMaxGradient, 250.0f);
    const auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].sText, "maximum gradient allowed (signal/cm):");
    EXPECT_EQ(inputs[0].sCaption, "EXCLUDE EXCESS GRADIENTS");
    ASSERT_TRUE(pWindow->Find(CM_FLAG_TOO_STRONG_GRADIENTS));
    EXPECT_FALSE(bFlagTooStrongGradients);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_FLAG_TOO_STRONG_GRADIENTS));
    EXPECT_EQ(TScript::Records("input").size(), 1u);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The levels the loader options ask reach what the next load keeps and what Run refuses. A point 0.3 OD above
// its neighbours is data at the start level 0.4 and a spike at 0.25. A rise of 0.2 OD per 0.001 cm is
// 200/cm: below the start maximum of 500/cm, and above the 150/cm asked, so Run stops at it.
TEST_F(SpecialOptionsTest, TheAskedLevelsDecideWhatTheLoadKeepsAndWhatRunRefuses) {
    auto scan = [](double time, int lifted, double step) {
        std::string text = "options fixture\nR 1 20.0 40000 " + std::to_string(int(time)) + " 1.0E10 280 1\n";
        for (int k = 1; k <= 40; ++k) {
            char row[80];
            const double y = k == lifted ? 0.8 : k >= 20 && k < 25 ? 0.5 + step * (k - 19) : k >= 25 ? 0.5 + 5 * step : 0.5;
            std::snprintf(row, sizeof row, "   %.4f  %.5f  0.001\n", 6.0 + 0.001 * k, y);
            text += row;
        }
        return text;
    };
    const std::string folder = PathOf("options/");
    std::filesystem::create_directories(folder);
    const bool checkTimeStamps = bCheckTimeStamps;
    bCheckTimeStamps = false;
    auto load = [&](const std::vector<std::string>& texts) {
        std::vector<std::string> names;
        for (size_t k = 0; k < texts.size(); ++k) {
            names.push_back("0000" + std::to_string(k + 1) + ".RA1");
            std::ofstream(folder + names.back()) << texts[k];
        }
        LoadAllData(pWindow.get(), ScanSelection{folder, names});
        ASSERT_EQ(nScans, int(texts.size())) << TScript::TranscriptText();
    };

    load({scan(1000, 10, 0), scan(2000, 0, 0)});
    EXPECT_EQ(pnScanPoints[1], 40) << "0.3 OD is no spike at the level 0.4";
    ASSERT_TRUE(pWindow->Find(CM_DONT_LOAD_SPIKES)); // off
    TScript::AnswerInput("0.25");
    TScript::AnswerInput("80");
    ASSERT_TRUE(pWindow->Find(CM_DONT_LOAD_SPIKES)); // on with the levels asked
    load({scan(1000, 10, 0), scan(2000, 0, 0)});
    EXPECT_EQ(pnScanPoints[1], 39) << "the point 0.3 OD above its neighbours is dropped as a spike";
    EXPECT_FLOAT_EQ(ppfSignal[1][10], 0.5f);

    load({scan(1000, 0, 0), scan(2000, 0, 0.2)});
    ASSERT_EQ(pnScanPoints[2], 40);
    TScript::AnswerInput("150");
    ASSERT_TRUE(pWindow->Find(CM_FLAG_TOO_STRONG_GRADIENTS));
    TScript::ClearTranscript();
    TScript::AnswerBox("ERROR", "max gradient exceeded:  grad = ", kIdOk);
    pWindow->SendCommand(CM_RUN);
    const std::vector<TScriptRecord> boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
    double gradient = 0;
    ASSERT_EQ(std::sscanf(boxes[0].sText.c_str(), "max gradient exceeded:  grad = %lf/cm", &gradient), 1);
    EXPECT_NEAR(gradient, 200.0, 0.5);
    EXPECT_FALSE(pWindow->bRunning);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    FreeScanSet();
    bCheckTimeStamps = checkTimeStamps;
}

// Set v*rho: vbar x density; the inhomogeneous solvent keeps its buffer and asks the apparent vbar instead of
// the one at 20 C. (That the next Run of each model uses the vbar typed is tested through Run in
// tests/app/model_choices_run_test.cpp.)
TEST_F(SpecialOptionsTest, SetVRhoAsksTheSolventAndKeepsTheInhomogeneousBuffer) {
    TScript::AnswerInput("0.75");
    TScript::AnswerInput("0.74");
    TScript::AnswerInput("1.1");
    ASSERT_TRUE(pWindow->Find(CM_SET_V_RHO));
    EXPECT_FLOAT_EQ(fVbarRho, 0.75f * 1.1f);
    EXPECT_FLOAT_EQ(fVbar20, 0.74f);
    EXPECT_EQ(Prompts(), (std::vector<std::string>{"partial spec. volume = ", "partial spec. volume at 20C = ",
                                                   "buffer density = "}));

    InhomogeneousSolvent.bInhomogeneousSolvent = 1;
    TScript::ClearTranscript();
    TScript::AnswerBox("INHOMOGENEOUS SOLVENT", "note: vbar at standard conditions", kIdOk);
    TScript::AnswerInput("0.7");
    TScript::AnswerInput("0.69");
    TScript::AnswerBox("Error", "buffer conditions cannot be changed", kIdOk);
    TScript::AnswerBox("INHOMOGENEOUS SOLVENT", "fit for partial specific volume of macromolecule?", kIdYes);
    ASSERT_TRUE(pWindow->Find(CM_SET_V_RHO));
    EXPECT_EQ(Prompts(), (std::vector<std::string>{"vbar (sequence) = ", "apparent vbar = "}));
    EXPECT_FLOAT_EQ(InhomogeneousSolvent.fSolventVbar, 0.69f);
    EXPECT_EQ(InhomogeneousSolvent.bFitSolventVbar, 1);
    EXPECT_FLOAT_EQ(fBufferDensity, 1.1f);
    EXPECT_FLOAT_EQ(fVbarRho, 0.7f * 1.1f);
    EXPECT_EQ(SoundsOf("error.wav"), 1);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The initial-profile polynomial takes the integer part of the order (an order that is none keeps the old
// one) and then the distance factor; the simplex settings store both values.
TEST_F(SpecialOptionsTest, PolynomOrderAndSimplexSettings) {
    const struct {
        const char* pszOrder;
        int nOrder;
        bool bFactorAsked;
    } kCases[] = {{"2.7", 2, true}, {"-1", 2, true}, {nullptr, 2, false}};
    for (const auto& c : kCases) {
        TScript::ClearTranscript();
        if (c.pszOrder)
            TScript::AnswerInput(c.pszOrder);
        else
            TScript::CancelInput();
        if (c.bFactorAsked) TScript::AnswerInput("1.5");
        ASSERT_TRUE(pWindow->Find(CM_SET_POLYNOM_ORDER));
        EXPECT_EQ(nInitialPolynomOrder, c.nOrder);
        EXPECT_EQ(Prompts().size(), c.bFactorAsked ? 2u : 1u);
    }
    EXPECT_FLOAT_EQ(fInitialExtrapolationFactor, 1.5f);

    TScript::ClearTranscript();
    TScript::AnswerInput("1e-5");
    TScript::AnswerInput("0.05");
    ASSERT_TRUE(pWindow->Find(CM_SIMPLEX_SETTINGS));
    EXPECT_NEAR(LammSolverState.dMaxRelativeChange, 1e-5, 1e-12);
    EXPECT_FLOAT_EQ(fSimplexSpread, 0.05f);
    EXPECT_EQ(Prompts(), (std::vector<std::string>{"maximum relativ change < ", "%initial randomization in simplex"}));
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The interference offsets need interference data; the save dialog proposes the name of the file-name
// convention in force.
TEST_F(SpecialOptionsTest, InterferenceOffsetsOnlyForInterferenceData) {
    ASSERT_TRUE(pWindow->Find(CM_ELIMINATE_INTERFERENCE_OFFSET));
    EXPECT_TRUE(TScript::Records("input").empty());

    bInterferenceData = 1;
    for (char bOld : {char(0), char(1)}) {
        bOldFileNameConvention = bOld;
        TScript::ClearTranscript();
        TScript::AnswerInput("6.5");
        TScript::AnswerBox("SAVE DATA", "save new interference data?", kIdYes);
        TScript::CancelFileDialog();
        ASSERT_TRUE(pWindow->Find(CM_ELIMINATE_INTERFERENCE_OFFSET));
        const auto dialogs = TScript::Records("save-file");
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].sCaption, "save aligned interference data as");
        EXPECT_EQ(dialogs[0].sDetail.find(bOld ? "newdat.rxx" : "a0000x.rxx") != std::string::npos, true)
            << dialogs[0].sDetail;
        EXPECT_EQ(TScript::Records("input")[0].sText, "sort at radius (cm)");
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The contour maps: a range needs an increment that walks it (a falling range of 241 or 245 can never be
// walked, as their increments are never negative); 244 takes a negative increment for a falling range and
// passes the values in the order asked; 245 needs a self-association model. The map refuses a range it
// cannot walk, and without loaded data it says so once and writes nothing.
TEST_F(SpecialOptionsTest, ContourMapsCheckTheirRanges) {
    Writable(pfS)[1] = 4.0f;
    Writable(pfS)[2] = 6.0f;
    const struct {
        int nId;
        std::vector<const char*> answers; // inputs; "save:" + name answers the save dialog
        const char* pszBox;               // the map's box (caption "ERROR"), null: the map is not started
    } kCases[] = {
        {CM_SM_CONTOUR, {"5", "3", "0"}, nullptr}, // falling range: only a zero increment can be entered
        {CM_SM_CONTOUR, {"3", "5", "0"}, nullptr}, // rising range without a step
        {CM_SM_CONTOUR, {"3", "5", "0.5", "4", "4", "0", "0", "3.5", "50000", "save:contour.dat"},
         "invalid map range"}, // the M range has no step
        {CM_S1S2_CONTOUR, {"5", "3", "-0.5", "6", "8", "1", "0.1", "4.5", "6.5", "save:contour.dat"},
         "invalid map range"}, // a falling s1 range
        {CM_S1S2_CONTOUR, {"3", "5", "0.5", "6", "8", "1", "0.1", "4.5", "6.5", "save:contour.dat"},
         "load data first"},
        {CM_S1S2_CONTOUR, {"3", "5", "-0.5"}, nullptr}, // rising range, falling step
        {CM_K_CONTOUR, {}, nullptr},                    // no self-association model
    };
    for (const auto& c : kCases) {
        TScript::ClearTranscript();
        std::filesystem::remove(PathOf("contour.dat"));
        for (const char* pszAnswer : c.answers) {
            const std::string answer = pszAnswer;
            if (answer.rfind("save:", 0) == 0)
                TScript::AnswerSaveFile(PathOf(answer.substr(5)));
            else
                TScript::AnswerInput(answer);
        }
        if (c.pszBox) TScript::AnswerBox("ERROR", c.pszBox, kIdOk);
        ASSERT_TRUE(pWindow->Find(c.nId));
        const auto boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), c.pszBox ? 1u : 0u) << c.nId;
        if (c.pszBox) {
            EXPECT_EQ(boxes[0].sText, c.pszBox);
        }
        EXPECT_FALSE(std::filesystem::exists(PathOf("contour.dat"))) << c.nId;
        EXPECT_EQ(Prompts().size(), c.answers.size() - (c.pszBox ? 1 : 0)) << c.nId;
        EXPECT_EQ(TScript::PendingAnswers(), 0) << c.nId;
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }

    bModelMonomerDimer = 1;
    Writable(pfFitVector)[3] = 4.0f;
    TScript::ClearTranscript();
    for (const char* pszAnswer : {"3", "5", "0.2"})
        TScript::AnswerInput(pszAnswer);
    TScript::AnswerSaveFile(PathOf("Kcontour.dat"));
    TScript::AnswerBox("ERROR", "load data first", kIdOk);
    ASSERT_TRUE(pWindow->Find(CM_K_CONTOUR));
    EXPECT_EQ(TScript::Records("box").size(), 1u);
    const auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[2].sCaption, "K Contour");
    EXPECT_NEAR(std::stof(inputs[2].sDetail), 0.2f, 1e-6f); // the increment proposed: a tenth of the range
    EXPECT_EQ(TScript::Records("save-file")[0].sCaption, "save generated data as");
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// Exclude Worst Scan does nothing unless the worst scan is one of the loaded scans; Change Cell whose Load New
// Files is cancelled ends there.
TEST_F(SpecialOptionsTest, ExcludeWorstScanAndChangeCellGuards) {
    LoadScans(3, 10);
    for (int nWorst : {0, 4, -1}) {
        iWorstScan = nWorst;
        TScript::ClearTranscript();
        ASSERT_TRUE(pWindow->Find(CM_EXCLUDE_WORST_SCAN));
        EXPECT_TRUE(TScript::Records("box").empty()) << nWorst;
        EXPECT_EQ(nScans, 3);
    }
    FreeScanSet();
    TScript::ClearTranscript();
    TScript::CancelFileDialog();
    ASSERT_TRUE(pWindow->Find(CM_CHANGE_CELL));
    EXPECT_EQ(TScript::Records("open-file").size(), 1u);
    EXPECT_TRUE(TScript::Records("input").empty());
    EXPECT_EQ(nScans, 0);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// In the F1 help mode the help-aware options offer help only; the others run.
TEST_F(SpecialOptionsTest, HelpStepsFollowTheCommands) {
    bInterferenceData = 1;
    for (int nId : {CM_DONT_LOAD_SPIKES, CM_SET_POLYNOM_ORDER, CM_ELIMINATE_INTERFERENCE_OFFSET, CM_FIT_T0,
                    CM_SEDIMENTATION_TIME_OFFSET, CM_SM_CONTOUR, CM_K_CONTOUR, CM_S1S2_CONTOUR}) {
        TScript::ClearTranscript();
        pWindow->bHelpMode = true;
        TScript::AnswerBox("HELP", "", kIdNo);
        ASSERT_TRUE(pWindow->Find(nId));
        EXPECT_FALSE(pWindow->bHelpMode) << nId;
        EXPECT_EQ(TScript::Records("box").size(), 1u) << nId;
        EXPECT_TRUE(TScript::Records("input").empty()) << nId;
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }
    TScript::ClearTranscript();
    pWindow->bHelpMode = true;
    TScript::CancelInput();
    ASSERT_TRUE(pWindow->Find(CM_SET_RADIAL_RESOLUTION));
    TScript::AnswerInput("100");
    ASSERT_TRUE(pWindow->Find(CM_FLAG_TOO_STRONG_GRADIENTS));
    EXPECT_TRUE(pWindow->bHelpMode);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}
