// The commands of the fluorescence detection corrections: scripted answers against the stored flags, values
// and check marks.
#include <cmath>

#include "lamm_variants/commands/flo_tool_box.h"
#include "distributions/nonlinear_detection.h"
#include "fitting/fluorescence_corrections.h"
#include "tests/app/model_commands_fixture.h"

namespace {

// Drives the correction commands and the tools dialog with scripted answers, then compares the
// global FluorescenceCorrections, the menu check marks and, for nonlinear detection, the scan
// arrays with expected values. A test queues its answers on TScript first, fires the command
// through pWindow->Find and only then reads the globals. Finish closes a round by requiring no
// script failure and no unused answer, so a question that is dropped shows up as well as a wrong
// value. The corrections are global, so SetUp and TearDown both put them back to their defaults.
class FluorescenceCommandsTest : public TModelCommandsTest {
  protected:
    void SetUp() override {
        TModelCommandsTest::SetUp();
        FluorescenceCorrections = TFluorescenceCorrections{};
        // With this flag set, the commands go straight to their own questions; at 0 they first ask
        // whether to proceed on data that is not fluorescence data.
        bFluorescenceData = 1;
    }
    void TearDown() override {
        FluorescenceCorrections = TFluorescenceCorrections{};
        TModelCommandsTest::TearDown();
    }
    bool Checked(int id) { return pWindow->IsMenuItemChecked(id); }
    // An answer still pending means that the command asked less than was scripted. Calling this
    // after each round keeps such a leftover from being taken by the next round.
    void Finish() {
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::PendingAnswersText();
    }
};

const char* kTime = "Signal Amplitude Change With Time";

TEST_F(FluorescenceCommandsTest, TimeDriftAnswersSetTheFlagsValuesAndChecks) {
    // The texts are what the user types, in percent, while the expected floats are fractions:
    // "2.5" becomes 0.025 and "80" becomes 0.8. A nullptr marks an input that is not asked in that
    // case.
    struct Case {
        int linear, photo, fitLevel;
        const char* drift;
        const char* level;
        char bDrift, bPhoto, bAny;
        float fDrift, fLevel;
    };
    // In the first row the photophysics model is refused, so no level is typed and the default of
    // 1.0 must remain. The second row does the same for the drift, which must stay 0. The third
    // turns both models on.
    const Case cases[] = {
        {kIdYes, kIdNo, kIdNo, "2.5", nullptr, 1, 0, 1, 0.025f, 1.0f},
        {kIdNo, kIdYes, kIdYes, nullptr, "80", 0, 1, 1, 0.0f, 0.8f},
        {kIdYes, kIdYes, kIdNo, "1", "50", 1, 1, 1, 0.01f, 0.5f},
    };
    for (const Case& c : cases) {
        // Without this reset the second case could still hold the 0.025 of the first, where it
        // expects a drift of 0.
        FluorescenceCorrections = TFluorescenceCorrections{};
        TScript::AnswerBox(kTime, "use linear temporal magnification drift?", c.linear);
        // The follow-up answers are queued only on Yes, since after a No they would stay pending
        // and fail Finish.
        if (c.linear == kIdYes) {
            TScript::AnswerInput(c.drift);
            TScript::AnswerBox(kTime, "fit temporal magnification drift?", kIdNo);
        }
        TScript::AnswerBox(kTime, "use exponential photophysics model?", c.photo);
        if (c.photo == kIdYes) {
            TScript::AnswerInput("1");
            TScript::AnswerInput(c.level);
            TScript::AnswerBox(kTime, "fit limiting signal level?", c.fitLevel);
            // The wording is the same as in the linear branch, but here the answer sets
            // bFitPhotophysicsRate. In the third case the question therefore comes twice, first
            // answered No and then Yes, and the order of the two matters.
            TScript::AnswerBox(kTime, "fit temporal magnification drift?", kIdYes);
        }
        pWindow->Find(CM_SIGNAL_TIME_DRIFT_MENU);
        const TFluorescenceCorrections& f = FluorescenceCorrections;
        EXPECT_EQ(f.bLinearTimeDrift, c.bDrift);
        EXPECT_EQ(f.bPhotophysicsModel, c.bPhoto);
        EXPECT_EQ(f.bSignalTimeDrift, c.bAny);
        EXPECT_FLOAT_EQ(f.fLinearTimeDrift, c.fDrift);
        EXPECT_FLOAT_EQ(f.fLimitingSignalLevel, c.fLevel);
        EXPECT_EQ(f.bFitLimitingSignalLevel, c.fitLevel == kIdYes ? 1 : 0);
        // The rate's fit question is answered Yes whenever the model is on, so the flag must equal
        // the model's own switch.
        EXPECT_EQ(f.bFitPhotophysicsRate, c.bPhoto);
        // One check mark stands for both models: it is set as soon as either of them is on.
        EXPECT_EQ(Checked(910), c.bAny != 0);
        Finish();
    }
    // The prompts show the current value in percent.
    bool bShown = false;
    // The transcript is not cleared between the rounds, so this searches the inputs of all three
    // cases and one match is enough.
    for (const TScriptRecord& r : TScript::Records("input"))
        if (r.sText.find("(df/dt) [%/h]") != std::string::npos) bShown = true;
    EXPECT_TRUE(bShown) << TScript::TranscriptText();

    // No to both switches the drift off that was on.
    TScript::AnswerBox(kTime, "use linear temporal magnification drift?", kIdNo);
    TScript::AnswerBox(kTime, "use exponential photophysics model?", kIdNo);
    // The loop fired the id ending in _MENU; this one must lead to the same questions. It starts
    // from the third case, which left both models on.
    pWindow->Find(CM_SIGNAL_TIME_DRIFT);
    EXPECT_EQ(FluorescenceCorrections.bSignalTimeDrift, 0);
    EXPECT_EQ(FluorescenceCorrections.bLinearTimeDrift, 0);
    EXPECT_FALSE(Checked(910));
    Finish();
}

// Each switch: Yes with its value and fit flag, then No clears switch and fit flag and the check mark of the
// menu item (the other id of the pair is in no menu).
TEST_F(FluorescenceCommandsTest, SwitchesOfThePairsCheckTheirMenuItem) {
    TFluorescenceCorrections& f = FluorescenceCorrections;
    struct Step {
        const char* text; // a question, or the text of an input when answer is 0
        int answer;
    };
    struct Case {
        int id, other;
        const char* caption;
        std::vector<Step> steps;
        // These point into the global settings, so each check after a command reads what that
        // command has just written.
        char* bOn;
        char* bFit;
        float* value;
        float expected;
    };
    const Case cases[] = {
        {912, 911, "Signal Radial Convolution",
         {{"use radial convolution?", kIdYes}, {"0.002", 0}, {"fit characteristic convolution width?", kIdYes},
          {"3", 0}},
         &f.bRadialConvolution, &f.bFitConvolutionWidth, &f.fConvolutionWidth, 0.002f},
        {914, 913, "Signal Excitation Shadow",
         {{"account for excitation shadow at bottom of cell??", kIdYes}, {"0.05", 0}, {"fit cone radius?", kIdYes}},
         &f.bExcitationShadow, &f.bFitConeRadius, &f.fConeRadius, 0.05f},
        {907, 905, "Signal Amplitude Change With Radius",
         {{"use radial magnification gradient?", kIdYes}, {"1.1", 0}, {"fit radial magnification gradient?", kIdYes}},
         &f.bRadialGradient, &f.bFitRadialGradient, &f.fRadialGradient, 1.1f},
    };
    for (const Case& c : cases) {
        // kIdYes is nonzero and queues a message box answer; an answer of 0 queues the text as
        // typed input.
        for (const Step& step : c.steps)
            step.answer ? TScript::AnswerBox(c.caption, step.text, step.answer) : TScript::AnswerInput(step.text);
        // Switching on goes through the id that has no menu item and switching off through the one
        // that has, so both handlers run. The check mark must follow on c.id either way.
        pWindow->Find(c.other);
        EXPECT_EQ(*c.bOn, 1) << c.caption;
        EXPECT_EQ(*c.bFit, 1) << c.caption;
        EXPECT_FLOAT_EQ(*c.value, c.expected) << c.caption;
        EXPECT_TRUE(Checked(c.id)) << c.caption;
        Finish();
        // The first step is the on/off question. A No there ends the command, so none of the later
        // steps is queued again.
        TScript::AnswerBox(c.caption, c.steps[0].text, kIdNo);
        pWindow->Find(c.id);
        EXPECT_EQ(*c.bOn, 0) << c.caption;
        EXPECT_EQ(*c.bFit, 0) << c.caption;
        EXPECT_FLOAT_EQ(*c.value, c.expected) << "the value is kept: " << c.caption;
        EXPECT_FALSE(Checked(c.id)) << c.caption;
        Finish();
    }
    // This is the "3" typed as the last step of the convolution case. It differs from the default
    // of 2, so it shows that the input was stored and that the later No left it alone.
    EXPECT_FLOAT_EQ(f.fConvolutionCutoff, 3.0f);
}

TEST_F(FluorescenceCommandsTest, AbsorbanceDataAskFirstAndNoSwitchesOff) {
    bFluorescenceData = 0;
    // The flags and the check mark are set by hand so that clearing them can be observed.
    FluorescenceCorrections.bRadialGradient = FluorescenceCorrections.bFitRadialGradient = 1;
    pWindow->CheckMenuItem(907, true);
    TScript::AnswerBox("Signal Amplitude Change With Radius", "this is intended for fluorescence data - proceed anyway?",
                       kIdNo);
    pWindow->Find(907);
    EXPECT_EQ(FluorescenceCorrections.bRadialGradient, 0);
    EXPECT_EQ(FluorescenceCorrections.bFitRadialGradient, 0);
    EXPECT_FALSE(Checked(907));
    // Exactly one box: after the No the command must stop without going on to the gradient
    // question.
    EXPECT_EQ(TScript::Records("box").size(), 1u);
    Finish();

    // A Yes leads on to the same questions that fluorescence data get at once.
    TScript::AnswerBox(kTime, "this is intended for fluorescence data - proceed anyway?", kIdYes);
    TScript::AnswerBox(kTime, "use linear temporal magnification drift?", kIdNo);
    TScript::AnswerBox(kTime, "use exponential photophysics model?", kIdNo);
    pWindow->Find(910);
    Finish();
}

TEST_F(FluorescenceCommandsTest, DepletionStoresDInUnitsAndKsAsLogarithm) {
    const char* caption = "Johnston Ogston Signal Depletion";
    struct Case {
        const char* ks;
        float logKs;
    };
    // The stored value is the base 10 logarithm, so 100 gives 2. Zero and negative entries have no
    // logarithm and give -8, while a small positive entry is kept as it is: 1e-9 gives -9.
    for (const Case& c : {Case{"100", 2.0f}, Case{"0", -8.0f}, Case{"-5", -8.0f}, Case{"1e-9", -9.0f}}) {
        TScript::AnswerBox(caption, "account for Johnston Ogston anomaly", kIdYes);
        TScript::AnswerInput("4");
        TScript::AnswerBox(caption, "fit s-value?", kIdYes);
        TScript::AnswerInput("6.5");
        TScript::AnswerBox(caption, "fit D-value?", kIdYes);
        TScript::AnswerInput("0.25");
        TScript::AnswerBox(caption, "fit amplitude?", kIdNo);
        TScript::AnswerInput(c.ks);
        TScript::AnswerBox(caption, "fit ks-value?", kIdYes);
        pWindow->Find(CM_JOHNSTON_OGSTON_DEPLETION);
        const TFluorescenceCorrections& f = FluorescenceCorrections;
        EXPECT_EQ(f.bSignalDepletion, 1);
        EXPECT_FLOAT_EQ(f.fDepletionS, 4.0f);
        // D is typed in units of 1e-7, so 6.5 is stored as 6.5e-7. The tolerance has to be far
        // below that size to mean anything.
        EXPECT_NEAR(f.fDepletionD, 6.5e-7f, 1e-12f);
        EXPECT_FLOAT_EQ(f.fDepletionAmplitude, 0.25f);
        EXPECT_NEAR(f.fDepletionLogKs, c.logKs, 1e-5f) << c.ks;
        Finish();
    }
    TScript::AnswerBox(caption, "account for Johnston Ogston anomaly", kIdNo);
    pWindow->Find(CM_JOHNSTON_OGSTON_DEPLETION);
    EXPECT_EQ(FluorescenceCorrections.bSignalDepletion, 0);
    EXPECT_EQ(FluorescenceCorrections.bFitDepletionS, 0);
    EXPECT_EQ(FluorescenceCorrections.bFitDepletionKs, 1) << "kept on No";

    Finish();
}

TEST_F(FluorescenceCommandsTest, TheFluorescenceToolsPopupOfTheFullMenu) {
    for (int id : {912, 914, 907, 910})
        EXPECT_TRUE(pWindow->HasMenuItem(id)) << id;
    // These ids have no menu item, yet firing them must still reach a command.
    for (int id : {905, 909, 911, 913, 925}) {
        EXPECT_FALSE(pWindow->HasMenuItem(id)) << id;
        EXPECT_TRUE(pWindow->HasHandler(id)) << id;
    }
    pWindow->AssignMenu(MENU_KIVA);
    EXPECT_FALSE(pWindow->HasMenuItem(912));
}

TEST_F(FluorescenceCommandsTest, ToolsDialogShowsTheSettingsInTheirFormats) {
    TFluorescenceCorrections& f = FluorescenceCorrections;
    // The fields hold stored units and the dialog shows entry units: 0.025 reads 2.5000 percent,
    // 6.5e-7 reads 6.5000, and a logarithm of -3 reads as ks 0.00100.
    f.fRadialGradient = 1.05f;
    f.fLinearTimeDrift = 0.025f;
    f.fLimitingSignalLevel = 0.8f;
    f.fPhotophysicsRate = 1.5f;
    f.fDepletionD = 6.5e-7f;
    f.fDepletionLogKs = -3;
    TFloToolTransfer t;
    FillFloToolTransfer(t);
    EXPECT_EQ(t.sRadialGradient, "1.0500");
    EXPECT_EQ(t.sLinearTimeDrift, "2.5000");
    EXPECT_EQ(t.sLimitingSignalLevel, "80.000");
    EXPECT_EQ(t.sPhotophysicsRate, "1.500");
    EXPECT_EQ(t.sDepletionD, "6.5000");
    EXPECT_EQ(t.sDepletionKs, "0.00100");
    // The cutoff was not set above, so this is the default.
    EXPECT_EQ(t.sConvolutionCutoff, "2.0000");
    // Initialising the transfer must wipe what the fill has just written, texts and fit boxes
    // alike.
    InitFloToolTransfer(t);
    EXPECT_TRUE(t.sRadialGradient.empty());
    EXPECT_FALSE(t.bFitDepletionKs);
}

TEST_F(FluorescenceCommandsTest, ToolsDialogRefusesInvalidEntriesAndCancelChangesNothing) {
    struct Case {
        int control;
        const char* text;
    };
    // The first three entries are not numbers; the others are negative in rows that refuse
    // negative values. Controls 612, 614 and 627 do take negative numbers, as the end of the test
    // shows.
    const Case cases[] = {{612, "abc"}, {614, "x"}, {627, ""},   {834, "-1"}, {450, "-2"}, {616, "-0.1"},
                          {617, "-1"},  {619, "-3"}, {618, "-1"}, {414, "-1"}, {413, "-1"}, {405, "-1"},
                          {412, "-1"}};
    for (const Case& c : cases) {
        // Clearing here makes the box and beep counts below cover this case alone.
        TScript::ClearTranscript();
        TScript::AnswerDialog(916, {{c.control, c.text}}, kIdOk);
        TScript::AnswerBox("Input Error", "Invalid Entry", kIdOk);
        // The refused OK leaves the dialog open, so it takes a second answer. That one enters a
        // valid gradient of 1.3 and cancels, and the gradient must still be off and 1.0
        // afterwards.
        TScript::AnswerDialog(916, {{615, "1"}, {612, "1.3"}}, kIdCancel); // still open
        pWindow->Find(CM_VODADUDU);
        const auto boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 1u) << c.control;
        EXPECT_EQ(boxes[0].sOwner, "dialog 916");
        EXPECT_EQ(TScript::Records("beep").size(), 1u) << c.control;
        EXPECT_EQ(FluorescenceCorrections.bRadialGradient, 0);
        EXPECT_FLOAT_EQ(FluorescenceCorrections.fRadialGradient, 1.0f);
        Finish();
    }
    // Negative values in rows that may be negative are taken.
    TScript::AnswerDialog(916, {{612, "-0.5"}, {614, "-3"}, {627, "-0.2"}}, kIdOk);
    pWindow->Find(CM_VODADUDU);
    EXPECT_FLOAT_EQ(FluorescenceCorrections.fLinearTimeDrift, -0.03f);
    EXPECT_FLOAT_EQ(FluorescenceCorrections.fDetectionBaseline, -0.2f);
    Finish();
}

