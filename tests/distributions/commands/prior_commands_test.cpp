// The prior-probability commands: the dialog "Generate Prior Probability From Peaks" (one table of cases),
// its file choice, the help mode, the f/f0 questions of the c(s,f/f0) models, and "Prior Knowledge of
// Discrete Species" with its report, viewer and menu marks.
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "distributions/commands/prior_commands.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "distributions/prior_knowledge.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "tests/app/params_fixture.h"

namespace {

using Fields = std::map<int, std::string>;

// Drives the prior-probability commands through the real window and checks what they leave behind:
// the peak rows, the prior switches, the menu marks and the recorded boxes, dialogs, inputs and
// starts. A test queues the user's answers first, then sends the command, then reads the globals
// and the transcript. The prior state is global, so ResetHere clears it before and after each
// test, and the table test calls it again for every case.
class PriorCommandsTest : public TParamsTest {
  protected:
    void SetUp() override {
        TParamsTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for here
        // before the set-up goes on.
        if (IsSkipped()) return;
        ResetHere();
        // The c(s) model is the default here because the size-shape models ask extra f/f0
        // questions; the test for those switches the flags itself.
        bModelDiscreteSpecies = 0;
        bModelContinuous = bModelCofS = 1;
        oldDataDirectory = szDataDirectory;
        // The discrete-species report is expected in the data directory, so that points at the
        // test's own folder and the old value is put back in TearDown.
        szDataDirectory = PathOf("");
    }
    void TearDown() override {
        ResetHere();
        szDataDirectory = oldDataDirectory;
        TParamsTest::TearDown();
    }
    static void ResetHere() {
        FreeDistributionGrid();
        FreePriorTable();
        bUsePriorProbability = bUseFf0Prior = 0;
        bDiscreteSpeciesPrior = bBoundaryPriorLoaded = bDropDiscretePriorAtNextRun = bSelectPeaksForDialog = 0;
        SyncPriorTable();
        // Typed peaks empty szPriorFileName, yet "From File" still finds the file afterwards. Both
        // names are therefore cleared, or a file of an earlier test would be found where none was
        // chosen.
        szLastPriorFile.clear();
        szPriorFileName.clear();
        for (TPriorPeak& p : PriorPeaks)
            p = TPriorPeak{};
        for (TPriorPeak& p : Ff0PriorPeaks)
            p = TPriorPeak{};
    }
    // The distribution of three peaks on 0, 0.1, ..., 10 S (1 at 2 S, 0.6 at 2.55 S overlapping it, 0.5 at
    // 7 S), loaded from a file with its plot, as after a run.
    void LoadThreePeaks() {
        std::ofstream file(PathOf("cs.dat"));
        for (int j = 0; j <= 100; ++j) {
            // Computed from the index rather than summed up, so that rounding does not build up
            // over the 101 points.
            const double s = 0.1 * j;
            // On this grid the first two peaks leave a valley at 2.3 S: the sum is about 1 at 2.0,
            // 0.36 at 2.3 and 0.58 at 2.5. The peak at 7 S stands alone, with the area 0.5 x 0.25
            // x sqrt(pi) = 0.2216.
            file << s << " "
                 << std::exp(-std::pow((s - 2) / 0.25, 2)) + 0.6 * std::exp(-std::pow((s - 2.55) / 0.2, 2)) +
                        0.5 * std::exp(-std::pow((s - 7) / 0.25, 2))
                 << "\n";
        }
        // Closed before loading, so that the buffered text is in the file when it is read.
        file.close();
        LoadDistributionFromFile(PathOf("cs.dat").c_str());
        BuildDistributionPlot();
        ASSERT_NE(pDistributionCurve, nullptr);
    }
    // Sends the menu command; the answers it will need must be queued before this call.
    void Prior() { pWindow->Find(CM_USE_PRIOR_PROBABILITIES); }

