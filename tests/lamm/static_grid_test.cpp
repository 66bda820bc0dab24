// The static-grid scheme against exact results of the Lamm equation in a sector:
//  - sedimentation equilibrium c(r) = c0 sigma (b^2 - m^2) exp(sigma (r^2 - b^2)) / (1 - exp(sigma (m^2 -
//  b^2))),
//    sigma = s w^2 / (2 D);
//  - the amount int c r dr is conserved with flux-free ends; with the bottom as a sink it falls as
//    c0 (b^2 exp(-2 s int w^2 dt) - m^2) / 2;
//  - the plateau dilutes as c0 exp(-2 s int w^2 dt), also under a speed schedule;
// and the pieces of the scheme (the Thomas solver with the meniscus cut, truncation, fixed steps).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lamm/fe_integrals.h"
#include "tests/lamm/lamm_test_support.h"

using namespace lamm_test;

namespace {

double Plateau(double s, double w2t) {
    return std::exp(-2 * s * 1e-13 * w2t);
}

// The solver of the default run on a grid of `nodes` nodes, set up as a solve sets it up before its steps.
std::unique_ptr<Solution> SetUpGrid(int nodes) {
    LammRun run;
    run.nodes = nodes;
    auto st = Configure(run);
    st->lamm->CLPrepareRotorSpeed();
    st->lamm->CLSetupGrid();
    return st;
}

// M and K over rows 1..n, diagonal by diagonal, row by row, M before K.
std::vector<double> AssembledBands(const CLammIdeal& l, int n) {
    std::vector<double> v;
    for (int k = 1; k <= 3; k++)
        for (int i = 1; i <= n; i++) {
            v.push_back(l.ppdMass[k][i]);
            v.push_back(l.ppdStep[k][i]);
        }
    return v;
}

} // namespace

// 50 kDa, f/f0 1.2 (s = 4.0589 S, D = 7.3283e-7 cm^2/s) at 12 000 rpm in 6.9-7.2 cm: sigma = 0.43731 cm^-2,
// c/c0 = 0.34519, 0.63395, 1.17450, 2.19505 at 6.9, 7.0, 7.1, 7.2 cm. The run ends by the equilibrium
// counter (level 1e-8, steps of at most 100 s) long before the last scan.
TEST(StaticGrid, ReachesSedimentationEquilibrium) {
    LammRun run;
    run.s = 4.0589, run.D = 7.3283e-7, run.rpm = 12000;
    run.m = 6.9, run.b = 7.2, run.points = 31;
    run.nodes = 100, run.shutOff = 0;
    run.equilibriumLevel = 1e-8, run.dtScale = 100;
    run.times.clear();
    for (int k = 1; k <= 100; k++)
        run.times.push_back(10000.0 * k);
    auto* solver = new CountingSolver;
    auto st = Configure(run, solver);
    ASSERT_EQ(st->lamm->CLSolve(), 0);
    EXPECT_EQ(solver->attempts, 1);
    EXPECT_EQ(st->lamm->bStoppedEarly, 1);
    const int last = st->lamm->nScansWritten;
    EXPECT_LT(last, 60) << "stopped by the equilibrium counter";
    const double radii[4] = {6.9, 7.0, 7.1, 7.2}, want[4] = {0.34519, 0.63395, 1.17450, 2.19505};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(st->At(last, radii[i]), want[i], 1e-3 * want[i]) << "r = " << radii[i];
        EXPECT_EQ(st->At(100, radii[i]), st->At(last, radii[i])) << "later scans repeat the last one";
    }
}

// With flux-free ends the finite-element amount sum w_i c_i stays at its loading value (b^2 - m^2) c0 / 2,
// through sedimentation, flotation, a ramp and the meniscus cut.
TEST(StaticGrid, ConservesTheAmount) {
    struct Case {
        const char* name;
        double s, D, accel;
        int nodes;
        uint8_t truncate; // a meniscus depleted below the truncation level sends the cut run to its retry
    } cases[] = {
        {"sedimentation", 4.0, 6e-7, 0, 400, 1},
        {"flotation", -4.0, 6e-7, 0, 400, 1},
        {"ramp of 280 rpm/s", 4.0, 6e-7, 280, 400, 1},
        {"sharp boundary", 20.0, 3e-7, 0, 1000, 0},
    };
    for (const Case& c : cases) {
        LammRun run;
        run.s = c.s, run.D = c.D, run.accel = c.accel, run.nodes = c.nodes, run.truncate = c.truncate;
        run.times = {1000, 2500, 4000};
        auto* solver = new CountingSolver;
        auto st = Configure(run, solver);
        ASSERT_EQ(st->lamm->CLSolve(), 0) << c.name;
        EXPECT_EQ(solver->attempts, 1) << c.name << ": solved on the static grid without a retry";
        const double loaded = (run.b * run.b - run.m * run.m) / 2;
        EXPECT_NEAR(NodeAmount(*st->lamm), loaded, 1e-4 * loaded) << c.name;
    }
}

