// What a solved distribution becomes: integrals over ranges of a piecewise-linear c against their closed
// forms, the densities of the totals, the point-1 models, and the fitted curves of every noise model
// reproducing data built from known amplitudes and noise.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/parameter_store.h"
#include "numerics/nrutil.h"
#include "numerics/services/preference_values.h"
#include "tests/distributions/scan_set_fixture.h"
#include "tests/support/store_access.h"

namespace {

// A one-dimensional distribution x[1..n], c[1..n] in the grid globals, released at the end.
struct Distribution {
    int n;
    Distribution(const std::vector<float>& x, const std::vector<float>& c) : n(int(x.size())) {
        for (float*& p : pDistribution)
            p = vector(1, n);
        for (int j = 1; j <= n; ++j) {
            pDistribution[0][j] = x[std::size_t(j - 1)];
            pDistribution[1][j] = c[std::size_t(j - 1)];
            pDistribution[2][j] = 0;
        }
        nDistributionPoints = n;
    }
    ~Distribution() {
        for (float*& p : pDistribution) {
            free_vector(p, 1, n);
            p = nullptr;
        }
        nDistributionPoints = 0;
    }
};

class ResultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetModelFlagState();
        bModelDiscreteSpecies = 0;
        bModelContinuous = 1;
        bModelCofS = 1;
        bDlsData = 0;
        bDlsLinearIntegration = 0;
    }
    void TearDown() override {
        ResetModelFlagState();
        bDlsData = 0;
        bDlsLinearIntegration = 1;
    }
};

struct Integral {
    float signal = -1, mean = -1, total = -1, spread = -1, number = -1, z = -1;
};

Integral Integrate(float lo, float hi) {
    Integral r;
    IntegrateDistribution(lo, hi, &r.signal, &r.mean, &r.total, &r.spread, &r.number, &r.z);
    return r;
}

TEST_F(ResultsTest, IntegralsOfAPiecewiseLinearDistribution) {
    Distribution d({1, 2, 3, 4, 5}, {0, 1, 2, 1, 0});
    struct Case {
        float lo, hi;
        double signal, mean, spread, number, z;
    };
    // Closed forms of the integrals of the triangle with its apex at 3 (height 2), total 4.
    const Case cases[] = {
        {1.5f, 3.5f, 2.75, 2.666667, 0.521023, 2.551953, 2.768466},
        {2.2f, 2.6f, 0.56, 2.409524, -1, -1, -1},        // inside one segment
        {0.0f, 5.0f, 4.0, 3.0, std::sqrt(2.0 / 3), 0, 0}, // lo <= 0: no number or z average
        {1.0f, 2.0f, 0.5, 1.666667, -1, -1, -1},          // the segment starting at hi adds nothing
        {4.0f, 5.0f, 0.5, 4.333333, -1, -1, -1},          // the segment ending at lo adds nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lo);
        const Integral r = Integrate(c.lo, c.hi);
        EXPECT_NEAR(r.signal, c.signal, 1e-5);
        EXPECT_NEAR(r.mean, c.mean, 1e-5);
        EXPECT_NEAR(r.total, 4.0, 1e-6);
        if (c.spread >= 0) {
            EXPECT_NEAR(r.spread, c.spread, 1e-5);
        }
        if (c.number >= 0) {
            EXPECT_NEAR(r.number, c.number, 1e-5);
        }
        if (c.z >= 0) {
            EXPECT_NEAR(r.z, c.z, 1e-5);
        }
    }
    // Outputs not given are not written; the first three always are.
    float signal = -1, mean = -1, total = -1, spread = -1;
    IntegrateDistribution(1.5f, 3.5f, &signal, &mean, &total, &spread, nullptr, nullptr);
    EXPECT_NEAR(spread, 0.521023, 1e-5);
    IntegrateDistribution(5.5f, 6.0f, &signal, &mean, &total, &spread, nullptr, nullptr);
    EXPECT_EQ(signal, 0.0f);
    EXPECT_EQ(mean, 0.0f);
    EXPECT_EQ(total, 0.0f) << "an empty range reports a zero total";
}

TEST_F(ResultsTest, LightScatteringMeanIsARadiusAndHasNoSpread) {
    // log10 of the radius in m: -8.5 .. -7.5, a triangle centred on -8 (10 nm).
    Distribution d({-8.5f, -8.0f, -7.5f}, {0, 1, 0});
    bDlsData = 1;
    bModelCofS = 0;
    bModelDlsIRh = 1;
    const Integral r = Integrate(-9, -7);
    EXPECT_NEAR(r.signal, 0.5, 1e-6);
    EXPECT_NEAR(r.mean, 10.0, 1e-3) << "nm";
    EXPECT_EQ(r.spread, 0.0f);
}