    std::string oldDataDirectory;
};

// Rows 1..10 of the dialog unchecked with zeros, then the given fields.
Fields Dialog(const Fields& fields) {
    Fields all;
    // Row r + 1 has its check box at 778 + r, position at 788 + r, width at 798 + r and amplitude
    // at 808 + r; row 3, for example, is 780, 790, 800 and 810.
    for (int r = 0; r < 10; ++r) {
        all[778 + r] = "0";
        all[788 + r] = all[798 + r] = all[808 + r] = "0";
    }
    // Applied last, so that the given fields override the zeros.
    for (const auto& [id, text] : fields)
        all[id] = text;
    return all;
}

} // namespace

TEST_F(PriorCommandsTest, DialogRowsSourcesAndUsePrior) {
    struct Case {
        const char* name;
        // The same fields can mean opposite things depending on this: the third and fourth cases
        // type identical answers, and only the earlier state makes one switch the prior on and the
        // other switch it off.
        bool bPriorBefore;
        Fields fields;
        bool bPriorAfter;
        TPriorPeak row1, row2, row3;
    };
    // Width -1 marks a row that is not in use; 0 cannot do so, because it is a valid width, as in
    // {3, 0, 0.5}.
    const TPriorPeak absent{0, -1, 0};
    const Case cases[] = {
        {"checked rows taken, unchecked absent", true,
         {{818, "1"}, {820, "1"}, {778, "1"}, {788, "2.5"}, {798, "0.3"}, {808, "1"}, {789, "4"}, {809, "2"}},
         true, {2.5f, 0.3f, 1}, absent, absent},
        {"amplitude 0 in row 1 switches the prior off", true,
         {{818, "1"}, {820, "1"}, {778, "1"}, {788, "2.5"}, {798, "0"}, {808, "0"}}, false, absent, absent, absent},
        {"a source counts as Use Prior when it was off", false,
         {{818, "0"}, {820, "1"}, {778, "1"}, {788, "3"}, {798, "0"}, {808, "0.5"}}, true, {3, 0, 0.5f}, absent,
         absent},
        {"Use Prior unchecked with the prior on: off", true,
         {{818, "0"}, {820, "1"}, {778, "1"}, {788, "3"}, {798, "0"}, {808, "0.5"}}, false, {3, 0, 0.5f}, absent,
         absent},
        {"row 3 after an unchecked row 2 is kept", true,
         {{818, "1"}, {820, "1"}, {778, "1"}, {788, "2"}, {808, "1"}, {780, "1"}, {790, "6"}, {800, "0.5"},
          {810, "3"}},
         true, {2, 0, 1}, absent, {6, 0.5f, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetHere();
        bUsePriorProbability = c.bPriorBefore;
        // Cleared per case, so that the check for message boxes below sees only this one.
        TScript::ClearTranscript();
        TScript::AnswerDialog(776, Dialog(c.fields), kIdOk);
        Prior();
        EXPECT_EQ(TScript::Failures().size(), 0u);
        EXPECT_EQ(bUsePriorProbability, c.bPriorAfter);
        EXPECT_EQ(pWindow->IsMenuItemChecked(CM_USE_PRIOR_PROBABILITIES), c.bPriorAfter);
        // The peak array is counted from 1 like the rows of the dialog.
        for (const auto& [row, want] : {std::pair{1, c.row1}, std::pair{2, c.row2}, std::pair{3, c.row3}}) {
            EXPECT_FLOAT_EQ(PriorPeaks[row].fPosition, want.fPosition) << row;
            EXPECT_FLOAT_EQ(PriorPeaks[row].fWidth, want.fWidth) << row;
            EXPECT_FLOAT_EQ(PriorPeaks[row].fAmplitude, want.fAmplitude) << row;
        }
        EXPECT_TRUE(TScript::Records("box").empty());
    }
    // The kept row 3 is shown unchecked with zeros next time (the list ends at row 2), and dropped by OK.
    TScript::ClearTranscript();
    // Continues from the state the last case left, so that case has to stay last in the table. No
    // field is given, so OK takes the values as the dialog shows them.
    TScript::AnswerDialog(776, {}, kIdOk);
    Prior();
    EXPECT_EQ(Shown(778), "1");
    EXPECT_EQ(Shown(788), "2.000 ");
    EXPECT_EQ(Shown(780), "0");
    EXPECT_EQ(Shown(790), "0.000 ");
    EXPECT_EQ(Shown(777), "no filename selected");
    EXPECT_EQ(Shown(820), "1");
    EXPECT_EQ(PriorPeaks[3].fWidth, -1);
}

// A text that is no number (a decimal comma, a number run on into letters, a negative amplitude) is refused
// as every number field refuses it, naming the field where a label names it, with the dialog open again.
TEST_F(PriorCommandsTest, NonNumberIsRefusedWithTheDialogOpenAndCancelAppliesNothing) {
    PriorPeaks[1] = {2, 0, 1};
    bUsePriorProbability = 1;
    // Each refused entry uses up one dialog answer and one box answer, so they are queued in
    // pairs. "2,5" and "12abc" begin with a valid number and would pass if reading simply stopped
    // at the first bad character. Field 797 is the position of row 10, the last one.
    for (const auto& [nField, pszText] : std::initializer_list<std::pair<int, const char*>>{
             {808, "-1"}, {788, "abc"}, {788, "2,5"}, {798, "0,003"}, {808, "4,5"}, {797, "12abc"}}) {
        TScript::AnswerDialog(776, {{nField, pszText}}, kIdOk);
        TScript::AnswerBox("Input Error", "Invalid Entry", kIdOk);
    }
    // Unchecking 818 would switch the prior off if Cancel applied it, so the prior still being 1
    // below shows that it did not.
    TScript::AnswerDialog(776, {{818, "0"}}, kIdCancel);
    Prior();
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 6u);
    for (const TScriptRecord& box : boxes) {
        EXPECT_EQ(box.sCaption, "Input Error");
        EXPECT_EQ(box.sOwner, "dialog 776");
    }
    // Six refusals and the final cancelled showing make seven.
    EXPECT_EQ(TScript::Records("dialog").size(), 7u);
    EXPECT_EQ(bUsePriorProbability, 1);
    EXPECT_FLOAT_EQ(PriorPeaks[1].fPosition, 2);
}

TEST_F(PriorCommandsTest, PriorFileIsChosenSwitchedAndRefused) {
    // Cancelled file choice: the error box, the prior off.
    TScript::AnswerDialog(776, {{818, "1"}, {821, "1"}}, kIdOk);
    TScript::CancelFileDialog();
    Prior();
    const auto files = TScript::Records("open-file");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].sCaption, "Select Prior Probability Data File");
    EXPECT_EQ(vErrors, std::vector<std::string>{"Could Not Open MaxEnt Prior File"});
    EXPECT_EQ(bUsePriorProbability, 0);

    // "From File" before any file was chosen: refused without opening anything.
    vErrors.clear();
    // Field 819 takes the file used before, whereas 821 asks for a new one; no file answer is
    // queued here.
    TScript::AnswerDialog(776, {{818, "1"}, {819, "1"}}, kIdOk);
    Prior();
    EXPECT_EQ(vErrors, std::vector<std::string>{"Could Not Open MaxEnt Prior File"});
    EXPECT_EQ(bUsePriorProbability, 0);
    EXPECT_TRUE(szPriorFileName.empty());

    // A chosen file is used; the typed peaks switch it off; "From File" switches it on again.
    vErrors.clear();
    WriteText("prior.dat", "1 1\n2 2\n");
    TScript::AnswerDialog(776, {{818, "1"}, {821, "1"}}, kIdOk);
    TScript::AnswerOpenFiles({PathOf("prior.dat")});
    Prior();
    EXPECT_EQ(szPriorFileName, PathOf("prior.dat"));
    EXPECT_EQ(bUsePriorProbability, 1);
    // Cancelling is used just to look: the transcript keeps what the dialog showed while nothing
    // is applied. A file picked through 821 comes back as 819, so the choice is not asked for
    // again.
    TScript::AnswerDialog(776, {}, kIdCancel);
    Prior();
    EXPECT_EQ(Shown(777), PathOf("prior.dat"));
    EXPECT_EQ(Shown(819), "1");
    EXPECT_EQ(Shown(821), "0");
    TScript::AnswerDialog(776, {{820, "1"}, {778, "1"}, {788, "3"}, {808, "1"}}, kIdOk);
    Prior();
    EXPECT_TRUE(szPriorFileName.empty());
    // No file answer is queued: the name must come from memory, although the typed peaks had
    // emptied szPriorFileName.
    TScript::AnswerDialog(776, {{819, "1"}, {820, "0"}}, kIdOk);
    Prior();
    EXPECT_EQ(szPriorFileName, PathOf("prior.dat"));
    EXPECT_TRUE(vErrors.empty());
}

