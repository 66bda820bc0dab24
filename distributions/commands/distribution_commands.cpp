// Peak labels, range integration, shading and the display commands of a distribution (see
// distribution_commands.h).
#include "distributions/commands/distribution_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "app/clipboard_tables.h"
#include "display/display_state.h"
#include "display/commands/double_clicks.h"
#include "distributions/commands/distribution_integration_commands.h"
#include "display/commands/mouse_selection.h"
#include "display/commands/panel_overlays.h"
#include "display/commands/residual_views.h"
#include "app/preferences.h"
#include "display/commands/screen_buttons.h"
#include "app/txla_window.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_integration.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_state.h"
#include "distributions/peak_info.h"
#include "fitting/model_flags.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/services/paths.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "platform/dc.h"
#include "platform/dialogs.h"
#include "platform/window.h"
#include "plot/screen_button.h"
#include "plot/winplot.h"
#include "resources/command_ids.h"

// Set while the program waits for the user to draw a range. The two flags below say what the range
// is for and are cleared together with it.
char bRangeSelectionPending = 0;
char bRangeForIntegration = 0;
char bRangeForRescale = 0;

// Number of peaks found, not of buttons: slots run from 1, and a slot whose peak was too small has
// a null button.
int nPeakLabels = 0;
// The pointers own their buttons; ClearPeakLabels deletes them.
CScreenButton* apPeakLabelButton[kPeakLabelSlots + 1] = {};
float afPeakLabelSw[kPeakLabelSlots + 1] = {};
float afPeakLabelSignal[kPeakLabelSlots + 1] = {};
float afPeakLabelFraction[kPeakLabelSlots + 1] = {};
// Grid index of each peak, kept so that ShowPeakInfo can find its range again.
int anPeakLabelIndex[kPeakLabelSlots + 1] = {};

// The repaint keeps the labels while a box is open (bKeepPeakLabels) and for one repaint after it
// (bPeakLabelsFresh).
uint8_t bKeepPeakLabels = 0;
uint8_t bPeakLabelsFresh = 0;

namespace {

bool LightScattering() {
    return bDlsData != 0;
}

// The distribution's x and y values as the plot shows them: the projection of the c(s,f/f0) display, or
// the distribution curve.
const CCurve* ShownCurve() {
    if (bSizeShapePlot && pSizeShapeCurve) return pSizeShapeCurve;
    return pDistributionCurve;
}

// Starts from 0, so an empty range or one with negative values alone gives 0. The bounds are
// inclusive, and the shorter of the two vectors limits the loop.
float LargestY(const CCurve* curve, bool bInRange, float xmin, float xmax) {
    float ymax = 0;
    if (!curve || !curve->pX || !curve->pY) return 0;
    const unsigned n = std::min(curve->pX->nCount, curve->pY->nCount);
    for (unsigned i = 0; i < n; ++i) {
        const float x = curve->pX->pfData[i];
        if (bInRange && (x < xmin || x > xmax)) continue;
        ymax = std::max(ymax, curve->pY->pfData[i]);
    }
    return ymax;
}

// Draws straight onto the window, stretched to the device size. The drawing is not part of the
// stored picture, so a repaint removes it.
void PlayOverlayOnWindow(TXLAWindow* pWindow, const std::unique_ptr<TPicture>& overlay) {
    if (!pWindow || !overlay) return;
    TClientDC dc(*pWindow);
    const TSize size = dc.GetDeviceSize();
    overlay->PlayInto(dc, TRect{0, 0, size.cx, size.cy});
}

// Models whose distribution is over s (the s-axis shading and the peak tools).
bool SAxisModel() {
    return bModelCofS || bModelCofSff0 || bModelCofSff0Discrete || bModelDlsIRh || bModelDlsIRhTime ||
           bModelConformationalChange || bModelFixedFf0FloatVbar || bModelScalingLaw || bModelWormlikeChain ||
           bModelBimodalFf0 || bModelBimodalFf0Discrete || bModelCofSDiscrete || bModelCofSDiscrete2 ||
           bBufferMismatch || bModelCofSWithMsTable || bModelInvariantD || bModelNonidealCofS || bModel521;
}

// Narrower than SAxisModel: the c(s,f/f0) models, the two bModelDlsIRh models and the buffer
// mismatch are absent.
bool PeakLabelModel() {
    return bModelCofS || bModelConformationalChange || bModelFixedFf0FloatVbar || bModelScalingLaw ||
           bModelWormlikeChain || bModelBimodalFf0 || bModelBimodalFf0Discrete || bModelCofSWithMsTable ||
           bModelCofSDiscrete || bModelCofSDiscrete2 || bModelNonidealCofS || bModelInvariantD || bModel521;
}

void Invalidate(TXLAWindow* pWindow) {
    if (pWindow) pWindow->Invalidate();
}

} // namespace

