// The preference commands of the main window, the single-entry store and the last data folder.
#include <cmath>

#include "app/preferences.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "app_fixture.h"
#include "lamm/lamm_threads.h"
#include "numerics/cvector.h"
#include "numerics/services/sounds.h"
#include "resources/resources.h"

namespace {

// Runs the preference commands of TXLAWindow through Find, with scripted answers, inside a program
// folder of the test's own. A preference lives in up to three places, the global variable, the
// check mark in the menu and one entry of tolvexparams.ini, and the tests check that a command
// changes the right ones. The menu below supplies the items that carry the check marks. Answers
// are queued before Find, in the order in which the command asks. The remaining tests cover the
// single-entry store and the last data folder.
const TMenuItemDef kPreferenceItems[] = {
    MenuPopup("Options"),
    MenuItem("Sound", CM_SOUND),
    MenuItem("scan color temperature from time", CM_SCAN_COLOR_TEMPERATURE, kMenuChecked),
    MenuItem("Info and Wizard Messages", CM_WIZARD_MESSAGES, kMenuChecked),
    MenuItem("compute with multiple threads", CM_MULTIPLE_THREADS, kMenuChecked),
    MenuItem("suppress baseline correlation in Max Ent", CM_SUPPRESS_BASELINE_CORRELATION, kMenuChecked),
    MenuItem("always load intensity autocorrelation g(2)-1", CM_ALWAYS_LOAD_G2),
    MenuItem("check recorded elapsed time against file timestamp", CM_CHECK_TIMESTAMPS, kMenuChecked),
    MenuItem("Error Propagation of Residuals to sw", CM_ERROR_PROPAGATION),
    MenuEnd(),
};
const TMenuDef kPreferenceMenu{"TEST", kPreferenceItems};

// Entries of the accepted initial values (see the preferences file test).
constexpr const char* kAcceptedDefaults =
    "1\n0.0010\n0\n0\n0\n0\n0\n1\n1\n1\n0\n2\n1\n1\n2\n1.0\n0\n99\n99\n0\n";

} // namespace

class PreferenceCommandsTest : public TProgramFolderTest {
  protected:
    // The transcript is cleared last so that nothing recorded while the window was built counts in
    // a test. The Lamm thread count is fixed at 2 because a full write of the file stores it in
    // entry 14, where the expected texts have a 2.
    void SetUp() override {
        TProgramFolderTest::SetUp();
        nLammThreads = 2;
        SetupProgramPaths();
        WriteText("tolvexparams.ini", kAcceptedDefaults);
        pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle);
        pWindow->AssignMenu(kPreferenceMenu);
        ForgetSoundVariants();
        TScript::ClearTranscript();
    }
    // The window goes first, while the program folder is still there. The sound variants are
    // forgotten here as well as in SetUp because their count outlives the window.
    void TearDown() override {
        pWindow.reset();
        ForgetSoundVariants();
        TProgramFolderTest::TearDown();
    }
    // Value number index of the preferences file.
    float Entry(int index) {
        // The file is read again on every call, so the result is what is on disk and not what the
        // program holds in memory. An index past the end gives NAN, which equals nothing, so a
        // comparison with a file that is too short fails.
        CVector values;
        values.ReadFile(PathOf("tolvexparams.ini").c_str());
        return index < int(values.nCount) ? values.pfData[index] : NAN;
    }
    std::unique_ptr<TXLAWindow> pWindow;
};

