// The threaded normal equations against the single-threaded builders (bit for bit while every scan block
// holds one scan, else within the rounding of the additions of the blocks), the same to the bit for every
// number of workers, the interruption by a key press while the user-interface thread waits, and the progress
// lines of the workers.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "distributions/distribution_state.h"
#include "distributions/normal_equation_threads.h"
#include "distributions/normal_equations.h"
#include "fitting/fit_state.h"
#include "fitting/parameter_store.h"
#include "numerics/polling.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "platform/dc.h"
#include "platform/script_gtest.h"
#include "platform/window.h"
#include "plot/progress_line.h"
#include "tests/distributions/distribution_fixture.h"

namespace {

struct Variant {
    const char* name;
    bool bTI, bRI, bBaseline;
};
const Variant kVariants[] = {
    {"plain", false, false, false}, {"baseline", false, false, true}, {"TI", true, false, false},
    {"RI", false, true, false},     {"TIRI", true, true, false},
};

constexpr int kUnknowns = 5, kScans = 6, kRadii = 40;

// Kernels of five boundaries and data of their combination with both noise terms, on 40 radii.
DistributionProblem* Problem() {
    auto kernel = [](int i, int j, int k) {
        const double r = 6.0 + 0.025 * k;
        return 1.0 / (1.0 + std::exp((6.1 + 0.07 * i * j - r) / 0.04));
    };
    auto data = [kernel](int j, int k) {
        double y = 0.02 * j + 0.01 * std::sin(0.3 * k) + 0.003 * (((j * 7 + k * 3) % 5) - 2);
        for (int i = 1; i <= kUnknowns; ++i)
            y += 0.1 * i * kernel(i, j, k);
        return y;
    };
    return new DistributionProblem(kUnknowns, kScans, kRadii, 3, 37, kernel, data);
}

struct Result {
    std::vector<double> matrix, vector;
    double sumSquares = 0;
    std::vector<float> data, kernels;
};

Result Take(const DistributionProblem& p) {
    Result r;
    for (int i = 1; i <= kUnknowns; ++i) {
        r.vector.push_back(pdNormalVector[i]);
        for (int m = 1; m <= kUnknowns; ++m)
            r.matrix.push_back(ppdNormalMatrix[i][m]);
    }
    r.sumSquares = dSumSquaresData;
    r.data = p.Data();
    r.kernels = p.Kernels();
    return r;
}

class NormalEquationThreadsTest : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        InstallUserInterfaceServices();
    }
    void TearDown() override {
        bFitTINoise = bFitRINoise = bFitBaseline = 0;
        SetKeyPollHook(nullptr);
        bFitRunning = 0;
        bShowProgressArc = 0;
        pProgressLine = nullptr;
        hProgressDC = nullptr;
        bAbort = false;
        TScriptedTest::TearDown();
    }
    static void Select(const Variant& v) {
        bFitTINoise = v.bTI;
        bFitRINoise = v.bRI;
        bFitBaseline = v.bBaseline;
    }
};

TEST_F(NormalEquationThreadsTest, EveryWorkerCountGivesTheSingleThreadedResultBitForBit) {
    for (const Variant& v : kVariants) {
        for (double baseline : {0.0, 0.125}) {
            if (baseline != 0 && (v.bTI || v.bRI || v.bBaseline)) continue; // only the plain variant reads it
            Select(v);
            Result single;
            {
                std::unique_ptr<DistributionProblem> p(Problem());
                ASSERT_TRUE(p->allocated);
                fDistributionBaseline = float(baseline);
                BuildNormalEquationsSingle(CurrentNoiseVariant());
                single = Take(*p);
            }
            for (int workers : {1, 2, 7, kUnknowns + 4}) {
                SCOPED_TRACE(std::string(v.name) + " baseline " + std::to_string(baseline) + ", " +
                             std::to_string(workers) + " workers");
                std::unique_ptr<DistributionProblem> p(Problem());
                fDistributionBaseline = float(baseline);
                dSumSquaresData = -1; // what an earlier build left
                RunNormalEquationsThreadsWith(nullptr, workers);
                EXPECT_FALSE(bAbort);
                const Result threaded = Take(*p);
                EXPECT_EQ(threaded.matrix, single.matrix);
                EXPECT_EQ(threaded.vector, single.vector);
                EXPECT_EQ(threaded.sumSquares, single.sumSquares) << "row 1 is worker 2's when N >= 2";
                EXPECT_EQ(threaded.data, single.data) << "the centring is undone as by the single builder";
                EXPECT_EQ(threaded.kernels, single.kernels);
            }
        }
    }
    // The plain variant works on y - baseline: a different baseline gives another sum of squares.
    bFitTINoise = bFitRINoise = bFitBaseline = 0;
    std::unique_ptr<DistributionProblem> p(Problem());
    fDistributionBaseline = 0;
    RunNormalEquationsThreadsWith(nullptr, 2);
    const double ss0 = dSumSquaresData, ab0 = pdNormalVector[1];
    fDistributionBaseline = 0.125f;
    RunNormalEquationsThreadsWith(nullptr, 2);
    EXPECT_LT(dSumSquaresData, ss0);
    EXPECT_LT(pdNormalVector[1], ab0);
    fDistributionBaseline = 0;
}

