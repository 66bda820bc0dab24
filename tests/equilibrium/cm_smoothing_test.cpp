// c(M) smoothing of the equilibrium transforms: with the scans' fitted values taken as the c(M) fit, the
// transforms are computed from the fit as well (meniscus value from the fit's first two positive points,
// Mwavg from the fit-based M* near the bottom), the display shows the fit-based curves, and data that do
// not reach meniscus and bottom switch c(M) smoothing off.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/panel_layout.h"
#include "data/scan_set.h"
#include "equilibrium/equilibrium_transforms.h"
#include "equilibrium/transform_display.h"
#include "fitting/model_flags.h"
#include "numerics/nrutil.h"
#include "platform/script_gtest.h"
#include "plot/screen_button.h"
#include "plot/winplot.h"
#include "tests/equilibrium/e1_fixture.h"
#include "tests/support/store_access.h"

namespace {

// The scans' fitted values: the exact E1 signal (a perfect c(M) fit), released with the fixture.
struct ExactFit {
    int scans;
    explicit ExactFit(const E1Fixture& e1) : scans(e1.scans) {
        ppfFit = new float*[size_t(scans) + 1]();
        for (int i = 1; i <= scans; ++i) {
            ppfFit[i] = vector(1, pnScanPoints[i]);
            for (int k = 1; k <= pnScanPoints[i]; ++k) ppfFit[i][k] = ppfSignal[i][k];
        }
    }
    ~ExactFit() {
        for (int i = 1; i <= scans; ++i) free_vector(ppfFit[i], 1, pnScanPoints[i]);
        delete[] ppfFit;
        ppfFit = nullptr;
    }
};

class CMSmoothing : public TScriptedTest {
  protected:
    void TearDown() override {
        CloseTransformDisplay();
        eqTransforms.bCMSmoothing = 0;
        TScriptedTest::TearDown();
    }
};

TEST_F(CMSmoothing, TransformsFromTheFitFollowThePhysics) {
    E1Fixture e1({12000, 15000, 20000});
    ExactFit fit(e1);
    eqTransforms.bCMSmoothing = 1;
    ComputeMStarTransform();
    const EquilibriumTransforms& t = eqTransforms;
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        const double rpm = pScanHeaders[i].fRotorSpeed;
        // The fit is positive from the first point (the meniscus, 6.900): the line through 6.900 and 6.901.
        const double line = ppfSignal[i][1] + (ppfSignal[i][2] - ppfSignal[i][1]) * (6.9 - ppfRadius[i][1]) /
                                                  (ppfRadius[i][2] - ppfRadius[i][1]);
        EXPECT_NEAR(t.pfMeniscusSignal[i], line - kE1Baseline, 1e-6);
        EXPECT_NEAR(t.pfMeniscusSignal[i], E1Concentration(6.9, rpm), 2e-4);
        // The fit-based M* equals M over the cell (the fit is exact), Mwavg within 0.3 %.
        const int n = t.pnWorkPoints[i];
        for (int k = 1; k <= n; ++k) {
            if (t.ppfWorkRadius[i][k] > 6.95f && t.ppfWorkRadius[i][k] < 7.19f) {
                ASSERT_NEAR(t.ppfMStarCM[i][k], 50.0, 0.2) << t.ppfWorkRadius[i][k];
            }
        }
        EXPECT_NEAR(t.pfMwAvg[i], 50.0, 0.15);
        // ln c of the fit and its d ln c / d r^2 form: exact exponential, M = 50 kDa.
        const int mid = n / 2;
        EXPECT_NEAR(t.ppfLnCCM[i][mid], std::log(E1Concentration(t.ppfWorkRadius[i][mid], rpm)), 1e-4);
        EXPECT_NEAR(t.ppfMwAppCM[i][mid], 50.0, 0.5);
        EXPECT_FLOAT_EQ(t.ppfMwAppCM[i][n], t.ppfMwAppCM[i][n - 1]);
    }
}

