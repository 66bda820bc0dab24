// CLammIdeal: finite-element solver of the Lamm equation for one sedimenting species.
//
//   dc/dt = (1/r) d/dr [ r D dc/dr - s w^2 r^2 c ]       meniscus m <= r <= bottom b
//
// with flux-free ends (r D dc/dr - s w^2 r^2 c = 0 at m and b), in a sector-shaped cell, at constant rotor
// speed, along a linear acceleration ramp, or under a schedule of speed steps. Units: radii in cm, s in
// svedberg (1e-13 s), D in cm^2/s, times in s, rotor speed in rpm, concentrations in signal units.
//
// Use: construct; CLSetModelLoaded; CLSetSpecies; [CLSkipAccelerationCheck]; [detection corrections];
// CLSetOutput; CLSetDiscretization; [CLSetTimeOffset]; [CLSetRotorSpeedProfile]; [CLSetZoneLoading];
// CLSetSolvent; [CLSetInhomogeneousSolvent, CLSetSedimentingCosolute]; [CLSetNonideality];
// [CLSetTimeStepScale]; [CLSetStartOffsetFromRadius]; [CLLoadInitialDistribution]; then CLSolve (or the
// list runner CLRunMTList of lamm_threads.h); read the output matrix; delete.
//
// CLSolve returns a LammSolveResult value (0 solved). The object never pumps events: it polls KeyPressed
// and bAbort (numerics/polling.h), reports through ShowError (numerics/error_box.h), and hands progress text
// and live curves to the hooks of lamm/lamm_services.h.
//
// Arrays are 1-based (numerics/nrutil.h). Arrays and matrices handed in by the caller (headers, output
// matrix, radii, index list) are borrowed (not owned) and never freed here, unless a comment says otherwise.
#pragma once

#include "lamm/static_step_checks.h"
#include "numerics/rotor_speed_schedule.h"

#include <atomic>
#include <cstdint>
#include <string>

struct ScanHeader; // numerics/scan_header.h
struct SolventModel; // lamm/solvent_factors.h
class TXLAWindow;  // main window: only passed on to the display hooks, never dereferenced here
class CWINPlot;    // plot whose axes the live curve uses: only passed on to the display hooks
class CVector;     // numerics
class CCurve;      // numerics
class ResampleTable; // numerics/interpolation.h
class TSweepLanes;   // lamm/sweep_lanes.h

// The work of the static-grid Crank-Nicolson steps of every solver since the last reset: sweeps (right-hand
// side and substitution) and factorisations, with the rows each covered, and the solvers that made them. A
// solver adds its own when it is destroyed. For benchmarks.
// The held schedule is the same steps with dt held over stretches (CLCountHeldStep): a factorisation only
// where the step length leaves its band, the matrices change, or an output interval's last step changes.
// nPairedSweeps counts the sweeps made two in one pass (TSweepLanes), nFactorisationsBeside the
// factorisations made while the other lane's sweep ran.
struct TStaticGridCounters {
    std::atomic<long> nSweeps{0}, nSweptRows{0}, nFactorisations{0}, nFactoredRows{0}, nSolvers{0};
    std::atomic<long> nHeldFactorisations{0}, nPairedSweeps{0}, nFactorisationsBeside{0};
    std::atomic<double> dHeldSweeps{0};
    void Reset() {
        nSweeps = nSweptRows = nFactorisations = nFactoredRows = nSolvers = nHeldFactorisations = 0;
        nPairedSweeps = nFactorisationsBeside = 0;
        dHeldSweeps = 0;
    }
};
extern TStaticGridCounters StaticGridStatistics;

// Results of CLSolve.
enum LammSolveResult {
    kLammSolved = 0,
    kLammNoWorkArrays = 1,       // the work arrays were not allocated (grid set-up failed)
    kLammStepControlFailed = 2,  // the step-size control gave up, also after the retries
    kLammTridagFailed = 3,       // the tridiagonal solution failed, also after the retries
    kLammInvalidSettings = 4,    // invalid or missing settings (messages shown by CLSolve)
    kLammSlowAcceleration = 5,   // rotor acceleration of the first computed scan too slow
    kLammNonidealityRejected = 6 // the concentration-dependence settings were not accepted
};

class CLammIdeal {
  public:
    CLammIdeal();          // every field at its default; nothing is allocated
    virtual ~CLammIdeal(); // frees what the object owns (work arrays, copies of tables); never the caller's
                           // arrays

    CLammIdeal(const CLammIdeal&) = delete; // copies go through CLCopySettings
    CLammIdeal& operator=(const CLammIdeal&) = delete;

    // ---- the four stages of a solve (virtual, in this order; CLammNonIdeal overrides the last three) ----
    virtual int
    CLCopySettings(const CLammIdeal* pTemplate); // copies the whole configuration; returns bNonideal
    virtual void CLChooseScheme();               // static grid ("Claverie") or moving frame ("moving hat")
    virtual void CLSetupGrid();         // grid size, work arrays, node radii, back-diffusion shut-off
    virtual void CLStartTimeStepping(); // start time and step, run the chosen scheme

