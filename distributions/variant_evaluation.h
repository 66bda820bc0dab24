// The variant-solver path of the discrete model evaluation (distributions/discrete_evaluation.h): buffer
// mismatch, light-scattering or equilibrium data, an experimental initial distribution or a nonideal first
// species, the rapidly self-associating and nonideal single-species models, and A + B <-> AB. It prepares
// the simulation arrays and the Lamm solver state, chooses per species between the variant Lamm solvers,
// the analytical boundaries, the light-scattering model and the equilibrium kernel, retries failed
// solutions with other settings, and ends in the common tail.
//
// The variant solvers live in a library above this one and are installed into VariantSolvers. While one is
// missing, a species that needs it contributes nothing and the diagnostics log says so once per Run.
#pragma once

#include "numerics/hook_list.h"

class TXLAWindow;

// ---- evaluation state of this path ----
extern char bSkipFirstScan;     // the first scan in scan order is the experimental initial distribution
extern char bGridSizeFallback;  // the dynamic grid rule fell back to nGridSize (f/f0 < 0.5)
extern char bLastRetry;         // the last retry of a failed solution runs
extern float fGridSizeUniform, fGridSizeMovingFrame, fGridLeftRadius; // of the dynamic grid rule

// The variant Lamm solvers: each steps the profile on the simulation arrays from the solver state and calls
// RecordSimulatedScans after every step, setting bSolverTridiagError / bSolverDiscretizationError when it
// fails. Null: not available.
#define TOLVEX_VARIANT_SOLVER_HOOKS(X)                                                                     \
    X(pfnRunAdaptiveLammSolver, void())                                                                   \
    X(pfnMovingFrameLammRun, void())                                                                      \
    X(pfnMovingFrameLammOutput, void())                                                                   \
    X(pfnRunSelfAssocMovingGridLamm, void())                                                              \
    X(pfnNonlinearLammRun, void())                                                                        \
    X(pfnRunHeteroAssociationLamm, void())

struct VariantSolverHooks {
    TOLVEX_VARIANT_SOLVER_HOOKS(TOLVEX_DECLARE_HOOK)
};
extern VariantSolverHooks VariantSolvers;

// One discrete light-scattering species for the correlation model: amplitude, D (cm^2/s) and, for the
// cumulant form, the second to fourth cumulants.
struct DlsSpeciesModel {
    double dAmplitude = 0;
    double dD = 0;
    double adCumulant[5] = {}; // [2..4]
};
// The light-scattering correlation model of one species (ComputeDlsModel of fitting/dls_model.h; tests
// install a recorder).
extern void (*pfnComputeDlsModel)(const DlsSpeciesModel& species);

void EvaluateWithVariantSolvers(TXLAWindow* window);

// The finite-element algorithm threshold s* (S) for the last scan's rotor speed: S / (rpm / 30000)^2 with
// S = fSNormWhenOptimized when the time-invariant grid optimisation and the automatic grid size are on (and
// no zone model), else fSNormAutoChange; bPlain always takes fSNormAutoChange.
double FEAlgorithmThreshold(bool bPlain = false);
// Below s* the Claverie algorithm, above it the moving hat (bPlain: the self-association rule, equal
// counts as above); the Lamm settings keep the switch. Resizes the arrays on a switch.
void ApplyFEAlgorithmRule(double s, bool bPlain = false);

// The dynamic grid size of a species (s in S, D in cm^2/s): boundary arrival time t at the left fit limit,
// sigma = sqrt(D t), the uniform size N0 and the moving-frame size.
struct DynamicGridSize {
    bool bFallback = false; // f/f0 < 0.5: nGridSize is used
    double dTime = 0, dSigma = 0, dLeftRadius = 0;
    int nUniform = 0, nMovingFrame = 0;
};
DynamicGridSize ComputeDynamicGridSize(double s, double D);
