// The main window's painting: the mapping of the logical drawing space, the planning tool's body, the
// disclaimer and guards of the analysis body, and the window services around painting.
#include "display/commands/paint.h"

#include "display/commands/computation_display.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "display/commands/aux_plot_series.h"
#include "distributions/commands/boundary_analysis_plot.h"
#include "display/commands/display_plots.h"
#include "display/display_state.h"
#include "display/fit_info_band.h"
#include "distributions/commands/distribution_commands.h"
#include "display/commands/double_clicks.h"
#include "app/help.h"
#include "display/commands/panel_overlays.h"
#include "display/commands/residual_views.h"
#include "app/printing.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "data/cell_limits.h"
#include "data/initial_profile.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "equilibrium/eq_test.h"
#include "equilibrium/transform_display.h"
#include "fitting/fit_info.h"
#include "fitting/fit_state.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/lamm_settings.h"
#include "numerics/serial_fit_state.h"
#include "planning/kiva_result_plot.h"
#include "planning/rotor_speed_profile.h"
#include "platform/dc.h"
#include "platform/dialogs.h"
#include "platform/services.h"
#include "plot/screen_button.h"
#include "plot/plot_draw.h"
#include "plot/winplot.h"
#include "resources/command_ids.h"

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

// The logical space of every paint, 1400 x 1000 units.
const int kLogicalWidth = int(std::floor(fPlotScale * fThousand));
const int kLogicalHeight = int(std::floor(fThousand));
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

namespace {

int MarkerX(float v) {
    return DataPlotDeviceX(v);
}

// The paint's context in device pixels for its lifetime (marker lines and the bitmap draw in pixels).
class TPixelMapping {
  public:
    explicit TPixelMapping(TDC& dc) : dc(dc), saved(SaveMapping(dc)) {
        dc.SetMapMode(TMapMode::Text);
        dc.SetWindowOrg(0, 0);
        dc.SetViewportOrg(0, 0);
    }
    ~TPixelMapping() { RestoreMapping(dc, saved); }
    TPixelMapping(const TPixelMapping&) = delete;
    TPixelMapping& operator=(const TPixelMapping&) = delete;

