// The packing of the continuous-model fit without a window: the 33 rows in order with their conditions,
// clamps, slot copies, step scales and derivative steps, and the rebuilt simulation grid.
#include "distributions/conti_fit_packing.h"
#include "tests/support/store_access.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "distributions/distribution_kernels.h"
#include "distributions/simulation_arrays.h"
#include "fitting/marquardt.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "tests/fitting/packing_fixture.h"

namespace {

class ContiFitPackingTest : public TPackingTest {
  protected:
    void SetUp() override {
        TPackingTest::SetUp();
        ResetLammSolverSettings();
        bFitBufferSignal = 0;
    }
    void TearDown() override {
        FreeSimulationArrays();
        ResetLammSolverSettings();
        bFitBufferSignal = 0;
        TPackingTest::TearDown();
    }
};

// The packing over the 33 rows: order and conditions, clamps, slot copies, step scales and derivative steps.
TEST_F(ContiFitPackingTest, PackingTable) {
    struct Expected {
        int row;
        double relFactor, absStep;
    };
    // Configuration A: c(s) with one discrete component given by D, the buffer-mismatch model with its own
    // meniscus and a reference buffer, every fluorescence correction, the inhomogeneous solvent's vbar.
    {
        InhomogeneousSolvent.bInhomogeneousSolvent = 1;
        InhomogeneousSolvent.bFitSolventVbar = 1;
        TFluorescenceCorrections& f = FluorescenceCorrections;
        f.bExcitationShadow = f.bFitConeRadius = 1;
        f.bSignalTimeDrift = f.bPhotophysicsModel = f.bLinearTimeDrift = 1;
        f.bFitPhotophysicsRate = f.bFitLimitingSignalLevel = f.bFitLinearTimeDrift = 1;
        f.bRadialConvolution = f.bFitConvolutionWidth = 1;
        f.bRadialGradient = f.bFitRadialGradient = 1;
        f.bNonlinearDetection = f.bFitDetectionPower = 1;
        f.bSignalDepletion = f.bFitDepletionS = f.bFitDepletionD = f.bFitDepletionAmplitude = 1;
        bBufferMismatch = 1;
        bFitBufferSignal = 1;
        bSolveAmplitudes = 0;
        bSpeciesByMolarMass = 0;
        TBufferMismatchRecord& b = BufferMismatchModel;
        b.bMeniscusMismatch = b.bReferenceBuffer = 1;
        for (int k = 0; k < 7; ++k)
            b.pbFit[k] = 1;
        b.dBufferD = 0.001;          // packing: below 0.01 -> 0.01
        b.dRelativeConcentration = 0; // packing: -> 1e-4
        b.dReferenceD = -3;           // packing: negative -> 0.01
        bModelContinuous = bModelCofS = 1;
        bModelCofSDiscrete = 1;
        Writable(bFitDiscreteComponentS) = Writable(bFitDiscreteComponentMorD) = 1;
        Writable(bFitFrictionalRatio) = 1;
        Writable(bFitInvariantD) = 1; // left by c(s) with invariant D: no parameter of this model
        Writable(pnFitVectorFlags)[13] = Writable(pnFitVectorFlags)[14] = 1;
        fMinMeniscus = 5.98f;
        fMaxMeniscus = 6.02f;
        fMinBottom = 7.1f;
        fMaxBottom = 7.3f;
        const Expected expected[] = {
            {1, 1.0001, 1e-4},  {2, 1.0001, 1e-4},  {3, 1.0001, 1e-4},  {4, 1.0001, 1e-4},  {5, 1.0001, 1e-4},
            {6, 1.0001, 1e-4},  {7, 1.0001, 1e-4},  {8, 1.0001, 1e-4},  {9, 1.0001, 1e-4},  {10, 1.0001, 1e-4},
            {11, 1.0001, 1e-4}, {13, 1.01, 0.1},    {14, 1.001, 1e-3},  {15, 1.0001, 1e-3},
            {16, 1.01, 0.01},   {17, 1.01, 0.1},    {18, 1.001, 1e-3},  {19, 1.001, 1e-3},  {28, 1.001, 1e-3},
            {29, 1.01, 0.01},   {30, 1.0001, 1e-3}, {31, 1.0001, 1e-3}};
        const int n = PackContiParams(0, nullptr);
        ASSERT_EQ(n, int(std::size(expected)));
        std::vector<float> v(std::size_t(n) + 1);
        SetModelValue(fMeniscus, 6.01f);
        PackContiParams(n, v.data());
        SetContiDerivativeSteps(n);
        for (int i = 1; i <= n; ++i) {
            EXPECT_EQ(ContiPackingRow(i), expected[i - 1].row) << i;
            EXPECT_EQ(MarquardtState.pdRelIncrement[i], expected[i - 1].relFactor) << i;
            EXPECT_EQ(MarquardtState.pdAbsIncrement[i], expected[i - 1].absStep) << i;
            EXPECT_EQ(ContiSimplexStepScale(i), expected[i - 1].row >= 30 ? 0.01f : 1.0f) << i;
        }
        // (the floating buffer signal, row 12, is solved with the distribution: not packed)
        EXPECT_EQ(v[12], 0.01f);
        EXPECT_EQ(b.dBufferD, 0.01) << "the packing clamp changes the model too";
        EXPECT_EQ(v[15], 1e-4f);
        EXPECT_EQ(v[16], 0.01f);
        EXPECT_EQ(pfFitVector[13], 6.01f) << "the meniscus goes into its slot";
        // Unpacking clamps: negative rate and level to 0 in value and vector, cone to [0.01, 1], gradient to
        // [0.5, 2], buffer D as |D| within [0.01, 1000], discrete D into slot 10, meniscus limited in the slot.
        v[3] = -1;
        v[4] = -0.5f;
        v[2] = 3;
        v[7] = 0.2f;
        v[12] = -2000;
        v[20] = 4.5f;  // row 29, discrete D
        v[21] = 5.95f; // row 30, meniscus
        v[22] = 7.4f;  // row 31, bottom
        UnpackContiParams(v.data());
        EXPECT_EQ(f.fPhotophysicsRate, 0.0f);
        EXPECT_EQ(v[3], 0.0f);
        EXPECT_EQ(v[4], 0.0f);
        EXPECT_EQ(f.fConeRadius, 1.0f);
        EXPECT_EQ(v[2], 3.0f) << "the cone is clamped in the model only";
        EXPECT_EQ(f.fRadialGradient, 0.5f);
        EXPECT_EQ(b.dBufferD, 1000.0);
        EXPECT_EQ(fDiscreteComponentD, 4.5f);
        EXPECT_EQ(pfFitVector[10], 4.5f);
        EXPECT_EQ(pfFitVector[13], 5.98f);
        EXPECT_EQ(fMeniscus, 5.98f);
        EXPECT_EQ(v[21], 5.95f) << "the vertex keeps its value";
        EXPECT_EQ(fBottom, 7.3f);
        EXPECT_EQ(pfFitVector[14], 7.3f);
        FluorescenceCorrections = TFluorescenceCorrections{};
        BufferMismatchModel = TBufferMismatchRecord{};
        bBufferMismatch = 0;
        bFitBufferSignal = 0;
        InhomogeneousSolvent.bInhomogeneousSolvent = 0;
        InhomogeneousSolvent.bFitSolventVbar = 0;
        ResetModelFlagState();
        Writable(pnFitVectorFlags)[13] = Writable(pnFitVectorFlags)[14] = 0;
    }
    // Configuration B: the rows of the special c(s) variants (their flags set together only for the packing;
    // nonideal c(s), whose discrete component lives in slots 10 and 6, in configuration C).
    {
        bModelContinuous = bModelBimodalFf0Discrete = 1;
        bModelFixedFf0FloatVbar = bModelScalingLaw = bModelWormlikeChain = bModelInvariantD = 1;
        bModelZoneCentrifugation = bModelElectrophoresisCofV = 1;
        Writable(bFitFrictionalRatio) = Writable(bFitBimodalFf0) = Writable(bFitVbar) = Writable(bFitPowerLawKs) = Writable(bFitPersistenceLength) = 1;
        Writable(bFitInvariantD) = Writable(bFitLog10Ks) = Writable(bFitLog10Kd) = Writable(bFitElectrophoresisD) = 1;
        Writable(bFitDiscreteComponentS) = Writable(bFitDiscreteComponentMorD) = 1;
        Writable(pnFitVectorFlags)[23] = 1;
        Writable(fBimodalFf0) = -0.1f;
        Writable(fPowerLawKs) = 0;
        const int rows[] = {19, 20, 21, 22, 23, 24, 25, 28, 29, 32, 33};
        const int n = PackContiParams(0, nullptr);
        ASSERT_EQ(n, int(std::size(rows)));
        std::vector<float> v(std::size_t(n) + 1);
        PackContiParams(n, v.data());
        for (int i = 1; i <= n; ++i)
            EXPECT_EQ(ContiPackingRow(i), rows[i - 1]) << i;
        EXPECT_EQ(v[2], 0.01f) << "second f/f0 -0.1 becomes 0.01 in the vector";
        EXPECT_EQ(fBimodalFf0, 0.01f) << "and in the model";
        EXPECT_EQ(v[4], 1e-8f);
        EXPECT_EQ(ContiSimplexStepScale(10), 0.1f) << "the lamella width";
        v[1] = 1.35f;  // f/f0 -> slot 3 of fixed f/f0 with floating vbar
        v[8] = 4.2f;   // discrete s -> pfExtra 2 and slot 17
        v[9] = 5e4f;   // discrete M -> pfExtra 1 and slot 16
        v[10] = -0.2f; // lamella width -> 0, slot 23
        UnpackContiParams(v.data());
        EXPECT_EQ(fFrictionalRatio, 1.35f);
        EXPECT_EQ(pfExtra[2], 4.2f);
        EXPECT_EQ(pfFitVector[17], 4.2f);
        EXPECT_EQ(pfExtra[1], 5e4f);
        EXPECT_EQ(pfFitVector[16], 5e4f);
        EXPECT_EQ(fLamellaWidth, 0.0f);
        EXPECT_EQ(pfFitVector[23], 0.0f);
        ResetModelFlagState();
        ResetModelSettings();
        Writable(pnFitVectorFlags)[23] = 0;
    }
    // Configuration C: nonideal c(s), log10 ks and kd in slots 20 and 21.
    {
        bModelContinuous = bModelNonidealCofS = 1;
        SetModelValue(bFitLog10Ks, 1);
        SetModelValue(bFitLog10Kd, 1);
        const int n = PackContiParams(0, nullptr);
        ASSERT_EQ(n, 2);
        EXPECT_EQ(ContiPackingRow(1), 26);
        EXPECT_EQ(ContiPackingRow(2), 27);
        float v[3] = {0, -2.5f, -3.5f};
        UnpackContiParams(v);
        EXPECT_EQ(fLog10Ks, -2.5f);
        EXPECT_EQ(pfFitVector[20], -2.5f);
        EXPECT_EQ(fLog10Kd, -3.5f);
        EXPECT_EQ(pfFitVector[21], -3.5f);
        SetModelValue(bFitLog10Ks, 0);
        SetModelValue(bFitLog10Kd, 0);
        ResetModelFlagState();
        ResetModelSettings();
    }
}

// A meniscus that differs from the one the simulation grid was built for rebuilds the grid.
TEST_F(ContiFitPackingTest, AChangedMeniscusRebuildsTheSimulationGrid) {
    bMovingHatAlgorithm = 1;
    Writable(fMeniscus) = Writable(pfFitVector)[13] = 6.0f;
    Writable(fBottom) = Writable(pfFitVector)[14] = 7.2f;
    fMinMeniscus = 5.98f;
    fMaxMeniscus = 6.02f;
    Writable(pnFitVectorFlags)[13] = 1;
    ASSERT_EQ(PackContiParams(0, nullptr), 1);
    LammSolverState.nGridSizeInUse = 200;
    ASSERT_EQ(AllocSimulationArrays(), 1);
    float v[2] = {0, 6.0f};
    UnpackContiParams(v);
    v[1] = 6.01f;
    UnpackContiParams(v);
    EXPECT_NEAR(pdSimRadius[1], 6.01, 1e-6);
    EXPECT_NEAR(pdSimRadius[200], 7.2, 1e-6);
    v[1] = 6.0f;
    UnpackContiParams(v);
    EXPECT_NEAR(pdSimRadius[1], 6.0, 1e-6) << "back to the first meniscus: rebuilt as well";
}

} // namespace
