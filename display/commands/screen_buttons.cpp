/*
 * Creates, places and removes the buttons and the scan-name label drawn over the plots, and
 * carries out what a click on them asks for. Positions are worked out from client pixels or panel
 * limits and stored in a space of 1400 x 1000 units, in which a repaint replays the recorded
 * buttons. Scan buttons, point buttons and the label save the window beneath them and put it back.
 * A hit test leaves the point in nHitPointIndex; the scan buttons copy it together with the scan's
 * display position, and the point buttons later act on that copy.
 */
#include "display/commands/screen_buttons.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "display/commands/display_plots.h"
#include "display/display_state.h"
#include "display/fit_info_band.h"
#include "distributions/commands/distribution_commands.h"
#include "display/commands/marker_moves.h"
#include "display/commands/mouse_selection.h"
#include "display/commands/paint.h"
#include "display/commands/panel_overlays.h"
#include "app/txla_window.h"
#include "data/commands/scan_set_edits.h"
#include "data/commands/scan_set_loader.h"
#include "data/file_list.h"
#include "data/panel_layout.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "data/zoom_history.h"
#include "equilibrium/transform_display.h"
#include "fitting/fit_info.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "fitting/systematic_noise.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "platform/dc.h"
#include "platform/dialogs.h"
#include "platform/services.h"
#include "platform/window.h"
#include "plot/screen_button.h"
#include "plot/plot_draw.h"
#include "plot/winplot.h"

// A null pointer means that the button is not up. DeleteButton restores this state, and most show
// functions leave a button that already exists as it is.
CScreenButton* pRestoreNoiseButton = nullptr;
CScreenButton* pIntegrateButton = nullptr;
CScreenButton* pConfirmButton = nullptr;
CScreenButton* pCancelButton = nullptr;
CScreenButton* pScanEditButton = nullptr;
CScreenButton* pScanDeleteButton = nullptr;
CScreenButton* pScanEditCancelButton = nullptr;
CScreenButton* pPointDeleteButton = nullptr;
CScreenButton* pPointNotepadButton = nullptr;
CScreenButton* pScanNameLabel = nullptr;

// Client pixels of the last confirm pair. They outlive the buttons, so that the fit-limit prompt
// can appear at the same place.
int nConfirmButtonsX = 0, nConfirmButtonsY = 0;
// A display position (1..nScans, 0 for none), not a scan index, and the 1-based data point clicked
// in that scan.
int nScanEditPosition = 0, nScanEditPoint = 0;
// Client pixels where the point buttons open, worked out when the scan edit button is made.
int nPointButtonsX = 0, nPointButtonsY = 0;
// 1 when the point buttons extend to the right of nPointButtonsX, 0 when they end there.
uint8_t bPointButtonsRight = 0;
int nScanNameLabelPosition = 0;
// The 1-based point of the last hit. HitTestDataPoint clears it first; HitTestResidualPoint leaves
// it unchanged on a miss.
int nHitPointIndex = 0;

