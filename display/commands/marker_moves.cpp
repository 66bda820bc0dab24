/*
 * Takes a marker from the press through drag and release to its confirmation. MarkerButtonDown
 * sets one entry of abMarkerGrab, MarkerDrag keeps fMarkedRadius and nPendingMarkerX in step with
 * the pointer, and MarkerButtonUp leaves the move pending unless the slide has already finished
 * it. FinishMouseSelection ends the move and passes a confirmed radius through
 * ApplyMarkerConfirmation. The drag steps write only the mark and not the marker's own value, so a
 * cancel has just flags and the mark to clear.
 */
#include "display/commands/marker_moves.h"

#include <algorithm>

#include "display/commands/mouse_selection.h"
#include "display/commands/mouse_sliding.h"
#include "display/commands/paint.h"
#include "display/commands/panel_overlays.h"
#include "display/commands/screen_buttons.h"
#include "app/txla_window.h"
#include "data/radial_grid.h"
#include "data/scan_set.h"
#include "equilibrium/commands/transform_display_input.h"
#include "equilibrium/equilibrium_transforms.h"
#include "equilibrium/transform_display.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "plot/winplot.h"

uint8_t bMarkerDragging = 0;
uint8_t bSlideFinishedMove = 0;
uint8_t bConfirmBoundsPrompt = 0;

namespace {

bool AnyGrab() {
    return std::any_of(std::begin(abMarkerGrab), std::end(abMarkerGrab), [](uint8_t b) { return b != 0; });
}

void ClearGrabs() {
    std::fill(std::begin(abMarkerGrab), std::end(abMarkerGrab), uint8_t(0));
}

// With a transform shown the bounds question is skipped and the transform follows the moved marker.
void AskWhetherBoundsFollow(TXLAWindow* pWindow) {
    if (!bEqTransformActive) {
        // Set only while the buttons are built, so that they carry the bounds question instead of
        // the plain confirmation.
        bConfirmBoundsPrompt = 1;
        ShowConfirmButtons(pWindow, TPoint{nPendingMarkerX, 0});
        bConfirmBoundsPrompt = 0;
    } else {
        // A nested call when FinishMouseSelection led here. ApplyMarkerConfirmation has already
        // zeroed fMarkedRadius, so the inner pass works with R = 0.
        FinishMouseSelection(pWindow, true);
    }
    // FinishMouseSelection cleared this flag on its way here. It is set again so that the next
    // Enter or Esc reaches that function as the answer to the question.
    bMarkerMovePending = 1;
    if (bEqTransformActive && bMStarMode) ComputeMStarTransform();
}

} // namespace

void ApplyMarkerConfirmation(TXLAWindow* pWindow, float R) {
    const TMarkerRuleResult result = ApplyMarkerRules(R, bEqTransformActive != 0);
    if (result == TMarkerRuleResult::kMoved || result == TMarkerRuleResult::kMovedAskBounds) fMarkedRadius = 0;
    if (result == TMarkerRuleResult::kMovedAskBounds) AskWhetherBoundsFollow(pWindow);
}

float MarkerValue(int nMarker) {
    switch (nMarker) {
    case kMarkerMeniscus: return fMeniscus;
    case kMarkerMismatchMeniscus: return MismatchMeniscusRadius();
    case kMarkerBottom: return fBottom;
    case kMarkerLeftLimit: return fFitLeftLim;
    case kMarkerRightLimit: return fFitRightLim;
    case kMarkerMinMeniscus: return fMinMeniscus;
    case kMarkerMaxMeniscus: return fMaxMeniscus;
    case kMarkerMinBottom: return fMinBottom;
    case kMarkerMaxBottom: return fMaxBottom;
    default: return 0.f;
    }
}

int MarkerColumn(const TXLAWindow& window, int nMarker) {
    return pDataPlot ? ColumnOfPlotX(window, *pDataPlot, MarkerValue(nMarker)) : 0;
}

int GrabbedMarkerAt(const TXLAWindow& window, int x) {
    // The order decides between lines that lie close together: a fit limit one pixel from the
    // meniscus is grabbed before it.
    static const int kGrabOrder[] = {kMarkerLeftLimit,  kMarkerRightLimit, kMarkerMeniscus,
                                     kMarkerMinMeniscus, kMarkerMaxMeniscus, kMarkerBottom,
                                     kMarkerMinBottom,  kMarkerMaxBottom,  kMarkerMismatchMeniscus};
    for (int m : kGrabOrder) {
        // An undrawn mismatch meniscus is not grabbed: it would stand where nothing is seen.
        if (m == kMarkerMismatchMeniscus && !MismatchMeniscusShown()) continue;
        const int column = MarkerColumn(window, m);
        // Both comparisons are strict, so a line in column 300 is hit from 299, 300 and 301.
        if (column - nMarkerGrabTolerance < x && x < column + nMarkerGrabTolerance) return m;
    }
    return -1;
}

