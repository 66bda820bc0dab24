// The A + B <-> AB solver: the composition at loading, conservation of both constituents, the limit of no
// association against the moving-frame solver, sedimentation equilibrium against mass action, the step
// control and the reaction flux table with its keys (scripted mode).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "data/cell_limits.h"
#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "distributions/scan_recording.h"
#include "distributions/simulation_arrays.h"
#include "distributions/variant_evaluation.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/reaction_model.h"
#include "fitting/run_state.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "lamm_variants/hat_integrals.h"
#include "lamm_variants/hetero_association.h"
#include "lamm_variants/moving_frame_lamm.h"
#include "lamm_variants/moving_grid.h"
#include "numerics/error_box.h"
#include "numerics/polling.h"
#include "numerics/serial_fit_state.h"
#include "platform/script.h"
#include "platform/script_gtest.h"
#include "platform/window.h"
#include "tests/distributions/scan_set_fixture.h"
#include "tests/support/store_access.h"

namespace {

std::vector<std::string> vErrors;
void RecordError(const char* text, int) {
    vErrors.emplace_back(text);
}

TFrameWindow* pTableWindow = nullptr;
TFrameWindow* TableWindowOf(TXLAWindow*) {
    return pTableWindow;
}

struct HeteroCase {
    double m = 6.95, b = 7.2, rpm = 12000;
    int N = 100;
    double step = 20;                   // "max dc/c", read as the fixed step in s
    std::vector<double> times = {3600}; // scan times
    double atot = 0.5, btot = 0.5, eA = 1, eB = 1, logKa = 0;
    double sA = 4, sB = 3, sAB = 6;
    double DA = 0, DB = 0, DAB = 0;     // cm^2/s; 0: from the molar masses below
    double MA = 50000, MB = 30000, MAB = 80000;
};

constexpr double kRT = 8.31451e7 * 293.15;
constexpr double kBuoyancy = 1 - 0.73 * 1.0;

double DFromMolarMass(double s, double M) {
    return s * 1e-13 * kRT / (kBuoyancy * M);
}

class HeteroAssociationTest : public TScriptedTest {
protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        ResetLammSolverSettings();
        ResetLammSolverState();
        ResetReactionModel();
        previous = SetErrorBoxHandler(RecordError);
        vErrors.clear();
        bShowSimulationProgress = 0;
        bSolveAmplitudes = 0;
        bModelContinuous = 0;
        bHiddenSolverOption = 0;
        bSimulateTimeResolution = 0;
        bFitRunning = 0;
        bQuietBatch = 0;
        bQuietContiRun = 0;
        bAbort = false;
        VariantSolvers = VariantSolverHooks{};
        RecordingServices = RecordingHooks{};
        pTableWindow = nullptr;
        InstallHeteroAssociationSolver(&TableWindowOf);
        RecordingServices.pfnMovingFrameOutput = &MovingFrameLammOutput;
    }
    void TearDown() override {
        VariantSolvers = VariantSolverHooks{};
        RecordingServices = RecordingHooks{};
        pfnHeteroAssociationInitialCondition = nullptr;
        FreeSimulationArrays();
        FreeFrameRadius();
        ElementTables = TElementTables{};
        set.reset();
        bModel267 = 0;
        bMovingHatAlgorithm = 0;
        bAbort = false;
        bFitRunning = 0;
        ResetReactionModel();
        ResetLammSolverSettings();
        ResetLammSolverState();
        SetErrorBoxHandler(previous);
        TScriptedTest::TearDown();
    }
    // The scans, the arrays, the model and the solver state of one run, as the evaluation prepares them.
    void Prepare(const HeteroCase& c) {
        FreeSimulationArrays();
        set.reset();
        set = std::make_unique<ScanSetFixture>(c.times, 101, c.m, c.b, float(c.rpm));
        bModel267 = 1;
        bMovingHatAlgorithm = 1;
        bClaverieAlgorithm = 0;
        TLammSolverState& st = LammSolverState;
        st.nGridSizeInUse = c.N;
        ASSERT_EQ(AllocSimulationArrays(), 1);
        Writable(fTotalA) = float(c.atot), Writable(fTotalB) = float(c.btot), Writable(fExtinctionA) = float(c.eA), Writable(fExtinctionB) = float(c.eB);
        Writable(fHeteroLogKa) = float(c.logKa);
        Writable(fHeteroSA) = float(c.sA), Writable(fHeteroSB) = float(c.sB), Writable(fHeteroSAB) = float(c.sAB);
        fSolverDA = float(c.DA > 0 ? c.DA : DFromMolarMass(c.sA, c.MA));
        fSolverDB = float(c.DB > 0 ? c.DB : DFromMolarMass(c.sB, c.MB));
        fSolverDAB = float(c.DAB > 0 ? c.DAB : DFromMolarMass(c.sAB, c.MAB));
        st.dRotorSpeed = st.dFinalRotorSpeed = c.rpm;
        st.bAccelerating = 0;
        st.dSimTime = 0;
        st.nTimeSteps = 0;
        st.bSimulationRunning = 1;
        st.dTimeStep = st.dInitialTimeStep;
        st.dAdjustDtMaxIncrease = c.step;
        iNextScan = 1;
        iCurrentSpecies = 1;
        dNextScanTime = pScanHeaders[1].dTime;
        st.dStepLimitTime = dNextScanTime;
        st.bStepLimitActive = 1;
        HeteroAssociationEquilibrium();
    }
    double AmountA() const { return SectorAmount(HeteroFreeA()) + SectorAmount(HeteroComplex()); }
    double AmountB() const { return SectorAmount(HeteroFreeB()) + SectorAmount(HeteroComplex()); }
    // The amount of a constituent as the elements carry it: int (c + Ka a b) r dr over the cell with c, a
    // and b linear on each element.
    static double ElementAmount(const double* c) {
        const int n = LammSolverState.nGridSizeInUse;
        const double* x = pdSimRadius;
        const double* a = HeteroFreeA();
        const double* b = HeteroFreeB();
        double sum = 0;
        for (int i = 1; i <= n; ++i) {
            sum += HatWeight(x, n, i) * c[i];
            for (int j = std::max(1, i - 1); j <= std::min(n, i + 1); ++j)
                sum += fHeteroKa * a[i] * b[j] * HatMass(x, n, i, j);
        }
        return sum;
    }
    // A node array at radius r, linear between the nodes.
    static double At(const double* v, double r) {
        const int n = LammSolverState.nGridSizeInUse;
        const double* x = pdSimRadius;
        if (r <= x[1]) return v[1];
        for (int i = 2; i <= n; ++i)
            if (r <= x[i]) return v[i - 1] + (v[i] - v[i - 1]) * (r - x[i - 1]) / (x[i] - x[i - 1]);
        return v[n];
    }
    std::vector<TScriptRecord> Texts(int y) const {
        std::vector<TScriptRecord> out;
        for (const auto& t : TScript::Records("text"))
            if (t.y == y) out.push_back(t);
        return out;
    }