// The yes/no preferences: the answer sets the flag and the check mark; "save as default setting?" decides
// whether the file changes; the ok sound ends the command.
TEST_F(PreferenceCommandsTest, YesNoPreferencesFollowTheAnswerAndOfferToSave) {
    struct {
        int nCommand;
        const char* pszQuestion;
        bool* pFlag;
        // Entries count from 0: entry 6 is the seventh line of the file.
        int nEntry;
    } const kCommands[] = {
        {CM_SOUND, "Play Sounds?", &bSoundOn, 6},
        {CM_SUPPRESS_BASELINE_CORRELATION, "Suppress Baseline Correlation in Max Ent?",
         &bSuppressBaselineCorrelation, 13},
        {CM_ALWAYS_LOAD_G2, "calculate with DLS data as g(2)-1 intensity autocorrelation function?",
         &bLoadDlsAsG2, 16},
        {CM_ERROR_PROPAGATION, "Calculate Error Propagation from Residuals to Sw in Integration Range?",
         &bErrorPropagationToSw, 19},
    };
    for (const auto& c : kCommands) {
        // Every command runs with all four combinations of answer and save. The flag is first set
        // to the opposite of the answer, so a command that leaves it alone cannot pass.
        for (int nAnswer : {kIdYes, kIdNo}) {
            for (int nSave : {kIdYes, kIdNo}) {
                // The file is restored each time, or a value saved in an earlier round could pass
                // for an unsaved one. Among these four entries 13 starts at 1 and the others at 0.
                WriteText("tolvexparams.ini", kAcceptedDefaults);
                const float fBefore = Entry(c.nEntry);
                *c.pFlag = nAnswer != kIdYes;
                TScript::AnswerBox("SET PREFERENCE", c.pszQuestion, nAnswer);
                TScript::AnswerBox("SET PREFERENCE", "save as default setting?", nSave);
                EXPECT_TRUE(pWindow->Find(c.nCommand));
                const bool bOn = nAnswer == kIdYes;
                EXPECT_EQ(*c.pFlag, bOn) << c.pszQuestion;
                EXPECT_EQ(pWindow->IsMenuItemChecked(c.nCommand), bOn) << c.pszQuestion;
                // Saving stores the new state as 1 or 0. Without saving the entry keeps its old
                // value: a No for entry 13 leaves the 1 in the file although the flag is now off.
                EXPECT_FLOAT_EQ(Entry(c.nEntry), nSave == kIdYes ? (bOn ? 1.0f : 0.0f) : fBefore)
                    << c.pszQuestion;
                // No answer may be left over, which shows that both questions were really asked.
                EXPECT_EQ(TScript::PendingAnswers(), 0) << c.pszQuestion;
            }
        }
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// These commands ask for no new value; they flip the current one and ask only whether to save it.
// Both flags start on, so the first call switches them off.
TEST_F(PreferenceCommandsTest, TogglesChangeTheFlagAndAskTheirOwnSaveQuestion) {
    TScript::AnswerBox("SET PREFERENCE", "save as default setting?", kIdYes);
    pWindow->Find(CM_SCAN_COLOR_TEMPERATURE);
    EXPECT_FALSE(bScanColourByTime);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_SCAN_COLOR_TEMPERATURE));
    EXPECT_EQ(Entry(7), 0.0f);

    TScript::AnswerBox("HELP MESSAGES", "Save Setting?", kIdNo);
    pWindow->Find(CM_WIZARD_MESSAGES);
    // Flag and check mark change even when saving is declined, so memory and file may differ from
    // here on.
    EXPECT_FALSE(bWizardMessages);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_WIZARD_MESSAGES));
    EXPECT_EQ(Entry(8), 1.0f); // not saved

    TScript::AnswerBox("HELP MESSAGES", "Save Setting?", kIdYes);
    pWindow->Find(CM_WIZARD_MESSAGES);
    // The second call flips the flag back on, which shows that the command works from the current
    // state.
    EXPECT_TRUE(bWizardMessages);
    EXPECT_EQ(Entry(8), 1.0f);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(PreferenceCommandsTest, ThreadCountsAreAskedFlooredAndKeptWithinOneToSixtyFour) {
    struct {
        const char* pszName;
        int nUse;              // answer to "Use Multiple Threads?"
        const char* pszNormal; // nullptr: Cancel
        const char* pszLamm;   // nullptr: Cancel
        bool bMulti;
        int nNormal, nLamm;
        float fEntry11, fEntry14;
    } const kCases[] = {
        {"entered", kIdYes, "3.9", "6", true, 3, 6, 3, 6},
        {"too many", kIdYes, "1000", "65", true, 64, 64, 64, 64},
        {"too few", kIdYes, "0", "-5", true, 1, 1, 1, 1},
        {"cancelled", kIdYes, nullptr, nullptr, false, 2, 1, 0, 1},
        {"no", kIdNo, nullptr, nullptr, false, 1, 1, 0, 1},
    };
    for (const auto& c : kCases) {
        WriteText("tolvexparams.ini", kAcceptedDefaults);
        bMultiThreading = true;
        // Both counts start at 2, so that an unchanged count can be told from one reset to 1 and
        // the input box has a known value to offer.
        nNormalEquationThreads = nLammThreads = 2;
        TScript::ClearTranscript();
        TScript::AnswerBox("SET PREFERENCE", "Use Multiple Threads?", c.nUse);
        // The inputs are asked only after Yes, first the normal equations and then the Lamm
        // equations, so the answers are queued in that order.
        if (c.nUse == kIdYes) {
            c.pszNormal ? TScript::AnswerInput(c.pszNormal) : TScript::CancelInput();
            c.pszLamm ? TScript::AnswerInput(c.pszLamm) : TScript::CancelInput();
        }
        // The save question comes in every case, after Cancel and No too.
        TScript::AnswerBox("SET PREFERENCE", "save as default setting?", kIdYes);
        pWindow->Find(CM_MULTIPLE_THREADS);
        EXPECT_EQ(bMultiThreading, c.bMulti) << c.pszName;
        EXPECT_EQ(nNormalEquationThreads, c.nNormal) << c.pszName;
        EXPECT_EQ(nLammThreads, c.nLamm) << c.pszName;
        EXPECT_EQ(pWindow->IsMenuItemChecked(CM_MULTIPLE_THREADS), c.bMulti) << c.pszName;
        // Entry 11 holds switch and count in one number: 0 means multithreading is off. After the
        // cancelled case the file therefore says 0 although the count in memory is still 2.
        EXPECT_EQ(Entry(11), c.fEntry11) << c.pszName;
        EXPECT_EQ(Entry(14), c.fEntry14) << c.pszName;
        if (c.nUse == kIdYes) {
            const auto inputs = TScript::Records("input");
            // Two inputs are expected even in the cancelled case: giving up the first does not
            // skip the second.
            ASSERT_EQ(inputs.size(), 2u) << c.pszName;
            EXPECT_EQ(inputs[0].sCaption, "SET PREFERENCE");
            EXPECT_EQ(inputs[0].sText, "number of threads");
            EXPECT_EQ(inputs[0].sDetail, "2"); // the current count
            EXPECT_EQ(inputs[1].sText, "number of threads for Lamm equations");
        }
        EXPECT_EQ(TScript::PendingAnswers(), 0) << c.pszName;
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(PreferenceCommandsTest, TimestampCheckStoresTheSwitchAndTheThresholdWithoutSaveQuestion) {
    TScript::AnswerBox("SET PREFERENCE", "Always Check Timestamps Automatically?", kIdYes);
    TScript::AnswerInput("1.002");
    pWindow->Find(CM_CHECK_TIMESTAMPS);
    EXPECT_TRUE(bCheckTimeStamps);
    EXPECT_NEAR(dTimeStampTolerance, 1.002, 1e-6);
    EXPECT_EQ(Entry(17), 1.0f);
    // As a float 1.002 lies just below its decimal value, so the product is about 199.997 and is
    // cut to 199.
    EXPECT_NEAR(Entry(18), 199.0f, 1.0f); // floor((f - 1) x 100000) of the float entry 1.002
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_CHECK_TIMESTAMPS));

    // No asks for no threshold, so no input is queued for this call.
    TScript::AnswerBox("SET PREFERENCE", "Always Check Timestamps Automatically?", kIdNo);
    pWindow->Find(CM_CHECK_TIMESTAMPS);
    EXPECT_FALSE(bCheckTimeStamps);
    EXPECT_EQ(Entry(17), 0.0f);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_CHECK_TIMESTAMPS));
    EXPECT_TRUE(TScript::Records("sound").empty());
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(PreferenceCommandsTest, SavingIntoAMissingOrShortFileWritesTheWholeFile) {
    // The empty string stands for no file at all. The other text has three lines, so entry 6 does
    // not exist in it.
    for (const char* pszFile : {"", "1\n0.001\n0\n"}) {
        if (*pszFile)
            WriteText("tolvexparams.ini", pszFile);
        else
            std::filesystem::remove(PathOf("tolvexparams.ini"));
        // A full write takes every entry from memory, the accepted disclaimer in entry 0 included;
        // with this flag off the first line would be 0.
        bDisclaimerAccepted = true;
        TScript::AnswerBox("SET PREFERENCE", "Play Sounds?", kIdYes);
        TScript::AnswerBox("SET PREFERENCE", "save as default setting?", kIdYes);
        pWindow->Find(CM_SOUND);
        // Apart from the sound switch in entry 6 the result equals the accepted defaults. The
        // resolution reads 0.0010 even after the short file with 0.001, because the old lines are
        // not copied.
        EXPECT_EQ(ReadText("tolvexparams.ini"),
                  "1\n0.0010\n0\n0\n0\n0\n1\n1\n1\n1\n0\n2\n1\n1\n2\n1.0\n0\n99\n99\n0\n");
    }
}

