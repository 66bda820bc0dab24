// CLammIdeal: construction, configuration by the setters, copy of a configuration, destruction.
#include "lamm/lamm_ideal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "lamm/lamm_services.h"
#include "lamm/lamm_threads.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"

namespace {

// Takes a 1-based float table (src[1] to src[n]; src[0] is not read) and returns a new 1-based
// double table of the same length. A missing source or a count below 1 gives null instead of an
// empty allocation. The caller owns the result and releases it through FreeDoubles with the same
// n.
double* CopyFloatsAsDoubles(const float* src, int n) {
    if (!src || n < 1) return nullptr;
    double* d = dvector(1, n);
    for (int i = 1; i <= n; i++)
        d[i] = src[i];
    return d;
}

// n must be the count the table was allocated with, so callers release a table before they
// overwrite its count member. The lower bound of 1 keeps the range passed to free_dvector well
// formed when the count is zero. The pointer is taken by reference and nulled, so a second call on
// the same member does nothing.
void FreeDoubles(double*& p, int n) {
    if (p) free_dvector(p, 1, std::max(n, 1));
    p = nullptr;
}

} // namespace

// Puts the object into a state that can be destroyed or reconfigured at once. The pointers set
// here start at null and their counts at zero, because the setters and the destructor release old
// tables first and rely on null meaning that there is nothing to free. The remaining values are
// defaults that stay in force until a setter replaces them.
CLammIdeal::CLammIdeal() {
    // Species and geometry
    dS = 0;
    dD = 0;
    dMeniscus = 0;
    dBottom = 0;
    dC0 = 0;
    fFitLimitOuter = 6.0f;
    fFitLimitInner = 7.0f;
    bSpeciesValid = 0;
    bLimitsInsideCell = 0;
    nSpeciesError = 0;

    bModelLoaded = 0;
    bIdealSpecies = 0;
    bDiscretizationLoaded = 0;
    bOutputValid = 0;
    // These two flags start at 1, unlike the other loaded flags, so an object that is never given
    // such a model does not count as incomplete. CLSetNonideality clears bNonidealityLoaded on
    // entry and sets it again only if its input is accepted.
    bSelfAssociationLoaded = 1;
    bNonidealityLoaded = 1;
    bNonideal = 0;

    // Output
    pWindow = nullptr;
    pLivePlot = nullptr;
    pHeaders = nullptr;
    ppfOutput = nullptr;
    pfRadii = nullptr;
    nRadii = 0;
    bPerScanRadii = 0;
    ppfScanRadii = nullptr;
    pnScanRadii = nullptr;
    bAddToOutput = 0;
    ppfAccumulation = nullptr;
    nAccumulationRows = 0;
    nAccumulationCols = 0;
    bShowProgress = 0;
    pnScanIndex = nullptr;
    // Tells a list allocated by CLSetOutput apart from one that belongs to the caller or to
    // another solver. Only an owned list may be passed to free_ivector.
    bOwnsScanIndex = 0;
    nOutputScans = 0;
    nEquation = 1;
    nThread = 0;
    bQuiet = 1;
    bQuietFit = 1;
    bFiniteScanTime = 0;
    // This default and fResolutionWidth below are more than placeholders: CLSetOutput ignores a
    // zero or negative argument for either, so the value set here remains in use.
    fScannerVelocity = 2.43f;
    bRadialResolution = 0;
    fResolutionWidth = 0.008f;
    bAbsorbanceOptics = 0;
    dScanSubsteps = 100;
    bInWorker = 0;
    bSparePolls = 0;
    nLastKeyPollMs = 0;
    pSweepLanes = nullptr;
    nSweepLane = 0;

    // Solvent
    fTemperature = 20.0f;
    fViscosity = 1.0f;
    fDensity = 1.0f;
    fSpeciesVbar = 0.73f;
    fSpeciesVbarRho = 0.73f;
    fFf0 = 1.0f;

    // Discretisation
    nGridMin = 100;
    nGridMax = 2000;
    fGridPointsPerSigma = 5.0f;
    bForceBackDiffusionShutOff = 0;
    dBackDiffusionThreshold = 1e-4;
    bBackDiffusionShutOff = 1;
    bOptimizeGrid = 1;
    bDynamicGridSize = 1;
    bRampSpeed = 1;
    bFixedDt = 0;
    nMassCheck = 0;
    dEquilibriumLevel = 1e-6;
    dSGridValue = 1.0;
    bAutoSGridValue = 1;
    bContinueAfterLastScan = 0;
    bAutoScheme = 1;
    dTolerance = 1.0;
    dToleranceLow = 0.1;
    dToleranceTarget = 0.3;
    dMaxDcOverCSetting = 1.0;
    nDefaultGrid = 1000;
    nUnusedGridSetting = 0;
    bMovingHat = 0;
    bClaverie = 1;
    fClearingFraction = 1e-4f;
    dTruncation = 1e-6;
    bTruncate = 1;
    dStepWeight = 1.0;
    dStepFactor = 2.0;
    dSNormAutoChange = 5.0;
    dSNormWhenOptimized = 60.0;

    // Time
    dStartTime = 0;
    dInitialDt = 1.0;
    dTimeShift = 0;
    bDtScaleSet = 0;
    dDtScale = 0;

    // Loading and initial distribution
    bBandLoading = 0;
    fLamella = 0.1f;
    bBandLoadingInverse = 0;
    bInitialDistribution = 0;
    nInitialPoints = 0;
    pdInitialRadius = nullptr;
    pdInitialValue = nullptr;

    // Rotor speed
    bAccelerationCheck = 1;
    bAccelerating = 0;
    dCurrentRpm = 0;
    dTargetRpm = 0;
    dAccelerationRate = 0;
    dAccelerationEnd = 0;
    dSW2 = 0;
    bSpeedSteps = 0;
    nCurrentStep = 1;
    bStepAtSpeed = 0;
    bLastStepReached = 0;
    dStepCount = 0;
    dAccelerationDtCap = 10.0;

    // Detection corrections
    bMagnificationGradient = 0;
    dMagnificationGradient = 0;
    bSignalDrift = 0;
    bLinearDrift = 0;
    dDriftPerSecond = 0;
    bPhotophysics = 0;
    dPhotophysicsRate = 0;
    dPhotophysicsLevel = 1.0;
    pdSignalFactor = nullptr;
    nSignalFactors = 0;
    bSignalFactorValid = 0;
    bExcitationShadow = 0;
    dShadowRadius = 0;
    bRadialConvolution = 0;
    dConvolutionWidth = 0;
    dConvolutionReach = 2.0;
    nRadiiUniform = -1;
    pfConvolutionKernel = nullptr;
    nConvolutionKernel = 0;
    nConvolutionFirst = 0;
    nConvolutionLast = 0;

    // CLCopySettings later replaces bDebugLog with the source's switch but does not copy
    // bLogStarted, so a copy opens its own session with its first entry.
    bDebugLog = bLogMTList;
    bLogStarted = false;

    // Inhomogeneous solvent and cosolute
    bInhomogeneousSolvent = 0;
    bSolventOption2 = 0;
    bCompressibleSolvent = 0;
    bSolventOption4 = 0;
    dSolventCoefficient = 0;
    fVbarReference = 0.73f;
    fSolventDensity0 = 0.99823f;
    fSolventWaterViscosity = 0.001002f;
    fSolventRelativeViscosity = 1.0f;
    fSolventFurther4 = 0.7287f;
    dDensityMeniscus = 1.0;
    dDensityBottom = 1.0;
    dViscosityMeniscus = 1.0;
    dViscosityBottom = 1.0;
    pdViscosityFactor = nullptr;
    pdBuoyancyFactor = nullptr;
    pdNodeDensity = nullptr;
    pdNodeCosolute = nullptr;
    nSolventFactorNodes = 0;
    bTimeDependentSolvent = 0;
    bCosoluteCompressible = 0;
    dCosoluteS = 0;
    dCosoluteD = 0;
    bCosoluteOwnGrid = 0;
    nCosoluteGridPoints = 0;
    bCosoluteSwitch = 0;
    bCosoluteFormula = 0;
    dCosoluteLoading = 0;
    bWriteCosoluteScans = 0;
    bDrawCosolute = 0;
    bCesiumChloride = 0;
    pdViscosityPoly = nullptr;
    nViscosityPoly = 0;
    pdDensityPoly = nullptr;
    nDensityPoly = 0;
    ppdCosolute = nullptr;
    ppdCosoluteFormula = nullptr;
    nCosoluteAllocated = 0;

    // Concentration dependence
    bNonidealSingle = 0;
    bConcentrationDependent = 0;
    bNonidealTabulated = 0;
    bCoSedimenting = 0;
    bNonidealActive = 0;
    nComponents = 0;
    pdComponentLoading = nullptr;
    pdComponentS = nullptr;
    pdComponentD = nullptr;
    pdComponentSignal = nullptr;
    fLogKs = -8.0f;
    fLogKd = -8.0f;
    bKsPositive = 1;
    bKdPositive = 1;
    dSignalPerConcentration = 3.3;
    // Agrees with the default logarithm above: 10 to the power -8 is 1e-8. CLSetNonideality stores
    // new logarithms without touching fKs and fKd.
    fKs = 1e-8f;
    fKd = 1e-8f;

    // Solving state
    dTime = 0;
    dDt = 1.0;
    nSteps = 0;
    bStepping = 0;
    nCurrentScan = 1;
    dNextScanTime = 0;
    bOutputPending = 0;
    dNextOutputTime = 0;
    bStepControlFailed = 0;
    bTridagFailed = 0;
    bStoppedEarly = 0;
    bNoMotion = 0;
    bRetry = 0;
    nAttempts = 0;
    bInterrupted = 0;
    nStepsSincePoll = 0;
    nScansWritten = 0;
    bSpecialGeometry = 0;
    dTotalAmount = 0;
    nPlateauRefNode = 1;
    dClearingLevel = 0;
    bFlotationShutOffReported = 0;
    bScanWriteReported = 0;
    bSpeedCheckReported = 0;
    bSweepRunning = 0;
    dSweepDuration = 0;
    dSweepInterval = 0;
    dSweepElapsed = 0;
    nSweepStep = 0;
    nSweepFilled = 0;
    dSweepRadius = 0;
    bScanDone = 0;

    // Grid and work arrays
    nNodes = 0;
    bArraysAllocated = 0;
    nAllocatedNodes = 0;
    nWorkCapacity = 0;
    pdRadius = nullptr;
    pdConcentration = nullptr;
    pdScanProfile = nullptr;
    pdSavedConcentration = nullptr;
    pdRhs = nullptr;
    ppdStep = nullptr;
    ppdMass = nullptr;
    ppdStaticParts = nullptr;
    ppdSecondSignal = nullptr;
    ppdMovingFrame = nullptr;
    ppdConcDependent = nullptr;
    ppdCDWork = nullptr;
    nCDWorkNodes = 0;
    dCDCachedRpm = 0;
    dCDCombinedDt = 0;
    dCDStepLimit = 1000.0;
    nCDReductions = 0;
    pdCosoluteSPoly = nullptr;
    nCosoluteSPoly = 0;
    pdCosoluteDPoly = nullptr;
    nCosoluteDPoly = 0;
    bCosoluteCleanUp = 0;
    dCosoluteTime = dCosoluteStep = dCosolutePrevStep = dCosoluteStageStep = 0;
    dCosoluteFactoredStep = 0;
    bCosoluteFactorsValid = 0;
    bCosoluteInitFailed = 0;
    for (auto& m : ppdComponentRows)
        m = nullptr;
    nComponentRowsAllocated = 0;
    bSecondSignal = 0;
    pMassCheckRadius = nullptr;
    pMassCheckValue = nullptr;
    pMassCheckCurve = nullptr;
    pOutputTable = nullptr;
    fMovingFrameGridSize = 0;
    fStaticGridSize = 0;
    fOptimizedGridStart = 0;
    bOptimizedGrid = 0;
    dOptimizedStart = 0;
    dOptimizedSpacing = 0;
    bGridStretched = 0;
    bBackDiffusionShutOffActive = 0;
    bNoGridCut = 0;

    // Static-grid stepping
    bTruncationActive = 0;
    bMeniscusCutEnabled = 0;
    bPlateauCutEnabled = 0;
    // A first node of 1 with a last node of 0 describes an empty range, so no node counts as
    // active before the range is set.
    nFirstActive = 1;
    nLastActive = 0;
    nMeniscusCutLimit = 0;
    nPlateauStep = 0;
    nWidestActive = 0;
    nNarrowestActive = 0;
    bMeniscusCutMoved = 0;
    nRecordedFirstActive = 1;
    dTruncThreshold = 0;
    dStartConcentration = 0;
    dPlateauValue = 0;
    dPlateauDecay = 1;
    dPlateauDecayDt = dPlateauDecaySW2 = 0;
    dPlateauTime = 0;
    dSW2Cut = 0;
    dMaxDt = 1000;
    nHalvings = 0;
    dPrevDt = 1.0;
    nAssembledSize = 0;
    nLargestAssembled = 0;
    dAssembledSW2 = 0;
    nRightFrom = 1; // R as it is (no build yet)
    nRightTo = 1 << 30;
    dRightDt = 0;
    nStaticPartsSize = 0;
    bAssemblyChanged = 0;
    bMatricesChanged = 0;
    dCachedDt = -1;
    nTinyStepPasses = 0;
    nStalledPasses = 0;
    nNegativeValues = 0;
    dNegativeLevel = 0;
    bStaticChecksValid = 0;
    bStaticCopyPending = 0;
    dStaticCheckLevel = 0;
    nStaticSweeps = nStaticSweptRows = nStaticFactorisations = nStaticFactoredRows = 0;
    nStaticHeldFactorisations = 0;
    nFactoredFrom = 1;
    dHeldStretchStart = dHeldRemainder = -1;
    nHeldAttempts = 0;
    bHeldMatricesChanged = bHeldStepClamped = 0;
    dStaticHeldSweeps = dStaticHeldDt = 0;
}

