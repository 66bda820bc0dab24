// Sharp boundaries: fast, barely diffusing species whose boundary and bottom pile-up are far narrower than
// the grid spacing (cell Peclet number s w^2 r h / D well above 2). The solution must stay non-negative,
// keep its amount and agree with a converged run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>

#include "lamm/fe_integrals.h"
#include "lamm/lamm_services.h"
#include "lamm_test_support.h"

using namespace lamm_test;

namespace {

// s from 10 to 100 S, D from 1e-8 to 1e-7 cm^2/s, 40 000 to 60 000 rpm. A compact sphere of 10 to 100 S
// would have D of 6e-7 to 2e-7 cm^2/s; these are elongated or aggregated particles whose pile-up at the
// bottom is D / (s w^2 b) = 5e-6 to 5e-4 cm thick, against grid spacings of 6e-4 cm and more. The last pair
// is one whose static grid oscillates without failing the step size control of the relative change.
struct Pair {
    double s, D, rpm;
};
constexpr Pair kPairs[] = {
    {10, 1e-8, 50000}, {100, 1e-7, 60000}, {30, 5e-8, 40000}, {100, 1e-8, 50000}, {10, 1e-7, 50000}};

std::string Name(const Pair& p) {
    char text[80];
    std::snprintf(text, sizeof text, "s %g S, D %g cm^2/s, %g rpm", p.s, p.D, p.rpm);
    return text;
}

enum class Choice { kDefault, kStatic, kMovingFrame };

// 6.0-7.2 cm, 2 h, 25 scans on 481 output radii; the Lamm settings' defaults (automatic scheme with the
// optimized, dynamically sized grid of 75 to 2000 points, truncation on), except the back-diffusion
// shut-off, which lets the pile-up leave through the bottom and is taken separately. nodes > 0 fixes the
// grid size.
LammRun SharpRun(const Pair& p, Choice choice, int nodes = 0, bool shutOff = false) {
    LammRun run;
    run.s = p.s, run.D = p.D, run.rpm = p.rpm;
    run.points = 481;
    run.times.clear();
    for (int k = 1; k <= 25; k++)
        run.times.push_back(7200.0 * k / 25);
    run.gridMin = 75, run.gridMax = std::max(2000, nodes), run.nodes = nodes > 0 ? nodes : 1000;
    run.dynamicGrid = nodes > 0 ? 0 : 1;
    run.optimizeGrid = 1;
    run.shutOff = shutOff;
    run.autoScheme = choice == Choice::kDefault;
    run.claverie = choice == Choice::kStatic;
    run.movingHat = choice != Choice::kStatic;
    return run;
}

// The converged run: the moving frame on 8000 nodes, within 1.2e-4 c0 of 16000 nodes over the interior for
// every pair (the grid doubled until the change falls to about 1e-4 c0). Computed once per test program.
const Solution& Reference(const Pair& p) {
    static std::map<double, std::unique_ptr<Solution>> cache;
    const double key = p.s * 1e12 + p.D * 1e15 + p.rpm;
    auto& slot = cache[key];
    if (!slot) {
        slot = Configure(SharpRun(p, Choice::kMovingFrame, 8000));
        EXPECT_EQ(slot->lamm->CLSolve(), kLammSolved) << Name(p);
    }
    return *slot;
}

// Largest difference over the interior of the column (the default fitting limits, 0.05 cm inside meniscus
// and bottom) at every scan.
double InteriorDifference(const Solution& a, const Solution& b) {
    double worst = 0;
    for (int k = 1; k <= a.rows; k++)
        for (int j = 1; j <= a.points; j++)
            if (a.radii[j] >= 6.05f && a.radii[j] <= 7.15f)
                worst = std::max(worst, double(std::fabs(a.out[k][j] - b.out[k][j])));
    return worst;
}

double Lowest(const Solution& st) {
    double low = 0;
    for (int k = 1; k <= st.rows; k++)
        for (int j = 1; j <= st.points; j++)
            low = std::min(low, double(st.out[k][j]));
    return low;
}

double LowestNode(const CLammIdeal& l) {
    double low = 0;
    for (int i = 1; i <= l.nNodes; i++)
        low = std::min(low, l.pdConcentration[i]);
    return low;
}

// int c r dr of the node profile on the solver's (laboratory) radii, relative to the loading.
double RelativeAmount(const CLammIdeal& l, const LammRun& run) {
    double sum = 0;
    for (int i = 1; i <= l.nNodes; i++)
        sum += fe_node_weight(l.pdRadius, l.nNodes, i) * l.pdConcentration[i];
    return sum / (run.c0 * (run.b * run.b - run.m * run.m) / 2);
}

} // namespace