    std::unique_ptr<ScanSetFixture> set;
    ErrorBoxHandler previous = nullptr;
};

// The composition at loading fills every node with the same free values and the signal.
TEST_F(HeteroAssociationTest, LoadingEquilibriumIsUniform) {
    struct Case {
        double atot, eA, btot, eB, logKa;
        double ab, a, b, signal;
    } cases[] = {
        {0.5, 1, 0.5, 1, 0, 0.1339746, 0.3660254, 0.3660254, 1.0},
        {1, 2, 0.2, 1, 1, 0.1550510, 0.3449490, 0.0449490, 1.2},
        {0.3, 1, 0.7, 2, 2, 0.2675500, 0.0324500, 0.0824500, 1.0},
        {0, 1, 0.5, 1, 0, 0, 0, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        HeteroCase h;
        h.atot = c.atot, h.eA = c.eA, h.btot = c.btot, h.eB = c.eB, h.logKa = c.logKa;
        Prepare(h);
        dPrevTimeStep = 7;
        HeteroAssociationEquilibrium();
        EXPECT_NEAR(fComplexLoading, c.ab, 2e-7) << c.atot << " " << c.logKa;
        EXPECT_EQ(dPrevTimeStep, 0);
        for (int i = 1; i <= h.N; ++i) {
            ASSERT_NEAR(HeteroFreeA()[i], c.a, 2e-7) << i;
            ASSERT_NEAR(HeteroFreeB()[i], c.b, 2e-7) << i;
            ASSERT_NEAR(pdSimProfile[i], c.signal, 1e-6) << i;
            ASSERT_NEAR(HeteroComplex()[i], c.ab, 2e-7) << i;
        }
    }
}

// A closed cell conserves both constituents; no free concentration goes negative; the signal and the
// complex follow mass action at every node after every step; every step ends with the flux tolerance met.
TEST_F(HeteroAssociationTest, ClosedCellConservesBothConstituents) {
    HeteroCase c;
    c.rpm = 30000;
    c.step = 5;
    c.logKa = 1;
    Prepare(c);
    ASSERT_TRUE(SetUpHeteroAssociationRun());
    const double a0 = AmountA(), b0 = AmountB();
    const double ea0 = ElementAmount(HeteroFreeA()), eb0 = ElementAmount(HeteroFreeB());
    ASSERT_GT(a0, 0);
    for (int k = 0; k < 720; ++k) {
        HeteroAssociationTimeStep();
        ASSERT_EQ(LammSolverState.bDiscretizationFailed, 0);
        ASSERT_LT(dFluxAsymmetry, 1e-4 / LammSolverState.dTimeStep) << k;
        ASSERT_NEAR(ElementAmount(HeteroFreeA()) / ea0, 1, 1e-6) << "step " << k;
        ASSERT_NEAR(ElementAmount(HeteroFreeB()) / eb0, 1, 1e-6) << "step " << k;
        // the lumped complex differs from the integral of the product of the interpolants by O(h^2)
        ASSERT_NEAR(AmountA() / a0, 1, 1e-3) << "step " << k;
        ASSERT_NEAR(AmountB() / b0, 1, 1e-3) << "step " << k;
    }
    const double ka = fHeteroKa;
    const double* a = HeteroFreeA();
    const double* b = HeteroFreeB();
    for (int i = 1; i <= c.N; ++i) {
        ASSERT_GE(a[i], 0);
        ASSERT_GE(b[i], 0);
        ASSERT_NEAR(HeteroComplex()[i], ka * a[i] * b[i], 1e-12);
        ASSERT_NEAR(pdSimProfile[i], a[i] + b[i] + 2 * ka * a[i] * b[i], 1e-12);
    }
    EXPECT_LT(a[1], 0.5 * a[c.N / 2]); // something moved
    EXPECT_NEAR(LammSolverState.dTotalAmount, SectorAmount(pdSimProfile), 1e-15);
}

// Without association each component sediments as an ideal species: the scans match the moving-frame
// solver's of the same species on a grid of the same size within 0.5 % of the plateau.
TEST_F(HeteroAssociationTest, NoAssociationMatchesTheMovingFrameSolver) {
    struct Case {
        const char* name;
        double atot, btot, s, D;
    } cases[] = {{"A alone", 1, 0, 5, 6e-7}, {"B alone", 0, 1, 3, 9e-7}};
    for (const Case& k : cases) {
        HeteroCase c;
        c.m = 6.0, c.b = 7.2, c.rpm = 50000, c.N = 500, c.step = 2;
        c.times = {1200, 2400, 3600};
        c.logKa = -20;
        c.atot = k.atot, c.btot = k.btot;
        c.sA = c.sB = k.s, c.DA = c.DB = k.D;
        c.sAB = 7, c.DAB = 5e-7;
        Prepare(c);
        RunHeteroAssociationLamm();
        ASSERT_EQ(LammSolverState.bTridagFailed + LammSolverState.bDiscretizationFailed, 0) << k.name;
        std::vector<std::vector<float>> hetero;
        for (int s = 1; s <= 3; ++s)
            hetero.emplace_back(ppfFit[s] + 1, ppfFit[s] + 102);

        // the reference: the same species alone, the grid following it
        bModel267 = 0;
        LammSolverState = TLammSolverState{};
        TLammSolverState& st = LammSolverState;
        st.nGridSizeInUse = c.N;
        st.dSolverS = k.s, st.dSolverD = k.D;
        st.dRotorSpeed = st.dFinalRotorSpeed = c.rpm;
        st.dAdjustDtMaxIncrease = dMaxDcOverC;
        for (int i = 1; i <= c.N; ++i)
            pdSimProfile[i] = 1.0;
        iNextScan = 1;
        dNextScanTime = pScanHeaders[1].dTime;
        st.dStepLimitTime = dNextScanTime;
        st.bStepLimitActive = 1;
        bAutoSGrid = 1;
        for (int s = 1; s <= 3; ++s)
            std::fill(ppfFit[s] + 1, ppfFit[s] + 102, 0.0f);
        MovingFrameLammRun();
        double worst = 0;
        for (int s = 1; s <= 3; ++s)
            for (int p = 1; p <= 101 && ppfRadius[s][p] <= 7.15; ++p)
                worst = std::max(worst, double(std::fabs(hetero[size_t(s - 1)][size_t(p - 1)] - ppfFit[s][p])));
        EXPECT_LT(worst, 0.005) << k.name;
        EXPECT_GT(hetero[2][50], 0.5) << k.name; // the plateau
    }
}

// The free profiles of a composition after 40 h at 12000 rpm against sedimentation equilibrium: ln a and
// ln b linear in r^2 with the buoyant masses of A and B, the complex by mass action, and the amounts of both
// constituents those loaded.
TEST_F(HeteroAssociationTest, FortyHoursReachSedimentationEquilibrium) {
    HeteroCase c;
    c.times = {40 * 3600.0};
    Prepare(c);
    RunHeteroAssociationLamm();
    ASSERT_EQ(LammSolverState.bTridagFailed + LammSolverState.bDiscretizationFailed, 0);
    ASSERT_DOUBLE_EQ(LammSolverState.dSimTime, 144000);

    // expected: a = am exp(kA (r^2 - m^2)), b likewise; am and bm from the conservation of A and B (Newton)
    const double w2 = std::pow(2 * M_PI * c.rpm / 60, 2);
    const double kA = c.MA * kBuoyancy * w2 / (2 * kRT), kB = c.MB * kBuoyancy * w2 / (2 * kRT);
    EXPECT_NEAR(kA, 0.437318, 1e-5);
    EXPECT_NEAR(kB, 0.262391, 1e-5);
    const double m2 = c.m * c.m, b2 = c.b * c.b, ka = 1.0;
    // integral of exp(k (r^2 - m^2)) r dr over the cell
    auto I = [&](double k) { return (std::exp(k * (b2 - m2)) - 1) / (2 * k); };
    const double area = (b2 - m2) / 2;
    double am = 0.3, bm = 0.3;
    for (int it = 0; it < 50; ++it) {
        const double f = am * I(kA) + ka * am * bm * I(kA + kB) - 0.5 * area;
        const double g = bm * I(kB) + ka * am * bm * I(kA + kB) - 0.5 * area;
        const double fa = I(kA) + ka * bm * I(kA + kB), fb = ka * am * I(kA + kB);
        const double ga = ka * bm * I(kA + kB), gb = I(kB) + ka * am * I(kA + kB);
        const double det = fa * gb - fb * ga;
        am -= (f * gb - fb * g) / det;
        bm -= (fa * g - f * ga) / det;
    }
    const double radii[] = {6.95, 7.0, 7.1, 7.2};
    const double listedA[] = {0.149543, 0.202879, 0.375864, 0.702463};
    for (int k = 0; k < 4; ++k) {
        const double r = radii[k];
        const double a = am * std::exp(kA * (r * r - m2)), b = bm * std::exp(kB * (r * r - m2));
        EXPECT_NEAR(a, listedA[k], 1e-4 * listedA[k]); // the independent profile is the one expected
        EXPECT_NEAR(At(HeteroFreeA(), r), a, 0.01 * a) << r;
        EXPECT_NEAR(At(HeteroFreeB(), r), b, 0.01 * b) << r;
        EXPECT_NEAR(At(HeteroComplex(), r), ka * a * b, 0.01 * ka * a * b) << r;
        EXPECT_NEAR(At(pdSimProfile, r), a + b + 2 * ka * a * b, 0.01 * (a + b + 2 * ka * a * b)) << r;
    }
    EXPECT_NEAR(ppfFit[1][1], At(pdSimProfile, 6.95), 1e-5); // the recorded scan
}

// The fixed step of "max dc/c" seconds, cut at a scan; a scan at the current time takes no step.
TEST_F(HeteroAssociationTest, FixedStepsEndExactlyAtTheScans) {
    HeteroCase c;
    c.step = 1;
    c.times = {1000.5, 1000.5, 1200};
    c.N = 50;
    Prepare(c);
    ASSERT_TRUE(SetUpHeteroAssociationRun());
    EXPECT_EQ(bFixedTimeStep, 1);
    EXPECT_EQ(dSGrid, 0);
    EXPECT_EQ(bAutoSGrid, 0);
    std::vector<double> steps;
    double first = HeteroAssociationTimeStep(); // the first returns its length
    steps.push_back(LammSolverState.dTimeStep);
    RecordSimulatedScans(first);
    while (LammSolverState.dSimTime < 1000.5) {
        EXPECT_EQ(HeteroAssociationTimeStep(), 1.0);
        steps.push_back(LammSolverState.dTimeStep);
        RecordSimulatedScans(1);
    }
    EXPECT_EQ(first, 1.0);
    ASSERT_EQ(steps.size(), 1001u);
    EXPECT_EQ(steps.back(), 0.5);
    EXPECT_EQ(LammSolverState.nTimeSteps, 1001);
    // the second scan is at the same time: no step, 1
    EXPECT_EQ(iNextScan, 2);
    EXPECT_EQ(HeteroAssociationTimeStep(), 1.0);
    EXPECT_EQ(LammSolverState.nTimeSteps, 1001);
    EXPECT_EQ(LammSolverState.dSimTime, 1000.5);
    EXPECT_EQ(LammSolverState.bStepLimitActive, 0);
    EXPECT_EQ(dPrevTimeStep, 0.5);
}

// Failures: extinction coefficients not above 0 end the run before stepping; a zero pivot is reported by
// row; a step whose fluxes never agree ends after the pass cap with the discretization failure.
TEST_F(HeteroAssociationTest, FailuresEndTheRun) {
    HeteroCase c;
    c.eB = 0;
    Prepare(c);
    TScript::AnswerBox("ERROR in simulation", "extinction coefficients of A and B must be positive", kIdOk);
    RunHeteroAssociationLamm();
    EXPECT_EQ(LammSolverState.nTimeSteps, 0);
    EXPECT_EQ(LammSolverState.bSimulationRunning, 0);

    std::vector<double> sub = {0, 0, 1, 1}, diag = {0, 0, 1, 1}, super = {0, 1, 1, 0}, rhs = {0, 1, 1, 1};
    std::vector<double> out = {9, 9, 9, 9};
    c = HeteroCase{};
    Prepare(c);
    ASSERT_TRUE(SetUpHeteroAssociationRun());
    EXPECT_FALSE(tridag(sub.data(), diag.data(), super.data(), rhs.data(), out.data(), 3));
    diag = {0, 1, 1, 1}; // row 2: 1 - 1 * 1 = 0
    EXPECT_FALSE(tridag(sub.data(), diag.data(), super.data(), rhs.data(), out.data(), 3));
    EXPECT_EQ(vErrors, (std::vector<std::string>{"Error 1 in tridag", "Error 2 in tridag"}));
    EXPECT_EQ(out, (std::vector<double>{9, 9, 9, 9}));
    EXPECT_EQ(LammSolverState.bTridagFailed, 1);
    diag = {0, 2, 3, 2};
    EXPECT_TRUE(tridag(sub.data(), diag.data(), super.data(), rhs.data(), out.data(), 3));
    EXPECT_NEAR(2 * out[1] + out[2], 1, 1e-12);
    EXPECT_NEAR(out[1] + 3 * out[2] + out[3], 1, 1e-12);
    EXPECT_NEAR(out[2] + 2 * out[3], 1, 1e-12);

    // fluxes that cannot agree (not finite): 200 passes, then the discretization failure
    Prepare(c);
    Writable(fHeteroSAB) = NAN;
    ASSERT_TRUE(SetUpHeteroAssociationRun());
    HeteroAssociationTimeStep();
    EXPECT_EQ(LammSolverState.bDiscretizationFailed, 1);
    EXPECT_EQ(HeteroAssociationCounts().nMaxPasses, kMaxCorrectorPasses);
}

// The flux table on N = 100 points with scripted keys: layout, waiting, run on, pause again and stop.
TEST_F(HeteroAssociationTest, FluxTableLayoutAndKeys) {
    TFrameWindow window(nullptr, "main");
    pTableWindow = &window;
    HeteroCase c;
    c.times = {1e5};
    Prepare(c);
    LammSolverState.pSolverWindow = reinterpret_cast<TXLAWindow*>(&window); // only handed to the hook
    // polls: the predictor table waits for 'x', the first corrector table for 'y', the next for 'r';
    // then one poll per table until 'q' (poll 30) pauses, and 's' ends the run after that step
    TScript::PressKeyAfterPolls(1, 'X');
    TScript::PressKeyAfterPolls(2, 'Y');
    TScript::PressKeyAfterPolls(3, 'R');
    TScript::PressKeyAfterPolls(30, 'Q');
    TScript::PressKeyAfterPolls(31, 'S');
    RunHeteroAssociationLamm();
    EXPECT_TRUE(bAbort);
    EXPECT_EQ(LammSolverState.bSimulationRunning, 0);
    EXPECT_EQ(bFluxTablePause, 0);
    EXPECT_EQ(TScript::PendingKeyPresses(), 0);
    const long tables = HeteroAssociationCounts().nTablesShown;
    EXPECT_EQ(TScript::Records("key").size(), 5u);
    EXPECT_GE(tables, 31);
    // the run ended with the step of the 's': nothing more than that step's remaining passes
    EXPECT_LT(LammSolverState.dSimTime, 1e5);
    // the echo of each key
    const auto echoes = Texts(5);
    ASSERT_EQ(echoes.size(), 5u);
    EXPECT_EQ(echoes[0].sText, "120");
    EXPECT_EQ(echoes[2].sText, "114");
    EXPECT_EQ(echoes[4].sText, "115");
    EXPECT_EQ(echoes[0].x, 5);
    // the predictor table first, then corrector tables; drawn while waiting, and once more when running
    // on (the virtual clock stands still, so the 30 ms redraw limit holds the rest back)
    const auto headers = Texts(70);
    ASSERT_GE(headers.size(), 4u);
    EXPECT_NE(headers[0].sText.find("FreeATemp"), std::string::npos);
    EXPECT_NE(headers[0].sText.find("FreeBTemp"), std::string::npos);
    EXPECT_EQ(headers[1].sText.find("FreeATemp"), std::string::npos);
    EXPECT_EQ(headers[1].sText.rfind("#:    -     FreeA    -     OldA", 0), 0u);
    EXPECT_EQ(HeteroAssociationCounts().nTablesDrawn, long(headers.size()));
    EXPECT_LT(HeteroAssociationCounts().nTablesDrawn, tables);
    EXPECT_EQ(Texts(50).at(0).sText, "0 sec");
    EXPECT_EQ(Texts(50).at(0).x, 10);
    // rows 1-10, 56-65, 91-100 at y = 85 + 15 k, 10 more after the 10th and the 20th
    struct Row {
        int y;
        const char* prefix;
    } rows[] = {{85, "__1:    "}, {85 + 15 * 6, "__7:    "}, {220, "_10:    "}, {245, "_56:    "},
                {380, "_65:    "}, {405, "_91:    "},      {540, "100:    "}};
    for (const Row& r : rows) {
        const auto at = Texts(r.y);
        ASSERT_FALSE(at.empty()) << r.y;
        EXPECT_EQ(at[0].sText.rfind(r.prefix, 0), 0u) << at[0].sText;
        EXPECT_EQ(at[0].x, 10);
        int values = 0;
        for (size_t p = 0; (p = at[0].sText.find('.', p)) != std::string::npos; ++p)
            ++values;
        EXPECT_EQ(values, 8) << at[0].sText;
    }
    EXPECT_EQ(Texts(540 + 30).at(0).sText.rfind("sum:    ", 0), 0u);
    const std::string total = Texts(540 + 45).at(0).sText;
    EXPECT_EQ(total.rfind("total A  = ", 0), 0u) << total;
    EXPECT_NE(total.find("    total B = "), std::string::npos);
    EXPECT_NE(total.find("; assymfact = "), std::string::npos);
    EXPECT_NE(total.find("e-"), std::string::npos); // %e
}

// The table never waits in a fit, in a quiet batch, or in the scripted mode without a key to come; on a
// small grid its rows are the grid points once each.
TEST_F(HeteroAssociationTest, FluxTableWaitsOnlyInAnInteractiveRun) {
    TFrameWindow window(nullptr, "main");
    pTableWindow = &window;
    HeteroCase c;
    c.N = 12;
    c.times = {100};
    for (int mode : {2, 0, 1}) { // no key at all; then a fit and a quiet batch with a key far away
        Prepare(c);
        LammSolverState.pSolverWindow = reinterpret_cast<TXLAWindow*>(&window);
        bFitRunning = mode == 0;
        bQuietBatch = mode == 1;
        if (mode == 0) TScript::PressKeyAfterPolls(1000000, 'X'); // never waited for
        TScript::ClearTranscript();
        RunHeteroAssociationLamm();
        EXPECT_EQ(LammSolverState.dSimTime, 100) << mode;
        EXPECT_EQ(LammSolverState.bSimulationRunning, 0) << mode;
        EXPECT_EQ(bFluxTablePause, 1) << mode;
        EXPECT_TRUE(TScript::Records("key").empty()) << mode;
        EXPECT_GT(HeteroAssociationCounts().nTablesDrawn, 0) << mode; // still drawn
        std::vector<std::string> numbers;
        for (const auto& t : TScript::Records("text"))
            if (t.y >= 85 && t.y < 85 + 15 * 12 + 20 && t.sText[0] != 's')
                numbers.push_back(t.sText.substr(0, t.sText.find(':')));
        ASSERT_GE(numbers.size(), 12u) << mode;
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(numbers[size_t(i)], (i < 9 ? "__" : "_") + std::to_string(i + 1)) << mode;
        bFitRunning = 0;
        bQuietBatch = 0;
    }
}

} // namespace
