// The discrete model evaluation on its CLammIdeal path and the common tail: the loading amplitudes and D of
// the species, the solver set-up order, the physics of one species against an independent solution, the
// choice of the linear solve, the intensity conversion, the refusals and the rmsd of the fitted scans.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/discrete_solution.h"
#include "distributions/linear_amplitudes.h"
#include "distributions/simulation_arrays.h"
#include "distributions/variant_evaluation.h"
#include "fitting/fit_state.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "fitting/time_dependent_fit.h"
#include "lamm/lamm_settings.h"
#include "lamm/lamm_threads.h"
#include "lamm/solver_state.h"
#include "linear_fixture.h"
#include "numerics/hydro/solvent.h"
#include "numerics/polling.h"
#include "platform/script_gtest.h"
#include "tests/support/store_access.h"

namespace {

// Kept at namespace scope so that the hook lambdas, which capture nothing, can still write to it.
std::vector<std::string> vCalls;

class DiscreteEvaluationTest : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        ResetLammSolverSettings();
        ResetModelFlagState();
        ResetModelSettings();
        AllocParameterStore();
        // Plain absorbance data, instantaneous scans and a constant rotor speed are the starting
        // point; tests switch on single departures from it.
        bAbsorbanceData = 1;
        bIntensityData = bDlsData = bEquilibriumData = bInterferenceData = 0;
        bSimulateTimeResolution = bSimulateRadialResolution = 0;
        fScanVelocity = 0;
        bRampRotorSpeed = 0;
        bTimesFromW2t = 1;
        fTemperatureK = 293.15f;
        // RT in erg per mol, about 2.437e10 at 20 °C, to go with s and D in cgs units.
        // SpeciesDiffusion needs it to turn a molar mass into D.
        fRT = 8.31451e7f * 293.15f;
        Writable(fVbar) = 0.73f;
        Writable(fBufferDensity) = 1.0f;
        // The product of the vbar and density set above, kept as a value of its own; it leaves a
        // buoyancy factor of 1 - 0.73 = 0.27.
        Writable(fVbarRho) = 0.73f;
        Writable(fBufferViscosity) = 1.0f;
        FluorescenceCorrections = TFluorescenceCorrections{};
        bSolveAmplitudes = 0;
        bShowSimulationProgress = 0;
        bFitRunning = 0;
        bFitAvailable = 0;
        bSpeciesByMolarMass = 0;
        iFirstSimulatedScan = 1;
        bSkipFirstScan = 0;
        vCalls.clear();
        // Assigning a fresh set drops every hook of an earlier test, so this has to come before
        // the repaint hook is installed.
        DiscreteEvaluationServices = DiscreteEvaluationHooks{};
        DiscreteEvaluationServices.pfnRepaint = [](TXLAWindow*) { vCalls.push_back("Repaint"); };
    }
    void TearDown() override {
        // The hooks go first, so none of the clean-up below can call back into a test's recorder.
        DiscreteEvaluationServices = DiscreteEvaluationHooks{};
        FreeSimulationArrays();
        ResetLammSolverSettings();
        ResetModelFlagState();
        ResetModelSettings();
        AllocParameterStore();
        bAbsorbanceData = bIntensityData = 0;
        bSolveAmplitudes = 0;
        bShowSimulationProgress = 0;
        bFitAvailable = 0;
        Writable(fMeniscus) = Writable(fBottom) = 0;
        TScriptedTest::TearDown();
    }
    // One species given by D (1e-7 cm^2/s) with the loading amplitude, the only one included.
    static void OneSpecies(float s, float D, float c) {
        for (int k = 1; k <= 4; ++k)
            pnSpeciesIncluded[k] = k == 1;
        Writable(pfS)[1] = s;
        Writable(pfMorD)[1] = D;
        Writable(pfConcentration)[1] = c;
        // Packing comes after the store values are written, so that the packed vector agrees with
        // them.
        PackParameterVector();
    }
    // Species 1-3 given by D: 2 S (8e-7 cm^2/s), 7 S (4e-7) and 4.5 S (6e-7), loading 1 in fractions 0.6,
    // 0.3 and 0.1 of it; species 4 left out.
    static void ThreeSpecies() {
        // Element 0 is unused, as the store counts from 1. The last included species has the
        // middle s value, so a check on the solver state can tell it from the slowest and the
        // fastest.
        const float s[] = {0, 2, 7, 4.5f, 0}, D[] = {0, 8, 4, 6, 0}, c[] = {0, 0.6f, 0.3f, 0.1f, 0};
        for (int k = 1; k <= 4; ++k) {
            pnSpeciesIncluded[k] = k <= 3;
            Writable(pfS)[k] = s[k];
            Writable(pfMorD)[k] = D[k];
            Writable(pfConcentration)[k] = c[k];
        }
        PackParameterVector();
    }
};

