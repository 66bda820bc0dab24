/*
 * Handles the pointer over the main window: presses on the screen buttons and on data points,
 * moves, and leaving the window. A move goes to the first mode that claims it: the equilibrium
 * test's read-out, a marker drag, a rubber band, and last the hover highlight with the scan name
 * label. Readings are formatted into two shared text lines, which DrawReadoutLines puts on the
 * window. Two flags remember what was drawn outside a paint, a highlighted marker and a visible
 * read-out, so that moving off or leaving can undo it.
 */
#include "display/commands/pointer_readouts.h"

#include <cstdio>
#include <string>

#include "display/display_state.h"
#include "distributions/commands/distribution_commands.h"
#include "display/commands/marker_moves.h"
#include "display/commands/mouse_selection.h"
#include "display/commands/panel_overlays.h"
#include "display/commands/screen_buttons.h"
#include "display/commands/paint.h"
#include "app/txla_window.h"
#include "data/scan_set.h"
#include "equilibrium/eq_test.h"
#include "fitting/fit_info.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/services.h"
#include "platform/dc.h"
#include "platform/window.h"
#include "plot/screen_button.h"
#include "plot/winplot.h"

char szReadoutLine1[kReadoutLength] = "";
char szReadoutLine2[kReadoutLength] = "";
float fPointerDataX = 0.f, fPointerDataY = 0.f;
// 0 from the moment the pointer hits a marker until the markers are drawn in their normal form
// again.
uint8_t bMarkersShownNormal = 1;
// Set by DrawReadoutLines once a line holds more than blanks; cleared by PointerLeave.
uint8_t bReadoutShown = 0;

namespace {

// A button that does not exist cannot be hit, so callers need no test for null first.
bool Hit(CScreenButton* b, float px, float py) {
    return b && b->HitTest(px, py);
}

// A push button pressed and released where it is seen.
void PressPushButton(TXLAWindow* pWindow, CScreenButton* b) {
    // Two toggles leave the button in the state it had; the delay between them keeps the pressed
    // look visible.
    b->Toggle();
    b->Show(pWindow);
    Delay(0.1f);
    b->Toggle();
    b->Show(pWindow);
}

// Highlight colours of the markers under the pointer, in the order of TMarker.
constexpr TColor kHoverColour[kMarkerCount] = {0x0000B4, 0x960096, 0xFFB4B4, 0x00B400, 0x00B400,
                                               0x505050, 0x505050, 0x505050, 0x505050};

bool Near(int column, int x) {
    // Both ends are exclusive: with a tolerance of 4 and a marker at column 100, columns 97 to 103
    // hit.
    return column - nMarkerGrabTolerance < x && x < column + nMarkerGrabTolerance;
}

// The marker under the pointer is drawn dashed in its highlight colour; true on a hit.
bool HoverMarkers(TXLAWindow* pWindow, const TPoint& point) {
    const TXLAWindow& window = *pWindow;
    const bool bTransform = bEqTransformActive != 0;
    const int x = point.x;
    auto Highlight = [&](int m) {
        DrawMarker(pWindow, MarkerColumn(window, m), kHoverColour[m], 30, 1);
        bMarkersShownNormal = 0;
        return true;
    };
    // A hit without drawing, for markers that have no line to highlight on this screen. Clearing
    // the flag still makes Hover set the arrow cursor again once the pointer moves off.
    auto CursorOnly = [&]() {
        bMarkersShownNormal = 0;
        return true;
    };
    // The first match wins, so the order of these tests decides which of several markers close
    // together is highlighted.
    if (Near(MarkerColumn(window, kMarkerMeniscus), x)) return Highlight(kMarkerMeniscus);
    if (Near(MarkerColumn(window, kMarkerRightLimit), x)) return bTransform ? CursorOnly() : Highlight(kMarkerRightLimit);
    // DrawAllMarkers leaves the bounds out on the transform screen, so they are not looked for
    // there either.
    if (!bTransform)
        for (int m : {kMarkerMinMeniscus, kMarkerMaxMeniscus, kMarkerMinBottom, kMarkerMaxBottom})
            if (Near(MarkerColumn(window, m), x)) return Highlight(m);
    if (Near(MarkerColumn(window, kMarkerLeftLimit), x)) return bTransform ? CursorOnly() : Highlight(kMarkerLeftLimit);
    if (Near(MarkerColumn(window, kMarkerBottom), x)) return Highlight(kMarkerBottom);
    if (bMarkerMovePending && Near(nPendingMarkerX, x)) return CursorOnly();
    if (MismatchMeniscusShown() && !bTransform && Near(MarkerColumn(window, kMarkerMismatchMeniscus), x))
        return Highlight(kMarkerMismatchMeniscus);
    return false;
}

void Hover(TXLAWindow* pWindow, const TPoint& point) {
    if (IsInDataPanel(*pWindow, point) != 1 || bEqTestMode) return;
    if (HoverMarkers(pWindow, point)) return;
    // Runs once after the pointer has left a marker: the normal lines are drawn over the
    // highlight, and the flag keeps further moves from redrawing them.
    if (!bMarkersShownNormal) {
        ShowArrowCursor();
        DrawAllMarkers(pWindow);
        if (!bPendingMismatchMeniscus) DrawMismatchMeniscusLine(pWindow); // it may have been the highlighted one
        bMarkersShownNormal = 1;
    }
}

} // namespace

