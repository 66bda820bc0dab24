// Printing the main window as one page, scaled to the paper.
#pragma once

#include <cstdint>
#include <string>

#include "platform/services.h"

class TXLAWindow;

// Set while the main window paints into a printer's context, so that Paint can draw for paper.
extern uint8_t bPrinting;

// A printout of one window: its client area drawn by its own Paint, scaled to the page.
class TWindowPrintout : public TPrintout {
public:
    // pWindow (not owned) must outlive the printout. The scale flag is set.
    TWindowPrintout(const std::string& title, TXLAWindow* pWindow);
    ~TWindowPrintout() override;

    // The print dialog offers no page range: minimum, maximum, first and last page all 0.
    void GetDialogInfo(int& nMinPage, int& nMaxPage, int& nFromPage, int& nToPage) const;
    bool HasPage(int nPage) override;  // page 1 only
    // With the scale flag: isotropic mapping of the client rectangle onto the page, clipped to the
    // client area; the window's Paint draws with bPrinting set. The previous mapping is restored.
    void PrintPage(TDC& dc, int nPage, const TRect& rcPage) override;

private:
    TXLAWindow* pWindow;  // not owned
    bool bScale;
};

// Creates the main window's printer once and marks it created.
void CreatePrinter(TXLAWindow* pWindow);