TEST_F(PriorCommandsTest, HelpModeOffersHelpOnly) {
    pWindow->bHelpMode = true;
    TScript::AnswerBox("HELP", "", kIdNo);
    Prior();
    EXPECT_EQ(TScript::Records("box").size(), 1u);
    EXPECT_TRUE(TScript::Records("dialog").empty());
    // Help mode ends with the one question, even when the help is declined.
    EXPECT_FALSE(pWindow->bHelpMode);
}

TEST_F(PriorCommandsTest, SizeShapeModelsAskForTheFf0Prior) {
    bModelCofS = 0;
    bModelCofSff0 = 1;
    // These stored values become the defaults of the inputs: width 0.1 is offered as 0.2 and
    // amplitude 0.02 as 20.
    Ff0PriorPeaks[1] = {1.2f, 0.1f, 0.02f};
    // Cancelling the peak dialog does not end the command for these models; the f/f0 questions
    // still follow.
    TScript::AnswerDialog(776, {}, kIdCancel);
    TScript::AnswerBox("REGULARIZATION", "use prior probability?", kIdNo);
    TScript::AnswerBox("REGULARIZATION", "assemble prior p(f/f0) from Gaussians?", kIdYes);
    TScript::AnswerInput("1.5");  // at (f/f0)-value
    TScript::AnswerInput("0.4");  // width, stored as half
    TScript::AnswerInput("50");   // enhancement, stored x 0.001
    // A position of 0 ends the list before width and enhancement are asked, so there are three
    // inputs for row 1 and one for row 2, four in all.
    TScript::AnswerInput("0");    // row 2: the list ends
    Prior();
    const auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 4u);
    EXPECT_EQ(inputs[0].sText, "at (f/f0)-value");
    EXPECT_EQ(inputs[0].sCaption, "REGULARIZATION");
    EXPECT_EQ(inputs[1].sText, "width ");
    EXPECT_EQ(TextToFloat(inputs[1].sDetail.c_str()), 0.2f) << "twice the stored width";
    EXPECT_EQ(inputs[2].sText, "enhancement (default 10-100) ");
    EXPECT_FLOAT_EQ(TextToFloat(inputs[2].sDetail.c_str()), 20.0f) << "1000 x the stored value";
    EXPECT_FLOAT_EQ(Ff0PriorPeaks[1].fPosition, 1.5f);
    EXPECT_FLOAT_EQ(Ff0PriorPeaks[1].fWidth, 0.2f);
    EXPECT_FLOAT_EQ(Ff0PriorPeaks[1].fAmplitude, 0.05f);
    EXPECT_EQ(Ff0PriorPeaks[2].fPosition, 0);
    EXPECT_EQ(bUseFf0Prior, 1);
    EXPECT_EQ(bUsePriorProbability, 0);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_USE_PRIOR_PROBABILITIES)) << "either prior checks the item";

    // Cancelling row 1's position clears the f/f0 prior.
    TScript::AnswerDialog(776, {}, kIdCancel);
    TScript::AnswerBox("REGULARIZATION", "use prior probability?", kIdNo);
    TScript::AnswerBox("REGULARIZATION", "assemble prior p(f/f0) from Gaussians?", kIdYes);
    TScript::CancelInput();
    Prior();
    EXPECT_EQ(bUseFf0Prior, 0);
    EXPECT_EQ(Ff0PriorPeaks[1].fPosition, 0);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_USE_PRIOR_PROBABILITIES));
}

