// The scenario runner, on a small program that behaves like a first start: it asks for acceptance
// in a dialog when its settings file is missing, writes files, and quits from a menu command.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/dialogs.h"
#include "platform/scenario.h"
#include "platform/services.h"
#include "platform/window.h"

namespace {

// The id of a control is how a scenario reaches it: answer dialog 302 ok 101="1" fills check box
// 101. The static text has -1 because nothing refers to it.
const TControlDef kAgreeControls[] = {
    {TControlKind::Static, -1, "provided as is", 5, 5, 100, 20},
    {TControlKind::CheckBox, 101, "remember", 5, 30, 60, 10},
    {TControlKind::DefPushButton, kIdOk, "agree", 5, 45, 40, 14},
    {TControlKind::PushButton, kIdCancel, "don't agree", 50, 45, 50, 14},
};
// The scenarios name this dialog by its id, 302.
const TDialogDef kAgree{302, "Disclaimer", 120, 65, kAgreeControls};
// Ids 594 and 230 tie four places together: these items, the accelerator table, kCommands and the
// command lines of the scenarios. Exit follows MenuEnd, so it sits in the bar and not in the
// popup.
const TMenuItemDef kItems[] = {MenuPopup("&File"), MenuItem("Sound", 594), MenuEnd(), MenuItem("Exit", 230)};
const TMenuDef kMenu{"MENU_SMALL", kItems};
// Ctrl+S carries the id of the Sound item, so key and menu both arrive at CmSound through Find.
const TAccelDef kAccel[] = {{'S', kModControl, 594}};
const TAccelTableDef kAccelTable{939, kAccel};

// All start-up work happens in the constructor, so the dialog is answered, and a quit possibly
// posted, before the message loop begins.
class TSmallWindow : public TFrameWindow {
  public:
    TSmallWindow() : TFrameWindow(nullptr, "Sedimentation Analysis") {
        AssignMenu(kMenu);
        SetAccelerators(kAccelTable);
        // The paths below are formed by plain concatenation, which relies on the folder ending in
        // a slash.
        std::string folder = GetProgramFolder();
        // A failure here shows as a box with the caption ERROR, which the scenarios rule out with
        // expect no box "ERROR".
        if (!CreateFolder(folder + "temp"))
            MessageBox(nullptr, "could not create " + folder + "temp/", "ERROR", TBoxButtons::Ok);
        std::string params = folder + "tolvexparams.ini";
        // Being able to open the file is the whole test for a first start; its content is not
        // looked at. The temporary stream is closed again before the file is written below.
        if (!std::ifstream(params)) {
            // Only agreement writes the file, so after a refusal the next start asks again. The
            // quit posted on refusal is found by the loop as it starts.
            TDialog d(this, kAgree);
            if (d.Execute() == kIdOk)
                std::ofstream(params) << "1\n";
            else
                PostQuitMessage(0);
        }
    }
    // The body has to follow kCommands, which in turn needs the handlers declared in this class.
    bool Find(int id) override;
    // The option is flipped before the question is asked, so answering no still leaves it changed
    // for this run and merely skips the file.
    void CmSound() {
        bSound = !bSound;
        CheckMenuItem(594, bSound);
        // Opening the stream empties the file, so the leading 1 is written again. After the first
        // Ctrl+S and a yes the file holds "1\n1\n".
        if (MessageBox(this, "save as default setting?", "SET PREFERENCE", TBoxButtons::YesNo) == kIdYes)
            std::ofstream(GetProgramFolder() + "tolvexparams.ini") << "1\n" << (bSound ? 1 : 0) << "\n";
    }
    void CmExit() { PostQuitMessage(0); }
    // The text follows bSound at the time of painting, which lets expect shown check the state
    // after each step.
    void Paint(TDC& dc, bool, const TRect&) override { dc.TextOut(5, 5, bSound ? "sound on" : "sound off"); }
    // Starts as false on each run, even if the settings file holds a saved 1.
    bool bSound = false;
};
const TCommandEntry<TSmallWindow> kCommands[] = {{594, &TSmallWindow::CmSound}, {230, &TSmallWindow::CmExit}};
// The base class is asked only about ids that the table did not handle.
bool TSmallWindow::Find(int id) {
    return RunCommand(*this, kCommands, id) || TFrameWindow::Find(id);
}

class TSmallApp : public TApplication {
  public:
    using TApplication::TApplication;
    // Creating the window runs the whole first-start sequence, so a quit may already be posted
    // when SetMainWindow is reached.
    void InitMainWindow() override { SetMainWindow(new TSmallWindow); }
};

// The runner gets this function in place of main; what it returns is the value that expect exit
// compares.
int SmallMain(int argc, char** argv) {
    TSmallApp app("RIVOrazezuv", argc, argv);
    return app.Run();
}

// Each test works in a folder named after itself, so a settings file from one test cannot turn
// another's first start into a second.
class TScenarioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_folder";
        // Leftovers of an earlier run are deleted first, since an old settings file would suppress
        // the dialog.
        std::system(("rm -rf '" + folder + "' && mkdir '" + folder + "'").c_str());
        char buf[4096];
        // The shell command above uses the relative name; from here on the path is absolute and
        // ends in the slash that the program and the tests count on.
        folder = std::string(getcwd(buf, sizeof buf)) + "/" + folder + "/";
    }
    std::string folder;
};

} // namespace