TEST_F(FluorescenceCommandsTest, ToolsDialogWritesBackWithChecksAndTheDetectionRules) {
    FluorescenceCorrections.fDepletionAmplitude = 0.7f;
    TScript::AnswerDialog(916,
                          {{621, "1"}, {620, "1"}, {614, "2.5"}, {835, "0"}, {832, "1"}, {449, "1"}, {450, "80"},
                           {623, "1"}, {616, "0.05"}, {412, "0.000000001"}, {626, "1"}, {618, "3"}},
                          kIdOk);
    pWindow->Find(CM_VODADUDU);
    const TFluorescenceCorrections& f = FluorescenceCorrections;
    EXPECT_FLOAT_EQ(f.fLinearTimeDrift, 0.025f);
    EXPECT_EQ(f.bFitLinearTimeDrift, 1);
    EXPECT_EQ(f.bSignalTimeDrift, 1);
    // The level is stored although the photophysics model is off; only the model's fit flags are
    // cleared.
    EXPECT_FLOAT_EQ(f.fLimitingSignalLevel, 0.8f);
    EXPECT_EQ(f.bFitPhotophysicsRate, 0) << "cleared with the model off";
    EXPECT_EQ(f.bFitLimitingSignalLevel, 0);
    EXPECT_TRUE(Checked(910) && Checked(914));
    EXPECT_FALSE(Checked(907));
    // The dialog turns the typed 1e-9 into -8, whereas the depletion command stores -9 for the
    // same number.
    EXPECT_FLOAT_EQ(f.fDepletionLogKs, -8.0f) << "ks at or below 1e-8";
    EXPECT_FLOAT_EQ(f.fDepletionAmplitude, 0.7f) << "the hidden controls pass through";
    EXPECT_EQ(f.bNonlinearDetection, 1);
    EXPECT_FLOAT_EQ(f.fDetectionPower, 1.0f) << "switched on: the power field is not taken";
    EXPECT_TRUE(Checked(908));
    Finish();

    // Unchanged switch, only the power changed: the transform is applied at once.
    LoadScans(1, 5);
    // Detection is already on from the first round, so this time the typed power is taken.
    TScript::AnswerDialog(916, {{618, "2.5"}}, kIdOk);
    pWindow->Find(CM_VODADUDU);
    EXPECT_FLOAT_EQ(f.fDetectionPower, 2.5f);
    EXPECT_FLOAT_EQ(float(NonlinearDetection.dAppliedDetectionPower), 2.5f);
    // The signal at this point is 0.5, and 0.5 to the power 2.5 is about 0.177.
    EXPECT_NEAR(NonlinearDetection.ppfTransformedData[1][2], std::pow(0.5, 2.5), 1e-6);
    EXPECT_FLOAT_EQ(ppfSignal[1][2], 0.5f) << "the untransformed pair on show";
    Finish();
    FreeNonlinearDetectionCopies();
}

