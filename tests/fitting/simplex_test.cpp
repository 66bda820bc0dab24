// Nelder-Mead simplex: convergence on functions with known minima (quadratics, Rosenbrock's valley, the NIST
// StRD problem Misra1a), the three ends other than convergence (evaluation limit, collapse, interruption) and
// the geometry and bookkeeping of the trial step.
#include "fitting/simplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fitting/fit_state.h"
#include "numerics/nrutil.h"
#include "numerics/serial_fit_state.h"
#include "tests/numerics/test_support.h"

namespace {

// ---- the objective under test: a plain function of the parameters, with every call recorded ----

typedef double (*TestFunction)(const float* x);

TestFunction pfnFunction = nullptr;
int nDim = 2;                           // dimension of the points recorded
std::vector<std::vector<float>> vCalls; // the points evaluated, in order, as {0, x[1], ..., x[nDim]}
int nAbortAtCall = 0; // > 0: the objective sets bFitAbort at this call, as after a key press

long double Objective(float* x, TXLAWindow*) {
    if (bFitAbort) return 1e10; // an interrupted fit evaluates nothing more
    std::vector<float> point(x, x + 1 + nDim);
    point[0] = 0;
    vCalls.push_back(point);
    const double value = pfnFunction(x);
    if (nAbortAtCall > 0 && int(vCalls.size()) == nAbortAtCall) bFitAbort = 1;
    return value;
}

// 1 + (x - 3)^2 + 2 (y + 1)^2: minimum 1 at (3, -1).
double Quadratic2(const float* x) {
    const double a = x[1] - 3.0, b = x[2] + 1.0;
    return 1 + a * a + 2 * b * b;
}

// 2 + d' A d, d = x - (1, -2, 0.5, 4), A symmetric positive definite (eigenvalues 0.53 to 4.62): minimum 2
// there.
double Quadratic4(const float* x) {
    static const double xmin[5] = {0, 1, -2, 0.5, 4};
    static const double A[5][5] = {
        {0, 0, 0, 0, 0}, {0, 4, 1, 0, 0}, {0, 1, 3, 1, 0}, {0, 0, 1, 2, 0.5}, {0, 0, 0, 0.5, 1}};
    double d[5];
    for (int i = 1; i <= 4; i++)
        d[i] = x[i] - xmin[i];
    double sum = 0;
    for (int i = 1; i <= 4; i++)
        for (int j = 1; j <= 4; j++)
            sum += d[i] * A[i][j] * d[j];
    return 2 + sum;
}

// Rosenbrock's curved valley 100 (y - x^2)^2 + (1 - x)^2: minimum 0 at (1, 1).
double Rosenbrock(const float* x) {
    const double a = double(x[2]) - double(x[1]) * x[1], b = 1.0 - x[1];
    return 100 * a * a + b * b;
}

// NIST StRD Misra1a (lower difficulty): y = b1 (1 - exp(-b2 x)), 14 observations; the objective is the rmsd
// sqrt(RSS / 14). Certified values: b1 = 2.3894212918E+02, b2 = 5.5015643181E-04, RSS = 1.2455138894E-01.
const double kMisraX[14] = {77.6,  114.9, 141.1, 190.8, 239.9, 289.0, 332.8,
                            378.4, 434.8, 477.3, 536.8, 593.1, 689.1, 760.0};
const double kMisraY[14] = {10.07, 14.73, 17.94, 23.93, 29.61, 35.18, 40.02,
                            44.82, 50.76, 55.05, 61.01, 66.40, 75.47, 81.78};
double Misra1aRmsd(const float* b) {
    double rss = 0;
    for (int i = 0; i < 14; i++) {
        const double r = kMisraY[i] - b[1] * (1 - std::exp(-double(b[2]) * kMisraX[i]));
        rss += r * r;
    }
    return std::sqrt(rss / 14);
}

double Constant(const float*) {
    return 7.0;
}

// ---- a simplex of ndim + 1 vertices ----

struct Simplex {
    int ndim;
    float** p;
    float* y;
    explicit Simplex(int n) : ndim(n), p(matrix(1, n + 1, 1, n)), y(vector(1, n + 1)) { nDim = n; }
    ~Simplex() {
        free_matrix(p, 1, ndim + 1, 1, ndim);
        free_vector(y, 1, ndim + 1);
    }
    Simplex(const Simplex&) = delete;
    Simplex& operator=(const Simplex&) = delete;