    // ---- configuration ----
    void CLSetModelLoaded();
    // s (S), D (cm^2/s), meniscus, bottom (cm), c0; the two fitting-limit radii in either order.
    void CLSetSpecies(double s, double D, double meniscus, double bottom, double c0, float fLimit1,
                      float fLimit2);
    void CLSkipAccelerationCheck();
    // The model asks for another cell geometry (linear Lamm equation, external loading cell, the alternative
    // geometry, electrophoresis): CLSolve refuses it.
    void CLSetSpecialGeometry(uint8_t on);
    // The caller's window, live plot, scan headers [1..], output matrix [scan][point], common radii (or null)
    // and count, per-scan radii lists and counts (used when no common radii are given), show-progress
    // switch, scan index list (or null: 1..n) and n, equation number, the two quiet switches, finite scan
    // time with scanner velocity (cm/min), finite radial resolution with width (cm), absorbance data.
    void CLSetOutput(TXLAWindow* window, CWINPlot* livePlot, ScanHeader* headers, float** output,
                     const float* radii, int nRadii, const float* const* scanRadii,
                     const int* scanRadiiCounts, uint8_t showProgress, const int* scanIndex, int nScans,
                     int equation, uint8_t quiet, uint8_t quietFit, uint8_t finiteScanTime,
                     float scannerVelocity, uint8_t radialResolution, float resolutionWidth,
                     uint8_t absorbanceOptics);
    void CLSetDiscretization(int gridMin, int gridMax, float pointsPerSigma,
                             uint8_t forceBackDiffusionShutOff, double backDiffusionLevel,
                             uint8_t backDiffusionShutOff, uint8_t optimizeGrid, uint8_t dynamicGridSize,
                             float frictionalRatio, uint8_t rampSpeed, uint8_t fixedDt, int massCheck,
                             double equilibriumLevel, double sGridValue, uint8_t autoSGrid,
                             uint8_t continueAfterLastScan, uint8_t autoScheme, double tolerance,
                             double toleranceLow, double toleranceTarget, double maxDcOverC, int defaultGrid,
                             int unusedGridSetting, uint8_t movingHat, uint8_t claverie,
                             float clearingFraction, double truncationLevel, uint8_t truncateGrid,
                             double stepWeight, double stepFactor, double sNormAutoChange,
                             double sNormWhenOptimized);
    void CLSetTimeOffset(double t0);
    void CLSetTimeStepScale(double scale);
    void CLSetZoneLoading(uint8_t bandLoading, float lamella, uint8_t inverse);
    void CLSetStartOffsetFromRadius(float radius);
    void CLSetSolvent(double temperatureC, double vbar, double density, double viscosity);
    void CLSetInhomogeneousSolvent(uint8_t inhomogeneous, uint8_t option2, uint8_t compressible,
                                   uint8_t option4, double coefficient, float vbarReference, float viscosity,
                                   float density, float vbar, float vbarRho, float density0,
                                   float waterViscosity, float relativeViscosity, float further4,
                                   double densityMeniscus, double densityBottom, double viscosityMeniscus,
                                   double viscosityBottom);
    void CLSetSedimentingCosolute(uint8_t inhomogeneous, uint8_t timeDependent, uint8_t cosoluteCompressible,
                                  double sCosolute, double DCosolute, uint8_t ownGrid, int gridPoints,
                                  uint8_t cosoluteSwitch, uint8_t formula, double loading, uint8_t writeScans,
                                  uint8_t draw, double coefficient, const char* outputFolder,
                                  uint8_t cesiumChloride, const char* sFile, const char* DFile,
                                  const double* viscosityPoly, int nViscosity, const double* densityPoly,
                                  int nDensity);
    void CLSetNonideality(uint8_t idealSpecies, uint8_t singleNonideal, uint8_t concentrationDependent,
                          uint8_t tabulatedField, uint8_t coSedimenting, int nComponentsIn,
                          const double* loading, const double* sValues, const double* DValues,
                          const double* signalFactors, float logKs, float logKd, uint8_t ksPositive,
                          uint8_t kdPositive, double signalPerConcentration, double s, double D, double c0);
    bool CLLoadInitialDistribution(int n, const float* radii, const float* values);
    // Per-equation setter of the thread workers: s, D, output matrix and radii of a configured copy.
    void CLSetSD(double s, double D, float** output, const float* radii, int nRadii,
                 const float* const* scanRadii, const int* scanRadiiCounts);

    // Detection corrections (fluorescence optics).
    void CLSetRadialMagnificationGradient(uint8_t on, float g);
    void CLSetSignalTimeDrift(uint8_t on, uint8_t linear, float driftPerHour, uint8_t photophysics,
                              float ratePerHour, float level);
    void CLSetExcitationShadow(uint8_t on, float radius);
    void CLSetRadialConvolution(uint8_t on, float width, float reach);

    // Speed-step schedule: n steps, start times (s), target speeds (rpm), accelerations (rpm/s) as 1-based
    // floats; mode 1 reports scans whose recorded speed differs from the schedule by more than 100 rpm,
    // mode 2 overwrites their recorded speeds (the caller's headers), mode < 1 neither.
    void CLCheckRotorSpeeds(int n, const float* starts, const float* rpm, const float* accel, int mode);
    // Hands a speed-step profile (planning/: CRotorSpeedProfile) to CLCheckRotorSpeeds with its check mode.
    // The second argument ("Variable Speed D shut off at x-fold grid dist") is accepted and not used.
    template <class Profile> void CLSetRotorSpeedProfile(const Profile* p, double dVariableSpeedDShutOff) {
        if (p) CLCheckRotorSpeeds(p->nSteps, p->pfStartTime, p->pfRpm, p->pfAcceleration, p->iRpmCheckMode);
    }

