// The packed parameter vector of the discrete-species fit without a window: the packing order and the clamps
// of each consumer, the derivative steps and the Marquardt-Levenberg normalisation, and the random start
// simplex with the rules of the fit-vector slots.
#include "fitting/fit_packing.h"
#include "tests/support/store_access.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "numerics/nrutil.h"
#include "numerics/random.h"
#include "tests/fitting/packing_fixture.h"

namespace {

using FitPackingTest = TPackingTest;

// Floating vbar, excitation cone and slots 5 and 13 take positions 1-4; a buffer amplitude solved linearly is
// not packed; the steps of buffer Mb and D; a short vector; nothing floating.
TEST_F(FitPackingTest, PackingOrderFollowsTheSwitches) {
    InhomogeneousSolvent.bInhomogeneousSolvent = 1;
    InhomogeneousSolvent.bFitSolventVbar = 1;
    Writable(fVbar) = 0.72f;
    FluorescenceCorrections.bExcitationShadow = 1;
    FluorescenceCorrections.bFitConeRadius = 1;
    FluorescenceCorrections.fConeRadius = 0.4f;
    Writable(pnFitVectorFlags)[5] = Writable(pnFitVectorFlags)[13] = 1;
    Writable(pfFitVector)[5] = 4.5f;
    Writable(pfFitVector)[13] = 6.0f;
    float x[5] = {};
    ASSERT_EQ(PackFitParameters(4, x), 4);
    EXPECT_FLOAT_EQ(x[1], 0.72f);
    EXPECT_FLOAT_EQ(x[2], 0.4f);
    EXPECT_FLOAT_EQ(x[3], 4.5f);
    EXPECT_FLOAT_EQ(x[4], 6.0f);

    // a capacity of 2 writes positions 1-2 and still counts 4
    float y[5] = {0, 0, 0, -7, -7};
    EXPECT_EQ(PackFitParameters(2, y), 4);
    EXPECT_FLOAT_EQ(y[2], 0.4f);
    EXPECT_FLOAT_EQ(y[3], -7);

    // the buffer amplitude takes no position while the amplitudes are solved linearly
    bBufferMismatch = 1;
    bFitBufferSignal = 1;
    EXPECT_EQ(PackFitParameters(0, nullptr), 5);
    bSolveAmplitudes = 1;
    EXPECT_EQ(PackFitParameters(0, nullptr), 4);
    bSolveAmplitudes = 0;

    // buffer Mb or D: relative 1.01, absolute 10.0 or 0.1
    BufferMismatchModel.pbFit[0] = 1;
    for (uint8_t byMass : {uint8_t(1), uint8_t(0)}) {
        bSpeciesByMolarMass = byMass;
        const int n = SetDerivativeIncrements(0);
        ASSERT_EQ(n, 6);
        EXPECT_DOUBLE_EQ(MarquardtState.pdRelIncrement[4], 1.01);
        EXPECT_DOUBLE_EQ(MarquardtState.pdAbsIncrement[4], byMass ? 10.0 : 0.1);
        EXPECT_DOUBLE_EQ(MarquardtState.pdRelIncrement[6], 1.0005); // slot 13
        EXPECT_DOUBLE_EQ(MarquardtState.pdAbsIncrement[6], 0.001);
    }
    bSpeciesByMolarMass = 1;

    // nothing floating: 0 and nothing written
    InhomogeneousSolvent.bInhomogeneousSolvent = 0;
    FluorescenceCorrections.bFitConeRadius = 0;
    bBufferMismatch = 0;
    ClearFloating();
    float z[3] = {-1, -1, -1};
    EXPECT_EQ(PackFitParameters(2, z), 0);
    EXPECT_FLOAT_EQ(z[1], -1);
    EXPECT_FLOAT_EQ(z[2], -1);
}

TEST_F(FitPackingTest, ClampsBelongToTheirConsumer) {
    // packing: vbar -0.1 becomes 0.01 in the vector and the model; buffer D 0.005 becomes 0.01
    InhomogeneousSolvent.bInhomogeneousSolvent = 1;
    InhomogeneousSolvent.bFitSolventVbar = 1;
    Writable(fVbar) = -0.1f;
    bBufferMismatch = 1;
    bSpeciesByMolarMass = 0;
    BufferMismatchModel.pbFit[0] = 1;
    BufferMismatchModel.dBufferD = 0.005;
    float x[3] = {};
    ASSERT_EQ(PackFitParameters(2, x), 2);
    EXPECT_FLOAT_EQ(x[1], 0.01f);
    EXPECT_FLOAT_EQ(fVbar, 0.01f);
    EXPECT_FLOAT_EQ(x[2], 0.01f);
    EXPECT_DOUBLE_EQ(BufferMismatchModel.dBufferD, 0.01);
    InhomogeneousSolvent.bInhomogeneousSolvent = 0;
    bBufferMismatch = 0;
    bSpeciesByMolarMass = 1;

    // annealing limits, one row each: switches, value written, value stored
    struct Case {
        const char* what;
        void (*on)();
        float x;
        double (*stored)();
        double expected;
    };
    const Case cases[] = {
        {"cone below", [] { FluorescenceCorrections.bExcitationShadow = FluorescenceCorrections.bFitConeRadius = 1; },
         0.001f, [] { return double(FluorescenceCorrections.fConeRadius); }, 0.01},
        {"cone above", [] { FluorescenceCorrections.bExcitationShadow = FluorescenceCorrections.bFitConeRadius = 1; },
         3.0f, [] { return double(FluorescenceCorrections.fConeRadius); }, 1.0},
        {"magnification below",
         [] { FluorescenceCorrections.bRadialGradient = FluorescenceCorrections.bFitRadialGradient = 1; },
         0.1f, [] { return double(FluorescenceCorrections.fRadialGradient); }, 0.5},
        {"magnification above",
         [] { FluorescenceCorrections.bRadialGradient = FluorescenceCorrections.bFitRadialGradient = 1; },
         3.0f, [] { return double(FluorescenceCorrections.fRadialGradient); }, 2.0},
        {"concentration ratio",
         [] { bBufferMismatch = 1; BufferMismatchModel.bMeniscusMismatch = 1; BufferMismatchModel.pbFit[4] = 1; },
         1e-6f, [] { return BufferMismatchModel.dRelativeConcentration; }, 1e-4},
        {"buffer Mb", [] { bBufferMismatch = 1; BufferMismatchModel.pbFit[0] = 1; bSpeciesByMolarMass = 1; },
         -3.0f, [] { return BufferMismatchModel.dBufferM; }, 10.0},
        {"buffer D above", [] { bBufferMismatch = 1; BufferMismatchModel.pbFit[0] = 1; bSpeciesByMolarMass = 0; },
         -2000.0f, [] { return BufferMismatchModel.dBufferD; }, 1000.0},
        {"buffer D at 0.01", [] { bBufferMismatch = 1; BufferMismatchModel.pbFit[0] = 1; bSpeciesByMolarMass = 0; },
         0.01f, [] { return BufferMismatchModel.dBufferD; }, 0.01},
    };
    for (const Case& c : cases) {
        FluorescenceCorrections = TFluorescenceCorrections{};
        BufferMismatchModel = TBufferMismatchRecord{};
        bBufferMismatch = 0;
        c.on();
        ASSERT_EQ(PackFitParameters(0, nullptr), 1) << c.what;
        float v[2] = {0, c.x};
        UnpackFitParameters(v);
        EXPECT_NEAR(c.stored(), c.expected, 1e-6 * c.expected) << c.what;
        bSpeciesByMolarMass = 1;
    }
    FluorescenceCorrections = TFluorescenceCorrections{};
    BufferMismatchModel = TBufferMismatchRecord{};
    bBufferMismatch = 0;
}

TEST_F(FitPackingTest, ObjectiveWriteBackClampsTheModelNotTheVertex) {
    // a floating meniscus of 5.95 reaches the model as fMinMeniscus, the vertex keeps 5.95
    Writable(pfFitVector)[13] = 6.0f;
    Writable(pnFitVectorFlags)[13] = 1;
    fMinMeniscus = 5.98f;
    fMaxMeniscus = 6.02f;
    float x[2] = {0, 5.95f};
    WriteObjectiveParameters(x);
    EXPECT_FLOAT_EQ(fMeniscus, 5.98f);
    EXPECT_FLOAT_EQ(pfFitVector[13], 5.98f);
    EXPECT_FLOAT_EQ(x[1], 5.95f);
    ClearFloating();

    // the oligomer masses follow the monomer at every evaluation, floating or not
    struct Case {
        char* model;
        float m2, m12;
    };
    const Case cases[] = {{&bModelMonomerDimerTetramer, 200, 400}, {&bModelMonomerTetramerOctamer, 400, 800}};
    for (const Case& c : cases) {
        ResetModelFlagState();
        bModelDiscreteSpecies = 0;
        *c.model = 1;
        ClearFloating();
        Writable(pnFitVectorFlags)[1] = 1;
        float v[2] = {0, 100};
        WriteObjectiveParameters(v);
        EXPECT_FLOAT_EQ(pfFitVector[1], 100);
        EXPECT_FLOAT_EQ(pfFitVector[2], c.m2);
        EXPECT_FLOAT_EQ(pfFitVector[12], c.m12);
    }
    ResetModelFlagState();

    // a model that does not read slots 1-4 still consumes their positions
    bModelDiscreteSpecies = 0;
    bModel267 = 1;
    ClearFloating();
    Writable(pnFitVectorFlags)[1] = Writable(pnFitVectorFlags)[5] = 1;
    Writable(pfFitVector)[1] = 7;
    float w[3] = {0, 99, 3.5f};
    EXPECT_EQ(WriteObjectiveParameters(w), 2);
    EXPECT_FLOAT_EQ(pfFitVector[1], 7);
    EXPECT_FLOAT_EQ(pfFitVector[5], 3.5f);
    ResetModelFlagState();
}

// Non-zero elements are normalised to 1 with their value as scale; a zero keeps scale 0 and its derivative
// takes the absolute step.
TEST_F(FitPackingTest, MarquardtNormalisationAndDerivativeSteps) {
    Writable(pnFitVectorFlags)[5] = Writable(pnFitVectorFlags)[15] = 1;
    Writable(pfFitVector)[5] = 4.0f;
    Writable(pfFitVector)[15] = 0.0f;
    ASSERT_EQ(SetDerivativeIncrements(0), 2);
    MarquardtState.pfParameterScale[1] = 4.0f;
    MarquardtState.pfParameterScale[2] = 0.0f;
    const double a[3] = {0, 1.0, 0.0};
    ComputeDerivativeSteps(2, a);
    EXPECT_DOUBLE_EQ(MarquardtState.pdDisplaced[1], 1.0005);
    EXPECT_DOUBLE_EQ(MarquardtState.pdDisplaced[2], 0.001);
    float x[3] = {0, 1.0f, 0.25f};
    UnscaleFitParameters(x, 2);
    EXPECT_FLOAT_EQ(x[1], 4.0f);
    EXPECT_FLOAT_EQ(x[2], 0.25f);
}

unsigned FixedSeed() {
    return 12345u;
}

TEST_F(FitPackingTest, StartSimplexKeepsTheSlotRules) {
    const TimeSeedSource previous = SetTimeSeedSource(&FixedSeed);
    ResetCombinedGenerators();
    // slots: 9 concentration near 0, 1 mass near 0, 13 meniscus, 24 time offset, 26 overlay fraction
    const int slots[] = {1, 9, 13, 24, 26};
    const float start[] = {1e-3f, 1e-3f, 6.0f, 50.0f, 0.999f};
    for (int k : slots)
        Writable(pnFitVectorFlags)[k] = 1;
    fSimplexSpread = 0.5f; // wide, so that the rules act
    const int n = 5;
    float** simplex = matrix(1, n + 1, 1, n);
    for (int j = 1; j <= n; ++j)
        simplex[1][j] = start[j - 1];
    float spread24 = 0;
    for (int round = 0; round < 40; ++round) {
        InitStartSimplex(n, simplex);
        for (int j = 1; j <= n; ++j)
            EXPECT_FLOAT_EQ(simplex[1][j], start[j - 1]) << "row 1 never changes";
        for (int i = 2; i <= n + 1; ++i) {
            EXPECT_GE(simplex[i][1], 0.f);
            EXPECT_GE(simplex[i][2], 0.f);
            EXPECT_GE(simplex[i][3], fMinMeniscus);
            EXPECT_LE(simplex[i][3], fMaxMeniscus);
            EXPECT_GE(simplex[i][5], 0.f);
            EXPECT_LE(simplex[i][5], 1.f);
            spread24 = std::fmax(spread24, std::fabs(simplex[i][4] - 50.f));
        }
    }
    // the time offset gets G(p) + G(100): far beyond the relative spread of 50 x 0.5
    EXPECT_GT(spread24, 100.f);
    free_matrix(simplex, 1, n + 1, 1, n);
    SetTimeSeedSource(previous);
    ResetCombinedGenerators();
}

// A best vertex that drifted past the meniscus or bottom range is brought back to the range before the
// restart spreads around it; spread around the drifted value, almost every new vertex lands on the bound
// and the simplex stalls there. Twenty seeds, not one.
TEST_F(FitPackingTest, RestartSimplexAroundADriftedBestVertexStaysInsideTheRange) {
    static unsigned seed = 0;
    const TimeSeedSource previous = SetTimeSeedSource([] { return seed; });
    Writable(pnFitVectorFlags)[13] = Writable(pnFitVectorFlags)[14] = 1;
    fMinMeniscus = 5.98f, fMaxMeniscus = 6.02f;
    fMinBottom = 7.15f, fMaxBottom = 7.25f;
    const int n = 2;
    float** simplex = matrix(1, n + 1, 1, n);
    int inside = 0, drawn = 0;
    for (seed = 1; seed <= 20; ++seed) {
        ResetCombinedGenerators();
        simplex[1][1] = 6.04f; // meniscus beyond its upper bound
        simplex[1][2] = 7.10f; // bottom below its lower bound
        InitStartSimplex(n, simplex);
        EXPECT_FLOAT_EQ(simplex[1][1], fMaxMeniscus) << "seed " << seed;
        EXPECT_FLOAT_EQ(simplex[1][2], fMinBottom) << "seed " << seed;
        for (int i = 2; i <= n + 1; ++i) {
            EXPECT_GE(simplex[i][1], fMinMeniscus);
            EXPECT_LE(simplex[i][1], fMaxMeniscus);
            EXPECT_GE(simplex[i][2], fMinBottom);
            EXPECT_LE(simplex[i][2], fMaxBottom);
            inside += simplex[i][1] < fMaxMeniscus;
            inside += simplex[i][2] > fMinBottom;
            drawn += 2;
        }
    }
    // Around the bound half the draws fall inside; around the drifted values about 7 %.
    EXPECT_GT(inside, drawn / 4) << inside << " of " << drawn;
    free_matrix(simplex, 1, n + 1, 1, n);
    SetTimeSeedSource(previous);
    ResetCombinedGenerators();
}

} // namespace