TEST_F(DiscreteEvaluationTest, AmplitudesAndDiffusionFromTheStore) {
    pnSpeciesIncluded[1] = pnSpeciesIncluded[2] = pnSpeciesIncluded[3] = 1;
    pnSpeciesIncluded[4] = 0;
    // Slot 1 holds the total loading and the other slots fractions of it. The first species gets
    // the rest: 1 - 0.3 - 0.5 = 0.2 of 2.0, hence 0.4, while the second gets 0.3 of 2.0, hence
    // 0.6.
    Writable(pfConcentration)[1] = 2.0f;
    Writable(pfConcentration)[2] = 0.3f;
    Writable(pfConcentration)[3] = 0.5f;
    Writable(pfConcentration)[4] = 9.0f; // not included
    float fraction = 0;
    EXPECT_NEAR(SpeciesLoadingAmplitude(1, &fraction), 0.4, 1e-6);
    EXPECT_NEAR(fraction, 0.2, 1e-6);
    EXPECT_NEAR(SpeciesLoadingAmplitude(2), 0.6, 1e-6);
    EXPECT_NEAR(SpeciesLoadingAmplitude(3), 1.0, 1e-6);
    // A species that is left out has amplitude 0 whatever its slot holds, and its 9.0 does not
    // enter the sum of fractions either.
    EXPECT_EQ(SpeciesLoadingAmplitude(4), 0.0f);
    // 0.7 + 0.5 = 1.2 leaves nothing for the first species. When amplitudes are solved it still
    // needs a signal to be scaled, and an amplitude of 0 would give none.
    Writable(pfConcentration)[2] = 0.7f; // fractions above 1: the first species gets nothing, or 1.0 when solved
    EXPECT_EQ(SpeciesLoadingAmplitude(1), 0.0f);
    bSolveAmplitudes = 1;
    EXPECT_EQ(SpeciesLoadingAmplitude(1), 1.0f);

    bSpeciesByMolarMass = 1;
    Writable(pfS)[2] = 4.5f;
    Writable(pfMorD)[2] = 66000;
    // The Svedberg relation D = s RT / (M (1 - vbar rho)): 4.5e-13 times 2.437e10 over 66000 times
    // 0.27 gives 6.155e-7.
    EXPECT_NEAR(SpeciesDiffusion(2), 6.1550e-7, 0.0001e-7);
    bSpeciesByMolarMass = 0;
    Writable(pfMorD)[2] = -6; // a negative D is made positive
    EXPECT_NEAR(SpeciesDiffusion(2), 6e-7, 1e-12);
}

// Records the setters in the order they are called.
struct SetterSpy {
    std::vector<std::string> calls;
    void CLSetModelLoaded() { calls.push_back("ModelLoaded"); }
    void CLSetSpecies(double, double, double, double, double, float, float) { calls.push_back("Species"); }
    void CLSkipAccelerationCheck() { calls.push_back("SkipAccelerationCheck"); }
    void CLSetRadialMagnificationGradient(uint8_t, float) { calls.push_back("MagnificationGradient"); }
    void CLSetSignalTimeDrift(uint8_t, uint8_t, float, uint8_t, float, float) { calls.push_back("TimeDrift"); }
    void CLSetExcitationShadow(uint8_t, float) { calls.push_back("ExcitationShadow"); }
    void CLSetRadialConvolution(uint8_t, float, float) { calls.push_back("RadialConvolution"); }
    // The templates take whatever arguments the set-up passes, so the spy records the order of
    // these calls without fixing their parameter lists.
    template <class... A> void CLSetOutput(A...) { calls.push_back("Output"); }
    template <class... A> void CLSetDiscretization(A...) { calls.push_back("Discretization"); }
    void CLSetTimeOffset(double) { calls.push_back("TimeOffset"); }
    template <class P> void CLSetRotorSpeedProfile(const P*, double) { calls.push_back("RotorSpeedProfile"); }
    void CLSetZoneLoading(uint8_t, float, uint8_t) { calls.push_back("ZoneLoading"); }
    void CLSetSolvent(double, double, double, double) { calls.push_back("Solvent"); }
    template <class... A> void CLSetNonideality(A...) { calls.push_back("Nonideality"); }
    void CLSetStartOffsetFromRadius(float) { calls.push_back("StartOffset"); }
};