// ---- range selection, rescale, full scale ----

void SelectDistributionRange(TXLAWindow* pWindow) {
    // Starts the wait for a range and returns at once. Callers set bRangeForIntegration or
    // bRangeForRescale first, as the message title already depends on it.
    if (!pDistributionPlot) return;
    if (bWizardMessages)
        MessageBox(pWindow, "determine the range by drawing a rectangle while the right mouse button is down",
                   bRangeForIntegration ? "SELECT INTEGRATION RANGE" : "SELECT RANGE");
    bRangeSelectionPending = 1;
}

void RescaleDistributionPlotToRange(TXLAWindow* pWindow, float xmin, float xmax) {
    // The pending state ends even if the plot has gone, so that a later mouse drag is not taken
    // for this selection.
    bRangeForRescale = bRangeSelectionPending = 0;
    if (!pDistributionPlot) return;
    const float ymax = LargestY(ShownCurve(), true, xmin, xmax);
    // The y axis is fitted to the points inside the new x range, so a small peak fills the height
    // even if a larger one lies outside.
    pDistributionPlot->SetRange(xmin, xmax, 0, ymax);
    Invalidate(pWindow);
    // During realtime operation the range is remembered as well, together with the flag that asks
    // for it to be kept.
    if (bRealtimeActive) {
        bKeepDistributionRange = 1;
        fKeptDistributionXMin = xmin;
        fKeptDistributionXMax = xmax;
    }
}

void FullscaleDistributionPlot(TXLAWindow* pWindow) {
    bRangeForRescale = bRangeSelectionPending = 0;
    const CCurve* shown = ShownCurve();
    // The count check also protects the dereference below: minmax_element on an empty range
    // returns the end pointer.
    if (!pDistributionPlot || !shown || !shown->pX || shown->pX->nCount < 1) return;
    // the x extent of what the plot shows: the grid, or the quantity of a c(s,f/f0) projection
    const CVector& x = *shown->pX;
    // Searches for the extremes rather than taking the first and last point, so the x values need
    // not be sorted.
    const auto [xmin, xmax] = std::minmax_element(x.pfData, x.pfData + x.nCount);
    pDistributionPlot->SetRange(*xmin, *xmax, 0, LargestY(shown, false, 0, 0));
    Invalidate(pWindow);
}

// ---- shading and integration ----

std::vector<TCurvePoint> ShadeDistributionRange(TXLAWindow* pWindow, float a, float b, int style, TColor color) {
    if (a == b || !pDistributionPlot || LightScattering() || bVanHoldeWeischet) return {};
    // A null grid selects the s axis; for other models the range is given on the molar mass grid.
    const std::vector<TCurvePoint> points = DistributionRangePoints(a, b, SAxisModel() ? nullptr : pfMolarMassGrid);
    if (points.empty()) return points;
    // The overlay takes 1-based arrays, so point 0 goes to index 1 and index 0 stays unused.
    std::vector<float> x(points.size() + 1), y(points.size() + 1);
    for (std::size_t i = 0; i < points.size(); ++i) {
        x[i + 1] = points[i].x;
        y[i + 1] = points[i].y;
    }
    PlayOverlayOnWindow(pWindow,
                        pDistributionPlot->RenderOverlay(x.data(), y.data(), int(points.size()), color, style, 0));
    return points;
}

