/*
 * Turns key presses into moves of the marked radius and into new values for the meniscus, the
 * bottom and the fit limits. CharInput sends Enter and Tab to ConfirmInput and Esc to CancelInput,
 * and both work on the mark in fMarkedRadius and the flags that tell what it is for. A placement
 * flag (bPendingMeniscusOrBottom, bPendingMismatchMeniscus, bPendingFitLimit) is handled here,
 * while bMarkerMovePending without one means a dragged marker and goes to FinishMouseSelection.
 * That function makes the opposite test and sends placements back as key presses, so the two tests
 * must stay in step.
 */
#include "display/commands/key_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "distributions/commands/boundary_analysis_plot.h"
#include "display/display_state.h"
#include "display/commands/double_clicks.h"
#include "distributions/commands/distribution_commands.h"
#include "display/commands/marker_moves.h"
#include "display/commands/mouse_selection.h"
#include "display/commands/paint.h"
#include "display/commands/panel_overlays.h"
#include "display/commands/screen_buttons.h"
#include "display/commands/pointer_readouts.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "data/cell_limits.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "equilibrium/commands/transform_display_input.h"
#include "equilibrium/transform_display.h"
#include "fitting/fit_limits.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "numerics/services/services.h"
#include "platform/dc.h"
#include "platform/dialogs.h"
#include "platform/window.h"
#include "plot/winplot.h"

