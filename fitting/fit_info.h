// The fit information text: status lines about the data, the optimiser's progress, the rmsd and the fitting
// range, written straight onto the main window's client area, top left, in slots of 20 pixels (slot k at
// y = 10 + 20 k of x = 10). Where the display gives the text a frame (its band above the analysis panels)
// the slots go inside it, in as many columns as the frame's height needs (PlaceFitInfoLines). The fit
// drivers write it at their start, at every new best vertex and at their end; a running fit shows its own
// progress in some slots (SetFitInfoLiveLine). Every drawing of the text, by the paint or during a fit, draws
// all of it from the current state (WriteFitInfoInto), so nothing of an earlier text stays beside it.
//
// Lines: 10 data files, 30 progress, 50 rmsd (none while the values changed after it, ResultOutdated of
// fitting/run_state.h), 70-110 the model parameters, 130 meniscus, 150 bottom (or the
// lamella), 170 fitting range, 190 baseline, 210 time offset (or the nonideality of the multiple nonideal
// species), 230 runs test and residual histogram (none with the rmsd), 250 vbar, 270 the buffer-mismatch and fluorescence
// corrections, broken between their parts into 290 to 330 where longer than a column holds
// (kFitInfoLineChars). WriteFitInfo also redraws the plot panels when the rmsd reaches a new low during a fit.
#pragma once

#include "numerics/hook_list.h"
#include "platform/types.h"

#include <string>
#include <vector>

class TXLAWindow;

// What the fit information needs of the program around it; the application installs it at start-up, tests
// install recorders. A hook left null does nothing.
// pfnDrawFitInfo: draws the text onto the main window now (through a device context obtained for the call,
//   with WriteFitInfoInto where the text has its frame).
// pfnRedrawDuringFit: redraws the plot panels during a fit (limits itself to one redraw per update
//   interval).
// pfnFitInfoFrame: the frame of the text in client pixels, or an empty rectangle where the lines stay where
//   they were composed.
// pfnFittedScanPositions: the positions (pnScanOrder) of the scans the result fits, first..last (the rule of
//   the distributions' ScanSetRmsd).
// The others are texts of parts above this library: the regularization head and the second and third line of
// the continuous models, the vbar line, the parts of the buffer-mismatch text, the residual histogram's H.
#define TOLVEX_FIT_INFO_SERVICES(X)                                                                        \
    X(pfnDrawFitInfo, void(TXLAWindow*))                                                                  \
    X(pfnRedrawDuringFit, void(TXLAWindow*))                                                              \
    X(pfnFitInfoFrame, TRect())                                                                           \
    X(pfnRegularizationHead, std::string())                                                               \
    X(pfnContinuousLine90, std::string())                                                                 \
    X(pfnContinuousLine110, std::string())                                                                \
    X(pfnVbarLine, std::string())                                                                         \
    X(pfnBufferMismatchParts, std::vector<std::string>())                                                 \
    X(pfnResidualHistogramH, double())                                                                    \
    X(pfnFittedScanPositions, void(int&, int&))

struct FitInfoServices {
    TOLVEX_FIT_INFO_SERVICES(TOLVEX_DECLARE_HOOK)
};
// The installed services (to add a hook to them).
FitInfoServices GetFitInfoServices();

// Installs the hooks (copied).
void SetFitInfoServices(const FitInfoServices& services);

