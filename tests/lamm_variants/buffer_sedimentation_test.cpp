// The buffer simulation run: the step bound, the first step, steps that end at a scan, conservation and the
// uniform solution without sedimentation, the equilibrium stop, the delivery of the signal (data, kernel
// column, fit, species signal; sample and reference side), the reference side of SetupBufferSedimentation
// and a zero pivot in the middle of a run.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "data/cell_limits.h"
#include "data/radial_grid.h"
#include "data/scan_set.h"
#include "distributions/distribution_kernels.h"
#include "distributions/normal_equations.h"
#include "distributions/simulation_arrays.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "lamm_variants/buffer_mismatch.h"
#include "lamm_variants/buffer_sedimentation.h"
#include "lamm_variants/element_entries.h"
#include "numerics/error_box.h"
#include "numerics/hydro/solvent.h"
#include "numerics/interpolation.h"
#include "numerics/polling.h"
#include "platform/script_gtest.h"
#include "tests/distributions/scan_set_fixture.h"

namespace {

// Texts handed to the error box handler during a test. SetUp empties it, so a test can ask for
// none, or for exactly the one it provokes.
std::vector<std::string> vErrors;
void RecordError(const char* text, int) {
    vErrors.push_back(text);
}

// Fixture around the global BufferSimulation and model flags. A test loads scans, describes one
// side of the cell with Side(), then either steps the run itself (StartBufferSide,
// BufferAdaptiveStep, RecordBufferScans) or lets SimulateBufferSide do the whole run, and reads
// the result from the global arrays.
class BufferSedimentationTest : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        vErrors.clear();
        previous = SetErrorBoxHandler(RecordError);
        ResetLammSolverState();
        // These flags decide where a recorded profile goes. With all of them 0 and no subtraction
        // from the data, the signal is added to ppfFit, which is the target the tests read unless
        // they set a flag themselves.
        bRampRotorSpeed = 0;
        bModelContinuous = 0;
        bSolveAmplitudes = 0;
        bFitTINoise = bFitRINoise = 0;
        bSpeciesByMolarMass = 0;
        BufferMismatchModel = TBufferMismatchRecord{};
    }
    void TearDown() override {
        // The kernel belongs to a global, so its arrays would otherwise outlive the test and be
        // found by the next one.
        BufferSimulation.kernel.Free();
        BufferMismatchModel = TBufferMismatchRecord{};
        bBufferMismatch = 0;
        set.reset();
        SetErrorBoxHandler(previous);
        // previousPoll stays null unless a test installed a hook and kept the one it displaced, so
        // a test without a hook leaves none behind.
        SetKeyPollHook(previousPoll);
        ResetLammSolverState();
        TScriptedTest::TearDown();
    }
    // Times in seconds, 120 points per scan from m to b. The assignment builds the new fixture
    // before it destroys the old one, so a test that loads scans twice calls set.reset() first to
    // keep the two from overlapping.
    void Scans(const std::vector<double>& times, double m = 6.0, double b = 7.2, float rpm = 40000) {
        set = std::make_unique<ScanSetFixture>(times, 120, m, b, rpm);
    }
    // Writes the parameters of one side straight into the simulation, with s in Svedberg and D in
    // cm^2/s. The sample side is sign 1 with replace, the reference side sign -1 without. Nothing
    // runs yet: the values are read when the side is started, so they must be set before that.
    static void Side(double c0, double s, double D, double start = 6.0, double end = 7.2, double sign = 1,
                     bool replace = true) {
        TBufferSimulation& b = BufferSimulation;
        b.dLoading = c0;
        b.dS = s;
        b.dD = D;
        b.dStart = start;
        b.dEnd = end;
        b.dSign = sign;
        b.bReplace = replace;
    }
    // Total amount in the sector-shaped column: each concentration weighted by the sector load of
    // its grid point. The value depends on the grid, so it is only meaningful as a ratio within
    // one run.
    static double Amount() {
        const CUniformLammKernel& k = BufferSimulation.kernel;
        double sum = 0;
        for (int j = 1; j <= k.Size(); ++j)
            sum += SectorLoadWeight(k.r, j, k.Size()) * k.c[j];
        return sum;
    }
    // Rows and points count from 1, as in the scan arrays; element 0 is left alone.
    static void Fill(float** rows, int scans, int points, float v) {
        for (int i = 1; i <= scans; ++i)
            for (int p = 1; p <= points; ++p)
                rows[i][p] = v;
    }
    std::unique_ptr<ScanSetFixture> set;
    ErrorBoxHandler previous = nullptr;
    KeyPollHook previousPoll = nullptr;
};

} // namespace