// The answer to the box may stand after the key that opens it, because the text is read as a whole
// before the program starts. The record 101=1 shows that the answer reached the check box.
TEST_F(TScenarioTest, FirstStartAgreeThenSetAPreference) {
    TScenarioResult r = RunScenarioText(R"(
# first start: the dialog is answered, the sound option is switched on and saved
answer dialog 302 ok 101="1"
key Ctrl+S
answer box "SET PREFERENCE" "save as default" yes
command 230
expect folder "temp" exists
expect file "tolvexparams.ini" equals "1\n1\n"
expect menu 594 checked
expect menu 230 unchecked
expect caption "Sedimentation Analysis"
expect no box "ERROR"
expect record dialog "101=1"
expect exit 0
)",
                                        &SmallMain, folder);
    EXPECT_TRUE(r.bPassed) << r.sReport;
}

TEST_F(TScenarioTest, RefusedDisclaimerEndsAtOnceAndWritesNothing) {
    TScenarioResult r = RunScenarioText(R"(
answer dialog 302 cancel
command 594
expect file "tolvexparams.ini" absent
expect exit 0
)",
                                        &SmallMain, folder);
    // The command is never delivered: the loop ended as it started.
    EXPECT_FALSE(r.bPassed);
    // The one event is command 594; the answer to the dialog does not count as an event.
    EXPECT_NE(r.sReport.find("1 events left undelivered"), std::string::npos) << r.sReport;
    // Both expectations hold, so the scenario fails for the leftover event alone.
    EXPECT_EQ(r.sReport.find("not met"), std::string::npos) << r.sReport;
}

// The file line creates the settings before the program starts. In this ordinary string literal
// \\n reaches the scenario as a backslash and an n, which the runner turns into a line break.
TEST_F(TScenarioTest, SecondStartAsksNothing) {
    TScenarioResult r = RunScenarioText(
        "file \"tolvexparams.ini\" \"1\\n\"\nexpect no box \"ERROR\"\nexpect record menu \"MENU_SMALL\"\n",
        &SmallMain, folder);
    EXPECT_TRUE(r.bPassed) << r.sReport;
    EXPECT_EQ(r.sReport.find("dialog"), std::string::npos) << r.sReport;
}

TEST_F(TScenarioTest, FailuresNameTheLineAndTheUnexpected) {
    TScenarioResult r = RunScenarioText(R"(
file "tolvexparams.ini" "1\n"
key Ctrl+S
expect file "tolvexparams.ini" equals "something else"
expect menu 594 unchecked
)",
                                        &SmallMain, folder);
    EXPECT_FALSE(r.bPassed);
    EXPECT_NE(r.sReport.find("line 4: not met"), std::string::npos) << r.sReport;
    EXPECT_NE(r.sReport.find("line 5: not met"), std::string::npos) << r.sReport;
    // No answer was given for the box that CmSound opens, so it is reported as unexpected.
    EXPECT_NE(r.sReport.find("unexpected interaction: box caption=\"SET PREFERENCE\""), std::string::npos)
        << r.sReport;
}

// Each line has a different mistake: an unknown answer, an unknown modifier, an unknown verb and
// an unclosed quote. All four must be reported, so reading may not stop at the first.
TEST_F(TScenarioTest, MalformedLinesAreReportedAndNothingRuns) {
    TScenarioResult r = RunScenarioText(
        "answer box \"X\" \"y\" maybe\nkey Hyper+Q\nfrobnicate\nexpect file \"x\" \"unterminated\n",
        &SmallMain, folder);
    EXPECT_FALSE(r.bPassed);
    for (const char* line : {"line 1:", "line 2:", "line 3:", "line 4:"})
        EXPECT_NE(r.sReport.find(line), std::string::npos) << line << "\n" << r.sReport;
    // SetUp left the folder empty, so a settings file could only come from a run of the program.
    EXPECT_FALSE(std::ifstream(folder + "tolvexparams.ini").good());
}

