// The shared steps of a planning run without a window: the simulated span and the species of the run, the
// history of the planning tool's simulation, the constant-speed reference and the repeated speed-step search.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "fitting/fit_state.h"
#include "numerics/error_box.h"
#include "numerics/polling.h"
#include "planning/approach_to_eq_sim.h"
#include "planning/kiva_parameters.h"
#include "planning/kiva_result_plot.h"
#include "planning/kiva_run.h"
#include "planning/kiva_settings.h"
#include "planning/rotor_speed_profile.h"
#include "planning/speed_step_optimizer.h"
#include "tests/data/scratch_folder.h"

namespace {

std::vector<std::string> gErrors;
void RecordError(const char* text, int) {
    gErrors.push_back(text);
}

// Water at 20 C, vbar 0.73 ml/g; species 1 of the default case (65 kDa, 4.31 S).
constexpr double kVbar = 0.73, kDensity = 0.9982, kTemperatureK = 293.15;
constexpr float kS1 = 4.31f;
constexpr double kM1 = 65000.0;
// Svedberg: D = s R T / (M (1 - vbar rho)), R = 8.314e7 erg/(mol K)
float DiffusionOf(double s, double M) {
    return static_cast<float>(s * 1e-13 * 8.314e7 * kTemperatureK / (M * (1.0 - kVbar * kDensity)));
}

// The closed form of the slowest relaxation mode of the Lamm equation between meniscus m and bottom b
// (van Holde and Baldwin 1958), in hours, written out independently of the program's estimate.
double HoursToEquilibrium(double rpm, double M, double D, double b, double m, double epsilon) {
    const double w2 = std::pow(rpm * M_PI / 30.0, 2);
    const double alpha =
        2.0 * 8.314e7 * kTemperatureK / ((1.0 - kDensity * kVbar) * M * w2 * (b * b - m * m));
    const double beta = 1.0 + 1.0 / (4.0 * M_PI * M_PI * alpha * alpha);
    const double L =
        std::log(M_PI * M_PI * epsilon * beta * beta / (4.0 * (1.0 + std::cosh(1.0 / (2.0 * alpha)))));
    return -std::pow(b - m, 2) / (M_PI * M_PI * D * beta) * L / 3600.0;
}

class KivaRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gErrors.clear();
        previous = SetErrorBoxHandler(RecordError);
        SetKeyPollHook(nullptr);
        bAbort = false;
        Defaults();
    }
    // The planning settings' defaults with species 1 of the default case and no second species.
    static void Defaults() {
        ResetKivaSettings();
        bKivaSecondSpecies = false;
        KivaParam* p = fSimAppEqParams;
        p[kKivaVbar].f = float(kVbar);
        p[kKivaTemperature].f = 20.f;
        fKivaDensity = float(kDensity);
        fKivaS1 = kS1;
        fKivaM1 = float(kM1);
        fKivaD1 = DiffusionOf(kS1, kM1);
    }
    void TearDown() override {
        FreeKivaPlots();
        ResetKivaSettings();
        SetErrorBoxHandler(previous);
    }
    // A second species of mass M and s, fraction f of the loading, f/f0 1.4.
    static void SetSecondSpecies(double s, double M, float fraction) {
        bKivaSecondSpecies = true;
        fKivaFraction2 = fraction;
        fKivaS2 = float(s);
        fKivaM2 = float(M);
        fKivaD2 = DiffusionOf(s, M);
        fKivaVbar2 = float(kVbar);
        fKivaFf02 = 1.4f;
    }
    ErrorBoxHandler previous = nullptr;
};

// 1.5 times the closed-form time of the slower species taking part; a second species without loading does
// not count; one without a time (D not a number) makes the span unknown; a column without length gives none.
TEST_F(KivaRunTest, SimulatedSpanFollowsTheSlowerSpecies) {
    const double b = 7.2, m = 6.75, eps = 0.001, rpm = 15000;
    const double one = 1.5 * HoursToEquilibrium(rpm, kM1, DiffusionOf(kS1, kM1), b, m, eps);
    const double big = 1.5 * HoursToEquilibrium(rpm, 260000, DiffusionOf(9.0, 260000), b, m, eps);
    const double small = 1.5 * HoursToEquilibrium(rpm, 15000, DiffusionOf(1.8, 15000), b, m, eps);
    ASSERT_NE(big, small); // the two second species lie on either side of species 1
    struct Case {
        const char* name;
        double s2, M2;
        float fraction;
        double expected; // h; NaN: no usable time
    } cases[] = {
        {"one species", 0, 0, 0.f, one},
        {"slower second species", 1.8, 15000, 0.3f, std::max(one, small)},
        {"faster second species", 9.0, 260000, 0.3f, std::max(one, big)},
        {"second species without loading", 1.8, 15000, 0.f, one},
        {"second species without D", -1, 15000, 0.3f, std::nan("")},
    };
    for (const Case& k : cases) {
        Defaults();
        if (k.M2 > 0) SetSecondSpecies(k.s2, k.M2, k.fraction);
        if (k.s2 < 0) fKivaD2 = std::nanf("");
        const float hours = EstimateKivaSimulationHours();
        if (std::isnan(k.expected)) {
            EXPECT_TRUE(std::isnan(hours)) << k.name << ": " << hours;
        } else {
            EXPECT_NEAR(hours, k.expected, 2e-4 * k.expected) << k.name; // single precision
        }
    }
    fSimAppEqParams[kKivaMeniscus].f = fSimAppEqParams[kKivaBottom].f;
    const float none = EstimateKivaSimulationHours();
    EXPECT_FALSE(std::isfinite(none) && none > 0.f) << none;
}