// Adds this solver's work counts to the shared statistics, then releases the tables it owns.
// Tables are freed with the count members they were allocated under, so a count must not drift
// from its table during the object's life. Borrowed arrays, such as the headers, the output and
// the radii, are left to their owners.
CLammIdeal::~CLammIdeal() {
    // A solver that did no static-grid sweep or factorisation is left out altogether, so nSolvers
    // counts only the objects that contributed work.
    if (nStaticSweeps > 0 || nStaticFactorisations > 0) {
        StaticGridStatistics.nSweeps += nStaticSweeps;
        StaticGridStatistics.nSweptRows += nStaticSweptRows;
        StaticGridStatistics.nFactorisations += nStaticFactorisations;
        StaticGridStatistics.nFactoredRows += nStaticFactoredRows;
        ++StaticGridStatistics.nSolvers;
        StaticGridStatistics.nHeldFactorisations += nStaticHeldFactorisations;
        StaticGridStatistics.dHeldSweeps += dStaticHeldSweeps;
    }
    // The curve is deleted before the vectors it refers to, so it does not outlive them.
    delete pMassCheckCurve; // wraps the two vectors without owning them
    delete pMassCheckRadius;
    delete pMassCheckValue;
    delete pOutputTable;
    CLFreeWorkArrays();
    CLFreeConcDependentArrays();
    CLFreeCosoluteArrays();
    FreeDoubles(pdCosoluteSPoly, nCosoluteSPoly);
    FreeDoubles(pdCosoluteDPoly, nCosoluteDPoly);
    CLFreeAccumulation();
    // The member points to const because a caller's list may not be changed. The cast is needed
    // only to hand back a list that this object allocated itself.
    if (bOwnsScanIndex && pnScanIndex) free_ivector(const_cast<int*>(pnScanIndex), 1, nOutputScans);
    pnScanIndex = nullptr;
    FreeDoubles(pdViscosityPoly, nViscosityPoly);
    FreeDoubles(pdDensityPoly, nDensityPoly);
    FreeDoubles(pdComponentLoading, nComponents);
    FreeDoubles(pdComponentS, nComponents);
    FreeDoubles(pdComponentD, nComponents);
    FreeDoubles(pdComponentSignal, nComponents);
    // Both tables of the initial distribution share one count, as do the four component tables and
    // the four per-node solvent tables. Tables that share a count have to be replaced together.
    FreeDoubles(pdInitialRadius, nInitialPoints);
    FreeDoubles(pdInitialValue, nInitialPoints);
    FreeDoubles(pdViscosityFactor, nSolventFactorNodes);
    FreeDoubles(pdBuoyancyFactor, nSolventFactorNodes);
    FreeDoubles(pdNodeDensity, nSolventFactorNodes);
    FreeDoubles(pdNodeCosolute, nSolventFactorNodes);
    // The kernel is indexed from 0 to nConvolutionKernel inclusive, unlike the 1-based tables
    // around it, so it holds nConvolutionKernel + 1 values.
    if (pfConvolutionKernel) free_vector(pfConvolutionKernel, 0, nConvolutionKernel);
    pfConvolutionKernel = nullptr;
    FreeDoubles(pdSignalFactor, nSignalFactors);
}