bool MarkerButtonDown(TXLAWindow* pWindow, const TPoint& point) {
    if (!pWindow) return false;
    // The click that cancels is used up; grabbing another marker takes a second click.
    if (bMarkerMovePending) {
        FinishMouseSelection(pWindow, false);
        return true;
    }
    if (bRubberBandShown && (bRubberBandInDataPanel || bRubberBandInDistribution)) return false;
    if (IsInDataPanel(*pWindow, point) != 1 || !pDataPlot) return false;
    const int m = GrabbedMarkerAt(*pWindow, point.x);
    if (m < 0) return false;
    abMarkerGrab[m] = 1;
    bMarkerDragging = 1;
    DrawXorMarkerLine(pWindow, point.x, false, 1);
    bMarkedRadiusShown = 1;
    // Starts the pointer history afresh, so the slide after the release sees only samples of this
    // drag.
    ResetPointerHistory();
    RecordPointerSample(point);
    // A repaint during the drag draws the line where it is.
    fMarkedRadius = PlotXOfColumn(*pWindow, *pDataPlot, point.x);
    nPendingMarkerX = point.x;
    return true;
}

void MarkerDrag(TXLAWindow* pWindow, const TPoint& point) {
    if (!pWindow || !bMarkerDragging || !pDataPlot) return;
    if (!bMarkerMovePending) RecordPointerSample(point);
    DrawXorMarkerLine(pWindow, point.x, true, 1);
    nPendingMarkerX = point.x;
    // The radius comes from a whole column and is no finer than one pixel; the arrow keys adjust
    // it further.
    fMarkedRadius = PlotXOfColumn(*pWindow, *pDataPlot, point.x);
}

void MarkerButtonUp(TXLAWindow* pWindow, const TPoint& point) {
    if (!pWindow || !pDataPlot) return;
    if (bRubberBandShown && (bRubberBandInDataPanel || bRubberBandInDistribution)) return;
    if (!bMarkerDragging) return;
    bMarkerDragging = 0;
    if (nXorMarkerLastX != point.x) DrawXorMarkerLine(pWindow, point.x, true, 1);
    nPendingMarkerX = point.x;
    fMarkedRadius = PlotXOfColumn(*pWindow, *pDataPlot, point.x);
    // Cleared before the slide, which reports through it that a key has ended the move meanwhile.
    bSlideFinishedMove = 0;
    if (!bMarkerMovePending) {
        RecordPointerSample(point);
        SlideMarkerAfterRelease(pWindow);
    }
    if (!bSlideFinishedMove) {
        // Must be set before the Enter sent below, because ConfirmInput recognises a dragged
        // marker by it. With a transform shown there are no buttons and that Enter confirms at
        // once.
        bMarkerMovePending = 1;
        if (!bEqTransformActive && AnyGrab()) ShowConfirmButtons(pWindow, TPoint{nPendingMarkerX, point.y});
        if (bEqTransformActive) pWindow->EvChar(kKeyReturn, 1, 0);
    } else {
        bMarkerMovePending = 0;
    }
}

void FinishMouseSelection(TXLAWindow* pWindow, bool bConfirm) {
    // A placement belongs to the key handlers, so it is passed on as Enter or Esc. They call back
    // only when none of these flags is set, which keeps the two from calling each other endlessly.
    if (bPendingMeniscusOrBottom || bPendingMismatchMeniscus || bPendingFitLimit) {
        if (pWindow) pWindow->EvChar(bConfirm ? kKeyReturn : kKeyEscape, 1, 0);
        return;
    }
    const float R = fMarkedRadius;
    bMarkerMovePending = 0;
    if (bMarkedRadiusShown) DrawXorMarkerLine(pWindow, 0, true, 1);
    nPendingMarkerX = 0;
    bMarkedRadiusShown = 0;
    // The old buttons and the pending flag have to go before the rules are applied, since
    // ApplyMarkerConfirmation may put up new buttons and set the flag again for the bounds
    // question.
    RemoveConfirmButtons(pWindow);
    if (!bConfirm) {
        // A cancel also drops an open bounds question. It returns before the packing and leaves
        // bDataChanged alone.
        bMeniscusBoundsMoved = 0;
        bBottomBoundsMoved = 0;
        ClearGrabs();
        fMarkedRadius = 0;
        RedrawDataPanel(pWindow);
        return;
    }
    ApplyMarkerConfirmation(pWindow, R);
    // The rules may have written either limit, so the clamps follow them, and the packing comes
    // after both to take in the final values.
    ClampLeftFitLimit();
    ClampRightFitLimit();
    PackParameterVector();
    HandleEquilibriumInput(pWindow, TEqInputEvent::MarkerConfirmed); // the transforms follow the marker
    bDataChanged = 1;
    RedrawDataPanel(pWindow);
    Repaint(pWindow); // the fit information shows the new meniscus, bottom or range and the rmsd over it
}
