#include "equilibrium/transform_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "data/panel_layout.h"
#include "equilibrium/equilibrium_transforms.h"
#include "fitting/model_flags.h"
#include "platform/script_gtest.h"
#include "plot/screen_button.h"
#include "plot/winplot.h"
#include "tests/equilibrium/e1_fixture.h"

namespace {

class TransformDisplay : public TScriptedTest {
  protected:
    void TearDown() override {
        CloseTransformDisplay();
        TScriptedTest::TearDown();
    }
    static std::string Text(int index) {
        return ppTransformButtons[size_t(index)] ? ppTransformButtons[size_t(index)]->pszOffText : "(none)";
    }
};

TEST_F(TransformDisplay, OpensFourPlotsAndGivesTheDataPanelBack) {
    E1Fixture e1({12000, 15000, 20000});
    CWINPlot dataPlot;
    pDataPlot = &dataPlot;
    nDataPanelTop = 50;
    nDataPanelBottom = 350;
    OpenTransformDisplay(nullptr);
    ASSERT_TRUE(bEqTransformActive && bMStarMode);
    EXPECT_EQ(pDataPlot, pEqSignalPlot);
    struct Expected {
        CWINPlot* plot;
        int top, left, bottom, right;
        const char *x, *y;
    } expected[] = {
        // The upper plots start under the button table: a header and three scan rows of 20 from 4, and 12.
        {pEqSignalPlot, 94, 75, 450, 450, "radius (cm)", "signal (OD)"},
        {pMStarPlot, 525, 75, 925, 450, "radius (cm)", "M* (kDa)"},
        {pLnCPlot, 94, 550, 450, 975, "r^2(cm^2)", "ln(signal-baseline)"},
        {pMwAppPlot, 525, 550, 925, 975, "total signal", "Mwapp(c) [=(1/k)*{(1/2)(1/(c*r))*(dc/dr)}] (kDa)"},
    };
    for (const Expected& e : expected) {
        ASSERT_NE(e.plot, nullptr);
        EXPECT_EQ(e.plot->nTop, e.top);
        EXPECT_EQ(e.plot->nBottom, e.bottom);
        EXPECT_EQ(e.plot->nLeft, int(e.left * 1.4f));
        EXPECT_EQ(e.plot->szXLabel, e.x);
        EXPECT_EQ(e.plot->szYLabel, e.y);
    }
    EXPECT_EQ(pEqSignalPlot->nCurves, 12); // data, baselines, meniscus curves, markers
    EXPECT_EQ(pMStarPlot->nCurves, 9);
    EXPECT_EQ(pLnCPlot->nCurves, 9);
    EXPECT_EQ(pMwAppPlot->nCurves, 3);
    // Axis rules: M* from 0 (a negative bottom) to at most 1.5 x 1.05 the largest Mwavg.
    EXPECT_GE(pMStarPlot->fYMin, 0.0f);
    EXPECT_LE(pMStarPlot->fYMax, 1.5f * 1.05f * 50.1f);
    EXPECT_FLOAT_EQ(pEqSignalPlot->fXMin, 6.89f);
    EXPECT_FLOAT_EQ(pLnCPlot->fXMax, 7.2f * 7.2f);

    CloseTransformDisplay();
    EXPECT_EQ(pDataPlot, &dataPlot);
    EXPECT_EQ(nDataPanelTop, 50);
    EXPECT_EQ(nDataPanelBottom, 350);
    EXPECT_EQ(nTransformButtons, 0);
    EXPECT_FALSE(bEqTransformActive || bMStarMode || bMeniscusRangePending || bBottomRangePending);
    EXPECT_EQ(pEqSignalPlot, nullptr);
    pDataPlot = nullptr;
}

TEST_F(TransformDisplay, ButtonCountsAndTexts) {
    {
        E1Fixture e1({12000});
        OpenTransformDisplay(nullptr);
        EXPECT_EQ(nTransformButtons, 13);
        EXPECT_EQ(ppTransformButtons[5], nullptr);
        EXPECT_EQ(Text(9), "Mwavg(1) = 50.0 (kDa)");
        EXPECT_EQ(Text(10), "linear fit to lnc(r^2)(1) --> 50.0 (kDa)");
        EXPECT_EQ(Text(11), "Baseline = 0.0100");
        EXPECT_EQ(Text(12), "A0(1) = 0.3458");
        EXPECT_EQ(Text(2), "SG smooth = 2.0 %(1)");
        EXPECT_EQ(Text(3), "SG smooth = 1.0 %(box)");
        CloseTransformDisplay();
    }
    E1Fixture e1({12000, 15000});
    bFitRINoise = 1;
    pfRINoise[2] = 0.02f;
    OpenTransformDisplay(nullptr);
    EXPECT_EQ(nTransformButtons, 17);
    ASSERT_NE(ppTransformButtons[5], nullptr);
    EXPECT_EQ(Text(5), "RI off");
    EXPECT_EQ(Text(8 + 4 + 2), "Baseline(2) = 0.0200");
    bFitRINoise = 0;
}

// A scan whose signal falls toward the bottom (a baseline or meniscus taken from elsewhere does the same) has
// no positive molar mass: the slope of ln c and the extrapolated M* are shown as none, not as a mass, the M*
// plot has no extrapolation marker of it, and its (negative) apparent masses do not set the Mwapp axis, which
// spans the apparent masses of the other scan and none below 0.
TEST_F(TransformDisplay, AMassThatIsNotPositiveIsShownAsNone) {
    E1Fixture e1({12000, 15000});
    const int n = pnScanPoints[2];
    for (int k = 1; k <= n / 2; ++k)
        std::swap(ppfSignal[2][k], ppfSignal[2][n + 1 - k]);
    OpenTransformDisplay(nullptr);
    ASSERT_EQ(nTransformButtons, 17);
    EXPECT_EQ(Text(9), "Mwavg(1) = 50.0 (kDa)");
    EXPECT_EQ(Text(11), "linear fit to lnc(r^2)(1) --> 50.0 (kDa)");
    EXPECT_LT(eqTransforms.pfLnCFitMw[2], 0.0f);
    EXPECT_EQ(Text(12), "linear fit to lnc(r^2)(2) --> none");
    EXPECT_LT(eqTransforms.pfMwAvg[2], 0.0f);
    EXPECT_EQ(Text(10), "Mwavg(2) = none");
    EXPECT_EQ(pMStarPlot->nCurves, 5) << "M* and bottom curve of both scans, the marker of scan 1 only";
    float lowest = 1e30f, highest = 0;
    const int w = eqTransforms.nLnCSmoothHalfWidth + eqTransforms.nMwSmoothHalfWidth;
    for (int k = eqTransforms.pnFirstFitPoint[1] + w; k <= eqTransforms.pnLastFitPoint[1] - w - 1; ++k) {
        lowest = std::min(lowest, eqTransforms.ppfMwAppLnC[1][k]);
        highest = std::max(highest, eqTransforms.ppfMwAppLnC[1][k]);
    }
    EXPECT_GE(pMwAppPlot->fYMin, 0.0f);
    EXPECT_LE(pMwAppPlot->fYMin, lowest);
    EXPECT_GE(pMwAppPlot->fYMax, highest);
    EXPECT_LT(pMwAppPlot->fYMax, 1.5f * highest);
}

// A scan whose signal at the meniscus lies under its baseline reads A0 = 0 and none for both masses, though the
// points above the baseline still give ln c a rising line; the other scan keeps its masses.
TEST_F(TransformDisplay, AScanWhoseMeniscusLiesUnderTheBaselineHasNoMass) {
    E1Fixture e1({12000, 15000});
    OpenTransformDisplay(nullptr);
    const float a0 = eqTransforms.pfMeniscusSignal[2];
    CloseTransformDisplay();
    ASSERT_GT(a0, 0.0f);
    bFitRINoise = 1;
    pfRINoise[1] = fBaseline;
    pfRINoise[2] = fBaseline + 1.2f * a0; // just above the signal at the meniscus
    OpenTransformDisplay(nullptr);
    ASSERT_EQ(nTransformButtons, 17);
    EXPECT_EQ(Text(8 + 3 * 2 + 2), "A0(2) = 0.0000");
    EXPECT_GT(eqTransforms.pfLnCFitMw[2], 0.0f);
    EXPECT_EQ(Text(10), "Mwavg(2) = none");
    EXPECT_EQ(Text(12), "linear fit to lnc(r^2)(2) --> none");
    EXPECT_EQ(Text(9), "Mwavg(1) = 50.0 (kDa)");
    EXPECT_EQ(Text(11), "linear fit to lnc(r^2)(1) --> 50.0 (kDa)");
    bFitRINoise = 0;
}

// Every button lies inside the client area, off the four plots with their ticks and labels (tick marks 8,
// tick labels and x title 44 below a frame, tick labels and the y title 70 left of it), and off every other
// button; for one to twelve scans, with and without c(M) smoothing (which drops buttons 1, 4 and the
// straight-line labels and puts the c(M) report into the table).
TEST_F(TransformDisplay, ButtonsStayInsideTheClientAreaAndOffThePlots) {
    struct Box {
        int top, left, bottom, right;
        bool Meets(const Box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
    };
    for (int scans : {1, 3, 5, 12})
        for (bool cm : {false, true}) {
            std::vector<double> rpms;
            for (int i = 0; i < scans; ++i) rpms.push_back(12000 + 1000 * i);
            E1Fixture e1(rpms);
            eqTransforms.bCMSmoothing = cm;
            eqTransforms.bAskCMSmoothing = 0;
            OpenTransformDisplay(nullptr);
            ASSERT_TRUE(bEqTransformActive) << scans;
            const std::string name = std::to_string(scans) + (cm ? " scans, c(M)" : " scans");
            std::vector<Box> plots;
            for (const CWINPlot* p : {pEqSignalPlot, pMStarPlot, pLnCPlot, pMwAppPlot}) {
                ASSERT_NE(p, nullptr) << name;
                EXPECT_GE(p->nBottom - p->nTop, 150) << name << ": the plots keep their height";
                plots.push_back({p->nTop - 8, p->nLeft - 70, p->nBottom + 44, p->nRight + 8});
            }
            std::vector<Box> buttons;
            int shown = 0;
            for (int i = 1; i <= nTransformButtons; ++i) {
                const CScreenButton* b = ppTransformButtons[size_t(i)];
                if (!b) continue;
                ++shown;
                const Box box{b->nTop, b->nLeft, b->nBottom, b->nRight};
                const std::string what = name + ", button " + std::to_string(i) + " \"" + b->pszOffText + "\"";
                EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= 1400 && box.bottom <= 1000) << what;
                EXPECT_GE(box.bottom - box.top, 16) << what << ": one text row";
                for (size_t k = 0; k < plots.size(); ++k) EXPECT_FALSE(box.Meets(plots[k])) << what << " meets plot " << k;
                for (const Box& other : buttons)
                    EXPECT_FALSE(box.Meets(other)) << what << " meets another button at " << other.left << ".." << other.right << ", " << other.top << " (" << box.left << ".." << box.right << ")";
                buttons.push_back(box);
            }
            EXPECT_EQ(shown, 9 + 4 * scans - (scans < 2) - (cm ? scans + 2 : 0)) << name;
            CloseTransformDisplay();
            eqTransforms.bCMSmoothing = 0;
        }
}

TEST_F(TransformDisplay, SmoothingButtonsSetTheHalfWidths) {
    E1Fixture e1({12000});
    OpenTransformDisplay(nullptr);
    TScript::AnswerInput("-1"); // asked again: a negative half-width would index outside the data
    TScript::AnswerInput("2.5");
    TScript::AnswerInput("1");
    ExtrapolateMStar(nullptr, 2);
    EXPECT_EQ(eqTransforms.nLnCSmoothHalfWidth, 25);
    EXPECT_EQ(eqTransforms.nLnCSmoothOrder, 1);
    EXPECT_EQ(Text(2), "SG smooth = 2.5 %(1)");
    TScript::AnswerInput("0.5");
    ExtrapolateMStar(nullptr, 3);
    EXPECT_EQ(eqTransforms.nMwSmoothHalfWidth, 5);
    EXPECT_EQ(Text(3), "SG smooth = 0.5 %(box)");
}

TEST_F(TransformDisplay, MeniscusExtrapolationByOrderAndDrag) {
    E1Fixture e1({12000});
    OpenTransformDisplay(nullptr);
    // A typed A0 is kept as " (fix)".
    TScript::AnswerInput("0.3452");
    ExtrapolateMStar(nullptr, 12);
    EXPECT_EQ(eqTransforms.bMeniscusSignalFixed, 1);
    EXPECT_EQ(Text(12), "A0(1) = 0.3452 (fix)");
    // No to the basis question clears the fixed state.
    TScript::AnswerInput("1");
    TScript::AnswerBox("M* transformation", "change extrapolation basis?", kIdNo);
    ExtrapolateMStar(nullptr, 1);
    EXPECT_EQ(eqTransforms.nMeniscusOrder, 1);
    EXPECT_EQ(eqTransforms.bMeniscusSignalFixed, 0);
    EXPECT_EQ(Text(12).substr(0, 6), "A0(1) ");
    // Yes waits for the drag.
    TScript::AnswerInput("2");
    TScript::AnswerBox("M* transformation", "change extrapolation basis?", kIdYes);
    ExtrapolateMStar(nullptr, 1);
    EXPECT_EQ(bMeniscusRangePending, 1);
    EXPECT_EQ(bRangeCursorShown, 1);
    EXPECT_EQ(Text(12), "drag right mouse");
    // Pixels of radii 6.93 and 6.98 on a client 1400 pixels wide, dragged from right to left.
    fEqClientWidth = 1400.0f;
    const int p1 = int(std::lround((6.93f * pEqSignalPlot->fXScale + pEqSignalPlot->fXOffset) * 1400.0f / 1400.0f));
    const int p2 = int(std::lround((6.98f * pEqSignalPlot->fXScale + pEqSignalPlot->fXOffset) * 1400.0f / 1400.0f));
    ApplyMStarRangeSelection(nullptr, 1, p2, p1);
    EXPECT_EQ(bMeniscusRangePending, 0);
    EXPECT_EQ(bRangeCursorShown, 0);
    EXPECT_NEAR(eqTransforms.pfMeniscusRange[0], 6.93f, 0.002f);
    EXPECT_NEAR(eqTransforms.pfMeniscusRange[1], 6.98f, 0.002f);
    EXPECT_EQ(Text(12).substr(0, 6), "A0(1) ");
    EXPECT_NEAR(eqTransforms.pfMwAvg[1], 50.0f, 0.1f);
    // The bottom button reads its drag prompt until the drag.
    TScript::AnswerInput("2");
    TScript::AnswerBox("M* transformation", "change extrapolation basis (in A(r) plot)?", kIdYes);
    ExtrapolateMStar(nullptr, 4);
    EXPECT_EQ(Text(4), "drag right mouse in A(r)");
    ApplyMStarRangeSelection(nullptr, 4, p1, p2);
    EXPECT_EQ(Text(4), "extrap.");
    EXPECT_EQ(bBottomRangePending, 0);
}

TEST_F(TransformDisplay, HingePointDialogue) {
    E1Fixture e1({12000});
    OpenTransformDisplay(nullptr);
    TScript::AnswerBox("HINGE POINT INFO", "manual override?", kIdNo);
    TScript::AnswerInput("0.01");
    TScript::AnswerBox("HINGE POINT INFO", "Mwapp(rhinge=7.07", kIdOk);
    ExtrapolateMStar(nullptr, 7);
    bool found = false;
    for (const TScriptRecord& r : TScript::Records())
        if (r.sText.find("estimated loading signal from meniscus (6.900) to bottom (7.200) = ") == 0) found = true;
    EXPECT_TRUE(found) << TScript::TranscriptText();
    EXPECT_EQ(vHingeMarks.size(), 5u);
}

} // namespace