  private:
    TDC& dc;
    TSavedMapping saved;
};

// Screen 1: the area-fraction extrapolation with the distribution below it.
void PaintAreaFractionScreen(TDC& dc, CWINPlot* pAreaFraction) {
    pAreaFraction->Autoscale();
    pAreaFraction->Render();
    PlayPlot(dc, pAreaFraction);
    if ((bModelContinuous || bVanHoldeWeischet) && pDistributionPlot) {
        if (const TPicture* picture = RedrawDistributionPlot()) picture->PlayInto(dc, kLogicalSpace);
    }
}

// Screen 2: the equilibrium transform display.
void PaintEquilibriumTransformScreen(TXLAWindow* pWindow, TDC& dc) {
    fEqClientWidth = pWindow->fClientWidth;
    PaintEquilibriumTransforms(dc); // the four plots, their buttons and the hinge marks
    if (pEqSignalPlot) {
        auto X = [](float v) {
            return DevicePixel(double(v) * pEqSignalPlot->fXScale + pEqSignalPlot->fXOffset, nClientWidth, 1400.0);
        };
        TPixelMapping pixels(dc);
        if (fFitLeftLim != 0.f && !bPendingFitLimit) DrawMarkerLineInto(dc, X(fFitLeftLim), crFitLimits, 1);
        if (fFitRightLim != 0.f) DrawMarkerLineInto(dc, X(fFitRightLim), crFitLimits, 1);
        DrawMarkerLineInto(dc, X(fMeniscus), crMeniscus, 1);
        if (fBottom != 0.f) DrawMarkerLineInto(dc, X(fBottom), crBottom, 1);
    }
}

// The prior of the regularisation dashed over the distribution, scaled to the plot's maximum.
void PlayPriorOverlay(TDC& dc) {
    if (!(bUsePriorProbability || bPriorFromCurve) || !pdPriorProbability || !pdPriorWork || nDistributionPoints < 1)
        return;
    const int n = nDistributionPoints;
    double largest = 0.0;
    for (int k = 1; k <= n; ++k)
        largest = std::max(largest, pdPriorProbability[k]);
    if (largest <= 0.0) return;
    std::vector<double> prior(static_cast<size_t>(n) + 1); // 1-based, as the overlay reads it
    for (int k = 1; k <= n; ++k)
        prior[size_t(k)] = pdPriorProbability[k] * pDistributionPlot->fYMax / largest;
    PlayOverlay(dc, pDistributionPlot->RenderOverlayDouble(pdPriorWork, prior.data(), n, 0x6464FF, 14, 0));
}

// The data markers of the analysis screen (Paint order).
void DrawDataMarkers(TDC& dc) {
    TPixelMapping pixels(dc);
    if (fMeniscus != 0.f && !bPendingMeniscusOrBottom && !bDlsData) {
        DrawMarkerLineInto(dc, MarkerX(fMeniscus), crMeniscus, 1);
        if (MismatchMeniscusInPlot() && !bPendingMismatchMeniscus)
            DrawMarkerLineInto(dc, MarkerX(MismatchMeniscusRadius()), crMismatchMeniscus, 1);
        int nBounds = 0;
        for (float bound : {fMaxMeniscus, fMinMeniscus, fMaxBottom, fMinBottom})
            if (bound != 0.f) {
                DrawMarkerInto(dc, MarkerX(bound), crMarkerBounds, 30, 1);
                ++nBounds;
            }
        if (nBounds == 4) bMeniscusFitWarned = 1;
    }
    if (!bDlsData && fBottom != 0.f) DrawMarkerLineInto(dc, MarkerX(fBottom), crBottom, 1);
    if (fFitLeftLim != 0.f && !bPendingFitLimit) DrawMarkerLineInto(dc, MarkerX(fFitLeftLim), crFitLimits, 1);
    if (fFitRightLim != 0.f) DrawMarkerLineInto(dc, MarkerX(fFitRightLim), crFitLimits, 1);
    if (bMarkedRadiusShown) DrawXorMarkerLineInto(dc, MarkerX(fMarkedRadius), false, 1);
}

// Screen 5: data with markers and overlays, residuals with bitmap and histogram, distribution, fit information.
void PaintAnalysisPanels(TXLAWindow* pWindow, TDC& dc) {
    FollowFitInfoBand();
    if (FluorescenceCorrections.bNonlinearDetection) RenderDataPlot(1);
    if (pDataPlot && bShowData) PlayPlot(dc, pDataPlot);
    if (pEqTestPlot) {
        RenderEqTestPlot();
        PlayPlot(dc, pEqTestPlot);
    }
    if (pDataPlot) {
        if (bShowData && !bEqTestPlotsReady) {
            DrawDataMarkers(dc);
            PlayDataOverlays(dc);
        }
        // Once a model was computed, residuals are those of the fit shown: none after a failed Run, a model
        // switch or a new load (bFitAvailable off) until the next Run computes them. The equilibrium test
        // draws its own differences there.
        if (bShowResiduals && !bRunFailed && (bFitAvailable || bEqTestMode || !bModelComputed)) {
            UpdateResidualsPlot(1);
            PlayPlot(dc, pResidualsPlot);
            if (bShowResidualsBitmap && !bEqTestMode) {
                TPixelMapping pixels(dc);
                DrawResidualsBitmapInto(dc, nClientWidth, nClientHeight);
            }
            if (bShowResidualsHistogram && !bEqTestMode && !bDlsData) {
                UpdateHistogramPlot(1);
                PlayPlot(dc, pResidualsHistogramPlot);
            }
        }
    }
    if (!bSuppressDistributionPanel && (bModelContinuous || bVanHoldeWeischet) && pDistributionPlot && !bEqTestPlotsReady) {
        if (const TPicture* picture = RedrawDistributionPlot()) picture->PlayInto(dc, kLogicalSpace);
        PlayPriorOverlay(dc);
    }
    // The fit information on every paint, from the current state: a resize, a closed box or the pointer
    // leaving the window repaints it as it was.
    if (FitInfoBandShown() && !bEqTestPlotsReady) {
        if (bFitAvailable && !bRunFailed) ScanSetRmsd(); // a failed Run has no fit to take an rmsd of
        TPixelMapping pixels(dc);
        WriteFitInfoInto(dc);
    }
}

void PlayButton(TDC& dc, const CScreenButton* button) {
    if (button && button->hMetaFile) button->hMetaFile->PlayInto(dc, kLogicalSpace);
}

// The printed page: the plots in black at their logical size, the markers as plain lines, the fits in black,
// and on request the fit information.
void PrintAnalysisBody(TXLAWindow* pWindow, TDC& dc) {
    const TSize windowExt = dc.GetWindowExt();
    dc.SetWindowExt(dc.GetViewportExt().cx, dc.GetViewportExt().cy);
    if (bShowResiduals) {
        UpdateResidualsPlot(1);
        if (bShowResidualsHistogram) UpdateHistogramPlot(1);
    }
    for (CWINPlot* plot : {pDataPlot, pResidualsPlot})
        if (plot)
            for (int c = 0; c < nScans; ++c)
                plot->SetCurveColor(c, 0);
    if (pResidualsPlot) pResidualsPlot->Render();
    if (pDataPlot) pDataPlot->Render();
    for (CWINPlot* plot : {pDataPlot, pResidualsPlot})
        if (plot)
            for (int i = 1; i <= nScans; ++i)
                plot->SetCurveColor(i - 1, ScanColor(i));
    CWINPlot* pAreaFraction = AreaFractionPlot();
    if (bBoundaryResultShown && pAreaFraction) {
        PaintAreaFractionScreen(dc, pAreaFraction);
    } else {
        if (bShowData) PlayPlot(dc, pDataPlot);
        if ((bModelContinuous || bVanHoldeWeischet) && pDistributionPlot && !bSuppressDistributionPanel)
            if (const TPicture* picture = RedrawDistributionPlot()) picture->PlayInto(dc, kLogicalSpace);
        if (pDataPlot) {
            if (bShowData && bExperimentalInitialDistribution && nInitialProfilePoints > 0)
                PlayOverlay(dc, pDataPlot->RenderOverlay(pfInitialRadius, pfInitialSignal, nInitialProfilePoints,
                                                         MakeColor(0, 255, 0), -1, 0));
            if (bShowResiduals) PlayPlot(dc, pResidualsPlot);
            const int y0 = DevicePixel(double(DataPanelTop()), nClientHeight, 1000.0);
            const int y1 = DevicePixel(double(nDataPanelBottom), nClientHeight, 1000.0);
            auto Line = [&](float v) {
                const int x = DataPlotDeviceX(v);
                dc.MoveTo(x, y0);
                dc.LineTo(x, y1);
            };
            if (fMeniscus != 0.f && !bPendingMeniscusOrBottom) {
                Line(fMeniscus);
                if (MismatchMeniscusInPlot() && !bPendingMismatchMeniscus) Line(MismatchMeniscusRadius());
            }
            if (fBottom != 0.f) Line(fBottom);
            if (fFitLeftLim != 0.f && !bPendingFitLimit) Line(fFitLeftLim);
            if (fFitRightLim != 0.f) Line(fFitRightLim);
            if (bFitAvailable && pFitCurve)
                for (int i = 1; i <= nScans; ++i)
                    if (const CCurve* fit = pFitCurve[pnScanOrder[i]])
                        PlayOverlay(dc, pDataPlot->RenderCurveOverlay(fit, 0, -1, 1));
            if (bFitAvailable && pfTINoise && bFitTINoise && pfGridRadius && nGridPoints > 0)
                PlayOverlay(dc, pDataPlot->RenderOverlay(pfGridRadius, pfTINoise, nGridPoints, 0, -1, 1));
        }
        if (MessageBox(pWindow, "print with last best-fit information?", "Printing", TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes)
            PrintFitInfo(pWindow, dc, 300, 100);
    }
    if (pDataPlot) pDataPlot->Render();
    if (pResidualsPlot) pResidualsPlot->Render();
    dc.SetWindowExt(windowExt.cx, windowExt.cy);
}

} // namespace

// The analysis modes' body: the disclaimer once, then exactly one screen (area fractions, equilibrium
// transform, planning result, auxiliary plot, or the analysis panels), then texts and on-screen buttons.
void PaintAnalysisBody(TXLAWindow* pWindow, TDC& dc, bool bErase) {
    if (!bKeepPeakLabels && !bPeakLabelsFresh) ClearPeakLabels();
    if (bShowDisclaimerText) {
        WriteDisclaimer(dc);
        bShowDisclaimerText = 0;
    }
    if (pWindow->bRunning || pWindow->bFitting || pWindow->bInModalDialog || bLoadingData) return;
    if (!pDataPlot && !pResidualsPlot && !pAuxPlot && !pKivaApproachPlot && !pEqSignalPlot) return;
    if (bPrinting) {
        PrintAnalysisBody(pWindow, dc);
        return;
    }

    // A partial repaint becomes one full repaint on a cleared background.
    if (!bErase && !bRepaintWithErase) {
        bRepaintWithErase = 1;
        pWindow->Invalidate(true);
        return;
    }
    bRepaintWithErase = 0;
    bAuxPlotShown = 0;
    bKivaPlotShown = 0;

    CWINPlot* pAreaFraction = AreaFractionPlot();
    if (bBoundaryResultShown && pAreaFraction) {
        PaintAreaFractionScreen(dc, pAreaFraction);
    } else if (bEqTransformActive) {
        PaintEquilibriumTransformScreen(pWindow, dc);
    } else if (pKivaApproachPlot) {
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
        if (!bEqTestAsking) {
            FreePlotArrays(pWindow); // shown once, gone at the next paint
            bAuxPlotShown = 1;
            pWindow->bShowResultNote = false;
        }
    } else {
        PaintAnalysisPanels(pWindow, dc);
    }

    if (bRealtimeActive) {
        dc.TextOut(500, 30, szRealtimeStatus[0]);
        dc.TextOut(500, 50, szRealtimeStatus[1]);
    }
    if (bEqTransformActive) PaintCMReport(dc); // the c(M) report survives repaints while c(M) smoothing is on
    if (!bEqTestPlotsReady && !bEqTransformActive && !bKivaPlotShown && !bAuxPlotShown) {
        PlayScreenButtons(dc);
        if (bKeepPeakLabels || bPeakLabelsFresh)
            for (int i = 1; i <= nPeakLabels && i <= kPeakLabelSlots; ++i) PlayButton(dc, apPeakLabelButton[i]);
        if (bKeepPeakLabels || bPeakLabelsFresh) PlayMolarMassLabels(dc);
        bPeakLabelsFresh = 0;
    }
}

void TXLAWindow::Paint(TDC& dc, bool bErase, const TRect&) {
    ForgetDrawnTexts();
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

// Derived files take the stem chosen in the save dialog while checked.
void TXLAWindow::CmOldFilenameConvention() {
    if (OfferHelpInsteadOfCommand(this)) return;
    bOldFileNameConvention = !bOldFileNameConvention;
    CheckMenuItem(CM_OLD_FILENAME_CONVENTION, bOldFileNameConvention != 0);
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
