// Solving one Lamm equation: refusals, the closed forms without diffusion, the retries, and the output
// of the scans (order, accumulation, early stop, key press).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "lamm/lamm_services.h"
#include "tests/lamm/lamm_test_support.h"

using namespace lamm_test;

namespace {

bool Untouched(const Solution& st) {
    for (int k = 1; k <= st.rows; k++)
        for (int j = 1; j <= st.points; j++)
            if (st.out[k][j] != Solution::kSentinel) return false;
    return true;
}

} // namespace

TEST(LammSolve, RefusalsNameTheProblemAndLeaveTheOutput) {
    struct Case {
        const char* name;
        std::function<void(LammRun&)> run;
        std::function<void(CLammIdeal&)> after;
        int code;
        std::vector<std::string> boxes;
    } cases[] = {
        {"meniscus beyond bottom, outer limit between",
         [](LammRun& r) { r.m = 7.2, r.b = 6.0, r.limitInner = 6.1f, r.limitOuter = 7.1f; },
         nullptr,
         4,
         {"invalid geometry or s, D parameters: meniscus 7.2000 cm, bottom 6.0000 cm, fitting limits 6.1000 to "
          "7.1000 cm, s 4 S, D 6e-07 cm^2/s"}},
        {"meniscus beyond bottom, limits outside",
         [](LammRun& r) { r.m = 7.2, r.b = 6.0, r.limitInner = 7.3f, r.limitOuter = 7.4f; },
         nullptr,
         4,
         {"meniscus (7.2000 cm) or bottom (6.0000 cm) in conflict with the fitting limits (7.3000 to 7.4000 cm)"}},
        {"negative loading",
         [](LammRun& r) { r.c0 = -1; },
         nullptr,
         4,
         {"invalid geometry or s, D parameters: meniscus 6.0000 cm, bottom 7.2000 cm, fitting limits 6.0500 to "
          "7.1500 cm, s 4 S, D 6e-07 cm^2/s\nloading concentration < 0"}},
        {"special geometry",
         nullptr,
         [](CLammIdeal& l) { l.CLSetSpecialGeometry(1); },
         4,
         {"can't do special geometries in this solver"}},
        {"no model",
         nullptr,
         [](CLammIdeal& l) { l.bModelLoaded = 0; },
         4,
         {"model not set properly"}},
        {"no frictional ratio",
         nullptr,
         [](CLammIdeal& l) {
             l.CLSetDiscretization(50, 2000, 5, 0, 1e-4, 0, 0, 0, 0.0f, 0, 0, 0, 1e-6, 1, 1, 0, 0, 1, 0.1,
                                   0.3, 1, 400, 0, 0, 1, 1e-4f, 1e-6, 1, 1, 2, 5, 60);
         },
         4,
         {"Lamm equation discretization parameters not set"}},
        {"slow acceleration", [](LammRun& r) { r.accel = 100; }, nullptr, 5, {"too slow rotor acceleration: 100 rpm/s in the first scan (at least 150 rpm/s needed)"}},
        {"nonideality rejected",
         nullptr,
         [](CLammIdeal& l) {
             l.CLSetNonideality(0, 1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, -8, -8, 1, 1, 3.3, 4.0,
                                6e-7, 1.0);
         },
         6,
         {"non-ideality parameters not set properly"}},
        {"no diffusion in an inhomogeneous solvent",
         [](LammRun& r) { r.D = 0; },
         [](CLammIdeal& l) {
             l.CLSetInhomogeneousSolvent(1, 0, 0, 1, 0, 0.73f, 1, 1, 0.73f, 0.73f, 0.99823f, 0.001002f, 1,
                                         0.7287f, 1.0, 1.1, 0.001, 0.0012);
         },
         4,
         {"D = 0 or s = 0 models are not implemented yet for inhomogeneous solvent"}},
    };
    for (const Case& c : cases) {
        BoxRecorder boxes;
        KeyHook keys;
        LammRun run;
        if (c.run) c.run(run);
        auto st = Configure(run);
        if (c.after) c.after(*st->lamm);
        EXPECT_EQ(st->lamm->CLSolve(), c.code) << c.name;
        EXPECT_EQ(boxes.Boxes(), c.boxes) << c.name;
        EXPECT_TRUE(Untouched(*st)) << c.name;
        if (c.code == 5) {
            EXPECT_TRUE(bAbort) << c.name;
        }
    }
}

