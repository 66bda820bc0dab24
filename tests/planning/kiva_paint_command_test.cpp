// The planning tool's main window: the result plot built at each paint, its status lines, the mapping of the
// 1400 x 1000 logical space, the window services around painting (size, repaint, screenshot, printing), the
// optimiser's live plot and progress line, and input during a computation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/commands/computation_display.h"
#include "display/display_state.h"
#include "display/commands/paint.h"
#include "app/program_paths.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "fitting/fit_state.h"
#include "lamm/lamm_services.h"
#include "fitting/fit_info.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/paths.h"
#include "numerics/services/preference_values.h"
#include "planning/approach_to_eq_sim.h"
#include "planning/kiva_parameters.h"
#include "planning/kiva_result_plot.h"
#include "planning/kiva_settings.h"
#include "planning/speed_step_optimizer.h"
#include "plot/adhoc_plot.h"
#include "plot/winplot.h"
#include "resources/command_ids.h"
#include "tests/app/app_fixture.h"

// The window paints the planning tool's screen only in the planning-tool build.
#define SKIP_OUTSIDE_THE_PLANNING_TOOL() \
    if (iUserInterfaceMode == 0) GTEST_SKIP() << "the planning tool's screen"

namespace {

// 65 kDa, 4.31 S, vbar 0.73 ml/g at 20 C in water; D from Svedberg's relation D = s R T / (M (1 - vbar rho)).
const float kS = 4.31f;
const float kD = static_cast<float>(4.31e-13 * 8.314e7 * 293.15 / (65000.0 * (1.0 - 0.73 * 0.9982)));

// A short column (meniscus 7.05, bottom 7.2 cm, compared 7.07..7.15 cm) simulated for 8 h at 15000 rpm, or
// under the given steps ending there; its difference to equilibrium evaluated for epsilon 0.001.
std::unique_ptr<CApproachToEqSim> ShortColumn(float radialStep, std::vector<float> t = {},
                                              std::vector<float> w = {}, std::vector<float> a = {}) {
    auto sim = std::make_unique<CApproachToEqSim>();
    sim->fRadialStep = radialStep;
    float c[2] = {0, 1}, s[2] = {0, kS}, D[2] = {0, kD};
    EXPECT_TRUE(
        sim->ConfigureSimulation(nullptr, 8.f, 7.2f, 7.05f, 7.07f, 7.15f, 1, c, s, D, 0.73f, 20.f, 15000.f));
    if (!t.empty()) {
        t.insert(t.begin(), 0.f), w.insert(w.begin(), 0.f), a.insert(a.begin(), 0.f);
        sim->SetSimulationSpeedSteps(static_cast<int>(t.size()) - 1, t.data(), w.data(), a.data(), 2);
    }
    EXPECT_TRUE(sim->RunSimulation());
    sim->EvaluateDeviationFromEq(0.001f, 0.001f);
    return sim;
}

// Only the speed steps of a loaded profile: 20000 rpm, then 15000 rpm from 2 h.
std::unique_ptr<CApproachToEqSim> LoadedProfile() {
    auto sim = std::make_unique<CApproachToEqSim>();
    float t[3] = {0, 0, 7200}, w[3] = {0, 20000, 15000}, a[3] = {0, 280, 280};
    sim->SetSimulationSpeedSteps(2, t, w, a, 2);
    return sim;
}

class KivaPaintTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        bDisclaimerAccepted = true;
        SetupProgramPaths();
        FreeKivaPlots(); // whatever an earlier test left: the plots are global
        ResetKivaSettings();
        ResetFitState();
        FreeKivaPlots(); // whatever an earlier test of the program left on the screen
        szKivaStatusConst.clear();
        szKivaStatusResult.clear();
        szKivaStatusInitial.clear();
        pWindow = std::make_unique<TXLAWindow>(nullptr, "Sedimentation Analysis");
        ASSERT_TRUE(pWindow->Resize(700, 500));
        bAbort = false;
    }
    void TearDown() override {
        pWindow.reset();
        FreeKivaPlots();
        ResetKivaSettings();
        ResetFitState();
        szKivaStatusConst.clear();
        szKivaStatusResult.clear();
        szKivaStatusInitial.clear();
        bKeepAdHocPlots = bKivaPlotShown = bAuxPlotShown = 0;
        bQuietBatch = 0;
        bAbort = false;
        SetOptimizationTextHook(nullptr);
        SetOptimizationPlotHook(nullptr);
        SetLammServices(LammServices{});
        SetFitInfoServices(FitInfoServices{});
        TProgramFolderTest::TearDown();
    }

    // One full paint of the window, as after a command's repaint.
    void PaintNow() {
        TScript::ClearTranscript();
        Repaint(pWindow.get());
        pWindow->UpdateWindow();
    }

    std::vector<TScriptRecord> Texts() { return TScript::Records("text"); }
    // The optimiser's lines at pixel (50, 10) (the solver writes its own progress elsewhere).
    std::vector<TScriptRecord> ProgressLines() {
        std::vector<TScriptRecord> lines;
        for (const TScriptRecord& r : Texts())
            if (r.x == 50 && r.y == 10) lines.push_back(r);
        return lines;
    }

    // The constant-speed reference of 12.3 h; the tool's simulation replaced by tool (may be null).
    void ConstantSpeedRun() {
        pAppEqSimConstSpeed = ShortColumn(0.002f).release();
        fSimAppEqParams[kKivaMaxSimTime].f = 44280.f; // the reference's time to equilibrium, s
        fConstSpeedTeqHours = 44280.f / 3600.f;
        bKivaConstSpeedValid = true;
    }
    void ReplaceTool(std::unique_ptr<CApproachToEqSim> tool) {
        delete pAppEqSimTool;
        pAppEqSimTool = tool.release();
    }

    std::unique_ptr<TXLAWindow> pWindow;
};

