// The light-scattering I(Rh,t) time course (windows, the averaged first measurement, the three result files,
// single-step keys) and the direct boundary model from a g(s*) curve.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "distributions/commands/time_course.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "tests/app/app_fixture.h"
#include "data/dls_file.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "distributions/dls_targets.h"
#include "distributions/normal_equations.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/polling.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "resources/resources.h"
#include "tests/distributions/scan_set_fixture.h"
#include "tests/support/store_access.h"

namespace {

// Checks the time course and the direct boundary model on small synthetic data whose results can
// be worked out by hand. Times go in as light-scattering headers, are grouped into windows, and
// each window's distribution becomes a row of the result files; the boundary test instead turns a
// curve into the fit of one scan. All of it works on global arrays and switches, so SetUp resets
// them, the tests fill in what a run needs, and TearDown frees them. pDlsHeaders points into the
// fixture's own vector and must be dropped before that vector changes or goes away.
class TimeCourseTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        // The skip leaves SetUp here with no window made; TearDown still runs and copes with the
        // null pointer.
        if (iUserInterfaceMode) GTEST_SKIP() << "analysis models";
        InstallUserInterfaceServices();
        ResetModelFlagState();
        ResetModelSettings();
        ResetFitState();
        // The tests write straight into the parameter vector, so it has to be allocated first.
        AllocParameterStore();
        bFitBaseline = 0; // the switches of the fit are no one's until a model sets them
        bFitTINoise = bFitRINoise = 0;
        bDisclaimerAccepted = true;
        pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle);
        // The series files are written beside the loaded data: this test's own folder.
        szTmpParsPath = PathOf("~tmppars.RA1");
    }
    void TearDown() override {
        ResetDistributionData();
        FreeKernelMatrix(0);
        FreeNormalEquations(DistributionUnknowns());
        FreeSimulationArrays();
        pDlsHeaders = nullptr;
        bDlsData = 0;
        SetKeyPollHook(nullptr);
        ResetModelFlagState();
        ResetModelSettings();
        ResetFitState();
        AllocParameterStore();
        pWindow.reset();
        szTmpParsPath.clear();
        bAbort = false;
        TProgramFolderTest::TearDown();
    }
    // Measurements at the given times (s): headers of field autocorrelations on 30 lag times.
    void Measurements(const std::vector<double>& times) {
        // Measurements are counted from 1, so there is one entry more than there are times and
        // entry 0 stays unused.
        headers.assign(times.size() + 1, DlsHeader{});
        for (std::size_t i = 1; i <= times.size(); ++i) {
            DlsHeader& h = headers[i];
            h.bFieldAcf = 1;
            h.nPoints = 30;
            h.fRefractiveIndex = 1.33f;
            h.fWavelength = 633e-9f;
            h.fScatteringAngle = 90;
            h.fTemperature = 20;
            h.dTime = times[i - 1];
        }
        // Set after the vector has its final size, because assign may move its storage.
        pDlsHeaders = headers.data();
    }
    std::unique_ptr<TXLAWindow> pWindow;
    std::vector<DlsHeader> headers;
};