    // ---- solving ----
    int CLSolve(); // LammSolveResult
    // Closed-form solution without diffusion at one scan: c0, time (s), rpm and w^2t of the scan;
    // writes values[1..n] at radii[1..n].
    void CLLammNoDiffvec(float c0, double time, double rpm, double w2t, const float* radii, float* values,
                         int n);

    // ---- rotor speed and speed steps ----
    void CLPrepareRotorSpeed();
    double CLRotorSpeedAt(double t) const;      // rpm of the schedule at t (0 before the first step)
    double CLEffectiveRpm(double t, double dt); // rpm a step from t to t + dt sees while accelerating
    void CLUpdateSpeedStep(double t);
    bool CLScheduleNotSlowing(double t) const;
    // Acceleration clamps shared by the stepping schemes: caps dt at dAccelerationDtCap while the rotor
    // accelerates and ends a step at the acceleration end, at the current step's ramp end, or at the next
    // step's start. *pbShortened is kept across the clamps of one step selection (no end clamp once set);
    // bStartPhase: the ramp end only counts when it lies above 0. Returns the clamped dt.
    double CLAccelerationClamp(double dt, bool bStartPhase, bool* pbShortened);
    // Shortens dDt to end at the pending output time; true when it did (the output is then no longer pending).
    bool CLClampToOutputTime();

    // ---- scheme, grid and work arrays ----
    double CLNormalizedS() const; // |s| (rpm of the last listed scan / 30000)^2
    void CLCheckAccelerationDt();
    // The laid static grid cannot carry the boundary: its Galerkin solution oscillates (and fails the step
    // control) where the cell Peclet number |s| w^2 r h / D exceeds 2 at the pile-up against a closed end,
    // or 4 on the first element that the boundary leaves as a step.
    bool CLStaticGridOscillates() const;
    bool CLBackDiffusionNegligible(double s, double D) const;
    bool CLBackDiffusionNegligibleAt(double t, double rpm, double s, double D) const;
    bool CLAllocateWorkArrays();
    void CLFreeWorkArrays();
    bool CLResizeWorkArrays(int N);
    // The work arrays no longer hold a grid; their blocks serve the next allocation they fit.
    void CLReleaseWorkArrays();
    // Takes over the work-array blocks of another solver (the previous equation of a list) when this one
    // has none; they serve this solver's grid when they fit, zero-filled as new ones.
    void CLTakeWorkArrays(CLammIdeal* from);
    // Takes over the output table of another solver when this one has none: it serves this solver's output
    // while the node radii and the output radii are those it was prepared for.
    void CLTakeOutputTable(CLammIdeal* from);
    int CLBuildOptimizedGrid(double startRadius);
    bool CLAllocateCosoluteArrays();
    void CLFreeCosoluteArrays();

    // ---- detection corrections of the output ----
    bool CLSignalFactors(double t, int n, const float* radii, double rpm, double s);
    void CLApplyExcitationShadow(float* row, const float* radii, int n, double bottom, double radius);
    void CLApplyRadialConvolution(float* row, const float* radii, int n, double width, double reach,
                                  double meniscus, double bottom);
    void CLRadialResolutionOnGrid(int N, double width, const double* r, double* profile);
    void CLRadialResolutionOnRow(int n, double width, const float* radii, float* row);

    // ---- output at the scan times ----
    void CLEachIterationOutput(double ri);
    bool CLKeyStop(); // a polling point of the stepping: true when a key (or a stop request) ends it
    void CLPollSparingly(); // sets bSparePolls, the first poll due kSparePollMs from now
    // The scan profile at a row's radii[1..n]; on a static grid through the weights found at the first scan.
    void CLResampleScanProfile(float* row, const float* radii, int n);

    // ---- step guards and early stop, shared by the stepping schemes ----
    // Starts the counts of stalled passes and of negative values of one stepping attempt (the level is
    // kNegativeFraction of the largest starting value, c0 of a uniform loading). False, with
    // bStepControlFailed set, when the step tolerance is not a positive number (0, negative or nan): no step
    // could then advance time.
    bool CLStartStepGuards();
    // Counts the node values below -dNegativeLevel after a step into nNegativeValues and returns their
    // number; the first step with such values is written to the debug log.
    int CLCountNegativeValues();
    // Adds count values below -dNegativeLevel (the lowest, value, at node) to nNegativeValues; the first are
    // written to the debug log.
    void CLNoteNegativeValues(int count, int node, double value);
    static constexpr double kNegativeFraction = 1e-3;
    // After one pass of a stepping loop that started at time tBefore with scan scanBefore to be written: a
    // pass that wrote no scan and advanced time by less than kStalledStep (not at all, backwards, or to a
    // value that is not a number) is stalled; more than kMaxStalledPasses in a row set bStepControlFailed.
    void CLCheckProgress(double tBefore, int scanBefore);
    static constexpr int kMaxStalledPasses = 100;
    static constexpr double kStalledStep = 1e-12; // s
    void CLSetPlateauReference();
    bool CLBoundaryCleared();

