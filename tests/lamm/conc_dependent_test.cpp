// Concentration-dependent stepping: s(c) = (1 - ks c) s0, D(c) = (1 + kd c) D0 for one species, and
// co-sedimenting components whose coefficients follow their total concentration.
#include "lamm_test_support.h"

using namespace lamm_test;

namespace {

// Turns a configured solver into a single nonideal species with the given log ks and log kd (ml/mg).
void SetSingleNonideal(CLammIdeal& l, const LammRun& run, float logKs, float logKd) {
    l.CLSetNonideality(0, 1, 1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, logKs, logKd, 1, 1, 1.0, run.s,
                       run.D, run.c0);
}

// Co-sedimenting components [1..n] (index 0 unused).
void SetComponents(CLammIdeal& l, const LammRun& run, const std::vector<double>& loading,
                   const std::vector<double>& s, const std::vector<double>& D,
                   const std::vector<double>& signal, float logKs, float logKd) {
    l.CLSetNonideality(0, 0, 1, 0, 1, static_cast<int>(loading.size()) - 1, loading.data(), s.data(),
                       D.data(), signal.data(), logKs, logKd, 1, 1, 1.0, run.s, run.D, run.c0);
}

// int c r dr of row x[1..N] on the solver's uniform grid (exact for the piecewise-linear profile)
double RowAmount(const CLammIdeal& l, const double* x) {
    const double* r = l.pdRadius;
    double sum = 0;
    for (int i = 1; i < l.nNodes; i++) {
        const double p = r[i], q = r[i + 1], h = q - p;
        sum += x[i] * h * (2 * p + q) / 6 + x[i + 1] * h * (p + 2 * q) / 6;
    }
    return sum;
}

} // namespace

// With ks = kd = 1e-8 ml/mg the coefficients are constant to 1e-8, so the two-stage Crank-Nicolson
// scheme must give the ideal static-grid solution of the same grid. Both are controlled to a relative
// step change of 0.01; the scans agree to within that tolerance times the loading.
TEST(ConcDependent, NegligibleNonidealityGivesTheIdealSolution) {
    LammRun run;
    run.maxDcOverC = 0.01;
    run.truncate = 0;
    run.nodes = 200;
    run.times = {600, 1800, 2700};
    auto ideal = Configure(run);
    ASSERT_EQ(ideal->lamm->CLSolve(), 0);
    auto nonideal = Configure(run);
    SetSingleNonideal(*nonideal->lamm, run, -8.0f, -8.0f);
    ASSERT_EQ(nonideal->lamm->bNonidealityLoaded, 1);
    ASSERT_EQ(nonideal->lamm->CLSolve(), 0);
    EXPECT_EQ(nonideal->lamm->bClaverie, 1);
    double worst = 0;
    for (int k = 1; k <= ideal->rows; k++)
        for (int j = 1; j <= ideal->points; j++)
            worst = std::max(worst, std::fabs(double(nonideal->out[k][j]) - ideal->out[k][j]));
    EXPECT_LT(worst, 0.01 * run.c0);
    // the boundary did move: the meniscus is depleted by the last scan
    EXPECT_LT(nonideal->out[3][1], 0.05);
}

// Flux-free ends: column sums of the assembled operator vanish (the hats sum to one), so every
// Crank-Nicolson step keeps sum_i w_i c_i, whatever the nodal s and D. The amount stays at
// (b^2 - m^2) c0 / 2 for strong nonideality, for flotation, and along an acceleration ramp.
TEST(ConcDependent, ConservesTheAmount) {
    struct Case {
        const char* name;
        double s, accel;
        float logKs, logKd;
    } cases[] = {
        {"ks 0.01, kd 0.005", 4.0, 0, -2.0f, -2.30103f},
        {"ks 0.3 (strong self-sharpening)", 4.0, 0, -0.52288f, -8.0f},
        {"flotation", -4.0, 0, -2.0f, -2.0f},
        {"ramp of 280 rpm/s", 4.0, 280, -2.0f, -2.30103f},
    };
    for (const Case& c : cases) {
        LammRun run;
        run.s = c.s, run.accel = c.accel, run.truncate = 0, run.massCheck = 1, run.maxDcOverC = 0.05;
        run.nodes = 200;
        run.times = {1000, 2500};
        auto st = Configure(run);
        SetSingleNonideal(*st->lamm, run, c.logKs, c.logKd);
        ASSERT_EQ(st->lamm->CLSolve(), 0) << c.name;
        const double loaded = (run.b * run.b - run.m * run.m) / 2;
        EXPECT_NEAR(NodeAmount(*st->lamm), loaded, 1e-6 * loaded) << c.name;
        // the mass check reports the same amount times 1.2 cm of path and pi/90 of arc
        EXPECT_NEAR(st->lamm->dTotalAmount, loaded * 1.2 * kPi / 90, 1e-6 * loaded) << c.name;
    }
}