TEST_F(TimeCourseTest, WindowsFollowTheMeasurementTimes) {
    struct Case {
        const char* name;
        std::vector<double> times;
        double window;
        std::vector<TTimeWindow> expected;
    };
    // At one measurement a minute a window of 120 s holds two. The first measurement is left out,
    // so the first window is 2 and 3 with the middle (120 + 180) / 2 = 150 s. With just two
    // measurements the only window is measurement 2 alone, at its own time.
    const Case cases[] = {
        {"seven measurements, 2 min", {60, 120, 180, 240, 300, 360, 420}, 120,
         {{2, 3, 150}, {4, 5, 270}, {6, 7, 390}}},
        {"two measurements", {60, 120}, 120, {{2, 2, 120}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanSetFixture set(c.times, 30, 6.0, 7.2);
        Measurements(c.times);
        const std::vector<TTimeWindow> w = TimeCourseWindows(c.window);
        ASSERT_EQ(w.size(), c.expected.size());
        for (std::size_t i = 0; i < w.size(); ++i) {
            EXPECT_EQ(w[i].nFirst, c.expected[i].nFirst) << i;
            EXPECT_EQ(w[i].nLast, c.expected[i].nLast) << i;
            EXPECT_DOUBLE_EQ(w[i].dMidTime, c.expected[i].dMidTime) << i;
        }
        // Dropped before the next case refills the headers and may move them.
        pDlsHeaders = nullptr;
    }
}

TEST_F(TimeCourseTest, EachWindowIsSolvedAndTheSeriesWritten) {
    // One key is read after each window: " r" steps once and then runs on after window 2, while
    // "s" stops after window 1.
    for (const char* keys : {" r", "s"}) {
        SCOPED_TRACE(keys);
        const std::vector<double> times = {60, 120, 180, 240, 300, 360, 420};
        // Lag times 1e-6 .. 1e-2 s on a logarithmic grid, g(1) of one size decaying slower with time.
        ScanSetFixture set(times, 30, 6.0, 7.2);
        // The exponent runs from -6 at k = 1 to -2 at k = 30, in 29 equal steps.
        for (int k = 1; k <= 30; ++k)
            pfGridRadius[k] = float(std::pow(10.0, -6 + 4.0 * (k - 1) / 29));
        for (int j = 1; j <= 7; ++j)
            for (int k = 1; k <= 30; ++k) {
                ppfRadius[j][k] = pfGridRadius[k];
                // The decay rate falls from 2000 / 1.2 = 1667 per second for measurement 1 to 2000
                // / 2.4 = 833 for measurement 7, so the windows must give different distributions.
                ppfSignal[j][k] = float(std::exp(-pfGridRadius[k] * 2000.0 / (1 + 0.2 * j)));
            }
        Measurements(times);
        bDlsData = 1;
        bModelDiscreteSpecies = 0;
        bModelContinuous = 1;
        bModelCofS = 0;
        bModelDlsIRhTime = 1;
        InstallDlsModelServices();
        Writable(pfFitVector)[1] = 1;
        Writable(pfFitVector)[5] = 1000;
        Writable(pfFitVector)[9] = 10;
        Writable(pfFitVector)[2] = 0.68f;
        Writable(pfFitVector)[11] = 2; // minutes
        Writable(pfFitVector)[13] = 6.0f; // the run asks for a cell also with light-scattering data
        Writable(pfFitVector)[14] = 7.2f;
        UnpackParameterVector();
        // Set after the unpacking, so that this value holds whatever that leaves. Two minutes over
        // these times give the three windows 2-3, 4-5 and 6-7.
        Writable(fTimeCourseInterval) = 2;
        // The arrays start at 1, so this half-open range covers points 1 to 30. The copy is needed
        // because the run uses the place of measurement 1 for its averaged data and has to put the
        // original back.
        const std::vector<float> first(ppfSignal[1] + 1, ppfSignal[1] + 31);
        // The computations see no key; only the single-step waits read them.
        SetKeyPollHook([] { return false; });
        TScript::ClearTranscript();
        long poll = 1;
        // Each key is tied to its own poll, counted from 1, so the first character answers the
        // first wait and the second the next.
        for (const char* k = keys; *k; ++k)
            TScript::PressKeyAfterPolls(poll++, *k == ' ' ? kKeySpace : unsigned(std::toupper(*k)));
        // Stopping with s still counts as success.
        EXPECT_TRUE(RunTimeCourseDistributions(pWindow.get()));
        EXPECT_EQ(bTimeCourseSingleStep, 0) << "r and s leave single-step mode";
        for (int k = 1; k <= 30; ++k)
            ASSERT_EQ(ppfSignal[1][k], first[std::size_t(k - 1)]) << "measurement 1 is restored";
        std::ifstream timesFile(DataFolderFile("times.dat"));
        std::vector<double> t;
        for (double v; timesFile >> v;)
            t.push_back(v);
        // All three middle times are written for "s" too, although just the first window is solved
        // then.
        EXPECT_EQ(t, (std::vector<double>{150, 270, 390}));
        std::ifstream radii(DataFolderFile("radii.dat"));
        int nRadii = 0;
        for (double v; radii >> v;)
            ++nRadii;
        EXPECT_EQ(nRadii, nDistributionPoints);
        std::ifstream sizes(DataFolderFile("sizes.dat"));
        std::vector<std::vector<double>> rows;
        for (std::string line; std::getline(sizes, line);) {
            std::istringstream in(line);
            rows.emplace_back();
            for (double v; in >> v;)
                rows.back().push_back(v);
        }
        // One row per window and one column per grid point, whichever way the course ended, so the
        // three files always fit together.
        ASSERT_EQ(rows.size(), 3u);
        for (const auto& r : rows)
            EXPECT_EQ(int(r.size()), nDistributionPoints);
        if (std::string(keys) == "s") {
            EXPECT_EQ(rows[1], rows[0]) << "after s the remaining windows repeat the last distribution";
            EXPECT_EQ(rows[2], rows[0]);
        } else {
            EXPECT_NE(rows[2], rows[0]) << "the windows differ";
        }
        // Undone inside the loop, so that the second key sequence starts as the first did and
        // nothing refers to the scan set once it is destroyed.
        SetKeyPollHook(nullptr);
        ResetDistributionData();
        FreeKernelMatrix(0);
        FreeNormalEquations(DistributionUnknowns());
        pDlsHeaders = nullptr;
        bDlsData = 0;
    }
}

TEST_F(TimeCourseTest, DirectBoundaryModelAddsAStepPerPositivePoint) {
    ScanSetFixture set({1000.0}, 101, 6.0, 7.2, 50000, 20, 6.1, 6.3);
    pScanHeaders[1].dOmega2t = 8.2247e10;
    Writable(fMeniscus) = 6.0f;
    Writable(fBottom) = 7.2f;
    Writable(pfFitVector)[13] = 6.0f;
    Writable(pfFitVector)[14] = 7.2f;
    Writable(pfFitVector)[15] = 0;
    // Bounds 1 to 1 make an array for the single scan, indexed from 1; free_ivector below has to
    // be given the same bounds.
    pnFitLeftIndex = ivector(1, 1);
    pnFitRightIndex = ivector(1, 1);
    // The fit range covers the whole scan, so each of the 101 points can be compared.
    pnFitLeftIndex[1] = 1;
    pnFitRightIndex[1] = 101;
    iGridFitFirst = 1;
    iGridFitLast = 101;
    // g(s*) = 1 at 4.0 and 4.1 S, and non-positive values that add nothing.
    float x[] = {4.0f, 4.1f, 4.2f, 4.3f};
    // Two points count, each with ds = 0.1 S; the zero and the negative value test that neither
    // adds a step nor takes one away.
    float g[] = {1.0f, 1.0f, 0.0f, -1.0f};
    CVector vx, vg;
    vx.Wrap(x, 4, 0);
    vg.Wrap(g, 4, 0);
    CCurve curve(&vx, &vg);
    DirectBoundaryFromDistribution(&curve, 4);
    // Each point adds a step of ds g e^(-2q) at meniscus e^q, q = w2t s 1e-13 (no diffusion): the first at
    // 6.0 e^0.032899 = 6.2007 cm with height 0.1 e^-0.065798 = 0.0936.
    const double q1 = 8.2247e10 * 4.0e-13, q2 = 8.2247e10 * 4.1e-13;
    // The second step lies at 6.0 e^0.033721 = 6.2058 cm, only 0.005 cm beyond the first.
    const double r1 = 6.0 * std::exp(q1), r2 = 6.0 * std::exp(q2);
    EXPECT_NEAR(r1, 6.2007, 1e-4);
    EXPECT_NEAR(0.1 * std::exp(-2 * q1), 0.0936, 1e-4);
    for (int k = 1; k <= 101; ++k) {
        const double r = ppfRadius[1][k];
        // Below r1 nothing is expected, between r1 and r2 the first step of 0.0936, and beyond r2
        // both, 0.0936 + 0.0935 = 0.1871.
        const double expected = (r >= r1 ? 0.1 * std::exp(-2 * q1) : 0) + (r >= r2 ? 0.1 * std::exp(-2 * q2) : 0);
        // The model is laid on top of the baseline, which is taken off before comparing.
        EXPECT_NEAR(ppfFit[1][k] - fBaseline, expected, 1e-6) << r;
    }
    free_ivector(pnFitLeftIndex, 1, 1);
    free_ivector(pnFitRightIndex, 1, 1);
    // The pointers are global, so they are cleared to keep later code from using the freed arrays.
    pnFitLeftIndex = pnFitRightIndex = nullptr;
    // Without meniscus: the message, nothing else.
    Writable(fMeniscus) = 0;
    TScript::AnswerBox("", "set Meniscus and Bottom first", kIdOk);
    DirectBoundaryFromDistribution(&curve, 4);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

} // namespace
