// CWINPlot curve drawing: one curve in its style and colour, the colour scale and the dashed line.

#include <cmath>

#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "plot/plot_draw.h"
#include "plot/winplot.h"

// Raised by DrawCurves when a finite point lies off the y range; the drawing code here does not
// clear it.
int bPointOffScale = 0;
// Phase of the dashed style for very short steps: 1 lets the next one draw its dot. It has to
// outlive the call, since a segment knows nothing of the one before it.
unsigned char bDashDotArmed = 1;

namespace {

const float fDashLength = 5.0f; // dashes and gaps of the dashed style, logical units

} // namespace

void DrawPlotSymbol(TDC& dc, int style, int px, int py, int s, int rectHalfWidth) {
    // With s = 0 the shapes would have no extent, so a dot stands in for them.
    const bool bDot =
        style == 7 || (s == 0 && (style == 1 || style == 2 || style == 6 || style == 9 || style == 11));
    if (bDot) {
        dc.LineTo(px + 1, py + 1);
        return;
    }
    switch (style) {
    case 1: // diagonal cross
        dc.MoveTo(px - s, py + s);
        dc.LineTo(px + s + 1, py - s + 1);
        dc.MoveTo(px - s, py - s);
        dc.LineTo(px + s + 1, py + s + 1);
        // Back to the centre, where the next LineTo of a connected curve starts.
        dc.MoveTo(px, py);
        break;
    case 2:
    case 6: // filled circle
        dc.Ellipse(px - s, py - s, px + s, py + s);
        dc.MoveTo(px, py);
        break;
    case 9: // filled square
        dc.Rectangle(px - s, py - s, px + s, py + s);
        dc.MoveTo(px, py);
        break;
    case 11: // filled rectangle
        dc.Rectangle(px - rectHalfWidth, py - s, px + rectHalfWidth, py + s);
        dc.MoveTo(px, py);
        break;
    default:
        break;
    }
}

void DrawThickSegment(TDC& dc, int qx, int qy, int px, int py) {
    if (px == qx && py == qy) return;
    dc.MoveTo(qx, qy - 1);
    dc.LineTo(px, py - 1);
    dc.MoveTo(qx, qy + 1);
    dc.LineTo(px, py + 1);
    dc.MoveTo(qx - 1, qy);
    dc.LineTo(px - 1, py);
    dc.MoveTo(qx + 1, qy);
    dc.LineTo(px + 1, py);
    dc.MoveTo(px, py);
}

// Maps 0..1 to a colour by linear blends between fixed stops: white at 0, blue at 0.2, cyan at
// 0.4, yellow at 0.65, red at 0.9, dark red at 1. For v = 0.3, t is 0.5 and the result is (0, 127,
// 255).
TColor ColorMap(float v) {
    if (!(v >= 0)) v = 0; // also a value that is not a number
    if (v > 1) v = 1;
    const float b1 = 0.2f, b2 = 0.4f, b3 = 0.65f, b4 = 0.9f;
    float r, g, b;
    if (v <= b1) {
        r = g = 1 - v / b1;
        b = 1;
    } else if (v <= b2) {
        const float t = (v - b1) / (b2 - b1);
        r = 0;
        g = t;
        b = 1;
    } else if (v <= b3) {
        const float t = (v - b2) / (b3 - b2);
        r = t;
        g = 1;
        b = 1 - t;
    } else if (v <= b4) {
        const float t = (v - b3) / (b4 - b3);
        r = 1;
        g = 1 - t;
        b = 0;
    } else {
        // The factor 4 lets red fall by just a quarter over the last stretch, so v = 1 gives 0.75,
        // or 191 of 255.
        r = 1 - (v - b4) / ((1 - b4) * 4);
        g = 0;
        b = 0;
    }
    auto byte = [](float c) { return int(std::floor(255 * c)); };
    return MakeColor(byte(r), byte(g), byte(b));
}

void DrawDot(TDC& dc, int x, int y) {
    dc.MoveTo(x, y);
    dc.LineTo(x + 1, y + 1);
    dc.MoveTo(x, y);
}

// Closes a dashed line: the dot is left out if the last short step has just drawn one. Arming
// again afterwards gives the next line a fresh start.
void DrawDotIfArmed(TDC& dc, int x, int y) {
    if (bDashDotArmed) DrawDot(dc, x, y);
    bDashDotArmed = 1;
}

