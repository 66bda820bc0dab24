// Stand-ins for the services that the distribution options and the special options call but that belong to
// the distribution display, the time-dependent fits, the chi-square maps and the inhomogeneous-solvent model.
// Each records its call in vPendingEngineCalls (app/pending/analysis_engines.h) and does nothing else, until
// its owner replaces it.
#pragma once

#include <string>

#include "platform/dc.h"

class TXLAWindow;

// ---- the distribution panel ----
// Deletes the integration button of the distribution panel.
void RemoveIntegrateButton();

// ---- the time-dependent apparent s and M ----
extern int nScansPerSet; // scans per set of the time-dependent fit (4)
// Growing sets (scans 1..i) and sliding sets of nScansPerSet scans; true on success.
bool FitTimeDependentSM(TXLAWindow* pWindow);
bool FitTimeDependentSMdcdt(TXLAWindow* pWindow);
// The apparent-M-against-time plot as a picture (the stand-in returns an empty one).
TPicture RenderTimeDependentPlot();
// Frees the arrays, vectors, curves and plot of that analysis.
void FreeTimeDependentSM();

// ---- the chi-square maps, each written to file ----
void ChiSquareMapSM(TXLAWindow* pWindow, const std::string& path, float sMin, float sMax, float sStep, float mMin,
                    float mMax, float mStep, float level, float s1Start, float s2Start);
void ChiSquareMapK(TXLAWindow* pWindow, const std::string& path, float lgKMin, float lgKMax, float lgKStep);
void ChiSquareMapS1S2(TXLAWindow* pWindow, const std::string& path, float s1Min, float s1Max, float s1Step,
                      float s2Min, float s2Max, float s2Step, float level, float s1Start, float s2Start);

// ---- the residuals per scan: iWorstScan ----
#include "app/display_plots.h"

// ---- the switches of the inhomogeneous-solvent model that Set v*rho reads and sets ----
struct TInhomogeneousSolventSwitches {
    bool bModelOn = false;       // the model is on
    bool bBufferFixed = false;   // it fixes the buffer density and viscosity
    bool bGradientOption = false; // its density-gradient option is on
    bool bFitVbar = false;       // the partial-specific volume of the macromolecule floats
    float fApparentVbar = 0.73f; // the apparent partial-specific volume, ml/g
};
// The stand-in keeps its own copy; the model on and the buffer fixed follow
// InhomogeneousSolvent.bInhomogeneousSolvent (fitting/inhomogeneous_solvent.h).
TInhomogeneousSolventSwitches& InhomogeneousSolventSwitches();