namespace {

constexpr TColor crButtonOnFace = 0x9696FF; // light red
constexpr float kPressSeconds = 0.1f;       // a visible press

// Height of a button row in pixels (used as logical units by the noise buttons).
double RowHeight() {
    return 0.018 * nClientHeight;
}

// A button with the same text in both states, the light-red on face, recorded.
CScreenButton* NewButton(int iKind, const std::string& text, float top, float left, float bottom, float right) {
    // The position runs top, left, bottom, right. Record comes last, after text, place and colour
    // are set.
    auto* b = new CScreenButton;
    b->iKind = iKind;
    b->SetTexts(text.c_str(), int(text.size()), text.c_str(), int(text.size()));
    b->SetPosition(top, left, bottom, right);
    b->crOnFace = crButtonOnFace;
    b->Record();
    return b;
}

// Takes the pointer by reference so that the global itself becomes null.
void DeleteButton(CScreenButton*& b) {
    delete b;
    b = nullptr;
}

// Restores the window under a temporary button and deletes it.
void RemoveTemporaryButton(TXLAWindow* pWindow, CScreenButton*& b) {
    if (!b) return;
    // The saved background belongs to the button, so it has to be restored before the button is
    // deleted.
    if (pWindow && b->bBackgroundSaved) b->RestoreBackground(pWindow);
    DeleteButton(b);
}

void ShowButton(TXLAWindow* pWindow, CScreenButton* b) {
    if (pWindow && b) b->Show(pWindow);
}

// Shows a button pressed for a moment.
void Press(TXLAWindow* pWindow, CScreenButton* b) {
    ShowButton(pWindow, b);
    Delay(kPressSeconds);
}

// Guards each use of pnScanOrder[k]; a stored position can be 0 once the buttons have been
// removed.
bool ValidPosition(int k) {
    return k > 0 && k <= nScans && pnScanOrder;
}

std::string ScanFileName(int k) {
    if (!ValidPosition(k) || !ppszScanFileNames) return std::string();
    const char* name = ppszScanFileNames[pnScanOrder[k]];
    return name ? std::string(name) : std::string();
}

// After a reload the data plot keeps the range of the current zoom level (level 0 holds no range, which
// SetRange ignores: the automatic range stays).
void ReloadKeepingZoom(TXLAWindow* pWindow) {
    ShowWaitCursor();
    bLoadingData = 1;
    ReloadScanSet(pWindow);
    bLoadingData = 0;
    if (pDataPlot) {
        // The four limits of a zoom level share the column k. They are set after the reload, and
        // Render then applies them.
        const int k = nZoomLevel;
        pDataPlot->SetRange(afZoomHistory[0][k], afZoomHistory[1][k], afZoomHistory[2][k], afZoomHistory[3][k]);
        pDataPlot->Render();
    }
    ShowArrowCursor();
    RedrawDataPanel(pWindow);
}

// x, y and the tolerances are in the plots' logical units, not pixels, and s is a scan index. The
// first point whose box contains the pointer wins, not the nearest. The box is open: with tx = 5 a
// point reaches 4 units to either side.
bool HitTestPoints(const CWINPlot* plot, float** values, int s, int x, int y, int tx, int ty) {
    if (!plot || !values || s < 1 || s > nScans || !ppfRadius || !pnScanPoints) return false;
    const float* r = ppfRadius[s];
    const float* v = values[s];
    if (!r || !v) return false;
    for (int i = 1; i <= pnScanPoints[s]; ++i) {
        const int gx = PlotCoordinate(double(r[i]) * plot->fXScale + plot->fXOffset);
        // Ends the search at the first point too far to the right. This misses nothing as long as
        // tx is not larger than nPointHitTolerance.
        if (gx - nPointHitTolerance > x) return false; // points are ordered by radius
        const int gy = PlotCoordinate(double(v[i]) * plot->fYScale + plot->fYOffset);
        if (gx - tx < x && x < gx + tx && gy - ty < y && y < gy + ty) {
            nHitPointIndex = i;
            return true;
        }
    }
    return false;
}

} // namespace

// Pixel 500 of a client 1000 wide becomes 700. A window without a size yet gives 0 instead of a
// division by zero.
float ButtonXOfPixel(const TXLAWindow& window, int x) {
    if (!(window.fClientWidth > 0)) return 0.f;
    return float(double(x) * 1.4 * 1000.0 / window.fClientWidth);
}

float ButtonYOfPixel(const TXLAWindow& window, int y) {
    if (!(window.fClientHeight > 0)) return 0.f;
    return float(double(y) * 1000.0 / window.fClientHeight);
}

// ---- noise ----

bool ButtonSpacePoint(const TXLAWindow& window, const TPoint& point, float& x, float& y) {
    // Gives per mille in both directions, unlike ButtonXOfPixel, whose full width is 1400. Pixel
    // 250 of 800 gives 312.5, floored to 312. On failure x and y keep their old values.
    const TRect rc = window.GetClientRect();
    if (rc.Width() <= 0 || rc.Height() <= 0) return false;
    x = std::floor(1000.0f * float(point.x) / float(rc.Width()));
    y = std::floor(1000.0f * float(point.y) / float(rc.Height()));
    return true;
}

