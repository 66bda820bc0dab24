// The full-analysis menu in the running window: each preference, settings, fitting-option, copy and
// conversion item reaches its command, and the check marks follow the preferences read at start-up.
#include <memory>
#include <string>
#include <vector>

#include "app/txla_app.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "app_fixture.h"
#include "numerics/services/services.h"
#include "resources/command_ids.h"

namespace {

constexpr bool kFullAnalysis = iUserInterfaceMode == 0 && iLsgRampMenu == 0 && iMStarMenu == 0;

// One answer of the script: a box (caption, text part, button), or Cancel in an input, dialog or file dialog.
struct TAnswer {
    enum { Box, Input, Dialog, File } kind;
    const char* pszCaption = "";
    const char* pszText = "";
    int nButton = kIdNo;
};

TAnswer No(const char* pszCaption, const char* pszText) { return {TAnswer::Box, pszCaption, pszText, kIdNo}; }
const TAnswer kNoSave = No("SET PREFERENCE", "save as default setting?");
const TAnswer kCancelInput{TAnswer::Input};

void Queue(const TAnswer& answer)
{
    switch (answer.kind) {
    case TAnswer::Box: TScript::AnswerBox(answer.pszCaption, answer.pszText, answer.nButton); break;
    case TAnswer::Input: TScript::CancelInput(); break;
    case TAnswer::Dialog: TScript::AnswerDialog(answer.nButton, {}, kIdCancel); break;
    case TAnswer::File: TScript::CancelFileDialog(); break;
    }
}

class AnalysisMenusTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        if (!kFullAnalysis) GTEST_SKIP() << "the full-analysis menu";
    }
};

} // namespace

