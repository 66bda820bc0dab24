/*
 * Builds, rebuilds and removes the plot of the computed distribution. The curves are views of the
 * result arrays, so the plot has to go before those arrays are freed, and a change to an array
 * shows in the curve built on it. BuildDistributionPlot shows a new result and chooses between the
 * plain curve and the size-and-shape display; BuildSizeShapePlot renews only the latter.
 * SetupDistributionPlot makes a plain plot from the existing arrays, and ShowMolarMassDistribution
 * rescales c in place to a molar mass axis. The flags bSizeShapePlot and bRebuildDistributionPlot
 * tell these functions which state the display and the arrays are in.
 */
#include "distributions/distribution_plot.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "data/panel_layout.h"
#include "data/radial_grid.h"
#include "data/scan_set.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/systematic_noise.h"
#include "distributions/monte_carlo.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/services/preference_values.h"
#include "platform/dialogs.h"
#include "plot/winplot.h"

CWINPlot* pDistributionPlot = nullptr;
char bKeepDistributionRange = 0;
float fKeptDistributionXMin = 0, fKeptDistributionXMax = 0;
CVector* pDistributionXVector = nullptr;
CVector* pDistributionCVector = nullptr;
CVector* pDistributionC2Vector = nullptr;
CCurve* pDistributionCurve = nullptr;
CCurve* pDistributionCurve2 = nullptr;
CVector* pSizeShapeXVector = nullptr;
CVector* pSizeShapeYVector = nullptr;
CCurve* pSizeShapeCurve = nullptr;
// Set while pDistributionPlot holds the size-and-shape display; SetupDistributionPlot and
// ShowMolarMassDistribution then leave the plot alone.
char bSizeShapePlot = 0;
// Set once c has been rescaled to molar mass, which keeps ShowMolarMassDistribution from applying
// the factors twice. BuildDistributionPlot clears it for the models plotted over their own grid.
char bRebuildDistributionPlot = 0;
char bMsTableAxis = 0;
char bSuppressDistributionPanel = 0;
DistributionDisplayHooks DistributionDisplay;

