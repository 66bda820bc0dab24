// Speed-step optimisation: the plan of a parameter vector, the objective and its penalties, the simplex and
// annealing drivers on a short column, and the progress line.
#include "planning/speed_step_optimizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fitting/fit_state.h"
#include "numerics/error_box.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/random.h"
#include "numerics/services/paths.h"
#include "numerics/services/preference_values.h"
#include "planning/approach_to_eq_sim.h"
#include "planning/kiva_parameters.h"
#include "planning/kiva_settings.h"
#include "planning/planning_results.h"

namespace {

std::vector<std::string> gErrors;
void RecordError(const char* text, int) { gErrors.push_back(text); }
unsigned FixedSeed() { return 12345u; }

// The default species: 65 kDa, 4.31 S, vbar 0.73 at 20 C in water; D from Svedberg's relation
// D = s R T / (M (1 - vbar rho)).
const float kS = 4.31f;
const float kD = static_cast<float>(4.31e-13 * 8.314e7 * 293.15 / (65000.0 * (1.0 - 0.73 * 0.9982)));

struct Steps {
    int n = 0;
    float *t = nullptr, *w = nullptr, *a = nullptr;
    ~Steps() {
        if (n > 0) {
            free_vector(t, 1, n);
            free_vector(w, 1, n);
            free_vector(a, 1, n);
        }
    }
};

class SpeedStepTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gErrors.clear();
        previousError = SetErrorBoxHandler(RecordError);
        previousSeed = SetTimeSeedSource(FixedSeed);
        ResetCombinedGenerators();
        ResetKivaSettings();
        ResetFitState();
        savedTemp = szTempFolder;
        szTempFolder = "sso_temp/";
        std::filesystem::create_directories(szTempFolder);
        bAbort = false;
        bAlgorithmAnnealing = false;
    }
    void TearDown() override {
        SetKeyPollHook(nullptr);
        SetErrorBoxHandler(previousError);
        SetTimeSeedSource(previousSeed);
        ResetCombinedGenerators();
        ResetKivaSettings();
        ResetFitState();
        bAlgorithmAnnealing = false;
        std::filesystem::remove_all(szTempFolder);
        szTempFolder = savedTemp;
    }
    // The short column of the default case: meniscus 7.05, bottom 7.2, comparison 7.07..7.15.
    void ShortColumn(int nParams, float maxSimHours) {
        KivaParam* p = fSimAppEqParams;
        p[kKivaMeniscus].f = 7.05f;
        p[kKivaCompareFrom].f = 7.07f;
        p[kKivaVbar].f = 0.73f;
        p[kKivaStepParamCount].n = nParams;
        p[kKivaOverspeedTime].f = 3600.f;
        float c[2] = {0, 1}, s[2] = {0, kS}, D[2] = {0, kD};
        SetPlanningSpecies(maxSimHours * 3600.f, 1, c, s, D);
    }
    ErrorBoxHandler previousError = nullptr;
    TimeSeedSource previousSeed = nullptr;
    std::string savedTemp;
};

}  // namespace

