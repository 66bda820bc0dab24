// Stand-ins for the main window's painting services until the display provides them.
#include "app/paint.h"
#include "app/txla_window.h"

void TXLAWindow::CmCopyScreenshot() {}

// Painting of the client area: it stays as the window system cleared it.
void TXLAWindow::Paint(TDC&, bool, const TRect&) {}

void Repaint(TXLAWindow* pWindow)
{
    if (pWindow) pWindow->Invalidate(true);
}

void DetachAdHocPlots(TXLAWindow*) {}
void FreePlotArrays(TXLAWindow*) {}