// Also marks the species as ideal. CLSetNonideality has to come after this call if the model is
// not ideal, since calling this one later would set bIdealSpecies back to 1.
void CLammIdeal::CLSetModelLoaded() {
    bModelLoaded = 1;
    bIdealSpecies = 1;
}

// Stores the values even when they are unacceptable and reports the outcome through bSpeciesValid,
// bLimitsInsideCell and nSpeciesError. Several other setters read what is stored here:
// CLSetSolvent and CLSetDiscretization use D, while CLSetStartOffsetFromRadius and
// CLLoadInitialDistribution use the cell radii, so this call belongs before them. The sign of s is
// not restricted.
void CLammIdeal::CLSetSpecies(double s, double D, double meniscus, double bottom, double c0, float fLimit1,
                              float fLimit2) {
    dS = s;
    dD = D;
    dMeniscus = meniscus;
    dBottom = bottom;
    dC0 = c0;
    // The two limits may come in either order. With 6.9 and 6.1, or 6.1 and 6.9, the outer limit
    // becomes 6.9 and the inner 6.1.
    fFitLimitOuter = std::max(fLimit1, fLimit2);
    fFitLimitInner = std::min(fLimit1, fLimit2);
    const double m = meniscus, b = bottom;
    const double outer = fFitLimitOuter, inner = fFitLimitInner;
    // Every condition is written as something that must hold, so a NaN in c0 or D fails its
    // comparison and makes the species invalid. Meniscus and bottom may coincide, and both fit
    // limits may lie exactly on a cell boundary.
    bSpeciesValid = (0 < m && 0 < b && m <= b && inner >= m && inner <= b && outer >= m && outer <= b &&
                     c0 >= 0 && D >= 0)
                        ? 1
                        : 0;
    // between the two radii in either order, so that a meniscus beyond the bottom is named as bad geometry
    // when the outer limit lies between them
    bLimitsInsideCell = (std::min(m, b) <= outer && outer <= std::max(m, b)) ? 1 : 0;
    // The tests run in sequence and the last one that applies decides the code: a meniscus of 0
    // together with a negative c0 gives 2, not 1. A meniscus beyond the bottom or a fit limit
    // outside the cell leaves the code at 0, so 0 alone does not mean that bSpeciesValid is set.
    nSpeciesError = 0;
    if (m <= 0 || b <= 0) nSpeciesError = 1;
    if (c0 < 0) nSpeciesError = 2;
    if (D < 0) nSpeciesError = 3;
}

// Works in one direction only. Apart from construction, bAccelerationCheck returns to 1 only if
// CLCopySettings takes it from a source that has it set.
void CLammIdeal::CLSkipAccelerationCheck() {
    bAccelerationCheck = 0;
}

void CLammIdeal::CLSetSpecialGeometry(uint8_t on) {
    bSpecialGeometry = on;
}

// Uses the dimensions recorded at allocation rather than nOutputScans and nRadii, because those
// may already have been changed for the next configuration. Resetting the dimensions with the
// pointer makes repeated calls harmless.
void CLammIdeal::CLFreeAccumulation() {
    if (ppfAccumulation) free_matrix(ppfAccumulation, 1, nAccumulationRows, 1, nAccumulationCols);
    ppfAccumulation = nullptr;
    nAccumulationRows = 0;
    nAccumulationCols = 0;
}

// Step 5 of the output set-up: a zero-filled private matrix for per-scan radii (n rows, the largest
// per-scan count as columns) or for the add mode (n rows, nRadii columns).
void CLammIdeal::CLAllocateAccumulation() {
    // Releasing first means that each early return below leaves a null matrix with zero
    // dimensions, not one shaped for the previous output.
    CLFreeAccumulation();
    int rows = nOutputScans, cols = 0;
    if (rows < 1) return;
    if (bPerScanRadii) {
        if (!pnScanRadii) return;
        // The matrix is rectangular, so the longest scan sets its width. Counts of 300, 450 and
        // 420 give 450 columns, and the shorter scans leave the end of their rows unused.
        cols = pnScanRadii[1];
        for (int i = 2; i <= rows; i++)
            cols = std::max(cols, pnScanRadii[i]);
    } else if (bAddToOutput) {
        // Reached only with common radii, where every scan has the same number of points. Per-scan
        // radii take precedence when both modes are on.
        cols = nRadii;
    } else {
        return;
    }
    if (cols < 1) return;
    ppfAccumulation = matrix(1, rows, 1, cols);
    // Relies on matrix() placing all rows in one contiguous block, so a single fill from element
    // [1][1] reaches every row. The cast makes the product of rows and columns a size_t, which
    // keeps large dimensions from overflowing int.
    std::fill(&ppfAccumulation[1][1], &ppfAccumulation[1][1] + static_cast<size_t>(rows) * cols, 0.0f);
    nAccumulationRows = rows;
    nAccumulationCols = cols;
}