TEST_F(DiscreteEvaluationTest, SolverSetUpOrder) {
    LinearScanSetFixture set({1000}, 20);
    // With the acceleration check off the solver has to be told to skip it; the second run below
    // sets the flag to 1 and the call disappears.
    bCheckRotorAcceleration = 0;
    FluorescenceCorrections.bRadialGradient = 1;
    FluorescenceCorrections.bSignalTimeDrift = 1;
    FluorescenceCorrections.bExcitationShadow = 1;
    FluorescenceCorrections.bRadialConvolution = 1;
    Writable(fStartTime) = 100;
    bSedimentationTimeOffset = 1;
    bModelZoneCentrifugation = 1;
    InhomogeneousSolvent.bInhomogeneousSolvent = 1;
    bSimulateTimeResolution = 1;
    fScanVelocity = 1;
    SetterSpy spy;
    // The set-up is a template over the solver, which lets the spy stand in for it. The callback
    // supplies the inhomogeneous solvent and must run after the ordinary solvent has been set.
    ConfigureDiscreteSolution<SetterSpy>(spy, nullptr, 1, 4, 6e-7, 1, false,
                                         [](SetterSpy& s) { s.calls.push_back("InhomogeneousSolvent"); });
    // The rotor speed profile is absent because SetUp leaves the speed ramp off.
    const std::vector<std::string> expected = {
        "ModelLoaded", "Species", "SkipAccelerationCheck", "MagnificationGradient", "TimeDrift",
        "ExcitationShadow", "RadialConvolution", "Output", "Discretization", "TimeOffset", "ZoneLoading",
        "Solvent", "InhomogeneousSolvent", "StartOffset"};
    EXPECT_EQ(spy.calls, expected);

    SetterSpy nonideal;
    bCheckRotorAcceleration = 1;
    FluorescenceCorrections = TFluorescenceCorrections{};
    Writable(fStartTime) = 0;
    bSedimentationTimeOffset = 0;
    bSimulateTimeResolution = 0;
    // The last argument selects the nonideal solver. Zone loading and the inhomogeneous solvent
    // are still switched on here, yet neither they nor the ordinary solvent are passed on:
    // nonideality takes their place.
    ConfigureDiscreteSolution<SetterSpy>(nonideal, nullptr, 1, 4, 6e-7, 1, true);
    EXPECT_EQ(nonideal.calls, (std::vector<std::string>{"ModelLoaded", "Species", "Output", "Discretization",
                                                         "Nonideality"}));
    // The solvent flag is not named in SetUp or TearDown, so it is cleared here to keep it out of
    // later tests.
    InhomogeneousSolvent.bInhomogeneousSolvent = 0;
    bModelZoneCentrifugation = 0;
    fScanVelocity = 0;
}

