// CWINPlot: construction, curve list, colours and setters.

#include <gtest/gtest.h>

#include <string>

#include "plot/winplot.h"
#include "plot_test_util.h"

namespace {

// Builds n points (i, i / 2), so Ramp(5) ends at (4, 2) and its valid indices are 0..4. The caller
// owns the result and lends the plot only the pointer from get(), so it has to stay alive while
// the plot may still read the curve.
std::unique_ptr<TestCurve> Ramp(int n) {
    std::vector<float> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[i] = float(i);
        y[i] = float(i) * 0.5f;
    }
    return MakeCurve(x, y);
}

} // namespace

TEST(PlotObject, FreshPlotHasDefaults) {
    CWINPlot plot;
    EXPECT_EQ(plot.nCurves, 0);
    EXPECT_EQ(plot.hMetaFile, nullptr);
    EXPECT_FALSE(plot.bOwnsMetaFile);
    EXPECT_TRUE(plot.bFillBackground);
    EXPECT_EQ(plot.nSymbolHalfSize, 10);
    EXPECT_EQ(plot.nBackgroundColor, 0xFFFFFFu);
    // The low byte of a colour is red, so entry 1, 0x0000FF, is red and entry 6, 0xFF0000, is
    // blue.
    const TColor palette[10] = {0x000000, 0x0000FF, 0x00FFFF, 0x00FF00, 0x6464FF,
                                0xFFFF00, 0xFF0000, 0xFFC864, 0xFF00FF, 0x006464};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(plot.GetPaletteColor(k), palette[k]) << "entry " << k;
    // An index past the table wraps around instead of failing: 13 % 10 = 3.
    EXPECT_EQ(plot.GetPaletteColor(13), palette[3]);
}

TEST(PlotObject, CurvesTakePaletteColoursOneOneTwoAndBlackAtTen) {
    CWINPlot plot;
    plot.SetRect(100, 100, 900, 900);
    std::vector<std::unique_ptr<TestCurve>> curves;
    // Eleven curves are the fewest that reach index 10, where the colour has to be black.
    for (int i = 0; i < 11; ++i)
        curves.push_back(Ramp(5));
    for (auto& c : curves)
        plot.AddCurve(c->get());
    ASSERT_EQ(plot.nCurves, 11);
    // Entry 0 is skipped for the first curve, since black is the frame-like default; curves 0 and
    // 1 share entry 1, and the count moves on from curve 2.
    EXPECT_EQ(plot.GetCurveColor(0), plot.GetPaletteColor(1));
    EXPECT_EQ(plot.GetCurveColor(1), plot.GetPaletteColor(1));
    EXPECT_EQ(plot.GetCurveColor(2), plot.GetPaletteColor(2));
    EXPECT_EQ(plot.GetCurveColor(10), 0x000000u);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(plot.GetCurveStyle(i), -1);
        EXPECT_FALSE(plot.vCurves[i].bRangeSet);
        EXPECT_FALSE(plot.vCurves[i].bHasLegend);
    }
}

TEST(PlotObject, IndexOutOfRangeIsIgnoredAndGettersGiveZero) {
    CWINPlot plot;
    auto c = Ramp(5);
    plot.AddCurve(c->get());
    // With one curve only index 0 exists, so each setter call below has to leave the plot as it
    // was, whether its index is too high or negative.
    plot.SetCurveStyle(1, 6);
    plot.SetCurveStyle(-1, 6);
    plot.SetCurveColor(3, 0x123456);
    plot.SetCurveRange(1, 0, 2);
    plot.SetCurveLegend(-2, "x");
    EXPECT_EQ(plot.GetCurveStyle(0), -1);
    // An index without a curve gives 0, which differs from the default style -1 of a real curve.
    // For colours 0 is also black, so a caller cannot tell a missing curve from a black one by the
    // getter alone.
    EXPECT_EQ(plot.GetCurveStyle(1), 0);
    EXPECT_EQ(plot.GetCurveColor(1), 0u);
    EXPECT_EQ(plot.GetCurveColor(-1), 0u);
    EXPECT_FALSE(plot.vCurves[0].bRangeSet);
}

