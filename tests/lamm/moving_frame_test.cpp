// The moving-frame scheme against exact results of the Lamm equation:
//  - the amount of solute in the sector is conserved (no flux through meniscus and bottom);
//  - the plateau dilutes radially as c0 exp(-2 s int w^2 dt), for any D while a plateau exists;
//  - the second-moment boundary moves as r_w^2 = m^2 exp(2 s int w^2 dt), independent of D;
//  - without sedimentation a profile diffuses to the uniform mean;
// and the pieces of the scheme (grid, boundary integrals, the relabelling after a shift, the Thomas
// solver) against their closed forms.
#include "lamm/lamm_ideal.h"

#include "numerics/scan_header.h"
#include "lamm/fe_integrals.h"
#include "numerics/nrutil.h"
#include "tests/numerics/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

double Omega2(double rpm) {
    return std::pow(rpm * 2.0 * kPi / 60.0, 2);
}

// int_0^t w(t')^2 dt' for a linear ramp from rest at accel rpm/s to rpm (accel 0: at speed from t = 0).
double Omega2t(double rpm, double accel, double t) {
    if (accel <= 0) return Omega2(rpm) * t;
    const double ta = rpm / accel;
    if (t <= ta) return Omega2(rpm) * t * t * t / (3 * ta * ta);
    return Omega2(rpm) * (ta / 3 + t - ta);
}

// A velocity run through CLSolve with the moving frame chosen by hand.
struct VelocityRun {
    double s = 4.0, D = 6e-7;      // S, cm^2/s
    double rpm = 50000, accel = 0; // rpm, rpm/s (0: no ramp)
    double m = 6.0, b = 7.2, c0 = 1.0;
    std::vector<double> times = {1200, 2400, 3600}; // scan times, s
    int points = 1201;                              // output radii, uniform from m to b
    int nodes = 200;                                // fixed grid size
    double maxDcOverC = 1.0;                        // step tolerance: 1 gives steps of one shift interval
    uint8_t shutOff = 0;
    bool autoSGrid = true;
    double sGrid = 1.0;
    bool defaults = false; // the default discretisation settings with the automatic scheme choice instead
};

struct Solved {
    std::unique_ptr<CLammIdeal> lamm;
    std::vector<ScanHeader> headers;
    float** out = nullptr;
    std::vector<float> radii; // [0..points], 1-based
    int rows = 0, points = 0;
    int code = -1;
    ~Solved() {
        if (out) free_matrix(out, 1, rows, 1, points);
    }
    // value of scan k (1-based) at the output radius nearest r
    double At(int k, double r) const {
        int best = 1;
        for (int j = 1; j <= points; ++j)
            if (std::fabs(radii[j] - r) < std::fabs(radii[best] - r)) best = j;
        return out[k][best];
    }
};

void Configure(CLammIdeal& l, const VelocityRun& run, std::vector<ScanHeader>& headers, float** out,
               const std::vector<float>& radii) {
    const int n = int(run.times.size());
    headers.assign(n + 1, ScanHeader{});
    for (int k = 1; k <= n; ++k) {
        ScanHeader& h = headers[k];
        h.fTemperature = 20.0f;
        h.fRotorSpeed = float(run.rpm);
        h.dTime = h.dRecordedTime = run.times[k - 1];
        h.dOmega2t = Omega2t(run.rpm, run.accel, run.times[k - 1]);
        h.dAccelerationRate = run.accel > 0 ? run.accel : 1e6;
        h.dAccelerationDuration = run.accel > 0 ? run.rpm / run.accel : 0;
    }
    l.CLSetModelLoaded();
    l.CLSetSpecies(run.s, run.D, run.m, run.b, run.c0, float(run.m + 0.1), float(run.b - 0.1));
    l.CLSetOutput(nullptr, nullptr, headers.data(), out, radii.data(), int(radii.size()) - 1, nullptr,
                  nullptr, 0, nullptr, n, 1, 1, 1, 0, 0.0f, 0, 0.0f, 0);
    if (run.defaults)
        l.CLSetDiscretization(100, 2000, 5.0f, 0, 1e-4, 1, 1, 1, 1.0f, run.accel > 0, 0, 1, 1e-6, 1.0, 1, 0,
                              1, 1.0, 0.1, 0.3, 1.0, 1000, 0, 0, 1, 1e-4f, 1e-6, 1, 1.0, 2.0, 5.0, 60.0);
    else
        l.CLSetDiscretization(run.nodes, run.nodes, 5.0f, 0, 1e-4, run.shutOff, /*optimizeGrid*/ 0,
                              /*dynamicGrid*/ 0, 1.0f, /*ramp*/ run.accel > 0, /*fixedDt*/ 0, /*massCheck*/ 1,
                              1e-6, run.sGrid, run.autoSGrid, 0, /*autoScheme*/ 0, 1.0, 0.1, 0.3,
                              run.maxDcOverC, run.nodes, 0,
                              /*movingHat*/ 1, /*claverie*/ 0, 1e-4f, 1e-6, 1, 1.0, 2.0, 5.0, 60.0);
    l.CLSetSolvent(20.0, 0.73, 1.0, 1.0);
}

