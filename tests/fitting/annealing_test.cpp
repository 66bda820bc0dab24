// Simulated annealing on the simplex: the temperature schedule, reproducibility from the seed -3, reduction
// to the plain downhill simplex at temperature 0, the thermal fluctuation of the trial step, the best point
// ever evaluated, the iteration budget and the stop request.
#include "fitting/annealing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "fitting/fit_state.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"

namespace {

typedef double (*TestFunction)(const float* x);
TestFunction pfnFunction = nullptr;
std::vector<std::pair<std::vector<float>, float>> vCalls; // every evaluation: {x[1], x[2]} and its value

long double Objective(float* x, TXLAWindow*) {
    const double value = pfnFunction(x);
    vCalls.push_back({{x[1], x[2]}, float(value)});
    return value;
}

// 1 + (x - 3)^2 + 2 (y + 1)^2: minimum 1 at (3, -1).
double Quadratic2(const float* x) {
    const double a = x[1] - 3.0, b = x[2] + 1.0;
    return 1 + a * a + 2 * b * b;
}

// A bowl with ripples, 1 + (x^2 + y^2)/10 + 1 - cos(2 pi x) cos(2 pi y): local minima near every integer
// point, the lowest value 1 at the origin. Its ripples make the run depend on every fluctuation drawn.
double RippledBowl(const float* x) {
    const double pi = 3.14159265358979;
    return 2 + (double(x[1]) * x[1] + double(x[2]) * x[2]) / 10 -
           std::cos(2 * pi * x[1]) * std::cos(2 * pi * x[2]);
}

struct Simplex {
    float** p = matrix(1, 3, 1, 2);
    float* y = vector(1, 3);
    Simplex(float x0, float y0, float step) {
        for (int i = 1; i <= 3; i++) {
            p[i][1] = x0 + (i == 2 ? step : 0.0f);
            p[i][2] = y0 + (i == 3 ? step : 0.0f);
            y[i] = float(pfnFunction(p[i]));
        }
    }
    ~Simplex() {
        free_matrix(p, 1, 3, 1, 2);
        free_vector(y, 1, 3);
    }
    Simplex(const Simplex&) = delete;
    Simplex& operator=(const Simplex&) = delete;
    std::vector<float> Contents() const {
        std::vector<float> v;
        for (int i = 1; i <= 3; i++)
            v.insert(v.end(), {p[i][1], p[i][2], y[i]});
        return v;
    }
};

class AnnealingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFitState();
        vCalls.clear();
        previousHook = SetAnnealingVertexHook(NoShow);
    }
    void TearDown() override {
        SetAnnealingVertexHook(previousHook);
        ResetFitState();
    }
    static void NoShow(TXLAWindow*, float*, int, float) {}
    FitVertexHook previousHook = nullptr;
};

// The result of an annealing schedule as the fit drivers run it: seed -3 and one draw, then the temperatures
// of the schedule, each with a fresh budget, until one converges within its budget.
struct ScheduleResult {
    std::vector<float> pb;
    float yb;
    std::vector<float> simplex;
    std::vector<std::pair<std::vector<float>, float>> calls;
    int temperaturesRun;
};

// With bLibrary the fits' own RunAnnealingSchedule runs instead, on the fit state's settings (seed -3).
ScheduleResult RunSchedule(int seed, int nTemps, float maxTemp, int budget, bool bLibrary = false) {
    vCalls.clear();
    Simplex s(-2.3f, 1.6f, 0.7f);
    float pb[3] = {0, s.p[1][1], s.p[1][2]};
    float yb = 1e10f;
    for (int i = 1; i <= 3; i++)
        if (s.y[i] < yb) {
            yb = s.y[i];
            pb[1] = s.p[i][1];
            pb[2] = s.p[i][2];
        }
    if (bLibrary) {
        nSANumberOfTemps = nTemps;
        SAmaxTemp = maxTemp;
        nSAItMax = budget;
        nFitRun = 0;
        RunAnnealingSchedule(nullptr, s.p, s.y, 2, pb, &yb, 5e-4f, Objective, nullptr);
        return {{pb[1], pb[2]}, yb, s.Contents(), vCalls, nFitRun};
    }
    idumMarquardt = seed;
    ran1(&idumMarquardt);
    int k = 0;
    for (; k < nTemps && !bFitAbort; k++) {
        int iterations = budget;
        AnnealingSimplex(AnnealingScheduleTemperature(k, nTemps, maxTemp), nullptr, s.p, s.y, 2, pb, &yb,
                         5e-4f, Objective, &iterations);
        if (iterations > 0) {
            k++;
            break;
        }
    }
    return {{pb[1], pb[2]}, yb, s.Contents(), vCalls, k};
}