// Both ends are 0-based and inclusive, so 50 points allow 0..49. A last index of -1 runs to the
// end, and 50, one past the last point, is pulled back to 49.
TEST(PlotObject, CurveRangeIsClampedToTheCurve) {
    struct Case {
        int first, last, wantFirst, wantLast;
    } cases[] = {
        {-5, 1000, 0, 49}, {3, -1, 3, 49}, {10, 20, 10, 20}, {0, 49, 0, 49}, {0, 50, 0, 49},
    };
    CWINPlot plot;
    auto c = Ramp(50);
    plot.AddCurve(c->get());
    // One plot takes all the cases in turn, so a wide range after the narrow 10..20 also shows
    // that clamping uses the curve's length and not the window set before.
    for (const Case& k : cases) {
        plot.SetCurveRange(0, k.first, k.last);
        EXPECT_EQ(plot.vCurves[0].bRangeSet, 1);
        EXPECT_EQ(plot.vCurves[0].nRangeFirst, k.wantFirst) << k.first << ".." << k.last;
        EXPECT_EQ(plot.vCurves[0].nRangeLast, k.wantLast) << k.first << ".." << k.last;
    }
}

TEST(PlotObject, SecondaryYRangeIsSortedOrSwitchedOff) {
    CWINPlot plot;
    // The ends come in the wrong order and are swapped, so later code can rely on min < max while
    // the scale is on.
    plot.SetSecondaryYRange(5, 2);
    EXPECT_TRUE(plot.bSecondaryY);
    EXPECT_EQ(plot.fSecondaryYMin, 2.0f);
    EXPECT_EQ(plot.fSecondaryYMax, 5.0f);
    // Equal ends span nothing and could not be mapped to pixels, so the call switches the scale
    // off and clears the old 2..5.
    plot.SetSecondaryYRange(3, 3);
    EXPECT_FALSE(plot.bSecondaryY);
    EXPECT_EQ(plot.fSecondaryYMin, 0.0f);
    EXPECT_EQ(plot.fSecondaryYMax, 0.0f);
}

TEST(PlotObject, RemoveLastCurveAndClearCurves) {
    CWINPlot plot;
    plot.RemoveLastCurve(); // empty: nothing happens
    EXPECT_EQ(plot.nCurves, 0);

    plot.SetRect(100, 100, 900, 900);
    auto a = Ramp(5), b = Ramp(5);
    plot.AddCurve(a->get());
    // Adding the first curve already computes the transform; the zeros checked after the removal
    // are therefore a reset and not values that were never set.
    EXPECT_NE(plot.fXScale, 0.0f);
    plot.RemoveLastCurve();
    EXPECT_EQ(plot.nCurves, 0);
    EXPECT_EQ(plot.fXScale, 0.0f);
    EXPECT_EQ(plot.fYScale, 0.0f);
    EXPECT_EQ(plot.fXOffset, 0.0f);
    EXPECT_EQ(plot.fYOffset, 0.0f);

    // ClearCurves keeps colour values, x marks, texts and ranges; the next curve is red again.
    float values[4] = {0, 1, 2, 3};
    // The plot keeps the address of this vector, so it has to outlive the renderings that follow,
    // including the one after ClearCurves.
    CVector mark;
    float markX[2] = {1, 2};
    mark.Attach(markX, 2);
    plot.AddCurve(a->get());
    plot.AddCurve(b->get());
    // Green differs from the automatic red, so the colour check at the end would notice a setting
    // that leaked into the new curve 0.
    plot.SetCurveColor(0, 0x00FF00);
    plot.SetCurveLegend(0, "first");
    plot.ShowLegend();
    plot.SetColorValues(1, values, 0, 3);
    plot.AddXMarks(&mark);
    plot.SetXLabel("radius (cm)");
    // This has to follow AddCurve, because SetRange is ignored while the plot has no curves.
    plot.SetRange(0, 10, -1, 5);
    float left[6] = {0, 0, 1, 2, 3, 4}, right[6] = {0, 1, 2, 3, 4, 5};
    // The count 5 equals the length of curve 0, and the arrays hold six values because their
    // element 0 is not used.
    plot.SetCurveBarEdges(0, left, right, 5);
    ASSERT_TRUE(plot.ppBarLeftEdges[0]);

    plot.ClearCurves();
    EXPECT_EQ(plot.nCurves, 0);
    EXPECT_EQ(plot.bShowLegend, 0);
    // The edge vectors are emptied while the slot number below keeps its 100.
    EXPECT_TRUE(plot.ppBarLeftEdges.empty());
    EXPECT_EQ(plot.nBarEdgeSlots, 100);
    EXPECT_TRUE(plot.bColorValues);
    EXPECT_EQ(plot.nXMarks, 1);
    EXPECT_EQ(plot.bXLabel, 1);
    EXPECT_EQ(plot.szXLabel, "radius (cm)");
    EXPECT_EQ(plot.fXMax, 10.0f);
    EXPECT_EQ(plot.fYMax, 5.0f);
    plot.AddCurve(a->get());
    EXPECT_EQ(plot.GetCurveColor(0), plot.GetPaletteColor(1));
    EXPECT_FALSE(plot.vCurves[0].bHasLegend);
}