    // Row 1 = x0, row i + 1 = x0 + step_i along axis i; every row evaluated, as the fit drivers do.
    void Build(const std::vector<float>& x0, const std::vector<float>& step) {
        for (int i = 1; i <= ndim + 1; i++)
            for (int j = 1; j <= ndim; j++)
                p[i][j] = x0[j - 1] + (i == j + 1 ? step[j - 1] : 0.0f);
        for (int i = 1; i <= ndim + 1; i++)
            y[i] = float(pfnFunction(p[i]));
    }
    int Lowest() const {
        int lo = 1;
        for (int i = 2; i <= ndim + 1; i++)
            if (y[i] < y[lo]) lo = i;
        return lo;
    }
    float Highest() const {
        float hi = y[1];
        for (int i = 2; i <= ndim + 1; i++)
            hi = std::max(hi, y[i]);
        return hi;
    }
};

// Counts the hook's calls and keeps the last vertex shown.
int nShown = 0;
std::vector<float> vLastShown;
float fLastShownValue = 0;
void RecordVertex(TXLAWindow*, float* vertex, int ndim, float value) {
    ++nShown;
    vLastShown.assign(vertex + 1, vertex + 1 + ndim);
    fLastShownValue = value;
}

class SimplexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFitState();
        bQuietBatch = 0;
        nSerialFitState = 0;
        vCalls.clear();
        nAbortAtCall = 0;
        nShown = 0;
        vLastShown.clear();
        previousHook = SetSimplexVertexHook(RecordVertex);
    }
    void TearDown() override {
        SetSimplexVertexHook(previousHook);
        ResetFitState();
        bQuietBatch = 0;
        nSerialFitState = 0;
    }
    FitVertexHook previousHook = nullptr;
    tolvex_test::ErrorBoxRecorder boxes;
};

// ---- convergence on known minima ----

struct MinimumCase {
    const char* name;
    TestFunction f;
    std::vector<float> start, step;
    float ftol;
    std::vector<double> xmin, xtol; // expected minimiser and the allowed distance per coordinate
    double fmin, ftolAbs;           // expected minimum value and the allowed excess
};