// Without a fit range no scan block is built: the workers still come to the end (none waits for blocks that
// never come) with what the single-threaded builder gives, for every variant.
TEST_F(NormalEquationThreadsTest, AnEmptyFitRangeEndsWithTheSingleThreadedResult) {
    auto kernel = [](int i, int j, int k) { return 0.01 * i + 0.001 * j * k; };
    auto data = [](int j, int k) { return 0.1 + 0.002 * j * k; };
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        Select(v);
        Result single;
        {
            DistributionProblem p(kUnknowns, kScans, kRadii, 21, 20, kernel, data);
            ASSERT_TRUE(p.allocated);
            BuildNormalEquationsSingle(CurrentNoiseVariant());
            single = Take(p);
        }
        for (int workers : {1, 3}) {
            DistributionProblem p(kUnknowns, kScans, kRadii, 21, 20, kernel, data);
            RunNormalEquationsThreadsWith(nullptr, workers);
            EXPECT_FALSE(bAbort);
            const Result threaded = Take(p);
            EXPECT_EQ(threaded.matrix, single.matrix) << workers;
            EXPECT_EQ(threaded.vector, single.vector) << workers;
            EXPECT_EQ(threaded.sumSquares, single.sumSquares) << workers;
        }
    }
}

TEST_F(NormalEquationThreadsTest, SeveralTilesGiveTheSameMatrixForOneTwoAndFourWorkers) {
    // 37 unknowns span three tile rows with a partial last one; fit windows of 41, 42, 43 and 44 radii leave
    // every remainder of the four partial sums. Against the single builder bit for bit, and against sums in
    // long double to 1e-12 relative.
    constexpr int n = 37, scans = 3, radii = 50;
    auto kernel = [](int i, int j, int k) {
        return 1.0 / (1.0 + std::exp((6.2 + 0.09 * i * j / 3.0 - 6.0 - 0.1 * k) / 0.3)) +
               1e-3 * ((i * k) % 7);
    };
    auto data = [](int j, int k) { return 0.3 + 0.01 * j + 0.2 * std::sin(0.2 * k); };
    for (const Variant& v : kVariants) {
        for (int last : {43, 44, 45, 46}) {
            SCOPED_TRACE(std::string(v.name) + ", fit window 3.." + std::to_string(last));
            Select(v);
            // A new problem for every build: the centring is undone only to float rounding.
            auto problem = [&] {
                auto* p = new DistributionProblem(n, scans, radii, 3, last, kernel, data);
                fDistributionBaseline = v.bTI || v.bRI || v.bBaseline ? 0.0f : 0.0625f;
                return std::unique_ptr<DistributionProblem>(p);
            };
            std::vector<double> single, singleVector;
            std::vector<float> singleKernels; // as the centring and its undoing leave them
            double singleSquares = 0;
            {
                std::unique_ptr<DistributionProblem> p = problem();
                ASSERT_TRUE(p->allocated);
                BuildNormalEquationsSingle(CurrentNoiseVariant());
                for (int i = 1; i <= n; ++i)
                    single.insert(single.end(), ppdNormalMatrix[i] + 1, ppdNormalMatrix[i] + n + 1);
                singleVector.assign(pdNormalVector + 1, pdNormalVector + n + 1);
                singleSquares = dSumSquaresData;
                singleKernels = p->Kernels();
            }
            for (int workers : {1, 2, 4}) {
                SCOPED_TRACE(std::to_string(workers) + " workers");
                std::unique_ptr<DistributionProblem> p = problem();
                // The plain variant's sums in long double.
                std::vector<long double> exact(std::size_t(n) * n), exactVector(n);
                long double exactSquares = 0;
                for (int i = 1; i <= n; ++i)
                    for (int j = 1; j <= scans; ++j)
                        for (int k = 3; k <= last; ++k) {
                            const long double b = (long double)ppfGridSignal[j][k] - fDistributionBaseline;
                            exactVector[std::size_t(i - 1)] += (long double)pppfKernel[i][j][k] * b;
                            if (i == 1) exactSquares += b * b;
                            for (int m = 1; m <= n; ++m)
                                exact[std::size_t(i - 1) * n + std::size_t(m - 1)] +=
                                    (long double)pppfKernel[i][j][k] * pppfKernel[m][j][k];
                        }
                for (int i = 1; i <= n; ++i)
                    for (int m = 1; m <= n; ++m)
                        ppdNormalMatrix[i][m] = -1; // what an earlier build left
                dSumSquaresData = -1;
                RunNormalEquationsThreadsWith(nullptr, workers);
                for (int i = 1; i <= n; ++i) {
                    for (int m = 1; m <= n; ++m) {
                        const double a = ppdNormalMatrix[i][m];
                        ASSERT_EQ(a, single[std::size_t(i - 1) * n + std::size_t(m - 1)]) << i << "," << m;
                        if (!(v.bTI || v.bRI || v.bBaseline)) {
                            const long double e = exact[std::size_t(i - 1) * n + std::size_t(m - 1)];
                            ASSERT_LE(std::fabs((long double)a - e), 1e-12L * std::fabs(e)) << i << "," << m;
                        }
                    }
                    ASSERT_EQ(pdNormalVector[i], singleVector[std::size_t(i - 1)]) << i;
                }
                EXPECT_EQ(dSumSquaresData, singleSquares);
                EXPECT_EQ(p->Kernels(), singleKernels);
                if (!(v.bTI || v.bRI || v.bBaseline)) {
                    for (int i = 1; i <= n; ++i)
                        ASSERT_LE(std::fabs((long double)pdNormalVector[i] - exactVector[std::size_t(i - 1)]),
                                  1e-12L * std::fabs(exactVector[std::size_t(i - 1)]))
                            << i;
                    EXPECT_LE(std::fabs((long double)dSumSquaresData - exactSquares), 1e-12L * exactSquares);
                }
            }
        }
    }
    fDistributionBaseline = 0;
}