// Most pointers are stored without copying, so the caller's arrays must stay alive and in place
// while this object uses them. Faults are collected in a local flag and the settings are stored
// regardless; bOutputValid carries the verdict. bAddToOutput is read in steps 3 and 5 and must
// therefore be set beforehand. Scan lists and tables are 1-based.
void CLammIdeal::CLSetOutput(TXLAWindow* window, CWINPlot* livePlot, ScanHeader* headers, float** output,
                             const float* radii, int nRadiiIn, const float* const* scanRadii,
                             const int* scanRadiiCounts, uint8_t showProgress, const int* scanIndex,
                             int nScans, int equation, uint8_t quiet, uint8_t quietFit,
                             uint8_t finiteScanTime, float scannerVelocity, uint8_t radialResolution,
                             float resolutionWidth, uint8_t absorbanceOptics) {
    // 1. window, plot, headers, output
    pWindow = window;
    pLivePlot = livePlot;
    pHeaders = headers;
    ppfOutput = output;
    bool valid = headers && output;

    // 2. common radii, else per-scan radii
    pfRadii = radii;
    nRadii = nRadiiIn;
    // Either a missing table or a count of zero selects per-scan mode. In that mode both the table
    // of radii and the list of counts are required, and the output is invalid without them.
    if (!radii || nRadiiIn == 0) bPerScanRadii = 1;
    ppfScanRadii = scanRadii;
    pnScanRadii = scanRadiiCounts;
    if (bPerScanRadii && (!scanRadii || !scanRadiiCounts)) valid = false;

    // 3. progress switch and the index list
    bShowProgress = showProgress;
    // The old list must go before nOutputScans changes, because that member still holds the length
    // it was allocated with.
    if (bOwnsScanIndex && pnScanIndex) free_ivector(const_cast<int*>(pnScanIndex), 1, nOutputScans);
    pnScanIndex = nullptr;
    bOwnsScanIndex = 0;
    nOutputScans = nScans;
    if (nScans <= 0) {
        valid = false;
    } else if (!scanIndex) {
        // Without a list from the caller, the scans are taken in order: nScans = 3 gives 1, 2, 3.
        // This list belongs to the object and is freed by the next CLSetOutput or CLCopySettings,
        // or by the destructor.
        int* list = ivector(1, nScans);
        for (int i = 1; i <= nScans; i++)
            list[i] = i;
        pnScanIndex = list;
        bOwnsScanIndex = 1;
    } else {
        pnScanIndex = scanIndex;
        // Rows of the private accumulation matrix are indexed by scan number: its scans must lie in 1..n.
        for (int i = 1; i <= nScans; i++) {
            // With nScans = 3, the list 5, 10, 15 is accepted when results go straight to common
            // radii, but rejected in per-scan or add mode, where the private matrix has only rows
            // 1 to 3. An index below 1 is rejected in any mode.
            if (scanIndex[i] < 1 || ((bPerScanRadii || bAddToOutput) && scanIndex[i] > nScans)) valid = false;
        }
    }

    // 4. equation, quiet switches, finite scan time and radial resolution (absorbance data only)
    nEquation = equation;
    bQuiet = quiet;
    bQuietFit = quietFit;
    bFiniteScanTime = finiteScanTime;
    // A zero or negative velocity keeps the earlier value and does not switch the correction off;
    // the resolution width below is handled in the same way.
    if (scannerVelocity > 0) fScannerVelocity = scannerVelocity;
    if (!(fScannerVelocity > 0)) bFiniteScanTime = 0;
    bRadialResolution = radialResolution;
    if (resolutionWidth > 0) fResolutionWidth = resolutionWidth;
    if (!(fResolutionWidth > 0)) bRadialResolution = 0;
    bAbsorbanceOptics = absorbanceOptics;
    // Comes after both switches are stored so that it overrides whatever the caller passed.
    // CLSetStartOffsetFromRadius reads the resulting bFiniteScanTime and so has to be called after
    // this method.
    if (!bAbsorbanceOptics) {
        bFiniteScanTime = 0;
        bRadialResolution = 0;
    }

    // 5. accumulation matrix; 6. validity and convolution kernel
    if (valid)
        CLAllocateAccumulation();
    else
        CLFreeAccumulation();
    bOutputValid = valid ? 1 : 0;
    // Runs last, when the new radii and counts are in place. CLSetSD does the same, so an enabled
    // kernel is rebuilt whenever the radii are replaced.
    if (bRadialConvolution) CLBuildConvolutionKernel();
}

// A zero or negative gridMin, gridMax, pointsPerSigma or backDiffusionLevel means that the current
// value is kept; the other arguments are stored as given, zero included. Call it after
// CLSetSpecies, because the final check reads D, and before CLSetNonideality, which turns off two
// of the grid switches set here. It shares fFf0 with CLSetSolvent, and the later of the two calls
// decides the value.
void CLammIdeal::CLSetDiscretization(
    int gridMin, int gridMax, float pointsPerSigma, uint8_t forceBackDiffusionShutOff,
    double backDiffusionLevel, uint8_t backDiffusionShutOff, uint8_t optimizeGrid, uint8_t dynamicGridSize,
    float frictionalRatio, uint8_t rampSpeed, uint8_t fixedDt, int massCheck, double equilibriumLevel,
    double sGridValue, uint8_t autoSGrid, uint8_t continueAfterLastScan, uint8_t autoScheme, double tolerance,
    double toleranceLow, double toleranceTarget, double maxDcOverC, int defaultGrid, int unusedGridSetting,
    uint8_t movingHat, uint8_t claverie, float clearingFraction, double truncationLevel, uint8_t truncateGrid,
    double stepWeight, double stepFactor, double sNormAutoChange, double sNormWhenOptimized) {
    if (gridMin > 0) nGridMin = gridMin;
    if (gridMax > 0) nGridMax = gridMax;
    if (pointsPerSigma > 0) fGridPointsPerSigma = pointsPerSigma;
    bForceBackDiffusionShutOff = forceBackDiffusionShutOff;
    if (backDiffusionLevel > 0) dBackDiffusionThreshold = backDiffusionLevel;
    bBackDiffusionShutOff = backDiffusionShutOff;
    bOptimizeGrid = optimizeGrid;
    bDynamicGridSize = dynamicGridSize;
    fFf0 = frictionalRatio;
    bRampSpeed = rampSpeed;
    bFixedDt = fixedDt;
    nMassCheck = massCheck;
    dEquilibriumLevel = equilibriumLevel;
    dSGridValue = sGridValue;
    bAutoSGridValue = autoSGrid;
    bContinueAfterLastScan = continueAfterLastScan;
    bAutoScheme = autoScheme;
    dTolerance = tolerance;
    dToleranceLow = toleranceLow;
    dToleranceTarget = toleranceTarget;
    dMaxDcOverCSetting = maxDcOverC;
    nDefaultGrid = defaultGrid;
    nUnusedGridSetting = unusedGridSetting;
    bMovingHat = movingHat;
    bClaverie = claverie;
    // The two schemes exclude each other. If both are requested, bClaverie wins.
    if (bMovingHat && bClaverie) bMovingHat = 0;
    fClearingFraction = clearingFraction;
    dTruncation = truncationLevel;
    bTruncate = truncateGrid;
    dStepWeight = stepWeight;
    dStepFactor = stepFactor;
    dSNormAutoChange = sNormAutoChange;
    dSNormWhenOptimized = sNormWhenOptimized;
    // A frictional ratio is demanded only when there is diffusion. With D = 0 a ratio of 0 is
    // accepted, while with D = 5e-7 the same ratio leaves the discretisation marked as not loaded.
    bDiscretizationLoaded = (frictionalRatio > 0 || !(dD > 0)) ? 1 : 0;
}