TEST_F(SimplexTest, ConvergesToKnownMinima) {
    // Tolerances: a value test at ftol leaves f - fmin of order ftol fmin; for a quadratic with curvature k
    // the coordinates then lie within about sqrt(ftol fmin / k). Rosenbrock's minimum 0 ends by the collapse
    // test. Misra1a: the certified standard deviations are 2.7 (b1) and 7.3e-6 (b2); the bounds are 1/25 of
    // them.
    const std::vector<MinimumCase> cases = {
        {"quadratic 2-D", Quadratic2, {0, 0}, {1, 1}, 1e-6f, {3, -1}, {3e-3, 3e-3}, 1.0, 2e-6},
        {"coupled quadratic 4-D",
         Quadratic4,
         {0, 0, 0, 0},
         {1, 1, 1, 1},
         1e-7f,
         {1, -2, 0.5, 4},
         {1e-2, 1e-2, 1e-2, 1e-2},
         2.0,
         2e-5},
        {"Rosenbrock", Rosenbrock, {-1.2f, 1}, {0.5f, 0.5f}, 1e-6f, {1, 1}, {2e-3, 4e-3}, 0.0, 1e-6},
        {"NIST Misra1a, start 2",
         Misra1aRmsd,
         {250, 5e-4f},
         {10, 5e-5f},
         1e-7f,
         {2.3894212918e2, 5.5015643181e-4},
         {0.1, 3e-7},
         std::sqrt(1.2455138894e-1 / 14),
         1e-7},
    };
    for (const MinimumCase& c : cases) {
        SCOPED_TRACE(c.name);
        pfnFunction = c.f;
        const int n = int(c.start.size());
        Simplex s(n);
        s.Build(c.start, c.step);
        // Restart from a fresh simplex around the best vertex (1 % of each coordinate) until a restart no
        // longer lowers the best value, as the fit driver does.
        float previous = s.y[s.Lowest()];
        int runs = 0;
        for (; runs < 20; runs++) {
            vCalls.clear();
            int nfunk = -1;
            NelderMead(nullptr, s.p, s.y, n, c.ftol, Objective, &nfunk);
            EXPECT_EQ(nfunk, int(vCalls.size())) << "the counter counts every evaluation of the run";
            EXPECT_TRUE(boxes.Boxes().empty());
            const int lo = s.Lowest();
            if (RelativeSpread(s.Highest(), s.y[lo]) < c.ftol) { // converged, not collapsed
                EXPECT_EQ(s.y[1], s.y[lo]) << "a converged run leaves the best vertex in row 1";
                EXPECT_LT(RelativeSpread(s.Highest(), s.y[1]), c.ftol);
            }
            const float best = s.y[lo];
            if (runs > 0 && std::fabs(previous - best) <= c.ftol * std::fabs(previous)) break;
            previous = best;
            std::vector<float> x0(s.p[lo] + 1, s.p[lo] + 1 + n), step(n);
            for (int j = 0; j < n; j++)
                step[j] = x0[j] != 0 ? 0.01f * x0[j] : 0.01f;
            s.Build(x0, step);
        }
        EXPECT_LT(runs, 20);
        EXPECT_EQ(nFitRun, runs + 1);
        const int lo = s.Lowest();
        for (int j = 1; j <= n; j++)
            EXPECT_NEAR(s.p[lo][j], c.xmin[j - 1], c.xtol[j - 1]) << "coordinate " << j;
        EXPECT_NEAR(s.y[lo], c.fmin, c.ftolAbs);
        EXPECT_GE(s.y[lo], c.fmin - 1e-6 * std::max(1.0, c.fmin)) << "no value below the true minimum";
        ResetFitState();
    }
}

TEST_F(SimplexTest, QuadraticConvergesInOneRunByTheValueTest) {
    pfnFunction = Quadratic2;
    Simplex s(2);
    s.Build({0, 0}, {1, 1});
    int nfunk = 0;
    NelderMead(nullptr, s.p, s.y, 2, 5e-4f, Objective, &nfunk);
    EXPECT_EQ(nFitRun, 1);
    EXPECT_LT(RelativeSpread(s.Highest(), s.y[1]), 5e-4f);
    EXPECT_EQ(s.Lowest(), 1);
    // ftol 5e-4 on a minimum value of 1 allows f - 1 up to about 1e-3, i.e. |x - 3| up to 0.03 and |y + 1| to
    // 0.02.
    EXPECT_NEAR(s.p[1][1], 3.0, 0.05);
    EXPECT_NEAR(s.p[1][2], -1.0, 0.05);
    EXPECT_LE(s.y[1], 1.001f);
    // The hook saw the best vertex of the last iteration: the one the run returns in row 1.
    EXPECT_EQ(fLastShownValue, s.y[1]);
    EXPECT_EQ(vLastShown, std::vector<float>({s.p[1][1], s.p[1][2]}));
    EXPECT_GT(nShown, 1);
}

// ---- ends other than convergence ----