// rms of the inset's difference over the compared radii.
double InsetRms(const float* diff, const CApproachToEqSim& sim) {
    double sum = 0;
    int n = 0;
    for (int i = 1; i <= sim.nRadii; ++i)
        if (sim.pfRadius[i] > sim.fCompareFrom && sim.pfRadius[i] < sim.fCompareTo)
            sum += diff[i] * diff[i], ++n;
    return std::sqrt(sum / n);
}

} // namespace

TEST_F(KivaPaintTest, NothingIsBuiltWithoutTheToolSimulation) {
    SKIP_OUTSIDE_THE_PLANNING_TOOL();
    ReplaceTool(nullptr);
    EXPECT_FALSE(PaintKivaResults(pWindow.get()));
    EXPECT_EQ(pKivaApproachPlot, nullptr);
    PaintNow(); // and the window paints without it
    EXPECT_TRUE(Texts().empty());
}

// After a profile load and before any run: the green speed course against "rotor speed" from 0 to 1.1 x the
// highest step speed over twice the last step start; no inset, no status line.
TEST_F(KivaPaintTest, LoadedProfileShowsTheSpeedCourseAlone) {
    SKIP_OUTSIDE_THE_PLANNING_TOOL();
    ReplaceTool(LoadedProfile());
    bKivaProfileLoaded = true;
    fSimAppEqParams[kKivaMaxSimTime].f = 2 * 7200.f;
    fRpmAxisMax = 1.1f * 20000.f;
    PaintNow();

    ASSERT_NE(pKivaApproachPlot, nullptr);
    ASSERT_EQ(pKivaApproachPlot->nCurves, 1);
    EXPECT_EQ(pKivaApproachPlot->GetCurveColor(0), 0x00F000u);
    EXPECT_EQ(pKivaApproachPlot->szYLabel, "rotor speed");
    EXPECT_EQ(pKivaApproachPlot->szXLabel, "time (h)");
    EXPECT_FLOAT_EQ(pKivaApproachPlot->fXMax, 4.f);
    EXPECT_FLOAT_EQ(pKivaApproachPlot->fYMax, 22000.f);
    EXPECT_FLOAT_EQ(pKivaAdHocPlot->ppfSeriesY[1][2], 20000.f); // unscaled speeds
    EXPECT_EQ(pKivaRadialPlot, nullptr);
    EXPECT_FALSE(bKivaShowDifference);
    EXPECT_TRUE(szKivaStatusConst.empty() && szKivaStatusResult.empty() && szKivaStatusInitial.empty());
    EXPECT_TRUE(Texts().empty());
    // The course is drawn: green pixels inside the plot.
    const TBitmap image = pWindow->GrabImage();
    int nGreen = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            nGreen += image.PixelColor(x, y) == 0x00F000u;
    EXPECT_GT(nGreen, 50);
}

// A profile loaded after the reference changes the time span of the plot, not the reference's time.
TEST_F(KivaPaintTest, ProfileLoadAfterTheReferenceKeepsItsTime) {
    SKIP_OUTSIDE_THE_PLANNING_TOOL();
    ConstantSpeedRun();
    fSimAppEqParams[kKivaMaxSimTime].f = 2 * 30000.f;
    PaintNow();
    EXPECT_EQ(szKivaStatusConst, "teq constant speed:  12.3h");
    EXPECT_NEAR(pKivaApproachPlot->fXMax, 60000.f / 3600.f, 1e-4);
}