// 4 S, 6e-7 cm^2/s, loading 1.0 at 50 000 rpm in a 6.0-7.2 cm cell: the scan at 3000 s against the
// independent finite-volume solution of the kernel tests.
TEST_F(DiscreteEvaluationTest, OneSpeciesAgainstAnIndependentSolution) {
    LinearScanSetFixture set({1000, 2000, 3000}, 241); // radii 6.0 .. 7.2 every 0.005 cm
    // Such a high rate makes the run-up negligible beside scan times of 1000 s and more, as for
    // the constant speed of the reference solution.
    for (int i = 1; i <= 3; ++i)
        pScanHeaders[i].dAccelerationRate = 1e6;
    OneSpecies(4, 6, 1.0f);
    EvaluateDiscreteModel(nullptr);
    // At 6.6 only the plateau is seen, diluted by e^(-2 w2 s t) = e^(-0.0658) = 0.93632. The
    // boundary midpoint lies near 6.0 e^(0.0329) = 6.201, so 6.20 shows about half of that, and
    // the other two radii test the diffusion on either side.
    const struct {
        double r, expected, tolerance;
    } points[] = {{6.15, 0.1875, 2e-3}, {6.20, 0.4681, 2e-3}, {6.25, 0.7467, 2e-3}, {6.6, 0.93632, 1e-3}};
    for (const auto& p : points) {
        // Rounding matters because 0.2 / 0.005 may come out just below 40 and would be cut to 39;
        // radius 6.20 is point 41.
        const int k = int(std::lround((p.r - 6.0) / 0.005)) + 1;
        EXPECT_NEAR(ppfFit[3][k], p.expected, p.tolerance) << p.r;
    }
    EXPECT_EQ(bFitAvailable, 1);
    EXPECT_TRUE(vCalls.empty()) << "no repaint without the live display";

    // the same species split into two halves sums up to the same fit
    const std::vector<float> single(ppfFit[3] + 1, ppfFit[3] + 242);
    pnSpeciesIncluded[2] = 1;
    Writable(pfS)[2] = 4;
    Writable(pfMorD)[2] = 6;
    // Half of the total loading of 1.0 goes to the second species and the first keeps the other
    // half.
    Writable(pfConcentration)[2] = 0.5f;
    PackParameterVector();
    EvaluateDiscreteModel(nullptr);
    for (int p = 1; p <= 241; p += 20)
        EXPECT_NEAR(ppfFit[3][p], single[std::size_t(p - 1)], 1e-5) << p;
    pnSpeciesIncluded[2] = 0;
    PackParameterVector();

    // data made by the same model at loading 0.8: the solved amplitude recovers it, the rmsd is tiny
    for (int s = 1; s <= 3; ++s)
        for (int p = 1; p <= 241; ++p)
            ppfSignal[s][p] = 0.8f * ppfFit[s][p];
    // The mean profile is derived from the signals, so it has to be renewed after they are
    // overwritten and before a linear solve.
    ComputeMeanScanProfile();
    bSolveAmplitudes = 1;
    bShowSimulationProgress = 1;
    EvaluateDiscreteModel(nullptr);
    // The solved loading is written back into the store, replacing the 1.0 that OneSpecies put
    // there.
    EXPECT_NEAR(pfConcentration[1], 0.8, 1e-4);
    EXPECT_LT(ScanSetRmsd(), 1e-5);
    // The count covers all 241 points of the three scans, 723 in all.
    EXPECT_EQ(fRmsdPoints, 3 * 241.0f);
    EXPECT_EQ(vCalls, (std::vector<std::string>{"Repaint", "Repaint"})) << "cleared, then finished";
}

// With several solver workers the species are solved at once (nothing is drawn meanwhile); the fit is the
// same to the bit as one species after the other, added straight into the fit or solved linearly from the
// species signals, and the solver state is that of the last species.
TEST_F(DiscreteEvaluationTest, SpeciesSolvedTogetherGiveTheFitOfOneAfterTheOther) {
    LinearScanSetFixture set({1000, 2000, 3000}, 241);
    for (int i = 1; i <= 3; ++i)
        pScanHeaders[i].dAccelerationRate = 1e6;
    // The two passes cover both ways the species are combined, since adding into the fit and
    // solving from separate signals could each depend on which worker finishes first.
    for (const char amplitudes : {char(0), char(1)}) {
        SCOPED_TRACE(amplitudes ? "species signals, amplitudes solved" : "straight into the fit");
        for (int s = 1; s <= 3; ++s) // data for the solved amplitudes
            for (int p = 1; p <= 241; ++p)
                ppfSignal[s][p] = 0.5f * float(p) / 241.0f;
        ComputeMeanScanProfile();
        bSolveAmplitudes = amplitudes;
        std::vector<std::vector<float>> reference;
        // One worker has to come first: its fit is the reference for the others.
        for (const int workers : {1, 2, 4}) {
            SCOPED_TRACE(workers);
            nLammThreads = workers;
            ThreeSpecies(); // the solved amplitudes replace the loadings: every evaluation starts from these
            EvaluateDiscreteModel(nullptr);
            std::vector<std::vector<float>> fit;
            for (int sc = 1; sc <= 3; ++sc)
                fit.emplace_back(ppfFit[sc] + 1, ppfFit[sc] + 242);
            if (workers == 1) reference = fit;
            // Compared without tolerance: adding floats in another order can change the last bits,
            // so the result must not depend on which species finishes first.
            EXPECT_EQ(fit, reference);
            // The last included species has 4.5 S; whichever worker ends last, the shared solver
            // state must show this one.
            EXPECT_EQ(LammSolverState.dSolverS, 4.5);
            EXPECT_EQ(bFitAvailable, 1);
        }
        // Guards against fits that agree only because they are all zero. The entry is scan 3,
        // point 201, at radius 7.0 on the plateau.
        EXPECT_GT(reference[2][200], 0.1f);
    }
    nLammThreads = 2;
    bSolveAmplitudes = 0;
}

