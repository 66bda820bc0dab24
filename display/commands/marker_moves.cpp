#include "display/commands/marker_moves.h"

#include <algorithm>

#include "display/commands/mouse_selection.h"
#include "display/commands/mouse_sliding.h"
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

uint8_t abMarkerGrab[kMarkerCount] = {};
uint8_t bMarkerDragging = 0;
uint8_t bSlideFinishedMove = 0;
uint8_t bBottomBoundsMoved = 0;
float fShiftedMaxBound = 0.f, fShiftedMinBound = 0.f;
uint8_t bConfirmBoundsPrompt = 0;

namespace {

bool AnyGrab() {
    return std::any_of(std::begin(abMarkerGrab), std::end(abMarkerGrab), [](uint8_t b) { return b != 0; });
}

void ClearGrabs() {
    std::fill(std::begin(abMarkerGrab), std::end(abMarkerGrab), uint8_t(0));
}

// Takes the grab flag of a marker: true when it was set.
bool TakeGrab(int nMarker) {
    const bool b = abMarkerGrab[nMarker] != 0;
    abMarkerGrab[nMarker] = 0;
    return b;
}

// The margins between meniscus bounds and left fit limit, and between right fit limit and bottom bounds.
void KeepMaxMeniscusLeftOfLimit() {
    if (fFitLeftLim > 0 && fMaxMeniscus > 0 && fFitLeftLim < fMaxMeniscus) fMaxMeniscus = fFitLeftLim - 0.001f;
}
void KeepMinBottomRightOfLimit() {
    if (fFitRightLim > 0 && fMinBottom > 0 && fMinBottom < fFitRightLim) fMinBottom = fFitRightLim + 0.001f;
}

// With a transform shown the bounds question is skipped and the transform follows the moved marker.
void AskWhetherBoundsFollow(TXLAWindow* pWindow) {
    if (!bEqTransformActive) {
        bConfirmBoundsPrompt = 1;
        ShowConfirmButtons(pWindow, TPoint{nPendingMarkerX, 0});
        bConfirmBoundsPrompt = 0;
    } else {
        FinishMouseSelection(pWindow, true);
    }
    bMarkerMovePending = 1;
    if (bEqTransformActive && bMStarMode) ComputeMStarTransform();
}

} // namespace

void ApplyMarkerConfirmation(TXLAWindow* pWindow, float R) {
    const bool bTransform = bEqTransformActive != 0;
    if (TakeGrab(kMarkerMeniscus)) {
        fShiftedMaxBound = R - (fMeniscus - fMaxMeniscus);
        fShiftedMinBound = R - (fMeniscus - fMinMeniscus);
        fMeniscus = R;
        fMarkedRadius = 0;
        if (!bTransform) {
            if (fMeniscus < fMinMeniscus)
                fMinMeniscus = fMeniscus;
            else if (fMeniscus > fMaxMeniscus)
                fMaxMeniscus = fMeniscus + 0.002f;
            if (fFitLeftLim < fMeniscus) fFitLeftLim = fMeniscus + 0.005f;
            KeepMaxMeniscusLeftOfLimit();
        }
        bMeniscusBoundsMoved = 1;
        AskWhetherBoundsFollow(pWindow);
    } else if (bMeniscusBoundsMoved && !bTransform) {
        bMeniscusBoundsMoved = 0;
        fMinMeniscus = fShiftedMinBound;
        fMaxMeniscus = fShiftedMaxBound;
        KeepMaxMeniscusLeftOfLimit();
    } else if (TakeGrab(kMarkerBottom)) {
        fShiftedMaxBound = R - (fBottom - fMaxBottom);
        fShiftedMinBound = R - (fBottom - fMinBottom);
        fBottom = R;
        fMarkedRadius = 0;
        if (!bTransform) {
            if (fBottom < fMinBottom)
                fMinBottom = fBottom;
            else if (fBottom > fMaxBottom)
                fMaxBottom = fBottom;
            if (fBottom < fFitRightLim) fFitRightLim = fBottom;
            KeepMinBottomRightOfLimit();
        }
        bBottomBoundsMoved = 1;
        AskWhetherBoundsFollow(pWindow);
    } else if (bBottomBoundsMoved && !bTransform) {
        bBottomBoundsMoved = 0;
        fMinBottom = fShiftedMinBound;
        fMaxBottom = fShiftedMaxBound;
        KeepMinBottomRightOfLimit();
    } else if (TakeGrab(kMarkerMismatchMeniscus)) {
        dMismatchMeniscusOffset = double(fMeniscus) - double(R);
        fMarkedRadius = 0;
    } else if (TakeGrab(kMarkerMinMeniscus)) {
        fMinMeniscus = R;
        if (fMaxMeniscus < R) std::swap(fMinMeniscus, fMaxMeniscus);
        fMarkedRadius = 0;
        if (fMeniscus < fMinMeniscus) fMeniscus = fMinMeniscus;
        KeepMaxMeniscusLeftOfLimit();
    } else if (TakeGrab(kMarkerMaxMeniscus)) {
        fMaxMeniscus = R;
        if (R < fMinMeniscus) std::swap(fMinMeniscus, fMaxMeniscus);
        fMarkedRadius = 0;
        if (fMaxMeniscus < fMeniscus) fMeniscus = fMaxMeniscus;
        KeepMaxMeniscusLeftOfLimit();
    } else if (TakeGrab(kMarkerMinBottom)) {
        fMinBottom = R;
        if (fMaxBottom < R) std::swap(fMinBottom, fMaxBottom);
        fMarkedRadius = 0;
        if (fBottom < fMinBottom) fBottom = fMinBottom;
        KeepMinBottomRightOfLimit();
    } else if (TakeGrab(kMarkerMaxBottom)) {
        fMaxBottom = R;
        if (R < fMinBottom) std::swap(fMinBottom, fMaxBottom);
        fMarkedRadius = 0;
        if (fMaxBottom < fBottom) fBottom = fMaxBottom;
        KeepMinBottomRightOfLimit();
    } else if (TakeGrab(kMarkerLeftLimit)) {
        fFitLeftLim = R;
        fMarkedRadius = 0;
        if (fFitRightLim < fFitLeftLim) std::swap(fFitLeftLim, fFitRightLim);
        if (fMeniscus > 0 && fMeniscus > fFitLeftLim)
            fFitLeftLim = fMeniscus + 0.005f;
        else if (fBottom > 0 && fBottom < fFitRightLim)
            fFitRightLim = fBottom - 0.005f;
        if (!bTransform) {
            KeepMaxMeniscusLeftOfLimit();
            KeepMinBottomRightOfLimit();
        }
    } else if (TakeGrab(kMarkerRightLimit)) {
        fFitRightLim = R;
        fMarkedRadius = 0;
        if (fFitRightLim < fFitLeftLim) std::swap(fFitLeftLim, fFitRightLim);
        if (fMeniscus > 0 && fMeniscus > fFitRightLim)
            fFitRightLim = fMeniscus;
        else if (fBottom > 0 && fBottom < fFitRightLim)
            fFitRightLim = fBottom;
        if (!bTransform) KeepMinBottomRightOfLimit();
    }
}

