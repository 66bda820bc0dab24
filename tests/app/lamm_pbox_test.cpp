// The dialog "Numerical Control of Lamm Equation Solution" and its command: what it shows, what it
// stores, what it refuses, and when it offers to save.
#include "app/lamm_pbox.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "app/lamm_settings_file.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "app_fixture.h"
#include "numerics/error_box.h"
#include "numerics/services/services.h"
#include "resources/resources.h"

namespace {

constexpr const char* kSaveQuestion =
    "save new parameters as default? (reset defaults by deleting the file 'tolvexlammparams.ini' and "
    "restarting TOLVEX)";

} // namespace

// Drives the dialog through the main window's menu command. Answers are queued first, then the
// command runs the dialog to its end, and the tests look at the global settings, the transcript
// and the settings file.
class LammPBoxTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        bDisclaimerAccepted = true;
        SetupProgramPaths();
        pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle);
        // Sends the numeric code's error boxes through the application's own handler. The handler
        // returned here is kept so that TearDown can put it back before the window goes.
        pOldHandler = SetErrorBoxHandler(ApplicationErrorBox);
        TScript::ClearTranscript();
    }
    void TearDown() override {
        SetErrorBoxHandler(pOldHandler);
        pWindow.reset();
        TProgramFolderTest::TearDown();
    }
    // Opens the dialog from the menu command with the given fields and OK; nSave answers the save
    // question (0: the question must not come).
    void RunDialog(const std::map<int, std::string>& fields, int nSave = 0) {
        // Has to be queued before the command below, which returns only when the dialog has
        // closed. Fields that are not named keep the text the dialog shows.
        TScript::AnswerDialog(631, fields, kIdOk);
        if (nSave) TScript::AnswerBox("LAMM EQUATION PARAMETERS", kSaveQuestion, nSave);
        pWindow->Find(CM_LAMM_EQUATION_PARAMETERS);
    }
    bool SaveFileExists() const { return std::filesystem::exists(PathOf("tolvexlammparams.ini")); }

    std::unique_ptr<TXLAWindow> pWindow;
    ErrorBoxHandler pOldHandler = nullptr;
};