// A key pressed while the species are solved together: the solver on this thread stops at it and so does
// the list (bAbort), and the evaluation ends without the full model; the next evaluation is the full one.
TEST_F(DiscreteEvaluationTest, KeyPressStopsTheSpeciesSolvedTogether) {
    LinearScanSetFixture set({1000, 2000, 3000}, 241);
    for (int i = 1; i <= 3; ++i)
        pScanHeaders[i].dAccelerationRate = 1e6;
    ThreeSpecies();
    // Joins the three scans into one vector, so that a difference at a single point of any scan
    // shows in the comparison.
    auto fit = [] {
        std::vector<float> all;
        for (int sc = 1; sc <= 3; ++sc)
            all.insert(all.end(), ppfFit[sc] + 1, ppfFit[sc] + 242);
        return all;
    };
    // At least two workers are needed to reach the path that solves the species together.
    nLammThreads = 2;
    EvaluateDiscreteModel(nullptr);
    const std::vector<float> full = fit();
    // Static, so the hook below can count without capturing; it is set to 0 separately because the
    // initialiser does not run again when the test is repeated in one process.
    static int nPolls = 0;
    nPolls = 0;
    // Only the first poll reports a key. The solver that sees it has to pass the stop on through
    // bAbort, since later polls report nothing.
    const KeyPollHook previous = SetKeyPollHook([] { return ++nPolls == 1; }); // one key
    bAbort = false;
    EvaluateDiscreteModel(nullptr);
    // The previous hook returns before the checks, so the last evaluation runs without the
    // counting hook.
    SetKeyPollHook(previous);
    EXPECT_TRUE(bAbort);
    EXPECT_NE(fit(), full);
    // Cleared by hand so that the next evaluation does not start with the stop still pending.
    bAbort = false;
    EvaluateDiscreteModel(nullptr);
    EXPECT_EQ(fit(), full);
}

TEST_F(DiscreteEvaluationTest, LinearSolveOfTheCommonTail) {
    struct Case {
        uint8_t ti, baseline;
        char amplitudes;
        uint8_t ri;
        LinearSolveVariant expected;
    };
    // TI noise wins over the baseline, because an offset free at every radius already contains a
    // constant one: 1, 1, 1, 0 picks SolveAmplitudesTI. RI noise counts only beside TI noise or a
    // baseline, so the last two pairs choose alike.
    const Case cases[] = {
        {1, 0, 1, 1, SolveAmplitudesTIRI},       {1, 1, 1, 0, SolveAmplitudesTI},
        {1, 0, 0, 1, SolveTIRI},                 {1, 1, 0, 0, SolveTI},
        {0, 1, 1, 1, SolveAmplitudesRIBaseline}, {0, 1, 1, 0, SolveAmplitudesBaseline},
        {0, 1, 0, 1, SolveRIBaseline},           {0, 1, 0, 0, SolveBaseline},
        {0, 0, 1, 1, SolveAmplitudes},           {0, 0, 1, 0, SolveAmplitudes},
        {0, 0, 0, 1, AddBaselineToFit},          {0, 0, 0, 0, AddBaselineToFit},
    };
    for (const Case& c : cases) {
        bFitTINoise = c.ti;
        bFitBaseline = c.baseline;
        bSolveAmplitudes = c.amplitudes;
        bFitRINoise = c.ri;
        // The flags are cast to int because a uint8_t or char would be printed as a character.
        EXPECT_EQ(ChooseLinearSolve(), c.expected) << int(c.ti) << int(c.baseline) << int(c.amplitudes) << int(c.ri);
    }
    // The loop leaves the flags of its last case behind; the evaluation below has to start from no
    // linear terms.
    bFitTINoise = bFitBaseline = bFitRINoise = 0;
    bSolveAmplitudes = 0;

    // RI noise without TI and baseline changes nothing: the same fit as without it
    LinearScanSetFixture set({1000, 2000}, 121);
    for (int i = 1; i <= 2; ++i)
        pScanHeaders[i].dAccelerationRate = 1e6;
    OneSpecies(4, 6, 1.0f);
    Writable(fBaseline) = 0.01f;
    PackParameterVector();
    EvaluateDiscreteModel(nullptr);
    const std::vector<float> plain(ppfFit[2] + 1, ppfFit[2] + 122);
    bFitRINoise = 1;
    EvaluateDiscreteModel(nullptr);
    const std::vector<float> withRI(ppfFit[2] + 1, ppfFit[2] + 122);
    bFitRINoise = 0;
    for (std::size_t p = 0; p < plain.size(); ++p)
        EXPECT_NEAR(withRI[p], plain[p], 1e-6) << p;
    // Entry 60 is point 61, at radius 6.6. Dilution is exponential in time, so two thirds of 3000
    // s gives 0.93632 to the power 2/3 = 0.9571, and 0.9671 with the baseline.
    EXPECT_NEAR(plain[60], 0.01 + std::pow(0.93632, 2.0 / 3.0), 2e-3); // plateau at 2000 s (r 6.6) + baseline
}