// ks c > 1: one nonideal species has a negative s there and floats; co-sedimenting components have
// their factor 1 - ks c clamped to 0 and stand still (the profile stays flat, no boundary forms).
TEST(ConcDependent, SedimentationAboveOneOverKs) {
    LammRun run;
    run.truncate = 0, run.maxDcOverC = 0.05;
    run.times = {600};
    auto single = Configure(run);
    SetSingleNonideal(*single->lamm, run, 0.05f, -8.0f); // ks = 1.122 ml/mg: 1 - ks c0 = -0.122
    ASSERT_EQ(single->lamm->CLSolve(), 0);
    EXPECT_GT(single->out[1][1], 1.05) << "reversed s piles material up at the meniscus";
    EXPECT_LT(single->out[1][run.points], 0.95) << "and depletes the bottom";

    auto comp = Configure(run);
    SetComponents(*comp->lamm, run, {0, 1.0}, {0, run.s}, {0, run.D}, {0, 1.0}, 0.30103f, -8.0f); // ks = 2
    ASSERT_EQ(comp->lamm->CLSolve(), 0);
    for (int j = 1; j <= run.points; j++)
        ASSERT_NEAR(comp->out[1][j], 1.0, 1e-6) << "radius " << comp->radii[j];
}

// ks = 2 ml/mg for one species at c0 = 1: the reversed flux forms a shock whose Crank-Nicolson
// undershoots stay below -1e-6 however short the step; the eleventh halving of the tolerances gives up.
TEST(ConcDependent, RepeatedNegativeTrialsFailTheStepControl) {
    LammRun run;
    run.truncate = 0, run.maxDcOverC = 0.05;
    run.times = {600};
    auto st = Configure(run);
    SetSingleNonideal(*st->lamm, run, 0.30103f, -8.0f);
    EXPECT_EQ(st->lamm->CLSolve(), kLammStepControlFailed);
    EXPECT_EQ(st->lamm->nCDReductions, 11);
    EXPECT_LT(st->lamm->dTime, 600);
}

// Co-sedimenting components exchange nothing: each component's amount and the total are conserved, and
// the signal is the signal-weighted sum of the component rows.
TEST(ConcDependent, ComponentsKeepTheirAmounts) {
    LammRun run;
    run.truncate = 0, run.maxDcOverC = 0.05;
    run.nodes = 200;
    run.times = {1200, 2400};
    auto st = Configure(run);
    CLammIdeal& l = *st->lamm;
    SetComponents(l, run, {0, 0.6, 0.4, 0.0}, {0, 3.0, 8.0, 5.0}, {0, 6e-7, 4e-7, 5e-7}, {0, 1.0, 2.5, 1.0},
                  -2.0f, -2.30103f);
    ASSERT_EQ(l.nComponents, 2) << "a trailing component without loading is dropped";
    EXPECT_EQ(l.bForceBackDiffusionShutOff, 1);
    l.bForceBackDiffusionShutOff = 0; // closed bottom: nothing leaves the cell
    ASSERT_EQ(l.CLSolve(), 0);
    const double area = (run.b * run.b - run.m * run.m) / 2;
    EXPECT_NEAR(RowAmount(l, l.ppdComponentRows[0][1]), 0.6 * area, 1e-6 * area);
    EXPECT_NEAR(RowAmount(l, l.ppdComponentRows[0][2]), 0.4 * area, 1e-6 * area);
    for (int i = 1; i <= l.nNodes; i += 37)
        EXPECT_NEAR(l.pdConcentration[i], l.ppdComponentRows[0][1][i] + 2.5 * l.ppdComponentRows[0][2][i],
                    1e-12);
    // the faster component has left the meniscus region first
    EXPECT_LT(l.ppdComponentRows[0][2][1] / 0.4, l.ppdComponentRows[0][1][1] / 0.6);
}

// A trial value below -1e-6 halves all three tolerances and counts; the estimate returned is twice the
// new tolerance, so the step is repeated shorter.
TEST(ConcDependent, NegativeTrialValueHalvesTheTolerances) {
    LammRun run;
    run.nodes = 20;
    auto st = Configure(run);
    CLammIdeal& l = *st->lamm;
    SetSingleNonideal(l, run, -8.0f, -8.0f);
    l.CLChooseScheme();
    l.CLSetupGrid();
    ASSERT_TRUE(l.CLAllocateConcDependentArrays());
    l.dTolerance = 0.04, l.dToleranceLow = 0.002, l.dToleranceTarget = 0.008;
    double* trial = l.ppdCDWork[1];
    for (int i = 1; i <= l.nNodes; i++)
        l.pdSavedConcentration[i] = trial[i] = 1.0;
    trial[7] = 1.02; // relative change 0.02
    EXPECT_NEAR(l.CLStepErrorEstimate(), 0.02, 1e-12);
    trial[5] = -2e-6;
    EXPECT_DOUBLE_EQ(l.CLStepErrorEstimate(), 0.04);
    EXPECT_DOUBLE_EQ(l.dTolerance, 0.02);
    EXPECT_DOUBLE_EQ(l.dToleranceLow, 0.001);
    EXPECT_DOUBLE_EQ(l.dToleranceTarget, 0.004);
    EXPECT_EQ(l.nCDReductions, 1);
    l.pdSavedConcentration[5] = 0;
    trial[5] = -0.5e-6; // within the negative tolerance: a small value, no reduction
    EXPECT_NEAR(l.CLStepErrorEstimate(), 0.02, 1e-12);
    EXPECT_EQ(l.nCDReductions, 1);
}