TEST_F(LammPBoxTest, ShowsTheSettingsInTheirFormatsAndOkWithoutChangesAsksNothing) {
    RunDialog({});
    const auto dialogs = TScript::Records("dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].sCaption, "Numerical Control of Lamm Equation Solution");
    const auto shown = DialogControls(dialogs[0]);
    // Some fields show a converted value: the tolerance 0.01 appears in 628 as 1.000, and the
    // truncation level 1e-6 appears in 643 as its log10, -6.00.
    const std::map<int, std::string> kExpected = {
        {612, "5.000000"}, {613, "1"},    {614, "1.00e-04"}, {615, "1"},     {616, "1000"},
        {617, "5.0"},      {619, "2000"}, {618, "75"},       {620, "0"},     {621, "1"},
        {944, "0"},        {622, "1"},    {623, "0"},        {624, "0"},     {625, "0"},
        {626, "1"},        {627, "0.00"}, {628, "1.000"},    {629, "1.00"},  {639, "60.00"},
        {640, "1"},        {630, "0"},    {641, "1"},        {643, "-6.00"}, {832, "0"},
        {833, "0"},        {835, "2.43"}, {834, "0.0080"},   {924, "1"},     {948, "10.0000"},
    };
    // A control missing from the dialog makes at() throw, which also fails the test.
    for (const auto& [nId, text] : kExpected)
        EXPECT_EQ(shown.at(nId), text) << "control " << nId;

    EXPECT_TRUE(TScript::Records("box").empty());
    EXPECT_FALSE(SaveFileExists());
    EXPECT_EQ(nGridSize, 1000);
    EXPECT_FLOAT_EQ(fLammTolerance, 0.01f);
    EXPECT_NEAR(dTruncationLevel, 1e-6, 1e-18);
    EXPECT_TRUE(bRampRotorSpeed);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(LammPBoxTest, AChangeOffersToSaveAndYesWritesTheFile) {
    // Covers three kinds of field: a scaled one, a whole number and a logarithm. The entry -5 in
    // 643 has to be stored as 1e-5.
    RunDialog({{628, "2.000"}, {616, "1500"}, {643, "-5"}}, kIdYes);
    EXPECT_FLOAT_EQ(fLammTolerance, 0.02f); // the field shows 100 x the tolerance
    EXPECT_EQ(nGridSize, 1500);
    EXPECT_NEAR(dTruncationLevel, 1e-5, 1e-15);
    ASSERT_TRUE(SaveFileExists());
    const std::string text = ReadText("tolvexlammparams.ini");
    // One line for each setting, including those that were not changed.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 28);

    // Read back at the next start: the same values.
    ResetLammSolverSettings();
    EXPECT_TRUE(ReadLammEqParameterPreferences(nullptr));
    EXPECT_EQ(nGridSize, 1500);
    EXPECT_FLOAT_EQ(fLammTolerance, 0.02f);
    // Looser than the check before the file was written, because the value has now passed through
    // decimal text as a log10.
    EXPECT_NEAR(dTruncationLevel, 1e-5, 1e-11);

    // No refuses only the saving: the new grid size applies to the running program, while the file
    // still holds 1500.
    RunDialog({{616, "800"}}, kIdNo);
    EXPECT_EQ(nGridSize, 800);
    EXPECT_EQ(ReadText("tolvexlammparams.ini"), text); // No keeps the file
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(LammPBoxTest, ClaverieAndMovingHatExcludeEachOther) {
    struct {
        int nRadio; // 622 automatic, 624 Claverie, 625 moving hat
        bool bAuto, bClaverie, bMovingHat;
    } const kCases[] = {
        {624, false, true, false},
        {625, false, false, true},
        {622, true, false, true}, // neither chosen: the moving hat stays on
    };
    for (const auto& c : kCases) {
        ResetLammSolverSettings();
        // Choosing 622 confirms the built-in state, so nothing differs and no save question comes.
        // The other two change a setting and have it answered with No.
        RunDialog({{c.nRadio, "1"}}, c.nRadio != 622 ? kIdNo : 0);
        EXPECT_EQ(bool(bAutoFEAlgorithm), c.bAuto) << c.nRadio;
        EXPECT_EQ(bool(bClaverieAlgorithm), c.bClaverie) << c.nRadio;
        EXPECT_EQ(bool(bMovingHatAlgorithm), c.bMovingHat) << c.nRadio;
    }
    // Shown set only when chosen by hand.
    TScript::ClearTranscript();
    RunDialog({});
    const auto shown = DialogControls(TScript::Records("dialog").at(0));
    EXPECT_EQ(shown.at(622), "1");
    EXPECT_EQ(shown.at(625), "0");
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(LammPBoxTest, InvalidEntriesBeepShowTheBoxAndKeepTheDialogOpen) {
    // Each row spoils one field and leaves the others at their built-in values. A grid size may
    // run from 10 to 100000, so 5 and 200000 are both refused, and a lower limit of 3000 exceeds
    // the built-in upper limit of 2000.
    struct {
        int nControl;
        const char* pszText;
    } const kInvalid[] = {
        {616, "abc"},    {616, "5"},    {616, "200000"},
        {619, "100001"}, {618, "3000"}, // lower above upper
        {612, "-1"},     {628, "x"},    {639, "x"},
        {948, "-1"},     {643, "nan"},  {616, "99999999999999"}, // beyond int, and beyond the grid sizes
    };
    for (const auto& c : kInvalid) {
        ResetLammSolverSettings();
        TScript::ClearTranscript();
        TScript::AnswerDialog(631, {{c.nControl, c.pszText}}, kIdOk);
        TScript::AnswerBox("Input Error", "Invalid Entry", kIdOk);
        TScript::AnswerDialog(631, {}, kIdCancel); // still open: the next answer is for the same dialog
        pWindow->Find(CM_LAMM_EQUATION_PARAMETERS);
        const auto boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 1u) << c.nControl << " " << c.pszText;
        // rfind with position 0 can match only at the start, so this tests for a prefix without
        // fixing the field name that follows.
        EXPECT_EQ(boxes[0].sText.rfind("Invalid Entry: ", 0), 0u) << "names the field: " << boxes[0].sText;
        // The box belongs to the dialog and not to the main window, so it comes up while the
        // dialog is still open.
        EXPECT_EQ(boxes[0].sOwner, "dialog 631");
        EXPECT_EQ(TScript::Records("beep").size(), 1u) << c.nControl;
        EXPECT_EQ(nGridSize, 1000) << c.nControl << " " << c.pszText; // Cancel: nothing changed
        EXPECT_EQ(nGridLowerLimit, 75);
        // No answer may be left over. If the dialog had closed after the bad entry, the Cancel
        // would still be waiting.
        EXPECT_EQ(TScript::PendingAnswers(), 0);
    }
    // The truncation level is a log10 and may be negative; a grid of exactly the limits is accepted.
    RunDialog({{643, "-8"}, {616, "100000"}, {618, "10"}, {619, "10"}}, kIdNo);
    EXPECT_EQ(nGridSize, 100000);
    EXPECT_EQ(nGridUpperLimit, 10);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// Every number field refuses what is not a decimal number or lies outside its entry's range; "max dc/c",
// the tolerance, the points per sigma and the scan velocity also refuse 0.
TEST_F(LammPBoxTest, EveryNumberFieldRefusesValuesOutsideItsRange) {
    // Built from the settings table, so a new entry with a dialog field is covered without
    // touching this test. Entries without a dialog format have no number field to type into and
    // are skipped.
    std::vector<std::pair<int, std::string>> cases;
    for (const LammSettingEntry& e : kLammSettings) {
        if (!e.pszDialogFormat) continue;
        // Each text fails in its own way: nan and inf are not finite, 0x10 is a number to strtod
        // but not a decimal one, 1e30 and -1e9 are finite but out of range, and 1e39 exceeds even
        // the largest float.
        for (const char* pszBad : {"nan", "inf", "1e30", "-1e9", "0x10", "1e39"})
            cases.emplace_back(e.nControl, pszBad);
    }
    for (int nControl : {629, 628, 617, 835}) cases.emplace_back(nControl, "0");
    for (const auto& [nControl, text] : cases) {
        SCOPED_TRACE(std::to_string(nControl) + " = " + text);
        ResetLammSolverSettings();
        TScript::ClearTranscript();
        TScript::AnswerDialog(631, {{nControl, text}}, kIdOk);
        TScript::AnswerBox("Input Error", "Invalid Entry", kIdOk);
        TScript::AnswerDialog(631, {}, kIdCancel);
        pWindow->Find(CM_LAMM_EQUATION_PARAMETERS);
        EXPECT_EQ(TScript::Records("box").size(), 1u);
        EXPECT_EQ(TScript::PendingAnswers(), 0);
        // The built-in 1.0 must survive in each case, also when the bad text was typed into this
        // very field.
        EXPECT_DOUBLE_EQ(dMaxDcOverC, 1.0);
    }
    // Small positive values are taken.
    RunDialog({{629, "0.05"}, {628, "0.001"}}, kIdNo);
    EXPECT_DOUBLE_EQ(dMaxDcOverC, 0.05);
    EXPECT_FLOAT_EQ(fLammTolerance, 0.00001f);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(LammPBoxTest, RotorAccelerationCheckAloneAsksNothing) {
    // No save answer is passed: this switch takes effect on OK but does not count as a change
    // worth saving, unlike the fields in the tests above.
    RunDialog({{924, "0"}});
    EXPECT_EQ(bCheckRotorAcceleration, 0);
    EXPECT_TRUE(TScript::Records("box").empty());
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(LammPBoxTest, MovingHatSwitchedOffUnderAFixedStepSwitchesTheStepOffAndReopens) {
    // Set directly so that the dialog opens with a hand-chosen moving hat and a fixed step.
    // Choosing 624 then switches the hat off, which the fixed step does not allow.
    bAutoFEAlgorithm = 0;
    bMovingHatAlgorithm = 1;
    bFixedTimeStep = 1;
    TScript::AnswerDialog(631, {{624, "1"}}, kIdOk);
    TScript::AnswerBox("RIVOrazezuv", "switching off fixed dt - confirm", kIdOk);
    TScript::AnswerDialog(631, {}, kIdOk); // reopened, starting from the corrected values: nothing to save
    pWindow->Find(CM_LAMM_EQUATION_PARAMETERS);
    EXPECT_EQ(bFixedTimeStep, 0);
    EXPECT_EQ(bClaverieAlgorithm, 1);
    const auto dialogs = TScript::Records("dialog");
    // The second dialog must show the corrected state: the fixed step in 623 cleared, and the
    // Claverie choice from the first OK kept.
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(DialogControls(dialogs[1]).at(623), "0");
    EXPECT_EQ(DialogControls(dialogs[1]).at(624), "1");
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(LammPBoxTest, SpeedStepsWithoutDataFallBackToTheRamp) {
    // No scans are loaded, so the speed steps asked for in 944 cannot be used.
    TScript::AnswerDialog(631, {{944, "1"}}, kIdOk);
    TScript::AnswerBox("Error", "Please Load SV Data First", kIdOk);
    pWindow->Find(CM_LAMM_EQUATION_PARAMETERS);
    const auto boxes = TScript::Records("box");
    // Exactly one box: after the fallback the settings equal those the dialog opened with, so no
    // save question follows the error.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sText, "Error: Please Load SV Data First - speedsteps will be automatically loaded if "
                              "speedsteps.txt is present");
    EXPECT_TRUE(bRampRotorSpeed);
    EXPECT_FALSE(bTimesFromW2t);
    EXPECT_EQ(bCheckRotorAcceleration, 1);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(LammPBoxTest, ExperimentalInitialDistributionIsTheComplementOfTheConstantOne) {
    // One control feeds two flags that must stay opposite; setting only one of them would leave
    // the initial distribution contradictory.
    RunDialog({{630, "1"}}, kIdNo);
    EXPECT_EQ(bExperimentalInitialDistribution, 1);
    EXPECT_EQ(bConstantInitialDistribution, 0);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}
