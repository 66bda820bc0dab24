// The main window's painting: the mapping of the logical drawing space, the planning tool's body, the
// disclaimer and guards of the analysis body, and the window services around painting.
#include "app/paint.h"

#include <memory>
#include <string>

#include "app/aux_plot_series.h"
#include "app/boundary_analysis_plot.h"
#include "app/display_state.h"
#include "app/printing.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "data/scan_set.h"
#include "distributions/distribution_plot.h"
#include "equilibrium/transform_display.h"
#include "fitting/model_flags.h"
#include "numerics/serial_fit_state.h"
#include "planning/kiva_result_plot.h"
#include "planning/rotor_speed_profile.h"
#include "platform/dc.h"
#include "platform/services.h"
#include "plot/winplot.h"

const char* const kDisclaimerText[kDisclaimerLines] = {
    "DISCLAIMER:",
    "THIS SOFTWARE IS PROVIDED AS IS, AND WITH ALL FAULTS. THERE ARE NO WARRANTIES",
    "OF ANY KIND, EXPRESS, IMPLIED OR STATUTORY (INCLUDING, WITHOUT LIMITATION,",
    "TIMELINESS, TRUTHFULNESS, SEQUENCE, COMPLETENESS, ACCURACY, FREEDOM FROM",
    "INTERRUPTION).  THERE ARE NO IMPLIED WARRANTIES ARISING FROM TRADE USAGE,",
    "COURSE OF DEALING, OR COURSE OF PERFORMANCE, OR THE IMPLIED WARRANTIES OF",
    "MERCHANTABILITY OR FITNESS FOR A PARTICULAR PURPOSE.  THERE IS NO WARRANTY",
    "THAT ANY SOFTWARE, INFORMATION, OR OUR EFFORTS WILL FULFILL ANY OF THE USERS",
    "PARTICULAR NEEDS OR PURPOSES",
};

namespace {

constexpr int kLogicalWidth = 1400;  // floor(fPlotScale x fThousand)
constexpr int kLogicalHeight = 1000; // floor(fThousand)
const TRect kLogicalSpace{0, 0, kLogicalWidth, kLogicalHeight};

// The mapping a paint found on its context, put back when it ends (the printout relies on its own).
struct TSavedMapping {
    TMapMode mode;
    TSize windowExt, viewportExt;
    TPoint windowOrg, viewportOrg;
};

TSavedMapping SaveMapping(TDC& dc) {
    TSavedMapping m{dc.GetMapMode(), dc.GetWindowExt(), dc.GetViewportExt(), {}, {}};
    m.windowOrg = dc.SetWindowOrg(0, 0);
    m.viewportOrg = dc.SetViewportOrg(0, 0);
    dc.SetWindowOrg(m.windowOrg.x, m.windowOrg.y);
    dc.SetViewportOrg(m.viewportOrg.x, m.viewportOrg.y);
    return m;
}

void RestoreMapping(TDC& dc, const TSavedMapping& m) {
    dc.SetMapMode(m.mode);
    dc.SetWindowExt(m.windowExt.cx, m.windowExt.cy);
    dc.SetViewportExt(m.viewportExt.cx, m.viewportExt.cy);
    dc.SetWindowOrg(m.windowOrg.x, m.windowOrg.y);
    dc.SetViewportOrg(m.viewportOrg.x, m.viewportOrg.y);
}

// Stores the client size and maps the 1400 x 1000 logical space anisotropically onto the client area as
// dc shows it: the window's pixels on the screen, the scaled page area of the printout.
void SetPaintMapping(TXLAWindow* pWindow, TDC& dc) {
    const TRect rc = pWindow->GetClientRect();
    pWindow->fClientWidth = static_cast<float>(rc.Width());
    pWindow->fClientHeight = static_cast<float>(rc.Height());
    nClientWidth = rc.Width();
    nClientHeight = rc.Height();
    const TPoint p0 = dc.LPtoDP({rc.left, rc.top});
    const TPoint p1 = dc.LPtoDP({rc.right, rc.bottom});
    dc.SetMapMode(TMapMode::Anisotropic);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(kLogicalWidth, kLogicalHeight);
    dc.SetViewportOrg(p0.x, p0.y);
    dc.SetViewportExt(p1.x - p0.x, p1.y - p0.y);
}

// Plays the plot's last picture over the whole logical space; nothing when it has none.
void PlayPlot(TDC& dc, const CWINPlot* pPlot) {
    if (pPlot && pPlot->hMetaFile) pPlot->hMetaFile->PlayInto(dc, kLogicalSpace);
}

void WriteResultNote(TXLAWindow* pWindow, TDC& dc, int x, int y) {
    if (pWindow->bShowResultNote && !pWindow->szResultNote.empty()) dc.TextOut(x, y, pWindow->szResultNote);
}

// Plays an overlay picture once; nothing when there was nothing to draw.
void PlayOverlay(TDC& dc, const std::unique_ptr<TPicture>& overlay) {
    if (overlay) overlay->PlayInto(dc, kLogicalSpace);
}

// The auxiliary screen: the plot, the step curve of the loaded speed profile over it, and the planning
// inset, each autoscaled unless the plot keeps its own range.
void PaintAuxScreen(TDC& dc) {
    if (!bAuxPlotFixedRange) pAuxPlot->Autoscale();
    pAuxPlot->Render();
    PlayPlot(dc, pAuxPlot);
    if (bShowSpeedProfileOverlay && pRotorSpeedProfile && pRotorSpeedProfile->TimeCoursePoints() > 0)
        PlayOverlay(dc, pAuxPlot->RenderOverlay(pRotorSpeedProfile->TimeCourseTimes(),
                                                pRotorSpeedProfile->TimeCourseRpm(),
                                                int(pRotorSpeedProfile->TimeCoursePoints()), 0, -1, 1));
    if (pKivaRadialPlot) {
        pKivaRadialPlot->Autoscale();
        pKivaRadialPlot->Render();
        PlayPlot(dc, pKivaRadialPlot);
    }
}

void WriteDisclaimer(TDC& dc) {
    // Height 12, semi-bold, roman family, grey.
    const TFont oldFont = dc.SelectFont(TFont(12, 0, 600, TFontFamily::Roman));
    const TColor oldColor = dc.SetTextColor(MakeColor(0x64, 0x64, 0x64));
    for (int i = 0; i < kDisclaimerLines; ++i)
        dc.TextOut(10, 55 + 15 * i, kDisclaimerText[i]);
    dc.SetTextColor(oldColor);
    dc.SelectFont(oldFont);
}

} // namespace