namespace {

constexpr TColor kBlack = 0x000000;
// The colour bytes run blue, green, red from the top, as in a Windows COLORREF, so 0xFF0000 is
// blue.
constexpr TColor kBlue = 0xFF0000;

bool SBasedModel() {
    return bModelCofS || bModelConformationalChange || bModelFixedFf0FloatVbar || bModelScalingLaw ||
           bModelWormlikeChain || bModelBimodalFf0 || bModelBimodalFf0Discrete || bModelCofSff0 ||
           bModelCofSff0Discrete || bModelCofSDiscrete || bModelCofSDiscrete2 || bBufferMismatch ||
           bModelCofSWithMsTable || bModelInvariantD || bModel521 || bModelNonidealCofS;
}

// The models drawn over pDistribution[0] itself; BuildDistributionPlot draws the others, such as
// c(M), over pfMolarMassGrid. The light-scattering radius models belong here although they do not
// have an s axis.
bool GridValuedModel() {
    return SBasedModel() || bModelElectrophoresisCofV || bModelDlsIRh || bModelDlsIRhTime || bModelLsgStar ||
           bModelLsgStarDiscrete || bModelHybridCsLsg || bVanHoldeWeischet;
}

bool SizeShapeModel() {
    return bModelCofSff0 || bModelCofSff0Discrete;
}

const char* MolarMassYTitle() {
    return bModelFofM && bNoDiffusionalDeconvolution ? "f(M)" : "c(M)";
}

// Setting the pointer to null lets the cleanup functions run repeatedly and on a display that was
// never built.
template <class T> void Delete(T*& p) {
    delete p;
    p = nullptr;
}

// The curves refer to the vectors and are deleted first. The size-and-shape objects are not
// included; callers that replace or drop that display also call DeleteSizeShapeDisplay.
void DeletePlotAndCurves() {
    Delete(pDistributionCurve);
    Delete(pDistributionCurve2);
    Delete(pDistributionXVector);
    Delete(pDistributionCVector);
    Delete(pDistributionC2Vector);
    Delete(pDistributionPlot);
}

void DeleteSizeShapeDisplay() {
    Delete(pSizeShapeCurve);
    Delete(pSizeShapeXVector);
    Delete(pSizeShapeYVector);
}

// Without an array or points the vector stays empty, so the curves can still be built before there
// is a result. The caller owns the vector, while the array stays with the grid.
CVector* View(float* array, int n) {
    auto* v = new CVector;
    if (array && n > 0) v->Wrap(array, n, 1);
    return v;
}

// The two curves over x (views of the grid arrays) and a new plot in the distribution rectangle.
void NewCurvesAndPlot(float* x) {
    const int n = nDistributionPoints;
    pDistributionXVector = View(x, n);
    pDistributionCVector = View(pDistribution[1], n);
    pDistributionC2Vector = View(pDistribution[2], n);
    pDistributionCurve = new CCurve(pDistributionXVector, pDistributionCVector);
    // Built even when only one regularization is shown; AddDistributionCurves decides whether it
    // reaches the plot.
    pDistributionCurve2 = new CCurve(pDistributionXVector, pDistributionC2Vector);
    pDistributionPlot = new CWINPlot;
    pDistributionPlot->SetRect(nDistributionPanelTop, nPanelLeft, nDistributionPanelBottom, nPanelRight);
}

void AddDistributionCurves() {
    pDistributionPlot->AddCurve(pDistributionCurve);
    // AddCurve appends, so the new curve has the index nCurves - 1.
    pDistributionPlot->SetCurveColor(pDistributionPlot->nCurves - 1, kBlack);
    if (bShowBothRegularizations) {
        pDistributionPlot->AddCurve(pDistributionCurve2);
        pDistributionPlot->SetCurveColor(pDistributionPlot->nCurves - 1, kBlue);
    }
}

void YFromZeroAndJoined() {
    pDistributionPlot->bYFromZero = 1;
    pDistributionPlot->bConnectPoints = 1;
}

void RedrawDataPanels() {
    if (DistributionDisplay.pfnLayoutAndRenderPlots) DistributionDisplay.pfnLayoutAndRenderPlots();
    if (pfnUpdateResidualsPlot) pfnUpdateResidualsPlot(1);
    if (pfnUpdateHistogramPlot) pfnUpdateHistogramPlot(1);
    if (pfnRenderDataPlot) pfnRenderDataPlot(1);
}

// The size-and-shape display in pDistributionPlot: the map of s against f/f0, or a projection.
void AddSizeShapeDisplay() {
    DeleteSizeShapeDisplay();
    // Grid point 1 of the discrete model is the separate species, not part of the s and f/f0 map,
    // so the map starts at point 2: 101 points then give a count of 100.
    const int first = bModelCofSff0Discrete ? 2 : 1;
    const int count = nSizeShapePoints - first + 1;
    // Leaves the plot without curves when there is nothing to map.
    if (count < 1 || !pfSizeShapeS || !pfSizeShapeFf0 || !pfSizeShapeC) return;
    const bool bFirstM = bFirstRangeIsM, bSecondM = bSecondRangeIsM, bSecondRh = bSecondRangeIsRh,
               bSecondD = bSecondRangeIsD;
    CWINPlot& plot = *pDistributionPlot;
    if (bFirstM || bSecondM || bSecondRh || bSecondD) {
        const TSizeShapeAxes axes = SizeShapeDisplayAxes();
        // The arrays count from 1, so shifting the base by first - 1 makes element 1 of the view
        // the first mapped point: with first = 2, view element 1 is array element 2.
        pSizeShapeXVector = View(axes.pfX + first - 1, count);
        pSizeShapeYVector = View(axes.pfY + first - 1, count);
        pSizeShapeCurve = new CCurve(pSizeShapeXVector, pSizeShapeYVector);
        plot.AddCurve(pSizeShapeCurve);
        const int c = plot.nCurves - 1;
        // The colour values are not shifted like the views; they get the range first to
        // nSizeShapePoints instead, so point and colour still match.
        plot.SetColorValues(c, pfSizeShapeC, first, nSizeShapePoints);
        plot.SetCurveStyle(c, 9);
        plot.nSymbolHalfSize = nSizeShapeSymbolSize;
        plot.SetXLabel(bFirstM ? "molar mass [Da]" : "sed coefficient [S]");
        plot.SetYLabel(bSecondRh ? "Stokes radius (nm)"
                       : bSecondD ? "D (cm^2/sec)"
                       : bFirstM  ? "frictional ratio"
                                  : "molar mass [Da]");
    } else {
        pSizeShapeXVector = View(pfSizeShapeS + first - 1, count);
        pSizeShapeYVector = View(pfSizeShapeFf0 + first - 1, count);
        pSizeShapeCurve = new CCurve(pSizeShapeXVector, pSizeShapeYVector);
        plot.AddCurve(pSizeShapeCurve);
        const int c = plot.nCurves - 1;
        plot.SetColorValues(c, pfSizeShapeC, first, nSizeShapePoints);
        // f/f0 gets its own y range, because the c(s,*) curve shares this plot and has a different
        // scale. The two corner texts below give the ends of that range.
        plot.SetSecondaryYRange(fFf0Min, fFf0Max);
        plot.SetCurveStyle(c, 11);
        // Half the distance between two f/f0 rows plus one pixel, so that neighbouring rows leave
        // no gap: 300 pixels for 11 values give 300 / 10 * 0.5 + 1 = 16. A single value has no row
        // distance and keeps the plot's default size.
        if (nFf0Values > 1)
            plot.nSymbolHalfSize =
                int(std::floor(double(nDistributionPanelBottom - nDistributionPanelTop) / (nFf0Values - 1) * 0.5)) +
                1;
        // The same for the columns in s, widened by a fifth: 600 pixels and a resolution of 61
        // give 600 / 60 * 1.2 * 0.5 + 1 = 7. The test also avoids dividing by 0 at a resolution of
        // 1.
        if (fGridResolution > 1) {
            const int width =
                int(std::floor(double(nPanelRight - nPanelLeft) / (fGridResolution - 1) * 1.2 * 0.5)) + 1;
            // A panel whose right edge lies left of its left edge would give a negative width, and
            // the default is then kept.
            if (width >= 0) plot.nRectHalfWidth = width;
        }
        if (pDistributionCurve) {
            plot.AddCurve(pDistributionCurve);
            plot.SetCurveColor(plot.nCurves - 1, kBlack);
        }
        plot.SetXLabel("sed coefficient [S]");
        plot.SetYLabel("c(s,*) or ff0");
        char text[40];
        std::snprintf(text, sizeof text, "ff0=%.2f", double(fFf0Min));
        plot.SetLowerCornerText(text);
        std::snprintf(text, sizeof text, "ff0=%.2f", double(fFf0Max));
        plot.SetUpperCornerText(text);
    }
}

} // namespace