namespace {

void WriteMarkedRadius(TXLAWindow* pWindow) {
    std::snprintf(szReadoutLine1, kReadoutLength, "%1.4f    ", double(fMarkedRadius));
    szReadoutLine2[0] = '\0';
    DrawReadoutLines(pWindow);
}

// The double-click placements and the grabs that they set.
void ClearPlacementGrabs() {
    abMarkerGrab[kMarkerMeniscus] = abMarkerGrab[kMarkerMismatchMeniscus] = abMarkerGrab[kMarkerLeftLimit] = 0;
}

void DropMark(TXLAWindow* pWindow) {
    bMarkedRadiusShown = 0;
    fMarkedRadius = 0;
    RedrawDataPanel(pWindow);
}

// The smallest first and the largest last radius over all scans.
void DataEnds(float& rmin, float& rmax) {
    // The start values are deliberately the wrong way round so that the first usable scan replaces
    // both. Without one they stay at 1000 and 0. Scans and points count from 1.
    rmin = 1000.f;
    rmax = 0.f;
    for (int i = 1; i <= nScans; ++i) {
        if (!pnScanPoints || pnScanPoints[i] < 1 || !ppfRadius || !ppfRadius[i]) continue;
        rmin = std::min(rmin, ppfRadius[i][1]);
        rmax = std::max(rmax, ppfRadius[i][pnScanPoints[i]]);
    }
}

bool Ask(TXLAWindow* pWindow, const char* pszQuestion) {
    return MessageBox(pWindow, pszQuestion, "", TBoxButtons::YesNo) == kIdYes;
}

// The two questions near the data ends, the first one first: 1 when the first was answered Yes, 2 for the
// second, 0 for No to both.
int AskInOrder(TXLAWindow* pWindow, const char* pszFirst, const char* pszSecond) {
    pWindow->bInModalDialog = true;
    // The second question appears only after a No to the first; bInModalDialog stays set across
    // both.
    const int nAnswer = Ask(pWindow, pszFirst) ? 1 : Ask(pWindow, pszSecond) ? 2 : 0;
    pWindow->bInModalDialog = false;
    return nAnswer;
}

// The marked radius r becomes the meniscus or the bottom. False when both questions were declined.
bool PlaceMeniscusOrBottom(TXLAWindow* pWindow, float r, float rmin, float rmax) {
    bDataChanged = 1;
    // The request is used up here, even when both questions are then declined.
    bPendingMeniscusOrBottom = 0;
    // Zero means unset, and an unset value is filled before a set one is moved, the meniscus
    // first.
    if (fMeniscus == 0) {
        SetModelValue(fMeniscus, r);
    } else if (fBottom == 0) {
        SetModelValue(fBottom, r);
    } else if (fBottom > rmax && rmax - r < r - rmin) {
        // The bottom lies beyond the data and the mark is nearer the last point. With data from
        // 6.0 to 7.1, bottom 7.2 and r 7.0, the distances are 0.1 and 1.0, so the bottom is
        // offered first.
        const int nAnswer = AskInOrder(pWindow, "set bottom?", "set meniscus?");
        if (nAnswer == 0) return false;
        SetModelValue(nAnswer == 1 ? fBottom : fMeniscus, r);
    } else if (fMeniscus < rmin && r - rmin < rmax - r) {
        const int nAnswer = AskInOrder(pWindow, "set meniscus?", "set bottom?");
        if (nAnswer == 0) return false;
        SetModelValue(nAnswer == 1 ? fMeniscus : fBottom, r);
    } else if (r - fMeniscus <= fBottom - r) {
        // Otherwise the nearer one moves, a tie going to the meniscus: between 6.0 and 7.2 a mark
        // at 6.5 is 0.5 from one and 0.7 from the other. A mark left of the meniscus gives a
        // negative distance and moves it too.
        SetModelValue(fMeniscus, r);
    } else {
        SetModelValue(fBottom, r);
    }
    // A bottom still unset is not a bottom to order against.
    if (fBottom != 0 && fMeniscus > fBottom) {
        const float fLower = fBottom, fUpper = fMeniscus;
        SetModelValue(fMeniscus, fLower);
        SetModelValue(fBottom, fUpper);
    }
    PackParameterVector();
    // A set upper bound of the meniscus must end below the left fit limit: limit 6.1 with bound
    // 6.15 gives 6.099. The next line mirrors this for the bottom.
    if (fFitLeftLim > 0 && fMaxMeniscus > 0 && fFitLeftLim < fMaxMeniscus) fMaxMeniscus = fFitLeftLim - 0.001f;
    if (fFitRightLim > 0 && fMinBottom > 0 && fMinBottom < fFitRightLim) fMinBottom = fFitRightLim + 0.001f;
    SetDefaultMeniscusBottomLimits();
    return true;
}

void PlaceFitLimit(TXLAWindow* pWindow, float r, float rmax) {
    bPendingFitLimit = 0;
    // An unset limit is filled first, left before right. With both set, the nearer one moves if
    // the cell ends are known: limits 6.1 and 7.0 with a mark at 6.8 move the right one. Otherwise
    // the left one moves.
    if (fFitLeftLim == 0)
        fFitLeftLim = r;
    else if (fFitRightLim == 0)
        fFitRightLim = r;
    else if (fMeniscus != 0 && (fBottom != 0 || bDlsData))
        (std::fabs(fFitRightLim - r) < std::fabs(r - fFitLeftLim) ? fFitRightLim : fFitLeftLim) = r;
    else
        fFitLeftLim = r;
    // The other limit at the data edge away from the mark.
    if (nScans > 0 && fFitRightLim == 0)
        fFitRightLim = r - fMeniscus <= fBottom - r ? rmax : ppfRadius[1][1];
    // This also finishes the default above. A mark at 7.0 between meniscus 6.0 and bottom 7.2 is
    // nearer the bottom, so the right limit was given the first radius, say 6.05; the swap makes
    // the range 6.05 to 7.0.
    if (fFitLeftLim > fFitRightLim) std::swap(fFitLeftLim, fFitRightLim);
    // Runs after the swap, because the margins of 0.01 depend on which limit is left and which is
    // right.
    if (fMeniscus > 0 && fFitLeftLim <= fMeniscus) fFitLeftLim = fMeniscus + 0.01f;
    if (fBottom > 0 && fFitRightLim >= fBottom) fFitRightLim = fBottom - 0.01f;
    if (!bEqTransformActive) {
        if (fFitLeftLim > 0 && fMaxMeniscus > 0 && fFitLeftLim < fMaxMeniscus) {
            fMaxMeniscus = fFitLeftLim - 0.001f;
            // The bound may not fall below the meniscus itself: meniscus 6.05 and left limit
            // 6.0505 would give 6.0495, so it becomes 6.0501.
            if (fMaxMeniscus < fMeniscus) fMaxMeniscus = fMeniscus + 0.0001f;
        }
        if (fFitRightLim > 0 && fMinBottom > 0 && fMinBottom < fFitRightLim) {
            fMinBottom = fFitRightLim + 0.001f;
            if (fMinBottom > fBottom) fMinBottom = fBottom - 0.0001f;
        }
    }
    ClampLeftFitLimit();
    ClampRightFitLimit();
    if (bEqTransformActive) ExtrapolateMStar(pWindow, 0);
}

// Enter and Tab.
void ConfirmInput(TXLAWindow* pWindow) {
    if (bMarkerMovePending && !bPendingMeniscusOrBottom && !bPendingMismatchMeniscus && !bPendingFitLimit) {
        FinishMouseSelection(pWindow, true);
        return;
    }
    bMarkerMovePending = 0;
    RemoveConfirmButtons(pWindow);
    ClearPlacementGrabs();
    // What this key changes is compared with the values remembered here (0 when it remembers none).
    float oldMeniscus = 0, oldBottom = 0;
    if (bMarkedRadiusShown) {
        const float r = fMarkedRadius;
        float rmin = 0, rmax = 0;
        DataEnds(rmin, rmax);
        if (bPendingMeniscusOrBottom) {
            // Only this placement remembers the old values. After the others they are still 0, so
            // any set meniscus or bottom passes the comparison below and the default limits are
            // set again.
            oldMeniscus = fMeniscus;
            oldBottom = fBottom;
            if (!PlaceMeniscusOrBottom(pWindow, r, rmin, rmax)) {
                DropMark(pWindow);
                return;
            }
        }
        if (bPendingMismatchMeniscus) {
            bPendingMismatchMeniscus = 0;
            PlaceMismatchMeniscus(r);
        }
        if (bPendingFitLimit) PlaceFitLimit(pWindow, r, rmax);
        bMarkedRadiusShown = 0;
        fMarkedRadius = 0;
    } else {
        // Without a mark there is no radius to apply, so waiting requests are dropped.
        bPendingMeniscusOrBottom = bPendingMismatchMeniscus = bPendingFitLimit = 0;
    }
    if (fMeniscus != oldMeniscus || fBottom != oldBottom) SetDefaultMeniscusBottomLimits();
    RedrawDataPanel(pWindow);
    Repaint(pWindow); // the fit information shows the new meniscus, bottom or range and the rmsd over it
}

// Esc, after the scan-edit buttons.
void CancelInput(TXLAWindow* pWindow) {
    // Only the dragged-marker case returns early; otherwise one press runs through all the blocks
    // and can clear a mark, a range selection and a boundary result together.
    if (nPeakLabels > 0 || MolarMassLabelCount() > 0) ClearPeakLabels();
    if (bMarkerMovePending && !bPendingMeniscusOrBottom && !bPendingMismatchMeniscus && !bPendingFitLimit) {
        FinishMouseSelection(pWindow, false);
        return;
    }
    if (HandleEquilibriumInput(pWindow, TEqInputEvent::Escape)) Repaint(pWindow); // the equilibrium test
    if (bMarkedRadiusShown) {
        bMarkerMovePending = 0;
        RemoveConfirmButtons(pWindow);
        ClearPlacementGrabs();
        bMarkedRadiusShown = 0;
        fMarkedRadius = 0;
        bPendingMeniscusOrBottom = bPendingMismatchMeniscus = bPendingFitLimit = 0;
        bRangeForIntegration = bRangeForRescale = 0;
        RedrawDataPanel(pWindow);
    }
    if (bRangeSelectionPending) {
        bRangeSelectionPending = bRubberBandInDistribution = bRangeForIntegration = bRangeForRescale = 0;
        SetIntegrateButtonState(pWindow, false);
    }
    if (bBoundaryResultShown && AreaFractionPlotExists()) {
        // The flag is cleared before the arrays are freed and the window is repainted, so the
        // repaint no longer finds a result to show.
        bBoundaryResultShown = 0;
        FreeAreaFractionArrays();
        Repaint(pWindow);
    }
    ShowArrowCursor();
}

} // namespace

