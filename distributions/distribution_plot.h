// The distribution plot: the third panel under the data and residuals that shows a computed distribution
// (c(s), c(M), ls-g*(s), the light-scattering intensity distributions, van Holde-Weischet fractions, or the
// size-and-shape map of the c(s,f/f0) models and its projections), its axis titles by model, the panel
// layout it needs, the re-expression of c(s) as c(M), and its release.
//
// The plot and its curve objects are owned through the globals below; the curves are views of the grid
// arrays (distributions/distribution_grid.h), which they never own. User-interface thread only.
#pragma once

#include "numerics/hook_list.h"

class CWINPlot;
class CVector;
class CCurve;
class TXLAWindow;
class TPicture;
class TDC;

extern CWINPlot* pDistributionPlot;
// A rescaled x range that the realtime update keeps and applies after each update.
extern char bKeepDistributionRange;
extern float fKeptDistributionXMin, fKeptDistributionXMax;
extern CVector* pDistributionXVector;  // x values (grid values or molar masses)
extern CVector* pDistributionCVector;  // c values
extern CVector* pDistributionC2Vector; // c of the second solution
extern CCurve* pDistributionCurve;     // x against c
extern CCurve* pDistributionCurve2;    // x against the second solution
// The two-dimensional display of the c(s,f/f0) models.
extern CVector* pSizeShapeXVector;
extern CVector* pSizeShapeYVector;
extern CCurve* pSizeShapeCurve;
extern char bSizeShapePlot;        // the plot shows the two-dimensional display
constexpr int nSizeShapeSymbolSize = 10; // symbol size of the projections
extern char bRebuildDistributionPlot; // the plot shows a c(s) re-expressed as c(M)
extern char bMsTableAxis;          // the c(s) with M(s) table model shows its M axis
extern char bSuppressDistributionPanel; // set-up leaves the data and residual panels alone

// Services of the display, the M(s) table and the application (null: nothing is done).
// pfnClearPeakLabels: labels of the peaks of a distribution that is no longer shown go with it.
// pfnDrawStatusText: a status line at client pixel (x, y), on an opaque background.
// pfnMofSFromTable: the M(s) table of the model "c(s) with M(s) table": M in Da at s (S) and T (C); 1.0
//   without a table. pfnWriteWormChainMofSTable: the s20,w and M table of a worm-like-chain result.
// pfnBufferSpecies: the buffer species of the buffer-mismatch model: s in S, D in cm^2/s (grid point 1 of
//   that model).
// pfnGetWindowDC, pfnReleaseWindowDC: the main window's client context for the progress of the normal
//   equations, and its release.
#define TOLVEX_DISTRIBUTION_DISPLAY_HOOKS(X)                                                               \
    X(pfnLayoutAndRenderPlots, void())                                                                    \
    X(pfnBuildDataAndResidualPlots, void())                                                               \
    X(pfnShowIntegrateButton, void(int))                                                                  \
    X(pfnRemoveIntegrateButton, void())                                                                   \
    X(pfnClearPeakLabels, void())                                                                         \
    X(pfnRepaint, void(TXLAWindow*))                                                                      \
    X(pfnInvalidate, void(TXLAWindow*))                                                                   \
    X(pfnDrawStatusText, void(TXLAWindow*, int, int, const char*))                                        \
    X(pfnWriteDebugInfo, void(TXLAWindow*, const char*))                                                  \
    X(pfnMofSFromTable, double(double, double))                                                           \
    X(pfnFreeMofSTable, void())                                                                           \
    X(pfnWriteWormChainMofSTable, void())                                                                 \
    X(pfnBufferSpecies, void(double&, double&))                                                           \
    X(pfnGetWindowDC, TDC*(TXLAWindow*))                                                                  \
    X(pfnReleaseWindowDC, void(TXLAWindow*, TDC*))

struct DistributionDisplayHooks {
    TOLVEX_DISTRIBUTION_DISPLAY_HOOKS(TOLVEX_DECLARE_HOOK)
    // The electrophoresis data flag of the loader (null: no such data).
    const char* pbTwoNumberHeader = nullptr;
};
extern DistributionDisplayHooks DistributionDisplay;

// The plot built from the result arrays (after a distribution was computed or loaded).
void BuildDistributionPlot();
// The plot (re)created with the axis titles of the chosen model; without a plot only the default grid range.
void SetupDistributionPlot();
// The two-dimensional display rebuilt after its projection switches changed.
void BuildSizeShapePlot();
// The shown c(s) re-expressed as c(M) (once).
void ShowMolarMassDistribution();
// Autoscales and renders the plot; its picture, or null without a plot.
TPicture* RedrawDistributionPlot();
// Frees the plot, its curve objects and the result arrays and restores the two-panel layout.
void ResetDistributionData();