TEST_F(SpeedStepTest, StepSpeedFromParameters) {
    float p[6] = {0, 1.f, 0.5f, 0.2f, 0.1f, 0.f};  // N = 5: 4 parts of the overspeed time
    // At t = 0 parameter 2 applies: om(0) = 15000 (1 + 0.5).
    EXPECT_FLOAT_EQ(StepSpeedFromParameters(p, 0.f, false, 1.f), 22500.f);
    // In the second part (7500..15000 s) parameter 3 decays with tau = 5 h.
    EXPECT_NEAR(StepSpeedFromParameters(p, 10000.f, false, 1.f), 15000.f * (1 + 0.2f * std::exp(-10000.f / 18000.f)),
                0.5f);
    EXPECT_FLOAT_EQ(StepSpeedFromParameters(p, 30001.f, false, 1.f), 15000.f);  // after the overspeed time
    EXPECT_FLOAT_EQ(StepSpeedFromParameters(nullptr, 0.f, false, 1.f), 15000.f);
    p[2] = 5.f;
    EXPECT_FLOAT_EQ(StepSpeedFromParameters(p, 0.f, false, 1.f), 50000.f);  // clipped above
    p[2] = -0.9f;
    EXPECT_FLOAT_EQ(StepSpeedFromParameters(p, 0.f, false, 1.f), 3000.f);   // raised below
    // 100-rpm rounding: 15000 (1 + 0.56327) = 23449 -> 23400.
    p[2] = 23449.f / 15000.f - 1.f;
    EXPECT_FLOAT_EQ(StepSpeedFromParameters(p, 0.f, true, 100.f), 23400.f);
    // Factors: N equal parts.
    bExponentialParams = false;
    float f[6] = {0, 2.f, 1.5f, 1.2f, 1.1f, 1.05f};
    EXPECT_FLOAT_EQ(StepSpeedFromParameters(f, 0.f, false, 1.f), 30000.f);
    EXPECT_FLOAT_EQ(StepSpeedFromParameters(f, 6001.f, false, 1.f), 22500.f);
}

TEST_F(SpeedStepTest, StepsRiseInTimeAndEndWithTheFinalSpeed) {
    float p[6] = {0, 1.f, 0.6f, 0.3f, 0.1f, 0.05f};
    for (float scale : {1.f, 100.f}) {
        Steps s;
        bool round = scale > 1.f;
        ASSERT_TRUE(ParametersToSpeedSteps(p, &s.n, &s.t, &s.w, &s.a, round, scale));
        ASSERT_GE(s.n, 3);
        EXPECT_FLOAT_EQ(s.t[1], 0.f);
        for (int i = 2; i <= s.n; ++i) {
            EXPECT_GT(s.t[i], s.t[i - 1]) << "step " << i;
            EXPECT_GE(s.w[i], 3000.f);
            EXPECT_LE(s.w[i], 50000.f);
            // neighbours differ by at least the merge threshold
            if (i < s.n) {
                EXPECT_GE(std::fabs(s.w[i] - s.w[i - 1]), round ? 100.f : 1.f);
                if (round) {
                    EXPECT_FLOAT_EQ(std::fmod(s.w[i], 100.f), 0.f);
                }
            }
        }
        EXPECT_FLOAT_EQ(s.t[s.n], 30000.f);
        EXPECT_FLOAT_EQ(s.w[s.n], 15000.f);
        EXPECT_FLOAT_EQ(s.a[s.n], 280.f);  // ramps down at the deceleration
    }
    // Equal rounded neighbours merge: a flat plan is one step plus the final one.
    float flat[6] = {0, 1.f, 0.f, 0.f, 0.f, 0.f};
    Steps s;
    ASSERT_TRUE(ParametersToSpeedSteps(flat, &s.n, &s.t, &s.w, &s.a, true, 100.f));
    EXPECT_EQ(s.n, 2);
}

TEST_F(SpeedStepTest, FailedSimulationScoresBadlyAndPenaltyAddsUp) {
    ShortColumn(3, 4.f);
    float p[4] = {0, 1.f, 0.3f, 0.1f};
    // Bottom not beyond the meniscus: the plan cannot be simulated.
    fSimAppEqParams[kKivaBottom].f = 7.0f;
    EXPECT_EQ(SpeedStepObjective(p, nullptr), kFailedPlanScore);
    fSimAppEqParams[kKivaBottom].f = 7.2f;

    fSimAppEqParams[kKivaMaxOverconcentration].f = 0.f;
    double plain = static_cast<double>(SpeedStepObjective(p, nullptr));
    ASSERT_LT(plain, 1e9);
    float B = pAppEqSim->BottomOverconcentration();
    ASSERT_GT(B, 0.5f);
    fSimAppEqParams[kKivaMaxOverconcentration].f = B - 0.1f;
    double penalised = static_cast<double>(SpeedStepObjective(p, nullptr));
    EXPECT_NEAR(penalised - plain, 1000.0 * 0.1 * 0.1, 1e-3);
}