void PaintPlanningToolBody(TXLAWindow* pWindow, TDC& dc) {
    if (PaintKivaResults(pWindow) && pKivaApproachPlot) {
        pKivaApproachPlot->Render();
        PlayPlot(dc, pKivaApproachPlot);
        WriteResultNote(pWindow, dc, 600, 100);
        if (!bPrinting) pWindow->bShowResultNote = false;
    }
    if (pKivaRadialPlot) {
        pKivaRadialPlot->Autoscale();
        pKivaRadialPlot->Render();
        PlayPlot(dc, pKivaRadialPlot);
    }
    dc.SetTextAlign(kAlignLeft | kAlignTop);
    const std::string* lines[] = {&szKivaStatusConst, &szKivaStatusResult, &szKivaStatusInitial};
    for (int i = 0; i < 3; ++i)
        if (!lines[i]->empty()) dc.TextOut(10, 10 + 25 * i, *lines[i]);
}

// The data, residual, distribution, area-fraction and equilibrium screens and the printer branch come with
// the display panels; until then this body writes the disclaimer, keeps the guards and shows the planning
// result plot and the auxiliary plot.
void PaintAnalysisBody(TXLAWindow* pWindow, TDC& dc, bool bErase) {
    if (bShowDisclaimerText) {
        WriteDisclaimer(dc);
        bShowDisclaimerText = 0;
    }
    if (pWindow->bRunning || pWindow->bFitting || pWindow->bInModalDialog || bLoadingData) return;
    if (bEqTransformActive && pEqSignalPlot) { // the equilibrium transform display: its four plots and buttons
        fEqClientWidth = pWindow->fClientWidth;
        PaintEquilibriumTransforms(dc);
        return;
    }
    // The distribution panel as last rendered (the data and residual panels come with the display).
    if (pDistributionPlot && !bPrinting) PlayPlot(dc, pDistributionPlot);
    // The boundary analyses' extrapolation plot over the data and residual panels.
    if (bBoundaryResultShown && AreaFractionPlot() && !bPrinting) PlayPlot(dc, AreaFractionPlot());
    if (!pDataPlot && !pResidualsPlot && !pAuxPlot && !pKivaApproachPlot) return;
    if (bPrinting) return;

    // A partial repaint becomes one full repaint on a cleared background.
    if (!bErase && !bRepaintWithErase) {
        bRepaintWithErase = 1;
        pWindow->Invalidate(true);
        return;
    }
    bRepaintWithErase = 0;
    bAuxPlotShown = 0;
    bKivaPlotShown = 0;

    if (pKivaApproachPlot) {
        pKivaApproachPlot->Render();
        PlayPlot(dc, pKivaApproachPlot);
        WriteResultNote(pWindow, dc, 10, 100);
        if (!bKeepAdHocPlots) {
            DetachAdHocPlots(pWindow);
            pWindow->bShowResultNote = false;
        }
        bKivaPlotShown = 1;
    } else if (pAuxPlot) {
        PaintAuxScreen(dc);
        WriteResultNote(pWindow, dc, 600, 100);
        FreePlotArrays(pWindow); // shown once, gone at the next paint
        bAuxPlotShown = 1;
        pWindow->bShowResultNote = false;
    }
}

void TXLAWindow::Paint(TDC& dc, bool bErase, const TRect&) {
    const TSavedMapping saved = SaveMapping(dc);
    SetPaintMapping(this, dc);
    if (iUserInterfaceMode)
        PaintPlanningToolBody(this, dc);
    else
        PaintAnalysisBody(this, dc, bErase);
    RestoreMapping(dc, saved);
}

void TXLAWindow::EvSize(const TSize&) {
    Invalidate(true);
}

void Repaint(TXLAWindow* pWindow) {
    if (bQuietBatch || !pWindow) return;
    pWindow->Invalidate(true);
}

// The client area as it is shown, as a bitmap of the client size; nothing is reported when the clipboard
// refuses it.
void TXLAWindow::CmCopyScreenshot() {
    CopyBitmapToClipboard(GrabImage());
}

void DetachAdHocPlots(TXLAWindow*) {
    pKivaAdHocPlot = nullptr;
    pKivaApproachPlot = nullptr;
    bKeepAdHocPlots = 0;
}

void FreePlotArrays(TXLAWindow*) {
    bShowSpeedProfileOverlay = 0;
    delete pAuxPlot;
    pAuxPlot = nullptr;
    ReleaseAuxPlotSeries(); // after the plot that borrowed them
    bAuxPlotFixedRange = 0;
    FreeKivaRadialPlot();
}
