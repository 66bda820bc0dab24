/*
 * Evaluates a sedimentation, equilibrium or light-scattering model by summing species
 * contributions into the fit, or by leaving each in its species signal when a linear solve
 * follows. EvaluateWithVariantSolvers prepares arrays, parameters and a cleared fit, then hands
 * over to the discrete-species loop, the self-association family or the hetero-association model.
 * Each of these fills the global solver state, lays the starting profile on the simulation grid
 * and calls either a closed-form boundary or a solver reached through VariantSolvers. Nearly
 * everything passes through globals, so order matters: the algorithm and grid size come first,
 * then the arrays, then the profile, then the solver.
 */
#include "distributions/variant_evaluation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/cell_limits.h"
#include "data/initial_profile.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/discrete_solution.h"
#include "distributions/distribution_kernels.h"
#include "distributions/linear_amplitudes.h"
#include "distributions/scan_recording.h"
#include "distributions/simulation_arrays.h"
#include "fitting/discrete_geometry.h"
#include "fitting/dls_model.h"
#include "fitting/equilibrium_kernel.h"
#include "fitting/fit_state.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/lamm_error_report.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/reaction_model.h"
#include "fitting/run_state.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_settings.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"
#include "platform/window.h"

// Raised when the first scan is copied as the initial profile, and kept between evaluations until
// the experimental initial distribution is switched off.
char bSkipFirstScan = 0;
char bGridSizeFallback = 0;
char bLastRetry = 0;
// Results of the last ComputeDynamicGridSize that did not fall back. They are 0 before that, which
// is why the retries test them for > 0 and otherwise keep the size in use.
float fGridSizeUniform = 0, fGridSizeMovingFrame = 0, fGridLeftRadius = 0;
VariantSolverHooks VariantSolvers;

namespace {

// The correlation model of fitting/dls_model.h for one discrete species (the fourth cumulant has no place in
// that model and is left out).
void ComputeDlsSpeciesModel(const DlsSpeciesModel& species) {
    // ComputeDlsModel takes no arguments, so the species is handed over in globals that must be
    // set before the call. The single D serves both as the current D and as the cumulant mean.
    dDlsAmplitude = species.dAmplitude;
    dCurrentD = species.dD;
    dDlsCumulantMeanD = species.dD;
    dDlsCumulantMu2 = species.adCumulant[2];
    dDlsCumulantMu3 = species.adCumulant[3];
    ComputeDlsModel();
}

} // namespace

// Replaceable entry point; it may be null, in which case the species loop adds no correlation
// model.
void (*pfnComputeDlsModel)(const DlsSpeciesModel& species) = &ComputeDlsSpeciesModel;

