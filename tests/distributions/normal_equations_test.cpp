// The normal equations of the distribution problem: noise elimination against an explicit least-squares fit
// with the noise as unknowns, restoration of data and kernels, interruption, the fixed buffer column, the
// time course, the storage layout and the debugging files.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "distributions/distribution_state.h"
#include "distributions/nnls.h"
#include "distributions/normal_equation_threads.h"
#include "distributions/normal_equations.h"
#include "distributions/regularization.h"
#include "fitting/fit_state.h"
#include "fitting/parameter_store.h"
#include "numerics/error_box.h"
#include "numerics/progress_clock.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "platform/dc.h"
#include "platform/script_gtest.h"
#include "platform/window.h"
#include "tests/distributions/distribution_fixture.h"
#include "tests/support/store_access.h"

namespace {

class NormalEquationsTest : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        InstallUserInterfaceServices();
    }
    void TearDown() override {
        SetErrorBoxHandler(nullptr);
        SetKeyPollHook(nullptr);
        bFitRunning = 0;
        hProgressDC = nullptr;
        TScriptedTest::TearDown();
    }
};

DistributionProblem* NoiseFixture(double c1 = 0.4, double c2 = 0.3, double c3 = 0.5) {
    return new DistributionProblem(3, 4, 8, 2, 7, &BoundaryKernel,
                                   [=](int j, int k) { return NoisyData(c1, c2, c3, j, k); });
}

struct BuilderCase {
    const char* name;
    void (*build)();
    double x[3];
    double chi2;
    double sumSquares;
};

// Reference: the x part of the explicit least-squares fit of the fixture with the noise terms as further
// unknowns (plain: none; baseline: one constant; TI: one per radius of the window; RI: one per scan; TI+RI:
// both), computed independently; all x are positive, so NNLS meets the unconstrained fit.
const BuilderCase kBuilders[] = {
    {"plain", &NormalEquationsPlain, {0.484418, 0.230342, 0.526912}, 5.064635e-2, 7.636502},
    {"baseline", &NormalEquationsBaseline, {0.388297, 0.259546, 0.517915}, 1.042294e-2, 2.933125},
    {"TI", &NormalEquationsTI, {0.355749, 0.269644, 0.502641}, 3.682003e-3, 1.930600},
    {"RI", &NormalEquationsRI, {0.408171, 0.296613, 0.527276}, 3.091599e-3, 1.216020},
    {"TIRI", &NormalEquationsTIRI, {0.419201, 0.298507, 0.534475}, 1.687212e-3, 0.213495},
};

} // namespace

TEST_F(NormalEquationsTest, EachNoiseModelGivesTheExplicitLeastSquaresSolution) {
    for (const BuilderCase& c : kBuilders) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DistributionProblem> p(NoiseFixture());
        ASSERT_TRUE(p->allocated);
        c.build();
        EXPECT_NEAR(dSumSquaresData, c.sumSquares, 1e-5 * c.sumSquares);
        AddRegularizationMatrix(0);
        ASSERT_TRUE(NNLS());
        for (int i = 1; i <= 3; ++i)
            EXPECT_NEAR(pdSolution[i], c.x[i - 1], 1e-5) << "x" << i;
        EXPECT_NEAR(ChiSquareFromNormalEquations(), c.chi2, 1e-5 * c.chi2);
        EXPECT_EQ(dDistributionChiSquare, ChiSquareFromNormalEquations());
        for (int i = 1; i <= 3; ++i)
            for (int m = 1; m <= 3; ++m)
                EXPECT_EQ(ppdNormalMatrix[i][m], ppdNormalMatrix[m][i]);
    }
}

TEST_F(NormalEquationsTest, NoiseMeansCoverEveryRadiusAndTheWindowOfEachScan) {
    for (void (*build)() : {&NormalEquationsTI, &NormalEquationsRI, &NormalEquationsTIRI}) {
        std::unique_ptr<DistributionProblem> p(NoiseFixture());
        build();
        if (build != &NormalEquationsRI)
            for (int k = 1; k <= 8; ++k) { // time-invariant noise: over the scans, at every radius
                double s = 0, sk = 0;
                for (int j = 1; j <= 4; ++j) {
                    s += float(NoisyData(0.4, 0.3, 0.5, j, k));
                    sk += float(BoundaryKernel(2, j, k));
                }
                EXPECT_NEAR(pdDataRadiusMean[k], s / 4, 1e-6) << k;
                EXPECT_NEAR(ppdKernelRadiusMean[2][k], sk / 4, 1e-6) << k;
            }
        if (build != &NormalEquationsTI)
            for (int j = 1; j <= 4; ++j) { // radially invariant noise: over the fit window of each scan
                double s = 0, sk = 0;
                for (int k = 2; k <= 7; ++k) {
                    s += float(NoisyData(0.4, 0.3, 0.5, j, k));
                    sk += float(BoundaryKernel(3, j, k));
                }
                EXPECT_NEAR(pdDataScanMean[j], s / 6, 1e-6) << j;
                EXPECT_NEAR(ppdKernelScanMean[3][j], sk / 6, 1e-6) << j;
            }
    }
}

