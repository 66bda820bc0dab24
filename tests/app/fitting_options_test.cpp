// The Options commands that choose the optimiser (826 simplex, 825 simulated annealing) and set the annealing
// schedule, run through the main window's response table: the questions, their prompts and captions, the
// check marks and the stored choice.
#include <memory>

#include "app/number_list_file.h"
#include "app/preferences.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "app_fixture.h"
#include "fitting/fit_state.h"
#include "numerics/cvector.h"
#include "numerics/services/paths.h"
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
    // The algorithm flags and the check marks. The planning tool's menu has 826 and 825; items that a menu
    // lacks have no mark to test.
    void ExpectChecked(bool bSimplex, bool bAnnealing) const {
        const struct {
            int nId;
            bool bChecked;
        } kItems[] = {{CM_SIMPLEX_ALGORITHM, bSimplex}, {CM_SIMULATED_ANNEALING, bAnnealing},
                      {CM_MARQUARDT_LEVENBERG, false}};
        for (const auto& item : kItems) {
            const bool bInMenu = iUserInterfaceMode != 0 ? item.nId != CM_MARQUARDT_LEVENBERG
                                                         : pWindow->HasMenuItem(item.nId);
            if (bInMenu) {
                EXPECT_EQ(pWindow->IsMenuItemChecked(item.nId), item.bChecked) << item.nId;
            }
        }
        EXPECT_EQ(bAlgorithmSimplex, bSimplex);
        EXPECT_EQ(bAlgorithmAnnealing, bAnnealing);
        EXPECT_FALSE(bAlgorithmMarquardt);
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
        {kStartQuestion, "2.000000"},
        {kStepsQuestion, "10.000000"},
        {kIterationsQuestion, "500.000000"},
        {kFinalQuestion, "1.000000"}, // finish with Marquardt-Levenberg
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