// Every item, chosen as the menu chooses it, asks the first question of its own command (answered No or
// Cancel, so nothing is stored); the two commands that need loaded data do nothing without it.
TEST_F(AnalysisMenusTest, EachItemReachesItsCommand) {
    bDisclaimerAccepted = true;
    SetupProgramPaths();
    TXLAWindow window(nullptr, kMainWindowTitle);
    const struct {
        int nId;
        const char* pszText;
        std::vector<TAnswer> answers;
        const char* pszKind; // the record that shows the command ran (null: none, it needs loaded data)
        const char* pszFirst; // its text, or for a dialog its caption
    } kItems[] = {
        {CM_COPY_SCREENSHOT, "Copy Screenshot \t^C", {}, "clipboard", ""},
        {CM_SIMPLEX_ALGORITHM, "Simplex Algorithm", {kNoSave}, "box", "save as default setting?"},
        {CM_SIMULATED_ANNEALING, "Simulated Annealing",
         {kCancelInput, kCancelInput, kCancelInput, kCancelInput, kNoSave}, "input",
         "starting 'temperature' (rel increase glob.chisq)"},
        {CM_MARQUARDT_LEVENBERG, "Marquardt Levenberg", {kNoSave}, "box", "save as default setting?"},
        {CM_FIT_UPDATING_PREFERENCES, "Change Fit Updating Preferences",
         {No("UPDATE DURING FIT", "data and fit plot?"), No("UPDATE DURING FIT", "residuals plot?"),
          No("UPDATE DURING FIT", "residuals bitmap?"), No("UPDATE DURING FIT", "distribution plot?")},
         "box", "data and fit plot?"},
        {CM_LAMM_EQUATION_PARAMETERS, "Lamm Equation Parameters", {{TAnswer::Dialog, "", "", 631}}, "dialog",
         "Numerical Control of Lamm Equation Solution"},
        {CM_SOUND, "Sound", {No("SET PREFERENCE", "Play Sounds?"), kNoSave}, "box", "Play Sounds?"},
        {CM_SCAN_COLOR_TEMPERATURE, "scan color temperature from time", {kNoSave}, "box", "save as default setting?"},
        {CM_MULTIPLE_THREADS, "compute with multiple threads", {No("SET PREFERENCE", "Use Multiple Threads?"), kNoSave},
         "box", "Use Multiple Threads?"},
        {CM_SUPPRESS_BASELINE_CORRELATION, "suppress baseline correlation in Max Ent",
         {No("SET PREFERENCE", "Suppress Baseline Correlation"), kNoSave}, "box",
         "Suppress Baseline Correlation in Max Ent?"},
        {CM_ALWAYS_LOAD_G2, "always load intensity autocorrelation g(2)-1",
         {No("SET PREFERENCE", "calculate with DLS data"), kNoSave}, "box",
         "calculate with DLS data as g(2)-1 intensity autocorrelation function?"},
        {CM_TOGGLE_AUTOCORRELATION, "toggle intensity <-> field autocorrelation fct", {}, nullptr, ""},
        {CM_CHECK_TIMESTAMPS, "check recorded elapsed time against file timestamp",
         {No("SET PREFERENCE", "Always Check Timestamps")}, "box", "Always Check Timestamps Automatically?"},
        {CM_ERROR_PROPAGATION, "Error Propagation of Residuals to sw",
         {No("SET PREFERENCE", "Calculate Error Propagation"), kNoSave}, "box",
         "Calculate Error Propagation from Residuals to Sw in Integration Range?"},
        {CM_SAVE_INTENSITY_AS_PSEUDO_ABSORBANCE, "Save Intensity as 2 Pseudo Absorbance data sets", {}, nullptr, ""},
        {CM_CONVERT_SPEED_FILE, "Convert speedsteps.txt And speedssteps.EQU", {{TAnswer::File}}, "save-file", ""},
        {CM_WIZARD_MESSAGES, "Info and Wizard Messages", {No("HELP MESSAGES", "Save Setting?")}, "box",
         "Save Setting?"},
    };
    for (const auto& item : kItems) {
        SCOPED_TRACE(item.pszText);
        EXPECT_TRUE(window.HasMenuItem(item.nId));
        EXPECT_EQ(window.GetMenuItemText(item.nId), item.pszText);
        TScript::ClearTranscript();
        for (const TAnswer& answer : item.answers) Queue(answer);
        EXPECT_TRUE(window.SendCommand(item.nId));
        EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::PendingAnswersText();
        if (!item.pszKind) continue;
        const auto records = TScript::Records(item.pszKind);
        ASSERT_FALSE(records.empty()) << TScript::TranscriptText();
        if (std::string(item.pszKind) == "dialog") {
            EXPECT_EQ(records[0].sCaption, item.pszFirst);
        } else if (*item.pszFirst) {
            EXPECT_EQ(records[0].sText, item.pszFirst);
        }
    }
    EXPECT_FALSE(window.HasMenuItem(CM_PLAY_SOUND));
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The window set-up checks the items from the preferences file; the commands move the marks afterwards.
TEST_F(AnalysisMenusTest, MarksFollowThePreferencesFileAndTheCommands) {
    // accepted; sound on (6), multithreading off (11), Marquardt-Levenberg (12)
    WriteText("tolvexparams.ini", "1\n0.0010\n0\n0\n0\n0\n1\n1\n1\n1\n0\n0\n3\n1\n2\n1.0\n0\n99\n99\n0\n");
    InstallUserInterfaceServices();
    SetProgramFolder(GetProgramFolder());
    static char szArg0[] = "tolvex";
    char* argv[] = {szArg0, nullptr};
    TXLAApp app(1, argv);
    ASSERT_EQ(app.Run(), 0);
    TFrameWindow* pWindow = app.GetMainWindow();
    ASSERT_NE(pWindow, nullptr);

    const struct {
        int nId;
        bool bChecked;
    } kMarks[] = {{CM_SOUND, true},           {CM_MULTIPLE_THREADS, false},       {CM_MARQUARDT_LEVENBERG, true},
                  {CM_SIMPLEX_ALGORITHM, false}, {CM_SIMULATED_ANNEALING, false}, {CM_WIZARD_MESSAGES, true},
                  {CM_SCAN_COLOR_TEMPERATURE, true}, {CM_CHECK_TIMESTAMPS, true}, {CM_ERROR_PROPAGATION, false}};
    for (const auto& mark : kMarks) EXPECT_EQ(pWindow->IsMenuItemChecked(mark.nId), mark.bChecked) << mark.nId;
    // The algorithm entry changed the selection, so the file was rewritten in full; it keeps 3.
    EXPECT_EQ(ReadText("tolvexparams.ini"), "1\n0.0010\n0\n0\n0\n0\n1\n1\n1\n1\n0\n0\n3\n1\n2\n1.0\n0\n99\n99\n0\n");

    TScript::AnswerBox("SET PREFERENCE", "Play Sounds?", kIdNo);
    TScript::AnswerBox("SET PREFERENCE", "save as default setting?", kIdNo);
    EXPECT_TRUE(pWindow->SendCommand(CM_SOUND));
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_SOUND));
    TScript::AnswerBox("HELP MESSAGES", "Save Setting?", kIdNo);
    EXPECT_TRUE(pWindow->SendCommand(CM_WIZARD_MESSAGES));
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_WIZARD_MESSAGES));
    TScript::AnswerBox("HELP MESSAGES", "Save Setting?", kIdNo);
    EXPECT_TRUE(pWindow->SendCommand(CM_WIZARD_MESSAGES));
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_WIZARD_MESSAGES));
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}