TEST_F(BufferSedimentationTest, StepBoundFirstStepAndStepsEndingAtScans) {
    // 0.5 x 40000^2 x 8.5e-6 / 0.21 = 32381 s, above the cap
    Scans({1.5, 600});
    Side(1.0, 0.21, 8.5e-6);
    ASSERT_TRUE(StartBufferSide());
    // The bound is 0.5 x rpm^2 x D / s, limited to the range 10 to 1000 s; here 32381 s is cut to
    // 1000.
    EXPECT_DOUBLE_EQ(BufferSimulation.dMaxTimeStep, 1000);
    EXPECT_NEAR(0.5 * 40000.0 * 40000.0 * 8.5e-6 / 0.21, 32381, 1);

    // the first step is 1 s and returns 1 without error control
    EXPECT_DOUBLE_EQ(BufferAdaptiveStep(), 1.0);
    EXPECT_DOUBLE_EQ(BufferSimulation.dTime, 1.0);
    RecordBufferScans();
    // The time is 1.0 s and the first scan is at 1.5 s, so there is nothing to record yet.
    EXPECT_EQ(BufferSimulation.nRecorded, 0);

    // the next step is cut to end exactly at the scan at 1.5 s and accepted without control
    EXPECT_DOUBLE_EQ(BufferAdaptiveStep(), 1.0);
    // Only 0.5 s was left to the scan. The return value is still 1 because the shortened step had
    // no error control.
    EXPECT_DOUBLE_EQ(BufferSimulation.dTime, 1.5);
    RecordBufferScans();
    EXPECT_EQ(BufferSimulation.nRecorded, 1);
    // iPosition is the number of the next scan to record, counted from 1.
    EXPECT_EQ(BufferSimulation.iPosition, 2);

    // a slowly sedimenting salt lets the step grow, never past dtMax nor past the next scan
    while (BufferSimulation.bRunning) {
        // Recording must follow each step: it moves on to the next scan, which limits the
        // following step, and the loop ends only when bRunning drops after the last scan.
        BufferAdaptiveStep();
        EXPECT_LE(BufferSimulation.dTime, 600 + 1e-9);
        EXPECT_LE(BufferSimulation.dTimeStep, 1000);
        RecordBufferScans();
    }
    EXPECT_DOUBLE_EQ(BufferSimulation.dTime, 600);
    EXPECT_EQ(BufferSimulation.nRecorded, 2);

    // a fast, weakly diffusing component at low speed: the bound of 10 s
    Side(1.0, 10, 1e-7);
    set.reset();
    Scans({100}, 6.0, 7.2, 3000);
    ASSERT_TRUE(StartBufferSide());
    // 0.5 x 3000^2 x 1e-7 / 10 is 0.045 s, which is raised to the lower limit of 10 s.
    EXPECT_DOUBLE_EQ(BufferSimulation.dMaxTimeStep, 10);
}

TEST_F(BufferSedimentationTest, AmountConservedAndDiffusionAloneKeepsUniformLoading) {
    std::vector<double> times;
    for (double t = 1200; t <= 18000; t += 1200)
        times.push_back(t);
    struct Case {
        const char* name;
        double s, D;
    } cases[] = {{"salt", 0.21, 8.5e-6}, {"diffusion only", 0.0, 8.5e-6}, {"heavier", 2.0, 1e-6}};
    for (const Case& c : cases) {
        set.reset();
        Scans(times);
        Side(3.0, c.s, c.D);
        ASSERT_TRUE(StartBufferSide()) << c.name;
        // Taken after StartBufferSide, which fills the grid with the loading. SimulateBufferSide
        // starts again from the same values, so this is also the amount its run begins with.
        const double before = Amount();
        SimulateBufferSide(nullptr);
        EXPECT_NEAR(Amount() / before, 1.0, 1e-9) << c.name;
        EXPECT_EQ(BufferSimulation.nRecorded, int(times.size())) << c.name;
        const CUniformLammKernel& k = BufferSimulation.kernel;
        // A uniform concentration has no gradient, so without sedimentation no flux arises and the
        // loading must survive at every grid point.
        if (c.s == 0) {
            for (int i = 1; i <= k.Size(); ++i)
                ASSERT_NEAR(k.c[i], 3.0, 1e-9) << c.name << " " << i;
        } else {
            EXPECT_LT(k.c[1], 3.0) << c.name << ": the meniscus depletes";
            EXPECT_GT(k.c[k.Size()], 3.0) << c.name << ": the bottom accumulates";
        }
    }
    EXPECT_TRUE(vErrors.empty());
    EXPECT_TRUE(TScript::Records("box").empty());
}