TEST_F(TScenarioTest, ReadsScenarioFiles) {
    std::ofstream(folder + "s.txt") << "file \"tolvexparams.ini\" \"1\\n\"\ncommand 230\nexpect exit 0\n";
    TScenarioResult r = RunScenario(folder + "s.txt", &SmallMain, folder);
    EXPECT_TRUE(r.bPassed) << r.sReport;
    // A scenario that cannot be read counts as failed.
    EXPECT_FALSE(RunScenario(folder + "missing.txt", &SmallMain, folder).bPassed);
}

// Command expectations count the commands the loop delivered, by menu and by accelerator alike.
TEST_F(TScenarioTest, CommandExpectationsCountDeliveredCommands) {
    TScenarioResult r = RunScenarioText(R"(
file "tolvexparams.ini" "1\n"
answer box "SET PREFERENCE" "save as default" no
answer box "SET PREFERENCE" "save as default" no
command 594
key Ctrl+S
command 777
expect command 594 handled 2
expect command 594 handled
expect command 777 unhandled 1
expect command 230 handled 0
expect command 594 handled 1
expect command 594 sometimes
)",
                                        &SmallMain, folder);
    EXPECT_FALSE(r.bPassed);
    for (const char* line : {"line 8:", "line 9:", "line 10:", "line 11:"})
        EXPECT_EQ(r.sReport.find(line), std::string::npos) << line << "\n" << r.sReport;
    EXPECT_NE(r.sReport.find("line 12: not met"), std::string::npos) << r.sReport;
    EXPECT_NE(r.sReport.find("line 13: cannot use expectation"), std::string::npos) << r.sReport;
    // the result keeps the records in delivery order, each stamped with the real time it was made
    std::vector<int> commands;
    double previous = 0;
    // The time check covers records of all kinds, not only commands.
    for (const TScriptRecord& record : r.records) {
        if (record.sKind == "command") commands.push_back(record.nId);
        EXPECT_GE(record.dWallSeconds, previous) << record.Line();
        previous = record.dWallSeconds;
    }
    // Ctrl+S appears as command 594, and 777 is recorded although nothing handled it.
    EXPECT_EQ(commands, (std::vector<int>{594, 594, 777}));
    // Stamps that were all left at 0 would pass the order check above; this excludes them.
    EXPECT_GT(previous, 0);
}

// A journey's steps are checked where they end: each over what it recorded, the files then and the window
// painted afresh then; a failed expectation names its step and line.
TEST_F(TScenarioTest, StepsAreCheckedWhereTheyEnd) {
    // The second step sees the file as the first left it, since the answer no writes nothing. Its
    // count is 1 although 594 ran twice in the whole run, because a step counts its own records.
    TScenarioResult r = RunScenarioText(R"(
file "tolvexparams.ini" "1\n"
expect exit 0
step "switch the sound on and save it"
key Ctrl+S
answer box "SET PREFERENCE" "save as default" yes
expect box "SET PREFERENCE" "save as default"
expect shown "sound on"
expect not shown "sound off"
expect file "tolvexparams.ini" equals "1\n1\n"
expect caption "Sedimentation Analysis"
step "switch it off without saving"
key Ctrl+S
answer box "SET PREFERENCE" "save as default" no
expect shown "sound off"
expect file "tolvexparams.ini" equals "1\n1\n"
expect command 594 handled 1
)",
                                        &SmallMain, folder);
    EXPECT_TRUE(r.bPassed) << r.sReport;

    r = RunScenarioText(R"(
file "tolvexparams.ini" "1\n"
step "switch the sound on"
key Ctrl+S
answer box "SET PREFERENCE" "save as default" no
expect shown "sound off"
expect file "tolvexparams.ini" equals "1\n1\n"
expect menu 594 checked
step "nothing"
expect box "SET PREFERENCE" "save as default"
)",
                        &SmallMain, folder);
    EXPECT_FALSE(r.bPassed);
    for (const char* line : {"line 6: step \"switch the sound on\": not met: expect \"shown\" \"sound off\"",
                             "line 7: step \"switch the sound on\": not met: expect \"file\"",
                             "line 8: step \"switch the sound on\": cannot use expectation: \"menu\"",
                             "line 10: step \"nothing\": not met: expect \"box\""})
        EXPECT_NE(r.sReport.find(line), std::string::npos) << line << "\n" << r.sReport;
}
