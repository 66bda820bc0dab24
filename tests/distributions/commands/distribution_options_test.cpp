// The options of the continuous distributions run through the main window: the regularization choice and its
// stored default, the transforms of a computed c(s) to s20,w and Stokes radii with their refusals, saving
// the distribution, the time-dependent fit, and the help steps of these commands.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/commands/computation_display.h"
#include "app/number_list_file.h"
#include "fitting/commands/time_dependent_sm.h"
#include "app/preferences.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "lamm/lamm_settings.h"
#include "numerics/cvector.h"
#include "numerics/hydro/hydro.h"
#include "numerics/services/paths.h"
#include "tests/app/params_fixture.h"
#include "tests/support/store_access.h"

namespace {

constexpr int kEntryRegularization = 9;
constexpr const char* kAlreadyTransformed = "distribution is already transformed - need to recalculate first";
constexpr const char* kTransformTitle = "Transform s to Rh Distribution";

class DistributionOptionsTest : public TParamsTest {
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
        FreeDistributionGrid();
        bDistributionTransformed = bDistributionIsS20w = bDistributionIsRh = 0;
        bTikhonovRegularization = bShowBothRegularizations = false;
        bMaxEntRegularization = true;
        Writable(fBufferViscosity) = 1.0f;
        nScansPerSet = 4;
        bExperimentalInitialDistribution = 0;
        bConstantInitialDistribution = 1;
        Writable(fFrictionalRatio) = 1.2f; // the Stokes radius of an s20,w follows f/f0
    }

    // A c(s) of n points: s = 1, 2, ..., n S and c = 0.1 s.
    void LoadCofS(int n) {
        std::ofstream file(PathOf("cs.dat"));
        for (int j = 1; j <= n; ++j)
            file << j << " " << 0.1 * j << "\n";
        file.close();
        bModelContinuous = bModelCofS = 1;
        LoadDistributionFromFile(PathOf("cs.dat").c_str()); // false without scans: no kernel, the grid stands
        ASSERT_EQ(nDistributionPoints, n);
    }
    // The answers of the s20,w step: Yes and the four values (vbar20, vbar, density, viscosity in poise).
    static void AnswerS20w(const char* vbar20, const char* vbar, const char* density, const char* viscosity) {
        TScript::AnswerBox("", "transform s to s20?", kIdYes);
        TScript::AnswerInput(vbar20);
        TScript::AnswerInput(vbar);
        TScript::AnswerInput(density);
        TScript::AnswerInput(viscosity);
    }
    static float Entry(int index) {
        CVector values;
        if (!ReadNumberListFile(szParamsIniPath, values) || int(values.nCount) <= index) return NAN;
        return values.pfData[index];
    }
    std::vector<std::string> BoxTexts() const { return Kinds("box"); }
};

} // namespace

// Each regularization switches the other two off with their marks and offers to store its number in entry 9;
// choosing the one that is on asks nothing and writes nothing.
TEST_F(DistributionOptionsTest, RegularizationIsExclusiveAndStoredOnYes) {
    ASSERT_TRUE(WritePreferences(pWindow.get()));
    ASSERT_EQ(Entry(kEntryRegularization), 1.0f);
    const struct {
        int nId;
        bool bTikhonov, bMaxEnt, bBoth;
        int nAnswer;
        float fStored;
    } kCases[] = {
        {CM_REGULARIZATION_SECOND_DERIVATIVE, true, false, false, kIdYes, 2.0f},
        {CM_SHOW_BOTH_REGULARIZATIONS, false, false, true, kIdYes, 3.0f},
        {CM_REGULARIZATION_MAX_ENT, false, true, false, kIdNo, 3.0f}, // No: the stored choice stays
        {CM_REGULARIZATION_MAX_ENT, false, true, false, -1, 3.0f},    // already on: no question
    };
    for (const auto& c : kCases) {
        TScript::ClearTranscript();
        if (c.nAnswer >= 0) TScript::AnswerBox("SET PREFERENCE", "save new regularization as default setting?", c.nAnswer);
        ASSERT_TRUE(pWindow->Find(c.nId));
        EXPECT_EQ(bTikhonovRegularization, c.bTikhonov) << c.nId;
        EXPECT_EQ(bMaxEntRegularization, c.bMaxEnt) << c.nId;
        EXPECT_EQ(bShowBothRegularizations, c.bBoth) << c.nId;
        EXPECT_EQ(pWindow->IsMenuItemChecked(CM_REGULARIZATION_SECOND_DERIVATIVE), c.bTikhonov);
        EXPECT_EQ(pWindow->IsMenuItemChecked(CM_REGULARIZATION_MAX_ENT), c.bMaxEnt);
        EXPECT_EQ(pWindow->IsMenuItemChecked(CM_SHOW_BOTH_REGULARIZATIONS), c.bBoth);
        EXPECT_EQ(TScript::Records("box").size(), c.nAnswer >= 0 ? 1u : 0u) << c.nId;
        EXPECT_EQ(Entry(kEntryRegularization), c.fStored) << c.nId;
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }
}