// Peak labels belong to the old curve and go first. The size-and-shape map needs the plot and
// pDistributionCurve to exist, so NewCurvesAndPlot runs before AddSizeShapeDisplay for those
// models too.
void BuildDistributionPlot() {
    if (DistributionDisplay.pfnClearPeakLabels) DistributionDisplay.pfnClearPeakLabels();
    if (pDistributionPlot) {
        // Only the plot and its views go: the result arrays are what is about to be shown.
        DeletePlotAndCurves();
        DeleteSizeShapeDisplay();
        bSizeShapePlot = 0;
    }
    float* x = pfMolarMassGrid;
    if (GridValuedModel()) {
        x = pDistribution[0];
        // A new result holds c over its own grid again, so ShowMolarMassDistribution may convert
        // it once more.
        bRebuildDistributionPlot = 0;
    }
    NewCurvesAndPlot(x);
    CWINPlot& plot = *pDistributionPlot;
    if (!SizeShapeModel()) {
        AddDistributionCurves();
        bSizeShapePlot = 0;
    } else {
        AddSizeShapeDisplay();
        bSizeShapePlot = 1;
    }
    // What remains here are the light-scattering models and the molar mass axis; the c(s,f/f0)
    // models count as s-based and do not enter.
    if (!SBasedModel() && !bModelElectrophoresisCofV && !bModelLsgStar && !bModelLsgStarDiscrete &&
        !bModelHybridCsLsg && !bVanHoldeWeischet) {
        if (bModelDlsIRh || bModelDlsIRhTime) {
            plot.SetXLabel("log hydrodynamic radius (m)");
            plot.SetYLabel("Scattering Intensity");
            // The axis holds log10 values, hence the decade ticks.
            plot.bDecadeTicksX = 1;
        } else if (bModelDlsID) {
            plot.SetXLabel("log diffusion coefficient (cm^2/sec)");
            plot.SetYLabel("Scattering Intensity");
            plot.bDecadeTicksX = 1;
        } else {
            plot.SetXLabel("molar mass [Da]");
            plot.SetYLabel(MolarMassYTitle());
        }
    } else if (!bSizeShapePlot) {
        // The size-and-shape display has already set its own axis titles and skips this branch.
        plot.SetXLabel(bModelElectrophoresisLsg || bModelElectrophoresisCofV ? "migration velocity [um/sec]"
                                                                            : "sed coefficient [S]");
        plot.SetYLabel(bVanHoldeWeischet                            ? "fraction"
                       : bModelLsgStar || bModelLsgStarDiscrete     ? "ls-g*(s)"
                       : bModelHybridCsLsg                          ? "c(s)/ls-g*(s)"
                                                                    : "c(s)");
    }
    YFromZeroAndJoined();
    SetThreePanelLayout();
    // Without a data or residuals plot there is nothing to lay out around the distribution, so
    // neither the redraw nor the integrate button is needed.
    if (pDataPlot || pResidualsPlot) {
        RedrawDataPanels();
        if (DistributionDisplay.pfnShowIntegrateButton) DistributionDisplay.pfnShowIntegrateButton(0);
    }
}