// At the default grid: the automatic choice (the moving frame for |s| (rpm / 30000)^2 >= 60, else the static
// grid, whose oscillating front fails its step control so that CLSolve's retry takes the moving frame), and
// each scheme chosen by hand. No value below -1e-3 c0 at the nodes (the counter of the stepping) or at the
// output radii, the amount to 1e-4 with the pile-up in the cell, and within 1e-2 c0 of the converged run.
// With the shut-off the pile-up leaves the cell; the rest is unchanged. A grid of 4000 points (twice the
// default's upper limit) agrees within 1e-3 c0. (One test, so that the converged runs are computed once.)
TEST(SharpBoundary, StaysNonNegativeConservesAndAgreesWithTheConvergedRun) {
    for (const Pair& p : kPairs) {
        const Solution& ref = Reference(p);
        struct Variant {
            const char* name;
            Choice choice;
            bool shutOff;
        } variants[] = {{"automatic", Choice::kDefault, false},
                        {"static grid", Choice::kStatic, false},
                        {"moving frame", Choice::kMovingFrame, false},
                        {"automatic with the shut-off", Choice::kDefault, true}};
        for (const Variant& v : variants) {
            SCOPED_TRACE(Name(p) + ", " + v.name);
            const LammRun run = SharpRun(p, v.choice, 0, v.shutOff);
            auto st = Configure(run);
            ASSERT_EQ(st->lamm->CLSolve(), kLammSolved);
            const CLammIdeal& l = *st->lamm;
            EXPECT_EQ(l.nNegativeValues, 0);
            EXPECT_GE(LowestNode(l), -1e-3 * run.c0);
            EXPECT_GE(Lowest(*st), -1e-3 * run.c0);
            if (!v.shutOff) {
                EXPECT_NEAR(RelativeAmount(l, run), 1.0, 1e-4);
            }
            EXPECT_LT(InteriorDifference(*st, ref), 1e-2 * run.c0);
        }
        SCOPED_TRACE(Name(p) + ", 4000 points");
        const LammRun run = SharpRun(p, Choice::kMovingFrame, 4000);
        auto st = Configure(run);
        ASSERT_EQ(st->lamm->CLSolve(), kLammSolved);
        EXPECT_EQ(st->lamm->nNegativeValues, 0);
        EXPECT_GE(Lowest(*st), -1e-3 * run.c0);
        EXPECT_NEAR(RelativeAmount(*st->lamm, run), 1.0, 1e-4);
        EXPECT_LT(InteriorDifference(*st, ref), 1e-3 * run.c0);
    }
}

// The default grid for 10 S, 5e-8 cm^2/s at 50 000 rpm starts with a cell Peclet number of 3.6 at the
// meniscus, below the 4 from which the moving frame is chosen before the first attempt: the static grid's
// oscillation is counted, logged and fails the step control, and CLSolve's retry in the moving frame (lumped
// and upwinded: no count) solves it.
TEST(SharpBoundary, OscillationIsCountedLoggedAndRetried) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("tolvex_sharp_log_" + std::to_string(getpid()));
    fs::create_directories(folder);
    SetLammLogFolder(folder.string());
    // the first attempt's count and failure, kept before CLSolve retries
    struct FirstAttempt : CLammIdeal {
        int negatives = -1, failed = -1;
        void CLStartTimeStepping() override {
            CLammIdeal::CLStartTimeStepping();
            if (negatives >= 0) return;
            negatives = nNegativeValues;
            failed = bStepControlFailed;
        }
    };
    LammRun run = SharpRun({10, 5e-8, 50000}, Choice::kDefault);
    run.shutOff = true;
    run.limitInner = 6.1f, run.limitOuter = 7.1f;
    run.times = {1800, 3600};
    auto* solver = new FirstAttempt;
    auto st = Configure(run, solver);
    solver->bDebugLog = 1;
    solver->nThread = 77;
    EXPECT_EQ(solver->CLSolve(), kLammSolved);
    EXPECT_GT(solver->negatives, 0);
    EXPECT_EQ(solver->failed, 1);
    EXPECT_EQ(solver->nNegativeValues, 0); // the moving frame of the retry
    EXPECT_GE(Lowest(*st), -1e-3 * run.c0);
    std::string text;
    if (std::FILE* f = std::fopen((folder / "debug_t77.txt").string().c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            text += line;
        std::fclose(f);
    }
    SetLammLogFolder("temp");
    fs::remove_all(folder);
    EXPECT_NE(text.find("negative concentration"), std::string::npos) << text;
}