TEST_F(NormalEquationsTest, BuildersRestoreDataAndKernels) {
    for (const BuilderCase& c : kBuilders) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DistributionProblem> p(NoiseFixture());
        const std::vector<float> data = p->Data(), kernels = p->Kernels();
        c.build();
        const std::vector<float> dataAfter = p->Data(), kernelsAfter = p->Kernels();
        // Only the baseline builder centres in place; the others leave data and kernels untouched.
        const bool bInPlace = c.build == &NormalEquationsBaseline;
        for (size_t q = 0; q < data.size(); ++q) {
            if (!bInPlace)
                EXPECT_EQ(dataAfter[q], data[q]) << q;
            else
                EXPECT_NEAR(dataAfter[q], data[q], 4e-7 * std::fabs(data[q]) + 1e-7) << q;
        }
        for (size_t q = 0; q < kernels.size(); ++q) {
            if (!bInPlace)
                EXPECT_EQ(kernelsAfter[q], kernels[q]) << q;
            else
                EXPECT_NEAR(kernelsAfter[q], kernels[q], 4e-7 * std::fabs(kernels[q]) + 1e-7) << q;
        }
    }
}

// The baseline centring of the preparation and its undoing at the completion, value by value: each kernel's
// mean is its values over the scans and the fit window added in that order and divided by their count, each
// value in the window becomes float(value - mean) and then float(that + mean), the rest stays; the data
// likewise with their grand mean. To the bit, on rows of 13 radii in the window (groups of four and a rest).
TEST_F(NormalEquationsTest, BaselineCentringTakesEachValueInTurn) {
    constexpr int n = 3, S = 4, R = 16, k1 = 2, k2 = 14;
    std::unique_ptr<DistributionProblem> p(new DistributionProblem(
        n, S, R, k1, k2, &BoundaryKernel, [](int j, int k) { return NoisyData(0.4, 0.3, 0.5, j, k); }));
    ASSERT_TRUE(p->allocated);
    const std::vector<float> kernels = p->Kernels(), data = p->Data();
    auto at = [](int i, int j, int k) { return std::size_t(((i - 1) * S + (j - 1)) * R + (k - 1)); };
    auto meanOf = [&](const std::vector<float>& values, int i) {
        double s = 0;
        for (int j = 1; j <= S; ++j)
            for (int k = k1; k <= k2; ++k)
                s += values[at(i, j, k)];
        return s / double(S * (k2 - k1 + 1));
    };
    PrepareNormalEquations(NoiseVariant::kBaseline);
    std::vector<double> means(n + 1);
    for (int i = 1; i <= n; ++i) {
        means[std::size_t(i)] = meanOf(kernels, i);
        EXPECT_EQ(pdKernelMean[i], means[std::size_t(i)]) << i;
    }
    EXPECT_EQ(dDataMean, meanOf(data, 1));
    std::vector<float> centred = p->Kernels(), centredData = p->Data();
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= S; ++j)
            for (int k = 1; k <= R; ++k) {
                const float v = kernels[at(i, j, k)];
                const bool inside = k >= k1 && k <= k2;
                EXPECT_EQ(centred[at(i, j, k)], inside ? float(double(v) - means[std::size_t(i)]) : v)
                    << i << " " << j << " " << k;
                if (i == 1) {
                    EXPECT_EQ(centredData[at(1, j, k)], inside ? float(double(data[at(1, j, k)]) - dDataMean)
                                                               : data[at(1, j, k)]);
                }
            }
    CompleteNormalEquations(NoiseVariant::kBaseline);
    const std::vector<float> restored = p->Kernels(), restoredData = p->Data();
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= S; ++j)
            for (int k = 1; k <= R; ++k) {
                const float v = centred[at(i, j, k)];
                const bool inside = k >= k1 && k <= k2;
                EXPECT_EQ(restored[at(i, j, k)], inside ? float(double(v) + means[std::size_t(i)]) : v)
                    << i << " " << j << " " << k;
                if (i == 1) {
                    EXPECT_EQ(restoredData[at(1, j, k)],
                              inside ? float(double(centredData[at(1, j, k)]) + dDataMean)
                                     : centredData[at(1, j, k)]);
                }
            }
}

