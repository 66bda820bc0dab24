// CWINPlot overlays: one temporary curve drawn with a plot's transform and ranges into a picture of
// its own (window extent 1400 x 1000, no background, frame or text), played over the plot's picture
// by the caller and dropped at once.

#include <algorithm>
#include <vector>

#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "plot/plot_draw.h"
#include "plot/winplot.h"

namespace {

// The points of an overlay: 0-based x[k], y[k], k < n (not owned).
struct COverlayPoints {
    const float* x = nullptr;
    const float* y = nullptr;
    int n = 0;
};

// Uses the shorter of the two vectors, so neither is read past its end. A missing curve or vector
// gives n = 0, for which the drawing loop does not run.
COverlayPoints CurvePoints(const CCurve* curve) {
    COverlayPoints p;
    if (curve && curve->pX && curve->pY && curve->pX->pfData && curve->pY->pfData) {
        p.x = curve->pX->pfData;
        p.y = curve->pY->pfData;
        p.n = int(curve->pX->nCount < curve->pY->nCount ? curve->pX->nCount : curve->pY->nCount);
    }
    return p;
}

// Just the low byte of each part counts, so 256 acts as 0.
TColor RowColor(int** colors, int row) {
    return MakeColor(colors[row][1] & 0xFF, colors[row][2] & 0xFF, colors[row][3] & 0xFF);
}

} // namespace

// The drawing shared by the overlay variants. first and last are 1-based point numbers; colors
// (1-based rows, columns 1..3) is null for a one-colour overlay.
static void DrawOverlayInto(TPictureDC& dc, CWINPlot& plot, const COverlayPoints& pts, int first, int last,
                            TColor color, int** colors, int style, int s) {
    // Row first is read before the range is looked at, so it must exist even if no point gets
    // drawn.
    const TColor firstColor = colors ? RowColor(colors, first) : color;
    const TPen colorPen(firstColor);
    const TPen whitePen(0xFFFFFF);
    const TPen oldPen = dc.SelectPen(colorPen);
    const TBrush oldBrush = dc.SelectBrush(TBrush(firstColor));
    TPen linePen = colorPen; // the pen of the present point

    const int keptHalfSize = plot.nSymbolHalfSize;
    plot.nSymbolHalfSize = s;

    const int n = pts.n;
    // Turns 1-based, inclusive point numbers into a 0-based range with an exclusive end: with n =
    // 10, first = 3 and last = 6 give start = 2 and end = 6, which are points 3 to 6. A first of 1
    // or less starts at 0, and a last of n or more ends at n, so the arrays are not overrun.
    const int start = (1 < first && first < n - 1) ? first - 1 : 0;
    const int end = (last < n && start + 1 < last) ? last : n;

    bool bInRun = false;
    int qx = 0, qy = 0;
    for (int k = start; k < end; ++k) {
        if (colors) {
            // Row k + 1 belongs to the 0-based point k. The pen is chosen before the line to the
            // point is drawn, so a segment has the colour of the point it leads to. The pen is
            // remembered because style 13 changes it for a while.
            linePen = TPen(RowColor(colors, k + 1));
            dc.SelectPen(linePen);
        }
        const float x = pts.x[k];
        const float y = pts.y[k];
        // Comparisons with a value that is not a number fail: such a point is skipped.
        const bool bVisible = plot.fYMin <= y && y <= plot.fYMax && plot.fXMin <= x && x <= plot.fXMax;
        // An overlay keeps to the plot's present ranges: unlike DrawCurves it leaves
        // bPointOffScale alone, so it cannot report a point as off scale.
        if (!bVisible) {
            bInRun = false;
            continue;
        }
        const int px = PlotCoordinate((double)x * plot.fXScale + plot.fXOffset);
        const int py = PlotCoordinate((double)y * plot.fYScale + plot.fYOffset);
        // The first point of a run has no segment yet. The line styles -1, 12 and 13 draw nothing
        // for it, so a lone visible point leaves no mark in them; style 14 sets a dot and the
        // others their symbol.
        if (!bInRun) {
            dc.MoveTo(px, py);
            qx = px;
            qy = py;
            bInRun = true;
            if (style == 14)
                DrawDot(dc, px, py);
            else if (style != -1 && style != 12 && style != 13)
                DrawPlotSymbol(dc, style, px, py, s, plot.nRectHalfWidth);
            continue;
        }
        // Starts at the pen position left by the previous point, which is why the drawing helpers
        // move the pen back after their work. Style 14 must not connect, or the line would fill
        // its gaps.
        if (style == -1 || (plot.bConnectPoints && style != 14))
            dc.LineTo(px, py);
        else
            dc.MoveTo(px, py);
        switch (style) {
        case -1:
        case 20:
        case 21:
            break;
        case 12:
            DrawThickSegment(dc, qx, qy, px, py);
            break;
        case 13: // a line framed by white borders
            // The white strokes lie one unit around the line and partly cover it, so the line is
            // drawn again on top, from the previous point and in the present point's pen. Points
            // that fall on the same unit have no segment to frame.
            if (px != qx || py != qy) {
                dc.SelectPen(whitePen);
                DrawThickSegment(dc, qx, qy, px, py);
                dc.SelectPen(linePen);
                dc.MoveTo(qx, qy);
                dc.LineTo(px, py);
            }
            break;
        case 14:
            // Compares with the end of the requested range, not of the curve, so a partial overlay
            // is closed with its dot too.
            if (k == end - 1)
                DrawDotIfArmed(dc, px, py);
            else
                DrawDashedSegment(dc, qx, qy, px, py);
            break;
        default:
            DrawPlotSymbol(dc, style, px, py, s, plot.nRectHalfWidth);
            break;
        }
        qx = px;
        qy = py;
    }

    // An early return added above would have to pass here as well, or the plot would keep the
    // overlay's symbol size.
    plot.nSymbolHalfSize = keptHalfSize;
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
}