// The species of the run: one of unit loading, or two with loadings 1 - f and f; slot 2 takes the span.
TEST_F(KivaRunTest, SpeciesOfTheRun) {
    SetKivaPlanningSpecies(7200.f);
    KivaParam* p = fSimAppEqParams;
    ASSERT_EQ(p[kKivaSpeciesCount].n, 1);
    EXPECT_FLOAT_EQ(p[kKivaMaxSimTime].f, 7200.f);
    EXPECT_FLOAT_EQ(static_cast<float*>(p[kKivaConcentration].p)[1], 1.f);
    EXPECT_FLOAT_EQ(static_cast<float*>(p[kKivaS].p)[1], kS1);

    SetSecondSpecies(6.5, 130000, 0.25f);
    SetKivaPlanningSpecies(3600.f);
    ASSERT_EQ(p[kKivaSpeciesCount].n, 2);
    EXPECT_FLOAT_EQ(p[kKivaMaxSimTime].f, 3600.f);
    const float* c = static_cast<float*>(p[kKivaConcentration].p);
    const float* s = static_cast<float*>(p[kKivaS].p);
    const float* D = static_cast<float*>(p[kKivaD].p);
    EXPECT_FLOAT_EQ(c[1], 0.75f);
    EXPECT_FLOAT_EQ(c[2], 0.25f);
    EXPECT_FLOAT_EQ(s[2], 6.5f);
    EXPECT_FLOAT_EQ(D[2], fKivaD2);

    fKivaFf02 = 0.f; // without f/f0 the second species takes no part
    SetKivaPlanningSpecies(3600.f);
    EXPECT_EQ(p[kKivaSpeciesCount].n, 1);
}

// The history goes to the tool's simulation only as a profile with steps and a positive duration.
TEST_F(KivaRunTest, HistoryOfTheToolSimulation) {
    EXPECT_FALSE(CopyKivaHistoryToTool()); // none loaded
    auto* history = new CRotorSpeedProfile();
    fSimAppEqParams[kKivaHistoryProfile].p = history; // owned by the settings
    float t[3] = {0.f, 0.f, 3600.f}, w[3] = {0.f, 30000.f, 12000.f}, a[3] = {0.f, 280.f, 280.f};
    history->SetSpeedSteps(2, t, w, a);
    fSimAppEqParams[kKivaHistoryDuration].f = 0.f;
    EXPECT_FALSE(CopyKivaHistoryToTool()); // no duration
    EXPECT_TRUE(pAppEqSimTool == nullptr || pAppEqSimTool->pHistoryProfile == nullptr);

    fSimAppEqParams[kKivaHistoryDuration].f = 5400.f;
    ASSERT_TRUE(CopyKivaHistoryToTool());
    ASSERT_NE(pAppEqSimTool, nullptr);
    ASSERT_NE(pAppEqSimTool->pHistoryProfile, nullptr);
    EXPECT_NE(pAppEqSimTool->pHistoryProfile, history); // a copy
    EXPECT_EQ(pAppEqSimTool->pHistoryProfile->nSteps, 2);
    EXPECT_FLOAT_EQ(pAppEqSimTool->pHistoryProfile->FinalSpeed(), 12000.f);
    EXPECT_FLOAT_EQ(pAppEqSimTool->fHistoryTime, 5400.f);
}

// The reference at 22000 rpm on the default column reaches equilibrium near the closed-form time (the
// simulation over 1.5 times it finds 16.5 to 17.5 h) and writes its file; a column whose meniscus lies at the
// bottom cannot be set up, leaves no reference and writes nothing.
TEST_F(KivaRunTest, ConstantSpeedReference) {
    CScratchFolder scratch;
    const std::string results = (std::filesystem::current_path() / "results1" / "results1.txt").string();
    std::filesystem::create_directories(std::filesystem::current_path() / "results1");
    fSimAppEqParams[kKivaFinalRpm].f = 22000.f;
    fMaxSimTimeHours = EstimateKivaSimulationHours();
    SetKivaPlanningSpecies(fMaxSimTimeHours * 3600.f);
    ASSERT_EQ(SimulateConstantSpeedReference(nullptr, nullptr, results.c_str()), TReferenceRun::kDone)
        << (gErrors.empty() ? "" : gErrors.back());
    ASSERT_NE(pAppEqSimConstSpeed, nullptr);
    EXPECT_TRUE(pAppEqSimConstSpeed->bEqReached);
    EXPECT_GE(fConstSpeedTeqHours, 16.5f);
    EXPECT_LE(fConstSpeedTeqHours, 17.5f);
    EXPECT_FLOAT_EQ(fConstSpeedTeqHours, pAppEqSimConstSpeed->fTimeToEqRms / 3600.f);
    EXPECT_TRUE(
        std::filesystem::exists(std::filesystem::current_path() / "results1" / "constantspeed_DeltaEQ.txt"));

    std::filesystem::remove_all(std::filesystem::current_path() / "results1");
    std::filesystem::create_directories(std::filesystem::current_path() / "results1");
    fSimAppEqParams[kKivaMeniscus].f = fSimAppEqParams[kKivaBottom].f;
    EXPECT_EQ(SimulateConstantSpeedReference(nullptr, nullptr, results.c_str()), TReferenceRun::kNotSetUp);
    EXPECT_EQ(pAppEqSimConstSpeed, nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path() / "results1"));
}