TEST_F(NormalEquationsTest, FoldedNoiseEqualsTheExplicitlyCentredProblem) {
    // 37 unknowns (two tile rows, the second partial) on 5 scans of 30 radii, fit window 3..27: kernels on a
    // large offset that differs by radius and by scan, so the centring takes off most of A'A. Reference: the
    // kernels and the data centred explicitly in long double, then (PA)'(PA), (PA)'(Py) and |Py|^2.
    constexpr int n = 37, S = 5, R = 30, k1 = 3, k2 = 27;
    auto kernel = [](int i, int j, int k) {
        return 2.0 + 0.3 * std::sin(0.4 * k) + 0.1 * j + 1.0 / (1.0 + std::exp((0.5 + 0.05 * i * j - 0.1 * k) / 0.2));
    };
    auto data = [](int j, int k) { return 5.0 + 0.02 * j * j + 0.5 * std::cos(0.3 * k) + 0.01 * ((j * 7 + k * 3) % 5); };
    struct Model {
        const char* name;
        bool bTI, bRI;
        void (*build)();
    };
    const Model kModels[] = {{"TI", true, false, &NormalEquationsTI},
                             {"RI", false, true, &NormalEquationsRI},
                             {"TIRI", true, true, &NormalEquationsTIRI}};
    for (const Model& model : kModels) {
        // The centring of one set of scan rows f(j, k) over the fit window.
        auto centre = [&](auto f) {
            std::vector<long double> c(std::size_t(S) * (k2 - k1 + 1));
            long double grand = 0;
            std::vector<long double> byRadius(R + 1), byScan(S + 1);
            for (int j = 1; j <= S; ++j)
                for (int k = k1; k <= k2; ++k) {
                    const long double v = f(j, k);
                    byRadius[k] += v / S;
                    byScan[j] += v / (k2 - k1 + 1);
                    grand += v / (S * (k2 - k1 + 1));
                }
            for (int j = 1; j <= S; ++j)
                for (int k = k1; k <= k2; ++k) {
                    long double v = f(j, k);
                    if (model.bTI) v -= byRadius[k];
                    if (model.bRI) v -= byScan[j];
                    if (model.bTI && model.bRI) v += grand;
                    c[std::size_t(j - 1) * (k2 - k1 + 1) + (k - k1)] = v;
                }
            return c;
        };
        std::vector<std::vector<long double>> centred(n + 1);
        for (int i = 1; i <= n; ++i)
            centred[i] = centre([&](int j, int k) { return (long double)float(kernel(i, j, k)); });
        const std::vector<long double> y = centre([&](int j, int k) { return (long double)float(data(j, k)); });
        std::vector<long double> refMatrix(std::size_t(n + 1) * (n + 1)), refVector(n + 1);
        long double refSquares = 0, largest = 0, largestVector = 0;
        for (std::size_t t = 0; t < y.size(); ++t)
            refSquares += y[t] * y[t];
        for (int i = 1; i <= n; ++i) {
            for (std::size_t t = 0; t < y.size(); ++t)
                refVector[i] += centred[i][t] * y[t];
            largestVector = std::max(largestVector, std::fabs(refVector[i]));
            for (int m = 1; m <= n; ++m) {
                long double s = 0;
                for (std::size_t t = 0; t < y.size(); ++t)
                    s += centred[i][t] * centred[m][t];
                refMatrix[std::size_t(i) * (n + 1) + m] = s;
                largest = std::max(largest, std::fabs(s));
            }
        }
        bFitTINoise = model.bTI;
        bFitRINoise = model.bRI;
        for (int workers : {0, 1, 3}) { // 0: the single-threaded builder
            SCOPED_TRACE(std::string(model.name) + ", " + std::to_string(workers) + " workers");
            DistributionProblem p(n, S, R, k1, k2, kernel, data);
            if (workers == 0)
                model.build();
            else
                RunNormalEquationsThreadsWith(nullptr, workers);
            ASSERT_FALSE(bAbort);
            for (int i = 1; i <= n; ++i) {
                for (int m = 1; m <= n; ++m)
                    ASSERT_LE(std::fabs(ppdNormalMatrix[i][m] - refMatrix[std::size_t(i) * (n + 1) + m]),
                              1e-10L * largest)
                        << i << "," << m;
                ASSERT_LE(std::fabs(pdNormalVector[i] - refVector[i]), 1e-10L * largestVector)
                    << i;
            }
            EXPECT_LE(std::fabs(dSumSquaresData - refSquares), 1e-10L * refSquares);
        }
    }
    bFitTINoise = bFitRINoise = 0;
}

