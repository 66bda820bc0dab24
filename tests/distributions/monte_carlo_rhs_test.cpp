// The right-hand sides of the Monte Carlo iterations: the same b and y'y as the best-fit builders for every
// noise model, the threaded path bit-identical to the serial routine for any worker count, the components
// split among the workers by number, and data and kernels untouched.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "distributions/monte_carlo_rhs.h"
#include "distributions/normal_equations.h"
#include "fitting/parameter_store.h"
#include "tests/distributions/distribution_fixture.h"

namespace {

struct FamilyCase {
    const char* name;
    TMcNoiseFamily family;
    void (*build)();
    uint8_t ti, ri, baseline;
};

const FamilyCase kFamilies[] = {
    {"plain", TMcNoiseFamily::Plain, &NormalEquationsPlain, 0, 0, 0},
    {"baseline", TMcNoiseFamily::Baseline, &NormalEquationsBaseline, 0, 0, 1},
    {"TI", TMcNoiseFamily::TI, &NormalEquationsTI, 1, 0, 0},
    {"RI", TMcNoiseFamily::RI, &NormalEquationsRI, 0, 1, 0},
    {"TIRI", TMcNoiseFamily::TIRI, &NormalEquationsTIRI, 1, 1, 1},
};

// 7 unknowns on the boundary fixture: more components than the worker counts below, fewer than 8.
DistributionProblem* Problem() {
    return new DistributionProblem(7, 4, 8, 2, 7, &BoundaryKernel,
                                   [](int j, int k) { return NoisyData(0.4, 0.3, 0.5, j, k); });
}

class MonteCarloRhsTest : public ::testing::Test {
  protected:
    void TearDown() override { bFitTINoise = bFitRINoise = bFitBaseline = 0; }
};

} // namespace

TEST_F(MonteCarloRhsTest, EachFamilyReproducesTheBestFitBuilder) {
    for (const FamilyCase& c : kFamilies) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DistributionProblem> p(Problem());
        ASSERT_TRUE(p->allocated);
        fDistributionBaseline = c.family == TMcNoiseFamily::Plain ? 0.01f : 0.0f;
        c.build();
        const std::vector<double> b(pdNormalVector, pdNormalVector + 8);
        const double yy = dSumSquaresData;
        for (int i = 1; i <= 7; ++i)
            pdNormalVector[i] = 0;
        dSumSquaresData = 0;
        MonteCarloRightHandSide(c.family, 0);
        // The builder centres kernels in single precision, the Monte Carlo routine in double.
        for (int i = 1; i <= 7; ++i)
            EXPECT_NEAR(pdNormalVector[i], b[std::size_t(i)], 2e-6 * std::fabs(b[std::size_t(i)]) + 1e-7) << i;
        EXPECT_NEAR(dSumSquaresData, yy, 1e-6 * yy);
    }
}

TEST_F(MonteCarloRhsTest, ThreadedPathEqualsSerialBitForBitAndLeavesInputsExact) {
    for (const FamilyCase& c : kFamilies) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DistributionProblem> p(Problem());
        ASSERT_TRUE(p->allocated);
        const std::vector<float> data = p->Data(), kernels = p->Kernels();
        MonteCarloRightHandSide(c.family, 0);
        const std::vector<double> b(pdNormalVector + 1, pdNormalVector + 8);
        const double yy = dSumSquaresData;
        for (int workers : {1, 2, 3, 12}) {
            SCOPED_TRACE(workers);
            for (int i = 1; i <= 7; ++i)
                pdNormalVector[i] = -1;
            dSumSquaresData = -1;
            MonteCarloRightHandSide(c.family, workers);
            EXPECT_EQ(std::vector<double>(pdNormalVector + 1, pdNormalVector + 8), b);
            EXPECT_EQ(dSumSquaresData, yy);
        }
        EXPECT_EQ(p->Data(), data);
        EXPECT_EQ(p->Kernels(), kernels);
    }
}

TEST_F(MonteCarloRhsTest, WorkerOwnsEveryComponentOfItsResidueAndOnlyOneSumsSquares) {
    std::unique_ptr<DistributionProblem> p(Problem());
    ASSERT_TRUE(p->allocated);
    McNeqSerialTIRI();
    const std::vector<double> b(pdNormalVector + 1, pdNormalVector + 8);
    const double yy = dSumSquaresData;
    for (int i = 1; i <= 7; ++i)
        pdNormalVector[i] = 0;
    McNeqInitTIRI(3);
    McNeqRowsTIRI(2); // components i with i mod 3 = 1: 1, 4, 7
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(pdNormalVector[i] != 0, i % 3 == 1) << i;
    McNeqRowsTIRI(1); // 3, 6
    McNeqRowsTIRI(3); // 2, 5
    McNeqFinishTIRI();
    EXPECT_EQ(std::vector<double>(pdNormalVector + 1, pdNormalVector + 8), b);
    EXPECT_EQ(dSumSquaresData, yy);

    // The owner of component 1 is the only worker whose partial sum counts: without it y'y stays 0.
    McNeqInitPlain(3);
    McNeqRowsPlain(1);
    McNeqRowsPlain(3);
    McNeqFinishPlain();
    EXPECT_EQ(dSumSquaresData, 0.0);
}

TEST_F(MonteCarloRhsTest, FamilyFollowsTheNoiseSwitchesInOrder) {
    struct Switches {
        uint8_t ti, ri, baseline;
        TMcNoiseFamily family;
    };
    const Switches cases[] = {{1, 1, 1, TMcNoiseFamily::TIRI}, {1, 0, 1, TMcNoiseFamily::TI},
                              {0, 1, 1, TMcNoiseFamily::RI},   {0, 0, 1, TMcNoiseFamily::Baseline},
                              {0, 0, 0, TMcNoiseFamily::Plain}};
    for (const Switches& s : cases) {
        bFitTINoise = s.ti;
        bFitRINoise = s.ri;
        bFitBaseline = s.baseline;
        EXPECT_EQ(MonteCarloNoiseFamily(), s.family) << int(s.ti) << int(s.ri) << int(s.baseline);
    }
}

TEST_F(MonteCarloRhsTest, KeptKernelMeansGiveTheSameRightHandSides) {
    std::unique_ptr<DistributionProblem> p(Problem());
    ASSERT_TRUE(p->allocated);
    MonteCarloRightHandSide(TMcNoiseFamily::TIRI, 2);
    const std::vector<double> b(pdNormalVector + 1, pdNormalVector + 8);
    MonteCarloKeepKernelMeans(true);
    for (int pass = 0; pass < 2; ++pass) { // the first pass computes the means, the second reuses them
        MonteCarloRightHandSide(TMcNoiseFamily::TIRI, 2);
        EXPECT_EQ(std::vector<double>(pdNormalVector + 1, pdNormalVector + 8), b) << pass;
    }
    // Other data, same kernels: the reused means still give the builder's right-hand side.
    for (int j = 1; j <= 4; ++j)
        for (int k = 1; k <= 8; ++k)
            ppfGridSignal[j][k] = float(NoisyData(0.2, 0.6, 0.1, j, k));
    MonteCarloRightHandSide(TMcNoiseFamily::TIRI, 2);
    const std::vector<double> kept(pdNormalVector + 1, pdNormalVector + 8);
    MonteCarloKeepKernelMeans(false);
    MonteCarloRightHandSide(TMcNoiseFamily::TIRI, 2);
    EXPECT_EQ(std::vector<double>(pdNormalVector + 1, pdNormalVector + 8), kept);
}