// With the back-diffusion shut off the bottom is a sink for a heavy species: the amount left is the
// plateau times the area between the second-moment boundary and the bottom, c0 (b^2 e^-2x - m^2) / 2 with
// x = s w^2 t, while the plateau itself keeps c0 e^-2x.
TEST(StaticGrid, ShutOffLetsMaterialLeaveThroughTheBottom) {
    LammRun run;
    run.s = 20, run.D = 2e-7;
    run.shutOff = 1, run.dynamicGrid = 1, run.gridMin = 100, run.gridMax = 2000;
    run.truncate = 0; // the meniscus depletes below the truncation level: no cut, no retry
    run.times = {600, 1200, 1800};
    auto* solver = new CountingSolver;
    auto st = Configure(run, solver);
    ASSERT_EQ(st->lamm->CLSolve(), 0);
    EXPECT_EQ(solver->attempts, 1);
    ASSERT_EQ(st->lamm->bBackDiffusionShutOffActive, 1);
    const double x = 20e-13 * Omega2(run.rpm) * 1800;
    const double left = (run.b * run.b * std::exp(-2 * x) - run.m * run.m) / 2;
    EXPECT_NEAR(NodeAmount(*st->lamm), left, 2e-3 * left);
    EXPECT_LT(NodeAmount(*st->lamm), (run.b * run.b - run.m * run.m) / 2 * 0.95);
    EXPECT_NEAR(st->At(3, 7.1), std::exp(-2 * x), 1e-3);
}

// The moving frame and the static grid solve the same velocity run (s = 4 S, D = 6e-7 cm^2/s,
// 50 000 rpm, 6.0-7.2 cm) to within 1e-3 c0 from the meniscus through the boundary and the plateau to
// the outer fitting limit (the steep pile-up at the bottom, 37 c0 within 0.05 cm, is resolved differently
// by the two grids).
TEST(StaticGrid, AgreesWithTheMovingFrame) {
    LammRun run;
    run.points = 601;
    run.nodes = 800;
    auto* solver = new CountingSolver;
    auto grid = Configure(run, solver);
    ASSERT_EQ(grid->lamm->CLSolve(), 0);
    EXPECT_EQ(solver->attempts, 1);
    LammRun moving = run;
    moving.claverie = 0, moving.movingHat = 1;
    auto frame = Configure(moving);
    ASSERT_EQ(frame->lamm->CLSolve(), 0);
    double worst = 0;
    for (int k = 1; k <= 3; k++)
        for (int j = 1; j <= run.points && grid->radii[j] <= 7.15f; j++)
            worst = std::max(worst, static_cast<double>(std::fabs(grid->out[k][j] - frame->out[k][j])));
    EXPECT_LT(worst, 1e-3);
}

// Cutting the static grid at the plateau (which needs the back-diffusion shut-off) changes the solution
// by less than 1e-4 c0. A meniscus depleted to a smooth, monotone layer below the truncation level is cut
// as well, without a retry; the cut run then chooses its own steps after each output time (its step error
// sees only the active nodes), which moves the boundary by up to 2e-4 c0 at 2700 s, within the scheme's
// own time error there (5e-4 c0 against a run with 100-fold smaller steps).
TEST(StaticGrid, TruncationKeepsTheSolution) {
    struct Case {
        const char* name;
        std::vector<double> times;
        double tolerance; // c0
    } cases[] = {
        {"plateau cut", {150, 300, 450}, 1e-4},
        {"depleted meniscus", {900, 1800, 2700}, 2e-4},
    };
    for (const Case& c : cases) {
        LammRun run;
        run.s = 10, run.D = 3e-7;
        run.points = 601, run.shutOff = 1, run.dynamicGrid = 1, run.gridMin = 100;
        run.times = c.times;
        std::unique_ptr<Solution> st[2];
        for (int t = 0; t < 2; t++) {
            LammRun r = run;
            r.truncate = t == 0 ? 1 : 0;
            st[t] = Configure(r);
            st[t]->lamm->bForceBackDiffusionShutOff = 1;
            st[t]->lamm->fFf0 = 1.0f;
            ASSERT_EQ(st[t]->lamm->CLSolve(), 0) << c.name;
        }
        EXPECT_EQ(st[0]->lamm->nAttempts, 1) << c.name;
        EXPECT_EQ(st[0]->lamm->bTruncationActive, 1) << c.name;
        EXPECT_LT(st[0]->lamm->nNarrowestActive, st[1]->lamm->nNarrowestActive) << c.name;
        double worst = 0;
        for (int k = 1; k <= 3; k++)
            for (int j = 1; j <= run.points; j++)
                worst = std::max(worst, static_cast<double>(std::fabs(st[0]->out[k][j] - st[1]->out[k][j])));
        EXPECT_LT(worst, c.tolerance) << c.name;
    }
}