// The trace file is rewritten in place: after each write it reads as exactly that plan, whether its text grew
// or shrank, and also when the file was removed, replaced or emptied in between.
TEST_F(SpeedStepTest, TheTraceFileHoldsExactlyTheLastPlanWritten) {
    const std::string path = szTempFolder + "AppEqSimplexSim.txt";
    auto text = [&] {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream all;
        all << file.rdbuf();
        return all.str();
    };
    const auto nothing = [](const std::string&) {};
    struct Step {
        const char* name;
        std::vector<float> p;
        std::function<void(const std::string&)> between; // done to the file before the write
        const char* expected;
    };
    const Step steps[] = {
        {"first", {1.f, 0.5f, 0.25f}, nothing, "1.000000\n0.500000\n0.250000\n"},
        {"longer", {-123.5f, 1000.f, 0.125f}, nothing, "-123.500000\n1000.000000\n0.125000\n"},
        {"shorter", {1.f, 2.f, 3.f}, nothing, "1.000000\n2.000000\n3.000000\n"},
        {"the same again", {1.f, 2.f, 3.f}, nothing, "1.000000\n2.000000\n3.000000\n"},
        {"file removed", {4.f, 5.f, 6.f}, [](const std::string& p) { std::filesystem::remove(p); },
         "4.000000\n5.000000\n6.000000\n"},
        {"file replaced by a longer one", {7.f, 8.f, 9.f},
         [](const std::string& p) {
             std::ofstream(p + ".new") << std::string(500, '7') << "\n";
             std::filesystem::rename(p + ".new", p);
         },
         "7.000000\n8.000000\n9.000000\n"},
        {"file emptied", {7.f, 8.f, 9.f}, [](const std::string& p) { std::ofstream truncate(p); },
         "7.000000\n8.000000\n9.000000\n"},
    };
    fSimAppEqParams[kKivaStepParamCount].n = 3;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.between(path);
        std::vector<float> p{0.f};
        p.insert(p.end(), step.p.begin(), step.p.end());
        WriteStepParamsTrace(p.data());
        EXPECT_EQ(text(), step.expected);
    }
    // a trial plan is not written: the objective leaves the file as it was
    float trial[4] = {0, 2.f, 0.5f, 0.1f};
    ShortColumn(3, 4.f);
    SpeedStepObjective(trial, nullptr);
    EXPECT_EQ(text(), "7.000000\n8.000000\n9.000000\n");
}

// A key pressed during a trial's solve interrupts that solve: the trial fails, the optimisation is told to
// stop, and the next plan is solved as usual (the interruption is not left pending).
TEST_F(SpeedStepTest, AKeyThatInterruptsASolveStopsTheOptimisationOnly) {
    ShortColumn(2, 4.f);
    float p[3] = {0, 1.f, 1.f};
    const long double unpressed = SpeedStepObjective(p, nullptr);
    ASSERT_LT(unpressed, kFailedPlanScore);
    static int polls;
    polls = 0;
    SetKeyPollHook([] { return ++polls == 1; });
    EXPECT_EQ(SpeedStepObjective(p, nullptr), kFailedPlanScore);
    EXPECT_EQ(polls, 1);  // the first poll is the solve's
    EXPECT_FALSE(bAbort);
    EXPECT_EQ(bFitAbort, 1);
    bFitAbort = 0;
    EXPECT_EQ(SpeedStepObjective(p, nullptr), unpressed);
    EXPECT_EQ(bFitAbort, 0);
}

