// Subtraction of fitted systematic noise and of the buffer-mismatch estimate from the raw data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "display_fixture.h"
#include "distributions/distribution_kernels.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "lamm_variants/buffer_mismatch.h"
#include "plot/screen_button.h"
#include "resources/command_ids.h"

namespace {

class NoiseCommandsTest : public TDisplayCommandsTest {
  protected:
    void TearDown() override {
        bWizardMessages = true;
        bRealtimeActive = 0;
        bBufferMismatch = 0;
        pfnSetupBufferSedimentation = nullptr;
        delete pRemoveNoiseButton;
        pRemoveNoiseButton = nullptr;
        TDisplayCommandsTest::TearDown();
    }
    // Time-invariant noise on the grid and radially invariant noise per scan, as a fit leaves them.
    static void GiveNoise() {
        for (int j = 1; j <= nGridPoints; ++j)
            pfTINoise[j] = 0.01f * std::sin(0.05f * float(j));
        for (int i = 1; i <= nScans; ++i)
            pfRINoise[i] = 0.02f * float(i);
    }
    static float Signal() { return ppfSignal[1][pnScanPoints[1] / 2]; }
};

} // namespace

// Each command: nothing without scans or without the noise (model) it needs; then its advice (with wizard
// messages on and the realtime update not running) and its subtraction.
TEST_F(NoiseCommandsTest, EachCommandNeedsScansAndItsNoise) {
    const struct {
        int nCommand;
        uint8_t* pbNeeded;
        const char* pszAdvice; // null: none
    } kCases[] = {
        {CM_SUBTRACT_TI_NOISE, &bFitTINoise, "subtracts the current calculated TI noise"},
        {CM_SUBTRACT_RI_NOISE, &bFitRINoise, "subtracts the current calculated RI noise"},
        {CM_SUBTRACT_ALL_NOISE, &bFitRINoise, "systematic (TI and RI) noise"},
        {CM_RESTORE_TI_NOISE, &bFitTINoise, nullptr},
        {CM_SUBTRACT_BUFFER_ESTIMATE, nullptr, "estimate of the buffer mismatch"},
    };
    for (const auto& c : kCases) {
        ResetDisplayState();
        if (c.pbNeeded) *c.pbNeeded = 1;
        bBufferMismatch = 1;
        pWindow->SendCommand(c.nCommand); // no scans
        EXPECT_TRUE(TScript::Records("box").empty()) << c.nCommand;
        EXPECT_EQ(nZoomLevel, 0) << c.nCommand;
    }
    LoadWithPlots();
    for (const auto& c : kCases) {
        for (bool bWizard : {false, true})
            for (bool bRealtime : {false, true}) {
                SCOPED_TRACE(std::to_string(c.nCommand) + (bWizard ? " wizard" : "") + (bRealtime ? " realtime" : ""));
                bFitTINoise = bFitRINoise = 0;
                bBufferMismatch = 0;
                GiveNoise();
                TScript::ClearTranscript();
                ClearZoomHistory();
                const float before = Signal();
                pWindow->SendCommand(c.nCommand); // the noise or model it needs is missing
                EXPECT_TRUE(TScript::Records("box").empty());
                EXPECT_EQ(Signal(), before);
                EXPECT_EQ(nZoomLevel, 0);

                if (c.pbNeeded) *c.pbNeeded = 1;
                bBufferMismatch = c.pbNeeded == nullptr;
                bWizardMessages = bWizard;
                bRealtimeActive = bRealtime;
                const bool bAdvice = c.pszAdvice && bWizard && !bRealtime;
                if (bAdvice) TScript::AnswerBox("ATTENTION", c.pszAdvice, kIdOk);
                pWindow->SendCommand(c.nCommand);
                EXPECT_EQ(TScript::Records("box").size(), bAdvice ? 1u : 0u);
                EXPECT_GE(nZoomLevel, c.nCommand == CM_RESTORE_TI_NOISE ? 0 : 1) << "the data range refreshed";
            }
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// 519 with RI noise fitted and TI noise not: both kinds leave the data, after a visible press of the
// "remove TI and RI" button.
TEST_F(NoiseCommandsTest, SubtractAllRemovesBothKindsWhateverTheTISwitch) {
    LoadWithPlots();
    GiveNoise();
    bWizardMessages = false;
    bFitRINoise = 1;
    pRemoveNoiseButton = new CScreenButton;
    pRemoveNoiseButton->SetTexts("remove TI and RI", 16, "remove TI and RI", 16);
    pRemoveNoiseButton->SetPosition(20, 1100, 50, 1300);
    const bool bStateBefore = pRemoveNoiseButton->bState;
    const float ti = pfTINoise[nGridPoints / 2];
    ASSERT_NE(ti, 0.f);
    pWindow->SendCommand(CM_SUBTRACT_ALL_NOISE);
    for (int i = 1; i <= nScans; ++i)
        EXPECT_EQ(pfRINoise[i], 0.f);
    for (int j = 1; j <= nGridPoints; ++j)
        EXPECT_EQ(pfTINoise[j], 0.f);
    EXPECT_FLOAT_EQ(pfTINoiseSubtracted[nGridPoints / 2], ti);
    EXPECT_EQ(pRemoveNoiseButton->bState, bStateBefore) << "pressed and released";

    // 607 brings the subtracted TI noise back.
    bFitTINoise = 1;
    pWindow->SendCommand(CM_RESTORE_TI_NOISE);
    EXPECT_FLOAT_EQ(pfTINoise[nGridPoints / 2], ti);
}

// 576: the buffer-mismatch set-up subtracts its estimate while the flag is set (a salt that does not
// sediment: exactly its loading signal at every point); the model ends switched off and the data range is
// shown.
TEST_F(NoiseCommandsTest, BufferEstimateIsSubtractedOnceAndTheModelSwitchedOff) {
    LoadWithPlots();
    bWizardMessages = false;
    bBufferMismatch = 1;
    const uint8_t byMass = bSpeciesByMolarMass;
    bSpeciesByMolarMass = 0;
    BufferMismatchModel = TBufferMismatchRecord{};
    BufferMismatchModel.dBufferS = 0;
    BufferMismatchModel.dBufferSignal = 0.25;
    const float before = Signal();
    const float last = ppfSignal[nScans][pnScanPoints[nScans] / 3];
    pWindow->SendCommand(CM_SUBTRACT_BUFFER_ESTIMATE);
    EXPECT_NEAR(Signal(), before - 0.25f, 1e-5);
    EXPECT_NEAR(ppfSignal[nScans][pnScanPoints[nScans] / 3], last - 0.25f, 1e-5);
    EXPECT_EQ(BufferMismatchModel.bSubtractBufferFromData, 0);
    EXPECT_EQ(bBufferMismatch, 0);
    EXPECT_EQ(nZoomLevel, 1);
    EXPECT_NEAR(afZoomHistory[0][1], fMeniscus - 0.01f, 1e-5);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    bSpeciesByMolarMass = byMass;
    BufferMismatchModel = TBufferMismatchRecord{};
}
