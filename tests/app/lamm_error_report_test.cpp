// The application's reports of Lamm solution result codes: texts, captions, the once-per-fit discretisation
// warning, and the timing correction for a low-speed phase before full acceleration.
#include "app/lamm_error_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "app_fixture.h"
#include "data/scan_set.h"
#include "fitting/lamm_error_report.h"
#include "lamm/lamm_settings.h"
#include "numerics/nrutil.h"
#include "planning/rotor_speed_profile.h"
#include "planning/speed_profile_at_load.h"
#include "platform/script_gtest.h"
#include "tests/data/scratch_folder.h"

namespace {

// Expected in two places: as the tail of the temperature equilibration message, and as the whole
// text of the box shown when the speed-step file is refused.
const char* const kSwitchAdvice =
    "--> please switch to \"times from wwt\" in Lamm equation parameters (Options menu)\n"
    "(this is suboptimal and prohibits simulating of the rotor acceleration phase, but is a fix to analyze "
    "this "
    "data)";

// Counts the calls that would open the Lamm parameter dialog. It lives outside the fixture so that
// the captureless lambda in SetUp, which has to convert to a plain function pointer, can reach it.
int gParameterDialogs = 0;

// One loaded scan taken at t = 3600 s at 15000 rpm after a phase at 3000 rpm that ended at 1200 s, both ramps
// at 280 rpm/s. Its w^2t is integrated here step by step: sum of (omega(t))^2 dt.
void LoadScanAfterLowSpeedPhase() {
    // The first ramp ends at 3000 / 280 = 10.7 s. The second starts at 1200 s and reaches 15000
    // rpm after 12000 / 280 = 42.9 s, at about 1243 s, so the scan at 3600 s lies well inside the
    // full-speed phase.
    const double W0 = 3000, W = 15000, a = 280, T1 = 1200, t = 3600, dt = 1e-3;
    double w2t = 0;
    // Starting at half a step samples each interval at its midpoint, which keeps the sum accurate
    // across the ramps.
    for (double s = 0.5 * dt; s < t; s += dt) {
        // The fmin holds the second ramp at W once it has got there; without it the speed would go
        // on rising until t.
        double rpm = s < W0 / a ? a * s : (s < T1 ? W0 : std::fmin(W, W0 + a * (s - T1)));
        double omega = rpm * M_PI / 30.0;
        w2t += omega * omega * dt;
    }
    nScans = 1;
    // Scans are numbered from 1, so the array has an unused element 0. The trailing parentheses
    // zero the header fields that are not set below.
    pScanHeaders = new ScanHeader[2]();
    pScanHeaders[1].fRotorSpeed = static_cast<float>(W);
    pScanHeaders[1].dRecordedTime = t;
    // Deliberately different from the recorded 3600 s, so that a test can see whether the recorded
    // time was put back.
    pScanHeaders[1].dTime = 3500.0; // times from w^2t are on
    pScanHeaders[1].dOmega2t = w2t;
    pnScanOrder = ivector(1, 1);
    pnScanOrder[1] = 1;
}

// Runs the report against scripted boxes with the parameter dialog replaced by a counter. The
// solver flags, handlers and scan data are globals that outlive a test, so SetUp puts the flags
// into a known state and TearDown undoes what a test has set or loaded.
class LammErrorReportTest : public TScriptedTest {
  protected:
    CScratchFolder scratch; // this test's own working folder, entered before SetUp
    LammErrorReportHandler pfnPreviousReport = nullptr;
    void (*pfnPreviousDialog)(TXLAWindow*) = nullptr;
    void SetUp() override {
        TScriptedTest::SetUp();
        bFitRunning = bDiscretizationWarned = 0;
        LammSolverState.bTridagFailed = LammSolverState.bDiscretizationFailed = 0;
        gParameterDialogs = 0;
        // Setting a null handler returns the one in force. It has to be fetched before
        // InstallLammErrorReport replaces it, or TearDown could not restore it.
        pfnPreviousReport = SetLammErrorReportHandler(nullptr);
        InstallLammErrorReport();
        pfnPreviousDialog = pfnShowLammEquationParameters;
        pfnShowLammEquationParameters = [](TXLAWindow*) { ++gParameterDialogs; };
    }
    void TearDown() override {
        pfnShowLammEquationParameters = pfnPreviousDialog;
        SetLammErrorReportHandler(pfnPreviousReport);
        FreeScanSet();
        // Only the accepted timing correction creates a profile; for the other tests the pointer
        // is null and the delete does nothing. Clearing it afterwards keeps the next test from
        // seeing a dangling profile.
        delete pRotorSpeedProfile;
        pRotorSpeedProfile = nullptr;
        bSpeedProfileActive = 0;
        bTimesFromW2t = 0;
        bRampRotorSpeed = 1;
        TScriptedTest::TearDown();
    }
};

} // namespace