    // ---- moving-frame scheme (defined in moving_frame.cpp) ----
    void CLMovingHatTimeStepping();
    void CLLabFrameRadii();

    // ---- static-grid scheme: one step is assemble, factor and solve the tridiagonal system, advance ----
    void InitializeBurn();
    double CLStaticStep();
    void CLStaticCrankNicolsonStep(double dt);
    double CLStaticStepError();
    void CLStaticAdvanceTime();
    void CLMeniscusDepletionFix();
    void CLAdvanceMeniscusCut();
    void CLAdvancePlateauCut(double t);
    void CLbShutOffBackDiffusion(int n);
    void CLUpdateGridCut(int n);
    void CLAssembleStaticRow(int i, int n, double sw2); // row i of M and K for the cut n
    // K = s w^2 S - D A over rows 1..n from the stored speed-free parts of the cut n, M as it is: the
    // assembly when only the rotor speed changed since the last one
    void CLCombineStaticParts(int n, double sw2);
    // L = M - dt/2 K over rows 1..min(N, n) and R = M + dt/2 K over the rows the sweeps read (from the
    // meniscus cut on); CLStaticRightRows(from) adds R's rows from..n that a sweep reads and the last build
    // left out
    void CLBuildStaticStepMatrices(double dt, int n);
    void CLStaticRightRows(int from, int n);
    int CLStaticFirstRow() const; // the first row the sweeps take: k_first - 1 behind a meniscus cut, else 1
    void CLStaticRightHandSide();
    bool tridag(); // factors L and solves L c = rhs; false (and bTridagFailed) on a zero pivot
    bool CLStaticFactor(); // the factoring part of tridag
    // Counts a factorisation of the rows from CLStaticFirstRow(); a failed one shows its error box.
    bool CLStaticFactorDone(int tridagResult);
    void CLCountHeldStep(double dt);
    void CLCloseHeldStretch(double end);
    void CLStaticSolveFactored();
    // c = L^-1 R c_old with the kept factors, R c_old formed in the sweep; with bFactorFirst L is factored
    // first (on the sweep lanes beside the other lane's sweep) after L and R are made for the step dt
    // (CLBuildStaticStepMatrices, in the factorisation's pass). False when that factorisation failed.
    bool CLStaticSolveProduct(bool bFactorFirst = false, double dt = 0);
    // What the step's checks compare against, with the level h.
    TStaticStepRules CLStaticStepRules(double level) const;
    void CLStaticCopyOld();        // c into c_old over the copied range, when the copy is still pending
    int CLStaticNegativeValues();  // CLCountNegativeValues, answered by the step's checks when they found none
    double CLStaticTotalAmount() const;
    // Gives negative node values away to the neighbours, keeping the amount sum w c with the finite-element
    // node weights w of r (band loading or an initial profile during the first 10 s; after speed steps only
    // isolated dips and the meniscus node). c and r are 1..n. Values below -dNegativeLevel that it gives
    // away are counted (CLNoteNegativeValues). Under speed steps the checks of a static-grid step (valid, with
    // the negative level 0) answer when there is none.
    void CLRedistributeNegativeValues(double* c, const double* r, int n);
    // Time, scan bookkeeping, first step and step-control tolerances at the start of time stepping.
    void CLResetSteppingState();
    // Next step length after an accepted step of the concentration-dependent schemes (e: error estimate).
    void CLLengthenStep(double e);
    // Shorter trial step after a rejected step of the concentration-dependent schemes (e: error estimate).
    void CLShortenStep(double e);

    // ---- concentration-dependent scheme (conc_dependent.cpp): s and D are nodal fields, two-stage
    // Crank-Nicolson steps (trial with start coefficients, final with their mean) ----
    void CLStepConcDependent();
    void CLDeriveNonidealConstants(); // fKs, fKd from the log values, signs and signal per concentration
    double CLConcDependentStep();     // error estimate; 1.0 at an output time or dt == 0; 0.0 on overflow
    void CLTrialStep(double dt);      // writes c_trial (and the trial component rows)
    void CLFinalStep();               // writes c (and the component rows)
    // One Crank-Nicolson stage over dt with the coefficients in the S and D node rows: from[1..N] into
    // to[1..N]; a failed solve keeps from.
    void CLConcDependentStage(double dt, const double* from, double* to);
    // The stage for every co-sedimenting component from its start row (with its own coefficient rows) into
    // rowOut; the signal rows rowSignal and their sum into total[1..N].
    void CLConcDependentComponentStages(double dt, int rowOut, int rowSignal, double* total);
    double CLStepErrorEstimate();
    void CLAcceptStep();
    void CLBuildElementMatrices(); // only when the rotor speed changed since the last build
    void CLAssembleOperator();
    void CLCombineStepMatrices(double dt);
    // y[1..n] = T x for the tridiagonal T of bands sub (T(i,i-1)), diag, sup (T(i,i+1)).
    static void CLTridiagonalProduct(const double* sub, const double* diag, const double* sup, const double* x,
                                     double* y, int n);
    // Solves T x = b over 1..n (dtridag); returns its TridagResult, and sets bTridagFailed on a zero pivot
    // (no message).
    int CLTridiagSolve(const double* sub, const double* diag, const double* sup, const double* b, double* x,
                       int n);
    double CLTotalAmountUniform() const;