TEST_F(CMSmoothing, DisplayShowsTheFitCurvesWithoutExtrapolationButtons) {
    E1Fixture e1({12000, 15000, 20000});
    ExactFit fit(e1);
    eqTransforms.bCMSmoothing = 1;
    OpenTransformDisplay(nullptr);
    ASSERT_TRUE(bEqTransformActive);
    const int n = 3;
    // Signal: data, baselines and the c(M) fit (no meniscus curves or markers); M*: data, fit-based M*, markers.
    EXPECT_EQ(pEqSignalPlot->nCurves, 3 * n);
    EXPECT_EQ(pMStarPlot->nCurves, 3 * n);
    EXPECT_EQ(pLnCPlot->nCurves, 3 * n);
    EXPECT_EQ(pMwAppPlot->nCurves, 2 * n);
    EXPECT_EQ(pEqSignalPlot->GetCurveColor(2 * n), MakeColor(255, 0, 0));
    EXPECT_EQ(pLnCPlot->GetCurveColor(0), MakeColor(0, 0, 0));
    EXPECT_EQ(pLnCPlot->GetCurveColor(n), MakeColor(255, 50, 50));
    EXPECT_EQ(pMwAppPlot->GetCurveColor(n), MakeColor(255, 50, 50));
    // Buttons 1 and 4 and the straight-line labels are absent; the c(M) button is on.
    EXPECT_EQ(nTransformButtons, 8 + 4 * n + 1);
    EXPECT_EQ(ppTransformButtons[1], nullptr);
    EXPECT_EQ(ppTransformButtons[4], nullptr);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(ppTransformButtons[size_t(8 + n + i)], nullptr);
    ASSERT_NE(ppTransformButtons[6], nullptr);
    EXPECT_TRUE(ppTransformButtons[6]->bState);
    // The report is written after the computation and kept for the paint.
    ASSERT_EQ(vCMReport.size(), 5u);
    EXPECT_EQ(vCMReport[0].rfind("rmsd = ", 0), 0u);
    EXPECT_EQ(vCMReport[4].rfind("Mz = ", 0), 0u);
}

TEST_F(CMSmoothing, DataShortOfTheMeniscusSwitchItOff) {
    E1Fixture e1({12000, 15000});
    ExactFit fit(e1);
    Writable(fMeniscus) = 6.8975f; // below the first radius: points would have to be added
    eqTransforms.bCMSmoothing = 1;
    TScript::AnswerBox("MISSING DATA", "Data Range Must Include Meniscus and Bottom", kIdOk);
    OpenTransformDisplay(nullptr);
    EXPECT_EQ(eqTransforms.bCMSmoothing, 0);
    ASSERT_TRUE(bEqTransformActive); // rebuilt without c(M) smoothing
    EXPECT_EQ(eqTransforms.pnAddedBelow[1], 3);
    ASSERT_NE(ppTransformButtons[1], nullptr);
    EXPECT_FALSE(ppTransformButtons[6]->bState);
    EXPECT_EQ(pEqSignalPlot->nCurves, 4 * 2);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(CMSmoothing, ButtonOffRebuildsWithoutIt) {
    E1Fixture e1({12000});
    ExactFit fit(e1);
    eqTransforms.bCMSmoothing = 1;
    OpenTransformDisplay(nullptr);
    ASSERT_EQ(ppTransformButtons[1], nullptr);
    ExtrapolateMStar(nullptr, 6);
    EXPECT_EQ(eqTransforms.bCMSmoothing, 0);
    EXPECT_EQ(eqTransforms.bAskCMSmoothing, 1); // set again by the restart
    ASSERT_TRUE(bEqTransformActive);
    EXPECT_NE(ppTransformButtons[1], nullptr);
    EXPECT_NEAR(eqTransforms.pfMwAvg[1], 50.0, 0.05);
}

} // namespace