// The steps factor L from the meniscus cut on, the depleted side held at 0. A velocity run of 4.31 S
// (D = 5.96e-7 cm^2/s) at 50 000 rpm in 6.0-7.2 cm over 2 h with flux-free ends, on 200, 400 and 800 nodes:
// the amount stays at its loading value within 1e-4, the plateau at 6.9 cm keeps c0 exp(-2 s w^2 t) within
// 1e-4 c0, the grid converges at second order (the change from 400 to 800 nodes under a third of that from
// 200 to 400), and the cut run differs from the run without a cut by less than a tenth of the scheme's own
// error on that grid (its change from the next finer grid).
TEST(StaticGrid, FactoringFromTheCutStaysWithinTheSchemesError) {
    LammRun run;
    run.s = 4.31, run.D = 5.96e-7, run.points = 500;
    run.times.clear();
    for (int k = 1; k <= 12; k++)
        run.times.push_back(600.0 * k);
    const int grids[] = {200, 400, 800};
    std::unique_ptr<Solution> cut[3], whole[3];
    const double loaded = (run.b * run.b - run.m * run.m) / 2;
    const double plateau = Plateau(run.s, Omega2(run.rpm) * run.times.back());
    for (int g = 0; g < 3; g++) {
        for (int t = 0; t < 2; t++) {
            LammRun r = run;
            r.nodes = grids[g], r.truncate = t == 0 ? 1 : 0;
            auto& st = t == 0 ? cut[g] : whole[g];
            st = Configure(r);
            ASSERT_EQ(st->lamm->CLSolve(), 0) << grids[g];
            EXPECT_EQ(st->lamm->nAttempts, 1) << grids[g];
            EXPECT_NEAR(NodeAmount(*st->lamm), loaded, 1e-4 * loaded) << grids[g] << (t ? "" : ", cut");
            EXPECT_NEAR(st->At(st->rows, 6.9), plateau, 1e-4) << grids[g] << (t ? "" : ", cut");
        }
        EXPECT_GT(cut[g]->lamm->nFactoredFrom, 10) << grids[g] << ": factored from the moved cut";
    }
    auto worst = [&](const Solution& a, const Solution& b) {
        double w = 0;
        for (int k = 1; k <= a.rows; k++)
            for (int j = 1; j <= run.points && a.radii[j] <= 7.1; j++)
                w = std::max(w, static_cast<double>(std::fabs(a.out[k][j] - b.out[k][j])));
        return w;
    };
    const double coarse = worst(*whole[0], *whole[1]), fine = worst(*whole[1], *whole[2]);
    EXPECT_LT(fine, coarse / 3) << "second order in space";
    EXPECT_LT(worst(*cut[0], *whole[0]), 0.1 * coarse);
    EXPECT_LT(worst(*cut[1], *whole[1]), 0.1 * fine);
    EXPECT_LT(worst(*cut[2], *whole[2]), 0.1 * fine / 3);
}

// The depleted layer at the meniscus cut rises monotonically towards the boundary: it is the profile
// itself, no failure of the step. A velocity run of 4.31 S (D = 5.96e-7 cm^2/s) at 50 000 rpm in
// 6.0-7.2 cm over 2 h on 200 nodes, at speed from the start or along a ramp of 400 rpm/s, is solved by
// its first attempt with the cut moving far into the cell, and agrees with the solve without truncation
// (the retry that a failure would run) within 1e-6 c0 at every radius and scan.
TEST(StaticGrid, MonotoneDepletedLayerIsNoFailure) {
    for (double accel : {0.0, 400.0}) {
        LammRun run;
        run.s = 4.31, run.D = 5.96e-7, run.accel = accel;
        run.nodes = 200, run.shutOff = 1, run.points = 500;
        run.times.clear();
        for (int k = 1; k <= 25; k++)
            run.times.push_back(7200.0 * k / 25);
        std::unique_ptr<Solution> st[2];
        for (int t = 0; t < 2; t++) {
            LammRun r = run;
            r.truncate = t == 0 ? 1 : 0;
            st[t] = Configure(r);
            ASSERT_EQ(st[t]->lamm->CLSolve(), 0) << "ramp " << accel;
            EXPECT_EQ(st[t]->lamm->nAttempts, 1) << "ramp " << accel;
        }
        EXPECT_EQ(st[0]->lamm->bTruncationActive, 1);
        EXPECT_GT(st[0]->lamm->nFirstActive, 10) << "the meniscus cut has moved";
        double worst = 0;
        for (int k = 1; k <= st[0]->rows; k++)
            for (int j = 1; j <= run.points; j++)
                worst = std::max(worst, static_cast<double>(std::fabs(st[0]->out[k][j] - st[1]->out[k][j])));
        EXPECT_LT(worst, 1e-6) << "ramp " << accel;
    }
}