    // ---- sedimenting cosolute on its own uniform grid (cosolute.cpp), stepped after every solute step ----
    bool CLInitCosolute();             // false when its arrays cannot be allocated
    void CLAdvanceCosolute();          // from dCosoluteTime to dTime
    void CLLoadCosoluteCoefficientFiles();
    void CLCosoluteStepConstant(double dt);
    void CLCosoluteTrialStep(double dt);
    void CLCosoluteFinalStep();
    void CLCosoluteMatricesConstant(double rpm);
    void CLCosoluteElementMatrices(double rpm);
    void CLCosoluteAssemble(double rpm);
    void CLCosoluteCombine(double dt);
    void CLCosoluteCoefficientsTrial();
    void CLCosoluteCoefficientsFinal();
    bool CLCosoluteSolve(double* x);       // factors L and solves L x = rhs, keeping the factors
    void CLCosoluteSolveStored(double* x); // substitutions only, with the kept factors
    bool CLAllocateConcDependentArrays(); // element integrals and bands of the scheme, [1..30][0..N]
    void CLFreeConcDependentArrays();

    // ---- diagnostics: the per-equation log (temp folder, "debug_t%d.txt" by nThread) ----
    // Writes text unchanged (null: only the session line of a new log); nothing unless bDebugLog or bForce.
    void CLWriteDebugLog(const char* text, bool bForce = false);

    // =============================== fields ===============================
    // Species and geometry (CLSetSpecies)
    double dS;                 // S; negative: flotation
    double dD;                 // cm^2/s; 0 selects the solution without diffusion
    double dMeniscus, dBottom; // cm
    double dC0;                // loading concentration
    float fFitLimitOuter;      // the larger fitting-limit radius
    float fFitLimitInner;      // the smaller fitting-limit radius
    uint8_t bSpeciesValid;
    uint8_t bLimitsInsideCell;
    int nSpeciesError; // 0 none, 1 meniscus or bottom not positive, 2 c0 < 0, 3 D < 0

    // Model and validity flags
    uint8_t bModelLoaded, bIdealSpecies, bDiscretizationLoaded, bOutputValid;
    uint8_t bSelfAssociationLoaded, bNonidealityLoaded, bNonideal;

    // Output (CLSetOutput, CLSetSD)
    TXLAWindow* pWindow;  // (not owned) null: nothing is drawn
    CWINPlot* pLivePlot;  // (not owned)
    ScanHeader* pHeaders; // (not owned) 1-based by scan number
    float** ppfOutput;    // (not owned) [scan][point]
    const float* pfRadii; // (not owned) common output radii [1..nRadii]
    int nRadii;
    uint8_t bPerScanRadii;            // no common radii: each scan has its own
    const float* const* ppfScanRadii; // (not owned) per-scan radii lists, 1-based by scan
    const int* pnScanRadii;           // (not owned) per-scan counts
    uint8_t bAddToOutput;
    float** ppfAccumulation; // owned: receives the solution when it is to be added to the output
    int nAccumulationRows, nAccumulationCols;
    uint8_t bShowProgress;
    const int* pnScanIndex; // scans to compute, in order; owned only when bOwnsScanIndex
    uint8_t bOwnsScanIndex;
    int nOutputScans;
    int nEquation; // number of this equation in a list
    int nThread;   // worker number (0 outside the workers)
    uint8_t bQuiet, bQuietFit;
    uint8_t bFiniteScanTime;
    float fScannerVelocity; // cm/min
    uint8_t bRadialResolution;
    float fResolutionWidth; // cm
    uint8_t bAbsorbanceOptics;
    double dScanSubsteps; // sub-intervals of one simulated scanner sweep
    uint8_t bInWorker;    // runs in a worker thread: no key polling
    // Solves on the thread that would otherwise wait for a worker to solve it (a list of one equation):
    // polls the keyboard at most every kSparePollMs (the waiting thread looked every 1-10 ms).
    uint8_t bSparePolls;
    std::int64_t nLastKeyPollMs; // when it last polled, ms on the steady clock
    // (not owned) the lanes of the worker that runs this solve, whose sweeps go through them, or null
    TSweepLanes* pSweepLanes;
    int nSweepLane;

    // Solvent (CLSetSolvent, CLSetInhomogeneousSolvent)
    float fTemperature; // C
    float fViscosity;   // relative to water at 20 C
    float fDensity;     // g/ml
    float fSpeciesVbar; // ml/g
    float fSpeciesVbarRho;
    float fFf0; // frictional ratio derived from s and D