void KeyDownInput(TXLAWindow* pWindow, unsigned nKey) {
    if (!pWindow) return;
    bKeyPressSeen = true;
    HandleEquilibriumInput(pWindow, TEqInputEvent::AnyKey);
    if (!pDataPlot || !bMarkedRadiusShown || (nKey != kKeyLeft && nKey != kKeyRight)) return;
    // The step is added to the radius, not to the column, so presses smaller than a pixel still
    // add up: 6.5000 becomes 6.5003 even if the line stays in its column.
    fMarkedRadius += nKey == kKeyLeft ? -fArrowKeyStep : fArrowKeyStep;
    const int x = ColumnOfPlotX(*pWindow, *pDataPlot, fMarkedRadius);
    DrawXorMarkerLine(pWindow, x, true, 1);
    if (bMarkerMovePending) nPendingMarkerX = x;
    WriteMarkedRadius(pWindow);
}

void CharInput(TXLAWindow* pWindow, unsigned nChar) {
    if (!pWindow) return;
    // Esc leaves the transform display first (a waiting range selection restores the arrow cursor).
    if (nChar == kKeyEscape && bEqTransformActive) {
        // The return leaves scan-edit buttons and pending marks as they are; another Esc is needed
        // once the transform is off.
        HandleEquilibriumInput(pWindow, TEqInputEvent::Escape);
        return;
    }
    if (bAuxPlotShown || bKivaPlotShown) Repaint(pWindow);
    if (!pDataPlot) return;
    // Runs before the key is sorted, so Enter, Tab and Esc also close the scan edit and then still
    // do their own work.
    if (pScanEditButton) OnScanEditButton(pWindow, 0);
    if (nChar == kKeyEscape)
        CancelInput(pWindow);
    else if (nChar == kKeyReturn || nChar == kKeyTab)
        ConfirmInput(pWindow);
}

bool EnterIdleInput(TXLAWindow* pWindow, unsigned nSource, bool bF1Down) {
    // The planning tool's commands know no help mode: F1 there must not run the highlighted command.
    if (iUserInterfaceMode != 0 || !pWindow || nSource != kIdleSourceMenu || !bF1Down) return false;
    pWindow->bHelpMode = true;
    return true;
}