TEST_F(NormalEquationThreadsTest, ManyScansGiveTheSameSumsForEveryWorkerCount) {
    // 70 scans (32 blocks of two or three scans) and 37 unknowns (three tile rows): every number of workers
    // gives the same sums to the bit; against the single builder, which adds the scans one by one, the sums
    // differ by the rounding of the additions only: within 1e-13 of the largest element (of the largest
    // A'b, of the sum of squares), and for the plain variant within 1e-12 relative of the sums in long
    // double.
    constexpr int n = 37, scans = 70, radii = 50, first = 3, last = 45;
    auto kernel = [](int i, int j, int k) {
        return 1.0 / (1.0 + std::exp((6.2 + 0.02 * i * j / 3.0 - 6.0 - 0.1 * k) / 0.3)) +
               1e-3 * ((i * k) % 7);
    };
    auto data = [](int j, int k) { return 0.3 + 0.01 * (j % 9) + 0.2 * std::sin(0.2 * k + 0.01 * j); };
    auto take = [&] {
        Result r;
        for (int i = 1; i <= n; ++i) {
            r.vector.push_back(pdNormalVector[i]);
            r.matrix.insert(r.matrix.end(), ppdNormalMatrix[i] + 1, ppdNormalMatrix[i] + n + 1);
        }
        r.sumSquares = dSumSquaresData;
        return r;
    };
    auto largest = [](const std::vector<double>& v) {
        double m = 0;
        for (double x : v)
            m = std::max(m, std::fabs(x));
        return m;
    };
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        Select(v);
        Result single;
        std::vector<long double> exact(std::size_t(n) * n), exactVector(n);
        {
            DistributionProblem p(n, scans, radii, first, last, kernel, data);
            ASSERT_TRUE(p.allocated);
            for (int i = 1; i <= n; ++i)
                for (int j = 1; j <= scans; ++j)
                    for (int k = first; k <= last; ++k) {
                        exactVector[std::size_t(i - 1)] +=
                            (long double)pppfKernel[i][j][k] * ppfGridSignal[j][k];
                        for (int m = 1; m <= n; ++m)
                            exact[std::size_t(i - 1) * n + std::size_t(m - 1)] +=
                                (long double)pppfKernel[i][j][k] * pppfKernel[m][j][k];
                    }
            BuildNormalEquationsSingle(CurrentNoiseVariant());
            single = take();
        }
        Result one;
        for (int workers : {1, 2, 3, 4, 7}) {
            SCOPED_TRACE(std::to_string(workers) + " workers");
            DistributionProblem p(n, scans, radii, first, last, kernel, data);
            RunNormalEquationsThreadsWith(nullptr, workers);
            EXPECT_FALSE(bAbort);
            const Result r = take();
            if (workers == 1) {
                one = r;
                const double scale = largest(single.matrix), vectorScale = largest(single.vector);
                for (std::size_t q = 0; q < r.matrix.size(); ++q)
                    ASSERT_LE(std::fabs(r.matrix[q] - single.matrix[q]), 1e-13 * scale) << q;
                for (std::size_t q = 0; q < r.vector.size(); ++q)
                    ASSERT_LE(std::fabs(r.vector[q] - single.vector[q]), 1e-13 * vectorScale) << q;
                EXPECT_EQ(r.sumSquares, single.sumSquares) << "summed scan after scan as before";
                if (!(v.bTI || v.bRI || v.bBaseline)) {
                    for (std::size_t q = 0; q < r.matrix.size(); ++q)
                        ASSERT_LE(std::fabs((long double)r.matrix[q] - exact[q]),
                                  1e-12L * std::fabs(exact[q]))
                            << q;
                    for (std::size_t q = 0; q < r.vector.size(); ++q)
                        ASSERT_LE(std::fabs((long double)r.vector[q] - exactVector[q]),
                                  1e-12L * std::fabs(exactVector[q]))
                            << q;
                }
                EXPECT_NE(r.matrix, single.matrix) << "blocks of several scans, rounded otherwise";
            } else {
                EXPECT_EQ(r.matrix, one.matrix);
                EXPECT_EQ(r.vector, one.vector);
                EXPECT_EQ(r.sumSquares, one.sumSquares);
            }
        }
    }
}