void ShowNoiseButtons(TXLAWindow* pWindow) {
    // On a client 1400 pixels wide this is 48 + 60 = 108 units.
    const float w = 16.f * 3.f * float(nClientWidth) / 1400.f + 60.f; // 16: "remove TI and RI"
    const float R = float(nPanelRight) * 1.4f - 10.f;
    const double T = DataPanelTop();
    const double hp = RowHeight();
    // Two rows stacked just above the data panel: this button takes the upper one and the restore
    // button the lower one, with a gap of one unit between them. Both end 10 units inside the
    // panel's right edge.
    if (!pRemoveNoiseButton)
        pRemoveNoiseButton = NewButton(1, "remove TI and RI", float(T - 1 - 2 * hp), R - w, float(T - 2 - hp), R);
    if (!pRestoreNoiseButton)
        pRestoreNoiseButton = NewButton(1, "restore TI noise", float(T - 1 - hp), R - w, float(T - 2), R);
    if (pWindow) RedrawDataPanel(pWindow);
}

void RemoveNoiseButtons(TXLAWindow* pWindow) {
    DeleteButton(pRemoveNoiseButton);
    DeleteButton(pRestoreNoiseButton);
    // No background was saved for these buttons, so redrawing the panel is what takes them off the
    // window.
    if (pWindow) RedrawDataPanel(pWindow);
}

void OnRemoveNoiseButton(TXLAWindow* pWindow) {
    // Needs fitted RI noise and is refused while bRealtimeActive is set; the restore button asks
    // for fitted TI noise instead.
    if (nScans < 1 || !bFitRINoise || bRealtimeActive) return;
    SubtractAllNoiseFromRawData();
    RedrawDataPanel(pWindow);
}

void OnRestoreNoiseButton(TXLAWindow* pWindow) {
    if (nScans < 1 || !bFitTINoise) return;
    RestoreOriginalTINoise();
    RedrawDataPanel(pWindow);
}

// ---- the integrate button ----

void ShowIntegrateButton() {
    // Built without NewButton because its two states show different texts. It is recorded but not
    // drawn here; SetIntegrateButtonState or the next repaint shows it.
    if (pIntegrateButton) return;
    const float w = 30.f * float(nClientWidth) / 1400.f + 50.f;
    const float h = float(RowHeight() + 10.0);
    const float R = float(nPanelRight) * 1.4f - 10.f;
    const float T = float(nDistributionPanelTop);
    auto* b = new CScreenButton;
    b->iKind = 2;
    b->SetTexts("integrate", 9, "select range", 12);
    b->SetPosition(T - 1 - h, R - w, T - 2, R);
    b->crOnFace = crButtonOnFace;
    b->Record();
    pIntegrateButton = b;
}

void RemoveIntegrateButton(TXLAWindow*) {
    DeleteButton(pIntegrateButton);
}

void SetIntegrateButtonState(TXLAWindow* pWindow, bool bOn) {
    if (!pIntegrateButton) return;
    // Toggle flips the state, so it may run only when the state differs from bOn. The button is
    // drawn in either case.
    if (pIntegrateButton->bState != bOn) pIntegrateButton->Toggle();
    ShowButton(pWindow, pIntegrateButton);
}

// ---- confirm buttons ----

