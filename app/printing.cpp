// Print and Printer set-up of the main window.
#include "app/printing.h"

#include "app/help.h"
#include "app/txla_window.h"

uint8_t bPrinting = 0;

TWindowPrintout::TWindowPrintout(const std::string& title, TXLAWindow* pWindowToPrint)
    : TPrintout(title), pWindow(pWindowToPrint), bScale(true)
{
}

TWindowPrintout::~TWindowPrintout() = default;

void TWindowPrintout::GetDialogInfo(int& nMinPage, int& nMaxPage, int& nFromPage, int& nToPage) const
{
    nMinPage = nMaxPage = nFromPage = nToPage = 0;
}

bool TWindowPrintout::HasPage(int nPage) { return nPage == 1; }

// The page number goes unused because HasPage admits page 1 alone, so one call to Paint draws the
// whole printout.
void TWindowPrintout::PrintPage(TDC& dc, int, const TRect& rcPage)
{
    TMapMode oldMode = dc.GetMapMode();
    TSize oldWindowExt = dc.GetWindowExt();
    TSize oldViewportExt = dc.GetViewportExt();
    TRect rcBand = rcPage;
    if (bScale) {
        const TRect rcClient = pWindow->GetClientRect();
        oldMode = dc.SetMapMode(TMapMode::Isotropic);
        // Isotropic mapping keeps one scale for both axes, the smaller of the two ratios, so the
        // picture is not distorted. A client area of 800 by 600 on a page of 2400 by 3000 gives
        // ratios 3 and 5 and prints at 3, as 2400 by 1800.
        oldWindowExt = dc.SetWindowExt(rcClient.Width(), rcClient.Height());
        oldViewportExt = dc.SetViewportExt(rcPage.Width(), rcPage.Height());
        dc.SetClipRect(rcClient);
        // The conversion depends on the mode and both extents set above; in that example the page
        // becomes 800 by 1000 in client units.
        const TPoint topLeft = dc.DPtoLP({rcPage.left, rcPage.top});
        const TPoint bottomRight = dc.DPtoLP({rcPage.right, rcPage.bottom});
        rcBand = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    }

    bPrinting = 1;
    pWindow->Paint(dc, false, rcBand);
    bPrinting = 0;

    if (bScale) {
        dc.ClearClip();
        dc.SetViewportExt(oldViewportExt.cx, oldViewportExt.cy);
        dc.SetWindowExt(oldWindowExt.cx, oldWindowExt.cy);
        dc.SetMapMode(oldMode);
    }
}

void CreatePrinter(TXLAWindow* pWindow)
{
    // The flag and pPrinter must change together: with the flag set this returns at once, and
    // CmPrint uses pPrinter straight afterwards.
    if (pWindow->bPrinterCreated) return;
    pWindow->pPrinter = new TPrinter;  // freed with the window
    pWindow->bPrinterCreated = true;
}

void TXLAWindow::CmPrint()
{
    if (OfferHelpInsteadOfCommand(this)) return;
    if (!pPrinter) CreatePrinter(this);
    TWindowPrintout printout("Tolvex Printout", this);
    pPrinter->Print(this, printout, true);
}

// Nothing before the first Print has created the printer.
void TXLAWindow::CmPrinterSetup()
{
    if (OfferHelpInsteadOfCommand(this)) return;
    if (!bPrinterCreated || !pPrinter) return;
    pPrinter->Setup(this);
}