TEST_F(SimplexTest, EqualValuesEndAtOnceWithRowOneUnchanged) {
    pfnFunction = Quadratic2;
    for (float value : {5.0f, 0.0f}) { // 0: the quotient 0/0 counts as converged
        SCOPED_TRACE(value);
        Simplex s(2);
        const float rows[4][3] = {{0, 0, 0}, {0, 1, 2}, {0, 3, 4}, {0, 5, 6}};
        for (int i = 1; i <= 3; i++) {
            s.p[i][1] = rows[i][1];
            s.p[i][2] = rows[i][2];
            s.y[i] = value;
        }
        vCalls.clear();
        int nfunk = 0;
        NelderMead(nullptr, s.p, s.y, 2, 5e-4f, Objective, &nfunk);
        EXPECT_TRUE(vCalls.empty());
        EXPECT_EQ(nfunk, 0);
        // The last of equal lowest values is the best vertex and goes to row 1.
        EXPECT_EQ(s.p[1][1], 5);
        EXPECT_EQ(s.p[1][2], 6);
        EXPECT_EQ(s.p[3][1], 1);
        EXPECT_EQ(s.p[3][2], 2);
    }
}

TEST_F(SimplexTest, CollapseTestIsRelativeAndAbsoluteForZeroCoordinates) {
    pfnFunction = Quadratic2;
    struct Case {
        const char* name;
        float base[3]; // the best vertex (row 1)
        float offset;  // rows 2 and 3 differ from it by offset (relative, absolute where the coordinate is 0)
        bool collapsed;
    };
    const Case cases[] = {
        {"within 2e-6 relative", {0, 3.0f, -1.0f}, 1.5e-6f, true},
        {"zero coordinate within 2e-6 absolute", {0, 3.0f, 0.0f}, 1.5e-6f, true},
        {"3e-6 relative is apart", {0, 3.0f, -1.0f}, 3e-6f, false},
        {"zero coordinate 3e-6 absolute is apart", {0, 3.0f, 0.0f}, 3e-6f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetFitState();
        Simplex s(2);
        for (int i = 1; i <= 3; i++) {
            for (int j = 1; j <= 2; j++) {
                const float d = (i == j + 1) ? c.offset : 0.0f;
                s.p[i][j] = c.base[j] == 0 ? d : c.base[j] * (1 + d);
            }
            s.y[i] = float(i); // values far apart: the value test fails
        }
        vCalls.clear();
        nAbortAtCall = 1; // a simplex that goes on is stopped after its first evaluation
        int nfunk = 0;
        NelderMead(nullptr, s.p, s.y, 2, 5e-4f, Objective, &nfunk);
        EXPECT_EQ(vCalls.empty(), c.collapsed) << "a collapsed simplex evaluates nothing";
        if (c.collapsed) {
            EXPECT_EQ(s.y[1], 1.0f) << "rows are not reordered after a collapse";
        }
    }
}

TEST_F(SimplexTest, EvaluationLimitEndsTheRun) {
    // A flat objective never improves a vertex, and ftol 0 is never met: only the limit ends the run.
    pfnFunction = Constant;
    for (char quiet : {0, 1}) {
        SCOPED_TRACE(quiet ? "serial fit" : "interactive");
        tolvex_test::RecordedBoxes().clear();
        bQuietBatch = quiet;
        nSerialFitState = 0;
        Simplex s(2);
        s.Build({1, 2}, {1, 1});
        vCalls.clear();
        int nfunk = 0;
        NelderMead(nullptr, s.p, s.y, 2, 0.0f, Objective, &nfunk);
        EXPECT_EQ(nfunk, kSimplexEvaluationLimit);
        EXPECT_EQ(int(vCalls.size()), kSimplexEvaluationLimit);
        EXPECT_EQ(s.p[2][1], 2.0f) << "the simplex is left as it was";
        if (quiet) {
            EXPECT_TRUE(boxes.Boxes().empty());
            EXPECT_EQ(nSerialFitState, 10);
        } else {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Text(), "Nelder-Mead not converged");
            EXPECT_EQ(boxes.Boxes()[0].fatal, 0);
            EXPECT_EQ(nSerialFitState, 0);
        }
    }
}