namespace {

// Turns rpm into rad/s: 50000 rpm is about 5236 rad/s.
constexpr double kTwoPiOver60 = 2.0 * M_PI / 60.0;

TWindow* MainWindow() {
    TApplication* app = GetApplication();
    return app ? app->GetMainWindow() : nullptr;
}

enum class Solver { kAdaptive, kMovingFrame, kSelfAssoc, kNonlinear, kHetero };

const char* SolverName(Solver s) {
    switch (s) {
    case Solver::kAdaptive: return "RunAdaptiveLammSolver";
    case Solver::kMovingFrame: return "MovingFrameLammRun";
    case Solver::kSelfAssoc: return "RunSelfAssocMovingGridLamm";
    case Solver::kNonlinear: return "NonlinearLammRun";
    case Solver::kHetero: return "RunHeteroAssociationLamm";
    }
    return "";
}

// Runs a variant solver; a missing one contributes nothing and is named once per Run in the log.
void RunSolver(TXLAWindow* window, Solver which) {
    // The run is not marked as failed when the hook is empty. The error flags stay as
    // StartVariantSolution cleared them, so an absent solver does not set off the retries either.
    void (*run)() = nullptr;
    switch (which) {
    case Solver::kAdaptive: run = VariantSolvers.pfnRunAdaptiveLammSolver; break;
    case Solver::kMovingFrame: run = VariantSolvers.pfnMovingFrameLammRun; break;
    case Solver::kSelfAssoc: run = VariantSolvers.pfnRunSelfAssocMovingGridLamm; break;
    case Solver::kNonlinear: run = VariantSolvers.pfnNonlinearLammRun; break;
    case Solver::kHetero: run = VariantSolvers.pfnRunHeteroAssociationLamm; break;
    }
    if (run) {
        run();
        return;
    }
    char text[160];
    std::snprintf(text, sizeof text, "%s is not available: the species of this model contribute nothing\n",
                  SolverName(which));
    LogOncePerRun(window, OncePerRun::kStandInSolver, text);
}

void MovingFrameOutput() {
    if (VariantSolvers.pfnMovingFrameLammOutput) VariantSolvers.pfnMovingFrameLammOutput();
}

// Storage index of the scan latest in time. Its speed stands for the final rotor speed throughout
// this code.
int LastScan() { return pnScanOrder[nScans]; }
double LastRpm() { return pScanHeaders[LastScan()].fRotorSpeed; }
// Result in rad^2/s^2; 50000 rpm gives about 2.74e7. Multiplied by s in Svedberg and 1e-13 it
// becomes a rate in 1/s.
double OmegaSquared(double rpm) { return (rpm * kTwoPiOver60) * (rpm * kTwoPiOver60); }

// Decides where contributions go: true means one signal per species on the common radial grid,
// false means they are added straight into ppfFit.
bool LinearSolveFollows() { return SolutionIntoSpeciesSignal(); }

void ResizeToGridSizeInUse() {
    // A resize drops every array's content, so it is done only when the size differs.
    if (SimulationArraysSize() != LammSolverState.nGridSizeInUse) ResizeSimulationArrays(LammSolverState.nGridSizeInUse);
}

int ClampGridSize(double n) {
    return std::clamp(int(std::floor(n)), nGridLowerLimit, nGridUpperLimit);
}

// The acceleration of the first scan: duration below 10 s means no acceleration phase.
void SetAcceleration() {
    // Without the ramp switch, or for light scattering, the acceleration fields are left
    // untouched. With a ramp of 10 s or more dRotorSpeed is not set here.
    if (!bRampRotorSpeed || bDlsData) return;
    const ScanHeader& first = pScanHeaders[pnScanOrder[1]];
    TLammSolverState& ls = LammSolverState;
    ls.bAccelerating = 1;
    ls.dAccelerationEndTime = first.dAccelerationDuration;
    ls.dAccelerationRate = first.dAccelerationRate;
    ls.dFinalRotorSpeed = LastRpm();
    ls.dMaxStepDuringAcceleration = 10.0;
    if (ls.dAccelerationEndTime < 10) {
        ls.dAccelerationEndTime = 0;
        ls.bAccelerating = 0;
        ls.dRotorSpeed = ls.dFinalRotorSpeed;
    }
}

// The solver state before a variant solver runs; from time 0 and scan 1 for the retries.
void StartVariantSolution(TXLAWindow* window, bool bTimeOffset, bool bRetry = false) {
    LammSolverState.bSimulationRunning = 1;
    LammSolverState.nTimeSteps = 0;
    LammSolverState.dSimTime = 0;
    // A retry ignores the profile's own time and the sedimentation start time and begins again at
    // 0.
    if (!bRetry) {
        if (bExperimentalInitialDistribution) LammSolverState.dSimTime = InitialProfileHeader.dTime;
        else if (bTimeOffset && SedimentationStartTime() != 0) LammSolverState.dSimTime = SedimentationStartTime();
    }
    // An ordinary start may begin at scan 2, when scan 1 serves as the initial profile. The next
    // scan's time then becomes the first step limit.
    iNextScan = bRetry ? 1 : iFirstSimulatedScan;
    const ScanHeader& h = pScanHeaders[pnScanOrder[iNextScan]];
    dNextScanTime = h.dTime;
    bAbort = false;
    LammSolverState.bStepLimitActive = 1;
    LammSolverState.dStepLimitTime = dNextScanTime;
    LammSolverState.dTimeStep = LammSolverState.dInitialTimeStep;
    LammSolverState.pSolverWindow = window;
    // The three step-control levels scale together: with dMaxDcOverC = 0.1 the upper level is 0.1,
    // the target 0.02 and the lower 0.005.
    LammSolverState.dAdjustDtMaxIncrease = dMaxDcOverC;
    LammSolverState.dMinDcOverC = 0.05 * dMaxDcOverC;
    LammSolverState.dTargetDcOverC = 0.2 * dMaxDcOverC;
    // Cleared before each attempt, so that ErrorFlagsSet tells about the latest attempt alone.
    LammSolverState.bTridagFailed = 0;
    LammSolverState.bDiscretizationFailed = 0;
}

// Messages after a variant solution.
void ReportVariantSolution(bool bDiscretizationEveryTime) {
    // The run is marked as failed before any dialog opens, and also when the dialog is then held
    // back.
    if (LammSolverState.bTridagFailed) FailRun(LammSolverFailure(kLammTridagFailed));
    if (LammSolverState.bDiscretizationFailed) FailRun(LammSolverFailure(kLammStepControlFailed));
    if (LammSolverState.bTridagFailed) {
        PlayErrorSound();
        MessageBox(MainWindow(), "singular tridiagonal matrix!", "ERROR in simulation");
        AfterDialogHook();
    }
    if (LammSolverState.bDiscretizationFailed) {
        // Evaluated before the warned flag is raised, so the first failure in a fit is still shown
        // and later ones are silent. Outside a fit, or with bDiscretizationEveryTime, the message
        // comes each time.
        const bool show = bDiscretizationEveryTime || !bFitRunning || !bDiscretizationWarned;
        if (bFitRunning) bDiscretizationWarned = 1;
        if (show) {
            PlayInfoSound();
            MessageBox(MainWindow(), "change grid size and readjust max dc/c", "DISCRETIZATION ERROR",
                       TBoxButtons::Ok, TBoxIcon::Warning);
        }
    }
}

// The loading on the simulation grid: the experimental initial distribution (baseline off, negatives 0,
// times fraction), or uniform, or with bBand the lamella of the zone models at the meniscus: the amplitude
// within fLamellaWidth of the first node and 0 beyond, or, with bInvertBand (buffer lamella over the
// sample), 0 within it and the amplitude from its edge on.
void InitialGridProfile(double amplitude, double fraction, bool bExperimental, bool bBand) {
    const int n = SimulationArraysSize();
    // Without arrays there is no grid to fill, and the call does nothing.
    if (n < 1) return;
    if (bExperimental && nInitialProfilePoints > 0) {
        ResampleCurveToDouble(n, pdSimRadius, pdSimProfile, nInitialProfilePoints, pfInitialRadius,
                              pfInitialSignal);
        for (int i = 1; i <= n; ++i) {
            // With baseline 0.05 and fraction 0.5 a signal of 0.45 loads 0.2, while a signal of
            // 0.03 falls below the baseline and loads 0.
            double c = pdSimProfile[i] - fBaseline;
            pdSimProfile[i] = c < 0 ? 0 : c * fraction;
        }
        return;
    }
    // The edge is measured from the first grid node, so a start at 6.0 and a width of 0.1 put it
    // at 6.1. The comparisons below differ (< against <=) so that a node exactly on the edge gets
    // the amplitude in both band forms.
    const double edge = pdSimRadius[1] + fLamellaWidth;
    for (int i = 1; i <= n; ++i) {
        double c = amplitude;
        if (bBand && bInvertBand)
            c = pdSimRadius[i] < edge ? 0.0 : amplitude;
        else if (bBand)
            c = pdSimRadius[i] <= edge ? amplitude : 0.0;
        pdSimProfile[i] = c;
    }
}

// With the first scan as the initial profile no solver records that scan, yet the linear solves (TI noise,
// amplitudes) sum over every scan: the species' signal of the first scan is the profile the simulation
// starts from, still on the grid when this is called.
void InitialScanSpeciesSignal(int k) {
    // Applies only when scan 1 is skipped and a linear solve follows. It has to be called after
    // InitialGridProfile and before the solver, which works in the same pdSimProfile.
    if (!bExperimentalInitialDistribution || iFirstSimulatedScan != 2 || !LinearSolveFollows()) return;
    const int n = SimulationArraysSize();
    if (k < 1 || k > 4 || !pppfSpeciesSignal[k] || n < 1 || !pdSimRadius || !pdSimProfile) return;
    ResampleCurveFromDouble(nGridPoints, pfGridRadius, pppfSpeciesSignal[k][pnScanOrder[1]], n, pdSimRadius,
                            pdSimProfile);
}

// Preparation steps 1-2: meniscus and bottom, the arrays and the grid; false when nothing can be simulated.
bool PrepareArrays(TXLAWindow* window) {
    // Light-scattering models need no radial simulation grid, so neither the cell limits nor the
    // arrays are checked for them.
    if (bDlsData) return true;
    if (fMeniscus == 0 || fBottom == 0) {
        MessageBox(MainWindow(), "set Meniscus and Bottom first", "");
        FailRun("meniscus and bottom are not set");
        return false;
    }
    if (!SimulationArraysExist()) {
        AllocSimulationArrays();
    } else {
        if (SimulationArraysSize() != LammSolverState.nGridSizeInUse) ResizeSimulationArrays(LammSolverState.nGridSizeInUse);
        // The moving-frame blocks exist only with the moving hat. After a change of algorithm the
        // size may already match while these blocks are missing, and the resize allocates them.
        if (bMovingHatAlgorithm && !ppdMovingFrameWork[0]) ResizeSimulationArrays(LammSolverState.nGridSizeInUse);
        // The first node should lie on the meniscus; a shift above 1e-5 cm means the grid was
        // built for another value.
        if (SimulationArraysExist() && pdSimRadius && std::fabs(pdSimRadius[1] - fMeniscus) > 1e-5)
            BuildSimulationGrid();
    }
    if (!SimulationArraysExist()) {
        FailRun("the simulation arrays could not be allocated");
        return false;
    }
    return true;
}

// Preparation steps 4-5: the experimental initial distribution and the first simulated scan.
void PrepareInitialDistribution(TXLAWindow* window) {
    if (!bExperimentalInitialDistribution) bSkipFirstScan = 0;
    const int first = pnScanOrder[1];
    // Taken from the first scan only while no profile is present. The nonzero point count set
    // below keeps this copy for later evaluations, and the two vectors stay allocated in the
    // globals.
    if (bExperimentalInitialDistribution && nInitialProfilePoints == 0) {
        const int n = pnScanPoints[first];
        pfInitialRadius = vector(1, n);
        pfInitialSignal = vector(1, n);
        for (int p = 1; p <= n; ++p) {
            pfInitialRadius[p] = ppfRadius[first][p];
            pfInitialSignal[p] = ppfSignal[first][p];
            // The scan is not simulated, so its fit is set equal to its data and it adds no
            // residual.
            ppfFit[first][p] = ppfSignal[first][p];
        }
        nInitialProfilePoints = n;
        InitialProfileHeader = pScanHeaders[first];
        bInitialIsFirstScan = 1;
        bSkipFirstScan = 1;
    }
    // Worked out anew in each evaluation: 2 when the first scan is the starting profile, otherwise
    // 1. InitialScanSpeciesSignal and StartVariantSolution rely on it.
    iFirstSimulatedScan = 1;
    if (bSkipFirstScan && bExperimentalInitialDistribution) {
        iFirstSimulatedScan = 2;
        for (int p = 1; p <= pnScanPoints[first]; ++p)
            ppfFit[first][p] = ppfSignal[first][p];
    }
    // Contributions are added with +=, so the fit must be 0 for each simulated scan before the
    // first species. The skipped scan keeps its data.
    for (int n = iFirstSimulatedScan; n <= nScans; ++n) {
        const int s = pnScanOrder[n];
        for (int p = 1; p <= pnScanPoints[s]; ++p)
            ppfFit[s][p] = 0;
    }
    if (bShowSimulationProgress && DiscreteEvaluationServices.pfnRepaint)
        DiscreteEvaluationServices.pfnRepaint(window);
}

// The model work of every scan added to the fit, or subtracted (a failed attempt's contribution).
void SubtractModelWorkFromFit() {
    // In the linear case nothing was added to the fit, so there is nothing to take back. Otherwise
    // the model work must still hold what the failed attempt recorded, so this runs before the
    // next solver call.
    if (LinearSolveFollows()) return;
    for (int s = 1; s <= nScans; ++s)
        for (int p = 1; p <= pnScanPoints[s]; ++p)
            ppfFit[s][p] -= ppfModelWork[s][p];
}

// One analytical contribution per scan: into the fit through the model work, or into the species signal.
template <class Boundary> void AddAnalyticalBoundary(int k, Boundary boundary) {
    // The scans may be taken in storage order, because each boundary is computed directly from its
    // own time and does not build on the scan before.
    for (int s = 1; s <= nScans; ++s) {
        const double t = pScanHeaders[s].dTime;
        if (LinearSolveFollows()) {
            if (pppfSpeciesSignal[k]) boundary(t, pfGridRadius, pppfSpeciesSignal[k][s], nGridPoints);
        } else {
            // Here the boundary is computed at the scan's own radii, which saves the interpolation
            // from a grid. The model work keeps this species' share separate from the sum in
            // ppfFit.
            boundary(t, ppfRadius[s], ppfModelWork[s], pnScanPoints[s]);
            for (int p = 1; p <= pnScanPoints[s]; ++p)
                ppfFit[s][p] += ppfModelWork[s][p];
        }
    }
}

bool ErrorFlagsSet() { return LammSolverState.bTridagFailed || LammSolverState.bDiscretizationFailed; }

// The solver choice of a Lamm species (speed profile: refused).
void RunLammSolverChoice(TXLAWindow* window, bool bWithOutput) {
    if (bSpeedProfileActive) {
        ShowOncePerRun(OncePerRun::kVariableSpeed, "Cannot account for variable rotor speed in this model!",
                       "ERROR in simulation");
        FailRun("the model cannot account for variable rotor speed");
        return;
    }
    // The moving hat has priority if both switches are set; with neither, no solver runs and the
    // species adds nothing.
    if (bMovingHatAlgorithm) {
        RunSolver(window, Solver::kMovingFrame);
        if (bWithOutput) MovingFrameOutput();
    } else if (bClaverieAlgorithm) {
        RunSolver(window, Solver::kAdaptive);
    }
}

// The Lamm solution of species k with its retries.
void LammSolutionOfSpecies(TXLAWindow* window, int k, double s, double D, double amplitude) {
    bBackDiffusionShutOff = CanShutOffBackDiffusion(s, D);
    // A finely graded bottom is of use only where material sedimenting towards it diffuses back.
    // The profile is already on the grid at this point: uniform loading has the same value at
    // every radius, so moving the nodes does not distort it, as it would a band.
    if (!bBackDiffusionShutOff && bConstantInitialDistribution && !bModelZoneCentrifugation && s > 0) {
        const double T = pScanHeaders[LastScan()].fTemperature + 273.15;
        // T cancels and the two constants give a factor of about 1/2, so sigma is close to omega^2
        // s / (2 D). For 50000 rpm, s = 5 S and D = 5e-7 cm^2/s that is about 13.7 per cm^2.
        const double sigma = OmegaSquared(LastRpm()) / (T * 1.6628944e8) * T * s * 1e-13 * 8.31451e7 / D;
        BuildBottomGradedGrid(sigma);
    }
    LammSolverState.dRotorSpeed = LastRpm();
    StartVariantSolution(window, true);
    // Starts the model work at zero, so that scans the first attempt does not reach subtract
    // nothing if it fails.
    if (!LinearSolveFollows()) {
        for (int sc = 1; sc <= nScans; ++sc)
            for (int p = 1; p <= pnScanPoints[sc]; ++p)
                ppfModelWork[sc][p] = 0;
    }
    InitialScanSpeciesSignal(k);
    if (k == 1 && bModelFlag172) {
        // Raised just for this solver call, so that species 1 runs as the nonideal model inside a
        // discrete one. The species loop allocated the arrays under the same flag beforehand.
        bModelNonidealSingle = 1;
        // the nonideal solver takes species 1 as its monomer (s in S, D in cm^2/s)
        SelfAssociationSpecies = {float(LammSolverState.dSolverS), float(LammSolverState.dSolverD), fOligomerS,
                                  fOligomerD, fMultiS1, fMultiS2, fMultiS3, fMultiD1, fMultiD2, fMultiD3};
        RunSolver(window, bMovingHatAlgorithm ? Solver::kSelfAssoc : Solver::kNonlinear);
        bModelNonidealSingle = 0;
        ResizeToGridSizeInUse();
    } else {
        RunLammSolverChoice(window, false);
    }

    // Retries are limited to sedimentation data with uniform loading, since they start from time 0
    // and scan 1 with a profile that can be laid again from the amplitude alone.
    if (!bExperimentalInitialDistribution && bConstantInitialDistribution && !bDlsData && !bEquilibriumData &&
        ErrorFlagsSet()) {
        // Grid truncation is off for all retries and gets its former value back at the end.
        const uint8_t savedTruncate = bTruncateGrid;
        bTruncateGrid = 0;
        // The order inside matters: the profile is laid again because the failed run changed it,
        // the start clears the error flags, and the old contribution is subtracted before the
        // solver records new model work.
        auto retry = [&](bool bSubtract) {
            InitialGridProfile(amplitude, fLoadingFraction, false, bModelZoneCentrifugation);
            SetAcceleration();
            StartVariantSolution(window, false, true);
            if (bSubtract) SubtractModelWorkFromFit();
            RunLammSolverChoice(window, true);
        };
        retry(true); // attempt 2: the same algorithm
        // Remembered after attempt 2, because both the flags and the algorithm switch change
        // during attempt 3.
        bool bClaverieFailed = ErrorFlagsSet() && bClaverieAlgorithm;
        if (bClaverieFailed) { // attempt 3: the moving hat, then back to the Claverie settings
            bClaverieAlgorithm = 0;
            bMovingHatAlgorithm = 1;
            // The moving hat has its own grid size and work blocks, so the arrays are rebuilt
            // before retry lays the profile on them.
            LammSolverState.nGridSizeInUse = ClampGridSize(fGridSizeMovingFrame > 0 ? fGridSizeMovingFrame : LammSolverState.nGridSizeInUse);
            ResizeSimulationArrays(LammSolverState.nGridSizeInUse);
            retry(true);
            // Read at once, since this decides below whether one more Claverie run is needed.
            // Recorded scans are already in the fit or the species signal, so rebuilding the
            // arrays does not lose them.
            const bool bStillFailing = ErrorFlagsSet();
            bClaverieAlgorithm = 1;
            bMovingHatAlgorithm = 0;
            bFixedTimeStep = 0;
            if (!bStillFailing) {
                // keep the moving-hat result: the arrays are rebuilt only for the next species
            }
            LammSolverState.nGridSizeInUse = ClampGridSize(fGridSizeUniform > 0 ? fGridSizeUniform : LammSolverState.nGridSizeInUse);
            // Repeats the grid choice of the species loop: the optimized grid where back-diffusion
            // can be ignored and no zone is loaded, otherwise a plain resize.
            if (bOptimizeTimeInvariantGrid && CanShutOffBackDiffusion(LammSolverState.dSolverS, LammSolverState.dSolverD) &&
                !bModelZoneCentrifugation)
                BuildOptimizedClaverieGrid(fGridLeftRadius);
            else
                ResizeSimulationArrays(LammSolverState.nGridSizeInUse);
            if (bStillFailing) {
                // bLastRetry is up only while the final attempt runs and is lowered right after
                // it.
                bLastRetry = 1;
                retry(false);
                bLastRetry = 0;
            }
        } else if (ErrorFlagsSet()) {
            // Reached when attempt 2 failed without the Claverie algorithm: no change of algorithm
            // is tried, and the next attempt is already the last.
            bLastRetry = 1;
            retry(false);
            bLastRetry = 0;
        }
        bTruncateGrid = savedTruncate;
    }
    if (bMovingHatAlgorithm) MovingFrameOutput();
    ReportVariantSolution(false);
}

void DiscreteSpeciesLoop(TXLAWindow* window) {
    const int first = FirstIncludedSpecies();
    (void)first;
    fLoadingFraction = 1;
    bAbort = false;
    int included = 0;
    for (int k = 1; k <= nSpecies; ++k)
        if (pnSpeciesIncluded[k]) ++included;
    // An intensity correlation is the square of the summed field terms. With two species (a1 g1 +
    // a2 g2)^2 has a mixed term, so the amplitudes no longer enter linearly and the linear solve
    // is switched off.
    if (bDlsData && included > 1 && !FirstMeasurementIsFieldAcf()) bSolveAmplitudes = 0;
    const bool bLammData = !bDlsData && !bEquilibriumData;
    int nDlsSpecies = 0;
    for (int k = 1; k <= nSpecies && !bAbort; ++k) {
        iCurrentSpecies = k;
        // With a buffer mismatch the last species slot describes the buffer, not a solute, and is
        // set up separately.
        if (bBufferMismatch && k == nSpecies) {
            SetUpBufferMismatchSpecies(k);
            continue;
        }
        const double s = pfS[k];
        // Comes before the grid size, because ComputeDynamicGridSize picks the uniform or the
        // moving-frame count from the algorithm in force.
        if (bAutoFEAlgorithm && bLammData) ApplyFEAlgorithmRule(std::fabs(s));
        if (pnSpeciesIncluded[k] && bLammData) {
            // The size estimate divides by s and needs a positive M or D. Other species, and zone
            // models, use the fixed nGridSize.
            if (bAutoGridSize && !bModelZoneCentrifugation && pfMorD[k] > 0 && s != 0) {
                const DynamicGridSize g = ComputeDynamicGridSize(s, SpeciesDiffusion(k));
                if (g.bFallback) {
                    ResizeSimulationArrays(LammSolverState.nGridSizeInUse = nGridSize);
                } else if (bClaverieAlgorithm && bOptimizeTimeInvariantGrid && bBackDiffusionShutOff &&
                           !bModelZoneCentrifugation) {
                    BuildOptimizedClaverieGrid(fGridLeftRadius);
                } else {
                    ResizeToGridSizeInUse();
                }
            } else {
                LammSolverState.nGridSizeInUse = nGridSize;
                ResizeToGridSizeInUse();
            }
        }
        // With a manually chosen Claverie algorithm and s above the switching threshold, the step
        // limit during acceleration is tightened from the 10 of SetAcceleration to 1.
        if (bClaverieAlgorithm && bRampRotorSpeed && !bAutoFEAlgorithm && bLammData &&
            std::fabs(s) > FEAlgorithmThreshold())
            LammSolverState.dMaxStepDuringAcceleration = 1.0;
        if (!pnSpeciesIncluded[k]) {
            afSpeciesAmplitude[k] = 0;
            continue;
        }
        // The call also writes fLoadingFraction, which the initial profile and the retries use
        // afterwards.
        const double amplitude = SpeciesLoadingAmplitude(k, &fLoadingFraction);
        afSpeciesAmplitude[k] = float(amplitude);
        const double D = SpeciesDiffusion(k);
        LammSolverState.dSolverS = s;
        LammSolverState.dSolverD = D;
        // Allocation depends on the model flags, so the nonideal flag is raised around it to get
        // that model's blocks. The resize empties the arrays and therefore has to come before
        // InitialGridProfile.
        if (k == 1 && bModelFlag172) {
            bModelNonidealSingle = 1;
            ResizeSimulationArrays(LammSolverState.nGridSizeInUse);
            bModelNonidealSingle = 0;
        }
        if (!bDlsData)
            InitialGridProfile(amplitude, fLoadingFraction, bExperimentalInitialDistribution,
                               bModelZoneCentrifugation);
        // With neither sedimentation nor diffusion the loaded profile never changes, so no solver
        // is needed and every scan gets the amplitude.
        if (!bDlsData && s == 0 && pfMorD[k] == 0) {
            bConstantSignalSpecies = 1;
            const int n = SimulationArraysSize();
            for (int sc = 1; sc <= nScans; ++sc) {
                for (int p = 1; p <= pnScanPoints[sc]; ++p) {
                    ppfModelWork[sc][p] = float(amplitude);
                    ppfFit[sc][p] += float(amplitude);
                }
                if (LinearSolveFollows() && pppfSpeciesSignal[k]) {
                    // The species signal comes from the loaded profile, and from the bare
                    // amplitude if there is no grid.
                    if (n > 0)
                        ResampleCurveFromDouble(nGridPoints, pfGridRadius, pppfSpeciesSignal[k][sc], n, pdSimRadius,
                                                pdSimProfile);
                    else
                        for (int j = 1; j <= nGridPoints; ++j)
                            pppfSpeciesSignal[k][sc][j] = float(amplitude);
                }
            }
        } else if (bLammData && pfMorD[k] == 0 && s != 0 && bConstantInitialDistribution) {
            if (InhomogeneousSolvent.bInhomogeneousSolvent && !CompressibleSolventInForce())
                ShowOncePerRun(OncePerRun::kStepInhomogeneous,
                               "D = 0 or s = 0 models are not implemented yet for inhomogeneous solvent", "",
                               TBoxIcon::Warning);
            LammSolverState.dRotorSpeed = LastRpm();
            // Rate in 1/s: 50000 rpm and 5 S give about 1.37e-5. It is not among the arguments of
            // StepFunctionBoundary, so it is set before the scans are computed.
            dStepRate = OmegaSquared(LastRpm()) * s * 1e-13;
            if (CompressibleSolventInForce()) LammSolverState.dSolverS = s;
            AddAnalyticalBoundary(k, [&](double t, const float* r, float* out, int n) {
                StepFunctionBoundary(float(amplitude), t, r, out, n);
            });
        } else if (bFaxenApproximation) {
            bConstantSignalSpecies = 0;
            LammSolverState.dRotorSpeed = LastRpm();
            // The w2s argument of FaxenBoundary in 1/s, with s brought from Svedberg to seconds by
            // 1e-13.
            const float w2s = float(OmegaSquared(LastRpm()) * s * 1e-13);
            AddAnalyticalBoundary(k, [&](double t, const float* r, float* out, int n) {
                FaxenBoundary(float(amplitude), t, r, out, n, w2s, float(D), fMeniscus);
            });
        } else if (bLammData) {
            bConstantSignalSpecies = 0;
            LammSolutionOfSpecies(window, k, s, D, amplitude);
        } else if (bEquilibriumData && !bDlsData) {
            bConstantSignalSpecies = 0;
            // Buoyant molar mass, either (1 - vbar rho) M or s RT / D. The 1e-6 is 1e-13 for s
            // divided by 1e-7 for D, so s = 5, D = 5 and an fRT of 2.437e10 give about 24370
            // g/mol.
            const double Mb = bSpeciesByMolarMass ? (1 - double(fVbarRho)) * pfMorD[k]
                                                  : std::fabs(s) * 1e-6 * double(fRT) / pfMorD[k];
            BuildEquilibriumKernel(Mb, amplitude);
        } else if (bDlsData) {
            bConstantSignalSpecies = 0;
            ++nDlsSpecies;
            DlsSpeciesModel model;
            model.dAmplitude = amplitude;
            model.dD = LammSolverState.dSolverD;
            if (bDlsStokesRadii)
                model.dD = DFromStokesRadius(float(LammSolverState.dSolverD * 1e-9), fTemperatureK - 273.15f) * 1e-7;
            if (bDlsCumulants) {
                // Slots 2 to 4 of pfMorD hold the cumulants here, not further species. Each is
                // scaled by 1e-7 to the power of its order, so 3 in slot 2 becomes 3e-14.
                model.adCumulant[2] = pfMorD[2] * 1e-14;
                model.adCumulant[3] = pfMorD[3] * 1e-21;
                model.adCumulant[4] = pfMorD[4] * 1e-28;
            }
            // The model is computed for unit amplitude, so that the linear solve finds the true
            // amplitude as its factor.
            if (bSolveAmplitudes) {
                model.dAmplitude = 1.0;
                afSpeciesAmplitude[k] = 1.0f;
            }
            if (pfnComputeDlsModel) pfnComputeDlsModel(model);
        }
        LammSolverState.pSolverWindow = nullptr;
    }
}

// The self-association and nonideal single-species family.
void SelfAssociationFamily(TXLAWindow* window) {
    // These two messages only inform; the evaluation goes on afterwards.
    if (InhomogeneousSolvent.bInhomogeneousSolvent)
        ShowOncePerRun(OncePerRun::kSelfAssocInhomogeneous,
                       "this model is not implemented yet for inhomogeneous solvent", "", TBoxIcon::Warning);
    if (bEquilibriumData)
        ShowOncePerRun(OncePerRun::kSelfAssocEquilibrium, "not implemented yet for sed eq data", "",
                       TBoxIcon::Warning);
    bConstantSignalSpecies = 0;
    iCurrentSpecies = 1;
    afSpeciesAmplitude[1] = 1.0f;
    const double c0 = fLoadingConcentration;
    // The association models start from the band only when the loading condition is a zone.
    InitialGridProfile(c0, 1.0, bExperimentalInitialDistribution, bModelZoneCentrifugation && bZoneLoading);
    double sRule = fMonomerS;
    // For the nonideal species the algorithm is chosen by s slowed at half the loading
    // concentration. With s = 5, c0 = 1 and fLog10Ks = -1 that is 5 / 1.05, about 4.76.
    if (bModelNonidealSingle) sRule = fMonomerS / (1 + 0.5 * c0 * std::pow(10.0, double(fLog10Ks)));
    if (bAutoFEAlgorithm && !bDlsData && !bEquilibriumData) ApplyFEAlgorithmRule(sRule, true);
    LammSolverState.dRotorSpeed = LastRpm();
    const bool bTetramer = bModelMonomerDimerTetramer || bModelMonomerTetramerOctamer;
    auto DFromSM = [](double s, double M) {
        if (M <= 0) M = 1e-10;
        return std::fabs(s * 1e-13 * double(fRT) / ((1 - double(fVbarRho)) * M));
    };
    // the solver's species: the model's s, and its M or D as D in cm^2/s
    TSelfAssociationSpecies& sp = SelfAssociationSpecies;
    // Starts as a plain copy; the branches below overwrite only the diffusion entries, so the
    // model's own parameters keep their units.
    sp = {fMonomerS, fMonomerD, fOligomerS, fOligomerD, fMultiS1, fMultiS2, fMultiS3, fMultiD1, fMultiD2, fMultiD3};
    if (!bSpeciesByMolarMass) {
        sp.fMonomerD = float(fMonomerD * 1e-7);
        sp.fOligomerD = float(fOligomerD * 1e-7);
    } else if (bTetramer) {
        sp.fMultiD1 = float(DFromSM(fMultiS1, fMultiD1));
        if (fMultiD2 > 0) sp.fMultiD2 = float(DFromSM(fMultiS2, fMultiD2));
        // A third mass of zero or below selects the constant signal: no solver runs and each scan
        // is set to the loading concentration.
        if (fMultiD3 <= 0) {
            bConstantSignalSpecies = 1;
        } else {
            sp.fMultiD3 = float(DFromSM(fMultiS3, fMultiD3));
        }
    } else {
        sp.fMonomerD = float(DFromSM(fMonomerS, fMonomerD));
        sp.fOligomerD = float(DFromSM(fOligomerS, fOligomerD));
    }
    if (!bConstantSignalSpecies) {
        InitialScanSpeciesSignal(1);
        StartVariantSolution(window, false);
        LammSolverState.dMaxTimeStep = 500;
        // The two tetramer models go to the nonlinear solver whichever algorithm is selected.
        if (bTetramer) {
            RunSolver(window, Solver::kNonlinear);
        } else if (bMovingHatAlgorithm) {
            RunSolver(window, Solver::kSelfAssoc);
            MovingFrameOutput();
        } else {
            RunSolver(window, Solver::kNonlinear);
        }
        ReportVariantSolution(false);
        // Replaces the fit of the last scan by the profile the solver ended with, interpolated to
        // that scan's radii.
        if (bHiddenSolverOption && SimulationArraysSize() > 0) {
            const int last = LastScan();
            ResampleCurveFromDouble(pnScanPoints[last], ppfRadius[last], ppfFit[last], SimulationArraysSize(),
                                    pdSimRadius, pdSimProfile);
        }
    } else {
        for (int s = 1; s <= nScans; ++s) {
            for (int p = 1; p <= pnScanPoints[s]; ++p)
                ppfFit[s][p] = float(c0);
            if (LinearSolveFollows() && pppfSpeciesSignal[1] && SimulationArraysSize() > 0)
                ResampleCurveFromDouble(nGridPoints, pfGridRadius, pppfSpeciesSignal[1][s], SimulationArraysSize(),
                                        pdSimRadius, pdSimProfile);
        }
    }
    LammSolverState.pSolverWindow = nullptr;
    if (bBufferMismatch && pfnSetupBufferSedimentation) pfnSetupBufferSedimentation();
}

void HeteroAssociationModel(TXLAWindow* window) {
    if (bEquilibriumData)
        ShowOncePerRun(OncePerRun::kHeteroEquilibrium, "not implemented yet for sed eq data", "", TBoxIcon::Warning);
    iCurrentSpecies = 1;
    afSpeciesAmplitude[1] = 1.0f;
    // This model starts from uniform loading only. Both switches are changed globally and are not
    // put back here.
    bExperimentalInitialDistribution = 0;
    bConstantInitialDistribution = 1;
    // Called before the solver, ahead of the conversion of the three diffusion coefficients.
    HeteroAssociationEquilibrium();
    LammSolverState.dRotorSpeed = LastRpm();
    // the solver's D in cm^2/s from the model's M or D
    if (!bSpeciesByMolarMass) {
        fSolverDA = float(fHeteroMorDA * 1e-7);
        fSolverDB = float(fHeteroMorDB * 1e-7);
        fSolverDAB = float(fHeteroMorDAB * 1e-7);
    } else {
        // Same Svedberg relation as in the self-association family, again with a tiny mass in
        // place of one that is not positive.
        auto DFromSM = [](double s, double M) {
            if (M <= 0) M = 1e-10;
            return float(std::fabs(s * 1e-13 * double(fRT) / ((1 - double(fVbarRho)) * M)));
        };
        fSolverDA = DFromSM(fHeteroSA, fHeteroMorDA);
        fSolverDB = DFromSM(fHeteroSB, fHeteroMorDB);
        fSolverDAB = DFromSM(fHeteroSAB, fHeteroMorDAB);
    }
    StartVariantSolution(window, false);
    LammSolverState.dMaxTimeStep = 500;
    RunSolver(window, Solver::kHetero);
    MovingFrameOutput();
    // Passing true shows a step-control failure at every evaluation, also repeatedly within a fit.
    ReportVariantSolution(true);
    if (bHiddenSolverOption && SimulationArraysSize() > 0) {
        const int last = LastScan();
        ResampleCurveFromDouble(pnScanPoints[last], ppfRadius[last], ppfFit[last], SimulationArraysSize(),
                                pdSimRadius, pdSimProfile);
    }
    LammSolverState.pSolverWindow = nullptr;
    if (bBufferMismatch && pfnSetupBufferSedimentation) pfnSetupBufferSedimentation();
}

// Used when the evaluation stops before any simulation. The detection parameters are updated
// first, because the second call passes them on; either hook may be empty.
void RestoreDetection() {
    if (DiscreteEvaluationServices.pfnUpdateNonlinearDetectionFit)
        DiscreteEvaluationServices.pfnUpdateNonlinearDetectionFit();
    if (DiscreteEvaluationServices.pfnApplyNonlinearDetectionForFit)
        DiscreteEvaluationServices.pfnApplyNonlinearDetectionForFit(
            FluorescenceCorrections.fDetectionPower, FluorescenceCorrections.fDetectionBaseline,
            FluorescenceCorrections.bShowTransformedData);
}

} // namespace