TEST(PlotObject, TogglesRestoreOnSecondCall) {
    CWINPlot plot;
    // The first call has to give 1, which also shows that the flag starts at 0.
    plot.ToggleConnectPoints();
    EXPECT_EQ(plot.bConnectPoints, 1);
    plot.ToggleConnectPoints();
    EXPECT_EQ(plot.bConnectPoints, 0);
    plot.ToggleYFromZero();
    EXPECT_EQ(plot.bYFromZero, 1);
    plot.ToggleYFromZero();
    EXPECT_EQ(plot.bYFromZero, 0);
}

TEST(PlotObject, TextsAndLegendsKeepAtMost99Characters) {
    CWINPlot plot;
    auto c = Ramp(3);
    plot.AddCurve(c->get());
    // 150 characters exceed the limit, so title and legend are cut to the first 99 without an
    // error.
    const std::string longText(150, 'a');
    plot.SetTitle(longText.c_str());
    plot.SetYLabel("c (mg/ml)");
    plot.SetLowerCornerText("lower");
    plot.SetUpperCornerText("upper");
    plot.SetCurveLegend(0, longText.c_str());
    EXPECT_EQ(plot.szTitle, std::string(99, 'a'));
    EXPECT_EQ(plot.bTitle, 1);
    EXPECT_EQ(plot.vCurves[0].sLegend.size(), 99u);
    EXPECT_EQ(plot.szYLabel, "c (mg/ml)");
    EXPECT_EQ(plot.bLowerCornerText, 1);
    EXPECT_EQ(plot.bUpperCornerText, 1);
    plot.SetCurveLegend(0, "second"); // replaces the first legend
    EXPECT_EQ(plot.vCurves[0].sLegend, "second");
}

TEST(PlotObject, BarEdgesNeedTheCurveLengthAndASlot) {
    CWINPlot plot;
    auto c = Ramp(3);
    plot.AddCurve(c->get());
    // Values count from element 1 and element 0 is a filler: left[1] = 0.5 becomes Element(0), and
    // right[3] = 3 becomes Element(2).
    float left[4] = {0, 0.5f, 1.5f, 2.5f}, right[4] = {0, 1, 2, 3};
    plot.SetCurveBarEdges(0, left, right, 2); // wrong length: ignored
    // The vector has one entry more than the 100 slots and exists even though the call was
    // ignored; only the entry for the curve stays empty.
    ASSERT_EQ(plot.ppBarLeftEdges.size(), 101u);
    EXPECT_FALSE(plot.ppBarLeftEdges[0]);
    plot.SetCurveBarEdges(0, left, right, 3);
    ASSERT_TRUE(plot.ppBarLeftEdges[0]);
    EXPECT_EQ(plot.ppBarLeftEdges[0]->Element(0), 0.5f);
    EXPECT_EQ(plot.ppBarRightEdges[0]->Element(2), 3.0f);
    // The stored edges are views into left and right, so the caller has to keep both arrays alive
    // as long as the plot uses them.
    EXPECT_EQ(plot.ppBarLeftEdges[0]->bOwnsData, 0);
}

TEST(PlotObject, XMarksStopAtTen) {
    CWINPlot plot;
    CVector marks[11];
    // The eleventh call finds the list full and is dropped without an error.
    for (CVector& m : marks)
        plot.AddXMarks(&m);
    EXPECT_EQ(plot.nXMarks, 10);
    // The list is filled from index 1, so the tenth mark, marks[9], sits at index 10.
    EXPECT_EQ(plot.ppXMarks[10], &marks[9]);
}

TEST(PlotObject, ColorValuesPointIntoTheCallersArray) {
    CWINPlot plot;
    // A null array is ignored and leaves colour coding off.
    plot.SetColorValues(0, nullptr, 0, 3);
    EXPECT_FALSE(plot.bColorValues);
    float values[6] = {9, 1, 2, 3, 4, 5};
    plot.SetColorValues(2, values, 1, 5);
    EXPECT_TRUE(plot.bColorValues);
    EXPECT_EQ(plot.iColorCurve, 2);
    // First and last are inclusive indices into the array: 1..5 gives a pointer to values[1] and 5
    // - 1 + 1 = 5 values. Nothing is copied, so the array has to outlive its use by the plot.
    EXPECT_EQ(plot.pfColorValues, values + 1);
    EXPECT_EQ(plot.nColorValues, 5);
}