// Shades the range, reports its integral and puts signal and sw on the clipboard. The full-scale
// redraw comes after the message box is closed, so the shading stays visible while the user reads
// the numbers.
void IntegrateDistributionRange(TXLAWindow* pWindow, float s1, float s2, float y1, float y2) {
    ShadeDistributionRange(pWindow, s1, s2, 12, MakeColor(255, 0, 0));
    bRangeForIntegration = bRangeSelectionPending = 0;
    SetIntegrateButtonState(pWindow, false);
    float signal = 0, sw = 0, total = 0;
    std::string text = IntegrateRangeText(s1, s2, y1, y2, signal, sw, &total);
    // One row in 1-based arrays: index 0 is a filler, and the null pointer takes the place of
    // column 0.
    const float c[2] = {0, signal}, s[2] = {0, sw};
    const float* columns[2] = {nullptr, s};
    CopyColumnsToClipboard(pWindow, c, columns, 1, 1, 1, nullptr);
    // a c(s,f/f0) projection over M has no s range to find in the data
    const bool bSRange = !(bSizeShapePlot && bFirstRangeIsM);
    // The fraction is the range's share of the total: 0.3 of 1.2 gives 0.25. A total of 0 is
    // replaced by 1 to avoid the division by zero.
    if (!LightScattering() && bSRange && s1 > 0 && s2 > 0)
        text += ShadeDataAndEstimateSwError(pWindow, s1, s2, signal / (total == 0 ? 1.0f : total), signal);
    MessageBox(pWindow, text, "INTEGRATE DISTRIBUTION");
    FullscaleDistributionPlot(pWindow);
}

// A click has flipped the button already; the command has not: the button is set to what follows, so that it
// reads "select range" exactly while a selection for the integration waits.
void OnIntegrateButton(TXLAWindow* pWindow) {
    // A click during a pending selection cancels it, whatever its purpose, and brings back the
    // normal cursor.
    if (bRangeSelectionPending) {
        bRubberBandInDistribution = 0;
        bRangeSelectionPending = bRangeForIntegration = bRangeForRescale = 0;
        SetIntegrateButtonState(pWindow, false);
        ShowArrowCursor();
        return;
    }
    ClearPeakLabels();
    // With a range file there is nothing to select, so the button is released before the
    // integration runs.
    if (bUseIntegrationRangeFile) {
        SetIntegrateButtonState(pWindow, false);
        IntegrateByRangeFile(pWindow);
        return;
    }
    bRangeForIntegration = 1;
    SetIntegrateButtonState(pWindow, true);
    SelectDistributionRange(pWindow);
}

// Writes the chosen path into a pointer file and then loads the ranges. Cancelling the dialog
// leaves the pointer file as it was.
bool SelectIntegrationRangeFile(TXLAWindow* pWindow) {
    TFileDialogRequest request;
    request.sTitle = "Select 2 col file with s-min/s-max pairs";
    request.filters = {{"dat files (*.dat*)", "*.dat*"}, {"All Files (*.*)", "*.*"}};
    std::vector<std::string> paths;
    if (!RunOpenFileDialog(pWindow, request, paths) || paths.empty()) return false;
    std::ofstream pointer(IntegrationRangePointerPath(), std::ios::binary);
    if (!pointer) return false;
    pointer << paths[0];
    // Closed explicitly so that the path is on disk before the ranges are loaded.
    pointer.close();
    return LoadIntegrationRanges();
}

// ---- peaks ----

void ClearPeakLabels() {
    // All slots are cleared, not just the first nPeakLabels; deleting a null button has no effect.
    // With a count of 0 no button exists and the loop is skipped.
    if (nPeakLabels > 0) {
        for (int i = kPeakLabelSlots; i >= 1; --i) {
            afPeakLabelSw[i] = afPeakLabelSignal[i] = afPeakLabelFraction[i] = 0;
            anPeakLabelIndex[i] = 0;
            delete apPeakLabelButton[i];
            apPeakLabelButton[i] = nullptr;
        }
        nPeakLabels = 0;
    }
    ClearMolarMassLabels();
    bPeakLabelsFresh = 0;
    bKeepPeakLabels = 0;
}