    // Discretisation (CLSetDiscretization)
    int nGridMin, nGridMax;
    float fGridPointsPerSigma;
    uint8_t bForceBackDiffusionShutOff;
    double dBackDiffusionThreshold;
    uint8_t bBackDiffusionShutOff;
    uint8_t bOptimizeGrid;
    uint8_t bDynamicGridSize;
    uint8_t bRampSpeed;
    uint8_t bFixedDt;
    int nMassCheck;
    double dEquilibriumLevel;
    double dSGridValue;
    uint8_t bAutoSGridValue;
    uint8_t bContinueAfterLastScan;
    uint8_t bAutoScheme;
    double dTolerance, dToleranceLow, dToleranceTarget;
    double dMaxDcOverCSetting;
    int nDefaultGrid;
    int nUnusedGridSetting; // stored, not used
    uint8_t bMovingHat;
    uint8_t bClaverie;
    float fClearingFraction;
    double dTruncation;
    uint8_t bTruncate;
    double dStepWeight;
    double dStepFactor;
    double dSNormAutoChange;
    double dSNormWhenOptimized;

    // Time
    double dStartTime; // time at which the stepping starts (CLSetTimeOffset)
    double dInitialDt; // first time step, s
    double dTimeShift; // added to every scan time (CLSetStartOffsetFromRadius)
    uint8_t bDtScaleSet;
    double dDtScale;

    // Loading and initial distribution
    uint8_t bBandLoading;
    float fLamella; // cm
    uint8_t bBandLoadingInverse;
    uint8_t bInitialDistribution;
    int nInitialPoints;
    double* pdInitialRadius; // owned [1..nInitialPoints]
    double* pdInitialValue;  // owned [1..nInitialPoints]

    // Rotor speed and speed steps
    uint8_t bAccelerationCheck;
    uint8_t bAccelerating;
    double dCurrentRpm;       // rotor speed used by the stepping
    double dTargetRpm;        // final speed
    double dAccelerationRate; // rpm/s
    double dAccelerationEnd;  // s; 0 when there is no acceleration
    double dSW2;              // s 1e-13 (2 pi dTargetRpm / 60)^2, 1/s
    uint8_t bSpeedSteps;
    RotorSpeedSchedule speedSchedule; // the steps with their ramp ends
    int nCurrentStep;
    uint8_t bStepAtSpeed;
    uint8_t bLastStepReached;
    double dStepCount;
    double dAccelerationDtCap; // largest step while the rotor accelerates, s

    // Detection corrections
    uint8_t bMagnificationGradient;
    double dMagnificationGradient; // relative change of the signal per cm from the meniscus
    uint8_t bSignalDrift, bLinearDrift;
    double dDriftPerSecond;
    uint8_t bPhotophysics;
    double dPhotophysicsRate; // 1/s
    double dPhotophysicsLevel;
    double* pdSignalFactor; // owned [1..nSignalFactors]
    int nSignalFactors;
    uint8_t bSignalFactorValid;
    uint8_t bExcitationShadow;
    double dShadowRadius; // cm
    uint8_t bRadialConvolution;
    double dConvolutionWidth; // cm
    double dConvolutionReach; // in widths
    int nRadiiUniform;        // -1 unknown, 1 uniform, 2 not
    float*
        pfConvolutionKernel; // owned [0..nConvolutionKernel]: Gaussian weight of the spacing multiples 0..c
    int nConvolutionKernel;  // c
    int nConvolutionFirst, nConvolutionLast;

    // Diagnostics
    uint8_t bDebugLog;
    std::string sLogFileName; // empty until the first entry
    bool bLogStarted;

    // Inhomogeneous solvent
    uint8_t bInhomogeneousSolvent, bSolventOption2, bCompressibleSolvent, bSolventOption4;
    double dSolventCoefficient; // compressibility, 1e-6 per bar
    float fVbarReference;
    float fSolventDensity0;       // rho_0, g/ml
    float fSolventWaterViscosity; // Pa s
    float fSolventRelativeViscosity;
    float fSolventFurther4;
    double dDensityMeniscus, dDensityBottom, dViscosityMeniscus, dViscosityBottom; // linear gradient
    // per-node factors (filled by the solvent-factor routines, freed here): viscosity factor, buoyancy
    // factor, density and cosolute concentration at each node, [1..nSolventFactorNodes]
    double* pdViscosityFactor;
    double* pdBuoyancyFactor;
    double* pdNodeDensity;
    double* pdNodeCosolute;
    int nSolventFactorNodes;

    // Sedimenting cosolute
    uint8_t bTimeDependentSolvent, bCosoluteCompressible;
    double dCosoluteS, dCosoluteD;
    uint8_t bCosoluteOwnGrid;
    int nCosoluteGridPoints;
    uint8_t bCosoluteSwitch, bCosoluteFormula;
    double dCosoluteLoading;
    uint8_t bWriteCosoluteScans, bDrawCosolute;
    std::string sCosoluteFolder; // owned copy (empty: none)
    uint8_t bCesiumChloride;
    std::string sCosoluteSFile, sCosoluteDFile;
    std::string sCosoluteFileFault; // what is wrong with an s(c) or D(c) file read; CLSolve refuses with it
    double* pdViscosityPoly; // owned [1..nViscosityPoly]
    int nViscosityPoly;
    double* pdDensityPoly; // owned [1..nDensityPoly]
    int nDensityPoly;
    // cosolute arrays on its own grid: 22 vectors [0..Nc] (radii first, concentrations second) and,
    // with the formula switch, 14 more
    double** ppdCosolute;        // owned [1..22]
    double** ppdCosoluteFormula; // owned [1..14] or null
    int nCosoluteAllocated;      // Nc of the allocated arrays, 0 none