std::unique_ptr<Solved> Solve(const VelocityRun& run) {
    auto r = std::make_unique<Solved>();
    r->rows = int(run.times.size());
    r->points = run.points;
    r->radii.assign(run.points + 1, 0.0f);
    for (int j = 1; j <= run.points; ++j)
        r->radii[j] = float(run.m + (run.b - run.m) * (j - 1) / (run.points - 1));
    r->out = matrix(1, r->rows, 1, r->points);
    for (int k = 1; k <= r->rows; ++k)
        for (int j = 1; j <= r->points; ++j)
            r->out[k][j] = -1.0f;
    r->lamm = std::make_unique<CLammIdeal>();
    Configure(*r->lamm, run, r->headers, r->out, r->radii);
    r->code = r->lamm->CLSolve();
    return r;
}

// int x c dx of the finite-element profile on the solver's laboratory radii (the amount per radian and
// unit path length).
double LabAmount(const CLammIdeal& l) {
    double sum = 0;
    for (int i = 1; i <= l.nNodes; ++i)
        sum += fe_node_weight(l.pdRadius, l.nNodes, i) * l.pdConcentration[i];
    return sum;
}

double LoadedAmount(const VelocityRun& run) {
    return run.c0 * (run.b * run.b - run.m * run.m) / 2;
}

} // namespace

// The amount in the cell stays at its loading value: s = 4 S, D = 6e-7 cm^2/s, 50 000 rpm, 6.0-7.2 cm,
// back-diffusion shut-off off; also floating, and along a ramp of 280 rpm/s. With steps of 0.2 shift
// intervals the drift over 2 h stays below 1e-4.
TEST(MovingFrame, ConservesTheAmountOverTheRun) {
    struct Case {
        const char* name;
        double s, accel;
    } cases[] = {{"sedimentation", 4.0, 0}, {"flotation", -4.0, 0}, {"ramp of 280 rpm/s", 4.0, 280}};
    for (const Case& c : cases) {
        VelocityRun run;
        run.s = c.s, run.accel = c.accel;
        run.times = {1000, 2500, 4000, 5500, 7100}; // the last not on a shift time
        run.maxDcOverC = 0.2;
        auto r = Solve(run);
        ASSERT_EQ(r->code, kLammSolved) << c.name;
        const CLammIdeal& l = *r->lamm;
        EXPECT_FALSE(l.bConstantStepMode) << c.name;
        EXPECT_GT(l.nGridShifts, 50) << c.name;
        // the run ends exactly at the last scan time: steps are cut at output times
        EXPECT_NEAR(l.dTime, 7100.0, 1e-9) << c.name;
        const double amount = LabAmount(l);
        EXPECT_NEAR(amount / LoadedAmount(run), 1.0, 1e-4) << c.name;
        // the mass check reports the amount of a 2 degree sector with 1.2 cm path
        EXPECT_NEAR(l.dTotalAmount, 1.2 * (2 * kPi / 180) * amount, 1e-12 * amount) << c.name;
        // the pile-up holds what left the rest of the cell: no negative values
        for (int i = 1; i <= l.nNodes; ++i)
            ASSERT_GT(l.pdConcentration[i], -1e-3) << c.name << ", node " << i;
    }
}

// What drift remains is that of Crank-Nicolson's radial dilution, (1 - a) / (1 + a) per step against
// exp(-2a) with a = s_g w^2 dt: second order in time, so halving the step (the fraction "max dc/c" of the
// shift interval) divides the drift by about four. The first row takes whole shift intervals with the
// matrices factored once.
TEST(MovingFrame, AmountDriftFallsWithTheSquareOfTheStep) {
    double drift[3];
    const double tol[3] = {1.0, 0.5, 0.25};
    for (int k = 0; k < 3; ++k) {
        VelocityRun run;
        run.times = {3600};
        run.maxDcOverC = tol[k];
        auto r = Solve(run);
        ASSERT_EQ(r->code, kLammSolved);
        EXPECT_EQ(r->lamm->bConstantStepMode, k == 0 ? 1 : 0) << "tol " << tol[k];
        drift[k] = std::fabs(LabAmount(*r->lamm) / LoadedAmount(run) - 1.0);
    }
    EXPECT_LT(drift[0], 1e-3);
    for (int k = 0; k < 2; ++k) {
        const double ratio = drift[k] / drift[k + 1];
        EXPECT_GT(ratio, 3.0) << "tol " << tol[k] << " drift " << drift[k] << " / " << drift[k + 1];
        EXPECT_LT(ratio, 5.0) << "tol " << tol[k] << " drift " << drift[k] << " / " << drift[k + 1];
    }
}