// Records a single overlay into a picture of its own. The extent is set before drawing so that the
// coordinates, computed with the plot's transform, have the same scale as the plot's picture. The
// result is not null even when no point was visible.
static std::unique_ptr<TPicture> DrawOverlay(CWINPlot& plot, const COverlayPoints& pts, int first, int last,
                                             TColor color, int** colors, int style, int s) {
    TPictureDC dc;
    dc.SetWindowExt(1400, 1000);
    DrawOverlayInto(dc, plot, pts, first, last, color, colors, style, s);
    return std::make_unique<TPicture>(dc.Close());
}

// Puts several curves into one picture, so the caller has a single one to play. Each curve has its
// own colour and range but shares style and symbol size.
std::unique_ptr<TPicture> CWINPlot::RenderCurveOverlays(const std::vector<TCurveOverlay>& curves, int style,
                                                        int symbolHalfSize) {
    TPictureDC dc;
    dc.SetWindowExt(1400, 1000);
    bool bAny = false;
    for (const TCurveOverlay& c : curves) {
        const COverlayPoints pts = CurvePoints(c.pCurve);
        // Clamps the range to the points there are: 0 to 50 on a curve of 20 becomes 1 to 20,
        // while a range starting at 25 turns out empty and is skipped. A missing curve has n = 0
        // and is skipped the same way.
        const int first = std::max(c.first, 1), last = std::min(c.last, pts.n);
        if (last < first) continue;
        DrawOverlayInto(dc, *this, pts, first, last, c.color, nullptr, style, symbolHalfSize);
        bAny = true;
    }
    return bAny ? std::make_unique<TPicture>(dc.Close()) : nullptr;
}

std::unique_ptr<TPicture> CWINPlot::RenderCurveRangeOverlay(const CCurve* curve, int first, int last,
                                                            TColor color, int style, int symbolHalfSize) {
    // Only a reversed range gives null here. A missing curve passes, has no points and ends as an
    // empty picture.
    if (last < first) return nullptr;
    return DrawOverlay(*this, CurvePoints(curve), first, last, color, nullptr, style, symbolHalfSize);
}

std::unique_ptr<TPicture> CWINPlot::RenderCurveRangeOverlayColored(const CCurve* curve, int first, int last,
                                                                   int** colors, int style,
                                                                   int symbolHalfSize) {
    if (!colors) return nullptr;
    // The colour 0 is a filler: with a colour table it is not used.
    return DrawOverlay(*this, CurvePoints(curve), first, last, 0, colors, style, symbolHalfSize);
}

std::unique_ptr<TPicture> CWINPlot::RenderCurveOverlay(const CCurve* curve, TColor color, int style,
                                                       int symbolHalfSize) {
    // An empty or missing curve gives the range 1 to 0, which is refused as reversed. Should the
    // ordinates be fewer, CurvePoints shortens the range later.
    const int n = curve && curve->pX ? int(curve->pX->nCount) : 0;
    return RenderCurveRangeOverlay(curve, 1, n, color, style, symbolHalfSize);
}

std::unique_ptr<TPicture> CWINPlot::RenderOverlay(const float* x, const float* y, int n, TColor color,
                                                  int style, int symbolHalfSize) {
    if (!x || !y || n < 1) return nullptr;
    COverlayPoints pts;
    // Shifts the 1-based arrays so that x[1] becomes point 0, as COverlayPoints expects.
    pts.x = x + 1;
    pts.y = y + 1;
    pts.n = n;
    return DrawOverlay(*this, pts, 1, n, color, nullptr, style, symbolHalfSize);
}

std::unique_ptr<TPicture> CWINPlot::RenderOverlayDouble(const double* x, const double* y, int n, TColor color,
                                                        int style, int symbolHalfSize) {
    if (!x || !y || n < 1) return nullptr;
    // Element 0 stays unused to keep the 1-based layout that RenderOverlay takes. Local copies are
    // enough, because the points have become drawing coordinates by the time it returns. The test
    // on n comes first, as a negative one would turn into a huge size.
    std::vector<float> fx(size_t(n) + 1), fy(size_t(n) + 1);
    for (int i = 1; i <= n; ++i) {
        fx[i] = float(x[i]);
        fy[i] = float(y[i]);
    }
    return RenderOverlay(fx.data(), fy.data(), n, color, style, symbolHalfSize);
}
