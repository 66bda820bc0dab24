// The linear solves against independent least squares with the noise as unknowns (the table values), and
// the edge cases of the amplitudes: a fixed baseline, a species without signal in the window, the stored
// total and fractions, the initial-distribution scan in the mean residual.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "distributions/linear_amplitudes.h"
#include "distributions/simulation_arrays.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "linear_fixture.h"
#include "numerics/interpolation.h"
#include "tests/support/store_access.h"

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
            Writable(pfConcentration)[k] = 0;
        }
        Writable(fBaseline) = 0;
    }
    void TearDown() override {
        pnSpeciesIncluded[1] = 1;
        for (int k = 2; k <= 4; ++k)
            pnSpeciesIncluded[k] = 0;
        bSolveAmplitudes = 0;
        Writable(fBaseline) = 0;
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
        Writable(fBaseline) = c.fFixedBaseline;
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
        Writable(fBaseline) = 0;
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

// The noise models of the reference solve.
enum class Noise { kFixedBaseline, kBaseline, kTI, kRI, kTIRI };

// The least-squares problem solved the plain way, in double: data and unit-amplitude species centred
// explicitly for the noise model over the window, the normal equations of the centred values solved by
// elimination, the noise from the residuals, and the fit resampled term by term onto each scan's radii.
struct Reference {
    std::vector<double> a;                 // [i] amplitude of species i + 1
    std::vector<double> ti, ri;            // [j], [s] (1-based, 0 unused)
    std::vector<std::vector<float>> fit;   // [s][p]
    double baseline = 0;
};

// bSolve false: the amplitudes as simulated (afSpeciesAmplitude), only the noise is solved. bScanPoints (a
// fixed or free baseline only): the normal equations on the fit-limit points of the scans' own radii, the
// data as they are and the species resampled onto the radii as the fit takes them.
Reference SolvePlainly(Noise noise, const std::vector<int>& species, double fixedBaseline, int j1, int j2,
                       bool bSolve, bool bScanPoints = false) {
    const int S = nScans, G = nGridPoints, n = int(species.size());
    const double W = j2 - j1 + 1;
    auto unit = [&](int i, int s, int j) {
        const int k = species[std::size_t(i)];
        return double(pppfSpeciesSignal[k][s][j]) / afSpeciesAmplitude[k];
    };
    // centre(f)(s, j): f minus its means over the window as the noise model takes them
    auto centre = [&](auto f) {
        std::vector<double> scanMean(std::size_t(S) + 1, 0.0), radiusMean(std::size_t(G) + 1, 0.0);
        double grand = 0;
        for (int s = 1; s <= S; ++s)
            for (int j = 1; j <= G; ++j) {
                radiusMean[std::size_t(j)] += f(s, j) / S;
                if (j >= j1 && j <= j2) scanMean[std::size_t(s)] += f(s, j) / W, grand += f(s, j) / (W * S);
            }
        return [=](int s, int j) {
            switch (noise) {
            case Noise::kFixedBaseline: return f(s, j);
            case Noise::kBaseline: return f(s, j) - grand;
            case Noise::kTI: return f(s, j) - radiusMean[std::size_t(j)];
            case Noise::kRI: return f(s, j) - scanMean[std::size_t(s)];
            case Noise::kTIRI: break;
            }
            return f(s, j) - scanMean[std::size_t(s)] - radiusMean[std::size_t(j)] + grand;
        };
    };
    const auto y = centre([&](int s, int j) {
        return double(ppfGridSignal[s][j]) - (noise == Noise::kFixedBaseline ? fixedBaseline : 0.0);
    });
    std::vector<std::vector<double>> M(std::size_t(n), std::vector<double>(std::size_t(n) + 1, 0.0));
    for (int i = 0; i < n; ++i) {
        const auto ui = centre([&, i](int s, int j) { return unit(i, s, j); });
        for (int l = 0; l < n; ++l) {
            const auto ul = centre([&, l](int s, int j) { return unit(l, s, j); });
            for (int s = 1; s <= S; ++s)
                for (int j = j1; j <= j2; ++j)
                    M[std::size_t(i)][std::size_t(l)] += ui(s, j) * ul(s, j);
        }
        for (int s = 1; s <= S; ++s)
            for (int j = j1; j <= j2; ++j)
                M[std::size_t(i)][std::size_t(n)] += ui(s, j) * y(s, j);
    }
    if (bScanPoints) {
        // [i][s][p] unit signal i at the radii of scan s
        std::vector<std::vector<std::vector<double>>> at(std::size_t(n), std::vector<std::vector<double>>(std::size_t(S) + 1));
        std::vector<float> part;
        double yMean = 0, count = 0;
        std::vector<double> uMean(std::size_t(n), 0.0);
        for (int s = 1; s <= S; ++s) {
            part.assign(std::size_t(pnScanPoints[s]) + 1, 0.0f);
            for (int i = 0; i < n; ++i) {
                const int k = species[std::size_t(i)];
                ResampleCurve(pnScanPoints[s], ppfRadius[s], part.data(), G, pfGridRadius, pppfSpeciesSignal[k][s]);
                at[std::size_t(i)][std::size_t(s)].assign(std::size_t(pnScanPoints[s]) + 1, 0.0);
                for (int p = 1; p <= pnScanPoints[s]; ++p)
                    at[std::size_t(i)][std::size_t(s)][std::size_t(p)] = double(part[std::size_t(p)]) / afSpeciesAmplitude[k];
            }
            for (int p = pnFitLeftIndex[s]; p <= pnFitRightIndex[s]; ++p) {
                yMean += ppfSignal[s][p], ++count;
                for (int i = 0; i < n; ++i)
                    uMean[std::size_t(i)] += at[std::size_t(i)][std::size_t(s)][std::size_t(p)];
            }
        }
        const bool free = noise == Noise::kBaseline;
        yMean = free ? yMean / count : fixedBaseline;
        for (int i = 0; i < n; ++i)
            uMean[std::size_t(i)] = free ? uMean[std::size_t(i)] / count : 0.0;
        for (auto& row : M)
            std::fill(row.begin(), row.end(), 0.0);
        for (int s = 1; s <= S; ++s)
            for (int p = pnFitLeftIndex[s]; p <= pnFitRightIndex[s]; ++p)
                for (int i = 0; i < n; ++i) {
                    const double ui = at[std::size_t(i)][std::size_t(s)][std::size_t(p)] - uMean[std::size_t(i)];
                    for (int l = 0; l < n; ++l)
                        M[std::size_t(i)][std::size_t(l)] += ui * (at[std::size_t(l)][std::size_t(s)][std::size_t(p)] - uMean[std::size_t(l)]);
                    M[std::size_t(i)][std::size_t(n)] += ui * (ppfSignal[s][p] - yMean);
                }
    }
    for (int c = 0; c < n; ++c) // elimination without pivoting: the matrix is positive definite
        for (int r = c + 1; r < n; ++r) {
            const double q = M[std::size_t(r)][std::size_t(c)] / M[std::size_t(c)][std::size_t(c)];
            for (int k = c; k <= n; ++k)
                M[std::size_t(r)][std::size_t(k)] -= q * M[std::size_t(c)][std::size_t(k)];
        }
    Reference ref;
    ref.a.assign(std::size_t(n), 0.0);
    for (int r = n - 1; r >= 0 && !bSolve; --r)
        ref.a[std::size_t(r)] = afSpeciesAmplitude[species[std::size_t(r)]];
    for (int r = n - 1; r >= 0 && bSolve; --r) {
        double v = M[std::size_t(r)][std::size_t(n)];
        for (int k = r + 1; k < n; ++k)
            v -= M[std::size_t(r)][std::size_t(k)] * ref.a[std::size_t(k)];
        ref.a[std::size_t(r)] = v / M[std::size_t(r)][std::size_t(r)];
    }
    auto model = [&](int s, int j) {
        double m = 0;
        for (int i = 0; i < n; ++i)
            m += ref.a[std::size_t(i)] * unit(i, s, j);
        return m;
    };
    const bool ti = noise == Noise::kTI || noise == Noise::kTIRI, ri = noise == Noise::kRI || noise == Noise::kTIRI;
    ref.ti.assign(std::size_t(G) + 1, 0.0);
    ref.ri.assign(std::size_t(S) + 1, 0.0);
    double grandResidual = 0;
    for (int s = 1; s <= S; ++s)
        for (int j = 1; j <= G; ++j) {
            const double residual = ppfGridSignal[s][j] - model(s, j);
            if (ti) ref.ti[std::size_t(j)] += residual / S;
            if (ri && j >= j1 && j <= j2) ref.ri[std::size_t(s)] += residual / W;
            if (j >= j1 && j <= j2) grandResidual += residual / (W * S);
        }
    if (noise == Noise::kTIRI)
        for (int j = 1; j <= G; ++j)
            ref.ti[std::size_t(j)] -= grandResidual;
    std::vector<float> curve(std::size_t(G) + 1), part(std::size_t(G) + 1);
    double residualSum = 0, count = 0;
    ref.fit.assign(std::size_t(S) + 1, {});
    for (int s = 1; s <= S; ++s) {
        const int points = pnScanPoints[s];
        std::vector<float>& fit = ref.fit[std::size_t(s)];
        fit.assign(std::size_t(points) + 1, 0.0f);
        for (int term = 0; term <= n; ++term) {
            for (int j = 1; j <= G; ++j)
                curve[std::size_t(j)] = float(term == n ? ref.ti[std::size_t(j)] : ref.a[std::size_t(term)] * unit(term, s, j));
            ResampleCurve(points, ppfRadius[s], part.data(), G, pfGridRadius, curve.data());
            for (int p = 1; p <= points; ++p)
                fit[std::size_t(p)] += part[std::size_t(p)] + (term == n ? float(ref.ri[std::size_t(s)]) : 0.0f);
        }
        for (int p = pnFitLeftIndex[s]; p <= pnFitRightIndex[s]; ++p)
            residualSum += ppfSignal[s][p] - fit[std::size_t(p)], ++count;
    }
    ref.baseline = noise == Noise::kFixedBaseline ? fixedBaseline : noise == Noise::kBaseline ? residualSum / count : 0.0;
    for (int s = 1; s <= S; ++s)
        for (float& v : ref.fit[std::size_t(s)])
            v += float(ref.baseline);
    return ref;
}

// 12 scans on radii a third of a grid step beside the 120 grid points (the fit is resampled), window
// 11..110, three boundaries simulated with amplitudes 0.8, 1.3 and 0.5; data 1.7 U1 + 0.4 U2 + 0.9 U3 of the
// unit boundaries plus TI, RI and a baseline offset and an alternating error of 0.003.
struct ThreeBoundaries : LinearScanSetFixture {
    static constexpr int kScans = 12, kPoints = 120;
    ThreeBoundaries()
        : LinearScanSetFixture(std::vector<double>(kScans, 1000.0), kPoints, 5.9, 7.3, 50000, 6.0, 7.2) {
        Window(11, 110);
        const float amplitude[4] = {0, 0.8f, 1.3f, 0.5f};
        const double centre[4] = {0, 0.05, 0.035, 0.08}, width[4] = {0, 0.04, 0.09, 0.02}, truth[4] = {0, 1.7, 0.4, 0.9};
        const double step = 1.2 / (kPoints - 1);
        for (int s = 1; s <= kScans; ++s) {
            for (int j = 1; j <= kPoints; ++j) {
                double y = 0.02 + 0.03 * std::sin(0.21 * j) + 0.004 * s + 0.003 * ((s + j) % 2 ? 1 : -1);
                for (int k = 1; k <= 3; ++k) {
                    const double r = pfGridRadius[j];
                    const double u = (1 - 0.01 * s) / (1 + std::exp((6.05 + centre[k] * s - r) / width[k]));
                    pppfSpeciesSignal[k][s][j] = float(amplitude[k] * u);
                    y += truth[k] * double(pppfSpeciesSignal[k][s][j]) / amplitude[k];
                }
                ppfSignal[s][j] = float(y);
            }
            for (int p = 1; p <= kPoints; ++p)
                ppfRadius[s][p] = float(pfGridRadius[p] + step / 3);
        }
        for (int k = 1; k <= 3; ++k) {
            pnSpeciesIncluded[k] = 1;
            afSpeciesAmplitude[k] = amplitude[k];
        }
        ComputeMeanScanProfile();
    }
};

// The solves against the plain route on a fixed problem: amplitudes to 1e-6 relative, noise, baseline and
// every fitted point to 2e-6 absolute (signals of order 1, float data). The scans lie beside the grid, so the
// amplitudes without noise terms (on the scans' own points) differ from those of the grid's window.
TEST_F(LinearAmplitudesTest, SolvesAgreeWithTheExplicitlyCentredRoute) {
    struct Case {
        const char* pszName;
        void (*pfnSolve)();
        Noise noise;
        bool bSolved;
        bool bScanPoints = false; // the amplitudes without noise terms are solved on the scans' own points
    };
    const Case cases[] = {
        {"SolveAmplitudes", SolveAmplitudes, Noise::kFixedBaseline, true, true},
        {"SolveAmplitudesBaseline", SolveAmplitudesBaseline, Noise::kBaseline, true, true},
        {"SolveAmplitudesTI", SolveAmplitudesTI, Noise::kTI, true},
        {"SolveAmplitudesRIBaseline", SolveAmplitudesRIBaseline, Noise::kRI, true},
        {"SolveAmplitudesTIRI", SolveAmplitudesTIRI, Noise::kTIRI, true},
        {"SolveTIRI", SolveTIRI, Noise::kTIRI, false},
        {"SolveRIBaseline", SolveRIBaseline, Noise::kRI, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        ThreeBoundaries set;
        Writable(fBaseline) = 0.02f;
        std::vector<float> pfDataBefore;
        for (int s = 1; s <= set.kScans; ++s)
            pfDataBefore.insert(pfDataBefore.end(), ppfSignal[s] + 1, ppfSignal[s] + set.kPoints + 1);
        if (!c.bSolved) Writable(fBaseline) = 0;
        const Reference ref = SolvePlainly(c.noise, {1, 2, 3}, fBaseline, 11, 110, c.bSolved, c.bScanPoints);
        c.pfnSolve();
        for (int k = 1; k <= 3; ++k) {
            const double a = ref.a[std::size_t(k - 1)];
            EXPECT_NEAR(afSpeciesAmplitude[k], a, 1e-6 * std::fabs(a)) << "species " << k;
        }
        const bool ti = c.noise == Noise::kTI || c.noise == Noise::kTIRI, ri = c.noise == Noise::kRI || c.noise == Noise::kTIRI;
        for (int j = 1; j <= set.kPoints; ++j)
            ASSERT_NEAR(pfTINoise[j], ti ? ref.ti[std::size_t(j)] : 0.0, 2e-6) << "TI at " << j;
        for (int s = 1; s <= set.kScans && ri; ++s)
            ASSERT_NEAR(pfRINoise[s], ref.ri[std::size_t(s)], 2e-6) << "RI of scan " << s;
        EXPECT_NEAR(fBaseline, ref.baseline, 2e-6);
        for (int s = 1; s <= set.kScans; ++s)
            for (int p = 1; p <= set.kPoints; ++p)
                ASSERT_NEAR(ppfFit[s][p], ref.fit[std::size_t(s)][std::size_t(p)], 2e-6) << "scan " << s << " point " << p;
        std::vector<float> pfDataAfter;
        for (int s = 1; s <= set.kScans; ++s)
            pfDataAfter.insert(pfDataAfter.end(), ppfSignal[s] + 1, ppfSignal[s] + set.kPoints + 1);
        EXPECT_EQ(pfDataBefore, pfDataAfter) << "data untouched";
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
        Writable(fBaseline) = 0.1f;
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
        Writable(fBaseline) = 0.05f;
        SolveAmplitudes();
        EXPECT_EQ(afSpeciesAmplitude[3], 0.0f);
        EXPECT_NEAR(afSpeciesAmplitude[1], 2.000632, 2e-6);
        EXPECT_NEAR(afSpeciesAmplitude[2], 0.501168, 2e-6);
    }
    {
        // a third species that the noise model absorbs whole (constant within each scan for RI, the same
        // profile in every scan for TI) gets amplitude 0 and leaves the other two as without it
        struct Case {
            const char* pszName;
            void (*pfnSolve)();
            double (*pfnNoise)(int, int);
            float (*pfnThird)(int s, int j);
            double a1, a2;
        };
        const Case cases[] = {
            {"RI", SolveAmplitudesRIBaseline, RI, [](int s, int) { return 0.3f * float(s); }, 1.999661, 0.501415},
            {"TI", SolveAmplitudesTI, TI, [](int, int j) { return 0.2f * float(j); }, 1.999461, 0.501259},
        };
        for (const Case& c : cases) {
            TwoBoundaries set;
            set.Fill(c.pfnNoise);
            pnSpeciesIncluded[3] = 1;
            afSpeciesAmplitude[3] = 1;
            for (int s = 1; s <= 4; ++s)
                for (int j = 1; j <= 10; ++j)
                    pppfSpeciesSignal[3][s][j] = c.pfnThird(s, j);
            c.pfnSolve();
            EXPECT_EQ(afSpeciesAmplitude[3], 0.0f) << c.pszName;
            EXPECT_NEAR(afSpeciesAmplitude[1], c.a1, 2e-6) << c.pszName;
            EXPECT_NEAR(afSpeciesAmplitude[2], c.a2, 2e-6) << c.pszName;
            pnSpeciesIncluded[3] = 0;
        }
    }
    // amplitudes 1.0, 0.5, 0.5 are stored as the total 2.0 and the fractions 0.25, 0.25
    pnSpeciesIncluded[1] = pnSpeciesIncluded[2] = pnSpeciesIncluded[4] = 1;
    pnSpeciesIncluded[3] = 0;
    Writable(pfConcentration)[1] = 1.0f;
    Writable(pfConcentration)[2] = 0.5f;
    Writable(pfConcentration)[3] = 7.0f; // not included: untouched
    Writable(pfConcentration)[4] = 0.5f;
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
    Writable(fBaseline) = 0.5f;
    AddBaselineToFit();
    EXPECT_EQ(ppfFit[1][5], 1.0f);
    EXPECT_EQ(ppfFit[2][5], 1.3f);
}

} // namespace