// The s20,w transform rescales s by the factor of standard conditions and c by its inverse (the area stays);
// a second transform is refused until a Run computes the distribution again.
TEST_F(DistributionOptionsTest, TransformToS20wIsRefusedUntilTheNextRun) {
    LoadCofS(5);
    AnswerS20w("0.74", "0.72", "1.01", "0.0110");
    ASSERT_TRUE(pWindow->Find(CM_TRANSFORM_TO_S20W_DISTRIBUTION));
    const float f = SToS20w(1.0f, 0.00110f, 1.01f, 0.72f, 0.74f);
    ASSERT_GT(f, 0.0f);
    for (int j = 1; j <= 5; ++j) {
        EXPECT_NEAR(pDistribution[0][j], f * float(j), 1e-5f * j);
        EXPECT_NEAR(pDistribution[1][j], 0.1f * float(j) / f, 1e-6f * j);
    }
    EXPECT_FLOAT_EQ(fVbar20, 0.74f);
    EXPECT_FLOAT_EQ(fVbar, 0.73f); // the vbar of the experiment changes no setting
    EXPECT_TRUE(bDistributionTransformed);
    EXPECT_TRUE(bDistributionIsS20w);
    const auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 4u);
    EXPECT_EQ(inputs[0].sText, "enter partial specific volume [ml/g] at 20C");
    EXPECT_EQ(inputs[0].sCaption, kTransformTitle);
    EXPECT_EQ(inputs[2].sText, "enter buffer density [g/ml] in experiment");
    EXPECT_EQ(std::stof(inputs[2].sDetail), 1.0f); // the density shown is always 1
    EXPECT_EQ(inputs[3].sCaption, "CALCULATE FRICTIONAL AND AXIAL RATIOS");
    EXPECT_NEAR(std::stof(inputs[3].sDetail), 0.01002f, 1e-6f);

    TScript::ClearTranscript();
    const float fTransformed = pDistribution[0][2];
    TScript::AnswerBox("ERROR", kAlreadyTransformed, kIdOk);
    TScript::AnswerBox("ERROR", kAlreadyTransformed, kIdOk);
    ASSERT_TRUE(pWindow->Find(CM_TRANSFORM_TO_S20W_DISTRIBUTION));
    ASSERT_TRUE(pWindow->Find(CM_TRANSFORM_TO_R_DISTRIBUTION));
    const auto refusals = TScript::Records("box");
    ASSERT_EQ(refusals.size(), 2u);
    for (const TScriptRecord& r : refusals) {
        EXPECT_EQ(r.sText, kAlreadyTransformed);
        EXPECT_EQ(r.sCaption, "ERROR");
        EXPECT_EQ(r.sDetail.rfind("error", 0), 0u) << r.sDetail; // stop icon
    }
    EXPECT_EQ(SoundsOf("error.wav"), 2);
    EXPECT_EQ(pDistribution[0][2], fTransformed);

    bWizardMessages = false;
    ASSERT_TRUE(pWindow->Find(CM_RUN)); // the Run computes a new distribution
    EXPECT_FALSE(bDistributionTransformed);
    TScript::ClearTranscript();
    TScript::AnswerBox("", "transform s to s20?", kIdNo);
    ASSERT_TRUE(pWindow->Find(CM_TRANSFORM_TO_S20W_DISTRIBUTION));
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The distribution plot is retitled by each transform: s20,w after command 836, Stokes radii after 525.
TEST_F(DistributionOptionsTest, TransformedDistributionPlotShowsItsNewAxis) {
    InstallComputationDisplay();
    struct Case {
        int nCommand;
        const char* pszTitle;
    } const kCases[] = {{CM_TRANSFORM_TO_S20W_DISTRIBUTION, "s20 [S]"}, {CM_TRANSFORM_TO_R_DISTRIBUTION, "Rh [nm]"}};
    for (const Case& c : kCases) {
        ResetHere();
        LoadCofS(6);
        ASSERT_NE(pDistributionPlot, nullptr);
        EXPECT_EQ(pDistributionPlot->szXLabel, "sed coefficient [S]");
        TScript::ClearTranscript();
        AnswerS20w("0.73", "0.73", "0.9982", "0.01002");
        if (c.nCommand == CM_TRANSFORM_TO_R_DISTRIBUTION) {
            TScript::AnswerBox("", "transform s20 to Stokes-Radius?", kIdYes);
            TScript::AnswerBox("", "correct distribution c(R) for a size-dependent signal a(R)?", kIdNo);
        }
        ASSERT_TRUE(pWindow->Find(c.nCommand));
        EXPECT_EQ(pDistributionPlot->szXLabel, c.pszTitle);
        // autoscaled to the new axis
        EXPECT_LE(pDistributionPlot->fXMin, pDistribution[0][1]) << c.pszTitle;
        EXPECT_GE(pDistributionPlot->fXMax, pDistribution[0][6]) << c.pszTitle;
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }
}

