// Simulated annealing on a downhill simplex (Press et al., Numerical Recipes in C, 2nd ed., 10.9, after
// Kirkpatrick, Gelatt and Vecchi, Science 220, 671 (1983)): the simplex steps of fitting/simplex.h, with
// every stored vertex value raised and every trial value lowered by a thermal fluctuation -T yb ln u (u
// uniform from ran1 on idumMarquardt, yb the best value at the start of the temperature), so that uphill
// moves are taken, more often the higher the temperature. The best point ever evaluated is kept apart from
// the simplex.
//
// Not re-entrant: the fit state (fitting/fit_state.h) and ran1's shuffle table are shared. User-interface
// thread only. A fit seeds idumMarquardt = -3 and draws once before its first temperature, so its
// fluctuations repeat from fit to fit.
#pragma once

#include "fitting/simplex.h"

class TXLAWindow;

// One temperature T of the annealing on p[1..ndim+1][1..ndim] with values y[1..ndim+1]. pb[1..ndim] and *yb
// keep the best point ever evaluated (in-out). *iterations is the evaluation budget (in-out): -2 per
// iteration, +1 back when the reflection alone was taken, -ndim per shrink; the run ends when the fluctuated
// values agree within ftol (relative) or the budget is below 0, and then moves the fluctuated-lowest vertex
// to row 1. On return *iterations > 0 means the run converged within its budget. bFitAbort set: returns at
// once, rows not moved. nFitStep = 0. The fluctuated-lowest vertex is shown at each iteration through the
// installed annealing hook.
void AnnealingSimplex(float temperature, TXLAWindow* window, float** p, float* y, int ndim, float* pb,
                      float* yb, float ftol, FitObjective funk, int* iterations);

// AnnealingSimplex with the vertex shown through show (null: nothing shown) instead of the installed hook.
void AnnealingSimplexWithProgress(float temperature, TXLAWindow* window, float** p, float* y, int ndim,
                                  float* pb, float* yb, float ftol, FitObjective funk, int* iterations,
                                  FitVertexHook show);

// Trial step at fluctuation tt (= -T yb, not above 0): ptry = psum fac1 - p[ihi] fac2 with fac1 = (1 -
// fac)/ndim and fac2 = fac1 - fac. A trial value not above *yb makes ptry the best point pb and its value
// *yb. The trial's fluctuated value yflu = ytry - tt ln u (one draw of ran1) replaces row ihi, y[ihi] = ytry,
// *yhi = yflu and the column sums psum[1..ndim] when it is below *yhi. Returns yflu.
float AnnealingTrial(float tt, TXLAWindow* window, float** p, float* y, float* psum, int ndim, float* pb,
                     float* yb, FitObjective funk, int ihi, float* yhi, float fac);

// Temperature number i (0-based) of a schedule of nTemps temperatures falling from maxTemp:
// maxTemp (1 - i/(nTemps - 1))^2, so that the last one is 0. A schedule of one temperature (or fewer) runs at
// maxTemp.
float AnnealingScheduleTemperature(int i, int nTemps, float maxTemp);

// The temperatures of an annealing fit: seeds idumMarquardt (-3 and one draw of ran1), then for each of the
// nSANumberOfTemps temperatures falling from SAmaxTemp counts nFitRun, clears nFitStep, sets fSATemperature
// and runs AnnealingSimplexWithProgress with a budget of nSAItMax; ends after the first temperature whose run
// converged within its budget, or once bFitAbort is set. pb and *yb keep the best point (in-out).
void RunAnnealingSchedule(TXLAWindow* window, float** p, float* y, int ndim, float* pb, float* yb, float ftol,
                          FitObjective funk, FitVertexHook show);

// The hook that AnnealingSimplex calls (SetAnnealingVertexHook).
FitVertexHook AnnealingVertexHook();
// Installs the hook that AnnealingSimplex calls with the fluctuated-lowest vertex at each iteration; returns
// the previous one. nullptr restores the default, ShowBestVertex (fitting/simplex.h).
FitVertexHook SetAnnealingVertexHook(FitVertexHook hook);