TEST_F(PreferenceCommandsTest, PreferencesWithoutMenuItemsAreStillKept) {
    pWindow->AssignMenu(MENU_KIVA); // the planning tool's menu has none of the items
    TScript::AnswerBox("SET PREFERENCE", "Play Sounds?", kIdYes);
    TScript::AnswerBox("SET PREFERENCE", "save as default setting?", kIdYes);
    pWindow->Find(CM_SOUND);
    EXPECT_TRUE(bSoundOn);
    EXPECT_EQ(Entry(6), 1.0f);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(PreferenceCommandsTest, HiddenCommandPlaysTheBeerSound) {
    std::filesystem::create_directories(PathOf("sounds"));
    // The file only has to exist under this name; the script records the sound that is asked for.
    WriteText("sounds/beer.wav", "RIFF");
    bSoundOn = true;
    // SetUp has forgotten the variants, so they are counted here, once beer.wav is in place.
    CountSoundVariants();
    pWindow->Find(CM_PLAY_SOUND);
    const auto sounds = TScript::Records("sound");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].sText, PathOf("sounds/beer.wav"));
}

TEST_F(PreferenceCommandsTest, SetPreferenceEntryNeverLengthensTheFile) {
    WriteText("tolvexparams.ini",
              "1\n0.001\n0\n0\n0\n0\n0\n1\n1\n1\n0\n2\n1\n1\n2\n1.0\n0\n99\n99\n"); // 19 lines
    // Nineteen lines are entries 0 to 18. Entry 19 would have to be appended, so the call returns
    // false and the line count stays at 19, while entry 18 can be replaced.
    EXPECT_FALSE(SetPreferenceEntry(pWindow.get(), 19, 1));
    const std::string text = ReadText("tolvexparams.ini");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 19);
    EXPECT_TRUE(SetPreferenceEntry(pWindow.get(), 18, 5));
    EXPECT_EQ(Entry(18), 5.0f);
    EXPECT_NE(ReadText("tolvexparams.ini").find("5.000000\n"), std::string::npos); // number-list format
    std::filesystem::remove(PathOf("tolvexparams.ini"));
    // A missing file is refused too and not created. Writing a whole file is left to the save
    // offered by the commands.
    EXPECT_FALSE(SetPreferenceEntry(pWindow.get(), 0, 1));
    EXPECT_FALSE(std::filesystem::exists(PathOf("tolvexparams.ini")));
}

TEST_F(PreferenceCommandsTest, LastDirectoryIsTheFolderOfASingleFileOrTheSelectionFolder) {
    std::filesystem::create_directories(PathOf("run 7"));
    // The folder exists on disk but cell1.RA1 is never created. The file's path loses its last
    // part and the bare folder gains a closing slash, so both calls must store the same line.
    SaveLastDirectory(pWindow.get(), PathOf("run 7/cell1.RA1"));
    EXPECT_EQ(ReadText("tolvex.ini"), PathOf("run 7/"));
    SaveLastDirectory(pWindow.get(), PathOf("run 7"));
    EXPECT_EQ(ReadText("tolvex.ini"), PathOf("run 7/"));
    std::string folder;
    LoadLastDirectory(pWindow.get(), folder);
    EXPECT_EQ(folder, PathOf("run 7/"));
}