// The deforming end elements keep the amount at the default step (whole shift intervals, "max dc/c" = 1) and
// at half of it, for 100 to 400 nodes, in sedimentation, flotation and along a ramp of 280 rpm/s: their mass
// at the start of a step stands on the right-hand side, at its end on the left, and the rate of change of
// their mass enters the frame term. The drift left is that of the dilution, 2/3 a^3 per step
// (a = ln(b/m) / (N - 1) for a whole shift interval): 1.7e-7 at 100 nodes over 2 h. The plateau
// c0 exp(-2 s w^2 t) and the second-moment radius m exp(s w^2 t) at 3600 s stay exact to 1e-5.
TEST(MovingFrame, ConservesTheAmountAtTheDefaultStep) {
    struct Case {
        const char* name;
        double s, accel;
    } cases[] = {{"sedimentation", 4.0, 0}, {"flotation", -4.0, 0}, {"ramp of 280 rpm/s", 4.0, 280}};
    for (const Case& c : cases) {
        for (int nodes : {100, 200, 400}) {
            for (double tol : {1.0, 0.5}) {
                VelocityRun run;
                run.s = c.s, run.accel = c.accel, run.nodes = nodes, run.maxDcOverC = tol;
                run.times = {1200, 2400, 3600, 7200};
                run.points = 2401;
                auto r = Solve(run);
                const std::string name = std::string(c.name) + ", " + std::to_string(nodes) +
                                         " nodes, max dc/c " + std::to_string(tol);
                ASSERT_EQ(r->code, kLammSolved) << name;
                EXPECT_EQ(r->lamm->bConstantStepMode, tol == 1.0 ? 1 : 0) << name;
                EXPECT_NEAR(LabAmount(*r->lamm) / LoadedAmount(run), 1.0, 1e-6) << name;
                if (c.s < 0) continue;
                const double w2t = Omega2t(run.rpm, run.accel, 3600);
                const double plateau = run.c0 * std::exp(-2 * c.s * 1e-13 * w2t);
                EXPECT_NEAR(r->At(3, 6.9), plateau, 1e-5 * plateau) << name;
                double integral = 0; // int_m^rp c r dr of scan 3, trapezoids on the output radii
                int jp = 1;
                while (r->radii[jp + 1] <= 6.9f)
                    ++jp;
                for (int j = 1; j < jp; ++j)
                    integral += 0.5 * (r->out[3][j] * r->radii[j] + r->out[3][j + 1] * r->radii[j + 1]) *
                                (r->radii[j + 1] - r->radii[j]);
                const double xp = r->radii[jp];
                const double rw = std::sqrt(xp * xp - 2 * integral / r->out[3][jp]);
                const double want = run.m * std::exp(c.s * 1e-13 * w2t);
                EXPECT_NEAR(rw, want, 1e-5 * want) << name;
            }
        }
    }
}

// The steps of whole shift intervals with R and L factored once give the same solution as the general step
// with its boundary entries recomputed, taken with nearly the same length.
TEST(MovingFrame, ConstantStepsMatchTheGeneralStep) {
    VelocityRun a, g;
    g.maxDcOverC = 0.999;
    auto ra = Solve(a), rg = Solve(g);
    ASSERT_EQ(ra->code, kLammSolved);
    ASSERT_EQ(rg->code, kLammSolved);
    ASSERT_TRUE(ra->lamm->bConstantStepMode);
    ASSERT_FALSE(rg->lamm->bConstantStepMode);
    double worst = 0;
    for (int k = 1; k <= ra->rows; ++k)
        for (int j = 1; j <= ra->points; ++j)
            if (ra->radii[j] < 7.0f)
                worst = std::max(worst, double(std::fabs(ra->out[k][j] - rg->out[k][j])));
    EXPECT_LT(worst, 2e-3);
}

