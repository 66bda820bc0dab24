// The linear solves against independent least squares with the noise as unknowns (the table values), and
// the edge cases of the amplitudes: a fixed baseline, a species without signal in the window, the stored
// total and fractions, the initial-distribution scan in the mean residual.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "distributions/linear_amplitudes.h"
#include "distributions/simulation_arrays.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "linear_fixture.h"

namespace {

class LinearAmplitudesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetModelFlagState();
        bModelDiscreteSpecies = 1;
        bBufferMismatch = 0;
        bConstantSignalSpecies = 0;
        iFirstSimulatedScan = 1;
        for (int k = 1; k <= 4; ++k) {
            pnSpeciesIncluded[k] = 0;
            afSpeciesAmplitude[k] = 0;
            pfConcentration[k] = 0;
        }
        fBaseline = 0;
    }
    void TearDown() override {
        pnSpeciesIncluded[1] = 1;
        for (int k = 2; k <= 4; ++k)
            pnSpeciesIncluded[k] = 0;
        bSolveAmplitudes = 0;
        fBaseline = 0;
    }
};

// 4 scans on r_j = 6.0 + 0.1 j (j = 1..10), window 2..9, two unit boundaries simulated with amplitude 1,
// data 2 B1 + 0.5 B2 + e + noise(s, j).
struct TwoBoundaries : LinearScanSetFixture {
    TwoBoundaries() : LinearScanSetFixture({1000, 2000, 3000, 4000}, 10, 6.0, 7.2, 50000, 6.1, 7.0) {
        Window(2, 9);
        for (int k : {1, 2}) {
            pnSpeciesIncluded[k] = 1;
            afSpeciesAmplitude[k] = 1;
        }
    }
    static double Boundary(int kPrime, int s, int j) {
        const double r = 6.0 + 0.1 * j;
        return 1 / (1 + std::exp((6.0 + 0.1 * kPrime * s - r) / 0.05));
    }
    void Fill(double (*noise)(int s, int j)) {
        for (int s = 1; s <= 4; ++s)
            for (int j = 1; j <= 10; ++j) {
                const float b1 = float(Boundary(1, s, j)), b2 = float(Boundary(3, s, j));
                pppfSpeciesSignal[1][s][j] = b1;
                pppfSpeciesSignal[2][s][j] = b2;
                const double e = 0.004 * ((s + j) % 2 ? -1 : 1) * (1 + (s * j) % 2);
                ppfSignal[s][j] = float(2.0 * b1 + 0.5 * b2 + e + noise(s, j));
            }
        ComputeMeanScanProfile(); // as after a load
    }
};

double Baseline(int, int) { return 0.05; }
double TI(int, int j) { return 0.03 * std::sin(double(j)); }
double RI(int s, int) { return 0.01 * s; }
double TIRI(int s, int j) { return TI(s, j) + RI(s, j); }

TEST_F(LinearAmplitudesTest, AmplitudeVariantsMatchLeastSquaresWithTheNoiseAsUnknowns) {
    struct Case {
        const char* pszName;
        void (*pfnSolve)();
        double (*pfnNoise)(int, int);
        float fFixedBaseline;
        double a1, a2, total, fraction2;
    };
    const Case cases[] = {
        {"SolveAmplitudes", SolveAmplitudes, Baseline, 0.05f, 2.000632, 0.501168, 2.501800, 0.200323},
        {"SolveAmplitudesBaseline", SolveAmplitudesBaseline, Baseline, 0, 1.999791, 0.501259, 2.501050, 0.200419},
        {"SolveAmplitudesTI", SolveAmplitudesTI, TI, 0, 1.999461, 0.501259, 2.500720, 0.200446},
        {"SolveAmplitudesRIBaseline", SolveAmplitudesRIBaseline, RI, 0, 1.999661, 0.501415, 2.501077, 0.200480},
        {"SolveAmplitudesTIRI", SolveAmplitudesTIRI, TIRI, 0, 1.998460, 0.500712, 2.499172, 0.200351},
    };
    for (const Case& c : cases) {
        TwoBoundaries set;
        set.Fill(c.pfnNoise);
        afSpeciesAmplitude[1] = afSpeciesAmplitude[2] = 1;
        fBaseline = c.fFixedBaseline;
        std::vector<float> before;
        for (int s = 1; s <= 4; ++s)
            before.insert(before.end(), ppfGridSignal[s] + 1, ppfGridSignal[s] + 11);
        c.pfnSolve();
        EXPECT_NEAR(afSpeciesAmplitude[1], c.a1, 2e-6) << c.pszName;
        EXPECT_NEAR(afSpeciesAmplitude[2], c.a2, 2e-6) << c.pszName;
        EXPECT_NEAR(pfConcentration[1], c.total, 2e-6) << c.pszName;
        EXPECT_NEAR(pfConcentration[2], c.fraction2, 2e-6) << c.pszName;
        EXPECT_EQ(pfFitVector[9], pfConcentration[1]) << c.pszName;
        EXPECT_EQ(pfFitVector[10], pfConcentration[2]) << c.pszName;
        std::vector<float> after;
        for (int s = 1; s <= 4; ++s)
            after.insert(after.end(), ppfGridSignal[s] + 1, ppfGridSignal[s] + 11);
        EXPECT_EQ(before, after) << c.pszName << ": grid data bit-identical";
        // the fit is the model at the solved amplitudes plus the solved noise: residuals of the size of e
        double rss = 0;
        for (int s = 1; s <= 4; ++s)
            for (int j = 2; j <= 9; ++j)
                rss += std::pow(ppfSignal[s][j] - ppfFit[s][j], 2);
        EXPECT_LT(std::sqrt(rss / 32), 0.0065) << c.pszName;
    }
}