void CLammIdeal::CLSetTimeOffset(double t0) {
    dStartTime = t0;
}

void CLammIdeal::CLSetTimeStepScale(double scale) {
    // A zero or negative scale is ignored and does not cancel a scale set earlier.
    if (scale > 0) {
        bDtScaleSet = 1;
        dDtScale = scale;
    }
}

void CLammIdeal::CLSetZoneLoading(uint8_t bandLoading, float lamella, uint8_t inverse) {
    bBandLoading = bandLoading;
    fLamella = lamella;
    bBandLoadingInverse = inverse;
}

// Derives a time shift from the distance between a start radius and the meniscus. It needs the
// meniscus from CLSetSpecies and the optics, velocity and finite-scan switch from CLSetOutput. If
// any condition fails, the shift is zero. With a meniscus of 6.05, a radius of 5.807 and a
// velocity of 2.43, the result is 0.243 / 2.43 = 0.1.
void CLammIdeal::CLSetStartOffsetFromRadius(float radius) {
    dTimeShift = 0;
    if (bAbsorbanceOptics && fScannerVelocity > 0 && bFiniteScanTime) {
        // the velocity's number is taken as it is (no factor 60)
        dTimeShift = (dMeniscus - radius) / fScannerVelocity;
        // A start radius beyond the meniscus would give a negative shift, which is cut to zero.
        if (dTimeShift < 0) dTimeShift = 0;
    }
}

// Solvent values and the frictional ratio implied by s and D:
//   M = s R T / (D (1 - vbar rho)),  f0 = 6 pi eta r0 with r0 the radius of a sphere of volume M vbar / NA,
//   f/f0 = M (1 - vbar rho) / (NA s) / f0.
void CLammIdeal::CLSetSolvent(double temperatureC, double vbar, double density, double viscosity) {
    // The inputs are narrowed to float first and the calculation below reads the members back, so
    // fFf0 matches the stored values rather than the caller's doubles. s and D must already be
    // set.
    fTemperature = static_cast<float>(temperatureC);
    fViscosity = static_cast<float>(viscosity);
    fDensity = static_cast<float>(density);
    fSpeciesVbar = static_cast<float>(vbar);
    fSpeciesVbarRho = fSpeciesVbar * fDensity;

    const double T = fTemperature;
    const double vbarRho = fSpeciesVbarRho;
    double M = 0;
    // Works in cgs units: 1e-13 turns svedbergs into seconds, 8.31451e7 is the gas constant in
    // erg/(mol K) and D is in cm^2/s. For s = 4.3, D = 6e-7, 20 degrees and vbar rho = 0.73, M is
    // about 64700 g/mol. Without diffusion M stays 0, and the ratio ends up as 0 too.
    if (dD > 0) M = dS * 1e-13 * (T + 273.15) * 8.31451e7 / (dD * (1 - vbarRho));
    double f0 = 0;
    if (M > 0 && fSpeciesVbar > 0) {
        const double V = M * fSpeciesVbar * 1.6605392767355127e-24 * 1e-6; // volume of one molecule, m^3
        const double r0 = V > 0 ? std::exp(std::log(3 * V * 0.07957747163687819) * 0.333333333333333) : 0;
        // fViscosity is relative to 1.002e-3 Pa s, so 1.0 stands for that viscosity, and the
        // factor 1000 turns kg/s into g/s. The running example gives f0 of about 5.02e-8 g/s and a
        // final ratio of about 1.35.
        f0 = 0.018887255011800004 * fViscosity * r0 * 1000; // 6 pi 1.002e-3 Pa s r0, in g/s
    }
    // s is tested for being non-zero, not positive. For a floating species both s and 1 - vbar rho
    // are negative, the signs cancel in M and again in the ratio, and the result is still
    // positive.
    if (f0 > 0 && dS != 0) {
        fFf0 = static_cast<float>(M * (1 - vbarRho) * 1.6605392767355127e-24 / (dS * 1e-13) / f0);
    } else {
        fFf0 = 0;
    }
}

// Writes the same viscosity, density and vbar members as CLSetSolvent, so the later call wins.
// Here vbarRho is taken from the caller instead of being formed as a product, and neither
// fTemperature nor fFf0 is updated.
void CLammIdeal::CLSetInhomogeneousSolvent(uint8_t inhomogeneous, uint8_t option2, uint8_t compressible,
                                           uint8_t option4, double coefficient, float vbarReference,
                                           float viscosity, float density, float vbar, float vbarRho,
                                           float density0, float waterViscosity, float relativeViscosity,
                                           float further4, double densityMeniscus, double densityBottom,
                                           double viscosityMeniscus, double viscosityBottom) {
    bInhomogeneousSolvent = inhomogeneous;
    bSolventOption2 = option2;
    bCompressibleSolvent = compressible;
    bSolventOption4 = option4;
    dSolventCoefficient = coefficient;
    fVbarReference = vbarReference;
    fViscosity = viscosity;
    fDensity = density;
    fSpeciesVbar = vbar;
    fSpeciesVbarRho = vbarRho;
    fSolventDensity0 = density0;
    fSolventWaterViscosity = waterViscosity;
    fSolventRelativeViscosity = relativeViscosity;
    fSolventFurther4 = further4;
    dDensityMeniscus = densityMeniscus;
    dDensityBottom = densityBottom;
    dViscosityMeniscus = viscosityMeniscus;
    dViscosityBottom = viscosityBottom;
}

