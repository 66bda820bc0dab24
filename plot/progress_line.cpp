/*
 * Places a horizontal bar on a device context, saves the pixels around it, repaints it as the
 * value rises and finally copies the pixels back. Start comes first, because it sets the
 * coordinates that drawing, saving and restoring share. The window overloads open a client context
 * and hand over to the TDC versions.
 */
#include "plot/progress_line.h"

#include <algorithm>

#include "platform/window.h"

// The header declares both colours before the pens, so their defaults are already set here.
CProgressLine::CProgressLine() : hProgressPen(crProgress), hBackgroundPen(crBackground) {}

void CProgressLine::SetBlue() {
    crProgress = 0xFF6400;
    // The pen is built from the colour; changing crProgress alone would not recolour the bar.
    hProgressPen = TPen(crProgress);
}

// With the default sizes, a bar at (10, 150) gives {9, 147, 112, 154}, which encloses the drawn
// rows 149 to 152.
TRect CProgressLine::BackgroundArea() const {
    const int x0 = std::min(nEndX + 1, nStartX - 1), x1 = std::max(nEndX + 1, nStartX - 1);
    const int y0 = std::min(nStartY - nThickness, nEndY), y1 = std::max(nStartY - nThickness, nEndY);
    return TRect{x0, y0, x1 + 1, y1 + 1}; // both ends included
}

void CProgressLine::Start(TDC& dc, int x, int y) {
    nStartX = x;
    nEndX = x + nLength;
    nStartY = y;
    nEndY = y + nThickness;
    SaveBackground(dc);
    UpdateOnDC(0, dc);
}

void CProgressLine::UpdateOnDC(float value, TDC& dc) {
    if (value > fMaximum) value = fMaximum; // the bar never leaves the saved area
    // Written as a negation so that NaN is turned away too.
    if (!(value > fValue)) return;
    fValue = value;
    const int y = nStartY;
    const int xf = nStartX + int(float(nLength) * value / fMaximum);
    static const int kRows[4] = {0, 1, 2, -1};
    dc.SelectPen(hBackgroundPen);
    for (int dy : kRows) {
        dc.MoveTo(nStartX, y + dy);
        dc.LineTo(nEndX, y + dy);
    }
    dc.SelectPen(hProgressPen);
    for (int dy : kRows) {
        dc.MoveTo(nStartX, y + dy);
        dc.LineTo(xf, y + dy);
    }
}

bool CProgressLine::SaveBackground(TDC& dc) {
    hBackground = dc.CopyDeviceArea(BackgroundArea());
    bBackgroundSaved = !hBackground.IsEmpty();
    return bBackgroundSaved;
}

bool CProgressLine::RestoreBackground(TDC& dc) {
    if (!bBackgroundSaved) return false;
    // Computed afresh, so the position and size fields must still be those of the save.
    const TRect area = BackgroundArea();
    dc.DrawBitmap(hBackground, area.left, area.top);
    return true;
}

void CProgressLine::Finish(TDC& dc) {
    RestoreBackground(dc);
}

void CProgressLine::Start(TFrameWindow* window, int x, int y) {
    if (!window) return;
    TClientDC dc(*window);
    Start(dc, x, y);
}

void CProgressLine::Update(float value, TFrameWindow* window) {
    if (!window) return;
    TClientDC dc(*window);
    UpdateOnDC(value, dc);
}

void CProgressLine::Finish(TFrameWindow* window) {
    if (!window) return;
    TClientDC dc(*window);
    Finish(dc);
}

bool CProgressLine::SaveBackground(TFrameWindow* window) {
    if (!window) return false;
    TClientDC dc(*window);
    return SaveBackground(dc);
}

bool CProgressLine::RestoreBackground(TFrameWindow* window) {
    if (!window) return false;
    TClientDC dc(*window);
    return RestoreBackground(dc);
}