TEST_F(LinearAmplitudesTest, FixedAmplitudeVariantsReproduceTheAddedNoise) {
    // data exactly 2 B1 + 0.5 B2 + noise, simulated at those amplitudes
    struct Case {
        const char* pszName;
        void (*pfnSolve)();
        double (*pfnNoise)(int, int);
        bool bTI, bRI, bBaseline;
    };
    const Case cases[] = {
        {"SolveTI", SolveTI, TI, true, false, false},
        {"SolveTIRI", SolveTIRI, TIRI, true, true, false},
        {"SolveRIBaseline", SolveRIBaseline, RI, false, true, false},
        {"SolveBaseline", SolveBaseline, Baseline, false, false, true},
    };
    for (const Case& c : cases) {
        TwoBoundaries set;
        for (int s = 1; s <= 4; ++s)
            for (int j = 1; j <= 10; ++j) {
                const float b1 = float(2 * set.Boundary(1, s, j)), b2 = float(0.5 * set.Boundary(3, s, j));
                pppfSpeciesSignal[1][s][j] = b1;
                pppfSpeciesSignal[2][s][j] = b2;
                ppfSignal[s][j] = float(b1 + b2 + c.pfnNoise(s, j));
            }
        afSpeciesAmplitude[1] = 2;
        afSpeciesAmplitude[2] = 0.5f;
        for (int s = 1; s <= 4; ++s)
            for (int j = 1; j <= 10; ++j)
                ppfFit[s][j] = pppfSpeciesSignal[1][s][j] + pppfSpeciesSignal[2][s][j]; // fit as simulated
        std::vector<float> before;
        for (int s = 1; s <= 4; ++s)
            before.insert(before.end(), ppfGridSignal[s] + 1, ppfGridSignal[s] + 11);
        fBaseline = 0;
        if (c.pfnSolve == SolveTI) {
            // SolveTI reads the mean profile as last computed
            for (int j = 1; j <= 10; ++j) {
                double sum = 0;
                for (int s = 1; s <= 4; ++s)
                    sum += ppfSignal[s][j];
                pfGridMeanPerPoint[j] = float(sum / 4);
            }
        }
        c.pfnSolve();
        // TI and RI are determined up to a shared constant: compare differences
        for (int j = 3; j <= 9 && c.bTI; ++j)
            EXPECT_NEAR(pfTINoise[j] - pfTINoise[2], TI(1, j) - TI(1, 2), 1e-6) << c.pszName << " j " << j;
        for (int s = 2; s <= 4 && c.bRI; ++s)
            EXPECT_NEAR(pfRINoise[s] - pfRINoise[1], RI(s, 1) - RI(1, 1), 1e-6) << c.pszName << " s " << s;
        if (c.bBaseline) EXPECT_NEAR(fBaseline, 0.05, 1e-6) << c.pszName;
        else EXPECT_EQ(fBaseline, 0.0f) << c.pszName;
        for (int s = 1; s <= 4; ++s)
            for (int j = 2; j <= 9; ++j)
                EXPECT_NEAR(ppfFit[s][j], ppfSignal[s][j], 2e-6) << c.pszName << " s " << s << " j " << j;
        std::vector<float> after;
        for (int s = 1; s <= 4; ++s)
            after.insert(after.end(), ppfGridSignal[s] + 1, ppfGridSignal[s] + 11);
        EXPECT_EQ(before, after) << c.pszName << ": grid data bit-identical";
    }
}

