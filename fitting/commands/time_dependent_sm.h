// The apparent s and M of the first species followed over the run: the discrete-species model is fitted
// again and again to growing sets of scans (1..i) or to moving sets of nScansPerSet + 1 scans whose first
// scan serves as the experimental initial profile; each set gives one point (time, M or D, s). The points go
// to two two-column files in the folder of the loaded data and to a plot of apparent M against time.
//
// Each set runs two fits; a fit ended by a key press ends the analysis, the points finished so far are
// written and plotted. The analysis sets fLammTolerance to 0.001 and keeps it. User-interface thread only.
#pragma once

#include "distributions/scan_initial_profile.h"
#include "fitting/time_dependent_fit.h"
#include "platform/dc.h"

class TXLAWindow;
class CWINPlot;

extern int nScansPerSet;                   // W, scans per moving set (4)
extern int nTimeDependentScans;            // nScans when the analysis started
extern int nTimeDependentPoints;           // points computed by the last analysis
extern float* pfTimeDependentTime;         // [1..nTimeDependentScans - 1] s
extern float* pfTimeDependentM;            // M (or D) of species 1
extern float* pfTimeDependentS;            // s of species 1
extern char bTimeDependentIncreasingSets;  // the growing sets ran (selects the file names)
extern CWINPlot* pMwOfTimePlot;            // apparent M against time

constexpr float kTimeDependentTolerance = 0.001f;

// Growing sets 1..2, 1..3, ..., 1..nScans; "MW(t).dat" and "S(t).dat". False with fewer than two scans.
bool FitTimeDependentSM(TXLAWindow* pWindow);
// Sets 1..i for i up to W, then k..k + W with scan k as initial profile; "MWdcdt.dat" and "Sdcdt.dat".
bool FitTimeDependentSMdcdt(TXLAWindow* pWindow);

// The fit each set runs twice (RunFit unless replaced); returns the previous one.
using SetFitFunction = bool (*)(TXLAWindow*);
SetFitFunction SetTimeDependentSetFit(SetFitFunction fit);

// The curve (time, M) and its plot from the first n points, and the two files.
void BuildTimeDependentPlot();
// Autoscaled and rendered picture of the plot; an empty picture without a plot.
TPicture RenderTimeDependentPlot();
// Releases the arrays, the curve and the plot.
void FreeTimeDependentSM();