TEST_F(ResultsTest, TotalsTurnAmplitudesIntoDensities) {
    struct Case {
        const char* name;
        char* flag;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"c(s)", &bModelCofS, {0.4f, 0.266667f, 0.24f, 0.533333f}},
        {"one discrete component", &bModelCofSDiscrete, {0.1f, 0.4f, 0.24f, 0.533333f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *c.flag = 1;
        Distribution d({1, 1.5f, 2.5f, 4}, {0.1f, 0.2f, 0.3f, 0.4f});
        ComputeDistributionTotals();
        EXPECT_NEAR(fDistributionSum, 1.0, 1e-6);
        for (int j = 1; j <= 4; ++j)
            EXPECT_NEAR(pDistribution[1][j], c.expected[std::size_t(j - 1)], 1e-5) << j;
        *c.flag = 0;
    }
}

TEST_F(ResultsTest, TheDiscreteSpeciesAtPointOneStaysOutOfIntegrals) {
    bModelCofS = 0;
    bModelCofSDiscrete = 1;
    Distribution d({0.3f, 1, 2, 3, 4, 5}, {100, 0, 1, 2, 1, 0});
    const Integral r = Integrate(0, 6);
    EXPECT_NEAR(r.signal, 4.0, 1e-6);
    EXPECT_NEAR(r.total, 4.0, 1e-6);
    IntegralDistribution();
    EXPECT_EQ(pDistribution[1][1], 100.0f) << "the discrete amplitude";
    EXPECT_NEAR(pDistribution[1][6], 4.0, 1e-6) << "the cumulative distribution ends at the total";
    EXPECT_NEAR(pDistribution[1][4], 2.0, 1e-6);
}

// The fits of every noise model to data made from known amplitudes and noise.
void FitKnownAmplitudes(int scans, int points) {
    const int n = 4;
    std::vector<double> times;
    for (int s = 1; s <= scans; ++s)
        times.push_back(600.0 * s);
    ScanSetFixture set(times, points);
    fGridSignalCount = float(scans * points);
    nDistributionPoints = n;
    nRegularizedUnknowns = n;
    bSizeShapeGrid = bFirstGridPointDiscrete = bFixedBufferColumn = bTimeCourseModel = 0;
    ASSERT_TRUE(AllocKernelMatrix(n, scans, points));
    ASSERT_TRUE(AllocNormalEquations(n, scans, points));
    pfTINoise = vector(1, points);
    pfRINoise = vector(1, scans);
    const double x[n + 1] = {0, 0.3, 0.5, 0.2, 0.7};
    for (int i = 1; i <= n; ++i)
        for (int s = 1; s <= scans; ++s)
            for (int k = 1; k <= points; ++k) {
                const double r = pfGridRadius[k];
                pppfKernel[i][s][k] = float(1 / (1 + std::exp(-(r - 6.1 - 0.3 * i * s / scans) / 0.02)));
            }
    struct Case {
        const char* name;
        uint8_t ti, ri, baseline;
        void (*build)();
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, &NormalEquationsPlain},    {"baseline", 0, 0, 1, &NormalEquationsBaseline},
        {"TI", 1, 0, 0, &NormalEquationsTI},          {"RI", 0, 1, 0, &NormalEquationsRI},
        {"TI and RI", 1, 1, 0, &NormalEquationsTIRI},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bFitTINoise = c.ti;
        bFitRINoise = c.ri;
        bFitBaseline = c.baseline;
        Writable(fBaseline) = fDistributionBaseline = c.ti || c.ri ? 0.0f : 0.05f;
        for (int s = 1; s <= scans; ++s)
            for (int k = 1; k <= points; ++k) {
                double y = fBaseline;
                for (int i = 1; i <= n; ++i)
                    y += x[i] * pppfKernel[i][s][k];
                if (c.ti) y += 0.02 * std::sin(k / 3.0);
                if (c.ri) y += 0.01 * std::cos(s);
                ppfSignal[s][k] = float(y);
            }
        c.build();
        for (int i = 1; i <= n; ++i)
            pdSolution[i] = x[i];
        CalculateppAFit();
        double worst = 0;
        for (int s = 1; s <= scans; ++s)
            for (int k = 1; k <= points; ++k)
                worst = std::max(worst, std::fabs(double(ppfFit[s][k]) - ppfSignal[s][k]));
        EXPECT_LT(worst, 1e-5);
        if (c.baseline) {
            EXPECT_NEAR(pfFitVector[15], 0.05, 1e-5);
        }
    }
    bFitTINoise = bFitRINoise = bFitBaseline = 0;
    Writable(fBaseline) = fDistributionBaseline = 0;
    free_vector(pfTINoise, 1, points);
    free_vector(pfRINoise, 1, scans);
    pfTINoise = pfRINoise = nullptr;
    FreeKernelMatrix(n);
    FreeNormalEquations(n);
    nDistributionPoints = 0;
}

// Data y = sum x_j K_j + TI + RI (+ baseline) from known amplitudes: the fits of every noise model equal
// the data, on one thread and with the scans shared out among three workers (a data set large enough to be
// shared: every scan must be fitted once, with its own RI noise).
TEST_F(ResultsTest, FittedCurvesReproduceDataOfKnownAmplitudesAndNoise) {
    struct Layout {
        int scans, points, workers;
    };
    const Layout layouts[] = {{6, 40, 1}, {31, 9000, 1}, {31, 9000, 3}};
    const bool multiThreading = bMultiThreading;
    const int equationThreads = nNormalEquationThreads;
    for (const Layout& z : layouts) {
        SCOPED_TRACE(std::to_string(z.scans) + " scans of " + std::to_string(z.points) + " points, " +
                     std::to_string(z.workers) + " workers");
        bMultiThreading = true;
        nNormalEquationThreads = z.workers;
        FitKnownAmplitudes(z.scans, z.points);
    }
    bMultiThreading = multiThreading;
    nNormalEquationThreads = equationThreads;
}

} // namespace
