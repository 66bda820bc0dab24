// The error projection and the rmsd maps with the constrained refit replaced by model functions of the fixed
// parameters: the F-test critical rmsd, the limit search against the closed-form limits of a hyperbolic
// rmsd, the map walks and files, and the refit's own guards.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fitting/commands/error_projection.h"
#include "fitting/model_settings.h"
#include "lamm/lamm_settings.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/simulation_arrays.h"
#include "app/ui_mode.h"
#include "tests/app/run_fit_fixture.h"
#include "tests/fitting/number_rows.h"
#include "tests/support/store_access.h"

namespace {

// The model rmsd and a log of the refits.
struct TMock {
    int slotX = 5, slotY = 1;
    double centre = 4.5, scale = 1; // rmsd = sqrt(0.005^2 + 1e-4 ((p - centre) / scale)^2) of slot X
    bool paraboloid = false;       // rmsd = 0.004 + (x - 4.5)^2 + (y - 2)^2 / 100 of slots X and Y
    int failAt = 0;                // the refit with this number returns -1
    bool cannotRun = false;        // every refit returns 0
    std::vector<std::pair<float, float>> points; // (slot X, slot Y) at each refit
    std::vector<float> tolerances;
    std::vector<int> showProgress;
};
TMock mock;

float MockRefit(TXLAWindow*) {
    const float x = pfFitVector[mock.slotX], y = pfFitVector[mock.slotY];
    mock.points.emplace_back(x, y);
    mock.tolerances.push_back(fLammTolerance);
    mock.showProgress.push_back(bShowSimulationProgress);
    if (mock.failAt == int(mock.points.size())) return -1;
    if (mock.cannotRun) return 0;
    if (mock.paraboloid) return float(0.004 + (x - 4.5) * (x - 4.5) + (y - 2.0) * (y - 2.0) / 100);
    const double u = (x - mock.centre) / mock.scale;
    return float(std::sqrt(0.005 * 0.005 + 1e-4 * u * u));
}

// The model rmsd at (x, y) without logging.
float MockRefitAt(float x, float y) {
    const float savedX = pfFitVector[mock.slotX], savedY = pfFitVector[mock.slotY];
    Writable(pfFitVector)[mock.slotX] = x;
    Writable(pfFitVector)[mock.slotY] = y;
    const TMock saved = mock;
    const float rmsd = MockRefit(nullptr);
    mock = saved;
    Writable(pfFitVector)[mock.slotX] = savedX;
    Writable(pfFitVector)[mock.slotY] = savedY;
    return rmsd;
}

// |p - centre| = scale sqrt((c^2 - 0.005^2) / 1e-4): where the model rmsd meets c.
double ClosedFormHalfWidth(double c, double scale) {
    return scale * std::sqrt((c * c - 0.005 * 0.005) / 1e-4);
}

class ErrorProjectionTest : public TRunFitTest {
  protected:
    void SetUp() override {
        TRunFitTest::SetUp();
        mock = TMock{};
        previous = SetConstrainedRefit(&MockRefit);
        if (iUserInterfaceMode) GTEST_SKIP() << "the analysis program";
        LoadScans(2, 20);
        Writable(pfFitVector)[5] = Writable(pfS)[1] = 4.5f;
        Writable(pfFitVector)[1] = Writable(pfMorD)[1] = 66000.0f;
        Writable(pfFitVector)[6] = Writable(pfS)[2] = 2.0f;
        Writable(pnFitVectorFlags)[5] = Writable(pnFitS)[1] = 1;
        Writable(pnFitVectorFlags)[1] = Writable(pnFitMorD)[1] = 1;
        fCurrentRmsd = 0.005f;
    }
    void TearDown() override {
        SetConstrainedRefit(previous);
        bSpeciesByMolarMass = 1;
        TRunFitTest::TearDown();
    }
    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::vector<std::vector<float>> ReadRows(const std::string& path) { return ReadNumberRows(path); }
    RefitFunction previous = nullptr;
};

// 10000 points, P 0.683, rmsd 0.005: F(0.683; 9999, 10000) = 1.009568 and the critical rmsd 0.005024.
TEST_F(ErrorProjectionTest, CriticalRmsdIsTheFTestOfTheFitPoints) {
    EXPECT_NEAR(CriticalRmsd(0.005, 0.683, 10000), 0.005 * std::sqrt(1.009568 * 10000 / 9999), 2e-8);
    EXPECT_NEAR(CriticalRmsd(0.005, 0.683, 10000), 0.005024, 5e-7);
}

// The command: the prompts and their offers by parameter, the question, the result box with the limits of
// the search (closed form 4.5 -+ 0.049166 for s) and the parameter vector back and fixed.
TEST_F(ErrorProjectionTest, ErrorCommandsAskSearchAndReport) {
    FreeScanSet();
    LoadScans(1, 10000);
    const struct {
        int nId;
        uint8_t byMass;
        const char* pszStepPrompt;
        const char* pszStep; // offered
        const char* pszCaption;
        const char* pszFormat; // the result box; the limits within 0.002 test intervals of the closed form
    } kCases[] = {
        {CM_ERROR_OF_S, 1, "test interval for s", "0.01", "calculate error in s", "s = %f [%f, %f] S\n"},
        {CM_ERROR_OF_M, 1, "test interval for M", "100", "calculate error in M", "M = %f [%f, %f] Da\n"},
        {CM_ERROR_OF_M, 0, "test interval for M", "0.01", "calculate error in M",
         "D = %f [%f, %f] 1e-7 cm^2/sec\n"},
    };
    for (const auto& c : kCases) {
        bSpeciesByMolarMass = c.byMass;
        mock = TMock{};
        const double centre = c.nId == CM_ERROR_OF_S ? 4.5 : (c.byMass ? 66000 : 6.155);
        if (c.nId == CM_ERROR_OF_M) {
            mock.slotX = 1;
            mock.centre = centre;
            mock.scale = std::atof(c.pszStep) / 0.01;
            Writable(pfFitVector)[1] = Writable(pfMorD)[1] = float(centre);
        }
        Writable(pnFitVectorFlags)[5] = Writable(pnFitS)[1] = Writable(pnFitVectorFlags)[1] = Writable(pnFitMorD)[1] = 1;
        fCurrentRmsd = 0.005f;
        TScript::ClearTranscript();
        TScript::AnswerInput("0.683");
        TScript::AnswerInput(c.pszStep);
        TScript::AnswerBox(c.pszCaption, "are current parameters best fit? \nuncheck", kIdYes);
        TScript::AnswerBox(c.pszCaption, "critical rmsd value is 0.005024", kIdOk);
        ASSERT_TRUE(pWindow->Find(c.nId));
        const auto inputs = TScript::Records("input");
        ASSERT_EQ(inputs.size(), 2u);
        EXPECT_EQ(inputs[0].sText, "confidence level");
        EXPECT_FLOAT_EQ(std::stof(inputs[0].sDetail), 0.683f);
        EXPECT_EQ(inputs[1].sText, c.pszStepPrompt);
        EXPECT_FLOAT_EQ(std::stof(inputs[1].sDetail), std::stof(c.pszStep));
        EXPECT_EQ(inputs[1].sCaption, c.pszCaption);
        const auto boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 2u);
        float value = 0, lower = 0, upper = 0;
        ASSERT_EQ(std::sscanf(boxes[1].sText.c_str(), c.pszFormat, &value, &lower, &upper), 3) << boxes[1].sText;
        const double unit = mock.scale;
        EXPECT_NEAR(value, centre, 1e-3 * unit);
        EXPECT_NEAR(upper, centre + 0.049166 * unit, 0.002 * unit) << boxes[1].sText;
        EXPECT_NEAR(lower, centre - 0.049166 * unit, 0.002 * unit) << boxes[1].sText;
        EXPECT_NE(boxes[1].sText.find("\n(critical rmsd value is 0.005024)"), std::string::npos);
        EXPECT_FLOAT_EQ(pfFitVector[5], 4.5f);
        EXPECT_FLOAT_EQ(pfFitVector[1], c.nId == CM_ERROR_OF_S ? 66000.0f : float(centre));
        const int slot = c.nId == CM_ERROR_OF_S ? 5 : 1;
        EXPECT_EQ(pnFitVectorFlags[slot], 0);
        EXPECT_EQ(slot == 5 ? pnFitS[1] : pnFitMorD[1], 0);
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }

    // No ends the command before any refit; so does Cancel at a prompt.
    mock = TMock{};
    TScript::ClearTranscript();
    TScript::AnswerInput("0.683");
    TScript::AnswerInput("0.01");
    TScript::AnswerBox("calculate error in s", "are current parameters", kIdNo);
    ASSERT_TRUE(pWindow->Find(CM_ERROR_OF_S));
    TScript::CancelInput();
    ASSERT_TRUE(pWindow->Find(CM_ERROR_OF_S));
    EXPECT_TRUE(mock.points.empty());
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The limit search against the closed form, and its edges: a start already above the critical rmsd, a trial
// that meets it, an aborted refit, a refit that cannot run and an rmsd that never reaches the level.
TEST_F(ErrorProjectionTest, LimitSearchFindsTheCrossingsAndEnds) {
    const float c = float(CriticalRmsd(0.005, 0.683, 10000));
    const double half = ClosedFormHalfWidth(c, 1);
    float lower = -5, upper = -5;
    EXPECT_TRUE(ConfidenceLimitS(pWindow.get(), 0.01f, c, lower, upper));
    EXPECT_NEAR(upper, 4.549166, 0.002);
    EXPECT_NEAR(lower, 4.450834, 0.002);
    EXPECT_NEAR(upper, 4.5 + half, 0.002);
    EXPECT_FLOAT_EQ(pfFitVector[5], 4.5f);
    EXPECT_FLOAT_EQ(pfS[1], 4.5f);
    EXPECT_EQ(pnFitVectorFlags[5], 0);
    EXPECT_EQ(pnFitS[1], 0);

    // Already above at the start: the first trial lies half a step back, p0 + h - h/2.
    mock = TMock{};
    mock.centre = 4.44;
    EXPECT_TRUE(ConfidenceLimitS(pWindow.get(), 0.01f, c, lower, upper));
    ASSERT_GE(mock.points.size(), 2u);
    EXPECT_NEAR(mock.points[1].first, 4.505f, 1e-6f);
    EXPECT_NEAR(upper, 4.44 + half, 0.002); // the nearer crossing

    // A first trial (p0 + 2h) that meets the critical rmsd within 1e-6 is the limit.
    mock = TMock{};
    const float exact = MockRefit(nullptr); // at 4.5
    Writable(pfFitVector)[5] = 4.52f;
    const float atTrial = MockRefit(nullptr);
    Writable(pfFitVector)[5] = 4.5f;
    (void)exact;
    mock = TMock{};
    EXPECT_TRUE(ConfidenceLimitS(pWindow.get(), 0.01f, atTrial, lower, upper));
    EXPECT_FLOAT_EQ(upper, 4.52f);
    ASSERT_GT(mock.points.size(), 1u);
    EXPECT_FLOAT_EQ(mock.points[1].first, 4.52f);

    const struct {
        const char* pszCase;
        int failAt;
        bool cannotRun;
        float level;
        bool completes;
    } kEnds[] = {
        {"aborted refit", 3, false, c, false},
        {"refit cannot run", 0, true, c, true},
        {"level below the minimum rmsd", 0, false, 0.004f, true},
    };
    for (const auto& e : kEnds) {
        mock = TMock{};
        mock.failAt = e.failAt;
        mock.cannotRun = e.cannotRun;
        lower = upper = -5;
        EXPECT_EQ(ConfidenceLimitS(pWindow.get(), 0.01f, e.level, lower, upper), e.completes) << e.pszCase;
        EXPECT_EQ(upper, -5) << e.pszCase; // not reached: left as it was
        EXPECT_EQ(lower, -5) << e.pszCase;
        EXPECT_LE(mock.points.size(), std::size_t(2 * (kLimitSearchMaxRefits + 1))) << e.pszCase;
        EXPECT_FLOAT_EQ(pfFitVector[5], 4.5f) << e.pszCase;
        EXPECT_EQ(pnFitVectorFlags[5], 0) << e.pszCase;
    }
}

// The refit's guards: -1 with bFitAbort set, 0 without window or loaded data.
TEST_F(ErrorProjectionTest, ConstrainedRefitGuards) {
    SetConstrainedRefit(nullptr);
    bFitAbort = 1;
    EXPECT_EQ(ConstrainedRefit(pWindow.get()), -1);
    bFitAbort = 0;
    EXPECT_EQ(ConstrainedRefit(nullptr), 0);
    FreeScanSet();
    TScript::AnswerBox("ERROR", "load data first", kIdOk);
    EXPECT_EQ(ConstrainedRefit(pWindow.get()), 0);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The real refit on data that are the model plus a constant 0.05: with nothing floating the rmsd is that
// offset after one evaluation; with the baseline floating the restarted simplex finds the offset.
TEST_F(ErrorProjectionTest, ConstrainedRefitRecoversAnOffset) {
    SetConstrainedRefit(nullptr);
    const double w = 50000 * 2 * M_PI / 60;
    for (int i = 1; i <= nScans; ++i) {
        ScanHeader& h = pScanHeaders[i];
        h.dTime = 1200.0 * i;
        h.fRotorSpeed = 50000;
        h.fTemperature = 20;
        h.dOmega2t = w * w * h.dTime;
        h.dAccelerationRate = 1e6;
    }
    Writable(fMeniscus) = 5.95f;
    bSpeciesByMolarMass = 1;
    Writable(pfS)[1] = 4.5f;
    Writable(pfMorD)[1] = 66000;
    Writable(pfConcentration)[1] = 1;
    Writable(fBaseline) = 0;
    Writable(pnFitVectorFlags)[5] = Writable(pnFitS)[1] = Writable(pnFitVectorFlags)[1] = Writable(pnFitMorD)[1] = 0;
    PackParameterVector();
    EvaluateDiscreteModel(pWindow.get());
    for (int i = 1; i <= nScans; ++i)
        for (int k = 1; k <= pnScanPoints[i]; ++k)
            ppfSignal[i][k] = ppfFit[i][k] + 0.05f;
    EXPECT_NEAR(ConstrainedRefit(pWindow.get()), 0.05, 1e-5); // nothing floats

    Writable(pnFitVectorFlags)[15] = 1;
    const float rmsd = ConstrainedRefit(pWindow.get());
    EXPECT_LT(rmsd, 1e-3);
    EXPECT_NEAR(pfFitVector[15], 0.05, 1e-3);
    EXPECT_NEAR(fCurrentRmsd, rmsd, 1e-6); // the model is evaluated at the best vertex
    EXPECT_GE(nFitRun, 1);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(ErrorProjectionTest, FullMapsWalkTheGridInASerpentine) {
    EXPECT_EQ(MapGridSize(3.5f, 4.5f, 0.1f), 11);
    EXPECT_EQ(MapGridSize(40000, 80000, 5000), 9);
    EXPECT_EQ(MapGridSize(3.5f, 4.5f, 0.1f) * MapGridSize(40000, 80000, 5000), 99);

    fLammTolerance = 0.01f;
    bShowSimulationProgress = 1;
    const std::string path = PathOf("map.dat");
    ChiSquareMapSM(pWindow.get(), path, 1, 3, 1, 10, 30, 10, 0, 1, 10);
    const std::vector<std::pair<float, float>> order = {{1, 10}, {1, 20}, {1, 30}, {2, 30}, {2, 20},
                                                        {2, 10}, {3, 10}, {3, 20}, {3, 30}};
    ASSERT_EQ(mock.points.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_NEAR(mock.points[i].first, order[i].first, 1e-5) << i;
        EXPECT_NEAR(mock.points[i].second, order[i].second, 1e-3) << i;
        EXPECT_FLOAT_EQ(mock.tolerances[i], 0.001f);
        EXPECT_EQ(mock.showProgress[i], 0);
    }
    EXPECT_FLOAT_EQ(fLammTolerance, 0.01f);
    EXPECT_EQ(bShowSimulationProgress, 1);
    EXPECT_EQ(pnFitVectorFlags[5], 0);
    EXPECT_EQ(pnFitVectorFlags[1], 0);
    const std::string text = ReadAll(path);
    EXPECT_EQ(text.substr(0, text.find('\n')), "\t1.000000\t10.000000\t" + [] {
        char s[32];
        std::snprintf(s, sizeof s, "%f", double(std::sqrt(0.005f * 0.005f + 1e-4f * 3.5f * 3.5f)));
        return std::string(s);
    }());
    EXPECT_EQ(ReadRows(path).size(), 9u);

    // Started in the middle column: the first column is never visited and stays zero rows at the end.
    mock = TMock{};
    ChiSquareMapSM(pWindow.get(), path, 1, 3, 1, 10, 30, 10, 0, 2, 20);
    const auto rows = ReadRows(path);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(mock.points.size(), 5u); // (2,20) (2,30) (3,30) (3,20) (3,10)
    EXPECT_FLOAT_EQ(rows[1][1], 30);
    EXPECT_FLOAT_EQ(rows[2][0], 3);
    for (std::size_t i = 5; i < 9; ++i)
        EXPECT_EQ(rows[i], (std::vector<float>{0, 0, 0})) << i;

    // The progress lines of a 4 x 4 map: at x 350 and y 30, 50, ... 310, then again from 30.
    mock = TMock{};
    TScript::ClearTranscript();
    ChiSquareMapSM(pWindow.get(), path, 1, 4, 1, 10, 40, 10, 0, 1, 10);
    std::vector<int> ys;
    std::string first;
    for (const TScriptRecord& r : TScript::Records("text"))
        if (r.x == 350) {
            ys.push_back(r.y);
            if (first.empty()) first = r.sText;
        }
    ASSERT_EQ(ys.size(), 16u);
    for (std::size_t i = 0; i < 15; ++i)
        EXPECT_EQ(ys[i], int(30 + 20 * i)) << i;
    EXPECT_EQ(ys[15], 30);
    char expected[100];
    std::snprintf(expected, sizeof expected, "1: (1.00 , 10.00) %f", double(MockRefitAt(1, 10)));
    EXPECT_EQ(first, expected);

    // The lg K map with minimum = maximum: one point, one row.
    mock = TMock{};
    mock.slotX = 3;
    ChiSquareMapK(pWindow.get(), path, 3, 3, 0.5f);
    EXPECT_EQ(mock.points.size(), 1u);
    const auto kRows = ReadRows(path);
    ASSERT_EQ(kRows.size(), 1u);
    EXPECT_FLOAT_EQ(kRows[0][0], 3);
}

// Ranges that cannot be walked are refused before anything is computed or written.
TEST_F(ErrorProjectionTest, InvalidMapRangesAreRefused) {
    const std::string path = PathOf("refused.dat");
    const struct {
        float min, max, step;
    } kRanges[] = {{1, 3, 0}, {1, 3, -1}, {3, 1, 1}};
    for (const auto& r : kRanges) {
        TScript::ClearTranscript();
        TScript::AnswerBox("ERROR", "invalid map range", kIdOk);
        ChiSquareMapSM(pWindow.get(), path, r.min, r.max, r.step, 10, 30, 10, 0, r.min, 10);
        TScript::AnswerBox("ERROR", "invalid map range", kIdOk);
        ChiSquareMapK(pWindow.get(), path, r.min, r.max, r.step);
        EXPECT_EQ(TScript::Records("box").size(), 2u);
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }
    EXPECT_TRUE(mock.points.empty());
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The contour walk over rmsd = 0.004 + (x - 4.5)^2 + (y - 2)^2 / 100 at the level 0.005: every crossing
// point lies on the ellipse (x - 4.5)^2 / 0.001 + (y - 2)^2 / 0.1 = 1 within one grid step, and the line is
// closed; a level below the minimum gives an empty file.
TEST_F(ErrorProjectionTest, ContourWalkWritesPointsOnTheLevelLine) {
    mock.paraboloid = true;
    mock.slotY = 6;
    const std::string path = PathOf("contour.dat");
    const float d1 = 0.005f, d2 = 0.05f;
    ChiSquareMapS1S2(pWindow.get(), path, 4.4f, 4.6f, d1, 1.0f, 3.0f, d2, 0.005f, 4.5f, 2.0f);
    const auto rows = ReadRows(path);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows.front(), rows.back());
    for (const auto& p : rows) {
        ASSERT_EQ(p.size(), 2u);
        // distance to the ellipse in units of the steps along each axis
        const double rho = std::sqrt((p[0] - 4.5) * (p[0] - 4.5) / 0.001 + (p[1] - 2) * (p[1] - 2) / 0.1);
        EXPECT_NEAR(rho, 1.0, std::max(d1 / std::sqrt(0.001), d2 / std::sqrt(0.1))) << p[0] << " " << p[1];
    }
    const std::string text = ReadAll(path);
    EXPECT_NE(text.find("e+00 "), std::string::npos);

    mock.points.clear();
    ChiSquareMapS1S2(pWindow.get(), path, 4.4f, 4.6f, d1, 1.0f, 3.0f, d2, 0.001f, 4.5f, 2.0f);
    EXPECT_FALSE(mock.points.empty());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(ReadAll(path).empty());
}

} // namespace
