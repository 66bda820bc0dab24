// The light-scattering time course run as the user does: measurements loaded by "load DLS Data", the model
// "Continuous I(Rh,t)-Time-Course" chosen, its Parameters dialog answered and Run with the single-step keys
// pressed. What the window shows afterwards belongs together: the data as loaded, the distribution left on
// screen and the rmsd in the fit information.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "data/scan_set.h"
#include "fitting/model_options.h"
#include "display/commands/computation_display.h"
#include "display/commands/paint.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "distributions/dls_targets.h"
#include "fitting/fit_info.h"
#include "plot/winplot.h"
#include "fitting/dls_model.h"
#include "numerics/polling.h"
#include "numerics/services/services.h"
#include "tests/app/params_fixture.h"
#include "tests/data/dls_measurement.h"
#include "resources/command_ids.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBoltzmann = 1.380649e-23;

class TTimeCourseRunTest : public TParamsTest {
  protected:
    void SetUp() override {
        TParamsTest::SetUp();
        previousDls = GetDlsModelServices();
        InstallDlsModelServices(); // as the program does at its start
        InstallComputationDisplay();
    }
    void TearDown() override {
        SetDlsModelServices(previousDls);
        SetKeyPollHook(nullptr);
        ResetDistributionData();
        TParamsTest::TearDown();
    }
    // One measurement of spheres of radius nm in water at 20 C (90 degrees, 632.8 nm) recorded at time s:
    // g(2)-1 on 30 lag times 1e-7..1e-2 s, g(1) with a small deterministic scatter of amplitude noise.
    void WriteMeasurement(const std::string& name, double radiusNm, long time, double noise, unsigned seed) const {
        const double D = kBoltzmann * 293.15 / (6 * kPi * 0.001002 * radiusNm * 1e-9); // m^2/s
        const double q = DlsScatteringVector();
        unsigned state = seed;
        WriteText(name, DlsMeasurementText(time, [&](int, double tau) {
                      state = state * 1103515245u + 12345u;
                      const double u = double((state >> 8) & 0xffff) / 65535.0 - 0.5;
                      return std::exp(-D * q * q * tau) * 0.9 + 0.05 + noise * u;
                  }));
    }
    // The residual statistics of the fit information ("" when not written).
    static std::string RunsTestLine() {
        for (const FitInfoLine& line : ShownFitInfoLines())
            if (line.y == 230) return line.text;
        return "";
    }
    DlsModelServices previousDls;
};