// For a change of the displayed axes or symbols: only the plot and the map are made anew.
// pDistributionCurve and its vectors are kept, and AddSizeShapeDisplay adds that curve to the new
// plot again.
void BuildSizeShapePlot() {
    if (!SizeShapeModel() || !bSizeShapePlot || !pDistributionPlot || !pfSizeShapeS || !pfSizeShapeC) return;
    Delete(pDistributionPlot);
    pDistributionPlot = new CWINPlot;
    pDistributionPlot->SetRect(nDistributionPanelTop, nPanelLeft, nDistributionPanelBottom, nPanelRight);
    AddSizeShapeDisplay();
    YFromZeroAndJoined();
}

void SetupDistributionPlot() {
    if (bSizeShapePlot) return;
    const bool bS = SBasedModel() || bModelHybridCsLsg;
    if (!pDistributionPlot) {
        // Without a plot only the default limits of the grid are set, 0 to 20 S for s or 10000 to
        // 500000 Da otherwise, and nothing is drawn.
        SetModelValue(fGridMin, bS ? 0.0f : 10000.0f);
        SetModelValue(fGridMax, bS ? 20.0f : 500000.0f);
        return;
    }
    DeletePlotAndCurves();
    float* x = bS || bModelDlsIRh || bModelDlsIRhTime ? pDistribution[0] : pfMolarMassGrid;
    if (x && nDistributionPoints > 0) {
        // The fit limits follow the ends of the existing grid, so the parameters agree with the
        // curve that is shown.
        SetModelValue(fGridMin, x[1]);
        SetModelValue(fGridMax, x[nDistributionPoints]);
    }
    NewCurvesAndPlot(x);
    AddDistributionCurves();
    CWINPlot& plot = *pDistributionPlot;
    if (SBasedModel()) {
        plot.SetXLabel("sed coefficient [S]");
        plot.SetYLabel("c(s)");
    } else if (fHybridLsgThreshold != 0 && bModelHybridCsLsg) {
        plot.SetXLabel("sed coefficient [S]");
        plot.SetYLabel("c(s)/ls-g*(s)");
    } else if (bModelDlsIRh || bModelDlsIRhTime) {
        plot.SetXLabel("hydrodynamic radius (nm)");
        plot.SetYLabel("Scattering Intensity");
    } else if (bModelDlsID) {
        plot.SetXLabel("diffusion coefficient (10^-7 cm^2/sec)");
        plot.SetYLabel("Scattering Intensity");
    } else {
        plot.SetXLabel("molar mass [Da]");
        plot.SetYLabel(MolarMassYTitle());
    }
    YFromZeroAndJoined();
    SetThreePanelLayout();
    if (DistributionDisplay.pfnLayoutAndRenderPlots) DistributionDisplay.pfnLayoutAndRenderPlots();
    // The flag holds back only these three updates; the plot, its layout and the layout hook above
    // still run.
    if (!bSuppressDistributionPanel) {
        if (pfnUpdateResidualsPlot) pfnUpdateResidualsPlot(1);
        if (pfnUpdateHistogramPlot) pfnUpdateHistogramPlot(1);
        if (pfnRenderDataPlot) pfnRenderDataPlot(1);
    }
    // Outside a continuous model the arrays may come from an earlier calculation, so the user is
    // told before integrating them.
    if (!bMsTableAxis && !bContinuousModel)
        MessageBox(nullptr, "may need to recalculate before integrating distribution data", "");
}