// After the constant-speed run only: the light-blue reference against "difference to eq" from 0 to 0.1, the
// inset with the reference's radial difference and a magenta line of zeros over points 1 to 2, and the
// status lines at (10, 10) and (10, 60) of the logical space.
TEST_F(KivaPaintTest, ConstantSpeedRunShowsTheReferenceWithItsInset) {
    SKIP_OUTSIDE_THE_PLANNING_TOOL();
    ConstantSpeedRun();
    PaintNow();

    ASSERT_NE(pKivaApproachPlot, nullptr);
    ASSERT_EQ(pKivaApproachPlot->nCurves, 1);
    EXPECT_EQ(pKivaApproachPlot->GetCurveColor(0), 0xFFDCDCu);
    EXPECT_EQ(pKivaApproachPlot->szYLabel, "difference to eq");
    EXPECT_FLOAT_EQ(pKivaApproachPlot->fYMax, 0.1f);
    EXPECT_NEAR(pKivaApproachPlot->fXMax, 12.3f, 1e-5);
    EXPECT_TRUE(bKivaShowDifference);

    const CApproachToEqSim& ref = *pAppEqSimConstSpeed;
    ASSERT_NE(pKivaRadialPlot, nullptr);
    ASSERT_EQ(pKivaRadialPlot->nCurves, 2);
    EXPECT_EQ(pKivaRadialPlot->szXLabel, "radius (cm)");
    EXPECT_EQ(pKivaRadialPlot->szYLabel, "difference to eq");
    EXPECT_EQ(pKivaRadialPlot->GetCurveColor(0), 0xFFDCDCu);
    EXPECT_EQ(pKivaRadialPlot->GetCurveColor(1), 0xFF00FFu);
    EXPECT_EQ(pKivaRadialPlot->vCurves[0].nRangeFirst, ref.iFirstCompared);
    EXPECT_EQ(pKivaRadialPlot->vCurves[0].nRangeLast, ref.iLastCompared);
    EXPECT_EQ(pKivaRadialPlot->vCurves[1].nRangeFirst, 1);
    EXPECT_EQ(pKivaRadialPlot->vCurves[1].nRangeLast, 2);
    // The inset in the upper right of the plot: top 150, left 575 x 1.4, bottom 450, right 925 x 1.4.
    EXPECT_EQ(pKivaApproachPlot->nLeft, 105);
    EXPECT_EQ(pKivaApproachPlot->nRight, 1365);
    EXPECT_EQ(pKivaRadialPlot->nTop, 150);
    EXPECT_EQ(pKivaRadialPlot->nLeft, 805);
    EXPECT_EQ(pKivaRadialPlot->nBottom, 450);
    EXPECT_EQ(pKivaRadialPlot->nRight, 1295);
    // The inset shows eq - total at the time point of equilibrium: over the compared radii its rms is the
    // simulation's own rms deviation there (uniform loading: no mass scaling).
    ASSERT_EQ(nKivaRadialRefPoints, ref.nRadii);
    EXPECT_NEAR(InsetRms(pfKivaRadialRefDiff, ref), ref.pfRmsDeviation[ref.iEqIndexRms],
                1e-4 * ref.pfRmsDeviation[ref.iEqIndexRms]);
    for (int i = 1; i <= nKivaRadialBestPoints; ++i)
        EXPECT_EQ(pfKivaRadialBestDiff[i], 0.f);

    // The paint recorded the client size that its mapping stretched the 1400 x 1000 units over.
    EXPECT_EQ(nClientWidth, 700);
    EXPECT_EQ(nClientHeight, 500);
    EXPECT_EQ(pWindow->fClientWidth, 700.f);
    EXPECT_EQ(pWindow->fClientHeight, 500.f);

    EXPECT_EQ(szKivaStatusConst, "teq constant speed:  12.3h");
    EXPECT_EQ(szKivaStatusInitial, "initial condition from rest");
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].sText, "teq constant speed:  12.3h");
    EXPECT_EQ(texts[0].x, 10);
    EXPECT_EQ(texts[0].y, 10);
    EXPECT_EQ(texts[1].sText, "initial condition from rest");
    EXPECT_EQ(texts[1].x, 10);
    EXPECT_EQ(texts[1].y, 60);

    // A reference that failed afterwards takes its time off the screen.
    bKivaConstSpeedValid = false;
    PaintNow();
    EXPECT_TRUE(szKivaStatusConst.empty());
    for (const TScriptRecord& r : Texts())
        EXPECT_NE(r.sText.rfind("teq constant speed", 0), 0u) << r.sText;
}

