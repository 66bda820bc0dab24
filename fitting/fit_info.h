// The fit information text: status lines about the data, the optimiser's progress, the rmsd and the fitting
// range, written straight onto the main window's client area, top left, in slots of 20 pixels (slot k at
// y = 10 + 20 k of x = 10). Where the display gives the text a frame (its band above the analysis panels)
// the slots go inside it, in as many columns as the frame's height needs (PlaceFitInfoLines). The fit
// drivers write it at their start, at every new best vertex and at their end.
//
// Lines: 10 data files, 30 progress, 50 rmsd, 70-110 the model parameters, 130 meniscus, 150 bottom (or the
// lamella), 170 fitting range, 190 baseline, 210 time offset (or the nonideality of the multiple nonideal
// species), 230 runs test and residual histogram, 250 vbar, 270 the buffer-mismatch and fluorescence
// corrections. WriteFitInfo also redraws the plot panels when the rmsd reaches a new low during a fit.
#pragma once

#include "numerics/hook_list.h"
#include "platform/types.h"

#include <string>
#include <vector>

class TXLAWindow;

// What the fit information needs of the program around it; the application installs it at start-up, tests
// install recorders. A hook left null does nothing.
// pfnDrawText: text at (x, y) in the main window's client pixels, through a device context obtained for
//   the call.
// pfnRedrawDuringFit: redraws the plot panels during a fit (limits itself to one redraw per update
//   interval).
// pfnFitInfoFrame: the frame of the text in client pixels, or an empty rectangle where the lines stay where
//   they were composed.
// The others are texts of parts above this library: the regularization head and the second line of the
// continuous models, the vbar line, the buffer-mismatch text, and the residual histogram's H (%).
#define TOLVEX_FIT_INFO_SERVICES(X)                                                                        \
    X(pfnDrawText, void(TXLAWindow*, int, int, const char*))                                              \
    X(pfnRedrawDuringFit, void(TXLAWindow*))                                                              \
    X(pfnFitInfoFrame, TRect())                                                                           \
    X(pfnRegularizationHead, std::string())                                                               \
    X(pfnContinuousLine90, std::string())                                                                 \
    X(pfnVbarLine, std::string())                                                                         \
    X(pfnBufferMismatchText, std::string())                                                               \
    X(pfnResidualHistogramH, double())

struct FitInfoServices {
    TOLVEX_FIT_INFO_SERVICES(TOLVEX_DECLARE_HOOK)
};
// The installed services (to add a hook to them).
FitInfoServices GetFitInfoServices();

// Installs the hooks (copied).
void SetFitInfoServices(const FitInfoServices& services);

struct FitInfoLine {
    int y; // client pixels; the text starts at x = kFitInfoLeft
    std::string text;
};
constexpr int kFitInfoLeft = 10;

// The lines of the text as they are now, top to bottom (see above for those built so far).
std::vector<FitInfoLine> ComposeFitInfoLines();

// A line where it is written: its top left in client pixels and the rectangle it is cut at (bClip).
struct TPlacedFitInfoLine {
    int x = 0, y = 0;
    bool bClip = false;
    TRect clip;
    std::string text;
};
constexpr int kFitInfoPitch = 20, kFitInfoSlots = 14;
// The lines placed in frame (client pixels): inside it by kFitInfoInset, slot k in row k mod rows of column
// k / rows, where rows is what the frame's height holds and the columns share its width; each line is cut at
// its column and the frame. An empty frame leaves them where they were composed, uncut.
constexpr int kFitInfoInset = 6;
std::vector<TPlacedFitInfoLine> PlaceFitInfoLines(const std::vector<FitInfoLine>& lines, const TRect& frame);
// The place of the text composed at (kFitInfoLeft, y) under the installed frame; other points stay.
TPoint FitInfoTextOrigin(int x, int y);

// Text at (x, y) on window through the installed hook (the objective's progress text); a text at
// x = kFitInfoLeft takes the place of its slot (FitInfoTextOrigin).
void DrawFitInfoText(TXLAWindow* window, int x, int y, const char* text);

// Writes the text onto window (not owned). Does nothing while no scans are loaded or without a window.
// Otherwise, when fCurrentRmsd is below both fStartRmsd and fShownBestRmsd it first lowers fShownBestRmsd to
// it and redraws the plot panels.
void WriteFitInfo(TXLAWindow* window);

// The progress a running fit draws is drawn at most once per update interval, fPreference15 s (1 s when
// not positive), on the monotonic clock, for each of its two kinds: the objective's status lines of an
// evaluation, and the best point of an iteration (the fit information or the continuous model's status).
// RestartFitProgress at the start of a fit makes the first progress of each kind due; FitProgressDue says
// whether progress of a kind may be drawn now and, when it may, starts that kind's next interval. What a fit
// computes does not depend on it.
enum class FitProgress { kEvaluation, kBestPoint };
void RestartFitProgress();
bool FitProgressDue(FitProgress kind);

class TDC;
// The same text written into dc, whose mapping is client pixels (the paint's own context: a second context on
// the window cannot draw while the paint draws), with a transparent background over the freshly painted
// panels; nothing while no scans are loaded. No redraw of the panels.
void WriteFitInfoInto(TDC& dc);

// The printed variant (black text, top-left corner at (x, y)); nothing for the nonideal multiple-species
// model or without scans.
void PrintFitInfo(TXLAWindow* window, TDC& dc, int x, int y);
std::vector<FitInfoLine> ComposePrintedFitInfoLines(); // y relative to the corner, x offset in the text
// Wald-Wolfowitz runs test of the residual signs over the fitted scans: (runs - expected) / sd; 0 without
// residuals of both signs.
double ResidualRunsTestZ();