    // Concentration dependence (CLSetNonideality)
    uint8_t bNonidealSingle; // one species with s(c) and D(c)
    uint8_t bConcentrationDependent;
    uint8_t bNonidealTabulated; // tabulated total-concentration field (CLammNonIdeal)
    uint8_t bCoSedimenting;     // co-sedimenting components
    uint8_t bNonidealActive;
    int nComponents;
    double* pdComponentLoading; // owned [1..nComponents]
    double* pdComponentS;
    double* pdComponentD;
    double* pdComponentSignal;
    float fLogKs, fLogKd;
    uint8_t bKsPositive, bKdPositive;
    double dSignalPerConcentration;
    float fKs, fKd; // derived per signal unit when stepping starts

    // ---- solving state ----
    double dTime; // simulated time, s
    double dDt;   // current time step, s
    int nSteps;
    int bStepping;    // the stepping goes on while 1
    int nCurrentScan; // position in the index list of the next scan to be written
    double dNextScanTime;
    int bOutputPending;
    double dNextOutputTime;
    int bStepControlFailed;
    int bTridagFailed;
    uint8_t bStoppedEarly; // the cell cleared or equilibrium was reached before the last scan
    uint8_t bNoMotion;     // D = 0 and s = 0
    uint8_t bRetry;
    int nAttempts;        // stepping attempts of the last CLSolve (1: solved without a retry)
    uint8_t bInterrupted; // a key press stopped the stepping
    int nStepsSincePoll;  // steps since the stepping last polled for a stop (CLEachIterationOutput)
    int nScansWritten;    // positions of the index list written by this attempt
    uint8_t
        bSpecialGeometry;  // another cell geometry was asked for (CLSetSpecialGeometry); refused by CLSolve
    double dTotalAmount;   // amount of the mass check, shown in the progress text
    int nPlateauRefNode;   // k_ref of the early-stop test
    double dClearingLevel; // c_clear
    uint8_t bFlotationShutOffReported; // once-per-solve messages
    uint8_t bScanWriteReported;
    uint8_t bSpeedCheckReported;

    // Scanner sweep of one scan (finite scan time)
    uint8_t bSweepRunning;
    double dSweepDuration, dSweepInterval, dSweepElapsed;
    int nSweepStep, nSweepFilled;
    double dSweepRadius;
    uint8_t bScanDone;

    // ---- grid and work arrays ----
    // Every work vector holds N + 1 doubles [0..N], zero-filled. One scheme steps at a time, so the
    // blocks below are shared by all schemes; the static grid uses ppdStep[1..9] (K, R and L as sub,
    // diagonal and super diagonal), ppdMass[1..5] (M as sub, diagonal, super; pivots u; factors gamma).
    int nNodes; // N
    int bArraysAllocated;
    int nAllocatedNodes;     // N of the allocated work arrays
    int nWorkCapacity;       // N the blocks were allocated for: they serve any N up to it
    double* pdRadius;        // node radii r_1 = meniscus .. r_N = bottom; the output resamples from these
                             // (the moving frame keeps its laboratory radii here, CLLabFrameRadii)
    double* pdConcentration; // c at the nodes
    double* pdScanProfile;   // the profile handed to the output at a scan time
    double* pdSavedConcentration; // c_old, the profile at the start of a step
    double* pdRhs;                // right-hand side
    double** ppdStep;             // [1..12] further vectors of the stepping
    double** ppdMass;             // [1..5] mass matrix and two more
    double** ppdSecondSignal;     // [1..2] when bSecondSignal; else null
    double** ppdMovingFrame; // [1..17] moving-frame matrices and reference radii, when bMovingHat; else null
    double** ppdConcDependent; // [1..18] when concentration dependence is on; else null
    // co-sedimenting components: eight matrices [1..nComponents][0..N] (concentration, signal, start,
    // start signal, trial, trial signal, s, D rows)
    double** ppdComponentRows[8];
    int nComponentRowsAllocated;
    uint8_t bSecondSignal;     // a second signal state is carried (nothing sets it)
    CVector* pMassCheckRadius; // owned: mass-check diagnostics of the moving frame
    CVector* pMassCheckValue;
    CCurve* pMassCheckCurve;
    ResampleTable* pOutputTable; // owned: output radii on the static grid (rechecked when the grid is placed)
    float fMovingFrameGridSize; // grid size estimated for the moving frame
    float fStaticGridSize;      // grid size estimated for the static grid
    float fOptimizedGridStart;  // radius from which the optimized static grid widens
    uint8_t bOptimizedGrid;
    double dOptimizedStart, dOptimizedSpacing;
    uint8_t bGridStretched; // the last placement was a non-uniform static grid
    uint8_t bBackDiffusionShutOffActive;
    uint8_t bNoGridCut; // the static grid may not be cut at the meniscus or the plateau