// A loaded profile with a result: the speed course scaled onto the difference axis (the highest speed lands
// at 0.1 / 1.1), the label of both axes, and the best difference on the best simulation's own radii.
TEST_F(KivaPaintTest, ResultWithLoadedProfileSharesTheDifferenceAxis) {
    SKIP_OUTSIDE_THE_PLANNING_TOOL();
    ConstantSpeedRun();
    ReplaceTool(ShortColumn(0.004f, {0, 7200}, {20000, 15000}, {280, 280}));
    bKivaProfileLoaded = bKivaResultValid = true;
    fRpmAxisMax = 1.1f * 20000.f;
    PaintNow();

    ASSERT_NE(pKivaApproachPlot, nullptr);
    ASSERT_EQ(pKivaApproachPlot->nCurves, 3); // speed, reference, best
    EXPECT_EQ(pKivaApproachPlot->szYLabel, "difference to eq / rotor speed");
    EXPECT_EQ(pKivaApproachPlot->GetCurveColor(0), 0x00F000u);
    EXPECT_EQ(pKivaApproachPlot->GetCurveColor(1), 0xFFDCDCu);
    EXPECT_EQ(pKivaApproachPlot->GetCurveColor(2), 0xFF00FFu);
    float highest = 0;
    for (int i = 1; i <= pKivaAdHocPlot->pnSeriesPoints[1]; ++i)
        highest = std::fmax(highest, pKivaAdHocPlot->ppfSeriesY[1][i]);
    EXPECT_NEAR(highest, 0.1f / 1.1f, 1e-6);
    // The courses are copies: the simulations keep their own arrays.
    EXPECT_NE(pKivaAdHocPlot->ppfSeriesY[3], pAppEqSimTool->pfRmsDeviation);
    EXPECT_EQ(pKivaAdHocPlot->ppfSeriesY[3][2], pAppEqSimTool->pfRmsDeviation[2]);

    const CApproachToEqSim& best = *pAppEqSimTool;
    ASSERT_NE(best.nRadii, pAppEqSimConstSpeed->nRadii); // a coarser radial step than the reference's
    ASSERT_EQ(nKivaRadialBestPoints, best.nRadii);
    EXPECT_EQ(pfKivaRadialBestRadius[best.nRadii], best.pfRadius[best.nRadii]);
    EXPECT_NEAR(InsetRms(pfKivaRadialBestDiff, best), best.pfRmsDeviation[best.iEqIndexRms],
                1e-4 * best.pfRmsDeviation[best.iEqIndexRms]);
    EXPECT_EQ(pKivaRadialPlot->vCurves[1].nRangeFirst, best.iFirstCompared);
    EXPECT_EQ(pKivaRadialPlot->vCurves[1].nRangeLast, best.iLastCompared);

    char expected[64];
    std::snprintf(expected, sizeof expected, "teq kiVA:  %.1fh", best.fTimeToEqRms / 3600.f);
    EXPECT_EQ(szKivaStatusResult, expected);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1].sText, expected);
    EXPECT_EQ(texts[1].y, 35);
}

// A result whose simulation holds no profiles still paints: its curve is left out of the inset.
TEST_F(KivaPaintTest, ResultWithoutProfilesLeavesTheBestCurveOut) {
    SKIP_OUTSIDE_THE_PLANNING_TOOL();
    ConstantSpeedRun();
    bKivaResultValid = true; // the tool simulation is still the empty one of the start
    PaintNow();
    ASSERT_NE(pKivaRadialPlot, nullptr);
    EXPECT_EQ(pKivaRadialPlot->nCurves, 1);
    EXPECT_EQ(pKivaApproachPlot->nCurves, 1); // the reference only
}

// A reference or a result whose difference never fell below the target within its span shows no time.
TEST_F(KivaPaintTest, TimesNotReachedWithinTheSpan) {
    SKIP_OUTSIDE_THE_PLANNING_TOOL();
    ConstantSpeedRun();
    auto tool = std::make_unique<CApproachToEqSim>(); // 2 h of the short column: far from equilibrium
    float c[2] = {0, 1}, s[2] = {0, kS}, D[2] = {0, kD};
    ASSERT_TRUE(tool->ConfigureSimulation(nullptr, 2.f, 7.2f, 7.05f, 7.07f, 7.15f, 1, c, s, D, 0.73f, 20.f,
                                          15000.f));
    ASSERT_TRUE(tool->RunSimulation());
    tool->EvaluateDeviationFromEq(0.001f, 0.001f);
    ASSERT_FALSE(tool->bEqReached);
    ReplaceTool(std::move(tool));
    bKivaResultValid = true;
    PaintNow();
    EXPECT_EQ(szKivaStatusConst, "teq constant speed:  12.3h");
    EXPECT_EQ(szKivaStatusResult, "teq kiVA:  not reached");

    pAppEqSimConstSpeed->EvaluateDeviationFromEq(1e-6f, 1e-6f); // a target the reference never meets
    PaintNow();
    EXPECT_EQ(szKivaStatusConst, "teq constant speed:  not reached");
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].sText, "teq constant speed:  not reached");
    EXPECT_EQ(texts[1].sText, "teq kiVA:  not reached");
}

