// The per-scan exponential model of sedimentation-equilibrium scans: one ideal species whose scans, each at
// its own rotor speed and temperature, are exponentials in r^2 with their own non-negative amplitude and one
// shared buoyant molar mass. Time-invariant noise (one offset per radius, common to all scans) and radially
// invariant noise (one offset per scan) are eliminated algebraically:
//   y_i(r) = x_i K_i(r) + TI(r) + RI_i,   K_i(r) = exp((r^2 - rref^2) Mb w_i^2 / (2 R T_i)).
// Centring the data and every kernel over the scans and over the fit range removes both noises; with the
// time-invariant noise eliminated, amplitude k enters scan j through h_kj = delta_kj K_j - K_k / N, and the
// non-negative amplitudes come from NNLS on the normal equations of the h.
//
// The normal equations are the distribution problem's block (distributions/normal_equations.h) sized for N
// unknowns, one per scan; the kernels are this model's own (one row per scan on the common grid).
// Arrays are 1-based. User-interface thread only.
#pragma once

#include "numerics/hook_list.h"

class TXLAWindow;

extern char bEqFitRunning;        // a fit evaluates the model: no allocation, release or fit building
extern double dEqBuoyantMass;     // g/mol, used by the last run
extern double dEqReferenceRadius; // cm, reference radius of the exponentials

// exp((r^2 - rref^2) Mb w^2 / (2 R (T + 273.15))), w = rpm 2 pi / 60, R = 8.314472e7 erg/(mol K).
double EqExponential(double r, double buoyantMass, double rpm, double temperature, double referenceRadius);

// Amplitudes, noise and fit for the current parameters; fFitRmsd (fCurrentRmsd) holds the rmsd.
void RunPerScanExponentialModel(TXLAWindow* window);
// Nelder-Mead on the molar mass (or D) of species 1 with a complete run as the objective.
void FitPerScanExponentialModel(TXLAWindow* window);

// The amplitude of scan i after the last run (0 without one).
double EqAmplitude(int scan);
// Objective evaluations of the last fit.
long EqFitEvaluations();

// Services of the display (null: nothing is done).
#define TOLVEX_PER_SCAN_EXPONENTIAL_HOOKS(X)                                                               \
    X(pfnDrawText, void(TXLAWindow*, int, int, const char*))                                              \
    X(pfnRepaint, void(TXLAWindow*))

struct PerScanExponentialHooks {
    TOLVEX_PER_SCAN_EXPONENTIAL_HOOKS(TOLVEX_DECLARE_HOOK)
};
extern PerScanExponentialHooks PerScanExponentialServices;