TEST_F(LammErrorReportTest, MessagesByCode) {
    // A null caption means that the code must show no box. Code 5 is left out because it starts a
    // series of questions, which has its own tests below.
    struct {
        int code;
        const char* caption;
        const char* text;
        const char* detail; // icon and buttons
        char tridiag, discretization;
    } cases[] = {
        {-1, nullptr, nullptr, nullptr, 0, 0},
        {0, nullptr, nullptr, nullptr, 0, 0},
        {1, "ERROR in simulation", "could not allocate Lamm simulation arrays", "none ok", 0, 0},
        {2, "DISCRETIZATION ERROR", "change grid size and readjust max dc/c", "warning ok", 0, 1},
        {3, "ERROR in simulation", "singular tridiagonal matrix!", "none ok", 1, 0},
        {4, nullptr, nullptr, nullptr, 0, 0},
        {6, "ERROR in simulation", "possible error in setupof Lamm eq. solution, nonideal parameters",
         "warning ok", 0, 0},
        {7, nullptr, nullptr, nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TScript::ClearTranscript();
        // Codes 2 and 3 each set one of these flags. Without the reset, the code 3 case would
        // still see the discretisation flag from code 2.
        LammSolverState.bTridagFailed = LammSolverState.bDiscretizationFailed = 0;
        if (c.caption) TScript::AnswerBox(c.caption, c.text, kIdOk);
        ReportLammSolverError(nullptr, c.code);
        auto boxes = TScript::Records("box");
        if (!c.caption) {
            EXPECT_TRUE(boxes.empty());
        } else {
            // Must be an ASSERT, since boxes[0] is read next. A failure here leaves the test, so
            // the remaining codes are not tried.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].sCaption, c.caption);
            EXPECT_EQ(boxes[0].sText, c.text);
            EXPECT_EQ(boxes[0].sDetail, c.detail);
        }
        EXPECT_EQ(LammSolverState.bTridagFailed, c.tridiag);
        EXPECT_EQ(LammSolverState.bDiscretizationFailed, c.discretization);
    }
}

TEST_F(LammErrorReportTest, DiscretizationWarningOncePerFit) {
    bFitRunning = 1;
    // One answer is scripted for three reports. The text given to AnswerBox may be just a part of
    // the box's text, here its beginning.
    TScript::AnswerBox("DISCRETIZATION ERROR", "change grid size", kIdOk);
    for (int i = 0; i < 3; ++i)
        ReportLammSolverError(nullptr, 2);
    EXPECT_EQ(TScript::Records("box").size(), 1u);
    EXPECT_EQ(LammSolverState.bDiscretizationFailed, 1);

    // Only the fit flag changes. Outside a fit each report shows its box, even though the fit
    // before has already warned.
    bFitRunning = 0;
    TScript::ClearTranscript();
    for (int i = 0; i < 3; ++i)
        TScript::AnswerBox("DISCRETIZATION ERROR", "change grid size", kIdOk);
    for (int i = 0; i < 3; ++i)
        ReportLammSolverError(nullptr, 2);
    EXPECT_EQ(TScript::Records("box").size(), 3u);
}

TEST_F(LammErrorReportTest, LowSpeedPhaseDurationReconcilesTimeAndOmega2t) {
    // Time and w^2t together fix how long the slow phase lasted. A second more at 3000 instead of
    // 15000 rpm lowers w^2t by about 2.4e6 (1570.8^2 - 314.2^2), so the 2 s allowed here
    // correspond to roughly 4.7e6.
    LoadScanAfterLowSpeedPhase();
    // the integration above used T1 = 1200 s; single precision over w^2t ~ 8e9 keeps about a second
    EXPECT_NEAR(LowSpeedPhaseDuration(3000.f, 280.f, pScanHeaders[1]), 1200.f, 2.f);
    // The low speed equals the scan's own speed, so there is no phase to find and the result is
    // exactly 0. An acceleration of 0 below gives the same result.
    EXPECT_EQ(LowSpeedPhaseDuration(15000.f, 280.f, pScanHeaders[1]), 0.f); // no slower phase
    EXPECT_EQ(LowSpeedPhaseDuration(3000.f, 0.f, pScanHeaders[1]), 0.f);
}

TEST_F(LammErrorReportTest, TimingCorrectionCreatesTheLowSpeedProfile) {
    LoadScanAfterLowSpeedPhase();
    // Both switches start opposite to the state expected at the end, so the checks below show that
    // the correction really changes them.
    bTimesFromW2t = 1;
    bRampRotorSpeed = 0;
    TScript::AnswerBox("ERROR", "possible error: initial low-speed phase before full acceleration?", kIdYes);
    TScript::AnswerBox("ERROR", "was the low-speed phase already temperature equilibrated?", kIdYes);
    TScript::CancelInput(); // low speed: 3000 stays
    TScript::CancelInput(); // acceleration: 280 stays
    TScript::AnswerBox("ERROR", "found low speed 3000 rpm phase had to be 1200 sec", kIdYes);
    ReportLammSolverError(nullptr, 5);

    auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].sCaption, "timing correction");
    EXPECT_EQ(inputs[0].sText, "rotor speed of low-speed phase (rpm)");
    EXPECT_EQ(inputs[1].sText, "acceleration (rpm/sec) (usually 280)");
    auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(
        boxes[2].sText,
        "found low speed 3000 rpm phase had to be 1200 sec, to account for t and w^2t entries of file "
        "headers\n\n --> want to account for it by creating and loading speedsteps.txt file (recommended)?");
    ASSERT_NE(pRotorSpeedProfile, nullptr);
    EXPECT_EQ(bSpeedProfileActive, 1);
    // Steps are numbered from 1: step 1 is the 3000 rpm phase, step 2 the run at 15000 rpm that
    // begins when that phase ends.
    ASSERT_EQ(pRotorSpeedProfile->nSteps, 2);
    EXPECT_FLOAT_EQ(pRotorSpeedProfile->pfRpm[1], 3000.f);
    EXPECT_NEAR(pRotorSpeedProfile->pfStartTime[2], 1200.f, 2.f);
    EXPECT_FLOAT_EQ(pRotorSpeedProfile->pfRpm[2], 15000.f);
    EXPECT_FLOAT_EQ(pRotorSpeedProfile->pfAcceleration[2], 280.f);
    // A fresh profile reads the file back, which shows that it was written to the working folder
    // and not just built in memory.
    CRotorSpeedProfile written;
    EXPECT_EQ(written.ReadSpeedStepsFile("speedsteps.txt"), 1);
    // the profile carries the speed history now: the recorded times are back
    EXPECT_EQ(bTimesFromW2t, 0);
    EXPECT_EQ(bRampRotorSpeed, 1);
    EXPECT_DOUBLE_EQ(pScanHeaders[1].dTime, 3600.0);
    EXPECT_EQ(gParameterDialogs, 0);
}

