// Drawing helpers shared by the curve drawing, the rendering and the overlays of CWINPlot.
#pragma once

#include <cmath>

#include "platform/dc.h"

// A logical coordinate: v truncated toward zero; values beyond the int range are clamped, a value
// that is not a number gives 0.
inline int PlotCoordinate(double v) {
    if (std::isnan(v)) return 0;
    if (v > 2.0e9) return 2000000000;
    if (v < -2.0e9) return -2000000000;
    return int(v);
}

// The device pixel of a logical coordinate on a client of `pixels` device units across `logicalExtent`
// logical units: rounded down, then clamped as PlotCoordinate does before it becomes an int.
inline int DevicePixel(double logical, double pixels, double logicalExtent) {
    return PlotCoordinate(std::floor(logical * pixels / logicalExtent));
}

// The symbol of a style at (px, py) with half-size s (styles 1, 2, 6, 7, 9, 11; others draw nothing).
// The pen is at (px, py) on entry. With s = 0 (and always for style 7) a one-unit dot: a line to
// (px + 1, py + 1), which leaves the pen there; the other symbols move the pen back to (px, py).
// rectHalfWidth is the horizontal half-size of style 11.
void DrawPlotSymbol(TDC& dc, int style, int px, int py, int s, int rectHalfWidth);

// The thick line of style 12 from (qx, qy) to (px, py): four lines offset by one unit up, down, left
// and right; then the pen moves to (px, py). Nothing when the two points coincide.
void DrawThickSegment(TDC& dc, int qx, int qy, int px, int py);
