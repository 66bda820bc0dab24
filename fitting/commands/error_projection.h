// Confidence limits of single parameters of a discrete-species fit by error projection, and maps of the best
// attainable rmsd over a grid of one or two fixed parameters. Both rest on the constrained refit: with some
// parameters held at chosen values, all other floating parameters are fitted again by the restarted simplex,
// and the rmsd of that refit is the value of the map or the test statistic of the projection.
//
// The operations fix their parameters (slot flag and per-species or model flag cleared) and leave them fixed,
// so that the next Fit does not float them. User-interface thread only.
#pragma once

#include <string>

#include "fitting/rmsd_map.h"

class TXLAWindow;

// The rmsd after refitting every floating parameter: -1 when bFitAbort is set on entry, 0 without a window or
// when the fit preconditions fail, one model evaluation when nothing floats. Leaves the parameters at the best
// vertex, the model evaluated there and the parameters saved (TmpSaveBestParams with 0).
float ConstrainedRefit(TXLAWindow* pWindow);

// The refit the searches and maps call (ConstrainedRefit unless replaced); returns the previous one.
using RefitFunction = float (*)(TXLAWindow*);
RefitFunction SetConstrainedRefit(RefitFunction refit);

// Limits of a confidence search that ended without reaching the critical rmsd.
constexpr int kLimitSearchMaxRefits = 200;  // refits per side
constexpr int kLimitSearchMaxSteps = 1000;  // test intervals away from the start value

// Searches the two values of s (slot 5, pfS[1]) or of M or D (slot 1, pfMorD[1]) of species 1 at which the
// constrained refit reaches the critical rmsd within 1e-6, stepping by the test interval and halving and
// reversing the step at every crossing. A limit not reached (a refit that returned -1 ends the search; 200
// refits or 1000 intervals end a side) leaves its output unchanged. Afterwards the parameter vector is as
// before the search and the parameter fixed. Returns false when a key press ended the search.
bool ConfidenceLimitS(TXLAWindow* pWindow, float step, float criticalRmsd, float& lower, float& upper);
bool ConfidenceLimitM(TXLAWindow* pWindow, float step, float criticalRmsd, float& lower, float& upper);

// rmsd maps of the constrained refit (fitting/rmsd_map.h): the full maps at level 0, else the contour line
// rmsd = level. A step <= 0 or a maximum below its minimum is refused with
// "invalid map range" ("ERROR"). The map tightens fLammTolerance tenfold and clears bShowSimulationProgress
// for its duration.
void ChiSquareMapS1S2(TXLAWindow* pWindow, const std::string& path, float s1Min, float s1Max, float s1Step,
                      float s2Min, float s2Max, float s2Step, float level, float s1Start, float s2Start);
void ChiSquareMapSM(TXLAWindow* pWindow, const std::string& path, float sMin, float sMax, float sStep, float mMin,
                    float mMax, float mStep, float level, float sStart, float mStart);
// lg(K) from the minimum to the maximum; rows (lg K, rmsd).
void ChiSquareMapK(TXLAWindow* pWindow, const std::string& path, float lgKMin, float lgKMax, float lgKStep);

// The progress line "%d: (%.2f , %.2f) %f" at x 350 and y 20 k + 10, k running 1..15 and then again from 1.
void ShowMapPoint(TXLAWindow* pWindow, float first, float second, float rmsd, int row);
void ResetMapPointLine(); // the next line is drawn at k = 1