TEST_F(SimplexTest, InterruptionEndsAtTheNextLoopTestKeepingTheBestVertex) {
    pfnFunction = Rosenbrock;
    Simplex s(2);
    s.Build({-1.2f, 1}, {0.5f, 0.5f});
    const float startBest = s.y[s.Lowest()];
    nAbortAtCall = 25;
    int nfunk = 0;
    NelderMead(nullptr, s.p, s.y, 2, 1e-6f, Objective, &nfunk);
    EXPECT_EQ(bFitAbort, 1);
    EXPECT_EQ(int(vCalls.size()), nAbortAtCall) << "nothing is evaluated after the key press";
    EXPECT_LE(nfunk - nAbortAtCall, 2 + 2) << "at most the rest of that iteration (contraction and a shrink)";
    const int shownBefore = nShown;
    EXPECT_GT(shownBefore, 5);
    // The best vertex is still there, and its value is its own.
    const int lo = s.Lowest();
    EXPECT_LE(s.y[lo], fLastShownValue);
    EXPECT_LT(s.y[lo], startBest);
    EXPECT_FLOAT_EQ(s.y[lo], float(Rosenbrock(s.p[lo])));
    // A further run with the stop request still set does nothing.
    vCalls.clear();
    NelderMead(nullptr, s.p, s.y, 2, 1e-6f, Objective, &nfunk);
    EXPECT_TRUE(vCalls.empty());
    EXPECT_EQ(nShown, shownBefore);
}

// ---- the trial step ----

TEST_F(SimplexTest, TrialStepReflectsExpandsAndContractsAboutTheCentroid) {
    // Rows (0,0), (2,0), (0,4); the highest is row 3 and the centroid of the others c = (1,0). The trial
    // point is c + fac (p3 - c): fac -1 -> (2,-4), fac 2 -> (-1,8), fac 0.5 -> (0.5,2).
    struct Case {
        float fac;
        float x, y;
        double value; // the trial value the objective returns
        bool replaces;
    };
    const Case cases[] = {{-1.0f, 2, -4, 3.0, true},
                          {2.0f, -1, 8, 4.5, true},
                          {0.5f, 0.5f, 2, 10.0, false},
                          {-1.0f, 2, -4, 5.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fac);
        static double trialValue;
        trialValue = c.value;
        pfnFunction = [](const float*) { return trialValue; };
        Simplex s(2);
        const float rows[4][2] = {{0, 0}, {0, 0}, {2, 0}, {0, 4}};
        float psum[3] = {0, 0, 0};
        for (int i = 1; i <= 3; i++) {
            s.p[i][1] = rows[i][0];
            s.p[i][2] = rows[i][1];
            s.y[i] = float(i + 2); // 3, 4, 5: row 3 is the highest
            psum[1] += rows[i][0];
            psum[2] += rows[i][1];
        }
        vCalls.clear();
        const float ytry = NelderMeadTrial(nullptr, s.p, s.y, psum, 2, Objective, 3, c.fac);
        ASSERT_EQ(vCalls.size(), 1u);
        EXPECT_FLOAT_EQ(vCalls[0][1], c.x);
        EXPECT_FLOAT_EQ(vCalls[0][2], c.y);
        EXPECT_EQ(ytry, float(c.value));
        if (c.replaces) {
            EXPECT_EQ(s.y[3], float(c.value));
            EXPECT_FLOAT_EQ(s.p[3][1], c.x);
            EXPECT_FLOAT_EQ(s.p[3][2], c.y);
        } else {
            EXPECT_EQ(s.y[3], 5.0f) << "a trial not below the highest value changes nothing";
            EXPECT_EQ(s.p[3][2], 4.0f);
        }
        // psum stays the column sums of the rows.
        EXPECT_FLOAT_EQ(psum[1], s.p[1][1] + s.p[2][1] + s.p[3][1]);
        EXPECT_FLOAT_EQ(psum[2], s.p[1][2] + s.p[2][2] + s.p[3][2]);
    }
}

TEST_F(SimplexTest, DefaultHookShowsTheBestValueAsTheCurrentRmsd) {
    SetSimplexVertexHook(nullptr); // the default: fCurrentRmsd and the (here absent) fit information
    EXPECT_EQ(SetSimplexVertexHook(RecordVertex), &ShowBestVertex);
    SetSimplexVertexHook(nullptr);
    pfnFunction = Quadratic2;
    Simplex s(2);
    s.Build({0, 0}, {1, 1});
    int nfunk = 0;
    NelderMead(nullptr, s.p, s.y, 2, 5e-4f, Objective, &nfunk);
    EXPECT_EQ(fCurrentRmsd, s.y[1]);
}