TEST_F(NormalEquationsTest, FoldedNoiseTermsAreTheDotProductsSummedInTheirOrder) {
    // The kernels' means are their sums in order: at each radius over the scans one by one, in each scan over
    // the fit window as four partial sums over k = 0, 1, 2, 3 mod 4 from its first index, the remainder into
    // the first, then (s0 + s1) + (s2 + s3). The TI+RI matrix is the plain one less the noise terms, each dot
    // product of the means summed the same way. All to the bit, whatever the scans and columns are taken
    // several at a time: 37 unknowns, 5 scans and a fit window of 25 of 30 radii leave a remainder everywhere,
    // and kernel values from 1e-7 to 3e7 make every sum's rounding depend on its order.
    constexpr int n = 37, S = 5, R = 30, k1 = 3, k2 = 27;
    auto kernel = [](int i, int j, int k) { // values of very different size: the order of a sum shows
        return ((i + 2 * j + k) % 3 == 0 ? 3e7 : 1e-7 * k) + 1.0 / (1.0 + std::exp((0.5 + 0.05 * i * j - 0.1 * k) / 0.2));
    };
    auto data = [](int j, int k) { return 5.0 + 0.02 * j * j + 0.5 * std::cos(0.3 * k); };
    auto dot = [](const double* a, const double* b, int from, int to) {
        double s[4] = {0, 0, 0, 0};
        int k = from;
        for (; k + 3 <= to; k += 4)
            for (int l = 0; l < 4; ++l)
                s[l] += a[k + l] * b[k + l];
        for (; k <= to; ++k)
            s[0] += a[k] * b[k];
        return (s[0] + s[1]) + (s[2] + s[3]);
    };
    std::vector<double> plain;
    {
        DistributionProblem p(n, S, R, k1, k2, kernel, data);
        NormalEquationsPlain();
        for (int i = 1; i <= n; ++i)
            plain.insert(plain.end(), ppdNormalMatrix[i] + 1, ppdNormalMatrix[i] + n + 1);
    }
    bFitTINoise = bFitRINoise = 1;
    for (int workers : {0, 2}) { // 0: the single-threaded builder
        SCOPED_TRACE(std::to_string(workers) + " workers");
        DistributionProblem p(n, S, R, k1, k2, kernel, data);
        if (workers == 0)
            NormalEquationsTIRI();
        else
            RunNormalEquationsThreadsWith(nullptr, workers);
        const double L = k2 - k1 + 1;
        // the means: every radius summed over the scans in order; each scan over the fit range as a dot
        for (int i = 1; i <= n; ++i) {
            for (int k = 1; k <= R; ++k) {
                double r = 0;
                for (int j = 1; j <= S; ++j)
                    r += double(pppfKernel[i][j][k]);
                ASSERT_EQ(ppdKernelRadiusMean[i][k], r / S) << i << ", radius " << k;
            }
            for (int j = 1; j <= S; ++j) {
                std::vector<double> row(R + 1), ones(R + 1, 1.0);
                for (int k = 1; k <= R; ++k)
                    row[k] = pppfKernel[i][j][k];
                ASSERT_EQ(ppdKernelScanMean[i][j], dot(row.data(), ones.data(), k1, k2) / L) << i << ", scan " << j;
            }
        }
        for (int i = 1; i <= n; ++i)
            for (int m = 1; m <= i; ++m) {
                double c = 0;
                c += S * dot(ppdKernelRadiusMean[i], ppdKernelRadiusMean[m], k1, k2);
                c += L * dot(ppdKernelScanMean[i], ppdKernelScanMean[m], 1, S);
                c -= S * L * pdKernelMean[i] * pdKernelMean[m];
                const double expected = plain[std::size_t(i - 1) * n + std::size_t(m - 1)] - c;
                ASSERT_EQ(ppdNormalMatrix[i][m], expected) << i << "," << m;
            }
    }
    bFitTINoise = bFitRINoise = 0;
}

TEST_F(NormalEquationsTest, AKeyPressInRowTwoStopsTheBuildAndRestoresTheData) {
    for (const BuilderCase& c : kBuilders) {
        SCOPED_TRACE(c.name);
        double row1, rhs1, ss;
        {
            std::unique_ptr<DistributionProblem> p(NoiseFixture());
            c.build();
            row1 = ppdNormalMatrix[1][1], rhs1 = pdNormalVector[1], ss = dSumSquaresData;
        }
        std::unique_ptr<DistributionProblem> p(NoiseFixture());
        const std::vector<float> data = p->Data(), kernels = p->Kernels();

        TScript::PressKeyAfterPolls(6); // row 1 polls the 4 scans, so poll 6 is the second scan of row 2
        c.build();
        EXPECT_TRUE(bAbort);
        EXPECT_EQ(ppdNormalMatrix[1][1], row1);
        EXPECT_EQ(pdNormalVector[1], rhs1);
        EXPECT_EQ(dSumSquaresData, ss);
        for (int m = 1; m <= 3; ++m)
            EXPECT_EQ(ppdNormalMatrix[3][m], 0.0) << m;
        EXPECT_EQ(pdNormalVector[3], 0.0);
        const std::vector<float> dataAfter = p->Data(), kernelsAfter = p->Kernels();
        for (size_t q = 0; q < data.size(); ++q)
            EXPECT_NEAR(dataAfter[q], data[q], 4e-7 * std::fabs(data[q]) + 1e-7) << q;
        for (size_t q = 0; q < kernels.size(); ++q)
            EXPECT_NEAR(kernelsAfter[q], kernels[q], 4e-7 * std::fabs(kernels[q]) + 1e-7) << q;
        bAbort = false;
    }
}