// Shares bInhomogeneousSolvent and dSolventCoefficient with CLSetInhomogeneousSolvent, so the
// later call decides both. The two polynomial tables are 1-based and copied, which means the
// caller may release them afterwards. They must not be this object's own tables, since those are
// freed before the copy is made.
void CLammIdeal::CLSetSedimentingCosolute(uint8_t inhomogeneous, uint8_t timeDependent,
                                          uint8_t cosoluteCompressible, double sCosolute, double DCosolute,
                                          uint8_t ownGrid, int gridPoints, uint8_t cosoluteSwitch,
                                          uint8_t formula, double loading, uint8_t writeScans, uint8_t draw,
                                          double coefficient, const char* outputFolder,
                                          uint8_t cesiumChloride, const char* sFile, const char* DFile,
                                          const double* viscosityPoly, int nViscosity,
                                          const double* densityPoly, int nDensity) {
    bInhomogeneousSolvent = inhomogeneous;
    bTimeDependentSolvent = timeDependent;
    bCosoluteCompressible = cosoluteCompressible;
    dCosoluteS = sCosolute;
    dCosoluteD = DCosolute;
    bCosoluteOwnGrid = ownGrid;
    nCosoluteGridPoints = gridPoints;
    bCosoluteSwitch = cosoluteSwitch;
    bCosoluteFormula = formula;
    dCosoluteLoading = loading;
    bWriteCosoluteScans = writeScans;
    bDrawCosolute = draw;
    dSolventCoefficient = coefficient;
    // A null path is turned into an empty string, so the member is not assigned from a null
    // pointer. The two file names below follow the same rule.
    sCosoluteFolder = outputFolder ? outputFolder : "";
    bCesiumChloride = cesiumChloride;
    sCosoluteSFile = sFile ? sFile : "";
    sCosoluteDFile = DFile ? DFile : "";
    FreeDoubles(pdViscosityPoly, nViscosityPoly);
    FreeDoubles(pdDensityPoly, nDensityPoly);
    // The count is forced to 0 when the table is missing or the count is negative, so a count
    // above zero implies that the caller supplied a table.
    nViscosityPoly = viscosityPoly ? std::max(nViscosity, 0) : 0;
    nDensityPoly = densityPoly ? std::max(nDensity, 0) : 0;
    pdViscosityPoly = copy_dvector(viscosityPoly, nViscosityPoly);
    pdDensityPoly = copy_dvector(densityPoly, nDensityPoly);
    // Runs last, once the file names and the other cosolute settings are stored.
    if (bCosoluteFormula) CLLoadCosoluteCoefficientFiles();
}

// Takes the switches, component tables and species of a concentration-dependent model, then
// decides whether the set is usable. The species values overwrite those from CLSetSpecies without
// repeating its checks. Component tables are 1-based and copied.
void CLammIdeal::CLSetNonideality(uint8_t idealSpecies, uint8_t singleNonideal,
                                  uint8_t concentrationDependent, uint8_t tabulatedField,
                                  uint8_t coSedimenting, int nComponentsIn, const double* loading,
                                  const double* sValues, const double* DValues, const double* signalFactors,
                                  float logKs, float logKd, uint8_t ksPositive, uint8_t kdPositive,
                                  double signalPerConcentration, double s, double D, double c0) {
    // 1. switches
    bNonidealityLoaded = 0;
    bIdealSpecies = idealSpecies;
    bNonidealSingle = singleNonideal;
    bConcentrationDependent = concentrationDependent;
    bNonidealTabulated = tabulatedField;
    bCoSedimenting = coSedimenting;
    // A provisional value: step 4 replaces it with the acceptance result whenever the method runs
    // to its end.
    bNonidealActive = (!bIdealSpecies && (bNonidealSingle || bNonidealTabulated || bCoSedimenting)) ? 1 : 0;

    // 2. components
    FreeDoubles(pdComponentLoading, nComponents);
    FreeDoubles(pdComponentS, nComponents);
    FreeDoubles(pdComponentD, nComponents);
    FreeDoubles(pdComponentSignal, nComponents);
    nComponents = std::max(nComponentsIn, 0);
    if (nComponents > 0) {
        // Loadings, s and D values are mandatory once components are announced; signal factors are
        // optional. Returning here leaves the model constants, the species and the grid switches
        // unchanged.
        if (!loading || !sValues || !DValues) {
            nComponents = 0;
            return;
        }
        // Only zero loadings at the end of the list are dropped. Loadings 1.0, 0.5, 0, 0 leave two
        // components, while 1.0, 0, 0.5 keeps all three, so the remaining components keep their
        // numbers.
        while (nComponents > 0 && loading[nComponents] == 0)
            nComponents--;
        pdComponentLoading = copy_dvector(loading, nComponents);
        pdComponentS = copy_dvector(sValues, nComponents);
        pdComponentD = copy_dvector(DValues, nComponents);
        if (nComponents > 0) {
            // Filled element by element because the factors may be absent, in which case each
            // component counts with weight 1.
            pdComponentSignal = dvector(1, nComponents);
            for (int i = 1; i <= nComponents; i++)
                pdComponentSignal[i] = signalFactors ? signalFactors[i] : 1.0;
        }
    }

    // 3. model constants and the species
    fLogKs = logKs;
    fLogKd = logKd;
    bKsPositive = ksPositive;
    bKdPositive = kdPositive;
    dSignalPerConcentration = signalPerConcentration;
    dS = s;
    dD = D;
    dC0 = c0;

    // 4. acceptance
    bool ok = dD != 0 && !bIdealSpecies && bConcentrationDependent;
    for (int i = 1; i <= nComponents; i++)
        ok = ok && pdComponentD[i] > 0;
    if (bCoSedimenting && nComponents < 1) ok = false;
    bNonidealActive = ok ? 1 : 0;
    bNonidealityLoaded = ok ? 1 : 0;

    // 5. grid switches
    bDynamicGridSize = 0;
    bOptimizeGrid = 0;
    if (bCoSedimenting) bForceBackDiffusionShutOff = 1;
}

// Accepts a 1-based table of radius and value and keeps double copies of it. The cell radii must
// be set first, because the table is checked against them. The flag is cleared on entry, so a
// refused table also disables one loaded earlier. Models with components are refused. Only the two
// end radii are examined, so the table has to arrive in ascending order.
bool CLammIdeal::CLLoadInitialDistribution(int n, const float* radii, const float* values) {
    bInitialDistribution = 0;
    if (nComponents > 0) return false;
    if (!radii || !values || n < 2) return false;
    // The table must span the whole cell; a float copy of the meniscus or bottom radius counts as spanning.
    if (static_cast<double>(radii[1]) > dMeniscus + 1e-6) return false;
    // The tolerance absorbs float rounding: a bottom of 7.2 stored as float is about 7.1999998,
    // which lies 2e-7 short of the double value but within 1e-6.
    if (static_cast<double>(radii[n]) < dBottom - 1e-6) return false;
    FreeDoubles(pdInitialRadius, nInitialPoints);
    FreeDoubles(pdInitialValue, nInitialPoints);
    nInitialPoints = n;
    pdInitialRadius = CopyFloatsAsDoubles(radii, n);
    pdInitialValue = CopyFloatsAsDoubles(values, n);
    bInitialDistribution = 1;
    return true;
}

// Re-targets a configured solver to another s, D and output while keeping the headers, scan list
// and scan count from CLSetOutput, which must have run before. Neither the species flags nor the
// frictional ratio is recomputed for the new values. The new arrays are borrowed, as in
// CLSetOutput.
void CLammIdeal::CLSetSD(double s, double D, float** output, const float* radii, int nRadiiIn,
                         const float* const* scanRadii, const int* scanRadiiCounts) {
    dS = s;
    dD = D;
    ppfOutput = output;
    pfRadii = radii;
    nRadii = nRadiiIn;
    ppfScanRadii = scanRadii;
    pnScanRadii = scanRadiiCounts;
    // Released before the validity check, so an invalid call leaves no matrix behind from the
    // previous output.
    CLFreeAccumulation();
    if (!radii || nRadiiIn == 0) bPerScanRadii = 1;
    bool valid = pHeaders && output && nOutputScans > 0 && pnScanIndex;
    if (bPerScanRadii && (!scanRadii || !scanRadiiCounts)) valid = false;
    if (valid) CLAllocateAccumulation();
    bOutputValid = valid ? 1 : 0;
    if (bRadialConvolution) CLBuildConvolutionKernel();
}

