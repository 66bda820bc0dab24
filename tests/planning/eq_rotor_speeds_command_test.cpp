// Estimate Equilibrium Rotor Speeds: the three speeds, the nine profiles against their closed form, the time
// estimate and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "display/display_state.h"
#include "display/commands/paint.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/hydro/solvent.h"
#include "planning/eq_rotor_speeds.h"
#include "plot/winplot.h"
#include "resources/command_ids.h"
#include "tests/app/app_fixture.h"
#include "tests/support/store_access.h"

namespace {

// Runs the rotor speed estimate through the window's command lookup and checks what it leaves: the
// text of its last message box and the curves in the global pAuxPlot. Run queues the dialogue
// answers, issues the command and returns that text. SetUp fixes vbar at 0.73 and the density at
// 1.0, on which the expected speeds depend, and skips the test when iUserInterfaceMode is set.
class EqRotorSpeedsTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        if (iUserInterfaceMode) GTEST_SKIP() << "a command of the analysis menus";
        bDisclaimerAccepted = true;
        SetupProgramPaths();
        Writable(fVbar) = 0.73f;
        Writable(fBufferDensity) = 1.0f;
        Writable(fVbarRho) = 0.73f;
        pWindow = std::make_unique<TXLAWindow>(nullptr, "Sedimentation Analysis");
        TScript::ClearTranscript();
    }
    void TearDown() override {
        pWindow.reset();
        FreePlotArrays(nullptr);
        TProgramFolderTest::TearDown();
    }
    std::string Run(const char* low, const char* high, const char* bottom = "7.2",
                    const char* meniscus = "6.7", const char* caption = "CALCULATE MINIMUM TIME TO EQ") {
        // The queue follows the command's order: both masses, the bottom, a box to confirm, the
        // meniscus, the closing box. A refusal is scripted the same way except for the caption of
        // the closing box, hence the parameter.
        for (const char* a : {low, high, bottom})
            TScript::AnswerInput(a);
        TScript::AnswerBox("CALCULATE MINIMUM TIME TO EQ", "for predicting meniscus position", kIdOk);
        TScript::AnswerInput(meniscus);
        TScript::AnswerBox(caption, "", kIdOk);
        pWindow->Find(CM_ESTIMATE_EQ_ROTOR_SPEEDS);
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        const auto boxes = TScript::Records("box");
        return boxes.empty() ? "" : boxes.back().sText;
    }
    std::unique_ptr<TXLAWindow> pWindow;
};

TEST_F(EqRotorSpeedsTest, ThreeSpeedsProfilesAndTime) {
    const std::string text = Run("20000", "200000");
    // rfind from position 0 can match only at the start, so this is a prefix test. As c(b)/c(m) =
    // exp(A), mass 200000 needs A = ln 5, about 4245 rpm, cut to 4200; mass 20000 needs ln 10,
    // about 16058 rpm, cut to 16000. At 27000 rpm the lighter mass leaves about 0.0097 at the
    // meniscus, just under 1 %.
    EXPECT_EQ(text.rfind(
                  "first rotor speed of 4200 rpm brings highest Mw in c(b)/c(m) = 5.0\nsecond rotor speed of "
                  "16000 rpm brings lowest Mw in c(b)/c(m) = 10.0\nthird rotor speed of 27000 rpm brings "
                  "lowest Mw close to meniscus depletion",
                  0),
              0u)
        << text;
    EXPECT_NE(text.find("would need at least 116 h to reach the first equilibrium"), std::string::npos)
        << text;
    EXPECT_EQ(TScript::Records("box").back().sCaption, "CALCULATE MINIMUM TIME TO EQ");

    // every plotted point is the closed form with r-weighted sector mean 1; P7..P9 the means of their pairs
    ASSERT_NE(pAuxPlot, nullptr);
    ASSERT_EQ(pAuxPlot->nCurves, 9);
    EXPECT_FLOAT_EQ(pAuxPlot->fYMin, 0.0f);
    // The axis ends at 5 although the heavier mass at 27000 rpm reaches about 65 at the bottom.
    EXPECT_FLOAT_EQ(pAuxPlot->fYMax, 5.0f);
    const double rm = 6.7, rb = 7.2, masses[2] = {200000, 20000}, speeds[3] = {4200, 16000, 27000};
    auto closed = [&](double M, double rpm, double r) {
        const double w = rpm * 2 * M_PI / 60, a = 0.27 * M * w * w / (166290200.0 * 277.15);
        const double A = a * (rb * rb - rm * rm);
        return A * std::exp(a * (r * r - rb * rb)) / (1 - std::exp(-A));
    };
    for (int c = 0; c < 9; ++c) {
        const CCurve* curve = pAuxPlot->vCurves[c].pCurve;
        ASSERT_EQ(curve->pX->nCount, 100);
        for (int j = 0; j < 100; ++j) {
            const double r = curve->pX->Element(j);
            // Curves 0 to 2 are the heavier mass at the three speeds and 3 to 5 the lighter, so
            // curve 4 is mass 20000 at 16000 rpm and curve 7 is the mean of curves 1 and 4.
            const double expected =
                c < 6 ? closed(masses[c / 3], speeds[c % 3], r)
                      : 0.5 * (closed(masses[0], speeds[c % 3], r) + closed(masses[1], speeds[c % 3], r));
            EXPECT_NEAR(curve->pY->Element(j), expected, 1e-4 * expected) << c << " " << j;
        }
    }
    EXPECT_EQ(pAuxPlot->GetCurveColor(0), 0x0000FFu);
    EXPECT_EQ(pAuxPlot->GetCurveColor(3), 0xFF0000u);
    EXPECT_EQ(pAuxPlot->GetCurveStyle(0), 14);
    EXPECT_EQ(pAuxPlot->GetCurveStyle(8), 12);
}

