/*
 * Sets up one Lamm solver object from the program's settings so that its solution is the kernel of
 * a single s and D. The steps run from species and output through discretization to solvent, run
 * conditions and detection corrections, and optional parts are passed on only when their switch is
 * set. Everything is read from globals at the time of the call, so a later change of a setting
 * needs a new configuration.
 */
#include "distributions/lamm_template.h"

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "numerics/hydro/solvent.h"
#include "planning/rotor_speed_profile.h"

void (*pfnConfigureInhomogeneousSolvent)(CLammIdeal&) = nullptr;

void ConfigureKernelTemplate(CLammIdeal& lamm, TXLAWindow* window, double s, double D,
                             void (*afterDiscretization)(CLammIdeal&)) {
    lamm.CLSetModelLoaded();
    lamm.CLSetSpecies(s, D, fMeniscus, fBottom, 1.0, fFitLeftLim, fFitRightLim);
    if (!bCheckRotorAcceleration) lamm.CLSkipAccelerationCheck();
    // The output goes to the column of grid point 1 on the common grid, or to null while no kernel
    // matrix exists; pfGridRadius and nGridPoints must already describe that grid.
    lamm.CLSetOutput(window, pDataPlot, pScanHeaders, pppfKernel ? pppfKernel[1] : nullptr, pfGridRadius,
                     nGridPoints, nullptr, nullptr, 0, pnScanOrder, nScans, 1, bFitRunning, bQuietContiRun,
                     bSimulateTimeResolution, fScanVelocity, bSimulateRadialResolution, fConvolutionRange,
                     bAbsorbanceData);
    // The two derived limits stay in fixed proportion to dMaxDcOverC: a setting of 0.1 passes
    // 0.005 and 0.02 along with 0.1 itself.
    const double maxDc = dMaxDcOverC;
    lamm.CLSetDiscretization(nGridLowerLimit, nGridUpperLimit, fPointsPerSigma, 0, dBackDiffusionLevel,
                             bShutOffBackDiffusion, bOptimizeTimeInvariantGrid, bAutoGridSize, 1.0f,
                             bRampRotorSpeed, bFixedTimeStep, LammSolverState.bShowTotalAmount,
                             LammSolverState.dMaxRelativeChange, dSGrid,
                             bAutoSGrid, bHiddenSolverOption, bAutoFEAlgorithm, maxDc, 0.05 * maxDc,
                             0.2 * maxDc, dMaxDcOverC, nGridSize, LammSolverState.nGridSizeInUse,
                             bMovingHatAlgorithm, bClaverieAlgorithm, 1e-4f, dTruncationLevel, bTruncateGrid,
                             1.0, 2.0, fSNormAutoChange, fSNormWhenOptimized);
    // Called here so that the caller can replace discretization values just set; before that call
    // they would be overwritten.
    if (afterDiscretization) afterDiscretization(lamm);
    if (bModelZoneCentrifugation) lamm.CLSetZoneLoading(1, fLamellaWidth, bInvertBand);
    // fTemperatureK is in kelvin and the solver is given degrees Celsius: 293.15 becomes 20.
    lamm.CLSetSolvent(double(fTemperatureK) - 273.15, fVbar, fBufferDensity, fBufferViscosity);
    if (const float t0 = SedimentationStartTime(); t0 != 0) lamm.CLSetTimeOffset(t0);
    // The switch alone is not enough, since the profile pointer may still be null.
    if (bSpeedProfileActive && pRotorSpeedProfile)
        lamm.CLSetRotorSpeedProfile(pRotorSpeedProfile, dVariableSpeedDShutOff);
    if (pfnConfigureInhomogeneousSolvent) pfnConfigureInhomogeneousSolvent(lamm);
    // A scan takes time only with a positive scan velocity; the start offset is then counted from
    // the first radius of scan 1, which is why the radius array is checked before it is read.
    if (bAbsorbanceData && bSimulateTimeResolution && fScanVelocity > 0 && nScans > 0 && ppfRadius &&
        ppfRadius[1])
        lamm.CLSetStartOffsetFromRadius(ppfRadius[1][1]);
    const TFluorescenceCorrections& fc = FluorescenceCorrections;
    if (fc.bRadialGradient) lamm.CLSetRadialMagnificationGradient(1, fc.fRadialGradient);
    if (fc.bSignalTimeDrift)
        lamm.CLSetSignalTimeDrift(1, fc.bLinearTimeDrift, fc.fLinearTimeDrift, fc.bPhotophysicsModel, fc.fPhotophysicsRate,
                                  fc.fLimitingSignalLevel);
    if (fc.bExcitationShadow) lamm.CLSetExcitationShadow(1, fc.fConeRadius);
    if (fc.bRadialConvolution) lamm.CLSetRadialConvolution(1, fc.fConvolutionWidth, fc.fConvolutionCutoff);
}