double FEAlgorithmThreshold(bool bPlain) {
    const double w = LastRpm() / 30000.0;
    double S = fSNormAutoChange;
    if (!bPlain && bOptimizeTimeInvariantGrid && bAutoGridSize && !bModelZoneCentrifugation) S = fSNormWhenOptimized;
    // The limit falls with the square of the speed, since sedimentation grows with omega^2: S = 40
    // gives 40 at 30000 rpm and 10 at 60000 rpm. A zero speed returns 0 instead of dividing by it.
    return w > 0 ? S / (w * w) : 0.0;
}

void ApplyFEAlgorithmRule(double s, bool bPlain) {
    const double threshold = FEAlgorithmThreshold(bPlain);
    // The plain rule compares s with its sign, so a negative s counts as below; the other rule
    // uses its size. Exactly at the threshold the plain rule takes the moving hat, while the other
    // keeps the current algorithm.
    const bool bBelow = bPlain ? s < threshold : std::fabs(s) < threshold;
    const bool bAbove = bPlain ? !bBelow : std::fabs(s) > threshold;
    // Each branch acts only on a real change of algorithm, because the resize that provides the
    // blocks for the new one empties the arrays.
    if (bBelow && !bClaverieAlgorithm) {
        bClaverieAlgorithm = 1;
        bFixedTimeStep = 0;
        bMovingHatAlgorithm = 0;
        if (SimulationArraysExist()) ResizeSimulationArrays(LammSolverState.nGridSizeInUse);
    } else if (bAbove && !bMovingHatAlgorithm) {
        bClaverieAlgorithm = 0;
        bMovingHatAlgorithm = 1;
        bAutoSGrid = 1;
        if (SimulationArraysExist()) ResizeSimulationArrays(LammSolverState.nGridSizeInUse);
    }
}