// One attempt where the first used to fail. 1131 nodes of the velocity run above: the layer at the meniscus
// cut rings at a few 1e-7 c0 without alternating (steps of 30 s against h^2/D = 2 s) and is smoothed, within
// 5e-6 c0 of the solve without truncation. 50 and 71 nodes (cell Peclet number 3.5 and 2.5 at the closed
// bottom), and the sharp boundary of 10 S, 1e-8 cm^2/s at 40 000 rpm on the default grid (6.4 on the first
// element), take the moving frame before the first attempt; the plateau dilutes as c0 exp(-2 s w^2 t).
TEST(StaticGrid, PredictableFailuresTakeOneAttempt) {
    struct Case {
        const char* name;
        double s, D, rpm;
        int nodes; // 0: the default, dynamically sized grid with the automatic scheme
        uint8_t movingHat;
    } cases[] = {
        {"1131 nodes with truncation", 4.31, 5.96e-7, 50000, 1131, 0},
        {"50 nodes", 4.31, 5.96e-7, 50000, 50, 1},
        {"71 nodes", 4.31, 5.96e-7, 50000, 71, 1},
        {"sharp boundary at the defaults", 10, 1e-8, 40000, 0, 1},
    };
    for (const Case& c : cases) {
        LammRun run;
        run.s = c.s, run.D = c.D, run.rpm = c.rpm, run.shutOff = 1, run.points = 500;
        run.limitInner = 6.1f, run.limitOuter = 7.1f;
        run.times.clear();
        for (int k = 1; k <= 25; k++)
            run.times.push_back(7200.0 * k / 25);
        run.nodes = c.nodes > 0 ? c.nodes : 1000;
        run.gridMin = c.nodes > 0 ? std::min(75, c.nodes) : 75, run.gridMax = 2000;
        run.dynamicGrid = run.optimizeGrid = run.autoScheme = c.nodes > 0 ? 0 : 1;
        auto* solver = new CountingSolver;
        auto st = Configure(run, solver);
        ASSERT_EQ(solver->CLSolve(), 0) << c.name;
        EXPECT_EQ(solver->attempts, 1) << c.name;
        EXPECT_EQ(solver->bMovingHat, c.movingHat) << c.name;
        if (!c.movingHat) {
            LammRun whole = run;
            whole.truncate = 0;
            auto ref = Configure(whole);
            ASSERT_EQ(ref->lamm->CLSolve(), 0);
            double worst = 0;
            for (int k = 1; k <= st->rows; k++)
                for (int j = 1; j <= run.points; j++)
                    worst = std::max(worst, static_cast<double>(std::fabs(st->out[k][j] - ref->out[k][j])));
            EXPECT_LT(worst, 5e-6) << c.name;
        }
        const double w2t = Omega2(c.rpm) * run.times[11], plateau = std::exp(-2 * c.s * 1e-13 * w2t);
        EXPECT_NEAR(st->At(12, 6.0 * std::exp(c.s * 1e-13 * w2t) + 0.25), plateau, 2e-3) << c.name;
    }
}

// Along a ramp only s w^2 changes in K = s w^2 S - D A: the assembly at a new speed from the integrals
// stored by the last assembly of the same cut gives exactly the entries of a full assembly (M and K, the
// outflow terms of the back-diffusion shut-off included), on the whole grid and on a grid cut at the
// plateau and re-cut there.
TEST(StaticGrid, SpeedChangeReusesTheIntegrals) {
    auto st = SetUpGrid(60);
    CLammIdeal& l = *st->lamm;
    ASSERT_EQ(l.nNodes, 60);
    for (int shutOff = 0; shutOff <= 1; shutOff++) {
        for (int n : {60, 20}) {
            l.bBackDiffusionShutOffActive = static_cast<uint8_t>(shutOff);
            l.nStaticPartsSize = 0;
            l.dCurrentRpm = 30000;
            l.CLbShutOffBackDiffusion(60);
            l.CLUpdateGridCut(30);
            l.CLUpdateGridCut(n);
            l.dCurrentRpm = 45000;
            l.CLbShutOffBackDiffusion(n);
            const std::vector<double> fromParts = AssembledBands(l, n);
            l.nStaticPartsSize = 0; // a full assembly from the element integrals
            l.CLbShutOffBackDiffusion(n);
            size_t at = 0;
            for (int k = 1; k <= 3; k++)
                for (int i = 1; i <= n; i++) {
                    EXPECT_EQ(fromParts[at++], l.ppdMass[k][i]) << "M, diagonal " << k << ", row " << i;
                    EXPECT_EQ(fromParts[at++], l.ppdStep[k][i]) << "K, diagonal " << k << ", row " << i;
                }
            EXPECT_EQ(l.ppdStep[1][1], 0.0);
            EXPECT_EQ(l.ppdStep[3][n], 0.0);
        }
    }
}

