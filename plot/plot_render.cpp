// CWINPlot rendering: background, x marks, curves, frame, ticks and their numbers, colour scale bar,
// axis titles, corner texts and title, recorded into a picture of 1400 x 1000 logical units.

#include <cmath>

#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "plot/plot_draw.h"
#include "plot/plot_fonts.h"
#include "plot/winplot.h"

namespace {

const TColor crXMark = 0xE6FAE6; // light green band of an x mark
const int nLabelBuffer = 25;     // text buffer of one tick label
const int nMaxLabelChars = 20;   // ElementToText size: at most 19 characters

std::string TickLabel(const CVector& ticks, unsigned k) {
    char text[nLabelBuffer] = {};
    ticks.ElementToText(k, text, nMaxLabelChars, 1.0f);
    return std::string(text);
}

} // namespace

bool CWINPlot::Render() {
    if (nCurves <= 0) return false;
    const bool bOk = RenderOnce();
    // A point outside an automatic range rescales the plot; one more pass is enough (points that are
    // not finite never count, and a fixed y range with an automatic x range cannot be helped).
    if (bPointOffScale == 1 && !(bFixedXRange && bFixedYRange)) {
        Autoscale();
        return RenderOnce();
    }
    return bOk;
}

bool CWINPlot::RenderOnce() {
    bPointOffScale = 0;
    TPictureDC dc;
    if (hMetaFile && bOwnsMetaFile) dc.ReuseStorage(*hMetaFile); // replaced below
    dc.SetWindowExt(1400, 1000);
    const TBrush oldBrush = dc.SelectBrush(TBrush::Null());
    const TPen oldPen = dc.SelectPen(TPen::Black());
    dc.SelectPen(TPen::Null());
    const TFont oldFont = dc.GetFont();
    const TBrush backgroundBrush(nBackgroundColor);
    dc.SelectBrush(backgroundBrush);

    // Background of the outer area, without outline.
    if (bFillBackground) dc.Rectangle(nOuterLeft, nOuterBottom, nOuterRight, nOuterTop);
    dc.SelectBrush(TBrush::Null());

    // X marks: shaded bands over the full height of the frame.
    for (int k = 1; k <= nXMarks && k < int(ppXMarks.size()); ++k) {
        const CVector* mark = ppXMarks[k];
        if (!mark) continue;
        const int x1 = PlotCoordinate((double)mark->Element(0) * fXScale + fXOffset);
        const int x2 = PlotCoordinate((double)mark->Element(1) * fXScale + fXOffset);
        dc.SelectBrush(TBrush(crXMark));
        dc.Rectangle(x1, nBottom, x2, nTop);
        dc.SelectBrush(TBrush::Null());
    }

    // Symbols are an operation each (three when joined: the move, the line and the symbol): room for them
    // and for the settings of each curve at once, so that the picture of a large data set is not moved
    // while it grows.
    std::size_t nOps = 256;
    for (const CCurveEntry& e : vCurves) {
        nOps += 16;
        if (nSymbolHalfSize > 0 && e.pCurve && e.pCurve->pX &&
            (e.nStyle == 2 || e.nStyle == 6 || e.nStyle == 9 || e.nStyle == 11))
            nOps += std::size_t(e.pCurve->pX->nCount) * (bConnectPoints ? 3 : 1);
    }
    dc.Reserve(nOps);
    for (int c = 0; c < nCurves; ++c)
        DrawCurves(dc, c);

    // Frame.
    dc.SelectPen(TPen(nFrameColor));
    dc.Rectangle(nLeft, nBottom, nRight, nTop);

    dc.SetBkColor(nBackgroundColor);
    dc.SetBkMode(TBkMode::Transparent);
    dc.SetTextColor(nFrameColor);
    dc.SetTextAlign(kAlignCenter | kAlignTop);
    dc.SelectFont(hTickFont);
    int w = 0; // width of the widest y tick label

    // X ticks: major with labels, minor without; mirrored outward at the top edge.
    bDecadeTickMode = bDecadeTicksX;
    std::unique_ptr<CVector> ticks = ComputeTicks(true, fXMin, fXMax);
    bDecadeTickMode = 0;
    for (unsigned k = 0; k < ticks->nCount; ++k) {
        const int x = PlotCoordinate((double)ticks->pfData[k] * fXScale + fXOffset);
        dc.MoveTo(x, nBottom);
        dc.LineTo(x, nBottom + nTickLength);
        const std::string label = TickLabel(*ticks, k);
        if (!bNoTickLabels) dc.TextOut(x, nBottom + nTickLength + nLabelGap, label);
        dc.MoveTo(x, nTop);
        dc.LineTo(x, nTop - nTickLength);
    }
    bDecadeTickMode = bDecadeTicksX;
    ticks = ComputeTicks(false, fXMin, fXMax);
    bDecadeTickMode = 0;
    for (unsigned k = 0; k < ticks->nCount; ++k) {
        const int x = PlotCoordinate((double)ticks->pfData[k] * fXScale + fXOffset);
        dc.MoveTo(x, nBottom);
        dc.LineTo(x, nBottom + nMinorTickLength);
        dc.MoveTo(x, nTop);
        dc.LineTo(x, nTop - nMinorTickLength);
    }

    // Y ticks: labels right-aligned on the tick (5 = 16 / 3 centres the digits), mirrored at the right.
    if (!bNoYAxis) {
        dc.SetTextAlign(kAlignRight | kAlignBaseline);
        ticks = ComputeTicks(true, fYMin, fYMax);
        for (unsigned k = 0; k < ticks->nCount; ++k) {
            const int y = PlotCoordinate((double)ticks->pfData[k] * fYScale + fYOffset);
            dc.MoveTo(nLeft, y);
            dc.LineTo(nLeft - nTickLength, y);
            const std::string label = TickLabel(*ticks, k);
            const int width = nTickFontHeight * int(label.size());
            if (width > w) w = width;
            if (!bNoTickLabels) dc.TextOut(nLeft - nTickLength - nLabelGap, y + nTickFontHeight / 3, label);
            dc.MoveTo(nRight, y);
            dc.LineTo(nRight + nTickLength, y);
            if (bRightTickLabels && !bRightScale && !bNoTickLabels) {
                dc.SetTextAlign(kAlignLeft | kAlignBaseline);
                dc.TextOut(nRight + nTickLength + nLabelGap, y + nTickFontHeight / 3, label);
                dc.SetTextAlign(kAlignRight | kAlignBaseline);
            }
        }
        ticks = ComputeTicks(false, fYMin, fYMax);
        for (unsigned k = 0; k < ticks->nCount; ++k) {
            const int y = PlotCoordinate((double)ticks->pfData[k] * fYScale + fYOffset);
            dc.MoveTo(nLeft, y);
            dc.LineTo(nLeft - nMinorTickLength, y);
            dc.MoveTo(nRight, y);
            dc.LineTo(nRight + nMinorTickLength, y);
        }
    }
    // The right scale: its own ticks and labels, its title beyond them.
    if (bRightScale && !bNoYAxis) {
        const double perUnit = double(nTop - nBottom) / (double(fRightScaleMax) - double(fRightScaleMin));
        auto row = [&](float v) {
            return PlotCoordinate(nBottom + (double(v) - double(fRightScaleMin)) * perUnit);
        };
        int widest = 0;
        dc.SetTextAlign(kAlignLeft | kAlignBaseline);
        ticks = ComputeTicks(true, std::min(fRightScaleMin, fRightScaleMax),
                             std::max(fRightScaleMin, fRightScaleMax));
        for (unsigned k = 0; k < ticks->nCount; ++k) {
            const int y = row(ticks->pfData[k]);
            dc.MoveTo(nRight, y);
            dc.LineTo(nRight + nTickLength, y);
            const std::string label = TickLabel(*ticks, k);
            widest = std::max(widest, nTickFontHeight * int(label.size()) * 2 / 3);
            if (!bNoTickLabels) dc.TextOut(nRight + nTickLength + nLabelGap, y + nTickFontHeight / 3, label);
        }
        if (!szRightScaleTitle.empty()) {
            dc.SetTextAlign(kAlignCenter | kAlignTop);
            dc.SelectFont(hVerticalFont);
            dc.TextOut(nRight + nTickLength + 2 * nLabelGap + widest, nBottom + int(0.5 * (nTop - nBottom)),
                       szRightScaleTitle);
            dc.SelectFont(hTickFont);
        }
        nOuterRight = std::max(nOuterRight, nRight + nTickLength + 2 * nLabelGap + widest + nTickFontHeight);
    }
    ticks.reset();

    // Colour scale bar right of the frame: boxes of 10 units climbing from the low end at the bottom.
    if (bColorValues && bShowColorBar) {
        int n = (nBottom - nTop) / 10 + 1;
        if (n == 1) n = 2;
        if (n < 2) n = 2; // a frame upside down still gets the two end boxes
        const int x0 = nRight + nColorBarOffset;
        const int yLow = nBottom - 10, yHigh = nTop + 10;
        for (int k = 1; k <= n; ++k) {
            const TColor color = ColorMap(float(k) / float(n));
            const TPen prevPen = dc.SelectPen(TPen(color));
            const TBrush prevBrush = dc.SelectBrush(TBrush(color));
            const int yk = int(std::floor(double(k - 1) / double(n - 1) * double(yHigh - yLow))) + yLow;
            if (k < n)
                dc.Rectangle(x0, yk - 5, x0 + 21, yk + 5);
            else
                dc.Rectangle(x0, nTop, x0 + 21, yk + 5);
            dc.SelectPen(prevPen);
            dc.SelectBrush(prevBrush);
        }
        const TPen prevPen = dc.SelectPen(TPen::Black());
        dc.MoveTo(x0 - 1, nBottom - 1);
        dc.LineTo(x0 + 20, nBottom - 1);
        dc.LineTo(x0 + 20, nTop);
        dc.LineTo(x0 - 1, nTop);
        dc.LineTo(x0 - 1, nBottom - 1);
        dc.SelectPen(prevPen);
    }

    // Axis titles, corner texts and title.
    dc.SelectFont(hLabelFont);
    dc.SetTextAlign(kAlignCenter | kAlignTop);
    const int xCentre = nLeft + int(0.5 * (nRight - nLeft));
    const int xSide = nLeft - w / 2 - nTickLength;
    if (bXLabel) dc.TextOut(xCentre, nBottom + nTickLength + nTickFontHeight + nLabelGap, szXLabel);
    if (bLowerCornerText) {
        dc.SetTextAlign(kAlignRight | kAlignBaseline);
        dc.TextOut(xSide, nBottom, szLowerCornerText);
    }
    if (bUpperCornerText) {
        dc.SetTextAlign(kAlignRight | kAlignBaseline);
        dc.TextOut(xSide, nTop, szUpperCornerText);
    }
    if (bYLabel) {
        dc.SetTextAlign(kAlignCenter | kAlignBottom);
        dc.SelectFont(hVerticalFont);
        dc.TextOut(xSide, nBottom + int(0.5 * (nTop - nBottom)), szYLabel);
        dc.SetTextAlign(kAlignCenter | kAlignTop);
    }
    if (bTitle) {
        dc.SetTextAlign(kAlignCenter | kAlignTop);
        dc.SelectFont(hTitleFont);
        dc.TextOut(xCentre, nTop - nTitleFontHeight - nLabelGap + nTitleOffsetY, szTitle);
    }

    // The outer area of the next rendering also covers the y tick labels.
    if (bNoYAxis) {
        nOuterLeft = nLeft - 5;
        nOuterRight = nRight + 5;
    } else {
        const int t = nLeft - nTickLength - 10 - w;
        if (t < nOuterLeft) nOuterLeft = t;
    }

    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
    dc.SelectFont(oldFont);
    TPicture* picture = new TPicture(dc.Close());
    if (hMetaFile && bOwnsMetaFile) delete hMetaFile;
    hMetaFile = picture;
    bOwnsMetaFile = true;
    return true;
}