// Without diffusion every molecule moves as dr/dt = s w^2 r: the boundary leaves the meniscus as
// m exp(s w^2 t) and the plateau dilutes as c0 exp(-2 s w^2 t). s = 4 S, 50 000 rpm, t = 3000 s:
// s w^2 t = 0.0328987, boundary 6.2007 cm, plateau 0.93632. Along a 280 rpm/s ramp to 40 000 rpm the
// time is w^2t / w^2: 10 S at t = 3600 s gives s w^2t = 0.061494, plateau 0.884274, boundary 6.38055 cm.
TEST(LammSolve, ClosedFormWithoutDiffusion) {
    struct Case {
        const char* name;
        double s, rpm, accel, t, boundary, plateau;
    } cases[] = {
        {"constant speed", 4.0, 50000, 0, 3000, 6.2007, 0.93632},
        {"ramp of 280 rpm/s", 10.0, 40000, 280, 3600, 6.38055, 0.884274},
    };
    for (const Case& c : cases) {
        LammRun run;
        run.s = c.s, run.D = 0, run.rpm = c.rpm, run.accel = c.accel;
        run.times = {c.t};
        run.points = 1201;
        auto st = Configure(run);
        ASSERT_EQ(st->lamm->CLSolve(), 0) << c.name;
        for (int j = 1; j <= run.points; j++) {
            const double r = st->radii[j];
            if (std::fabs(r - c.boundary) < 2e-4) continue;
            EXPECT_NEAR(st->out[1][j], r < c.boundary ? 0.0 : c.plateau, 2e-6) << c.name << " at " << r;
        }
    }
}

TEST(LammSolve, ClosedFormEdgeCases) {
    // s w^2 t above 2: everything has pelleted
    LammRun pelleted;
    pelleted.s = 1000, pelleted.D = 0, pelleted.times = {3600};
    auto a = Configure(pelleted);
    ASSERT_EQ(a->lamm->CLSolve(), 0);
    for (int j = 1; j <= pelleted.points; j++)
        EXPECT_EQ(a->out[1][j], 0.0f);

    // no motion: the initial profile at every scan
    LammRun still;
    still.s = 0, still.D = 0, still.times = {100, 5000};
    auto b = Configure(still);
    float r[14], v[14];
    for (int i = 1; i <= 13; i++) {
        r[i] = static_cast<float>(6.0 + 0.1 * (i - 1));
        v[i] = static_cast<float>(1 + (r[i] - 6.0) / 1.2 * 4);
    }
    r[13] = 7.2f;
    ASSERT_TRUE(b->lamm->CLLoadInitialDistribution(13, r, v));
    ASSERT_EQ(b->lamm->CLSolve(), 0);
    for (int k = 1; k <= 2; k++) {
        EXPECT_NEAR(b->At(k, 6.45), 2.5, 1e-5);
        EXPECT_NEAR(b->At(k, 7.2), 5.0, 1e-5);
    }

    // a scanner of finite speed reaches radius x (x - m) / v later: the plateau there is diluted by
    // exp(-2 s w^2 (x - m) / v) more
    LammRun swept;
    swept.times = {3000};
    swept.D = 0;
    swept.points = 121;
    auto c = Configure(swept);
    std::vector<float> x(c->radii), val(swept.points + 1);
    c->lamm->bFiniteScanTime = 1;
    c->lamm->fScannerVelocity = 2.4f; // cm/min
    c->lamm->CLPrepareRotorSpeed();
    c->lamm->CLLammNoDiffvec(1.0f, 3000, 50000, 0, x.data(), val.data(), swept.points);
    const double k = 4e-13 * Omega2(50000), vs = 2.4 / 60;
    const double e = (6.0 * std::exp(k * 3000) - 6.0) / vs;
    const double plateau = std::exp(-2 * k * (3000 + e));
    EXPECT_NEAR(val[swept.points], plateau * std::exp(-2 * k * 1.2 / vs), 1e-6);
    EXPECT_EQ(val[2], 0.0f);
}

// The plateau of a velocity run on the static grid dilutes as c0 exp(-2 s w^2 t) (exact for the
// sector while a plateau exists, any D); the rows are written in the order of the index list.
TEST(LammSolve, ScansFollowTheIndexListAtTheirTimes) {
    LammRun run;
    run.times = {2400, 1200, 3600};
    auto st = Configure(run);
    int order[4] = {0, 2, 1, 3};
    st->lamm->CLSetOutput(nullptr, nullptr, st->headers.data(), st->out, st->radii.data(), run.points,
                          nullptr, nullptr, 0, order, 3, 1, 1, 1, 0, 0.0f, 0, 0.0f, 0);
    ASSERT_EQ(st->lamm->CLSolve(), 0);
    for (int k = 1; k <= 3; k++) {
        const double want = std::exp(-2 * 4e-13 * Omega2(50000) * run.times[k - 1]);
        EXPECT_NEAR(st->At(k, 7.0), want, 1e-3 * want) << "scan " << k;
    }
}