// A cut that grows beyond every earlier one assembles only the rows from its old end on: M and K come out as
// a full assembly at the new cut, to the bit, for sedimentation and flotation, with and without the outflow
// at the end the solute moves to, also after the cut had shrunk.
TEST(StaticGrid, GrowingCutAssemblesAsAFullAssembly) {
    auto st = SetUpGrid(60);
    CLammIdeal& l = *st->lamm;
    ASSERT_EQ(l.nNodes, 60);
    for (double s : {4.0, -4.0})
        for (int shutOff = 0; shutOff <= 1; shutOff++)
            for (bool shrunk : {false, true}) {
                const std::string name = "s " + std::to_string(s) + ", outflow " + std::to_string(shutOff) +
                                         (shrunk ? ", shrunk first" : "");
                l.dS = s;
                l.dCurrentRpm = 40000;
                l.bBackDiffusionShutOffActive = static_cast<uint8_t>(shutOff);
                l.nStaticPartsSize = 0;
                l.CLbShutOffBackDiffusion(30);
                if (shrunk) l.CLUpdateGridCut(25);
                l.CLUpdateGridCut(38);
                l.CLUpdateGridCut(45);
                EXPECT_EQ(l.nLargestAssembled, 45) << name;
                const std::vector<double> grown = AssembledBands(l, 45);
                l.nStaticPartsSize = 0;
                l.CLbShutOffBackDiffusion(45);
                EXPECT_EQ(grown, AssembledBands(l, 45)) << name;
            }
}

// A speed schedule (15 000 rpm for 1 h, then 40 000 rpm; ramps of 280 rpm/s) runs on the static grid,
// and the plateau follows exp(-2 s int w^2 dt) of the schedule.
TEST(StaticGrid, SpeedScheduleDilutesThePlateau) {
    const double w1 = 15000, w2 = 40000, a = 280;
    auto w2tAt = [&](double t) {
        const double ta = w1 / a;
        double sum = Omega2(w1) * std::min(t, ta) * std::pow(std::min(t, ta) / ta, 2) / 3;
        if (t > ta) sum += Omega2(w1) * (std::min(t, 3600.0) - ta);
        if (t > 3600) {
            const double T = (w2 - w1) / a, u = std::min(t - 3600, T);
            const double r1 = w1 * 2 * kPi / 60, slope = a * 2 * kPi / 60;
            sum += r1 * r1 * u + r1 * slope * u * u + slope * slope * u * u * u / 3;
            if (t - 3600 > T) sum += Omega2(w2) * (t - 3600 - T);
        }
        return sum;
    };
    LammRun run;
    run.times = {1800, 3600, 5400, 7200};
    run.rpm = w2;
    auto* solver = new CountingSolver;
    auto st = Configure(run, solver);
    for (int k = 1; k <= 4; k++) {
        ScanHeader& h = st->headers[k];
        h.fRotorSpeed = static_cast<float>(h.dRecordedTime <= 3600 ? w1 : w2);
        h.dOmega2t = w2tAt(h.dRecordedTime);
    }
    const float starts[3] = {0, 0, 3600}, rpm[3] = {0, 15000, 40000}, acc[3] = {0, 280, 280};
    st->lamm->CLCheckRotorSpeeds(2, starts, rpm, acc, 1);
    st->lamm->bAutoScheme = 1;
    ASSERT_EQ(st->lamm->CLSolve(), 0);
    EXPECT_EQ(solver->attempts, 1);
    EXPECT_EQ(st->lamm->bClaverie, 1);
    EXPECT_GT(st->lamm->dD, 0.0) << "diffusion kept";
    for (int k = 1; k <= 4; k++) {
        const double want = Plateau(4.0, w2tAt(run.times[k - 1]));
        EXPECT_NEAR(st->At(k, 7.0), want, 1e-3 * want) << "t = " << run.times[k - 1];
    }
}