void DrawReadoutLines(TXLAWindow* pWindow) {
    if (!pWindow) return;
    TClientDC dc(*pWindow);
    if (const TRect band = FitInfoFrame(); !band.IsEmpty()) {
        // Beside each other in the band's own cell after the fit information, never over its text.
        const TPlacedFitInfoLine cell =
            PlaceFitInfoLines({{kFitInfoReadoutY, std::string(szReadoutLine1) + szReadoutLine2}}, band).front();
        // The cell is wiped first, because a new reading can be shorter than the one before.
        dc.FillRect(cell.clip, TBrush::White());
        dc.TextOutClipped(cell.x, cell.y, cell.clip, cell.text);
    } else {
        dc.TextOut(10, 50, szReadoutLine1);
        dc.TextOut(10, 70, szReadoutLine2);
    }
    // Blank lines do not set the flag, nor do they clear it.
    for (const char* line : {szReadoutLine1, szReadoutLine2})
        for (const char* c = line; *c; ++c)
            if (*c != ' ') bReadoutShown = 1;
}

// The edit and confirm buttons end the call with true. The noise and integrate buttons do their
// work and still return false, so the caller cannot tell them from a miss.
bool ScreenButtonsButtonDown(TXLAWindow* pWindow, float px, float py) {
    if (Hit(pScanEditButton, px, py)) {
        OnScanEditButton(pWindow, 1);
        return true;
    }
    if (Hit(pPointDeleteButton, px, py)) {
        OnPointEditButton(pWindow, 1);
        return true;
    }
    if (Hit(pPointNotepadButton, px, py)) {
        OnPointEditButton(pWindow, 2);
        return true;
    }
    if (Hit(pScanDeleteButton, px, py)) {
        OnScanEditButton(pWindow, 2);
        return true;
    }
    if (Hit(pScanEditCancelButton, px, py)) {
        OnScanEditButton(pWindow, 0);
        return true;
    }
    if (Hit(pConfirmButton, px, py)) {
        OnConfirmButton(pWindow, 1);
        return true;
    }
    if (Hit(pCancelButton, px, py)) {
        OnConfirmButton(pWindow, 0);
        return true;
    }
    // The hit test flips the integrate button (a toggle) once; the noise buttons are pressed and released.
    const bool bRemove = Hit(pRemoveNoiseButton, px, py);
    // All three hit tests are done before a handler runs, so the answers belong to the buttons as
    // they stood at the click.
    const bool bRestore = Hit(pRestoreNoiseButton, px, py);
    const bool bIntegrate = Hit(pIntegrateButton, px, py);
    if (bRemove) {
        PressPushButton(pWindow, pRemoveNoiseButton);
        OnRemoveNoiseButton(pWindow);
    }
    // The pointer is tested again, since the remove handler may have run after the hit test.
    if (bRestore && pRestoreNoiseButton) {
        PressPushButton(pWindow, pRestoreNoiseButton);
        OnRestoreNoiseButton(pWindow);
    }
    if (bIntegrate && pIntegrateButton) {
        // Shown without a toggle: the hit test has already flipped it, and another flip would undo
        // the click.
        pIntegrateButton->Show(pWindow);
        OnIntegrateButton(pWindow);
    }
    return false;
}

// Returns the position in the display order, not the scan's number, and 0 for no hit. The data
// plot is searched before the residuals plot, and the first scan in order wins where points
// overlap.
int ScanPointUnderPointer(const TXLAWindow& window, const TPoint& point) {
    if (nScans < 1 || !pnScanOrder) return 0;
    const int x = LogicalXOfColumn(window, point.x), y = LogicalYOfRow(window, point.y);
    // Three pixels in logical units, cut to whole numbers: a client 1000 wide gives 4.2, so 4; one
    // 700 wide gives 6. A client without size gives 0.
    const int tx = window.fClientWidth > 0 ? int(3.0 * 1400.0 / window.fClientWidth) : 0;
    const int ty = window.fClientHeight > 0 ? int(3.0 * 1000.0 / window.fClientHeight) : 0;
    if (pDataPlot)
        for (int k = 1; k <= nScans; ++k)
            if (HitTestDataPoint(pnScanOrder[k], x, y, tx, ty)) return k;
    if (pResidualsPlot)
        for (int k = 1; k <= nScans; ++k)
            if (HitTestResidualPoint(pnScanOrder[k], x, y, tx, ty)) return k;
    return 0;
}