// Copies the configuration, not the grid, the work arrays or the progress of a run. Caller arrays
// are shared and the object's own tables are duplicated. A null source or the object itself
// changes nothing; the self test also matters because tables are freed here before they are
// copied. The return value is this object's bNonideal after the call.
int CLammIdeal::CLCopySettings(const CLammIdeal* t) {
    if (!t || t == this) return bNonideal;

    // species, validity flags and model
    dS = t->dS;
    dD = t->dD;
    dMeniscus = t->dMeniscus;
    dBottom = t->dBottom;
    dC0 = t->dC0;
    fFitLimitOuter = t->fFitLimitOuter;
    fFitLimitInner = t->fFitLimitInner;
    bSpeciesValid = t->bSpeciesValid;
    bLimitsInsideCell = t->bLimitsInsideCell;
    nSpeciesError = t->nSpeciesError;
    bModelLoaded = t->bModelLoaded;
    bIdealSpecies = t->bIdealSpecies;
    bDiscretizationLoaded = t->bDiscretizationLoaded;
    bOutputValid = t->bOutputValid;
    bSelfAssociationLoaded = t->bSelfAssociationLoaded;
    bNonidealityLoaded = t->bNonidealityLoaded;
    bSpecialGeometry = t->bSpecialGeometry;

    // output: the caller's arrays are shared (borrowed); the index list is never owned by a copy
    pWindow = t->pWindow;
    pLivePlot = t->pLivePlot;
    pHeaders = t->pHeaders;
    ppfOutput = t->ppfOutput;
    pfRadii = t->pfRadii;
    nRadii = t->nRadii;
    bPerScanRadii = t->bPerScanRadii;
    ppfScanRadii = t->ppfScanRadii;
    pnScanRadii = t->pnScanRadii;
    bAddToOutput = t->bAddToOutput;
    bShowProgress = t->bShowProgress;
    // An owned list has to be freed while nOutputScans still holds its length. The new pointer may
    // refer to a list that the source owns, so the source must outlive this object's use of it and
    // must not get a new output in the meantime.
    if (bOwnsScanIndex && pnScanIndex) free_ivector(const_cast<int*>(pnScanIndex), 1, nOutputScans);
    pnScanIndex = t->pnScanIndex;
    bOwnsScanIndex = 0;
    nOutputScans = t->nOutputScans;
    nEquation = t->nEquation;
    // CLWriteDebugLog builds the log file name from nThread, so a copy that should log separately
    // needs its own number before its first entry.
    nThread = t->nThread;
    bQuiet = t->bQuiet;
    bQuietFit = t->bQuietFit;
    bFiniteScanTime = t->bFiniteScanTime;
    fScannerVelocity = t->fScannerVelocity;
    bRadialResolution = t->bRadialResolution;
    fResolutionWidth = t->fResolutionWidth;
    bAbsorbanceOptics = t->bAbsorbanceOptics;
    dScanSubsteps = t->dScanSubsteps;
    // Placed after the radii, counts and mode flags because the allocation reads them. The matrix
    // is a new one filled with zeros; values accumulated in the source are not taken over.
    if (bOutputValid)
        CLAllocateAccumulation();
    else
        CLFreeAccumulation();

    // solvent
    fTemperature = t->fTemperature;
    fViscosity = t->fViscosity;
    fDensity = t->fDensity;
    fSpeciesVbar = t->fSpeciesVbar;
    fSpeciesVbarRho = t->fSpeciesVbarRho;
    fFf0 = t->fFf0;

    // discretisation
    nGridMin = t->nGridMin;
    nGridMax = t->nGridMax;
    fGridPointsPerSigma = t->fGridPointsPerSigma;
    bForceBackDiffusionShutOff = t->bForceBackDiffusionShutOff;
    dBackDiffusionThreshold = t->dBackDiffusionThreshold;
    bBackDiffusionShutOff = t->bBackDiffusionShutOff;
    bOptimizeGrid = t->bOptimizeGrid;
    bDynamicGridSize = t->bDynamicGridSize;
    bRampSpeed = t->bRampSpeed;
    bFixedDt = t->bFixedDt;
    nMassCheck = t->nMassCheck;
    dEquilibriumLevel = t->dEquilibriumLevel;
    dSGridValue = t->dSGridValue;
    bAutoSGridValue = t->bAutoSGridValue;
    bContinueAfterLastScan = t->bContinueAfterLastScan;
    bAutoScheme = t->bAutoScheme;
    dTolerance = t->dTolerance;
    dToleranceLow = t->dToleranceLow;
    dToleranceTarget = t->dToleranceTarget;
    dMaxDcOverCSetting = t->dMaxDcOverCSetting;
    nDefaultGrid = t->nDefaultGrid;
    nUnusedGridSetting = t->nUnusedGridSetting;
    bMovingHat = t->bMovingHat;
    bClaverie = t->bClaverie;
    fClearingFraction = t->fClearingFraction;
    dTruncation = t->dTruncation;
    bTruncate = t->bTruncate;
    dStepWeight = t->dStepWeight;
    dStepFactor = t->dStepFactor;
    dSNormAutoChange = t->dSNormAutoChange;
    dSNormWhenOptimized = t->dSNormWhenOptimized;

    // time
    dStartTime = t->dStartTime;
    dInitialDt = t->dInitialDt;
    dTimeShift = t->dTimeShift;
    bDtScaleSet = t->bDtScaleSet;
    dDtScale = t->dDtScale;

    // loading and initial distribution (owned copy)
    bBandLoading = t->bBandLoading;
    fLamella = t->fLamella;
    bBandLoadingInverse = t->bBandLoadingInverse;
    FreeDoubles(pdInitialRadius, nInitialPoints);
    FreeDoubles(pdInitialValue, nInitialPoints);
    bInitialDistribution = t->bInitialDistribution;
    nInitialPoints = t->nInitialPoints;
    pdInitialRadius = copy_dvector(t->pdInitialRadius, nInitialPoints);
    pdInitialValue = copy_dvector(t->pdInitialValue, nInitialPoints);
    // The flag may stay set only if both tables exist in this object, whatever the source claimed.
    if (!pdInitialRadius || !pdInitialValue) bInitialDistribution = 0;

    // rotor speed and the schedule (owned copies when one is loaded)
    bAccelerationCheck = t->bAccelerationCheck;
    // The schedule is emptied first, so one loaded here earlier does not survive a source without
    // speed steps. The flag is set only together with a non-empty schedule. Running values such as
    // dCurrentRpm and dSW2 are not copied.
    bSpeedSteps = 0;
    speedSchedule.Clear();
    if (t->bSpeedSteps && !t->speedSchedule.Empty()) {
        bSpeedSteps = 1;
        speedSchedule = t->speedSchedule;
    }
    dTargetRpm = t->dTargetRpm;
    nCurrentStep = t->nCurrentStep;
    bStepAtSpeed = t->bStepAtSpeed;
    bLastStepReached = t->bLastStepReached;
    dStepCount = t->dStepCount;
    bSpeedCheckReported = t->bSpeedCheckReported;

    // detection corrections (the kernel as an owned copy)
    bMagnificationGradient = t->bMagnificationGradient;
    dMagnificationGradient = t->dMagnificationGradient;
    bSignalDrift = t->bSignalDrift;
    bLinearDrift = t->bLinearDrift;
    dDriftPerSecond = t->dDriftPerSecond;
    bPhotophysics = t->bPhotophysics;
    dPhotophysicsRate = t->dPhotophysicsRate;
    dPhotophysicsLevel = t->dPhotophysicsLevel;
    bExcitationShadow = t->bExcitationShadow;
    dShadowRadius = t->dShadowRadius;
    bRadialConvolution = t->bRadialConvolution;
    dConvolutionWidth = t->dConvolutionWidth;
    dConvolutionReach = t->dConvolutionReach;
    nRadiiUniform = t->nRadiiUniform;
    nConvolutionFirst = t->nConvolutionFirst;
    nConvolutionLast = t->nConvolutionLast;
    // The old kernel is freed under its old upper index before that index changes. The source's
    // kernel is copied rather than rebuilt, together with its first and last positions above. The
    // signal factors in pdSignalFactor are not carried over.
    if (pfConvolutionKernel) free_vector(pfConvolutionKernel, 0, nConvolutionKernel);
    pfConvolutionKernel = nullptr;
    nConvolutionKernel = 0;
    if (t->pfConvolutionKernel) {
        nConvolutionKernel = t->nConvolutionKernel;
        pfConvolutionKernel = vector(0, nConvolutionKernel);
        for (int i = 0; i <= nConvolutionKernel; i++)
            pfConvolutionKernel[i] = t->pfConvolutionKernel[i];
    }

    // inhomogeneous solvent and cosolute (strings and tables as owned copies)
    bInhomogeneousSolvent = t->bInhomogeneousSolvent;
    bSolventOption2 = t->bSolventOption2;
    bCompressibleSolvent = t->bCompressibleSolvent;
    bSolventOption4 = t->bSolventOption4;
    dSolventCoefficient = t->dSolventCoefficient;
    fVbarReference = t->fVbarReference;
    fSolventDensity0 = t->fSolventDensity0;
    fSolventWaterViscosity = t->fSolventWaterViscosity;
    fSolventRelativeViscosity = t->fSolventRelativeViscosity;
    fSolventFurther4 = t->fSolventFurther4;
    dDensityMeniscus = t->dDensityMeniscus;
    dDensityBottom = t->dDensityBottom;
    dViscosityMeniscus = t->dViscosityMeniscus;
    dViscosityBottom = t->dViscosityBottom;
    bTimeDependentSolvent = t->bTimeDependentSolvent;
    bCosoluteCompressible = t->bCosoluteCompressible;
    dCosoluteS = t->dCosoluteS;
    dCosoluteD = t->dCosoluteD;
    bCosoluteOwnGrid = t->bCosoluteOwnGrid;
    nCosoluteGridPoints = t->nCosoluteGridPoints;
    bCosoluteSwitch = t->bCosoluteSwitch;
    bCosoluteFormula = t->bCosoluteFormula;
    dCosoluteLoading = t->dCosoluteLoading;
    bWriteCosoluteScans = t->bWriteCosoluteScans;
    bDrawCosolute = t->bDrawCosolute;
    sCosoluteFolder = t->sCosoluteFolder;
    bCesiumChloride = t->bCesiumChloride;
    sCosoluteSFile = t->sCosoluteSFile;
    sCosoluteDFile = t->sCosoluteDFile;
    // The coefficients and any recorded file fault come from the source, so the coefficient files
    // are not loaded again for a copy.
    sCosoluteFileFault = t->sCosoluteFileFault;
    FreeDoubles(pdCosoluteSPoly, nCosoluteSPoly);
    FreeDoubles(pdCosoluteDPoly, nCosoluteDPoly);
    // The count follows the table: a source without one gives a count of 0 whatever its count
    // member says. The viscosity and density tables below are treated alike.
    nCosoluteSPoly = t->pdCosoluteSPoly ? t->nCosoluteSPoly : 0;
    nCosoluteDPoly = t->pdCosoluteDPoly ? t->nCosoluteDPoly : 0;
    pdCosoluteSPoly = copy_dvector(t->pdCosoluteSPoly, nCosoluteSPoly);
    pdCosoluteDPoly = copy_dvector(t->pdCosoluteDPoly, nCosoluteDPoly);
    bCosoluteCleanUp = t->bCosoluteCleanUp;
    FreeDoubles(pdViscosityPoly, nViscosityPoly);
    FreeDoubles(pdDensityPoly, nDensityPoly);
    nViscosityPoly = t->pdViscosityPoly ? t->nViscosityPoly : 0;
    nDensityPoly = t->pdDensityPoly ? t->nDensityPoly : 0;
    pdViscosityPoly = copy_dvector(t->pdViscosityPoly, nViscosityPoly);
    pdDensityPoly = copy_dvector(t->pdDensityPoly, nDensityPoly);

    // concentration dependence (component tables as owned copies)
    bNonidealSingle = t->bNonidealSingle;
    bConcentrationDependent = t->bConcentrationDependent;
    bNonidealTabulated = t->bNonidealTabulated;
    bCoSedimenting = t->bCoSedimenting;
    bNonidealActive = t->bNonidealActive;
    FreeDoubles(pdComponentLoading, nComponents);
    FreeDoubles(pdComponentS, nComponents);
    FreeDoubles(pdComponentD, nComponents);
    FreeDoubles(pdComponentSignal, nComponents);
    // Replaced only after all four tables are freed, since they were allocated under the old
    // count.
    nComponents = t->nComponents;
    pdComponentLoading = copy_dvector(t->pdComponentLoading, nComponents);
    pdComponentS = copy_dvector(t->pdComponentS, nComponents);
    pdComponentD = copy_dvector(t->pdComponentD, nComponents);
    pdComponentSignal = copy_dvector(t->pdComponentSignal, nComponents);
    fLogKs = t->fLogKs;
    fLogKd = t->fLogKd;
    bKsPositive = t->bKsPositive;
    bKdPositive = t->bKdPositive;
    dSignalPerConcentration = t->dSignalPerConcentration;
    fKs = t->fKs;
    fKd = t->fKd;

    bDebugLog = t->bDebugLog;
    bNonideal = t->bNonideal;
    return bNonideal;
}

// Per-equation log: the first entry names the file by nThread and truncates it with the session line.
void CLammIdeal::CLWriteDebugLog(const char* text, bool bForce) {
    // bForce writes the entry even when logging is switched off for this object.
    if (!bDebugLog && !bForce) return;
    // The file is started by the first entry that gets through, so an object that logs nothing
    // creates none. The name and the session line are fixed at that moment: nThread, s and D
    // should be set by then, and a later change of nThread does not redirect the log. Thread
    // number 3 gives debug_t3.txt.
    if (!bLogStarted) {
        char name[64];
        std::snprintf(name, sizeof name, "debug_t%d.txt", nThread);
        sLogFileName = LammLogPath(name);
        char session[160];
        // D is scaled by 1e7 to print in Fick units, so 6e-7 cm^2/s appears as 6.000 F.
        std::snprintf(session, sizeof session,
                      "starting new debugging session for Lamm equation s = %.4f S, D = %.3f F", dS,
                      dD * 1e7);
        bLogStarted = true;
        AppendLammLog(sLogFileName, session, true);
    }
    // A null text is allowed and writes nothing more than the session line, if that was still due.
    if (text) AppendLammLog(sLogFileName, text, false);
}