// The repair of negative values moves amounts: what an end node (about half the weight of its neighbour)
// gives or receives changes its neighbour by the ratio of the finite-element node weights, not of the radii.
// The amount sum w_i c_i stays as it was, on a uniform and on a stretched grid, after a speed schedule (a
// negative meniscus node, and dips between positive neighbours) and in the first 10 s of a loaded initial
// distribution (every inner value below 1e-10).
TEST(StaticGrid, NegativeValueRepairKeepsTheAmount) {
    struct Case {
        const char* name;
        uint8_t speedSteps, initialDistribution;
        double time;
    } cases[] = {{"speed schedule", 1, 0, 100.0}, {"initial distribution at 1 s", 0, 1, 1.0}};
    for (const Case& k : cases) {
        for (bool stretched : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (stretched ? ", stretched grid" : ", uniform grid"));
            const int n = 12;
            double r[n + 1], c[n + 1] = {0, -0.02, -0.003, 0.004, -0.01, 0.3, 0.8, 1, -0.002, 1, 1, 1, 1};
            for (int i = 1; i <= n; i++) {
                const double u = (i - 1.0) / (n - 1);
                r[i] = 6.9 + 0.3 * (stretched ? u * (0.5 + 0.5 * u) : u);
            }
            auto amount = [&] {
                double sum = 0;
                for (int i = 1; i <= n; i++)
                    sum += fe_node_weight(r, n, i) * c[i];
                return sum;
            };
            CLammIdeal l;
            l.bSpeedSteps = k.speedSteps;
            l.bInitialDistribution = k.initialDistribution;
            l.dTime = k.time;
            l.dNegativeLevel = 1.0; // none counted (the count writes to the log of a solver with a grid)
            const double before = amount();
            l.CLRedistributeNegativeValues(c, r, n);
            EXPECT_NEAR(amount(), before, 1e-14);
            if (k.speedSteps) {
                EXPECT_EQ(c[1], 0.0);
            } else {
                EXPECT_EQ(c[4], 0.0);
            }
            EXPECT_EQ(c[8], 0.0); // between two positive neighbours
        }
    }
}

// A loaded initial distribution with a concentration step (6.9-7.2 cm, nothing below 7.0 cm and c0 beyond,
// the step 0.006 cm wide), s = 4.31 S and D = 5.96e-7 cm^2/s under a speed schedule, on the 80 nodes of the
// planning tool: the meniscus is empty and the scheme draws node 1 slightly below zero; its repair must hand
// node 2 the amount node 1 lacked, or every step adds to it and it grows without bound (to -1e21 c0 by 1 h).
// The static grid solves it in one attempt, without a negative value and with the amount kept to 1e-4. A
// flat schedule at 15 000 rpm gives the same ramp handed over by the scans alone, and 25 000 rpm for 1 h
// then 15 000 rpm agrees with 640 nodes within 3e-3 c0 up to the outer fitting limit.
TEST(StaticGrid, InitialStepUnderASpeedSchedule) {
    struct StartAmount : CountingSolver {
        double start = -1;
        void CLStartTimeStepping() override {
            if (start < 0) start = NodeAmount(*this);
            CountingSolver::CLStartTimeStepping();
        }
    };
    struct Schedule {
        int n;
        float start[3], rpm[3], accel[3];
    };
    auto solve = [](const Schedule* schedule, int nodes) {
        LammRun run;
        run.s = 4.31, run.D = 5.9565e-7, run.m = 6.9, run.b = 7.2, run.rpm = 15000, run.accel = 280;
        run.times = {1800, 3600, 5400, 7200, 10800};
        run.points = 151, run.nodes = run.gridMin = run.gridMax = nodes;
        run.limitInner = 6.92f, run.limitOuter = 7.15f;
        auto* solver = new StartAmount;
        auto st = Configure(run, solver);
        std::vector<float> v(run.points + 1);
        for (int j = 1; j <= run.points; j++)
            v[j] = static_cast<float>(std::clamp((st->radii[j] - 7.0) / 0.006 + 0.5, 0.0, 1.0));
        EXPECT_TRUE(st->lamm->CLLoadInitialDistribution(run.points, st->radii.data(), v.data()));
        if (schedule)
            st->lamm->CLCheckRotorSpeeds(schedule->n, schedule->start, schedule->rpm, schedule->accel, 2);
        EXPECT_EQ(st->lamm->CLSolve(), kLammSolved);
        EXPECT_EQ(solver->attempts, 1) << "solved on the static grid without a retry";
        EXPECT_EQ(st->lamm->nNegativeValues, 0);
        EXPECT_NEAR(NodeAmount(*st->lamm), solver->start, 1e-4 * solver->start);
        for (int k = 1; k <= st->rows; k++)
            for (int j = 1; j <= st->points; j++)
                EXPECT_GE(st->out[k][j], -1e-3) << "scan " << k << ", radius " << st->radii[j];
        return st;
    };
    auto largest = [](const Solution& a, const Solution& b) {
        double d = 0;
        for (int k = 1; k <= a.rows; k++)
            for (int j = 1; j <= a.points && a.radii[j] <= 7.15f; j++)
                d = std::max(d, double(std::fabs(a.out[k][j] - b.out[k][j])));
        return d;
    };
    const Schedule flat = {1, {0, 0}, {0, 15000}, {0, 280}};
    const Schedule overspeed = {2, {0, 0, 3600}, {0, 25000, 15000}, {0, 280, 280}};
    auto ramp = solve(nullptr, 80);
    auto flatRun = solve(&flat, 80);
    EXPECT_LT(largest(*flatRun, *ramp), 1e-5);
    auto coarse = solve(&overspeed, 80);
    auto fine = solve(&overspeed, 640);
    EXPECT_LT(largest(*coarse, *fine), 3e-3);
}

