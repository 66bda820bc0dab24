/*
 * Turns double clicks into pending marks, button clicks, zoom changes and molar-mass labels. A
 * left double click passes in order through a pending mark, the on-screen buttons and the data
 * plot, and the first that applies takes it; a fresh mark sets bMarkerMovePending, which sends the
 * next double click down the short path that only moves the mark. A right double click is decided
 * by the panel under the pointer, then by the keys held. Labels are drawn once straight onto the
 * window and also kept in a list with their s value, from which PlayMolarMassLabels places them
 * again under the current scale of the distribution plot.
 */
#include "display/commands/double_clicks.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "display/display_state.h"
#include "distributions/commands/distribution_commands.h"
#include "display/commands/marker_moves.h"
#include "display/commands/mouse_selection.h"
#include "display/commands/paint.h"
#include "display/commands/panel_overlays.h"
#include "display/commands/screen_buttons.h"
#include "display/commands/pointer_readouts.h"
#include "app/txla_window.h"
#include "data/cell_limits.h"
#include "data/scan_set.h"
#include "distributions/distribution_plot.h"
#include "distributions/mofs_table.h"
#include "distributions/peak_info.h"
#include "fitting/model_flags.h"
#include "numerics/hydro/hydro.h"
#include "platform/dc.h"
#include "platform/dialogs.h"
#include "plot/screen_button.h"
#include "plot/plot_draw.h"
#include "plot/winplot.h"

namespace {

// Grows by one entry per written label and is emptied only by ClearMolarMassLabels. Entries hold s
// rather than a pixel column, so they stay valid when the plot is rescaled.
std::vector<TMolarMassLabel> vMolarMassLabels;

// The on-screen buttons on which a double click acts as a click, in the order they are tested.
// A hit test flips a toggle button; this one leaves its state to the click it hands on.
bool OnClickButton(const TXLAWindow& window, const TPoint& point) {
    // The click is tested in the buttons' own coordinates; when it cannot be converted to them, it
    // counts as no hit.
    float x = 0, y = 0;
    if (!ButtonSpacePoint(window, point, x, y)) return false;
    for (CScreenButton* pButton : {pRemoveNoiseButton, pRestoreNoiseButton, pIntegrateButton}) {
        if (!pButton) continue;
        // The state is saved before the hit test and put back by a second flip if the test changed
        // it. Without this, the click handed on to EvLButtonDown would find a toggle button
        // already switched.
        const bool bState = pButton->bState;
        const bool bHit = pButton->HitTest(x, y);
        if (pButton->bState != bState) pButton->Toggle();
        if (bHit) return true;
    }
    return false;
}

// At most one kind of placement may be pending, so all three flags are cleared before a new mark
// sets its own.
void ClearPlacements() {
    bPendingMeniscusOrBottom = bPendingMismatchMeniscus = bPendingFitLimit = 0;
}

// The label's text with its bar at the pointer, drawn onto the window and kept with the peak labels.
void WriteMolarMassLabel(TXLAWindow* pWindow, const TPoint& point) {
    const float s = PlotXOfColumn(*pWindow, *pDistributionPlot, point.x);
    double M = 0;
    // With no M for this s the click only beeps, and neither the window nor the list changes.
    if (!MolarMassOfS(s, M)) {
        MessageBeep();
        return;
    }
    // The second mass is computed with f/f0 = 1, the compact sphere, which is the smallest mass
    // possible at this s; hence the ">" in the text.
    const std::string text = MolarMassLabelText(M, CalculateMff02(s, 1.0f));
    {
        TClientDC dc(*pWindow);
        dc.TextOut(point.x, point.y, text);
    }
    // The height is stored in logical units and the position as s, because a later paint may have
    // another client size or s range than this click.
    vMolarMassLabels.push_back(TMolarMassLabel{s, LogicalYOfRow(*pWindow, point.y), text});
    bKeepPeakLabels = 1;
}

} // namespace

void LeftDoubleClick(TXLAWindow* pWindow, unsigned fModifiers, const TPoint& point) {
    // A double click during a marker drag is ignored, so the drag keeps sole control of the marker
    // state.
    if (!pWindow || bMarkerDragging) return;
    // Moved meniscus bounds are settled first; the flag is then tested again below, since this
    // call may have ended the pending move.
    if (bMarkerMovePending && bMeniscusBoundsMoved) FinishMouseSelection(pWindow, false);
    // A second double click moves the mark and keeps its kind and its buttons.
    if (bMarkerMovePending) {
        if (!pDataPlot) return;
        DrawXorMarkerLine(pWindow, point.x, true, 1);
        nPendingMarkerX = point.x;
        fMarkedRadius = PlotXOfColumn(*pWindow, *pDataPlot, point.x);
        return;
    }
    if (OnClickButton(*pWindow, point)) {
        pWindow->EvLButtonDown(fModifiers, point);
        return;
    }
    if (!pDataPlot) return;
    // A radius of 0 means no mark yet. This must be read before the next line overwrites the
    // radius, as the line drawing is told whether an earlier mark exists.
    const bool bHadMark = fMarkedRadius != 0;
    fMarkedRadius = PlotXOfColumn(*pWindow, *pDataPlot, point.x);
    DrawXorMarkerLine(pWindow, ColumnOfPlotX(*pWindow, *pDataPlot, fMarkedRadius), bHadMark, 1);
    bMarkedRadiusShown = 1;
    ClearPlacements();
    // Other key-state bits are masked out so that the comparisons below are exact. Ctrl and Shift
    // held together match neither case and give a fit limit.
    const unsigned flags = fModifiers & (kModLButton | kModRButton | kModShift | kModControl);
    if (flags == (kModLButton | kModControl)) {
        bPendingMeniscusOrBottom = 1;
        abMarkerGrab[kMarkerMeniscus] = 1;
    } else if (flags == (kModLButton | kModShift)) {
        // Without a meniscus the mark is a plain move of the mismatch meniscus (offset 0 - radius).
        bPendingMismatchMeniscus = fMeniscus != 0;
        if (fMeniscus == 0) bMarkedRadiusShown = 0;
        abMarkerGrab[kMarkerMismatchMeniscus] = 1;
    } else {
        bPendingFitLimit = 1;
        abMarkerGrab[kMarkerLeftLimit] = 1;
    }
    std::snprintf(szReadoutLine1, kReadoutLength, "%1.4f    ", double(fMarkedRadius));
    szReadoutLine2[0] = '\0';
    DrawReadoutLines(pWindow);
    bMarkerMovePending = 1;
    ShowConfirmButtons(pWindow, point);
}