// Refuses the correction at three successive points: the first question, the equilibration
// question and the offer to write the file. The dialog counter is not reset in between, so it is
// expected to go 0, 1, 2.
TEST_F(LammErrorReportTest, TimingCorrectionDeclined) {
    // No at the first question: nothing else happens
    TScript::AnswerBox("ERROR", "possible error: initial low-speed phase", kIdNo);
    ReportLammSolverError(nullptr, 5);
    EXPECT_EQ(TScript::Records("box").size(), 1u);
    EXPECT_EQ(gParameterDialogs, 0);

    // not temperature equilibrated: advice and the Lamm parameters
    TScript::ClearTranscript();
    TScript::AnswerBox("ERROR", "possible error: initial low-speed phase", kIdYes);
    TScript::AnswerBox("ERROR", "was the low-speed phase already temperature equilibrated?", kIdNo);
    TScript::AnswerBox("ERROR in simulation", "SV requires temperature equilibration", kIdOk);
    ReportLammSolverError(nullptr, 5);
    auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].sText,
              std::string("possible error in setup: SV requires temperature equilibration at 0 rpm in "
                          "RUN mode (please refer to experimental protocol)\n ") +
                  kSwitchAdvice);
    EXPECT_EQ(boxes[2].sDetail, "warning ok");
    EXPECT_EQ(gParameterDialogs, 1);

    // equilibrated, but no speed-step file wanted
    LoadScanAfterLowSpeedPhase();
    TScript::ClearTranscript();
    TScript::AnswerBox("ERROR", "possible error: initial low-speed phase", kIdYes);
    TScript::AnswerBox("ERROR", "was the low-speed phase already temperature equilibrated?", kIdYes);
    TScript::AnswerInput("3000");
    TScript::AnswerInput("280");
    TScript::AnswerBox("ERROR", "found low speed", kIdNo);
    TScript::AnswerBox("ERROR in data", "please switch", kIdOk);
    ReportLammSolverError(nullptr, 5);
    boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 4u);
    // The advice is the whole text here, since the run was equilibrated and no protocol error
    // precedes it.
    EXPECT_EQ(boxes[3].sText, kSwitchAdvice);
    EXPECT_EQ(gParameterDialogs, 2);
    EXPECT_EQ(pRotorSpeedProfile, nullptr);
}