// Crank-Nicolson is second order in time: with fixed steps of 80, 40 and 20 s ("max dc/c" read as
// seconds) the error of the plateau falls about fourfold per halving.
TEST(StaticGrid, FixedStepsConvergeAtSecondOrder) {
    double err[3];
    const double dts[3] = {80, 40, 20};
    for (int i = 0; i < 3; i++) {
        LammRun run;
        run.s = 10, run.D = 1e-6, run.times = {2400};
        run.maxDcOverC = dts[i];
        run.truncate = 0;
        auto st = Configure(run);
        st->lamm->bFixedDt = 1;
        ASSERT_EQ(st->lamm->CLSolve(), 0);
        EXPECT_EQ(st->lamm->nSteps, static_cast<int>(2400 / dts[i]));
        const double want = Plateau(10, Omega2(50000) * 2400);
        err[i] = std::fabs(st->At(1, 7.0) - want);
    }
    EXPECT_GT(err[0] / err[1], 3.0);
    EXPECT_GT(err[1] / err[2], 3.0);
}

TEST(StaticGrid, EmptyProfileStepsByTenSeconds) {
    LammRun run;
    run.c0 = 0;
    run.times = {100, 250};
    auto st = Configure(run);
    ASSERT_EQ(st->lamm->CLSolve(), 0);
    EXPECT_EQ(st->lamm->nSteps, 25);
    for (int k = 1; k <= 2; k++)
        for (int j = 1; j <= run.points; j++)
            EXPECT_EQ(st->out[k][j], 0.0f);
}

// The Thomas solver: a zero first diagonal or a zero pivot is reported; with the meniscus cut at k_first
// the rows before k_first - 1 come out as exactly 0 and the rows from k_first - 1 on solve their own part of
// L c = rhs (the depleted side held at 0).
TEST(StaticGrid, TridiagonalSolver) {
    auto st = SetUpGrid(10);
    CLammIdeal& l = *st->lamm;
    ASSERT_EQ(l.nNodes, 10);
    double* sub = l.ppdStep[7];
    double* diag = l.ppdStep[8];
    double* sup = l.ppdStep[9];
    auto reset = [&] {
        for (int i = 1; i <= 10; i++) {
            sub[i] = i > 1 ? -1 : 0;
            diag[i] = 4;
            sup[i] = i < 10 ? -1 : 0;
            l.pdRhs[i] = 2; // L (1, 1, ..., 1) = 2 in the interior, 3 at the ends
        }
        l.pdRhs[1] = l.pdRhs[10] = 3;
        l.bTridagFailed = 0;
        l.nFirstActive = 1;
        l.nLastActive = 10;
    };
    {
        BoxRecorder boxes;
        reset();
        ASSERT_TRUE(l.tridag());
        for (int i = 1; i <= 10; i++)
            EXPECT_NEAR(l.pdConcentration[i], 1.0, 1e-14);

        reset();
        diag[1] = 0;
        EXPECT_FALSE(l.tridag());
        reset();
        sub[2] = 4, sup[1] = 1, diag[2] = 1; // u_2 = 1 - 4 x (1 / 4) = 0
        EXPECT_FALSE(l.tridag());
        EXPECT_EQ(l.bTridagFailed, 1);
        EXPECT_EQ(boxes.Boxes(), (std::vector<std::string>{"Error 1 in tridag", "Error 2 in tridag"}));
    }
    // meniscus cut: rows 4..10 solved alone (the textbook Thomas algorithm below), rows 1..3 exactly 0
    reset();
    l.nFirstActive = 5;
    std::vector<double> full(11), cp(11), dp(11);
    cp[4] = sup[4] / diag[4];
    dp[4] = l.pdRhs[4] / diag[4];
    for (int i = 5; i <= 10; i++) {
        const double den = diag[i] - sub[i] * cp[i - 1];
        cp[i] = sup[i] / den;
        dp[i] = (l.pdRhs[i] - sub[i] * dp[i - 1]) / den;
    }
    full[10] = dp[10];
    for (int i = 9; i >= 4; i--)
        full[i] = dp[i] - cp[i] * full[i + 1];
    ASSERT_TRUE(l.tridag());
    for (int i = 1; i <= 3; i++)
        EXPECT_EQ(l.pdConcentration[i], 0.0);
    for (int i = 4; i <= 10; i++)
        EXPECT_NEAR(l.pdConcentration[i], full[i], 1e-12) << i;
}