// Seven measurements a minute apart whose size grows from 5 to 11 nm, windows of 2 minutes: (2, 3), (4, 5)
// and (6, 7); measurement 1 is in none. After the course the distribution on screen is that of the last
// window solved (window 3 when "r" runs the course on, window 1 when "s" stops it there), the fit is that of
// the window's measurements, and the rmsd shown is that of the shown distribution (with its best baseline)
// against those measurements' data, to 2 %. Before, that distribution was set against measurement 1 and the
// other measurements counted with no fit (rmsd 0.59 over n = 210).
TEST_F(TTimeCourseRunTest, TheRmsdShownIsThatOfTheShownDistributionAgainstTheShownData) {
    std::vector<std::string> paths;
    for (int j = 1; j <= 7; ++j) {
        const std::string name = "m" + std::to_string(j) + ".dlsdat";
        WriteMeasurement(name, 4.0 + j, 60L * j, 0.004, unsigned(j));
        paths.push_back(PathOf(name));
    }
    TScript::AnswerOpenFiles(paths);
    pWindow->Find(CM_LOAD_DLS_DATA);
    ASSERT_EQ(nScans, 7) << TScript::TranscriptText();
    std::vector<std::vector<float>> loaded;
    for (int s = 1; s <= nScans; ++s)
        loaded.emplace_back(ppfSignal[s] + 1, ppfSignal[s] + 1 + pnScanPoints[s]);

    pWindow->Find(CM_DLS_I_RH_TIME_COURSE);
    ASSERT_EQ(bModelDlsIRhTime, 1) << TScript::TranscriptText();
    TScript::AnswerDialog(335, {{405, "20"}, {406, "1"}, {407, "50"}, {419, "2"}}, kIdOk);
    pWindow->Find(CM_PARAMETERS);
    ASSERT_FLOAT_EQ(fTimeCourseInterval, 2.0f);

    const struct {
        unsigned nKey;
        int nFirst, nLast; // the measurements of the window left on screen
    } cases[] = {{'R', 6, 7}, {'S', 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(char(c.nKey));
        // The computations see no key; the single-step wait after window 1 reads the key.
        SetKeyPollHook([] { return false; });
        TScript::ClearTranscript();
        TScript::PressKeyAfterPolls(1, c.nKey);
        pWindow->Find(CM_RUN);
        SetKeyPollHook(nullptr);
        ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        ASSERT_EQ(bFitAvailable, 1);
        // The wait after window 1 said which keys it waits for, over the line of the run before; running on,
        // the line says so.
        auto drawn = [](const std::string& text) {
            for (const TScriptRecord& r : TScript::Records("text"))
                if (r.sText.rfind(text, 0) == 0) return true;
            return false;
        };
        EXPECT_TRUE(drawn("time window 1 of 3: press space for the next window, r to run on, s to stop here"))
            << TScript::TranscriptText();
        EXPECT_EQ(drawn("time window 2 of 3: running on, a key goes back to one window at a time"),
                  c.nKey == 'R');
        EXPECT_EQ(drawn("time window 3 of 3: the course was stopped, this window not solved"), c.nKey == 'S');
        ASSERT_EQ(nDistributionPoints, 20);

        // The data are those loaded.
        for (int s = 1; s <= nScans; ++s)
            for (int k = 1; k <= pnScanPoints[s]; ++k)
                ASSERT_EQ(ppfSignal[s][k], loaded[std::size_t(s - 1)][std::size_t(k - 1)]) << s << " " << k;

        // The rmsd the window shows.
        Repaint(pWindow.get());
        TScript::ClearTranscript();
        pWindow->UpdateWindow();
        double shownRmsd = -1, shownPoints = -1;
        for (const TScriptRecord& r : TScript::Records("text"))
            if (r.sText.rfind("rmsd=", 0) == 0)
                std::sscanf(r.sText.c_str(), "rmsd=%lf (n=%lf", &shownRmsd, &shownPoints);
        ASSERT_GT(shownRmsd, 0) << TScript::TranscriptText();

        // The shown distribution against the window's measurements: field autocorrelations
        // sum a_j exp(-q^2 D_j tau) on their own lag times plus the baseline that fits them best. The plot
        // shows the density over Rh in nm (over log10 Rh without linear integration): the amplitude of a grid
        // point is c_j times its trapezoid width; D_j from the Stokes radius x_j = log10 Rh (m).
        const double q2 = std::pow(DlsScatteringVector(), 2) * 1e-4; // 1/cm^2
        const int n = nDistributionPoints;
        const float* x = pDistribution[0];
        const auto axis = [&](int j) {
            return bDlsLinearIntegration ? std::pow(10.0, double(x[j]) + 9) : double(x[j]);
        };
        std::vector<double> amplitude(std::size_t(n) + 1), D(std::size_t(n) + 1);
        for (int j = 1; j <= n; ++j) {
            const double width = std::fabs(axis(std::min(j + 1, n)) - axis(std::max(j - 1, 1))) / 2;
            amplitude[std::size_t(j)] = double(pDistribution[1][j]) * width;
            const double radius = std::pow(10.0, double(x[j])); // m
            D[std::size_t(j)] = kBoltzmann * 293.15 / (6 * kPi * 0.001002 * radius) * 1e4; // cm^2/s
        }
        std::vector<double> residuals;
        for (int s = c.nFirst; s <= c.nLast; ++s) {
            int first = 0, last = 0;
            ScanFitRange(s, first, last);
            for (int k = first; k <= last; ++k) {
                const double tau = std::pow(10.0, double(ppfRadius[s][k]));
                double model = 0;
                for (int j = 1; j <= n; ++j)
                    model += amplitude[std::size_t(j)] * std::exp(-q2 * D[std::size_t(j)] * tau);
                residuals.push_back(double(ppfSignal[s][k]) - model);
            }
        }
        double mean = 0;
        for (double r : residuals)
            mean += r / double(residuals.size());
        double sum = 0;
        for (double r : residuals)
            sum += (r - mean) * (r - mean);
        const double recomputed = std::sqrt(sum / double(residuals.size()));
        EXPECT_EQ(shownPoints, double(residuals.size())) << "the measurements of the window";
        EXPECT_NEAR(shownRmsd, recomputed, 0.02 * recomputed);
        EXPECT_LT(shownRmsd, 0.01) << "a fit of the data the distribution was solved from";

        // Only what was fitted is drawn: the fits and residuals of the window's measurements, in their
        // colours; the other measurements have no fit curve and no residuals (not their data as residuals).
        std::vector<CCurve*> fitted;
        for (int s = 1; s <= nScans; ++s) {
            const bool bInWindow = s >= c.nFirst && s <= c.nLast;
            EXPECT_EQ(ScanHasFit(s), bInWindow) << s;
            if (bInWindow) fitted.push_back(pResidualsCurve[s]);
            double largest = 0;
            for (int k = 1; k <= pnScanPoints[s]; ++k)
                largest = std::max(largest, std::fabs(double(ppfResiduals[s][k])));
            if (bInWindow)
                EXPECT_LT(largest, 0.05) << s;
            else
                EXPECT_EQ(largest, 0) << s;
        }
        ASSERT_EQ(pResidualsPlot->nCurves, int(fitted.size()));
        for (int c2 = 0; c2 < pResidualsPlot->nCurves; ++c2)
            EXPECT_EQ(pResidualsPlot->vCurves[std::size_t(c2)].pCurve, fitted[std::size_t(c2)]);
        const std::string z = RunsTestLine();
        EXPECT_NE(z, "") << "the statistics of the window's residuals";
    }
}

} // namespace