// Chooses by the step's size: up to 2 units in both directions it alternates dots through
// bDashDotArmed, below 5 it draws half the step, and otherwise it lays out dashes and gaps of 5
// units. The pattern of a longer step starts anew at (x0, y0).
void DrawDashedSegment(TDC& dc, int x0, int y0, int x1, int y1) {
    const float dx = float(x1 - x0);
    const float dy = float(y1 - y0);
    if (std::fabs(dx) <= 2 && std::fabs(dy) <= 2) {
        // A very short step: a dot at every second point.
        if (bDashDotArmed) {
            dc.MoveTo(x0, y0);
            dc.LineTo(x0 + 1, y0 + 1);
            dc.MoveTo(x1, y1);
            bDashDotArmed = 0;
        } else {
            bDashDotArmed = 1;
        }
        return;
    }
    bDashDotArmed = 1;
    if (std::fabs(dx) < fDashLength && std::fabs(dy) < fDashLength) {
        dc.MoveTo(x0, y0);
        // Half the step is dash, the rest gap. Rounding goes down for negative steps too: dx = -3
        // gives -2.
        dc.LineTo(x0 + int(std::floor(dx / 2)), y0 + int(std::floor(dy / 2)));
        dc.MoveTo(x1, y1);
        return;
    }
    const float length = std::sqrt(dx * dx + dy * dy);
    const float m = length / fDashLength;
    // From (0, 0) to (30, 40) the length is 50 and m is 10, so a dash is (3, 4) and a period (6,
    // 8). Four periods reach (24, 32), where less than 10 units remain in both directions and the
    // loop stops; the rest stays blank. nPeriods starts at 7, which leaves room for rounding.
    const float sx = dx / m, sy = dy / m; // one dash length along the line
    float cx = float(x0), cy = float(y0);
    // Each period advances 10 units along the line, so it ends within length / 10 periods.
    long nPeriods = long(length / (2 * fDashLength)) + 2;
    while ((std::fabs(float(x1) - cx) >= 2 * fDashLength || std::fabs(float(y1) - cy) >= 2 * fDashLength) &&
           nPeriods-- > 0) {
        dc.MoveTo(int(std::floor(cx)), int(std::floor(cy)));
        cx += sx;
        cy += sy;
        dc.LineTo(int(std::floor(cx)), int(std::floor(cy)));
        cx += sx;
        cy += sy;
    }
    dc.MoveTo(x1, y1);
}