// The positions (pnScanOrder) of the scans the result shown fits, first..last: pfnFittedScanPositions, or
// without it every scan (from 2 when the first is the experimental initial distribution).
void FittedScanPositions(int& first, int& last);
// Whether scan s (an index of the scan arrays) has a fit to show: a model was computed (bFitAvailable, and
// the last Run or Fit did not fail) and s stands at a fitted position. The fit curves, residuals and their
// statistics show these scans only.
bool ScanHasFit(int s);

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
// The frame holds the slots of the text, kFitInfoSlots and those of the corrections' continued lines
// (FitInfoSlotsInUse, at most kFitInfoMaxSlots), and a cell of its own for the pointer read-out (the line
// composed at kFitInfoReadoutY, below every slot), which thus never covers the text.
constexpr int kFitInfoPitch = 20, kFitInfoSlots = 14, kFitInfoMaxSlots = 17;
// Characters of a line of corrections that a column of kFitInfoColumnWidth pixels shows whole.
constexpr int kFitInfoLineChars = 56;
constexpr int kFitInfoReadoutY = 10 + kFitInfoPitch * kFitInfoMaxSlots;
// kFitInfoSlots, and one more for each line the corrections continue on (290 to 330) with the current state.
int FitInfoSlotsInUse();
constexpr int kFitInfoReadoutWidth = 200; // pixels of the read-out's cell when it has a column of its own
// The lines placed in frame (client pixels): inside it by kFitInfoInset, slot k (of the line composed at
// y = 10 + 20 k, k below FitInfoSlotsInUse) in row k mod rows of column k / rows, where rows is what the frame's
// height holds and the columns share its width; the read-out's cell follows the last slot where the columns have a cell to spare,
// else it takes a narrow column of its own at the right of the first row. Each line is cut at its cell (its
// column and row). An empty frame leaves them where they were composed, uncut.
constexpr int kFitInfoInset = 6;
std::vector<TPlacedFitInfoLine> PlaceFitInfoLines(const std::vector<FitInfoLine>& lines, const TRect& frame);
// The place of the text composed at (kFitInfoLeft, y) under the installed frame; other points stay.
TPoint FitInfoTextOrigin(int x, int y);
// The installed frame of the text (empty without one).
TRect FitInfoFrame();

// A running fit's own text for the slot composed at y (its progress, its test rmsd, its best parameters): it
// stands in that slot in place of the composed line until the fit is over (ForgetFitInfoLiveLines, which the
// Run and Fit commands call) or the next fit starts (RestartFitProgress).
void SetFitInfoLiveLine(int y, const std::string& text);
void ForgetFitInfoLiveLines();
// The lines the text shows now: the composed ones, with the live lines of a fit in their slots; from a fit's
// first live line below the rmsd (its parameters) on, only its live lines. While a fit runs (bFitRunning) the
// residual statistics (230) are not composed: they belong to a result.
std::vector<FitInfoLine> ShownFitInfoLines();
// ShownFitInfoLines placed under the installed frame.
std::vector<TPlacedFitInfoLine> PlacedFitInfoLines();

// Draws the whole text onto window now (pfnDrawFitInfo); nothing without scans or a window.
void DrawFitInfo(TXLAWindow* window);
// Writes the text onto window (not owned). Does nothing while no scans are loaded or without a window.
// Otherwise, when fCurrentRmsd is below both fStartRmsd and fShownBestRmsd it first lowers fShownBestRmsd to
// it and redraws the plot panels; then DrawFitInfo.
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
// The text as it is shown now (ShownFitInfoLines) written into dc, whose mapping is client pixels (the paint's
// own context, or one obtained during a fit): the frame is cleared to white first and every line cut at its
// cell, so that a shorter line leaves nothing of a longer one and no line reaches into the next column;
// without a frame the lines stand where they were composed, on a transparent background. Nothing while no
// scans are loaded. No redraw of the panels.
void WriteFitInfoInto(TDC& dc);

// The printed variant (black text, top-left corner at (x, y)); nothing for the nonideal multiple-species
// model or without scans.
void PrintFitInfo(TXLAWindow* window, TDC& dc, int x, int y);
std::vector<FitInfoLine> ComposePrintedFitInfoLines(); // y relative to the corner, x offset in the text
// Wald-Wolfowitz runs test of the residual signs over the fitted scans: (runs - expected) / sd; 0 without
// residuals of both signs.
double ResidualRunsTestZ();