// In the program the refused timing correction opens the Lamm equation parameters of the main window.
class LammErrorReportInWindowTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        bDisclaimerAccepted = true;
        SetupProgramPaths();
        pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle);
        pfnPreviousReport = SetLammErrorReportHandler(nullptr);
        InstallLammErrorReport();
        // Drops whatever creating the window recorded, so that the test counts its own dialogs
        // only.
        TScript::ClearTranscript();
    }
    void TearDown() override {
        SetLammErrorReportHandler(pfnPreviousReport);
        // The member would otherwise live until the fixture is destroyed, which is after the base
        // class has torn down its folder.
        pWindow.reset();
        TProgramFolderTest::TearDown();
    }
    std::unique_ptr<TXLAWindow> pWindow;
    LammErrorReportHandler pfnPreviousReport = nullptr;
};

TEST_F(LammErrorReportInWindowTest, RefusedCorrectionOpensTheLammEquationParameters) {
    TScript::AnswerBox("ERROR", "possible error: initial low-speed phase", kIdYes);
    TScript::AnswerBox("ERROR", "was the low-speed phase already temperature equilibrated?", kIdNo);
    TScript::AnswerBox("ERROR in simulation", "SV requires temperature equilibration", kIdOk);
    // Cancel closes the dialog without a change, so no question about saving has to be scripted.
    TScript::AnswerDialog(631, {}, kIdCancel);
    ReportLammSolverError(pWindow.get(), 5);
    const auto dialogs = TScript::Records("dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].sCaption, "Numerical Control of Lamm Equation Solution");
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}