    // ---- static-grid stepping ----
    uint8_t bTruncationActive, bMeniscusCutEnabled, bPlateauCutEnabled;
    int nFirstActive, nLastActive; // k_first, k_last
    int nMeniscusCutLimit;         // floor(0.95 N)
    int nPlateauStep;              // floor(0.1 N)
    int nWidestActive, nNarrowestActive;
    uint8_t bMeniscusCutMoved;
    int nRecordedFirstActive;
    double dTruncThreshold;     // thr
    double dStartConcentration; // c_1 when the stepping started
    double dPlateauValue;       // c_plat
    double dPlateauTime;        // s
    double dSW2Cut;             // s w^2 of the plateau decay, 1/s
    double dMaxDt;              // s
    // exp(-2 dSW2Cut dt) of the last step's dt, with that dt and dSW2Cut
    double dPlateauDecay, dPlateauDecayDt, dPlateauDecaySW2;
    int nHalvings;
    double dPrevDt;
    int nAssembledSize, nLargestAssembled;
    double dAssembledSW2;     // s w^2 of K's rows 1..nAssembledSize, 1/s
    int nRightFrom, nRightTo; // the rows of R the last CLBuildStaticStepMatrices made, with dt dRightDt
    int nFactoredFrom;        // the first row of L's factors (the first active row when they were made)
    double dRightDt;
    // speed-free parts of K as sub, diagonal, super diagonal: [1..3] S (sedimentation integrals), [4..6] A
    // (diffusion integrals), stored by each assembly for the cut nStaticPartsSize (0: none, a new grid)
    double** ppdStaticParts;
    int nStaticPartsSize;
    uint8_t bAssemblyChanged;
    uint8_t bMatricesChanged;
    double dCachedDt;
    int nTinyStepPasses;
    int nStalledPasses; // passes in a row that advanced neither time nor the scans (every scheme)
    // Node values below -dNegativeLevel (1e-3 c0) met after the steps of the last attempt, summed over the
    // steps: an oscillation that the negative-value repairs would otherwise hide.
    int nNegativeValues;
    double dNegativeLevel;
    // The checks of the last static-grid Crank-Nicolson step, made in one pass after its substitution sweep
    // (static_step_checks.h): valid from the end of that step until anything else changes c. The step error
    // takes them when the level h they were made with (the last h found, dStaticCheckLevel) is still h.
    TStaticStepChecks staticChecks;
    uint8_t bStaticChecksValid;
    uint8_t bStaticCopyPending; // c_old is still to be copied from c: the next sweep copies it
    double dStaticCheckLevel;
    // this solver's share of StaticGridStatistics
    long nStaticSweeps, nStaticSweptRows, nStaticFactorisations, nStaticFactoredRows;
    long nStaticHeldFactorisations;
    double dStaticHeldSweeps, dStaticHeldDt;
    // the held schedule's open output interval (start -1: none), its last remainder step (-1: none), the
    // attempts since the last accepted step
    double dHeldStretchStart, dHeldRemainder;
    long nHeldAttempts;
    uint8_t bHeldMatricesChanged, bHeldStepClamped;

    // ---- concentration-dependent stepping (conc_dependent.cpp) ----
    // vectors [1..30][0..N]: c_trial, s_node, D_node, gamma, three mass bands, seven diffusion and seven
    // sedimentation integrals, operator bands, left bands, right bands
    double** ppdCDWork;     // owned, or null
    int nCDWorkNodes;       // N of ppdCDWork
    double dCDCachedRpm;    // rpm of the last element-matrix build (0: none yet)
    double dCDCombinedDt;   // dt of the last trial step
    double dCDStepLimit;    // largest step, s
    int nCDReductions;      // negative trial values met (tolerances halved each time)

    // ---- sedimenting cosolute stepping (cosolute.cpp) ----
    double* pdCosoluteSPoly; // owned [1..nCosoluteSPoly], lowest order first; loaded once per solver
    int nCosoluteSPoly;
    double* pdCosoluteDPoly; // owned [1..nCosoluteDPoly]
    int nCosoluteDPoly;
    uint8_t bCosoluteCleanUp; // redistribute values below 1e-10 during the first 10 s
    double dCosoluteTime;     // start of the next cosolute step, s
    double dCosoluteStep, dCosolutePrevStep, dCosoluteStageStep;
    double dCosoluteFactoredStep;
    uint8_t bCosoluteFactorsValid;
    uint8_t bCosoluteInitFailed; // the attempt stopped: CLSolve returns kLammNoWorkArrays

  private:
    void CLPlaceGrid();
    bool CLRelayWorkArrays(int N, bool moving, bool concDep, bool second, int components);
    void CLSetInitialProfile();
    void CLFreeAccumulation();
    void CLAllocateAccumulation();
    void CLBuildConvolutionKernel();
    void CLCorrectRow(float* row, const float* radii, int n, const ScanHeader* h);
    void CLPostProcessScans();
    void CLSumAccumulation();
    void CLWriteClosedFormScans();
    bool CLRetryFailedStepping();
    int ClampGridSize(double v) const; // floor(v) within [nGridMin, nGridMax]
    float* CLOutputRow(int row);
    void CLDrawRow(const float* radii, const float* values, int n);

  public:
    // Members private to the moving-frame scheme (its own file).
#include "lamm/moving_frame_members.inc"
};