// Draws curve c in its own pen and brush, with its legend if asked, then walks the points. Visible
// points are mapped to logical units and form runs; an invisible one ends the run, so no line
// bridges a gap or is cut at the frame. The pen position is carried from point to point, so each
// style has to leave it where the next line may start.
void CWINPlot::DrawCurves(TDC& dc, int c) {
    if (!IsCurve(c)) return;
    const CCurveEntry& e = vCurves[c];
    const CCurve* curve = e.pCurve;
    if (!curve || !curve->pX || !curve->pY) return;
    const int nX = int(curve->pX->nCount);
    int n = nX;
    if (int(curve->pY->nCount) < n) n = int(curve->pY->nCount); // never read beyond the ordinates
    int k0 = 0;
    if (e.bRangeSet) {
        // The stored range is 0-based and includes its last point, while n is exclusive: a range
        // of 2 to 5 on ten points gives k0 = 2 and n = 6. A first point beyond the abscissas
        // leaves k0 at 0.
        if (e.nRangeLast + 1 < n) n = e.nRangeLast + 1;
        if (e.nRangeFirst < nX) k0 = e.nRangeFirst;
    }
    if (n <= 0) return;
    const float* px = curve->pX->pfData;
    const float* py = curve->pY->pfData;

    const TPen curvePen(e.nColor);
    const TBrush curveBrush(e.nColor);
    const TPen oldPen = dc.SelectPen(curvePen);
    const TBrush oldBrush = dc.SelectBrush(curveBrush);

    if (bShowLegend) {
        // Each curve has a legend row of 20 units, so curve 2 starts at nTop + 45. With
        // kAlignUpdateCP the text begins at the pen position and the (0, 0) given to TextOut is
        // ignored.
        dc.MoveTo(nLeft + 5, nTop + 20 * c + 5);
        dc.SetTextAlign(kAlignLeft | kAlignTop | kAlignUpdateCP);
        const TColor oldText = dc.SetTextColor(e.nColor);
        if (e.bHasLegend) dc.TextOut(0, 0, e.sLegend);
        dc.SetTextColor(oldText);
    }

    const bool bColorCurve = bColorValues && c == iColorCurve;
    const bool bSecondary = bColorCurve && bSecondaryY;
    // The maximum runs over the whole value list, not just the drawn range, so a point keeps its
    // colour when the range changes.
    if (bColorCurve && pfColorValues && nColorValues > 0) {
        fColorMax = pfColorValues[0];
        for (int k = 1; k < nColorValues; ++k)
            if (pfColorValues[k] > fColorMax) fColorMax = pfColorValues[k];
    }
    const int style = e.nStyle;
    const int s = nSymbolHalfSize;
    const CVector* pLeftEdges = nullptr;
    const CVector* pRightEdges = nullptr;
    // The size test on the left edges stands for both lists, which must therefore be equally long.
    if (c < int(ppBarLeftEdges.size())) {
        pLeftEdges = ppBarLeftEdges[c].get();
        pRightEdges = ppBarRightEdges[c].get();
    }

    bool bInRun = false;
    int prevX = 0, prevY = 0;
    for (int k = k0; k < n; ++k) {
        const float x = px[k];
        const float y = py[k];
        bool bPointColor = false;
        // A maximum of 0 cannot be divided by, and points past nColorValues have no value; both
        // keep the curve's colour.
        if (bColorCurve && pfColorValues && fColorMax != 0 && k < nColorValues) {
            float v = pfColorValues[k] / fColorMax;
            v = v < 0 ? 0 : (v > 1 ? 1 : v);
            const TColor pc = ColorMap(v);
            dc.SelectPen(TPen(pc));
            dc.SelectBrush(TBrush(pc));
            bPointColor = true;
        }

        // A point that is not a finite number is skipped: it ends the run and asks for no rescale.
        const bool bFinite = std::isfinite(x) && std::isfinite(y);
        const bool bInX = fXMin <= x && x <= fXMax;
        // With a fixed x range, points beyond it are not shown and so do not count as off scale;
        // with a free one they do. Curves on the secondary axis do not count either.
        if (bFinite && (!bFixedXRange || bInX) && !bSecondary && (y > fYMax || y < fYMin)) bPointOffScale = 1;
        const bool bVisible = bFinite && bInX && ((fYMin <= y && y <= fYMax) || bSecondary);

        if (!bVisible) {
            bInRun = false;
        } else {
            const int lx = PlotCoordinate((double)x * fXScale + fXOffset);
            int ly;
            if (bSecondary) {
                // Values outside the secondary range are held at the frame's edge instead of being
                // dropped. With a range of 0 to 10, nTop 75 and nBottom 975, y = 2.5 gives 0.25 *
                // -900 + 975 = 750. The division is reached only for y strictly between the
                // limits, so the divisor cannot be 0.
                if (y <= fSecondaryYMin)
                    ly = nBottom;
                else if (y >= fSecondaryYMax)
                    ly = nTop;
                else
                    ly = PlotCoordinate((double)(y - fSecondaryYMin) /
                                            (fSecondaryYMax - fSecondaryYMin) * (nTop - nBottom) +
                                        nBottom);
            } else {
                ly = PlotCoordinate((double)y * fYScale + fYOffset);
            }
            // The first point of a run only places the pen. Style -1 connects regardless of
            // bConnectPoints; styles 14 and 21 do their own drawing below, and a curve coloured by
            // value stays unconnected.
            const bool bRunStart = !bInRun;
            if (bRunStart) {
                dc.MoveTo(lx, ly);
                prevX = lx;
                prevY = ly;
                bInRun = true;
            } else if (style == -1 || (bConnectPoints && style != 14 && style != 21 && !bColorCurve)) {
                dc.LineTo(lx, ly);
            } else {
                // The pen must still come here: the dot of DrawPlotSymbol is a line from the
                // present position.
                dc.MoveTo(lx, ly);
            }

            switch (style) {
            case 12:
                DrawThickSegment(dc, prevX, prevY, lx, ly);
                break;
            case 14:
                if (bRunStart)
                    DrawDot(dc, lx, ly);
                else if (k == n - 1)
                    DrawDotIfArmed(dc, lx, ly);
                else
                    DrawDashedSegment(dc, prevX, prevY, lx, ly);
                break;
            case 21:
                if (s != 0 && pLeftEdges && pRightEdges) {
                    // The logical y of the value 0, as y * fYScale drops out: bars stand on the
                    // zero line, not on the frame's bottom.
                    const int y0 = PlotCoordinate((double)fYOffset);
                    const int xl = PlotCoordinate((double)pLeftEdges->Element(k) * fXScale + fXOffset);
                    const int xr = PlotCoordinate((double)pRightEdges->Element(k) * fXScale + fXOffset);
                    dc.Rectangle(xl, y0, xr, ly);
                }
                break;
            default:
                DrawPlotSymbol(dc, style, lx, ly, s, nRectHalfWidth);
                break;
            }
            prevX = lx;
            prevY = ly;
        }

        if (bPointColor) {
            // A later point without a colour value relies on finding the curve's own pen and
            // brush.
            dc.SelectPen(curvePen);
            dc.SelectBrush(curveBrush);
        }
    }

    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
}