void ShowConfirmButtons(TXLAWindow* pWindow, const TPoint& point) {
    if (!pWindow) return;
    int x = point.x, y = point.y;
    // The fit-limit prompt ignores the given point and takes the place of the previous confirm
    // pair.
    if (bConfirmBoundsPrompt) x = nConfirmButtonsX, y = nConfirmButtonsY;
    // In pixels: on a client 1400 wide, 57.5 for "confirm" and 131 for the longer prompt.
    const float W = 21.f * (bConfirmBoundsPrompt ? 6.f : 2.5f) * float(nClientWidth) / 1400.f + 5.f;
    const double hp = RowHeight();
    const TXLAWindow& win = *pWindow;
    float left, right;
    // Near the right edge, from 1250 of 1400 units on, the buttons open to the left of the pointer
    // so that they stay on the window.
    if (ButtonXOfPixel(win, x) >= 1250.f)
        left = ButtonXOfPixel(win, int(float(x) - W)), right = ButtonXOfPixel(win, x - 1);
    else
        left = ButtonXOfPixel(win, x + 1), right = ButtonXOfPixel(win, int(float(x) + W));
    // Confirm ends one pixel above y and cancel starts at y, so the pointer lies between the two.
    if (!pConfirmButton)
        pConfirmButton = NewButton(2, bConfirmBoundsPrompt ? "move fit limits, too?" : "confirm",
                                   ButtonYOfPixel(win, int(y - 1 - hp)), left, ButtonYOfPixel(win, y - 1), right);
    if (!pCancelButton)
        pCancelButton = NewButton(2, "cancel", ButtonYOfPixel(win, y), left, ButtonYOfPixel(win, int(y + hp)), right);
    nConfirmButtonsX = x;
    nConfirmButtonsY = y;
    ShowButton(pWindow, pConfirmButton);
    ShowButton(pWindow, pCancelButton);
}

void RemoveConfirmButtons(TXLAWindow* pWindow) {
    DeleteButton(pConfirmButton);
    DeleteButton(pCancelButton);
    // While the equilibrium transform is active the data panel is not redrawn here.
    if (pWindow && !bEqTransformActive) RedrawDataPanel(pWindow);
}

void OnConfirmButton(TXLAWindow* pWindow, int which) {
    // which is 1 for confirm and 0 for cancel; nothing happens unless both buttons are up.
    if (!pConfirmButton || !pCancelButton) return;
    Press(pWindow, which == 1 ? pConfirmButton : pCancelButton);
    FinishMouseSelection(pWindow, which != 0);
}

// ---- scan edit buttons ----