// Finds the peaks, computes sw, signal and fraction for each and places a button above it. Old
// labels go first, even when the present display allows no new ones.
void LabelPeaks(TXLAWindow* pWindow) {
    ClearPeakLabels();
    if (!pDistributionPlot || !pDistributionCurve || bDistributionIsRh || bDistributionIsS20w ||
        bDistributionTransformed)
        return;
    float xs[kPeakLabelSlots + 1], ys[kPeakLabelSlots + 1];
    int idx[kPeakLabelSlots + 1];
    // The results start at index 1, which is why the local arrays have one element more than there
    // are slots.
    nPeakLabels = pDistributionCurve->FindPeaks(xs, ys, idx, kPeakLabelSlots, 2);
    const CWINPlot& plot = *pDistributionPlot;
    for (int i = 1; i <= nPeakLabels; ++i) {
        anPeakLabelIndex[i] = idx[i];
        float sLeft = 0, sRight = 0, sw = 0, fraction = 0, signal = 0;
        int iLeft = 0, iRight = 0;
        FindPeakRange(idx[i], sLeft, sRight, sw, iLeft, iRight, fraction, signal, 0.9f);
        // Written as a negation so that a NaN fraction is skipped too. The slot stays empty and
        // later peaks keep their own numbers.
        if (!(fraction > 0.0001f)) continue;
        afPeakLabelSw[i] = sw;
        afPeakLabelSignal[i] = signal;
        afPeakLabelFraction[i] = fraction;
        const std::string text = PeakLabelText(sw);
        // Data values become window positions by scale and offset. The label is centred on sw,
        // which need not coincide with the top of the peak.
        const float x0 = sw * plot.fXScale + plot.fXOffset;
        // Places the label above the peak: for a peak at y = 200 the button reaches from 175 to
        // 195, which leaves a gap of 5.
        const float y0 = pDistribution[1][idx[i]] * plot.fYScale + plot.fYOffset - 25;
        // Allows 8 units per character: a text of 5 characters gives a width of 40, 20 to each
        // side of x0.
        const float w = 8.0f * float(text.size());
        auto* button = new CScreenButton;
        button->iKind = 2;
        button->SetPosition(y0, x0 - w / 2, y0 + 20, x0 + w / 2);
        button->SetTexts(text.c_str(), int(text.size()), text.c_str(), int(text.size()));
        button->crOnFace = MakeColor(255, 150, 150);
        button->Record();
        if (pWindow) {
            // The background has to be saved before the button is shown, or the saved part would
            // contain the button itself.
            button->SaveBackground(pWindow);
            button->Show(pWindow);
        }
        apPeakLabelButton[i] = button;
    }
    // The labels stay through repaints until Esc, the integration or the next labelling.
    bKeepPeakLabels = 1;
    bPeakLabelsFresh = 1;
}

// Returns the slot under the point, or 0, which is free to mean "none" because slots start at 1.
int PeakLabelAt(float x, float y) {
    for (int i = 1; i <= nPeakLabels; ++i)
        if (apPeakLabelButton[i] && apPeakLabelButton[i]->HitTest(x, y)) return i;
    return 0;
}

void ShowPeakInfo(TXLAWindow* pWindow, int slot) {
    if (slot < 1 || slot > nPeakLabels || !apPeakLabelButton[slot]) return;
    CScreenButton* button = apPeakLabelButton[slot];
    if (pWindow) button->Show(pWindow);
    Delay(0.1f);
    std::string text = PeakInfoText(afPeakLabelSw[slot], afPeakLabelSignal[slot], afPeakLabelFraction[slot]);
    float sLeft = 0, sRight = 0, sw = 0, fraction = 0, signal = 0;
    int iLeft = 0, iRight = 0;
    // The slot stores the values of the peak but not its limits, so these are found again with the
    // same 0.9 as in LabelPeaks.
    FindPeakRange(anPeakLabelIndex[slot], sLeft, sRight, sw, iLeft, iRight, fraction, signal, 0.9f);
    if (iLeft > 0 && pDistributionPlot && pDistributionCurve)
        PlayOverlayOnWindow(pWindow, pDistributionPlot->RenderCurveRangeOverlay(pDistributionCurve, iLeft, iRight,
                                                                                MakeColor(255, 0, 0), 12, 0));
    text += ShadeDataAndEstimateSwError(pWindow, sLeft, sRight, afPeakLabelFraction[slot], afPeakLabelSignal[slot]);
    // The box can cause repaints while it is open; this flag keeps the labels through them.
    bKeepPeakLabels = 1;
    MessageBox(pWindow, text, "PEAK INFO");
    if (button->bState) button->Toggle();
    if (pWindow) button->Show(pWindow);
    // Set before the flag above is dropped, so that the labels survive the repaint requested at
    // the end.
    bPeakLabelsFresh = 1;
    bKeepPeakLabels = 0;
    Delay(1.0f);
    Invalidate(pWindow);
}