// A transform cancelled at a question changes nothing and leaves the next attempt open.
TEST_F(DistributionOptionsTest, CancelledTransformLeavesTheDistributionAndAllowsAnotherAttempt) {
    LoadCofS(4);
    TScript::AnswerBox("", "transform s to s20?", kIdYes);
    TScript::AnswerInput("0.74");
    TScript::AnswerInput("0.72");
    TScript::CancelInput(); // the density
    ASSERT_TRUE(pWindow->Find(CM_TRANSFORM_TO_S20W_DISTRIBUTION));
    EXPECT_FALSE(bDistributionTransformed);
    EXPECT_EQ(pDistribution[0][3], 3.0f);
    EXPECT_FLOAT_EQ(fVbar20, 0.73f);

    TScript::AnswerBox("", "transform s to s20?", kIdNo);
    ASSERT_TRUE(pWindow->Find(CM_TRANSFORM_TO_R_DISTRIBUTION));
    EXPECT_EQ(Kinds("box").back(), "transform s to s20?");
    EXPECT_FALSE(bDistributionTransformed);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The Stokes-radius transform: a one-point distribution can be put on the s20,w axis but has no Rh axis, so
// the command ends with the s20,w distribution and the flag set; on a full grid the a(R) correction divides
// c by the polynomial of the chosen file, and a file without coefficients is reported.
TEST_F(DistributionOptionsTest, StokesRadiusTransformKeepsTheLastSuccessfulStep) {
    LoadCofS(1);
    AnswerS20w("0.73", "0.73", "0.9982", "0.01002");
    TScript::AnswerBox("", "transform s20 to Stokes-Radius?", kIdYes);
    TScript::AnswerBox("ERROR", "could not calculate Rh from s20 in distribution", kIdOk);
    ASSERT_TRUE(pWindow->Find(CM_TRANSFORM_TO_R_DISTRIBUTION));
    EXPECT_EQ(Kinds("box").back(), "could not calculate Rh from s20 in distribution");
    EXPECT_TRUE(bDistributionTransformed);
    EXPECT_TRUE(bDistributionIsS20w);
    EXPECT_FALSE(bDistributionIsRh);
    EXPECT_NEAR(pDistribution[0][1], SToS20w(1.0f, 0.001002f, 0.9982f, 0.73f, 0.73f), 1e-5f);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();

    const struct {
        const char* pszFile;
        bool bCorrected;
    } kCases[] = {{"2\n", true}, {"", false}};
    for (const auto& c : kCases) {
        ResetHere();
        LoadCofS(6);
        WriteText("MieScatCoeffs.dat", c.pszFile);
        TScript::ClearTranscript();
        AnswerS20w("0.73", "0.73", "0.9982", "0.01002");
        TScript::AnswerBox("", "transform s20 to Stokes-Radius?", kIdYes);
        TScript::AnswerBox("", "correct distribution c(R) for a size-dependent signal a(R)?", kIdYes);
        TScript::AnswerOpenFiles({PathOf("MieScatCoeffs.dat")});
        if (!c.bCorrected) TScript::AnswerBox("ERROR", "could not calculate Rh from s20 in distribution", kIdOk);
        ASSERT_TRUE(pWindow->Find(CM_TRANSFORM_TO_R_DISTRIBUTION));
        EXPECT_TRUE(bDistributionIsRh);
        const auto dialogs = TScript::Records("open-file");
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].sCaption, "open power series for a(R)");
        const std::vector<std::string> boxes = Kinds("box");
        EXPECT_EQ(boxes.back() == "could not calculate Rh from s20 in distribution", !c.bCorrected);
        // The Rh distribution keeps its area; halving c halves it.
        double area = 0;
        for (int j = 1; j < 6; ++j)
            area += (pDistribution[1][j] + pDistribution[1][j + 1]) / 2.0 * (pDistribution[0][j + 1] - pDistribution[0][j]);
        EXPECT_NEAR(area, (c.bCorrected ? 0.5 : 1.0) * 0.1 * (36 - 1) / 2.0, 0.05) << c.pszFile;
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }
}