// With per-scan radii the solution is added to the caller's cleared rows: two species give the sum.
TEST(LammSolve, PerScanRadiiAddSpecies) {
    LammRun a;
    a.perScanRadii = true;
    a.times = {1500, 3000};
    LammRun b = a;
    b.s = 8.0, b.D = 4e-7, b.c0 = 0.5;
    auto sa = Configure(a);
    auto sb = Configure(b);
    ASSERT_EQ(sa->lamm->CLSolve(), 0);
    ASSERT_EQ(sb->lamm->CLSolve(), 0);
    auto both = Configure(a);
    ASSERT_EQ(both->lamm->CLSolve(), 0);
    auto second = Configure(b);
    second->lamm->CLSetOutput(nullptr, nullptr, second->headers.data(), both->out, nullptr, 0,
                              both->scanRadii.data(), both->scanCounts.data(), 0, nullptr, 2, 1, 1, 1, 0,
                              0.0f, 0, 0.0f, 0);
    ASSERT_EQ(second->lamm->CLSolve(), 0);
    for (int k = 1; k <= 2; k++)
        for (int j = 1; j <= a.points; j++)
            EXPECT_EQ(both->out[k][j], sa->out[k][j] + sb->out[k][j]) << k << "," << j;
}

// Once the boundary has cleared the outer fitting limit the stepping stops: later scans repeat the last
// written one with common radii; with per-scan radii they hold the profile where the stepping stopped (the
// material pelleted beyond the limit, the same amount as in the scans written), never 0.
TEST(LammSolve, EarlyStopFillsLaterScans) {
    for (bool perScan : {false, true}) {
        SCOPED_TRACE(perScan ? "per-scan radii" : "common radii");
        LammRun run;
        run.s = 100, run.D = 1e-7, run.rpm = 60000;
        run.limitOuter = 6.4f;
        run.times = {100, 200, 3000, 6000};
        run.perScanRadii = perScan;
        auto st = Configure(run);
        ASSERT_EQ(st->lamm->CLSolve(), 0);
        EXPECT_EQ(st->lamm->bStoppedEarly, 1);
        const int written = st->lamm->nScansWritten;
        ASSERT_GE(written, 1);
        ASSERT_LT(written, 3);
        for (int k = written + 1; k <= 4; k++)
            for (int j = 1; j <= run.points; j++) {
                EXPECT_EQ(st->out[k][j], st->out[4][j]);
                if (!perScan) {
                    EXPECT_EQ(st->out[k][j], st->out[written][j]);
                }
            }
        if (perScan) {
            EXPECT_LT(st->At(4, 6.3), 0.01) << "cleared inside the limit";
            EXPECT_GT(st->At(4, run.b), 1.0) << "pelleted at the bottom";
        }
        EXPECT_GT(st->At(1, 7.0), 0.5);
    }
}

// A key press ends a single-thread solve at its next polling point (a scan time, or the bounded interval of
// steps, whichever comes first): the rows after it keep what they held, and the interrupt request is set.
TEST(LammSolve, KeyPressEndsTheStepping) {
    KeyHook keys([] { return true; });
    LammRun run;
    auto st = Configure(run);
    EXPECT_EQ(st->lamm->CLSolve(), 0);
    EXPECT_TRUE(bAbort);
    EXPECT_EQ(st->lamm->bInterrupted, 1);
    EXPECT_LE(st->lamm->nSteps, 64);
    for (int j = 1; j <= run.points; j++)
        EXPECT_EQ(st->out[2][j], Solution::kSentinel);
}

// A resting rotor (0 rpm) and one scan at 1e9 s: the steps of at most 10 s would take 1e8 steps before a scan
// time polls. The stepping polls at a bounded interval of steps instead: a key reported at the third poll
// ends it within three intervals, with the interrupt request set and no scan written.
TEST(LammSolve, AKeyStopsASolveWhoseNextScanLiesFarAway) {
    static int polls;
    polls = 0;
    KeyHook keys([] { return ++polls >= 3; });
    LammRun run;
    run.rpm = 0;
    run.times = {1e9};
    run.equilibriumLevel = 0; // a resting rotor is at equilibrium at once: without the stop it steps on
    auto st = Configure(run);
    st->lamm->CLSolve();
    EXPECT_TRUE(bAbort);
    EXPECT_EQ(st->lamm->bInterrupted, 1);
    EXPECT_EQ(polls, 3);
    EXPECT_LE(st->lamm->nSteps, 3 * 64 + 1) << "steps before the third poll";
    EXPECT_EQ(st->out[1][100], Solution::kSentinel);
}

