// The configuration of one finite-element solution of a discrete species (the CLammIdeal path of the model
// evaluation): the setters in the order the solver expects them. A template so that tests can record the
// order on a stand-in with the same setters.
#pragma once

#include <string>

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_state.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/lamm_settings.h"
#include "numerics/hydro/solvent.h"
#include "planning/rotor_speed_profile.h"

class TXLAWindow;

// The inhomogeneous solvent (and its sedimenting cosolute) configures the solver here when that model is on
// (installed by the inhomogeneous-solvent model; null: not configured).
template <class Solver> using InhomogeneousSolventSetter = void (*)(Solver& lamm);

// True when the solution goes into the species signal on the common grid (a linear solve or a
// distribution follows), false when it is added to the fit of every scan.
inline bool SolutionIntoSpeciesSignal() {
    return bModelContinuous || bSolveAmplitudes || bFitTINoise || bFitRINoise;
}

// s in S and D in cm^2/s of species 1; the co-sedimenting components 2 and 3 with their D in 1e-7 cm^2/s.
template <class Solver>
void CallNonideality(Solver& lamm, double s, double D, double c0) {
    const double signalPerConcentration = bInterferenceData ? 3.3 : 1.0;
    const float c2 = NonidealMultipleParameters[2].fValue, c3 = NonidealMultipleParameters[6].fValue;
    if (!(c2 > 0) && !(c3 > 0)) {
        lamm.CLSetNonideality(0, 1, 1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, fLog10Ks, fLog10Kd,
                              uint8_t(bNonidealRepulsive), uint8_t(bNonidealSecond), signalPerConcentration,
                              s, D, c0);
        return;
    }
    double loading[4] = {0, c0, c2, c3};
    double sValues[4] = {0, s, NonidealMultipleParameters[3].fValue, NonidealMultipleParameters[7].fValue};
    double DValues[4] = {0, D, NonidealMultipleParameters[4].fValue * 1e-7,
                         NonidealMultipleParameters[8].fValue * 1e-7};
    double factors[4] = {0, pfNonidealExtinction[1], pfNonidealExtinction[2], pfNonidealExtinction[3]};
    lamm.CLSetNonideality(0, 0, 1, 0, 1, 3, loading, sValues, DValues, factors, fLog10Ks, fLog10Kd,
                          uint8_t(bNonidealRepulsive), uint8_t(bNonidealSecond), signalPerConcentration, s,
                          D, c0);
}

// Configures lamm for species k (s in S, D in cm^2/s, loading amplitude); the nonideal species takes the
// nonideality call instead of the zone, solvent and inhomogeneous-solvent calls. A solution straight into the
// fit is written into fitRows[1..nScans] (rows of the scans' lengths), ppfModelWork when null.
template <class Solver>
void ConfigureDiscreteSolution(Solver& lamm, TXLAWindow* window, int k, double s, double D, double amplitude,
                               bool bNonideal, InhomogeneousSolventSetter<Solver> inhomogeneous = nullptr,
                               float** fitRows = nullptr) {
    lamm.CLSetModelLoaded();
    lamm.CLSetSpecies(s, D, fMeniscus, fBottom, amplitude, fFitLeftLim, fFitRightLim);
    if (!bCheckRotorAcceleration) lamm.CLSkipAccelerationCheck();
    const TFluorescenceCorrections& fc = FluorescenceCorrections;
    if (fc.bRadialGradient) lamm.CLSetRadialMagnificationGradient(1, fc.fRadialGradient);
    if (fc.bSignalTimeDrift)
        lamm.CLSetSignalTimeDrift(1, fc.bLinearTimeDrift, fc.fLinearTimeDrift, fc.bPhotophysicsModel, fc.fPhotophysicsRate,
                                  fc.fLimitingSignalLevel);
    if (fc.bExcitationShadow) lamm.CLSetExcitationShadow(1, fc.fConeRadius);
    if (fc.bRadialConvolution) lamm.CLSetRadialConvolution(1, fc.fConvolutionWidth, fc.fConvolutionCutoff);
    const int equation = bNonideal ? 1 : k;
    // Straight into the fit: through the model work, which the caller adds to the fit (the solver replaces
    // the rows it writes, so the species sum up there).
    if (!SolutionIntoSpeciesSignal())
        lamm.CLSetOutput(window, pDataPlot, pScanHeaders, fitRows ? fitRows : ppfModelWork, nullptr, 0, ppfRadius,
                         pnScanPoints,
                         bShowSimulationProgress, pnScanOrder, nScans, equation, bFitRunning, bQuietContiRun,
                         bSimulateTimeResolution, fScanVelocity, bSimulateRadialResolution, fConvolutionRange,
                         bAbsorbanceData);
    else
        lamm.CLSetOutput(window, pDataPlot, pScanHeaders, pppfSpeciesSignal[k], pfGridRadius, nGridPoints,
                         nullptr, nullptr, bShowSimulationProgress, pnScanOrder, nScans, equation, bFitRunning,
                         bQuietContiRun, bSimulateTimeResolution, fScanVelocity, bSimulateRadialResolution,
                         fConvolutionRange, bAbsorbanceData);
    const double maxDc = dMaxDcOverC;
    lamm.CLSetDiscretization(
        nGridLowerLimit, nGridUpperLimit, fPointsPerSigma, 0, dBackDiffusionLevel, bShutOffBackDiffusion,
        bOptimizeTimeInvariantGrid, bAutoGridSize, 1.0f, bRampRotorSpeed, bFixedTimeStep, LammSolverState.bShowTotalAmount,
        LammSolverState.dMaxRelativeChange,
        dSGrid, bAutoSGrid, bHiddenSolverOption, bAutoFEAlgorithm, maxDc, 0.05 * maxDc, 0.2 * maxDc,
        dMaxDcOverC, nGridSize, SimulationArraysSize(), bMovingHatAlgorithm, bClaverieAlgorithm, 1e-4f,
        dTruncationLevel, bTruncateGrid, 1.0, 2.0, fSNormAutoChange, fSNormWhenOptimized);
    if (const float t0 = SedimentationStartTime(); t0 != 0) lamm.CLSetTimeOffset(t0);
    if (bSpeedProfileActive && pRotorSpeedProfile)
        lamm.CLSetRotorSpeedProfile(pRotorSpeedProfile, dVariableSpeedDShutOff);
    if (bNonideal) {
        CallNonideality(lamm, fMonomerS, D, fLoadingConcentration); // the species' D, from its M or D
    } else {
        if (bModelZoneCentrifugation)
            lamm.CLSetZoneLoading(bModelZoneCentrifugation, fLamellaWidth, bInvertBand);
        lamm.CLSetSolvent(double(fTemperatureK) - 273.15, fVbar, fBufferDensity, fBufferViscosity);
        if (InhomogeneousSolvent.bInhomogeneousSolvent && inhomogeneous) inhomogeneous(lamm);
    }
    if (bAbsorbanceData && bSimulateTimeResolution && fScanVelocity > 0 && nScans > 0 && ppfRadius &&
        ppfRadius[1])
        lamm.CLSetStartOffsetFromRadius(ppfRadius[1][1]);
}
