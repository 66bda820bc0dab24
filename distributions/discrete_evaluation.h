// The evaluation of the current discrete-species or interacting-system model for every loaded scan: the
// model signal into the fit (ppfFit) with the linearly determined amplitudes, time-invariant and radially
// invariant noise and baseline (distributions/linear_amplitudes.h). The single entry of Run for the discrete
// models, of the scan loaders and the synthetic data, and of every evaluation of the fit objective.
//
// Two paths: non-interacting species (and the nonideal multiple-species model) get one CLammIdeal solution
// per species (EvaluateModelWithCLammIdeal); every other model takes the variant-solver path
// (distributions/variant_evaluation.h). Both end in the common tail: the linear solve chosen by the noise,
// amplitude and baseline flags, the nonlinear-detection transform and, for intensity data, the conversion
// of the absorbance model into transmitted intensity.
//
// Boxes that would repeat at every evaluation of a fit appear once per Run or Fit: an evaluation outside a
// fit is one Run; a fit (bFitRunning) counts from its first evaluation, or from ResetOncePerRunMessages.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "numerics/hook_list.h"

#include "platform/dialogs.h"

class CLammIdeal;
class TXLAWindow;

extern float fLoadingFraction; // fraction of the total loading signal of the species being simulated

// Services of parts of the program above this library; each is null until its owner installs it (then
// nothing is done at that point).
// pfnApplyNonlinearDetectionForFit, pfnUpdateNonlinearDetectionFit: the nonlinear detection transform of
//   fluorescence data (coefficient, power-law baseline, show the transformed data) and the fit in that
//   scale after a new evaluation.
// pfnBufferAmplitude: the buffer-mismatch model's amplitude.
// pfnDiagnostics: the diagnostics log.
#define TOLVEX_DISCRETE_EVALUATION_HOOKS(X)                                                                \
    X(pfnRepaint, void(TXLAWindow*))                                                                      \
    X(pfnApplyNonlinearDetectionForFit, void(float, float, int))                                          \
    X(pfnUpdateNonlinearDetectionFit, void())                                                             \
    X(pfnBufferAmplitude, double())                                                                       \
    X(pfnDiagnostics, void(TXLAWindow*, const char*))

struct DiscreteEvaluationHooks {
    TOLVEX_DISCRETE_EVALUATION_HOOKS(TOLVEX_DECLARE_HOOK)
};
extern DiscreteEvaluationHooks DiscreteEvaluationServices;

void EvaluateDiscreteModel(TXLAWindow* window);
// The CLammIdeal path keeps each species' solver arrays, output table and fit rows from one evaluation of a
// fit to the next (each evaluation's solver takes them over, its grid placed in them as in new ones); an
// evaluation outside a fit, and the release of the scan set, release them. 0: a new solver and new arrays at
// every evaluation (the same results).
extern uint8_t bKeepSpeciesSolvers;
void ReleaseSpeciesSolvers();
// The species whose arrays are kept now.
int KeptSpeciesSolvers();
// Whether EvaluateDiscreteModel simulates the chosen model: the discrete species and the self-associating,
// hetero-associating and nonideal systems. A continuous distribution, a boundary analysis or the per-scan
// exponentials come only from their own Run (the distribution is computed there, no parameter holds it).
bool DiscreteEvaluationHasModel();
// The CLammIdeal path; called by EvaluateDiscreteModel.
void EvaluateModelWithCLammIdeal(TXLAWindow* window);
// The linear solve of the common tail for the current noise, amplitude and baseline flags (one of the ten
// routines of distributions/linear_amplitudes.h).
typedef void (*LinearSolveVariant)();
LinearSolveVariant ChooseLinearSolve();
// The common tail of both paths: linear solve, detection transform, intensity conversion, bFitAvailable.
void FinishDiscreteEvaluation(TXLAWindow* window);

// The positions in scan order of the scans the result fits: the current set of the time-dependent analysis
// while it runs, else 2..nScans when the first scan is the experimental initial distribution, else the time
// window of the light-scattering time course, else 1..nScans. (The fit information and the display reach it
// through FittedScanPositions of fitting/fit_info.h.)
void ResultScanPositions(int& first, int& last);
// The rmsd of data minus fit over the fit-limit points of the fitted scans (ResultScanPositions); 0 without
// points. Sets fCurrentRmsd and fRmsdPoints.
double ScanSetRmsd();

// Amplitude of species k for a simulation (the stored total on the first included species, fractions on
// the others; 1.0 for a zero amplitude when the amplitudes are solved; 0 when not included); the species'
// fraction of the total into *pFraction when given.
float SpeciesLoadingAmplitude(int k, float* pFraction = nullptr);
// D of species k in cm^2/s: the stored D (1e-7 cm^2/s), or from s and M by Svedberg's relation while species are
// given by M and slot k holds a species' molar mass (HoldsSpeciesMorD; light-scattering radii and cumulants are
// taken as stored).
double SpeciesDiffusion(int k);
int FirstIncludedSpecies(); // 0 when none
// The last species k stands for the buffer mismatch: included, amplitude 1 when the amplitudes are solved (the
// linear solve stores the buffer's own), else the stored buffer amplitude; its sedimentation is set up.
void SetUpBufferMismatchSpecies(int k);

// The boxes and log lines shown once per Run or Fit appear again.
void ResetOncePerRunMessages();
// Shows text in a box once per Run or Fit; the key tells the messages apart. True when shown now.
enum class OncePerRun { kVariableSpeed, kSelfAssocInhomogeneous, kSelfAssocEquilibrium, kHeteroEquilibrium,
                        kStepInhomogeneous, kNoSimulation, kStandInSolver, kCount };
bool ShowOncePerRun(OncePerRun key, const char* text, const char* caption, TBoxIcon icon = TBoxIcon::None);
// Writes text to the diagnostics log once per Run or Fit.
void LogOncePerRun(TXLAWindow* window, OncePerRun key, const char* text);