// New parameters (Parameters, OK) leave nothing of the plan before on the screen at once: the window shows
// what a fresh paint shows, without the reference's time of equilibrium.
TEST_F(KivaPaintTest, NewParametersTakeTheOldPlanOffTheScreenAtOnce) {
    SKIP_OUTSIDE_THE_PLANNING_TOOL();
    ConstantSpeedRun();
    PaintNow();
    const auto before = Texts();
    ASSERT_TRUE(std::any_of(before.begin(), before.end(),
                            [](const TScriptRecord& r) { return r.sText == "teq constant speed:  12.3h"; }));
    TScript::AnswerDialog(942, {}, kIdOk);
    ASSERT_TRUE(pWindow->SendCommand(CM_KIVA_PARAMETERS));
    pWindow->UpdateWindow();
    const TBitmap shown = pWindow->GrabImage();
    PaintNow();
    const TBitmap fresh = pWindow->GrabImage();
    for (const TScriptRecord& r : Texts())
        EXPECT_EQ(r.sText.find("teq"), std::string::npos) << r.sText;
    int differing = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 700; ++x)
            differing += shown.Pixel(x, y) != fresh.Pixel(x, y);
    EXPECT_EQ(differing, 0) << "pixels of the plan before left on the screen";
}

// With a step-loaded column the compared profile is scaled to the equilibrium's mass: k = W(eq) / W(total).
TEST_F(KivaPaintTest, StepLoadingScalesTheComparedProfileToTheEquilibriumMass) {
    SKIP_OUTSIDE_THE_PLANNING_TOOL();
    ConstantSpeedRun();
    fSimAppEqParams[kKivaInitialStepRadius].f = 7.1f; // beyond the meniscus of slot 10
    fSimAppEqParams[kKivaMeniscus].f = 7.05f;
    PaintNow();
    const CApproachToEqSim& ref = *pAppEqSimConstSpeed;
    const float* total = ref.ppfTotal[ref.iEqIndexRms];
    const float k = ref.WeightedRadialIntegral(ref.pfEquilibrium) / ref.WeightedRadialIntegral(total);
    ASSERT_NE(pfKivaRadialRefDiff, nullptr);
    for (int i : {1, ref.nRadii / 2, ref.nRadii})
        EXPECT_FLOAT_EQ(pfKivaRadialRefDiff[i], ref.pfEquilibrium[i] - k * total[i]) << "radius " << i;
}

// The third status line: a continued history, the equilibrium at an initial speed, or rest.
TEST_F(KivaPaintTest, InitialConditionLine) {
    SKIP_OUTSIDE_THE_PLANNING_TOOL();
    struct Case {
        const char* name;
        bool history;
        float initialRpm;
        std::string expected;
    };
    const std::string path = "/data/run 7/a rather long folder name of a history/speedsteps.txt";
    const Case cases[] = {
        {"history", true, 0.f, "initial condition 3600.0 sec of " + path},
        {"equilibrium", false, 8000.f, "initial condition SE at 8000.000000 rpm"},
        {"rest", false, 0.f, "initial condition from rest"},
    };
    ConstantSpeedRun();
    fSimAppEqParams[kKivaHistoryDuration].f = 3600.f;
    szHistoryFileName = path;
    for (const Case& c : cases) {
        bContinueHistory = c.history;
        fSimAppEqParams[kKivaInitialRpm].f = c.initialRpm;
        PaintNow();
        EXPECT_EQ(szKivaStatusInitial, c.expected) << c.name;
        const auto texts = Texts();
        ASSERT_FALSE(texts.empty()) << c.name;
        EXPECT_EQ(texts.back().sText, c.expected) << c.name;
        EXPECT_EQ(texts.back().y, 60) << c.name;
    }
    bContinueHistory = false;
}

// Every paint rebuilds both plots and frees the ones before; the simulations' arrays are never freed by a
// plot (the sanitizer build checks both).
TEST_F(KivaPaintTest, RepeatedPaintsLeakNothing) {
    SKIP_OUTSIDE_THE_PLANNING_TOOL();
    ConstantSpeedRun();
    ReplaceTool(ShortColumn(0.004f, {0, 7200}, {20000, 15000}, {280, 280}));
    bKivaProfileLoaded = bKivaResultValid = true;
    const float* rms = pAppEqSimTool->pfRmsDeviation;
    const float first = rms[1];
    for (int i = 0; i < 200; ++i) {
        Repaint(pWindow.get());
        pWindow->UpdateWindow();
        if (i % 50 == 0) DetachAdHocPlots(pWindow.get()); // a forgotten plot is freed by the next build too
    }
    EXPECT_EQ(pAppEqSimTool->pfRmsDeviation, rms);
    EXPECT_EQ(rms[1], first);
    ASSERT_NE(pKivaApproachPlot, nullptr);
    EXPECT_EQ(pKivaApproachPlot->nCurves, 3);
}

