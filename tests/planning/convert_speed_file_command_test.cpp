// Command 928, "convert speed file <-> EQU methods file": the dialogue and the files it writes.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/txla_window.h"
#include "numerics/services/preference_values.h"
#include "resources/command_ids.h"
#include "tests/app/app_fixture.h"

namespace {

// Drives the conversion command end to end with scripted dialogues. Each test writes an input
// file, queues the answers in the order the command asks for them, calls CmConvertSpeedFile and
// then checks the transcript and the files left behind. The window is built anew for each test and
// released before the base class tears down, the reverse of the order in SetUp.
class ConvertSpeedFileTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        bDisclaimerAccepted = true; // no disclaimer at construction
        SetupProgramPaths();
        pWindow = std::make_unique<TXLAWindow>(nullptr, "Sedimentation Analysis");
    }
    void TearDown() override {
        pWindow.reset();
        TProgramFolderTest::TearDown();
    }
    bool Exists(const std::string& name) const { return std::ifstream(PathOf(name)).good(); }
    std::unique_ptr<TXLAWindow> pWindow;
};

} // namespace

TEST_F(ConvertSpeedFileTest, SpeedStepsToMethod) {
    WriteText("run1.txt", "0\t20000\t300\n7200\t15000\t200\n");
    TScript::AnswerSaveFile(PathOf("run1.txt"));
    TScript::AnswerSaveFile(PathOf("run1.EQU"));
    // The answers are taken in the order of the prompts checked below. The last two, 5 and 3, come
    // back as the scan counts of the first and third method rows.
    TScript::AnswerInput("20");
    TScript::AnswerInput("90");
    TScript::AnswerInput("5");
    TScript::AnswerInput("3");
    pWindow->CmConvertSpeedFile();

    auto dialogs = TScript::Records("save-file");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].sDetail, PathOf("speedsteps.txt")); // proposed in the program folder
    EXPECT_EQ(dialogs[1].sDetail, PathOf("run1.EQU"));       // the input's name with the method extension
    auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 4u);
    EXPECT_EQ(inputs[0].sText, "temperature (C)");
    EXPECT_EQ(inputs[0].sCaption, "create EQU method");
    EXPECT_EQ(inputs[1].sText, "scan cycle time (sec)");
    EXPECT_EQ(inputs[2].sText, "max # of scans per step");
    EXPECT_EQ(inputs[3].sText, "# of final scans");
    EXPECT_EQ(inputs[3].sCaption, "CALCULATE MINIMUM TIME TO EQ");

    std::string method = ReadText("run1.EQU");
    // A row is six lines: speed, acceleration, time, temperature, scans, NO. The first ramp takes
    // 1.5 * 20000 / 300 = 100 s, cut to 0:01, and the hold is the remaining 7200 - 60 s = 1:59.
    // The second ramp, 1.5 * 5000 / 200 = 37.5 s, is cut to 0:00.
    const std::string rows =
        "20000\n300\n0:01\n20\n5\nNO\n20000\n300\n1:59\n20\n0\nNO\n15000\n200\n0:00\n20\n3\nNO\n";
    EXPECT_EQ(method.substr(0, rows.size()), rows);
    EXPECT_TRUE(Exists("run1.MethodRows.txt"));
    auto starts = TScript::Records("start");
    ASSERT_EQ(starts.size(), 1u); // the converted file is shown, without a shell
    EXPECT_EQ(starts[0].sDetail, "desktop");
    EXPECT_NE(starts[0].sText.find(PathOf("run1.EQU")), std::string::npos);
}

TEST_F(ConvertSpeedFileTest, MethodToSpeedSteps) {
    // The subfolder tells a proposal beside the method from one in the program folder.
    std::filesystem::create_directory(PathOf("run2"));
    WriteText("run2/plan.EQU", "20000\n300\n0:01\n20\n0\nNO\n20000\n300\n1:59\n20\n0\nNO\n"
                               "15000\n200\n0:00\n20\n3\nNO\n15000\n200\nhold\n20\n0\nNO");
    // No input is queued: the rows before the speed change take 0 scans, so no scan cycle time is
    // needed. Their 0:01 + 1:59 put the second step at 7200 s.
    TScript::AnswerSaveFile(PathOf("run2/plan.EQU"));
    TScript::AnswerSaveFile(PathOf("run2/speedsteps.txt"));
    pWindow->CmConvertSpeedFile();
    auto dialogs = TScript::Records("save-file");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].sDetail, PathOf("run2/speedsteps.txt")); // proposed beside the method
    EXPECT_EQ(ReadText("run2/speedsteps.txt"),
              "0.000000\t20000.000000\t300.000000\n7200.000000\t15000.000000\t200.000000\n");
    EXPECT_EQ(TScript::Records("start").size(), 1u);
}

TEST_F(ConvertSpeedFileTest, CancelEndsTheCommand) {
    WriteText("run3.txt", "0\t20000\t300\n7200\t15000\t200\n");
    // Three runs are abandoned, each one later than the last: at the input file, at the output
    // file, and at the scan cycle time once the temperature is given.
    TScript::CancelFileDialog();
    pWindow->CmConvertSpeedFile();

    TScript::AnswerSaveFile(PathOf("run3.txt"));
    TScript::CancelFileDialog();
    pWindow->CmConvertSpeedFile();

    TScript::AnswerSaveFile(PathOf("run3.txt"));
    TScript::AnswerSaveFile(PathOf("run3.EQU"));
    TScript::AnswerInput("20");
    TScript::CancelInput();
    pWindow->CmConvertSpeedFile();

    EXPECT_FALSE(Exists("run3.EQU"));
    EXPECT_TRUE(TScript::Records("start").empty());

    // a one-step file is written as a method but, as it has no speed steps, not shown
    WriteText("one.txt", "0\t15000\t280\n");
    TScript::AnswerSaveFile(PathOf("one.txt"));
    TScript::AnswerSaveFile(PathOf("one.EQU"));
    for (const char* answer : {"20", "90", "1", "0"})
        TScript::AnswerInput(answer);
    pWindow->CmConvertSpeedFile();
    EXPECT_TRUE(Exists("one.EQU"));
    EXPECT_TRUE(TScript::Records("start").empty());
}