TEST_F(DiscreteEvaluationTest, NonlinearDetectionBracketsTheEvaluation) {
    LinearScanSetFixture set({1000, 2000}, 121);
    for (int i = 1; i <= 2; ++i)
        pScanHeaders[i].dAccelerationRate = 1e6;
    OneSpecies(4, 6, 1.0f);
    // The last argument tells which scale the data are put into; recording it shows both the
    // switch before the fit and the return after it.
    DiscreteEvaluationServices.pfnApplyNonlinearDetectionForFit = [](float, float, int bShow) {
        vCalls.push_back(bShow ? "transformed" : "untransformed");
    };
    DiscreteEvaluationServices.pfnUpdateNonlinearDetectionFit = [] { vCalls.push_back("update"); };
    // This is the user's choice, which the last call has to bring back.
    FluorescenceCorrections.bShowTransformedData = 0;
    for (bool bVariant : {false, true}) {
        vCalls.clear();
        bBufferMismatch = bVariant; // the variant-solver path
        EvaluateDiscreteModel(nullptr);
        // This must stop the test: with fewer than two entries, size() - 2 would wrap around and
        // read far outside the vector. Further calls between the first and the last two are
        // allowed.
        ASSERT_GE(vCalls.size(), 3u);
        EXPECT_EQ(vCalls.front(), "transformed") << "fitted in the transformed scale";
        EXPECT_EQ(vCalls[vCalls.size() - 2], "update");
        EXPECT_EQ(vCalls.back(), "untransformed") << "shown as the user chose";
    }
    bBufferMismatch = 0;
}

TEST_F(DiscreteEvaluationTest, IntensityDataAndRefusals) {
    LinearScanSetFixture set({1000, 2000}, 121);
    for (int i = 1; i <= 2; ++i)
        pScanHeaders[i].dAccelerationRate = 1e6;
    OneSpecies(4, 6, 1.0f);
    EvaluateDiscreteModel(nullptr);
    const std::vector<float> absorbance(ppfFit[2] + 1, ppfFit[2] + 122);
    bIntensityData = 1;
    std::vector<float> reference(122);
    // Entry 0 stays null, as scans count from 1. The reference differs from point to point, so
    // using a wrong point would show.
    ppfThirdColumn = new float*[3]();
    for (int s = 1; s <= 2; ++s) {
        ppfThirdColumn[s] = vector(1, 121);
        for (int p = 1; p <= 121; ++p)
            ppfThirdColumn[s][p] = 1000.0f + p;
    }
    EvaluateDiscreteModel(nullptr);
    // Intensity is the reference times 10^(-A). On the plateau at point 61, A is about 0.957, so
    // 1061 becomes about 117.
    for (int p = 1; p <= 121; p += 20)
        EXPECT_NEAR(ppfFit[2][p], (1000.0 + p) * std::pow(10.0, -absorbance[std::size_t(p - 1)]), 1e-3) << p;
    for (int s = 1; s <= 2; ++s)
        free_vector(ppfThirdColumn[s], 1, 121);
    delete[] ppfThirdColumn;
    ppfThirdColumn = nullptr;
    bIntensityData = 0;

    // no meniscus: the box, nothing simulated
    for (int p = 1; p <= 121; ++p)
        ppfFit[1][p] = 0.5f;
    // Cleared so that the value 1 checked at the end can come only from the evaluation of the
    // light-scattering data.
    bFitAvailable = 0;
    Writable(fMeniscus) = 0;
    TScript::AnswerBox("", "set Meniscus and Bottom first", kIdOk);
    EvaluateDiscreteModel(nullptr);
    EXPECT_EQ(ppfFit[1][60], 0.5f);
    EXPECT_EQ(TScript::Records("box").size(), 1u);

    // light-scattering data with meniscus 0: no box
    TScript::ClearTranscript();
    // The meniscus is still 0 here, so only the kind of data separates this case from the refusal
    // above.
    bDlsData = 1;
    EvaluateDiscreteModel(nullptr);
    EXPECT_TRUE(TScript::Records("box").empty());
    EXPECT_EQ(bFitAvailable, 1);
    bDlsData = 0;
}