void PointReadoutButtonDown(TXLAWindow* pWindow, const TPoint& point) {
    if (!pWindow || nScans < 1) return;
    const int k = ScanPointUnderPointer(*pWindow, point);
    if (k > 0) {
        // An existing cancel button means that the edit buttons of an earlier click are still up;
        // they are closed before new ones appear.
        if (pScanEditCancelButton) OnScanEditButton(pWindow, 0);
        // k is turned into the scan's number here, while ShowScanEditButtons below gets the
        // position k itself.
        const int s = pnScanOrder[k], i = nHitPointIndex;
        // The measured signal, also for a hit in the residuals plot.
        std::snprintf(szReadoutLine1, kReadoutLength, "r = %1.4f    ", double(ppfRadius[s][i]));
        std::snprintf(szReadoutLine2, kReadoutLength, "a = %1.4f    ", double(ppfSignal[s][i]));
        DrawReadoutLines(pWindow);
        ShowScanEditButtons(pWindow, point.x, point.y, k);
    } else {
        // Blanks instead of empty strings, so that there is text to draw over the former reading.
        std::snprintf(szReadoutLine1, kReadoutLength, "%s", "              ");
        std::snprintf(szReadoutLine2, kReadoutLength, "%s", "              ");
        DrawReadoutLines(pWindow);
        if (pScanEditCancelButton) OnScanEditButton(pWindow, 0);
    }
}

void PointerLeave(TXLAWindow* pWindow) {
    if (!pWindow || bAuxPlotShown || bKivaPlotShown || bQuietBatch) return;
    // A drag or a rubber band goes on while the pointer is outside, so its markers and read-out
    // are left alone.
    if (bMarkerDragging || bRubberBandShown) return;
    RemoveScanNameLabel(pWindow);
    if (!bMarkersShownNormal) {
        ShowArrowCursor();
        DrawAllMarkers(pWindow);
        if (!bPendingMismatchMeniscus) DrawMismatchMeniscusLine(pWindow); // it may have been the highlighted one
        bMarkersShownNormal = 1;
    }
    // Without a visible read-out the full repaint is spared.
    if (!bReadoutShown) return;
    // The text covered what the panels drew there: the next paint draws them again without it.
    szReadoutLine1[0] = szReadoutLine2[0] = '\0';
    bReadoutShown = 0;
    Repaint(pWindow);
}

void PointerMove(TXLAWindow* pWindow, const TPoint& point) {
    if (!pWindow || bAuxPlotShown || bKivaPlotShown || bQuietBatch) return;
    // Read-outs and hover need the data and residuals plots; a drag and a rectangle go on without them (the
    // equilibrium transform display has no residuals plot).
    if (bEqTestPlotsReady && pAuxPlot && pDataPlot && pResidualsPlot) {
        // The pointer's column and row are read in the auxiliary plot's own axes, and the values
        // stay in the two globals after the move.
        fPointerDataX = PlotXOfColumn(*pWindow, *pAuxPlot, point.x);
        fPointerDataY = PlotYOfRow(*pWindow, *pAuxPlot, point.y);
        std::snprintf(szReadoutLine1, kReadoutLength, "%1.3f    ", double(fPointerDataX));
        std::snprintf(szReadoutLine2, kReadoutLength, "%1.3f    ", double(fPointerDataY));
        DrawReadoutLines(pWindow);
        return;
    }
    if (bMarkerDragging) {
        MarkerDrag(pWindow, point);
        return;
    }
    // A rubber band that belongs to neither panel is not tracked, and the move falls through to
    // the hover code.
    if (bRubberBandShown && (bRubberBandInDataPanel || bRubberBandInDistribution)) {
        RubberBandTrack(pWindow, point);
        return;
    }
    if (!pDataPlot || !pResidualsPlot) return;
    Hover(pWindow, point);
    if (bOption210 && !bEqTestMode && !bEqTransformActive && nScans > 0) {
        // The label follows the pointer from point to point and is removed on the first move that
        // hits none.
        const int k = ScanPointUnderPointer(*pWindow, point);
        if (k > 0)
            ShowScanNameLabel(pWindow, k, point.x, point.y);
        else
            RemoveScanNameLabel(pWindow);
    }
}