// EvSize asks for a paint with erase; a paint without erase keeps what was drawn.
TEST_F(KivaPaintTest, ResizeRepaintsOnAClearedBackground) {
    pWindow->UpdateWindow();
    auto Mark = [&] {
        TClientDC dc(*pWindow);
        dc.FillRect(TRect{0, 490, 8, 498}, TBrush::Black());
    };
    Mark();
    pWindow->Invalidate(false);
    pWindow->UpdateWindow();
    EXPECT_EQ(pWindow->GrabImage().PixelColor(4, 494), 0u);
    Mark();
    pWindow->EvSize(TSize{700, 500});
    EXPECT_TRUE(pWindow->IsInvalid());
    pWindow->UpdateWindow();
    EXPECT_EQ(pWindow->GrabImage().PixelColor(4, 494), 0xFFFFFFu);
}

TEST_F(KivaPaintTest, RepaintIsQuietDuringABatch) {
    pWindow->UpdateWindow();
    bQuietBatch = 1;
    Repaint(pWindow.get());
    EXPECT_FALSE(pWindow->IsInvalid());
    bQuietBatch = 0;
    Repaint(pWindow.get());
    EXPECT_TRUE(pWindow->IsInvalid());
}

// Copy (646): the client area as a bitmap of the client size.
TEST_F(KivaPaintTest, CopyPutsTheClientAreaOnTheClipboard) {
    ConstantSpeedRun();
    PaintNow();
    ASSERT_TRUE(pWindow->SendCommand(CM_COPY_SCREENSHOT));
    const auto records = TScript::Records("clipboard");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].sDetail, "bitmap");
    EXPECT_EQ(records[0].sText, "700x500");
    const TBitmap copy = TScript::ClipboardBitmap(), shown = pWindow->GrabImage();
    ASSERT_EQ(copy.Width(), 700);
    ASSERT_EQ(copy.Height(), 500);
    int nDifferent = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 700; ++x)
            nDifferent += copy.Pixel(x, y) != shown.Pixel(x, y);
    EXPECT_EQ(nDifferent, 0);
}

// The printout paints the planning tool's plots and status lines into the page, in the logical space of
// 1400 x 1000 units, and leaves the result note for the screen.
TEST_F(KivaPaintTest, PrintoutHoldsThePlotAndTheStatusLines) {
    SKIP_OUTSIDE_THE_PLANNING_TOOL();
    ConstantSpeedRun();
    pWindow->bShowResultNote = true;
    pWindow->szResultNote = "minimum time to equilibrium 9.9 h";
    TScript::AnswerPrint(true);
    pWindow->SendCommand(CM_PRINT);
    const TPicture page = TScript::LastPrintedPage();
    const auto texts = page.Texts();
    auto Has = [&](const std::string& s) { return std::find(texts.begin(), texts.end(), s) != texts.end(); };
    EXPECT_TRUE(Has("teq constant speed:  12.3h"));
    EXPECT_TRUE(Has("initial condition from rest"));
    EXPECT_TRUE(Has("minimum time to equilibrium 9.9 h"));
    EXPECT_TRUE(Has("time (h)"));    // the time-course plot
    EXPECT_TRUE(Has("radius (cm)")); // the inset
    bool bLogicalSpace = false;
    for (const TDrawOp& op : page.Ops())
        bLogicalSpace |= op.kind == TDrawOpKind::SetWindowExt && op.a == 1400 && op.b == 1000;
    EXPECT_TRUE(bLogicalSpace);
    EXPECT_TRUE(pWindow->bShowResultNote); // printing does not consume the note
    PaintNow();
    EXPECT_FALSE(pWindow->bShowResultNote);
}