void RightDoubleClick(TXLAWindow* pWindow, unsigned fModifiers, const TPoint& point) {
    if (!pWindow || !pDataPlot || bMarkerDragging) return;
    // Both rubber bands are dropped first, so no zoom selection stays active beside the action
    // chosen here.
    bRubberBandInDataPanel = bRubberBandInDistribution = 0;
    if (bMarkerMovePending && bMeniscusBoundsMoved) FinishMouseSelection(pWindow, false);
    if (!IsInDistributionPanel(*pWindow, point)) {
        UnzoomDataPlot(pWindow);
        Repaint(pWindow);
        return;
    }
    const unsigned flags = fModifiers & (kModLButton | kModRButton | kModShift | kModControl);
    // Ctrl must be the only extra key; with Shift as well, or with a model that has no label, the
    // click falls through to the full-scale display.
    if (flags == (kModRButton | kModControl) && MolarMassLabelModel()) {
        WriteMolarMassLabel(pWindow, point);
        return;
    }
    FullscaleDistributionPlot(pWindow);
    Repaint(pWindow);
}

// ---- the molar-mass label ----

bool MolarMassLabelModel() {
    return bModelConformationalChange || bModelHybridCsLsg || bModelFixedFf0FloatVbar || bModelScalingLaw ||
           bModelWormlikeChain || bModelCofSWithMsTable || bModel521 || bModelCofSDiscrete || bModelInvariantD ||
           bModelBimodalFf0Discrete || bModelBimodalFf0 || bModelCofSDiscrete2 || bModelCofS;
}

bool MolarMassOfS(float s, double& M) {
    // Without its table the M(s) model would read 1 Da everywhere.
    if (bModelCofSWithMsTable && !(bMofSTableLoaded && DistributionDisplay.pfnMofSFromTable)) return false;
    // The peak tools' relation: f/f0 of the model (the second one inside its s range), or the model's own M(s).
    M = PeakMolarMass(s);
    return true;
}

// The unit follows M alone and the sphere's mass is printed in the same one. The limits are
// strict: 2500000 gives "2.50" MDa and 123456 gives "123" kDa, while exactly 10000 falls to the
// next branch and gives "10.00" kDa.
std::string MolarMassLabelText(double M, double Msphere) {
    char text[96];
    if (M > 1e7)
        std::snprintf(text, sizeof text, "|Mf=%.1f (>%.1f) MDa", M * 1e-6, Msphere * 1e-6);
    else if (M > 1e6)
        std::snprintf(text, sizeof text, "|Mf=%.2f (>%.2f) MDa", M * 1e-6, Msphere * 1e-6);
    else if (M > 1e5)
        std::snprintf(text, sizeof text, "|Mf=%.0f (>%.0f) kDa", M * 0.001, Msphere * 0.001);
    else if (M > 1e4)
        std::snprintf(text, sizeof text, "|Mf=%.1f (>%.1f) kDa", M * 0.001, Msphere * 0.001);
    else if (M > 1e3)
        std::snprintf(text, sizeof text, "|Mf=%.2f (>%.2f) kDa", M * 0.001, Msphere * 0.001);
    else if (M > 100)
        std::snprintf(text, sizeof text, "|Mf=%.0f (>%.0f) Da", M, Msphere);
    else
        std::snprintf(text, sizeof text, "|Mf=%.1f (>%.1f) Da", M, Msphere);
    return text;
}

int MolarMassLabelCount() {
    return int(vMolarMassLabels.size());
}

const TMolarMassLabel& MolarMassLabel(int i) {
    // The checked access throws std::out_of_range for a bad index, a negative one included, since
    // it becomes a huge unsigned value.
    return vMolarMassLabels.at(std::size_t(i));
}

void ClearMolarMassLabels() {
    vMolarMassLabels.clear();
}

void PlayMolarMassLabels(TDC& dc) {
    if (!pDistributionPlot) return;
    const CWINPlot& plot = *pDistributionPlot;
    for (const TMolarMassLabel& label : vMolarMassLabels) {
        // On a decade axis the plot's scale applies to log10(s), so s = 10 is placed at 1. A value
        // of 0 or less has no logarithm and is placed at 0.
        const float x = plot.bDecadeTicksX ? (label.s > 0 ? std::log10(label.s) : 0.f) : label.s;
        dc.TextOut(PlotCoordinate(double(x) * plot.fXScale + plot.fXOffset), label.nLogicalY, label.sText);
    }
}
