/*
 * Draws a curve on a window at once: the plot records it as a picture, Play stretches that over
 * the client area, and the picture is released on return.
 */
#include "plot/overlay_window.h"

#include "platform/window.h"
#include "plot/winplot.h"

namespace {

bool Play(TFrameWindow* window, const std::unique_ptr<TPicture>& overlay) {
    // RenderOverlay gives null for missing arrays or n below 1. Points that merely lie outside the
    // plot's ranges still give a picture, and so true.
    if (!overlay) return false;
    TClientDC dc(*window);
    overlay->PlayInto(dc, window->GetClientRect());
    return true;
}

} // namespace

bool DrawOverlayOnWindow(TFrameWindow* window, CWINPlot* plot, const float* x, const float* y, int n,
                         TColor color, int style, int symbolHalfSize) {
    if (!window || !plot) return false;
    return Play(window, plot->RenderOverlay(x, y, n, color, style, symbolHalfSize));
}

bool DrawOverlayOnWindowDouble(TFrameWindow* window, CWINPlot* plot, const double* x, const double* y, int n,
                               TColor color, int style, int symbolHalfSize) {
    if (!window || !plot) return false;
    return Play(window, plot->RenderOverlayDouble(x, y, n, color, style, symbolHalfSize));
}