void ShowScanEditButtons(TXLAWindow* pWindow, int x, int y, int k) {
    if (!pWindow || bDlsData || !ValidPosition(k)) return;
    // The label has to go first, or its picture would be saved as part of the buttons' background.
    RemoveScanNameLabel(pWindow);
    nScanEditPosition = k;
    // Copied now, because the next hit test overwrites nHitPointIndex.
    nScanEditPoint = nHitPointIndex;
    const std::string name = ScanFileName(k);
    const TXLAWindow& win = *pWindow;
    const float w = (float(name.size()) * 7.f + 40.f) * float(nClientWidth) / 1400.f + 10.f;
    const double hp = RowHeight();
    float left, right;
    // From 1200 of 1400 units on, the buttons open to the left of the click, otherwise to the
    // right, 10 pixels away from it.
    const bool bLeft = ButtonXOfPixel(win, x) >= 1200.f;
    if (bLeft)
        left = ButtonXOfPixel(win, int(float(x) - 10 - w)), right = ButtonXOfPixel(win, x - 10);
    else
        left = ButtonXOfPixel(win, x + 10), right = ButtonXOfPixel(win, int(float(x) + 10 + w));
    // Edges are given in row heights from the click: the three rows span -1.5 to 1.5, with the
    // delete row centred on y. At 600 pixels client height a row is 10.8 pixels.
    auto Row = [&](double dy) { return ButtonYOfPixel(win, int(y + dy * hp)); };
    if (!pScanEditButton) {
        pScanEditButton = NewButton(2, "edit " + name + "?", Row(-1.5), left, Row(-0.5), right);
        // The point buttons will open 2 pixels beyond the outer edge of the scan buttons, on the
        // same side.
        nPointButtonsX = bLeft ? int(float(x) - 10 - w - 2) : int(float(x) + 10 + w + 2);
        bPointButtonsRight = bLeft ? 0 : 1;
        nPointButtonsY = y - 20;
    }
    if (!pScanDeleteButton) pScanDeleteButton = NewButton(2, "delete " + name + "?", Row(-0.5), left, Row(0.5), right);
    if (!pScanEditCancelButton) pScanEditCancelButton = NewButton(2, "cancel", Row(0.5), left, Row(1.5), right);
    // All backgrounds are saved before the first button is drawn, so that none of them contains a
    // neighbour or the ring.
    for (CScreenButton* b : {pScanEditButton, pScanDeleteButton, pScanEditCancelButton})
        if (!b->bBackgroundSaved) b->SaveBackground(pWindow);
    ShowButton(pWindow, pScanEditButton);
    // The clicked point is ringed in red; the scan's colour marks it when the ring is erased.
    const int s = pnScanOrder[k];
    // Point 0, meaning no hit, draws no ring. The coordinates go from data values to logical units
    // and then to client pixels.
    if (pDataPlot && nScanEditPoint >= 1 && nScanEditPoint <= pnScanPoints[s]) {
        const CWINPlot& plot = *pDataPlot;
        const int gx = PlotCoordinate(double(ppfRadius[s][nScanEditPoint]) * plot.fXScale + plot.fXOffset);
        const int gy = PlotCoordinate(double(ppfSignal[s][nScanEditPoint]) * plot.fYScale + plot.fYOffset);
        const int px = DevicePixel(gx, pWindow->fClientWidth, 1400.0);
        const int py = DevicePixel(gy, pWindow->fClientHeight, 1000.0);
        // The edit button keeps the ring's place and radius, which RemoveScanEditButtons needs to
        // erase it.
        pScanEditButton->DrawIndicator(pWindow, px, py, 4, MakeColor(255, 0, 0), ScanColor(k));
    }
    ShowButton(pWindow, pScanDeleteButton);
    ShowButton(pWindow, pScanEditCancelButton);
}

void RemoveScanEditButtons(TXLAWindow* pWindow) {
    if (bDlsData) return;
    // Read before the pointers are cleared, so that a call with no buttons up causes no repaint.
    const bool bShown = pScanEditButton || pScanDeleteButton || pScanEditCancelButton;
    // Handlers that still need the position must copy it before they call this function.
    nScanEditPosition = 0;
    RemoveTemporaryButton(pWindow, pScanDeleteButton);
    if (pScanEditButton) {
        // The ring is erased through the edit button and so has to go before that button is
        // deleted.
        if (pWindow && pScanEditButton->nIndicatorRadius > 0)
            pScanEditButton->EraseIndicator(pWindow, pScanEditButton->nIndicatorX, pScanEditButton->nIndicatorY,
                                            pScanEditButton->nIndicatorRadius);
        RemoveTemporaryButton(pWindow, pScanEditButton);
        RemovePointEditButtons(pWindow);
    }
    RemoveTemporaryButton(pWindow, pScanEditCancelButton);
    // The saved backgrounds and the erased ring cannot give back what the data panel showed under the
    // buttons and around the ringed point (parts of symbols and fit curves): the window is painted anew.
    if (pWindow && bShown) Repaint(pWindow);
}

int OnScanEditButton(TXLAWindow* pWindow, int code) {
    // Returns 0 when the click was handled and the code itself otherwise. Codes up to 0 cancel, 1
    // opens the point buttons and leaves the scan buttons up, 2 deletes the scan.
    if (bDlsData) return code;
    if (code <= 0) {
        Press(pWindow, pScanEditCancelButton);
        RemoveScanEditButtons(pWindow);
    } else if (code == 1) {
        Press(pWindow, pScanEditButton);
        ShowPointEditButtons(pWindow, nPointButtonsX, nPointButtonsY, bPointButtonsRight != 0);
    } else if (code == 2) {
        Press(pWindow, pScanDeleteButton);
        const int k = nScanEditPosition;
        // RemoveScanAndReload expects a scan index, so the display position is converted first.
        if (ValidPosition(k)) RemoveScanAndReload(pWindow, pnScanOrder[k]);
        RemoveScanEditButtons(pWindow);
    } else {
        return code;
    }
    return 0;
}