// The progress line grows as the triangle (i^2 / n^2): the first and the last row are drawn, the rows between only
// once a progress interval has passed since the line before.
TEST_F(NormalEquationsTest, ProgressLineGrowsAsTheTriangleAndHidesDuringFits) {
    std::unique_ptr<DistributionProblem> p(NoiseFixture());
    TFrameWindow window(nullptr, "main");
    TClientDC dc(window);
    hProgressDC = &dc;
    NormalEquationsPlain();
    const auto texts = TScript::Records("text");
    ASSERT_GE(texts.size(), 2u);
    ASSERT_LE(texts.size(), 3u);
    const auto line = [](const char* percent) {
        return std::string("calculating normal equations (") + percent + " percent done - hit any key to interrupt...)";
    };
    EXPECT_EQ(texts.front().sText, line("11")); // n = 3
    EXPECT_EQ(texts.back().sText, line("100"));
    if (texts.size() == 3) {
        EXPECT_EQ(texts[1].sText, line("44"));
    }
    for (const auto& t : texts) {
        EXPECT_EQ(t.x, 10);
        EXPECT_EQ(t.y, 50);
    }

    // a long loop draws its first and last line and one per interval between
    const auto start = std::chrono::steady_clock::now();
    TProgressLineClock clock;
    int drawn = 0;
    const int n = 200000;
    for (int i = 1; i <= n; ++i)
        drawn += clock.Due(i, n) ? 1 : 0;
    const auto intervals = (std::chrono::steady_clock::now() - start) / kProgressInterval;
    EXPECT_GE(drawn, 2);
    EXPECT_LE(drawn, 2 + int(intervals));

    TScript::ClearTranscript();
    bFitRunning = 1;
    NormalEquationsTIRI();
    EXPECT_TRUE(TScript::Records("text").empty());
}

TEST_F(NormalEquationsTest, FixedBufferColumnIsTheTIRIProblemOfTheDataWithoutIt) {
    // reference: TI+RI of y - K1 with the kernels 2 and 3 as a two-unknown problem
    std::vector<double> refMatrix, refVector;
    double refSumSquares;
    {
        DistributionProblem q(
            2, 4, 8, 2, 7, [](int i, int j, int k) { return BoundaryKernel(i + 1, j, k); },
            [](int j, int k) {
                return double(float(NoisyData(0.4, 0.3, 0.5, j, k)) - float(BoundaryKernel(1, j, k)));
            });
        NormalEquationsTIRI();
        for (int i = 1; i <= 2; ++i) {
            refVector.push_back(pdNormalVector[i]);
            for (int m = 1; m <= 2; ++m)
                refMatrix.push_back(ppdNormalMatrix[i][m]);
        }
        refSumSquares = dSumSquaresData;
    }
    std::unique_ptr<DistributionProblem> p(NoiseFixture());
    const std::vector<float> data = p->Data();
    pdNormalVector[3] = 7; // left over from an earlier build
    NormalEquationsFixedBuffer(0.7);
    EXPECT_EQ(bFixedBufferColumn, 1);
    EXPECT_EQ(dFixedBufferConc, 0.7);
    // The fixed-buffer builder centres its kernels in place in float, the TI+RI builder works on them as
    // they are: the two agree to float rounding.
    EXPECT_NEAR(dSumSquaresData, refSumSquares, 1e-7 * refSumSquares);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_NEAR(pdNormalVector[i], refVector[i - 1], 1e-7 * std::fabs(refVector[i - 1]) + 1e-12);
        for (int m = 1; m <= 2; ++m)
            EXPECT_NEAR(ppdNormalMatrix[i][m], refMatrix[2 * (i - 1) + m - 1],
                        1e-7 * std::fabs(refMatrix[0]));
    }
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(ppdNormalMatrix[i][3], 0.0);
        EXPECT_EQ(ppdNormalMatrix[3][i], 0.0);
    }
    EXPECT_EQ(pdNormalVector[3], 0.0);
    const std::vector<float> dataAfter = p->Data();
    for (size_t q = 0; q < data.size(); ++q)
        EXPECT_NEAR(dataAfter[q], data[q], 1e-6) << q;

    // the chi-square runs over the n - 1 unknowns of the system
    pdSolution[1] = 0.3;
    pdSolution[2] = 0.5;
    pdSolution[3] = 0;
    const double chi2 = ChiSquareFromNormalEquations();
    pdSolution[3] = 1e6;
    EXPECT_EQ(ChiSquareFromNormalEquations(), chi2);
}