// Radial dilution: while a plateau exists it holds c0 exp(-2 s int w^2 dt) exactly, whatever D; also with a
// frame slower than the solute (s_grid set by hand) and with the default settings, under which the automatic
// choice takes the moving frame for |s| (rpm / 30000)^2 >= 60.
TEST(MovingFrame, PlateauFollowsRadialDilution) {
    struct Case {
        const char* name;
        double s, D, rpm, accel, plateauRadius, lastTime;
        double sGrid; // 0: the automatic s_grid (s itself)
        bool defaults;
    } cases[] = {
        {"4 S at 50 000 rpm", 4.0, 6e-7, 50000, 0, 6.9, 5400, 0, false},
        {"4.31 S, D 5.96e-7, 50 000 rpm", 4.31, 5.96e-7, 50000, 0, 6.9, 5400, 0, false},
        {"slow diffusion", 4.0, 5e-8, 50000, 0, 6.9, 5400, 0, false},
        {"ramp of 280 rpm/s", 4.0, 6e-7, 50000, 280, 6.9, 5400, 0, false},
        {"flotation", -4.0, 6e-7, 50000, 0, 6.3, 5400, 0, false},
        {"frame at s_grid = 2 S", 4.0, 6e-7, 50000, 0, 6.9, 5400, 2.0, false},
        {"default settings, 20 S at 60 000 rpm", 20.0, 6e-7, 60000, 0, 6.9, 900, 0, true},
    };
    for (const Case& c : cases) {
        VelocityRun run;
        run.s = c.s, run.D = c.D, run.rpm = c.rpm, run.accel = c.accel;
        run.times = {c.lastTime / 3, 2 * c.lastTime / 3, c.lastTime};
        run.autoSGrid = c.sGrid == 0;
        run.sGrid = c.sGrid;
        run.defaults = c.defaults;
        auto r = Solve(run);
        ASSERT_EQ(r->code, kLammSolved) << c.name;
        EXPECT_TRUE(r->lamm->bMovingHat) << c.name;
        EXPECT_EQ(r->lamm->dFrameS, c.sGrid == 0 ? c.s : c.sGrid) << c.name;
        for (int k = 1; k <= r->rows; ++k) {
            const double want =
                run.c0 * std::exp(-2 * c.s * 1e-13 * Omega2t(c.rpm, c.accel, run.times[k - 1]));
            EXPECT_NEAR(r->At(k, c.plateauRadius), want, 1e-3 * want) << c.name << ", scan " << k;
        }
    }
}

// The second moment of the boundary, r_w^2 = r_p^2 - 2 int_m^r_p c r dr / c(r_p) with r_p in the plateau,
// moves as m^2 exp(2 s w^2 t) whatever D. For s = 4.31 S at 50 000 rpm, m = 6.0 cm and t = 3600 s:
// plateau c0 exp(-2 s w^2 t) = 0.91844 and r_w = 6.26073 cm.
TEST(MovingFrame, SecondMomentBoundaryIsIndependentOfDiffusion) {
    for (double D : {5.96e-7, 2e-7, 1.5e-6}) {
        VelocityRun run;
        run.s = 4.31, run.D = D;
        run.times = {3600};
        run.points = 2401;
        auto r = Solve(run);
        ASSERT_EQ(r->code, kLammSolved) << "D " << D;
        const double rp = 6.9;
        double integral = 0;
        int jp = 1;
        while (r->radii[jp + 1] <= rp)
            ++jp;
        for (int j = 1; j < jp; ++j)
            integral += 0.5 * (r->out[1][j] * r->radii[j] + r->out[1][j + 1] * r->radii[j + 1]) *
                        (r->radii[j + 1] - r->radii[j]);
        const double cp = r->out[1][jp], xp = r->radii[jp];
        const double rw = std::sqrt(xp * xp - 2 * integral / cp);
        EXPECT_NEAR(cp, 0.91844, 1e-3 * 0.91844) << "D " << D;
        EXPECT_NEAR(rw, 6.26073, 1e-3 * 6.26073) << "D " << D;
    }
}

// No flux through meniscus and bottom (Archibald: D dc/dr = s w^2 r c there). With linear elements the
// condition holds weakly, so the net flux in the end element is small against the plateau's s w^2 r c, and
// near the bottom it falls towards the end as the pile-up fills (where the pile-up, about D / (s w^2 b)
// thick, spans several elements).
TEST(MovingFrame, NoFluxThroughMeniscusAndBottom) {
    struct Case {
        const char* name;
        double D, t;
        bool bottom;
        double limit; // |flux| / plateau flux
    } cases[] = {
        {"meniscus while the boundary leaves it", 6e-7, 300, false, 0.05},
        {"bottom with a resolved pile-up", 5e-6, 3600, true, 0.1},
    };
    for (const Case& k : cases) {
        VelocityRun run;
        run.D = k.D;
        run.times = {k.t};
        auto r = Solve(run);
        ASSERT_EQ(r->code, kLammSolved) << k.name;
        const CLammIdeal& l = *r->lamm;
        const int N = l.nNodes;
        const double sw2 = run.s * 1e-13 * Omega2(run.rpm);
        const double* x = l.pdRadius;
        const double* c = l.pdConcentration;
        // net flux s w^2 r c - D dc/dr at the middle of the element ending at node i
        auto flux = [&](int i) {
            const double xm = 0.5 * (x[i] + x[i - 1]);
            return -run.D * (c[i] - c[i - 1]) / (x[i] - x[i - 1]) + sw2 * xm * 0.5 * (c[i] + c[i - 1]);
        };
        const double plateauFlux = sw2 * 6.9 * r->At(1, 6.9);
        const double endFlux = k.bottom ? flux(N) : flux(2);
        EXPECT_LT(std::fabs(endFlux), k.limit * plateauFlux) << k.name;
        if (k.bottom) {
            for (int i = N; i > N - 4; --i)
                EXPECT_LT(flux(i), flux(i - 1)) << k.name << ", element " << i;
        }
    }
}