// Over the span of the constant-speed time (as the planning command sets it) a plan slower than constant
// speed does not reach equilibrium: it scores behind every plan that does, even one with a large penalty,
// graded by how close it came, and before a plan that cannot be simulated.
TEST_F(SpeedStepTest, PlansThatDoNotReachEquilibriumRankLast) {
    ShortColumn(3, 12.f);
    fSimAppEqParams[kKivaOverspeedTime].f = 4 * 3600.f;
    fSimAppEqParams[kKivaMaxOverconcentration].f = 0.f;
    float flat[4] = {0, 1.f, 0.f, 0.f};
    double constant = static_cast<double>(SpeedStepObjective(flat, nullptr));
    ASSERT_TRUE(pAppEqSim->bEqReached);
    fSimAppEqParams[kKivaMaxSimTime].f = pAppEqSim->fTimeToEqRms;
    EXPECT_EQ(static_cast<double>(SpeedStepObjective(flat, nullptr)), constant); // reached at the last point
    EXPECT_TRUE(pAppEqSim->bEqReached);

    float slower[4] = {0, 1.f, -0.4f, -0.4f}, slowest[4] = {0, 1.f, -0.7f, -0.7f};
    double slowScore = static_cast<double>(SpeedStepObjective(slower, nullptr));
    EXPECT_FALSE(pAppEqSim->bEqReached);
    EXPECT_FLOAT_EQ(pAppEqSim->fTimeToEqRms, fSimAppEqParams[kKivaMaxSimTime].f); // the last time point
    double slowestScore = static_cast<double>(SpeedStepObjective(slowest, nullptr));
    EXPECT_GE(slowScore, kNotReachedScore);
    EXPECT_GT(slowestScore, slowScore);
    EXPECT_LT(slowestScore, kFailedPlanScore);

    // an overconcentration penalty of some thousand hours keeps a reached plan ahead
    fSimAppEqParams[kKivaMaxOverconcentration].f = 0.01f;
    double penalised = static_cast<double>(SpeedStepObjective(flat, nullptr));
    EXPECT_GT(penalised, constant + 500.0);
    EXPECT_LT(penalised, slowScore);
}

TEST_F(SpeedStepTest, OptimisedPlanBeatsConstantSpeed) {
    ShortColumn(3, 12.f);
    // Constant speed: every amplitude 0 gives the final speed throughout.
    float flat[4] = {0, 1.f, 0.f, 0.f};
    float constHours = static_cast<float>(SpeedStepObjective(flat, nullptr));
    ASSERT_GT(constHours, 0.f);
    ASSERT_LT(constHours, 12.f);
    for (int i = 1; i <= 3; ++i) pfBestStepParams[i] = 1.f;
    fLastObjective = static_cast<float>(SpeedStepObjective(pfBestStepParams, nullptr));
    OptimizeSpeedStepsSimplex(nullptr);
    EXPECT_LT(fBestTimeToEq, constHours);
    // The best plan simulated again is within epsilon of equilibrium at the reported time.
    float again = static_cast<float>(SpeedStepObjective(pfBestStepParams, nullptr));
    EXPECT_FLOAT_EQ(again, fBestTimeToEq);
    int k = pAppEqSim->iEqIndexRms;
    EXPECT_LT(pAppEqSim->pfRmsDeviation[k], fSimAppEqParams[kKivaEpsilon].f);
    EXPECT_EQ(bFitRunning, 0);
    EXPECT_FALSE(bRmsPenalty);

    // The written steps, run as a given speed file, reach equilibrium at the same time.
    std::string savedIni = szSimAppEqParamsIniPath;
    szSimAppEqParamsIniPath = "sso_temp/params.ini";
    ASSERT_TRUE(SaveKivaParameterFile(nullptr, szSimAppEqParamsIniPath.c_str()));
    bool written = WriteRpmTimeCourse(pAppEqSim, "sso_temp/best.txt", false);
    szSimAppEqParamsIniPath = savedIni;
    ASSERT_TRUE(written);
    szSpeedProfileFileName = "sso_temp/best.txt";
    bRunGivenSpeedFile = true;
    float fromFile = static_cast<float>(SpeedStepObjective(pfBestStepParams, nullptr));
    bRunGivenSpeedFile = false;
    EXPECT_NEAR(fromFile, fBestTimeToEq, 0.01f);
    EXPECT_LT(pAppEqSim->pfRmsDeviation[pAppEqSim->iEqIndexRms], fSimAppEqParams[kKivaEpsilon].f);
}