namespace {

// A solver whose every attempt fails as told; records the scheme and switches of each attempt.
struct FailingSolver : CLammIdeal {
    struct Attempt {
        int claverie, movingHat, retry, truncate, nodes;
    };
    std::vector<Attempt> attempts;
    int failWith = 2;
    void CLStartTimeStepping() override {
        attempts.push_back({bClaverie, bMovingHat, bRetry, bTruncate, nNodes});
        bStepping = 0;
        if (failWith == 2)
            bStepControlFailed = 1;
        else
            bTridagFailed = 1;
    }
};

} // namespace

// Failed stepping is retried: (a) the same scheme without truncation, (b) the moving frame, (c) the
// static grid with the retry fix-ups; only then the code is returned.
TEST(LammSolve, RetriesInOrder) {
    for (int code : {2, 3}) {
        auto* solver = new FailingSolver;
        solver->failWith = code;
        LammRun run;
        auto st = Configure(run, solver);
        EXPECT_EQ(solver->CLSolve(), code);
        ASSERT_EQ(solver->attempts.size(), 4u);
        const FailingSolver::Attempt want[4] = {
            {1, 0, 0, 1, 400}, {1, 0, 0, 0, 400}, {0, 1, 0, 0, 50}, {1, 0, 1, 0, 50}};
        for (int i = 0; i < 4; i++) {
            const auto& a = solver->attempts[i];
            EXPECT_EQ(a.claverie, want[i].claverie) << "attempt " << i;
            EXPECT_EQ(a.movingHat, want[i].movingHat) << "attempt " << i;
            EXPECT_EQ(a.retry, want[i].retry) << "attempt " << i;
            EXPECT_EQ(a.truncate, want[i].truncate) << "attempt " << i;
            EXPECT_EQ(a.nodes, want[i].nodes) << "attempt " << i;
        }
        EXPECT_EQ(solver->bTruncate, 1);
        EXPECT_EQ(solver->bClaverie, 1);
        EXPECT_EQ(solver->bRetry, 0);
    }
}

// Values that overflow are a failed step: with a loading that is not finite every attempt fails (the
// moving frame included) and the step-control code comes back.
TEST(LammSolve, OverflowGivesStepControlFailure) {
    LammRun run;
    run.c0 = std::numeric_limits<double>::infinity();
    run.times = {600};
    auto st = Configure(run);
    EXPECT_EQ(st->lamm->CLSolve(), 2);
}

TEST(LammGrid, SchemeChoiceAndGridSize) {
    // sn = |s| (rpm / 30000)^2 equal to the threshold 5 chooses the moving frame
    LammRun run;
    run.rpm = 30000, run.s = 5.0, run.autoScheme = 1;
    auto st = Configure(run);
    CLammIdeal& l = *st->lamm;
    l.CLPrepareRotorSpeed();
    l.CLChooseScheme();
    EXPECT_EQ(l.bMovingHat, 1);
    EXPECT_EQ(l.bClaverie, 0);

    // the manual static grid with the ramp keeps the 10 s cap at the threshold, and takes 1 s above it
    LammRun manual = run;
    manual.autoScheme = 0, manual.accel = 280;
    auto m = Configure(manual);
    m->lamm->CLPrepareRotorSpeed();
    m->lamm->CLChooseScheme();
    m->lamm->CLCheckAccelerationDt();
    EXPECT_EQ(m->lamm->dAccelerationDtCap, 10.0);
    m->lamm->dS = 5.1;
    m->lamm->CLCheckAccelerationDt();
    EXPECT_EQ(m->lamm->dAccelerationDtCap, 1.0);

    // a speed schedule chooses the static grid with the default size
    const float starts[2] = {0, 0}, rpm[2] = {0, 30000}, acc[2] = {0, 280};
    l.bMovingHat = 0;
    l.CLCheckRotorSpeeds(1, starts, rpm, acc, 0);
    l.bDynamicGridSize = 1;
    l.CLPrepareRotorSpeed();
    l.CLChooseScheme();
    l.CLSetupGrid();
    EXPECT_EQ(l.bClaverie, 1);
    EXPECT_EQ(l.bMovingHat, 0);
    EXPECT_EQ(l.nNodes, run.nodes);
}