// Without sedimentation the frame stands still (ds = 1e10 s, no shift) and a cosine profile on a short
// column diffuses to its mean 1 - 2 L^2 / (pi^2 (b^2 - m^2)) (the mean of 1 + cos(pi (r - m)/L)/2 weighted
// with r), conserving the amount exactly.
TEST(MovingFrame, WithoutSedimentationAProfileDiffusesToItsMean) {
    VelocityRun run;
    run.s = 0.0, run.D = 1e-4, run.m = 7.0, run.b = 7.2;
    run.times = {600};
    run.nodes = 100;
    run.points = 201;
    run.maxDcOverC = 0.5;
    auto r = std::make_unique<Solved>();
    r->rows = 1, r->points = run.points;
    r->radii.assign(run.points + 1, 0.0f);
    std::vector<float> tableRadii(run.points + 1), table(run.points + 1);
    const double L = run.b - run.m;
    for (int j = 1; j <= run.points; ++j) {
        r->radii[j] = float(run.m + L * (j - 1) / (run.points - 1));
        // the loaded table must span the whole cell: it reaches a little beyond meniscus and bottom
        const double x = run.m - 0.001 + (L + 0.002) * (j - 1) / (run.points - 1);
        tableRadii[j] = float(x);
        table[j] = float(1.0 + 0.5 * std::cos(kPi * std::clamp((x - run.m) / L, 0.0, 1.0)));
    }
    r->out = matrix(1, 1, 1, run.points);
    r->lamm = std::make_unique<CLammIdeal>();
    Configure(*r->lamm, run, r->headers, r->out, r->radii);
    ASSERT_TRUE(r->lamm->CLLoadInitialDistribution(run.points, tableRadii.data(), table.data()));
    ASSERT_EQ(r->lamm->CLSolve(), kLammSolved);
    const CLammIdeal& l = *r->lamm;
    EXPECT_EQ(l.nGridShifts, 0);
    EXPECT_EQ(l.dShiftInterval, 1e10);
    const double mean = 1.0 - 2 * L * L / (kPi * kPi * (run.b * run.b - run.m * run.m));
    for (int j = 1; j <= run.points; ++j)
        ASSERT_NEAR(r->out[1][j], mean, 1e-4) << "radius " << r->radii[j];
}

// ---------------------------------------------------------------------------------------------------
// The pieces of the scheme on an object whose work arrays are allocated by hand.

namespace {

// A configured solver with the moving-frame work arrays for N nodes and the given frame coefficient.
struct Bench {
    VelocityRun run;
    std::vector<ScanHeader> headers;
    std::vector<float> radii{0.0f, 6.0f, 7.2f};
    float** out = matrix(1, 1, 1, 2);
    CLammIdeal l;
    Bench(int N, double s, double D) {
        run.s = s, run.D = D, run.times = {3600};
        Configure(l, run, headers, out, radii);
        l.nNodes = N;
        l.bMovingHat = 1;
        l.bClaverie = 0;
        EXPECT_TRUE(l.CLAllocateWorkArrays());
        l.dCurrentRpm = run.rpm;
        l.dTime = 0;
        l.dFrameS = s;
    }
    ~Bench() { free_matrix(out, 1, 1, 1, 2); }
    const double* Ref() const { return l.ppdMovingFrame[13]; }
};

} // namespace

// Reference grid: interior nodes at m q^(i - 1.5) for an outward frame and m q^(i - 0.5) for an inward one,
// so that one shift interval ln(b/m) / (|s_g w^2| (N - 1)) moves every node onto its neighbour.
TEST(MovingFrame, ReferenceGridAndShiftInterval) {
    const int N = 11;
    for (double s : {4.0, -4.0, 0.0}) {
        Bench bench(N, s, 6e-7);
        bench.l.CLMovingHatGrid();
        const double m = 6.0, b = 7.2, q = std::pow(b / m, 1.0 / (N - 1));
        const double* r = bench.Ref();
        EXPECT_EQ(r[1], m);
        EXPECT_EQ(r[N], b);
        for (int i = 2; i <= N - 1; ++i) {
            const double want = m * std::pow(q, s >= 0 ? i - 1.5 : i - 0.5);
            EXPECT_NEAR(r[i], want, 1e-13 * want) << "s " << s << " node " << i;
            EXPECT_EQ(bench.l.pdRadius[i], r[i]);
        }
        const double sw2 = s * 1e-13 * Omega2(50000);
        const double want = (s == 0) ? 1e10 : std::log(b / m) / (std::fabs(sw2) * (N - 1));
        EXPECT_NEAR(bench.l.dShiftInterval, want, 1e-12 * want) << "s " << s;
        // after one interval the laboratory radii of the interior nodes are those of the neighbours
        if (s != 0) {
            bench.l.dTime = bench.l.dShiftInterval;
            bench.l.CLLabFrameRadii();
            for (int i = 3; i <= N - 2; ++i) {
                const double neighbour = s > 0 ? r[i + 1] : r[i - 1];
                EXPECT_NEAR(bench.l.pdRadius[i], neighbour, 1e-12) << "s " << s << " node " << i;
            }
        }
    }
}

