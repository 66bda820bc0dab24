// Marquardt-Levenberg fit of the discrete-species model: the driver of the steps of fitting/marquardt.h over
// the packed parameters (fit_packing.h), with the fit information, the best-parameter backup, the progress
// bar and at the end the covariance matrix written to "covariance.txt" in the program folder. The continuous
// fits use mlmin and mlcof through Contimlmin and Contimlcof. User-interface thread only.
#pragma once

#include "fitting/marquardt.h"

class TXLAWindow;

// Curvature alpha and gradient beta of chi2 at a[1..n] (normalised), by forward differences of funk; chi2
// into *chisq. False on a zero differential (message or batch code) or an interruption.
bool mlcof(TXLAWindow* pWindow, double* a, int n, double** alpha, double* beta, double* chisq,
           FitObjective funk);
// One Marquardt step at *alamda (< 0: initialise with 0.01; 0: the final call, covariance into covar).
// Returns false when interrupted or when mlcof failed.
bool mlmin(TXLAWindow* pWindow, double* a, int n, double** covar, double** alpha, double* chisq,
           FitObjective funk, double* alamda);
bool Contimlcof(TXLAWindow* pWindow, double* a, int n, double** alpha, double* beta, double* chisq,
                FitObjective funk);
bool Contimlmin(TXLAWindow* pWindow, double* a, int n, double** covar, double** alpha, double* chisq,
                FitObjective funk, double* alamda);

// The fit. False for a null window or failed preconditions; true otherwise.
bool MLOptimize(TXLAWindow* pWindow);
// MLOptimize with another objective of the packed parameters (tests).
bool MLOptimizeWith(TXLAWindow* pWindow, FitObjective funk);