// ---- point edit buttons ----

void ShowPointEditButtons(TXLAWindow* pWindow, int x, int y, bool bRight) {
    if (!pWindow || bDlsData) return;
    // Unlike the scan buttons, an old pair is replaced, since the place may have changed.
    RemovePointEditButtons(pWindow);
    const TXLAWindow& win = *pWindow;
    // 108 pixels on a client 1400 pixels wide.
    const int w = nClientWidth * 98 / 1400 + 10;
    const double hp = RowHeight();
    const float left = bRight ? ButtonXOfPixel(win, x) : ButtonXOfPixel(win, x - 1 - w);
    const float right = bRight ? ButtonXOfPixel(win, x + w) : ButtonXOfPixel(win, x - 1);
    pPointDeleteButton =
        NewButton(2, "delete point?", ButtonYOfPixel(win, int(y - 1 - hp)), left, ButtonYOfPixel(win, y - 1), right);
    pPointNotepadButton =
        NewButton(2, "-> notepad?", ButtonYOfPixel(win, y), left, ButtonYOfPixel(win, int(y + hp)), right);
    for (CScreenButton* b : {pPointDeleteButton, pPointNotepadButton}) {
        b->SaveBackground(pWindow);
        b->Show(pWindow);
    }
}

void RemovePointEditButtons(TXLAWindow* pWindow) {
    RemoveTemporaryButton(pWindow, pPointDeleteButton);
    RemoveTemporaryButton(pWindow, pPointNotepadButton);
}

void OnPointEditButton(TXLAWindow* pWindow, int code) {
    if (bDlsData) return;
    // Copied first, because RemoveScanEditButtons below sets nScanEditPosition to 0.
    const int k = nScanEditPosition, i = nScanEditPoint;
    // Scan indexes start at 1, so 0 names no scan. The list must be current before FileListPaths
    // is read below.
    BuildFileList(0);
    if (code == 1) {
        Press(pWindow, pPointDeleteButton);
        // The buttons are taken away before DeleteScanPoint opens its questions and reloads the
        // scans.
        RemoveScanEditButtons(pWindow);
        if (ValidPosition(k)) DeleteScanPoint(pWindow, pnScanOrder[k], i);
    } else if (code == 2) {
        Press(pWindow, pPointNotepadButton);
        RemoveScanEditButtons(pWindow);
        if (ValidPosition(k)) {
            // Paths count from 0 and display positions from 1, so position k reads entry k - 1; a
            // position beyond the list opens nothing.
            const std::vector<std::string> paths = FileListPaths();
            // The desktop's text opener, the path one argument (no shell).
            if (k <= int(paths.size())) OpenWithDesktop(paths[std::size_t(k - 1)]);
        }
        // The flag stays set through the question and also through the reload that may follow it.
        if (pWindow) pWindow->bInModalDialog = true;
        if (MessageBox(pWindow, "reload scans for changes to take effect?", "", TBoxButtons::YesNo) == kIdYes)
            ReloadKeepingZoom(pWindow);
        if (pWindow) pWindow->bInModalDialog = false;
    }
}

// ---- the scan-name label ----