TEST_F(SpeedStepTest, KeyPressStopsThePassAndKeepsTheBest) {
    ShortColumn(3, 12.f); // long enough for the best plan of the pass to reach equilibrium
    for (int i = 1; i <= 3; ++i) pfBestStepParams[i] = 1.f;
    // One key press, at the 30th poll of the keyboard.
    static int polls;
    polls = 0;
    SetKeyPollHook([] { return ++polls == 30; });
    fLastObjective = 1e9f;
    OptimizeSpeedStepsSimplex(nullptr);
    SetKeyPollHook(nullptr);
    EXPECT_EQ(bFitAbort, 0);
    EXPECT_LT(fBestTimeToEq, 1e9f);
    EXPECT_FLOAT_EQ(static_cast<float>(SpeedStepObjective(pfBestStepParams, nullptr)), fBestTimeToEq);
    // "(run) evaluations: value h | om(0)=... | decay-time = ... h | p2 | ... | pN"
    std::string line = szOptimizationProgress;
    EXPECT_EQ(line.rfind("(1) ", 0), 0u) << line;
    EXPECT_NE(line.find(" h | om(0)="), std::string::npos) << line;
    EXPECT_NE(line.find(" | decay-time = "), std::string::npos) << line;
    EXPECT_NE(line.find(" | ... | "), std::string::npos) << line;

    // The value of a plan that does not reach equilibrium is not a time.
    ShowOptimizationProgress(2.f * kNotReachedScore, pfBestStepParams, nullptr);
    line = szOptimizationProgress;
    EXPECT_NE(line.find(": not reached | om(0)="), std::string::npos) << line;
}

// A key pressed while the kept best plan is solved once more for its value (the search has ended) does not
// cut that solve short: the value stays the plan's, not a failed plan's.
TEST_F(SpeedStepTest, TheBestPlansFinalValueIsNotCutShortByAKey) {
    ShortColumn(2, 12.f);
    for (int i = 1; i <= 2; ++i) pfBestStepParams[i] = 1.f;
    static bool searched;
    searched = false;
    SetKeyPollHook([] {
        if (bFitRunning) searched = true;
        return searched && !bFitRunning;
    });
    fLastObjective = 1e9f;
    OptimizeSpeedStepsSimplex(nullptr);
    ASSERT_TRUE(searched);
    SetKeyPollHook(nullptr);
    EXPECT_LT(fBestTimeToEq, kFailedPlanScore);
    EXPECT_FLOAT_EQ(static_cast<float>(SpeedStepObjective(pfBestStepParams, nullptr)), fBestTimeToEq);
}

TEST_F(SpeedStepTest, AnnealingIsReproducible) {
    ShortColumn(2, 4.f);
    bAlgorithmAnnealing = true;
    SAmaxTemp = 0.5f;
    nSANumberOfTemps = 2;
    nSAItMax = 6;
    std::vector<float> best[2];
    for (auto& b : best) {
        ResetCombinedGenerators();
        for (int i = 1; i <= 2; ++i) pfBestStepParams[i] = 1.f;
        fSATemperature = SAmaxTemp;
        fLastObjective = 1e9f;
        // The key is pressed once, at the first progress line of the last (zero) temperature, and read by the
        // poll that follows the line, never by one inside a solve (the solvers' waits poll as often as the
        // clock lets them, so where those fall is a matter of timing).
        static int pending, presses;
        pending = presses = 0;
        const OptimizationTextHook previousText = SetOptimizationTextHook([](TXLAWindow*, const char*) {
            if (fSATemperature == 0.f && presses == 0) pending = ++presses;
        });
        SetKeyPollHook([] { return std::exchange(pending, 0) != 0; });
        OptimizeSpeedStepsSimplex(nullptr);
        SetKeyPollHook(nullptr);
        SetOptimizationTextHook(previousText);
        b.assign(pfBestStepParams + 1, pfBestStepParams + 3);
        EXPECT_EQ(presses, 1);
    }
    EXPECT_EQ(best[0], best[1]);
    EXPECT_FLOAT_EQ(fSATemperature, SAmaxTemp);
}
