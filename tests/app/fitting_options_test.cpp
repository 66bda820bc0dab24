// The Options commands that choose the optimiser (826 simplex, 825 simulated annealing, 824 Marquardt-
// Levenberg), set the annealing schedule and the redrawing during a fit (592), run through the main window's
// response table: the questions, their prompts and captions, the check marks and the stored choices.
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/number_list_file.h"
#include "app/preferences.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "app_fixture.h"
#include "fitting/fit_state.h"
#include "numerics/cvector.h"
#include "numerics/services/paths.h"
#include "numerics/services/sounds.h"
#include "resources/command_ids.h"

namespace {

constexpr const char* kAnnealingTitle = "Fit With Simulated Annealing";
constexpr const char* kStartQuestion = "starting 'temperature' (rel increase glob.chisq)";
constexpr const char* kStepsQuestion = "# of temperature steps";
constexpr const char* kIterationsQuestion = "# of iterations per temperature";
constexpr const char* kFinalQuestion = "final ML (1), Simplex (2), or none (0)";
constexpr int kEntryAlgorithm = 12;

class FittingOptionsTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        ResetFitState();
        bDisclaimerAccepted = true;
        SetupProgramPaths();
        pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle);
        TScript::ClearTranscript();
    }
    void TearDown() override {
        pWindow.reset();
        ResetFitState();
        TProgramFolderTest::TearDown();
    }
    // The algorithm entry of the preferences file, 0 when there is none.
    int StoredAlgorithm() const {
        CVector values;
        if (!ReadNumberListFile(szParamsIniPath, values) || int(values.nCount) <= kEntryAlgorithm) return 0;
        return int(values.pfData[kEntryAlgorithm]);
    }
    // Value number index of the preferences file (NaN when it has none).
    float Entry(int index) const {
        CVector values;
        if (!ReadNumberListFile(szParamsIniPath, values) || int(values.nCount) <= index) return NAN;
        return values.pfData[index];
    }
    // The algorithm flags and the check marks. The planning tool's menu has 826 and 825; items that a menu
    // lacks have no mark to test.
    void ExpectChecked(bool bSimplex, bool bAnnealing, bool bMarquardt = false) const {
        const struct {
            int nId;
            bool bChecked;
        } kItems[] = {{CM_SIMPLEX_ALGORITHM, bSimplex}, {CM_SIMULATED_ANNEALING, bAnnealing},
                      {CM_MARQUARDT_LEVENBERG, bMarquardt}};
        for (const auto& item : kItems) {
            const bool bInMenu = iUserInterfaceMode != 0 ? item.nId != CM_MARQUARDT_LEVENBERG
                                                         : pWindow->HasMenuItem(item.nId);
            if (bInMenu) {
                EXPECT_EQ(pWindow->IsMenuItemChecked(item.nId), item.bChecked) << item.nId;
            }
        }
        EXPECT_EQ(bAlgorithmSimplex, bSimplex);
        EXPECT_EQ(bAlgorithmAnnealing, bAnnealing);
        EXPECT_EQ(bAlgorithmMarquardt, bMarquardt);
    }

    std::unique_ptr<TXLAWindow> pWindow;
};

} // namespace