TEST_F(NormalEquationsTest, TimeCourseUsesOnlyTheScansOfTheWindow) {
    // reference: the baseline equations of the two scans 2 and 3 alone
    std::vector<double> ref;
    {
        DistributionProblem q(
            3, 2, 8, 2, 7, [](int i, int j, int k) { return BoundaryKernel(i, j + 1, k); },
            [](int j, int k) { return NoisyData(0.4, 0.3, 0.5, j + 1, k); });
        NormalEquationsBaseline();
        for (int i = 1; i <= 3; ++i)
            for (int m = 1; m <= 3; ++m)
                ref.push_back(ppdNormalMatrix[i][m]);
        for (int i = 1; i <= 3; ++i)
            ref.push_back(pdNormalVector[i]);
        ref.push_back(dSumSquaresData);
        ref.push_back(dDataMean);
    }
    std::unique_ptr<DistributionProblem> p(NoiseFixture());
    iTimeWindowFirst = 2;
    iTimeWindowLast = 3;
    NormalEquationsTimeCourse();
    std::vector<double> got;
    for (int i = 1; i <= 3; ++i)
        for (int m = 1; m <= 3; ++m)
            got.push_back(ppdNormalMatrix[i][m]);
    for (int i = 1; i <= 3; ++i)
        got.push_back(pdNormalVector[i]);
    got.push_back(dSumSquaresData);
    got.push_back(dDataMean);
    for (size_t q = 0; q < ref.size(); ++q)
        EXPECT_NEAR(got[q], ref[q], 1e-9 * std::fabs(ref[q]) + 1e-12) << q;
}

TEST_F(NormalEquationsTest, StorageIsCarvedInOrderFromOneZeroFilledBlock) {
    const int n = 5, S = 3, R = 7;
    ASSERT_TRUE(AllocKernelMatrix(n, S, R));
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= S; ++j)
            EXPECT_EQ(pppfKernel[i][j] - pppfKernel[1][1], ((i - 1) * S + (j - 1)) * (R + 1));
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= S; ++j)
            for (int k = 0; k <= R; ++k)
                EXPECT_EQ(pppfKernel[i][j][k], 0.0f);
    // a second allocation releases the first
    ASSERT_TRUE(AllocKernelMatrix(n, S, R));
    FreeKernelMatrix(n);
    EXPECT_EQ(pppfKernel, nullptr);
    FreeKernelMatrix(n); // nothing left: does nothing

    // Every allocation after a freed matrix (whose memory may serve again) starts from zeros, whatever the
    // kernels of the matrix before held and whatever its shape.
    struct Shape {
        int n, scans, radii;
    };
    for (const Shape shape : {Shape{n, S, R}, Shape{n, S, R}, Shape{4, 3, 7}, Shape{n, S + 1, R},
                              Shape{2 * n, 2 * S, R}, Shape{1, 1, 2}, Shape{n, S, R}}) {
        SCOPED_TRACE(std::to_string(shape.n) + " x " + std::to_string(shape.scans) + " x " +
                     std::to_string(shape.radii));
        ASSERT_TRUE(AllocKernelMatrix(shape.n, shape.scans, shape.radii));
        for (int i = 1; i <= shape.n; ++i)
            for (int j = 1; j <= shape.scans; ++j)
                for (int k = 0; k <= shape.radii; ++k) {
                    ASSERT_EQ(pppfKernel[i][j][k], 0.0f) << i << "," << j << "," << k;
                    pppfKernel[i][j][k] = float(i + j + k); // the kernels of this Run
                }
        FreeKernelMatrix(shape.n);
    }
    // The same shape takes the kept matrix back, another shape or a release gets new memory; a matrix the
    // size of a c(s) Run (20 MB, mapped on its own) comes zeroed and is kept the same way.
    for (const Shape shape : {Shape{n, S, R}, Shape{200, 50, 500}}) {
        ASSERT_TRUE(AllocKernelMatrix(shape.n, shape.scans, shape.radii));
        float*** kept = pppfKernel;
        float* first = pppfKernel[1][1];
        EXPECT_EQ(pppfKernel[shape.n][shape.scans][shape.radii], 0.0f);
        pppfKernel[shape.n][shape.scans][shape.radii] = 1.0f;
        FreeKernelMatrix(shape.n);
        ASSERT_TRUE(AllocKernelMatrix(shape.n, shape.scans, shape.radii));
        EXPECT_EQ(pppfKernel, kept);
        EXPECT_EQ(pppfKernel[1][1], first);
        EXPECT_EQ(pppfKernel[shape.n][shape.scans][shape.radii], 0.0f);
        FreeKernelMatrix(shape.n);
        ReleaseKernelMatrix();
        EXPECT_EQ(pppfKernel, nullptr);
        ASSERT_TRUE(AllocKernelMatrix(shape.n, shape.scans, shape.radii));
        for (int i = 1; i <= shape.n; i += shape.n > 10 ? 37 : 1)
            for (int j = 1; j <= shape.scans; ++j)
                for (int k = 0; k <= shape.radii; ++k)
                    ASSERT_EQ(pppfKernel[i][j][k], 0.0f) << i << "," << j << "," << k;
        ReleaseKernelMatrix();
        EXPECT_EQ(pppfKernel, nullptr);
    }
    ReleaseKernelMatrix(); // nothing left: does nothing

    ASSERT_TRUE(AllocNormalEquations(n, S, R));
    const long c = n + 1;
    const double* start = ppdKernelScanMean[1];
    EXPECT_EQ(ppdKernelScanMean[2] - start, S + 1);
    EXPECT_EQ(ppdKernelRadiusMean[1] - start, n * (S + 1));
    EXPECT_EQ(ppdKernelRadiusMean[2] - ppdKernelRadiusMean[1], R + 1);
    EXPECT_EQ(pdDataScanMean - ppdKernelRadiusMean[1], n * (R + 1));
    EXPECT_EQ(pdDataRadiusMean - pdDataScanMean, S + 1);
    EXPECT_EQ(pdNormalVector - pdDataRadiusMean, R + 1);
    for (int i = 1; i <= n; ++i)
        EXPECT_EQ(ppdNormalMatrix[i] - pdNormalVector, c * i);
    EXPECT_EQ(ppdWorkMatrix[1] - pdNormalVector, c * (n + 1));
    EXPECT_EQ(pdSolution - ppdWorkMatrix[1], c * n);
    EXPECT_EQ(pdGradient - pdSolution, c);
    EXPECT_EQ(ppdPassiveMatrix[1] - pdGradient, c);
    EXPECT_EQ(pdPassiveVector - ppdPassiveMatrix[1], c * n);
    const double* order[] = {pdPassiveVector, pdCholeskyDiagonal, pdPassiveSolution, pdTrialSolution,
                             pdKernelMean,    pdMaxEntropyWork,   pdSolution2};
    for (int q = 1; q < 7; ++q)
        EXPECT_EQ(order[q] - order[q - 1], c) << q;
    // the whole block: (n + 1)(nScans + 1) + (n + 1)(nRadii + 1) + (3n + 10)(n + 1) doubles, all zero
    const long total = c * (S + 1) + c * (R + 1) + (3 * n + 10) * c;
    EXPECT_EQ(pdSolution2 + c - start, total);
    for (long q = 0; q < total; ++q)
        ASSERT_EQ(start[q], 0.0) << q;
    ASSERT_NE(pnPassiveSet, nullptr);
    FreeNormalEquations(n);
    EXPECT_EQ(pdNormalVector, nullptr);
    EXPECT_EQ(ppdNormalMatrix, nullptr);
    EXPECT_EQ(pnPassiveSet, nullptr);
    FreeNormalEquations(n);
}