// Without loading nothing sediments: the reference side (which adds) does nothing, the sample side (which
// replaces what the last run recorded) records 0 in every scan without a step; added to a fit, 0 changes
// nothing.
TEST_F(BufferSedimentationTest, ZeroLoading) {
    Scans({600, 1200});
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "sample side" : "reference side");
        Fill(ppfFit, 2, 120, 0.5f);
        // Freed first, so that Allocated() afterwards tells what this run did and not what an
        // earlier one left.
        BufferSimulation.kernel.Free();
        Side(0.0, 0.21, 8.5e-6, 6.0, 7.2, 1, replace);
        // The reference side leaves without recording, so a count from an earlier run would still
        // stand here if it were not cleared.
        BufferSimulation.nRecorded = 0;
        BufferSimulation.nSteps = 0;
        SimulateBufferSide(nullptr);
        EXPECT_EQ(BufferSimulation.nRecorded, replace ? 2 : 0);
        EXPECT_EQ(BufferSimulation.nSteps, 0);
        EXPECT_EQ(BufferSimulation.kernel.Allocated(), replace) << "arrays only for the side that records";
        EXPECT_FLOAT_EQ(ppfFit[2][60], 0.5f);
    }
}

TEST_F(BufferSedimentationTest, EquilibriumStopFillsTheRemainingScans) {
    // a salt at high speed over a short column reaches equilibrium within hours; later scans get its profile
    std::vector<double> times = {3600, 36000, 72000, 108000, 144000};
    Scans(times, 6.9, 7.0, 50000);
    Side(1.0, 0.21, 8.5e-6, 6.9, 7.0);
    SimulateBufferSide(nullptr);
    EXPECT_EQ(BufferSimulation.nRecorded, 5);
    // Five scans recorded although the time never reached the last one: the remaining scans were
    // filled from the equilibrium profile.
    EXPECT_LT(BufferSimulation.dTime, 144000) << "the run stopped before the last scan";
    for (int p = 1; p <= 120; p += 17)
        EXPECT_NEAR(ppfFit[5][p], ppfFit[4][p], 1e-6);
    // equilibrium: ln c linear in r^2 with slope sigma / (2 D)
    const double omega = 50000 * 2 * M_PI / 60, sigma = omega * omega * 0.21e-13;
    // The radii are floats, so the squares are formed in double before their small difference is
    // taken. Expected here: sigma = 5.76e-7 per s, slope 0.0339 per cm^2, so c rises by about 5 %
    // over the 1.39 cm^2 between 6.9 and 7.0 cm.
    const double slope = (std::log(ppfFit[5][120]) - std::log(ppfFit[5][1])) /
                         (double(ppfRadius[5][120]) * ppfRadius[5][120] - double(ppfRadius[5][1]) * ppfRadius[5][1]);
    EXPECT_NEAR(slope, sigma / (2 * 8.5e-6), 0.01 * sigma / (2 * 8.5e-6));
}