TEST(LammGrid, DynamicGridSizeAndItsExceptions) {
    // sigma = sqrt(D t_b), t_b = (x - m) / (x s w^2) the time for the boundary to reach the inner limit x:
    // 4 S at 50 000 rpm from 6.0 to 6.05 cm takes 753.6 s; sigma = 0.02126 cm; 5 points per sigma over
    // 1.2 cm give 282 nodes
    LammRun run;
    run.dynamicGrid = 1, run.gridMin = 100, run.gridMax = 2000;
    auto st = Configure(run);
    CLammIdeal& l = *st->lamm;
    l.CLPrepareRotorSpeed();
    l.CLChooseScheme();
    l.CLSetupGrid();
    const double tb = 0.05 / (6.05 * 4e-13 * Omega2(50000));
    const double want = std::floor(1.2 * 5 / std::sqrt(6e-7 * tb));
    EXPECT_NEAR(l.nNodes, want, 1.0);

    // a frictional ratio below 0.5 keeps the default size
    l.fFf0 = 0.4f;
    l.CLSetupGrid();
    EXPECT_EQ(l.nNodes, run.nodes);
    EXPECT_EQ(l.bNoGridCut, 1);

    // a strongly floating species shuts off the back-diffusion at once (M' = -4.9e7 g/mol)
    LammRun floating;
    floating.s = -20, floating.D = 1e-9;
    auto f = Configure(floating);
    f->lamm->CLPrepareRotorSpeed();
    f->lamm->CLChooseScheme();
    f->lamm->CLSetupGrid();
    EXPECT_EQ(f->lamm->bBackDiffusionShutOffActive, 1);

    // an optimized grid of fewer than 50 nodes falls back to 50 uniform nodes
    LammRun small;
    small.nodes = 60;
    auto o = Configure(small);
    o->lamm->CLPrepareRotorSpeed();
    o->lamm->CLSetupGrid();
    EXPECT_EQ(o->lamm->CLBuildOptimizedGrid(6.05), 50);
    EXPECT_EQ(o->lamm->bOptimizedGrid, 0);
    EXPECT_NEAR(o->lamm->pdRadius[2] - o->lamm->pdRadius[1], 1.2 / 49, 1e-12);

    // no grid points: nothing is allocated and the solve reports it
    LammRun none;
    none.nodes = 0;
    auto z = Configure(none);
    EXPECT_EQ(z->lamm->CLSolve(), 1);
}

TEST(LammGrid, OptimizedGridWidensBeyondTheStartRadius) {
    LammRun run;
    run.nodes = 400;
    auto st = Configure(run);
    CLammIdeal& l = *st->lamm;
    l.CLPrepareRotorSpeed();
    l.CLSetupGrid();
    const int N = l.CLBuildOptimizedGrid(6.3);
    ASSERT_EQ(l.bOptimizedGrid, 1);
    ASSERT_EQ(l.bGridStretched, 1);
    EXPECT_LT(N, 400);
    const double g = 1.2 / 399;
    EXPECT_NEAR(l.pdRadius[2] - l.pdRadius[1], g, 1e-12);
    EXPECT_GT(l.pdRadius[N] - l.pdRadius[N - 2], 2 * g);
    EXPECT_DOUBLE_EQ(l.pdRadius[N], 7.2);
    for (int i = 2; i <= N; i++)
        ASSERT_GT(l.pdRadius[i], l.pdRadius[i - 1]) << i;
}

namespace {

struct Drawn {
    int x, y;
    std::string text;
};
std::vector<Drawn> gTexts;
std::vector<unsigned long> gCurveColours;

void RecordText(TXLAWindow*, int x, int y, const char* text) {
    gTexts.push_back({x, y, text});
}
void RecordCurve(TXLAWindow*, CWINPlot*, const float*, const float*, int, unsigned long rgb, int, int) {
    gCurveColours.push_back(rgb);
}

} // namespace