TEST_F(NormalEquationsTest, SizeShapeModelsCountTheTwoDimensionalPoints) {
    double x[3], chi2;
    {
        std::unique_ptr<DistributionProblem> p(NoiseFixture());
        NormalEquationsTIRI();
        AddRegularizationMatrix(0);
        NNLS();
        for (int i = 1; i <= 3; ++i)
            x[i - 1] = pdSolution[i];
        chi2 = ChiSquareFromNormalEquations();
    }
    std::unique_ptr<DistributionProblem> p(NoiseFixture());
    nDistributionPoints = 1; // the 1-D count is not the number of unknowns under c(s,f/f0)
    bSizeShapeGrid = 1;
    Writable(nSizeShapePoints) = 3;
    NormalEquationsTIRI();
    AddRegularizationMatrix(0);
    EXPECT_TRUE(NNLS());
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(pdSolution[i], x[i - 1]);
    EXPECT_EQ(ChiSquareFromNormalEquations(), chi2);
    bSizeShapeGrid = 0;
    Writable(nSizeShapePoints) = 0;
}

TEST_F(NormalEquationsTest, RequestFarBeyondMemoryFailsWithoutCrashing) {
    EXPECT_FALSE(AllocKernelMatrix(100000, 1000, 2000));
    EXPECT_EQ(pppfKernel, nullptr);
    EXPECT_TRUE(TScript::Records("box").empty()); // the kernel matrix leaves the report to its caller

    TScript::AnswerBox("Error", "could not allocate arrays, increase memory or take fewer scans", kIdOk);
    EXPECT_FALSE(AllocNormalEquations(100000, 1000, 2000));
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sText, "could not allocate arrays, increase memory or take fewer scans");
    EXPECT_EQ(pdNormalVector, nullptr);
    EXPECT_EQ(pnPassiveSet, nullptr);
}

namespace {
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
std::string Format(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}
} // namespace