// Saving writes the grid and c of every point in "%e %e"; without a continuous model or a distribution nothing
// happens; the two-dimensional models may hand the file to the size-and-shape writer.
TEST_F(DistributionOptionsTest, SaveWritesOneLinePerPoint) {
    bModelContinuous = 1;
    ASSERT_TRUE(pWindow->Find(CM_SAVE_CONTINUOUS_DISTRIBUTION)); // none computed
    EXPECT_TRUE(TScript::Records("save-file").empty());

    LoadCofS(100);
    TScript::AnswerSaveFile(PathOf("saved.dat"));
    ASSERT_TRUE(pWindow->Find(CM_SAVE_CONTINUOUS_DISTRIBUTION));
    const auto dialogs = TScript::Records("save-file");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].sCaption, "save mass distribution as");
    std::ifstream file(PathOf("saved.dat"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines[0], "1.000000e+00 1.000000e-01");
    EXPECT_EQ(lines[99], "1.000000e+02 1.000000e+01");

    // A file that cannot be created is reported through the error box.
    TScript::AnswerSaveFile(PathOf("no-such-folder/saved.dat"));
    ASSERT_TRUE(pWindow->Find(CM_SAVE_CONTINUOUS_DISTRIBUTION));
    ASSERT_EQ(vErrors.size(), 1u);
    EXPECT_EQ(vErrors[0], "\nAttention: could not open " + PathOf("no-such-folder/saved.dat"));

    bModelCofSff0 = 1;
    TScript::AnswerSaveFile(PathOf("shape.dat"));
    TScript::AnswerBox("", "2d distributions?", kIdYes);
    ASSERT_TRUE(pWindow->Find(CM_SAVE_CONTINUOUS_DISTRIBUTION));
    // The two-dimensional writer: six numbers per line, one line per point of the s x f/f0 grid.
    std::ifstream shape(PathOf("shape.dat"));
    ASSERT_TRUE(shape.good());
    int shapeLines = 0;
    for (std::string line; std::getline(shape, line); ++shapeLines) {
        std::istringstream fields(line);
        double v = 0;
        int count = 0;
        while (fields >> v)
            ++count;
        EXPECT_EQ(count, 6) << line;
    }
    EXPECT_EQ(shapeLines, pfSizeShapeS ? nSizeShapePoints : 0);

    bModelCofSff0 = 0;
    bModelContinuous = 0; // a discrete model
    TScript::ClearTranscript();
    ASSERT_TRUE(pWindow->Find(CM_SAVE_CONTINUOUS_DISTRIBUTION));
    EXPECT_TRUE(TScript::Records("save-file").empty());
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The time-dependent fit needs the experimental initial condition; it asks the set size, runs the chosen
// kind of sets, copies the result plot and restores the display of the current model.
TEST_F(DistributionOptionsTest, TimeDependentFitNeedsTheExperimentalInitialCondition) {
    TScript::AnswerBox("time dependence analysis", "please switch", kIdOk);
    ASSERT_TRUE(pWindow->Find(CM_FIT_TIME_DEPENDENT_SM));
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sText,
              "please switch to experimental initial  condition (in parameter box) and load initial scan");
    EXPECT_EQ(boxes[0].sCaption, "time dependence analysis");
    EXPECT_TRUE(TScript::Records("input").empty());

    bExperimentalInitialDistribution = 1;
    bWizardMessages = false;
    // Without scans the chosen analysis computes nothing; the variant it ran shows in the file names it selects.
    const struct {
        const char* pszSetSize;
        int nMoving, nIncreasing; // answers (-1: not asked)
        int nSetSize;
        int nIncreasingSets;      // bTimeDependentIncreasingSets afterwards (-1: no analysis ran)
    } kCases[] = {
        {"6.8", kIdYes, -1, 6, 0},
        {"0", kIdNo, kIdYes, 6, 1},
        {nullptr, kIdNo, kIdNo, 6, -1},
    };
    for (const auto& c : kCases) {
        TScript::ClearTranscript();
        bTimeDependentIncreasingSets = 7;
        if (c.pszSetSize)
            TScript::AnswerInput(c.pszSetSize);
        else
            TScript::CancelInput();
        TScript::AnswerBox("FIT TIME DEPENDENT s,M", "moving average (scans 1-4, 2-5, 3-6,...)", c.nMoving);
        if (c.nIncreasing >= 0)
            TScript::AnswerBox("FIT TIME DEPENDENT s,M", "increasing set (scans 1-4, 1-5, 1-6,...)", c.nIncreasing);
        ASSERT_TRUE(pWindow->Find(CM_FIT_TIME_DEPENDENT_SM));
        EXPECT_EQ(nScansPerSet, c.nSetSize);
        EXPECT_EQ(int(bTimeDependentIncreasingSets), c.nIncreasingSets < 0 ? 7 : c.nIncreasingSets);
        EXPECT_EQ(TScript::Records("clipboard").size(), c.nIncreasingSets < 0 ? 0u : 1u);
        EXPECT_EQ(pMwOfTimePlot, nullptr); // freed after the copy
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }
}