// Progress text and the live curve leave the solver through the display hooks, at the documented
// positions, in the colour of the equation number, and only when a window is known and nothing is quiet.
TEST(LammOutput, ProgressAndLiveCurveGoThroughTheHooks) {
    LammServices hooks;
    hooks.pfnDrawText = &RecordText;
    hooks.pfnDrawCurve = &RecordCurve;
    SetLammServices(hooks);
    auto* window = reinterpret_cast<TXLAWindow*>(0x1000); // only passed through
    auto* plot = reinterpret_cast<CWINPlot*>(0x2000);
    for (int quiet : {0, 1}) {
        gTexts.clear();
        gCurveColours.clear();
        LammRun run;
        run.times = {300, 600};
        auto st = Configure(run);
        st->lamm->CLSetOutput(window, plot, st->headers.data(), st->out, st->radii.data(), run.points,
                              nullptr, nullptr, 1, nullptr, 2, 3, static_cast<uint8_t>(quiet), 0, 0, 0.0f, 0,
                              0.0f, 0);
        ASSERT_EQ(st->lamm->CLSolve(), 0);
        if (quiet) {
            EXPECT_TRUE(gTexts.empty());
            EXPECT_TRUE(gCurveColours.empty());
            continue;
        }
        ASSERT_GE(gTexts.size(), 4u);
        EXPECT_EQ(gTexts[0].x, 10);
        EXPECT_EQ(gTexts[0].y, 70);
        EXPECT_EQ(gTexts[0].text.rfind("dt = ", 0), 0u);
        EXPECT_EQ(gTexts[1].y, 90);
        EXPECT_EQ(gTexts[1].text, "#it = 1   ");
        EXPECT_EQ(gTexts[2].y, 110);
        EXPECT_EQ(gTexts[3].y, 130);
        EXPECT_EQ(gTexts[3].text.rfind("ri=", 0), 0u);
        EXPECT_EQ(gCurveColours, (std::vector<unsigned long>{0xFF0000UL, 0xFF0000UL}))
            << "equation 3: RGB(0, 0, 255)";
    }
    SetLammServices(LammServices{});
}

// A solve of hundreds of steps hands over its progress lines only a few times a second, not at every step:
// the lines of the first step, and at the end those of the step that ended the stepping, so that the window
// is left showing the solve's last time and step count.
TEST(LammOutput, ProgressLinesAreThinnedButShowTheFirstAndLastStep) {
    LammServices hooks;
    hooks.pfnDrawText = &RecordText;
    SetLammServices(hooks);
    auto* window = reinterpret_cast<TXLAWindow*>(0x1000); // only passed through
    gTexts.clear();
    LammRun run;
    run.times = {600, 1200, 1800, 2400, 3000, 3600};
    run.dtScale = 0.02; // small steps: hundreds of them
    auto st = Configure(run);
    st->lamm->CLSetOutput(window, nullptr, st->headers.data(), st->out, st->radii.data(), run.points, nullptr,
                          nullptr, 1, nullptr, int(run.times.size()), 1, 0, 0, 0, 0.0f, 0, 0.0f, 0);
    ASSERT_EQ(st->lamm->CLSolve(), 0);
    const int steps = st->lamm->nSteps;
    ASSERT_GT(steps, 300);
    ASSERT_GE(gTexts.size(), 8u);
    EXPECT_EQ(gTexts.size() % 4, 0u); // whole sets of four lines
    EXPECT_LT(gTexts.size(), std::size_t(steps)); // far fewer than four per step
    EXPECT_EQ(gTexts[1].text, "#it = 1   ");
    const std::size_t last = gTexts.size() - 4;
    EXPECT_EQ(gTexts[last + 1].text, "#it = " + std::to_string(steps) + "   ");
    char time[64];
    std::snprintf(time, sizeof time, "t = %.0f sec  ", st->lamm->dTime);
    EXPECT_EQ(gTexts[last + 2].text, time);
    SetLammServices(LammServices{});
}

// The first step's lines start the display's interval: a display whose interval is due once (then not for a
// long while) gets the first step's lines and the last step's, nothing between.
TEST(LammOutput, TheFirstStepsLinesStartTheDisplaysInterval) {
    static int asked;
    asked = 0;
    LammServices hooks;
    hooks.pfnDrawText = &RecordText;
    hooks.pfnReadoutDue = [] { return asked++ == 0; };
    SetLammServices(hooks);
    auto* window = reinterpret_cast<TXLAWindow*>(0x1000); // only passed through
    gTexts.clear();
    LammRun run;
    run.times = {600, 1200, 1800, 2400, 3000, 3600};
    run.dtScale = 0.02; // hundreds of steps
    auto st = Configure(run);
    st->lamm->CLSetOutput(window, nullptr, st->headers.data(), st->out, st->radii.data(), run.points, nullptr,
                          nullptr, 1, nullptr, int(run.times.size()), 1, 0, 0, 0, 0.0f, 0, 0.0f, 0);
    ASSERT_EQ(st->lamm->CLSolve(), 0);
    ASSERT_EQ(gTexts.size(), 8u);
    EXPECT_EQ(gTexts[1].text, "#it = 1   ");
    EXPECT_EQ(gTexts[5].text, "#it = " + std::to_string(st->lamm->nSteps) + "   ");
    EXPECT_GT(asked, 1) << "asked again later";
    EXPECT_LT(asked, st->lamm->nSteps / 8) << "not at every step";
    SetLammServices(LammServices{});
}