TEST_F(NormalEquationsTest, DumpsWriteTheProblemToTheTempFolder) {
    const std::string folder = std::filesystem::absolute("dumps").string() + "/temp/";
    std::filesystem::remove_all("dumps");
    const std::string oldTemp = szTempFolder;
    szTempFolder = folder;
    std::unique_ptr<DistributionProblem> p(NoiseFixture());
    float grid[4] = {0, 1.5f, 2.5f, 3.5f}, values[4] = {0, 0.1f, 0.2f, 0.3f};
    pDistribution[0] = grid;
    pDistribution[1] = values;
    NormalEquationsTIRI();

    bExportMatrices = 0;
    DumpNormalEquations();
    DumpContiSolution();
    EXPECT_FALSE(std::filesystem::exists(folder + "matrix.txt"));

    bExportMatrices = 1;
    DumpNormalEquations();
    DumpContiSolution();
    EXPECT_EQ(ReadFile(folder + "TOLVEXsolution.txt"), "1.000000e-01 \n2.000000e-01 \n3.000000e-01 \n");
    EXPECT_EQ(ReadFile(folder + "grid.txt"), "1.500000e+00\n2.500000e+00\n3.500000e+00\n");
    EXPECT_EQ(ReadFile(folder + "dim.txt"), "1 \n");
    EXPECT_EQ(ReadFile(folder + "npoints.txt"), "24.000000 \n");
    EXPECT_EQ(ReadFile(folder + "ngrid.txt"), "3 \n");
    EXPECT_EQ(ReadFile(folder + "sumsquaredata.txt"), Format("%e \n", dSumSquaresData));
    std::string vector, matrix;
    for (int i = 1; i <= 3; ++i) {
        vector += Format("%e \n", pdNormalVector[i]);
        for (int m = 1; m <= 3; ++m)
            matrix += Format("%e ", ppdNormalMatrix[i][m]);
        matrix += "\n";
    }
    EXPECT_EQ(ReadFile(folder + "vector.txt"), vector);
    EXPECT_EQ(ReadFile(folder + "matrix.txt"), matrix);

    // a file that cannot be created ends the dump there
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "ngrid.txt");
    TScript::AnswerBox("Error", "could not open", kIdOk);
    DumpNormalEquations();
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sText, "\n\aAttention: could not open " + folder + "ngrid.txt");
    EXPECT_TRUE(std::filesystem::exists(folder + "npoints.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder + "sumsquaredata.txt"));

    bExportMatrices = 0;
    pDistribution[0] = pDistribution[1] = nullptr;
    szTempFolder = oldTemp;
}

TEST_F(NormalEquationsTest, TimeWindowFitIsBaselinePlusResampledKernels) {
    std::unique_ptr<DistributionProblem> p(NoiseFixture());
    // the scan set around the grid: two scans of 8 points at r = 6.1 + 0.055 p, in time order 2, 1
    const int points = 8;
    int order[3] = {0, 2, 1}, count[3] = {0, points, points};
    std::vector<float> radius(points + 1), fit1(points + 1), fit2(points + 1), work1(points + 1),
        work2(points + 1);
    for (int q = 1; q <= points; ++q)
        radius[q] = float(6.1 + 0.055 * q);
    float* radii[3] = {nullptr, radius.data(), radius.data()};
    float* fits[3] = {nullptr, fit1.data(), fit2.data()};
    float* work[3] = {nullptr, work1.data(), work2.data()};
    pnScanOrder = order;
    pnScanPoints = count;
    ppfRadius = radii;
    ppfFit = fits;
    ppfModelWork = work;
    iTimeWindowFirst = 1;
    iTimeWindowLast = 1; // position 1 is scan 2
    NormalEquationsTimeCourse();
    const double x[4] = {0, 0.4, 0.0, 0.7};
    for (int i = 1; i <= 3; ++i)
        pdSolution[i] = x[i];
    const float baseline = CalculateTimeWindowFit();
    EXPECT_NEAR(baseline, dDataMean - 0.4 * pdKernelMean[1] - 0.7 * pdKernelMean[3], 1e-6);
    EXPECT_EQ(fDistributionBaseline, baseline);
    for (int q = 1; q <= points; ++q) {
        // the kernels linearly interpolated between the grid radii 6.0 + 0.1 k
        const double r = radius[q];
        const int k = int(std::floor((r - 6.0) / 0.1 + 1e-9));
        const double f = (r - (6.0 + 0.1 * k)) / 0.1;
        double expected = baseline;
        for (int i = 1; i <= 3; ++i)
            expected += x[i] * ((1 - f) * pppfKernel[i][2][k] + f * pppfKernel[i][2][k + 1]);
        EXPECT_NEAR(fit2[q], expected, 2e-6) << q;
        EXPECT_EQ(fit1[q], 0.0f) << q; // scan 1 lies outside the window
    }
    pnScanOrder = nullptr;
    pnScanPoints = nullptr;
    ppfRadius = ppfFit = ppfModelWork = nullptr;
}