// Converts c(s) to c(M) so that the area is kept: c(s) ds = c(M) dM, hence each c is multiplied by
// ds/dM. The values in pDistribution are overwritten, and the s-based ones are gone until the
// distribution is computed again.
void ShowMolarMassDistribution() {
    if (bSizeShapePlot || bMsTableAxis || bRebuildDistributionPlot) return;
    const int n = nDistributionPoints;
    // The slope needs two grid points at least.
    if (n < 2 || !pDistribution[0] || !pDistribution[1] || !pfMolarMassGrid) return;
    DeletePlotAndCurves();
    const float* s = pDistribution[0];
    const float* M = pfMolarMassGrid;
    auto factor = [&](int lo, int hi) {
        // A step in s from 4 to 5 while M goes from 50000 to 70000 gives 1 / 20000 = 5e-5, so c =
        // 0.4 becomes 2e-5. Equal masses give 0 instead of a division by 0.
        const double dM = double(M[hi]) - M[lo];
        return dM != 0 ? std::fabs(double(s[hi]) - s[lo]) / dM : 0.0;
    };
    // The second distribution is converted only when it is shown along with the first.
    for (int k = 1; k <= (bShowBothRegularizations && pDistribution[2] ? 2 : 1); ++k) {
        float* c = pDistribution[k];
        std::vector<double> f(std::size_t(n) + 1);
        // The end points have one neighbour and use a one-sided slope; the points between use the
        // slope across both neighbours.
        f[1] = factor(1, 2);
        for (int i = 2; i < n; ++i)
            f[std::size_t(i)] = factor(i - 1, i + 1);
        f[std::size_t(n)] = factor(n - 1, n);
        for (int i = 1; i <= n; ++i)
            c[i] = float(c[i] * f[std::size_t(i)]);
    }
    NewCurvesAndPlot(pfMolarMassGrid);
    AddDistributionCurves();
    pDistributionPlot->SetXLabel("molar mass [Da]");
    pDistributionPlot->SetYLabel(MolarMassYTitle());
    YFromZeroAndJoined();
    SetThreePanelLayout();
    RedrawDataPanels();
    // Set last, after c has been changed, so a further call returns at the top and does not scale
    // c again.
    bRebuildDistributionPlot = 1;
}

TPicture* RedrawDistributionPlot() {
    if (!pDistributionPlot) return nullptr;
    // The axis ranges must be fitted to the curves before rendering, since Render fills the
    // metafile returned here.
    pDistributionPlot->Autoscale();
    pDistributionPlot->Render();
    return pDistributionPlot->hMetaFile;
}

void ResetDistributionData() {
    if (DistributionDisplay.pfnClearPeakLabels) DistributionDisplay.pfnClearPeakLabels();
    // The curves and vectors are views of the grid arrays, so they must go before
    // FreeDistributionGrid releases the memory under them.
    DeletePlotAndCurves();
    RemoveMonteCarloBands();
    DeleteSizeShapeDisplay();
    bSizeShapePlot = 0;
    FreeDistributionGrid(); // the grid, c, the 2-D arrays and the priors
    // With the distribution gone its panel is given up, and the data panels are redrawn only after
    // the layout has changed.
    SetTwoPanelLayout();
    if (pDataPlot) RedrawDataPanels();
    if (DistributionDisplay.pfnRemoveIntegrateButton) DistributionDisplay.pfnRemoveIntegrateButton();
}