// Shades the matching data region and returns a line with the estimated sw error, or an empty
// string when no estimate is made. The shading happens in either case, provided that scans are
// loaded.
std::string ShadeDataAndEstimateSwError(TXLAWindow* pWindow, float s1, float s2, float fraction, float signal) {
    if (nScans < 1 || !pnScanOrder || !pScanHeaders) return {};
    std::vector<int> first(std::size_t(nScans) + 1, 0), last(std::size_t(nScans) + 1, 0);
    std::vector<float> residualTransport(std::size_t(nScans) + 1, 0.f);
    ShadeDataByDistributionRange(pWindow, s1, s2, first.data(), last.data(), residualTransport.data());
    if (pWindow && bShowResidualsBitmap) {
        // The global pointers lend local vectors to the drawing code for this one call. They must
        // be null again before the function returns, as the vectors end with it.
        pnRangeFirstPoint = first.data();
        pnRangeLastPoint = last.data();
        bRangeShading = 1;
        DrawResidualsBitmap(pWindow);
        bRangeShading = 0;
        pnRangeFirstPoint = pnRangeLastPoint = nullptr;
    }
    // The estimate needs constant speed, a fraction above 5 % and a signal above 0.001. The
    // negated comparisons also turn away NaN.
    if (!bErrorPropagationToSw || bSpeedProfileActive || !(fraction > 0.05f) || !(signal > 0.001f)) return {};
    // The residuals of the shaded region, taken as transported material, change between consecutive scans
    // by the amount an error in sw would move.
    std::vector<double> times(std::size_t(nScans) + 1, 0.0);
    for (int i = 1; i <= nScans; ++i)
        times[std::size_t(i)] = pScanHeaders[i].dTime;
    int pairs = 0;
    const double error = SwErrorFromShading(residualTransport.data(), times.data(), pnScanOrder, nScans, signal, pairs);
    // At least four scan pairs are required; with three or fewer no error is reported.
    if (pairs <= 3) return {};
    char line[200];
    std::snprintf(line, sizeof line,
                  "\nbased on residuals (shaded bitmap) via transport method, estimated error in sw is %.1e S", error);
    return line;
}

// ---- commands ----

void TXLAWindow::CmShowPeakMw() {
    if (bModelCofSff0 || bModelCofSff0Discrete) return;
    if (PeakLabelModel() && pDistributionCurve) LabelPeaks(this);
}

void TXLAWindow::CmIntegrateDistribution() {
    if (!pDistributionPlot || LightScattering() || bVanHoldeWeischet || bDistributionIsRh || bDistributionIsS20w ||
        bDistributionTransformed)
        return;
    OnIntegrateButton(this);
}

void TXLAWindow::CmRescaleDistributionPlot() {
    if (!pDistributionPlot) return;
    // Set before the selection starts, so that the finished range goes to the rescaling and not to
    // the integration.
    bRangeForRescale = 1;
    SelectDistributionRange(this);
}

void TXLAWindow::CmFullscaleDistributionPlot() {
    FullscaleDistributionPlot(this);
}

void TXLAWindow::CmIntegralDistribution() {
    if (!pDistributionPlot || LightScattering() || bVanHoldeWeischet) return;
    IntegralDistribution();
    Invalidate();
}

void TXLAWindow::CmTransformToMolarMass() {
    if (!pDistributionPlot) return;
    ShowMolarMassDistribution();
    Invalidate();
}

void TXLAWindow::CmIntegrationRangesFromFile() {
    if (bUseIntegrationRangeFile) {
        // Switching off takes effect before the question is asked; the answer decides only whether
        // the setting becomes the default.
        bUseIntegrationRangeFile = false;
        CheckMenuItem(CM_INTEGRATION_RANGES_FROM_FILE, false);
        if (MessageBox(this, "switching off integration range from file - \nsave as default setting?",
                       "SET PREFERENCE", TBoxButtons::YesNo) == kIdYes)
            if (!SetPreferenceEntry(this, 10, 0)) WritePreferences(this);
        PlayOkSound();
        return;
    }
    // On a cancelled dialog or a failed load the option stays off and the menu item unchecked, as
    // both are changed after this check.
    if (!SelectIntegrationRangeFile(this)) {
        MessageBox(this, "could not load distribution ranges from file", "SET DISTRIBUTION RANGE");
        PlayErrorSound();
        return;
    }
    bUseIntegrationRangeFile = true;
    CheckMenuItem(CM_INTEGRATION_RANGES_FROM_FILE, true);
    if (MessageBox(this,
                   "switching on integration range from file \n" + szIntegrationRangeFile +
                       " \n - save as default setting?",
                   "SET PREFERENCE", TBoxButtons::YesNo) == kIdYes)
        if (!SetPreferenceEntry(this, 10, 1)) WritePreferences(this);
    PlayOkSound();
}