TEST_F(NormalEquationThreadsTest, TheBuildUsesTheNumberOfThreadsOfThePreferences) {
    // The same result whatever the preference; a count below 1 still builds with one worker.
    bFitTINoise = bFitRINoise = 1;
    Result reference;
    {
        std::unique_ptr<DistributionProblem> p(Problem());
        NormalEquationsTIRI();
        reference = Take(*p);
    }
    const int saved = nNormalEquationThreads;
    for (int threads : {0, 3}) {
        nNormalEquationThreads = threads;
        std::unique_ptr<DistributionProblem> p(Problem());
        RunNormalEquationsThreads(nullptr);
        const Result r = Take(*p);
        EXPECT_EQ(r.matrix, reference.matrix) << threads;
        EXPECT_EQ(r.sumSquares, reference.sumSquares) << threads;
    }
    nNormalEquationThreads = saved;
}

TEST_F(NormalEquationThreadsTest, AKeyPressWhileWaitingStopsTheWorkersAndRestoresDataAndKernels) {
    // Problems large enough that the workers are still busy when the waiting thread first polls: many tiles,
    // and many scans in blocks of several.
    struct Shape {
        int unknowns, scans, radii, workers;
    };
    for (const Shape shape : {Shape{120, 30, 600, 2}, Shape{20, 160, 300, 4}}) {
        for (const Variant& v : kVariants) {
            SCOPED_TRACE(std::string(v.name) + ", " + std::to_string(shape.unknowns) + " unknowns, " +
                         std::to_string(shape.workers) + " workers");
            Select(v);
            auto kernel = [](int i, int j, int k) {
                return 1.0 / (1.0 + std::exp((6.1 + 0.002 * i * (j % 30 + 1) - 6.0 - 0.001 * k) / 0.04));
            };
            DistributionProblem p(
                shape.unknowns, shape.scans, shape.radii, 2, shape.radii - 1, kernel, [](int j, int k) {
                    return 0.01 * (j % 30) + 0.5 / (1 + std::exp((6.3 - 6.0 - 0.001 * k) / 0.05));
                });
            ASSERT_TRUE(p.allocated);
            const std::vector<float> data = p.Data(), kernels = p.Kernels();
            TScript::PressKeyAfterPolls(1);
            RunNormalEquationsThreadsWith(nullptr, shape.workers);
            EXPECT_TRUE(bAbort) << "the key pressed while the user-interface thread waited";
            // Rows left early stay incomplete; the completion still mirrors and undoes the centring.
            const int n = shape.unknowns;
            for (int i = 1; i <= n; ++i)
                for (int m = 1; m <= n; ++m)
                    ASSERT_EQ(ppdNormalMatrix[i][m], ppdNormalMatrix[m][i]) << "the completion mirrors";
            const std::vector<float> dataAfter = p.Data(), kernelsAfter = p.Kernels();
            for (size_t q = 0; q < data.size(); ++q)
                ASSERT_NEAR(dataAfter[q], data[q], 4e-7 * std::fabs(data[q]) + 1e-7) << q;
            for (size_t q = 0; q < kernels.size(); ++q)
                ASSERT_NEAR(kernelsAfter[q], kernels[q], 4e-7 * std::fabs(kernels[q]) + 1e-7) << q;
            bAbort = false;
        }
    }
}