// The search keeps the best vector of all repeats (not the last), evaluates it once more so that pAppEqSim
// holds it, and clears the stop requests a pass may leave. A refinement starts every repeat from the vector
// it was given. The passes are replaced by a hook that sets a known vector and value per repeat.
struct TRepeat {
    float p[4]; // p[1..3]
    float hours;
};
std::vector<TRepeat> gRepeats;
std::vector<std::vector<float>> gStarts;
void RecordedPass(TXLAWindow*, int repeat) {
    gStarts.push_back({pfBestStepParams[1], pfBestStepParams[2], pfBestStepParams[3]});
    const TRepeat& r = gRepeats[std::size_t(repeat - 1)];
    for (int i = 1; i <= 3; ++i)
        pfBestStepParams[i] = r.p[i];
    fBestTimeToEq = r.hours;
    bFitAbort = 1; // as a key press in the last pass would leave it
}

TEST_F(KivaRunTest, RepeatedSearchKeepsTheBestOfAllRepeats) {
    KivaParam* p = fSimAppEqParams;
    p[kKivaMeniscus].f = 7.05f; // a short column keeps the simulations quick
    p[kKivaCompareFrom].f = 7.07f;
    p[kKivaStepParamCount].n = 3;
    p[kKivaOverspeedTime].f = 3600.f;
    fMaxSimTimeHours = EstimateKivaSimulationHours();
    SetKivaPlanningSpecies(fMaxSimTimeHours * 3600.f);
    bExponentialParams = false;
    nOptimizationRepeats = 3;
    gRepeats = {{{0, 1.1f, 1.0f, 1.0f}, 50.f}, {{0, 1.3f, 1.2f, 1.0f}, 0.5f}, {{0, 1.2f, 1.0f, 1.0f}, 20.f}};
    gStarts.clear();
    AllocateBestStepParams(3);
    std::vector<float> keep(4, 1.f);
    const float start = PlanHours(keep.data(), nullptr);
    ASSERT_LT(start, kFailedPlanScore);

    const float result = RepeatSpeedStepSearch(nullptr, keep.data(), 3, start, false, RecordedPass);
    ASSERT_EQ(gStarts.size(), 3u);
    for (const auto& s : gStarts) // each fresh repeat from all ones, parameter 1 at 1.5
        EXPECT_EQ(s, (std::vector<float>{1.5f, 1.f, 1.f}));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FLOAT_EQ(keep[i], gRepeats[1].p[i]) << i;
        EXPECT_FLOAT_EQ(pfBestStepParams[i], gRepeats[1].p[i]) << i;
    }
    // the kept vector evaluated again: the value of its own simulation, not the hook's 0.5 h
    float again[4] = {0, 1.3f, 1.2f, 1.0f};
    const float hours = PlanHours(again, nullptr);
    EXPECT_FLOAT_EQ(result, hours);
    EXPECT_FLOAT_EQ(fBestTimeToEq, hours);
    EXPECT_FLOAT_EQ(fLastObjective, hours);
    EXPECT_EQ(bFitAbort, 0);

    // a refinement starts each repeat from the best vector so far; no repeat beats the start here
    gRepeats = {{{0, 2.f, 2.f, 2.f}, 1e6f}, {{0, 2.f, 2.f, 2.f}, 1e6f}, {{0, 2.f, 2.f, 2.f}, 1e6f}};
    gStarts.clear();
    std::vector<float> refine = {0, 1.3f, 1.2f, 1.0f};
    RepeatSpeedStepSearch(nullptr, refine.data(), 3, hours, true, RecordedPass);
    ASSERT_EQ(gStarts.size(), 3u);
    for (const auto& s : gStarts)
        EXPECT_EQ(s, (std::vector<float>{1.3f, 1.2f, 1.0f}));
    EXPECT_EQ(refine, (std::vector<float>{0, 1.3f, 1.2f, 1.0f}));
    EXPECT_FLOAT_EQ(fBestTimeToEq, hours);
    EXPECT_TRUE(gErrors.empty()) << gErrors.front();
}

} // namespace