TEST_F(SimplexTest, RelativeSpread) {
    EXPECT_EQ(RelativeSpread(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(RelativeSpread(3, 1), 1.0f);
    EXPECT_FLOAT_EQ(RelativeSpread(-1, 1), 2.0f);
    const double a = 1.001f; // the float nearest 1.001
    EXPECT_FLOAT_EQ(RelativeSpread(1.001f, 1), float(2 * (a - 1) / (a + 1)));
}

// ---- the restarted simplex of the fits ----

// Rosenbrock's valley from (-1.2, 1): restarts around the best row of each run until two runs agree (value
// and vertex within 1e-4 relative); the fit ends at the minimum (1, 1) within 0.01 and 0.02, after at least
// one restart, with the best vertex written back. A restart evaluates its kept row again only when asked to.
TEST_F(SimplexTest, RestartedSimplexSettlesAtTheMinimumAfterRestarts) {
    for (const bool reevaluate : {true, false}) {
        SCOPED_TRACE(reevaluate ? "every row evaluated" : "kept row keeps its value");
        pfnFunction = Rosenbrock;
        vCalls.clear();
        nFitRun = 0;
        Simplex s(2);
        s.p[1][1] = -1.2f;
        s.p[1][2] = 1.0f;
        std::vector<int> keeps;
        std::vector<float> keptVertex;
        std::size_t callsBefore = 0;
        int keptEvaluated = 0;
        TSimplexRestartSteps steps;
        steps.reevaluateKeptRow = reevaluate;
        steps.spread = [&](float** p, int n, int keep) {
            keeps.push_back(keep);
            keptVertex.assign(p[keep], p[keep] + n + 1);
            keptVertex[0] = 0;
            callsBefore = vCalls.size();
            int axis = 0;
            for (int i = 1; i <= n + 1; ++i) {
                if (i == keep) continue;
                ++axis;
                for (int j = 1; j <= n; ++j)
                    p[i][j] = p[keep][j] + (j == axis ? 0.1f : 0.0f);
            }
        };
        std::vector<float> written;
        steps.writeBack = [&](float* vertex) { written.assign(vertex + 1, vertex + 3); };
        float previous = 0;
        std::vector<float> previousVertex;
        steps.settled = [&](float value, const float* vertex, bool first) {
            // the rows evaluated right after the spread: the kept one among them?
            const std::size_t rows = first || reevaluate ? 3 : 2;
            for (std::size_t k = callsBefore; !first && k < callsBefore + rows; ++k)
                keptEvaluated += vCalls[k] == keptVertex;
            bool same = !first && std::fabs(value - previous) <= 1e-4f * std::fabs(previous) + 1e-9f;
            for (int j = 1; same && j <= 2; ++j)
                same = std::fabs(vertex[j] - previousVertex[std::size_t(j)]) <= 1e-4f * std::fabs(vertex[j]);
            previous = value;
            previousVertex.assign(vertex, vertex + 3);
            return same;
        };
        int evaluations = 0;
        const int best = RestartedSimplex(nullptr, s.p, s.y, 2, 1e-8f, &Objective, &evaluations, nullptr, steps);
        EXPECT_NEAR(s.p[best][1], 1.0, 0.01);
        EXPECT_NEAR(s.p[best][2], 1.0, 0.02);
        EXPECT_LT(s.y[best], 1e-4);
        EXPECT_EQ(written, std::vector<float>({s.p[best][1], s.p[best][2]}));
        ASSERT_GE(keeps.size(), 2u) << "at least one restart";
        EXPECT_EQ(keeps[0], 1);
        EXPECT_EQ(nFitRun, int(keeps.size()));
        EXPECT_EQ(keptEvaluated, reevaluate ? int(keeps.size()) - 1 : 0);
    }
}

} // namespace