// Back-diffusion shut-off: boundary terms only at the end towards which the solute moves, none for s = 0.
TEST(MovingFrame, ShutOffTermsAtTheEndTheSoluteMovesTo) {
    const int N = 9;
    for (double s : {4.0, -4.0, 0.0}) {
        Bench bench(N, s, 6e-7);
        bench.l.CLMovingHatGrid();
        const double* r = bench.Ref();
        bench.l.bBackDiffusionShutOffActive = 1;
        const double tm = r[1] / (r[2] - r[1]), tb = r[N] / (r[N] - r[N - 1]);
        struct Entry {
            int i, j;
            double a, s; // expected added terms of A and S
        } entries[] = {
            {1, 1, s < 0 ? -tm : 0, s < 0 ? r[1] * r[1] : 0},
            {1, 2, s < 0 ? tm : 0, 0},
            {N, N, s > 0 ? -tb : 0, s > 0 ? -r[N] * r[N] : 0},
            {N, N - 1, s > 0 ? tb : 0, 0},
            {5, 5, 0, 0},
        };
        for (const Entry& e : entries) {
            EXPECT_NEAR(bench.l.CLStiffnessIntegral(e.i, e.j), fe_stiffness(r, N, e.i, e.j) + e.a, 1e-9)
                << "s " << s << " A(" << e.i << "," << e.j << ")";
            EXPECT_NEAR(bench.l.CLSedimentationIntegral(e.i, e.j), fe_sedimentation(r, N, e.i, e.j) + e.s,
                        1e-9)
                << "s " << s << " S(" << e.i << "," << e.j << ")";
            EXPECT_NEAR(bench.l.CLCombinedIntegral(e.i, e.j),
                        fe_frame(r, N, e.i, e.j) - fe_sedimentation(r, N, e.i, e.j) - e.s, 1e-9);
        }
        bench.l.bBackDiffusionShutOffActive = 0;
        EXPECT_EQ(bench.l.CLStiffnessIntegral(N, N), fe_stiffness(r, N, N, N));
    }
}

// On a static grid cut at node a, node a is the last node of an a-node grid and nodes beyond it vanish.
TEST(MovingFrame, StaticIntegralsOnACutGrid) {
    Bench bench(12, 4.0, 6e-7);
    double* r = bench.l.pdRadius;
    for (int i = 1; i <= 12; ++i)
        r[i] = 6.0 + 0.1 * (i - 1) + 0.002 * i * i; // non-uniform
    const int a = 8;
    for (int i = 0; i <= 13; ++i) {
        EXPECT_EQ(bench.l.CLStaticNodeWeight(i, a), fe_node_weight(r, a, i)) << i;
        for (int j = i - 1; j <= i + 1; ++j) {
            EXPECT_EQ(bench.l.CLStaticMassIntegral(i, j, a), fe_mass(r, a, i, j));
            EXPECT_EQ(bench.l.CLStaticStiffnessIntegral(i, j, a), fe_stiffness(r, a, i, j));
            EXPECT_EQ(bench.l.CLStaticSedimentationIntegral(i, j, a), fe_sedimentation(r, a, i, j));
            if (i > a || j > a) {
                EXPECT_EQ(bench.l.CLStaticMassIntegral(i, j, a), 0.0);
            }
        }
    }
    // the last node's weight is the end form r_a^2/3 - r_a r_a-1/6 - r_a-1^2/6
    EXPECT_NEAR(bench.l.CLStaticNodeWeight(a, a),
                r[a] * r[a] / 3 - r[a] * r[a - 1] / 6 - r[a - 1] * r[a - 1] / 6, 1e-14);
    EXPECT_EQ(bench.l.CLStaticNodeWeight(a, 99), fe_node_weight(r, 12, a)); // a beyond N: the whole grid
}