TEST_F(LinearAmplitudesTest, EdgeCasesOfTheAmplitudes) {
    {
        // 2 x unit signal + 0.1 with the baseline fixed at 0.1 gives 2 and the data as fit
        TwoBoundaries set;
        pnSpeciesIncluded[2] = 0;
        for (int s = 1; s <= 4; ++s)
            for (int j = 1; j <= 10; ++j) {
                pppfSpeciesSignal[1][s][j] = float(set.Boundary(1, s, j));
                ppfSignal[s][j] = float(2 * set.Boundary(1, s, j) + 0.1);
            }
        ComputeMeanScanProfile();
        fBaseline = 0.1f;
        SolveAmplitudes();
        EXPECT_NEAR(afSpeciesAmplitude[1], 2.0, 1e-5);
        EXPECT_NEAR(pfConcentration[1], 2.0, 1e-5);
        for (int s = 1; s <= 4; ++s)
            for (int j = 1; j <= 10; ++j)
                EXPECT_NEAR(ppfFit[s][j], ppfSignal[s][j], 1e-5);
    }
    {
        // species 3 is zero on the whole window (nonzero outside it): amplitude 0, the others solved
        TwoBoundaries set;
        set.Fill(Baseline);
        pnSpeciesIncluded[3] = 1;
        afSpeciesAmplitude[3] = 1;
        for (int s = 1; s <= 4; ++s) {
            pppfSpeciesSignal[3][s][1] = 5;
            pppfSpeciesSignal[3][s][10] = 5;
        }
        fBaseline = 0.05f;
        SolveAmplitudes();
        EXPECT_EQ(afSpeciesAmplitude[3], 0.0f);
        EXPECT_NEAR(afSpeciesAmplitude[1], 2.000632, 2e-6);
        EXPECT_NEAR(afSpeciesAmplitude[2], 0.501168, 2e-6);
    }
    // amplitudes 1.0, 0.5, 0.5 are stored as the total 2.0 and the fractions 0.25, 0.25
    pnSpeciesIncluded[1] = pnSpeciesIncluded[2] = pnSpeciesIncluded[4] = 1;
    pnSpeciesIncluded[3] = 0;
    pfConcentration[1] = 1.0f;
    pfConcentration[2] = 0.5f;
    pfConcentration[3] = 7.0f; // not included: untouched
    pfConcentration[4] = 0.5f;
    NormalizeSolvedConcentrations();
    EXPECT_FLOAT_EQ(pfConcentration[1], 2.0f);
    EXPECT_FLOAT_EQ(pfConcentration[2], 0.25f);
    EXPECT_FLOAT_EQ(pfConcentration[3], 7.0f);
    EXPECT_FLOAT_EQ(pfConcentration[4], 0.25f);
    EXPECT_FLOAT_EQ(pfFitVector[9], 2.0f);
    EXPECT_FLOAT_EQ(pfFitVector[12], 0.25f);
}

TEST_F(LinearAmplitudesTest, MeanResidualCountsTheInitialDistributionScan) {
    TwoBoundaries set;
    for (int s = 1; s <= 4; ++s)
        for (int j = 1; j <= 10; ++j) {
            ppfSignal[s][j] = 1.0f;
            ppfFit[s][j] = s == 1 ? 1.0f : 0.8f; // scan 1 copied as the initial distribution
        }
    iFirstSimulatedScan = 2;
    EXPECT_NEAR(MeanResidual(), 0.2 * 3 / 4, 1e-6);
    // the baseline goes to the simulated scans only
    fBaseline = 0.5f;
    AddBaselineToFit();
    EXPECT_EQ(ppfFit[1][5], 1.0f);
    EXPECT_EQ(ppfFit[2][5], 1.3f);
}

} // namespace