float MarkerValue(int nMarker) {
    switch (nMarker) {
    case kMarkerMeniscus: return fMeniscus;
    case kMarkerMismatchMeniscus: return float(double(fMeniscus) - dMismatchMeniscusOffset);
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
    static const int kGrabOrder[] = {kMarkerLeftLimit,  kMarkerRightLimit, kMarkerMeniscus,
                                     kMarkerMinMeniscus, kMarkerMaxMeniscus, kMarkerBottom,
                                     kMarkerMinBottom,  kMarkerMaxBottom,  kMarkerMismatchMeniscus};
    for (int m : kGrabOrder) {
        const int column = MarkerColumn(window, m);
        if (column - nMarkerGrabTolerance < x && x < column + nMarkerGrabTolerance) return m;
    }
    return -1;
}

bool MarkerButtonDown(TXLAWindow* pWindow, const TPoint& point) {
    if (!pWindow) return false;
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
    bSlideFinishedMove = 0;
    if (!bMarkerMovePending) {
        RecordPointerSample(point);
        SlideMarkerAfterRelease(pWindow);
    }
    if (!bSlideFinishedMove) {
        bMarkerMovePending = 1;
        if (!bEqTransformActive && AnyGrab()) ShowConfirmButtons(pWindow, TPoint{nPendingMarkerX, point.y});
        if (bEqTransformActive) pWindow->EvChar(kKeyReturn, 1, 0);
    } else {
        bMarkerMovePending = 0;
    }
}

void FinishMouseSelection(TXLAWindow* pWindow, bool bConfirm) {
    if (bPendingMeniscusOrBottom || bPendingMismatchMeniscus || bPendingFitLimit) {
        if (pWindow) pWindow->EvChar(bConfirm ? kKeyReturn : kKeyEscape, 1, 0);
        return;
    }
    const float R = fMarkedRadius;
    bMarkerMovePending = 0;
    if (bMarkedRadiusShown) DrawXorMarkerLine(pWindow, 0, true, 1);
    nPendingMarkerX = 0;
    bMarkedRadiusShown = 0;
    RemoveConfirmButtons(pWindow);
    if (!bConfirm) {
        bMeniscusBoundsMoved = 0;
        bBottomBoundsMoved = 0;
        ClearGrabs();
        fMarkedRadius = 0;
        RedrawDataPanel(pWindow);
        return;
    }
    ApplyMarkerConfirmation(pWindow, R);
    ClampLeftFitLimit();
    ClampRightFitLimit();
    PackParameterVector();
    HandleEquilibriumInput(pWindow, TEqInputEvent::MarkerConfirmed); // the transforms follow the marker
    bDataChanged = 1;
    RedrawDataPanel(pWindow);
}