TEST_F(FittingOptionsTest, SimplexChecksItsItemAndOffersToStoreTheChoice) {
    bAlgorithmSimplex = false;
    bAlgorithmAnnealing = true;
    pWindow->CheckMenuItem(CM_SIMULATED_ANNEALING, true);
    ASSERT_TRUE(WritePreferences(pWindow.get()));
    ASSERT_EQ(StoredAlgorithm(), 2);

    TScript::AnswerBox("SET PREFERENCE", "save as default setting?", kIdNo);
    ASSERT_TRUE(pWindow->Find(CM_SIMPLEX_ALGORITHM));
    ExpectChecked(true, false);
    auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sText, "save as default setting?");
    EXPECT_EQ(boxes[0].sOwner, "main");
    EXPECT_EQ(StoredAlgorithm(), 2); // No: the stored choice stays

    TScript::AnswerBox("SET PREFERENCE", "save as default setting?", kIdYes);
    ASSERT_TRUE(pWindow->Find(CM_SIMPLEX_ALGORITHM));
    EXPECT_EQ(StoredAlgorithm(), 1);
    EXPECT_TRUE(TScript::Records("input").empty());
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(FittingOptionsTest, AnnealingAsksItsScheduleWithTheCurrentValues) {
    TScript::AnswerInput("3");
    TScript::AnswerInput("6.7");
    TScript::AnswerInput("250.9");
    if (iUserInterfaceMode == 0) {
        TScript::AnswerInput("3"); // neither finishing stage
        TScript::AnswerBox("SET PREFERENCE", "save as default setting?", kIdYes);
    }
    ASSERT_TRUE(pWindow->Find(CM_SIMULATED_ANNEALING));

    ExpectChecked(false, true);
    EXPECT_FLOAT_EQ(SAmaxTemp, 3.f);
    EXPECT_FLOAT_EQ(fSATemperature, 3.f);
    EXPECT_EQ(nSANumberOfTemps, 6); // rounded down
    EXPECT_EQ(nSAItMax, 250);

    struct {
        const char* pszPrompt;
        const char* pszShown;
    } const kQuestions[] = {
        // whole numbers shown as such (the number of temperatures, not 10.000000)
        {kStartQuestion, "2"},
        {kStepsQuestion, "10"},
        {kIterationsQuestion, "500"},
        {kFinalQuestion, "1"}, // finish with Marquardt-Levenberg
    };
    const auto inputs = TScript::Records("input");
    // The planning tool asks exactly the three numbers of the schedule and nothing else.
    const size_t nExpected = iUserInterfaceMode != 0 ? 3u : 4u;
    ASSERT_EQ(inputs.size(), nExpected);
    for (size_t i = 0; i < nExpected; ++i) {
        SCOPED_TRACE(kQuestions[i].pszPrompt);
        EXPECT_EQ(inputs[i].sText, kQuestions[i].pszPrompt);
        EXPECT_EQ(inputs[i].sCaption, kAnnealingTitle);
        EXPECT_EQ(inputs[i].sDetail, kQuestions[i].pszShown);
        EXPECT_EQ(inputs[i].sOwner, "main");
    }
    if (iUserInterfaceMode != 0) {
        EXPECT_TRUE(TScript::Records("box").empty());
        EXPECT_EQ(StoredAlgorithm(), 0);
    } else {
        EXPECT_FALSE(bSAFinalML); // 3 clears both
        EXPECT_FALSE(bSAFinalSimplex);
        EXPECT_EQ(StoredAlgorithm(), 2);
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(FittingOptionsTest, CancelKeepsEachAnnealingValue) {
    SAmaxTemp = 1.5f;
    fSATemperature = 0.f;
    TScript::CancelInput();
    TScript::AnswerInput("20");
    TScript::CancelInput();
    if (iUserInterfaceMode == 0) {
        TScript::CancelInput();
        TScript::AnswerBox("SET PREFERENCE", "save as default setting?", kIdNo);
    }
    ASSERT_TRUE(pWindow->Find(CM_SIMULATED_ANNEALING));
    ExpectChecked(false, true); // the algorithm is chosen whatever the answers
    EXPECT_FLOAT_EQ(SAmaxTemp, 1.5f);
    EXPECT_FLOAT_EQ(fSATemperature, 0.f); // reset only when a start temperature is entered
    EXPECT_EQ(nSANumberOfTemps, 20);
    EXPECT_EQ(nSAItMax, 500);
    EXPECT_TRUE(bSAFinalML);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The finishing stage is asked only in the analysis modes.
TEST_F(FittingOptionsTest, TheFinishingStageIsMarquardtSimplexOrNone) {
    if (iUserInterfaceMode != 0) GTEST_SKIP() << "the planning tool has no finishing stage";
    struct {
        const char* pszAnswer;
        bool bML, bSimplex;
    } const kCases[] = {{"2", false, true}, {"1", true, false}, {"0", false, false}, {"2.5", false, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszAnswer);
        for (int i = 0; i < 3; ++i) TScript::CancelInput();
        TScript::AnswerInput(c.pszAnswer);
        TScript::AnswerBox("SET PREFERENCE", "save as default setting?", kIdNo);
        ASSERT_TRUE(pWindow->Find(CM_SIMULATED_ANNEALING));
        EXPECT_EQ(bool(bSAFinalML), c.bML);
        EXPECT_EQ(bool(bSAFinalSimplex), c.bSimplex);
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// Marquardt-Levenberg is an item of the analysis menus only.
TEST_F(FittingOptionsTest, MarquardtLevenbergTakesTheMarkAndOffersToStoreThree) {
    if (iUserInterfaceMode != 0) GTEST_SKIP() << "the planning tool's menu has no Marquardt-Levenberg item";
    ASSERT_TRUE(WritePreferences(pWindow.get()));
    pWindow->CheckMenuItem(CM_SIMPLEX_ALGORITHM, true);
    pWindow->CheckMenuItem(CM_SIMULATED_ANNEALING, true); // both marks go, whatever was checked before
    bAlgorithmAnnealing = true;

    TScript::AnswerBox("SET PREFERENCE", "save as default setting?", kIdNo);
    ASSERT_TRUE(pWindow->Find(CM_MARQUARDT_LEVENBERG));
    ExpectChecked(false, false, true);
    EXPECT_EQ(StoredAlgorithm(), 1); // No: nothing stored

    TScript::AnswerBox("SET PREFERENCE", "save as default setting?", kIdYes);
    ASSERT_TRUE(pWindow->Find(CM_MARQUARDT_LEVENBERG));
    ExpectChecked(false, false, true);
    EXPECT_EQ(StoredAlgorithm(), 3);

    TScript::AnswerBox("SET PREFERENCE", "save as default setting?", kIdYes);
    ASSERT_TRUE(pWindow->Find(CM_SIMPLEX_ALGORITHM));
    ExpectChecked(true, false, false);
    EXPECT_EQ(StoredAlgorithm(), 1);
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 3u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.sCaption, "SET PREFERENCE");
        EXPECT_EQ(box.sOwner, "main");
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// 592: four yes/no questions set the four update switches; the interval is asked only when one of them is
// on; the ok sound plays and the whole preferences file is written whatever the answers.
TEST_F(FittingOptionsTest, FitUpdatingSetsTheFourSwitchesAndRewritesThePreferences) {
    std::filesystem::create_directories(PathOf("sounds"));
    WriteText("sounds/ok.wav", "RIFF");
    bSoundOn = true;
    CountSoundVariants();
    const char* const kQuestions[] = {"data and fit plot?", "residuals plot?", "residuals bitmap?",
                                      "distribution plot?"};
    const struct {
        const char* pszName;
        bool bAnswers[4];          // in the order of kQuestions
        const char* pszInterval;   // answer to the interval question; null: not asked; "": Cancel
        float fInterval;           // entry 15 afterwards
    } kCases[] = {
        {"all no", {false, false, false, false}, nullptr, 1.0f},
        {"data and bitmap, 2.5 s", {true, false, true, false}, "2.5", 2.5f},
        {"distribution only, cancelled", {false, false, false, true}, "", 1.0f},
        {"all yes", {true, true, true, true}, "0.5", 0.5f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszName);
        fPreference15 = 1.0f;
        std::filesystem::remove(szParamsIniPath);
        TScript::ClearTranscript();
        for (int i = 0; i < 4; ++i) TScript::AnswerBox("UPDATE DURING FIT", kQuestions[i], c.bAnswers[i] ? kIdYes : kIdNo);
        if (c.pszInterval && *c.pszInterval) TScript::AnswerInput(c.pszInterval);
        if (c.pszInterval && !*c.pszInterval) TScript::CancelInput();
        ASSERT_TRUE(pWindow->Find(CM_FIT_UPDATING_PREFERENCES));

        EXPECT_EQ(bPreference4, c.bAnswers[0]);
        EXPECT_EQ(bUpdateResidualsPlot, c.bAnswers[1]);
        EXPECT_EQ(bUpdateResidualsBitmap, c.bAnswers[2]);
        EXPECT_EQ(bPreference5, c.bAnswers[3]);
        EXPECT_FLOAT_EQ(fPreference15, c.fInterval);
        const auto boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(boxes[i].sText, kQuestions[i]);
            EXPECT_EQ(boxes[i].sOwner, "main");
        }
        const auto inputs = TScript::Records("input");
        ASSERT_EQ(inputs.size(), c.pszInterval ? 1u : 0u);
        if (c.pszInterval) {
            EXPECT_EQ(inputs[0].sText, "max updating interval (sec)");
            EXPECT_EQ(inputs[0].sCaption, "UPDATE DURING FIT");
            EXPECT_EQ(inputs[0].sDetail, "1"); // the current interval
        }
        // The file holds all twenty entries: 2 bitmap, 3 residuals plot, 4 data and fit, 5 distribution.
        EXPECT_EQ(Entry(19), 0.0f);
        EXPECT_EQ(Entry(2), c.bAnswers[2] ? 1.0f : 0.0f);
        EXPECT_EQ(Entry(3), c.bAnswers[1] ? 1.0f : 0.0f);
        EXPECT_EQ(Entry(4), c.bAnswers[0] ? 1.0f : 0.0f);
        EXPECT_EQ(Entry(5), c.bAnswers[3] ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(Entry(15), c.fInterval);
        const auto sounds = TScript::Records("sound"); // the interval question plays its own sound first
        ASSERT_FALSE(sounds.empty());
        EXPECT_EQ(sounds.back().sText, PathOf("sounds/ok.wav"));
        EXPECT_EQ(std::count_if(sounds.begin(), sounds.end(),
                                [&](const TScriptRecord& r) { return r.sText == PathOf("sounds/ok.wav"); }),
                  1);
    }
    ForgetSoundVariants();
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// An interval the file cannot keep (0, negative, below its one decimal, beyond an hour) is offered again.
TEST_F(FittingOptionsTest, FitUpdatingAsksAgainForAnIntervalOutOfRange) {
    for (const char* pszBad : {"0", "-2", "0.04", "4000"}) {
        SCOPED_TRACE(pszBad);
        fPreference15 = 1.0f;
        TScript::ClearTranscript();
        for (const char* pszQuestion : {"data and fit plot?", "residuals plot?", "residuals bitmap?", "distribution plot?"})
            TScript::AnswerBox("UPDATE DURING FIT", pszQuestion, kIdYes);
        TScript::AnswerInput(pszBad);
        TScript::AnswerInput("3");
        ASSERT_TRUE(pWindow->Find(CM_FIT_UPDATING_PREFERENCES));
        EXPECT_FLOAT_EQ(fPreference15, 3.0f);
        EXPECT_EQ(TScript::Records("input").size(), 2u);
        EXPECT_FLOAT_EQ(Entry(15), 3.0f);
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// A preferences file that cannot be written: the writer's own box, the choices stay in memory.
TEST_F(FittingOptionsTest, FitUpdatingIntoAnUnwritableFileShowsTheWritersBox) {
    std::filesystem::create_directories(szParamsIniPath); // a folder in the file's place
    for (const char* pszQuestion : {"data and fit plot?", "residuals plot?", "residuals bitmap?", "distribution plot?"})
        TScript::AnswerBox("UPDATE DURING FIT", pszQuestion, kIdYes);
    TScript::AnswerInput("3");
    TScript::AnswerBox("ERROR", "could not write to disk into directory", kIdOk);
    ASSERT_TRUE(pWindow->Find(CM_FIT_UPDATING_PREFERENCES));
    EXPECT_TRUE(bPreference4 && bUpdateResidualsPlot && bUpdateResidualsBitmap && bPreference5);
    EXPECT_FLOAT_EQ(fPreference15, 3.0f);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}
