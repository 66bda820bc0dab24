// Overlays played straight onto a window: the live curves of a running computation drawn over a
// plot's axes while the window is not repainted.
//
// The overlay is recorded with the plot's present transform (CWINPlot::RenderOverlay), played onto
// the window's client area with the 1400 x 1000 logical space stretched over it, and dropped. The
// plot must not be rendering at the same time (the overlay borrows its symbol size and the dash
// phase). Called from a worker thread, the client context hands its drawing to the user-interface
// thread.
#pragma once

#include "platform/types.h"

class CWINPlot;
class TFrameWindow;

// x[1..n], y[1..n]; false (nothing drawn) without window, plot or points. Neither is owned.
bool DrawOverlayOnWindow(TFrameWindow* window, CWINPlot* plot, const float* x, const float* y, int n,
                         TColor color, int style, int symbolHalfSize);
bool DrawOverlayOnWindowDouble(TFrameWindow* window, CWINPlot* plot, const double* x, const double* y, int n,
                               TColor color, int style, int symbolHalfSize);