// Relabelling after one shift interval conserves the amount exactly at the pile-up end and, without
// diffusion, at the front, where the node behind the boundary becomes exactly 0.
TEST(MovingFrame, ShiftConservesTheAmountAndClearsTheFrontWithoutDiffusion) {
    const int N = 30;
    for (double s : {4.0, -4.0}) {
        Bench bench(N, s, 0.0);
        CLammIdeal& l = bench.l;
        l.CLAssembleMovingHatMatrices();
        // a profile with a boundary inside the cell, swept by the frame, at the end of the shift interval
        l.dTime = l.dFrameOrigin + l.dShiftInterval;
        l.CLLabFrameRadii();
        for (int i = 1; i <= N; ++i) {
            const double x = l.pdRadius[i];
            l.pdConcentration[i] = (s > 0 ? (x > 6.5 ? 1.0 : 0.05) : (x < 6.7 ? 1.0 : 0.05)) + 0.01 * i;
            l.pdSavedConcentration[i] = l.pdConcentration[i];
        }
        const double before = LabAmount(l);
        l.CLShiftMovingGrid();
        l.CLLabFrameRadii();
        EXPECT_NEAR(LabAmount(l), before, 1e-12 * before) << "s " << s;
        EXPECT_EQ(s > 0 ? l.pdConcentration[1] : l.pdConcentration[N], 0.0) << "s " << s;
        EXPECT_EQ(l.nGridShifts, 1);
        EXPECT_EQ(l.dFrameOrigin, l.dTime);
        for (int i = 1; i <= N; ++i)
            EXPECT_EQ(l.pdSavedConcentration[i], l.pdConcentration[i]) << i;
    }
}

// The Thomas algorithm: the discrete Poisson problem -u'' = 2 on a uniform grid has the exact solution
// u_i = i (n + 1 - i) (second differences are exact for a quadratic); the stored factors solve again.
TEST(MovingFrame, TridiagonalSolverAndItsFailures) {
    const int n = 9;
    std::vector<double> sub(n + 1, -1.0), diag(n + 1, 2.0), super(n + 1, -1.0), rhs(n + 1, 2.0), u(n + 1),
        gam(n + 1), piv(n + 1), u2(n + 1);
    tolvex_test::ErrorBoxRecorder boxes;
    ASSERT_EQ(CLammIdeal::CLTridiagonalSolve(sub.data(), diag.data(), super.data(), rhs.data(), u.data(),
                                             gam.data(), piv.data(), 1, n, true),
              0);
    for (int i = 1; i <= n; ++i)
        EXPECT_NEAR(u[i], double(i * (n + 1 - i)), 1e-12) << i;
    CLammIdeal::CLTridiagonalResolve(sub.data(), gam.data(), piv.data(), rhs.data(), u2.data(), 1, n);
    for (int i = 1; i <= n; ++i)
        EXPECT_EQ(u2[i], u[i]);
    // rows before the first index are left alone
    u.assign(n + 1, 7.0);
    ASSERT_EQ(CLammIdeal::CLTridiagonalSolve(sub.data(), diag.data(), super.data(), rhs.data(), u.data(),
                                             gam.data(), nullptr, 4, n, true),
              0);
    EXPECT_EQ(u[3], 7.0);
    EXPECT_EQ(boxes.Count(), 0u);
    // a zero first diagonal, then a zero later pivot (2 - 1/2 - ... made 0 at row 2: diag 0.5)
    diag[1] = 0.0;
    EXPECT_EQ(CLammIdeal::CLTridiagonalSolve(sub.data(), diag.data(), super.data(), rhs.data(), u.data(),
                                             gam.data(), nullptr, 1, n, true),
              1);
    diag[1] = 2.0, diag[2] = 0.5;
    EXPECT_EQ(CLammIdeal::CLTridiagonalSolve(sub.data(), diag.data(), super.data(), rhs.data(), u.data(),
                                             gam.data(), nullptr, 1, n, true),
              2);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Text(0), "Error 1 in tridag");
    EXPECT_EQ(boxes.Text(1), "Error 2 in tridag");
    EXPECT_EQ(boxes.Boxes()[0].fatal, 0);
    // without reporting nothing is shown
    EXPECT_EQ(CLammIdeal::CLTridiagonalSolve(sub.data(), diag.data(), super.data(), rhs.data(), u.data(),
                                             gam.data(), nullptr, 1, n, false),
              2);
    EXPECT_EQ(boxes.Count(), 2u);
}