TEST_F(EqRotorSpeedsTest, DoublingTheHighestMassAndNoThirdSpeed) {
    // The speed goes with 1 / sqrt(M), and the rounding comes last: 4245 / 1.414 is about 3002,
    // cut to 3000, whereas the rounded 4200 would give 2900.
    EXPECT_EQ(Run("20000", "400000").rfind("first rotor speed of 3000 rpm", 0), 0u);
    TScript::ClearTranscript();
    // a mass so small that even 60000 rpm leaves more than 1 % at the meniscus
    const std::string text = Run("100", "400000");
    EXPECT_NE(text.find("third rotor speed of 0 rpm brings"), std::string::npos) << text;
    ASSERT_NE(pAuxPlot, nullptr);
    // Without a third speed, two masses at two speeds and their two means remain.
    EXPECT_EQ(pAuxPlot->nCurves, 6);
}

TEST_F(EqRotorSpeedsTest, RefusesMeaninglessInputs) {
    struct Case {
        const char *low, *high, *bottom, *meniscus, *text;
    };
    for (const Case& c :
         {Case{"0", "1000", "7.2", "6.7", "lowest Mw"}, Case{"1000", "-1", "7.2", "6.7", "highest Mw"},
          Case{"1000", "2000", "7.2", "7.2", "meniscus"}}) {
        TScript::ClearTranscript();
        // Freed before each run, so that a plot found afterwards could only come from the refused
        // input.
        FreePlotArrays(nullptr);
        const std::string text = Run(c.low, c.high, c.bottom, c.meniscus, "ESTIMATE EQ ROTOR SPEED");
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        EXPECT_EQ(TScript::Records("box").back().sCaption, "ESTIMATE EQ ROTOR SPEED");
        EXPECT_EQ(pAuxPlot, nullptr);
    }
    // 1.1 times the density of 1.0 exceeds 1. fVbarRho is left at 0.73, so the refusal has to come
    // from fVbar itself.
    Writable(fVbar) = 1.1f;
    TScript::ClearTranscript();
    EXPECT_NE(
        Run("1000", "2000", "7.2", "6.7", "ESTIMATE EQ ROTOR SPEED").find("vbar times the buffer density"),
        std::string::npos);
    Writable(fVbar) = 0.73f;
}

// Needs no window, so it also runs where the fixture skips its tests. The radii are passed
// meniscus first, unlike the order of the dialogues.
TEST(EqRotorSpeeds, SpeedsOfTheReferenceCell) {
    const TEqRotorSpeeds e = EstimateEqRotorSpeeds(20000, 200000, 6.7f, 7.2f, 0.73f);
    EXPECT_FLOAT_EQ(e.rpm1, 4200);
    EXPECT_FLOAT_EQ(e.rpm2, 16000);
    EXPECT_FLOAT_EQ(e.rpm3, 27000);
}

} // namespace