TEST_F(AnnealingTest, ScheduleFallsQuadraticallyToZero) {
    // maxTemp (1 - i/(N - 1))^2 with N = 10 and a maximum of 2.
    const float expected[10] = {2.0f, 1.580f, 1.210f, 0.889f, 0.617f, 0.395f, 0.222f, 0.099f, 0.025f, 0.0f};
    for (int i = 0; i < 10; i++)
        EXPECT_NEAR(AnnealingScheduleTemperature(i, 10, 2.0f), expected[i], 5e-4f) << "temperature " << i;
    EXPECT_EQ(AnnealingScheduleTemperature(9, 10, 2.0f), 0.0f);
    EXPECT_EQ(AnnealingScheduleTemperature(0, 2, 3.0f), 3.0f);
    EXPECT_EQ(AnnealingScheduleTemperature(1, 2, 3.0f), 0.0f);
    EXPECT_EQ(AnnealingScheduleTemperature(0, 1, 3.0f), 3.0f) << "a single temperature runs at the maximum";
}

TEST_F(AnnealingTest, SameSeedRepeatsTheRunAndAnotherSeedDoesNot) {
    pfnFunction = RippledBowl;
    const ScheduleResult a = RunSchedule(-3, 10, 2.0f, 60);
    const ScheduleResult b = RunSchedule(-3, 10, 2.0f, 60);
    EXPECT_EQ(a.pb, b.pb);
    EXPECT_EQ(a.yb, b.yb);
    EXPECT_EQ(a.simplex, b.simplex);
    EXPECT_EQ(a.calls, b.calls);
    EXPECT_EQ(a.temperaturesRun, b.temperaturesRun);
    const ScheduleResult c = RunSchedule(-5, 10, 2.0f, 60);
    EXPECT_NE(a.calls, c.calls) << "the fluctuations come from the seeded generator";

    // The best point is the lowest of everything evaluated, and its value is its own.
    float lowest = 1e10f;
    for (const auto& call : a.calls)
        lowest = std::min(lowest, call.second);
    EXPECT_LE(a.yb, lowest);
    const float pb[3] = {0, a.pb[0], a.pb[1]};
    EXPECT_FLOAT_EQ(a.yb, float(RippledBowl(pb)));
}

// The schedule of the fits is the loop above with seed -3; a fit stopped before it starts runs no temperature.
TEST_F(AnnealingTest, TheFitsScheduleIsTheSeededLoop) {
    pfnFunction = RippledBowl;
    const ScheduleResult expected = RunSchedule(-3, 10, 2.0f, 60);
    const ScheduleResult run = RunSchedule(-3, 10, 2.0f, 60, true);
    EXPECT_EQ(run.calls, expected.calls);
    EXPECT_EQ(run.pb, expected.pb);
    EXPECT_EQ(run.yb, expected.yb);
    EXPECT_EQ(run.simplex, expected.simplex);
    EXPECT_EQ(run.temperaturesRun, expected.temperaturesRun);
    EXPECT_GT(run.temperaturesRun, 1);

    bFitAbort = 1;
    const ScheduleResult stopped = RunSchedule(-3, 10, 2.0f, 60, true);
    EXPECT_TRUE(stopped.calls.empty());
    EXPECT_EQ(stopped.temperaturesRun, 0);
    bFitAbort = 0;
}

TEST_F(AnnealingTest, AtTemperatureZeroItIsTheDownhillSimplex) {
    pfnFunction = Quadratic2;
    Simplex annealed(0, 0, 1);
    Simplex plain(0, 0, 1);
    float pb[3] = {0, 0, 0};
    float yb = annealed.y[1];
    int iterations = 5000;
    idumMarquardt = -3;
    AnnealingSimplex(0.0f, nullptr, annealed.p, annealed.y, 2, pb, &yb, 1e-6f, Objective, &iterations);
    const auto annealingCalls = vCalls;
    EXPECT_GT(iterations, 0) << "converged within its budget";
    EXPECT_EQ(5000 - iterations, int(annealingCalls.size())) << "the budget pays for every evaluation";

    vCalls.clear();
    int nfunk = 0;
    NelderMeadWithProgress(nullptr, plain.p, plain.y, 2, 1e-6f, Objective, &nfunk, nullptr);
    EXPECT_EQ(annealingCalls, vCalls);
    EXPECT_EQ(annealed.Contents(), plain.Contents());
    // Converged at the known minimum, with the best vertex in row 1 and the best point ever beside it.
    EXPECT_NEAR(annealed.p[1][1], 3.0, 3e-3);
    EXPECT_NEAR(annealed.p[1][2], -1.0, 3e-3);
    EXPECT_EQ(yb, annealed.y[1]);
}

TEST_F(AnnealingTest, BudgetRunsOutAtHighTemperature) {
    pfnFunction = Quadratic2;
    Simplex s(0, 0, 1);
    float pb[3] = {0, 0, 0};
    float yb = s.y[1];
    int iterations = 40;
    idumMarquardt = -3;
    AnnealingSimplex(50.0f, nullptr, s.p, s.y, 2, pb, &yb, 5e-4f, Objective, &iterations);
    EXPECT_LT(iterations, 0);
    EXPECT_EQ(40 - iterations, int(vCalls.size()));
    EXPECT_EQ(nFitStep, 0);
}