void ShowScanNameLabel(TXLAWindow* pWindow, int k, int x, int y) {
    if (!pWindow || !ValidPosition(k)) return;
    // While the pointer stays on the same scan the label keeps its first place instead of being
    // redrawn at each move.
    if (pScanNameLabel && nScanNameLabelPosition == k) return;
    RemoveScanNameLabel(pWindow);
    // Set after the removal, which resets the position to 0.
    nScanNameLabelPosition = k;
    const std::string name = FileNameOfPath(ScanFileName(k));
    const TXLAWindow& win = *pWindow;
    const float w = float(name.size()) * 8.f * float(nClientWidth) / 1400.f + 5.f;
    const double hp = RowHeight();
    float left, right;
    // Near the right edge, from 1300 of 1400 units on, the label opens to the left of the pointer.
    if (ButtonXOfPixel(win, x) >= 1300.f)
        left = ButtonXOfPixel(win, int(float(x) - 1 - w)), right = ButtonXOfPixel(win, x - 1);
    else
        left = ButtonXOfPixel(win, x + 1), right = ButtonXOfPixel(win, int(float(x) + 1 + w));
    auto* b = new CScreenButton;
    b->iKind = 2;
    b->SetTexts(name.c_str(), int(name.size()), name.c_str(), int(name.size()));
    b->SetPosition(ButtonYOfPixel(win, int(y - hp)), left, ButtonYOfPixel(win, y - 1), right);
    b->SetSymbolText();
    b->crText = 0;
    // Both states get the scan's colour, so the label matches its curve whichever state is drawn.
    // The colours must be set before Record.
    b->crOffFace = b->crOnFace = ScanColor(k);
    b->SetBold();
    b->bPressed = true;
    b->Record();
    // The background has to be saved before the label is drawn over it.
    b->SaveBackground(pWindow);
    b->Show(pWindow);
    pScanNameLabel = b;
}

void RemoveScanNameLabel(TXLAWindow* pWindow) {
    if (!pScanNameLabel) return;
    RemoveTemporaryButton(pWindow, pScanNameLabel);
    // With the position cleared, the same scan can be labelled again on the next hover.
    nScanNameLabelPosition = 0;
}

// ---- point hit tests ----

bool HitTestDataPoint(int s, int x, int y, int tx, int ty) {
    // Clears an earlier hit, so that 0 afterwards means no data point was found.
    nHitPointIndex = 0;
    return HitTestPoints(pDataPlot, ppfSignal, s, x, y, tx, ty);
}

bool HitTestResidualPoint(int s, int x, int y, int tx, int ty) {
    // s is a scan index. Scans without a fit have no residuals to compare and never match.
    return ScanHasFit(s) && HitTestPoints(pResidualsPlot, ppfResiduals, s, x, y, tx, ty);
}

// ---- scan edits ----

void RemoveScanAndReload(TXLAWindow* pWindow, int s) {
    BuildFileList(s);
    ReloadScanSet(pWindow);
    bDataChanged = 1;
}

void DeleteScanPoint(TXLAWindow* pWindow, int s, int i) {
    // Also refuses point 0, which is what remains when no point was hit.
    if (s < 1 || s > nScans || !pnScanPoints || i < 1 || i > pnScanPoints[s]) return;
    if (fRadialResolution > 0.00101f &&
        MessageBox(pWindow, "data are pre-averaged - continue anyway?", "", TBoxButtons::YesNo) != kIdYes)
        return;
    // Answering no does not cancel the deletion; the choice is passed on to SaveModifiedScan.
    const bool bOverwrite = MessageBox(pWindow, "overwrite original scan?", "", TBoxButtons::YesNo) == kIdYes;
    ShowWaitCursor();
    SaveModifiedScan(s, i, bOverwrite);
    // The point disappears from memory and plot by loading the scans again, with the zoom level
    // kept.
    ReloadKeepingZoom(pWindow);
}

// ---- painting ----

void PlayScreenButtons(TDC& dc) {
    // The buttons were recorded in this space, so the same rectangle puts each one in its place.
    // The scan-name label is not in the list and is therefore not replayed.
    const TRect space{0, 0, 1400, 1000};
    for (const CScreenButton* b : {pRemoveNoiseButton, pRestoreNoiseButton, pIntegrateButton, pConfirmButton,
                                   pCancelButton, pScanEditButton, pPointDeleteButton, pPointNotepadButton,
                                   pScanDeleteButton, pScanEditCancelButton})
        if (b && b->hMetaFile) b->hMetaFile->PlayInto(dc, space);
}