// With a prefill of 1 and a signal of 2, each way of delivery leaves its own number: subtracting
// gives 1 - 2 = -1 or 1 + 2 = 3, replacing gives 2, adding gives 1 + 2 = 3 or 1 - 2 = -1.
TEST_F(BufferSedimentationTest, DeliveryBySideAndModel) {
    // s = 0: the profile stays at the loading 2, so every target receives exactly sign x 2
    struct Case {
        const char* name;
        char subtract, continuous, linear, ti;
        bool reference; // reference side: sign -1, adds
        float expected; // target prefilled with 1
    } cases[] = {
        {"subtract, sample", 1, 0, 0, 0, false, -1.0f},
        {"subtract, reference", 1, 0, 0, 0, true, 3.0f},
        {"kernel, sample replaces", 0, 1, 0, 0, false, 2.0f},
        {"kernel, reference adds", 0, 1, 0, 0, true, -1.0f},
        {"fit, sample adds", 0, 0, 0, 0, false, 3.0f},
        {"fit, reference adds", 0, 0, 0, 0, true, -1.0f},
        {"species, linear amplitudes, sample replaces", 0, 0, 1, 0, false, 2.0f},
        {"species, TI noise, reference adds", 0, 0, 0, 1, true, -1.0f},
    };
    for (const Case& c : cases) {
        set.reset();
        Scans({600, 1200});
        nSpecies = 4;
        // Slot 4 is the buffer's. It is included before the allocation, so that its signal array
        // exists for the species cases.
        pnSpeciesIncluded[4] = 1;
        AllocSpeciesSignals();
        std::vector<std::vector<float>> columns(3, std::vector<float>(121, 1.0f));
        std::vector<float*> scansOfColumn = {nullptr, columns[1].data(), columns[2].data()};
        std::vector<float**> kernel = {nullptr, scansOfColumn.data()};
        pppfKernel = kernel.data();
        iCurrentGridPoint = 1;
        bFixedDistribution = 0;
        Fill(ppfSignal, 2, 120, 1.0f);
        Fill(ppfFit, 2, 120, 1.0f);
        ASSERT_TRUE(pppfSpeciesSignal[4]);
        Fill(pppfSpeciesSignal[4], 2, 120, 1.0f);
        BufferMismatchModel.bSubtractBufferFromData = c.subtract;
        bModelContinuous = c.continuous;
        bSolveAmplitudes = c.linear;
        bFitTINoise = c.ti;
        // The reference column starts at 5.9, outside the data range. With s = 0 its profile is
        // flat, so the different grid does not change the value delivered.
        Side(2.0, 0.0, 1e-5, c.reference ? 5.9 : 6.0, 7.2, c.reference ? -1 : 1, !c.reference);
        SimulateBufferSide(nullptr);
        const float* target = c.subtract     ? ppfSignal[2]
                              : c.continuous ? columns[2].data()
                              : (c.linear || c.ti) ? pppfSpeciesSignal[4][2]
                                                   : ppfFit[2];
        for (int p = 1; p <= 120; p += 7)
            ASSERT_NEAR(target[p], c.expected, 1e-5) << c.name << " point " << p;
        // nothing else was touched
        if (!c.subtract) {
            // Scan 1 of an array that is not the target must still hold its prefill.
            EXPECT_FLOAT_EQ(ppfSignal[1][5], 1.0f) << c.name;
        }
        if (c.subtract || c.continuous || c.linear || c.ti) {
            EXPECT_FLOAT_EQ(ppfFit[1][5], 1.0f) << c.name;
        }
        // The pointer leads into vectors local to this pass, so it is cleared before they go out
        // of scope.
        pppfKernel = nullptr;
        FreeSpeciesSignals();
        pnSpeciesIncluded[4] = 0;
        BufferMismatchModel.bSubtractBufferFromData = 0;
        bModelContinuous = bSolveAmplitudes = 0;
        bFitTINoise = 0;
    }
}

TEST_F(BufferSedimentationTest, SetupRunsTheReferenceSideOnlyWhenThereIsOne) {
    // s = 0 on both sides: the fit receives +signal from the sample, -signal / relative concentration from the
    // reference; the reference starts at the reference meniscus
    struct Case {
        const char* name;
        char meniscus, reference;
        double relative;
        float expected;
    } cases[] = {
        {"sample only", 0, 0, 1, 5.0f},
        {"meniscus mismatch", 1, 0, 1, 0.0f},
        {"meniscus mismatch, half the concentration in the reference", 1, 0, 2, 2.5f},
        {"reference buffer", 0, 1, 4, 3.75f},
    };
    bBufferMismatch = 1;
    bModelDiscreteSpecies = 0;
    fRT = 2.436002e10f;
    for (const Case& c : cases) {
        set.reset();
        Scans({600, 1200});
        TBufferMismatchRecord& m = BufferMismatchModel;
        // A fresh record for each case, so that a meniscus or reference setting does not carry
        // over into the next.
        m = TBufferMismatchRecord{};
        m.dBufferSignal = 5;
        m.dBufferS = m.dReferenceS = 0;
        m.bMeniscusMismatch = c.meniscus;
        m.dMeniscusDifference = 0.1;
        m.bReferenceBuffer = c.reference;
        m.dRelativeConcentration = c.relative;
        // Runs the sample side and then, if there is one, the reference side, both adding to the
        // fit: half the concentration in the reference gives 5 - 5 / 2 = 2.5, a quarter gives 5 -
        // 5 / 4 = 3.75.
        SetupBufferSedimentation(nullptr);
        EXPECT_NEAR(ppfFit[2][60], c.expected, 1e-4) << c.name;
        if (c.meniscus || c.reference) {
            // The simulation still holds the side that ran last, so sign and first radius here are
            // those of the reference; a meniscus difference of 0.1 puts its start at 6.0 - 0.1 =
            // 5.9.
            EXPECT_DOUBLE_EQ(BufferSimulation.dSign, -1) << c.name;
            EXPECT_NEAR(BufferSimulation.kernel.r[1], c.meniscus ? 5.9 : 6.0, 1e-6) << c.name;
        }
    }
    bBufferMismatch = 0;
}