TEST_F(AnnealingTest, TrialSubtractsTheFluctuationFromTheTrialValue) {
    // Rows (0,0), (2,0), (0,4), row 3 the highest: reflection through the centroid (1,0) gives (2,-4).
    struct Case {
        const char* name;
        double value; // the trial's value
        float yb;     // best value so far
        float yhi;    // fluctuated highest value
        bool newBest, replaces;
    };
    const float tt = -0.5f;
    const Case cases[] = {
        {"new best point, replaces the highest", 0.5, 1.0f, 20.0f, true, true},
        {"equal to the best counts as best", 1.0, 1.0f, 20.0f, true, true},
        {"fluctuated value above the highest", 3.0, 1.0f, 0.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        idumMarquardt = -3;
        const float u = ran1(&idumMarquardt);
        const float expectedFlu = float(c.value) - tt * std::log(u);

        static double trialValue;
        trialValue = c.value;
        pfnFunction = [](const float*) { return trialValue; };
        Simplex s(0, 0, 1);
        const float rows[4][2] = {{0, 0}, {0, 0}, {2, 0}, {0, 4}};
        float psum[3] = {0, 2, 4};
        for (int i = 1; i <= 3; i++) {
            s.p[i][1] = rows[i][0];
            s.p[i][2] = rows[i][1];
            s.y[i] = float(i + 2);
        }
        float pb[3] = {0, 7, 7};
        float yb = c.yb;
        float yhi = c.yhi;
        vCalls.clear();
        idumMarquardt = -3;
        const float yflu = AnnealingTrial(tt, nullptr, s.p, s.y, psum, 2, pb, &yb, Objective, 3, &yhi, -1.0f);
        EXPECT_FLOAT_EQ(yflu, expectedFlu);
        EXPECT_LT(yflu, float(c.value)) << "tt < 0 and ln u < 0: the trial value is lowered";
        ASSERT_EQ(vCalls.size(), 1u);
        EXPECT_EQ(vCalls[0].first, std::vector<float>({2, -4}));
        EXPECT_EQ(pb[1] == 2 && pb[2] == -4, c.newBest);
        EXPECT_EQ(yb, c.newBest ? float(c.value) : c.yb);
        EXPECT_EQ(s.p[3][2] == -4, c.replaces);
        if (c.replaces) {
            EXPECT_EQ(s.y[3], float(c.value)) << "the stored value is the unfluctuated one";
            EXPECT_EQ(yhi, yflu);
        } else {
            EXPECT_EQ(s.y[3], 5.0f);
            EXPECT_EQ(yhi, c.yhi);
        }
        EXPECT_FLOAT_EQ(psum[1], s.p[1][1] + s.p[2][1] + s.p[3][1]);
        EXPECT_FLOAT_EQ(psum[2], s.p[1][2] + s.p[2][2] + s.p[3][2]);
    }
}

TEST_F(AnnealingTest, ShrunkenVerticesCountForTheBestPoint) {
    // At temperature 0, rows A (0,0) 1, B (2,0) 2, C (0,2) 3. Reflecting C gives (2,-2) worth 5, contracting
    // it (0.5,1) worth 4: both fail, so B and C shrink towards A, to (1,0) worth 0.5 and (0,1) worth 6. The
    // budget of 3 ends the run after that iteration; the best point ever evaluated is the shrunken B.
    static const std::map<std::pair<float, float>, double> values = {
        {{0, 0}, 1}, {{2, 0}, 2}, {{0, 2}, 3}, {{2, -2}, 5}, {{0.5f, 1}, 4}, {{1, 0}, 0.5}, {{0, 1}, 6}};
    pfnFunction = [](const float* x) {
        const auto it = values.find({x[1], x[2]});
        return it == values.end() ? 100.0 : it->second;
    };
    Simplex s(0, 0, 2);
    float pb[3] = {0, 0, 0};
    float yb = 1;
    int iterations = 3;
    idumMarquardt = -3;
    AnnealingSimplex(0.0f, nullptr, s.p, s.y, 2, pb, &yb, 5e-4f, Objective, &iterations);
    ASSERT_EQ(vCalls.size(), 4u);
    EXPECT_EQ(iterations, 3 - 4);
    EXPECT_EQ(yb, 0.5f);
    EXPECT_EQ(pb[1], 1.0f);
    EXPECT_EQ(pb[2], 0.0f);
}

TEST_F(AnnealingTest, StopRequestReturnsAtOnce) {
    pfnFunction = Quadratic2;
    Simplex s(0, 0, 1);
    const std::vector<float> before = s.Contents();
    float pb[3] = {0, 0, 0};
    float yb = s.y[1];
    int iterations = 100;
    bFitAbort = 1;
    nFitStep = 17;
    AnnealingSimplex(1.0f, nullptr, s.p, s.y, 2, pb, &yb, 5e-4f, Objective, &iterations);
    EXPECT_TRUE(vCalls.empty());
    EXPECT_EQ(s.Contents(), before);
    EXPECT_EQ(iterations, 100);
    EXPECT_EQ(nFitStep, 0);
}

} // namespace