// Speed steps through the moving frame: 15 000 rpm for an hour, then 40 000 rpm (ramps of 280 rpm/s). The
// plateau follows c0 exp(-2 s int w^2 dt) of the schedule; over a linear ramp from w_a to w_b lasting T,
// int w^2 dt = T (w_a^2 + w_a w_b + w_b^2) / 3.
TEST(MovingFrame, SpeedStepsFollowTheSchedule) {
    struct Profile { // the fields CLSetRotorSpeedProfile reads
        int nSteps = 2;
        float pfStartTime[3] = {0, 0, 3600};
        float pfRpm[3] = {0, 15000, 40000};
        float pfAcceleration[3] = {0, 280, 280};
        int iRpmCheckMode = 0;
    } profile;
    auto w = [](double rpm) { return rpm * 2 * kPi / 60; };
    auto w2t = [&](double t) {
        const double t1 = 15000.0 / 280, t2 = 3600 + 25000.0 / 280;
        const double wa = w(15000), wb = w(40000);
        if (t <= 3600) return wa * wa * t1 / 3 + wa * wa * (t - t1);
        return wa * wa * t1 / 3 + wa * wa * (3600 - t1) + (t2 - 3600) * (wa * wa + wa * wb + wb * wb) / 3 +
               wb * wb * (t - t2);
    };
    VelocityRun run;
    run.times = {1800, 3600, 5400, 7200};
    run.rpm = 40000;
    auto r = std::make_unique<Solved>();
    r->rows = int(run.times.size());
    r->points = run.points;
    r->radii.assign(run.points + 1, 0.0f);
    for (int j = 1; j <= run.points; ++j)
        r->radii[j] = float(run.m + (run.b - run.m) * (j - 1) / (run.points - 1));
    r->out = matrix(1, r->rows, 1, r->points);
    r->lamm = std::make_unique<CLammIdeal>();
    Configure(*r->lamm, run, r->headers, r->out, r->radii);
    for (int k = 1; k <= r->rows; ++k) {
        r->headers[k].fRotorSpeed = run.times[k - 1] <= 3600 ? 15000.0f : 40000.0f;
        r->headers[k].dOmega2t = w2t(run.times[k - 1]);
    }
    r->lamm->CLSetRotorSpeedProfile(&profile, 0.0);
    ASSERT_EQ(r->lamm->CLSolve(), kLammSolved);
    for (int k = 1; k <= r->rows; ++k) {
        const double want = std::exp(-2 * run.s * 1e-13 * w2t(run.times[k - 1]));
        EXPECT_NEAR(r->At(k, 6.9), want, 1e-3 * want) << "scan " << k;
        for (int j = 1; j <= r->points; ++j)
            ASSERT_GT(r->out[k][j], -1e-3) << "scan " << k << " radius " << r->radii[j];
    }
    EXPECT_NEAR(LabAmount(*r->lamm) / LoadedAmount(run), 1.0, 1e-3);
}

// A linear-gradient solvent that is in fact uniform scales the equation: viscosity k times that of water
// divides s and D by k, a density rho multiplies s by (1 - vbar rho) / (1 - vbar rho_water). The weighted
// integrals must then reproduce the solution of the homogeneous equation with those s and D.
TEST(MovingFrame, UniformGradientSolventScalesSAndD) {
    struct Case {
        const char* name;
        double viscosity, density; // Pa s, g/ml, at meniscus and bottom alike
        double sFactor, DFactor;
    } cases[] = {
        {"water", 0.001002, 0.99823, 1.0, 1.0},
        {"twice the viscosity of water", 0.002004, 0.99823, 0.5, 0.5},
        {"density 1.1 g/ml", 0.001002, 1.1, (1 - 0.73 * 1.1) / (1 - 0.73 * 0.99823), 1.0},
    };
    for (const Case& c : cases) {
        VelocityRun run;
        run.times = {1800, 3600};
        auto ref = [&] {
            VelocityRun h = run;
            h.s *= c.sFactor, h.D *= c.DFactor;
            return Solve(h);
        }();
        ASSERT_EQ(ref->code, kLammSolved) << c.name;
        auto r = std::make_unique<Solved>();
        r->rows = int(run.times.size());
        r->points = run.points;
        r->radii = ref->radii;
        r->out = matrix(1, r->rows, 1, r->points);
        r->lamm = std::make_unique<CLammIdeal>();
        Configure(*r->lamm, run, r->headers, r->out, r->radii);
        r->lamm->CLSetInhomogeneousSolvent(1, 0, /*compressible*/ 0, /*linear gradient*/ 1, 0.0, 0.73f, 1.0f,
                                           1.0f, 0.73f, 0.73f, 0.99823f, 0.001002f, 1.0f, 0.7287f, c.density,
                                           c.density, c.viscosity, c.viscosity);
        ASSERT_EQ(r->lamm->CLSolve(), kLammSolved) << c.name;
        double worst = 0;
        for (int k = 1; k <= r->rows; ++k)
            for (int j = 1; j <= r->points; ++j)
                worst = std::max(worst, double(std::fabs(r->out[k][j] - ref->out[k][j])));
        EXPECT_LT(worst, 1e-5) << c.name;
        EXPECT_NEAR(r->lamm->dFrameS, run.s * c.sFactor, 1e-6 * run.s) << c.name; // vbar is kept as a float
    }
}