// Finds the boundary width when it reaches the left fit limit and sets the grid so that
// fPointsPerSigma nodes fall within it. Needs a nonzero s and rotor speed, since the time is
// divided by both. Besides the returned record it sets the grid size in use, the rotor speed and
// the globals read by the retries.
DynamicGridSize ComputeDynamicGridSize(double s, double D) {
    DynamicGridSize g;
    D = std::fabs(D);
    const float M = MFromSD(float(s), float(D), fTemperatureK);
    const float f0 = CalculateF0(M, fVbar);
    // A frictional ratio below 0.5 means s and D do not fit together physically, and the fixed
    // grid size is used. An f0 that is not positive gives 0 and takes the same way.
    const double ff0 = f0 > 0 ? FrictionFromMS(M, float(s), fVbar, fBufferDensity) / f0 : 0.0;
    if (ff0 < 0.5) {
        bBackDiffusionShutOff = 0;
        bGridSizeFallback = 1;
        LammSolverState.nGridSizeInUse = nGridSize;
        g.bFallback = true;
        return g;
    }
    bGridSizeFallback = 0;
    bBackDiffusionShutOff = CanShutOffBackDiffusion(s, D);
    LammSolverState.dRotorSpeed = LastRpm();
    const double w2s = OmegaSquared(LastRpm()) * std::fabs(s) * 1e-13;
    const double m = fMeniscus, b = fBottom;
    // At least 0.001 cm beyond the meniscus, so the distance to travel is never zero.
    double rLeft = m + 0.001;
    if (nScans >= 1 && pnFitLeftIndex && pnFitLeftIndex[1] >= 1) rLeft = std::max(rLeft, double(ppfRadius[1][pnFitLeftIndex[1]]));
    const ScanHeader& h = pScanHeaders[1];
    const double alpha = h.dAccelerationRate * kTwoPiOver60;
    const double ta = h.dAccelerationDuration;
    // Distance covered while the speed rises linearly: the integral of omega^2 is alpha^2 ta^3 /
    // 3. At 400 rpm/s for 125 s, s = 5 S and a meniscus at 6 cm it is about 0.0034 cm.
    const double xa = std::fabs(s) * 1e-13 * alpha * alpha * m * ta * ta * ta / 3;
    double t;
    // If the left limit is reached during acceleration, the final speed is used for the whole way;
    // otherwise the rest of the way is added to the ramp time. With rLeft = 6.1 and 50000 rpm the
    // example gives about 1280 s.
    if (rLeft - m <= xa) t = (rLeft - m) / (w2s * rLeft);
    else t = (rLeft - xa - m) / (w2s * rLeft) + ta;
    // D = 5e-7 and 1280 s give about 0.0253 cm; the lower bound of 0.001 keeps the node count
    // finite when D is 0. With 10 points per sigma and a cell from 6.0 to 7.2 cm, N0 is 474.
    const double sigma = std::max(std::sqrt(D * t), 0.001);
    const double spacing = sigma / fPointsPerSigma;
    const int N0 = int(std::floor((b - m) * fPointsPerSigma / sigma));
    fGridLeftRadius = float(rLeft);
    fGridSizeUniform = float(N0);
    int nFrame = N0 <= nGridLowerLimit ? N0 : nGridLowerLimit;
    const double q = b / m;
    // Moving-frame steps grow with radius, so the first one is compared with the wanted spacing.
    // The step widens as N falls; the loop stops at the first N that is too coarse and takes one
    // node more. The example stops at 433 and gives 434, if the lower limit is smaller.
    for (int N = N0; N > nGridLowerLimit; --N)
        if (spacing < m * (std::pow(q, 1.5 / (N - 1)) - std::pow(q, 0.5 / (N - 1)))) {
            nFrame = N + 1;
            break;
        }
    fGridSizeMovingFrame = float(nFrame);
    // The unclamped counts stay in the globals and the returned record; only the size in use is
    // held within the limits.
    LammSolverState.nGridSizeInUse = ClampGridSize(bMovingHatAlgorithm ? fGridSizeMovingFrame : N0);
    g.dTime = t;
    g.dSigma = sigma;
    g.dLeftRadius = rLeft;
    g.nUniform = N0;
    g.nMovingFrame = nFrame;
    return g;
}

