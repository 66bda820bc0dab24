// The left button's clicks on the on-screen buttons and on data points, and what the main window shows while
// the pointer moves: the marker under it highlighted, the file name of the scan under it, and the plot
// coordinates under it while the approach-to-equilibrium test shows its plot.
#pragma once

#include <cstdint>

#include "platform/types.h"

class TXLAWindow;

// The two read-out lines, drawn at client pixels (10, 50) and (10, 70), or side by side in the read-out cell
// of the fit information's band while the band is shown (fitting/fit_info.h, kFitInfoReadoutY).
constexpr int kReadoutLength = 80;
extern char szReadoutLine1[kReadoutLength];
extern char szReadoutLine2[kReadoutLength];
extern float fPointerDataX, fPointerDataY; // the auxiliary plot's values under the pointer
extern uint8_t bMarkersShownNormal;        // clear while a marker is drawn highlighted under the pointer
// A read-out is on the window: the two lines, or the radius of a mark (line 1).
extern uint8_t bReadoutShown;

// Draws both read-out lines.
void DrawReadoutLines(TXLAWindow* pWindow);

// The on-screen buttons under a left click (px, py: per mille of the client area). The scan, point and
// confirm buttons take the click (true); the noise and integrate buttons act and leave the click to the marker
// steps (false).
bool ScreenButtonsButtonDown(TXLAWindow* pWindow, float px, float py);
// The display position of the first scan with a point under the pointer (data plot, then residuals plot),
// with the point in nHitPointIndex; 0 for none.
int ScanPointUnderPointer(const TXLAWindow& window, const TPoint& point);
// A click on a data point shows its radius and measured signal and offers its scan's edit buttons; a click
// on nothing clears the read-out and removes them.
void PointReadoutButtonDown(TXLAWindow* pWindow, const TPoint& point);
// The pointer move of the main window after the computation guard: equilibrium-test read-out, marker drag,
// rectangle tracking, or hover and the scan-name label.
void PointerMove(TXLAWindow* pWindow, const TPoint& point);
// The pointer left the client area: what followed it goes (the read-out lines and a mark's radius, the
// scan-name label, a highlighted marker); nothing while a marker or a rectangle is dragged.
void PointerLeave(TXLAWindow* pWindow);