TEST_F(NormalEquationThreadsTest, WorkerProgressLinesAreOffsetSoThatTheyStayLegible) {
    TFrameWindow window(nullptr, "main");
    TClientDC dc(window);
    hProgressDC = &dc;
    const int offsets[8][2] = {{2, 0}, {0, 2}, {-2, 0}, {0, -2}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int k = 0; k < 16; ++k) {
        TScript::ClearTranscript();
        ShowThreadProgress(k, 0.25f);
        const auto texts = TScript::Records("text");
        ASSERT_EQ(texts.size(), 1u) << k;
        EXPECT_EQ(texts[0].sText,
                  "calculating normal equations (25 percent done - hit any key to interrupt...)");
        EXPECT_EQ(texts[0].x, 10 + offsets[k % 8][0]) << k;
        EXPECT_EQ(texts[0].y, 50 + offsets[k % 8][1]) << k;
    }
    // A threaded build draws only lines of its workers; none while a fit runs.
    bFitTINoise = bFitRINoise = bFitBaseline = 0;
    {
        std::unique_ptr<DistributionProblem> p(Problem());
        hProgressDC = &dc; // the problem starts without a context
        TScript::ClearTranscript();
        RunNormalEquationsThreadsWith(nullptr, 2);
        const auto texts = TScript::Records("text");
        ASSERT_FALSE(texts.empty());
        for (const auto& t : texts)
            EXPECT_TRUE((t.x == 10 && t.y == 52) || (t.x == 8 && t.y == 50)) << t.x << "," << t.y;
        TScript::ClearTranscript();
        bFitRunning = 1;
        RunNormalEquationsThreadsWith(nullptr, 2);
        EXPECT_TRUE(TScript::Records("text").empty());
        bFitRunning = 0;
    }
    // With the bar only worker 1 moves it, and no line is written.
    CProgressLine bar;
    bar.Start(dc, 10, 10);
    pProgressLine = &bar;
    bShowProgressArc = 1;
    TScript::ClearTranscript();
    ShowThreadProgress(2, 0.5f);
    EXPECT_EQ(bar.fValue, 0.0f);
    ShowThreadProgress(1, 0.5f);
    EXPECT_EQ(bar.fValue, 0.5f);
    EXPECT_TRUE(TScript::Records("text").empty());
}

} // namespace