void EvaluateWithVariantSolvers(TXLAWindow* window) {
    if (!PrepareArrays(window)) {
        RestoreDetection();
        return;
    }
    // The fit limits are placed after unpacking because meniscus and bottom may themselves be
    // fitted parameters.
    UnpackParameterVector();
    PlaceFitLimitsInTheCell(); // inside the meniscus and bottom just unpacked

    // One included species without a signal block is enough to call the allocation, which covers
    // the species together, so the search stops there.
    if (SolutionIntoSpeciesSignal() && !bModelContinuous)
        for (int k = 1; k <= nSpecies; ++k)
            if (pnSpeciesIncluded[k] && !pppfSpeciesSignal[k]) {
                AllocSpeciesSignals();
                break;
            }
    PrepareInitialDistribution(window);
    SetAcceleration();
    bBackDiffusionShutOff = 0;
    // bModelDiscreteSpecies wins over the association flags: with it set, the evaluation goes to
    // the species loop whatever else is on.
    const bool bSelfAssociation = !bModelDiscreteSpecies && (bModelMonomerDimer || bModelMonomerTetramerOctamer ||
                                                             bModelMonomerDimerTetramer || bModelMonomerTrimer ||
                                                             bModelNonidealSingle);
    if (bSelfAssociation) {
        SelfAssociationFamily(window);
    } else if (!bModelDiscreteSpecies && bModel267) {
        HeteroAssociationModel(window);
    } else if (!bModelDiscreteSpecies) {
        ShowOncePerRun(OncePerRun::kNoSimulation, "no simulation for this model", "ERROR in simulation");
    } else {
        DiscreteSpeciesLoop(window);
    }
    // The species loop sums field correlations, so for intensity data the finished sum is squared,
    // 0.5 becoming 0.25. This must wait until all species are added.
    if (bDlsData && !FirstMeasurementIsFieldAcf()) {
        if (!bSolveAmplitudes) {
            for (int s = 1; s <= nScans; ++s)
                for (int p = 1; p <= pnScanPoints[s]; ++p)
                    ppfFit[s][p] *= ppfFit[s][p];
        } else {
            // Only the first included species needs squaring, since the species loop switches the
            // linear solve off for intensity data with more than one.
            const int k = FirstIncludedSpecies();
            if (k && pppfSpeciesSignal[k])
                for (int s = 1; s <= nScans; ++s)
                    for (int j = 1; j <= nGridPoints; ++j)
                        pppfSpeciesSignal[k][s][j] *= pppfSpeciesSignal[k][s][j];
        }
    }
    FinishDiscreteEvaluation(window);
}
