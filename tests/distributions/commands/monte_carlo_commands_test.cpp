// The dialogues of the two Monte Carlo commands, scripted against recording entry points of the engine.
#include <string>
#include <vector>

#include "distributions/commands/monte_carlo_commands.h"
#include "app/ui_mode.h"
#include "tests/app/run_fit_fixture.h"

namespace {

// Scripts the dialogues of the two Monte Carlo commands and checks which engine calls they lead
// to, without running a simulation. The functions below stand in for the engine's entry points,
// and each appends one line of text with its arguments to this shared list. The fixture empties
// the list and installs them before each test, then puts the previous entry points back. A test
// queues its answers first, sends the command through the window, and compares the list with the
// expected sequence.
std::vector<std::string> vCalls;

// Every number goes through %g, so counts are passed as doubles too. Its six significant digits
// turn the float 0.68f back into "0.68", which lets the tests compare plain text. Arguments the
// format does not use are ignored.
std::string Format(const char* format, double a = 0, double b = 0, double c = 0, double d = 0) {
    char text[300];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}
// The path is appended outside Format, so its fixed buffer cannot cut off a long folder name. The
// trailing 1 or 0 records the answer about writing a file at each iteration.
void RecordRun(TXLAWindow*, int n, float level, const char* file, bool each) {
    vCalls.push_back(Format("run(%g,%g,", n, double(level)) + file + (each ? ",1)" : ",0)"));
}
void Bands(float level) {
    vCalls.push_back(Format("bands(%g)", double(level)));
}
void RunSw(TXLAWindow*, int n, float level, float a, float b, const char* file, bool each) {
    vCalls.push_back(Format("runSw(%g,%g,%g,%g,", n, double(level), double(a), double(b)) + file +
                     (each ? ",1)" : ",0)"));
}
void ReportSw(TXLAWindow*, float a, float b, float level) {
    vCalls.push_back(Format("reportSw(%g,%g,%g)", double(a), double(b), double(level)));
}
void End(TXLAWindow*) {
    vCalls.push_back("end");
}

class MonteCarloCommandsTest : public TRunFitTest {
  protected:
    void SetUp() override {
        TRunFitTest::SetUp();
        vCalls.clear();
        // Installed ahead of the skip below, because TearDown runs for a skipped test as well and
        // must find the real entry points in previous.
        previous = SetMonteCarloEntryPoints({&RecordRun, &Bands, &RunSw, &ReportSw, &End});
        if (iUserInterfaceMode) GTEST_SKIP() << "the analysis program";
        LoadScans(2, 10);
        // Both commands need a continuous model; the guard test clears this flag to show that
        // nothing happens without it.
        bModelContinuous = 1;
    }
    void TearDown() override {
        SetMonteCarloEntryPoints(previous);
        TRunFitTest::TearDown();
    }
    TMonteCarloEntryPoints previous{};
    const std::string kCaption = "Monte Carlo for Distributions";
};

TEST_F(MonteCarloCommandsTest, DistributionsDialogue) {
    const std::string folder = PathOf("mc") + "/";
    TScript::AnswerBox(kCaption, "", kIdYes);
    // A fractional count is cut, not rounded: 2.7 reaches the engine as 2.
    TScript::AnswerInput("2.7");
    TScript::AnswerInput("0.68");
    // Only the folder with its closing slash is passed on; the file name is a placeholder that the
    // expected call no longer contains.
    TScript::AnswerSaveFile(folder + "mc.dat");
    TScript::AnswerBox("SET PREFERENCE", "write distribution to file at each iteration?", kIdYes);
    // After the run the level question repeats. Each number entered redraws the bands, and Cancel
    // leaves the loop.
    TScript::AnswerInput("0.9");
    TScript::AnswerInput("0.5");
    TScript::CancelInput();
    ASSERT_TRUE(pWindow->Find(CM_MONTE_CARLO_DISTRIBUTIONS));
    // The first level, 0.68, goes to the run itself and causes no separate bands call. "end" comes
    // once, after the loop.
    EXPECT_EQ(vCalls, (std::vector<std::string>{"run(2,0.68," + folder + ",1)", "bands(0.9)", "bands(0.5)", "end"}));
    const auto boxes = TScript::Records("box");
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sText, "This Monte-Carlo routine will show the statistics only arising from the distribution "
                              "and regularization.\n - continue?");
    const auto inputs = TScript::Records("input");
    // Two inputs before the run and three at the repeated level question, the cancelled one
    // included.
    ASSERT_EQ(inputs.size(), 5u);
    EXPECT_EQ(inputs[0].sText, "number of simulations");
    EXPECT_FLOAT_EQ(std::stof(inputs[0].sDetail), 100);
    EXPECT_EQ(inputs[1].sText, "confidence level for display");
    EXPECT_FLOAT_EQ(std::stof(inputs[1].sDetail), 0.68f);
    EXPECT_EQ(inputs[2].sText, "change confidence level");
    EXPECT_FLOAT_EQ(std::stof(inputs[2].sDetail), 0.68f);
    EXPECT_FLOAT_EQ(std::stof(inputs[3].sDetail), 0.9f); // offered the current level
    const auto save = TScript::Records("save-file");
    ASSERT_EQ(save.size(), 1u);
    EXPECT_EQ(save[0].sCaption, "select directory (keep dummy filename) for Distributions");
    EXPECT_NE(save[0].sDetail.find("mc.dat"), std::string::npos);
    EXPECT_EQ(CursorChanges().back(), "arrow");
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(MonteCarloCommandsTest, SwDialogue) {
    const std::string folder = PathOf("mc") + "/";
    TScript::AnswerBox(kCaption, "", kIdYes);
    // Number of simulations, confidence level, then the left and right integration limits.
    for (const char* answer : {"100", "0.68", "1", "10"})
        TScript::AnswerInput(answer);
    TScript::AnswerSaveFile(folder + "mc.dat");
    TScript::AnswerBox("SET PREFERENCE", "", kIdNo);
    // Each further pair of limits is preceded by this question, and only a completed pair is
    // reported.
    TScript::AnswerBox(kCaption, "other integration limits?", kIdYes);
    TScript::AnswerInput("2");
    TScript::AnswerInput("5");
    TScript::AnswerBox(kCaption, "other integration limits?", kIdYes);
    TScript::CancelInput(); // Cancel at a limit ends the loop as No does
    ASSERT_TRUE(pWindow->Find(CM_MONTE_CARLO_SW));
    // The first limits, 1 and 10, go into the run. The report for 2 to 5 reuses the level 0.68
    // without asking for it again.
    EXPECT_EQ(vCalls, (std::vector<std::string>{"runSw(100,0.68,1,10," + folder + ",0)", "reportSw(2,5,0.68)", "end"}));
    const std::string message = TScript::Records("box")[0].sText;
    // The text is compared in full. The last sentence has no line break, so the question follows
    // it directly.
    const std::vector<std::string> pieces = {
        "This Monte-Carlo routine will show the statistics only arising from the distribution and "
        "regularization.\n",
        "It will not optimize at each step non-linear parameters (such as meniscus value) but considers them "
        "fixed.\n",
        "If you need to consider their influence on confidence limits on integrated sw, too, you can use the "
        "Monte-Carlo procedure\n",
        "to the hybrid discrete/continuous distribution of BRIMLET (slow), or, alternatively, do a two-step "
        "analysis of determining confidence intervals\n",
        "of the nonlinear parameter first, and then apply the present Monte-Carlo for distributions procedure to "
        "the extreme values (faster).",
        " - continue?"};
    std::string joined;
    for (const auto& p : pieces)
        joined += p;
    EXPECT_EQ(message, joined);
    const auto inputs = TScript::Records("input");
    // Four inputs before the run, two for the second pair of limits, and the one that was
    // cancelled.
    ASSERT_EQ(inputs.size(), 7u);
    EXPECT_EQ(inputs[1].sText, "confidence level of regularization (P-value, recommended 0.68)");
    EXPECT_EQ(inputs[2].sText, "left integration limit (smin)");
    EXPECT_EQ(inputs[3].sText, "right integration limit (smax)");
    EXPECT_FLOAT_EQ(std::stof(inputs[3].sDetail), 10);
    EXPECT_FLOAT_EQ(std::stof(inputs[6].sDetail), 2); // offered the last values
    EXPECT_EQ(CursorChanges().back(), "arrow");
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// Cancel before the computation changes nothing; without a continuous model nothing happens; in help mode
// only the help is offered.
TEST_F(MonteCarloCommandsTest, CancelModelAndHelpGuards) {
    // Three ways out before the run: No at the first question, Cancel at the confidence level, and
    // Cancel in the file dialog after all four numbers.
    TScript::AnswerBox(kCaption, "", kIdNo);
    ASSERT_TRUE(pWindow->Find(CM_MONTE_CARLO_DISTRIBUTIONS));
    TScript::AnswerBox(kCaption, "", kIdYes);
    TScript::AnswerInput("100");
    TScript::CancelInput();
    ASSERT_TRUE(pWindow->Find(CM_MONTE_CARLO_DISTRIBUTIONS));
    TScript::AnswerBox(kCaption, "", kIdYes);
    for (const char* answer : {"100", "0.68", "1", "10"})
        TScript::AnswerInput(answer);
    TScript::CancelFileDialog();
    ASSERT_TRUE(pWindow->Find(CM_MONTE_CARLO_SW));
    // Not even "end" is recorded, so a dialogue left early makes no engine call at all.
    EXPECT_TRUE(vCalls.empty());

    bModelContinuous = 0;
    // Drops the boxes of the cancelled dialogues, which would otherwise be counted below.
    TScript::ClearTranscript();
    ASSERT_TRUE(pWindow->Find(CM_MONTE_CARLO_DISTRIBUTIONS));
    EXPECT_TRUE(TScript::Records("box").empty());

    bModelContinuous = 1;
    for (int nId : {CM_MONTE_CARLO_DISTRIBUTIONS, CM_MONTE_CARLO_SW}) {
        TScript::ClearTranscript();
        // Set again for each command, since offering the help switches the mode off.
        pWindow->bHelpMode = true;
        TScript::AnswerBox("HELP", "", kIdNo);
        ASSERT_TRUE(pWindow->Find(nId));
        EXPECT_FALSE(pWindow->bHelpMode);
        // The single box is the help question; the command's own opening question does not appear.
        EXPECT_EQ(TScript::Records("box").size(), 1u);
    }
    // Clearing the transcript leaves this list alone, so the check covers every command sent in
    // this test.
    EXPECT_TRUE(vCalls.empty());
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

} // namespace