TEST_F(PriorCommandsTest, DiscreteSpeciesFromTheDistributionRunAndReport) {
    // Nothing without a distribution.
    pWindow->Find(CM_PRIOR_KNOWLEDGE_DISCRETE_SPECIES);
    EXPECT_TRUE(TScript::Records().empty() || TScript::Records("start").empty());
    EXPECT_EQ(bDiscreteSpeciesPrior, 0);

    LoadThreePeaks();
    // Marked beforehand, so that the test can see the command move the mark to maximum entropy.
    pWindow->CheckMenuItem(CM_REGULARIZATION_SECOND_DERIVATIVE, true);
    TScript::ClearTranscript();
    pWindow->Find(CM_PRIOR_KNOWLEDGE_DISCRETE_SPECIES);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_USE_PRIOR_PROBABILITIES));
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_REGULARIZATION_MAX_ENT));
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_REGULARIZATION_SECOND_DERIVATIVE));
    // The command switches the prior on for its own run only, while the discrete-species prior
    // stays in force, flagged to be dropped when the user next presses Run.
    EXPECT_EQ(bUsePriorProbability, 0) << "off again after its run";
    EXPECT_EQ(bDropDiscretePriorAtNextRun, 1);
    EXPECT_EQ(bDiscreteSpeciesPrior, 1);
    EXPECT_EQ(bPriorFromCurve, 1);
    const std::string report = ReadText("DiscInts.dat");
    // rfind with position 0 finds the text only at the very start, so the report has to open with
    // peak 1.
    EXPECT_EQ(report.rfind("peak #1: from ", 0), 0u) << report;
    EXPECT_NE(report.find("\npeak #3: from 6.90 - 7.20S, sw = "), std::string::npos) << report;
    // The peaks keep the numbers they were found under: the one at 2.55 S overlaps its neighbour
    // and is left out, so 3 follows 1 in the report. In the dialog rows below the numbering closes
    // up and the peak at 7 S fills row 2.
    EXPECT_EQ(report.find("peak #2"), std::string::npos);
    EXPECT_NE(report.find("\n\nOTHER MATERIAL:  "), std::string::npos);
    const auto starts = TScript::Records("start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].sText, "xdg-open\n" + PathOf("DiscInts.dat"));

    // The next Run drops the discrete-species prior.
    pWindow->Find(CM_RUN);
    EXPECT_EQ(bDiscreteSpeciesPrior, 0);
    EXPECT_EQ(bPriorFromCurve, 0);

    // Through the dialog the same peaks fill rows 1 and 2 as (sw, 0, signal).
    TScript::ClearTranscript();
    TScript::AnswerDialog(776, {{818, "1"}, {823, "1"}, {820, "0"}}, kIdOk);
    Prior();
    // The overlapping neighbour shifts this mean a little, hence a tolerance of 0.05 against 0.001
    // for the isolated peak.
    EXPECT_NEAR(PriorPeaks[1].fPosition, 2.0, 0.05);
    EXPECT_NEAR(PriorPeaks[2].fPosition, 7.0, 1e-3);
    EXPECT_EQ(PriorPeaks[2].fWidth, 0);
    // The signal is the area under the peak, 0.5 x 0.25 x sqrt(pi) = 0.2216.
    EXPECT_NEAR(PriorPeaks[2].fAmplitude, 0.2216, 0.002);
    EXPECT_EQ(PriorPeaks[3].fWidth, -1);
    EXPECT_EQ(bUsePriorProbability, 1);
    EXPECT_EQ(bDiscreteSpeciesPrior, 0);
    EXPECT_TRUE(TScript::Records("start").empty()) << "no run and no report through the dialog";
}
