// The fit information text: status lines about the data, the optimiser's progress, the rmsd and the fitting
// range, written straight onto the main window's client area, top left (x = 10, one line every 20 pixels from
// y = 10), over whatever is there. The fit drivers write it at their start, at every new best vertex and at
// their end.
//
// Built so far: the progress line (y = 30), the rmsd line (y = 50) and the fitting range (y = 170), and the
// redraw of the plot panels when the rmsd reaches a new low during a fit. The lines of the data files, the
// model parameters, meniscus, bottom, baseline, residual statistics, vbar and detection corrections come with
// the model evaluation and the parameter store.
#pragma once

#include <string>
#include <vector>

class TXLAWindow;

// What the fit information needs of the program around it; the application installs it at start-up, tests
// install recorders. A hook left null does nothing.
struct FitInfoServices {
    // Text at (x, y) in the main window's client pixels, through a device context obtained for the call.
    void (*pfnDrawText)(TXLAWindow* window, int x, int y, const char* text) = nullptr;
    // Redraws the plot panels during a fit (limits itself to one redraw per update interval).
    void (*pfnRedrawDuringFit)(TXLAWindow* window) = nullptr;
};

// Installs the hooks (copied).
void SetFitInfoServices(const FitInfoServices& services);

struct FitInfoLine {
    int y; // client pixels; the text starts at x = kFitInfoLeft
    std::string text;
};
constexpr int kFitInfoLeft = 10;

// The lines of the text as they are now, top to bottom (see above for those built so far).
std::vector<FitInfoLine> ComposeFitInfoLines();

// Writes the text onto window (not owned). Does nothing while no scans are loaded or without a window.
// Otherwise, when fCurrentRmsd is below both fStartRmsd and fShownBestRmsd it first lowers fShownBestRmsd to
// it and redraws the plot panels.
void WriteFitInfo(TXLAWindow* window);