TEST(BufferMismatchModel, DiffusionFromBuoyantMolarMass) {
    // This test has no fixture, so it saves the flag and puts it back itself.
    const uint8_t byMass = bSpeciesByMolarMass;
    TBufferMismatchRecord& m = BufferMismatchModel;
    m = TBufferMismatchRecord{};
    bSpeciesByMolarMass = 1;
    m.dBufferM = 60;
    m.dBufferS = 0.21;
    DeriveBufferDOrMass(2.436002e10);
    // D in units of 1e-7 cm^2/s is s x 1e-6 x RT / Mb: 0.21e-6 x 2.436002e10 / 60 = 85.26.
    EXPECT_NEAR(m.dBufferD, 85.26, 0.005);
    m.dBufferM = 3; // below 10: 10
    DeriveBufferDOrMass(2.436002e10);
    // The limit is written back into the record, not merely used in the calculation.
    EXPECT_DOUBLE_EQ(m.dBufferM, 10);
    bSpeciesByMolarMass = 0;
    m.dBufferD = -4; // negative D: 0.01; Mb from s and D, at least 10
    DeriveBufferDOrMass(2.436002e10);
    EXPECT_DOUBLE_EQ(m.dBufferD, 0.01);
    // The same relation solved for Mb: 5115.6 / 0.01, about 511560.
    EXPECT_NEAR(m.dBufferM, 0.21e-6 * 2.436002e10 / 0.01, 1e-3);
    bSpeciesByMolarMass = byMass;
    m = TBufferMismatchRecord{};
}

namespace {
int nPollsUntilBreak = 0;
// Poll hook that spoils the kernel at one chosen poll. The counter passes 0 once, so the damage is
// done a single time, and returning false lets the run go on to meet the singular matrix by
// itself.
bool BreakKernelAfterPolls() {
    if (--nPollsUntilBreak == 0) {
        CUniformLammKernel& k = BufferSimulation.kernel;
        // Both matrices lose their first diagonal entry, so the pivot is zero whatever the time
        // step that combines them.
        k.massDiag[1] = k.stiffDiag[1] = 0; // the next formed implicit matrix has a zero first pivot
        k.bFormAgain = true;
    }
    return false;
}
} // namespace

TEST_F(BufferSedimentationTest, ZeroPivotEndsTheRunAndKeepsTheScansRecorded) {
    std::vector<double> times;
    for (double t = 300; t <= 3000; t += 300)
        times.push_back(t);
    Scans(times);
    Fill(ppfFit, int(times.size()), 120, 0.0f);
    Side(1.0, 0.21, 8.5e-6);
    // break the matrices just after the third scan was recorded
    nPollsUntilBreak = 0;
    ASSERT_TRUE(StartBufferSide());
    int polls = 0;
    // Rehearsal that counts the steps up to the third scan. The steps depend only on the inputs,
    // so the real run below repeats the same sequence.
    while (BufferSimulation.bRunning && BufferSimulation.nRecorded < 3) {
        BufferAdaptiveStep();
        RecordBufferScans();
        ++polls;
    }
    // One poll per step: the break falls on the poll after those that led to the third scan,
    // before a fourth can be recorded.
    nPollsUntilBreak = polls + 1;
    previousPoll = SetKeyPollHook(BreakKernelAfterPolls);
    TScript::AnswerBox("ERROR in simulation", "singular tridiagonal matrix in buffer sedimentation!", kIdOk);
    // Cleared so that the flag checked below can only come from this run.
    LammSolverState.bDiscretizationFailed = 0;
    SimulateBufferSide(nullptr);
    ASSERT_EQ(vErrors.size(), 1u);
    EXPECT_TRUE(vErrors[0] == "Error 1 in tridag");
    EXPECT_EQ(BufferSimulation.bTridagFailed, 1);
    EXPECT_EQ(BufferSimulation.nRecorded, 3);
    EXPECT_EQ(LammSolverState.bDiscretizationFailed, 1) << "the evaluation is marked failed";
    for (int i = 1; i <= 3; ++i)
        EXPECT_GT(ppfFit[i][60], 0.5f) << "scan " << i << " keeps its buffer signal";
    // The scans after the break keep the 0 they were filled with; no partial profile is delivered.
    for (int i = 4; i <= int(times.size()); ++i)
        EXPECT_FLOAT_EQ(ppfFit[i][60], 0.0f) << "scan " << i;
    const std::vector<TScriptRecord> boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sCaption, "ERROR in simulation");
}