// A scanner of finite speed takes the plateau later at larger radii: in the plateau the scan shows
// c0 exp(-2 s w^2 (t + (x - m) / v)), v the scanner speed. s = 10 S at 60 000 rpm, 0.5 cm/min: between
// 6.5 and 7.0 cm the plateau falls by exp(-2 s w^2 60 s) = 0.995274.
TEST(LammOutput, FiniteScanTimeSweepsOutward) {
    LammRun run;
    run.s = 10, run.D = 6e-7, run.rpm = 60000, run.times = {600};
    run.points = 601;
    auto st = Configure(run);
    st->lamm->CLSetOutput(nullptr, nullptr, st->headers.data(), st->out, st->radii.data(), run.points,
                          nullptr, nullptr, 0, nullptr, 1, 1, 1, 1, 1, 0.5f, 0, 0.0f, 1);
    ASSERT_EQ(st->lamm->bFiniteScanTime, 1);
    ASSERT_EQ(st->lamm->CLSolve(), 0);
    const double sw2 = 10e-13 * Omega2(60000), v = 0.5 / 60;
    for (double x : {6.5, 7.0}) {
        const double want = std::exp(-2 * sw2 * (600 + (x - 6.0) / v));
        EXPECT_NEAR(st->At(1, x), want, 2e-4) << x;
    }
    EXPECT_NEAR(st->At(1, 7.0) / st->At(1, 6.5), std::exp(-2 * sw2 * 0.5 / v), 2e-4);
    EXPECT_EQ(st->lamm->nSweepStep, 100);
}

// A boundary too sharp for the static grid (cell Peclet number s w^2 r h / D above 2 at the closed bottom:
// negative undershoots) is solved by the moving frame chosen before the first attempt, whose grid oscillates
// next to the bottom pile-up without being taken for a cleared cell: the plateau still dilutes as
// c0 exp(-2 s w^2 t).
TEST(LammSolve, SharpBoundaryIsSolvedByTheMovingFrameFromTheStart) {
    LammRun run;
    run.s = 20, run.D = 2e-7, run.times = {600};
    auto* solver = new CountingSolver;
    auto st = Configure(run, solver);
    ASSERT_EQ(solver->CLSolve(), 0);
    EXPECT_EQ(solver->attempts, 1);
    EXPECT_EQ(solver->bMovingHat, 1);
    const double want = std::exp(-2 * 20e-13 * Omega2(50000) * 600);
    EXPECT_NEAR(st->At(1, 6.5), want, 2e-3);
    EXPECT_NEAR(st->At(1, 6.9), want, 2e-3);
    EXPECT_LT(std::fabs(st->At(1, 6.0)), 1e-3);
}