// The result plot as the window shows it at 700 x 500, against a reference image of the same state.
// TOLVEX_UPDATE_REFERENCE=1 writes the reference instead.
TEST_F(KivaPaintTest, ScreenshotMatchesTheReferenceImage) {
    SKIP_OUTSIDE_THE_PLANNING_TOOL();
    ConstantSpeedRun();
    ReplaceTool(ShortColumn(0.004f, {0, 7200}, {20000, 15000}, {280, 280}));
    bKivaProfileLoaded = bKivaResultValid = true;
    fRpmAxisMax = 1.1f * 20000.f;
    PaintNow();
    const TBitmap image = pWindow->GrabImage();
    const std::string reference =
        std::string(TOLVEX_SOURCE_DIR) + "/tests/planning/data/kiva_result_plot.png";
    if (const char* update = std::getenv("TOLVEX_UPDATE_REFERENCE"); update && *update == '1') {
        ASSERT_TRUE(image.SavePng(reference));
        GTEST_SKIP() << "reference written: " << reference;
    }
    const TBitmap expected = TBitmap::LoadPng(reference);
    ASSERT_FALSE(expected.IsEmpty()) << "no reference image " << reference;
    ASSERT_EQ(expected.Width(), image.Width());
    ASSERT_EQ(expected.Height(), image.Height());
    // Tolerance: text rendering may move a few pixels between font set-ups; curves, frames and their
    // places must agree. A pixel differs when a channel is off by more than 64; at most 1.5 % may differ.
    int nDifferent = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const std::uint32_t a = image.Pixel(x, y), b = expected.Pixel(x, y);
            for (int shift : {0, 8, 16})
                if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
                    64) {
                    ++nDifferent;
                    break;
                }
        }
    const int nPixels = image.Width() * image.Height();
    EXPECT_LT(nDifferent, nPixels * 15 / 1000) << "pixels differing: " << nDifferent;
    if (nDifferent >= nPixels * 15 / 1000) image.SavePng("kiva_result_plot_actual.png");
}

// The optimiser's report of a new best plan: the plan simulated again, its live plot played over the client
// area and then forgotten by the window, and the progress line on white at pixel (50, 10).
TEST_F(KivaPaintTest, OptimisationProgressDrawsTheLivePlotAndAnOpaqueLine) {
    InstallComputationDisplay();
    KivaParam* p = fSimAppEqParams;
    p[kKivaMeniscus].f = 7.05f;
    p[kKivaCompareFrom].f = 7.07f;
    p[kKivaStepParamCount].n = 7;
    p[kKivaOverspeedTime].f = 3600.f;
    float c[2] = {0, 1}, s[2] = {0, kS}, D[2] = {0, kD};
    SetPlanningSpecies(4.f * 3600.f, 1, c, s, D);
    fRpmAxisMax = 35000.f;
    pWindow->UpdateWindow();
    TScript::ClearTranscript();

    float plan[8] = {0, 1.f, 0.4f, 0.3f, 0.2f, 0.1f, 0.05f, 0.f};
    fShownBestRmsd = 1e9f;
    ShowOptimizationProgress(3.25f, plan, pWindow.get());
    ASSERT_NE(pAppEqSim, nullptr);         // the plan was simulated again
    EXPECT_EQ(pKivaApproachPlot, nullptr); // played, then forgotten by the window
    EXPECT_EQ(pKivaAdHocPlot, nullptr);
    const TBitmap image = pWindow->GrabImage();
    int nMagenta = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            nMagenta += image.PixelColor(x, y) == 0xFF00FFu;
    EXPECT_GT(nMagenta, 20); // the rms course
    const auto texts = ProgressLines();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].sText.find("decay-time"), std::string::npos);

    // The simplex reports its best vertex at every iteration: the plan already shown is not simulated again
    // (a simulation on the window writes the solver's progress lines).
    auto SolverLines = [&] { return Texts().size() - ProgressLines().size(); };
    TScript::ClearTranscript();
    fShownBestRmsd = 1e9f;
    ShowOptimizationProgress(3.25f, plan, pWindow.get());
    EXPECT_EQ(SolverLines(), 0u);

    // A new best plan is simulated and shown; kept ad-hoc plots stay with the window.
    bKeepAdHocPlots = 1;
    plan[2] = 0.35f;
    fShownBestRmsd = 1e9f;
    ShowOptimizationProgress(3.0f, plan, pWindow.get());
    EXPECT_GT(SolverLines(), 0u);
    EXPECT_NE(pKivaApproachPlot, nullptr);
    bKeepAdHocPlots = 0;

    // A shorter line (worse value: no new plot) leaves nothing of the longer one to its right.
    bExponentialParams = false;
    p[kKivaStepParamCount].n = 2;
    TScript::ClearTranscript();
    ShowOptimizationProgress(5.f, plan, pWindow.get());
    ASSERT_EQ(ProgressLines().size(), 1u);
    TClientDC dc(*pWindow);
    const int shortEnd = 50 + dc.GetTextExtent(ProgressLines()[0].sText).cx;
    const int longEnd = std::min(50 + dc.GetTextExtent(texts[0].sText).cx, pWindow->GetClientRect().right);
    const int lineHeight = dc.GetTextExtent("0").cy;
    ASSERT_GT(longEnd, shortEnd + 20);
    const TBitmap after = pWindow->GrabImage();
    int nDark = 0;
    for (int y = 10; y < 10 + lineHeight; ++y)
        for (int x = shortEnd + 2; x < longEnd; ++x)
            nDark += after.PixelColor(x, y) != 0xFFFFFFu;
    EXPECT_EQ(nDark, 0);
    if (nDark) after.SavePng("progress_line_actual.png");
}

