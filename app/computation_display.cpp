// The Lamm solver and the fit information draw onto the main window through these hooks. The solver
// hands the window over as the opaque TXLAWindow pointer it was given; here it is the main window.
// Drawing goes into the window's backing image (shown at the next polling point); from a worker
// thread the client context passes the drawing to the user-interface thread.
#include "app/computation_display.h"

#include "app/txla_window.h"
#include "fitting/fit_info.h"
#include "lamm/lamm_services.h"
#include "numerics/services/paths.h"
#include "platform/dc.h"
#include "platform/thread.h"
#include "plot/overlay_window.h"

namespace {

// Text at (x, y) in client pixels.
void DrawTextOnWindow(TXLAWindow* pWindow, int x, int y, const char* pszText)
{
    if (!pWindow || !pszText) return;
    TClientDC dc(*pWindow);
    dc.TextOut(x, y, pszText);
}

void DrawCurveOnWindow(TXLAWindow* pWindow, CWINPlot* pPlot, const float* x, const float* y, int n,
                       unsigned long rgb, int style, int symbolSize)
{
    DrawOverlayOnWindow(pWindow, pPlot, x, y, n, static_cast<TColor>(rgb), style, symbolSize);
}

void DrawCurveDoubleOnWindow(TXLAWindow* pWindow, CWINPlot* pPlot, const double* x, const double* y, int n,
                             unsigned long rgb, int style, int symbolSize)
{
    DrawOverlayOnWindowDouble(pWindow, pPlot, x, y, n, static_cast<TColor>(rgb), style, symbolSize);
}

void ServeSolverWorkers() { ServeWorkerRequests(); }

} // namespace

void InstallComputationDisplay()
{
    LammServices lamm = GetLammServices();  // keeps hooks installed by others (scan files)
    lamm.pfnDrawText = &DrawTextOnWindow;
    lamm.pfnDrawCurve = &DrawCurveOnWindow;
    lamm.pfnDrawCurveDouble = &DrawCurveDoubleOnWindow;
    lamm.pfnServeWhileWaiting = &ServeSolverWorkers;
    SetLammServices(lamm);
    SetLammLogFolder(szProgramFolder + "temp");

    FitInfoServices fitInfo;
    fitInfo.pfnDrawText = &DrawTextOnWindow;
    SetFitInfoServices(fitInfo);
}