// Under a speed schedule diffusion is dropped only where the grid cannot resolve it: when sqrt(D t) at the
// last scan whose boundary is inside the outer fitting limit is below one grid spacing, or when no scan's
// boundary is inside it. 7 S, 150 kDa (D = 4.19e-7 cm^2/s from Svedberg's relation), 20 000 rpm for 1200 s,
// then 50 000 rpm (ramps of 280 rpm/s), scans to 3000 s: the boundary spreads over sqrt(D 3000 s) = 0.035 cm,
// six spacings of the 200-point grid, and up to the outer limit (7.15 cm) the solution agrees with a
// 1600-point run; the boundary reaches 6.23 cm at 3000 s, 6.09 cm at the first scan.
TEST(LammSolve, FastBoundaryKeepsTheDiffusionTheGridResolves) {
    struct Profile { // the fields CLSetRotorSpeedProfile reads
        int nSteps = 2;
        float pfStartTime[3] = {0, 0, 1200};
        float pfRpm[3] = {0, 20000, 50000};
        float pfAcceleration[3] = {0, 280, 280};
        int iRpmCheckMode = 0;
    } profile;
    auto w = [](double rpm) { return rpm * 2 * kPi / 60; };
    // int w^2 dt of the schedule; a linear ramp from w_a to w_b lasting T adds T (wa^2 + wa wb + wb^2) / 3
    auto w2t = [&](double t) {
        const double t1 = 20000.0 / 280, t2 = 1200 + 30000.0 / 280, wa = w(20000), wb = w(50000);
        if (t <= 1200) return wa * wa * t1 / 3 + wa * wa * (t - t1);
        return wa * wa * t1 / 3 + wa * wa * (1200 - t1) + (t2 - 1200) * (wa * wa + wa * wb + wb * wb) / 3 +
               wb * wb * (t - t2);
    };
    const double D = 7e-13 * 8.314e7 * 293.15 / (150000 * (1 - 0.73 * 0.99823));
    auto solve = [&](double d, int nodes, float outer) {
        LammRun run;
        run.s = 7, run.D = d, run.rpm = 50000, run.nodes = nodes, run.points = 601;
        run.times = {1800, 2400, 3000};
        run.limitOuter = outer;
        auto st = Configure(run);
        for (int k = 1; k <= st->rows; k++) {
            st->headers[k].fRotorSpeed = 50000.0f;
            st->headers[k].dOmega2t = w2t(run.times[k - 1]);
        }
        st->lamm->CLSetRotorSpeedProfile(&profile, 0.0);
        EXPECT_EQ(st->lamm->CLSolve(), 0);
        return st;
    };
    auto fine = solve(D, 1600, 7.15f);
    auto coarse = solve(D, 200, 7.15f);
    EXPECT_EQ(coarse->lamm->dD, D) << "diffusion kept";
    double worst = 0; // over the fitting range (the pile-up at the bottom needs the finer grid)
    for (int k = 1; k <= coarse->rows; k++)
        for (int j = 1; j <= coarse->points && coarse->radii[j] <= 7.15f; j++)
            worst = std::max(worst, static_cast<double>(std::fabs(coarse->out[k][j] - fine->out[k][j])));
    EXPECT_LT(worst, 1e-2);
    // below one spacing: sqrt(D' 3000 s) = 0.9 h for D' = (0.9 h)^2 / 3000 s
    const double h = 1.2 / 199, unresolved = 0.81 * h * h / 3000;
    EXPECT_EQ(solve(unresolved, 200, 7.15f)->lamm->dD, 0.0) << "below one grid spacing";
    EXPECT_EQ(solve(D, 200, 6.07f)->lamm->dD, 0.0) << "no boundary inside the outer limit";
}

// The closed form without diffusion is that of a uniform loading, so a loaded initial distribution keeps its
// diffusion under a speed schedule: 4.31 S (D = 5.96e-7 cm^2/s) in 6.9-7.2 cm with nothing below 7.0 cm,
// 50 000 rpm (ramp of 280 rpm/s), scans at 1800 to 3000 s and an outer fitting limit of 7.02 cm, which the
// boundary of a uniform loading passes before the first scan. The scans are those of the same run along the
// ramp of the scans without a schedule, where the fast-boundary test does not apply (within 2e-3 c0: each
// follows the ramp in its own steps), and keep the amount.
TEST(LammSolve, FastBoundaryKeepsTheDiffusionOfAnInitialDistribution) {
    struct Profile { // the fields CLSetRotorSpeedProfile reads
        int nSteps = 1;
        float pfStartTime[2] = {0, 0};
        float pfRpm[2] = {0, 50000};
        float pfAcceleration[2] = {0, 280};
        int iRpmCheckMode = 2;
    } profile;
    const double D = 5.9565e-7;
    auto solve = [&](bool schedule) {
        LammRun run;
        run.s = 4.31, run.D = D, run.m = 6.9, run.b = 7.2, run.rpm = 50000, run.accel = 280;
        run.times = {1800, 2400, 3000};
        run.points = 151, run.nodes = 200;
        run.limitInner = 6.91f, run.limitOuter = 7.02f;
        auto st = Configure(run);
        std::vector<float> v(run.points + 1);
        for (int j = 1; j <= run.points; j++)
            v[j] = static_cast<float>(std::clamp((st->radii[j] - 7.0) / 0.006 + 0.5, 0.0, 1.0));
        EXPECT_TRUE(st->lamm->CLLoadInitialDistribution(run.points, st->radii.data(), v.data()));
        if (schedule) st->lamm->CLSetRotorSpeedProfile(&profile, 0.0);
        EXPECT_EQ(st->lamm->CLSolve(), kLammSolved);
        return st;
    };
    auto ramp = solve(false);
    auto scheduled = solve(true);
    EXPECT_EQ(scheduled->lamm->dD, D) << "diffusion kept";
    double worst = 0;
    for (int k = 1; k <= ramp->rows; k++)
        for (int j = 1; j <= ramp->points; j++)
            worst = std::max(worst, double(std::fabs(scheduled->out[k][j] - ramp->out[k][j])));
    EXPECT_LT(worst, 2e-3); // against a pile-up of up to 27 c0 at the bottom
    const double loaded = (7.2 * 7.2 - 7.0 * 7.0) / 2;
    EXPECT_NEAR(NodeAmount(*scheduled->lamm), loaded, 2e-3 * loaded);
}