TEST_F(FluorescenceCommandsTest, NonlinearDetectionCommandAsksAPositivePowerAndSwitchesOffCleanly) {
    LoadScans(1, 5);
    const char* caption = "Nonlinear Detection";
    const float before = ppfSignal[1][3];
    TScript::AnswerBox(caption, "account for nonlinear detection", kIdYes);
    // A power of 0 is refused and the input comes again, so two answers are needed before the fit
    // question.
    TScript::AnswerInput("0");
    TScript::AnswerInput("2");
    TScript::AnswerBox(caption, "fit power coefficient?", kIdYes);
    TScript::AnswerInput("0");
    TScript::AnswerBox(caption, "want to show transformed data (YES) or original (NO)?", kIdYes);
    pWindow->Find(CM_NONLINEAR_DETECTION_MENU);
    EXPECT_FLOAT_EQ(FluorescenceCorrections.fDetectionPower, 2.0f);
    EXPECT_EQ(FluorescenceCorrections.bFitDetectionPower, 1);
    EXPECT_EQ(NonlinearDetection.bTransformedShown, 1);
    // With the transformed data on show, ppfSignal itself holds the squared signal: 0.5 would read
    // 0.25. Values that are not positive are left unchanged.
    EXPECT_FLOAT_EQ(ppfSignal[1][3], before > 0 ? before * before : before);
    EXPECT_TRUE(Checked(908));
    Finish();

    bFluorescenceData = 0; // No on absorbance data while the transformed pair is shown
    TScript::AnswerBox(caption, "this is intended for fluorescence data - proceed anyway?", kIdNo);
    pWindow->Find(CM_NONLINEAR_DETECTION);
    // Switching off must bring the original signal back on show, not just clear the flags.
    EXPECT_FLOAT_EQ(ppfSignal[1][3], before);
    EXPECT_EQ(FluorescenceCorrections.bNonlinearDetection, 0);
    EXPECT_EQ(FluorescenceCorrections.bFitDetectionPower, 0);
    EXPECT_FALSE(Checked(908));
    Finish();
    FreeNonlinearDetectionCopies();
}

TEST_F(FluorescenceCommandsTest, SortNeedsLoadedFluorescenceData) {
    // No scans are loaded in this test, so the command must end after this one box.
    TScript::AnswerBox("Sort Fluorescence AUC data", "please load data", kIdOk);
    pWindow->Find(CM_SORT_FLUORESCENCE_DATA);
    EXPECT_TRUE(pWindow->HasMenuItem(CM_SORT_FLUORESCENCE_DATA));
    Finish();
}

} // namespace