// During a computation every mouse and key handler only sets bAbort; clicks are ignored while a full-window
// plot was shown, pointer movement tests the computation first.
TEST_F(KivaPaintTest, InputDuringAComputationOnlyAsksItToStop) {
    TXLAWindow& w = *pWindow;
    const TPoint pt{100, 100};
    const std::vector<std::pair<const char*, std::function<void()>>> handlers = {
        {"LButtonDown", [&] { w.EvLButtonDown(0, pt); }},
        {"LButtonUp", [&] { w.EvLButtonUp(0, pt); }},
        {"LButtonDblClk", [&] { w.EvLButtonDblClk(0, pt); }},
        {"RButtonDown", [&] { w.EvRButtonDown(0, pt); }},
        {"RButtonUp", [&] { w.EvRButtonUp(0, pt); }},
        {"RButtonDblClk", [&] { w.EvRButtonDblClk(0, pt); }},
        {"MouseMove", [&] { w.EvMouseMove(0, pt); }},
        {"KeyDown", [&] { w.EvKeyDown(kKeyEscape, 1, 0); }},
        {"Char", [&] { w.EvChar('a', 1, 0); }},
    };
    const std::vector<std::pair<const char*, std::function<void(bool)>>> computations = {
        {"Run", [&](bool on) { w.bRunning = on; }},
        {"Fit", [&](bool on) { w.bFitting = on; }},
        {"optimiser", [&](bool on) { bFitRunning = on ? 1 : 0; }},
    };
    for (const auto& [name, handler] : handlers) {
        bAbort = false;
        handler();
        EXPECT_FALSE(bAbort) << name << " while idle";
        for (const auto& [what, set] : computations) {
            set(true);
            bAbort = false;
            handler();
            EXPECT_TRUE(bAbort) << name << " during " << what;
            set(false);
        }
    }
    EXPECT_TRUE(TScript::Records("box").empty());

    // After a paint that showed the planning result plot, clicks are ignored even during a Run.
    bKivaPlotShown = 1;
    w.bRunning = true;
    bAbort = false;
    w.EvLButtonDown(0, pt);
    EXPECT_FALSE(bAbort);
    w.EvMouseMove(0, pt);
    EXPECT_TRUE(bAbort);
    w.bRunning = false;
}

// The analysis body (other builds): the disclaimer once, then the guards; an auxiliary plot is shown by one
// full paint and released.
TEST_F(KivaPaintTest, AnalysisBodyWritesTheDisclaimerOnceAndKeepsItsGuards) {
    const std::vector<std::string> lines(kDisclaimerText, kDisclaimerText + kDisclaimerLines);
    {
        TPictureDC dc;
        bShowDisclaimerText = 1;
        PaintAnalysisBody(pWindow.get(), dc, true);
        EXPECT_EQ(dc.Close().Texts(), lines);
        EXPECT_EQ(bShowDisclaimerText, 0);
    }
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[8], "PARTICULAR NEEDS OR PURPOSES");

    // An auxiliary plot with one curve.
    float x[3] = {0, 1, 2}, y[3] = {0, 3, 4};
    CVector vx, vy;
    vx.Wrap(x, 2, 1);
    vy.Wrap(y, 2, 1);
    CCurve curve(&vx, &vy);
    pAuxPlot = new CWINPlot;
    pAuxPlot->AddCurve(&curve);
    pAuxPlot->SetXLabel("aux");

    for (bool* busy : {&pWindow->bRunning, &pWindow->bFitting, &pWindow->bInModalDialog}) {
        *busy = true;
        DetachAdHocPlots(pWindow.get());
        TPictureDC dc;
        PaintAnalysisBody(pWindow.get(), dc, true);
        *busy = false;
        EXPECT_TRUE(dc.Close().Texts().empty());
        EXPECT_NE(pAuxPlot, nullptr);
    }
    if constexpr (iUserInterfaceMode != 0)
        pWindow->UpdateWindow(); // the planning body builds its plot; the analysis body is tested without it
    DetachAdHocPlots(pWindow.get());
    {
        TPictureDC dc; // a paint without erase turns into one full repaint
        PaintAnalysisBody(pWindow.get(), dc, false);
        EXPECT_TRUE(dc.Close().Texts().empty());
        EXPECT_EQ(bRepaintWithErase, 1);
        EXPECT_TRUE(pWindow->IsInvalid());
    }
    {
        TPictureDC dc;
        PaintAnalysisBody(pWindow.get(), dc, true);
        const auto texts = dc.Close().Texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), "aux"), texts.end());
        EXPECT_EQ(pAuxPlot, nullptr); // shown once, then released
        EXPECT_EQ(bAuxPlotShown, 1);
        EXPECT_EQ(bRepaintWithErase, 0);
    }
}