// In the F1 help mode a help-aware option offers the help page and does nothing else; 642 and 836 have no
// help step and run.
TEST_F(DistributionOptionsTest, HelpStepsFollowTheCommands) {
    LoadCofS(3);
    bExperimentalInitialDistribution = 1;
    for (int nId : {CM_REGULARIZATION_SECOND_DERIVATIVE, CM_REGULARIZATION_MAX_ENT, CM_TRANSFORM_TO_R_DISTRIBUTION,
                    CM_SAVE_CONTINUOUS_DISTRIBUTION, CM_FIT_TIME_DEPENDENT_SM}) {
        TScript::ClearTranscript();
        pWindow->bHelpMode = true;
        TScript::AnswerBox("HELP", "", kIdNo);
        ASSERT_TRUE(pWindow->Find(nId));
        EXPECT_FALSE(pWindow->bHelpMode) << nId;
        EXPECT_EQ(TScript::Records("box").size(), 1u) << nId;
        EXPECT_TRUE(TScript::Records("input").empty()) << nId;
        EXPECT_TRUE(TScript::Records("save-file").empty()) << nId;
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }
    TScript::ClearTranscript();
    pWindow->bHelpMode = true;
    TScript::AnswerBox("SET PREFERENCE", "save new regularization as default setting?", kIdNo);
    ASSERT_TRUE(pWindow->Find(CM_SHOW_BOTH_REGULARIZATIONS));
    TScript::AnswerBox("", "transform s to s20?", kIdNo);
    ASSERT_TRUE(pWindow->Find(CM_TRANSFORM_TO_S20W_DISTRIBUTION));
    EXPECT_TRUE(pWindow->bHelpMode);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}