// R = M + dt/2 K and L = M - dt/2 K are made for the rows the sweeps read, from the meniscus cut on: a sweep
// that starts before the rows of the last build (the cut moved back towards the meniscus) or ends after them
// finds them made with the same dt, to the bit, and L factored from its own first row.
TEST(StaticGrid, StepMatricesCoverTheRowsTheSweepReads) {
    auto st = SetUpGrid(40);
    CLammIdeal& l = *st->lamm;
    l.CLbShutOffBackDiffusion(40);
    for (int i = 1; i <= 40; i++)
        l.pdSavedConcentration[i] = 1 + std::cos(0.3 * i);
    const double dt = 7.5;
    for (int k = 1; k <= 6; k++)
        std::fill(l.ppdStep[3 + k], l.ppdStep[3 + k] + 41, -99.0);
    l.nFirstActive = 12, l.nLastActive = 30, l.bTridagFailed = 0;
    l.CLBuildStaticStepMatrices(dt, 30);
    EXPECT_EQ(l.ppdStep[5][10], -99.0); // before the cut: not made
    EXPECT_EQ(l.ppdStep[8][10], -99.0);
    for (int k = 1; k <= 3; k++)
        for (int i = 11; i <= 30; i++)
            EXPECT_EQ(l.ppdStep[6 + k][i], l.ppdMass[k][i] - 0.5 * dt * l.ppdStep[k][i])
                << "L " << k << ", " << i;
    ASSERT_TRUE(l.CLStaticFactor());
    l.nFirstActive = 5, l.nLastActive = 33; // the cut moved both ways without a new build
    l.CLStaticSolveProduct();
    for (int k = 1; k <= 3; k++)
        for (int i = 4; i <= 33; i++) {
            EXPECT_EQ(l.ppdStep[3 + k][i], l.ppdMass[k][i] + 0.5 * dt * l.ppdStep[k][i])
                << "R " << k << ", " << i;
            EXPECT_EQ(l.ppdStep[6 + k][i], l.ppdMass[k][i] - 0.5 * dt * l.ppdStep[k][i])
                << "L " << k << ", " << i;
        }
    EXPECT_EQ(l.ppdStep[5][3], -99.0);
    // the sweep solved L c = R c_old over rows 4..33 with c = 0 before them
    const double* c = l.pdConcentration;
    const double* o = l.pdSavedConcentration;
    for (int i = 4; i <= 33; i++) {
        double lc = l.ppdStep[8][i] * c[i] + (i < 33 ? l.ppdStep[9][i] * c[i + 1] : 0.0);
        double rc = l.ppdStep[5][i] * o[i] + l.ppdStep[4][i] * o[i - 1];
        if (i < 33) rc += l.ppdStep[6][i] * o[i + 1];
        if (i > 4) lc += l.ppdStep[7][i] * c[i - 1];
        EXPECT_NEAR(lc, rc, 1e-12 * std::fabs(rc) + 1e-14) << "row " << i;
    }
}

// The step forms R c_old inside the forward sweep: the same values as the right-hand side formed first and
// solved with the kept factors, with and without the meniscus cut (rows before k_first - 1 exactly 0).
TEST(StaticGrid, RightHandSideInTheSweepMatchesTheSeparateOne) {
    auto st = SetUpGrid(12);
    CLammIdeal& l = *st->lamm;
    ASSERT_EQ(l.nNodes, 12);
    for (int i = 1; i <= 12; i++) {
        l.ppdStep[4][i] = 0.2 + 0.01 * i, l.ppdStep[5][i] = 1.3 - 0.02 * i, l.ppdStep[6][i] = 0.25;
        l.ppdStep[7][i] = -0.2 - 0.01 * i, l.ppdStep[8][i] = 1.6 + 0.01 * i, l.ppdStep[9][i] = -0.3;
        l.pdSavedConcentration[i] = 1 + std::cos(0.9 * i);
    }
    for (int firstActive : {1, 6}) {
        l.nFirstActive = firstActive, l.nLastActive = 12, l.bTridagFailed = 0;
        ASSERT_TRUE(l.CLStaticFactor());
        l.CLStaticRightHandSide();
        l.CLStaticSolveFactored();
        const std::vector<double> apart(l.pdConcentration, l.pdConcentration + 13);
        std::fill(l.pdConcentration, l.pdConcentration + 13, -1.0);
        l.CLStaticSolveProduct();
        for (int i = 1; i <= 12; i++)
            EXPECT_EQ(l.pdConcentration[i], apart[i]) << "k_first " << firstActive << ", row " << i;
        if (firstActive == 6) {
            EXPECT_EQ(l.pdConcentration[4], 0.0);
            EXPECT_NE(l.pdConcentration[5], 0.0);
        }
    }
}