TEST_F(BufferSedimentationTest, AdaptiveStepsAgreeWithOneSecondSteps) {
    // the recorded profiles against the same kernel stepped at a constant 1 s (converged in time)
    const std::vector<double> times = {1800, 7200, 18000};
    Scans(times, 6.0, 7.2, 50000);
    Side(1.0, 0.21, 8.5e-6);
    SimulateBufferSide(nullptr);
    ASSERT_EQ(BufferSimulation.nRecorded, 3);
    int failed = 0;
    CUniformLammKernel reference(&failed);
    // Same grid size and limits as the simulated side, so a difference comes from the time steps
    // and not from the spacing.
    ASSERT_TRUE(reference.Allocate(kBufferGridSize));
    reference.SetGrid(6.0, 7.2);
    for (int i = 1; i <= kBufferGridSize; ++i)
        reference.c[i] = 1.0;
    reference.BuildUniformLammMatrices(0.21, 8.5e-6, 50000);
    double t = 0;
    std::vector<double> profile(std::size_t(kBufferGridSize) + 1);
    for (std::size_t s = 0; s < times.size(); ++s) {
        // The scan times are whole seconds, so 1 s steps land on them exactly; the margin only
        // guards against rounding. The reference takes 18000 steps in all.
        while (t < times[s] - 1e-9) {
            // Step() advances from cOld to c, so the last result has to be copied back before each
            // step.
            for (int i = 1; i <= kBufferGridSize; ++i)
                reference.cOld[i] = reference.c[i];
            reference.Step(1.0, false);
            t += 1.0;
        }
        std::vector<float> expected(121);
        ResampleCurveFromDouble(120, ppfRadius[1], expected.data(), kBufferGridSize, reference.r, reference.c);
        double worst = 0;
        for (int p = 1; p <= 120; ++p)
            worst = std::max(worst, std::fabs(double(ppfFit[int(s) + 1][p]) - expected[std::size_t(p)]));
        // The loading is 1, so the limit is 0.2 % of it at the worst point of the scan.
        EXPECT_LT(worst, 2e-3) << "scan at " << times[s] << " s";
    }
    EXPECT_EQ(failed, 0);
}

TEST_F(BufferSedimentationTest, InsideAnEvaluationARefusingModelSwitchesTheBufferOffWithoutBoxes) {
    Scans({600, 1200});
    Fill(ppfFit, 2, 120, 0.0f);
    bBufferMismatch = 1;
    bModelDiscreteSpecies = 1;
    pnSpeciesIncluded[4] = 1;
    // Zone centrifugation is what makes the compatibility check refuse the buffer here; the
    // discrete species model alone would be accepted.
    bModelZoneCentrifugation = 1;
    SetupBufferSedimentation(nullptr);
    EXPECT_EQ(bBufferMismatch, 0);
    EXPECT_EQ(pnSpeciesIncluded[4], 0) << "the buffer slot is released";
    EXPECT_FLOAT_EQ(ppfFit[2][60], 0.0f) << "nothing simulated";
    EXPECT_TRUE(TScript::Records("box").empty());
    // SetUp does not reset these two flags, so left on they would reach the tests that follow.
    bModelZoneCentrifugation = 0;
    bModelDiscreteSpecies = 0;
}