TEST_F(DiscreteEvaluationTest, ScanSetRmsdOverTheFittedScans) {
    LinearScanSetFixture set({1000, 2000, 3000, 4000}, 10);
    // scan order 2, 1, 4, 3; residual of the scan at position n is n / 10 on points 3..8
    const int order[] = {0, 2, 1, 4, 3};
    for (int n = 1; n <= 4; ++n) {
        // Residuals follow the position in the order, not the scan number. Positions 2 to 3 are
        // scans 1 and 4 with residuals 0.2 and 0.3; going by scan number would take 0.1 and 0.4
        // instead.
        pnScanOrder[n] = order[n];
        pnFitLeftIndex[order[n]] = 3;
        pnFitRightIndex[order[n]] = 8;
        for (int p = 1; p <= 10; ++p) {
            ppfSignal[order[n]][p] = p <= 2 || p >= 9 ? 9.0f : 1.0f + 0.1f * n; // outside the limits: ignored
            ppfFit[order[n]][p] = 1.0f;
        }
    }
    // Each scan gives 6 points of equal residual. Positions 1 to 4 make the root of (0.01 + 0.04 +
    // 0.09 + 0.16) / 4, about 0.274; positions 2 to 3 make about 0.255.
    auto rms = [](int first, int last) {
        double sum = 0;
        for (int n = first; n <= last; ++n)
            sum += 6 * std::pow(0.1 * n, 2);
        return std::sqrt(sum / (6 * (last - first + 1)));
    };
    struct Case {
        const char* pszName;
        uint8_t experimental;
        char skip, timeDependent;
        int first, last;
    };
    // The first scan drops out when it serves as the initial distribution and is marked to be
    // skipped; the third case shows that an experimental start alone does not remove it.
    const Case cases[] = {
        {"all scans", 0, 0, 0, 1, 4},
        {"initial distribution", 1, 1, 0, 2, 4},
        {"initial distribution set by the user", 1, 0, 0, 1, 4},
        {"time-dependent window", 0, 0, 1, 2, 3},
    };
    for (const Case& c : cases) {
        bExperimentalInitialDistribution = c.experimental;
        bSkipFirstScan = c.skip;
        bTimeDependentFit = c.timeDependent;
        // The window limits are set in every case, which shows that they are ignored while
        // bTimeDependentFit is 0.
        nTimeFitFirstScan = 2;
        nTimeFitLastScan = 3;
        EXPECT_NEAR(ScanSetRmsd(), rms(c.first, c.last), 1e-6) << c.pszName;
        EXPECT_NEAR(fCurrentRmsd, rms(c.first, c.last), 1e-6) << c.pszName;
        // Six points per scan: 24, 18, 24 and 12 for the four cases.
        EXPECT_EQ(fRmsdPoints, 6.0f * (c.last - c.first + 1)) << c.pszName;
    }
    bExperimentalInitialDistribution = 0;
    bSkipFirstScan = 0;
    bTimeDependentFit = 0;
    for (int s = 1; s <= 4; ++s)
        pnFitLeftIndex[s] = pnFitRightIndex[s] + 1; // empty ranges (an index 0 means the first point)
    // With no points the mean would be 0 divided by 0; the result has to be a plain 0.
    EXPECT_EQ(ScanSetRmsd(), 0.0);
    EXPECT_EQ(fRmsdPoints, 0.0f);
}

} // namespace
